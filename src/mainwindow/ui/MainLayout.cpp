/*
 * Builds and places the main window's client area. The constructor creates the title frames, the
 * tree pane, the splitter strip, the items grid, the empty-list message, the player panel and the
 * hosts that other parts fill, then wires the list model and tree signals to the status bar and
 * the message. Every placement goes through relayout, which feeds layoutInput to computeLayout and
 * converts the returned twips rectangles to pixels; resizes, host heights and splitter drops all
 * call it. Dropped or chosen files go to AddVideoFilesToList with the engine and the tag options.
 */
#include "mainwindow/ui/MainLayout.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "items/AddFiles.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "items/ui/AddingWindow.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/ItemsListTree.h"
#include "items/ui/PlayerPanel.h"
#include "mainwindow/ui/EmptyListMessage.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "support/ui/Dialogs.h"
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// Integer division, so any remainder below one pixel is dropped; every twips value of the layout
// is converted here.
int px(int twips) { return twips / TwipsPerPixel; }
QRect toPixels(const TwipsRect &r) { return QRect(px(r.left), px(r.top), px(r.width), px(r.height)); }

// An empty frame named for styling and findChild lookups; the caller gives it content and
// geometry.
QFrame *panel(const char *name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// A file that is missing or fails to load leaves the widget's look as it was; otherwise the
// picture becomes the tiled window brush, and autoFill makes Qt paint it.
void setBackgroundPicture(QWidget *w, const QString &file)
{
    const QPixmap pic(file);
    if (pic.isNull())
        return;
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(pic));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Fixed height of the tree toolbar, used in place of the height the rule returns for it.
constexpr int kTreeToolbarTwips = 420;
// Fixed size of the empty-list message; the width also goes to the rule as messageWidth, which
// returns messageLeft.
constexpr int kMessageWidthTwips = 4500;
constexpr int kMessageHeightTwips = 1500;
}

