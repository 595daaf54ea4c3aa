/*
 * Records camera video to a file. It connects or disconnects a camera driver and asks before
 * overwriting a file and before starting. It then creates an output file and starts the camera
 * writing to that file's path. The output is held while the camera records and is handed to
 * KeepRecording once the camera reports captureDone or the object is destroyed. Recordings are
 * added through the callback given at construction.
 */
#include "capture/CameraCapture.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/CameraDevice.h"
#include "support/OutputFile.h"
#include "support/Prompt.h"
#include <QFileInfo>

extern "C" {
#include <libavutil/error.h>
}

// m_receiver is the context object, so the connection ends when this object is destroyed.
CameraCapture::CameraCapture(CameraDevice &camera, std::function<void(const QString &)> add)
    : m_camera(camera), m_add(std::move(add))
{
    // The camera has finished the file (its index written) whatever ended the capture.
    QObject::connect(&m_camera, &CameraDevice::captureDone, &m_receiver, [this] { keep(); });
}

CameraCapture::~CameraCapture()
{
    // Stopping first lets keep find the camera idle and keep the file.
    m_camera.StopCapture();
    keep();
}

void CameraCapture::keep()
{
    // Does nothing with no output pending or while the camera is still writing.
    if (!m_output || m_camera.IsCapturing())
        return;
    QString error;
    if (KeepRecording(*m_output, error) == RecordingKept::Failed)
        showMessage(error);
    // Dropped even after a failure, so the same output is never kept twice.
    m_output.reset();
}

void CameraCapture::connectDriver(int driver)
{
    // A negative driver, or a camera already connected, leaves the connection as it is.
    if (!connected() && driver >= 0)
        m_camera.Connect(driver);
}

void CameraCapture::disconnect() { m_camera.Disconnect(); }

bool CameraCapture::connected() const { return m_camera.IsConnected(); }

bool CameraCapture::capture(const QString &path, bool includeAudio)
{
    const bool exists = QFileInfo::exists(path);
    if (exists
        && askQuestion(QStringLiteral("The file:") + path + QStringLiteral(" already exists.\r\n\r\nOverwrite it?"),
                       PromptButtons::YesNo)
               != PromptAnswer::Yes)
        return false;
    if (askQuestion(QStringLiteral("Click OK to start capture of sequence video to:\r\n") + path
                        + QStringLiteral("\r\n\r\n* Mouse click on the 'camera preview' will stop the capture mode *"),
                    PromptButtons::OkCancel)
        != PromptAnswer::Ok)
        return false;
    // Checked after both prompts; a capture already running returns false without creating a file.
    if (m_camera.IsCapturing())
        return false;
    QString error;
    std::unique_ptr<OutputFile> output = CreateRecordingOutput(path, exists, error);
    if (!output) {
        // Told where the window hears of every capture that cannot be written.
        emit m_camera.CaptureError(AVERROR(EIO), QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + error);
        return false;
    }
    m_camera.SetCaptureFile(output->path());
    // When the start fails, the new output is dropped and m_output keeps its earlier value.
    if (!m_camera.StartCapture(includeAudio))
        return false;
    m_output = std::move(output);
    return true;
}

bool CameraCapture::add(const QString &path)
{
    return AddRecording(path, QStringLiteral("The source file:"), m_add);
}
