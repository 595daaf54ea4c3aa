#pragma once
#include "platform/devices/CameraDevice.h"
#include "support/Worker.h"
#include <memory>
#include <mutex>

class CaptureRecording;

// Cameras through libavdevice (V4L2, or the lavfi test pattern). The camera is read
// on its own thread from Connect to Disconnect; every picture goes to the preview and,
// while capturing, to the AVI file, whose sound is read on a second thread.
class FFmpegCameraDevice : public CameraDevice {
    Q_OBJECT
public:
    explicit FFmpegCameraDevice(QList<CaptureDevice> cameras = cameraDevices(), QList<CaptureDevice> microphones = soundDevices(),
                     QObject *parent = nullptr);
    ~FFmpegCameraDevice() override;

    QStringList Drivers() const override;
    const QList<CaptureDevice> &cameras() const override { return m_cameras; }
    const QList<CaptureDevice> &microphones() const override { return m_microphones; }
    bool Connect(int driver) override;
    void Disconnect() override;
    bool IsConnected() const override { return m_reader.busy(); }
    const CaptureDevice *connectedCamera() const override;
    void SetCaptureFile(const QString &path) override { m_captureFile = path; }
    CaptureSettings &settings() override { return m_settings; }
    bool StartCapture(bool includeAudio, int limitSeconds = 0) override;
    void StopCapture() override;
    bool IsCapturing() const override;
    bool takePreview(QByteArray &pixels, int &width, int &height) override;

private:
    void readCamera(std::stop_token stop);
    void readSound(int device);
    void onSourceFailed(int code, const QString &text, bool cameraLost);

    QList<CaptureDevice> m_cameras;
    QList<CaptureDevice> m_microphones;
    CaptureSettings m_settings;
    QString m_captureFile;
    int m_connected = -1;
    int m_modeOf = -1; // the driver settings().mode belongs to
    // The camera's picture size as opened, for the encoder.
    int m_width = 0, m_height = 0, m_fps = 15;
    std::unique_ptr<class CameraInput> m_input;

    mutable std::mutex m_recordingLock;
    std::shared_ptr<CaptureRecording> m_recording;

    std::mutex m_previewLock;
    QByteArray m_preview;
    int m_previewWidth = 0, m_previewHeight = 0;
    bool m_previewWaiting = false;

    Worker m_reader{this};
    Worker m_soundReader{this};
};
