/*
 * Drives OptionsDialog, alone and through the main window, against a settings store written before
 * each test. init writes kStore and deletes the path history, so every test starts from the same
 * values, and stored reads a value back from the INI file. Modal windows are handled by whenModal,
 * whose callback is armed before the call that blocks in exec. Hooks stand in for the main
 * window's rebuild, apply, sound and open actions, and record what reaches them.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/ui/OptionsDialog.h"
#include "items/ui/ItemsListTree.h"
#include "mainwindow/ToolWindows.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainWindow.h"
#include "platform/system/SoundPlayer.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/ui/Dialogs.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Records calls instead of playing, so the tests can check that the test button plays the chosen
// file and that closing the dialog stops it.
class RecordingSound final : public SoundPlayer {
public:
    QStringList calls;
    void playAsync(const QString &file) override { calls << QStringLiteral("play ") + file; }
    void stop() override { calls << QStringLiteral("stop"); }
};

// Runs once the next modal window is up (a chooser or the dialog itself).
void whenModal(const std::function<void(QWidget *)> &act)
{
    // A zero timer fires once control is back in an event loop, which is the modal's own loop once
    // its exec has started. With no modal up yet, the callback queues itself again for the next
    // pass.
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            whenModal(act);
            return;
        }
        act(modal);
    });
}

// This is the store each test starts from, with CRLF line endings. Tests build variants by
// replacing a whole line such as "chkPlaySound=0", so a replacement that matches nothing leaves
// the store unchanged.
const char *const kStore = "[General]\r\n"
                           "chkCloseAddWindowAfterAddingFiles=0\r\nchkDisplaySplash=1\r\nVideoPlayerMode=1\r\n"
                           "chkOpenAddMenu=0\r\nchkDisplayPlayer=1\r\nchkDisplayGridLine=1\r\n"
                           "chkDisplayGridHotTrack=0\r\nchkDisplayTitle=1\r\npicColor=255\r\npicTextColor=65280\r\n"
                           "\r\n[Events]\r\nchkOpenDestFolder=0\r\nchkTurnOffComputer=0\r\nchkPlaySound=0\r\n"
                           "chkNoticeApp=0\r\ntxtAppNotice=\r\n"
                           "\r\n[IDv%20Tags]\r\ntxtIDvTitle=\r\ntxtIDvAuthor=\r\ntxtIDvComment=\r\n";

// An empty group reads a key of [General], which QSettings exposes without a group prefix.
QString stored(const QString &group, const QString &name)
{
    QSettings settings(AppPaths::settingsFile(), QSettings::IniFormat);
    return settings.value(group.isEmpty() ? name : group + QLatin1Char('/') + name).toString();
}

// Returns empty when the file cannot be read.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class TestOptions : public QObject {
    Q_OBJECT
    TestEnv env;
    FakeEngine engine;

    template <typename W>
    static W *child(QWidget *w, const char *name)
    {
        // QVERIFY cannot be used in a function that returns a value, so a missing control stops
        // the run with its name.
        auto *found = w->findChild<W *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void init()
    {
        env.writeSettings(QLatin1String(kStore));
        // Removing the history makes the destination box fall back to the default folder unless a
        // test saves one.
        QFile::remove(pathHistoryFile());
    }

    void layoutAsLoaded()
    {
        // An empty AppOptions and no hooks: the controls take their values from the store that
        // init wrote.
        OptionsDialog dialog(AppOptions{}, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        auto *tree = child<QTreeWidget>(&dialog, "tvwOptions");
        QStringList nodes;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            nodes << tree->topLevelItem(i)->text(0);
        QCOMPARE(nodes, (QStringList{"General", "Events", "View", "IDv Tags"}));
        // The first node is handled at load.
        QCOMPARE(child<QLabel>(&dialog, "lblTitle")->text(), QStringLiteral("General"));
        QVERIFY(!child<QWidget>(&dialog, "General")->isHidden());
        QVERIFY(child<QWidget>(&dialog, "Events")->isHidden());
        // The exact texts are checked, including the trailing space and the curly quotes.
        QCOMPARE(child<QCheckBox>(&dialog, "chkOpenAddMenu")->text(), QString::fromUtf8("Open Add menu when click on \u2018Add\u2019"));
        QCOMPARE(child<QCheckBox>(&dialog, "chkNoticeApp")->text(), QStringLiteral("Notice application "));
        QCOMPARE(child<QLabel>(&dialog, "lblExplanation")->text(),
                 QStringLiteral("Explanation:\r\n\r\n[file_name] - The source file name.\r\n"
                                "[source_extension] - The source file extension.\r\n"
                                "[convert_extension] - The destination file extension.\r\n"
                                "[123] - The item to convert number.\r\n"));
        QCOMPARE(child<QPushButton>(&dialog, "cmdSelectPath")->toolTip(), QStringLiteral("Select a new directory"));
        // The store's values are in the controls; the stored sound is the default one.
        QVERIFY(child<QRadioButton>(&dialog, "ptnBasedonMSDirectShow")->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, "chkDisplaySplash")->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, "chkDisplayPlayer")->isHidden());
        QVERIFY(child<QCheckBox>(&dialog, "chkDisplayPlayer")->isChecked());
        QCOMPARE(child<QLineEdit>(&dialog, "txtPlayAtEnd")->text(), QStringLiteral("notify.wav"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtPlayAtEnd")->toolTip(), env.home() + QStringLiteral("sound/notify.wav"));
        // With an empty history the box falls back to the default folder.
        QCOMPARE(child<QComboBox>(&dialog, "txtToPath")->currentText(), env.home() + QStringLiteral("Main/"));
    }

    void pagesByKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("events") << "Events" << "Events";
        QTest::newRow("view") << "View" << "View";
        QTest::newRow("tags") << "IDv Tags" << "IDv Tags";
        // The Destination command names no page: the dialog stays on the page it loaded with.
        QTest::newRow("no such page") << "Default Destination" << "General";
    }
    // Exactly one page is visible, and it is the one the title names.
    void pagesByKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        OptionsDialog dialog(AppOptions{}, {});
        dialog.showPage(key);
        QCOMPARE(child<QLabel>(&dialog, "lblTitle")->text(), shown);
        QStringList visible;
        for (const char *page : {"General", "Events", "View", "IDv Tags"})
            if (!child<QWidget>(&dialog, page)->isHidden())
                visible << QLatin1String(page);
        QCOMPARE(visible, QStringList{shown});
    }

    void playSoundEnablesItsControls_data()
    {
        QTest::addColumn<QString>("storedFlag");
        QTest::addColumn<QList<bool>>("clicks");   // the check box's state after each click
        QTest::addColumn<QList<bool>>("enabled");  // the sound controls: at display, then after each click
        // In both rows the controls start enabled, whatever the stored flag. After each click they
        // follow the box: from a stored 1, the first click unchecks the box and disables all
        // three.
        QTest::newRow("off in the store") << "0" << QList<bool>{true, false} << QList<bool>{true, true, false};
        QTest::newRow("on in the store") << "1" << QList<bool>{false, true} << QList<bool>{true, false, true};
    }
    void playSoundEnablesItsControls()
    {
        QFETCH(QString, storedFlag);
        QFETCH(QList<bool>, clicks);
        QFETCH(QList<bool>, enabled);
        env.writeSettings(QString::fromLatin1(kStore).replace("chkPlaySound=0", "chkPlaySound=" + storedFlag));
        OptionsDialog dialog(AppOptions{}, {});
        auto *box = child<QCheckBox>(&dialog, "chkPlaySound");
        // The three go together: all enabled, all disabled, or a mix (-1).
        const auto state = [&dialog]() -> int {
            const bool on = child<QWidget>(&dialog, "txtPlayAtEnd")->isEnabled();
            if (child<QWidget>(&dialog, "cmdAddSound")->isEnabled() != on
                || child<QWidget>(&dialog, "cmdTestSound")->isEnabled() != on)
                return -1;
            return on ? 1 : 0;
        };
        // Comparing with 1 or 0 also fails on a mix, which state reports as -1.
        QCOMPARE(state(), enabled.at(0) ? 1 : 0);
        for (int i = 0; i < clicks.size(); ++i) {
            box->click();
            QCOMPARE(box->isChecked(), clicks.at(i));
            QCOMPARE(state(), enabled.at(i + 1) ? 1 : 0);
        }
    }

    void okWritesEveryValueInOrder()
    {
        // steps collects hook calls in order, and atRebuild snapshots the store at the moment the
        // tree is rebuilt, to show which sections are written before it.
        QStringList steps;
        QHash<QString, QString> atRebuild;
        AppOptions applied;
        OptionsWindowHooks hooks;
        hooks.rebuildItemsTree = [&](const QString &folder) {
            steps << QStringLiteral("rebuild ") + folder;
            // General is written by now, Events not yet.
            atRebuild.insert(QStringLiteral("chkDisplayGridHotTrack"), stored({}, QStringLiteral("chkDisplayGridHotTrack")));
            atRebuild.insert(QStringLiteral("VideoPlayerMode"), stored({}, QStringLiteral("VideoPlayerMode")));
            atRebuild.insert(QStringLiteral("chkTurnOffComputer"), stored(QStringLiteral("Events"), QStringLiteral("chkTurnOffComputer")));
            atRebuild.insert(QStringLiteral("txtToPath"), stored({}, QStringLiteral("txtToPath")));
        };
        hooks.applyOptions = [&](const AppOptions &o) {
            steps << QStringLiteral("apply");
            applied = o;
        };
        const QString newDir = env.home() + QStringLiteral("Lists/");
        QVERIFY(QDir().mkpath(newDir));
        OptionsDialog dialog(AppOptions{}, hooks);
        // The new folder is given with its final "/", the form expected back in the rebuild call
        // and in the store.
        child<QComboBox>(&dialog, "txtToPath")->setEditText(newDir);
        for (const char *name : {"chkDisplayGridHotTrack", "chkCloseAddWindowAfterAddingFiles", "chkOpenAddMenu",
                                 "chkTurnOffComputer", "chkOpenDestFolder", "chkNoticeApp", "chkPlaySound", "chkDesktopNotice"})
            child<QCheckBox>(&dialog, name)->setChecked(true);
        child<QCheckBox>(&dialog, "chkDisplaySplash")->setChecked(false);
        child<QCheckBox>(&dialog, "chkDisplayTitle")->setChecked(false);
        child<QRadioButton>(&dialog, "ptnBasedonFFMpeg")->setChecked(true);
        child<QPlainTextEdit>(&dialog, "txtAppNotice")->setPlainText(QStringLiteral("notify-send done"));
        child<QLineEdit>(&dialog, "txtIDvTitle")->setText(QStringLiteral("T"));
        child<QLineEdit>(&dialog, "txtIDvAuthor")->setText(QStringLiteral("A"));
        child<QLineEdit>(&dialog, "txtIDvComment")->setText(QStringLiteral("C, with a comma"));
        dialog.saveAndClose();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(steps, (QStringList{QStringLiteral("rebuild ") + newDir, QStringLiteral("apply")}));
        // At rebuild time, General's values are already written (hot track 1, player mode 0 from
        // the FFMpeg button), Events still holds its old 0, and txtToPath is not stored yet.
        QCOMPARE(atRebuild.value("chkDisplayGridHotTrack"), QStringLiteral("1"));
        QCOMPARE(atRebuild.value("VideoPlayerMode"), QStringLiteral("0"));
        QCOMPARE(atRebuild.value("chkTurnOffComputer"), QStringLiteral("0"));
        QCOMPARE(atRebuild.value("txtToPath"), QString()); // step 4 comes after the rebuild

        // Each key is listed with its group and expected text. The sound path is stored in full
        // although the box shows only the name, and a comma in a tag comes back intact.
        const QList<std::tuple<QString, QString, QString>> expected{
            {"", "chkDisplayPlayer", "1"},          {"", "chkDisplayGridHotTrack", "1"},
            {"", "chkDisplayTitle", "0"},           {"", "chkDisplayGridLine", "1"},
            {"", "picColor", "255"},                {"", "picTextColor", "65280"},
            {"", "chkCloseAddWindowAfterAddingFiles", "1"}, {"", "chkDisplaySplash", "0"},
            {"", "chkOpenAddMenu", "1"},            {"", "VideoPlayerMode", "0"},
            {"", "txtToPath", newDir},
            {"Events", "chkOpenDestFolder", "1"},   {"Events", "chkTurnOffComputer", "1"},
            {"Events", "chkPlaySound", "1"},        {"Events", "txtPlayAtEnd", env.home() + "sound/notify.wav"},
            {"Events", "chkNoticeApp", "1"},        {"Events", "txtAppNotice", "notify-send done"},
            {"Events", "chkDesktopNotice", "1"},
            {"IDv Tags", "txtIDvTitle", "T"},       {"IDv Tags", "txtIDvAuthor", "A"},
            {"IDv Tags", "txtIDvComment", "C, with a comma"}};
        // On a mismatch, QVERIFY2 reports the key and the value it found.
        for (const auto &[group, name, value] : expected)
            QVERIFY2(stored(group, name) == value, qPrintable(group + "/" + name + " = " + stored(group, name)));
        // The record handed back is the store read again.
        QCOMPARE(applied.ItemsListDir, newDir);
        QCOMPARE(applied.VideoPlayerMode, 0);
        QVERIFY(applied.DisplayGridHotTrack && !applied.DisplayTitle && applied.TurnOffComputer && applied.PlaySound);
        QVERIFY(applied.DesktopNotice);
        QCOMPARE(applied.AppNotice, QStringLiteral("notify-send done"));
        QCOMPARE(applied.TagComment, QStringLiteral("C, with a comma"));
        // AppColor comes from picColor, which the dialog leaves at its stored 255.
        QCOMPARE(applied.AppColor, 255);
    }

    void playerOptionAndDisplayPlayer_data()
    {
        QTest::addColumn<QString>("storedPlayer");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("writtenMode");
        QTest::addColumn<QString>("storedDisplayPlayer");
        QTest::addColumn<bool>("tickPlayer"); // the user changes "Display player"
        QTest::addColumn<QString>("writtenDisplayPlayer");
        // Choosing a player button stores its mode (FFMpeg 0, system 1). With no choice the stored
        // mode stays. Clicking Display player flips its stored value.
        QTest::newRow("FFmpeg player chosen") << "1" << "ptnBasedonFFMpeg" << "0" << "1" << false << "1";
        QTest::newRow("system player chosen") << "0" << "ptnBasedonMSDirectShow" << "1" << "0" << false << "0";
        QTest::newRow("left as stored") << "1" << "" << "1" << "0" << false << "0";
        QTest::newRow("player shown") << "1" << "" << "1" << "0" << true << "1";
        QTest::newRow("player hidden") << "1" << "" << "1" << "1" << true << "0";
    }
    void playerOptionAndDisplayPlayer()
    {
        QFETCH(QString, storedPlayer);
        QFETCH(QString, choose);
        QFETCH(QString, storedDisplayPlayer);
        QFETCH(bool, tickPlayer);
        env.writeSettings(QString::fromLatin1(kStore)
                              .replace("VideoPlayerMode=1", "VideoPlayerMode=" + storedPlayer)
                              .replace("chkDisplayPlayer=1", "chkDisplayPlayer=" + storedDisplayPlayer));
        AppOptions applied;
        OptionsWindowHooks hooks;
        hooks.applyOptions = [&](const AppOptions &o) { applied = o; };
        OptionsDialog dialog(AppOptions{}, hooks);
        // The dialog is shown so that the View page's check box can be visible before it is
        // clicked.
        dialog.show();
        if (!choose.isEmpty())
            child<QRadioButton>(&dialog, qPrintable(choose))->setChecked(true);
        auto *displayPlayer = child<QCheckBox>(&dialog, "chkDisplayPlayer");
        if (tickPlayer) {
            // Display player sits on the View page, which must be the page shown for the box to
            // count as visible.
            dialog.showPage(QStringLiteral("View"));
            QVERIFY(displayPlayer->isVisible());
            displayPlayer->click();
        }
        dialog.saveAndClose();
        QTEST(stored({}, QStringLiteral("VideoPlayerMode")), "writtenMode");
        // applied must agree with what was written, since the record is read back from the store.
        QCOMPARE(QString::number(applied.VideoPlayerMode), stored({}, QStringLiteral("VideoPlayerMode")));
        QTEST(stored({}, QStringLiteral("chkDisplayPlayer")), "writtenDisplayPlayer");
        QCOMPARE(applied.DisplayPlayer, stored({}, QStringLiteral("chkDisplayPlayer")) == QLatin1String("1"));
    }

    void cancelChangesNothing()
    {
        // The file's bytes are compared, not its parsed values, so any rewrite of the file fails
        // the test.
        const QByteArray before = fileBytes(env.settingsFile());
        int called = 0;
        OptionsWindowHooks hooks;
        hooks.rebuildItemsTree = [&](const QString &) { ++called; };
        hooks.applyOptions = [&](const AppOptions &) { ++called; };
        OptionsDialog dialog(AppOptions{}, hooks);
        child<QComboBox>(&dialog, "txtToPath")->setEditText(QStringLiteral("/elsewhere/"));
        child<QCheckBox>(&dialog, "chkTurnOffComputer")->setChecked(true);
        child<QLineEdit>(&dialog, "txtIDvTitle")->setText(QStringLiteral("changed"));
        child<QPushButton>(&dialog, "cmdCancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(called, 0);
        QCOMPARE(fileBytes(env.settingsFile()), before);
    }

    void mp3SoundIsTakenAndTestStopsOnClose()
    {
        const QString mp3 = env.home() + QStringLiteral("bell.mp3");
        // The content does not matter, because RecordingSound never plays the file.
        QVERIFY(WriteTextFile(QStringLiteral("not really a sound"), mp3));
        RecordingSound sound;
        OptionsWindowHooks hooks;
        hooks.sound = &sound;
        OptionsDialog dialog(AppOptions{}, hooks);
        QString filter;
        // The callback is armed before chooseSound, which blocks in the chooser's exec; it reads
        // the filters, picks the file and accepts.
        whenModal([&](QWidget *modal) {
            auto *chooser = qobject_cast<QFileDialog *>(modal);
            QVERIFY(chooser);
            filter = chooser->nameFilters().join(QStringLiteral(" | "));
            QCOMPARE(chooser->windowTitle(), QStringLiteral("Select files"));
            chooser->selectFile(mp3);
            QMetaObject::invokeMethod(chooser, "accept");
        });
        dialog.chooseSound();
        // The descriptions carry their own patterns, so each filter shows two lists, and
        // filterText turns ";" into a space only in the pattern part.
        QCOMPARE(filter, QStringLiteral("media files (*.wav; *.mp3) (*.wav *.mp3) | mp3 (*.mp3) (*.mp3) | wav (*.wav) (*.wav)"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtPlayAtEnd")->text(), QStringLiteral("bell.mp3"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtPlayAtEnd")->toolTip(), mp3);
        child<QPushButton>(&dialog, "cmdTestSound")->click();
        QCOMPARE(sound.calls, QStringList{QStringLiteral("play ") + mp3});
        dialog.saveAndClose();
        // Saving and closing stops the test sound, which is the last call recorded.
        QCOMPARE(sound.calls.last(), QStringLiteral("stop"));
        QCOMPARE(stored(QStringLiteral("Events"), QStringLiteral("txtPlayAtEnd")), mp3);

        // Escape closes too, and silences the sound as well.
        RecordingSound second;
        hooks.sound = &second;
        OptionsDialog again(AppOptions{}, hooks);
        again.show();
        // Escape rejects the dialog, and stop is the only call because nothing was played.
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QCOMPARE(second.calls, QStringList{QStringLiteral("stop")});
    }

    void folderLink_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QList<PromptAnswer>>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("opened");
        const QString missing = QStringLiteral("%1missing/deeper/");
        // The question pads the path with 44 spaces before the blank lines, and the test expects
        // that exact text.
        const QString question = QStringLiteral("The folder %1 does not exist.") + QString(44, ' ')
                                 + QStringLiteral("\r\n\r\nWould you like to create it?");
        // "%1" stands for the test's base folder, filled in by folderLink. missing/deeper needs
        // two levels made at once, and blocker/inside cannot be made because blocker is a file.
        QTest::newRow("existing") << "%1" << QList<PromptAnswer>{} << QStringList{} << true << QStringList{"%1"};
        QTest::newRow("declined") << missing << QList<PromptAnswer>{PromptAnswer::No} << QStringList{question.arg(missing)}
                                  << false << QStringList{};
        QTest::newRow("created") << missing << QList<PromptAnswer>{PromptAnswer::Yes} << QStringList{question.arg(missing)}
                                 << true << QStringList{missing};
        const QString blocked = QStringLiteral("%1blocker/inside/");
        QTest::newRow("cannot be created")
            << blocked << QList<PromptAnswer>{PromptAnswer::Yes}
            << QStringList{question.arg(blocked), QStringLiteral("The path: ") + blocked + QStringLiteral(" cannot be created.")}
            << false << QStringList{};
    }
    void folderLink()
    {
        QFETCH(QString, folder);
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, opened);
        const QString base = env.home() + QStringLiteral("link/");
        // The base is rebuilt for each row, so a folder made by the created row does not already
        // exist for the next one.
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base));
        QVERIFY(WriteTextFile(QStringLiteral("a file where a folder should be"), base + QStringLiteral("blocker")));
        folder = folder.arg(base);
        for (QString &t : texts)
            t = t.arg(base);
        for (QString &o : opened)
            o = o.arg(base);

        ScriptedPrompt prompt;
        prompt.answers = answers;
        QStringList openedNow;
        OptionsWindowHooks hooks;
        hooks.open = [&](const QString &target) { openedNow << target; };
        OptionsDialog dialog(AppOptions{}, hooks);
        auto *box = child<QComboBox>(&dialog, "txtToPath");
        box->setEditText(folder.chopped(1)); // the link adds the final "/"
        dialog.openDestinationFolder();
        // The answers are taken in order from the script, and every prompt the dialog shows must
        // be informational.
        QCOMPARE(prompt.texts(), texts);
        for (const auto &shown : prompt.shown)
            QCOMPARE(shown.icon, PromptIcon::Information);
        QTEST(QFileInfo(folder).isDir(), "exists");
        QCOMPARE(openedNow, opened);
        // Only a folder made here is put at the head of the path history and shown in the box.
        if (QTest::currentDataTag() == QLatin1String("created")) {
            QCOMPARE(LoadPathHistory().value(0), folder);
            QCOMPARE(box->currentText(), folder);
        }
    }

    // Through the main window: its own options, tree and title labels.
    void okRebuildsTheMainWindowsTree()
    {
        // txtToPath is inserted before picColor, since kStore has no such line to replace.
        env.writeSettings(QString::fromLatin1(kStore).replace("picColor=", "txtToPath=" + env.home() + "Main/\r\npicColor="));
        MainWindow w(&engine);
        w.load();
        // A job used another folder since: it is first in the history.
        const QString used = env.home() + QStringLiteral("JobOut/");
        QVERIFY(QDir().mkpath(used));
        // The history's first entry, not the stored txtToPath, is what the dialog shows when it
        // opens.
        SavePathHistory(used);
        QString shownDir;
        whenModal([&](QWidget *modal) {
            shownDir = modal->findChild<QComboBox *>(QStringLiteral("txtToPath"))->currentText();
            modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        // openToolWindow blocks in the dialog's exec; the whenModal callback reads the box and
        // presses OK.
        openToolWindow(w.toolWindows().options, QStringLiteral("General"));
        QCOMPARE(shownDir, used);
        QCOMPARE(w.options().ItemsListDir, used);
        QCOMPARE(stored({}, QStringLiteral("txtToPath")), used);
        ItemsListTree *tree = w.mainLayout()->tree();
        // The tree's root key is the fixed prefix followed by the lists folder.
        QCOMPARE(ItemsListTree::key(tree->root()), QStringLiteral("##MAINITEMS") + used);
        // The first list of the new folder was made and loaded.
        QCOMPARE(tree->root()->childCount(), 1);
        QVERIFY(tree->selectedKey().startsWith(used));
    }

    // A lists folder without its final "/", typed in the box or found so in the store,
    // is that folder: its lists are made and found inside it, never beside it.
    void listsFolderWithoutFinalSlash_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed in the box") << true;
        QTest::newRow("stored") << false;
    }
    void listsFolderWithoutFinalSlash()
    {
        QFETCH(bool, typed);
        // The folder has no final "/" on purpose; the store or the typed text carries it as is.
        const QString folder = env.home() + (typed ? "Typed" : "Stored");
        env.writeSettings(QString::fromLatin1(kStore).replace(
            "picColor=", "txtToPath=" + (typed ? env.home() + "Main/" : folder) + "\r\npicColor="));
        MainWindow w(&engine);
        w.load();
        if (typed) {
            whenModal([&](QWidget *modal) {
                modal->findChild<QComboBox *>(QStringLiteral("txtToPath"))->setEditText(folder);
                modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            });
            openToolWindow(w.toolWindows().options, QStringLiteral("General"));
            // The dialog stores the typed folder with a "/" added.
            QCOMPARE(stored({}, QStringLiteral("txtToPath")), folder + "/");
        }
        QCOMPARE(w.options().ItemsListDir, folder + "/");
        ItemsListTree *tree = w.mainLayout()->tree();
        QCOMPARE(ItemsListTree::key(tree->root()), QStringLiteral("##MAINITEMS") + folder + "/");
        // Inside the folder there is exactly one new list.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"New Items List 1.flst"});
        QVERIFY(tree->selectedKey().startsWith(folder + "/"));
        // A list made beside the folder would start with the folder's name in the home folder;
        // none may exist.
        QCOMPARE(QDir(env.home()).entryList({QFileInfo(folder).fileName() + "*.flst"}, QDir::Files), QStringList());
    }

    void fontColourTriedThenCancelled()
    {
        MainWindow w(&engine);
        w.load();
        auto *listName = w.mainLayout()->titleBar()->findChild<QLabel *>(QStringLiteral("lblListName"));
        // The list-name label starts with the colour stored as picTextColor.
        QCOMPARE(listName->palette().color(QPalette::WindowText), colorFromNumber(65280));
        const QColor chosen(10, 20, 30);
        QColor duringDialog;
        // There are two levels. The outer callback meets the options dialog and clicks the colour
        // button, which blocks, so the inner callback is armed before that click and meets the
        // colour dialog.
        whenModal([&](QWidget *options) {
            whenModal([&, options](QWidget *modal) {
                auto *colours = qobject_cast<QColorDialog *>(modal);
                QVERIFY(colours);
                colours->setCurrentColor(chosen);
                colours->accept();
                // The checks run one turn after accept, once the colour dialog's exec has returned
                // and the chosen colour has been tried on the labels.
                QTimer::singleShot(0, [&, options] {
                    duringDialog = listName->palette().color(QPalette::WindowText);
                    QCOMPARE(options->findChild<QLabel *>(QStringLiteral("lblTitle"))->palette().color(QPalette::WindowText),
                             chosen);
                    // Cancelling the options dialog must put the label's colour back and leave the
                    // store unchanged.
                    options->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
                });
            });
            options->findChild<QToolButton *>(QStringLiteral("picTextColor"))->click();
        });
        openToolWindow(w.toolWindows().options, QStringLiteral("View"));
        QCOMPARE(duringDialog, chosen);
        QCOMPARE(stored({}, QStringLiteral("picTextColor")), QStringLiteral("65280"));
        QCOMPARE(listName->palette().color(QPalette::WindowText), colorFromNumber(65280));
    }
};

// QTEST_MAIN is used rather than the GUI-less variant because the dialogs need a widget
// application.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
