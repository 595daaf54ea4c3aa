/*
 * Tests the file helpers against real files in a temporary TestEnv home. It covers text reading
 * and saving with their line-break rules, the path history file, folder creation, file and folder
 * checks with wildcards, and the RawFile calls. Two local helpers write exact bytes and read them
 * back, so each comparison sees what is actually on disk.
 */
#include "TestEnv.h"
#include "support/FileHelpers.h"
#include "support/RawFile.h"
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// An unreadable file returns the <missing> marker instead of empty bytes, so an absent file never
// compares equal to an expected empty content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY inside a void helper returns only from the helper, so a failed open marks the test
    // as failed while the caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}

class TestFiles : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void readTextFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // Together these rows fix the reading rules. One line break after text is dropped, and a
        // lone LF becomes CRLF, so "ab\ncd\n" reads as "ab\r\ncd". A file holding only a single
        // CRLF reads back unchanged.
        QTest::newRow("empty file") << QByteArray("") << "";
        QTest::newRow("one empty line") << QByteArray("\r\n") << "\r\n";
        QTest::newRow("two lines crlf") << QByteArray("ab\r\ncd\r\n") << "ab\r\ncd";
        QTest::newRow("two lines lf") << QByteArray("ab\ncd\n") << "ab\r\ncd";
        QTest::newRow("no final break") << QByteArray("ab") << "ab";
        // The literal's bytes are UTF-8, so this row checks that files are decoded as UTF-8.
        QTest::newRow("utf-8") << QByteArray("Grüße\r\n") << QString::fromUtf8("Grüße");
    }
    void readTextFile()
    {
        QFETCH(QByteArray, content);
        const QString path = env.path(QStringLiteral("read.txt"));
        writeBytes(path, content);
        QTEST(ReadTextFile(path), "text");
    }

    void readMissingFileCreatesNothing()
    {
        const QString path = env.path(QStringLiteral("nothing-here.txt"));
        // A missing file reads as a null string and is not created, unlike LoadPathHistory below,
        // which does create its file.
        QCOMPARE(ReadTextFile(path), QString());
        QVERIFY(!QFile::exists(path));
    }

    void saveThenReadRoundTrips()
    {
        const QString path = env.path(QStringLiteral("round.txt"));
        // Each save appends one CRLF, even to an empty string and to text that already ends in
        // CRLF, so the bytes on disk are always the text followed by \r\n.
        for (const QString &text : {QString(), QStringLiteral("one"), QStringLiteral("a\r\nb\r\n"),
                                    QStringLiteral("ends in empty line\r\n")}) {
            QVERIFY(SaveTextFile(text, path));
            QCOMPARE(bytesOf(path), text.toUtf8() + "\r\n");
        }
        // Saving and then reading returns the text unchanged, because reading drops the one break
        // that saving adds.
        QVERIFY(SaveTextFile(QStringLiteral("x\r\ny"), path));
        QCOMPARE(ReadTextFile(path), QStringLiteral("x\r\ny"));
        // A failed save reports failure and leaves no file.
        QVERIFY(!SaveTextFile(QStringLiteral("x"), env.path(QStringLiteral("no/such/dir/f.txt"))));
    }

    void pathHistory()
    {
        QFile::remove(pathHistoryFile());
        QCOMPARE(LoadPathHistory(), QStringList());
        QVERIFY(QFile::exists(pathHistoryFile()));

        QStringList sixteen;
        for (int i = 1; i <= 16; ++i)
            sixteen << QStringLiteral("/out/%1/").arg(i);
        // Each save puts its path at the front, so saving from /out/16/ down to /out/1/ leaves the
        // list in the order /out/1/ … /out/16/.
        for (auto it = sixteen.crbegin(); it != sixteen.crend(); ++it)
            SavePathHistory(*it);
        QCOMPARE(LoadPathHistory(), sixteen);

        // Saving a path that is already present moves it from index 4 to the front instead of
        // adding a second copy, so the count stays 16.
        SavePathHistory(QStringLiteral("/out/5/")); // existing line moves to the front
        QStringList expected = sixteen;
        expected.move(4, 0);
        QCOMPARE(LoadPathHistory(), expected);

        // Matching is case-sensitive, so /OUT/5/ is a new entry. With 17 paths the list is cut
        // back to 16 by dropping the last one, which is /out/16/.
        SavePathHistory(QStringLiteral("/OUT/5/")); // case counts; the oldest line drops
        QCOMPARE(LoadPathHistory().size(), 16);
        QCOMPARE(LoadPathHistory().first(), QStringLiteral("/OUT/5/"));
        QVERIFY(!LoadPathHistory().contains(expected.last()));
        // Lines are stored with CRLF endings.
        QVERIFY(bytesOf(pathHistoryFile()).endsWith("/\r\n"));
    }

    void makeFolderPath()
    {
        const QString deep = env.path(QStringLiteral("out/2010/june/"));
        // Three missing levels are created in one call, and 0 means success.
        QCOMPARE(MakeFolderPath(deep), 0);
        QVERIFY(QFileInfo(deep).isDir());
        QCOMPARE(MakeFolderPath(deep), 0); // existing: nothing to do
        // A plain file named blocker sits where a folder is needed, so creating blocker/sub must
        // return a non-zero result.
        writeBytes(env.path(QStringLiteral("blocker")), "x");
        QVERIFY(MakeFolderPath(env.path(QStringLiteral("blocker/sub"))) != 0);
    }

    void fileExists()
    {
        QDir().mkpath(env.path(QStringLiteral("fe/folder")));
        writeBytes(env.path(QStringLiteral("fe/clip.avi")), "x");
        writeBytes(env.path(QStringLiteral("fe/.hidden.avi")), "x");
        QVERIFY(FileExists(env.path(QStringLiteral("fe/clip.avi"))));
        // Folders and names starting with a dot do not count as existing files, while a wildcard
        // pattern counts when a matching file exists.
        QVERIFY(!FileExists(env.path(QStringLiteral("fe/folder"))));
        QVERIFY(!FileExists(env.path(QStringLiteral("fe/.hidden.avi"))));
        QVERIFY(FileExists(env.path(QStringLiteral("fe/*.avi"))));
        QVERIFY(!FileExists(env.path(QStringLiteral("fe/*.mkv"))));
        QVERIFY(!FileExists(env.path(QStringLiteral("missing/clip.avi"))));
        QVERIFY(!IsFolder(env.path(QStringLiteral("fe/clip.avi"))));
        QVERIFY(IsFolder(env.path(QStringLiteral("fe/folder"))));
    }

    void rawFile()
    {
        const QString path = env.path(QStringLiteral("raw.bin"));
        RawFile out = RawFileOpen(path, RawAccess::Write, RawDisposition::CreateAlways);
        // -1 is the value of a closed or failed handle, as the checks after closing and on a
        // missing file show.
        QVERIFY(out.Handle != -1);
        QCOMPARE(RawFileWrite(out, "hello world", 11), 11);
        RawFileClose(out);
        // Closing resets the handle to -1 and clears the path, so passing the same struct again
        // cannot reach the old descriptor.
        QCOMPARE(out.Handle, -1);
        QVERIFY(out.Path.isEmpty());

        char buffer[16] = {};
        // A closed file reads and writes nothing and touches nothing.
        QCOMPARE(RawFileRead(out, buffer, 5), 0);
        QCOMPARE(RawFileWrite(out, "zz", 2), 0);
        QCOMPARE(bytesOf(path), QByteArray("hello world"));

        RawFile in = RawFileOpen(path, RawAccess::Read, RawDisposition::OpenExisting);
        QCOMPARE(RawFileSize(in), 11u);
        // The seek with origin 0 lands at offset 6 of the 11 bytes, so the 16-byte read gets only
        // the 5 bytes that remain.
        QCOMPARE(RawFileSeek(in, 6, 0), 6u);
        QCOMPARE(RawFileRead(in, buffer, 16), 5);
        QCOMPARE(QByteArray(buffer, 5), QByteArray("world"));
        RawFileClose(in);

        // OpenExisting on an absent file gives the -1 handle instead of creating the file.
        QCOMPARE(RawFileOpen(env.path(QStringLiteral("absent")), RawAccess::Read, RawDisposition::OpenExisting).Handle, -1);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
