/*
 * Builds and runs the audio recorder window. It holds a sound device list, a destination wave
 * path, bits, rate and channel choices, record and play button rows, a level meter, a position
 * slider and a status bar. Record and play requests go through m_recorder, the MicRecorder built
 * on the same WaveDevice. The device's signals feed the meter and report when recording and
 * playback end. A 100 ms timer moves the slider and position label, and it runs only from a
 * successful Play until that playback stops or ends.
 */
#include "capture/ui/RecorderWindow.h"
#include "app/AppOptions.h"
#include "capture/CaptureFiles.h"
#include "capture/ui/CaptureWindowParts.h"
#include "platform/devices/WaveDevice.h"
#include "support/ui/Dialogs.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>

namespace {
// Makes a button with no caption that carries a standard style icon; the tip is its only text.
QPushButton *iconButton(const QString &objectName, QStyle::StandardPixmap icon, const QString &tip, QWidget *parent)
{
    QPushButton *button = MakeButton(objectName, QString(), parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    return button;
}
}

RecorderWindow::RecorderWindow(const AppOptions &options, WaveDevice *wave, std::function<void(const QString &)> add,
                                   QWidget *owner)
    : CaptureWindow(QStringLiteral("g_frmMicRecorder"), QStringLiteral("Audio Recorder"), owner), m_wave(wave),
      m_recorder(*wave, std::move(add))
{
    // A fixed-size dialog whose frame offers only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_wave->setParent(this);
    buildControls(options);
    load();
    // layout() is the root that makeRoot creates inside buildControls, so this constraint can only
    // be set afterwards. It pins the window to the size of its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void RecorderWindow::buildControls(const AppOptions &options)
{
    QVBoxLayout *root = makeRoot(QStringLiteral("AudioRecorder"),
                                 QStringLiteral("Record audio from any audio device to a standard PCM wav files."),
                                 options);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 4);
    root->addLayout(body);

    body->addWidget(new QLabel(QStringLiteral("Devices:"), this));
    cboDevices = new QComboBox(this);
    cboDevices->setObjectName(QStringLiteral("cboDevices"));
    body->addWidget(cboDevices);
    body->addWidget(new QLabel(QStringLiteral("Destination Wave File:"), this));
    auto *fileRow = new QHBoxLayout;
    txtAudioFile = new QLineEdit(DefaultWaveFile(), this);
    txtAudioFile->setObjectName(QStringLiteral("txtAudioFile"));
    txtAudioFile->setMinimumWidth(330);
    cmdSelectFile = MakeButton(QStringLiteral("cmdSelectFile"), QStringLiteral("..."), this);
    cmdSelectFile->setFixedWidth(32);
    fileRow->addWidget(txtAudioFile);
    fileRow->addWidget(cmdSelectFile);
    body->addLayout(fileRow);

    auto *recorderBox = new QGroupBox(QStringLiteral("Recorder:"), this);
    auto *rec = new QGridLayout(recorderBox);
    // Each format list is a label in row 0 over a combo box in row 1 of the given column, so the
    // three lists sit side by side.
    const auto formatList = [&](const QString &name, const QString &label, int column) {
        rec->addWidget(new QLabel(label, recorderBox), 0, column);
        auto *combo = new QComboBox(recorderBox);
        combo->setObjectName(name);
        rec->addWidget(combo, 1, column);
        return combo;
    };
    cboBitPerSample = formatList(QStringLiteral("cboBitPerSample"), QStringLiteral("Bits per sample:"), 0);
    cboSamplesPerSec = formatList(QStringLiteral("cboSamplesPerSec"), QStringLiteral("Samples per second:"), 1);
    cboChannels = formatList(QStringLiteral("cboChannels"), QStringLiteral("Channels:"), 2);
    auto *recButtons = new QHBoxLayout;
    cmdRecord = iconButton(QStringLiteral("cmdRecord"), QStyle::SP_DialogYesButton, QStringLiteral("Record"), recorderBox);
    cmdStopRecord = iconButton(QStringLiteral("cmdStopRecord"), QStyle::SP_MediaStop, QStringLiteral("Stop"), recorderBox);
    cmdPauseRecord = MakeButton(QStringLiteral("cmdPauseRecord"), QStringLiteral("Pause Record"), recorderBox);
    cmdUnpauseRecord = MakeButton(QStringLiteral("cmdUnpauseRecord"), QStringLiteral("Unpause Record"), recorderBox);
    for (QPushButton *b : {cmdRecord, cmdStopRecord, cmdPauseRecord, cmdUnpauseRecord})
        recButtons->addWidget(b);
    rec->addLayout(recButtons, 2, 0, 1, 3);
    prgMeter = new QProgressBar(recorderBox);
    prgMeter->setObjectName(QStringLiteral("prgMeter"));
    // InputLevel values go straight into this bar, so they are shown on a 0 to 120 scale.
    prgMeter->setRange(0, 120);
    prgMeter->setValue(0);
    prgMeter->setTextVisible(false);
    QPalette meter = prgMeter->palette();
    meter.setColor(QPalette::Highlight, colorFromNumber(options.AppColor));
    prgMeter->setPalette(meter);
    rec->addWidget(prgMeter, 3, 0, 1, 3);
    body->addWidget(recorderBox);

    auto *playerBox = new QGroupBox(QStringLiteral("Player:"), this);
    auto *play = new QGridLayout(playerBox);
    cmdPlay = iconButton(QStringLiteral("cmdPlay"), QStyle::SP_MediaPlay, QStringLiteral("Play"), playerBox);
    cmdStopPlay = iconButton(QStringLiteral("cmdStopPlay"), QStyle::SP_MediaStop, QStringLiteral("Stop"), playerBox);
    cmdPausePlay = MakeButton(QStringLiteral("cmdPausePlay"), QStringLiteral("Pause Play"), playerBox);
    cmdUnpausePlay = MakeButton(QStringLiteral("cmdUnpausePlay"), QStringLiteral("Unpause Play"), playerBox);
    auto *playButtons = new QHBoxLayout;
    for (QPushButton *b : {cmdPlay, cmdStopPlay, cmdPausePlay, cmdUnpausePlay})
        playButtons->addWidget(b);
    play->addLayout(playButtons, 0, 0, 1, 3);
    cSlider1 = new QSlider(Qt::Horizontal, playerBox);
    cSlider1->setObjectName(QStringLiteral("cSlider1"));
    // The slider shows playback as a percentage, set by tick from MicRecorder::percent.
    cSlider1->setRange(0, 100);
    lblCurrentPositionSec = new QLabel(QStringLiteral("0:00:00"), playerBox);
    lblCurrentPositionSec->setObjectName(QStringLiteral("lblCurrentPositionSec"));
    lbTotalLengthSec = new QLabel(QStringLiteral("0:00:00"), playerBox);
    lbTotalLengthSec->setObjectName(QStringLiteral("lbTotalLengthSec"));
    play->addWidget(lblCurrentPositionSec, 1, 0);
    play->addWidget(cSlider1, 1, 1);
    play->addWidget(lbTotalLengthSec, 1, 2);
    body->addWidget(playerBox);

    root->addLayout(makeButtonRow(QStringLiteral("Audio Recorder.html"),
                                  [this] { return m_recorder.add(txtAudioFile->text()); }));
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    root->addWidget(m_status);

    // The timer fires ten times a second, and each tick refreshes the slider and position label.
    tmSlider.setInterval(100);
    connect(&tmSlider, &QTimer::timeout, this, &RecorderWindow::tick);
    connect(cmdSelectFile, &QPushButton::clicked, this, [this] {
        const QString path = ChooseRecordingFile(this, QStringLiteral("Save as WAV file"),
                                                 QStringLiteral("Audio Wav File (*.wav)"), QStringLiteral("wav"));
        if (!path.isEmpty())
            txtAudioFile->setText(path);
    });
    connect(cmdRecord, &QPushButton::clicked, this, [this] {
        // The wave format is built from the three combos' texts: 16, 44100 and Stereo unless the
        // user changes them.
        m_recorder.record(cboDevices->currentIndex(), txtAudioFile->text(),
                          RecorderWaveFormat(cboBitPerSample->currentText(), cboSamplesPerSec->currentText(),
                                             cboChannels->currentText()));
        // The status line changes only when the device actually started recording.
        if (m_wave->IsRecording())
            m_status->showMessage(QStringLiteral("Recording ") + txtAudioFile->text());
    });
    connect(cmdStopRecord, &QPushButton::clicked, this, [this] { m_recorder.stopRecord(); });
    connect(cmdPauseRecord, &QPushButton::clicked, this, [this] { m_recorder.pauseRecord(); });
    connect(cmdUnpauseRecord, &QPushButton::clicked, this, [this] { m_recorder.unpauseRecord(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] {
        const QString length = m_recorder.play(txtAudioFile->text(), cboDevices->currentIndex());
        // An empty length means playback did not start, so the timer and status are left alone.
        if (length.isEmpty())
            return;
        lbTotalLengthSec->setText(length);
        tmSlider.start();
        m_status->showMessage(QStringLiteral("Playing ") + txtAudioFile->text());
    });
    connect(cmdStopPlay, &QPushButton::clicked, this, &RecorderWindow::stopPlayer);
    // Pausing and resuming playback go straight to the device, and the slider timer keeps running
    // meanwhile.
    connect(cmdPausePlay, &QPushButton::clicked, m_wave, &WaveDevice::PausePlaying);
    connect(cmdUnpausePlay, &QPushButton::clicked, m_wave, &WaveDevice::ResumePlaying);
    connect(m_wave, &WaveDevice::InputLevel, prgMeter, &QProgressBar::setValue);
    // After a recording ends, the meter drops back to zero and the status clears.
    connect(m_wave, &WaveDevice::DoneRecord, this, [this] {
        prgMeter->setValue(0);
        m_status->clearMessage();
    });
    connect(m_wave, &WaveDevice::DonePlay, this, [this] {
        // One last tick shows the final position before the timer stops.
        tick();
        tmSlider.stop();
        m_status->clearMessage();
    });
}

// Defaults are chosen by text. On these non-editable lists, setCurrentText selects the matching
// entry and leaves the selection alone if no entry matches.
void RecorderWindow::load()
{
    cboBitPerSample->addItems(BitsPerSampleChoices());
    cboBitPerSample->setCurrentText(QStringLiteral("16"));
    cboSamplesPerSec->addItems(SamplesPerSecChoices());
    cboSamplesPerSec->setCurrentText(QStringLiteral("44100"));
    cboChannels->addItems(ChannelChoices());
    cboChannels->setCurrentText(QStringLiteral("Stereo"));
    // The index of the chosen entry is what record and play receive as the device.
    cboDevices->addItems(RecorderDeviceEntries(*m_wave));
}

void RecorderWindow::tick()
{
    // Both values are read fresh from MicRecorder on every timer tick.
    cSlider1->setValue(m_recorder.percent());
    lblCurrentPositionSec->setText(m_recorder.positionText());
}

// Stopping resets the slider to its start but leaves the position label at its last value.
void RecorderWindow::stopPlayer()
{
    m_recorder.stopPlay();
    tmSlider.stop();
    cSlider1->setValue(0);
    m_status->clearMessage();
}

// The timer stops first so no tick reads the recorder after it is closed.
void RecorderWindow::unload()
{
    // A recording still running is completed on disk.
    tmSlider.stop();
    m_recorder.close();
}
