/*
 * Runs data-driven tests of the text helpers: splitting paths into parts, converting times to and
 * from text, formatting file sizes, and checking folder names. The C locale is made the default
 * first, so the formatted numbers do not depend on the machine's locale.
 */
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QLocale>
#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void cutters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("withoutExtension");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        // The folder part keeps its trailing slash, and the name without extension keeps the
        // folder.
        QTest::newRow("plain") << "/v/a.avi" << "avi" << "/v/a" << "a.avi" << "/v/";
        // The name without extension drops every dot, not only the last one: my.holiday.avi gives
        // myholiday.
        QTest::newRow("two dots") << "my.holiday.avi" << "avi" << "myholiday" << "my.holiday.avi" << "";
        QTest::newRow("three parts") << "a.b.c" << "c" << "ab" << "a.b.c" << "";
        // With no dot, the extension is the whole input and the name without extension is empty.
        QTest::newRow("no dot") << "README" << "README" << "" << "README" << "";
        QTest::newRow("trailing dot") << "x." << "" << "x" << "x." << "";
        // A path ending in a slash has an empty file name and is its own folder.
        QTest::newRow("folder only") << "/v/" << "/v/" << "" << "" << "/v/";
        QTest::newRow("network style") << "//server/share/clip.avi" << "avi" << "//server/share/clip"
                                       << "clip.avi" << "//server/share/";
    }
    void cutters()
    {
        QFETCH(QString, input);
        QTEST(FileExtension(input), "extension");
        QTEST(NameWithoutExtension(input), "withoutExtension");
        QTEST(FileNameOfPath(input), "fileName");
        QTEST(FolderOfPath(input), "folder");
    }

    void secondsToText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0:00:00";
        QTest::newRow("59") << 59 << "0:00:59";
        QTest::newRow("3725") << 3725 << "1:02:05";
        // Hours are neither wrapped at 24 nor padded: 90061 s is 25 h, 1 min and 1 s, which gives
        // 25:01:01.
        QTest::newRow("over a day") << 90061 << "25:01:01";
        QTest::newRow("100 hours") << 360000 << "100:00:00";
    }
    void secondsToText()
    {
        QFETCH(int, seconds);
        QTEST(SecondsToTimeText(seconds), "text");
    }

    void timeToSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        // A leading zero on the hours is optional: 01:30:15 is 1×3600 + 30×60 + 15 = 5415.
        QTest::newRow("picker") << "01:30:15" << 5415;
        QTest::newRow("unpadded") << "1:02:05" << 3725;
        QTest::newRow("garbage") << "soon" << 0;
        QTest::newRow("empty") << "" << 0;
        // Minutes past 59 make the text invalid, and invalid text gives 0 like garbage or empty
        // text, so a result of 0 cannot tell an error from zero seconds.
        QTest::newRow("out of range") << "10:75:00" << 0;
    }
    void timeToSeconds()
    {
        QFETCH(QString, text);
        QTEST(TimeToSeconds(text), "seconds");
    }

    void timeRoundTripUnderADay()
    {
        for (int s : {0, 1, 59, 3600, 5415, 86399})
            QCOMPARE(TimeToSeconds(SecondsToTimeText(s)), s);
        // The overload that takes a date-time uses only its time of day, and an invalid date-time
        // gives 0.
        QCOMPARE(TimeToSeconds(QDateTime(QDate(2020, 1, 2), QTime(1, 30, 15))), 5415);
        QCOMPARE(TimeToSeconds(QDateTime()), 0);
    }

    void formatFileSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0 bytes";
        QTest::newRow("999") << 999.0 << "999 bytes";
        // Units step by 1024 once a value reaches 1000: 1000/1024 = 0.977 shows as 0.98 KB, so no
        // four-digit count is ever shown.
        QTest::newRow("1000") << 1000.0 << "0.98 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        // Fewer decimals are shown as the number grows: two below 10, one below 100, and none from
        // 100 up (10240/1024 = 10.0, 102400/1024 = 100).
        QTest::newRow("10240") << 10240.0 << "10.0 KB";
        QTest::newRow("102400") << 102400.0 << "100 KB";
        // 999 × 1024 = 1022976 still fits as 999 KB. One byte more moves to MB as 1022977/1048576
        // ≈ 0.976, shown as 0.98.
        QTest::newRow("1022976") << 1022976.0 << "999 KB";
        QTest::newRow("1022977") << 1022977.0 << "0.98 MB";
        QTest::newRow("1048576") << 1048576.0 << "1.00 MB";
        QTest::newRow("gigabytes") << 5.0 * 1024 * 1024 * 1024 << "5.00 GB";
        // Beyond YB, at 1024^8, there is no larger unit, so the number simply grows to 2000.
        QTest::newRow("yotta") << 2000.0 * std::pow(1024.0, 8) << "2000 YB";
    }
    void formatFileSize()
    {
        QFETCH(double, bytes);
        QTEST(FormatFileSize(bytes), "text");
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "My List" << true;
        // An empty name counts as valid, and each row below holds one character that makes a name
        // invalid.
        QTest::newRow("empty") << "" << true;
        for (const char *bad : {"a?", "a*", "a:b", "a>b", "a<b", "a|b", "a\\b", "a\"b", "a/b"})
            QTest::newRow(bad) << bad << false;
    }
    void folderNames()
    {
        QFETCH(QString, name);
        QTEST(IsValidFolderName(name), "valid");
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
