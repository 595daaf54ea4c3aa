/*
 * Drives FFmpegCameraDevice with a test-pattern camera and a test-tone sound device. Each written
 * file is read back with capturetest::streamLengths to check codecs, picture size, frame rate and
 * how long each stream runs. The usual order is SetCaptureFile, Connect(0), StartCapture, then
 * waiting for captureDone or a CaptureError. A CaptureError carries a code and a text, and fault
 * tests check that one report came and no second one follows. The last test runs the program named
 * in an environment variable and checks its capture and record commands, their output and their
 * exit codes.
 */
#include "CaptureTestSupport.h"
#include "TestEnv.h"
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

// Lets VideoMode serve as a data column, which addColumn<VideoMode> needs.
Q_DECLARE_METATYPE(VideoMode)

class TestCamera : public QObject {
    Q_OBJECT
    TestEnv env;

    // Connects the test pattern and records for the given time, or until it stops itself.
    static bool capture(FFmpegCameraDevice &camera, const QString &path, bool audio, int limitSeconds)
    {
        // The && chain skips StartCapture when Connect fails, and skips waiting when StartCapture
        // fails. Otherwise it waits up to 15 s for captureDone.
        QSignalSpy done(&camera, &CameraDevice::captureDone);
        camera.SetCaptureFile(path);
        return camera.Connect(0) && camera.StartCapture(audio, limitSeconds) && done.wait(15000);
    }

    static int runCommand(const QStringList &arguments, QString *output = nullptr)
    {
        QProcess p;
        // The program path comes from the environment variable that commandLine checks first. When
        // output is given, stdout and stderr are joined into it.
        p.start(qEnvironmentVariable("TARVELO_BIN"), arguments);
        if (!p.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A run that takes over 60 s, or does not exit normally, counts as -1.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void testPatternIsListedLast()
    {
        const QList<CaptureDevice> cameras = cameraDevices();
        QVERIFY(!cameras.isEmpty());
        // The test pattern comes after every other camera and offers 640 × 480 at 15 fps.
        QCOMPARE(cameras.last().name, QStringLiteral("Test pattern"));
        QVERIFY(videoModes(cameras.last()).contains((VideoMode{640, 480, 15})));
    }

    void capturesInStep_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("codec");
        QTest::addColumn<VideoMode>("mode");
        QTest::addColumn<QString>("videoCodec");
        // Each row gives the codec asked for and the codec name FFmpeg should report when reading
        // the file back.
        QTest::newRow("MJPEG with sound") << true << int(CaptureSettings::Codec::Mjpeg) << VideoMode{320, 240, 15} << "mjpeg";
        QTest::newRow("MJPEG without sound") << false << int(CaptureSettings::Codec::Mjpeg) << VideoMode{320, 240, 15} << "mjpeg";
        QTest::newRow("MPEG-4 with sound, 25 fps") << true << int(CaptureSettings::Codec::Mpeg4) << VideoMode{640, 480, 25} << "mpeg4";
    }
    // A 2 s capture is an AVI the engine opens, with the streams asked for, each as long
    // as the capture within one frame interval.
    void capturesInStep()
    {
        QFETCH(bool, audio);
        QFETCH(int, codec);
        QFETCH(VideoMode, mode);
        QFETCH(QString, videoCodec);
        FFmpegCameraDevice camera({testPatternCamera()}, {testToneMicrophone()});
        camera.settings().codec = CaptureSettings::Codec(codec);
        camera.settings().mode = mode;
        // Sound at 22050 Hz mono. The file's audio must still come back as pcm_s16le, checked
        // below.
        camera.settings().audioRate = 22050;
        camera.settings().audioChannels = 1;
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        const QString path = env.path(QStringLiteral("%1.avi").arg(QTest::currentDataTag()));
        QVERIFY(capture(camera, path, audio, 2));
        QCOMPARE(errors.count(), 0);
        QVERIFY(!camera.IsCapturing());
        QVERIFY(camera.IsConnected()); // the preview goes on

        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok);
        QCOMPARE(s.videoCodec, videoCodec);
        QCOMPARE(s.width, mode.width);
        QCOMPARE(s.height, mode.height);
        // Rounded because the stream's frame rate is read as a double from a rational.
        QCOMPARE(qRound(s.fps), mode.fps);
        // One frame interval is the tolerance: 1/15 ≈ 0.067 s for the MJPEG rows and 1/25 = 0.04 s
        // for the MPEG-4 row.
        const double frame = 1.0 / mode.fps;
        QVERIFY2(qAbs(s.video - 2.0) <= frame, qPrintable(QString::number(s.video)));
        if (audio) {
            QCOMPARE(s.audioCodec, QStringLiteral("pcm_s16le"));
            QVERIFY2(qAbs(s.audio - 2.0) <= frame, qPrintable(QString::number(s.audio)));
            // Sound and pictures must also agree with each other, not just each with the 2 s asked
            // for.
            QVERIFY(qAbs(s.audio - s.video) <= frame);
        } else {
            QVERIFY(s.audioCodec.isEmpty());
        }

        FFmpegVideoEngine engine;
        // The engine must open the file and see video with a codec, plus audio only when sound was
        // recorded.
        QCOMPARE(engine.openSource(path), 0);
        QVERIFY(engine.sourceInfo().facts.video && !engine.sourceInfo().facts.video->codec.isEmpty());
        QCOMPARE(bool(engine.sourceInfo().facts.audio), audio);
    }

