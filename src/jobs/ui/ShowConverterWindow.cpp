/*
 * Runs the converter window modally, either over the grid's marked rows or over the rows of an
 * interrupted job, with each hook connected only when it is set. Either way the main window's
 * Convert button is enabled again once the window closes.
 */
#include "jobs/ui/ShowConverterWindow.h"
#include "items/ItemFacts.h"
#include "jobs/GridJobRows.h"
#include "jobs/JobJournal.h"
#include "jobs/ui/ConverterWindow.h"
#include "platform/engine/FFmpegVideoEngine.h"

namespace {
void runConverterWindow(QWidget *owner, JobRows &rows, const AppOptions &options, const ConverterWindowHooks &hooks,
                        const JobJournalState *resumed, std::unique_ptr<JobJournal> journal)
{
    ConverterWindow window(rows, std::make_unique<FFmpegVideoEngine>(), options, owner);
    window.setMainScenario(hooks.mainScenario);
    if (hooks.openScenarioEditor)
        window.setScenarioEditor(hooks.openScenarioEditor);
    if (hooks.setMainCaption)
        QObject::connect(&window, &ConverterWindow::mainCaptionChanged, hooks.setMainCaption);
    if (hooks.setConvertEnabled)
        QObject::connect(&window, &ConverterWindow::convertEnabled, hooks.setConvertEnabled);
    if (hooks.setMainScenario)
        QObject::connect(&window, &ConverterWindow::defaultScenarioChanged, hooks.setMainScenario);
    // A resumed job is shown first so it is visible while resume starts the work; exec() then runs
    // the modal loop on the window already shown.
    if (resumed) {
        window.show();
        window.resume(*resumed, std::move(journal));
    }
    window.exec();
    if (hooks.setConvertEnabled)
        hooks.setConvertEnabled(true);
}
}

void ShowConverterWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options,
                         const ConverterWindowHooks &hooks)
{
    GridJobRows all(grid);
    // Only the marked rows of the grid are handed to the window.
    MarkedRows rows(all);
    runConverterWindow(owner, rows, options, hooks, nullptr, nullptr);
}

void ShowResumedConverterWindow(QWidget *owner, const JobJournalState &state, std::unique_ptr<JobJournal> journal,
                                const AppOptions &options, const ConverterWindowHooks &hooks)
{
    // This engine is used only to probe the journal's rows, not to convert them.
    FFmpegVideoEngine prober;
    ItemRowList rows(ProbedRows(state.Rows, prober));
    runConverterWindow(owner, rows, options, hooks, &state, std::move(journal));
}
