#include "capture/ui/ShowCaptureWindows.h"
#include "capture/ui/g_frmCamera.h"
#include "capture/ui/g_frmMicRecorder.h"
#include "platform/devices/cVidCam.h"
#include "platform/devices/cWave.h"
#include <QApplication>

namespace {
template <typename Window, typename Make>
void showOwned(QWidget *owner, Make make)
{
    auto *window = owner->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window = make();
        QApplication::restoreOverrideCursor();
    }
    window->show();
    window->raise();
    window->activateWindow();
}
}

void ShowCameraWindow(QWidget *owner, const AppOptions &options, const std::function<void(const QString &)> &add)
{
    showOwned<g_frmCamera>(owner, [&] { return new g_frmCamera(options, new cVidCam, add, owner); });
}

void ShowRecorderWindow(QWidget *owner, const AppOptions &options, const std::function<void(const QString &)> &add)
{
    showOwned<g_frmMicRecorder>(owner, [&] { return new g_frmMicRecorder(options, new cWave, add, owner); });
}
