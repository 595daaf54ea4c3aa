/*
 * Checks the option table against the settings store and the options dialog. Each row of
 * optionRows() names a key, a group, a type, a range and an optional dialog control. Rows are
 * converted to and from their stored text with setOptionFromText and optionText, written one at a
 * time with writeOption, and read all together with loadOptions. Every test builds its own
 * TestEnv, which all settings reads and writes here depend on. The helpers below turn a row into a
 * non-default value, a list of rejected texts, or a whole AppOptions where no field holds its
 * default.
 */
#include "TestEnv.h"
#include "app/DestinationFolder.h"
#include "app/OptionsTable.h"
#include "app/ui/OptionsDialog.h"
#include "settings/SettingsStore.h"
#include "startup/Installer.h"
#include "support/FileHelpers.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolButton>
#include <QtTest>
#include <climits>

namespace {
// The three groups, each holding a value that is no option: a group with no values is
// forgotten by the first write, and a missing group is never written to.
const QString kEmptyGroups = QStringLiteral("[General]\nMainScen=A General\n[Events]\nother=1\n[IDv%20Tags]\nother=1\n");

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text stored under a row's key, as the file holds it.
QString storedText(const OptionRow &row)
{
    // The "<missing>" fallback lets callers tell a key that was never written from one stored as
    // empty text.
    SettingsStore store;
    store.Subkey = QLatin1String(row.group);
    return store.GetRegistryValue(QLatin1String(row.key), QStringLiteral("<missing>")).toString();
}

// Goes through the store's own write, which refuses keys whose group is absent, so callers must
// write kEmptyGroups first.
void storeText(const OptionRow &row, const QString &text)
{
    SettingsStore store;
    store.Subkey = QLatin1String(row.group);
    QVERIFY(store.SetRegistryValue(QLatin1String(row.key), text));
}

// A value the row takes that is not its default, as stored.
QString otherValue(const OptionRow &row)
{
    switch (row.type) {
    case OptionType::Flag: return optionDefaultText(row) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    // Rows with no upper bound take 123456; bounded rows take their maximum, so a row ranging
    // 0..100 gives "100".
    case OptionType::Number: return QString::number(row.maximum == INT_MAX ? 123456 : row.maximum);
    case OptionType::Colour: return QString::number(0x123456);
    case OptionType::Choice:
        // Picks whichever end of the range the default is not: a choice with default "0", minimum
        // 0 and maximum 2 gives "2".
        return QString::number(optionDefaultText(row) == QString::number(row.maximum) ? row.minimum : row.maximum);
    case OptionType::Text: return QStringLiteral("a text, with a comma = and [brackets]");
    case OptionType::Folder: return QStringLiteral("/elsewhere/lists/");
    case OptionType::File: return QStringLiteral("/elsewhere/ding.mp3");
    }
    return QString();
}

// Texts a row must not take, each giving its default instead.
QStringList damagedValues(const OptionRow &row)
{
    // The arithmetic is widened to qint64 so that INT_MAX + 1 gives "2147483648" rather than
    // overflowing. A row with no lower bound gets an empty text, which repeats the empty entry
    // already in each list.
    const QString below = row.minimum == INT_MIN ? QString() : QString::number(qint64(row.minimum) - 1);
    const QString above = QString::number(qint64(row.maximum) + 1);
    switch (row.type) {
    // "70000" is a number, but not one a flag accepts.
    case OptionType::Flag: return {QString(), QStringLiteral("on"), QStringLiteral("70000")};
    case OptionType::Number:
    case OptionType::Colour: return {QString(), QStringLiteral("wide"), QStringLiteral("12px"), below, above};
    case OptionType::Choice: return {QString(), QStringLiteral("yes"), QStringLiteral("01"), below, above};
    case OptionType::Folder: return {QString()};
    // A path ending in a separator names a folder, which a file row refuses.
    case OptionType::File: return {QString(), QStringLiteral("/s/")};
    case OptionType::Text: return {QString()};
    }
    return {};
}

// Every field set to something other than its default, so a fallback to "as it was" shows.
AppOptions everythingElse()
{
    // Starts from the defaults so that any field without a row keeps its default value.
    AppOptions o = defaultOptions();
    for (const OptionRow &row : optionRows())
        setOptionFromText(row, otherValue(row), o);
    return o;
}
}

