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
