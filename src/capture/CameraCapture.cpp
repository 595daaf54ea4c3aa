#include "capture/CameraCapture.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/CameraDevice.h"
#include "support/Prompt.h"
#include <QFileInfo>

CameraCapture::CameraCapture(CameraDevice &camera, std::function<void(const QString &)> add)
    : m_camera(camera), m_add(std::move(add))
{
}

void CameraCapture::connectDriver(int driver)
{
    if (!connected() && driver >= 0)
        m_camera.Connect(driver);
}

void CameraCapture::disconnect() { m_camera.Disconnect(); }

bool CameraCapture::connected() const { return m_camera.IsConnected(); }

bool CameraCapture::capture(const QString &path, bool includeAudio)
{
    if (QFileInfo::exists(path)
        && askQuestion(QStringLiteral("The file:") + path + QStringLiteral(" already exists.\r\n\r\nOverwrite it?"),
                       PromptButtons::YesNo)
               != PromptAnswer::Yes)
        return false;
    if (path != m_captureFile) {
        m_captureFile = path;
        m_camera.SetCaptureFile(path);
    }
    if (askQuestion(QStringLiteral("Click OK to start capture of sequence video to:\r\n") + path
                        + QStringLiteral("\r\n\r\n* Mouse click on the 'camera preview' will stop the capture mode *"),
                    PromptButtons::OkCancel)
        != PromptAnswer::Ok)
        return false;
    return m_camera.StartCapture(includeAudio);
}

bool CameraCapture::add(const QString &path)
{
    return AddRecording(path, QStringLiteral("The source file:"), m_add);
}