class TestOptionsTable : public QObject {
    Q_OBJECT

private slots:
    // Pins the table's shape: keys are unique, only the three groups are used, and both lookups
    // return the very same row object.
    void keysAreUniqueAndGroupsKnown()
    {
        QSet<QString> keys;
        for (const OptionRow &row : optionRows()) {
            QVERIFY2(!keys.contains(QLatin1String(row.key)), row.key);
            keys.insert(QLatin1String(row.key));
            QVERIFY2(QStringList({"General", "Events", "IDv Tags"}).contains(QLatin1String(row.group)), row.key);
            QCOMPARE(findOptionRow(QLatin1String(row.key)), &row);
            QCOMPARE(findOptionRow(row.field), &row);
            // A default the row would not take could never be read back.
            AppOptions o;
            // Empty defaults are allowed to be refused, because an empty text is on every row's
            // refused list.
            QVERIFY2(setOptionFromText(row, optionDefaultText(row), o) || optionDefaultText(row).isEmpty(), row.key);
        }
        // The table holds exactly 23 rows, so adding or removing a row means changing this count.
        QCOMPARE(keys.size(), 23);
    }

    void everyRowRoundTrips_data()
    {
        QTest::addColumn<QString>("key");
        for (const OptionRow &row : optionRows())
            QTest::newRow(row.key) << QString::fromLatin1(row.key);
    }
    // For one row, sets a non-default value, writes only that row, and reads the whole table back.
    void everyRowRoundTrips()
    {
        QFETCH(QString, key);
        const OptionRow &row = *findOptionRow(key);
        TestEnv env;
        env.writeSettings(kEmptyGroups);
        const QString value = otherValue(row);
        // If this failed, a read-back that simply returned the default would also pass.
        QVERIFY(value != optionDefaultText(row));

        AppOptions written = defaultOptions();
        QVERIFY(setOptionFromText(row, value, written));
        QCOMPARE(optionText(row, written), value);
        QVERIFY(writeOption(row, written));
        QCOMPARE(storedText(row), value); // spelt in the store as the row spells it

        // A fresh AppOptions, so every value compared below can only have come from the store.
        AppOptions read;
        loadOptions(read);
        QCOMPARE(optionText(row, read), value);
        // The other rows are read as their defaults.
        const AppOptions defaults = defaultOptions();
        for (const OptionRow &other : optionRows())
            if (&other != &row)
                QCOMPARE(optionText(other, read), optionText(other, defaults));
    }

