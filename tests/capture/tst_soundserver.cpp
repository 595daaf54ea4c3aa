// Recording from a real sound server: a PulseAudio daemon of the test's own, with a
// null sink whose monitor is remapped into an ordinary source, the way a microphone
// is offered. What is played into the sink is what that source hears, so playing and
// recording run through the real server end to end.
#include "CaptureTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "capture/ui/RecorderWindow.h"
#include "platform/devices/AudioInput.h"
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include <cmath>

namespace {
// The description given to the remapped source in initTestCase. Every test finds the microphone by
// this name, and the command test expects it in the device list indented by two spaces.
const QString kMicrophone = QStringLiteral("Tarvelo test microphone");

// A wave file of a loud 440 Hz tone, 16-bit stereo at 44100 Hz.
bool writeTone(const QString &path, double seconds)
{
    WaveWriter writer;
    if (!writer.open(path, WaveFormat::pcm(16, 44100, 2)))
        return false;
    // Each stereo 16-bit frame takes 4 bytes, so 2.5 s gives 110250 frames and 441000 bytes.
    QByteArray pcm(qsizetype(seconds * 44100) * 4, Qt::Uninitialized);
    auto *s = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 4; ++i)
        s[2 * i] = s[2 * i + 1] = qint16(20000 * std::sin(2 * M_PI * 440 * double(i) / 44100));
    // The writer is closed whether or not the write worked, and the result of the write alone is
    // returned.
    const bool ok = writer.write(pcm.constData(), pcm.size());
    writer.close();
    return ok;
}

// The loudest sample of a stretch of a wave file, 0 to 1.
double loudest(const QString &path, double from, double to)
{
    WaveFileInfo info;
    QFile file(path);
    if (!readWaveFileInfo(path, info) || !file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 align = info.format.blockAlign;
    // The offset is rounded down to a whole block so the read begins on a frame boundary. With a
    // block of 4, 5281 bytes becomes 5280.
    const qint64 start = qint64(from * info.format.avgBytesPerSec) / align * align;
    if (!file.seek(info.dataOffset + start))
        return 0;
    // The length read is not rounded, so the last sample read may be a partial one.
    return AudioInput::peak(file.read(qint64((to - from) * info.format.avgBytesPerSec)), info.format.bitsPerSample);
}
}

// Tests that run against a private PulseAudio daemon started in initTestCase. Each test talks to
// that daemon through the PULSE_SERVER variable.
class TestSoundServer : public QObject {
    Q_OBJECT
    TestEnv env;
    // Passed to the RecorderWindow in recorderWindowRecordsTheServer.
    AppOptions options;
    // The daemon is a child process, started in initTestCase and stopped in cleanupTestCase.
    QProcess daemon;

    // Returns the index of the first device named kMicrophone, or -1. That index is the device
    // number handed to the wave and camera devices.
    int microphone(const QList<CaptureDevice> &devices) const
    {
        for (int i = 0; i < devices.size(); ++i)
            if (devices.at(i).name == kMicrophone)
                return i;
        return -1;
    }

