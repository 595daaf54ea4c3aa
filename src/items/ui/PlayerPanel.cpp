/*
 * Builds the right-hand panel and wires it to a PreviewPlayback that drives the players. The video
 * area is a stacked layout holding the drawing surface and, when the panel makes its own players,
 * the system player's video widget; the playback's screenChosen signal picks which one shows.
 * Toolbar presses pass each action's object name to the playback, the slider sends seeks to it,
 * and its readoutChanged signal refreshes the slider and labels. The information grid is refilled
 * from the selected grid row when the current row changes or rows are removed from the list model.
 * The destructor deletes the playback before the widgets it draws into.
 */
#include "items/ui/PlayerPanel.h"
#include "items/FileInfoRows.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "platform/player/ui/MoviePlayer.h"
#include "platform/player/ui/PlayerWindow.h"
#include "platform/player/ui/ScreenPlayer.h"
#include "platform/player/ui/SeekSlider.h"
#include "platform/player/ui/VideoSurface.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
constexpr int kVideoHeight = 2415 / 15; // the player control's design height
}

PlayerPanel::PlayerPanel(ItemsGrid *grid, const AppOptions &options, QWidget *parent, PreviewPlayback::Players players)
    : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("PlayerPanel"));
    m_playerPart = new QWidget(this);
    auto *videoHost = new QWidget(m_playerPart);
    // The design height when there is room; a short window shrinks the picture rather
    // than hiding the read-out and buttons under it.
    videoHost->setMinimumHeight(kVideoHeight / 2);
    // 2415 / 15 is 161, so the video host is at most 161 pixels high and at least 80 (161 / 2 in
    // integer division).
    videoHost->setMaximumHeight(kVideoHeight);
    videoHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_area = new QStackedLayout(videoHost);
    m_screen = new VideoSurface(videoHost);
    m_screen->setObjectName(QStringLiteral("picScreen"));
    m_area->addWidget(m_screen);
    // The panel makes its own players only when the caller passed neither a movie player nor an
    // engine factory; otherwise the given Players are used as they are and m_movie stays empty.
    if (!players.movie && !players.makeEngine) {
        m_movie = std::make_unique<MoviePlayer>(videoHost);
        m_area->addWidget(m_movie->videoWidget());
        players.movie = m_movie.get();
        // The factory captures the surface pointer rather than this, so each engine it makes draws
        // into picScreen.
        players.makeEngine = [screen = m_screen] { return std::make_unique<ScreenPlayer>(screen); };
        // Passes the panel's top-level window along with the path.
        players.openExternal = [this](const QString &path) { PlayExternal(path, window()); };
    }

    m_slider = new SeekSlider(m_playerPart);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    m_lblPos = new QLabel(m_playerPart);
    m_lblPos->setObjectName(QStringLiteral("lblPos"));
    auto *slash = new QLabel(QStringLiteral("/"), m_playerPart);
    m_lblTotal = new QLabel(m_playerPart);
    m_lblTotal->setObjectName(QStringLiteral("lblTotal"));
    m_buttons = new QToolBar(m_playerPart);
    m_buttons->setObjectName(QStringLiteral("tlbrPlayButtons"));
    m_buttons->setIconSize(QSize(24, 24));
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop,
                                               QStyle::SP_TitleBarNormalButton};
    const char *keys[] = {"Play", "Pause", "Stop", "External Player"};
    // Four actions are built from the two parallel arrays, with a separator before the fourth;
    // each action's object name is the key string the playback receives when it is pressed.
    for (int i = 0; i < 4; ++i) {
        if (i == 3)
            m_buttons->addSeparator();
        const QString key = QLatin1String(keys[i]);
        QAction *action = m_buttons->addAction(style()->standardIcon(pictures[i]), key);
        action->setObjectName(key);
        action->setToolTip(key);
    }

    // The read-out beside the slider, so the buttons have a row of their own.
    auto *readout = new QHBoxLayout;
    readout->setContentsMargins(0, 0, 0, 0);
    readout->addWidget(m_slider, 1);
    readout->addWidget(m_lblPos);
    readout->addWidget(slash);
    readout->addWidget(m_lblTotal);
    auto *playerLayout = new QVBoxLayout(m_playerPart);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->setSpacing(2);
    playerLayout->addWidget(videoHost);
    playerLayout->addLayout(readout);
    playerLayout->addWidget(m_buttons);

    m_info = new QTableWidget(0, 2, this);
    m_info->setObjectName(QStringLiteral("cGridInfo"));
    m_info->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_info->horizontalHeaderItem(0)->setData(Qt::UserRole, QStringLiteral("Name"));
    m_info->setColumnWidth(0, 100);
    m_info->horizontalHeader()->setStretchLastSection(true);
    m_info->verticalHeader()->hide();
    // The grid only displays: it cannot be edited, selected or focused.
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info->setSelectionMode(QAbstractItemView::NoSelection);
    m_info->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // The player part and the information grid share the panel's height 3 to 2.
    layout->addWidget(m_playerPart, 3);
    layout->addWidget(m_info, 2);

    ItemsList *items = grid->list();
    // The playback reads the selected row by calling this lambda whenever it needs it, so it
    // follows the grid's current selection.
    m_playback = new PreviewPlayback(options, items, [grid] { return grid->selectedRow(); }, std::move(players), this);
    // The playback is the connection's context, so this connection ends when the playback is
    // deleted in the destructor.
    connect(m_buttons, &QToolBar::actionTriggered, m_playback,
            [this](QAction *action) { m_playback->pressPlayerButton(action->objectName()); });
    connect(m_playback, &PreviewPlayback::readoutChanged, this, &PlayerPanel::showReadout);
    // Mode 1 shows the system player's video widget only if the panel owns one; any other mode, or
    // a panel without its own player, shows the drawing surface.
    connect(m_playback, &PreviewPlayback::screenChosen, this, [this](int mode) {
        if (mode == 1 && m_movie)
            m_area->setCurrentWidget(m_movie->videoWidget());
        else
            m_area->setCurrentWidget(m_screen);
    });
    connect(m_slider, &SeekSlider::seekRequested, m_playback, &PreviewPlayback::seekTo);
    // false: while a wait cursor is set, a selection change leaves the grid empty instead of
    // refilling it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { GetFileInfoToGridInfo(false); });
    connect(items->model(), &QAbstractItemModel::rowsRemoved, this, [this] { GetFileInfoToGridInfo(false); });
    // Fills the slider and labels once before the first readoutChanged arrives.
    showReadout();
}

