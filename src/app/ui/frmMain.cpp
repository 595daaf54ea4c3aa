#include "app/ui/frmMain.h"
#include "app/AppIdentity.h"
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(appIdentity().title());
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_lblTitle = new QLabel(appIdentity().title(), central);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(m_lblTitle);
    layout->addStretch();
    setCentralWidget(central);
    statusBar();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
}
