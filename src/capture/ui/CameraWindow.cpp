/*
 * Builds and drives the camera capture window: a device list with Connect and Disconnect links, a
 * destination AVI path, the four settings dialogs, Capture and Stop buttons, and a CameraPreview
 * showing the live picture. Button handlers work through m_capture, the CameraCapture built on the
 * same CameraDevice. The device's signals flow back to redraw the preview, refresh the controls
 * when a capture ends and report errors. The constructor builds every control and connection
 * before load runs, so the first driver connects into a finished window. unload runs once at close
 * to store the path and let go of the driver.
 */
#include "capture/ui/CameraWindow.h"
#include "app/AppOptions.h"
#include "capture/CaptureFiles.h"
#include "capture/ui/CameraDialogs.h"
#include "capture/ui/CaptureWindowParts.h"
#include "platform/devices/CameraDevice.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

CameraPreview::CameraPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cVidCam"));
    // 5535 x 3735 twips.
    setFixedSize(369, 249);
    setCursor(Qt::CrossCursor);
}

// Takes the picture by value and moves it in, then schedules a repaint; paintEvent does the
// scaling.
void CameraPreview::showPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

// A null image makes paintEvent draw only the black background, as after a disconnect.
void CameraPreview::clear()
{
    m_picture = QImage();
    update();
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    // Fits the picture inside the box without changing its shape, then centres it. A 640 x 480
    // frame in the 369 x 249 box becomes 332 x 249, drawn 18 pixels from the left and 0 from the
    // top.
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_picture);
}

// Any mouse button counts; the window wires this signal to StopCapture.
void CameraPreview::mousePressEvent(QMouseEvent *) { emit clicked(); }

CameraWindow::CameraWindow(const AppOptions &options, CameraDevice *camera, std::function<void(const QString &)> add,
                         QWidget *owner)
    : CaptureWindow(QStringLiteral("g_frmCamera"), QStringLiteral("Camera Capture"), owner), m_camera(camera),
      m_capture(*camera, std::move(add))
{
    // Parenting the device to the window makes Qt delete it along with the window, and closing
    // deletes the window.
    m_camera->setParent(this);
    // load needs every control and connection in place, so it must come after buildControls.
    buildControls(options);
    load();
}

void CameraWindow::buildControls(const AppOptions &options)
{
    QVBoxLayout *root = makeRoot(QStringLiteral("Camera Capture"),
                                 QStringLiteral("Capture videos from the selected camera device to AVI video format."),
                                 options);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    root->addLayout(body);

    auto *left = new QGridLayout;
    body->addLayout(left);
    left->addWidget(new QLabel(QStringLiteral("Devices:"), this), 0, 0, 1, 2);
    cboDrivers = new QComboBox(this);
    cboDrivers->setObjectName(QStringLiteral("cboDrivers"));
    left->addWidget(cboDrivers, 1, 0, 1, 2);
    lblConnect = MakeLinkLabel(QStringLiteral("lblConnect"), QStringLiteral("Connect"), this);
    lblDisconnect = MakeLinkLabel(QStringLiteral("lblDisconnect"), QStringLiteral("Disconnect"), this);
    left->addWidget(lblConnect, 2, 0);
    left->addWidget(lblDisconnect, 2, 1, Qt::AlignRight);
    left->addWidget(new QLabel(QStringLiteral("Destination AVI File:"), this), 3, 0, 1, 2);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setMinimumWidth(220);
    left->addWidget(txtFile, 4, 0, 1, 2);
    lblSelectFile = MakeLinkLabel(QStringLiteral("lblSelectFile"), QStringLiteral("Select File"), this);
    left->addWidget(lblSelectFile, 5, 1, Qt::AlignRight);
    cmdFormat = MakeButton(QStringLiteral("cmdFormat"), QStringLiteral("Format"), this);
    cmdSource = MakeButton(QStringLiteral("cmdSource"), QStringLiteral("Source"), this);
    cmdCompression = MakeButton(QStringLiteral("cmdCompression"), QStringLiteral("Compression"), this);
    cmdAudioFormat = MakeButton(QStringLiteral("cmdAudioFormat"), QStringLiteral("Audio Format"), this);
    left->addWidget(cmdFormat, 6, 0);
    left->addWidget(cmdSource, 6, 1);
    left->addWidget(cmdCompression, 7, 0);
    left->addWidget(cmdAudioFormat, 7, 1);
    chkAudio = new QCheckBox(QStringLiteral("Include Audio"), this);
    chkAudio->setObjectName(QStringLiteral("chkAudio"));
    chkAudio->setChecked(true);
    left->addWidget(chkAudio, 8, 0, 1, 2);
    cmdCapture = MakeButton(QStringLiteral("cmdCapture"), QStringLiteral("Capture"), this, true);
    cmdStop = MakeButton(QStringLiteral("cmdStop"), QStringLiteral("Stop"), this);
    left->addWidget(cmdCapture, 9, 0);
    left->addWidget(cmdStop, 9, 1);
    left->setRowStretch(10, 1);

    m_preview = new CameraPreview(this);
    body->addWidget(m_preview, 0, Qt::AlignTop);

    // Add passes the typed path to CameraCapture::add; only a true result closes the window.
    root->addLayout(makeButtonRow(QStringLiteral("Camera Capture.html"), [this] { return m_capture.add(txtFile->text()); }));

    // The wait cursor covers a possibly slow driver connect; the buttons then show the new state.
    connect(lblConnect, &QLabel::linkActivated, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_capture.connectDriver(cboDrivers->currentIndex());
        QApplication::restoreOverrideCursor();
        updateButtons();
    });
    // Picking another device reconnects at once by emitting the Connect link's signal. This is
    // skipped while load fills the list, because addItems moves the current index from -1 to 0 and
    // load makes its own connect.
    connect(cboDrivers, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            lblConnect->linkActivated(QString());
    });
    connect(lblDisconnect, &QLabel::linkActivated, this, [this] {
        m_capture.disconnect();
        m_preview->clear();
        updateButtons();
    });
    connect(lblSelectFile, &QLabel::linkActivated, this, &CameraWindow::selectFile);
    connect(cmdFormat, &QPushButton::clicked, this, [this] {
        // Only a changed picture format needs a reconnect, and the dialog reports whether that
        // happened.
        if (ShowFormatDialog(*m_camera, this))
            reconnect();
    });
    connect(cmdSource, &QPushButton::clicked, this, [this] {
        // The source dialog returns nothing, so the input is compared before and after the dialog
        // to decide whether to reconnect.
        const int input = m_camera->settings().input;
        ShowSourceDialog(*m_camera, this);
        if (m_camera->settings().input != input)
            reconnect();
    });
    connect(cmdCompression, &QPushButton::clicked, this, [this] { ShowCompressionDialog(*m_camera, this); });
    connect(cmdAudioFormat, &QPushButton::clicked, this, [this] { ShowAudioFormatDialog(*m_camera, this); });
    connect(cmdCapture, &QPushButton::clicked, this, [this] {
        m_capture.capture(txtFile->text(), chkAudio->isChecked());
        updateButtons();
    });
    // Stop and a click on the preview both go straight to the device; its captureDone signal then
    // updates the buttons.
    connect(cmdStop, &QPushButton::clicked, m_camera, &CameraDevice::StopCapture);
    connect(m_preview, &CameraPreview::clicked, m_camera, &CameraDevice::StopCapture);

    connect(m_camera, &CameraDevice::previewReady, this, &CameraWindow::showPreview);
    connect(m_camera, &CameraDevice::captureDone, this, &CameraWindow::updateButtons);
    // The buttons are refreshed before the blocking prompt, so they show the stopped state while
    // the prompt is open. The message reads Error: followed by the text and the code in brackets,
    // with no space before the bracket.
    connect(m_camera, &CameraDevice::CaptureError, this, [this](int code, const QString &text) {
        updateButtons();
        prompts().ask(QStringLiteral("Error: ") + text + QStringLiteral("(") + QString::number(code) + QStringLiteral(")"),
                      PromptIcon::Information, PromptButtons::Ok, QString());
    });
}

