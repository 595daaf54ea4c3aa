#pragma once
#include "items/ItemRow.h"
#include "jobs/JobJournal.h"
#include "jobs/ui/JobWindow.h"

class QLineEdit;
class QRadioButton;
class SplitJob;

// The splitter window: cuts one item into parts or into pieces of a given length.
class SplitterWindow : public JobWindow {
    Q_OBJECT
public:
    // item: the row selected in the main window's grid (1-based row); itemCount: the rows
    // of the list, for the opening log.
    SplitterWindow(const ItemRow &item, int row, int itemCount, std::unique_ptr<VideoEngine> engine,
                       const AppOptions &options, const ConverterWindowHooks &hooks, QWidget *parent = nullptr);

    SplitJob &job() { return *m_splitJob; }

private:
    void start() override;

    ItemRow m_item;
    int m_row;
    SplitJob *m_splitJob;
    std::unique_ptr<JobJournal> m_journal; // of the job in hand
    QRadioButton *ptnSplitByParts = nullptr;
    QRadioButton *ptnSplitBySecs = nullptr;
    QLineEdit *txtSplitParts = nullptr;
    QLineEdit *txtSplitSecs = nullptr;
};

// Opens the splitter modally on a row of the grid; returns when it closes.
class ItemsGridRows;
void ShowSplitterWindow(QWidget *owner, ItemsGridRows &grid, int row, const AppOptions &options,
                        const ConverterWindowHooks &hooks);
