#pragma once
#include "items/AddFiles.h"
#include <QDialog>

class QLabel;
class QProgressBar;

// "Adding..." (frmStat): progress of one adding, with Cancel.
class AddingWindow : public QDialog, public AddingProgress {
    Q_OBJECT
public:
    // barColor: the options' application colour, as a stored number.
    AddingWindow(QWidget *owner, int barColor);

    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void setStatus(const QString &text) override;
    bool cancelled() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QLabel *m_lblStat;
    QProgressBar *m_bar;
    bool m_cancel = false;
};

class ItemsGrid;
// What an adding takes from the window that asks for it.
struct AddingSetup {
    VideoEngine *engine = nullptr; // probes every file
    ItemTags tags;
    int barColor = 0;
};
// Adds files to a grid's list while the Adding window is up, then selects row 1 and
// gives the owner the focus back.
void AddVideoFilesToList(const QStringList &files, ItemsGrid *grid, QWidget *owner, const AddingSetup &setup);
