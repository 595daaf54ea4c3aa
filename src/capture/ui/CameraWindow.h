#pragma once
#include "capture/CameraCapture.h"
#include "capture/ui/CaptureWindowParts.h"
#include <QImage>

struct AppOptions;
class CameraDevice;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The live picture of the connected camera; a click on it stops the capture.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent);
    void showPicture(QImage picture);
    void clear();
    const QImage &picture() const { return m_picture; }
signals:
    void clicked();
protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
private:
    QImage m_picture;
};

// "Camera Capture": records the selected camera into an AVI file and adds it to the
// main window's list. Not modal; owned by the main window.
class CameraWindow : public CaptureWindow {
    Q_OBJECT
public:
    // camera: taken over by the window; add: puts a file into the main window's list.
    CameraWindow(const AppOptions &options, CameraDevice *camera, std::function<void(const QString &)> add,
                QWidget *owner);

    CameraDevice *camera() const { return m_camera; }

protected:
    void unload() override;

private:
    void buildControls(const AppOptions &options);
    void load();
    void updateButtons();
    void reconnect();
    void selectFile();
    void showPreview();

    CameraDevice *m_camera;
    CameraCapture m_capture;
    bool m_loading = true;
    QComboBox *cboDrivers;
    QLabel *lblConnect;
    QLabel *lblDisconnect;
    QLineEdit *txtFile;
    QLabel *lblSelectFile;
    QPushButton *cmdFormat;
    QPushButton *cmdSource;
    QPushButton *cmdCompression;
    QPushButton *cmdAudioFormat;
    QPushButton *cmdCapture;
    QPushButton *cmdStop;
    QCheckBox *chkAudio;
    CameraPreview *m_preview;
};
