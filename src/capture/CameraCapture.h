#pragma once
#include <QString>
#include <functional>

class CameraDevice;

// What the camera window does, apart from its controls: connecting, the questions
// before a capture, the checks before adding. The window hands in what the user chose.
class CameraCapture {
public:
    // add: puts a file into the main window's current list.
    CameraCapture(CameraDevice &camera, std::function<void(const QString &)> add);

    // Connects the driver at that list position unless one is connected already; a
    // driver that failed to open or was lost does not count as connected.
    void connectDriver(int driver);
    void disconnect();
    bool connected() const;

    // Asks the Capture questions and starts; false when nothing was started.
    bool capture(const QString &path, bool includeAudio);
    // Checks the file and adds it; true when it was handed to the list.
    bool add(const QString &path);

private:
    CameraDevice &m_camera;
    std::function<void(const QString &)> m_add;
    QString m_captureFile;
};
