#pragma once
#include <QString>

// Plays a sound file and returns at once; a missing or unreadable file plays nothing.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void playAsync(const QString &file) = 0;
    // Silences a sound still playing.
    virtual void stop() = 0;
};
