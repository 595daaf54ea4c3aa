#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "jobs/JobRows.h"
#include "jobs/JoinJob.h"
#include "jobs/SplitJob.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QtTest>

namespace {
const QString kBridge = QStringLiteral("A Joining Bridge - MPEG");
const QString kAvi = QStringLiteral("Video AVI - Audio Video Interleave (DIVX)");

// The shipped scenarios in the test's own home.
bool installScenarios()
{
    QDir().mkpath(ScenarioFolder());
    for (const QString &name : {kBridge, kAvi})
        if (!QFile::copy(QStringLiteral(TARVELO_SOURCE_DATA_DIR "/Scens/") + name + ".xml",
                         ScenarioFolder() + name + ".xml"))
            return false;
    return true;
}

// The packets of a file's first video stream, in file order.
QList<QByteArray> videoPackets(const QString &path)
{
    QList<QByteArray> packets;
    AVFormatContext *file = nullptr;
    if (avformat_open_input(&file, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return packets;
    const int video = avformat_find_stream_info(file, nullptr) >= 0
                          ? av_find_best_stream(file, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    AVPacket *packet = av_packet_alloc();
    while (video >= 0 && av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == video)
            packets << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return packets;
}

ItemRow itemOf(const QString &path)
{
    ItemRow row;
    row.ItemName = QFileInfo(path).fileName();
    row.Source = path;
    row.RangeAll = QStringLiteral("1");
    return row;
}
}

// Real conversions on short generated clips, probed back.
class TestSplitJoinMedia : public QObject {
    Q_OBJECT
private slots:
    // Every piece is cut from the one source, the parts are of equal length, and the
    // pieces add up to the source.
    void splitPiecesAddUp()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString source = env.path("trip.avi");
        QVERIFY(makeClip(source, 5));
        FFmpegVideoEngine engine;
        SplitJob job(engine, nullptr);
        SplitSetup setup;
        setup.DestinationFolder = env.path("pieces/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings = ReadScenario(kAvi, &engine).value();
        setup.BoxText = "3";
        job.start(setup, itemOf(source), 1);
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 120000));
        QVERIFY(!job.jobFailed());
        double total = 0;
        for (const char *name : {"1.AVI", "2.AVI", "3.AVI"}) {
            const auto probed = enginetest::probeFile(setup.DestinationFolder + QLatin1String(name));
            QVERIFY2(probed.ok, name);
            QCOMPARE(probed.format, QString("avi"));
            // 5 s in three: 1.67 s each, to a frame or two (whole seconds would give 2, 2 and 1).
            QVERIFY2(qAbs(probed.duration - 5.0 / 3) < 0.15, qPrintable(QStringLiteral("%1 lasts %2 s").arg(name).arg(probed.duration)));
            total += probed.duration;
        }
        QVERIFY2(qAbs(total - 5.0) <= 0.2, qPrintable(QString::number(total)));
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::Files).size(), 3);
    }

    // Two clips bridged with the shipped bridge, joined byte by byte and converted: the
    // joined file lasts as long as both, with picture and sound to the end.
    void joinedFileLastsAsLongAsItsItems()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString a = env.path("clip.avi"), b = env.path("song.avi");
        QVERIFY(makeClip(a, 2));
        QVERIFY(makeClip(b, 3));
        FFmpegVideoEngine engine;
        ItemRowList rows({itemOf(a), itemOf(b)});
        JoinJob job(engine, rows, nullptr);
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        // The bridged files, looked at while the final run converts their join.
        QStringList bridgedOk;
        QObject::connect(&job, &JoinJob::phaseChanged, [&](JoinJob::Phase phase) {
            if (phase == JoinJob::Phase::Joining)
                for (const char *bridged : {"1.mpeg", "2.mpeg"})
                    if (enginetest::probeFile(job.workFolder() + QLatin1String(bridged)).ok)
                        bridgedOk << QLatin1String(bridged);
        });
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        setup.Destination = ReadScenario(kAvi, &engine).value();
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(job.joinedFile(), setup.DestinationFolder + "joined.avi");
        QCOMPARE(bridgedOk, (QStringList{"1.mpeg", "2.mpeg"}));
        const auto joined = enginetest::probeFile(job.joinedFile());
        QVERIFY(joined.ok);
        QVERIFY(!joined.video.isEmpty() && !joined.audio.isEmpty());
        QVERIFY2(qAbs(joined.duration - 5.0) <= 1.0, qPrintable(QString::number(joined.duration)));
        // The work folder went with the job: the destination holds the joined file alone.
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"joined.avi"});
    }

    // A destination scenario that keeps the codecs joins the items by copying their packets:
    // items whose streams agree with the first's go in as they are, byte for byte, with no
    // bridge; an item that differs (another picture size) is encoded alone to match, and
    // the joined file lasts as long as all of them.
    void sameCodecsJoinByPackets_data()
    {
        QTest::addColumn<QStringList>("sizes"); // one clip each, of 2, 3 and 1 seconds
        QTest::addColumn<int>("encoded");
        QTest::newRow("two that agree") << QStringList{"160x120", "160x120"} << 0;
        QTest::newRow("the third differs") << QStringList{"160x120", "160x120", "320x240"} << 1;
    }
    void sameCodecsJoinByPackets()
    {
        QFETCH(QStringList, sizes);
        QFETCH(int, encoded);
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const int seconds[] = {2, 3, 1};
        QList<ItemRow> items;
        QStringList clips;
        double total = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString clip = env.path(QStringLiteral("clip%1.avi").arg(i + 1));
            const QString d = QString::number(seconds[i]);
            QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=" + sizes[i] + ":rate=25:duration=" + d, "-f",
                                                "lavfi", "-i", "sine=frequency=440:duration=" + d, "-c:v", "mpeg4", "-c:a",
                                                "mp3"}));
            items << itemOf(clip);
            clips << clip;
            total += enginetest::probeFile(clip).duration;
        }
        FFmpegVideoEngine engine;
        ItemRowList rows(items);
        JoinJob job(engine, rows, nullptr);
        QStringList log;
        QObject::connect(&job, &EngineJob::logLine, [&](const QString &line) { log << line; });
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        Scenario same;
        same.VideoCodec = "Same Video Codec";
        same.AudioCodec = "Same Audio Codec";
        setup.Destination = same;
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(log.join('\n')));
        QCOMPARE(job.joinedFile(), setup.DestinationFolder + "joined.avi");
        QCOMPARE(log.count(" - Start bridging..."), encoded);
        QVERIFY2(log.contains(" - The items keep their codecs: their packets are copied into the joined file."), qPrintable(log.join('\n')));
        if (encoded)
            QVERIFY2(log.contains(" - clip3.avi differs from the first item (its video stream 0 differs): it is encoded to match."),
                     qPrintable(log.join('\n')));

        // The agreeing items' pictures are the joined file's first packets, unchanged.
        const QList<QByteArray> joined = videoPackets(job.joinedFile());
        QList<QByteArray> copied;
        for (int i = 0; i < sizes.size() - encoded; ++i)
            copied += videoPackets(clips[i]);
        QVERIFY(!copied.isEmpty());
        QCOMPARE(joined.mid(0, copied.size()), copied);
        if (!encoded)
            QCOMPARE(joined.size(), copied.size());
        const auto probed = enginetest::probeFile(job.joinedFile());
        QVERIFY(probed.ok);
        QCOMPARE(QSize(probed.width, probed.height), QSize(160, 120));
        QVERIFY2(qAbs(probed.duration - total) <= 0.1, qPrintable(QStringLiteral("%1 s of %2 s").arg(probed.duration).arg(total)));
        // Every picture decodes, the encoded one too.
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-i", job.joinedFile(), "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(decode.readAllStandardError()), QString());
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"joined.avi"});
    }

    // The shipped bridge keeps the first item's picture: a 1280x720 clip joined with a
    // 320x240 one is bridged, joined and converted at 1280x720, not at a bridge size of its own.
    void joinKeepsTheFirstItemsSize()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString a = env.path("wide.avi"), b = env.path("small.avi");
        for (const auto &[path, size] : {std::pair{a, "1280x720"}, std::pair{b, "320x240"}})
            QVERIFY(enginetest::makeClip(path, {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=1").arg(QLatin1String(size)),
                                                "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "mp3"}));
        FFmpegVideoEngine engine;
        ItemRowList rows({itemOf(a), itemOf(b)});
        JoinJob job(engine, rows, nullptr);
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        QList<QSize> bridged;
        QObject::connect(&job, &JoinJob::phaseChanged, [&](JoinJob::Phase phase) {
            if (phase == JoinJob::Phase::Joining)
                for (const char *name : {"1.mpeg", "2.mpeg"}) {
                    const auto probed = enginetest::probeFile(job.workFolder() + QLatin1String(name));
                    bridged << QSize(probed.width, probed.height);
                }
        });
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        setup.Destination = ReadScenario(kAvi, &engine).value();
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(bridged, (QList<QSize>{QSize(1280, 720), QSize(1280, 720)}));
        const auto joined = enginetest::probeFile(job.joinedFile());
        QVERIFY(joined.ok);
        QCOMPARE(QSize(joined.width, joined.height), QSize(1280, 720));
    }
};

QTEST_GUILESS_MAIN(TestSplitJoinMedia)
#include "tst_splitjoinmedia.moc"
