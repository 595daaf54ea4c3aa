// The desktop notification at the end of a job, sent over a private D-Bus bus to a stand-in
// notification service, and the end sound for files other than WAV.
#include "EngineTestSupport.h"
#include "RecordingEndActions.h"
#include "TestEnv.h"
#include "jobs/EndEvents.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/system/DesktopNotifier.h"
#include "platform/system/ui/QtSoundPlayer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString NoticePath = QStringLiteral("/org/freedesktop/Notifications");
const QString NoticeInterface = QStringLiteral("org.freedesktop.Notifications");

// Answers Notify as a notification server does and records what it was sent.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One record per Notify call; the replaces id, hints and timeout arguments are not kept.
    struct Call {
        QString app, icon, summary, body;
        QStringList actions;
    };
    QList<Call> calls;

public slots:
    // The arguments follow the desktop notification Notify call: app name, replaces id, icon,
    // summary, body, actions, hints and expiry. The reply is the new notification's id.
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        calls.append({app, icon, summary, body, actions});
        // Ids start at 41 after init empties the list. The first call appends, so the size is 1
        // and the reply is 40 + 1; that is why the tests invoke actions on id 41.
        return uint(40 + calls.size());
    }
};
} // namespace

class tst_endnotice : public QObject {
    Q_OBJECT
    TestEnv m_env;
    // Holds bus.conf and the daemon's listening socket folder; it must outlive the daemon process.
    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_address;
    FakeNotificationService m_service;

    // Qt reuses a live connection with the same name. Each "service" call therefore returns the
    // connection that exported m_service, not a new one.
    QDBusConnection connection(const QString &name) { return QDBusConnection::connectToBus(m_address, name); }

    // Sends ActionInvoked as a broadcast signal from the service side, the way a server reports a
    // clicked action. The notifier under test sees it over the bus.
    void invokeAction(uint id, const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(NoticePath, NoticeInterface, QStringLiteral("ActionInvoked"));
        signal << id << key;
        QVERIFY(connection(QStringLiteral("service")).send(signal));
    }

private slots:
    // A bus of the test's own, so no desktop's notification server answers instead.
    void initTestCase()
    {
        // No service folders: nothing installed on this machine is started in the stand-in's place.
        QVERIFY(m_dir.isValid());
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The bus listens on a socket inside the temporary folder and its policy allows every
        // send, receive and name ownership. With no service folders listed, the bus activates
        // nothing.
        config.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path()) +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        // --nofork keeps the daemon a child that terminate() can stop. --print-address=1 writes
        // its address as one line to standard output.
        m_bus.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY2(m_bus.waitForStarted(10000), "dbus-daemon is missing (scripts/setup.sh installs it)");
        // The address line can arrive after the process has started, so this polls until a whole
        // line is readable.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
        // DesktopEndActions talks to the session bus: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        QDBusConnection service = connection(QStringLiteral("service"));
        QVERIFY(service.isConnected());
        // The object is exported before the name is owned, so Notify has an answer from the moment
        // a client can reach the name.
        QVERIFY(service.registerObject(NoticePath, &m_service, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(NoticeInterface));
    }

    void cleanupTestCase()
    {
        // Dropped before the daemon stops, so the named connection does not outlive its bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void init() { m_service.calls.clear(); }

    void endEventsTellHowTheJobWent_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("converted");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QStringList>("calls");
        // The third value is failures and the second is converted; the total of 4 passed in the
        // test gives texts such as "3 of 4 converted, 1 failed".
        QTest::newRow("all converted") << true << 4 << 0
                                       << QStringList{"sound /s.mp3", "notification Conversion finished / 4 of 4 converted, 0 failed / /out/"};
        QTest::newRow("one failed") << true << 3 << 1
                                    << QStringList{"sound /s.mp3", "notification Conversion finished / 3 of 4 converted, 1 failed / /out/"};
        // With the notice unticked, only the sound is requested.
        QTest::newRow("not ticked") << false << 4 << 0 << QStringList{"sound /s.mp3"};
    }

    void endEventsTellHowTheJobWent()
    {
        QFETCH(bool, notice);
        QFETCH(int, converted);
        QFETCH(int, failures);
        RecordingEndActions actions;
        EndEventChoices choices;
        choices.PlaySound = true;
        choices.PlayAtEndFile = QStringLiteral("/s.mp3");
        choices.DesktopNotice = notice;
        DoEndEvents(choices, QStringLiteral("/out/"), {failures > 0, converted, 4, failures}, actions);
        QTEST(actions.calls, "calls");
    }

