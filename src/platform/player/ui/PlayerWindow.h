#pragma once
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class SeekSlider;
class QToolButton;
class ScreenPlayer;
class VideoSurface;

// A separate top-level player window of our own: the picture, play/pause, a seek slider
// and the position and length. Keys: Space plays or pauses, Left and Right step back and
// forward five seconds, Escape closes. It plays through our own player, so it plays
// exactly what the converter reads. Closing the window stops and frees everything.
class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWindow(QWidget *parent = nullptr);
    ~PlayerWindow() override;

    void play(const QString &path);
    ScreenPlayer &player() { return *m_player; }
    VideoSurface *screen() const { return m_screen; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tick();
    void togglePlay();
    void seekBy(double seconds);
    void showReadout();

    VideoSurface *m_screen;
    QToolButton *m_playButton;
    SeekSlider *m_slider;
    QLabel *m_readout;
    std::unique_ptr<ScreenPlayer> m_player;
    QTimer m_timer;
    QString m_path;
};

// Opens a file, given as the player component receives it (in double quotes or not), in
// a new player window that deletes itself when closed.
PlayerWindow *PlayExternal(const QString &quotedPath, QWidget *parent = nullptr);