    // Records the microphone for a while as a tone plays into the sink.
    bool recordWhilePlaying(const QString &path, const WaveFormat &format, int ms)
    {
        const QList<CaptureDevice> devices = soundDevices();
        const int mic = microphone(devices);
        // Both devices take the same list, so mic names the same entry for each of them.
        FFmpegWaveDevice recorder(devices);
        FFmpegWaveDevice player(devices);
        const QString tone = env.path(QStringLiteral("tone.wav"));
        // The tone lasts one second longer than the recording, and it starts before recording
        // begins. A false result means one of three things: there is no microphone, the tone could
        // not be written, or a call returned a nonzero code.
        if (mic < 0 || !writeTone(tone, ms / 1000.0 + 1) || player.PlayFile(tone, mic) != 0
            || recorder.RecordStart(mic, path, format) != 0)
            return false;
        // qWait keeps the event loop running while the devices work.
        QTest::qWait(ms);
        // Recording stops before playback does, so the tone spans the whole recorded stretch.
        recorder.RecordStop();
        player.StopPlaying();
        return true;
    }

private slots:
    void initTestCase()
    {
        // With no pulseaudio program on the PATH, every test in the class is skipped.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            QSKIP("The PulseAudio daemon cannot start: the pulseaudio program is not installed.");
        // HOME, XDG_RUNTIME_DIR and PULSE_RUNTIME_PATH all point at this folder. That keeps the
        // daemon's state and socket inside the test's own directory.
        const QString runtime = env.path(QStringLiteral("pulse"));
        QDir().mkpath(runtime);
        const QString socket = runtime + QStringLiteral("/native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), runtime);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
        daemon.setProcessEnvironment(environment);
        // Merging the channels lets the skip message show the daemon's log, which goes to stderr.
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        // The -n option leaves out the default configuration, so only the listed modules load.
        // With --daemonize=no the daemon stays a child that QProcess can watch and stop, and
        // --exit-idle-time=-1 keeps it from quitting while unused.
        daemon.start(program,
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=speakers"),
                      QStringLiteral("-L"),
                      QStringLiteral("module-remap-source master=speakers.monitor source_name=microphone "
                                     "source_properties='device.description=\"")
                          + kMicrophone + QStringLiteral("\"'"),
                      // Last, so the socket appears once the devices are there.
                      QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        // Waits up to 10 s until the socket appears or the process dies, whichever comes first.
        const bool up = QTest::qWaitFor([&] { return QFileInfo::exists(socket) || daemon.state() == QProcess::NotRunning; },
                                        10000);
        // up can be true because the daemon exited, which is why the socket is checked again
        // before the skip.
        if (!up || !QFileInfo::exists(socket))
            QSKIP(qPrintable(QStringLiteral("The PulseAudio daemon cannot start: ")
                             + QString::fromLocal8Bit(daemon.readAll()).trimmed()));
        // PULSE_SERVER is only set once the socket exists, so every client library in this process
        // connects to the private daemon.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    }

    void cleanupTestCase()
    {
        // A daemon that never started, or that has already exited, needs no stopping.
        if (daemon.state() == QProcess::NotRunning)
            return;
        // The daemon is asked to end first and killed only if it is still running after 5 s. The
        // last wait lets the process be reaped.
        daemon.terminate();
        if (!daemon.waitForFinished(5000))
            daemon.kill();
        daemon.waitForFinished(2000);
    }

    // The server's sources are listed by their descriptions, monitors of outputs left out.
    void microphoneIsListed()
    {
        const QList<CaptureDevice> devices = soundDevices();
        const int mic = microphone(devices);
        QVERIFY(mic >= 0);
        // The url is the source_name given on the daemon's command line.
        QCOMPARE(devices.at(mic).format, QStringLiteral("pulse"));
        QCOMPARE(devices.at(mic).url, QStringLiteral("microphone"));
        QVERIFY(!devices.at(mic).isVirtual);
        // This also rules out speakers.monitor, whose sound the microphone carries.
        for (const CaptureDevice &d : devices)
            QVERIFY2(!d.url.endsWith(QStringLiteral(".monitor")), qPrintable(d.url));
        QVERIFY(microphone(devices) < int(devices.size()) - 1); // the test tone comes last
    }

    void recordsWhatIsPlayed_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // Three formats, two of which differ from the tone's own 16-bit 44100 Hz stereo.
        QTest::newRow("16-bit 44100 Hz stereo") << 16 << 44100 << 2;
        QTest::newRow("8-bit 22050 Hz mono") << 8 << 22050 << 1;
        QTest::newRow("16-bit 8000 Hz mono") << 16 << 8000 << 1;
    }
    void recordsWhatIsPlayed()
    {
        QFETCH(int, bits);
        QFETCH(int, rate);
        QFETCH(int, channels);
        // Each row writes its own file, named after its data tag.
        const QString path = env.path(QStringLiteral("%1.wav").arg(QTest::currentDataTag()));
        const WaveFormat format = WaveFormat::pcm(bits, rate, channels);
        QVERIFY(recordWhilePlaying(path, format, 1500));
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        QCOMPARE(info.format, format);
        // With 8000 Hz 16-bit mono the rate is 16000 bytes a second, so 24000 bytes is 1.5 s. The
        // 1-2 s bounds around the 1500 ms wait allow for start and stop delays.
        const double seconds = double(info.dataBytes) / format.avgBytesPerSec;
        QVERIFY2(seconds > 1.0 && seconds < 2.0, qPrintable(QString::number(seconds)));
        // The tone came through, and soon: playback is not held back by the server.
        const double level = loudest(path, 0.5, 1.0);
        QVERIFY2(level > 0.3, qPrintable(QString::number(level)));
    }

    void commandRecordsFromTheServer()
    {
        // The command-line tests run only when TARVELO_BIN gives the program's path.
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        QProcess list;
        list.start(qEnvironmentVariable("TARVELO_BIN"), {QStringLiteral("record"), QStringLiteral("--list-devices")});
        QVERIFY(list.waitForFinished(30000));
        // The device list must carry the microphone on a line of its own, indented by two spaces.
        QVERIFY(QString::fromUtf8(list.readAllStandardOutput()).contains(QStringLiteral("  ") + kMicrophone + QLatin1Char('\n')));

        const QString wav = env.path(QStringLiteral("command.wav"));
        QProcess record;
        // Here the device is chosen by its name rather than by its index.
        record.start(qEnvironmentVariable("TARVELO_BIN"),
                     {QStringLiteral("record"), QStringLiteral("--device"), kMicrophone, QStringLiteral("--seconds"),
                      QStringLiteral("1"), wav});
        QVERIFY(record.waitForFinished(30000));
        QCOMPARE(record.exitCode(), 0);
        const capturetest::StreamLengths w = capturetest::streamLengths(wav);
        QCOMPARE(w.audioCodec, QStringLiteral("pcm_s16le"));
        // A one-second recording is accepted between 0.7 and 1.5 s of audio.
        QVERIFY2(w.audio > 0.7 && w.audio < 1.5, qPrintable(QString::number(w.audio)));
    }

    // The camera's sound from the server, in step with the pictures.
    void captureWithServerSound()
    {
        QList<CaptureDevice> microphones = soundDevices();
        const int mic = microphone(microphones);
        QVERIFY(mic >= 0);
        // The camera gets the test pattern for its pictures and the server's sources for its
        // sound, and audioDevice indexes into that sound list.
        FFmpegCameraDevice camera({testPatternCamera()}, microphones);
        camera.settings().audioDevice = mic;
        camera.settings().mode = {320, 240, 15};
        // The spies exist before capture starts, so no signal is missed.
        QSignalSpy done(&camera, &CameraDevice::captureDone);
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        const QString path = env.path(QStringLiteral("server.avi"));
        camera.SetCaptureFile(path);
        QVERIFY(camera.Connect(0));
        QVERIFY(camera.StartCapture(true, 2));
        QVERIFY(done.wait(20000));
        QCOMPARE(errors.count(), 0);
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QCOMPARE(s.audioCodec, QStringLiteral("pcm_s16le"));
        // The video must be within one frame (1/15 s) of the 2 s asked for, and the audio within
        // one frame of the video.
        QVERIFY2(qAbs(s.video - 2) <= 1.0 / 15 && qAbs(s.audio - s.video) <= 1.0 / 15,
                 qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(s.video).arg(s.audio)));
    }

    // The recorder window on the server's microphone: record, then add.
    void recorderWindowRecordsTheServer()
    {
        const QList<CaptureDevice> devices = soundDevices();
        const int mic = microphone(devices);
        QVERIFY(mic >= 0);
        const QString path = env.path(QStringLiteral("window.wav"));
        QStringList added;
        // The QPointer turns null when the window is deleted, which the last check relies on. The
        // callback collects each file the window adds.
        QPointer<RecorderWindow> w =
            new RecorderWindow(options, new FFmpegWaveDevice(devices), [&added](const QString &f) { added << f; }, nullptr);
        w->show();
        auto *entries = w->findChild<QComboBox *>(QStringLiteral("cboDevices"));
        // For index 0 the entry reads "0 - Tarvelo test microphone - 2".
        QCOMPARE(entries->itemText(mic), QStringLiteral("%1 - %2 - 2").arg(mic).arg(kMicrophone));
        entries->setCurrentIndex(mic);
        w->findChild<QLineEdit *>(QStringLiteral("txtAudioFile"))->setText(path);
        // The final check expects this object's shown list to be empty.
        ScriptedPrompt prompt;
        w->findChild<QPushButton *>(QStringLiteral("cmdRecord"))->click();
        QVERIFY(w->wave()->IsRecording());
        QTest::qWait(1000);
        w->findChild<QPushButton *>(QStringLiteral("cmdStopRecord"))->click();
        QVERIFY(!w->wave()->IsRecording());
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        // Recording for 1 s must leave more than half a second of data.
        QVERIFY(info.dataBytes > info.format.avgBytesPerSec / 2);
        w->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
        QCOMPARE(added, QStringList{path});
        QVERIFY(prompt.shown.isEmpty());
        // Add is expected to end with the window deleted, and QTRY_VERIFY polls until the pointer
        // reads null.
        QTRY_VERIFY(!w);
    }
};

// A full application object is needed because the last test shows widgets.
QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
