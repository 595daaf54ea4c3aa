#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CameraDevice;
class OutputFile;

// What the camera window does, apart from its controls: connecting, the questions
// before a capture, the checks before adding. The window hands in what the user chose.
class CameraCapture {
public:
    // add: puts a file into the main window's current list.
    CameraCapture(CameraDevice &camera, std::function<void(const QString &)> add);
    // A capture still running is finished and kept.
    ~CameraCapture();

    // Connects the driver at that list position unless one is connected already; a
    // driver that failed to open or was lost does not count as connected.
    void connectDriver(int driver);
    void disconnect();
    bool connected() const;

    // Asks the Capture questions and starts; false when nothing was started. The camera
    // writes a temporary file beside path, which takes path's name when the capture ends.
    bool capture(const QString &path, bool includeAudio);
    // Checks the file and adds it; true when it was handed to the list.
    bool add(const QString &path);

private:
    // Puts a capture that has ended in place.
    void keep();

    CameraDevice &m_camera;
    std::function<void(const QString &)> m_add;
    std::unique_ptr<OutputFile> m_output; // the capture being written
    QObject m_receiver;                   // ends the connections with this object
};
