/*
 * Each power-off request goes to one SystemPower chosen at that call. It is the recorder when
 * TARVELO_NO_POWEROFF is exactly "1", and otherwise a logind client that falls back to systemctl.
 * ShutdownSystem always goes through systemPower.
 */
#include "platform/system/Shutdown.h"
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>

namespace {
// logind's PowerOff, interactive so polkit may ask the user; when the bus refuses, the
// systemctl program tries the same through its own channel.
class LogindPower final : public SystemPower {
public:
    bool PowerOff() override
    {
        QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
        if (manager.isValid()) {
            // The true argument is logind's interactive flag. Any error reply, such as a polkit
            // refusal, falls through to systemctl.
            const QDBusMessage reply = manager.call(QStringLiteral("PowerOff"), true);
            if (reply.type() == QDBusMessage::ReplyMessage)
                return true;
        }
        // Waits for systemctl to finish. Only exit code 0 counts as accepted, and a program that
        // cannot start gives a non-zero result.
        return QProcess::execute(QStringLiteral("systemctl"), {QStringLiteral("poweroff")}) == 0;
    }
};

bool recorderWanted()
{
    return qgetenv("TARVELO_NO_POWEROFF") == "1";
}
}

PowerOffRecorder *powerOffRecorder()
{
    static PowerOffRecorder recorder;
    // The recorder is one static object, so its request count lasts across calls, while the
    // variable is read again each time.
    return recorderWanted() ? &recorder : nullptr;
}

SystemPower &systemPower()
{
    if (PowerOffRecorder *recorder = powerOffRecorder())
        return *recorder;
    static LogindPower logind;
    return logind;
}

bool ShutdownSystem()
{
    return systemPower().PowerOff();
}
