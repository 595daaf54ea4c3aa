/*
 * Opens one camera or recorder window per owner. If a window of that type is already among the
 * owner's direct children, it is shown and brought forward. Otherwise a new window is built around
 * a new FFmpeg device, which the window takes over.
 */
#include "capture/ui/ShowCaptureWindows.h"
#include "capture/ui/CameraWindow.h"
#include "capture/ui/RecorderWindow.h"
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include <QApplication>

namespace {
template <typename Window, typename Make>
void showOwned(QWidget *owner, Make make)
{
    auto *window = owner->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        // Construction connects devices and fills lists, so a wait cursor covers it.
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
    showOwned<CameraWindow>(owner, [&] { return new CameraWindow(options, new FFmpegCameraDevice, add, owner); });
}

void ShowRecorderWindow(QWidget *owner, const AppOptions &options, const std::function<void(const QString &)> &add)
{
    showOwned<RecorderWindow>(owner, [&] { return new RecorderWindow(options, new FFmpegWaveDevice, add, owner); });
}
