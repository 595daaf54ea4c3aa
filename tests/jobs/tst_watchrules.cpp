#include "jobs/WatchRules.h"
#include "TestEnv.h"
#include <QMap>
#include <QtTest>

namespace {
// A made-up folder: files are stamps, moves and trashing are recorded.
class FakeFiles final : public WatchFiles {
public:
    QMap<QString, FileStamp> files;
    QStringList trashed;
    QStringList moved; // "from -> to"

    QStringList list(const QString &folder, bool recursive) const override
    {
        QStringList paths;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().startsWith(folder) && (recursive || !it.key().mid(folder.size()).contains(QLatin1Char('/'))))
                paths << it.key();
        return paths;
    }
    std::optional<FileStamp> stamp(const QString &path) const override
    {
        const auto it = files.constFind(path);
        return it == files.cend() ? std::nullopt : std::optional<FileStamp>(*it);
    }
    bool move(const QString &from, const QString &to, QString *) override
    {
        files.insert(to, files.take(from));
        moved << from + QStringLiteral(" -> ") + to;
        return true;
    }
    bool trash(const QString &path, QString *) override
    {
        files.remove(path);
        trashed << path;
        return true;
    }
    bool makeFolder(const QString &) override { return true; }
};

const QString kIn = QStringLiteral("/in/");
const QString kOut = QStringLiteral("/out/");

// A watcher over the fake folder with a clock the test moves.
struct Watch {
    explicit Watch(const QString &journalPath, bool recursive = false, WatchThen then = WatchThen::Keep)
        : journal(journalPath)
    {
        journal.load();
        WatchSettings settings{kIn, kOut, recursive, then, QStringLiteral("/done/")};
        rules = std::make_unique<WatchRules>(settings, files, journal, [this] { return now; });
    }
    // Steps the clock a second at a time for the seconds given, collecting what gets ready.
    QStringList run(int seconds)
    {
        QStringList ready;
        for (int i = 0; i < seconds; ++i) {
            now += 1000;
            ready << rules->takeReady();
        }
        return ready;
    }
    void write(const QString &path, qint64 size) { files.files.insert(path, FileStamp{size, 1000 + now}); }

    qint64 now = 0;
    FakeFiles files;
    WatchJournal journal;
    std::unique_ptr<WatchRules> rules;
};
}

class TestWatchRules : public QObject {
    Q_OBJECT
    TestEnv env;

