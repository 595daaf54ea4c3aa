#include "capture/CaptureCommands.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include "support/OutputFile.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {
int deviceIndex(const QList<CaptureDevice> &devices, const QString &name)
{
    for (int i = 0; i < devices.size(); ++i)
        if (devices.at(i).name == name)
            return i;
    return -1;
}

void listDevices(const char *heading, const QList<CaptureDevice> &devices)
{
    std::printf("%s\n", heading);
    for (const CaptureDevice &d : devices)
        std::printf("  %s\n", qPrintable(d.name));
}

enum Status { Done = 0, Failed = 1, Usage = 2 };

void tell(const QString &command, const QString &text)
{
    std::fprintf(stderr, "tarvelo %s: %s\n", qPrintable(command), qPrintable(text));
}

int fail(const QString &command, const QString &text, int status)
{
    tell(command, text);
    return status;
}

const QCommandLineOption overwriteOption(QStringLiteral("overwrite"), QStringLiteral("Replace the file if it exists."));

// Bytes the system's encoding cannot read reach the program as replacement characters:
// written, the name would be another one than the user typed.
bool spelledAsTyped(const QString &name, char **argv)
{
    const QByteArray encoded = QFile::encodeName(name);
    for (char **word = argv; *word; ++word)
        if (encoded == *word)
            return true;
    return false;
}

// The checks of the destination before any device opens: 0 when the command goes on,
// else Usage once the reason is printed.
int checkDestination(const QString &command, const QString &file, bool overwrite, char **argv)
{
    if (!spelledAsTyped(file, argv))
        return fail(command,
                    QStringLiteral("The name %1 cannot be written on this system: it is not valid in its encoding.").arg(file),
                    Usage);
    if (const QString why = RecordingDestinationError(file); !why.isEmpty())
        return fail(command, why, Usage);
    if (!overwrite && QFileInfo::exists(file))
        return fail(command, QStringLiteral("%1 exists (--overwrite replaces it)").arg(file), Usage);
    return Done;
}

int stoppedBy(int signalNumber) { return 128 + signalNumber; }

void printStopped(int signalNumber)
{
    std::printf("stopped by SIG%s\n", sigabbrev_np(signalNumber));
}

// A signal came before anything was recorded.
int stoppedEarly(const char *verb, int signalNumber)
{
    printStopped(signalNumber);
    std::printf("nothing %s\n", verb);
    return stoppedBy(signalNumber);
}

// What both commands do before their device starts: the destination's checks, a signal
// that came already, and the hidden file the recording goes into. Null, with the status
// the command ends with, when it ends here.
std::unique_ptr<OutputFile> openDestination(const QString &command, const QString &file, bool overwrite, char **argv,
                                            const StopSignals &stop, const char *verb, int &status)
{
    status = checkDestination(command, file, overwrite, argv);
    if (status != 0)
        return nullptr;
    if (const int signalNumber = stop.received()) {
        status = stoppedEarly(verb, signalNumber);
        return nullptr;
    }
    QString error;
    std::unique_ptr<OutputFile> output = CreateRecordingOutput(file, overwrite, error);
    if (!output)
        status = fail(command, error, Failed);
    return output;
}

// Puts the finished recording in place and prints the summary; the status to end with.
// A recording stopped by a signal is kept like any other.
int keepRecording(const QString &command, OutputFile &output, const char *verb, int signalNumber, bool faulted)
{
    if (signalNumber != 0)
        printStopped(signalNumber);
    const QString asked = output.destination();
    QString error;
    const RecordingKept kept = KeepRecording(output, error);
    if (kept == RecordingKept::Kept) {
        if (output.destination() != asked)
            tell(command, QStringLiteral("%1 appeared while recording and is kept; the recording took the next free name")
                              .arg(asked));
        std::printf("%s %s into %s\n", qPrintable(RecordingLengthText(output.destination())), verb,
                    qPrintable(output.destination()));
    } else {
        if (kept == RecordingKept::Failed)
            tell(command, error);
        std::printf("nothing %s\n", verb);
    }
    std::fflush(stdout);
    if (signalNumber != 0)
        return stoppedBy(signalNumber);
    return kept == RecordingKept::Kept && !faulted ? Done : Failed;
}

