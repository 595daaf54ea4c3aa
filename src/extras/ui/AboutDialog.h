#pragma once
#include "platform/system/Shell.h"
#include <QDialog>

class QTabWidget;

// The About window: name, description, links and version on one tab, the credits on
// the other. Only OK closes it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // appColor, fontColor: the title bar's colours from the options; open: how links open.
    AboutDialog(int appColor, int fontColor, DesktopOpener open, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }

private:
    QWidget *buildAboutPage();
    QWidget *buildCreditsPage();

    DesktopOpener m_open;
    QTabWidget *m_tabs;
};
