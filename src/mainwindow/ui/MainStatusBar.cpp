/*
 * A status bar with three text panels numbered from 1 and a progress bar that stays hidden until a
 * load shows it. Panel numbers outside 1 to 3 are ignored on write and read back as an empty
 * string.
 */
#include "mainwindow/ui/MainStatusBar.h"
#include <QLabel>
#include <QProgressBar>

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("cStatusBar1"));
    // 375 / 15 gives a fixed height of 25 pixels.
    setFixedHeight(375 / 15);
    const int widths[3] = {150, 300, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setTextFormat(Qt::PlainText);
        if (widths[i])
            m_panels[i]->setFixedWidth(widths[i]);
        // A width of 0 marks the panel that takes the leftover space, with stretch 1; the other
        // two keep 150 and 300 pixels.
        addWidget(m_panels[i], widths[i] ? 0 : 1);
    }
    m_prgStatus = new QProgressBar(this);
    m_prgStatus->setObjectName(QStringLiteral("prgStatus"));
    m_prgStatus->setMaximumWidth(200);
    m_prgStatus->setTextVisible(false);
    addPermanentWidget(m_prgStatus);
    m_prgStatus->hide();
}

void MainStatusBar::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

QString MainStatusBar::panelText(int panel) const
{
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}