// The options both commands share; false when the command line does not hold them.
bool parseCommon(QCoreApplication &app, QCommandLineParser &parser, const QString &description,
                 const QList<QCommandLineOption> &extra)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("list-devices"), QStringLiteral("List the devices and exit.")});
    parser.addOption({QStringLiteral("device"), QStringLiteral("Device name as listed."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the recording."), QStringLiteral("n")});
    parser.addOption(overwriteOption);
    parser.addOptions(extra);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The file to write."));
    QStringList args = app.arguments();
    args.removeAt(1); // the command's own name
    return parser.parse(args);
}
}

int runRecordCommand(QCoreApplication &app, char **argv, const StopSignals &stop)
{
    const QString command = QStringLiteral("record");
    QCommandLineParser parser;
    if (!parseCommon(app, parser, QStringLiteral("Records a sound device into a PCM wave file."),
                     {{QStringLiteral("bits"), QStringLiteral("8 or 16 (16)."), QStringLiteral("n"), QStringLiteral("16")},
                      {QStringLiteral("rate"), QStringLiteral("Samples per second (44100)."), QStringLiteral("hz"),
                       QStringLiteral("44100")},
                      {QStringLiteral("channels"), QStringLiteral("1 or 2 (2)."), QStringLiteral("n"), QStringLiteral("2")}}))
        return fail(command, parser.errorText(), Usage);
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Done;
    }
    const QList<CaptureDevice> devices = soundDevices();
    FFmpegWaveDevice wave(devices);
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Sound devices:", devices);
        return Done;
    }
    const int bits = parser.value(QStringLiteral("bits")).toInt();
    const int rate = parser.value(QStringLiteral("rate")).toInt();
    const int channels = parser.value(QStringLiteral("channels")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int device = deviceIndex(devices, parser.value(QStringLiteral("device")));
    if ((bits != 8 && bits != 16) || !SamplesPerSecChoices().contains(QString::number(rate))
        || (channels != 1 && channels != 2) || seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(command, QStringLiteral("record needs --device, --seconds and one FILE.wav; see --help"), Usage);
    if (device < 0)
        return fail(command, QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("device"))), Usage);
    const QString file = parser.positionalArguments().first();
    const bool overwrite = parser.isSet(overwriteOption);
    int status = 0;
    const std::unique_ptr<OutputFile> output = openDestination(command, file, overwrite, argv, stop, "recorded", status);
    if (!output)
        return status;
    const int rc = wave.RecordStart(device, output->path(), WaveFormat::pcm(bits, rate, channels));
    if (rc != 0)
        return fail(command, WaveDevice::ErrorText(rc), Failed);
    QObject running;
    QTimer::singleShot(seconds * 1000, &running, [&wave] { wave.RecordStop(); });
    QObject::connect(&wave, &WaveDevice::DoneRecord, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The writer keeps the header's sizes current; stopping joins it, so the file is whole.
    stop.onFirst(&running, [&wave](int) { wave.RecordStop(); });
    if (stop.received() != 0)
        wave.RecordStop();
    if (wave.IsRecording())
        app.exec();
    wave.RecordStop();
    return keepRecording(command, *output, "recorded", stop.received(), false);
}

int runCaptureCommand(QCoreApplication &app, char **argv, const StopSignals &stop)
{
    const QString command = QStringLiteral("capture");
    QCommandLineParser parser;
    if (!parseCommon(app, parser, QStringLiteral("Captures a camera into an AVI file."),
                     {{QStringLiteral("no-audio"), QStringLiteral("Record pictures only.")},
                      {QStringLiteral("sound-device"), QStringLiteral("Sound device name (the first)."),
                       QStringLiteral("name")}}))
        return fail(command, parser.errorText(), Usage);
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Done;
    }
    FFmpegCameraDevice camera;
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Cameras:", camera.cameras());
        listDevices("Sound devices:", camera.microphones());
        return Done;
    }
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int device = deviceIndex(camera.cameras(), parser.value(QStringLiteral("device")));
    const bool audio = !parser.isSet(QStringLiteral("no-audio"));
    if (seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(command, QStringLiteral("capture needs --device, --seconds and one FILE.avi; see --help"), Usage);
    if (device < 0)
        return fail(command, QStringLiteral("no camera named \"%1\"").arg(parser.value(QStringLiteral("device"))), Usage);
    if (parser.isSet(QStringLiteral("sound-device"))) {
        camera.settings().audioDevice = deviceIndex(camera.microphones(), parser.value(QStringLiteral("sound-device")));
        if (audio && camera.settings().audioDevice < 0)
            return fail(command,
                        QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("sound-device"))),
                        Usage);
    }
    const QString file = parser.positionalArguments().first();
    const bool overwrite = parser.isSet(overwriteOption);
    int status = 0;
    const std::unique_ptr<OutputFile> output = openDestination(command, file, overwrite, argv, stop, "captured", status);
    if (!output)
        return status;
    bool faulted = false;
    QObject::connect(&camera, &CameraDevice::CaptureError, &app, [&faulted, &command](int code, const QString &text) {
        faulted = true;
        tell(command, QStringLiteral("%1 (%2)").arg(text).arg(code));
    });
    QObject::connect(&camera, &CameraDevice::captureDone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    camera.SetCaptureFile(output->path());
    if (!camera.Connect(device) || !camera.StartCapture(audio, seconds))
        return Failed;
    QObject running;
    // Stopping writes the index: the file plays to where it stopped.
    stop.onFirst(&running, [&camera](int) { camera.StopCapture(); });
    if (stop.received() != 0)
        camera.StopCapture();
    if (camera.IsCapturing())
        app.exec();
    camera.Disconnect();
    return keepRecording(command, *output, "captured", stop.received(), faulted);
}
