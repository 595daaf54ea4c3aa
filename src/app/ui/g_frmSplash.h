#pragma once
#include <QWidget>

class QLabel;

// The start-up splash: borderless, above other windows, fading in.
class g_frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit g_frmSplash(QWidget *parent = nullptr);
    void fadeIn();
    void setStatus(const QString &text);
    QString status() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_lblStatus = nullptr;
};

// Sets the splash status line while the splash option is on; otherwise does nothing.
void SplashStatus(const QString &text);
// The splash that SplashStatus writes to (null when none is shown).
void setCurrentSplash(g_frmSplash *splash);
