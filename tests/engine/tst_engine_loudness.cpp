// Even loudness: a run measures its sound first and then gives it one gain, with a limiter
// only for peaks that would pass the true-peak limit. Each output lands within 0.2 LU of
// its target with its true peak at or below the limit, as the ffmpeg program's own meter
// reads it; audio outputs carry ReplayGain tags of what was written; the picture is
// copied untouched; and the gain, album and tag arithmetic holds on its own.
#include "EngineTestSupport.h"
#include "LoudnessProbe.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/EnginePresets.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace enginetest;
using namespace EnginePresets;

namespace {
constexpr int FormatOGG = 14;

// The MD5 of a file's video packets, copied as they are.
QByteArray videoPackets(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "md5", "-"});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? ffmpeg.readAllStandardOutput().trimmed() : QByteArray();
}

double gainOfTag(const QString &text)
{
    // "-2.00 dB"
    return text.section(QLatin1Char(' '), 0, 0).toDouble();
}
}

class tst_engine_loudness : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QMap<QString, QString> m_clips;

    struct Result {
        RunResult run;
        QStringList notes;
    };
    Result convert(const QString &clip, const QString &destination, int format, double target, int videoCodec = VideoEmpty)
    {
        FFmpegVideoEngine engine;
        RunSettings settings;
        Result result;
        if (!prepare(engine, settings, m_clips.value(clip), destination, format, videoCodec))
            return result;
        settings.loudness.target = target;
        const auto note = connect(&engine, &VideoEngine::ConvertNote, [&](const QString &text) { result.notes << text; });
        result.run = runEngine(engine, settings, 120000);
        disconnect(note);
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QList<std::pair<QString, QStringList>> clips = {
            {"tone", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=6,volume=0.01", "-ac", "2"}},
            {"noise", {"-f", "lavfi", "-i", "anoisesrc=color=white:amplitude=0.9:sample_rate=48000:duration=6", "-ac", "2"}},
            // A quiet spoken-like tone, then loud pink noise: the gating keeps the quiet half
            // from dragging the loudness down.
            {"halves", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=4,volume=0.003", "-f", "lavfi", "-i",
                        "anoisesrc=color=pink:amplitude=0.6:sample_rate=44100:duration=4", "-filter_complex",
                        "[0][1]concat=n=2:v=0:a=1", "-ac", "2"}},
            // A quiet tone with short clicks near full scale: the gain that brings the tone up
            // would push the clicks far past the limit.
            {"clicks", {"-f", "lavfi", "-i",
                        "aevalsrc=0.03*sin(2*PI*500*t)+0.95*lt(mod(t\\,2)\\,0.0005):sample_rate=44100:duration=8", "-ac", "2"}},
        };
        for (const auto &[name, args] : clips) {
            const QString path = m_dir.filePath(name + QStringLiteral(".wav"));
            QVERIFY2(makeClip(path, args), qPrintable(name));
            m_clips.insert(name, path);
        }
        const QString video = m_dir.filePath(QStringLiteral("video.mkv"));
        QVERIFY(makeClip(video, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=4,volume=0.05", "-c:v", "libx264", "-preset",
                                 "ultrafast", "-c:a", "flac", "-ac", "2"}));
        m_clips.insert(QStringLiteral("video"), video);
    }

    void landsOnTheTarget_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("limiterNote");
        QTest::newRow("quiet tone up to -16, WAV") << "tone" << FormatWAV << -16.0 << false;
        QTest::newRow("loud noise down to -23, WAV") << "noise" << FormatWAV << -23.0 << false;
        QTest::newRow("quiet and loud halves to -14, WAV") << "halves" << FormatWAV << -14.0 << false;
        QTest::newRow("clicks held by the limiter, -16, WAV") << "clicks" << FormatWAV << -16.0 << true;
        QTest::newRow("quiet and loud halves to -14, MP3") << "halves" << FormatMP3 << -14.0 << false;
        QTest::newRow("quiet tone to -23, OGG") << "tone" << FormatOGG << -23.0 << false;
    }
    void landsOnTheTarget()
    {
        QFETCH(QString, clip);
        QFETCH(int, format);
        QFETCH(double, target);
        QFETCH(bool, limiterNote);
        const QString destination = folderIn(m_dir, QStringLiteral("out")) + QStringLiteral("/") + QTest::currentDataTag() +
                                    QStringLiteral(".") + ConvertToExtension(format);
        const Result result = convert(clip, destination, format, target);
        QVERIFY(result.run.finished);
        QVERIFY2(result.run.errorCode == 0, qPrintable(result.run.errorText));

        const ProbedLoudness source = probeLoudness(m_clips.value(clip));
        const ProbedLoudness out = probeLoudness(destination);
        QVERIFY(source.ok && out.ok);
        qInfo().noquote() << QStringLiteral("%1 LUFS %2 dBTP -> %3 LUFS %4 dBTP")
                                 .arg(source.integrated).arg(source.truePeak).arg(out.integrated).arg(out.truePeak);
        QVERIFY2(std::abs(out.integrated - target) <= 0.2, qPrintable(QString::number(out.integrated)));
        QVERIFY2(out.truePeak <= -1.0, qPrintable(QString::number(out.truePeak)));

        // The log tells what was measured and the gain; a hard-working limiter says so.
        const QString measured = result.notes.value(0);
        QVERIFY2(measured.startsWith(QStringLiteral("Loudness ")) && measured.endsWith(QStringLiteral("LUFS")), qPrintable(measured));
        QVERIFY2(measured.contains(QStringLiteral("to %1 LUFS").arg(target)), qPrintable(measured));
        const bool noted = result.notes.filter(QStringLiteral("The limiter holds the loudest peaks down by up to")).size() == 1;
        QCOMPARE(noted, limiterNote);

        // Tags describe the output as written: its gain to -18 LUFS and its peak.
        const Probed probed = probeFile(destination);
        if (format == FormatWAV) {
            QVERIFY(!probed.tags.contains(QStringLiteral("replaygain_track_gain")));
        } else {
            QVERIFY2(probed.tags.contains(QStringLiteral("replaygain_track_gain")), qPrintable(probed.tags.keys().join(',')));
            QVERIFY(std::abs(gainOfTag(probed.tags.value(QStringLiteral("replaygain_track_gain"))) - (-18 - out.integrated)) <= 0.3);
            const double peak = probed.tags.value(QStringLiteral("replaygain_track_peak")).toDouble();
            QVERIFY2(peak > 0 && peak <= std::pow(10.0, -1.0 / 20) + 1e-6, qPrintable(QString::number(peak)));
            QVERIFY(!probed.tags.contains(QStringLiteral("replaygain_album_gain")));
        }
    }

    // The sound is evened out; the picture is copied packet for packet.
    void videoIsCopiedUntouched()
    {
        const QString destination = folderIn(m_dir, QStringLiteral("video")) + QStringLiteral("/video.mkv");
        const Result result = convert(QStringLiteral("video"), destination, FormatMKV, -18, VideoSame);
        QVERIFY(result.run.finished);
        QVERIFY2(result.run.errorCode == 0, qPrintable(result.run.errorText));
        const QByteArray before = videoPackets(m_clips.value(QStringLiteral("video")));
        QVERIFY(!before.isEmpty());
        QCOMPARE(videoPackets(destination), before);
        const ProbedLoudness out = probeLoudness(destination);
        QVERIFY(out.ok);
        QVERIFY2(std::abs(out.integrated + 18) <= 0.2, qPrintable(QString::number(out.integrated)));
    }

    // A source with no sound converts as it would without the setting.
    void silenceAndNoSoundAreLeftAlone()
    {
        const QString silent = m_dir.filePath(QStringLiteral("silent.wav"));
        QVERIFY(makeClip(silent, {"-f", "lavfi", "-i", "anullsrc=sample_rate=44100:channel_layout=stereo", "-t", "2"}));
        m_clips.insert(QStringLiteral("silent"), silent);
        const QString destination = folderIn(m_dir, QStringLiteral("silent")) + QStringLiteral("/silent.wav");
        const Result result = convert(QStringLiteral("silent"), destination, FormatWAV, -16);
        QVERIFY(result.run.finished);
        QVERIFY2(result.run.errorCode == 0, qPrintable(result.run.errorText));
        QVERIFY2(result.notes.value(0).contains(QStringLiteral("gain 0.00 dB")), qPrintable(result.notes.join('\n')));
        QCOMPARE(probeFile(destination).audio, QStringLiteral("pcm_s16le"));

        const QString picture = m_dir.filePath(QStringLiteral("picture.mkv"));
        QVERIFY(makeClip(picture, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v", "libx264", "-preset", "ultrafast"}));
        m_clips.insert(QStringLiteral("picture"), picture);
        const QString pictureOut = folderIn(m_dir, QStringLiteral("silent")) + QStringLiteral("/picture.mkv");
        const Result pictureResult = convert(QStringLiteral("picture"), pictureOut, FormatMKV, -16, VideoAsDefault);
        QVERIFY(pictureResult.run.finished);
        QVERIFY2(pictureResult.run.errorCode == 0, qPrintable(pictureResult.run.errorText));
        QVERIFY(pictureResult.notes.filter(QStringLiteral("Loudness")).isEmpty());
    }

    // The settings' block in the log names the loudness asked for, just before the tags;
    // a run without it reads as it always did.
    void describeNamesTheTarget_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("album");
        QTest::addColumn<QString>("line");
        QTest::newRow("off") << 0.0 << false << QString();
        QTest::newRow("per item") << -16.0 << false << " * loudness: -16 LUFS, true peak -1 dBTP";
        QTest::newRow("album") << -23.0 << true << " * loudness: -23 LUFS, true peak -2 dBTP, album gain -3.50 dB";
    }
    void describeNamesTheTarget()
    {
        QFETCH(double, target);
        QFETCH(bool, album);
        QFETCH(QString, line);
        RunSettings settings;
        settings.loudness.target = target;
        if (album) {
            settings.loudness.truePeakLimit = -2;
            settings.loudness.album = AlbumLoudness{-3.5, -19.5, -4};
        }
        const QStringList plain = RunSettings().describe().split(QLatin1Char('\n'));
        QStringList expected = plain;
        if (!line.isEmpty())
            expected.insert(expected.indexOf(plain.filter(QStringLiteral(" * tags: ")).first()), line);
        QCOMPARE(settings.describe().split(QLatin1Char('\n')), expected);
    }

    // The arithmetic on its own: one gain per item or per album, the limiter's share and the
    // ReplayGain values that describe the output.
    void gainsAlbumsAndTags_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<QList<double>>("items"); // integrated, true peak, seconds; per item
        QTest::addColumn<bool>("album");
        QTest::addColumn<double>("gain");      // of the first item
        QTest::addColumn<double>("overshoot"); // of the first item
        QTest::addColumn<QStringList>("tags"); // of the first item
        QTest::newRow("quiet item up")
            << -16.0 << QList<double>{-30, -12, 10} << false << 14.0 << 3.0
            << QStringList{"REPLAYGAIN_TRACK_GAIN=-2.00 dB", "REPLAYGAIN_TRACK_PEAK=0.891251"};
        QTest::newRow("loud item down") << -23.0 << QList<double>{-8, -0.5, 10} << false << -15.0 << -14.5
                                        << QStringList{"REPLAYGAIN_TRACK_GAIN=5.00 dB", "REPLAYGAIN_TRACK_PEAK=0.167880"};
        QTest::newRow("silence keeps its level, no tags") << -16.0 << QList<double>{-70, -70, 10} << false << 0.0 << -69.0
                                                          << QStringList{};
        // The loudest item meets the target; a quieter one keeps its distance.
        QTest::newRow("album, quieter item")
            << -16.0 << QList<double>{-30, -20, 10, -20, -3, 10} << true << 4.0 << -15.0
            << QStringList{"REPLAYGAIN_TRACK_GAIN=8.00 dB", "REPLAYGAIN_TRACK_PEAK=0.158489",
                           "REPLAYGAIN_ALBUM_GAIN=0.60 dB", "REPLAYGAIN_ALBUM_PEAK=0.891251"};
        QTest::newRow("album, silent item does not count")
            << -16.0 << QList<double>{-24, -10, 5, -80, -80, 5} << true << 8.0 << -1.0
            << QStringList{"REPLAYGAIN_TRACK_GAIN=-2.00 dB", "REPLAYGAIN_TRACK_PEAK=0.794328",
                           "REPLAYGAIN_ALBUM_GAIN=-2.00 dB", "REPLAYGAIN_ALBUM_PEAK=0.794328"};
    }
    void gainsAlbumsAndTags()
    {
        QFETCH(double, target);
        QFETCH(QList<double>, items);
        QFETCH(bool, album);
        QFETCH(double, gain);
        QFETCH(double, overshoot);
        QFETCH(QStringList, tags);
        std::vector<LoudnessMeasure> measures;
        for (qsizetype i = 0; i + 2 < items.size(); i += 3)
            measures.push_back(LoudnessMeasure{items[i], items[i + 1], 0, items[i + 2]});
        LoudnessSettings settings;
        settings.target = target;
        if (album)
            settings.album = albumLoudness(target, measures);
        const LoudnessGain result = loudnessGain(settings, measures.front());
        QCOMPARE(result.gain, gain);
        QCOMPARE(result.overshoot, overshoot);
        QCOMPARE(result.limits(), overshoot > -LoudnessGain::kLimiterHeadroom);
        QStringList written;
        for (const auto &[key, value] : replayGainTags(settings, measures.front()))
            written << key + QLatin1Char('=') + value;
        QCOMPARE(written, tags);
    }
};

QTEST_GUILESS_MAIN(tst_engine_loudness)
#include "tst_engine_loudness.moc"
