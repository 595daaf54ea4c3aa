/*
 * Builds the shared frame of the job dialogs: a coloured title band, a Properties tab with
 * destination, scenario and end-event controls, a Log tab, two progress bars with time and speed
 * labels, and Start, Abort and Exit buttons. A subclass creates its job, calls bindJob to route
 * the job's signals into these widgets, then loadProperties to fill the page; start, loadPage and
 * mayLeave are the points it can override. The running state decides which buttons work, and Exit
 * being enabled is the one test for whether the window may close. The hooks tell the owner of
 * caption, Convert-button and default-scenario changes.
 */
#include "jobs/ui/JobWindow.h"
#include "jobs/BatchJob.h"
#include "app/DestinationFolder.h"
#include "jobs/EngineJob.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/engine/VideoEngine.h"
#include "platform/system/Shell.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "support/ui/Dialogs.h"
#include <QCheckBox>
#include <QGuiApplication>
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
// Each bar starts at 0 of 100 with the text "0 %"; the job later replaces the text, and showJobBar
// also changes the range.
QProgressBar *makeBar(const QString &name, const QColor &color, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("0 %"));
    bar->setAlignment(Qt::AlignCenter);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, color);
    bar->setPalette(palette);
    return bar;
}

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
}

JobWindow::JobWindow(const Texts &texts, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
                     const ConverterWindowHooks &hooks, QWidget *parent)
    : QDialog(parent), m_engine(std::move(engine)), m_options(options), m_hooks(hooks),
      m_endActions(std::make_unique<DesktopEndActions>(this)), m_mainScenario(hooks.mainScenario),
      m_captionShowsProgress(texts.captionShowsProgress)
{
    setObjectName(texts.objectName);
    // Only a title and a close button; the size itself is fixed by the root layout's constraint at
    // the end of the constructor.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetWindowIcon(this, QStringLiteral("replace2"));
    auto *root = new QVBoxLayout(this);

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("picTitle"));
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    // The band's colours come from the options as numbers; the progress bars below take the same
    // AppColor.
    bandPalette.setColor(QPalette::Window, colorFromNumber(options.AppColor));
    bandPalette.setColor(QPalette::WindowText, colorFromNumber(options.AppFontColor));
    band->setPalette(bandPalette);
    m_titleBand = new QHBoxLayout(band);
    m_titleBand->setContentsMargins(8, 6, 8, 6);
    auto *lblTitle = named(new QLabel(texts.titleBand, band), "lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is 1.4 times the default point size, e.g. 9 pt becomes 12.6 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    m_titleBand->addWidget(lblTitle);
    m_titleBand->addStretch();
    root->addWidget(band);

    cTabControl1 = named(new QTabWidget(this), "cTabControl1");
    auto *properties = new QWidget(cTabControl1);
    auto *grid = new QGridLayout(properties);
    txtToPath = named(new QComboBox(properties), "txtToPath");
    txtToPath->setEditable(true);
    // An empty destination label means no destination or scenario rows: the path box exists but is
    // hidden, and cboScens and the scenario links are not created, so the default loadPage must
    // not run for such a window.
    if (texts.destinationLabel.isEmpty())
        txtToPath->hide();
    else
        buildDestinationRows(texts, grid);
    m_modeArea = new QGridLayout;
    // Rows 0 to 5 hold the destination rows; row 6 is left for a subclass's own controls in
    // m_modeArea.
    grid->addLayout(m_modeArea, 6, 0, 1, 3);

    auto *events = new QGroupBox(QStringLiteral("Events when done:"), properties);
    m_eventsRow = new QHBoxLayout(events);
    chkPlaySound = named(new QCheckBox(QStringLiteral("Play sound"), events), "chkPlaySound");
    chkOpenDestinationFolder =
        named(new QCheckBox(QStringLiteral("Open destination folder"), events), "chkOpenDestinationFolder");
    chkTurnOffComputer = named(new QCheckBox(QStringLiteral("Turn off computer"), events), "chkTurnOffComputer");
    m_eventsRow->addWidget(chkPlaySound);
    m_eventsRow->addWidget(chkOpenDestinationFolder);
    m_eventsRow->addWidget(chkTurnOffComputer);
    chkDesktopNotice = named(new QCheckBox(QStringLiteral("Desktop notification"), events), "chkDesktopNotice");
    m_eventsRow->addWidget(chkDesktopNotice);
    grid->addWidget(events, 7, 0, 1, 3);
    // Row 8 takes the spare height, keeping the rows above together at the top.
    grid->setRowStretch(8, 1);

    txtLog = named(new QPlainTextEdit(cTabControl1), "txtLog");
    txtLog->setReadOnly(true);
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cTabControl1->addTab(properties, QStringLiteral("Properties"));
    cTabControl1->addTab(txtLog, QStringLiteral("Log"));
    root->addWidget(cTabControl1);

    const QColor barColor = colorFromNumber(options.AppColor);
    lblProgressCurrent = named(new QLabel(QStringLiteral("Ready"), this), "lblProgressCurrent");
    XP_ProgressBarCurrent = makeBar(QStringLiteral("XP_ProgressBarCurrent"), barColor, this);
    lblProgressTotal = named(new QLabel(this), "lblProgressTotal");
    XP_ProgressBar1 = makeBar(QStringLiteral("XP_ProgressBar1"), barColor, this);
    root->addWidget(lblProgressCurrent);
    root->addWidget(XP_ProgressBarCurrent);
    root->addWidget(lblProgressTotal);
    root->addWidget(XP_ProgressBar1);
    auto *speed = new QHBoxLayout;
    lblTimeLeft = named(new QLabel(QStringLiteral("Time Left: 00:00:00"), this), "lblTimeLeft");
    lblFPS = named(new QLabel(QStringLiteral("FPS:0"), this), "lblFPS");
    lblJobTimeLeft = named(new QLabel(this), "lblJobTimeLeft");
    speed->addWidget(lblTimeLeft);
    speed->addSpacing(16);
    speed->addWidget(lblJobTimeLeft);
    speed->addStretch();
    speed->addWidget(lblFPS);
    root->addLayout(speed);
    // Hidden until the job signals an error; the link opens last_error.txt in the home folder.
    lblError = MakeLinkLabel(QStringLiteral("lblError"), QStringLiteral("An error appears, click here for more details."), this);
    lblError->hide();
    root->addWidget(lblError);

    // m_buttonRow is kept so subclasses can insert buttons beside Abort, as the converter does.
    auto *buttons = m_buttonRow = new QHBoxLayout;
    cmdStart = named(new QPushButton(texts.startCaption, this), "cmdStart");
    cmdStart->setDefault(true);
    cmdAbort = named(new QPushButton(QStringLiteral("Abort"), this), "cmdAbort");
    // Abort works only while a job runs; onRunningChanged switches it.
    cmdAbort->setEnabled(false);
    cmdExit = named(new QPushButton(QStringLiteral("Exit"), this), "cmdExit");
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdAbort);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    // Fixes the dialog to its layout's size hint, so it resizes itself when rows are shown or
    // hidden.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // start is virtual: each window decides how a run begins.
    connect(cmdStart, &QPushButton::clicked, this, [this] { start(); });
    // m_job is null only before bindJob, and Abort cannot be enabled before then, since only
    // onRunningChanged, connected in bindJob, enables it.
    connect(cmdAbort, &QPushButton::clicked, this, [this] { m_job->askAbort(); });
    // close goes through closeEvent, so Exit obeys the same leave rule as the title bar.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(lblError, &QLabel::linkActivated, this,
            [] { OpenInTextEditor(AppPaths::home() + QStringLiteral("last_error.txt")); });
    // Opening the Log tab scrolls to the newest line.
    connect(cTabControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (cTabControl1->widget(index) == txtLog)
            txtLog->moveCursor(QTextCursor::End);
    });
    setWindowTitle(texts.caption);
}

