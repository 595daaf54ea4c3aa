#pragma once
#include "platform/devices/CaptureDevices.h"
#include <QByteArray>
#include <QObject>
#include <QStringList>

// What the next capture records, set through the window's Format, Source,
// Compression and Audio Format dialogs.
struct CaptureSettings {
    enum class Codec { Mjpeg, Mpeg4 };
    VideoMode mode;           // empty: the device's own choice
    int input = 0;            // the camera's input (V4L2 channel)
    Codec codec = Codec::Mjpeg;
    int quality = 4;          // quantiser, 2 (best) to 31
    int audioDevice = 0;      // position in soundDevices()
    int audioRate = 44100;
    int audioChannels = 2;
};

// A camera that shows a live preview once connected and records the preview's
// pictures, with sound when asked, into an AVI file. Drivers are numbered by their
// position in Drivers().
class CameraDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QStringList Drivers() const = 0;
    virtual const QList<CaptureDevice> &cameras() const = 0;
    virtual const QList<CaptureDevice> &microphones() const = 0;
    // Errors reach CaptureError; false when the driver could not be opened.
    virtual bool Connect(int driver) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // The connected camera, or nullptr.
    virtual const CaptureDevice *connectedCamera() const = 0;
    virtual void SetCaptureFile(const QString &path) = 0;
    virtual CaptureSettings &settings() = 0;
    // Records until StopCapture, the time limit (seconds, 0 for none) or a fault.
    virtual bool StartCapture(bool includeAudio, int limitSeconds = 0) = 0;
    virtual void StopCapture() = 0;
    virtual bool IsCapturing() const = 0;
    // The newest preview picture (32-bit, 0xffRRGGBB); false when none is waiting.
    virtual bool takePreview(QByteArray &pixels, int &width, int &height) = 0;

signals:
    void CaptureError(int code, const QString &text);
    void previewReady();
    // The capture file is finished and closed.
    void captureDone();
};
