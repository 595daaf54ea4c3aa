/*
 * Shows the installed HTML help in a top-level window whose browser never follows links itself.
 * Every click goes to linkClicked, which sends help pages through showPage and anything else to
 * the desktop opener. showPage resolves a page name to a file through HelpPages and keeps an
 * anchor as the URL fragment. ShowHelp reuses a viewer already parented to the owner's top-level
 * window. WindowHelp, as an event filter, turns the help key into a ShowHelp call for the page of
 * the window it was pressed in.
 */
#include "platform/system/ui/HelpViewer.h"
#include "platform/system/HelpPages.h"
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(DesktopOpener open, QWidget *parent) : QWidget(parent, Qt::Window), m_open(std::move(open))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Tarvelo Help"));
    // With no opener given, outside links go straight to xdg-open and a failure is not reported to
    // the user.
    if (!m_open)
        m_open = [](const QString &target) { OpenWithShell(target); };
    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // The browser does not follow links on its own, so outside addresses never load inside it;
    // anchorClicked hands every link to linkClicked.
    m_browser->setOpenLinks(false);
    // Relative names in a page, such as images and linked pages, resolve against the help folders.
    m_browser->setSearchPaths(HelpPages::folders());
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::linkClicked);
    // The title follows the shown page's own title and falls back to the generic one for a page
    // without a title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvelo Help") : title);
    });

    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tlbrHelp"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *back = bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled; the browser's backwardAvailable and forwardAvailable
    // signals enable them once there is history.
    back->setEnabled(false);
    QAction *forward = bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")), QStringLiteral("Forward"));
    forward->setObjectName(QStringLiteral("cmdForward"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    QAction *contents = bar->addAction(QIcon::fromTheme(QStringLiteral("go-home")), QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("cmdContents"));
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, this, [this] { showPage(QString()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Find: ")));
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_find->setClearButtonEnabled(true);
    m_find->setMaximumWidth(220);
    bar->addWidget(m_find);
    QAction *findNext = bar->addAction(QIcon::fromTheme(QStringLiteral("go-down")), QStringLiteral("Next"));
    findNext->setObjectName(QStringLiteral("cmdFindNext"));
    findNext->setShortcut(QKeySequence::FindNext);
    QAction *findPrevious = bar->addAction(QIcon::fromTheme(QStringLiteral("go-up")), QStringLiteral("Previous"));
    findPrevious->setObjectName(QStringLiteral("cmdFindPrevious"));
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findInPage(m_find->text()); });
    connect(findNext, &QAction::triggered, this, [this] { findInPage(m_find->text()); });
    connect(findPrevious, &QAction::triggered, this, [this] { findInPage(m_find->text(), true); });
    // The Find shortcut is on the window rather than the toolbar, so it works anywhere in the
    // window; it moves focus to the search box with its text selected.
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    addAction(focusFind);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser, 1);
    resize(760, 560);
}

void HelpViewer::showPage(const QString &page)
{
    // A name may carry an anchor ("Options.html#events").
    const int hash = page.indexOf(QLatin1Char('#'));
    // Only the part before '#' names the page: "Options.html#events" looks up "Options.html" and
    // keeps "events" for the fragment below.
    const QString name = hash < 0 ? page : page.left(hash);
    const QString file = HelpPages::fileOfPage(name);
    if (file.isEmpty()) {
        // An unknown name shows an inline notice. The name is percent-decoded because it may come
        // from a link URL, and HTML-escaped so it shows as plain text.
        m_browser->setHtml(QStringLiteral("<h2>Help page not found</h2><p>The help page \"%1\" is not installed. "
                                          "Running <code>tarvelo --install</code> puts the help pages in place.</p>")
                               .arg(QUrl::fromPercentEncoding(name.toUtf8()).toHtmlEscaped()));
        setWindowTitle(QStringLiteral("Tarvelo Help"));
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    // With a fragment set, the browser scrolls to that anchor once the page has loaded.
    m_browser->setSource(url);
}

void HelpViewer::linkClicked(const QUrl &url)
{
    // Local files and scheme-less relative links are help pages. Only the file name of the path is
    // kept, so "sub/Page.html" is looked up as "Page.html".
    if (url.isLocalFile() || url.scheme().isEmpty()) {
        if (url.path().isEmpty() && url.hasFragment()) { // an anchor in the same page
            m_browser->scrollToAnchor(url.fragment());
            return;
        }
        QString page = QFileInfo(url.path()).fileName();
        if (url.hasFragment())
            page += QLatin1Char('#') + url.fragment();
        showPage(page);
        return;
    }
    // Every other scheme, such as http or mailto, goes to the desktop opener.
    m_open(url.toString());
}

bool HelpViewer::findInPage(const QString &text, bool backward)
{
    if (text.isEmpty())
        return false;
    // No flags means searching forward, without matching case.
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_browser->find(text, flags))
        return true;
    // Wrap around once.
    QTextCursor cursor = m_browser->textCursor();
    // With no match left in the search direction, the cursor jumps to the start (forward) or the
    // end (backward) and the search runs once more. A second miss means the page holds no match.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(cursor);
    return m_browser->find(text, flags);
}

HelpViewer *ShowHelp(QWidget *owner, const QString &page)
{
    // Without an owner the viewer gets no parent, so findChild cannot find it again and every such
    // call makes a new window.
    QWidget *top = owner ? owner->window() : nullptr;
    // Only a viewer that is a direct child of the top-level window is reused.
    HelpViewer *viewer = top ? top->findChild<HelpViewer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer) {
        viewer = new HelpViewer({}, top);
        // A closed viewer is deleted, so the next call builds a fresh one.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    viewer->showPage(page);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

bool WindowHelp::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only presses of the help key are handled. A press inside the help window itself is passed
    // on, so help does not reopen over itself.
    if (event->type() != QEvent::KeyPress || !widget || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::HelpContents)
        || qobject_cast<HelpViewer *>(widget->window()))
        return false;
    // A dialog without a page of its own (a question, a file dialog) takes the page of the
    // window it belongs to.
    QString page;
    // Climbs from the widget's window through the windows of its parents until one has a page.
    // When none has one, page stays empty and ShowHelp shows the contents.
    for (QWidget *window = widget->window(); window && page.isEmpty();
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        page = HelpPages::pageOfWindow(window->objectName());
    ShowHelp(widget, page);
    // True consumes the key press, so the focused widget does not also act on it.
    return true;
}
