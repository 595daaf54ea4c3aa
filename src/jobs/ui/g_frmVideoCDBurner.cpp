/*
 * Converts the listed job rows to audio and burns them to a CD through a CdBurnJob, which exposes
 * a BatchJob for the conversion stage. The dialog owns the engine, the burner and the end actions
 * and lends them to the job. Signals from both the conversion batch and the burn job feed one
 * shared set of captions, two progress bars and the log. Choosing a drive refreshes its speed list
 * and disc details in cboDrv_Click, and every speed choice passes the drive and speed to the job.
 * The Start, Exit and Abort buttons and the drive controls follow the running and burning signals,
 * and reject and closeEvent refuse to close while Exit is disabled or the job is busy.
 */
#include "jobs/ui/g_frmVideoCDBurner.h"
#include "jobs/BatchJob.h"
#include "jobs/CdBurnJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/burner/cAudioBurner.h"
#include "platform/engine/VideoEngine.h"
#include "platform/system/Shell.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/ui/Dialogs.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QProgressBar *makeBar(const QString &name, QWidget *parent)
{
    // Range 0–100 with the text "0 %"; the currentBar and jobBar lambdas later replace the value
    // and the format.
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("0 %"));
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

void setLabelLook(QLabel *label, const QColor &colour, bool bold)
{
    // Works on copies of the palette and font, so only this label's text colour and weight change.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}
}

g_frmVideoCDBurner::g_frmVideoCDBurner(JobRows &rows, std::unique_ptr<VideoEngine> engine,
                                       std::unique_ptr<cAudioBurner> burner, const AppOptions &options, QWidget *parent)
    : QDialog(parent), m_rows(rows), cVideo1(std::move(engine)), m_burner(std::move(burner)), m_options(options),
      m_endActions(std::make_unique<DesktopEndActions>(this))
{
    setObjectName(QStringLiteral("g_frmVideoCDBurner"));
    // setWindowFlags replaces every flag, so the window gets a title and a close button but no
    // minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Burn an Audio CD from Video Files"));
    SetWindowIcon(this, QStringLiteral("replace2"));
    // The job must exist before buildControls and loadProperties, which connect to it and
    // configure it. It is parented to the dialog but deleted explicitly in the destructor.
    m_job = new CdBurnJob(*cVideo1, m_rows, *m_burner, m_endActions.get(), this);
    buildControls();
    loadProperties();
}

g_frmVideoCDBurner::~g_frmVideoCDBurner()
{
    // The job goes first, so an engine or burner still finishing reports to nobody.
    delete m_job;
}

