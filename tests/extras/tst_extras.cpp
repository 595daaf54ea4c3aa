/*
 * Exercises the extras around the main window: the notes window, the About dialog with its
 * credits, and the help pages with their viewer. Qt Test runs the private slots in order, and all
 * of them share one TestEnv home and one FakeEngine. The notes slots check the exact bytes on disk
 * and the reload. They check that an unreadable path is left alone, and that the menu command
 * keeps one window through closes and exits. The help slots resolve encoded page names to files in
 * the home or the shipped data, crawl the links from the contents page, and route F1, link clicks
 * and searches.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "settings/AppPaths.h"
#include "extras/Credits.h"
#include "extras/NotesFile.h"
#include "extras/ui/AboutDialog.h"
#include "extras/ui/NotesWindow.h"
#include "mainwindow/MenuCommands.h"
#include "mainwindow/ToolWindows.h"
#include "mainwindow/ui/MainMenus.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "mainwindow/ui/MainWindow.h"
#include "platform/system/HelpPages.h"
#include "platform/system/ui/HelpViewer.h"
#include "settings/AppIdentity.h"
#include "support/FileHelpers.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {
// Reads a whole file so it can be compared byte for byte. Any path QFile cannot open gives an
// empty array, so a comparison against non-empty expected bytes fails rather than stopping the
// test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written. WriteOnly truncates, so earlier
// content from another slot is replaced.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}

class TestExtras : public QObject {
    Q_OBJECT
    TestEnv env;
    // Every MainWindow built in the slots below gets this engine's address, so it must outlive
    // them; holding it as a member does that.
    FakeEngine engine;

private slots:
    void initTestCase()
    {
        // Written once before any slot runs. The two colour numbers are the same ones later passed
        // straight to AboutDialog. The tag group's name carries %20 for its space, the way
        // QSettings stores a space in a group name.
        env.writeSettings(QStringLiteral("[General]\npicColor=255\npicTextColor=65280\n[Events]\n[IDv%20Tags]\n"));
    }

    // Each row pairs the text typed into the box with the exact bytes saved. Every line ends in
    // CRLF, the last one too, so n newlines typed give n+1 line ends. For example, "a\n\n\nb\n\n"
    // has five newlines and saves six CRLFs, and an empty box still saves one.
    void notesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty box") << "" << QByteArray("\r\n");
        QTest::newRow("one line") << "one" << QByteArray("one\r\n");
        QTest::newRow("one character") << "x" << QByteArray("x\r\n");
        QTest::newRow("two lines") << "one\ntwo" << QByteArray("one\r\ntwo\r\n");
        QTest::newRow("trailing empty line") << "ends here\n" << QByteArray("ends here\r\n\r\n");
        QTest::newRow("only an empty line") << "\n" << QByteArray("\r\n\r\n");
        QTest::newRow("empty lines inside and after") << "a\n\n\nb\n\n" << QByteArray("a\r\n\r\n\r\nb\r\n\r\n\r\n");
        // The text is stored as UTF-8 with no byte-order mark: the accented e takes two bytes and
        // the dash takes three.
        QTest::newRow("not ASCII") << QString::fromUtf8("caf\u00e9 \u2013 ok") << QByteArray("caf\xc3\xa9 \xe2\x80\x93 ok\r\n");
    }
    void notesRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, file);
        const QString path = env.path(QStringLiteral("Notes"));
        // Removed first, so that the constructor meets a missing file and has to create it empty.
        QFile::remove(path);
        {
            // Scoped so that this window is destroyed before the file is read back and before the
            // second window opens it.
            NotesWindow notes(path);
            QVERIFY(notes.loaded());
            QCOMPARE(notes.textBox()->toPlainText(), QString()); // a missing file is made empty
            QVERIFY(QFileInfo(path).isFile());
            notes.textBox()->setPlainText(text);
            // Closing is what writes the file, so the bytes are read only after close has returned
            // true.
            QVERIFY(notes.close());
        }
        QCOMPARE(fileBytes(path), file);
        // A fresh window must give back exactly the typed text, so loading drops the one final
        // line end that saving added ("ends here\r\n\r\n" comes back as "ends here\n").
        NotesWindow again(path);
        QCOMPARE(again.textBox()->toPlainText(), text);
    }

    void notesReadsLfOnlyFiles()
    {
        const QString path = env.path(QStringLiteral("Notes"));
        // Bare LF endings are accepted as well. The last newline counts as the final line end and
        // so disappears from the box.
        QVERIFY(writeBytes(path, "from\nanother editor\n"));
        NotesWindow notes(path);
        QCOMPARE(notes.textBox()->toPlainText(), QStringLiteral("from\nanother editor"));
    }

    void unreadableNotesAreNeverOverwritten()
    {
        // A folder where the file should be stands for a file the window cannot read.
        const QString path = env.path(QStringLiteral("blocked/Notes"));
        // mkpath turns the notes path itself into a directory, and a directory cannot be opened as
        // a file.
        QVERIFY(QDir().mkpath(path));
        // A file inside the directory lets the test prove that nothing under the path was replaced
        // or removed.
        QVERIFY(writeBytes(path + QStringLiteral("/keep"), "precious"));
        NotesWindow notes(path);
        // A failed load leaves the box read-only, and its placeholder names the path it could not
        // read.
        QVERIFY(!notes.loaded());
        QVERIFY(notes.textBox()->isReadOnly());
        QVERIFY(notes.textBox()->placeholderText().contains(path));
        // Closing still succeeds with nothing saved. Afterwards the path must still be a directory
        // holding its file unchanged.
        QVERIFY(notes.close());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(fileBytes(path + QStringLiteral("/keep")), QByteArray("precious"));
    }

    void notesBoxFollowsTheWindow()
    {
        // The box sits at the window's origin. It is sized as the outer frame minus 6 across and
        // 33 down, capped at the client area. For example, a 406x331 frame around a 400x300 client
        // gives a box of 400x298.
        NotesWindow notes(env.path(QStringLiteral("Notes")));
        notes.resize(400, 300);
        notes.show();
        // The frame geometry is read only after the window is exposed, once the platform has
        // placed and decorated it.
        QVERIFY(QTest::qWaitForWindowExposed(&notes));
        const QSize outer = notes.frameGeometry().size();
        QCOMPARE(notes.textBox()->pos(), QPoint(0, 0));
        QCOMPARE(notes.textBox()->width(), std::min(outer.width() - 6, notes.width()));
        QCOMPARE(notes.textBox()->height(), std::min(outer.height() - 33, notes.height()));
        notes.close();
    }

    void notesCommandOpensOneWindowThatSavesOnExit()
    {
        // One queued Yes answers the question the main window asks as it closes, which lets
        // w.close() return true.
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Yes}; // the exit question
        QFile::remove(env.path(QStringLiteral("Notes")));
        MainWindow w(&engine);
        w.load();
        // The Notes entry runs twice, and the second run must reuse the window, so exactly one
        // NotesWindow child is found.
        w.runMenuEntry(w.menus()->tree().IndexOfKey(QStringLiteral("Notes")));
        w.runMenuEntry(w.menus()->tree().IndexOfKey(QStringLiteral("Notes")));
        const QList<NotesWindow *> windows = w.findChildren<NotesWindow *>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->isVisible());
        windows.first()->textBox()->setPlainText(QStringLiteral("kept at exit"));
        // Here it is the main window's close, not the notes window's, that saves the text, with a
        // single CRLF at its end.
        QVERIFY(w.close());
        QCOMPARE(fileBytes(env.path(QStringLiteral("Notes"))), QByteArray("kept at exit\r\n"));
    }

    // Closed with its close box, the notes window writes its text at once and comes back
    // with it when the command runs again.
    void notesReopenAfterClosingWithTheirText()
    {
        QFile::remove(env.path(QStringLiteral("Notes")));
        MainWindow w(&engine);
        w.load();
        const int notesEntry = w.menus()->tree().IndexOfKey(QStringLiteral("Notes"));
        w.runMenuEntry(notesEntry);
        NotesWindow *notes = w.findChild<NotesWindow *>();
        QVERIFY(notes);
        // Shown and exposed so that close() acts on a visible window the way the close box would.
        notes->show();
        QVERIFY(QTest::qWaitForWindowExposed(notes));
        notes->textBox()->setPlainText(QStringLiteral("first line\n\nlast"));
        // The file holds the text as soon as close returns. The empty middle line keeps its own
        // CRLF.
        QVERIFY(notes->close());
        QCOMPARE(fileBytes(env.path(QStringLiteral("Notes"))), QByteArray("first line\r\n\r\nlast\r\n"));
        QVERIFY(!notes->isVisible());

        // QTRY_COMPARE spins the event loop until exactly one notes child is left, allowing the
        // closed window to be replaced by a new one.
        w.runMenuEntry(notesEntry);
        QTRY_COMPARE(w.findChildren<NotesWindow *>().size(), 1);
        NotesWindow *again = w.findChild<NotesWindow *>();
        QVERIFY(again->isVisible());
        QCOMPARE(again->textBox()->toPlainText(), QStringLiteral("first line\n\nlast"));
        // Flushing the pending deferred deletes shows that the window now on screen was not queued
        // for deletion along with the closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window reopened stays
        QCOMPARE(w.findChildren<NotesWindow *>().size(), 1);
        QVERIFY(w.findChild<NotesWindow *>()->isVisible());
    }

    void creditsStandForTheWebSite()
    {
        const QString path = env.path(QStringLiteral("credits.txt"));
        // Both markers are replaced, even with two in one file. The file's final CRLF is dropped,
        // while the CRLF between lines stays.
        QVERIFY(writeBytes(path, "Site: [PROG_COMPANY_URL]\r\nAgain [PROG_COMPANY_URL]/x\r\n"));
        const QString site = appIdentity().WebSite;
        QCOMPARE(CreditsText(path, site), QStringLiteral("Site: ") + site + QStringLiteral("\r\nAgain ") + site + QStringLiteral("/x"));
        // A missing credits file gives an empty string rather than an error.
        QCOMPARE(CreditsText(env.path(QStringLiteral("no credits.txt")), site), QString());
        // The dialog finds the credits file just written in the test home. In the plain text box
        // the inner CRLF reads back as a single newline.
        AboutDialog about(255, 65280, {});
        QCOMPARE(about.findChild<QPlainTextEdit *>(QStringLiteral("txtCredits"))->toPlainText(),
                 QStringLiteral("Site: ") + site + QStringLiteral("\nAgain ") + site + QStringLiteral("/x"));
    }

    void aboutWindow()
    {
        const AppIdentity &id = appIdentity();
        QStringList opened;
        // The callback records each target instead of opening it, so link activation can be
        // checked without a desktop.
        AboutDialog about(255, 65280, [&](const QString &target) { opened << target; });
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        // The window offers no close button, so cmdOK, clicked at the end, is the way out.
        QVERIFY(!(about.windowFlags() & Qt::WindowCloseButtonHint));
        auto *title = about.findChild<QLabel *>(QStringLiteral("lblTitle"));
        QCOMPARE(title->text(), id.Name + QStringLiteral(" ") + id.Version);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QTabWidget *tabs = about.tabs();
        QCOMPARE(tabs->count(), 2);
        // The tab labels are compared with their trailing spaces.
        QCOMPARE(tabs->tabText(0), QStringLiteral("About   "));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Credits        "));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("About"));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblName"))->text(), id.title());
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblDescription"))->text(), id.Description);
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblInsideVersion"))->text(),
                 QStringLiteral("Inside version: ") + QStringLiteral(TARVELO_VERSION_TEXT));
        // Each link label is activated with "#". The targets recorded show that the dialog opens
        // fixed addresses whatever the link text says: the web site twice, then its support page.
        for (const char *link : {"lnkWebSite", "lnkHomePage", "lnkSupport"})
            emit about.findChild<QLabel *>(QLatin1String(link))->linkActivated(QStringLiteral("#"));
        QCOMPARE(opened, (QStringList{id.WebSite, id.WebSite, id.WebSite + QStringLiteral("/support")}));
        QVERIFY(about.findChild<QLabel *>(QStringLiteral("lnkHomePage"))->text().contains(id.title() + QStringLiteral(" - Home Page")));
        about.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void supportTellsWhenTheDesktopCannotOpen()
    {
        // Without the desktop's opener on the path the status bar says so.
        const QByteArray path = qgetenv("PATH");
        // PATH is pointed at the test home so that the desktop's opener cannot be found. It is
        // restored before any assertion can return early and leave it changed.
        qputenv("PATH", env.home().toLocal8Bit());
        MainWindow w(&engine);
        w.load();
        w.runMenuEntry(w.menus()->tree().IndexOfKey(QStringLiteral("Support")));
        qputenv("PATH", path);
        auto *status = w.findChild<MainStatusBar *>();
        // The fourth status panel, index 3, carries the message naming the support page that could
        // not be opened.
        QCOMPARE(status->panelText(3), CannotOpenText(appIdentity().SupportPage));
    }

    void helpPagesByName_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        // An empty page name means the contents page, index.html.
        QTest::newRow("whole help") << "" << "index.html" << "Tarvelo Help";
        // Page names arrive percent-encoded and map to file names with real spaces. The expected
        // title is the page's own title, which the viewer also takes as its window title.
        QTest::newRow("camera") << "Camera%20Capture.html" << "Camera Capture.html" << "Camera Capture";
        QTest::newRow("recorder") << "Audio%20Recorder.html" << "Audio Recorder.html" << "Audio Recorder";
        QTest::newRow("effects") << "About%20Video%20Effects.html" << "About Video Effects.html" << "About Video Effects";
        QTest::newRow("effects requirements") << "Video%20Effects%20REQ.html" << "Video Effects REQ.html"
                                              << "Video Effects Requirements";
    }
    void helpPagesByName()
    {
        QFETCH(QString, page);
        QFETCH(QString, file);
        QFETCH(QString, title);
        // Pages come from the shipped data (installed, or the source tree's) when the home
        // holds none.
        QCOMPARE(HelpPages::fileOfPage(page), QFileInfo(AppPaths::shippedDataDir() + QStringLiteral("help/") + file).absoluteFilePath());
        HelpViewer viewer;
        viewer.showPage(page);
        QCOMPARE(QFileInfo(viewer.browser()->source().toLocalFile()).fileName(), file);
        QCOMPARE(viewer.browser()->documentTitle(), title);
        QCOMPARE(viewer.windowTitle(), title);
    }

    // Every window's page (F1 in it) and every command's page are reached from the
    // contents by following links.
    void everyWindowAndCommandHasAHelpPage()
    {
        const QString folder = AppPaths::shippedDataDir() + QStringLiteral("help/");
        // Pages already queued. This makes each page read once however many pages link to it, and
        // the set is what the window pages are checked against later.
        QSet<QString> reached{QStringLiteral("index.html")};
        QStringList toRead{QStringLiteral("index.html")};
        // Maps each page's title to its file so that command pages can be found by title. When two
        // pages share a title, the one read later wins.
        QHash<QString, QString> titles;
        // The captured part stops at the first quote, # or colon, so a fragment such as "#top" is
        // never part of the page name.
        const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)[^\"]*\""));
        const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
        while (!toRead.isEmpty()) {
            const QString page = toRead.takeFirst();
            const QString text = QString::fromUtf8(fileBytes(folder + page));
            // An empty read means a linked page is missing or empty, and the failure names it.
            QVERIFY2(!text.isEmpty(), qPrintable(page + " is linked but missing"));
            titles.insert(title.match(text).captured(1), page);
            for (const QRegularExpressionMatch &m : link.globalMatch(text)) {
                // Decoded so that the targets match the file names on disk and the names already
                // in the set.
                const QString target = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
                if (!reached.contains(target)) {
                    reached.insert(target);
                    toRead << target;
                }
            }
        }
        // Each window's object name must map, through pageOfWindow, to a page that can be reached
        // from the contents.
        for (const char *window : {"frmMain", "frmStat", "ListPropertiesWindow", "PlayerWindow", "frmItemProperties",
                                   "frmConvertProperites", "frmNewScenario", "frmOptions", "g_frmVideoConverter",
                                   "frmTurnOff", "g_frmVideoSplitter", "g_frmVideoJoiner", "g_frmVideoCDBurner",
                                   "gavs_frmMain", "gavs_frmFilters", "g_frmCamera", "g_frmMicRecorder", "frmNotes",
                                   "frmAbout"}) {
            const QString page = HelpPages::pageOfWindow(QLatin1String(window));
            QVERIFY2(reached.contains(page), window);
        }
        // Command pages are known by a title made of a fixed program word and the command.
        for (const char *command : {"convert", "split", "join", "cd", "play", "record", "capture"})
            QVERIFY2(titles.contains(QStringLiteral("tarvelo ") + QLatin1String(command)), command);
    }

    // F1 opens the help at the page of the window it is pressed in, also in a dialog
    // shown over another window.
    void f1OpensTheWindowsPage_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("splitter") << "g_frmVideoSplitter" << "The Video Splitter";
        QTest::newRow("CD burner") << "g_frmVideoCDBurner" << "The Audio CD Burner";
        // A dialog with an unknown name falls back to the page of the window that owns it, here
        // frmMain.
        QTest::newRow("a dialog of its own over the main window") << "someDialog" << "The Main Window";
    }
    void f1OpensTheWindowsPage()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        WindowHelp help;
        // An application-wide filter sees the F1 press made in the line edit. It is removed
        // straight after the click so that it cannot affect later slots.
        qApp->installEventFilter(&help);
        QWidget owner;
        owner.setObjectName(QStringLiteral("frmMain"));
        QDialog dialog(&owner);
        dialog.setObjectName(window);
        auto *box = new QLineEdit(&dialog);
        dialog.show();
        // The key goes to a child of the dialog, not to the dialog itself, so the page has to be
        // chosen from the enclosing windows.
        QTest::keyClick(box, Qt::Key_F1);
        qApp->removeEventFilter(&help);
        // The viewer is created as a child of the dialog in which F1 was pressed.
        auto *viewer = dialog.findChild<HelpViewer *>();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->browser()->documentTitle(), title);
    }

    void helpPrefersTheHomeAndRefusesPathsOut()
    {
        // A page in the home's help folder takes precedence over the shipped page of the same
        // name.
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("help"))));
        QVERIFY(writeBytes(env.path(QStringLiteral("help/Camera Capture.html")), "<title>mine</title>"));
        QCOMPARE(HelpPages::fileOfPage(QStringLiteral("Camera%20Capture.html")), env.path(QStringLiteral("help/Camera Capture.html")));
        // Removed again so that later slots see the shipped page.
        QVERIFY(QFile::remove(env.path(QStringLiteral("help/Camera Capture.html"))));
        // An encoded "../" that would lead out of the help folder gives no file at all.
        QCOMPARE(HelpPages::fileOfPage(QStringLiteral("..%2Fcredits.txt")), QString());
        QCOMPARE(HelpPages::fileOfPage(QStringLiteral("No%20Such%20Page.html")), QString());
        HelpViewer viewer;
        viewer.showPage(QStringLiteral("No%20Such%20Page.html"));
        // For a page that does not exist, the viewer shows a message naming the decoded file
        // rather than a blank page.
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("\"No Such Page.html\" is not installed")));
    }

    void helpLinksHistoryAndSearch()
    {
        QStringList opened;
        HelpViewer viewer([&](const QString &target) { opened << target; });
        viewer.showPage(QString());
        // Emitting the signal directly drives the viewer's link handling: a relative link resolves
        // inside the help folder and is added to the history.
        emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("Camera%20Capture.html")));
        QCOMPARE(QFileInfo(viewer.browser()->source().toLocalFile()).fileName(), QStringLiteral("Camera Capture.html"));
        QVERIFY(viewer.browser()->isBackwardAvailable());
        viewer.findChild<QAction *>(QStringLiteral("cmdBack"))->trigger();
        QCOMPARE(QFileInfo(viewer.browser()->source().toLocalFile()).fileName(), QStringLiteral("index.html"));
        viewer.findChild<QAction *>(QStringLiteral("cmdForward"))->trigger();
        QCOMPARE(QFileInfo(viewer.browser()->source().toLocalFile()).fileName(), QStringLiteral("Camera Capture.html"));
        // Addresses outside the help go to the desktop.
        emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
        // Only the outside address reaches the callback; the relative link above stayed inside the
        // viewer.
        QCOMPARE(opened, QStringList{QStringLiteral("https://example.org/x")});

        // The match is selected in the page. It is compared in lower case because the page may
        // capitalise the word.
        QVERIFY(viewer.findInPage(QStringLiteral("camera")));
        QCOMPARE(viewer.browser()->textCursor().selectedText().toLower(), QStringLiteral("camera"));
        QVERIFY(!viewer.findInPage(QStringLiteral("no such words anywhere")));
    }

    void helpTopicsOpensOneViewer()
    {
        MainWindow w(&engine);
        w.load();
        // Running the entry twice must leave a single viewer that shows the contents page.
        const int topic = w.menus()->tree().IndexOfKey(QStringLiteral("HelpTopic"));
        w.runMenuEntry(topic);
        w.runMenuEntry(topic);
        const QList<HelpViewer *> viewers = w.findChildren<HelpViewer *>();
        QCOMPARE(viewers.size(), 1);
        QVERIFY(viewers.first()->isVisible());
        QCOMPARE(QFileInfo(viewers.first()->browser()->source().toLocalFile()).fileName(), QStringLiteral("index.html"));
        viewers.first()->close();
    }
};

// Expands to a main() that creates a QApplication, which the widgets here need, and runs the
// private slots in order.
QTEST_MAIN(TestExtras)
#include "tst_extras.moc"
