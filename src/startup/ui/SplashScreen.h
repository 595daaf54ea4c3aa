#pragma once
#include <QWidget>

class QLabel;

// The start-up splash: borderless, above other windows, fading in.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    void fadeIn();
    void setStatus(const QString &text);
    QString status() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_lblStatus = nullptr;
};

