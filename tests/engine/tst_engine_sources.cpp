// The files people have today, end to end: each kind of source is added to a list with the
// real engine and converted; phone pictures come out upright; the source's tags, creation
// time and chapters survive; sources beyond what a codec takes are brought within it.
#include "EngineTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "items/AddFiles.h"
#include "items/ItemsList.h"
#include "platform/engine/EnginePresets.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace enginetest;
using namespace EnginePresets;

namespace {
// Reports nothing and never cancels, so AddFilesToList always runs through every file it is given.
struct NoProgress final : AddingProgress {
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setStatus(const QString &) override {}
    bool cancelled() override { return false; }
};

// One second of 160x120 test video at 25 fps plus a 440 Hz tone, cut to one second and stereo by
// the output options; each row appends its codec and format options after these.
const QStringList oneSecond{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000", "-t", "1", "-ac", "2"};
// Audio only, at 44100 Hz; rows that need another rate append their own "-ar", which comes later
// and so takes effect.
const QStringList oneSecondAudio{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "2"};

// A frame as the ffmpeg program shows it (the display matrix applied), as RGB bytes.
QByteArray firstFrame(const QString &path)
{
    // The frame is decoded by the ffmpeg program rather than libav so the display matrix is
    // applied as a player would apply it; the rotation test depends on that.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                                            "-pix_fmt", "rgb24", "-"});
    // Output is read whether or not ffmpeg finished within the 60-second wait, so a failed or
    // timed-out run gives a short or empty buffer, which the size check in the rotation test
    // catches.
    ffmpeg.waitForFinished(60000);
    return ffmpeg.readAllStandardOutput();
}

// Packed rgb24 pixels, three bytes each, row after row. For x=110, y=10, width=120 the offset is
// (10*120+110)*3 = 3930. Points past the buffer count as not red, so an empty frame never passes
// as red.
bool isRed(const QByteArray &rgb, int width, int x, int y)
{
    const qsizetype at = (qsizetype(y) * width + x) * 3;
    return at + 2 < rgb.size() && uchar(rgb[at]) > 200 && uchar(rgb[at + 1]) < 60 && uchar(rgb[at + 2]) < 60;
}

// Returns -1 if the file cannot be opened, otherwise the number of chapters; titles must not be
// null. Only chapters with a title add to it, so the count and the title list can differ in
// length.
int chapterCount(const QString &path, QStringList *titles)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    const int count = int(ctx->nb_chapters);
    for (unsigned i = 0; i < ctx->nb_chapters; ++i)
        if (const AVDictionaryEntry *e = av_dict_get(ctx->chapters[i]->metadata, "title", nullptr, 0))
            *titles << QString::fromUtf8(e->value);
    // Closes the context and nulls the pointer on every path that opened it.
    avformat_close_input(&ctx);
    return count;
}
} // namespace

class tst_engine_sources : public QObject {
    Q_OBJECT
    TestEnv m_env;
    // One temporary root for all cases; each data row gets its own subfolder under it through
    // caseFolder.
    QTemporaryDir m_dir;

    // One run with the job's usual settings; the output probed, or nothing when it failed.
    Probed convert(const QString &source, const QString &destination, int format, int video = VideoAsDefault,
                   int audio = AudioAsDefault, const std::function<void(RunSettings &)> &tune = {}, RunResult *result = nullptr)
    {
        // A fresh engine per run, so no state carries over from an earlier conversion.
        FFmpegVideoEngine engine;
        RunSettings settings;
        if (!prepare(engine, settings, source, destination, format, video, audio))
            return {};
        // Applied after prepare so the test's change overrides what prepare filled in.
        if (tune)
            tune(settings);
        const RunResult r = runEngine(engine, settings);
        // Copied out before the failure checks, so a caller can see why a run failed.
        if (result)
            *result = r;
        // A run also counts as failed when the engine reports writing somewhere other than the
        // requested destination, so the probe below never reads a stale or unrelated file.
        if (!r.finished || r.errorCode || engine.writtenFile() != destination)
            return {};
        return probeFile(destination);
    }

