#pragma once
#include "platform/devices/WaveFile.h"
#include <QObject>

// The wave recorder and player the audio recorder window drives. Device indexes are
// positions in the list DeviceCaps describes; results are 0 or an error code that
// ErrorText explains.
class WaveDevice : public QObject {
    Q_OBJECT
public:
    struct DeviceCapsRecord {
        QString name;
        int channels = 0; // the most the device records
    };
    enum Error { NoError = 0, BadDevice = 1, CannotOpenDevice = 2, CannotWriteFile = 3, NotAWaveFile = 4,
                 CannotOpenOutput = 5, Busy = 6 };

    using QObject::QObject;
    virtual int DeviceCount() const = 0;
    virtual bool DeviceCaps(int index, DeviceCapsRecord &caps) const = 0;
    // While on, InputLevel follows the recording.
    virtual void MeterIn(bool on) = 0;
    virtual int RecordStart(int device, const QString &path, const WaveFormat &format) = 0;
    virtual void RecordStop() = 0;
    virtual void RecordPause() = 0;
    virtual void RecordUnPause() = 0;
    virtual bool RecordPaused() const = 0;
    virtual bool IsRecording() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool WaveFileInfo(const QString &path, ::WaveFileInfo &info) const = 0;
    virtual int PlayFile(const QString &path, int device) = 0;
    virtual int StopPlaying() = 0;
    virtual void PausePlaying() = 0;
    virtual void ResumePlaying() = 0;
    virtual int PlayPercent() const = 0;
    virtual int PlayPositionSeconds() const = 0;
    virtual void CloseDevices() = 0;
    static QString ErrorText(int code);

signals:
    void InputLevel(int level); // 0 to 120
    void DonePlay();
    void DoneRecord();
};