void g_frmVideoCDBurner::buildControls()
{
    auto *root = new QVBoxLayout(this);
    auto *lblTitle = makeLabel(QStringLiteral("lblTitle"), QStringLiteral("Video To Audio CD Burner"), this);
    lblTitle->setAutoFillBackground(true);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    lblTitle->setContentsMargins(8, 6, 8, 6);
    QPalette titlePalette = lblTitle->palette();
    titlePalette.setColor(QPalette::Window, colorFromNumber(m_options.AppColor));
    titlePalette.setColor(QPalette::WindowText, colorFromNumber(m_options.AppFontColor));
    lblTitle->setPalette(titlePalette);
    root->addWidget(lblTitle);

    cTabControl1 = new QTabWidget(this);
    cTabControl1->setObjectName(QStringLiteral("cTabControl1"));
    auto *properties = new QWidget(cTabControl1);
    auto *grid = new QGridLayout(properties);

    txtToPath = new QComboBox(properties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    // Hidden: it only holds the path history and the folder whose "tmpcd/" subfolder becomes the
    // job's temporary folder.
    txtToPath->hide();

    grid->addWidget(new QLabel(QStringLiteral("CDs:"), properties), 0, 0, 1, 2);
    cboDrv = new QComboBox(properties);
    cboDrv->setObjectName(QStringLiteral("cboDrv"));
    cboDrv->setMinimumWidth(300);
    grid->addWidget(cboDrv, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Speeds:"), properties), 0, 2);
    cboSpeed = new QComboBox(properties);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    cboSpeed->setMinimumWidth(140);
    grid->addWidget(cboSpeed, 1, 2);

    auto *tray = new QHBoxLayout;
    cmdOpenCD = new QPushButton(QStringLiteral("Open CD"), properties);
    cmdOpenCD->setObjectName(QStringLiteral("cmdOpenCD"));
    cmdClose = new QPushButton(QStringLiteral("Close CD"), properties);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblOpenDestinationDestinationFolder =
        MakeLinkLabel(QStringLiteral("lblOpenDestinationDestinationFolder"), QStringLiteral("Browse with explorer"), properties);
    tray->addWidget(cmdOpenCD);
    tray->addWidget(cmdClose);
    tray->addStretch();
    tray->addWidget(lblOpenDestinationDestinationFolder);
    grid->addLayout(tray, 2, 0, 1, 3);

    auto *disc = new QGroupBox(properties);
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

    lblDataSize = makeLabel(QStringLiteral("lblDataSize"), QStringLiteral("Data Size:"), properties);
    grid->addWidget(lblDataSize, 4, 0, 1, 3);
    prgSize = new QProgressBar(properties);
    prgSize->setObjectName(QStringLiteral("prgSize"));
    // The bar counts minutes, 0 to 83; values are clamped to 83 in setTotalTime.
    prgSize->setRange(0, 83);
    prgSize->setValue(0);
    prgSize->setTextVisible(false);
    grid->addWidget(prgSize, 5, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("0 MIN"), properties), 6, 0);
    // The 80-minute mark stands where 80 of the bar's 83 fall.
    auto *mark = new QHBoxLayout;
    // The stretch factors 80 and 3 put the label at 80/83 of the bar's width, matching the
    // 80-minute mark.
    mark->addStretch(80);
    mark->addWidget(new QLabel(QStringLiteral("80 MIN"), properties));
    mark->addStretch(3);
    grid->addLayout(mark, 6, 1, 1, 2);

    auto *events = new QGroupBox(QStringLiteral("Events when done:"), properties);
    auto *eventsLayout = new QHBoxLayout(events);
    chkPlaySound = new QCheckBox(QStringLiteral("Play sound"), events);
    chkPlaySound->setObjectName(QStringLiteral("chkPlaySound"));
    chkOpenDestinationFolder = new QCheckBox(QStringLiteral("Open the CD door"), events);
    chkOpenDestinationFolder->setObjectName(QStringLiteral("chkOpenDestinationFolder"));
    // Hidden, but its checked state is still loaded from the options and passed to the job in
    // cmdStart_Click.
    chkOpenDestinationFolder->hide();
    chkTurnOffComputer = new QCheckBox(QStringLiteral("Turn off computer"), events);
    chkTurnOffComputer->setObjectName(QStringLiteral("chkTurnOffComputer"));
    eventsLayout->addWidget(chkPlaySound);
    eventsLayout->addWidget(chkOpenDestinationFolder);
    eventsLayout->addWidget(chkTurnOffComputer);
    eventsLayout->addStretch();
    grid->addWidget(events, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);

    txtLog = new QPlainTextEdit(cTabControl1);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    cTabControl1->addTab(properties, QStringLiteral("Properties"));
    cTabControl1->addTab(txtLog, QStringLiteral("Log"));
    root->addWidget(cTabControl1);

    QPalette barPalette = palette();
    // Both progress bars are filled with the application's colour.
    barPalette.setColor(QPalette::Highlight, colorFromNumber(m_options.AppColor));
    lblProgressCurrent = makeLabel(QStringLiteral("lblProgressCurrent"), QStringLiteral("Ready"), this);
    XP_ProgressBarCurrent = makeBar(QStringLiteral("XP_ProgressBarCurrent"), this);
    lblProgressTotal = makeLabel(QStringLiteral("lblProgressTotal"), QString(), this);
    XP_ProgressBar1 = makeBar(QStringLiteral("XP_ProgressBar1"), this);
    XP_ProgressBarCurrent->setPalette(barPalette);
    XP_ProgressBar1->setPalette(barPalette);
    root->addWidget(lblProgressCurrent);
    root->addWidget(XP_ProgressBarCurrent);
    root->addWidget(lblProgressTotal);
    root->addWidget(XP_ProgressBar1);
    auto *speed = new QHBoxLayout;
    lblTimeLeft = makeLabel(QStringLiteral("lblTimeLeft"), QStringLiteral("Time Left: 00:00:00"), this);
    lblFPS = makeLabel(QStringLiteral("lblFPS"), QStringLiteral("FPS:0"), this);
    speed->addWidget(lblTimeLeft);
    speed->addStretch();
    speed->addWidget(lblFPS);
    root->addLayout(speed);
    lblError = MakeLinkLabel(QStringLiteral("lblError"), QStringLiteral("An error appears, click here for more details."), this);
    lblError->hide();
    root->addWidget(lblError);

    auto *buttons = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdAbort = new QPushButton(QStringLiteral("Abort"), this);
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    cmdAbort->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdAbort);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, in line with the fixed-size window
    // flag.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdStart_Click);
    // Abort reaches only the conversion batch; during burning it stays disabled, as the
    // burningChanged handler shows.
    connect(cmdAbort, &QPushButton::clicked, this, [this] { m_job->conversions().askAbort(); });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(cboDrv, &QComboBox::currentIndexChanged, this, &g_frmVideoCDBurner::cboDrv_Click);
    connect(cboSpeed, &QComboBox::currentIndexChanged, this, &g_frmVideoCDBurner::cboSpeed_Click);
    connect(cmdOpenCD, &QPushButton::clicked, this, [this] {
        // OpenTray returns the text shown as the disc state; cboDrv_Click then reads the drive
        // again and replaces it.
        lblState->setText(m_burner->OpenTray(chosenDrive()));
        cboDrv_Click();
    });
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        m_burner->CloseTray(chosenDrive());
        cboDrv_Click();
    });
    connect(lblOpenDestinationDestinationFolder, &QLabel::linkActivated, this, [this] {
        // An empty folder means the drive offers none, and nothing is opened.
        const QString folder = m_burner->DriveFolder(chosenDrive());
        if (!folder.isEmpty())
            OpenWithShell(WithSlash(folder));
    });
    connect(lblError, &QLabel::linkActivated, this,
            [] { OpenInTextEditor(AppPaths::home() + QStringLiteral("last_error.txt")); });

    BatchJob &conversions = m_job->conversions();
    connect(&conversions, &BatchJob::logLine, this, &g_frmVideoCDBurner::AppendLog);
    connect(&conversions, &BatchJob::currentCaption, lblProgressCurrent, &QLabel::setText);
    connect(&conversions, &BatchJob::totalCaption, lblProgressTotal, &QLabel::setText);
    connect(&conversions, &BatchJob::timeLeft, lblTimeLeft, &QLabel::setText);
    connect(&conversions, &BatchJob::fps, lblFPS, &QLabel::setText);
    connect(&conversions, &BatchJob::errorLinkVisible, lblError, &QWidget::setVisible);
    connect(&conversions, &BatchJob::mainCaption, this, &g_frmVideoCDBurner::mainCaptionChanged);
    connect(&conversions, &BatchJob::runningChanged, this, [this](bool running) {
        cmdStart->setEnabled(!running);
        cmdExit->setEnabled(!running);
        cmdAbort->setEnabled(running);
    });
    // Shared by the conversion batch and the burn job, so both stages fill the same two bars.
    const auto currentBar = [this](int percent, const QString &text) {
        XP_ProgressBarCurrent->setValue(percent);
        XP_ProgressBarCurrent->setFormat(text);
    };
    const auto jobBar = [this](int value, int maximum, const QString &text) {
        // qMax keeps the range at least 0..1; a maximum of 0 would otherwise give 0..0, which Qt
        // draws as a busy indicator.
        XP_ProgressBar1->setRange(0, qMax(1, maximum));
        XP_ProgressBar1->setValue(value);
        XP_ProgressBar1->setFormat(text);
    };
    connect(&conversions, &BatchJob::currentBar, this, currentBar);
    connect(&conversions, &BatchJob::jobBar, this, jobBar);
    connect(m_job, &CdBurnJob::currentBar, this, currentBar);
    connect(m_job, &CdBurnJob::jobBar, this, jobBar);
    connect(m_job, &CdBurnJob::logLine, this, &g_frmVideoCDBurner::AppendLog);
    connect(m_job, &CdBurnJob::currentCaption, lblProgressCurrent, &QLabel::setText);
    connect(m_job, &CdBurnJob::totalCaption, lblProgressTotal, &QLabel::setText);
    // While burning, the drive controls are locked and Abort is disabled as well.
    connect(m_job, &CdBurnJob::burningChanged, this, [this](bool burning) {
        cmdStart->setEnabled(!burning);
        cmdExit->setEnabled(!burning);
        cmdAbort->setEnabled(false);
        setDriveControlsEnabled(!burning);
    });
}

