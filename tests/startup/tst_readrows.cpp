// The rows the headless commands read: from media files each probed as the desktop adds
// it, or from a list file whose sources are each probed once, as the desktop loads it.
#include "FakeEngine.h"
#include "TestEnv.h"
#include "items/AddFiles.h"
#include "items/ItemsListFile.h"
#include "startup/JobCommand.h"
#include "support/FileHelpers.h"
#include <QtTest>

class TestReadRows : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void aListIsProbedOnceARow()
    {
        const QString video = makeFile(env.path(QStringLiteral("clip.mp4"))),
                      audio = makeFile(env.path(QStringLiteral("audio.mp4"))),
                      damaged = makeFile(env.path(QStringLiteral("damaged.mp4")));
        FakeEngine adding;
        adding.durationSeconds = 90;
        QVector<ItemRow> saved;
        for (const QString &path : {video, audio, damaged}) {
            QCOMPARE(adding.openSource(path), 0);
            saved << NewItemRow(path, 16, adding.sourceInfo().facts);
        }
        // Texts edited by hand in the file are what the rows show, not what they go by.
        saved[0].Time = QStringLiteral("1:30");
        saved[0].VidResolution = QStringLiteral("HD");
        const QString listFile = env.path(QStringLiteral("rows.flst"));
        QVERIFY(SaveTextFile(ItemsListText(saved), listFile));

        FakeEngine engine;
        engine.durationSeconds = 90;
        engine.unopenable.insert(damaged);
        TerminationSignals stop;
        ItemRowList rows;
        int unusable = 0;
        QVERIFY(JobCommand::readRows(QStringLiteral("convert"), listFile, {}, engine, ItemTags{}, rows, unusable, stop));
        QCOMPARE(engine.probed(), (QStringList{video, audio, damaged}));
        QCOMPARE(rows.count(), 3);
        QCOMPARE(unusable, 0);
        QVERIFY(rows.row(0).facts == saved[0].facts);
        QCOMPARE(rows.row(0).facts.wholeSeconds(), 90);
        QCOMPARE(rows.row(0).facts.video->width, 160);
        QCOMPARE(rows.row(0).Time, QStringLiteral("1:30"));
        QCOMPARE(rows.row(0).VidResolution, QStringLiteral("HD"));
        QVERIFY(rows.row(1).facts.audio && !rows.row(1).facts.video);
        // A source that no longer opens keeps what the list said, without facts.
        QVERIFY(!rows.row(2).facts.probed());
        QCOMPARE(rows.row(2).Time, QStringLiteral("0:01:30"));

        // Files named on the command line are probed once each, as the desktop adds them.
        FakeEngine files;
        ItemRowList added;
        QVERIFY(JobCommand::readRows(QStringLiteral("convert"), QString(), {video, damaged}, files, ItemTags{}, added,
                                     unusable, stop));
        QCOMPARE(files.probed(), (QStringList{video, damaged}));
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.row(0).facts.wholeSeconds(), files.durationSeconds);
    }

    // A list names its media relative to its own folder, wherever the command runs.
    void relativeSourcesAreTheListsFolders()
    {
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("lists"))));
        const QString beside = makeFile(env.path(QStringLiteral("lists/beside.mp4")));
        const QString above = makeFile(env.path(QStringLiteral("above.mp4")));
        QVector<ItemRow> saved(3);
        saved[0].Source = QStringLiteral("beside.mp4");
        saved[1].Source = QStringLiteral("../above.mp4");
        saved[2].Source = above; // an absolute source stays as it is
        const QString listFile = env.path(QStringLiteral("lists/relative.flst"));
        QVERIFY(SaveTextFile(ItemsListText(saved), listFile));

        FakeEngine engine;
        TerminationSignals stop;
        ItemRowList rows;
        int unusable = 0;
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QVERIFY(JobCommand::readRows(QStringLiteral("convert"), listFile, {}, engine, ItemTags{}, rows, unusable, stop));
        QCOMPARE(engine.probed(), (QStringList{beside, above, above}));
    }
};

QTEST_GUILESS_MAIN(TestReadRows)
#include "tst_readrows.moc"
