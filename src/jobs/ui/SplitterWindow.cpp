/*
 * Builds the splitter page on the shared job window and starts a SplitJob on one item. The
 * constructor creates and binds the job, adds a group with two radio modes (a part count or a
 * length in seconds) to the mode area, then loads the page. start() reads the scenario, checks the
 * destination, fills a SplitSetup and starts the job with a new journal.
 */
#include "jobs/ui/SplitterWindow.h"
#include "settings/AppPaths.h"
#include "items/ItemsGridRows.h"
#include "jobs/SplitJob.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "support/ui/Dialogs.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

SplitterWindow::SplitterWindow(const ItemRow &item, int row, int itemCount, std::unique_ptr<VideoEngine> engine,
                                       const AppOptions &options, const ConverterWindowHooks &hooks, QWidget *parent)
    : JobWindow({QStringLiteral("g_frmVideoSplitter"), QStringLiteral("Split and Cut many types of Video Files"),
                 QStringLiteral("Video Splitter"), QStringLiteral("Destination Path:"),
                 QStringLiteral("Destination Format:"), QStringLiteral("Start")},
                std::move(engine), options, hooks, parent),
      m_item(item), m_row(row)
{
    // The base has already created the engine and end actions used here.
    m_splitJob = new SplitJob(*m_engine, m_endActions.get(), nullptr);
    bindJob(m_splitJob);

    auto *mode = new QGroupBox(QStringLiteral("Splitter Mode:"), this);
    auto *grid = new QGridLayout(mode);
    ptnSplitByParts = new QRadioButton(QStringLiteral("Split to"), mode);
    ptnSplitByParts->setObjectName(QStringLiteral("ptnSplitByParts"));
    ptnSplitByParts->setChecked(true);
    // Defaults: six parts, or pieces of sixty seconds each.
    txtSplitParts = new QLineEdit(QStringLiteral("6"), mode);
    txtSplitParts->setObjectName(QStringLiteral("txtSplitParts"));
    ptnSplitBySecs = new QRadioButton(QStringLiteral("Split each"), mode);
    ptnSplitBySecs->setObjectName(QStringLiteral("ptnSplitBySecs"));
    txtSplitSecs = new QLineEdit(QStringLiteral("60"), mode);
    txtSplitSecs->setObjectName(QStringLiteral("txtSplitSecs"));
    for (QLineEdit *box : {txtSplitParts, txtSplitSecs}) {
        box->setFixedWidth(60);
        // Both boxes take digits only.
        NumbersOnlyKeyFilter(box);
    }
    grid->addWidget(ptnSplitByParts, 0, 0);
    grid->addWidget(txtSplitParts, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("parts"), mode), 0, 2);
    grid->addWidget(ptnSplitBySecs, 1, 0);
    grid->addWidget(txtSplitSecs, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("seconds"), mode), 1, 2);
    // The empty stretching column 3 keeps the radios and boxes packed to the left.
    grid->setColumnStretch(3, 1);
    modeArea()->addWidget(mode, 0, 0);

    // Only one item is split, so the total opens at "Total (0/0)"; itemCount is used only for the
    // opening log.
    loadProperties(QStringLiteral("Total (0/0)"), itemCount);
}

void SplitterWindow::start()
{
    // A scenario that does not load has shown the parser's box: nothing starts.
    const std::optional<Scenario> settings = ReadScenario(cboScens->currentText(), m_engine.get());
    if (!settings)
        return;
    // The destination is checked only after the scenario loads; an empty result means the folder
    // was refused or not created.
    const QString folder = readyDestination();
    if (folder.isEmpty())
        return;
    SetAsDefault();
    SplitSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = cboScens->currentText();
    setup.Settings = *settings;
    setup.Mode = ptnSplitByParts->isChecked() ? SplitMode::Parts : SplitMode::Seconds;
    // Only the checked mode's box is sent, e.g. "Split each" with "60" gives Seconds and "60".
    setup.BoxText = ptnSplitByParts->isChecked() ? txtSplitParts->text() : txtSplitSecs->text();
    setup.EndEvents = endEventChoices();
    // Each start replaces the journal; the previous one is destroyed when the new pointer is
    // assigned, and the job is pointed at the new one.
    m_journal = JobJournal::begin(AppPaths::home());
    m_splitJob->setJournal(m_journal.get());
    m_splitJob->start(setup, m_item, m_row);
}

void ShowSplitterWindow(QWidget *owner, ItemsGridRows &grid, int row, const AppOptions &options,
                        const ConverterWindowHooks &hooks)
{
    // A row outside the grid falls back to the first row.
    if (row < 0 || row >= grid.rowCount())
        row = 0;
    // The window takes the row 1-based.
    SplitterWindow window(grid.row(row), row + 1, grid.rowCount(), std::make_unique<FFmpegVideoEngine>(), options, hooks,
                              owner);
    window.exec();
    if (hooks.setConvertEnabled)
        hooks.setConvertEnabled(true);
}
