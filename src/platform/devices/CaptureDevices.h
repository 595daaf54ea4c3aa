#pragma once
#include <QList>
#include <QString>

// A device as libavdevice opens it: the input format ("v4l2", "pulse", "alsa", "lavfi")
// and the address it takes. The virtual test devices are lavfi sources, so they run
// through the same demuxing, decoding and writing as a real camera or microphone.
struct CaptureDevice {
    QString name;
    QString format;
    QString url;
    bool isVirtual = false;
};

// Set when TARVELO_VIRTUAL_DEVICES=1: the test devices are listed after the real ones.
bool virtualDevicesWanted();

// V4L2 cameras under /dev/video* that capture video, by the name the driver gives.
QList<CaptureDevice> cameraDevices();
// Sound inputs: PulseAudio sources, else the ALSA inputs of the sound cards, then the
// "Test tone" when wanted.
QList<CaptureDevice> soundDevices();

// The generated sources. A lavfi video source that ends stands for a camera that is
// unplugged after that many seconds; 0 runs until closed.
CaptureDevice testPatternCamera(double endAfterSeconds = 0);
CaptureDevice testToneMicrophone(double endAfterSeconds = 0);

// A frame size and rate a camera offers.
struct VideoMode {
    int width = 0;
    int height = 0;
    int fps = 0;
    bool operator==(const VideoMode &) const = default;
};
QList<VideoMode> videoModes(const CaptureDevice &camera);

// The inputs and the adjustable integer controls of a camera (V4L2 only).
struct CameraControl {
    quint32 id = 0;
    QString name;
    int minimum = 0, maximum = 0, step = 1, value = 0;
};
QStringList cameraInputs(const CaptureDevice &camera);
QList<CameraControl> cameraControls(const CaptureDevice &camera);
bool setCameraControl(const CaptureDevice &camera, quint32 id, int value);
