#pragma once
#include <QMainWindow>

class QLabel;

// The main window. Its parts (items grid, menus and toolbars, bottom panel) are
// separate classes by concern; this class composes them and owns the exit flow.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_lblTitle = nullptr;
};
