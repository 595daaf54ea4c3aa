#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

// A notification on the desktop, with at most one action.
struct DesktopNotice {
    QString summary;
    QString body;
    QString actionLabel;          // empty: no action
    std::function<void()> onAction;
};

// Shows desktop notifications. Returns at once: false where the desktop has no
// notification service, so nothing can be shown.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual bool notify(const DesktopNotice &notice) = 0;
};

// What the job's log says when no notification could be shown.
QString NoNotificationServiceText();

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus
// connection: the session bus, or the bus a test runs. An action is kept until the user
// picks it or the notification closes, for as long as the notifier lives.
class DBusNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    DBusNotifier(const QString &appName, const QDBusConnection &bus, QObject *parent = nullptr);
    bool notify(const DesktopNotice &notice) override;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    QString m_appName;
    QDBusConnection m_bus;
    std::map<uint, std::function<void()>> m_actions;
};
