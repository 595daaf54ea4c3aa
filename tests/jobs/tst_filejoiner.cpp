#include "TestEnv.h"
#include "jobs/FileJoiner.h"
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything a join or copy reported, in order.
struct Recorder {
    QStringList events;
    QList<QList<qint64>> progress; // index, percent, position
    explicit Recorder(FileJoiner &tools)
    {
        QObject::connect(&tools, &FileJoiner::ProgressFileJoin, [this](const QString &, int index, int percent, qint64 at) {
            progress.append({index, percent, at});
        });
        QObject::connect(&tools, &FileJoiner::ProgressFileCopy, [this](const QString &, int percent, qint64 at) {
            progress.append({1, percent, at});
        });
        QObject::connect(&tools, &FileJoiner::Done, [this] { events << "Done"; });
        QObject::connect(&tools, &FileJoiner::Aborted, [this] { events << "Aborted"; });
        QObject::connect(&tools, &FileJoiner::Error, [this](int number, const QString &text) {
            events << QStringLiteral("Error %1 %2").arg(number).arg(text);
        });
    }
    // Until Done or a failure that ends the work.
    bool waitForEnd(FileJoiner &tools, int timeoutMs = 120000)
    {
        return QTest::qWaitFor([&] { return !tools.isBusy(); }, timeoutMs);
    }
};
}

class TestFileJoiner : public QObject {
    Q_OBJECT
private slots:
    // Files of odd sizes, empty ones among them, join to exactly their bytes in list order,
    // with one progress event per visible step and the last one at 100 % of each file.
    void joinsExactBytesInOrder()
    {
        TestEnv env;
        const QList<int> sizes{24576 * 3 + 17, 0, 1, 24576, 100000};
        QByteArray expected;
        FileJoiner tools;
        Recorder rec(tools);
        QCOMPARE(tools.Init("ignored"), 0);
        for (int i = 0; i < sizes.size(); ++i) {
            const QByteArray bytes = randomBytes(sizes[i], quint32(i + 1));
            const QString path = env.path(QStringLiteral("part%1.mpeg").arg(i));
            QVERIFY(writeFile(path, bytes));
            QCOMPARE(tools.FilesAdd(path), 0);
            expected += bytes;
        }
        QCOMPARE(tools.FilesCounter(), sizes.size());
        tools.BufferSize = 24576;
        tools.DestinationFile = env.path("joined.mpeg");
        QCOMPARE(tools.JoinFiles(), 0);
        QVERIFY(rec.waitForEnd(tools));
        QCOMPARE(rec.events, QStringList{"Done"});
        QCOMPARE(readFile(tools.DestinationFile), expected);

        // Per file the bytes rise with percentages that never fall, and each file's last
        // event covers all its bytes.
        QList<qint64> lastOfFile(sizes.size() + 1, -1);
        qint64 lastPercent = -1, lastPosition = -1, lastIndex = 0;
        for (const auto &p : rec.progress) {
            if (p[0] != lastIndex)
                lastPercent = lastPosition = -1;
            QVERIFY(p[1] >= lastPercent);
            QVERIFY(p[2] > lastPosition);
            lastPercent = p[1];
            lastPosition = p[2];
            lastIndex = p[0];
            lastOfFile[p[0]] = p[2];
        }
        QCOMPARE(lastOfFile[1], qint64(sizes[0]));
        QCOMPARE(lastOfFile[2], qint64(-1)); // the empty file copies nothing
        QCOMPARE(lastOfFile[3], qint64(1));
        QCOMPARE(lastOfFile[5], qint64(sizes[4]));
        QVERIFY(rec.progress.size() <= 4 * 102);

        // Init empties the list again.
        tools.Init(QString());
        QCOMPARE(tools.FilesCounter(), 0);
    }

    // The error numbers and their texts; a failed join leaves no destination behind.
    void errorNumbers()
    {
        TestEnv env;
        QVERIFY(writeFile(env.path("a"), "AAAA"));
        QVERIFY(writeFile(env.path("old"), "old contents"));
        {
            FileJoiner tools;
            Recorder rec(tools);
            tools.FilesAdd(env.path("a"));
            QCOMPARE(tools.JoinFiles(), -1);
            QCOMPARE(rec.events, QStringList{"Error -1 Destination file is not deaclered"});
        }
        {
            FileJoiner tools;
            Recorder rec(tools);
            tools.DestinationFile = env.path("j");
            QCOMPARE(tools.JoinFiles(), -2);
            QCOMPARE(rec.events, QStringList{"Error -2 Nothing to join"});
        }
        {
            // No buffer size: a warning, and the join goes on with 8192 bytes a chunk.
            FileJoiner tools;
            Recorder rec(tools);
            tools.FilesAdd(env.path("a"));
            tools.DestinationFile = env.path("j");
            QCOMPARE(tools.JoinFiles(), 0);
            QVERIFY(rec.waitForEnd(tools));
            QCOMPARE(rec.events, QStringList({"Error -3 Buffer size has not set. Set to 8192", "Done"}));
            QCOMPARE(readFile(env.path("j")), QByteArray("AAAA"));
        }
        {
            FileJoiner tools;
            Recorder rec(tools);
            tools.FilesAdd(env.path("a"));
            tools.BufferSize = 24576;
            tools.DestinationFile = env.path("no/such/folder/j");
            QCOMPARE(tools.JoinFiles(), -4);
            QCOMPARE(rec.events, QStringList{"Error -4 Cannot open detination file:-1"});
        }
        {
            // The second file is missing: -5, no Done, and the old destination untouched.
            FileJoiner tools;
            Recorder rec(tools);
            tools.FilesAdd(env.path("a"));
            tools.FilesAdd(env.path("missing"));
            tools.BufferSize = 24576;
            tools.DestinationFile = env.path("old");
            QCOMPARE(tools.JoinFiles(), 0);
            QVERIFY(rec.waitForEnd(tools));
            QCOMPARE(rec.events, QStringList{"Error -5 Cannot open source file:-1"});
            QCOMPARE(readFile(env.path("old")), QByteArray("old contents"));
        }
    }

