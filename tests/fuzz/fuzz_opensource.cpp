// openSource on damaged media: small clips made at run time by the ffmpeg program, then
// mutated; a damaged file opens or is refused, never crashes or hangs.
#include "FuzzDriver.h"
#include "TestEnv.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include <QFile>
#include <QProcess>
#include <cstdio>

namespace {
// One kind of seed clip: the extension the file is written with, and the codec arguments given to
// ffmpeg for it.
struct Kind {
    const char *extension;
    QStringList codecs;
};
// The first byte of an input picks an entry here modulo the count of eight, so the seed made from
// entry i starts with byte i.
const QList<Kind> kinds = {
    {"avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
    {"mp4", {"-c:v", "mpeg4", "-c:a", "aac"}},
    {"mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"}},
    {"flv", {"-c:v", "flv1", "-c:a", "pcm_s16le"}},
    {"mkv", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
    {"asf", {"-c:v", "wmv2", "-c:a", "wmav2"}},
    {"wav", {"-vn", "-c:a", "pcm_s16le"}},
    {"mp3", {"-vn", "-c:a", "libmp3lame"}},
};
}

int main(int argc, char **argv)
{
    TestEnv env;
    FFmpegVideoEngine engine;
    // Every Qt message is dropped, so warnings about damaged files do not flood the fuzzer's
    // output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    FuzzHarness h;
    h.name = "fuzz_opensource";
    // The first byte of an input picks the file's extension, the rest is the file.
    h.seeds = [&] {
        QList<QByteArray> seeds;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString path = env.path(QStringLiteral("seed.") + QLatin1String(kinds[i].extension));
            QProcess ffmpeg;
            // Each clip is 0.4 s of a 32x24 test picture at 10 frames per second with a 440 Hz
            // sine tone; the "wav" and "mp3" kinds drop the picture with -vn.
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=32x24:rate=10", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000",
                                     "-t", "0.4"}
                             + kinds[i].codecs + QStringList{path});
            // A kind that ffmpeg cannot make within 60 s, or makes with a non-zero exit code, is
            // left out instead of failing the run.
            if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                seeds << char(i) + f.readAll();
        }
        // With no seed made at all, the run ends with exit code 77, which test runners such as
        // Automake's read as skipped.
        if (seeds.isEmpty()) {
            std::fprintf(stderr, "fuzz_opensource: the ffmpeg program is needed to make the seed clips\n");
            std::exit(77);
        }
        return seeds;
    };
    // Inputs are capped at 256 KiB.
    h.maxSize = 1 << 18;
    h.run = [&](const QByteArray &input) {
        if (input.isEmpty())
            return;
        // Byte 9, for example, gives 9 % 8 = 1 and so a file named fuzz.mp4.
        const QString path =
            env.path(QStringLiteral("fuzz.") + QLatin1String(kinds[uchar(input[0]) % kinds.size()].extension));
        QFile f(path);
        // One path per extension is reused and truncated on each run, so an input never sees bytes
        // left over from an earlier one.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(input.mid(1));
        f.close();
        // A zero result is taken as an opened file, and only then must the duration be
        // non-negative; a refused file passes.
        if (engine.openSource(path) == 0)
            fuzzCheck(engine.sourceInfo().facts.durationSeconds >= 0, "a negative duration");
    };
    return runFuzzHarness(argc, argv, h);
}
