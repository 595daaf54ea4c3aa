/*
 * Tests how ItemsList writes its list file and reads it back. Saved records are compared byte for
 * byte, loaded rows are compared with the rows that were saved, and hand-made or damaged files are
 * checked for how many rows survive loading. Each test builds its files under the TestEnv folder,
 * either with writeBytes or by saving a list, and then loads them into a fresh ItemsList. The only
 * state the tests share is the source file made once in initTestCase. The last tests cover the
 * free helpers for item names, supported formats and the open-dialog filter text.
 */
#include "FakeEngine.h"
#include "TestEnv.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include <QtTest>

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// QVERIFY inside a helper returns only from the helper, so a failed open marks the test failed
// while the caller keeps running; QFile closes and flushes when f leaves scope.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds one row with every column the byte-for-byte test expects to be filled, except Range,
// Progress and RangeAll, which the written record supplies itself.
ItemRow sampleRow(const QString &source)
{
    ItemRow r;
    r.Inc = 1;
    r.Type = 2;
    r.ItemName = QStringLiteral("clip.mp4");
    r.Time = QStringLiteral("0:00:02");
    r.Size = QStringLiteral("1.50 KB");
    r.Source = source;
    r.VidCodec = QStringLiteral("h264");
    r.VidResolution = QStringLiteral("160x120");
    r.VidFPS = QStringLiteral("25");
    r.AudCodec = QStringLiteral("aac");
    r.AudSamples = QStringLiteral("44100");
    r.AudBitrate = QStringLiteral("128");
    r.AudChannels = QStringLiteral("2");
    // ItemInfoText reads the codec fields set above, so it must run after them; with these values
    // it gives the two-line Info text seen in the expected record, where 2 channels shows as
    // STEREO.
    r.Info = ItemInfoText(r);
    // The non-ASCII character checks that the file stores text as UTF-8, here the two bytes C3 A9.
    r.TagTitle = QStringLiteral("Title é");
    return r;
}
}

class TestItemsListFile : public QObject {
    Q_OBJECT
    TestEnv env;
    QString src; // an existing source file

private slots:
    // Made once and shared by every test, because loading drops any row whose Source is not an
    // existing normal file.
    void initTestCase() { src = makeFile(env.path(QStringLiteral("clip.mp4"))); }

    void recordIsWrittenByteForByte()
    {
        ItemsList list;
        list.setListPath(env.path(QStringLiteral("one.flst")));
        list.model()->appendRow(sampleRow(src));
        QVERIFY(list.SaveGridToFile());
        // Fields come in a fixed order with no escaping, the Info value keeps its own CRLF inside
        // the record, and each record ends in CRLF.
        const QByteArray expected =
            "<ITEM><Inc>1</Inc><Type>2</Type><Item Name>clip.mp4</Item Name><Time>0:00:02</Time>"
            "<Size>1.50 KB</Size><Range>All</Range><Progress>Ready.</Progress><Source>"
            + src.toUtf8()
            + "</Source><RangeAll>1</RangeAll><RangeStart></RangeStart><RangeLen></RangeLen>"
              "<RangeMB></RangeMB><Info>Video: h264, 160x120, 25\r\nAudio: aac, 44100, 128, STEREO</Info>"
              "<TagTitle>Title \xc3\xa9</TagTitle><TagAuth></TagAuth><TagComment></TagComment>"
              "<VidCodec>h264</VidCodec><VidResolution>160x120</VidResolution><VidFPS>25</VidFPS>"
              "<VidBitrate></VidBitrate><AudCodec>aac</AudCodec><AudSamples>44100</AudSamples>"
              "<AudBitrate>128</AudBitrate><AudChannels>2</AudChannels><COL_PERCENT>0</COL_PERCENT></ITEM>\r\n";
        QCOMPARE(readBytes(list.listPath()), expected);
    }

