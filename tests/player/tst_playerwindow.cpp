// The separate player window: what it shows while playing, its keys, a file it cannot
// play, and the "tarvelo play" command that opens it on its own.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "platform/player/ui/PlayerWindow.h"
#include "platform/player/ui/ScreenPlayer.h"
#include "platform/player/ui/VideoSurface.h"
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSlider>
#include <QtTest>

class TestPlayerWindow : public QObject {
    Q_OBJECT
    TestEnv env;
    QString clip;

private slots:
    void initTestCase()
    {
        clip = env.path("four seconds.mkv");
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-c:v", "mpeg4"}))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    void playsWithKeys()
    {
        QPointer<PlayerWindow> window = PlayExternal("\"" + clip + "\"");
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle().left(20), QString("four seconds.mkv - T"));
        auto *readout = window->findChild<QLabel *>("lblPosition");
        QTRY_VERIFY_WITH_TIMEOUT(!window->screen()->picture().isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(readout->text(), QString("0:00:01 / 0:00:04"), 5000);
        PlayEngine &engine = window->player().engine();
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine.State(), int(PreviewPlayer::Paused));
        QTest::keyClick(window, Qt::Key_Right);
        QVERIFY(engine.clockSeconds() >= 3.0);
        QTest::keyClick(window, Qt::Key_Left);
        QVERIFY(engine.clockSeconds() < 1.5);
        QCOMPARE(window->findChild<QSlider *>("sldPosition")->maximum(), 4);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(engine.State(), int(PreviewPlayer::Playing));
        // Escape closes the window, which stops and goes.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window.isNull());
    }

    void aFileItCannotPlay()
    {
        const QString bad = env.path("not a video.avi");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
        file.close();
        PlayerWindow window;
        window.show();
        window.play(bad);
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>("lblPosition")->text(), QString("Cannot play this file."), 10000);
        QVERIFY(window.screen()->picture().isNull());
        // Space after the failure tries again and fails the same way, without a crash.
        QTest::keyClick(&window, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>("lblPosition")->text(), QString("Cannot play this file."), 10000);
    }

    void playCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("no file") << QStringList{"play"} << "tarvelo play: give one file to play";
        QTest::newRow("missing file") << QStringList{"play", "/no/such/file.avi"}
                                      << "tarvelo play: no such file: /no/such/file.avi";
    }
    void playCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QString bin = qEnvironmentVariable("TARVELO_BIN");
        if (bin.isEmpty())
            QSKIP("TARVELO_BIN names the program under test (set by CTest)");
        QProcess process;
        process.start(bin, arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        // Qt may say something of its own first; the command's message is the last line.
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().split('\n').last(), error);
    }

    // A playable file keeps the window, and so the process, until it is closed.
    void playCommandStaysOpen()
    {
        const QString bin = qEnvironmentVariable("TARVELO_BIN");
        if (bin.isEmpty())
            QSKIP("TARVELO_BIN names the program under test (set by CTest)");
        QProcess process;
        process.start(bin, {"play", clip});
        QVERIFY(process.waitForStarted());
        QVERIFY(!process.waitForFinished(2000));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_MAIN(TestPlayerWindow)
#include "tst_playerwindow.moc"
