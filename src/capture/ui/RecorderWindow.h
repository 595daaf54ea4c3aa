#pragma once
#include "capture/MicRecorder.h"
#include "capture/ui/CaptureWindowParts.h"
#include <QTimer>

struct AppOptions;
class WaveDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;

// "Audio Recorder": records a sound device into a PCM wave file, plays it back and
// adds it to the main window's list. Not modal; owned by the main window.
class RecorderWindow : public CaptureWindow {
    Q_OBJECT
public:
    // wave: taken over by the window; add: puts a file into the main window's list.
    RecorderWindow(const AppOptions &options, WaveDevice *wave, std::function<void(const QString &)> add,
                     QWidget *owner);

    WaveDevice *wave() const { return m_wave; }

protected:
    void unload() override;

private:
    void buildControls(const AppOptions &options);
    void load();
    void tick();
    void stopPlayer();

    WaveDevice *m_wave;
    MicRecorder m_recorder;
    QComboBox *cboDevices;
    QLineEdit *txtAudioFile;
    QPushButton *cmdSelectFile;
    QComboBox *cboBitPerSample;
    QComboBox *cboSamplesPerSec;
    QComboBox *cboChannels;
    QPushButton *cmdRecord;
    QPushButton *cmdStopRecord;
    QPushButton *cmdPauseRecord;
    QPushButton *cmdUnpauseRecord;
    QProgressBar *prgMeter;
    QPushButton *cmdPlay;
    QPushButton *cmdStopPlay;
    QPushButton *cmdPausePlay;
    QPushButton *cmdUnpausePlay;
    QSlider *cSlider1;
    QLabel *lblCurrentPositionSec;
    QLabel *lbTotalLengthSec;
    QStatusBar *m_status;
    QTimer tmSlider;
};