    QString journalPath(const char *name) { return env.path(name) + QStringLiteral("/") + WatchJournal::fileName(); }

private slots:
    // A file copied in at once, one renamed in, one linked in from an unnamed file, and one
    // there before the watcher started:
    // each is taken once it has been still for two seconds, and never again.
    void completeFileIsTakenOnceAfterSettling_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("quick copy") << "closed";
        QTest::newRow("renamed in") << "moved";
        QTest::newRow("there at start") << "rescan";
        QTest::newRow("linked in whole") << "appeared";
    }
    void completeFileIsTakenOnceAfterSettling()
    {
        QFETCH(QString, how);
        QDir().mkpath(env.path("settle-" + how));
        Watch w(journalPath(("settle-" + how).toUtf8().constData()));
        const QString clip = kIn + "clip.avi";
        w.files.files.insert(clip, FileStamp{5000, 42}); // a rename keeps its old time
        if (how == "rescan")
            w.rules->rescan();
        else if (how == "appeared")
            w.rules->appeared(clip);
        else
            w.rules->completed(clip);
        QCOMPARE(w.rules->nextCheckIn(), WatchRules::SettleMs);
        QCOMPARE(w.run(1), QStringList());
        QCOMPARE(w.run(1), QStringList{clip});
        w.rules->rescan();
        w.rules->completed(clip);
        QCOMPARE(w.run(5), QStringList());
        QString error;
        w.rules->finish(clip, WatchEnding::Converted, &error);
        QCOMPARE(error, QString());
        w.rules->rescan();
        QCOMPARE(w.run(5), QStringList());
        QCOMPARE(w.rules->nextCheckIn(), -1);
    }

    // A slow writer: the file grows between looks, with the writer's events or without
    // them (found by a rescan). It is taken only two seconds after its last change, and a
    // writer that holds it open keeps it however long it pauses.
    void slowWriterIsTakenAfterItsLastChange()
    {
        QDir().mkpath(env.path("slow"));
        Watch w(journalPath("slow"));
        const QString seen = kIn + "seen.mp4", unseen = kIn + "unseen.mp4";
        w.write(seen, 100);
        w.write(unseen, 100);
        w.rules->writing(seen);
        w.rules->rescan();
        for (int step = 1; step <= 4; ++step) {
            w.write(seen, 100 + step);
            w.write(unseen, 100 + step);
            QCOMPARE(w.run(1), QStringList());
        }
        // The writer of "seen" pauses with the file open: still not taken.
        QCOMPARE(w.run(1), QStringList());
        QCOMPARE(w.run(1), QStringList{unseen});
        QCOMPARE(w.run(10), QStringList());
        // Its last bytes, then the close: two seconds from there.
        w.write(seen, 200);
        w.rules->completed(seen);
        QCOMPARE(w.run(2), QStringList());
        QCOMPARE(w.run(1), QStringList{seen});
    }

    // Hidden files, unfinished downloads, files in hidden folders and, without --recursive,
    // in subfolders are never taken; the download once renamed to its own name is.
    void partialAndHiddenFilesAreLeftAlone()
    {
        QDir().mkpath(env.path("partial"));
        Watch w(journalPath("partial"));
        const QStringList ignored{kIn + "movie.mkv.part", kIn + "movie.mkv.crdownload", kIn + "movie.mkv.!qB",
                                  kIn + "movie.MKV.PART", kIn + ".hidden.mp4", kIn + ".cache/clip.mp4", kIn + "sub/clip.mp4"};
        for (const QString &path : ignored) {
            w.write(path, 10);
            w.rules->completed(path);
            QVERIFY2(w.rules->isIgnored(path), qPrintable(path));
        }
        w.rules->rescan();
        QCOMPARE(w.run(5), QStringList());
        w.files.move(kIn + "movie.mkv.part", kIn + "movie.mkv", nullptr);
        w.rules->completed(kIn + "movie.mkv");
        QCOMPARE(w.run(3), QStringList{kIn + "movie.mkv"});
    }

    // With --recursive a subfolder's file is taken and its output goes to the mirrored
    // subfolder; the destination inside the watched folder is not watched.
    void subfoldersAreMirrored()
    {
        QDir().mkpath(env.path("mirror"));
        Watch w(journalPath("mirror"), true);
        const QString deep = kIn + "a/b/clip.avi";
        w.write(deep, 10);
        w.write(kIn + "top.avi", 10);
        w.rules->rescan();
        QCOMPARE(w.run(2), (QStringList{deep, kIn + "top.avi"}));
        QCOMPARE(w.rules->outputFolder(deep), kOut + "a/b/");
        QCOMPARE(w.rules->outputFolder(kIn + "top.avi"), kOut);

        WatchJournal journal(journalPath("mirror") + "2");
        FakeFiles files;
        WatchRules inside({kIn, kIn + "converted/", true, WatchThen::Keep, {}}, files, journal, [] { return 0; });
        QVERIFY(inside.isIgnored(kIn + "converted/clip.mp4"));
        QVERIFY(!inside.isIgnored(kIn + "other/clip.mp4"));
        QVERIFY(!WatchSettings({kIn, kIn, false, WatchThen::Keep, {}}).problem().isEmpty());
        QVERIFY(!WatchSettings({kIn, kOut, false, WatchThen::Move, kIn}).problem().isEmpty());
        QVERIFY(WatchSettings({kIn, kIn + "converted/", true, WatchThen::Move, kIn + "done/"}).problem().isEmpty());
    }

    // A watcher started again over the same destination takes nothing it has done (nor a
    // file it refused as not media), but takes a file that has changed since.
    void journalOutlivesTheWatcher()
    {
        QDir().mkpath(env.path("restart"));
        const QString journal = journalPath("restart");
        const QString done = kIn + "done.avi", refused = kIn + "notes.txt", failed = kIn + "broken.avi";
        QMap<QString, FileStamp> folder;
        {
            Watch first(journal);
            first.write(done, 10);
            first.write(refused, 20);
            first.write(failed, 30);
            first.rules->rescan();
            QCOMPARE(first.run(2), (QStringList{failed, done, refused}));
            QString error;
            first.rules->finish(done, WatchEnding::Converted, &error);
            first.rules->finish(refused, WatchEnding::Refused, &error);
            first.rules->finish(failed, WatchEnding::Failed, &error);
            QCOMPARE(error, QString());
            folder = first.files.files;
        }
        Watch second(journal);
        second.files.files = folder;
        second.rules->rescan();
        QCOMPARE(second.run(5), QStringList());
        second.write(done, 11); // written again: another version
        second.rules->completed(done);
        QCOMPARE(second.run(3), QStringList{done});

        // A damaged journal is told, not taken as empty.
        const QString damaged = journalPath("restart") + "-damaged";
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("something else\n");
        file.close();
        WatchJournal unreadable(damaged);
        QString why;
        QVERIFY(!unreadable.load(&why));
        QVERIFY(!why.isEmpty());
    }

    // After a converted file: kept, moved into the mirrored subfolder (a free name when
    // one is there), or trashed; a failed one always stays, and so does a source that
    // changed while it was converted.
    void thenActionFollowsOnlyAVerifiedOutput_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<QStringList>("trashed");
        const QString src = kIn + "sub/clip.avi";
        QTest::newRow("keep") << int(WatchThen::Keep) << int(WatchEnding::Converted) << false << "" << QStringList()
                              << QStringList();
        QTest::newRow("move") << int(WatchThen::Move) << int(WatchEnding::Converted) << false
                              << "moved to /done/sub/clip (2).avi" << QStringList{src + " -> /done/sub/clip (2).avi"}
                              << QStringList();
        QTest::newRow("trash") << int(WatchThen::Trash) << int(WatchEnding::Converted) << false << "moved to the trash"
                               << QStringList() << QStringList{src};
        QTest::newRow("trash, failed") << int(WatchThen::Trash) << int(WatchEnding::Failed) << false << ""
                                       << QStringList() << QStringList();
        QTest::newRow("move, skipped") << int(WatchThen::Move) << int(WatchEnding::Skipped) << false << ""
                                       << QStringList() << QStringList();
        QTest::newRow("trash, changed meanwhile") << int(WatchThen::Trash) << int(WatchEnding::Converted) << true << ""
                                                  << QStringList() << QStringList();
    }
    void thenActionFollowsOnlyAVerifiedOutput()
    {
        QFETCH(int, then);
        QFETCH(int, ending);
        QFETCH(bool, changed);
        QFETCH(QString, told);
        QFETCH(QStringList, moved);
        QFETCH(QStringList, trashed);
        const QByteArray folder = "then-" + QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', '-');
        QDir().mkpath(env.path(folder.constData()));
        Watch w(journalPath(folder.constData()), true, WatchThen(then));
        const QString src = kIn + "sub/clip.avi";
        w.write(src, 10);
        w.files.files.insert("/done/sub/clip.avi", FileStamp{1, 1}); // an earlier source of that name
        w.rules->rescan();
        QCOMPARE(w.run(2), QStringList{src});
        if (changed)
            w.write(src, 99);
        QString error;
        QCOMPARE(w.rules->finish(src, WatchEnding(ending), &error), told);
        QCOMPARE(error.isEmpty(), !changed);
        QCOMPARE(w.files.moved, moved);
        QCOMPARE(w.files.trashed, trashed);
    }
};

QTEST_GUILESS_MAIN(TestWatchRules)
#include "tst_watchrules.moc"