    void writtenListReadsBackIdentical()
    {
        ItemsList list;
        const QString path = env.path(QStringLiteral("round.flst"));
        list.setListPath(path);
        ItemRow a = sampleRow(src), b = sampleRow(src);
        // The second row has a name holding '<' and '>' and a comment holding CRLF; the file
        // stores both unescaped, yet they still load back equal.
        b.Inc = 0;
        b.Type = 3;
        b.ItemName = QStringLiteral("second <b>");
        b.TagComment = QStringLiteral("line one\r\nline two");
        list.model()->appendRow(a);
        list.model()->appendRow(b);
        QVERIFY(list.SaveGridToFile());
        const QByteArray first = readBytes(path);

        ItemsList again;
        QCOMPARE(again.LoadFromFile(path), 2);
        QCOMPARE(again.row(0), a);
        QCOMPARE(again.row(1), b);
        again.setListPath(path);
        QVERIFY(again.SaveGridToFile());
        // Saving the loaded rows reproduces the first file exactly, so a load-and-save cycle keeps
        // every field the writer writes.
        QCOMPARE(readBytes(path), first);

        // The same file with LF line ends loads alike.
        QByteArray lf = first;
        lf.replace("\r\n", "\n");
        const QString lfPath = env.path(QStringLiteral("lf.flst"));
        writeBytes(lfPath, lf);
        ItemsList fromLf;
        QCOMPARE(fromLf.LoadFromFile(lfPath), 2);
        QCOMPARE(fromLf.model()->rows(), again.model()->rows());
    }

    // The streams left out follow the 25 fields only when some stream is unticked: a list
    // without them reads and writes as it always did, one with them keeps them exactly,
    // and a damaged value keeps its item and its text (the conversion refuses it).
    void streamChoiceField_data()
    {
        QTest::addColumn<QString>("value"); // empty: no field in the file
        QTest::addColumn<bool>("readable");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("two streams") << QStringLiteral("1,3") << true;
        // Loading keeps the "damaged" and "negative" rows with their text unchanged, but
        // ParseStreamChoice rejects that text.
        QTest::newRow("damaged") << QStringLiteral("1,,x") << false;
        QTest::newRow("negative") << QStringLiteral("-2") << false;
    }
    void streamChoiceField()
    {
        QFETCH(QString, value);
        QFETCH(bool, readable);
        ItemRow row = sampleRow(src);
        const QString plain = ItemsListText({row});
        QVERIFY(plain.endsWith(QLatin1String("</COL_PERCENT></ITEM>")));
        QString text = plain;
        // "</ITEM>" is seven characters long, so inserting at size() - 7 puts the field after
        // COL_PERCENT and still inside the record.
        if (!value.isEmpty())
            text.insert(text.size() - 7, QStringLiteral("<UnchosenStreams>") + value + QStringLiteral("</UnchosenStreams>"));
        const QByteArray bytes = text.toUtf8() + "\r\n";
        const QString path = env.path(QStringLiteral("streams.flst"));
        writeBytes(path, bytes);

        ItemsList list;
        QCOMPARE(list.LoadFromFile(path), 1);
        row.UnchosenStreams = value;
        // The loaded row equals the sample with UnchosenStreams set to the raw text, whether or
        // not that text parses.
        QCOMPARE(list.row(0), row);
        QCOMPARE(ParseStreamChoice(list.row(0).UnchosenStreams).has_value(), readable);
        list.setListPath(path);
        QVERIFY(list.SaveGridToFile());
        // The field is written back only when it is non-empty, so the "absent" case gives the
        // plain record again.
        QCOMPARE(readBytes(path), bytes);
    }

