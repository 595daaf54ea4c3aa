#pragma once
#include "platform/player/PreviewPlayer.h"
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

// The system media framework's player (Qt Multimedia) playing into its own video widget,
// which the owner places over its video area.
class MoviePlayer final : public PreviewPlayer {
public:
    explicit MoviePlayer(QWidget *parent);
    ~MoviePlayer() override;

    QVideoWidget *videoWidget() const { return m_video; }

    void OpenAndPlay(const QString &path) override;
    void TogglePause() override;
    void Stop() override;
    void Close() override;
    void Seek(int seconds) override;
    int Length() const override;
    int Position() const override;
    int State() const override;

private:
    QVideoWidget *m_video;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
};
