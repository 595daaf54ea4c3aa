/*
 * Drives MainWindow through menu keys, toolbar buttons, grid clicks and key presses, with a
 * FakeEngine behind it, and checks which tool window each command reaches. wire() swaps every
 * ToolWindows opener for a lambda that appends a text to `opened`, so a test compares plain
 * strings and no real windows appear. Watch polls every 20 ms and closes any popup or modal window
 * a command opens, recording its objectName. ScriptedPrompt collects the message boxes and
 * supplies scripted answers. Each test builds its own window and calls load() first. Settings and
 * the saved item list live in the TestEnv folder, which all tests share.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "settings/AppIdentity.h"
#include "mainwindow/ui/MainWindow.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "mainwindow/MenuCommands.h"
#include "mainwindow/ToolWindows.h"
#include "mainwindow/ui/BottomPanel.h"
#include "mainwindow/ui/MainCommands.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainMenus.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "mainwindow/ui/MainToolbars.h"
#include "scenarios/ui/ScenarioEditor.h"
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Closes the popup menus and modal windows that open while a command runs, noting what
// they were and which entries they offered.
class Watch : public QObject {
public:
    QStringList opened;       // objectNames, in order
    QStringList lastEntries;  // visible entries of the last popup ("-" for separators)
    QString lastModalPath;    // the destination box of the last modal window

    // Menus and modal windows block in their own event loop until closed. This timer fires inside
    // that nested loop, so the command under test can return. Each tick handles at most one
    // window, and a popup is checked before a modal window.
    Watch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                opened << menu->objectName();
                lastEntries.clear();
                for (QAction *a : menu->actions())
                    if (a->isVisible())
                        lastEntries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                menu->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << modal->objectName();
                // lastModalPath only changes when the modal window has a combo box named
                // txtToPath; other modal windows leave it as it was.
                if (auto *box = modal->findChild<QComboBox *>(QStringLiteral("txtToPath")))
                    lastModalPath = box->currentText();
                modal->close();
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// Hidden actions are skipped and separators become "-", the same format as Watch::lastEntries.
// This lets expected menus for both be written alike.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Each row is marked (Inc = 1) and lasts 2 seconds, so three such rows give the burner a total of
// 6 s.
ItemRow itemRow(const QString &name)
{
    ItemRow r;
    r.Inc = 1;
    r.Type = 2;
    r.ItemName = name;
    r.Source = QStringLiteral("/media/") + name;
    r.Time = QStringLiteral("0:00:02");
    r.facts.durationSeconds = 2;
    r.facts.video = VideoStreamFacts{QStringLiteral("h264"), 160, 120, 25, 200000};
    return r;
}
}

class TestMainCommands : public QObject {
    Q_OBJECT
    TestEnv env;
    FakeEngine engine;
    QStringList opened; // what the tool-window openers were asked for

    // Rows go straight into the model, bypassing the engine and the adding checks.
    void fill(MainWindow &w, const QStringList &names)
    {
        for (const QString &n : names)
            w.items()->model()->appendRow(itemRow(n));
    }
    // Looks up the key's index in the menu tree and runs that entry, the same path a menu choice
    // takes.
    void run(MainWindow &w, const QString &key) { w.runMenuEntry(w.menus()->tree().IndexOfKey(key)); }

    // Every opener records what it was asked for.
    void wire(MainWindow &w)
    {
        ToolWindows &t = w.toolWindows();
        // The opener records the row and the tab index, so the tests can tell which properties tab
        // a command chose.
        t.itemProperties = [this](int row, int tab) { opened << QStringLiteral("properties %1 tab %2").arg(row).arg(tab); };
        t.options = [this](const QString &page) { opened << QStringLiteral("options ") + page; };
        t.about = [this] { opened << QStringLiteral("about"); };
        t.notes = [this] { opened << QStringLiteral("notes"); };
        t.effects = [this](const QString &script) { opened << QStringLiteral("effects ") + script; };
        t.camera = [this] { opened << QStringLiteral("camera"); };
        t.recorder = [this] { opened << QStringLiteral("recorder"); };
        t.joiner = [this] { opened << QStringLiteral("joiner"); };
        t.splitter = [this] { opened << QStringLiteral("splitter"); };
        t.watchFolder = [this] { opened << QStringLiteral("watch folder"); };
        // The burner receives a length in seconds; this is how the tests check which rows were
        // counted.
        t.cdBurner = [this](qint64 totalSeconds) { opened << QStringLiteral("burner %1 s").arg(totalSeconds); };
        t.play = [this](const QString &path) { opened << QStringLiteral("play ") + path; };
    }

private slots:
    void initTestCase()
    {
        // Turns titles and the player on, with empty Events and IDv Tags sections. The %20 stands
        // for the space in the section name, as in an INI file.
        env.writeSettings(QStringLiteral("[General]\nDisplayTitle=1\nDisplayPlayer=1\n[Events]\n[IDv%20Tags]\n"));
    }

    void init()
    {
        // `opened` is a member, so it lives across test functions and must start empty in each
        // one.
        opened.clear();
    }

    void noKeyIsHandledTwice()
    {
        // Keys are compared in the table's order; a key in two rules would hide the later one.
        QSet<QString> seen;
        for (const DispatchRule &rule : dispatchTable())
            for (const QString &key : rule.Keys) {
                QVERIFY2(!seen.contains(key), qPrintable(key));
                seen.insert(key);
            }
        // CommandOfKey gives the argument handed to the opener, such as the options page name. An
        // unknown key maps to MenuAction::None.
        QCOMPARE(CommandOfKey(QStringLiteral("Destination")).Argument, QStringLiteral("Default Destination"));
        QCOMPARE(CommandOfKey(QStringLiteral("AddFromMic")).Argument, QStringLiteral("Audio Recorder"));
        QCOMPARE(CommandOfKey(QStringLiteral("no such key")).Action, MenuAction::None);
    }

    void switchesShapeTheTools_data()
    {
        QTest::addColumn<FeatureFlags>("flags");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QStringList>("addMenu");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("addCaption");
        QTest::addColumn<int>("topHostHeight");

        // Default FeatureFlags: the expectations list every tool, a caption padded with spaces on
        // both sides, and a 60-pixel toolbar host.
        QTest::newRow("this product")
            << FeatureFlags{}
            << QStringList{"Converter", "Watch folder...", "-", "Joiner", "Splitter", "-", "Camera Capture", "Audio Recorder",
                           "Audio CD Burner", "-", "Video Effects (AVS Creator)", "-", "Notes"}
            << QStringList{"Add from Local...", "-", "Add from Camera", "Add from Microphone", "-", "Add with Effects"}
            << QStringList{"Video Convert", "Video Joiner", "Video Splitter", "Video Effects", "Camera Capture",
                           "Audio Burner", "Audio Recorder", "Notes"}
            << "   Add   " << 60;

        FeatureFlags noJoinerNoSplitter;
        noJoinerNoSplitter.Joiner = 0;
        noJoinerNoSplitter.Splitter = 0;
        QTest::newRow("joiner and splitter off")
            << noJoinerNoSplitter
            << QStringList{"Converter", "Watch folder...", "-", "Camera Capture", "Audio Recorder", "Audio CD Burner", "-", "Video Effects (AVS Creator)", "-", "Notes"}
            << QStringList{"Add from Local...", "-", "Add from Camera", "Add from Microphone", "-", "Add with Effects"}
            << QStringList{"Video Convert", "Video Effects", "Camera Capture", "Audio Burner", "Audio Recorder", "Notes"}
            << "   Add   " << 60;

        FeatureFlags other;
        other.Converter = 0;
        other.Joiner = -1; // the Tools menu takes any value but 0, the control toolbar only 1
        other.Splitter = 1;
        other.Camera = 0;
        other.MicRecorder = 0;
        other.CdBurner = 1;
        other.WebImport = 1;
        other.Effects = 0;
        other.Notes = 0;
        // The compact toolbar changes the caption to "   Add", with no trailing spaces, and lowers
        // the host from 60 to 40.
        other.CompactToolbar = 1;
        QTest::newRow("other switches, compact")
            << other << QStringList{"Joiner", "Splitter", "-", "Audio CD Burner", "-", "Add from YouTube!", "-"}
            << QStringList{"Add from Local...", "-", "Add from YouTube!"}
            << QStringList{"Video Splitter", "Youtube!", "Audio Burner"} << "   Add" << 40;

        FeatureFlags joinerOnly;
        // Brace-initialised, so all eleven switches are listed; only the second is 1. Note that
        // the expected Tools menu keeps two separators side by side even when the groups between
        // them are empty.
        joinerOnly = FeatureFlags{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("joiner only") << joinerOnly << QStringList{"Joiner", "-", "-"} << QStringList{"Add from Local...", "-"}
                                     << QStringList{"Video Joiner"} << "   Add   " << 60;
    }
    void switchesShapeTheTools()
    {
        QFETCH(FeatureFlags, flags);
        // The flags go to the constructor. The openers are wired after load(), so the recording
        // lambdas are the ones in place when commands run.
        MainWindow w(&engine, flags);
        w.load();
        wire(w);
        QTEST(texts(w.menus()->menu("mnuTools")->actions()), "tools");
        QTEST(texts(w.menus()->menu("mnuAddMenu")->actions()), "addMenu");
        QStringList controls;
        for (QAction *a : w.toolbars()->control()->actions())
            if (!a->isSeparator())
                controls << a->text();
        QTEST(controls, "controls");
        QTEST(w.toolbars()->topButton("Add")->text(), "addCaption");
        QTEST(w.mainLayout()->toolbarHost()->height(), "topHostHeight");
        // The bar shows the top menus only; the popup roots stay out of it.
        QStringList bar;
        for (QAction *a : w.menuBar()->actions())
            bar << a->text();
        // Only the five top menus reach the menu bar. Popup roots such as mnuAddMenu and mnuTools
        // appear in none of these captions.
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "Tools", "&Options", "&Help"}));
    }

    void commandsReachTheirWindows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expected");
        // The third row (index 2) is selected, a script.
        QTest::newRow("tags tab") << "IDv Tags" << QStringList{"properties 2 tab 3"};
        // The range key opens tab 2, tags tab 3, and information tab 0. The row-menu range key
        // below still expects tab 0.
        QTest::newRow("range tab") << "Range To Convert" << QStringList{"properties 2 tab 2"};
        QTest::newRow("information") << "Information" << QStringList{"properties 2 tab 0"};
        QTest::newRow("range menu") << "Range" << QStringList{"properties 2 tab 0"};
        QTest::newRow("item menu range, as column 4") << "RCRange to convert" << QStringList{"properties 2 tab 0"};
        QTest::newRow("camera through the Add menu") << "AddFromCamera" << QStringList{"camera"};
        QTest::newRow("microphone") << "AddFromMic" << QStringList{"recorder"};
        // Adding with effects passes an empty script. Editing effects passes the selected row's
        // source, here /media/c.avs.
        QTest::newRow("with effects") << "AddWithEffects" << QStringList{"effects "};
        QTest::newRow("edit effects") << "Edit Effects" << QStringList{"effects /media/c.avs"};
        QTest::newRow("options page") << "Destination" << QStringList{"options Default Destination"};
        QTest::newRow("view page") << "View" << QStringList{"options View"};
        QTest::newRow("about") << "About" << QStringList{"about"};
        QTest::newRow("notes") << "Notes" << QStringList{"notes"};
        QTest::newRow("play") << "Play" << QStringList{"play /media/c.avs"};
        // The key is used as it stands, and nothing must open for it.
        QTest::newRow("no entry: YouTube") << "AddFromYoutTube" << QStringList{};
        // All three filled rows are marked, at 2 s each: 3 × 2 = 6.
        QTest::newRow("CD burner with the list's total time") << "Audio Burner" << QStringList{"burner 6 s"};
        QTest::newRow("joiner") << "Joiner" << QStringList{"joiner"};
        QTest::newRow("splitter") << "Splitter" << QStringList{"splitter"};
        QTest::newRow("watch folder") << "Watch Folder" << QStringList{"watch folder"};
        // Nothing may open, and the later row-count check shows the row is not removed either.
        QTest::newRow("no command: right-click Remove") << "RCRemove" << QStringList{};
    }
    void commandsReachTheirWindows()
    {
        QFETCH(QString, key);
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        fill(w, {"a.avi", "b.avi", "c.avs"});
        w.mainLayout()->grid()->selectCell(2, COL_FILE);
        Watch watch;
        run(w, key);
        QTEST(opened, "expected");
        // Every command in the table must leave the three rows in place, show no prompt and leave
        // no popup or modal window.
        QCOMPARE(w.items()->rowCount(), 3);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(watch.opened.isEmpty());
    }

    // The CD burner is given the length of the rows taking part: the marked ones when any
    // row is marked, every row otherwise.
    void cdBurnerTimesTheRowsTakingPart_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("expected");
        // One character per row, with '1' marking it. In "101", rows a and c take part: 2 + 2 = 4
        // s. In "000" no row is marked, so all three count: 6 s.
        QTest::newRow("one unmarked") << "101" << "burner 4 s";
        QTest::newRow("one marked") << "010" << "burner 2 s";
        QTest::newRow("none marked") << "000" << "burner 6 s";
    }
    void cdBurnerTimesTheRowsTakingPart()
    {
        QFETCH(QString, marks);
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        // Cleared first, so the rows built here are the only ones counted.
        w.items()->model()->clear();
        for (int i = 0; i < marks.size(); ++i) {
            ItemRow r = itemRow(QString(QChar('a' + i)) + ".avi");
            r.Inc = marks.at(i) == QLatin1Char('1') ? 1 : 0;
            w.items()->model()->appendRow(r);
        }
        run(w, "Audio Burner");
        QTEST(opened.join(","), "expected");
    }

    // The open dialog starts in the folder used last (the home folder before any) and
    // shows every kind the adding takes at first; a file it cannot add is named with the
    // engine's reason, and the rest of the selection is added.
    void addFromLocal()
    {
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        w.items()->model()->clear();
        const QString folder = env.path("picked");
        QVERIFY(QDir().mkpath(folder));
        const QStringList names{"good.avi", "bad.avi", "later.mp3"};
        for (const QString &name : names) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("0123456789abcdef") == 16);
        }
        engine.unopenable.insert(folder + "/bad.avi");
        QStringList startedIn;
        QString firstFilter;
        // Queues a zero-delay timer that runs once AddFromLocal's dialog is the active modal
        // window. It records the starting folder and filter, then either cancels or selects the
        // three files. The captures by reference stay valid because the dialog runs before
        // AddFromLocal returns.
        auto answer = [&](bool pick) {
            QTimer::singleShot(0, [&, pick] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                startedIn << dialog->directory().absolutePath();
                firstFilter = dialog->selectedNameFilter();
                if (!pick) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(folder);
                // Several quoted names separated by spaces in the file-name edit select several
                // files at once.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText("\"" + names.join("\" \"") + "\"");
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        answer(true);
        w.mainLayout()->AddFromLocal();
        // The second dialog is cancelled. It is opened only to see that it now starts in the
        // folder picked before.
        answer(false);
        w.mainLayout()->AddFromLocal();
        engine.unopenable.clear();

        QCOMPARE(startedIn, (QStringList{QDir::homePath(), folder}));
        for (const char *pattern : {"*.avi", "*.avs", "*.mp3", "*.flac", "*.mkv", "*.ts", "*.vob"})
            QVERIFY2(firstFilter.contains(QLatin1String(pattern)), pattern);
        // bad.avi is named with the engine's reason, while good.avi and later.mp3 are still added,
        // in selection order.
        QCOMPARE(prompt.texts(), QStringList{"Cannot add: \r\n" + folder + "/bad.avi: Invalid data found when processing input"});
        QStringList added;
        for (const ItemRow &r : w.items()->model()->rows())
            added << r.ItemName;
        QCOMPARE(added, (QStringList{"good.avi", "later.mp3"}));
        // The list is shared with the tests that follow: leave it empty.
        w.items()->model()->clear();
        // Saving the empty list means later tests that load() start with no rows.
        QVERIFY(w.items()->SaveGridToFile());
    }

    void jobButtonsFollowTheirSwitches()
    {
        ScriptedPrompt prompt;
        FeatureFlags flags;
        flags.Joiner = 0;
        flags.Splitter = 0;
        {
            MainWindow w(&engine, flags);
            w.load();
            wire(w);
            Watch watch;
            // Both switches are off, so clicking the buttons must show nothing. The final
            // comparison, holding only "joiner", shows these clicks recorded nothing in `opened`
            // either.
            for (const char *name : {"cmdJoiner", "cmdSplitter"})
                w.findChild<QPushButton *>(name)->click();
            QVERIFY(prompt.shown.isEmpty());
            QVERIFY(watch.opened.isEmpty());
        }
        flags.Joiner = 1;
        MainWindow w(&engine, flags);
        w.load();
        wire(w);
        // With the joiner switch on and one row present, the button reaches its opener.
        fill(w, {"a.avi"});
        w.findChild<QPushButton *>("cmdJoiner")->click();
        QCOMPARE(opened, QStringList{"joiner"});
    }

    void convertOnAnEmptyListOffersAdding()
    {
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        const QString folder = env.path("out");
        w.bottomPanel()->txtToPath()->setEditText(folder);
        Watch watch;
        w.findChild<QPushButton *>("cmdConvert")->click();
        // The message carries 48 trailing spaces and uses the Information icon.
        QCOMPARE(prompt.texts(), QStringList{"The video files list is empty." + QString(48, ' ')});
        QCOMPARE(prompt.shown.first().icon, PromptIcon::Information);
        QVERIFY(prompt.shown.first().title.isEmpty()); // the application title
        // The Add popup, and nothing after it while the list stays empty.
        QCOMPARE(watch.opened, QStringList{"mnuAddMenu"});
        // Convert adds a trailing slash to the destination and writes it at the start of
        // PathHistory, even though the list is empty.
        QCOMPARE(w.bottomPanel()->txtToPath()->currentText(), folder + "/");
        QFile history(env.path("PathHistory"));
        QVERIFY(history.open(QIODevice::ReadOnly));
        QVERIFY(history.readAll().startsWith((folder + "/").toUtf8()));
    }

    void convertOpensTheConverterOnRows()
    {
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        fill(w, {"a.avi"});
        const QString folder = env.path("dest") + "/";
        w.bottomPanel()->txtToPath()->setEditText(folder);
        Watch watch;
        w.findChild<QPushButton *>("cmdConvert")->click();
        // With rows present, the converter opens as a modal window, and its destination box
        // receives the panel's path unchanged.
        QCOMPARE(watch.opened, QStringList{"g_frmVideoConverter"});
        QCOMPARE(watch.lastModalPath, folder);
        QVERIFY(prompt.shown.isEmpty());
    }

    void editButtonFollowsTheItem()
    {
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Watch watch;
        QToolButton *edit = w.toolbars()->topButton("Edit");
        // With an empty list, neither the button body nor its arrow opens a menu.
        edit->click();
        QVERIFY(watch.opened.isEmpty()); // empty list: nothing shown
        // The arrow shows nothing on an empty list either.
        QTest::mouseClick(edit, Qt::LeftButton, {}, w.toolbars()->topButton("Edit")->arrowRect().center());
        QVERIFY(watch.opened.isEmpty());

        fill(w, {"a.avi", "fx.avs"});
        const QStringList plain{"Information", "-", "Range To Convert", "IDv Tags"};
        w.mainLayout()->grid()->selectCell(0, COL_FILE);
        edit->click();
        // A plain video row gets the item edit popup with four entries. For the .avs row, a
        // separator and "Edit Effects" are appended.
        QCOMPARE(watch.opened, QStringList{"mnuItemEdit"});
        QCOMPARE(watch.lastEntries, plain);
        w.mainLayout()->grid()->selectCell(1, COL_FILE);
        QTest::mouseClick(edit, Qt::LeftButton, {}, w.toolbars()->topButton("Edit")->arrowRect().center());
        // Two entries, because the arrow click on the second row opened the same popup again.
        QCOMPARE(watch.opened.size(), 2);
        QCOMPARE(watch.lastEntries, (plain + QStringList{"-", "Edit Effects"}));

    }

    void rightClickNeedsRows()
    {
        ScriptedPrompt prompt;
        MainWindow w(&engine);
        w.load();
        wire(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ItemsGrid *grid = w.mainLayout()->grid();
        Watch watch;
        // A right-click on an empty grid opens no menu; once a row exists, right-clicking its cell
        // opens mnuFilesList.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(40, 40));
        QVERIFY(watch.opened.isEmpty());
        fill(w, {"a.avi"});
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(grid->model()->index(0, COL_FILE)).center());
        QCOMPARE(watch.opened, QStringList{"mnuFilesList"});
        QCOMPARE(watch.lastEntries, (QStringList{"Play", "-", "Mark/Unmark All", "-", "Move Up", "Move Down", "-",
                                                 "Move To First", "Move To Last", "-", "Edit"}));
    }

    void hiddenPanelControlsWork()
    {
        QDir().mkpath(env.path("Scens"));
        for (const char *name : {"A General.xml", "B Second.xml"})
            QFile::copy(TARVELO_SOURCE_DATA_DIR "/Scens/A General.xml", env.path("Scens/") + name);
        ScriptedPrompt prompt;
        // Answers No to the question of whether to create the folder.
        prompt.answers = {PromptAnswer::No};
        MainWindow w(&engine);
        w.load();
        wire(w);
        BottomPanel *panel = w.bottomPanel();
        // The destination box and the edit button are hidden, while the scenario box shows. The
        // test still drives the hidden controls directly.
        QVERIFY(!panel->txtToPath()->isVisibleTo(&w) && !w.findChild<QWidget *>("cmdEditScen")->isVisibleTo(&w));
        QVERIFY(panel->cboScens()->isVisibleTo(&w));
        QCOMPARE(panel->cboScens()->count(), 2);
        QCOMPARE(panel->cboScens()->maxVisibleItems(), 50);

        // "Edit" opens the scenario editor, owned by the main window, on the box's scenario.
        panel->cboScens()->setCurrentIndex(1);
        w.findChild<QPushButton *>("cmdEditScen")->click();
        ScenarioEditor *editor = w.scenarioEditor();
        QVERIFY(editor && editor->isVisible() && !editor->isModal());
        QCOMPARE(editor->findChild<QComboBox *>("cboScens")->currentText(), QStringLiteral("B Second"));
        editor->hide();

        // "Open destination folder" on a missing folder asks first; No opens nothing.
        const QString missing = env.path("not/there");
        panel->txtToPath()->setEditText(missing);
        panel->OpenDestinationFolder();
        // The missing path gains a trailing slash, followed by 44 spaces of padding and the
        // question.
        QCOMPARE(prompt.texts(), QStringList{"The folder " + missing + "/ does not exist." + QString(44, ' ')
                                             + "\r\n\r\nWould you like to create it?"});
        QCOMPARE(prompt.shown.first().buttons, PromptButtons::YesNo);
        // Answering No leaves the folder uncreated.
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Remove keeps the selection where it was and sets the status back to "Ready.".
    void removeKeepsTheSelection()
    {
        MainWindow w(&engine);
        w.load();
        fill(w, {"1.avi", "2.avi", "3.avi", "4.avi"});
        ItemsGrid *grid = w.mainLayout()->grid();
        // Panel 3 is set to Busy first, so the check shows that Remove puts "Ready." back.
        w.mainLayout()->statusBar()->setPanelText(3, QStringLiteral("Busy"));
        grid->selectCell(2, COL_FILE);
        // Removing row 2 ("3.avi") moves "4.avi" up to row 2, and the selection stays on row 2.
        w.commands()->pressTopButton(QStringLiteral("Remove"));
        QCOMPARE(w.items()->rowCount(), 3);
        QCOMPARE(w.items()->row(2).ItemName, QStringLiteral("4.avi"));
        QCOMPARE(grid->selectedRow(), 2);
        QCOMPARE(w.mainLayout()->statusBar()->panelText(3), QStringLiteral("Ready."));
        grid->selectCell(2, COL_FILE);
        w.commands()->pressTopButton(QStringLiteral("Remove"));
        // Removing row 2 again leaves two rows, so the selection moves to the last row, 1.
        QCOMPARE(grid->selectedRow(), 1); // the last row, once the list is shorter
    }

    void renameItemOpensTheSelectedColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // Row 5 is "6.avi". The type and time columns open tab 0, and the range column opens tab
        // 2.
        QTest::newRow("type column") << int(COL_TYPE) << "properties 5 tab 0";
        QTest::newRow("range column") << int(COL_RANGE) << "properties 5 tab 2";
        QTest::newRow("time column") << int(COL_TIME) << "properties 5 tab 0";
    }
    void renameItemOpensTheSelectedColumn()
    {
        QFETCH(int, column);
        MainWindow w(&engine);
        w.load();
        wire(w);
        run(w, "Rename Item");
        // A rename with no rows records nothing, so `opened` holds only the three calls that
        // follow.
        QVERIFY(opened.isEmpty()); // nothing on an empty list
        fill(w, {"1.avi", "2.avi", "3.avi", "4.avi", "5.avi", "6.avi", "7.avi"});
        w.mainLayout()->grid()->selectCell(5, column);
        run(w, "Rename Item");
        // The items toolbar's button and a double-click on the cell do the same.
        w.toolbars()->list()->findChild<QToolButton *>("Rename Item")->click();
        w.mainLayout()->grid()->cellDoubleClicked(5, column);
        QFETCH(QString, expected);
        // The menu entry, the toolbar button and the double-click each add one identical entry.
        QCOMPARE(opened, QStringList(3, expected));
    }

    // The grid is reached and left with the keyboard like any control: Enter on a row opens
    // its properties, as a double-click does, and Tab goes on to the next control.
    void keyboardOpensAndLeavesTheGrid()
    {
        MainWindow w(&engine);
        w.load();
        wire(w);
        fill(w, {"1.avi", "2.avi", "3.avi"});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ItemsGrid *grid = w.mainLayout()->grid();
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        grid->selectCell(1, COL_RANGE);
        QTest::keyClick(grid, Qt::Key_Return);
        // Return and Enter each open the properties, giving two entries. The tab is 2 because the
        // range column is selected.
        QTest::keyClick(grid, Qt::Key_Enter);
        QCOMPARE(opened, QStringList(2, "properties 1 tab 2"));
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(!grid->hasFocus());
        // Tab moves focus off the grid, but the selected row stays 1.
        QCOMPARE(grid->selectedRow(), 1);
    }

    // OK in the options shows what it stored at once: the window takes the stored size and
    // the scenario and destination boxes the application and font colours.
    void optionsOkAppliesSizeAndColoursAtOnce()
    {
        const QString store = QStringLiteral("[General]\nDisplayTitle=1\nDisplayPlayer=1\n");
        // The sizes are stored in twips. 12000 × 9000 is expected as 800 × 600 pixels, 15 twips
        // per pixel; 13500 × 9750 later gives 900 × 650.
        env.writeSettings(store + "l_Width=12000\nl_Height=9000\n[Events]\n[IDv%20Tags]\n");
        MainWindow w(&engine);
        w.load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(800, 600));
        // picColor 255 is expected as red and picTextColor 16711680 as blue, so the red part sits
        // in the lowest byte.
        env.writeSettings(store + "l_Width=13500\nl_Height=9750\npicColor=255\npicTextColor=16711680\n[Events]\n[IDv%20Tags]\n");
        // Clicks OK on the options window once run() has opened it as a modal window.
        QTimer::singleShot(0, &w, [] {
            if (QWidget *options = QApplication::activeModalWidget())
                options->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        run(w, "General");
        // The store goes back to having no size or colour keys. The checks below read the window
        // as OK left it.
        env.writeSettings(store + "[Events]\n[IDv%20Tags]\n");
        QCOMPARE(w.size(), QSize(900, 650));
        for (QComboBox *box : {w.bottomPanel()->cboScens(), w.bottomPanel()->txtToPath()}) {
            QCOMPARE(box->palette().color(QPalette::Button), QColor(255, 0, 0));
            QCOMPARE(box->palette().color(QPalette::Base), QColor(255, 0, 0));
            QCOMPARE(box->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
            QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 255));
        }
    }
};

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
