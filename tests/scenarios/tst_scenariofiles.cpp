/*
 * Exercises the scenario storage layer end to end: the fixed value lists and their agreement with
 * the engine tables, the byte layout the writer produces, loading into CurrentScenario, reading
 * single values or whole scenarios, change detection, saving, erasing, listing and name checks.
 * Each test function gets a fresh TestEnv from init, whose home holds the scenario folder, and
 * m_current is reset with no preset engine unless a test attaches m_engine itself. Stored files
 * are compared byte for byte through readBytes, and every test that builds a ScriptedPrompt
 * asserts on the messages it recorded, or on the scripted answers it handed out.
 */
#include "FakePresetEngine.h"
#include "platform/engine/EnginePresets.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "settings/AppPaths.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioLists.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// the same here.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so files can be planted in the scenario folder or in the home
// beside it. A failed QVERIFY returns only from this helper; the failure is still recorded for the
// calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A stored scenario body with the given elements between the two wrapper tags.
QByteArray fileWith(const QByteArray &elements)
{
    // Unlike the writer's output, the elements here sit on one line with no tabs or CRLF, so line
    // numbers in parser messages count only the declaration line and the rest.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<XML_DIZ_INFO><MASTER_PAD_VERSION_INFO>" + elements
           + "</MASTER_PAD_VERSION_INFO></XML_DIZ_INFO>\n";
}

// Every field differs from the built-in default. The list texts keep their doubled blanks
// ("720x480  - ...", "288  kbps") because list lookups match the exact text.
Scenario sample()
{
    Scenario s;
    s.Prefix = QStringLiteral("[file_name]_[123].[convert_extension]");
    s.ConvertTo = QStringLiteral("MPEG - Moving Picture Experts Group");
    s.VideoCodec = QStringLiteral("MPEG-2 (DVD)");
    s.VideoResolution = QStringLiteral("720x480  - WideScreen 16:9 (DVD)");
    s.ManualRes = QStringLiteral("0");
    s.ManualResX = QStringLiteral("704");
    s.ManualResY = QStringLiteral("400");
    s.VideoRate = QStringLiteral("300 kbps");
    s.VideoAspect = QStringLiteral("16:9");
    s.VideoFPS = QStringLiteral("25 fps PAL");
    s.VideoBitrate = QStringLiteral("450");
    s.VideoMinRate = QStringLiteral("100");
    s.VideoMaxRate = QStringLiteral("900");
    s.VideoBufferSize = QStringLiteral("1835");
    s.VideoQMin = QStringLiteral("2");
    s.VideoQMax = QStringLiteral("31");
    s.VideoFPSx = QStringLiteral("25");
    s.AudioCodec = QStringLiteral("MP4-AAC");
    s.AudioRate = QStringLiteral("288  kbps");
    s.AudioBitrate = QStringLiteral("200");
    s.AudioSample = QStringLiteral("44.1 KHz (CD)");
    s.txtAudioSample = QStringLiteral("44100");
    s.AudioChannels = QStringLiteral("Stereo");
    s.AudioProfile = QStringLiteral("AAC_MAIN");
    return s;
}
}

// Tests run against one shared CurrentScenario, so init must return it to a known state before
// each function and each data row.
class TestScenarioFiles : public QObject {
    Q_OBJECT
    TestEnv *m_env = nullptr;
    // Attached to m_current only in loadKeepsStoredValuesOverPresets, and passed directly to
    // ReadScenario; elsewhere loads run without presets.
    FakePresetEngine m_engine;
    CurrentScenario m_current;

private slots:
    // The engine is detached before reset because, with an engine attached, reset fills in preset
    // numbers: VideoBitrate becomes "100" in loadKeepsStoredValuesOverPresets. Without the detach,
    // one test's engine would change the next test's starting values.
    void init()
    {
        m_env = new TestEnv;
        QDir().mkpath(ScenarioFolder());
        m_current.setPresetEngine(nullptr);
        m_current.reset();
    }
    void cleanup()
    {
        delete m_env;
        m_env = nullptr;
    }

    // The folder path ends in a slash, which is why every test appends a scenario name directly to
    // it.
    void folderIsUnderHome() { QCOMPARE(ScenarioFolder(), m_env->home() + QStringLiteral("Scens/")); }