MainLayout::MainLayout(ItemsList *list, MainStatusBar *statusBar, const AppOptions &options,
                       const FeatureFlags &features, VideoEngine *engine, QWidget *parent)
    : QWidget(parent), m_list(list), m_status(statusBar), m_options(options), m_features(features), m_engine(engine)
{
    setObjectName(QStringLiteral("MainLayout"));
    m_toolbarHost = new QWidget(this);
    m_toolbarHost->setObjectName(QStringLiteral("cToolbarHost1"));
    m_titleProject = panel("picTitleProject", this);
    auto *projectCaption = new QLabel(QStringLiteral("Items Lists"), m_titleProject);
    projectCaption->setObjectName(QStringLiteral("lblTitleProject"));
    (new QVBoxLayout(m_titleProject))->addWidget(projectCaption);
    m_titleProject->layout()->setContentsMargins(6, 0, 6, 0);
    m_title = panel("picTitle", this);
    m_lblListName = new QLabel(m_title);
    m_lblListName->setObjectName(QStringLiteral("lblListName"));
    (new QVBoxLayout(m_title))->addWidget(m_lblListName);
    m_title->layout()->setContentsMargins(6, 0, 6, 0);
    m_tree = new ItemsListTree(list, this);
    m_treeToolbar = new QWidget(this);
    m_treeToolbar->setObjectName(QStringLiteral("froTreeControl"));
    m_resizer = panel("picResizer", this);
    m_resizer->setCursor(Qt::SplitHCursor);
    // The filter catches the mouse release on the strip to move the split; see eventFilter.
    m_resizer->installEventFilter(this);
    m_grid = new ItemsGrid(list, GridLook::of(options), this);
    m_emptyMsg = new EmptyListMessage(this);
    m_picControl = panel("PicControl", this);
    m_playerPanel = new PlayerPanel(m_grid, options, m_picControl);
    (new QVBoxLayout(m_picControl))->addWidget(m_playerPanel);
    m_picControl->layout()->setContentsMargins(0, 0, 0, 0);
    m_bottom = panel("picButtom", this);

    connect(m_grid, &ItemsGrid::filesDropped, this, &MainLayout::addDroppedFiles);
    connect(m_emptyMsg, &EmptyListMessage::filesDropped, this, &MainLayout::addDroppedFiles);
    ItemsModel *model = list->model();
    // Inserting and removing rows change both the emptiness and the count and total shown, so both
    // are refreshed; the two signals share one signature, which lets one loop connect them.
    for (auto signal : {&ItemsModel::rowsInserted, &ItemsModel::rowsRemoved})
        connect(model, signal, this, [this] {
            updateEmptyMessage();
            DisplayGridInfoStatusBar();
        });
    connect(model, &ItemsModel::modelReset, this, [this] {
        updateEmptyMessage();
        DisplayGridInfoStatusBar();
    });
    // Edited rows can change the total length but not the row count, so the empty message is left
    // alone.
    connect(model, &ItemsModel::dataChanged, this, [this] { DisplayGridInfoStatusBar(); });
    // Save failures land in panel 3, the message panel.
    connect(list, &ItemsList::saveFailed, this, [this](const QString &path) {
        m_status->setPanelText(3, QStringLiteral("Cannot save the list ") + path + QLatin1Char('.'));
    });

    connect(m_tree, &ItemsListTree::listTitleChanged, m_lblListName, &QLabel::setText);
    // Each load resets and shows the progress bar; loadFinished hides it again.
    connect(m_tree, &ItemsListTree::loadStarted, this, [this] {
        m_status->prgStatus()->setValue(0);
        m_status->prgStatus()->show();
    });
    // The maximum is set on every step along with the value, so the bar follows whatever total the
    // tree reports.
    connect(m_tree, &ItemsListTree::loadProgress, this, [this](int maximum, int value) {
        m_status->prgStatus()->setMaximum(maximum);
        m_status->prgStatus()->setValue(value);
    });
    // hasRows picks the hint for the next time the list is empty; a loaded list also gets its
    // first row selected at the type column before the player panel is refreshed.
    connect(m_tree, &ItemsListTree::loadFinished, this, [this](bool hasRows) {
        if (hasRows) {
            m_emptyMsg->setHint(QStringLiteral("Add or Drag and Drop files to here."));
            m_grid->selectCell(0, COL_TYPE);
        } else {
            m_emptyMsg->setHint(QStringLiteral("Add or Drag and Drop audio items to here."));
        }
        updateEmptyMessage();
        DisplayGridInfoStatusBar();
        m_playerPanel->GetFileInfoToGridInfo(true);
        m_status->prgStatus()->hide();
    });

    // Starting texts of the three panels, replaced by DisplayGridInfoStatusBar once rows change.
    m_status->setPanelText(1, QStringLiteral("0 Items."));
    m_status->setPanelText(2, QStringLiteral("Total Time Length: 00:00:00"));
    m_status->setPanelText(3, QStringLiteral("Ready."));
    applyColours();
}

// Both setters store twips and relayout at once, so the hosts take their new height without
// waiting for a resize.
void MainLayout::setToolbarHostHeight(int twips)
{
    m_toolbarHostTwips = twips;
    relayout();
}

void MainLayout::setBottomPanelHeight(int twips)
{
    m_bottomTwips = twips;
    relayout();
}

// Collects everything computeLayout depends on; pixel sizes are multiplied by TwipsPerPixel so the
// rule works in twips throughout.
LayoutInput MainLayout::layoutInput() const
{
    LayoutInput in;
    // The window's size as it is stored and restored (its client area with the menu and
    // status bars); the rule's margins leave room for what frames it.
    const QSize outer = window()->size();
    in.W = outer.width() * TwipsPerPixel;
    in.H = outer.height() * TwipsPerPixel;
    in.Ht = m_toolbarHostTwips;
    in.Hb = m_bottomTwips;
    // Without a status bar a height of 375 twips is assumed.
    in.Hs = m_status ? m_status->height() * TwipsPerPixel : 375;
    in.listTitle = FeatureFlags::on(m_features.ListTitle);
    in.displayTitle = m_options.DisplayTitle;
    in.displayPlayer = m_options.DisplayPlayer;
    in.treeWidth = m_treeWidthTwips;
    in.messageWidth = kMessageWidthTwips;
    in.gridHasRows = m_list->rowCount() > 0;
    return in;
}

