#pragma once
#include "items/AddFiles.h"
#include <QDialog>

class QLabel;
class QProgressBar;

// "Adding..." (frmStat): progress of one adding, with Cancel.
class AddingWindow : public QDialog, public AddingProgress {
    Q_OBJECT
public:
    explicit AddingWindow(QWidget *owner);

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
// Adds files to a grid's list with the main window's engine while the Adding window is
// up, then selects row 1 and tells the owner whether its list is empty.
void AddVideoFilesToList(const QStringList &files, ItemsGrid *grid, QWidget *owner);
