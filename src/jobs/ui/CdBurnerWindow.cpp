/*
 * Builds the audio-CD burning page on top of the shared job window and passes its choices to a
 * CdBurnJob that it creates and deletes. Choosing a drive refreshes it in the burner, refills the
 * speeds and shows the disc's size, capacity and state; choosing a speed passes drive and speed to
 * the job. Start reads the loudness options into an optional ScenarioLoudness before starting the
 * job, and the job's burningChanged signal locks the drive controls while a disc burns. The burner
 * numbers drives from 1, so combo index 0 is drive 1.
 */
#include "jobs/ui/CdBurnerWindow.h"
#include "jobs/CdBurnJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/burner/AudioCdBurner.h"
#include "platform/burner/DiscImageDrive.h"
#include "platform/engine/VideoEngine.h"
#include "platform/system/Shell.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

void setLabelLook(QLabel *label, const QColor &colour, bool bold)
{
    // The colour and the weight are both set on every call, so each call fully replaces the
    // earlier look, such as a red bold fault after a green plain ready.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

// The window reports the main window's caption through its signal.
ConverterWindowHooks captionHook(CdBurnerWindow *window)
{
    ConverterWindowHooks hooks;
    // Only the window pointer is captured; the signal is emitted when the frame calls the hook
    // with a new caption.
    hooks.setMainCaption = [window](const QString &caption) { emit window->mainCaptionChanged(caption); };
    return hooks;
}
}

CdBurnerWindow::CdBurnerWindow(JobRows &rows, std::unique_ptr<VideoEngine> engine,
                                       std::unique_ptr<AudioCdBurner> burner, const AppOptions &options, QWidget *parent)
    : JobWindow({QStringLiteral("g_frmVideoCDBurner"), QStringLiteral("Burn an Audio CD from Video Files"),
                 QStringLiteral("Video To Audio CD Burner"), QString(), QString(), QStringLiteral("Start"), false},
                std::move(engine), options, captionHook(this), parent),
      m_rows(rows), m_burner(std::move(burner))
{
    // The job has no Qt parent; the destructor deletes it itself, before the engine and the
    // burner.
    m_cdJob = new CdBurnJob(*m_engine, m_rows, *m_burner, m_endActions.get(), nullptr);
    // The frame works with the job's conversions, but the CD job keeps them, which is why the
    // destructor clears m_job.
    bindJob(&m_cdJob->conversions());
    connect(m_cdJob, &CdBurnJob::currentBar, this, &CdBurnerWindow::showCurrentBar);
    connect(m_cdJob, &CdBurnJob::jobBar, this, &CdBurnerWindow::showJobBar);
    connect(m_cdJob, &CdBurnJob::logLine, this, &CdBurnerWindow::AppendLog);
    connect(m_cdJob, &CdBurnJob::currentCaption, lblProgressCurrent, &QLabel::setText);
    connect(m_cdJob, &CdBurnJob::totalCaption, lblProgressTotal, &QLabel::setText);
    // Abort is disabled whichever way the burning turns, and the drive and loudness controls
    // follow the burning state.
    connect(m_cdJob, &CdBurnJob::burningChanged, this, [this](bool burning) {
        cmdStart->setEnabled(!burning);
        cmdExit->setEnabled(!burning);
        cmdAbort->setEnabled(false);
        setDriveControlsEnabled(!burning);
    });
    // The page is built before loadProperties runs, so the drive and speed boxes exist when the
    // saved properties fill the page.
    buildPage();
    loadProperties(QStringLiteral("Total (0/%1)").arg(m_rows.count()), m_rows.count());
}

CdBurnerWindow::~CdBurnerWindow()
{
    // The conversions belong to the CD job: the frame must not delete them, and the job goes
    // before the engine and burner, so one still finishing reports to nobody.
    m_job = nullptr;
    delete m_cdJob;
}

