#pragma once
#include "jobs/EndEvents.h"
#include <QStringList>

// Records the end-of-job events in the order they happen.
class RecordingEndActions final : public EndEventActions {
public:
    QStringList calls;
    void playSound(const QString &file) override { calls << QStringLiteral("sound ") + file; }
    void openFolder(const QString &folder) override { calls << QStringLiteral("folder ") + folder; }
    void startNotice(const QString &commandLine) override { calls << QStringLiteral("notice ") + commandLine; }
    void showTurnOffCountdown(int seconds) override { calls << QStringLiteral("countdown %1").arg(seconds); }
    void notifyDesktop(const QString &summary, const QString &body, const QString &folder) override
    {
        calls << QStringLiteral("notification %1 / %2 / %3").arg(summary, body, folder);
    }
};