    void emptyListIsCrLf()
    {
        ItemsList list;
        const QString path = env.path(QStringLiteral("empty.flst"));
        list.setListPath(path);
        QVERIFY(list.SaveGridToFile());
        // An empty list still writes a lone CRLF, and reading that back gives zero rows.
        QCOMPARE(readBytes(path), QByteArray("\r\n"));
        QCOMPARE(list.LoadFromFile(path), 0);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // Each record holds only the given fragment plus a valid Source, so every other column
        // reads its missing-tag default.
        QTest::newRow("no Type tags: no icon") << QString() << int(COL_TYPE) << QString();
        QTest::newRow("no Inc tags: unmarked") << QString() << int(COL_INC) << QStringLiteral("0");
        // Any Inc other than 1 reads as "0", the same as a missing Inc.
        QTest::newRow("Inc other than 1") << QStringLiteral("<Inc>2</Inc>") << int(COL_INC) << QStringLiteral("0");
        QTest::newRow("Type not a number") << QStringLiteral("<Type>x</Type>") << int(COL_TYPE) << QString();
        QTest::newRow("closing tag missing") << QStringLiteral("<Time>0:01:00") << int(COL_TIME) << QString();
        QTest::newRow("closing before opening")
            << QStringLiteral("</Time><Time>0:01:00") << int(COL_TIME) << QString();
        // A value stops at the first closing tag after its opening tag, giving "a" here.
        QTest::newRow("value cut at its closing tag")
            << QStringLiteral("<TagTitle>a</TagTitle>b</TagTitle>") << int(COL_TAG_TITLE) << QStringLiteral("a");
        QTest::newRow("tags are case-sensitive") << QStringLiteral("<time>0:01:00</time>") << int(COL_TIME) << QString();
        // A stored percent is not restored: that column starts at "0", while the Progress text is
        // kept as written.
        QTest::newRow("percent loads as 0") << QStringLiteral("<COL_PERCENT>0.5</COL_PERCENT>")
                                            << int(COL_PERCENT_COLUMN) << QStringLiteral("0");
        QTest::newRow("progress text kept") << QStringLiteral("<Progress>45%</Progress>") << int(COL_PROGRESS)
                                            << QStringLiteral("45%");
    }
    void fields()
    {
        QFETCH(QString, record);
        QFETCH(int, column);
        QFETCH(QString, expected);
        const QString path = env.path(QStringLiteral("fields.flst"));
        writeBytes(path, (QStringLiteral("<ITEM>") + record + QStringLiteral("<Source>") + src
                          + QStringLiteral("</Source></ITEM>\r\n"))
                             .toUtf8());
        ItemsList list;
        QCOMPARE(list.LoadFromFile(path), 1);
        QCOMPARE(list.model()->text(0, column), expected);
    }

    void sourcesThatAreNotNormalFilesAreDropped()
    {
        const QString hidden = makeFile(env.path(QStringLiteral(".hidden.mp4")));
        const QString brackets = makeFile(env.path(QStringLiteral("clip [1].mp4")));
        const QString gone = env.path(QStringLiteral("gone.mp4"));
        QVector<ItemRow> rows;
        // Only src and brackets survive loading: the dot-prefixed name, the path that does not
        // exist and the env.home() path are dropped, while square brackets in a name are accepted.
        for (const QString &s : {src, hidden, gone, env.home(), brackets})
            rows << sampleRow(s);
        const QString path = env.path(QStringLiteral("mixed.flst"));
        writeBytes(path, (ItemsListText(rows) + QStringLiteral("\r\n")).toUtf8());
        ItemsList list;
        QCOMPARE(list.LoadFromFile(path), 2);
        QCOMPARE(list.row(0).Source, src);
        QCOMPARE(list.row(1).Source, brackets);
        // The next save forgets the dropped ones.
        list.setListPath(path);
        // This call has to save the list to listPath, because the check below finds the dropped
        // source gone from a file that held it before.
        list.MarkUnmarkAll();
        QVERIFY(!readBytes(path).contains("gone.mp4"));
    }

