/*
 * Drives the camera capture window and the audio recorder window as a user would, through their
 * child controls found by object name, over FFmpeg-backed devices built from the test pattern and
 * test tone. Each test builds its window with camera() or recorder(), types a destination into the
 * file field, clicks buttons by name and answers prompts through a ScriptedPrompt, whose answers
 * list is consumed in order and whose shown list records each question asked. Results are checked
 * in device state, in the recorded prompts, in the files left on disk (via streamLengths,
 * probeFile or readWaveFileInfo) and in the added list fed by the window's add callback. Windows
 * are held in QPointer so that QTRY_VERIFY(!w) can wait for a window to delete itself after
 * closing or adding.
 */
#include "CaptureTestSupport.h"
#include "EngineTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "capture/CaptureFiles.h"
#include "capture/ui/CameraWindow.h"
#include "capture/ui/RecorderWindow.h"
#include "platform/devices/WaveFile.h"
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <sys/stat.h>

namespace {
// Formats an error code the way the windows end their error text, so a code of -5 gives "(-5)";
// tests compare only this ending, not the code's description.
QString avError(int code) { return QStringLiteral("(") + QString::number(code) + QStringLiteral(")"); }
}

class TestCaptureWindows : public QObject {
    Q_OBJECT
    TestEnv env;
    // Passed to every window built here.
    AppOptions options;
    // Every file the windows hand to their add callback, in order; init empties it before each
    // test.
    QStringList added;

