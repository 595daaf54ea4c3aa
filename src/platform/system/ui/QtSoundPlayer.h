#pragma once
#include "platform/system/SoundPlayer.h"
#include <QObject>

class QAudioOutput;
class QMediaPlayer;

// Sound playback through Qt Multimedia's media player, so any audio file the desktop's
// codecs read plays (MP3, Ogg, FLAC as well as WAV); the last sound keeps playing while
// the caller goes on, and a new one replaces it.
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject *parent = nullptr);
    void playAsync(const QString &file) override;
    void stop() override;

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};
