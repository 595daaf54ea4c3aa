#pragma once
#include "jobs/EndEvents.h"
#include <QStringList>

// Records the end-of-job events in the order they happen. An event named in unavailable
// ("folder", "notice", "notification") is recorded and then reported as unable to run.
class RecordingEndActions final : public EndEventActions {
public:
    QStringList calls;
    QStringList unavailable;
    void playSound(const QString &file) override { calls << QStringLiteral("sound ") + file; }
    QString openFolder(const QString &folder) override { return record(QStringLiteral("folder"), folder); }
    QString startNotice(const QString &commandLine) override { return record(QStringLiteral("notice"), commandLine); }
    void showTurnOffCountdown(int seconds) override { calls << QStringLiteral("countdown %1").arg(seconds); }
    QString notifyDesktop(const QString &summary, const QString &body, const QString &folder) override
    {
        return record(QStringLiteral("notification"), QStringLiteral("%1 / %2 / %3").arg(summary, body, folder));
    }

private:
    QString record(const QString &event, const QString &what)
    {
        calls << event + QLatin1Char(' ') + what;
        return unavailable.contains(event) ? QStringLiteral("no ") + event : QString();
    }
};