void CdBurnerWindow::buildPage()
{
    QGridLayout *grid = modeArea();
    // New widgets get the page that holds txtToPath as their parent, so they live and die with it.
    QWidget *page = txtToPath->parentWidget();
    // Row 0 holds the captions and row 1 the drive and speed boxes; the tray buttons, the disc
    // box, the size bar and the loudness row follow in rows 2 to 7.
    grid->addWidget(new QLabel(QStringLiteral("CDs:"), page), 0, 0, 1, 2);
    cboDrv = new QComboBox(page);
    cboDrv->setObjectName(QStringLiteral("cboDrv"));
    cboDrv->setMinimumWidth(300);
    grid->addWidget(cboDrv, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Speeds:"), page), 0, 2);
    cboSpeed = new QComboBox(page);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    cboSpeed->setMinimumWidth(140);
    grid->addWidget(cboSpeed, 1, 2);

    auto *tray = new QHBoxLayout;
    cmdOpenCD = new QPushButton(QStringLiteral("Open CD"), page);
    cmdOpenCD->setObjectName(QStringLiteral("cmdOpenCD"));
    cmdClose = new QPushButton(QStringLiteral("Close CD"), page);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblOpenDestinationDestinationFolder =
        MakeLinkLabel(QStringLiteral("lblOpenDestinationDestinationFolder"), QStringLiteral("Browse with explorer"), page);
    tray->addWidget(cmdOpenCD);
    tray->addWidget(cmdClose);
    tray->addStretch();
    tray->addWidget(lblOpenDestinationDestinationFolder);
    grid->addLayout(tray, 2, 0, 1, 3);

    auto *disc = new QGroupBox(page);
    auto *discGrid = new QGridLayout(disc);
    lblDiskSize = makeLabel(QStringLiteral("lblDiskSize"), QString(), disc);
    lblDiskCapacity = makeLabel(QStringLiteral("lblDiskCapacity"), QString(), disc);
    lblState = makeLabel(QStringLiteral("lblState"), QString(), disc);
    lblState->setWordWrap(true);
    discGrid->addWidget(new QLabel(QStringLiteral("Disk Size"), disc), 0, 0);
    discGrid->addWidget(lblDiskSize, 0, 1);
    discGrid->addWidget(new QLabel(QStringLiteral("Disk Capacity"), disc), 1, 0);
    discGrid->addWidget(lblDiskCapacity, 1, 1);
    discGrid->addWidget(new QLabel(QStringLiteral("Disk State"), disc), 2, 0);
    discGrid->addWidget(lblState, 2, 1);
    discGrid->setColumnStretch(1, 1);
    grid->addWidget(disc, 3, 0, 1, 3);

    // The image drive writes into a folder of the user's choosing, shown where the
    // drive is chosen so the image is never written somewhere unseen.
    m_imageRow = new QWidget(disc);
    auto *imageRow = new QHBoxLayout(m_imageRow);
    imageRow->setContentsMargins(0, 0, 0, 0);
    imageRow->addWidget(new QLabel(QStringLiteral("Image folder:"), m_imageRow));
    txtImageFolder = makeLabel(QStringLiteral("txtImageFolder"), QString(), m_imageRow);
    txtImageFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    imageRow->addWidget(txtImageFolder, 1);
    cmdSelectImageFolder = new QPushButton(QStringLiteral("..."), m_imageRow);
    cmdSelectImageFolder->setObjectName(QStringLiteral("cmdSelectImageFolder"));
    cmdSelectImageFolder->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectImageFolder->setFixedWidth(32);
    imageRow->addWidget(cmdSelectImageFolder);
    // Hidden until chooseDrive finds the image drive chosen.
    m_imageRow->hide();
    discGrid->addWidget(m_imageRow, 3, 0, 1, 2);

    lblDataSize = makeLabel(QStringLiteral("lblDataSize"), QStringLiteral("Data Size:"), page);
    grid->addWidget(lblDataSize, 4, 0, 1, 3);
    prgSize = new QProgressBar(page);
    prgSize->setObjectName(QStringLiteral("prgSize"));
    // The bar counts minutes up to 83; setTotalSeconds caps a longer total at the end of the bar.
    prgSize->setRange(0, 83);
    prgSize->setValue(0);
    prgSize->setTextVisible(false);
    grid->addWidget(prgSize, 5, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("0 MIN"), page), 6, 0);
    // The 80-minute mark stands where 80 of the bar's 83 fall.
    auto *mark = new QHBoxLayout;
    mark->addStretch(80);
    mark->addWidget(new QLabel(QStringLiteral("80 MIN"), page));
    mark->addStretch(3);
    grid->addLayout(mark, 6, 1, 1, 2);

    // The tracks of a disc are usually played one after another: one gain for the disc keeps
    // a quiet song quiet beside a loud one.
    auto *loudness = new QHBoxLayout;
    chkNormalize = new QCheckBox(QStringLiteral("Normalize loudness"), page);
    chkNormalize->setObjectName(QStringLiteral("chkNormalize"));
    // Starts at -16 LUFS; the key filter keeps the box to number input.
    txtLoudness = new QLineEdit(QStringLiteral("-16"), page);
    txtLoudness->setObjectName(QStringLiteral("txtLoudness"));
    txtLoudness->setMaximumWidth(60);
    NumbersOnlyKeyFilter(txtLoudness);
    chkLoudnessAlbum = new QCheckBox(QStringLiteral("One gain for the disc"), page);
    chkLoudnessAlbum->setObjectName(QStringLiteral("chkLoudnessAlbum"));
    // Ticked by default, so a single gain for the disc is used unless the user clears it.
    chkLoudnessAlbum->setChecked(true);
    loudness->addWidget(chkNormalize);
    loudness->addWidget(txtLoudness);
    loudness->addWidget(new QLabel(QStringLiteral("LUFS"), page));
    loudness->addSpacing(12);
    loudness->addWidget(chkLoudnessAlbum);
    loudness->addStretch();
    grid->addLayout(loudness, 7, 0, 1, 3);
    const auto followNormalize = [this](bool on) {
        txtLoudness->setEnabled(on);
        chkLoudnessAlbum->setEnabled(on);
    };
    // Run once here so the loudness fields start disabled, matching the unticked box, before any
    // toggle arrives.
    followNormalize(false);
    connect(chkNormalize, &QCheckBox::toggled, this, followNormalize);

    // The shared open-folder box is relabelled and hidden, so this page never shows it.
    chkOpenDestinationFolder->setText(QStringLiteral("Open the CD door"));
    chkOpenDestinationFolder->hide();
    eventsRow()->addStretch();

    connect(cboDrv, &QComboBox::currentIndexChanged, this, &CdBurnerWindow::chooseDrive);
    connect(cboSpeed, &QComboBox::currentIndexChanged, this, &CdBurnerWindow::chooseSpeed);
    // Each tray call returns a reason on failure and an empty text otherwise; showTrayFailure
    // refreshes the drive and shows any reason.
    connect(cmdOpenCD, &QPushButton::clicked, this, [this] { showTrayFailure(m_burner->OpenTray(chosenDrive())); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { showTrayFailure(m_burner->CloseTray(chosenDrive())); });
    connect(cmdSelectImageFolder, &QPushButton::clicked, this, &CdBurnerWindow::chooseImageFolder);
    // Only a drive with a folder (an empty text means none) is opened in the desktop's file
    // browser.
    connect(lblOpenDestinationDestinationFolder, &QLabel::linkActivated, this, [this] {
        const QString folder = m_burner->DriveFolder(chosenDrive());
        if (!folder.isEmpty())
            OpenWithShell(WithSlash(folder));
    });
}

void CdBurnerWindow::loadPage()
{
    txtToPath->setEditText(CdBurnerFolder());
    // The job's temporary folder is taken from the text just set, so the job and the box start
    // with the same folder.
    m_cdJob->setTempFolder(txtToPath->currentText());
    // Drive numbers run from 1 to DriveCount, matching chosenDrive's offset of one from the combo
    // index.
    for (int i = 1; i <= m_burner->DriveCount(); ++i)
        cboDrv->addItem(m_burner->DriveName(i));
    // With no drives the list stays empty: chosenDrive is then 0 and chooseDrive returns at once.
    if (cboDrv->count() > 0)
        cboDrv->setCurrentIndex(0);
}

void CdBurnerWindow::setTotalSeconds(qint64 totalSeconds)
{
    const CdDataSize line = CdDataSizeLine(totalSeconds, m_rows.count());
    // A total beyond 83 minutes still fills the bar rather than going past its maximum.
    prgSize->setValue(qMin(line.minutes, prgSize->maximum()));
    lblDataSize->setText(line.text);
    setLabelLook(lblDataSize, palette().color(QPalette::WindowText), line.tooBig);
    QPalette p = prgSize->palette();
    // Too much data turns the filled part red; otherwise the window's own highlight colour is put
    // back.
    p.setColor(QPalette::Highlight, line.tooBig ? QColor(Qt::red) : palette().color(QPalette::Highlight));
    prgSize->setPalette(p);
}

int CdBurnerWindow::chosenDrive() const
{
    // The combo index is 0-based and drives are 1-based; an empty combo's index of -1 gives 0, no
    // drive.
    return cboDrv->currentIndex() + 1;
}

void CdBurnerWindow::chooseDrive()
{
    const int drive = chosenDrive();
    if (drive < 1)
        return;
    m_burner->RefreshDrive(drive);
    // Signals stay blocked while the list is rebuilt, so chooseSpeed does not run on a half-filled
    // list; it runs once afterwards.
    cboSpeed->blockSignals(true);
    cboSpeed->clear();
    for (int i = 1; i <= m_burner->SpeedCount(drive); ++i) {
        const int s = m_burner->SpeedAt(drive, i);
        cboSpeed->addItem(CdSpeedText(s), s);
    }
    // "Max." is added last and chosen, so a fresh drive burns at HighestSpeed until a speed is
    // picked.
    cboSpeed->addItem(QStringLiteral("Max."), AudioCdBurner::HighestSpeed);
    cboSpeed->setCurrentIndex(cboSpeed->count() - 1);
    cboSpeed->blockSignals(false);
    chooseSpeed();
    lblDiskSize->setText(QString::number(m_burner->DiscSize(drive)));
    lblDiskCapacity->setText(CdCapacityText(m_burner->DiscCapacity(drive)));
    const QString state = m_burner->DiscState(drive);
    // An empty state from the burner means the disc can be burned.
    if (state.isEmpty()) {
        lblState->setText(QStringLiteral("OK - Ready to be burn."));
        setLabelLook(lblState, QColor(0, 128, 0), false);
    } else {
        lblState->setText(state);
        setLabelLook(lblState, QColor(Qt::red), true);
    }
    // With the image drive alone, the user learns why no real drive is listed.
    if (!m_burner->MissingDriveReason().isEmpty())
        lblState->setText(lblState->text() + QLatin1Char('\n') + m_burner->MissingDriveReason());
    const DiscImageDrive *image = chosenImageDrive();
    // The folder row appears only for the image drive, and its text is cleared for any other
    // drive.
    m_imageRow->setVisible(image);
    txtImageFolder->setText(image ? QDir::toNativeSeparators(image->folder()) : QString());
}

DiscImageDrive *CdBurnerWindow::chosenImageDrive() const
{
    // The cast gives null for every real drive, so callers can tell the image drive apart.
    return dynamic_cast<DiscImageDrive *>(m_burner->drive(chosenDrive()));
}

void CdBurnerWindow::chooseImageFolder()
{
    DiscImageDrive *image = chosenImageDrive();
    if (!image)
        return;
    const QString chosen = BrowseForFolder(QStringLiteral("Select a new directory"), image->folder(), this);
    // An empty choice means the dialog was cancelled, and the folder stays as it was.
    if (chosen.isEmpty())
        return;
    image->setFolder(chosen);
    // The disc state tells whether the new folder can be written.
    chooseDrive();
}

void CdBurnerWindow::showTrayFailure(const QString &why)
{
    // The drive is refreshed first because chooseDrive rewrites the state label; a failure reason
    // set afterwards stays visible.
    chooseDrive();
    if (why.isEmpty())
        return;
    lblState->setText(why);
    setLabelLook(lblState, QColor(Qt::red), true);
}

void CdBurnerWindow::chooseSpeed()
{
    // The speed comes from the item's data, so "Max." passes HighestSpeed rather than its text.
    m_cdJob->choose(chosenDrive(), cboSpeed->currentData().toInt());
}

void CdBurnerWindow::start()
{
    lblError->hide();
    std::optional<ScenarioLoudness> loudness;
    if (chkNormalize->isChecked()) {
        // A scenario holding only the two loudness fields lets the scenario's own reading check
        // the typed value.
        Scenario asked;
        asked.LoudnessLUFS = txtLoudness->text();
        asked.LoudnessAlbum = chkLoudnessAlbum->isChecked() ? QStringLiteral("1") : QString();
        QString refusal;
        loudness = ScenarioLoudnessOf(asked, &refusal);
        if (!loudness) {
            // The scenario's refusal is shown when it gives one; otherwise a prompt asks for a
            // value.
            showMessage(refusal.isEmpty() ? QStringLiteral("Type the loudness to bring the tracks to, such as -16.") : refusal);
            txtLoudness->setFocus();
            return;
        }
    }
    // An unticked box passes no loudness, which clears any loudness set by an earlier start.
    m_cdJob->setLoudness(loudness);
    m_cdJob->start(endEventChoices());
}

void CdBurnerWindow::setDriveControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(cboDrv), static_cast<QWidget *>(cboSpeed), static_cast<QWidget *>(cmdOpenCD),
                       static_cast<QWidget *>(cmdClose), static_cast<QWidget *>(lblOpenDestinationDestinationFolder),
                       static_cast<QWidget *>(cmdSelectImageFolder), static_cast<QWidget *>(chkNormalize)})
        w->setEnabled(enabled);
    // The loudness fields are enabled only when the controls are enabled and the normalize box is
    // ticked, the same rule that followNormalize applies.
    txtLoudness->setEnabled(enabled && chkNormalize->isChecked());
    chkLoudnessAlbum->setEnabled(enabled && chkNormalize->isChecked());
}

// While a job converts or burns, Exit is disabled, and so is leaving.
bool CdBurnerWindow::mayLeave() const
{
    return JobWindow::mayLeave() && !m_cdJob->isBusy();
}

void CdBurnerWindow::closeEvent(QCloseEvent *event)
{
    // The base class decides whether the window may close; the burner is released and the WAV
    // files deleted only once the close is accepted.
    JobWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_burner->ReleaseBurner();
    m_cdJob->DeleteWavFiles();
}