    void soundKeepsToThePictures_data()
    {
        QTest::addColumn<double>("pace");  // the tone's pace against the clock
        QTest::addColumn<int>("busy");     // spinning threads per core
        QTest::addColumn<int>("limit");    // 0: stopped after 2.5 s
        QTest::newRow("sound device losing half its samples") << 0.5 << 0 << 0;
        QTest::newRow("sound device delivering twice as much") << 2.0 << 0 << 0;
        QTest::newRow("sound device losing half, time limit") << 0.5 << 0 << 2;
        QTest::newRow("loaded machine") << 1.0 << 2 << 0;
        QTest::newRow("loaded machine, time limit") << 1.0 << 2 << 2;
    }
    // Whatever the sound device delivers and however busy the machine, a capture's
    // sound and pictures end within a frame interval of each other.
    void soundKeepsToThePictures()
    {
        QFETCH(double, pace);
        QFETCH(int, busy);
        QFETCH(int, limit);
        CaptureDevice tone = testToneMicrophone();
        // The pace goes into the tone's realtime option, so the tone arrives at a multiple of the
        // clock's pace. For example, 0.5 turns ,arealtime into ,arealtime=speed=0.5.
        tone.url.replace(QStringLiteral(",arealtime"), QStringLiteral(",arealtime=speed=") + QString::number(pace));
        FFmpegCameraDevice camera({testPatternCamera()}, {tone});
        camera.settings().mode = {320, 240, 25};
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        QSignalSpy done(&camera, &CameraDevice::captureDone);
        const QString path = env.path(QStringLiteral("%1.avi").arg(QTest::currentDataTag()));
        camera.SetCaptureFile(path);
        QVERIFY(camera.Connect(0));

        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        // busy threads per core, counting at least one core. On an 8-core machine the loaded rows
        // start 16 spinning threads and the others start none.
        for (unsigned i = 0; i < busy * std::max(1u, std::thread::hardware_concurrency()); ++i)
            load.emplace_back([&stop] {
                // volatile keeps the compiler from dropping the loop, so each thread keeps a core
                // busy until stop is set.
                volatile unsigned long spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        const bool started = camera.StartCapture(true, limit);
        // With no limit, the capture is stopped by hand after 2.5 s. With a limit, it must stop
        // itself.
        if (started && limit == 0) {
            QTest::qWait(2500);
            camera.StopCapture();
        }
        // done.count() == 1 catches a captureDone already emitted, since wait only returns true
        // for a new emission.
        const bool finished = started && (done.count() == 1 || done.wait(20000));
        // The load threads are stopped and joined before any QVERIFY. A failed check returns from
        // the function, and destroying a joinable std::thread ends the program.
        stop = true;
        for (std::thread &t : load)
            t.join();
        QVERIFY(finished);
        QCOMPARE(errors.count(), 0);

        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok);
        const QString lengths = QStringLiteral("video %1 s, audio %2 s").arg(s.video).arg(s.audio);
        // Sound and pictures must end within one 25 fps frame, 0.04 s, of each other, whatever the
        // pace or load.
        QVERIFY2(qAbs(s.audio - s.video) <= 1.0 / 25, qPrintable(lengths));
        // With a limit, the video must match it within 0.04 s. When stopped by hand after 2.5 s,
        // it must run over 1.5 s.
        if (limit > 0)
            QVERIFY2(qAbs(s.video - limit) <= 1.0 / 25, qPrintable(lengths));
        else
            QVERIFY2(s.video > 1.5, qPrintable(lengths));
    }

    void previewRunsWhileRecording()
    {
        FFmpegCameraDevice camera({testPatternCamera()}, {testToneMicrophone()});
        camera.SetCaptureFile(env.path(QStringLiteral("preview.avi")));
        QSignalSpy pictures(&camera, &CameraDevice::previewReady);
        QVERIFY(camera.Connect(0));
        QVERIFY(camera.StartCapture(true));
        QByteArray first, later;
        int width = 0, height = 0;
        // QTRY_VERIFY spins the event loop until the first previewReady arrives.
        QTRY_VERIFY(pictures.count() > 0);
        QVERIFY(camera.takePreview(first, width, height));
        // One waiting picture at a time: nothing more until this one was taken.
        QCOMPARE(pictures.count(), 1);
        QCOMPARE((QSize(width, height)), QSize(640, 480));
        // Preview pictures carry 4 bytes a pixel: 640 · 480 · 4 = 1228800 bytes.
        QCOMPARE(first.size(), 640 * 480 * 4);
        // Taking the waiting picture lets the next previewReady come, bringing the count to 2.
        QTRY_COMPARE(pictures.count(), 2);
        // A short wait, so the next picture taken differs from the first.
        QTest::qWait(200);
        QVERIFY(camera.takePreview(later, width, height));
        // A moving picture.
        QVERIFY(first != later);
        QVERIFY(camera.IsCapturing());
        camera.StopCapture();
        QVERIFY(!camera.IsCapturing());
        // Stopping by hand still leaves a file with more than 0.2 s of video.
        QVERIFY(capturetest::streamLengths(env.path(QStringLiteral("preview.avi"))).video > 0.2);
    }

    // A camera unplugged mid-capture: the error is reported once, the file up to that
    // point is finished and playable, and the camera is let go.
    void vanishingCameraLeavesAPlayableFile()
    {
        // With a limit of 0, the capture can end only through the fault, and capture() waits for
        // its captureDone.
        FFmpegCameraDevice camera({testPatternCamera(1.2)}, {testToneMicrophone()});
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        const QString path = env.path(QStringLiteral("unplugged.avi"));
        QVERIFY(capture(camera, path, true, 0));
        QTRY_COMPARE(errors.count(), 1);
        // The report's code is AVERROR_EOF and its text starts with a fixed phrase.
        QCOMPARE(errors.first().at(0).toInt(), AVERROR_EOF);
        QVERIFY(errors.first().at(1).toString().startsWith(QStringLiteral("The camera stopped delivering pictures")));
        // A vanishing camera leaves the device disconnected, unlike the sound-device case below.
        QVERIFY(!camera.IsConnected());
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok);
        // Video of 0.6 to 1.4 s and sound over 0.5 s show the file was finished up to the fault.
        QVERIFY2(s.video > 0.6 && s.video < 1.4, qPrintable(QString::number(s.video)));
        QVERIFY(s.audio > 0.5);
        // Waits 200 ms to make sure the fault is not reported a second time.
        QTest::qWait(200);
        QCOMPARE(errors.count(), 1);
    }

