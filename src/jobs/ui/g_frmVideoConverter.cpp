/*
 * A dialog that drives one batch conversion run. The constructor creates a BatchJob over the
 * engine, the rows and the end actions, then builds the controls, wiring every label, bar and the
 * log to that job's signals, and finally loads the options and path history into them. Start reads
 * the folder and scenario and hands a setup to the job, and Abort asks the job to stop. When the
 * job reports a change in its running state, the Start, Exit and Abort buttons are switched.
 * Exit's enabled state is the one flag that reject and closeEvent test to refuse leaving while a
 * run is active.
 */
#include "jobs/ui/g_frmVideoConverter.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "app/DestinationFolder.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/engine/VideoEngine.h"
#include "platform/system/Shell.h"
#include "scenarios/mdlScens.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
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
// Every bar starts at 0 of 100 with a fixed "0 %" caption. The job's currentBar and jobBar signals
// later replace the value, the range and the caption text.
QProgressBar *makeBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("0 %"));
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}
}

g_frmVideoConverter::g_frmVideoConverter(JobRows &rows, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
                                         QWidget *parent)
    : QDialog(parent), m_rows(rows), cVideo1(std::move(engine)), m_options(options),
      m_endActions(std::make_unique<DesktopEndActions>(this))
{
    setObjectName(QStringLiteral("g_frmVideoConverter"));
    // The fixed-size hint works together with QLayout::SetFixedSize in buildControls, so the user
    // cannot resize the window, yet it still grows when lblError is shown.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The job must exist before buildControls, which connects to it. It holds the engine, the rows
    // and the end actions, which is why the destructor deletes it before those members are
    // destroyed.
    m_job = new BatchJob(*cVideo1, m_rows, m_endActions.get(), this);
    // This is read before loadProperties, so fillScenarios can select the main window's scenario
    // and SetDefaultFormatEna can compare against it.
    m_mainScenario = DefaultScenarioName();
    buildControls();
    loadProperties();
}

g_frmVideoConverter::~g_frmVideoConverter()
{
    // The job goes first, so an engine still finishing a run reports to nobody.
    delete m_job;
}