// The toolbar host is not placed by the rule: it spans the full width at the top with its stored
// height.
void MainLayout::relayout()
{
    const LayoutResult r = ::computeLayout(layoutInput());
    m_toolbarHost->setGeometry(0, 0, width(), px(m_toolbarHostTwips));
    // Tree, splitter strip and tree toolbar appear and vanish together; the project title needs
    // both the tree and the titles to be visible.
    m_tree->setVisible(r.treeVisible);
    m_resizer->setVisible(r.treeVisible);
    m_treeToolbar->setVisible(r.treeVisible);
    m_titleProject->setVisible(r.treeVisible && r.titlesVisible);
    m_title->setVisible(r.titlesVisible);
    m_title->setGeometry(toPixels(r.title));
    m_titleProject->setGeometry(toPixels(r.titleProject));
    m_tree->setGeometry(toPixels(r.tree));
    m_resizer->setGeometry(toPixels(r.splitter));
    // The rule's tree-toolbar rectangle gives position and width, but its height is replaced by
    // kTreeToolbarTwips.
    TwipsRect frame = r.treeToolbar;
    frame.height = kTreeToolbarTwips;
    m_treeToolbar->setGeometry(toPixels(frame));
    m_grid->setGeometry(toPixels(r.grid));
    m_picControl->setGeometry(toPixels(r.picControl));
    m_playerPanel->setPlayerVisible(m_options.DisplayPlayer);
    m_bottom->setGeometry(toPixels(r.bottom));
    m_controlHostWidthTwips = r.controlHostWidth;
    // The message sits 40 pixels below the grid's top, at the rule's left edge, with a fixed size.
    m_emptyMsg->setGeometry(px(r.messageLeft), px(r.grid.top) + 40, px(kMessageWidthTwips), px(kMessageHeightTwips));
    // Visibility changes only when the rule reports a change, so otherwise the choice made by
    // updateEmptyMessage stands; raise keeps the message above the grid it overlaps.
    if (r.messageVisibilityChanges)
        m_emptyMsg->setVisible(r.messageVisible);
    m_emptyMsg->raise();
    // When the bottom panel holds a cControlHost child, that child's width follows the rule and
    // its height stays.
    if (QWidget *host = m_bottom->findChild<QWidget *>(QStringLiteral("cControlHost")))
        host->resize(px(r.controlHostWidth), host->height());
}

void MainLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The message shows only when the list has no rows and the window's height in twips reaches 6000;
// otherwise it is hidden, even over an empty list.
void MainLayout::updateEmptyMessage()
{
    const bool empty = m_list->rowCount() == 0;
    m_emptyMsg->setVisible(empty && window()->height() * TwipsPerPixel >= 6000);
    if (empty)
        m_emptyMsg->raise();
}

void MainLayout::SetAppView()
{
    const AppIdentity &id = appIdentity();
    // BackColor is a number held as text; QString::toInt gives 0 for text that is not a number.
    if (!id.BackColor.isEmpty()) {
        const QColor back = colorFromNumber(id.BackColor.toInt());
        for (QWidget *w : {static_cast<QWidget *>(window()), static_cast<QWidget *>(this), static_cast<QWidget *>(m_resizer),
                           static_cast<QWidget *>(m_bottom), static_cast<QWidget *>(m_picControl), m_toolbarHost, m_treeToolbar})
            SetBackground(w, back);
    }
    // Picture names are relative to the View folder under the application's home.
    const QString view = AppPaths::home() + QStringLiteral("View/");
    if (!id.BackgroundPicture.isEmpty()) {
        setBackgroundPicture(this, view + id.BackgroundPicture);
        setBackgroundPicture(m_resizer, view + id.BackgroundPicture);
    }
    if (!id.BottomPanelPicture.isEmpty())
        setBackgroundPicture(m_bottom, view + id.BottomPanelPicture);
    if (!id.TitlePicture.isEmpty()) {
        setBackgroundPicture(m_title, view + id.TitlePicture);
        setBackgroundPicture(m_titleProject, view + id.TitlePicture);
    }
    if (!id.ToolbarPicture.isEmpty())
        setBackgroundPicture(m_toolbarHost, view + id.ToolbarPicture);
    // The sizes are in twips; a zero or negative option falls back to 14205 by 7935 before the
    // conversion to pixels.
    const int w = m_options.WindowWidth > 0 ? m_options.WindowWidth : 14205;
    const int h = m_options.WindowHeight > 0 ? m_options.WindowHeight : 7935;
    window()->resize(px(w), px(h));
}