    // Abort between chunks: Aborted then Done, and no partial file under the name.
    void abortStopsCopying()
    {
        TestEnv env;
        const QString big = env.path("big");
        QVERIFY(writeFile(big, randomBytes(8 * 1024 * 1024, 7)));
        FileJoiner tools;
        Recorder rec(tools);
        tools.FilesAdd(big);
        tools.FilesAdd(big);
        tools.BufferSize = 16; // small chunks, so the copy is still running when asked to stop
        tools.DestinationFile = env.path("joined");
        bool aborted = false;
        QObject::connect(&tools, &FileJoiner::ProgressFileJoin, [&](const QString &, int, int percent, qint64) {
            if (percent >= 1 && !aborted) {
                aborted = true;
                tools.Abort();
            }
        });
        QCOMPARE(tools.JoinFiles(), 0);
        QVERIFY(rec.waitForEnd(tools));
        QCOMPARE(rec.events, QStringList({"Aborted", "Done"}));
        QVERIFY(!QFile::exists(env.path("joined")));
        QVERIFY(rec.progress.last()[0] == 1 && rec.progress.last()[1] < 100);
    }

    // CopyFile: the same copy for one file, with its own progress event and numbers.
    void copyFile()
    {
        TestEnv env;
        const QByteArray bytes = randomBytes(50000, 3);
        QVERIFY(writeFile(env.path("src"), bytes));
        FileJoiner tools;
        Recorder rec(tools);
        tools.BufferSize = 24576;
        QCOMPARE(tools.CopyFile(env.path("src"), env.path("dst")), 0);
        QVERIFY(rec.waitForEnd(tools));
        QCOMPARE(rec.events, QStringList{"Done"});
        QCOMPARE(readFile(env.path("dst")), bytes);
        QCOMPARE(rec.progress.last(), (QList<qint64>{1, 100, 50000}));

        rec.events.clear();
        QCOMPARE(tools.CopyFile(env.path("src"), QString()), -1);
        QCOMPARE(tools.CopyFile(env.path("src"), env.path("none/dst")), -4);
        QCOMPARE(tools.CopyFile(env.path("gone"), env.path("dst2")), 0);
        QVERIFY(rec.waitForEnd(tools));
        QCOMPARE(rec.events, QStringList({"Error -1 Destination file is not deaclered",
                                          "Error -4 Cannot open detination file:-1",
                                          "Error -5 Cannot open source file:-1"}));
        QVERIFY(!QFile::exists(env.path("dst2")));
    }

    // Sizes are 64-bit: a sparse file over 4 GiB joins with the right size and its bytes
    // at the far end in place.
    void joinsFilesOver4GiB()
    {
        TestEnv env;
        const qint64 bigSize = (qint64(4) << 30) + 4099;
        const QString big = env.path("big.mpeg");
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(bigSize - 4));
            QVERIFY(f.seek(bigSize - 4));
            QCOMPARE(f.write("TAIL"), qint64(4));
        }
        QVERIFY(writeFile(env.path("small.mpeg"), "next"));
        FileJoiner tools;
        Recorder rec(tools);
        tools.FilesAdd(big);
        tools.FilesAdd(env.path("small.mpeg"));
        tools.BufferSize = 24576;
        tools.DestinationFile = env.path("joined.mpeg");
        QCOMPARE(tools.JoinFiles(), 0);
        QVERIFY(rec.waitForEnd(tools, 600000));
        QCOMPARE(rec.events, QStringList{"Done"});
        QFile joined(tools.DestinationFile);
        QCOMPARE(joined.size(), bigSize + 4);
        QVERIFY(joined.open(QIODevice::ReadOnly));
        QVERIFY(joined.seek(bigSize - 4));
        QCOMPARE(joined.readAll(), QByteArray("TAILnext"));
        joined.close();
        QFile::remove(tools.DestinationFile);
        QFile::remove(big);
    }
};

QTEST_GUILESS_MAIN(TestFileJoiner)
#include "tst_filejoiner.moc"
