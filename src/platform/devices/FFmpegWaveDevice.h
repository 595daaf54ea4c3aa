#pragma once
#include "platform/devices/CaptureDevices.h"
#include "platform/devices/WaveDevice.h"
#include "support/Worker.h"
#include <atomic>
#include <memory>

// Records a sound input into a PCM wave file and plays wave files back, on worker
// threads, through libavdevice (PulseAudio, else ALSA). The "Test tone" records a
// generated tone and plays into silence at the real pace.
class FFmpegWaveDevice : public WaveDevice {
    Q_OBJECT
public:
    explicit FFmpegWaveDevice(QList<CaptureDevice> devices = soundDevices(), QObject *parent = nullptr);
    ~FFmpegWaveDevice() override;

    int DeviceCount() const override { return int(m_devices.size()); }
    bool DeviceCaps(int index, DeviceCapsRecord &caps) const override;
    void MeterIn(bool on) override { m_meter = on; }
    int RecordStart(int device, const QString &path, const WaveFormat &format) override;
    void RecordStop() override;
    void RecordPause() override { m_recordPaused = true; }
    void RecordUnPause() override { m_recordPaused = false; }
    bool RecordPaused() const override { return m_recording && m_recordPaused; }
    bool IsRecording() const override { return m_recording; }
    bool IsPlaying() const override { return m_playing; }
    bool WaveFileInfo(const QString &path, ::WaveFileInfo &info) const override;
    int PlayFile(const QString &path, int device) override;
    int StopPlaying() override;
    void PausePlaying() override { m_playPaused = true; }
    void ResumePlaying() override { m_playPaused = false; }
    int PlayPercent() const override;
    int PlayPositionSeconds() const override;
    void CloseDevices() override;

private:
    QList<CaptureDevice> m_devices;
    std::atomic<bool> m_meter{false};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_recordPaused{false};
    // Levels still on their way when a recording was stopped are not shown for the next.
    quint64 m_recordSerial = 0;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_playPaused{false};
    std::atomic<qint64> m_playedBytes{0};
    qint64 m_playTotalBytes = 0;
    quint32 m_playBytesPerSec = 1;
    Worker m_recorder{this};
    Worker m_player{this};
};
