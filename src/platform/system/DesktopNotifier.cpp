#include "platform/system/DesktopNotifier.h"
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// "default" is what a click on the notification itself invokes; the second key is the
// button for servers that show actions as buttons.
const QString DefaultAction = QStringLiteral("default");
const QString ButtonAction = QStringLiteral("open");
}

DBusNotifier::DBusNotifier(const QString &appName, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_appName(appName), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QString NoNotificationServiceText()
{
    return QStringLiteral("No desktop notification: the desktop has no notification service.");
}

bool DBusNotifier::notify(const DesktopNotice &notice)
{
    if (!m_bus.isConnected())
        return false;
    // A service that is neither running nor started on demand would only answer with an
    // error later, when the job's log has moved on.
    const QDBusConnectionInterface *bus = m_bus.interface();
    if (!bus || (!bus->isServiceRegistered(Service).value() && !bus->activatableServiceNames().value().contains(Service)))
        return false;
    QStringList actions;
    if (!notice.actionLabel.isEmpty() && notice.onAction)
        actions << DefaultAction << notice.actionLabel << ButtonAction << notice.actionLabel;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    call << m_appName << uint(0) << QStringLiteral("tarvelo") << notice.summary << notice.body << actions
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("tarvelo")}} << int(-1);
    // Never waits: a missing service answers with an error, which is dropped.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, onAction = notice.onAction,
                                                                 withAction = !actions.isEmpty()] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (withAction && reply.isValid())
            m_actions[reply.value()] = onAction;
    });
    return true;
}

void DBusNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    const auto found = m_actions.find(id);
    if (found == m_actions.end() || (actionKey != DefaultAction && actionKey != ButtonAction))
        return;
    const std::function<void()> action = found->second;
    m_actions.erase(found);
    action();
}

void DBusNotifier::onClosed(uint id, uint)
{
    m_actions.erase(id);
}