    // A folder of its own for each case of a table.
    QString caseFolder(const QString &test) const
    {
        // Spaces are stripped from the data tag; "phone held upright, encoded" under "rotate"
        // becomes "rotatephoneheldupright,encoded".
        return m_dir.filePath(test + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void everyNewInputAddsAndConverts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<bool>("video");
        const auto audio = [](QStringList codec) { return oneSecondAudio + codec; };
        const auto av = [](QStringList codec) { return oneSecond + codec; };
        // Every audio row expects Type 3 in the list and Opus with no video after conversion to
        // MKV.
        QTest::newRow("mp3") << "a.mp3" << audio({"-c:a", "libmp3lame"}) << false;
        QTest::newRow("wav") << "a.wav" << audio({"-c:a", "pcm_s16le"}) << false;
        QTest::newRow("flac") << "a.flac" << audio({"-c:a", "flac"}) << false;
        QTest::newRow("ogg") << "a.ogg" << audio({"-c:a", "libvorbis"}) << false;
        // libopus does not accept 44100 Hz, so this row resamples to 48000.
        QTest::newRow("opus") << "a.opus" << audio({"-c:a", "libopus", "-ar", "48000"}) << false;
        QTest::newRow("m4a") << "a.m4a" << audio({"-c:a", "aac"}) << false;
        QTest::newRow("aac") << "a.aac" << audio({"-c:a", "aac"}) << false;
        QTest::newRow("ac3") << "a.ac3" << audio({"-c:a", "ac3"}) << false;
        QTest::newRow("wma") << "a.wma" << audio({"-c:a", "wmav2"}) << false;
        QTest::newRow("aiff") << "a.aiff" << audio({"-c:a", "pcm_s16be"}) << false;
        QTest::newRow("mkv") << "v.mkv" << av({"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libopus"}) << true;
        QTest::newRow("webm") << "v.webm" << av({"-c:v", "libvpx", "-b:v", "300k", "-c:a", "libvorbis"}) << true;
        QTest::newRow("ts") << "v.ts" << av({"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}) << true;
        QTest::newRow("m2ts") << "v.m2ts" << av({"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts"}) << true;
        QTest::newRow("mts") << "v.MTS" << av({"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts"}) << true;
        // H.263 takes only a fixed set of frame sizes, hence 176x144; the later "-ac 1" overrides
        // the stereo setting in oneSecond.
        QTest::newRow("3gp") << "v.3gp" << av({"-s", "176x144", "-c:v", "h263", "-c:a", "aac", "-ac", "1", "-f", "3gp"}) << true;
        QTest::newRow("3g2") << "v.3g2" << av({"-c:v", "mpeg4", "-c:a", "aac", "-f", "3g2"}) << true;
        // DV takes only its standard frame sizes and rates; 720x576 at 25 fps is one of them.
        QTest::newRow("dv") << "v.dv" << av({"-s", "720x576", "-r", "25", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a",
                                             "pcm_s16le", "-f", "dv"}) << true;
        QTest::newRow("vob") << "v.vob" << av({"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}) << true;
    }

    void everyNewInputAddsAndConverts()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, make);
        QFETCH(bool, video);
        const QString folder = caseFolder(QStringLiteral("input"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QLatin1Char('/') + name;
        QVERIFY(makeClip(source, make));

        ItemsList list;
        list.setListPath(folder + QStringLiteral("/list.flst"));
        FFmpegVideoEngine engine;
        NoProgress progress;
        ScriptedPrompt prompt;
        // One source file must add exactly one item; the empty options list is passed through
        // unchanged.
        QCOMPARE(AddFilesToList({source}, list, &engine, progress, {}), 1);
        // No prompt may appear while adding; if one does, its text becomes the failure message.
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.shown.value(0).text));
        QCOMPARE(list.row(0).Type, video ? 2 : 3); // audio items carry the audio icon

        // MKV with default codecs is expected to give H.264 video when the source has video, and
        // Opus audio in every case.
        const Probed p = convert(source, folder + QStringLiteral("/out.mkv"), FormatMKV);
        QVERIFY(p.ok);
        QCOMPARE(p.video, video ? QStringLiteral("h264") : QString());
        QCOMPARE(p.audio, QStringLiteral("opus"));
        // The source is one second long; up to 0.3 seconds either way is tolerated for container
        // and codec padding.
        QVERIFY2(std::abs(p.duration - 1.0) < 0.3, qPrintable(QString::number(p.duration)));
    }

    // A red block in the stored picture's top-left corner; the display matrix turns it.
    void rotatedSourceComesOutUpright_data()
    {
        QTest::addColumn<QString>("rotateTag");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("codedWidth");
        QTest::addColumn<bool>("redTopRight"); // else bottom-left
        // With the stored 160x120 frame turned, the red 40x30 block becomes 30 wide and 40 high.
        // Re-encoding bakes the turn into the pixels, so the coded width is 120.
        QTest::newRow("phone held upright, encoded") << "270" << VideoAsDefault << 120 << true;
        QTest::newRow("turned the other way, encoded") << "90" << VideoAsDefault << 120 << false;
        // Copying keeps the stored 160x120 pixels and the matrix, so the coded width stays 160,
        // but the frame is still shown upright.
        QTest::newRow("copied, the matrix kept") << "270" << VideoSame << 160 << true;
    }

    void rotatedSourceComesOutUpright()
    {
        QFETCH(QString, rotateTag);
        QFETCH(int, videoCodec);
        QFETCH(int, codedWidth);
        QFETCH(bool, redTopRight);
        const QString folder = caseFolder(QStringLiteral("rotate"));
        QVERIFY(QDir().mkpath(folder));
        const QString plain = folder + QStringLiteral("/plain.mov"), source = folder + QStringLiteral("/phone.mov");
        QVERIFY(makeClip(plain, {"-f", "lavfi", "-i", "color=c=blue:s=160x120:d=1:r=25", "-vf",
                                 "drawbox=x=0:y=0:w=40:h=30:color=red:t=fill", "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
        // The rotation tag is added by a stream copy, so the pixels stay exactly as drawn in
        // plain.mov.
        QVERIFY(makeClip(source, {"-i", plain, "-c", "copy", "-metadata:s:v", "rotate=" + rotateTag}));

        const QString out = folder + QStringLiteral("/out.mp4");
        const Probed p = convert(source, out, FormatMP4, videoCodec);
        QVERIFY(p.ok);
        QCOMPARE(p.width, codedWidth);
        const QByteArray shown = firstFrame(out);
        QCOMPARE(shown.size(), qsizetype(120 * 160 * 3)); // shown upright: 120 wide, 160 high
        // (110,10) lies inside a 30x40 block in the top-right corner of the 120-wide frame, and
        // (10,150) inside one in the bottom-left. Exactly one of the two must be red.
        QCOMPARE(isRed(shown, 120, 110, 10), redTopRight);
        QCOMPARE(isRed(shown, 120, 10, 150), !redTopRight);
        // The corner where the block was stored must no longer be red, which shows the frame was
        // actually turned.
        QVERIFY(!isRed(shown, 120, 10, 10));
    }

    void tagsAndCreationTimeCarriedOver_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ownTitle");
        QTest::addColumn<QString>("title");
        QTest::newRow("MKV") << FormatMKV << "" << "Beach day";
        QTest::newRow("MP4") << FormatMP4 << "" << "Beach day";
        // An empty MetaTitle keeps the source's title; a non-empty one replaces it.
        QTest::newRow("the item's title replaces it") << FormatMKV << "My title" << "My title";
    }

    void tagsAndCreationTimeCarriedOver()
    {
        QFETCH(int, format);
        QFETCH(QString, ownTitle);
        QFETCH(QString, title);
        const QString folder = caseFolder(QStringLiteral("tags"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/phone.mov");
        QVERIFY(makeClip(source, oneSecond + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-metadata",
                                                         "title=Beach day", "-metadata", "creation_time=2024-05-01T10:20:30Z",
                                                         "-metadata", "location=+48.8577+002.2950/"}));
        const Probed p = convert(source, folder + QStringLiteral("/out.") + ConvertToExtension(format), format, VideoAsDefault,
                                 AudioAsDefault, [&](RunSettings &s) { s.run.MetaTitle = ownTitle; });
        QVERIFY(p.ok);
        QCOMPARE(p.tags.value(QStringLiteral("title")), title);
        // Only the prefix is compared, because containers may write fractional seconds or a zone
        // suffix.
        QVERIFY2(p.tags.value(QStringLiteral("creation_time")).startsWith(QStringLiteral("2024-05-01T10:20:30")),
                 qPrintable(p.tags.value(QStringLiteral("creation_time"))));
        // The location tag is checked only for MKV; the MP4 rows assert nothing about it.
        if (format == FormatMKV)
            QCOMPARE(p.tags.value(QStringLiteral("location")), QStringLiteral("+48.8577+002.2950/"));
        // A brand tag left over from the .mov source must not be copied into MKV; in MP4 the muxer
        // writes its own, so no check is made there.
        if (format == FormatMKV) // an MP4 names its own brand
            QVERIFY(!p.tags.contains(QStringLiteral("major_brand")));
    }

    void chaptersCarriedOver_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rangeStart");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("MKV") << FormatMKV << 0 << QStringList{"One", "Two"};
        QTest::newRow("MP4") << FormatMP4 << 0 << QStringList{"One", "Two"};
        QTest::newRow("a range keeps its own") << FormatMKV << 1 << QStringList{"Two"};
        QTest::newRow("AVI holds none") << FormatAVI << 0 << QStringList{};
    }

    void chaptersCarriedOver()
    {
        QFETCH(int, format);
        QFETCH(int, rangeStart);
        QFETCH(QStringList, titles);
        const QString folder = caseFolder(QStringLiteral("chapters"));
        QVERIFY(QDir().mkpath(folder));
        const QString meta = folder + QStringLiteral("/meta.txt"), source = folder + QStringLiteral("/film.mkv");
        QFile file(meta);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two chapters in milliseconds: "One" from 0 to 1 s and "Two" from 1 s to 2 s.
        file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
        file.close();
        // The metadata file is input 0 and supplies only chapters; the streams mapped come from
        // inputs 1 and 2, which avSource provides.
        QVERIFY(makeClip(source, QStringList{"-i", meta} + avSource +
                                     QStringList{"-map", "1", "-map", "2", "-map_chapters", "0", "-c:v", "libx264", "-pix_fmt",
                                                 "yuv420p", "-c:a", "libopus"}));
        const QString out = folder + QStringLiteral("/out.") + ConvertToExtension(format);
        // With RangeStart set to 1 the output is expected to keep only the chapter that begins
        // there, as the "a range keeps its own" row says.
        QVERIFY(convert(source, out, format, VideoAsDefault, AudioAsDefault, [&](RunSettings &s) { s.run.RangeStart = rangeStart; }).ok);
        QStringList found;
        // An unreadable output gives -1, which never matches an expected count, so open failures
        // also fail here.
        QCOMPARE(chapterCount(out, &found), int(titles.size()));
        QCOMPARE(found, titles);
    }

    // Sources beyond what the chosen codec takes come out in its nearest form.
    void sourcesBroughtWithinTheCodec_data()
    {
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<int>("sampleRate");
        // A 10-bit HEVC source written to AVI must come out as MPEG-4 video and MP3 audio at 44100
        // Hz.
        QTest::newRow("10-bit HEVC into MPEG-4")
            << (avSource + QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error", "-c:a", "aac"})
            << "hevc10.mkv" << FormatAVI << 4 << "mpeg4" << "mp3" << 44100;
        // MP3 goes no higher than 48 kHz, so the 192 kHz source is expected at 48000.
        QTest::newRow("24-bit 192 kHz FLAC into MP3")
            << QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=192000", "-t", "1", "-c:a", "flac",
                           "-sample_fmt", "s32"}
            << "hires.flac" << FormatMP3 << VideoAsDefault << "" << "mp3" << 48000;
        // An odd 161x121 frame written as H.265 must come out with even sides; the sample rate is
        // 0 because there is no audio.
        QTest::newRow("odd sides into H.265")
            << QStringList{"-f", "lavfi", "-i", "testsrc2=size=161x121:rate=25", "-t", "1", "-c:v", "ffv1"}
            << "odd.mkv" << FormatMKV << VideoHEVC << "hevc" << "" << 0;
    }

    void sourcesBroughtWithinTheCodec()
    {
        QFETCH(QStringList, make);
        QFETCH(QString, sourceName);
        QFETCH(int, format);
        QFETCH(int, videoCodec);
        const QString folder = caseFolder(QStringLiteral("within"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QLatin1Char('/') + sourceName;
        QVERIFY(makeClip(source, make));
        const Probed p = convert(source, folder + QStringLiteral("/out.") + ConvertToExtension(format), format, videoCodec);
        QVERIFY(p.ok);
        // QTEST compares against the row's column of that name.
        QTEST(p.video, "video");
        QTEST(p.audio, "audio");
        // Sample rate is checked only when there is audio, and even sides only when there is
        // video; an empty expected codec name means that stream must be absent.
        if (!p.audio.isEmpty())
            QTEST(p.sampleRate, "sampleRate");
        if (!p.video.isEmpty())
            QVERIFY2(p.width % 2 == 0 && p.height % 2 == 0, qPrintable(QStringLiteral("%1x%2").arg(p.width).arg(p.height)));
    }
};

QTEST_GUILESS_MAIN(tst_engine_sources)
#include "tst_engine_sources.moc"