void CameraWindow::load()
{
    // m_loading mutes the device list's change handler while items are added.
    m_loading = true;
    cboDrivers->addItems(m_camera->Drivers());
    // Any earlier connection is dropped first. The first listed driver is connected only when the
    // list is not empty; an empty list stays disconnected.
    m_capture.disconnect();
    if (cboDrivers->currentIndex() >= 0)
        m_capture.connectDriver(cboDrivers->currentIndex());
    // The destination box starts with the saved capture path.
    txtFile->setText(CaptureFileSetting());
    m_loading = false;
    updateButtons();
}

void CameraWindow::updateButtons()
{
    // While capturing, only Stop stays active. The settings, Add, file choice and audio box are
    // locked so nothing changes the running capture, and the title shows the file being written.
    const bool capturing = m_camera->IsCapturing();
    cmdCapture->setEnabled(!capturing);
    cmdStop->setEnabled(capturing);
    // cmdAdd is looked up by object name because makeButtonRow does not hand the button back.
    for (QWidget *w : {static_cast<QWidget *>(cmdFormat), static_cast<QWidget *>(cmdSource),
                       static_cast<QWidget *>(cmdCompression),
                       static_cast<QWidget *>(cmdAudioFormat), findChild<QWidget *>(QStringLiteral("cmdAdd")),
                       static_cast<QWidget *>(lblSelectFile), static_cast<QWidget *>(chkAudio)})
        w->setEnabled(!capturing);
    setWindowTitle(capturing ? QStringLiteral("Camera Capture - ") + txtFile->text() : QStringLiteral("Camera Capture"));
}

void CameraWindow::reconnect()
{
    // A disconnected camera stays disconnected; the new settings apply at the next Connect.
    if (!m_capture.connected())
        return;
    m_capture.disconnect();
    m_capture.connectDriver(cboDrivers->currentIndex());
    updateButtons();
}

void CameraWindow::selectFile()
{
    const QString path = ChooseRecordingFile(this, QStringLiteral("Save as AVI file"),
                                             QStringLiteral("Audio Video Interleave (*.avi)"), QStringLiteral("avi"));
    // An empty path means the dialog was cancelled or the choice was not confirmed, so the box
    // keeps its old text.
    if (!path.isEmpty())
        txtFile->setText(path);
}

void CameraWindow::showPreview()
{
    QByteArray pixels;
    int width = 0, height = 0;
    // Nothing is drawn when the device has no picture ready. Pixels arrive as 32-bit RGB rows of
    // width*4 bytes, so 320 x 240 gives 1280-byte rows. The QImage built over the buffer only
    // borrows it, so copy() must run before pixels is destroyed at return.
    if (!m_camera->takePreview(pixels, width, height))
        return;
    // The picture keeps its own copy of the pixels.
    m_preview->showPicture(
        QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, width * 4, QImage::Format_RGB32).copy());
}

// Stores the typed destination so load offers it next time, then releases the driver before the
// window and its device are deleted.
void CameraWindow::unload()
{
    // A capture still running is finished into a playable file.
    SaveCaptureFileSetting(txtFile->text());
    m_capture.disconnect();
}
