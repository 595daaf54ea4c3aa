/*
 * Adapts PlayEngine to a VideoSurface: the engine's frame callback paints into the surface, and
 * the engine's target size follows the surface's device-pixel size before opening and on each
 * tick. Once the surface is gone, its QPointer turns null and frames are dropped.
 */
#include "platform/player/ui/ScreenPlayer.h"
#include "platform/player/ui/QtAudioOutput.h"
#include "platform/player/ui/VideoSurface.h"

ScreenPlayer::ScreenPlayer(VideoSurface *screen)
    : m_screen(screen), m_engine(std::make_unique<QtAudioOutput>(), [this](const PlayerFrame &frame) {
          if (m_screen)
              m_screen->showFrame(frame);
      })
{
}

void ScreenPlayer::OpenAndPlay(const QString &path)
{
    // A file that cannot be opened leaves the area blank.
    if (m_screen)
        m_screen->clear();
    fitToScreen();
    m_engine.OpenAndPlay(path);
}

void ScreenPlayer::fitToScreen()
{
    if (m_screen) {
        const QSize size = m_screen->pixelSize();
        m_engine.setTargetSize(size.width(), size.height());
    }
}

void ScreenPlayer::Tick()
{
    fitToScreen();
    m_engine.Tick();
}