// Lays out rows 0 to 5 of the Properties grid: the label, the path box with its browse button, the
// open-folder link, the scenario label, the scenario box with Edit, and the two links.
void JobWindow::buildDestinationRows(const Texts &texts, QGridLayout *grid)
{
    QWidget *page = grid->parentWidget();
    grid->addWidget(new QLabel(texts.destinationLabel, page), 0, 0, 1, 3);
    txtToPath->setMinimumWidth(360);
    auto *cmdSelectPath = named(new QPushButton(QStringLiteral("..."), page), "cmdSelectPath");
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setFixedWidth(32);
    grid->addWidget(txtToPath, 1, 0, 1, 2);
    grid->addWidget(cmdSelectPath, 1, 2);
    QLabel *openFolder = MakeLinkLabel(QStringLiteral("lblOpenDestinationDestinationFolder"),
                                       QStringLiteral("Open destination folder"), page);
    grid->addWidget(openFolder, 2, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(new QLabel(texts.scenarioLabel, page), 3, 0, 1, 3);
    cboScens = named(new QComboBox(page), "cboScens");
    cmdEditScen = named(new QPushButton(QStringLiteral("Edit"), page), "cmdEditScen");
    grid->addWidget(cboScens, 4, 0, 1, 2);
    grid->addWidget(cmdEditScen, 4, 2);
    auto *links = new QHBoxLayout;
    lblSetAsDefaultFormat = MakeLinkLabel(QStringLiteral("lblSetAsDefaultFormat"), QStringLiteral("Set as default"), page);
    lblScenInfo = MakeLinkLabel(QStringLiteral("lblScenInfo"), QStringLiteral("Scenario Properties"), page);
    links->addWidget(lblSetAsDefaultFormat);
    links->addStretch();
    links->addWidget(lblScenInfo);
    grid->addLayout(links, 5, 0, 1, 3);

    connect(cmdSelectPath, &QPushButton::clicked, this, &JobWindow::chooseDestination);
    connect(cmdEditScen, &QPushButton::clicked, this, [this] { openEditorOn(cboScens); });
    connect(lblSetAsDefaultFormat, &QLabel::linkActivated, this, &JobWindow::SetAsDefault);
    connect(openFolder, &QLabel::linkActivated, this, &JobWindow::OpenDestinationFolder);
    // A scenario picked by hand re-checks whether Set as default applies; activated fires only on
    // a user's choice, not on setCurrentIndex.
    connect(cboScens, &QComboBox::activated, this, &JobWindow::SetDefaultFormatEna);
}

JobWindow::~JobWindow()
{
    // The job goes first, so an engine still finishing a run reports to nobody.
    delete m_job;
}

// Routes each job signal to the widget that shows it; labels take the job's text as it comes, bars
// go through showCurrentBar and showJobBar. A second call would add a second set of connections.
void JobWindow::bindJob(EngineJob *job)
{
    m_job = job;
    connect(job, &EngineJob::logLine, this, &JobWindow::AppendLog);
    connect(job, &EngineJob::currentCaption, lblProgressCurrent, &QLabel::setText);
    connect(job, &EngineJob::totalCaption, lblProgressTotal, &QLabel::setText);
    connect(job, &EngineJob::currentBar, this, &JobWindow::showCurrentBar);
    connect(job, &EngineJob::jobBar, this, &JobWindow::showJobBar);
    connect(job, &EngineJob::timeLeft, lblTimeLeft, &QLabel::setText);
    connect(job, &EngineJob::jobTimeLeft, lblJobTimeLeft, &QLabel::setText);
    connect(job, &EngineJob::fps, lblFPS, &QLabel::setText);
    connect(job, &EngineJob::errorLinkVisible, lblError, &QWidget::setVisible);
    // Only windows whose texts ask for it let the job rewrite their title.
    if (m_captionShowsProgress)
        connect(job, &EngineJob::windowCaption, this, &QWidget::setWindowTitle);
    // Connected with this window as context, so the hook is no longer called once the window is
    // destroyed.
    if (m_hooks.setMainCaption)
        connect(job, &EngineJob::mainCaption, this, m_hooks.setMainCaption);
    connect(job, &EngineJob::runningChanged, this, &JobWindow::onRunningChanged);
    // The desktop session or the program ending stops the run at once: nothing of it is
    // left behind, as the session may end the process soon after.
    connect(qApp, &QGuiApplication::commitDataRequest, job, &EngineJob::stopNow);
    connect(qApp, &QCoreApplication::aboutToQuit, job, &EngineJob::stopNow);
}

// percent is on the 0 to 100 range that makeBar set.
void JobWindow::showCurrentBar(int percent, const QString &text)
{
    XP_ProgressBarCurrent->setValue(percent);
    XP_ProgressBarCurrent->setFormat(text);
}

void JobWindow::showJobBar(int value, int maximum, const QString &text)
{
    // The range is at least 1, so a job with no items still gives a valid range: maximum 0 shows
    // value 0 of 1.
    XP_ProgressBar1->setRange(0, qMax(1, maximum));
    XP_ProgressBar1->setValue(value);
    XP_ProgressBar1->setFormat(text);
}

// Fills the page once: end-event boxes from the options, the path history, the subclass's
// loadPage, then the total text. The title is derived from the job bar's current text, "0 %" right
// after construction.
void JobWindow::loadProperties(const QString &totalText, int itemCount)
{
    if (m_captionShowsProgress)
        setWindowTitle(EngineJob::CaptionText(XP_ProgressBar1->format()));
    chkOpenDestinationFolder->setChecked(m_options.OpenDestFolder);
    chkTurnOffComputer->setChecked(m_options.TurnOffComputer);
    chkPlaySound->setChecked(m_options.PlaySound);
    chkDesktopNotice->setChecked(m_options.DesktopNotice);
    AppendLog(QStringLiteral("Loading properties..."));
    // Loaded before loadPage, whose default proposes a folder only when the box is still empty.
    LoadPathHistory(txtToPath);
    loadPage();
    lblProgressTotal->setText(totalText);
    AppendLog(QStringLiteral("Ready."));
    AppendLog(QString::number(itemCount) + QStringLiteral(" items to convert."));
}

void JobWindow::loadPage()
{
    if (txtToPath->currentText().isEmpty())
        txtToPath->setEditText(ProposedDestination());
    fillScenarios(cboScens, m_mainScenario);
    SetComboDropDownHeight(cboScens, 50);
    SetDefaultFormatEna();
}

void JobWindow::fillScenarios(QComboBox *box, const QString &select)
{
    box->clear();
    box->addItems(ListScenarios());
    // When select is not in the list, the box keeps the first item, which addItems made current.
    const int index = box->findText(select);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void JobWindow::AppendLog(const QString &text)
{
    // Moving to the end first appends even if the user clicked inside the log; moving again keeps
    // the new line in view.
    txtLog->moveCursor(QTextCursor::End);
    txtLog->insertPlainText(EngineJob::LogLineText(text) + QLatin1Char('\n'));
    txtLog->moveCursor(QTextCursor::End);
}

void JobWindow::SetDefaultFormatEna()
{
    // Disabled when the choice already is the main scenario, so setting it again is not offered.
    lblSetAsDefaultFormat->setEnabled(cboScens->currentText() != m_mainScenario);
}

void JobWindow::SetAsDefault()
{
    // Stores the name as the saved default, updates the local copy, then tells the owner through
    // the hook; the link ends up disabled.
    const QString name = cboScens->currentText();
    SetDefaultScenarioName(name);
    m_mainScenario = name;
    if (m_hooks.setMainScenario)
        m_hooks.setMainScenario(name);
    SetDefaultFormatEna();
}

void JobWindow::openEditorOn(QComboBox *box)
{
    // Nothing happens until setScenarioEditor has supplied the editor.
    if (!m_hooks.openScenarioEditor)
        return;
    m_hooks.openScenarioEditor(box->currentText());
    // The editor may have changed the main window's choice: take it as it is now.
    m_mainScenario = DefaultScenarioName();
    // Reloaded so the box lists the scenarios as they are after editing.
    fillScenarios(cboScens, m_mainScenario);
    // SetAsDefault then stores whatever the refill left chosen: the main scenario if it is still
    // listed, else the first one.
    SetAsDefault();
}

QString JobWindow::destinationFolder()
{
    // The box is rewritten with the slashed form, so later reads and the history see the same
    // text.
    const QString folder = WithSlash(txtToPath->currentText());
    txtToPath->setEditText(folder);
    return folder;
}

QString JobWindow::readyDestination()
{
    QString folder = txtToPath->currentText();
    // The text handed to CheckDestinationFolder is written back to the box whether or not it
    // passes.
    const bool ready = BatchJob::CheckDestinationFolder(folder);
    txtToPath->setEditText(folder);
    if (!ready)
        return QString();
    // The folder a job writes to is the one offered next time.
    SavePathHistory(txtToPath);
    LoadPathHistory(txtToPath);
    return folder;
}

EndEventChoices JobWindow::endEventChoices() const
{
    // The ticked boxes, together with the sound file and the notice settings from the options.
    return {chkPlaySound->isChecked(), chkOpenDestinationFolder->isChecked(), chkTurnOffComputer->isChecked(),
            m_options.PlayAtEndFile, m_options.NoticeApp, m_options.AppNotice, chkDesktopNotice->isChecked()};
}

void JobWindow::onRunningChanged(bool running)
{
    // While running, only Abort works; the owner's Convert button follows through the hook.
    cmdStart->setEnabled(!running);
    cmdExit->setEnabled(!running);
    cmdAbort->setEnabled(running);
    if (m_hooks.setConvertEnabled)
        m_hooks.setConvertEnabled(!running);
    // A finished job brings a minimized window back into view.
    if (!running && isMinimized())
        showNormal();
}

void JobWindow::chooseDestination()
{
    // An empty result, as from cancelling, leaves the path unchanged.
    const QString chosen = BrowseForFolder(QStringLiteral("Select a new directory"), txtToPath->currentText(), this);
    if (chosen.isEmpty())
        return;
    txtToPath->setEditText(WithSlash(chosen));
    SavePathHistory(txtToPath);
    LoadPathHistory(txtToPath);
}

void JobWindow::OpenDestinationFolder()
{
    // The history is saved only when this call created the folder.
    if (OpenFolderOfferingToCreate(destinationFolder()) == FolderOpening::Created) {
        SavePathHistory(txtToPath);
        LoadPathHistory(txtToPath);
    }
}

bool JobWindow::mayLeave() const
{
    // Exit's enabled state is the leave rule: onRunningChanged disables it for the length of a
    // run.
    return cmdExit->isEnabled();
}

// Every way out (Exit, the title bar, Escape, the window manager) ends here or in
// closeEvent: while a job runs Exit is disabled, and so is leaving. A user who tries to
// leave a running job most likely wants it stopped, so they are asked, as Abort asks;
// the window stays open until the job has ended.
void JobWindow::reject()
{
    if (mayLeave())
        QDialog::reject();
    else
        offerAbort();
}

void JobWindow::closeEvent(QCloseEvent *event)
{
    if (!mayLeave()) {
        // Ignoring the event keeps the window open; the user is offered Abort instead.
        event->ignore();
        offerAbort();
        return;
    }
    QDialog::closeEvent(event);
}

void JobWindow::offerAbort()
{
    // The click runs Abort's handler, so the job is asked the same way as from the button; with
    // Abort disabled nothing happens.
    if (cmdAbort->isEnabled())
        cmdAbort->click();
}
