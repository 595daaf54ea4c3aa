#pragma once
#include "jobs/EndEvents.h"
#include "platform/system/DesktopNotifier.h"
#include "platform/system/ui/QtSoundPlayer.h"

class QWidget;

// The end-of-job events on the desktop: Qt Multimedia for the sound, the desktop's
// notification service, the desktop's opener for the folder, a detached process for the
// notice program, the countdown window.
class DesktopEndActions final : public EndEventActions {
public:
    explicit DesktopEndActions(QWidget *owner);
    void playSound(const QString &file) override;
    QString openFolder(const QString &folder) override;
    QString startNotice(const QString &commandLine) override;
    void showTurnOffCountdown(int seconds) override;
    QString notifyDesktop(const QString &summary, const QString &body, const QString &folder) override;

private:
    QWidget *m_owner;
    QtSoundPlayer m_sound;
    DBusNotifier m_notifier;
};
