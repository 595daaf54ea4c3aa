/*
 * Shows modal dialogs that edit a CameraDevice's settings: video mode, source input with live
 * controls, compression, and audio format. Each dialog builds a SettingsDialog and fills its rows
 * from the camera's current settings. Settings are written back only when the user accepts; the
 * source dialog's sliders are the exception and act on the camera as they move. Only
 * ShowFormatDialog reports whether a setting changed.
 */
#include "capture/ui/CameraDialogs.h"
#include "platform/devices/CameraDevice.h"
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace {
// A small OK/Cancel form; rows are added by the caller.
class SettingsDialog : public QDialog {
public:
    // The form is created on the dialog itself, so it becomes the dialog's layout.
    SettingsDialog(const QString &objectName, const QString &title, QWidget *owner) : QDialog(owner)
    {
        setObjectName(objectName);
        setWindowTitle(title);
        form = new QFormLayout(this);
    }
    // The buttons are added in run, so they land below every row the caller added.
    bool run()
    {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
        return exec() == QDialog::Accepted;
    }
    QComboBox *addCombo(const QString &objectName, const QString &label)
    {
        auto *combo = new QComboBox(this);
        combo->setObjectName(objectName);
        form->addRow(label, combo);
        return combo;
    }
    QFormLayout *form;
};

// Uses the connected camera if there is one, else the first one listed, so the dialogs work before
// connecting; with no cameras it returns null and the dialogs do nothing.
const CaptureDevice *formatTarget(CameraDevice &camera)
{
    if (const CaptureDevice *c = camera.connectedCamera())
        return c;
    return camera.cameras().isEmpty() ? nullptr : &camera.cameras().first();
}
}

bool ShowFormatDialog(CameraDevice &camera, QWidget *owner)
{
    const CaptureDevice *device = formatTarget(camera);
    if (!device)
        return false;
    SettingsDialog dialog(QStringLiteral("frmVideoFormat"), QStringLiteral("Video Format"), owner);
    QComboBox *modes = dialog.addCombo(QStringLiteral("cboVideoMode"), QStringLiteral("Frame size and rate:"));
    const QList<VideoMode> offered = videoModes(*device);
    for (const VideoMode &m : offered)
        modes->addItem(QStringLiteral("%1 x %2, %3 frames per second").arg(m.width).arg(m.height).arg(m.fps));
    // indexOf gives -1 when the current mode is not offered, and qMax then selects the first row.
    modes->setCurrentIndex(qMax(0, int(offered.indexOf(camera.settings().mode))));
    // Returns false on Cancel, for a camera with no modes, or when the chosen mode equals the
    // current one, so true means the mode really changed.
    if (!dialog.run() || offered.isEmpty() || offered.at(modes->currentIndex()) == camera.settings().mode)
        return false;
    camera.settings().mode = offered.at(modes->currentIndex());
    return true;
}

void ShowSourceDialog(CameraDevice &camera, QWidget *owner)
{
    const CaptureDevice *device = formatTarget(camera);
    if (!device)
        return;
    SettingsDialog dialog(QStringLiteral("frmVideoSource"), QStringLiteral("Video Source"), owner);
    QComboBox *inputs = dialog.addCombo(QStringLiteral("cboVideoInput"), QStringLiteral("Input:"));
    inputs->addItems(cameraInputs(*device));
    inputs->setCurrentIndex(camera.settings().input);
    // Controls act on the camera at once, so the preview shows their effect.
    const CaptureDevice target = *device;
    for (const CameraControl &control : cameraControls(*device)) {
        auto *slider = new QSlider(Qt::Horizontal, &dialog);
        slider->setRange(control.minimum, control.maximum);
        slider->setSingleStep(control.step);
        slider->setValue(control.value);
        QObject::connect(slider, &QSlider::valueChanged, &dialog,
                         [target, id = control.id](int value) { setCameraControl(target, id, value); });
        dialog.form->addRow(control.name + QLatin1Char(':'), slider);
    }
    // Only the input waits for OK; -1, from an empty list, is not stored.
    if (dialog.run() && inputs->currentIndex() >= 0)
        camera.settings().input = inputs->currentIndex();
}

void ShowCompressionDialog(CameraDevice &camera, QWidget *owner)
{
    SettingsDialog dialog(QStringLiteral("frmVideoCompression"), QStringLiteral("Video Compression"), owner);
    QComboBox *codec = dialog.addCombo(QStringLiteral("cboVideoCodec"), QStringLiteral("Compressor:"));
    codec->addItems({QStringLiteral("Motion JPEG"), QStringLiteral("MPEG-4 Part 2 (ASP)")});
    // The codec's value is used as the row index, so the rows follow its order.
    codec->setCurrentIndex(int(camera.settings().codec));
    auto *quality = new QSpinBox(&dialog);
    quality->setObjectName(QStringLiteral("spnQuality"));
    // Lower quantiser values mean better quality and larger files, as the label says.
    quality->setRange(2, 31);
    quality->setValue(camera.settings().quality);
    dialog.form->addRow(QStringLiteral("Quantiser (2 best, 31 smallest):"), quality);
    if (!dialog.run())
        return;
    camera.settings().codec = CaptureSettings::Codec(codec->currentIndex());
    camera.settings().quality = quality->value();
}

void ShowAudioFormatDialog(CameraDevice &camera, QWidget *owner)
{
    SettingsDialog dialog(QStringLiteral("frmAudioFormat"), QStringLiteral("Audio Format"), owner);
    QComboBox *device = dialog.addCombo(QStringLiteral("cboAudioDevice"), QStringLiteral("Device:"));
    for (const CaptureDevice &d : camera.microphones())
        device->addItem(d.name);
    device->setCurrentIndex(camera.settings().audioDevice);
    QComboBox *rate = dialog.addCombo(QStringLiteral("cboAudioRate"), QStringLiteral("Samples per second:"));
    rate->addItems({QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100"), QStringLiteral("48000")});
    // A stored rate not in the list leaves 11025 selected, and OK then stores 11025.
    rate->setCurrentText(QString::number(camera.settings().audioRate));
    QComboBox *channels = dialog.addCombo(QStringLiteral("cboAudioChannels"), QStringLiteral("Channels:"));
    channels->addItems({QStringLiteral("Mono"), QStringLiteral("Stereo")});
    channels->setCurrentIndex(camera.settings().audioChannels - 1);
    if (!dialog.run())
        return;
    // With no microphones the index is -1, and it is stored as -1.
    camera.settings().audioDevice = device->currentIndex();
    camera.settings().audioRate = rate->currentText().toInt();
    camera.settings().audioChannels = channels->currentIndex() + 1;
}