// Title frames take AppColor as their background, their labels take AppFontColor, and the grid
// gets a look rebuilt from the same options.
void MainLayout::applyColours()
{
    const AppOptions &o = m_options;
    const QColor app = colorFromNumber(o.AppColor);
    for (QFrame *f : {m_title, m_titleProject})
        SetBackground(f, app);
    previewTitleText(o.AppFontColor);
    m_grid->setLook(GridLook::of(o));
}

// Changes only the labels' palettes and stores nothing, so a later applyColours sets AppFontColor
// again.
void MainLayout::previewTitleText(int colour)
{
    for (QFrame *f : {m_title, m_titleProject})
        for (QLabel *l : f->findChildren<QLabel *>()) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, colorFromNumber(colour));
            l->setPalette(pal);
        }
}

// The returned function captures this, so it must not run after the layout is destroyed; a failed
// open writes CannotOpenText into panel 3.
DesktopOpener MainLayout::desktopOpener()
{
    return [this](const QString &target) {
        if (!OpenWithShell(target))
            m_status->setPanelText(3, CannotOpenText(target));
    };
}

// Panel 1 gets the row count followed by " Items." and panel 2 the list's total time text.
void MainLayout::DisplayGridInfoStatusBar()
{
    m_status->setPanelText(1, QString::number(m_list->rowCount()) + QStringLiteral(" Items."));
    m_status->setPanelText(2, QStringLiteral("Total Time Length: ") + m_list->TotalTimeText());
}

void MainLayout::addDroppedFiles(const QStringList &paths)
{
    // Every path goes to the adding, which names those it cannot take.
    if (!paths.isEmpty())
        addFiles(paths);
}

// The adding receives the probing engine, the tag options and the app colour, along with the grid
// and the window.
void MainLayout::addFiles(const QStringList &files)
{
    const AddingSetup setup{m_engine, ItemTags{m_options.TagTitle, m_options.TagAuth, m_options.TagComment},
                            m_options.AppColor};
    AddVideoFilesToList(files, m_grid, window(), setup);
}

// The message stays hidden while the dialog is open, and the window's top-most state is dropped
// first; a cancel only brings the message back.
void MainLayout::AddFromLocal()
{
    m_emptyMsg->hide();
    SetTopMost(window(), false);
    FileDialogSettings settings;
    settings.Filter = SupportedInputFilterPairs();
    settings.Title = QStringLiteral("Add all supported media files");
    const FileDialogResult result = ShowOpenFileDialog(window(), settings);
    if (result.Cancelled) {
        updateEmptyMessage();
        return;
    }
    QStringList paths;
    // The folder, passed through WithSlash, prefixes each chosen name.
    const QString folder = WithSlash(result.Folder);
    for (const QString &name : result.Files)
        paths << folder + name;
    // An empty selection adds nothing but still refreshes the message.
    if (!paths.isEmpty())
        addFiles(paths);
    updateEmptyMessage();
}

// Only mouse releases on the splitter strip are handled; the position is mapped from the strip
// into this widget and converted to twips, and returning true keeps the strip from seeing the
// release.
bool MainLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_resizer && event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        splitterDropped(m_resizer->mapTo(this, me->position().toPoint()).x() * TwipsPerPixel);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Example with the tree 2535 twips wide: a drop at x = 2000 gives 2000 - 120 = 1880; a drop at x =
// 800, less than 1000 from the left, gives 1000; a drop at x = 3000, right of the tree, gives 3000
// - 180 = 2820. The max then lifts any smaller result, such as 930 from x = 1050, to 1000.
void MainLayout::splitterDropped(int x)
{
    // x is in this widget's twips; the tree pane starts at the left edge.
    const int treeLeft = 0;
    const int treeRight = treeLeft + m_treeWidthTwips;
    if (x < treeRight)
        m_treeWidthTwips = x - treeLeft < 1000 ? 1000 : x - 120;
    else
        m_treeWidthTwips = x - 180;
    m_treeWidthTwips = std::max(1000, m_treeWidthTwips);
    relayout();
}