void g_frmVideoCDBurner::loadProperties()
{
    chkOpenDestinationFolder->setChecked(m_options.OpenDestFolder);
    chkTurnOffComputer->setChecked(m_options.TurnOffComputer);
    chkPlaySound->setChecked(m_options.PlaySound);
    AppendLog(QStringLiteral("Loading properties..."));
    LoadPathHistory(txtToPath);
    txtToPath->setEditText(CdBurnerFolder());
    // The temporary folder is the stored CD burner folder with "tmpcd/" appended to the text as it
    // stands.
    m_job->setTempFolder(txtToPath->currentText() + QStringLiteral("tmpcd/"));
    // The burner numbers drives from 1, and combo index i-1 holds drive i. With no drives the
    // combo stays empty, chosenDrive() returns 0 and cboDrv_Click does nothing.
    for (int i = 1; i <= m_burner->DriveCount(); ++i)
        cboDrv->addItem(m_burner->DriveName(i));
    if (cboDrv->count() > 0)
        cboDrv->setCurrentIndex(0);
    lblProgressTotal->setText(QStringLiteral("Total (0/%1)").arg(m_rows.count()));
    AppendLog(QStringLiteral("Ready."));
    AppendLog(QString::number(m_rows.count()) + QStringLiteral(" items to convert."));
}

