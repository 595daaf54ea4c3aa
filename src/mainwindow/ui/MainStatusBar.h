#pragma once
#include <QStatusBar>

class QLabel;
class QProgressBar;

// cStatusBar1: three panels (150, 300 and the rest) and the load progress bar prgStatus.
class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget *parent = nullptr);
    // Panels count from 1.
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;
    QProgressBar *prgStatus() const { return m_prgStatus; }

private:
    QLabel *m_panels[3];
    QProgressBar *m_prgStatus;
};
