#pragma once
#include "items/PreviewPlayback.h"
#include <QWidget>
#include <memory>

struct AppOptions;
class ItemsGrid;
class QLabel;
class SeekSlider;
class QStackedLayout;
class QTableWidget;
class QToolBar;
class VideoSurface;

// The main window's right-hand panel (PicControl): the video area with its slider,
// read-out and player buttons, and the file-information grid of the selected item.
class PlayerPanel : public QWidget {
    Q_OBJECT
public:
    // players: left empty, the panel makes the real ones (the system framework's player
    // over the video area, our own drawing into it, the separate player window).
    PlayerPanel(ItemsGrid *grid, const AppOptions &options, QWidget *parent = nullptr,
                PreviewPlayback::Players players = {});
    ~PlayerPanel() override;

    PreviewPlayback *playback() const { return m_playback; }
    VideoSurface *picScreen() const { return m_screen; }
    QTableWidget *infoGrid() const { return m_info; }

    // Refills the information grid for the selected item; not when it shows that item
    // already, and not while the window is busy unless evenIfPlaying.
    void GetFileInfoToGridInfo(bool evenIfPlaying);
    // Shows or hides the player part; the information grid takes the room.
    void setPlayerVisible(bool visible);

private:
    void showReadout();

    ItemsGrid *m_grid;
    std::unique_ptr<class MoviePlayer> m_movie;
    QWidget *m_playerPart;
    QStackedLayout *m_area;
    VideoSurface *m_screen;
    SeekSlider *m_slider;
    QLabel *m_lblPos, *m_lblTotal;
    QToolBar *m_buttons;
    QTableWidget *m_info;
    PreviewPlayback *m_playback;
};
