/*
 * Checks the scenario files shipped in the source data folder. initTestCase copies each listed
 * file into the scenario folder, and every later test loads scenarios by name from that copy
 * through CurrentScenario. The tests check three things: the shipped set matches the list, each
 * file loads without a prompt and is byte-identical to what the writer produces, and the engine's
 * preset refresh leaves the stored values unchanged. The last test converts a generated two-second
 * clip with each scenario and probes the result's container, codecs, size, rate, duration and one
 * named property.
 */
#include "EngineTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "jobs/ScenarioToEngine.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioLists.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>


namespace {
// The trailing slash lets a name and ".xml" be appended directly; the path is fixed when the tests
// are built.
QString shippedFolder() { return QStringLiteral(TARVELO_SOURCE_DATA_DIR "/Scens/"); }

const QStringList &shippedNames()
{
    // QCOMPARE of lists is order-sensitive, so this order must match what ListScenarios returns; a
    // new shipped file goes here in that order.
    static const QStringList names{QStringLiteral("A General"), QStringLiteral("A Joining Bridge - MPEG"),
                                   QStringLiteral("Audio AAC - 256 kbps"), QStringLiteral("Audio FLAC - Lossless"),
                                   QStringLiteral("Audio MP3 - VBR high quality"), QStringLiteral("Audio Opus - 128 kbps"),
                                   QStringLiteral("Video AVI - Audio Video Interleave (DIVX)"),
                                   QStringLiteral("Video MKV - Archive, H.265 CRF 20 + FLAC"),
                                   QStringLiteral("Video MKV - H.265 + Opus"),
                                   QStringLiteral("Video MKV - Lossless archive, FFV1 + FLAC (every stream)"),
                                   QStringLiteral("Video MP4 - Phone 720p, H.264 Main + AAC"),
                                   QStringLiteral("Video MP4 - Upload to video sites, H.264 + AAC at -14 LUFS"),
                                   QStringLiteral("Video MP4 - Web 1080p, H.264 + AAC (quality target)"),
                                   QStringLiteral("Video MP4 - Web 720p, H.264 + AAC (quality target)"),
                                   QStringLiteral("Video MPEG - Moving Picture Experts Group"),
                                   QStringLiteral("Video WebM - AV1 + Opus"),
                                   QStringLiteral("Video WebM - VP9 + Opus")};
    return names;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array, so it fails the byte comparison instead of
    // aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestShippedScenarios : public QObject {
    Q_OBJECT
    TestEnv m_env;

private slots:
    void initTestCase()
    {
        // QFile::copy neither creates folders nor overwrites, so the folder is made first and the
        // destination must not already hold these files.
        QDir().mkpath(ScenarioFolder());
        for (const QString &name : shippedNames())
            QVERIFY(QFile::copy(shippedFolder() + name + QStringLiteral(".xml"), ScenarioFilePath(name)));
    }

    void shippedSetIsComplete()
    {
        QCOMPARE(ListScenarios(), shippedNames());
        // Any file in the shipped folder that is not listed breaks this size equality, even when
        // ListScenarios matches.
        QCOMPARE(QDir(shippedFolder()).entryList(QDir::Files).size(), shippedNames().size());
    }

    void filesAreInWriterFormatWithKnownEntries_data()
    {
        QTest::addColumn<QString>("name");
        // The row tag is the scenario name; storedNumbersAreTheEnginePresets reuses these rows.
        for (const QString &name : shippedNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void filesAreInWriterFormatWithKnownEntries()
    {
        QFETCH(QString, name);
        ScriptedPrompt prompt;
        CurrentScenario current;
        // Start from values no file holds, so every field has to come from the file.
        for (const ScenarioFieldInfo &info : scenarioFields())
            if (info.kind != ScenarioFieldKind::List)
                current.set(info.field, QStringLiteral("7"));
        current.load(name);
        for (const ScenarioFieldInfo &info : scenarioFields())
            QCOMPARE(current.value(info.field), ReadScenarioValue(info.tag, name));
        // An empty prompt log means the file loaded without asking the user anything.
        QVERIFY(prompt.shown.isEmpty());
        // A shipped file must equal the writer's output plus a final CRLF, byte for byte, so a
        // hand edit with other whitespace or line endings fails here.
        QCOMPARE(readBytes(ScenarioFilePath(name)), (ScenarioFileText(current.values()) + QStringLiteral("\r\n")).toUtf8());
    }

    void storedNumbersAreTheEnginePresets_data() { filesAreInWriterFormatWithKnownEntries_data(); }
    void storedNumbersAreTheEnginePresets()
    {
        // Picking a shipped scenario in the editor refreshes the preset numbers; they
        // must be the stored ones, or "OK" would offer to save an untouched scenario.
        QFETCH(QString, name);
        ScriptedPrompt prompt;
        FFmpegVideoEngine engine;
        // Only this test gives CurrentScenario an engine, which refreshPresets draws its numbers
        // from.
        CurrentScenario current(&engine);
        current.load(name);
        const Scenario stored = current.values();
        current.refreshPresets();
        QCOMPARE(current.values(), stored);
    }

    // Each shipped scenario converts a short clip into what its name promises. check names
    // a property beyond the streams: "index first" (MP4 plays while it downloads), "variable
    // rate" (an MP3 with a VBR header), "main profile" (H.264 every phone plays).
    void convertsAClip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<QString>("check");
        // These are the demuxer names the probe reports, so MP4 and M4A share one string, and
        // Matroska and WebM share another.
        const QString mp4 = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"), mkv = QStringLiteral("matroska,webm");
        // The lambda returns the row so the remaining columns can be streamed onto it.
        const auto row = [](const char *tag, const char *name) -> QTestData & { return QTest::newRow(tag) << QString::fromUtf8(name); };
        // Empty video and audio fall through to the last branch, which checks only that both
        // streams exist, so sampleRate 0 is never compared.
        row("general", "A General") << mp4 << "" << "" << 160 << 0 << "index first";
        row("bridge", "A Joining Bridge - MPEG") << "mpeg" << "mpeg1video" << "mp2" << 160 << 44100 << "";
        row("avi", "Video AVI - Audio Video Interleave (DIVX)") << "avi" << "mpeg4" << "mp3" << 160 << 44100 << "";
        row("mkv", "Video MKV - H.265 + Opus") << mkv << "hevc" << "opus" << 160 << 48000 << "";
        row("mpeg", "Video MPEG - Moving Picture Experts Group") << "mpeg" << "mpeg2video" << "mp2" << 160 << 48000 << "";
        row("webm", "Video WebM - VP9 + Opus") << mkv << "vp9" << "opus" << 160 << 48000 << "";
        row("web 1080p", "Video MP4 - Web 1080p, H.264 + AAC (quality target)") << mp4 << "h264" << "aac" << 1920 << 48000
                                                                                << "index first";
        row("web 720p", "Video MP4 - Web 720p, H.264 + AAC (quality target)") << mp4 << "h264" << "aac" << 1280 << 48000
                                                                              << "index first";
        row("phone", "Video MP4 - Phone 720p, H.264 Main + AAC") << mp4 << "h264" << "aac" << 1280 << 48000 << "main profile";
        row("upload", "Video MP4 - Upload to video sites, H.264 + AAC at -14 LUFS") << mp4 << "h264" << "aac" << 160 << 48000
                                                                                     << "index first";
        row("hevc archive", "Video MKV - Archive, H.265 CRF 20 + FLAC") << mkv << "hevc" << "flac" << 160 << 44100 << "";
        row("lossless", "Video MKV - Lossless archive, FFV1 + FLAC (every stream)") << mkv << "ffv1" << "flac" << 160 << 44100 << "";
        row("av1", "Video WebM - AV1 + Opus") << mkv << "av1" << "opus" << 160 << 48000 << "";
        // "none" marks an audio-only scenario; its width of 0 is what the probe gives when there
        // is no video.
        row("mp3", "Audio MP3 - VBR high quality") << "mp3" << "none" << "mp3" << 0 << 44100 << "variable rate";
        row("aac", "Audio AAC - 256 kbps") << "aac" << "none" << "aac" << 0 << 44100 << "";
        row("flac", "Audio FLAC - Lossless") << "flac" << "none" << "flac" << 0 << 44100 << "";
        row("opus", "Audio Opus - 128 kbps") << "ogg" << "none" << "opus" << 0 << 48000 << "";
    }
    void convertsAClip()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(int, width);
        QFETCH(int, sampleRate);
        QFETCH(QString, check);
        const QString source = m_env.path(QStringLiteral("clip.avi"));
        // The clip is made once in the test folder and reused by the later rows: 160x120 at 25
        // fps, 2 s, stereo 440 Hz at 44.1 kHz, which is why most rows expect width 160 and the
        // duration check aims at 2.0.
        if (!QFile::exists(source)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                          "-t", "2", "-ac", "2", "-c:v", "mjpeg", "-c:a", "pcm_s16le", source});
            QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        }
        ScriptedPrompt prompt;
        CurrentScenario current;
        current.load(name);
        QVERIFY(prompt.shown.isEmpty());
        const Scenario &s = current.values();
        // The extension is the text before the first " -", lowercased; for example, "MKV -
        // Matroska" gives "mkv".
        const QString extension = s.ConvertTo.section(QStringLiteral(" -"), 0, 0).toLower();
        const QString destination = m_env.path(QStringLiteral("out/") + name + QLatin1Char('.') + extension);
        QDir().mkpath(m_env.path(QStringLiteral("out")));