    // Builds a top-level camera window over the given cameras and microphones, by default one test
    // pattern and one test tone, and shows it; passing empty lists gives a window with no devices
    // at all.
    QPointer<CameraWindow> camera(QList<CaptureDevice> cameras = {testPatternCamera()},
                                 QList<CaptureDevice> microphones = {testToneMicrophone()})
    {
        auto *w = new CameraWindow(options, new FFmpegCameraDevice(cameras, microphones), [this](const QString &f) { added << f; },
                                  nullptr);
        w->show();
        return w;
    }
    // Same as camera() for the recorder, with the test tone as its only device by default.
    QPointer<RecorderWindow> recorder(QList<CaptureDevice> devices = {testToneMicrophone()})
    {
        auto *w = new RecorderWindow(options, new FFmpegWaveDevice(devices), [this](const QString &f) { added << f; }, nullptr);
        w->show();
        return w;
    }
    // Finds a child control by object name; qFatal stops the whole run on a wrong name, so a
    // renamed control fails loudly here rather than as a null dereference later.
    template <typename T> static T *control(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    static void click(QWidget *w, const char *name) { control<QPushButton>(w, name)->click(); }
    // Emits the label's linkActivated with an empty target, as a click on its link would, so the
    // window must react to the signal alone and not to the link text.
    static void link(QWidget *w, const char *name) { emit control<QLabel>(w, name)->linkActivated(QString()); }
    // Writes a file of the given number of 'x' bytes under the test home and returns its path even
    // when it could not be opened.
    QString file(const QString &name, int bytes)
    {
        QFile f(env.path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray(bytes, 'x'));
        return f.fileName();
    }

private slots:
    void init() { added.clear(); }

    void cameraWindowLoads()
    {
        QPointer<CameraWindow> w = camera();
        QCOMPARE(w->windowTitle(), QStringLiteral("Camera Capture"));
        QCOMPARE(control<QLabel>(w, "lblTitle")->text(), QStringLiteral("Camera Capture"));
        QCOMPARE(control<QLabel>(w, "lblSubTitle")->text(),
                 QStringLiteral("Capture videos from the selected camera device to AVI video format."));
        QComboBox *drivers = control<QComboBox>(w, "cboDrivers");
        QCOMPARE(drivers->count(), 1);
        QCOMPARE(drivers->currentText(), QStringLiteral("Test pattern"));
        QVERIFY(w->camera()->IsConnected());
        QVERIFY(control<QCheckBox>(w, "chkAudio")->isChecked());
        QVERIFY(control<QLineEdit>(w, "txtFile")->text().endsWith(QStringLiteral("/capture.avi")));
        QVERIFY(control<QPushButton>(w, "cmdCapture")->font().bold());
        QVERIFY(control<QPushButton>(w, "cmdAdd")->font().bold());
        QVERIFY(!control<QPushButton>(w, "cmdStop")->isEnabled());
        // The preview gets its first picture only after the device starts delivering, so it is
        // polled.
        QTRY_VERIFY(!control<CameraPreview>(w, "cVidCam")->picture().isNull());
        // The preview keeps this exact size.
        QCOMPARE(control<CameraPreview>(w, "cVidCam")->size(), QSize(369, 249));
        w->close();
        // Closing deletes the window, which nulls the QPointer.
        QTRY_VERIFY(!w);
    }

    void captureFileIsOfferedAgain()
    {
        QPointer<CameraWindow> first = camera();
        control<QLineEdit>(first, "txtFile")->setText(env.path(QStringLiteral("typed last.avi")));
        // Closing stores the typed destination; CaptureFileSetting reads it back and the next
        // window offers it.
        first->close();
        QCOMPARE(CaptureFileSetting(), env.path(QStringLiteral("typed last.avi")));
        QPointer<CameraWindow> second = camera();
        QCOMPARE(control<QLineEdit>(second, "txtFile")->text(), env.path(QStringLiteral("typed last.avi")));
        second->close();
    }

    void captureQuestions_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QList<PromptAnswer>>("answers");
        QTest::addColumn<int>("questions");
        // A row with an empty stopBy expects no capture to start, so nothing may be written.
        QTest::addColumn<QString>("stopBy"); // empty: nothing starts
        using A = PromptAnswer;
        QTest::newRow("new file, OK, stopped by a click on the preview") << false << QList<A>{A::Ok} << 1 << "cVidCam";
        QTest::newRow("new file, Cancel") << false << QList<A>{A::Cancel} << 1 << "";
        // An existing file is asked about first; No ends it there, so one question and no start
        // prompt.
        QTest::newRow("existing, No") << true << QList<A>{A::No} << 1 << "";
        // Yes to overwriting leads to the start question, which Cancel refuses: two questions,
        // nothing captured.
        QTest::newRow("existing, Yes, Cancel") << true << QList<A>{A::Yes, A::Cancel} << 2 << "";
        QTest::newRow("existing, Yes, OK, stopped by Stop") << true << QList<A>{A::Yes, A::Ok} << 2 << "cmdStop";
    }
    void captureQuestions()
    {
        QFETCH(bool, exists);
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(int, questions);
        QFETCH(QString, stopBy);
        const QString path = env.path(QStringLiteral("questions.avi"));
        // Rows share one path, so a file left by an earlier row is removed before this row decides
        // whether one exists.
        QFile::remove(path);
        if (exists)
            file(QStringLiteral("questions.avi"), 10);
        QPointer<CameraWindow> w = camera();
        control<QLineEdit>(w, "txtFile")->setText(path);
        ScriptedPrompt prompt;
        prompt.answers = answers;
        click(w, "cmdCapture");
        QCOMPARE(prompt.shown.size(), questions);
        // The start question uses CRLF line breaks in its text.
        const QString start = QStringLiteral("Click OK to start capture of sequence video to:\r\n") + path
                              + QStringLiteral("\r\n\r\n* Mouse click on the 'camera preview' will stop the capture mode *");
        if (exists)
            QCOMPARE(prompt.shown.first().text,
                     QStringLiteral("The file:") + path + QStringLiteral(" already exists.\r\n\r\nOverwrite it?"));
        // The start question is the last one shown whenever it is reached: after Yes on an
        // existing file, or at once for a new one.
        if (questions == 2 || !exists) {
            QCOMPARE(prompt.shown.last().text, start);
            QCOMPARE(prompt.shown.last().buttons, PromptButtons::OkCancel);
        }
        QCOMPARE(w->camera()->IsCapturing(), !stopBy.isEmpty());
        if (stopBy.isEmpty()) {
            // Nothing started, so an existing file keeps its 10 bytes and a new one is never made.
            QCOMPARE(QFileInfo(path).exists() ? QFileInfo(path).size() : 0, exists ? 10 : 0);
            w->close();
            return;
        }
        QVERIFY(control<QPushButton>(w, "cmdStop")->isEnabled());
        QVERIFY(!control<QPushButton>(w, "cmdCapture")->isEnabled());
        // A second of capture, so the video stream can pass the 0.5 s check below.
        QTest::qWait(1000);
        QSignalSpy done(w->camera(), &CameraDevice::captureDone);
        if (stopBy == QLatin1String("cVidCam"))
            QTest::mouseClick(control<CameraPreview>(w, "cVidCam"), Qt::LeftButton);
        else
            click(w, "cmdStop");
        // captureDone is counted straight after the click without waiting, so stopping must emit
        // it exactly once before the click returns.
        QCOMPARE(done.count(), 1);
        QVERIFY(!w->camera()->IsCapturing());
        QVERIFY(control<QPushButton>(w, "cmdCapture")->isEnabled());
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok && s.video > 0.5);
        // Sound and pictures in step, to within a few frames of buffering.
        QVERIFY2(qAbs(s.audio - s.video) < 0.25, qPrintable(QStringLiteral("%1 %2").arg(s.audio).arg(s.video)));
        QCOMPARE(prompt.shown.size(), questions); // nothing more was said
        w->close();
    }

    // Escape and the title bar close alike; a capture still running becomes a
    // finished file, and the destination is remembered.
    void closingMidCapture()
    {
        const QString path = env.path(QStringLiteral("escape.avi"));
        QPointer<CameraWindow> w = camera();
        control<QLineEdit>(w, "txtFile")->setText(path);
        // Sound off, so the finished file must have no audio stream (its audio codec is empty).
        control<QCheckBox>(w, "chkAudio")->setChecked(false);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Ok};
        click(w, "cmdCapture");
        QVERIFY(w->camera()->IsCapturing());
        QTest::qWait(800);
        QVERIFY(!QFileInfo::exists(path)); // written beside it until finished
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        QVERIFY(s.ok && s.video > 0.4);
        QVERIFY(s.audioCodec.isEmpty());
        QCOMPARE(CaptureFileSetting(), path);
        // Any leftover temporary file would carry the .tarvelo- prefix in the test home.
        QCOMPARE(enginetest::strayFiles(env.home(), {}).filter(QStringLiteral(".tarvelo-")), QStringList());
    }

    void faultsInTheWindow_data()
    {
        // Passed to testPatternCamera; the unplugged row uses 1.0 and expects the stream to end
        // mid-capture.
        QTest::addColumn<double>("cameraEnds");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<int>("code");
        // Whether a readable AVI is left at the destination after the fault.
        QTest::addColumn<bool>("written");
        QTest::newRow("camera unplugged") << 1.0 << "unplugged.avi" << "Error: The camera stopped delivering pictures: "
                                         << int(AVERROR_EOF) << true;
        // A destination inside folders that do not exist cannot be opened, so no file is written
        // at all.
        QTest::newRow("destination cannot be written") << 0.0 << "no/such/folder.avi" << "Error: Cannot write "
                                                       << int(AVERROR(EIO)) << false;
    }
    void faultsInTheWindow()
    {
        QFETCH(double, cameraEnds);
        QFETCH(QString, file);
        QFETCH(QString, lead);
        QFETCH(int, code);
        QFETCH(bool, written);
        const QString path = env.path(file);
        QPointer<CameraWindow> w = camera({testPatternCamera(cameraEnds)});
        control<QLineEdit>(w, "txtFile")->setText(path);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Ok};
        click(w, "cmdCapture");
        // Two prompts: the start question, then the error, which may arrive later from the
        // capture, hence the poll.
        QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 2, 5000);
        const ScriptedPrompt::Shown &error = prompt.shown.last();
        // The error starts with the expected lead and ends with the formatted code, e.g. "(...)"
        // from avError.
        QVERIFY2(error.text.startsWith(lead) && error.text.endsWith(avError(code)), qPrintable(error.text));
        QCOMPARE(error.buttons, PromptButtons::Ok);
        QVERIFY(!w->camera()->IsCapturing());
        QVERIFY(control<QPushButton>(w, "cmdCapture")->isEnabled());
        // The unplugged capture still becomes a readable file; the unwritable one leaves none.
        QCOMPARE(capturetest::streamLengths(path).ok, written);
        // A short wait proves the fault is reported once and not again.
        QTest::qWait(200);
        QCOMPARE(prompt.shown.size(), 2);
        w->close();
    }

    void noDevices()
    {
        const QString path = env.path(QStringLiteral("nothing.avi"));
        QPointer<CameraWindow> w = camera({}, {});
        QCOMPARE(control<QComboBox>(w, "cboDrivers")->count(), 0);
        control<QLineEdit>(w, "txtFile")->setText(path);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Ok};
        // With no camera nothing is created, even after OK is given to the start question.
        click(w, "cmdCapture");
        QVERIFY(!QFileInfo::exists(path));
        prompt.shown.clear();
        click(w, "cmdAdd");
        // Add on a missing file gives only the not-found notice and keeps the window open.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("The source file:") + path + QStringLiteral(" was not found.")});
        QVERIFY(w->isVisible());
        w->close();

        QPointer<RecorderWindow> r = recorder({});
        QCOMPARE(control<QComboBox>(r, "cboDevices")->count(), 0);
        const QString wav = env.path(QStringLiteral("nothing.wav"));
        control<QLineEdit>(r, "txtAudioFile")->setText(wav);
        prompt.shown.clear();
        // With no recording device, Record neither starts, writes, nor asks anything.
        click(r, "cmdRecord");
        QVERIFY(!r->wave()->IsRecording());
        QVERIFY(!QFileInfo::exists(wav));
        QVERIFY(prompt.shown.isEmpty());
        r->close();
    }

    void secondDeviceWaitsForDisconnect()
    {
        CaptureDevice other = testPatternCamera();
        other.name = QStringLiteral("Second pattern");
        QPointer<CameraWindow> w = camera({testPatternCamera(), other});
        QComboBox *drivers = control<QComboBox>(w, "cboDrivers");
        // Choosing another camera while one is connected does not switch to it.
        drivers->setCurrentIndex(1);
        QCOMPARE(w->camera()->connectedCamera()->name, QStringLiteral("Test pattern"));
        // Connect is ignored while a camera is still connected.
        link(w, "lblConnect");
        QCOMPARE(w->camera()->connectedCamera()->name, QStringLiteral("Test pattern"));
        link(w, "lblDisconnect");
        QVERIFY(!w->camera()->IsConnected());
        // Only after a disconnect does Connect take the camera selected in the list.
        link(w, "lblConnect");
        QCOMPARE(w->camera()->connectedCamera()->name, QStringLiteral("Second pattern"));
        w->close();
    }

    void addRule_data()
    {
        QTest::addColumn<bool>("recorderWindow");
        // A size of -1 leaves no file at the path.
        QTest::addColumn<int>("bytes"); // -1: no file
        QTest::addColumn<QString>("message"); // empty: added
        // 64 bytes counts as empty and 65 does not, so the limit lies between them in both
        // windows.
        QTest::newRow("camera, 64 bytes") << false << 64 << "The file:%1 is empty.";
        QTest::newRow("camera, 65 bytes") << false << 65 << "";
        QTest::newRow("camera, missing") << false << -1 << "The source file:%1 was not found.";
        QTest::newRow("recorder, 64 bytes") << true << 64 << "The file:%1 is empty.";
        QTest::newRow("recorder, 65 bytes") << true << 65 << "";
        // The recorder's missing-file message differs from the camera's: "The file:" instead of
        // "The source file:".
        QTest::newRow("recorder, missing") << true << -1 << "The file:%1 was not found.";
    }
    void addRule()
    {
        QFETCH(bool, recorderWindow);
        QFETCH(int, bytes);
        QFETCH(QString, message);
        const QString name = recorderWindow ? QStringLiteral("add.wav") : QStringLiteral("add.avi");
        QFile::remove(env.path(name));
        const QString path = bytes >= 0 ? file(name, bytes) : env.path(name);
        // Both branches are cast to QWidget so the conditional has one type; each window gets no
        // devices, since only Add is tested.
        QPointer<QWidget> w = recorderWindow ? static_cast<QWidget *>(recorder({})) : static_cast<QWidget *>(camera({}, {}));
        control<QLineEdit>(w, recorderWindow ? "txtAudioFile" : "txtFile")->setText(path);
        ScriptedPrompt prompt;
        click(w, "cmdAdd");
        if (message.isEmpty()) {
            QVERIFY(prompt.shown.isEmpty());
            QCOMPARE(added, QStringList{path});
            // A successful add also closes the window, which then deletes itself.
            QTRY_VERIFY(!w);
        } else {
            QCOMPARE(prompt.texts(), QStringList{message.arg(path)});
            QCOMPARE(prompt.shown.first().icon, PromptIcon::Information);
            QVERIFY(added.isEmpty());
            w->close();
        }
    }

    void recorderWindowLoads()
    {
        QPointer<RecorderWindow> w = recorder();
        QCOMPARE(w->windowTitle(), QStringLiteral("Audio Recorder"));
        QCOMPARE(control<QLabel>(w, "lblTitle")->text(), QStringLiteral("AudioRecorder"));
        QCOMPARE(control<QLabel>(w, "lblSubTitle")->text(),
                 QStringLiteral("Record audio from any audio device to a standard PCM wav files."));
        // Lists every item and then the current text, so the last entry is the default choice:
        // {"8", "16", "16"} means items 8 and 16 with 16 selected.
        const auto items = [&](const char *name) {
            QComboBox *c = control<QComboBox>(w, name);
            QStringList all;
            for (int i = 0; i < c->count(); ++i)
                all << c->itemText(i);
            return all << c->currentText();
        };
        QCOMPARE(items("cboBitPerSample"), (QStringList{"8", "16", "16"}));
        QCOMPARE(items("cboSamplesPerSec"), (QStringList{"8000", "11025", "22050", "44100", "44100"}));
        QCOMPARE(items("cboChannels"), (QStringList{"Mono", "Stereo", "Stereo"}));
        QCOMPARE(items("cboDevices"), (QStringList{"0 - Test tone - 2", "0 - Test tone - 2"}));
        QCOMPARE(control<QProgressBar>(w, "prgMeter")->maximum(), 120);
        QCOMPARE(control<QSlider>(w, "cSlider1")->maximum(), 100);
        QCOMPARE(control<QLabel>(w, "lblCurrentPositionSec")->text(), QStringLiteral("0:00:00"));
        QCOMPARE(control<QLabel>(w, "lbTotalLengthSec")->text(), QStringLiteral("0:00:00"));
        QCOMPARE(control<QPushButton>(w, "cmdRecord")->toolTip(), QStringLiteral("Record"));
        QCOMPARE(control<QPushButton>(w, "cmdStopRecord")->toolTip(), QStringLiteral("Stop"));
        QCOMPARE(control<QPushButton>(w, "cmdPlay")->toolTip(), QStringLiteral("Play"));
        QCOMPARE(control<QPushButton>(w, "cmdStopPlay")->toolTip(), QStringLiteral("Stop"));
        QVERIFY(control<QLineEdit>(w, "txtAudioFile")->text().endsWith(QStringLiteral("/wave_file.wav")));
        w->close();
    }

    // Record in the 8-bit 22050 Hz mono format, play it to the end, add it.
    void recordPlayAndAdd()
    {
        const QString path = env.path(QStringLiteral("window.wav"));
        QPointer<RecorderWindow> w = recorder();
        control<QLineEdit>(w, "txtAudioFile")->setText(path);
        control<QComboBox>(w, "cboBitPerSample")->setCurrentText(QStringLiteral("8"));
        control<QComboBox>(w, "cboSamplesPerSec")->setCurrentText(QStringLiteral("22050"));
        control<QComboBox>(w, "cboChannels")->setCurrentText(QStringLiteral("Mono"));
        QProgressBar *meter = control<QProgressBar>(w, "prgMeter");
        ScriptedPrompt prompt;
        click(w, "cmdRecord");
        QVERIFY(w->wave()->IsRecording());
        QTRY_VERIFY(meter->value() > 0);
        // Unpausing a recording that is not paused must leave it recording.
        click(w, "cmdUnpauseRecord"); // not paused: nothing happens
        QVERIFY(!w->wave()->RecordPaused() && w->wave()->IsRecording());
        QTest::qWait(1200);
        click(w, "cmdStopRecord");
        QVERIFY(!w->wave()->IsRecording());
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        // 8 bits, 22050 Hz, one channel: 22050 × 1 channel × 1 byte gives 22050 bytes a second,
        // and a block is 1 × 8 / 8 = 1 byte.
        QCOMPARE(info.format, WaveFormat::pcm(8, 22050, 1));
        QCOMPARE(info.format.avgBytesPerSec, 22050u);
        QCOMPARE(info.format.blockAlign, quint16(1));

        QSignalSpy done(w->wave(), &WaveDevice::DonePlay);
        click(w, "cmdPlay");
        QVERIFY(w->wave()->IsPlaying());
        // About 1.2 s were recorded, shown in whole seconds as 0:00:01.
        QCOMPARE(control<QLabel>(w, "lbTotalLengthSec")->text(), QStringLiteral("0:00:01"));
        // A second Play while playing must not restart playback, so DonePlay comes only once.
        click(w, "cmdPlay"); // already playing: nothing happens
        QVERIFY(done.wait(5000));
        QCOMPARE(done.count(), 1);
        // At the end of play the slider rests at its maximum of 100 and the position equals the
        // length.
        QCOMPARE(control<QSlider>(w, "cSlider1")->value(), 100);
        QCOMPARE(control<QLabel>(w, "lblCurrentPositionSec")->text(), QStringLiteral("0:00:01"));
        click(w, "cmdStopPlay");
        // Stop play returns the slider to the start.
        QCOMPARE(control<QSlider>(w, "cSlider1")->value(), 0);
        QVERIFY(prompt.shown.isEmpty());

        click(w, "cmdAdd");
        QCOMPARE(added, QStringList{path});
        QTRY_VERIFY(!w);
    }

    void playMissingFile()
    {
        const QString path = env.path(QStringLiteral("never.wav"));
        QPointer<RecorderWindow> w = recorder();
        control<QLineEdit>(w, "txtAudioFile")->setText(path);
        ScriptedPrompt prompt;
        click(w, "cmdPlay");
        // The text is compared word for word, as the window shows it.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("The audio file ") + path + QStringLiteral(" doesn't exists")});
        QVERIFY(!w->wave()->IsPlaying());
        w->close();
    }

    // The file at the destination stays until the recording is finished beside it; closing
    // the window finishes the recording and puts it in place, leaving nothing else.
    void closingMidRecording()
    {
        const QString folder = env.path(QStringLiteral("closed/"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("closed.wav");
        // A 10-byte file already sits at the destination before recording starts.
        file(QStringLiteral("closed/closed.wav"), 10);
        QPointer<RecorderWindow> w = recorder();
        control<QLineEdit>(w, "txtAudioFile")->setText(path);
        click(w, "cmdRecord");
        QTest::qWait(700);
        QVERIFY(w->wave()->IsRecording());
        // While recording, the old file is still untouched at full 10 bytes, since the recording
        // is written beside it.
        QCOMPARE(QFileInfo(path).size(), 10);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        // The finished wave has a 46-byte header, so its data count must match the rest of the
        // file exactly.
        QCOMPARE(info.dataBytes, QFileInfo(path).size() - 46);
        // About 700 ms were recorded, so more than a third of a second of bytes is expected.
        QVERIFY(info.dataBytes > info.format.avgBytesPerSec / 3);
        // Hidden files are listed too, so a leftover temporary file would show here.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("closed.wav")});
    }

    // A named pipe as the destination would block the writer for good: neither window
    // starts, and the pipe stays a pipe.
    void namedPipeIsNotRecordedInto()
    {
        const QString folder = env.path(QStringLiteral("pipe/"));
        QVERIFY(QDir().mkpath(folder));
        const QString pipe = folder + QStringLiteral("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ScriptedPrompt prompt;
        // The pipe exists, so the overwrite question comes first (Yes), then the start question
        // (OK), then the error as a third prompt.
        prompt.answers = {PromptAnswer::Yes, PromptAnswer::Ok};
        QPointer<CameraWindow> c = camera();
        control<QLineEdit>(c, "txtFile")->setText(pipe);
        click(c, "cmdCapture");
        QVERIFY(!c->camera()->IsCapturing());
        QCOMPARE(prompt.shown.size(), 3);
        // The error names the pipe twice, once as the destination and once in the reason, and ends
        // with the code for EIO.
        QCOMPARE(prompt.shown.last().text, QStringLiteral("Error: Cannot write %1: %1 is a named pipe (FIFO), not a regular file.%2")
                                               .arg(pipe, avError(AVERROR(EIO))));
        c->close();

        QPointer<RecorderWindow> r = recorder();
        control<QLineEdit>(r, "txtAudioFile")->setText(pipe);
        click(r, "cmdRecord");
        QVERIFY(!r->wave()->IsRecording());
        r->close();
        // Both windows must be gone before the folder is checked.
        QTRY_VERIFY(!r && !c);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("pipe")});
        // The pipe still exists and is still not a regular file, so neither window replaced or
        // removed it.
        QVERIFY(QFileInfo(pipe).isFile() == false && QFileInfo::exists(pipe));
    }
};

QTEST_MAIN(TestCaptureWindows)
#include "tst_capturewindows.moc"
