#pragma once
#include <QString>

// A player the preview panel drives: the system media framework's and our own over the
// FFmpeg libraries stand behind the same members, so the panel's commands, and tests
// with stand-ins, treat them alike. Times are whole seconds; failures are silent (a file
// that cannot be opened plays nothing).
class PreviewPlayer {
public:
    enum PlayState { Other = 0, Playing = 1, Paused = 2 };

    virtual ~PreviewPlayer() = default;
    // Opens the file and starts playing it from the beginning.
    virtual void OpenAndPlay(const QString &path) = 0;
    // Pauses while playing, resumes while paused.
    virtual void TogglePause() = 0;
    virtual void Stop() = 0;
    // Closes the file and frees what the player holds for it.
    virtual void Close() = 0;
    virtual void Seek(int seconds) = 0;
    virtual int Length() const = 0;
    virtual int Position() const = 0;
    virtual int State() const = 0;
    // The player's periodic work on the owner's thread; some players need none.
    virtual void Tick() {}
};