    void notifierSendsTheNoticeAndRunsItsAction()
    {
        // A separate "client" connection is used, so Notify calls and ActionInvoked signals really
        // cross the bus between two peers.
        DBusNotifier notifier(QStringLiteral("Tarvelo"), connection(QStringLiteral("client")));
        int opened = 0;
        QVERIFY(notifier.notify({QStringLiteral("Conversion finished"), QStringLiteral("2 of 3 converted, 1 failed"),
                         QStringLiteral("Open destination folder"), [&opened] { ++opened; }}));
        QTRY_COMPARE(m_service.calls.size(), 1);
        const FakeNotificationService::Call &call = m_service.calls.first();
        QCOMPARE(call.app, QStringLiteral("Tarvelo"));
        QCOMPARE(call.summary, QStringLiteral("Conversion finished"));
        QCOMPARE(call.body, QStringLiteral("2 of 3 converted, 1 failed"));
        // The actions list alternates key and label: "default" and "open" both carry the one
        // label.
        QCOMPARE(call.actions, (QStringList{"default", "Open destination folder", "open", "Open destination folder"}));

        // Another notification's action, or an unknown key, runs nothing.
        invokeAction(99, QStringLiteral("open"));
        invokeAction(41, QStringLiteral("settings"));
        // Proving that nothing ran needs a fixed wait; QTRY cannot show an absence.
        QTest::qWait(200);
        QCOMPARE(opened, 0);
        invokeAction(41, QStringLiteral("open"));
        QTRY_COMPARE(opened, 1);
        // Once only: the notification is gone after its action.
        invokeAction(41, QStringLiteral("default"));
        QTest::qWait(200);
        QCOMPARE(opened, 1);
        // Dropping the named connection lets the next test's "client" start fresh instead of
        // reusing this one.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void desktopActionsReachTheSessionBus()
    {
        DesktopEndActions actions(nullptr);
        actions.notifyDesktop(QStringLiteral("Conversion finished"), QStringLiteral("1 of 1 converted, 0 failed"), QStringLiteral("/out/"));
        QTRY_COMPARE(m_service.calls.size(), 1);
        QCOMPARE(m_service.calls.first().body, QStringLiteral("1 of 1 converted, 0 failed"));
    }

    // Where no notification server runs the notice goes nowhere, at once and quietly.
    void silentWithoutAService()
    {
        QDBusConnection::connectToBus(m_address, QStringLiteral("service")).unregisterService(NoticeInterface);
        DBusNotifier notifier(QStringLiteral("Tarvelo"), connection(QStringLiteral("client")));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!notifier.notify({QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("Open"), [] { QFAIL("no action expected"); }}));
        // The failed send must return within a second rather than wait for a reply timeout.
        QVERIFY(timer.elapsed() < 1000);
        QTest::qWait(300);
        QVERIFY(m_service.calls.isEmpty());
        // A socket path that does not exist gives a connection that never connects; notify must
        // then fail too.
        DBusNotifier offBus(QStringLiteral("Tarvelo"), QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                                       QStringLiteral("nowhere")));
        QVERIFY(!offBus.notify({QStringLiteral("S"), QStringLiteral("B"), QString(), {}}));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QVERIFY(connection(QStringLiteral("service")).registerService(NoticeInterface));
    }

    // The end sound used to play WAV files only.
    void soundPlaysAnyAudioFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        QTest::newRow("MP3") << "end.mp3" << "libmp3lame";
        QTest::newRow("Ogg") << "end.ogg" << "libvorbis";
        QTest::newRow("WAV") << "end.wav" << "pcm_s16le";
    }

    void soundPlaysAnyAudioFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, codec);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        // A one-second 440 Hz tone from ffmpeg's lavfi source, encoded with the row's codec.
        QVERIFY(enginetest::makeClip(file, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", codec}));
        QtSoundPlayer sound;
        sound.playAsync(file);
        // The media player is reached as a child object of the sound player; a null result fails
        // the test here.
        auto *player = sound.findChild<QMediaPlayer *>();
        QVERIFY(player);
        // A one-second clip may already have ended by the time the status is polled, so either
        // state counts as loaded.
        QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::BufferedMedia ||
                                     player->mediaStatus() == QMediaPlayer::EndOfMedia,
                                 10000);
        QCOMPARE(player->error(), QMediaPlayer::NoError);
        sound.stop();
    }
};

QTEST_MAIN(tst_endnotice)
#include "tst_endnotice.moc"
