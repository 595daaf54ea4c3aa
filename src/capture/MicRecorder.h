#pragma once
#include "platform/devices/WaveFile.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class OutputFile;
class WaveDevice;

// What the audio recorder window does, apart from its controls. Failures of the wave
// component leave everything as it was and go to the trace only.
class MicRecorder {
public:
    MicRecorder(WaveDevice &wave, std::function<void(const QString &)> add);
    // A recording still running is finished and kept.
    ~MicRecorder();

    // The path is used as given; an existing file is replaced, once the recording is
    // finished (until then the wave component writes a temporary file beside it).
    void record(int device, const QString &path, const WaveFormat &format);
    void stopRecord();
    void pauseRecord();
    void unpauseRecord();
    // Starts playing; returns the length text to show, or an empty text when nothing
    // started (a missing file is reported to the user).
    QString play(const QString &path, int device);
    void stopPlay();
    // Position for the slider (0 to 100) and its label.
    int percent() const;
    QString positionText() const;
    bool add(const QString &path);
    void close();

private:
    void trace(int code) const;
    // Puts a recording that has ended in place.
    void keep();

    WaveDevice &m_wave;
    std::function<void(const QString &)> m_add;
    std::unique_ptr<OutputFile> m_output; // the recording being written
    QObject m_receiver;                   // ends the connections with this object

};