void g_frmVideoCDBurner::setTotalTime(const QString &totalTime)
{
    // Minutes past the bar's maximum are clamped: 90 minutes fills the whole 83-minute bar. When
    // the data does not fit, the size text turns bold and the bar turns red.
    const CdDataSize line = CdDataSizeLine(totalTime, m_rows.count());
    prgSize->setValue(qMin(line.minutes, prgSize->maximum()));
    lblDataSize->setText(line.text);
    setLabelLook(lblDataSize, palette().color(QPalette::WindowText), line.tooBig);
    QPalette p = prgSize->palette();
    p.setColor(QPalette::Highlight, line.tooBig ? QColor(Qt::red) : palette().color(QPalette::Highlight));
    prgSize->setPalette(p);
}

int g_frmVideoCDBurner::chosenDrive() const
{
    // Turns the combo index into the burner's 1-based drive number; an empty combo's -1 becomes 0.
    return cboDrv->currentIndex() + 1;
}

void g_frmVideoCDBurner::cboDrv_Click()
{
    const int drive = chosenDrive();
    if (drive < 1)
        return;
    m_burner->RefreshDrive(drive);
    // Blocking signals stops clearing and refilling from calling cboSpeed_Click for each item; the
    // single call after unblocking passes the final choice.
    cboSpeed->blockSignals(true);
    cboSpeed->clear();
    for (int i = 1; i <= m_burner->SpeedCount(drive); ++i) {
        const int s = m_burner->SpeedAt(drive, i);
        cboSpeed->addItem(CdSpeedText(s), s);
    }
    // "Max." is always added last and selected by default, carrying cAudioBurner::HighestSpeed
    // rather than a listed speed.
    cboSpeed->addItem(QStringLiteral("Max."), cAudioBurner::HighestSpeed);
    cboSpeed->setCurrentIndex(cboSpeed->count() - 1);
    cboSpeed->blockSignals(false);
    cboSpeed_Click();
    lblDiskSize->setText(QString::number(m_burner->DiscSize(drive)));
    lblDiskCapacity->setText(CdCapacityText(m_burner->DiscCapacity(drive)));
    const QString state = m_burner->DiscState(drive);
    // An empty state text from the burner means the disc is ready, shown in green; any other text
    // is shown in bold red.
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
}

void g_frmVideoCDBurner::cboSpeed_Click()
{
    m_job->choose(chosenDrive(), cboSpeed->currentData().toInt());
}

void g_frmVideoCDBurner::cmdStart_Click()
{
    lblError->hide();
    // The options are passed in order: sound, CD door, turn-off, then the end sound file and the
    // notice settings from the options.
    m_job->start({chkPlaySound->isChecked(), chkOpenDestinationFolder->isChecked(), chkTurnOffComputer->isChecked(),
                  m_options.PlayAtEndFile, m_options.NoticeApp, m_options.AppNotice});
}

void g_frmVideoCDBurner::setDriveControlsEnabled(bool enabled)
{
    // The casts give the initializer list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(cboDrv), static_cast<QWidget *>(cboSpeed), static_cast<QWidget *>(cmdOpenCD),
                       static_cast<QWidget *>(cmdClose), static_cast<QWidget *>(lblOpenDestinationDestinationFolder)})
        w->setEnabled(enabled);
}

void g_frmVideoCDBurner::AppendLog(const QString &text)
{
    // Moving to the end first makes the text land after the last line even if the user has clicked
    // elsewhere; moving again afterwards scrolls the new line into view.
    txtLog->moveCursor(QTextCursor::End);
    txtLog->insertPlainText(BatchJob::LogLineText(text) + QLatin1Char('\n'));
    txtLog->moveCursor(QTextCursor::End);
}

// Every way out (Exit, the title bar, Escape) ends here or in closeEvent: while a job
// converts or burns Exit is disabled, and so is leaving.
void g_frmVideoCDBurner::reject()
{
    if (cmdExit->isEnabled())
        QDialog::reject();
}

void g_frmVideoCDBurner::closeEvent(QCloseEvent *event)
{
    // A job can be busy while Exit is still enabled, so both are checked; an ignored event keeps
    // the dialog open.
    if (!cmdExit->isEnabled() || m_job->isBusy()) {
        event->ignore();
        return;
    }
    // Once closing is allowed, the burner is released and the job's WAV files are deleted before
    // the base class closes the dialog.
    m_burner->ReleaseBurner();
    m_job->DeleteWavFiles();
    QDialog::closeEvent(event);
}
