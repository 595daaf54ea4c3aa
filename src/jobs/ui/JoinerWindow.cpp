/*
 * Builds the joiner page on the shared job window and drives a JoinJob through it. The constructor
 * creates the job over the engine and the rows, binds it to the window's controls, adds the three
 * phase labels to the title band and the bridge and file-name rows to the mode area, then loads
 * the page and picks a bridge scenario. start() reads both scenarios, gathers a JoinSetup and
 * hands it to the job, and the job's phase reports bold the matching label. done() keeps the
 * window open while the job runs and clears the job's temporary files before closing.
 */
#include "jobs/ui/JoinerWindow.h"
#include "jobs/GridJobRows.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "support/ui/Dialogs.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

JoinerWindow::JoinerWindow(JobRows &rows, const QString &listName, std::unique_ptr<VideoEngine> engine,
                                   const AppOptions &options, const ConverterWindowHooks &hooks, QWidget *parent)
    : JobWindow({QStringLiteral("g_frmVideoJoiner"), QStringLiteral("Join and Merge many types of Video Files"),
                 QStringLiteral("Video Joiner"), QStringLiteral("Destination:"), QStringLiteral("Destination Format:"),
                 QStringLiteral("Join")},
                std::move(engine), options, hooks, parent),
      m_rows(rows), m_listName(listName)
{
    // The base constructor has already run here, so the engine and end actions passed in are the
    // ones JobWindow holds.
    m_joinJob = new JoinJob(*m_engine, m_rows, m_endActions.get(), nullptr);
    bindJob(m_joinJob);
    connect(m_joinJob, &JoinJob::phaseChanged, this, &JoinerWindow::showPhase);

    // Each tuple names a label field, its object name and its text; the list order gives the
    // left-to-right order in the title band.
    for (auto [label, name, text] : {std::tuple{&lblBridge, "lblBridge", "Bridging"},
                                     std::tuple{&lblJoining, "lblJoining", "Joining"},
                                     std::tuple{&lblConverting, "lblConverting", "Converting"}}) {
        *label = new QLabel(QLatin1String(text), this);
        (*label)->setObjectName(QLatin1String(name));
        titleBand()->addWidget(*label);
    }

    auto *area = modeArea();
    // Grid rows: 0 the bridge caption over both columns, 1 the bridge box and its Edit button, 2
    // the name caption, 3 the name box over both columns.
    area->addWidget(new QLabel(QStringLiteral("Bridging Scenario - This should be an MPEG format:"), this), 0, 0, 1, 2);
    cboBridges = new QComboBox(this);
    cboBridges->setObjectName(QStringLiteral("cboBridges"));
    // The box cannot be changed by hand, so the bridge is the one SelectCbo picks below; Edit
    // still opens the editor on it.
    cboBridges->setEnabled(false);
    auto *cmdEditBridge = new QPushButton(QStringLiteral("Edit"), this);
    cmdEditBridge->setObjectName(QStringLiteral("cmdEditBridge"));
    area->addWidget(cboBridges, 1, 0);
    area->addWidget(cmdEditBridge, 1, 1);
    area->addWidget(new QLabel(QStringLiteral("File Name Format:"), this), 2, 0, 1, 2);
    txtJoinedFileName = new QLineEdit(JoinJob::DefaultJoinedName(), this);
    txtJoinedFileName->setObjectName(QStringLiteral("txtJoinedFileName"));
    area->addWidget(txtJoinedFileName, 3, 0, 1, 2);
    area->setColumnStretch(0, 1);
    connect(cmdEditBridge, &QPushButton::clicked, this, [this] { openEditorOn(cboBridges); });
    // In this window the link leads nowhere.
    disconnect(lblScenInfo, nullptr, nullptr, nullptr);

    // The total starts at none done out of every row, e.g. three rows give "Total (0/3)".
    loadProperties(QStringLiteral("Total (0/%1)").arg(m_rows.count()), m_rows.count());
    fillScenarios(cboBridges, QString());
    // Example: entries "A", "MPEG", "Joining Bridge DVD" select index 2; with no match and at
    // least two entries, index 1.
    SelectCbo(cboBridges, QStringLiteral("Joining Bridge"));
    SetComboDropDownHeight(cboBridges, 50);
}

void JoinerWindow::SelectCbo(QComboBox *combo, const QString &text)
{
    // The search starts at index 1, so entry 0 is never chosen here; contains() is case-sensitive.
    for (int i = 1; i < combo->count(); ++i) {
        if (combo->itemText(i).contains(text)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // With one entry or none, the current index stays as it was.
    if (combo->count() > 1)
        combo->setCurrentIndex(1);
}

void JoinerWindow::showPhase(JoinJob::Phase phase)
{
    const std::pair<QLabel *, JoinJob::Phase> labels[] = {{lblBridge, JoinJob::Phase::Bridging},
                                                          {lblJoining, JoinJob::Phase::Joining},
                                                          {lblConverting, JoinJob::Phase::Converting}};
    for (const auto &[label, shown] : labels) {
        // The font is copied, changed and set back, since a label's font can only be replaced as a
        // whole; e.g. Phase::Joining leaves only lblJoining bold.
        QFont font = label->font();
        font.setBold(shown == phase);
        label->setFont(font);
    }
}

void JoinerWindow::start()
{
    // A scenario that does not load has shown the parser's box: nothing starts.
    const std::optional<Scenario> bridge = ReadScenario(cboBridges->currentText(), m_engine.get());
    // The destination scenario is read only once the bridge has loaded, so a failed bridge shows a
    // single box.
    const std::optional<Scenario> destination = bridge ? ReadScenario(cboScens->currentText(), m_engine.get()) : std::nullopt;
    if (!bridge || !destination)
        return;
    // The folder is taken as typed, without the check and creation that readyDestination performs.
    const QString folder = destinationFolder();
    // The scenarios are saved as default only when there are at least two rows to join.
    if (m_rows.count() >= 2)
        SetAsDefault();
    JoinSetup setup;
    setup.DestinationFolder = folder;
    setup.Bridge = *bridge;
    setup.Destination = *destination;
    setup.JoinedNameTemplate = txtJoinedFileName->text();
    setup.ListName = m_listName;
    setup.EndEvents = endEventChoices();
    // The path history is saved and reloaded only when the job has actually started, so the box
    // shows the new order.
    if (m_joinJob->start(setup)) {
        SavePathHistory(txtToPath);
        LoadPathHistory(txtToPath);
    }
}

void JoinerWindow::done(int result)
{
    // While the job runs, every way of closing ends here and the dialog stays open.
    if (m_joinJob->isRunning())
        return;
    // Temporary files are removed before the base closes the dialog, so they never outlive the
    // window.
    m_joinJob->DeleteTempFiles();
    JobWindow::done(result);
}

void ShowJoinerWindow(QWidget *owner, ItemsGridRows &grid, const QString &listName, const AppOptions &options,
                      const ConverterWindowHooks &hooks)
{
    // The rows and the window live on the stack for the length of the modal exec() and are
    // destroyed together when it returns.
    GridJobRows rows(grid);
    JoinerWindow window(rows, listName, std::make_unique<FFmpegVideoEngine>(), options, hooks, owner);
    window.exec();
    if (hooks.setConvertEnabled)
        hooks.setConvertEnabled(true);
}