    void listsHoldTheirEntries()
    {
        // Entry counts and the texts whose blanks matter.
        const QList<QPair<ScenarioField, int>> counts = {
            {ScenarioField::Prefix, 6}, {ScenarioField::ConvertTo, 22}, {ScenarioField::VideoCodec, 24},
            {ScenarioField::VideoResolution, 22}, {ScenarioField::VideoRate, 19}, {ScenarioField::VideoAspect, 8},
            {ScenarioField::VideoFPS, 10}, {ScenarioField::AudioCodec, 21}, {ScenarioField::AudioRate, 14},
            {ScenarioField::AudioSample, 7}, {ScenarioField::AudioChannels, 3}, {ScenarioField::AudioProfile, 3}};
        // Each field's entry count is fixed; stored files and the engine refer to entries by
        // position, so a count change means a list was edited.
        for (const auto &[field, count] : counts)
            QCOMPARE(scenarioFieldInfo(field).entries.size(), count);
        // scenarioFields() must cover every field, including those that have no list.
        QCOMPARE(scenarioFields().size(), ScenarioFieldCount);
        // Lookup matches the exact text: "288  kbps" with two blanks is index 7, while "288 kbps"
        // with one blank gives -1, the value for not found.
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoResolution, QStringLiteral("128x96  - Sub-Quarter CIF (Mobile)")), 2);
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoResolution, QStringLiteral("720x480  - WideScreen 16:9 (DVD)")), 19);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioRate, QStringLiteral("288  kbps")), 7);
        // Neighbouring entries do not share the same spacing: "432  kbps" has two blanks and "480
        // kbps" one, so each must be written exactly as listed.
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioRate, QStringLiteral("432  kbps")), 10);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioRate, QStringLiteral("480 kbps")), 11);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioRate, QStringLiteral("288 kbps")), -1);
        QCOMPARE(ScenarioListIndex(ScenarioField::ConvertTo, QStringLiteral("WMA - Windows Media Audio")), 17);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioCodec, QStringLiteral("pcm unsigned 16 bit little endian format")), 17);
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoFPS, QStringLiteral("High Quality MP4")), 9);
        // Entries added later follow the old ones, so stored positions keep their meaning.
        QCOMPARE(ScenarioListIndex(ScenarioField::ConvertTo, QStringLiteral("MKV - Matroska Multimedia Container")), 18);
        // Expected positions of entries that follow the older ones; moving them would change what
        // existing files and engine positions mean.
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoCodec, QStringLiteral("Snow")), 17);
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoCodec, QStringLiteral("AV1")), 20);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioCodec, QStringLiteral("FLAC")), 19);
        QCOMPARE(ScenarioListIndex(ScenarioField::ConvertTo, QStringLiteral("OPUS - Opus Audio")), 21);
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoCodec, QStringLiteral("FFV1 Lossless")), 23);
        QCOMPARE(ScenarioListIndex(ScenarioField::VideoResolution, QStringLiteral("1920x1080 - Full HD 1080p (Web)")), 21);
        QCOMPARE(ScenarioListIndex(ScenarioField::AudioCodec, QStringLiteral("MP3 (LAME) VBR High Quality")), 20);
    }

    // The engine is told positions in these lists, so its tables must hold the same
    // entries in the same order.
    void listsMatchTheEngineTables()
    {
        // rows is any indexable table whose rows carry a Latin-1 entry string. Sizes are compared
        // first, so a length mismatch stops before the loop could index past the shorter side; a
        // mismatch at one position names that position's texts.
        const auto same = [](ScenarioField field, auto rows) {
            const QStringList &entries = scenarioFieldInfo(field).entries;
            QCOMPARE(entries.size(), qsizetype(rows.size()));
            for (qsizetype i = 0; i < entries.size(); ++i)
                QCOMPARE(entries.at(i), QString::fromLatin1(rows[size_t(i)].entry));
        };
        // Prefix, AudioChannels and AudioProfile have no engine table checked here; only these
        // nine lists are compared.
        same(ScenarioField::ConvertTo, EnginePresets::formats());
        same(ScenarioField::VideoCodec, EnginePresets::videoCodecs());
        same(ScenarioField::VideoResolution, EnginePresets::resolutions());
        same(ScenarioField::VideoRate, EnginePresets::videoRates());
        same(ScenarioField::VideoAspect, EnginePresets::aspects());
        same(ScenarioField::VideoFPS, EnginePresets::frameRates());
        same(ScenarioField::AudioCodec, EnginePresets::audioCodecs());
        same(ScenarioField::AudioRate, EnginePresets::audioRates());
        same(ScenarioField::AudioSample, EnginePresets::samples());
    }

    // Starts from a default-constructed Scenario, so the expected text shows the built-in values:
    // "As Default" for lists, -1 for numbers and 1 for ManualRes.
    void writerIsByteExact()
    {
        Scenario s;
        s.AudioChannels = QStringLiteral("Stereo");
        s.AudioProfile.clear();
        // The name is given without an extension; the writer stores it as Exact.xml in the
        // scenario folder.
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Exact")));
        // Layout rules shown here: CRLF endings, one tab per nesting level, an empty value written
        // as a self-closing "<AudioProfile />", a trailing empty line, and no target or loudness
        // elements because they are unset.
        const QByteArray expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
            "<XML_DIZ_INFO>\r\n"
            "\t<MASTER_PAD_VERSION_INFO>\r\n"
            "\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n"
            "\t\t<ConvertTo>AVI - Audio-Video Interleave</ConvertTo>\r\n"
            "\t\t<VideoCodec>As Default</VideoCodec>\r\n"
            "\t\t<VideoResolution>As Default</VideoResolution>\r\n"
            "\t\t<ManualRes>1</ManualRes>\r\n"
            "\t\t<ManualResX>-1</ManualResX>\r\n"
            "\t\t<ManualResY>-1</ManualResY>\r\n"
            "\t\t<VideoRate>As Default</VideoRate>\r\n"
            "\t\t<VideoAspect>As Default</VideoAspect>\r\n"
            "\t\t<VideoFPS>As Default</VideoFPS>\r\n"
            "\t\t<VideoBitrate>-1</VideoBitrate>\r\n"
            "\t\t<VideoMinRate>-1</VideoMinRate>\r\n"
            "\t\t<VideoMaxRate>-1</VideoMaxRate>\r\n"
            "\t\t<VideoBufferSize>-1</VideoBufferSize>\r\n"
            "\t\t<VideoQMin>-1</VideoQMin>\r\n"
            "\t\t<VideoQMax>-1</VideoQMax>\r\n"
            "\t\t<VideoFPSx>-1</VideoFPSx>\r\n"
            "\t\t<AudioCodec>As Default</AudioCodec>\r\n"
            "\t\t<AudioRate>As Default</AudioRate>\r\n"
            "\t\t<AudioBitrate>-1</AudioBitrate>\r\n"
            "\t\t<AudioSample>As Default</AudioSample>\r\n"
            "\t\t<txtAudioSample>-1</txtAudioSample>\r\n"
            "\t\t<AudioChannels>Stereo</AudioChannels>\r\n"
            "\t\t<AudioProfile />\r\n"
            "\t</MASTER_PAD_VERSION_INFO>\r\n"
            "</XML_DIZ_INFO>\r\n"
            "\r\n";
        QCOMPARE(readBytes(ScenarioFolder() + QStringLiteral("Exact.xml")), expected);
    }

    // Unset targets are left out of the file, so files written before they existed load
    // and save as they were; set ones follow the older elements in field order. Loading a
    // file without one unsets it, whatever the previous scenario held.
    void targetElementsAreOptional_data()
    {
        // Empty strings mean unset. The tail column is a byte run the stored file must contain,
        // and it pins where the optional elements sit.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("ssim");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("without") << QString() << QString() << QString()
                                 << QByteArray("</AudioProfile>\r\n\t</MASTER_PAD_VERSION_INFO>");
        QTest::newRow("with") << QStringLiteral("700") << QString() << QString()
                              << QByteArray("</AudioProfile>\r\n\t\t<TargetSizeMB>700</TargetSizeMB>\r\n\t</MASTER_PAD_VERSION_INFO>");
        QTest::newRow("likeness") << QString() << QStringLiteral("0.985") << QString()
                                  << QByteArray("</AudioProfile>\r\n\t\t<TargetSSIM>0.985</TargetSSIM>\r\n\t</MASTER_PAD_VERSION_INFO>");
        QTest::newRow("quality") << QString() << QString() << QStringLiteral("23")
                                 << QByteArray("</AudioProfile>\r\n\t\t<VideoQuality>23</VideoQuality>\r\n\t</MASTER_PAD_VERSION_INFO>");
        // When all three are set the order is TargetSizeMB, TargetSSIM, VideoQuality, each after
        // AudioProfile.
        QTest::newRow("all") << QStringLiteral("700") << QStringLiteral("0.99") << QStringLiteral("4")
                             << QByteArray("</AudioProfile>\r\n\t\t<TargetSizeMB>700</TargetSizeMB>\r\n"
                                           "\t\t<TargetSSIM>0.99</TargetSSIM>\r\n\t\t<VideoQuality>4</VideoQuality>\r\n"
                                           "\t</MASTER_PAD_VERSION_INFO>");
    }
    // Round trip: write, check the tail, load over different values, compare, confirm nothing
    // counts as changed, then write again and expect the same bytes.
    void targetElementsAreOptional()
    {
        QFETCH(QString, target);
        QFETCH(QString, ssim);
        QFETCH(QString, quality);
        QFETCH(QByteArray, tail);
        ScriptedPrompt prompt;
        Scenario s = sample();
        s.TargetSizeMB = target;
        s.TargetSSIM = ssim;
        s.VideoQuality = quality;
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Stored")));
        const QByteArray stored = readBytes(ScenarioFolder() + QStringLiteral("Stored.xml"));
        QVERIFY(stored.contains(tail));
        // Non-empty values are placed in the current scenario first, so the load must actively
        // unset any target the file omits instead of keeping what was there.
        m_current.set(ScenarioField::TargetSizeMB, QStringLiteral("5"));
        m_current.set(ScenarioField::TargetSSIM, QStringLiteral("0.5"));
        m_current.set(ScenarioField::VideoQuality, QStringLiteral("9"));
        QVERIFY(m_current.load(QStringLiteral("Stored")));
        QCOMPARE(m_current.values(), s);
        QVERIFY(!IsScenarioChanged(m_current.values(), QStringLiteral("Stored")));
        QVERIFY(WriteScenarioFile(m_current.values(), QStringLiteral("Saved")));
        // Byte equality proves that loading and saving adds no element that was absent, such as an
        // empty TargetSizeMB.
        QCOMPARE(readBytes(ScenarioFolder() + QStringLiteral("Saved.xml")), stored);
        QVERIFY(prompt.shown.isEmpty());
    }

    // The loudness elements follow the target size, each written only when set, so a file
    // without them loads and saves as it was; loading one without them unsets them.
    void loudnessElementsAreOptional_data()
    {
        QTest::addColumn<QStringList>("values"); // LoudnessLUFS, TruePeakDBTP, LoudnessAlbum
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("none") << QStringList{"", "", ""} << QByteArray("</AudioProfile>\r\n\t</MASTER_PAD_VERSION_INFO>");
        QTest::newRow("target only") << QStringList{"-16", "", ""}
                                     << QByteArray("</AudioProfile>\r\n\t\t<LoudnessLUFS>-16</LoudnessLUFS>\r\n\t</MASTER");
        // This row sets TargetSizeMB as well (see the check on LoudnessAlbum below), so the tail
        // also pins the loudness elements right after the target size.
        QTest::newRow("all three after the target size")
            << QStringList{"-23", "-2", "1"}
            << QByteArray("<TargetSizeMB>700</TargetSizeMB>\r\n\t\t<LoudnessLUFS>-23</LoudnessLUFS>\r\n"
                          "\t\t<TruePeakDBTP>-2</TruePeakDBTP>\r\n\t\t<LoudnessAlbum>1</LoudnessAlbum>\r\n\t</MASTER");
    }
    void loudnessElementsAreOptional()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, tail);
        ScriptedPrompt prompt;
        Scenario s = sample();
        s.LoudnessLUFS = values[0];
        s.TruePeakDBTP = values[1];
        s.LoudnessAlbum = values[2];
        // Only the "all three" row has LoudnessAlbum "1", so only it writes a target size for the
        // tail to include.
        if (values[2] == QLatin1String("1"))
            s.TargetSizeMB = QStringLiteral("700");
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Loud")));
        const QByteArray stored = readBytes(ScenarioFolder() + QStringLiteral("Loud.xml"));
        QVERIFY2(stored.contains(tail), stored.constData());
        // All three loudness fields get a value the file does not hold; the load must replace or
        // unset each one.
        for (ScenarioField field : {ScenarioField::LoudnessLUFS, ScenarioField::TruePeakDBTP, ScenarioField::LoudnessAlbum})
            m_current.set(field, QStringLiteral("-9"));
        QVERIFY(m_current.load(QStringLiteral("Loud")));
        QCOMPARE(m_current.values(), s);
        QVERIFY(!IsScenarioChanged(m_current.values(), QStringLiteral("Loud")));
        QVERIFY(WriteScenarioFile(m_current.values(), QStringLiteral("Again")));
        QCOMPARE(readBytes(ScenarioFolder() + QStringLiteral("Again.xml")), stored);
        QVERIFY(prompt.shown.isEmpty());
    }

    // Every scenario the program ships loads and saves byte for byte; with the loudness set,
    // the same bytes gain only the new elements before the closing tag.
    void shippedScenariosSaveByteForByte()
    {
        ScriptedPrompt prompt;
        // Shipped files live under the application's data folder and are copied into the test
        // home, since load takes a name in ScenarioFolder.
        const QDir shipped(AppPaths::shippedDataDir() + QStringLiteral("Scens"));
        const QStringList names = shipped.entryList({QStringLiteral("*.xml")}, QDir::Files);
        // Guards against an empty or missing shipped folder, which would make the loop pass
        // vacuously.
        QVERIFY(names.size() >= 6);
        for (const QString &file : names) {
            const QByteArray original = readBytes(shipped.filePath(file));
            // chopped(4) drops ".xml"; the "Shipped " prefix keeps the copies apart from the
            // "Copy" files written next.
            const QString name = QStringLiteral("Shipped ") + file.chopped(4);
            writeBytes(ScenarioFolder() + name + QStringLiteral(".xml"), original);
            QVERIFY(m_current.load(name));
            QVERIFY(WriteScenarioFile(m_current.values(), QStringLiteral("Copy")));
            // The file name is the failure message, so a mismatch names the shipped scenario that
            // did not round trip.
            QVERIFY2(readBytes(ScenarioFolder() + QStringLiteral("Copy.xml")) == original, qPrintable(file));

            // A file that carries loudness already was checked whole above.
            if (original.contains("<LoudnessLUFS>"))
                continue;
            // From here on, a shipped file without loudness is saved with all three loudness
            // fields set, to see where the writer places them among the existing bytes.
            Scenario loud = m_current.values();
            loud.LoudnessLUFS = QStringLiteral("-14");
            loud.TruePeakDBTP = QStringLiteral("-1.5");
            loud.LoudnessAlbum = QStringLiteral("1");
            QVERIFY(WriteScenarioFile(loud, QStringLiteral("Loud copy")));
            QByteArray expected = original;
            // The loudness elements come before the elements that follow them in the file.
            qsizetype at = expected.indexOf("\t</MASTER_PAD_VERSION_INFO>");
            for (const char *later : {"\t\t<TargetSSIM>", "\t\t<VideoQuality>"})
                if (const qsizetype found = expected.indexOf(later); found >= 0)
                    at = std::min(at, found);
            // indexOf gives -1 when the closing line is missing; this stops an insert at a bad
            // position.
            QVERIFY(at > 0);
            expected.insert(at, "\t\t<LoudnessLUFS>-14</LoudnessLUFS>\r\n\t\t<TruePeakDBTP>-1.5</TruePeakDBTP>\r\n"
                                "\t\t<LoudnessAlbum>1</LoudnessAlbum>\r\n");
            QVERIFY2(readBytes(ScenarioFolder() + QStringLiteral("Loud copy.xml")) == expected, qPrintable(file));
            // Reloading the loudness copy must give back exactly the values written, with nothing
            // else disturbed.
            QVERIFY(m_current.load(QStringLiteral("Loud copy")));
            QCOMPARE(m_current.values(), loud);
        }
        QVERIFY(prompt.shown.isEmpty());
    }

    // What the loudness fields take, and the line that refuses the rest when saving.
    void loudnessValues_data()
    {
        // on says whether loudness is active; target, peak and album are checked only when it is;
        // refusal is the text both refusal paths must give, empty when accepted.
        QTest::addColumn<QStringList>("values"); // LoudnessLUFS, TruePeakDBTP, LoudnessAlbum
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("peak");
        QTest::addColumn<bool>("album");
        QTest::addColumn<QString>("refusal");
        const QString loudness = QStringLiteral("Loudness must be a number of LUFS from -70 to -5 (such as -23, -16 or -14), or empty for none.");
        const QString peak = QStringLiteral("True peak must be a number of dBTP from -24 to 0, or empty for -1.");
        const QString album = QStringLiteral("Album loudness must be 1 (one gain for the whole job) or empty.");
        // All empty means loudness off, with no refusal; the peak column is not read for rows that
        // are off.
        QTest::newRow("off") << QStringList{"", "", ""} << false << 0.0 << -1.0 << false << QString();
        // An empty true peak means -1 dBTP whenever a loudness target is set.
        QTest::newRow("-23, peak as default") << QStringList{"-23", "", ""} << true << -23.0 << -1.0 << false << QString();
        // Blanks around the target are accepted (" -14 " gives -14), and album "1" turns on one
        // gain for the whole job.
        QTest::newRow("-14 album, -2 dBTP") << QStringList{" -14 ", "-2", "1"} << true << -14.0 << -2.0 << true << QString();
        // Album "0" is accepted and means per-item gain; a peak of exactly 0 is inside the range.
        QTest::newRow("album 0 is per item") << QStringList{"-16", "0", "0"} << true << -16.0 << 0.0 << false << QString();
        // -4 is above the -5 upper limit, so it is refused with the loudness text.
        QTest::newRow("too loud") << QStringList{"-4", "", ""} << false << 0.0 << 0.0 << false << loudness;
        QTest::newRow("positive") << QStringList{"16", "", ""} << false << 0.0 << 0.0 << false << loudness;
        QTest::newRow("not a number") << QStringList{"-1x", "", ""} << false << 0.0 << 0.0 << false << loudness;
        // Text that parses to a non-finite number is refused like any other bad number.
        QTest::newRow("not finite") << QStringList{"nan", "", ""} << false << 0.0 << 0.0 << false << loudness;
        QTest::newRow("peak above 0") << QStringList{"-16", "1", ""} << false << 0.0 << 0.0 << false << peak;
        // A peak without a loudness target is refused, not ignored.
        QTest::newRow("peak without a target") << QStringList{"", "-30", ""} << false << 0.0 << 0.0 << false << peak;
        // Only "1" or empty are accepted for album; "2" is refused.
        QTest::newRow("album 2") << QStringList{"-16", "", "2"} << false << 0.0 << 0.0 << false << album;
    }
    // Both ScenarioLoudnessOf's out-string and ScenarioRefusal must give the same text, so the
    // check made while saving and the parsed loudness cannot drift apart.
    void loudnessValues()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, on);
        QFETCH(QString, refusal);
        Scenario s = sample();
        s.LoudnessLUFS = values[0];
        s.TruePeakDBTP = values[1];
        s.LoudnessAlbum = values[2];
        QString said;
        const std::optional<ScenarioLoudness> loudness = ScenarioLoudnessOf(s, &said);
        QCOMPARE(loudness.has_value(), on);
        QCOMPARE(said, refusal);
        QCOMPARE(ScenarioRefusal(s), refusal);
        if (on) {
            // QTEST compares against the named data column of the current row.
            QTEST(loudness->target, "target");
            QTEST(loudness->truePeak, "peak");
            QTEST(loudness->album, "album");
        }
    }

    // Elements this program does not know (written by a later one) are passed over: the
    // file loads with what it knows, and nothing is shown.
    void unknownElementsAreIgnored()
    {
        // TargetSSIM is set so the file also carries one of the optional elements before the
        // unknown ones are added.
        ScriptedPrompt prompt;
        Scenario s = sample();
        s.TargetSSIM = QStringLiteral("0.98");
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Known")));
        QByteArray text = readBytes(ScenarioFolder() + QStringLiteral("Known.xml"));
        // The unknown elements go just before the closing tag, where a later writer would append
        // new ones.
        text.replace("\t</MASTER_PAD_VERSION_INFO>",
                     "\t\t<SomeLaterSetting>-14</SomeLaterSetting>\r\n\t\t<AnotherOne>1</AnotherOne>\r\n\t</MASTER_PAD_VERSION_INFO>");
        writeBytes(ScenarioFolder() + QStringLiteral("Later.xml"), text);
        QVERIFY(m_current.load(QStringLiteral("Later")));
        QCOMPARE(m_current.values(), s);
        QVERIFY(prompt.shown.isEmpty());
    }

    void writeReplacesAndReadsBack()
    {
        ScriptedPrompt prompt;
        // A 5000-byte file of 'x' already stands under the name, so the writer must fully replace
        // it: any leftover bytes would spoil the read-back.
        writeBytes(ScenarioFolder() + QStringLiteral("Back.xml"), QByteArray(5000, 'x'));
        Scenario s = sample();
        s.VideoMinRate = QStringLiteral(" 7<&>8 "); // blanks and markup survive as typed
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Back")));
        // The return value is not checked here; the comparison on the next line proves the load
        // took effect.
        m_current.load(QStringLiteral("Back"));
        QCOMPARE(m_current.values(), s);
        // ReadScenarioValue gives the stored text untouched: blanks are kept and markup characters
        // come back unescaped.
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoMinRate"), QStringLiteral("Back")), s.VideoMinRate);
        // An element that is not in the file gives an empty string, with no message shown.
        QCOMPARE(ReadScenarioValue(QStringLiteral("NoSuchTag"), QStringLiteral("Back")), QString());
        QVERIFY(prompt.shown.isEmpty());
    }

    void loadKeepsStoredValuesOverPresets()
    {
        // Every dependent field is stored after the list that sets it, so the stored
        // numbers win over what the presets would give.
        m_current.setPresetEngine(&m_engine);
        const Scenario s = sample();
        QVERIFY(WriteScenarioFile(s, QStringLiteral("Order")));
        m_current.reset();
        // "100" comes from the fake engine's presets applied by reset.
        QCOMPARE(m_current.value(ScenarioField::VideoBitrate), QStringLiteral("100"));
        m_current.load(QStringLiteral("Order"));
        // The writer stores VideoBitrate after VideoRate, so the stored 450 overwrites the preset
        // the rate applied while loading.
        QCOMPARE(m_current.value(ScenarioField::VideoBitrate), QStringLiteral("450"));
        QCOMPARE(m_current.values(), s);

        // Without the numbers in the file the presets' numbers stay.
        writeBytes(ScenarioFolder() + QStringLiteral("Presets.xml"),
                   fileWith("<VideoRate>300 kbps</VideoRate><AudioRate>128 kbps</AudioRate>"
                            "<AudioSample>48 KHz (DVD)</AudioSample><VideoResolution>Same Video Resolution"
                            "</VideoResolution><VideoFPS>Manual</VideoFPS>"));
        m_current.load(QStringLiteral("Presets"));
        const Scenario &v = m_current.values();
        QCOMPARE(v.VideoBitrate, QStringLiteral("300"));
        QCOMPARE(v.VideoMinRate, QStringLiteral("290"));
        QCOMPARE(v.VideoMaxRate, QStringLiteral("310"));
        QCOMPARE(v.VideoBufferSize, QStringLiteral("3000"));
        QCOMPARE(v.VideoQMin, QStringLiteral("3"));
        QCOMPARE(v.VideoQMax, QStringLiteral("33"));
        QCOMPARE(v.AudioBitrate, QStringLiteral("128"));
        QCOMPARE(v.txtAudioSample, QStringLiteral("7000"));
        // "Same Video Resolution" and "Manual" FPS lead the presets to give -1 for the manual size
        // and frame rate.
        QCOMPARE(v.ManualResX, QStringLiteral("-1"));
        QCOMPARE(v.VideoFPSx, QStringLiteral("-1"));
        // Fields without a tag keep their values.
        QCOMPARE(v.AudioProfile, QStringLiteral("AAC_MAIN"));
        QCOMPARE(v.Prefix, s.Prefix);
    }

    // Runs with no preset engine attached, as init leaves it.
    void handEditedFileLoadsWhatItCan()
    {
        ScriptedPrompt prompt;
        const Scenario before = m_current.values();
        // Mixes a known value, an entry not in its list, an out-of-range ManualRes, an oversized
        // number and an unknown element, with ConvertTo placed after VideoCodec.
        writeBytes(ScenarioFolder() + QStringLiteral("Edited.xml"),
                   fileWith("<AudioChannels>Mono</AudioChannels><VideoCodec>H.264 Super</VideoCodec>"
                            "<ManualRes>7</ManualRes><VideoQMax>" + QByteArray(100000, '9') + "</VideoQMax>"
                            "<Unknown>1</Unknown><ConvertTo>WAV - Waveform Audio Format</ConvertTo>"));
        m_current.load(QStringLiteral("Edited"));
        const Scenario &v = m_current.values();
        QCOMPARE(v.AudioChannels, QStringLiteral("Mono"));
        QCOMPARE(v.ConvertTo, QStringLiteral("WAV - Waveform Audio Format"));
        QCOMPARE(v.VideoCodec, QStringLiteral("Empty")); // set by the format, not the unknown codec
        // ManualRes "7" is rejected and the previous value stays.
        QCOMPARE(v.ManualRes, before.ManualRes);
        // Numeric fields have no length limit in a loaded file; all 100000 digits are kept as
        // text.
        QCOMPARE(v.VideoQMax.size(), 100000);
        QVERIFY(prompt.shown.isEmpty());
    }

    void damagedFileShowsParserMessage_data()
    {
        // line is the expected first line of the message: "1" or "2" for parse errors at that
        // line, "0" for a missing file and for one over the size limit, where no line applies.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("not xml") << QByteArray("just some text\r\n") << QStringLiteral("1");
        QTest::newRow("placeholder") << QByteArray("\r\n") << QStringLiteral("1");
        // Cut at 120 bytes, the text ends inside the second line, after the declaration line.
        QTest::newRow("truncated") << fileWith("<VideoRate>300 kbps</VideoRate>").left(120) << QStringLiteral("2");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("0");
        // A 2 MiB value makes the file large enough for the size check to refuse it before
        // parsing.
        QTest::newRow("too large") << fileWith("<VideoQMin>" + QByteArray(2 * 1024 * 1024, '1') + "</VideoQMin>")
                                   << QStringLiteral("0");
    }
    void damagedFileShowsParserMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        // The "missing" row writes no file, so the load finds nothing under the name.
        if (!bytes.isEmpty())
            writeBytes(ScenarioFolder() + QStringLiteral("Bad.xml"), bytes);
        ScriptedPrompt prompt;
        // A value that is not the default is set first, so the failed load can be seen to leave
        // every value in place.
        m_current.set(ScenarioField::VideoBitrate, QStringLiteral("123"));
        const Scenario before = m_current.values();
        m_current.load(QStringLiteral("Bad"));
        QCOMPARE(m_current.values(), before);
        QCOMPARE(prompt.shown.size(), 1);
        const QString text = prompt.shown.first().text;
        // The message is the line number, CRLF, then a reason; the next check requires the reason
        // to be non-empty.
        QVERIFY2(text.startsWith(line + QStringLiteral("\r\n")), qPrintable(text));
        QVERIFY(text.size() > line.size() + 2); // a reason follows
        QCOMPARE(prompt.shown.first().icon, PromptIcon::Information);
        // A single-value read of the same damaged file shows its own message and gives an empty
        // string.
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoRate"), QStringLiteral("Bad")), QString());
        QCOMPARE(prompt.shown.size(), 2);
    }

    // A job reads its scenario as a value: one that does not load gives nothing, never
    // the built-in values, and the message is the one the parser's box showed.
    void readScenarioGivesNothingForWhatDoesNotLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        Scenario mp4 = sample();
        mp4.ConvertTo = QStringLiteral("MP4 - MPEG4 Container");
        // A complete file in the writer's layout, cut in two ways below to make truncated rows.
        const QByteArray whole = ScenarioFileText(mp4).toUtf8();
        // 100000 levels of nesting; the message row pins the depth refusal text and its line
        // number.
        const QByteArray deep = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
        // Rows with an empty message only require some message containing CRLF; the exact parser
        // text is not pinned.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("placeholder") << QByteArray("\r\n") << QString();
        QTest::newRow("truncated") << whole.left(whole.size() / 2) << QString();
        QTest::newRow("cut before the last line") << whole.left(whole.lastIndexOf("</XML_DIZ_INFO>")) << QString();
        QTest::newRow("nested 100000 deep") << fileWith(deep)
                                            << QStringLiteral("2\r\nThe file is nested deeper than 16 levels; "
                                                              "it is not a scenario.");
    }
    void readScenarioGivesNothingForWhatDoesNotLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        writeBytes(ScenarioFolder() + QStringLiteral("Bad.xml"), bytes);
        ScriptedPrompt prompt;
        QString reason;
        // Must give no value, not defaults, even though an engine is supplied that could fill in
        // presets.
        QVERIFY(!ReadScenario(QStringLiteral("Bad"), &m_engine, &reason).has_value());
        // The reason handed back is exactly the one message shown, and nothing else was shown.
        QCOMPARE(prompt.texts(), QStringList{reason});
        QVERIFY(reason.contains(QStringLiteral("\r\n")));
        if (!message.isEmpty())
            QCOMPARE(reason, message);
    }
    void readScenarioGivesTheStoredValues()
    {
        // Written before the prompt is created, so any message recorded afterwards would come from
        // the read.
        QVERIFY(WriteScenarioFile(sample(), QStringLiteral("Good")));
        ScriptedPrompt prompt;
        QString reason;
        const std::optional<Scenario> read = ReadScenario(QStringLiteral("Good"), &m_engine, &reason);
        QVERIFY(read.has_value());
        QCOMPARE(*read, sample());
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(reason.isEmpty());
    }

    void changedAgainstStoredFile_data()
    {
        // An empty stored column means the file keeps the sample as written; otherwise the file is
        // overwritten after the load.
        QTest::addColumn<QByteArray>("stored"); // empty: the sample as written
        // -1 leaves the current scenario untouched; otherwise it is the ScenarioField to change.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");    // what the current scenario holds
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("messages");
        QTest::newRow("unchanged") << QByteArray() << -1 << QString() << false << 0;
        QTest::newRow("number") << QByteArray() << int(ScenarioField::VideoBitrate) << QStringLiteral("451") << true << 0;
        // Number fields compare without surrounding blanks, so "  450 " matches the stored 450;
        // list fields, by contrast, match exact text.
        QTest::newRow("blanks around a number") << QByteArray() << int(ScenarioField::VideoBitrate)
                                                << QStringLiteral("  450 ") << false << 0;
        QTest::newRow("manual off") << QByteArray() << int(ScenarioField::ManualRes) << QStringLiteral("1") << true << 0;
        QTest::newRow("list") << QByteArray() << int(ScenarioField::AudioProfile) << QStringLiteral("AAC_LOW") << true << 0;
        // A stored file that does not parse counts as changed and shows one message.
        QTest::newRow("damaged") << QByteArray("<oops>") << -1 << QString() << true << 1;
    }
    void changedAgainstStoredFile()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, changed);
        QFETCH(int, messages);
        ScriptedPrompt prompt;
        QVERIFY(WriteScenarioFile(sample(), QStringLiteral("Cmp")));
        m_current.load(QStringLiteral("Cmp"));
        // The file is replaced only after the load, so the current values still hold the sample
        // while the stored file no longer does.
        if (!stored.isEmpty())
            writeBytes(ScenarioFolder() + QStringLiteral("Cmp.xml"), stored);
        // set returns false for a value it refuses; these rows must all be accepted.
        if (field >= 0)
            QVERIFY(m_current.set(ScenarioField(field), value));
        QCOMPARE(IsScenarioChanged(m_current.values(), QStringLiteral("Cmp")), changed);
        QCOMPARE(prompt.shown.size(), messages);
    }

    void unknownOrEmptyStoredValueCountsAsChange_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Each row edits the stored file after writing the sample: an entry not in its list, an
        // empty ManualRes, or a removed element.
        QTest::newRow("unknown codec") << QByteArray("<VideoCodec>MPEG-2 (DVD)</VideoCodec>")
                                       << QByteArray("<VideoCodec>H.264 Super</VideoCodec>");
        QTest::newRow("empty ManualRes") << QByteArray("<ManualRes>0</ManualRes>") << QByteArray("<ManualRes />");
        QTest::newRow("missing tag") << QByteArray("<VideoQMin>2</VideoQMin>") << QByteArray();
    }
    void unknownOrEmptyStoredValueCountsAsChange()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        ScriptedPrompt prompt;
        QVERIFY(WriteScenarioFile(sample(), QStringLiteral("Hand")));
        const QString path = ScenarioFolder() + QStringLiteral("Hand.xml");
        QByteArray bytes = readBytes(path);
        QVERIFY(bytes.contains(from));
        writeBytes(path, bytes.replace(from, to));
        // The load cannot take the edited value, so what the current scenario holds cannot equal
        // what the file says; this must count as changed.
        m_current.load(QStringLiteral("Hand"));
        QVERIFY(IsScenarioChanged(m_current.values(), QStringLiteral("Hand")));
        QVERIFY(prompt.shown.isEmpty());
    }

    void saveCurrentAsks_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::newRow("yes") << PromptAnswer::Yes;
        QTest::newRow("no") << PromptAnswer::No;
        QTest::newRow("cancel") << PromptAnswer::Cancel;
    }
    void saveCurrentAsks()
    {
        QFETCH(PromptAnswer, answer);
        ScriptedPrompt prompt;
        // A single scripted answer; the call should ask once.
        prompt.answers = {answer};
        // The file is written with defaults first, so VideoQMin on disk is -1 until a Yes save
        // writes 4.
        QVERIFY(WriteScenarioFile(Scenario(), QStringLiteral("My Set")));
        m_current.set(ScenarioField::VideoQMin, QStringLiteral("4"));
        QCOMPARE(SaveCurrentScenario(m_current.values(), QStringLiteral("My Set")), answer);
        // The question is padded with 43 trailing spaces.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Save current values to the 'My Set' scenario?")
                                             + QString(43, QLatin1Char(' '))});
        QCOMPARE(prompt.shown.first().buttons, PromptButtons::YesNoCancel);
        QCOMPARE(prompt.shown.first().icon, PromptIcon::Information);
        // Only Yes writes the file; No and Cancel leave the stored -1 and are passed back to the
        // caller unchanged.
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoQMin"), QStringLiteral("My Set")),
                 answer == PromptAnswer::Yes ? QStringLiteral("4") : QStringLiteral("-1"));
    }

    void eraseRules()
    {
        ScriptedPrompt prompt;
        for (const QString &name : {QStringLiteral("A General"), QStringLiteral("Mine"), QStringLiteral("A x")})
            QVERIFY(WriteScenarioFile(Scenario(), name));
        const QString spaces43(43, QLatin1Char(' '));

        // The default scenario is refused with a plain message padded with 11 spaces; no question
        // is asked and the file stays.
        QVERIFY(!EraseScenario(QStringLiteral("A General")));
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Cannot erase default scenario.") + QString(11, QLatin1Char(' '))});
        QVERIFY(ScenarioExists(QStringLiteral("A General")));

        prompt.shown.clear();
        // Answering No keeps the file and makes EraseScenario return false.
        prompt.answers = {PromptAnswer::No};
        QVERIFY(!EraseScenario(QStringLiteral("Mine")));
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Erase the 'Mine' converting scenario?") + spaces43});
        QCOMPARE(prompt.shown.first().buttons, PromptButtons::YesNo);
        QVERIFY(ScenarioExists(QStringLiteral("Mine")));

        // One Yes for each of the three erase calls that follow.
        prompt.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::Yes};
        QVERIFY(EraseScenario(QStringLiteral("Mine")));
        QVERIFY(!ScenarioExists(QStringLiteral("Mine")));
        // Erasing a name with no file still asks, and returns true when answered Yes.
        QVERIFY(EraseScenario(QStringLiteral("Mine"))); // already gone: still refreshed
        // Only "A General" itself is refused here; the editor's button guards the others.
        QVERIFY(EraseScenario(QStringLiteral("A x")));
        // Only the default remains; "A x" was erased even though builtInRule counts it as built
        // in.
        QCOMPARE(ListScenarios(), QStringList{QStringLiteral("A General")});
    }

    void builtInRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("builtIn");
        // Built-in names are the default, any name starting with an upper-case "A" and a space,
        // and the two "Video ..." names; the match is case-sensitive and anchored at the start.
        QTest::newRow("default") << QStringLiteral("A General") << true;
        QTest::newRow("A space") << QStringLiteral("A x") << true;
        QTest::newRow("lower a") << QStringLiteral("a x") << false;
        QTest::newRow("A no space") << QStringLiteral("Ax") << false;
        QTest::newRow("space A") << QStringLiteral(" A x") << false;
        QTest::newRow("avi") << QStringLiteral("Video AVI - Audio Video Interleave (DIVX)") << true;
        QTest::newRow("mpeg") << QStringLiteral("Video MPEG - Moving Picture Experts Group") << true;
        QTest::newRow("mpeg lower") << QStringLiteral("video MPEG - Moving Picture Experts Group") << false;
        QTest::newRow("other") << QStringLiteral("Mine") << false;
    }
    void builtInRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, builtIn);
        QCOMPARE(IsBuiltInScenario(name), builtIn);
    }

    void checkScensCreatesFolderOnce()
    {
        // The folder is removed so CheckScens finds it missing.
        QDir(ScenarioFolder()).removeRecursively();
        CheckScens();
        // Creates "A General" without the .xml extension, holding only CRLF, so it does not count
        // as a listed scenario.
        QCOMPARE(readBytes(ScenarioFolder() + QStringLiteral("A General")), QByteArray("\r\n"));
        QVERIFY(ListScenarios().isEmpty());
        QFile::remove(ScenarioFolder() + QStringLiteral("A General"));
        // With the folder present, the removed file is not created again.
        CheckScens(); // an existing folder is left alone
        QVERIFY(!QFile::exists(ScenarioFolder() + QStringLiteral("A General")));
    }

    void listingAndExistence()
    {
        // Covers an upper-case extension, another extension, a hidden file, and names differing
        // only in case.
        for (const char *name : {"b.xml", "A General.xml", "c.XML", "notes.txt", ".hidden.xml", "a x.xml"})
            writeBytes(ScenarioFolder() + QLatin1String(name), "x");
        QDir().mkpath(ScenarioFolder() + QStringLiteral("dir.xml"));
        // Only regular files ending in lower-case ".xml" are listed, hidden ones included, in
        // code-point order: "." before upper case before lower case. The folder named dir.xml is
        // left out.
        QCOMPARE(ListScenarios(), (QStringList{QStringLiteral(".hidden"), QStringLiteral("A General"),
                                               QStringLiteral("a x"), QStringLiteral("b")}));
        QVERIFY(ScenarioExists(QStringLiteral("b")));
        // Lookup goes by exact name; this test expects "B" not to match "b".
        QVERIFY(!ScenarioExists(QStringLiteral("B")));
        QVERIFY(!ScenarioExists(QStringLiteral("c")));
        QVERIFY(!ScenarioExists(QStringLiteral("dir")));
    }

    void unsafeNamesTouchNothing_data()
    {
        QTest::addColumn<QString>("name");
        // Parent and self references, names with a slash, and the empty name are all refused.
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("self") << QStringLiteral(".");
        QTest::newRow("slash") << QStringLiteral("../escaped");
        QTest::newRow("deep") << QStringLiteral("sub/inner");
        QTest::newRow("empty") << QString();
    }
    void unsafeNamesTouchNothing()
    {
        QFETCH(QString, name);
        ScriptedPrompt prompt;
        // A Yes is scripted so that, if erase asked for confirmation, it would go ahead; the file
        // outside must still survive.
        prompt.answers = {PromptAnswer::Yes};
        QVERIFY(!IsSafeScenarioName(name));
        // A refused name has no path at all, so nothing can build a file from it.
        QCOMPARE(ScenarioFilePath(name), QString());
        QVERIFY(!WriteScenarioFile(Scenario(), name));
        const QString outside = m_env->home() + QStringLiteral("escaped.xml");
        QVERIFY(!QFile::exists(outside));
        // The empty name must not produce a file beside the scenario folder either.
        QVERIFY(!QFile::exists(m_env->home() + QStringLiteral("Scens.xml")));
        writeBytes(outside, "keep");
        EraseScenario(name);
        // Erasing a refused name must not touch a file that a path built from the name could
        // reach.
        QCOMPARE(readBytes(outside), QByteArray("keep"));
    }
};

// Runs the suite without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestScenarioFiles)
#include "tst_scenariofiles.moc"
