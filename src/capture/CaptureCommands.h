#pragma once
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include "platform/devices/WaveFile.h"
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QCommandLineParser;
class QCoreApplication;
class QObject;

// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT), caught by the caller from the
// first moment of the command: the layer that catches them sits above this one.
struct StopSignals {
    // The first signal received so far, 0 when none.
    std::function<int()> received;
    // Calls stop on the event loop with the first signal, while context lives.
    std::function<void(QObject *context, std::function<void(int)> stop)> onFirst;
};

// "tarvelo record ..." and "tarvelo capture ...": the recorder and the camera capture
// without windows, through the same devices. The command line reads the words, the
// common ones and these commands' own; plan checks them and the destination, run records.
// argv holds the words as typed, so a file name the system's encoding cannot read is
// refused rather than written under another name. plan gives the status to end with when
// the command ends there: 0 after --list-devices, 2 for a command that cannot start
// (nothing is touched then). run gives 0 when the file was written, 1 when recording
// failed, 128 + n when signal n stopped the recording; what was recorded until then is a
// finished file, kept.
class SoundRecordingCommand {
public:
    static QList<QCommandLineOption> options();
    std::optional<int> plan(const QCommandLineParser &words, char **argv);
    int run(QCoreApplication &app, const StopSignals &stop);

private:
    QList<CaptureDevice> m_devices = soundDevices();
    FFmpegWaveDevice m_wave{m_devices};
    int m_device = -1;
    WaveFormat m_format;
    int m_seconds = 0;
    QString m_file;
    bool m_overwrite = false;
};

class CameraCaptureCommand {
public:
    static QList<QCommandLineOption> options();
    std::optional<int> plan(const QCommandLineParser &words, char **argv);
    int run(QCoreApplication &app, const StopSignals &stop);

private:
    FFmpegCameraDevice m_camera;
    int m_device = -1;
    bool m_audio = true;
    int m_seconds = 0;
    QString m_file;
    bool m_overwrite = false;
};
