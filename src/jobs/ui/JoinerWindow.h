#pragma once
#include "jobs/JoinJob.h"
#include "jobs/ui/JobWindow.h"

class JobRows;
class ItemsGridRows;
class QLineEdit;

// The joiner window: bridges every item, joins the bridged files byte by byte and
// converts the result; the phase in work is shown bold in the title band.
class JoinerWindow : public JobWindow {
    Q_OBJECT
public:
    // listName: the items list selected in the main window, named when there is nothing
    // to join.
    JoinerWindow(JobRows &rows, const QString &listName, std::unique_ptr<VideoEngine> engine,
                     const AppOptions &options, const ConverterWindowHooks &hooks, QWidget *parent = nullptr);

    JoinJob &job() { return *m_joinJob; }
    // The first entry from the second on whose name holds text; the second entry when none.
    static void SelectCbo(QComboBox *combo, const QString &text);

    void done(int result) override;

private:
    void start() override;
    void showPhase(JoinJob::Phase phase);

    JobRows &m_rows;
    QString m_listName;
    JoinJob *m_joinJob;
    QComboBox *cboBridges = nullptr;
    QLineEdit *txtJoinedFileName = nullptr;
    QLabel *lblBridge = nullptr;
    QLabel *lblJoining = nullptr;
    QLabel *lblConverting = nullptr;
};

// Opens the joiner modally over the grid's rows; returns when it closes.
void ShowJoinerWindow(QWidget *owner, ItemsGridRows &grid, const QString &listName, const AppOptions &options,
                      const ConverterWindowHooks &hooks);
