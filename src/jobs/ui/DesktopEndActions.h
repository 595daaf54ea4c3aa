#pragma once
#include "jobs/EndEvents.h"
#include "platform/system/ui/QtSoundPlayer.h"

class QWidget;

// The end-of-job events on the desktop: Qt Multimedia for the sound, the desktop's
// opener for the folder, a detached process for the notice program, the countdown window.
class DesktopEndActions final : public EndEventActions {
public:
    explicit DesktopEndActions(QWidget *owner) : m_owner(owner) {}
    void playSound(const QString &file) override;
    void openFolder(const QString &folder) override;
    void startNotice(const QString &commandLine) override;
    void showTurnOffCountdown(int seconds) override;

private:
    QWidget *m_owner;
    QtSoundPlayer m_sound;
};