    // A sound device unplugged mid-capture ends the capture with one report; the file
    // keeps both tracks, ending together.
    void vanishingMicrophoneLeavesAPlayableFile()
    {
        FFmpegCameraDevice camera({testPatternCamera()}, {testToneMicrophone(1.2)});
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        const QString path = env.path(QStringLiteral("mic-unplugged.avi"));
        QVERIFY(capture(camera, path, true, 0));
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), AVERROR_EOF);
        QVERIFY(errors.first().at(1).toString().startsWith(QStringLiteral("The sound device stopped: ")));
        QVERIFY(camera.IsConnected()); // the camera itself is fine
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok);
        // Both tracks must end within 1/15 s of each other.
        QVERIFY2(s.video > 0.6 && qAbs(s.audio - s.video) <= 1.0 / 15,
                 qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(s.video).arg(s.audio)));
    }

    void faultsAreReported_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("soundDevice");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder missing") << "missing/x.avi" << true << "Cannot write ";
        QTest::newRow("no sound device") << "nosound.avi" << false << "Cannot open the sound device";
    }
    void faultsAreReported()
    {
        QFETCH(QString, file);
        QFETCH(bool, soundDevice);
        QFETCH(QString, text);
        // An empty sound device list gives a camera with no sound device to open.
        FFmpegCameraDevice camera({testPatternCamera()}, soundDevice ? QList<CaptureDevice>{testToneMicrophone()} : QList<CaptureDevice>{});
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        camera.SetCaptureFile(env.path(file));
        QVERIFY(camera.Connect(0));
        // StartCapture fails at once with one report, while the preview connection stays up.
        QVERIFY(!camera.StartCapture(true));
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().at(1).toString().startsWith(text), qPrintable(errors.first().at(1).toString()));
        QVERIFY(!camera.IsCapturing());
        QVERIFY(camera.IsConnected());
        // Only in the no-sound row may the file exist. A missing folder must leave no file.
        QVERIFY(!QFileInfo::exists(env.path(file)) || file == QLatin1String("nosound.avi"));
    }

    // A full disk mid-capture is reported once; the pictures and sound written up to
    // it stay a file FFmpeg reads.
    void diskFillsUpWhileCapturing()
    {
        FFmpegCameraDevice camera({testPatternCamera()}, {testToneMicrophone()});
        camera.settings().mode = {320, 240, 15};
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        const QString path = env.path(QStringLiteral("full.avi"));
        camera.SetCaptureFile(path);
        QVERIFY(camera.Connect(0));
        {
            // While this scope lasts, every file this process writes is limited to 400000 bytes,
            // so the capture hits the limit. Leaving the scope restores the old limit and SIGXFSZ
            // handling before the checks and later tests.
            capturetest::DiskFullAt full(400000);
            QVERIFY(camera.StartCapture(true));
            // Up to 15 s for the single write-failure report.
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 15000);
        }
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("The capture file cannot be written."));
        QVERIFY(!camera.IsCapturing());
        QVERIFY(camera.IsConnected());
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok);
        // More than 0.3 s of each stream was written before the limit and stays readable.
        QVERIFY2(s.video > 0.3 && s.audio > 0.3, qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(s.video).arg(s.audio)));
        QTest::qWait(200);
        QCOMPARE(errors.count(), 1);
    }

    void cameraThatCannotOpen()
    {
        // A v4l2 device at a path that does not exist, so opening it fails.
        FFmpegCameraDevice camera({{QStringLiteral("Gone"), QStringLiteral("v4l2"), QStringLiteral("/dev/video-none"), false}}, {});
        QSignalSpy errors(&camera, &CameraDevice::CaptureError);
        // A failed Connect reports once, with the device name in the text.
        QVERIFY(!camera.Connect(0));
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.first().at(1).toString().startsWith(QStringLiteral("Cannot open Gone: ")));
        QVERIFY(!camera.IsConnected());
        // Index 1 is past the only camera listed, so Connect fails there too.
        QVERIFY(!camera.Connect(1));
    }

    void commandLine()
    {
        // Without the program's path, the test is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        QString out;
        QCOMPARE(runCommand({QStringLiteral("capture"), QStringLiteral("--list-devices")}, &out), 0);
        // --list-devices prints each device name on its own line, indented by two spaces.
        QVERIFY(out.contains(QStringLiteral("  Test pattern\n")) && out.contains(QStringLiteral("  Test tone\n")));

        const QString avi = env.path(QStringLiteral("command.avi"));
        QCOMPARE(runCommand({QStringLiteral("capture"), QStringLiteral("--device"), QStringLiteral("Test pattern"),
                             QStringLiteral("--seconds"), QStringLiteral("2"), avi}),
                 0);
        const capturetest::StreamLengths s = capturetest::streamLengths(avi);
        QCOMPARE(s.videoCodec, QStringLiteral("mjpeg"));
        QCOMPARE(s.audioCodec, QStringLiteral("pcm_s16le"));
        // With no codec options, the capture command writes MJPEG video and 16-bit PCM sound, each
        // within 1/15 s of the 2 s asked for.
        QVERIFY(qAbs(s.video - 2.0) <= 1.0 / 15 && qAbs(s.audio - 2.0) <= 1.0 / 15);
        const QString silent = env.path(QStringLiteral("silent.avi"));
        QCOMPARE(runCommand({QStringLiteral("capture"), QStringLiteral("--device"), QStringLiteral("Test pattern"),
                             QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--no-audio"), silent}),
                 0);
        // --no-audio leaves the file without a sound stream.
        QVERIFY(capturetest::streamLengths(silent).audioCodec.isEmpty());

        const QString wav = env.path(QStringLiteral("command.wav"));
        QCOMPARE(runCommand({QStringLiteral("record"), QStringLiteral("--device"), QStringLiteral("Test tone"),
                             QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--bits"), QStringLiteral("8"),
                             QStringLiteral("--rate"), QStringLiteral("22050"), QStringLiteral("--channels"),
                             QStringLiteral("1"), wav}),
                 0);
        const capturetest::StreamLengths w = capturetest::streamLengths(wav);
        // --bits 8 gives unsigned 8-bit PCM in the WAV.
        QCOMPARE(w.audioCodec, QStringLiteral("pcm_u8"));
        QVERIFY2(w.audio > 0.7 && w.audio < 1.3, qPrintable(QString::number(w.audio)));

        // An unknown device name and an unsupported rate both end with exit code 2. The first
        // names the device in its message.
        QCOMPARE(runCommand({QStringLiteral("record"), QStringLiteral("--device"), QStringLiteral("Nothing"),
                             QStringLiteral("--seconds"), QStringLiteral("1"), wav},
                            &out),
                 2);
        QVERIFY(out.contains(QStringLiteral("no sound device named \"Nothing\"")));
        QCOMPARE(runCommand({QStringLiteral("record"), QStringLiteral("--device"), QStringLiteral("Test tone"),
                             QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--rate"),
                             QStringLiteral("12345"), wav}),
                 2);
        // A missing output folder ends with exit code 1 and a message naming that folder.
        QCOMPARE(runCommand({QStringLiteral("capture"), QStringLiteral("--device"), QStringLiteral("Test pattern"),
                             QStringLiteral("--seconds"), QStringLiteral("1"), env.path(QStringLiteral("no/dir.avi"))},
                            &out),
                 1);
        QVERIFY2(out.contains(QStringLiteral("The folder %1 does not exist.").arg(env.path(QStringLiteral("no")))),
                 qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestCamera)
#include "tst_camera.moc"
