/*
 * A top-level window that plays a file through a ScreenPlayer drawing into its VideoSurface, with
 * a play/pause button, a SeekSlider and a position readout beneath. A precise 5 ms timer, started
 * by play, drives the player's Tick and refreshes the icon, slider and readout on each tick. The
 * timer stops on close or once the engine reports failure. Seeks from the slider and the arrow
 * keys go straight to the player's engine.
 */
#include "platform/player/ui/PlayerWindow.h"
#include "platform/player/ui/ScreenPlayer.h"
#include "platform/player/ui/SeekSlider.h"
#include "platform/player/ui/VideoSurface.h"
#include "settings/AppIdentity.h"
#include "support/TextHelpers.h"
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {
// The tick that feeds the sound device and shows each picture on time.
constexpr int kTickMs = 5;
// How far Left and Right move the position, in seconds.
constexpr double kStepSeconds = 5;
}

PlayerWindow::PlayerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_screen(new VideoSurface(this)), m_playButton(new QToolButton(this)),
      m_slider(new SeekSlider(this)), m_readout(new QLabel(this)),
      m_player(std::make_unique<ScreenPlayer>(m_screen))
{
    setObjectName(QStringLiteral("PlayerWindow"));
    m_screen->setObjectName(QStringLiteral("picScreen"));
    m_playButton->setObjectName(QStringLiteral("cmdPlayPause"));
    m_slider->setObjectName(QStringLiteral("sldPosition"));
    m_readout->setObjectName(QStringLiteral("lblPosition"));
    // The button and slider take no focus, so Space and the arrows reach this window's
    // keyPressEvent instead of pressing or moving the focused control.
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_playButton->setToolTip(QStringLiteral("Play / Pause (Space)"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_playButton);
    bar->addWidget(m_slider, 1);
    bar->addWidget(m_readout);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(m_screen, 1);
    bar->setContentsMargins(6, 0, 6, 0);
    layout->addLayout(bar);
    resize(640, 400);
    setFocusPolicy(Qt::StrongFocus);

    connect(m_playButton, &QToolButton::clicked, this, &PlayerWindow::togglePlay);
    // The slider's value is in whole seconds, the same scale showReadout gives it from Length and
    // Position.
    connect(m_slider, &SeekSlider::seekRequested, this, [this](int value) { m_player->engine().seekTo(value); });
    m_timer.setInterval(kTickMs);
    // A precise timer keeps the ticks close to 5 ms, which the picture and sound timing rely on.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlayerWindow::tick);
    showReadout();
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::play(const QString &path)
{
    m_path = path;
    setWindowTitle(FileNameOfPath(path) + QStringLiteral(" - ") + appIdentity().title());
    m_player->OpenAndPlay(path);
    // The timer starts only after the file is opened, so the first tick finds it open.
    m_timer.start();
    showReadout();
}

void PlayerWindow::tick()
{
    m_player->Tick();
    showReadout();
}

void PlayerWindow::showReadout()
{
    PlayEngine &engine = m_player->engine();
    const int state = engine.State();
    m_playButton->setIcon(style()->standardIcon(state == PreviewPlayer::Playing ? QStyle::SP_MediaPause
                                                                                 : QStyle::SP_MediaPlay));
    // On failure the timer stops so no more ticks run for an unplayable file; the slider keeps its
    // last position.
    if (engine.failed()) {
        m_readout->setText(QStringLiteral("Cannot play this file."));
        m_timer.stop();
        return;
    }
    const int length = engine.Length();
    m_slider->showPosition(length, engine.Position());
    m_readout->setText(SecondsToTimeText(engine.Position()) + QStringLiteral(" / ") + SecondsToTimeText(length));
}

void PlayerWindow::togglePlay()
{
    PlayEngine &engine = m_player->engine();
    // Other covers stopped and finished, where TogglePause would not restart playback, so the file
    // is opened anew.
    if (engine.State() == PreviewPlayer::Other) {
        // At the end (or after a stop) play starts again from the beginning.
        if (!m_path.isEmpty())
            play(m_path);
        return;
    }
    engine.TogglePause();
    showReadout();
}

void PlayerWindow::seekBy(double seconds)
{
    PlayEngine &engine = m_player->engine();
    // Steps from the engine's clock in fractional seconds rather than the whole-second Position,
    // so repeated presses do not lose the fraction.
    engine.seekTo(engine.clockSeconds() + seconds);
    showReadout();
}

void PlayerWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        togglePlay();
        break;
    case Qt::Key_Left:
        seekBy(-kStepSeconds);
        break;
    case Qt::Key_Right:
        seekBy(kStepSeconds);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PlayerWindow::closeEvent(QCloseEvent *event)
{
    m_timer.stop();
    // Frees the player's file; a window from PlayExternal is then deleted through
    // WA_DeleteOnClose.
    m_player->Close();
    QWidget::closeEvent(event);
}

PlayerWindow *PlayExternal(const QString &quotedPath, QWidget *parent)
{
    QString path = quotedPath;
    // Only a path wrapped in a pair of quotes loses them: "a b.mp4" in quotes becomes a b.mp4. The
    // size check keeps a lone quote from counting as both ends.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    auto *window = new PlayerWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Shown before play, so the video area is laid out when play reads its size for the first
    // pictures.
    window->show();
    window->play(path);
    return window;
}