        FFmpegVideoEngine engine;
        QCOMPARE(engine.openSource(source), 0);
        RunTarget target;
        target.source = source;
        target.destination = destination;
        QStringList errors;
        connect(&engine, &VideoEngine::ConvertError, this,
                [&](int code, const QString &text) { errors << QString::number(code) + QLatin1Char(' ') + text; });
        // The spy is attached before start so that a fast ConvertDone is not missed.
        QSignalSpy done(&engine, &VideoEngine::ConvertDone);
        engine.start(runSettingsFor(s, target, engine));
        // The wait allows up to five minutes per conversion.
        QVERIFY(done.wait(300000));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

        const enginetest::Probed out = enginetest::probeFile(destination);
        QCOMPARE(out.format, format);
        if (video == QLatin1String("none")) {
            QVERIFY(out.video.isEmpty());
            QCOMPARE(out.audio, audio);
            QCOMPARE(out.sampleRate, sampleRate);
        } else if (!video.isEmpty()) {
            QCOMPARE(out.video, video);
            QCOMPARE(out.audio, audio);
            QCOMPARE(out.sampleRate, sampleRate);
        } else {
            QVERIFY(!out.video.isEmpty() && !out.audio.isEmpty());
        }
        QCOMPARE(out.width, width);
        // A tolerance of 0.3 s is accepted, so 1.75 passes and 2.4 fails.
        QVERIFY2(qAbs(out.duration - 2.0) < 0.3, qPrintable(QString::number(out.duration)));
        const QByteArray bytes = readBytes(destination);
        // indexOf returns -1 when "moov" is missing, hence the first test; "moov" must come before
        // "mdat" for the index to lead the file.
        if (check == QLatin1String("index first"))
            QVERIFY(bytes.indexOf("moov") >= 0 && bytes.indexOf("moov") < bytes.indexOf("mdat"));
        else if (check == QLatin1String("variable rate"))
            QVERIFY(bytes.left(4096).contains("Xing") && !bytes.left(4096).contains("Info"));
        else if (check == QLatin1String("main profile"))
            QCOMPARE(out.videoProfile, int(FF_PROFILE_H264_MAIN));
    }
};

// A core application without a GUI still runs the event loop that QSignalSpy::wait and the error
// slot need.
QTEST_GUILESS_MAIN(TestShippedScenarios)
#include "tst_shippedscenarios.moc"
