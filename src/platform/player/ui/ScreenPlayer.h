#pragma once
#include "platform/player/PlayEngine.h"
#include <QPointer>

class VideoSurface;

// Our own player drawing into a video area, with sound on the default device: pictures
// are made for the area's size as it is at each tick.
class ScreenPlayer final : public PreviewPlayer {
public:
    explicit ScreenPlayer(VideoSurface *screen);

    void OpenAndPlay(const QString &path) override;
    void TogglePause() override { m_engine.TogglePause(); }
    void Stop() override { m_engine.Stop(); }
    void Close() override { m_engine.Close(); }
    void Seek(int seconds) override { m_engine.Seek(seconds); }
    int Length() const override { return m_engine.Length(); }
    int Position() const override { return m_engine.Position(); }
    int State() const override { return m_engine.State(); }
    void Tick() override;

    PlayEngine &engine() { return m_engine; }

private:
    void fitToScreen();

    QPointer<VideoSurface> m_screen;
    PlayEngine m_engine;
};
