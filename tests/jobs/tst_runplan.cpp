// The planning step every job goes through before its first run: which names its outputs
// get, and which destinations it refuses because the job reads them.
#include "TestEnv.h"
#include "jobs/RunPlan.h"
#include <QDir>
#include <QFile>
#include <QtTest>

class TestRunPlan : public QObject {
    Q_OBJECT
private slots:
    // Each row: the job's sources, the names its runs want, in order, and what each gets
    // ("!" before a name: refused, the job reads that file). Paths are in the test's home;
    // "link" is a symbolic link to "src/a.mp4".
    void plan_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("planned");
        QTest::newRow("own source by spelling")
            << QStringList{"src/a.mp4"} << QStringList{"src/a.mp4"} << QStringList{"!src/a.mp4"};
        QTest::newRow("another run's source")
            << QStringList{"src/a.wav", "src/a.mp4"} << QStringList{"src/a.mp4", "src/a (2).mp4"}
            << QStringList{"!src/a.mp4", "src/a (2).mp4"};
        QTest::newRow("source through a link")
            << QStringList{"link"} << QStringList{"src/a.mp4"} << QStringList{"!src/a.mp4"};
        QTest::newRow("destination through a link")
            << QStringList{"src/a.mp4"} << QStringList{"link"} << QStringList{"!link"};
        QTest::newRow("source through ..")
            << QStringList{"src/../src/a.mp4"} << QStringList{"out/../src/a.mp4"} << QStringList{"!out/../src/a.mp4"};
        QTest::newRow("names that meet take free ones")
            << QStringList{"x/song.wav", "y/song.wav"} << QStringList{"out/song.wav.wav", "out/song.wav.wav", "out/song.wav.wav"}
            << QStringList{"out/song.wav.wav", "out/song.wav (2).wav", "out/song.wav (3).wav"};
        QTest::newRow("names meet whatever their case")
            << QStringList{} << QStringList{"out/1.MPEG", "out/1.mpeg", "out/Clip", "out/clip"}
            << QStringList{"out/1.MPEG", "out/1 (2).mpeg", "out/Clip", "out/clip (2)"};
        QTest::newRow("names in two folders do not meet")
            << QStringList{} << QStringList{"out/a.mp4", "other/a.mp4"} << QStringList{"out/a.mp4", "other/a.mp4"};
        QTest::newRow("a file that exists and is no source is planned, to be asked about")
            << QStringList{"src/a.wav"} << QStringList{"out/existing.mp4"} << QStringList{"out/existing.mp4"};
    }
    void plan()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, planned);
        TestEnv env;
        for (const char *folder : {"src", "out", "x", "y", "other"})
            QVERIFY(QDir().mkpath(env.path(folder)));
        for (const char *file : {"src/a.mp4", "src/a.wav", "x/song.wav", "y/song.wav", "out/existing.mp4"}) {
            QFile f(env.path(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(env.path("src/a.mp4"), env.path("link")));
        QStringList absoluteSources;
        for (const QString &source : sources)
            absoluteSources << env.path(source);
        RunPlanner planner(absoluteSources);
        QStringList got;
        for (const QString &name : wanted) {
            const PlannedOutput output = planner.claim(env.path(name));
            got << (output.isSource ? QStringLiteral("!") : QString()) + output.destination.mid(env.home().size());
            QCOMPARE(output.existing, FileIdentity::of(output.destination));
        }
        QCOMPARE(got, planned);
    }

    // A file that another running job claimed is never one --overwrite may replace: its
    // planned identity is empty, so the run keeps it and takes a free name.
    void anotherJobsOutputIsNotReplaceable()
    {
        TestEnv env;
        QVERIFY(QDir().mkpath(env.path("out")));
        for (const char *name : {"out/theirs.mp4", "out/mine.mp4"}) {
            QFile f(env.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        RunPlanner planner({}, {env.path("out/THEIRS.mp4")});
        QVERIFY(!planner.claim(env.path("out/theirs.mp4")).existing.exists());
        QCOMPARE(planner.claim(env.path("out/mine.mp4")).existing, FileIdentity::of(env.path("out/mine.mp4")));
    }

    // A resumed job keeps the names it had claimed, so its later runs do not meet the files
    // its earlier runs wrote under the plain names.
    void aResumedPlanKeepsItsNames()
    {
        TestEnv env;
        QVERIFY(QDir().mkpath(env.path("out")));
        RunPlanner first({});
        const QStringList claimed{first.claim(env.path("out/clip.mpeg")).destination,
                                  first.claim(env.path("out/CLIP.mpeg")).destination};
        QCOMPARE(claimed[1], env.path("out/CLIP (2).mpeg"));
        QFile done(claimed[0]);
        QVERIFY(done.open(QIODevice::WriteOnly)); // the first run's output, before the kill

        RunPlanner resumed({});
        QCOMPARE(resumed.keep(claimed[0]).destination, claimed[0]);
        QCOMPARE(resumed.keep(claimed[1]).destination, claimed[1]);
        QVERIFY(!resumed.keep(claimed[1]).existing.exists());
        // A name claimed afresh after them still meets them.
        QCOMPARE(resumed.claim(env.path("out/clip.mpeg")).destination, env.path("out/clip (3).mpeg"));
    }

    void usableItemNames_data()
    {
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a name") << "Clip.avi" << "Clip.avi";
        QTest::newRow("empty") << "" << "take 1.avi";
        QTest::newRow("blank") << "  " << "take 1.avi";
        QTest::newRow("..") << ".." << "take 1.avi";
        QTest::newRow(".") << "." << "take 1.avi";
        QTest::newRow("a hidden name is a name") << ".clip" << ".clip";
    }
    void usableItemNames()
    {
        QFETCH(QString, itemName);
        QFETCH(QString, expected);
        QCOMPARE(usableItemName(itemName, QStringLiteral("/media/take 1.avi")), expected);
    }
};

QTEST_GUILESS_MAIN(TestRunPlan)
#include "tst_runplan.moc"
