#include "capture/CaptureCommands.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/cVidCam.h"
#include "platform/devices/cWave.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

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

int fail(const QString &text, int status)
{
    std::fprintf(stderr, "tarvelo: %s\n", qPrintable(text));
    return status;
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
    parser.addOptions(extra);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The file to write."));
    QStringList args = app.arguments();
    args.removeAt(1); // the command's own name
    return parser.parse(args);
}
}

int runRecordCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    if (!parseCommon(app, parser, QStringLiteral("Records a sound device into a PCM wave file."),
                     {{QStringLiteral("bits"), QStringLiteral("8 or 16 (16)."), QStringLiteral("n"), QStringLiteral("16")},
                      {QStringLiteral("rate"), QStringLiteral("Samples per second (44100)."), QStringLiteral("hz"),
                       QStringLiteral("44100")},
                      {QStringLiteral("channels"), QStringLiteral("1 or 2 (2)."), QStringLiteral("n"), QStringLiteral("2")}}))
        return fail(parser.errorText(), 2);
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    const QList<CaptureDevice> devices = soundDevices();
    cWave wave(devices);
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Sound devices:", devices);
        return 0;
    }
    const int bits = parser.value(QStringLiteral("bits")).toInt();
    const int rate = parser.value(QStringLiteral("rate")).toInt();
    const int channels = parser.value(QStringLiteral("channels")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int device = deviceIndex(devices, parser.value(QStringLiteral("device")));
    if ((bits != 8 && bits != 16) || !SamplesPerSecChoices().contains(QString::number(rate))
        || (channels != 1 && channels != 2) || seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("record needs --device, --seconds and one FILE.wav; see --help"), 2);
    if (device < 0)
        return fail(QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("device"))), 2);
    const QString file = parser.positionalArguments().first();
    const int rc = wave.RecordStart(device, file, WaveFormat::pcm(bits, rate, channels));
    if (rc != 0)
        return fail(WaveDevice::ErrorText(rc), 1);
    QTimer::singleShot(seconds * 1000, &app, [&wave] { wave.RecordStop(); });
    QObject::connect(&wave, &WaveDevice::DoneRecord, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    app.exec();
    return CheckRecording(file) == RecordingCheck::Ok ? 0 : 1;
}

int runCaptureCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    if (!parseCommon(app, parser, QStringLiteral("Captures a camera into an AVI file."),
                     {{QStringLiteral("no-audio"), QStringLiteral("Record pictures only.")},
                      {QStringLiteral("sound-device"), QStringLiteral("Sound device name (the first)."),
                       QStringLiteral("name")}}))
        return fail(parser.errorText(), 2);
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    cVidCam camera;
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Cameras:", camera.cameras());
        listDevices("Sound devices:", camera.microphones());
        return 0;
    }
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int device = deviceIndex(camera.cameras(), parser.value(QStringLiteral("device")));
    const bool audio = !parser.isSet(QStringLiteral("no-audio"));
    if (seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("capture needs --device, --seconds and one FILE.avi; see --help"), 2);
    if (device < 0)
        return fail(QStringLiteral("no camera named \"%1\"").arg(parser.value(QStringLiteral("device"))), 2);
    if (parser.isSet(QStringLiteral("sound-device"))) {
        camera.settings().audioDevice = deviceIndex(camera.microphones(), parser.value(QStringLiteral("sound-device")));
        if (audio && camera.settings().audioDevice < 0)
            return fail(QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("sound-device"))), 2);
    }
    bool faulted = false;
    QObject::connect(&camera, &CameraDevice::CaptureError, &app, [&faulted](int code, const QString &text) {
        faulted = true;
        std::fprintf(stderr, "tarvelo: %s (%d)\n", qPrintable(text), code);
    });
    QObject::connect(&camera, &CameraDevice::captureDone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    camera.SetCaptureFile(parser.positionalArguments().first());
    if (!camera.Connect(device) || !camera.StartCapture(audio, seconds))
        return 1;
    app.exec();
    return faulted ? 1 : 0;
}
