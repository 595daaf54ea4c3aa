#pragma once
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class ItemsGridRows;
struct AppOptions;
struct JobJournalState;
class JobJournal;

// What the main window lends the converter window while it is open.
struct ConverterWindowHooks {
    QString mainScenario;                                   // the main window's scenario box
    std::function<void(const QString &)> setMainCaption;    // the main window's caption
    std::function<void(bool)> setConvertEnabled;            // the main window's "Convert" button
    std::function<void(const QString &)> setMainScenario;   // after "Set as default"
    std::function<void(const QString &)> openScenarioEditor; // modal, on the named scenario
};

// Opens the converter window modally over the grid's rows, with an engine of its own;
// returns when it closes, with the main window's "Convert" button enabled again.
void ShowConverterWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options,
                         const ConverterWindowHooks &hooks);
// The same over the rows of an interrupted job, started at once on its rows not done.
// The journal is the job's, taken over; the job goes on in it.
void ShowResumedConverterWindow(QWidget *owner, const JobJournalState &state, std::unique_ptr<JobJournal> journal,
                                const AppOptions &options, const ConverterWindowHooks &hooks);
