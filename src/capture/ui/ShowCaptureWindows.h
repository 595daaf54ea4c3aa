#pragma once
#include <QString>
#include <functional>

struct AppOptions;
class QWidget;

// Opens the camera or recorder window owned by the main window, or brings forward the
// one already open (a device serves one window at a time). add: puts a file into the
// main window's current list through the adding routine.
void ShowCameraWindow(QWidget *owner, const AppOptions &options, const std::function<void(const QString &)> &add);
void ShowRecorderWindow(QWidget *owner, const AppOptions &options, const std::function<void(const QString &)> &add);