void g_frmVideoConverter::buildControls()
{
    const AppOptions &options = m_options;
    auto *root = new QVBoxLayout(this);

    auto *lblTitle = new QLabel(QStringLiteral("Video Converter"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // Without auto-fill, the Window colour set below would not be painted behind the title text.
    lblTitle->setAutoFillBackground(true);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    lblTitle->setContentsMargins(8, 6, 8, 6);
    QPalette titlePalette = lblTitle->palette();
    // Both title colours come from the options as numbers. The bars further down reuse AppColor as
    // their highlight.
    titlePalette.setColor(QPalette::Window, colorFromNumber(options.AppColor));
    titlePalette.setColor(QPalette::WindowText, colorFromNumber(options.AppFontColor));
    lblTitle->setPalette(titlePalette);
    root->addWidget(lblTitle);

    cTabControl1 = new QTabWidget(this);
    cTabControl1->setObjectName(QStringLiteral("cTabControl1"));
    auto *properties = new QWidget(cTabControl1);
    auto *grid = new QGridLayout(properties);

    grid->addWidget(new QLabel(QStringLiteral("Destination Path:"), properties), 0, 0, 1, 3);
    txtToPath = new QComboBox(properties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    txtToPath->setMinimumWidth(360);
    cmdSelectPath = new QPushButton(QStringLiteral("..."), properties);
    cmdSelectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setFixedWidth(32);
    grid->addWidget(txtToPath, 1, 0, 1, 2);
    grid->addWidget(cmdSelectPath, 1, 2);
    lblOpenDestinationDestinationFolder =
        MakeLinkLabel(QStringLiteral("lblOpenDestinationDestinationFolder"), QStringLiteral("Open destination folder"), properties);
    grid->addWidget(lblOpenDestinationDestinationFolder, 2, 0, 1, 3, Qt::AlignRight);

    grid->addWidget(new QLabel(QStringLiteral("Converting Scenario:"), properties), 3, 0, 1, 3);
    cboScens = new QComboBox(properties);
    cboScens->setObjectName(QStringLiteral("cboScens"));
    cmdEditScen = new QPushButton(QStringLiteral("Edit"), properties);
    cmdEditScen->setObjectName(QStringLiteral("cmdEditScen"));
    grid->addWidget(cboScens, 4, 0, 1, 2);
    grid->addWidget(cmdEditScen, 4, 2);
    auto *links = new QHBoxLayout;
    lblSetAsDefaultFormat = MakeLinkLabel(QStringLiteral("lblSetAsDefaultFormat"), QStringLiteral("Set as default"), properties);
    lblScenInfo = MakeLinkLabel(QStringLiteral("lblScenInfo"), QStringLiteral("Scenario Properties"), properties);
    links->addWidget(lblSetAsDefaultFormat);
    links->addStretch();
    links->addWidget(lblScenInfo);
    grid->addLayout(links, 5, 0, 1, 3);

    auto *events = new QGroupBox(QStringLiteral("Events when done:"), properties);
    auto *eventsLayout = new QHBoxLayout(events);
    chkPlaySound = new QCheckBox(QStringLiteral("Play sound"), events);
    chkPlaySound->setObjectName(QStringLiteral("chkPlaySound"));
    chkOpenDestinationFolder = new QCheckBox(QStringLiteral("Open destination folder"), events);
    chkOpenDestinationFolder->setObjectName(QStringLiteral("chkOpenDestinationFolder"));
    chkTurnOffComputer = new QCheckBox(QStringLiteral("Turn off computer"), events);
    chkTurnOffComputer->setObjectName(QStringLiteral("chkTurnOffComputer"));
    eventsLayout->addWidget(chkPlaySound);
    eventsLayout->addWidget(chkOpenDestinationFolder);
    eventsLayout->addWidget(chkTurnOffComputer);
    grid->addWidget(events, 6, 0, 1, 3);
    // The empty stretch row below the events box keeps the rows above packed at the top of the
    // tab.
    grid->setRowStretch(7, 1);

    txtLog = new QPlainTextEdit(cTabControl1);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both scrollbars are shown at all times, so the log's width does not jump as long lines
    // arrive.
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cTabControl1->addTab(properties, QStringLiteral("Properties"));
    cTabControl1->addTab(txtLog, QStringLiteral("Log"));
    cTabControl1->setCurrentIndex(0);
    root->addWidget(cTabControl1);

    QPalette barPalette = palette();
    // Highlight is the bar chunk colour in styles that honour the palette.
    barPalette.setColor(QPalette::Highlight, colorFromNumber(options.AppColor));
    lblProgressCurrent = new QLabel(QStringLiteral("Ready"), this);
    lblProgressCurrent->setObjectName(QStringLiteral("lblProgressCurrent"));
    XP_ProgressBarCurrent = makeBar(QStringLiteral("XP_ProgressBarCurrent"), this);
    lblProgressTotal = new QLabel(this);
    lblProgressTotal->setObjectName(QStringLiteral("lblProgressTotal"));
    XP_ProgressBar1 = makeBar(QStringLiteral("XP_ProgressBar1"), this);
    XP_ProgressBarCurrent->setPalette(barPalette);
    XP_ProgressBar1->setPalette(barPalette);
    root->addWidget(lblProgressCurrent);
    root->addWidget(XP_ProgressBarCurrent);
    root->addWidget(lblProgressTotal);
    root->addWidget(XP_ProgressBar1);

    auto *speed = new QHBoxLayout;
    lblTimeLeft = new QLabel(QStringLiteral("Time Left: 00:00:00"), this);
    lblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
    lblFPS = new QLabel(QStringLiteral("FPS:0"), this);
    lblFPS->setObjectName(QStringLiteral("lblFPS"));
    speed->addWidget(lblTimeLeft);
    speed->addStretch();
    speed->addWidget(lblFPS);
    root->addLayout(speed);
    // The error link stays hidden until the job emits errorLinkVisible(true).
    lblError = MakeLinkLabel(QStringLiteral("lblError"), QStringLiteral("An error appears, click here for more details."), this);
    lblError->hide();
    root->addWidget(lblError);

    auto *buttons = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdAbort = new QPushButton(QStringLiteral("Abort"), this);
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    // Abort stays disabled until onRunningChanged(true) enables it.
    cmdAbort->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdAbort);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    // The dialog's size follows the layout's size hint, so showing or hiding lblError resizes the
    // window.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoConverter::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &g_frmVideoConverter::cmdAbort_Click);
    // Exit goes through close(), so it passes the same guard in closeEvent as the title bar does.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSelectPath, &QPushButton::clicked, this, &g_frmVideoConverter::cmdSelectPath_Click);
    connect(cmdEditScen, &QPushButton::clicked, this, &g_frmVideoConverter::cmdEditScen_Click);
    // The "Scenario Properties" link opens the same editor as the Edit button.
    connect(lblScenInfo, &QLabel::linkActivated, this, &g_frmVideoConverter::cmdEditScen_Click);
    connect(lblSetAsDefaultFormat, &QLabel::linkActivated, this, &g_frmVideoConverter::SetAsDefault);
    connect(lblOpenDestinationDestinationFolder, &QLabel::linkActivated, this,
            &g_frmVideoConverter::OpenDestinationFolder);
    connect(lblError, &QLabel::linkActivated, this,
            [] { OpenInTextEditor(AppPaths::home() + QStringLiteral("last_error.txt")); });
    // activated fires only on a user's choice, not on setCurrentIndex. Programmatic changes in
    // fillScenarios therefore need the explicit SetDefaultFormatEna calls that follow them.
    connect(cboScens, &QComboBox::activated, this, &g_frmVideoConverter::SetDefaultFormatEna);
    // Switching to the Log tab scrolls it to the newest line.
    connect(cTabControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (cTabControl1->widget(index) == txtLog)
            txtLog->moveCursor(QTextCursor::End);
    });

    BatchJob *job = m_job;
    connect(job, &BatchJob::logLine, this, &g_frmVideoConverter::AppendLog);
    connect(job, &BatchJob::currentCaption, lblProgressCurrent, &QLabel::setText);
    connect(job, &BatchJob::totalCaption, lblProgressTotal, &QLabel::setText);
    connect(job, &BatchJob::currentBar, this, [this](int percent, const QString &text) {
        XP_ProgressBarCurrent->setValue(percent);
        XP_ProgressBarCurrent->setFormat(text);
    });
    connect(job, &BatchJob::jobBar, this, [this](int value, int maximum, const QString &text) {
        // A range of 0 to 0 would turn the bar into a busy indicator. A maximum of 0 becomes 1
        // here, so 0 of 0 shows as an empty bar.
        XP_ProgressBar1->setRange(0, qMax(1, maximum));
        XP_ProgressBar1->setValue(value);
        XP_ProgressBar1->setFormat(text);
    });
    connect(job, &BatchJob::timeLeft, lblTimeLeft, &QLabel::setText);
    connect(job, &BatchJob::fps, lblFPS, &QLabel::setText);
    connect(job, &BatchJob::errorLinkVisible, lblError, &QWidget::setVisible);
    connect(job, &BatchJob::windowCaption, this, &QWidget::setWindowTitle);
    connect(job, &BatchJob::mainCaption, this, &g_frmVideoConverter::mainCaptionChanged);
    connect(job, &BatchJob::runningChanged, this, &g_frmVideoConverter::onRunningChanged);
    // The desktop session or the program ending stops the run at once: nothing of it is
    // left behind, as the session may end the process soon after.
    connect(qApp, &QGuiApplication::commitDataRequest, job, &BatchJob::stopNow);
    connect(qApp, &QCoreApplication::aboutToQuit, job, &BatchJob::stopNow);
}

void g_frmVideoConverter::loadProperties()
{
    const AppOptions &options = m_options;
    // At this point the total bar's caption is still the "0 %" that makeBar set, so the first
    // title reflects an idle job.
    setWindowTitle(BatchJob::CaptionText(XP_ProgressBar1->format()));
    chkOpenDestinationFolder->setChecked(options.OpenDestFolder);
    chkTurnOffComputer->setChecked(options.TurnOffComputer);
    chkPlaySound->setChecked(options.PlaySound);
    AppendLog(QStringLiteral("Loading properties..."));
    LoadPathHistory(txtToPath);
    // With no saved history, the box falls back to the application's home folder.
    if (txtToPath->currentText().isEmpty())
        txtToPath->setEditText(AppPaths::home());
    // If the main scenario is no longer in the list, the box keeps whatever selection the refill
    // produced.
    fillScenarios(m_mainScenario);
    SetComboDropDownHeight(cboScens, 50);
    // With 5 rows this reads "Total (0/5)". The job replaces it through totalCaption once it runs.
    lblProgressTotal->setText(QStringLiteral("Total (0/%1)").arg(m_rows.count()));
    AppendLog(QStringLiteral("Ready."));
    AppendLog(QString::number(m_rows.count()) + QStringLiteral(" items to convert."));
    SetDefaultFormatEna();
}

// The list is rebuilt from scratch on each call, so scenarios that were added or removed since the
// last fill show up. The selection changes only when select is found.
void g_frmVideoConverter::fillScenarios(const QString &select)
{
    cboScens->clear();
    cboScens->addItems(ListScenarios());
    const int index = cboScens->findText(select);
    if (index >= 0)
        cboScens->setCurrentIndex(index);
}

void g_frmVideoConverter::setMainScenario(const QString &name)
{
    // Only the link's enabled state depends on this value, so it is refreshed at once.
    m_mainScenario = name;
    SetDefaultFormatEna();
}

void g_frmVideoConverter::setScenarioEditor(std::function<void(const QString &)> openEditor)
{
    // Until an editor is set, Edit and "Scenario Properties" do nothing.
    m_openEditor = std::move(openEditor);
}

void g_frmVideoConverter::AppendLog(const QString &text)
{
    // Moving to the end first means a click the user made inside the log cannot make new text land
    // mid-log. Moving again afterwards keeps the newest line in view.
    txtLog->moveCursor(QTextCursor::End);
    txtLog->insertPlainText(BatchJob::LogLineText(text) + QLatin1Char('\n'));
    txtLog->moveCursor(QTextCursor::End);
}

void g_frmVideoConverter::SetDefaultFormatEna()
{
    // With main "A" and the box on "B" the link is enabled. Once both read "A" it is disabled.
    lblSetAsDefaultFormat->setEnabled(cboScens->currentText() != m_mainScenario);
}

// This stores the name, takes it as this window's main scenario, tells the main window, and then
// greys the link out, since the box now equals the main scenario.
void g_frmVideoConverter::SetAsDefault()
{
    const QString name = cboScens->currentText();
    SetDefaultScenarioName(name);
    m_mainScenario = name;
    emit defaultScenarioChanged(name);
    SetDefaultFormatEna();
}

void g_frmVideoConverter::cmdStart_Click()
{
    QString folder = txtToPath->currentText();
    // Whatever the check leaves in folder is written back to the box, even when the folder is not
    // ready.
    const bool ready = BatchJob::CheckDestinationFolder(folder);
    txtToPath->setEditText(folder);
    if (!ready)
        return;
    // The folder a job writes to is the one offered next time, created or not.
    SavePathHistory(txtToPath);
    // The box is saved and then reloaded, so its list shows the history just written.
    LoadPathHistory(txtToPath);
    // A scenario that does not load has shown the parser's box; it never runs.
    const std::optional<Scenario> settings = ReadScenario(cboScens->currentText(), cVideo1.get());
    if (!settings)
        return;
    // Starting a run makes the chosen scenario the default, just as the link does.
    SetAsDefault();
    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = cboScens->currentText();
    setup.Settings = *settings;
    const AppOptions &options = m_options;
    // The three ticks come first, followed by the three option values, in the order the setup's
    // EndEvents expects.
    setup.EndEvents = {chkPlaySound->isChecked(), chkOpenDestinationFolder->isChecked(),
                       chkTurnOffComputer->isChecked(), options.PlayAtEndFile, options.NoticeApp, options.AppNotice};
    m_job->start(setup);
}

void g_frmVideoConverter::cmdAbort_Click()
{
    // Exit comes back when the engine has ended the run, not before: closing earlier
    // would drop the job with its engine still writing.
    m_job->askAbort();
}

// This is called from the job's runningChanged signal. Exit follows Start, which is what keeps
// reject and closeEvent from closing the window during a run.
void g_frmVideoConverter::onRunningChanged(bool running)
{
    cmdStart->setEnabled(!running);
    cmdExit->setEnabled(!running);
    cmdAbort->setEnabled(running);
    // The main window's Convert button is enabled exactly when Start is.
    emit convertEnabled(!running);
    // A window minimized during the run is restored when the run ends.
    if (!running && isMinimized())
        showNormal();
}

void g_frmVideoConverter::cmdEditScen_Click()
{
    if (!m_openEditor)
        return;
    // The call blocks until the editor closes.
    m_openEditor(cboScens->currentText());
    // The editor may have changed the main window's choice: take it as it is now.
    m_mainScenario = DefaultScenarioName();
    // The refill picks up scenarios the editor created or renamed. SetAsDefault then stores
    // whatever the box shows, which is the main scenario if it still exists.
    fillScenarios(m_mainScenario);
    SetAsDefault();
}

void g_frmVideoConverter::cmdSelectPath_Click()
{
    // An empty result means the browse was cancelled and nothing changes.
    const QString chosen =
        BrowseForFolder(QStringLiteral("Select a new directory"), txtToPath->currentText(), this);
    if (chosen.isEmpty())
        return;
    // The chosen folder passes through WithSlash, replaces the text and goes into the history.
    txtToPath->setEditText(WithSlash(chosen));
    SavePathHistory(txtToPath);
    LoadPathHistory(txtToPath);
}

void g_frmVideoConverter::OpenDestinationFolder()
{
    const QString folder = WithSlash(txtToPath->currentText());
    txtToPath->setEditText(folder);
    // The history is updated only when the folder did not exist and was created here. Opening an
    // existing folder leaves the history as it was.
    if (OpenFolderOfferingToCreate(folder) == FolderOpening::Created) {
        SavePathHistory(txtToPath);
        LoadPathHistory(txtToPath);
    }
}

// Every way out (Exit, the title bar, Escape, the window manager) ends here or in
// closeEvent: while a job runs Exit is disabled, and so is leaving.
void g_frmVideoConverter::reject()
{
    if (cmdExit->isEnabled())
        QDialog::reject();
}

void g_frmVideoConverter::closeEvent(QCloseEvent *event)
{
    if (!cmdExit->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