    void damagedFilesLoadWhatTheyCan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        const QByteArray good = "<ITEM><Source>" + src.toUtf8() + "</Source></ITEM>";
        // The second record is cut off inside its Source with no closing tags, so only the first
        // record loads.
        QTest::newRow("truncated") << good + "<ITEM><Inc>1</Inc><Source>" + src.toUtf8().left(5) << 1;
        // An "<ITEM>" inside a value does not start a new record, so the file still gives one row.
        QTest::newRow("value holding <ITEM>")
            << "<ITEM><TagTitle>x<ITEM>y</TagTitle><Source>" + src.toUtf8() + "</Source></ITEM>" << 1;
        QByteArray garbage(4096, '\0');
        // 131 is coprime to 256, so every run of 256 indices covers all byte values, including '<'
        // and NUL; the good record placed after this garbage still loads.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 131 + 7) % 256);
        QTest::newRow("binary garbage") << garbage + good << 1;
        // Tags with no Source give no rows.
        QTest::newRow("only tags") << QByteArray("<ITEM><ITEM></ITEM><ITEM>") << 0;
    }
    void damagedFilesLoadWhatTheyCan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        const QString path = env.path(QStringLiteral("damaged.flst"));
        writeBytes(path, bytes);
        ItemsList list;
        QCOMPARE(list.LoadFromFile(path), rows);
    }

    void bigGarbageFileLoadsEmpty()
    {
        const QString path = env.path(QStringLiteral("big.flst"));
        // Fifty 1 MiB chunks, each holding one "<ITEM>" at offset 1000 with no closing tag or
        // Source, so none of them forms a row.
        QByteArray chunk(1 << 20, 'a');
        chunk.replace(1000, 6, "<ITEM>");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 50; ++i)
            f.write(chunk);
        f.close();
        ItemsList list;
        QCOMPARE(list.LoadFromFile(path), 0);
    }

    void unreadableOrMissingListIsEmpty()
    {
        ItemsList list;
        QCOMPARE(list.LoadFromFile(env.path(QStringLiteral("missing.flst"))), 0);
        // Loading a missing path does not create the file.
        QVERIFY(!QFile::exists(env.path(QStringLiteral("missing.flst"))));
        // Loading a path that is not a readable list file also gives zero rows.
        QCOMPARE(list.LoadFromFile(env.home()), 0);
    }

    void saveFailureIsReported()
    {
        ItemsList list;
        // The folder does not exist, so the write fails; saveFailed must fire exactly once and the
        // rows in memory must stay.
        list.setListPath(env.path(QStringLiteral("no/such/folder/x.flst")));
        list.model()->appendRow(sampleRow(src));
        QSignalSpy spy(&list, &ItemsList::saveFailed);
        QVERIFY(!list.SaveGridToFile());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(list.rowCount(), 1);
    }

    void itemNameAndFormats_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        // ItemNameFromPath keeps the last path part, and CheckFormatSupported ignores the case of
        // the extension.
        QTest::newRow("plain") << "/v/a.avi" << "a.avi" << true;
        QTest::newRow("capitals") << "/v/A.MP4" << "A.MP4" << true;
        // "a.mp" is accepted because an extension that is a prefix of a pattern such as "*.mp4"
        // counts as supported.
        QTest::newRow("prefix of a pattern") << "/v/a.mp" << "a.mp" << true;
        QTest::newRow("qt through *.*.qt") << "/v/a.qt" << "a.qt" << true;
        QTest::newRow("no dot") << "/v/clip" << "clip" << false;
        QTest::newRow("unknown") << "/v/a.xyz" << "a.xyz" << false;
        QTest::newRow("the recorder's wave files") << "/v/rec.WAV" << "rec.WAV" << true;
        QTest::newRow("Matroska") << "/v/a.mkv" << "a.mkv" << true;
        QTest::newRow("WebM") << "/v/a.webm" << "a.webm" << true;
        QTest::newRow("transport stream") << "/v/a.m2ts" << "a.m2ts" << true;
        QTest::newRow("camera stream") << "/v/a.MTS" << "a.MTS" << true;
        QTest::newRow("phone") << "/v/a.3g2" << "a.3g2" << true;
        QTest::newRow("DV") << "/v/a.dv" << "a.dv" << true;
        QTest::newRow("VOB") << "/v/a.vob" << "a.vob" << true;
        QTest::newRow("FLAC") << "/v/a.flac" << "a.flac" << true;
        QTest::newRow("Opus") << "/v/a.opus" << "a.opus" << true;
        QTest::newRow("AIFF") << "/v/a.aiff" << "a.aiff" << true;
        // The closing "All files (*)" entry does not make every extension supported.
        QTest::newRow("All files adds no extension") << "/v/a.exe" << "a.exe" << false;
        // Only the first ':', '?' and '*' are removed, so "a:b:c?*.avi" becomes "ab:c.avi".
        QTest::newRow("first of each odd char removed") << "/v/a:b:c?*.avi" << "ab:c.avi" << true;
    }
    void itemNameAndFormats()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(ItemNameFromPath(path), name);
        QCOMPARE(CheckFormatSupported(path), supported);
    }

    void filterText()
    {
        const QString &f = SupportedInputFilter();
        // The filter alternates description and pattern, with a NUL after each, so 32 NULs make 16
        // pairs and the text ends in a NUL after "*".
        QVERIFY(f.startsWith(QStringLiteral("All supported audio files (*.avi;")));
        QCOMPARE(f.count(QChar(0)), 32);
        // The first entries stand as they were; the later ones follow them and "All files" ends the list.
        QVERIFY(f.contains(QStringLiteral("Windows Media Video files (*.wmv;*.asf)") + QChar(0) + QStringLiteral("*.wmv;*.asf")
                           + QChar(0) + QStringLiteral("Audio files (")));
        QVERIFY(f.endsWith(QStringLiteral("All files (*)") + QChar(0) + QStringLiteral("*") + QChar(0)));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestItemsListFile)
#include "tst_itemslistfile.moc"