    // One test row per row and refused text; an empty text gives a row name such as "key=".
    void damagedValueGivesDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        for (const OptionRow &row : optionRows())
            for (const QString &damaged : damagedValues(row))
                QTest::addRow("%s=%s", row.key, qPrintable(damaged)) << QString::fromLatin1(row.key) << damaged;
    }
    void damagedValueGivesDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        const OptionRow &row = *findOptionRow(key);
        TestEnv env;
        env.writeSettings(kEmptyGroups);
        storeText(row, stored);
        // The refused text must bring back the default, not leave the non-default value already
        // held in the field.
        AppOptions o = everythingElse();
        loadOptions(o);
        QCOMPARE(optionText(row, o), optionText(row, defaultOptions()));
        AppOptions direct = everythingElse();
        // Direct conversion reports failure but still resets the field to its default, matching
        // what loading does.
        QVERIFY(!setOptionFromText(row, stored, direct));
        QCOMPARE(optionText(row, direct), optionText(row, defaultOptions()));
    }

    void missingGroupGivesDefaults()
    {
        TestEnv env;
        // Only General exists, so each row in Events or IDv Tags must fall back to its default.
        env.writeSettings(QStringLiteral("[General]\n"));
        AppOptions o = everythingElse();
        loadOptions(o);
        for (const OptionRow &row : optionRows())
            if (qstrcmp(row.group, "General") != 0)
                QCOMPARE(optionText(row, o), optionText(row, defaultOptions()));
    }

    void defaultsAsBefore()
    {
        TestEnv env;
        const AppOptions o = defaultOptions();
        // Both path defaults are built from the environment's home folder.
        QCOMPARE(o.ItemsListDir, env.home() + "Main/");
        QCOMPARE(o.PlayAtEndFile, env.home() + "sound/notify.wav");
        // Every other row defaults to "0", or to empty text for Text rows.
        for (const OptionRow &row : optionRows())
            if (row.type != OptionType::Folder && row.type != OptionType::File)
                QVERIFY2(optionText(row, o) == (row.type == OptionType::Text ? QString() : QStringLiteral("0")), row.key);
    }

    void freshStoreAsBefore()
    {
        TestEnv env;
        // With no settings file, runInstall has to create every group and default from nothing.
        QFile::remove(env.settingsFile());
        QVERIFY(runInstall().ok);
        // Pins the exact bytes: CRLF line ends, a blank line after each group, key order, and
        // MainScen kept beside the options.
        const QByteArray expected = "[General]\r\n"
                                    "chkCloseAddWindowAfterAddingFiles=0\r\nchkDisplaySplash=1\r\nVideoPlayerMode=0\r\n"
                                    "chkOpenAddMenu=0\r\nchkDisplayPlayer=1\r\nchkDisplayGridLine=1\r\n"
                                    "chkDisplayGridHotTrack=0\r\nchkDisplayTitle=1\r\npicColor=12937777\r\n"
                                    "picTextColor=16777215\r\nMainScen=A General\r\n\r\n"
                                    "[Events]\r\nchkOpenDestFolder=0\r\nchkTurnOffComputer=0\r\nchkPlaySound=1\r\n"
                                    "chkNoticeApp=0\r\ntxtAppNotice=\r\ntxtPlayAtEnd="
                                    + env.home().toUtf8()
                                    + "sound/notify.wav\r\n\r\n"
                                      "[IDv Tags]\r\ntxtIDvTitle=\r\ntxtIDvAuthor=\r\ntxtIDvComment=\r\n\r\n";
        QCOMPARE(bytesOf(env.settingsFile()), expected);
    }

    // The options dialog finds each row's control by its name, of the kind the type binds.
    void everyControlIsInTheDialog()
    {
        TestEnv env;
        env.writeSettings(kEmptyGroups);
        // Built with empty options, so what the controls show has to come from the store.
        OptionsDialog dialog(AppOptions{}, {});
        for (const OptionRow &row : optionRows()) {
            // Rows without a control are skipped here.
            if (!row.control)
                continue;
            const QList<QObject *> found = dialog.findChildren<QObject *>(QLatin1String(row.control));
            QVERIFY2(found.size() == 1, row.control);
            QObject *c = found.first();
            bool fits = false;
            switch (row.type) {
            case OptionType::Flag: fits = qobject_cast<QCheckBox *>(c); break;
            case OptionType::Colour: fits = qobject_cast<QToolButton *>(c); break;
            case OptionType::Choice: fits = qobject_cast<QButtonGroup *>(c); break;
            case OptionType::Folder: fits = qobject_cast<QComboBox *>(c); break;
            case OptionType::File: fits = qobject_cast<QLineEdit *>(c); break;
            case OptionType::Text: fits = qobject_cast<QLineEdit *>(c) || qobject_cast<QPlainTextEdit *>(c); break;
            // No control kind is accepted for Number, so a Number row with a control would fail
            // the check below.
            case OptionType::Number: break;
            }
            QVERIFY2(fits, row.control);
        }
    }

    // OK writes each control's value under its row's key, spelt as the row spells it.
    void dialogWritesWhatItShows()
    {
        TestEnv env;
        env.writeSettings(kEmptyGroups);
        const AppOptions other = everythingElse();
        // The store is filled with non-default values before the dialog is built, which is when it
        // reads them.
        for (const OptionRow &row : optionRows())
            storeText(row, optionText(row, other));
        OptionsDialog dialog(AppOptions{}, {});
        // Removing the file and writing bare groups again means any value found afterwards was
        // written by saveAndClose.
        QVERIFY(QFile::remove(env.settingsFile()));
        env.writeSettings(kEmptyGroups);
        dialog.saveAndClose();
        for (const OptionRow &row : optionRows()) {
            // Rows with no control must not be written by the dialog at all.
            if (!row.control)
                QCOMPARE(storedText(row), QStringLiteral("<missing>"));
            else if (row.type != OptionType::Folder) // the folder box offers the path history's first
                QVERIFY2(storedText(row) == optionText(row, other), row.key);
        }
    }

    void loadingTwiceLeavesTheDestinationHistory()
    {
        TestEnv env;
        env.writeSettings(kEmptyGroups); // no items-list folder stored: the default one
        AppOptions o;
        loadOptions(o);
        loadOptions(o);
        // Loading creates neither the history file nor the default list folder, and the proposed
        // destination falls back to home.
        QVERIFY(!QFile::exists(pathHistoryFile()));
        QVERIFY(!QFileInfo::exists(o.ItemsListDir));
        QCOMPARE(ProposedDestination(), env.home());

        SavePathHistory(env.home() + "Older/");
        SavePathHistory(env.home() + "Chosen/");
        const QByteArray before = bytesOf(pathHistoryFile());
        // Loading twice with a history present must leave its bytes unchanged.
        loadOptions(o);
        loadOptions(o);
        QCOMPARE(bytesOf(pathHistoryFile()), before);
        // The destination chosen last is the one proposed again.
        QCOMPARE(ProposedDestination(), env.home() + "Chosen/");
    }
};

QTEST_MAIN(TestOptionsTable)
#include "tst_optionstable.moc"
