#pragma once
#include "platform/system/SoundPlayer.h"
#include <QObject>

class QSoundEffect;

// Sound playback through Qt Multimedia; the last sound keeps playing while the caller
// goes on, and a new one replaces it.
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject *parent = nullptr);
    void playAsync(const QString &file) override;
    void stop() override;

private:
    QSoundEffect *m_effect = nullptr;
};