PlayerPanel::~PlayerPanel()
{
    // The players stop before the areas they draw into go.
    delete m_playback;
    m_playback = nullptr;
}

void PlayerPanel::showReadout()
{
    m_slider->showPosition(m_playback->sliderMaximum(), m_playback->sliderValue());
    m_lblPos->setText(m_playback->lblPos());
    m_lblTotal->setText(m_playback->lblTotal());
}

void PlayerPanel::setPlayerVisible(bool visible) { m_playerPart->setVisible(visible); }

void PlayerPanel::GetFileInfoToGridInfo(bool evenIfPlaying)
{
    ItemsList *items = m_grid->list();
    const int row = m_grid->selectedRow();
    // A missing selection (a negative row) or a row past the list's end is invalid.
    const bool valid = row >= 0 && row < items->rowCount();
    // An 11-row grid already shows this item when its last value is the 1-based row number and its
    // first value is the item name; for row 4 that value is "5". Nothing is redone then.
    if (valid && m_info->rowCount() == 11) {
        const QTableWidgetItem *number = m_info->item(10, 1);
        const QTableWidgetItem *name = m_info->item(0, 1);
        if (number && name && number->text() == QString::number(row + 1) && name->text() == items->row(row).ItemName)
            return;
    }
    // Cleared before the early return below, so a stale item's information never stays on screen.
    m_info->setRowCount(0);
    const QCursor *busy = QApplication::overrideCursor();
    // A wait cursor set elsewhere means other work is in hand; unless evenIfPlaying is set, the
    // grid then stays empty, as it does for an invalid row.
    if (!valid || (busy && busy->shape() == Qt::WaitCursor && !evenIfPlaying))
        return;
    // Set here and restored after the fill, as a pair, so the override-cursor stack is left as it
    // was found.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_info->setUpdatesEnabled(false);
    // FileInfoGridRows gives (property, value) pairs for the item and its 1-based number; the grid
    // gets one row per pair.
    const auto rows = FileInfoGridRows(items->row(row), row + 1);
    m_info->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_info->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        m_info->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
    m_info->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}
