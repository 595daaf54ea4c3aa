/*
 * Runs the command-line record and capture commands in two stages. plan reads the parsed options
 * and checks the destination without touching a device, storing the device index, format, seconds
 * and file in members; run relies on those members. run opens a hidden output beside the
 * destination, starts the device, and runs the Qt event loop until the device reports it is done
 * or a stop signal arrives. It then keeps the recording. The helpers share one status convention:
 * 0 done, 1 failed, 2 usage, and 128 + n for signal n.
 */
#include "capture/CaptureCommands.h"
#include "capture/CaptureFiles.h"
#include "support/OutputFile.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {
// Linear search by exact name. When two devices share a name, the first one wins; -1 means no
// match, which the callers turn into a usage error.
int deviceIndex(const QList<CaptureDevice> &devices, const QString &name)
{
    for (int i = 0; i < devices.size(); ++i)
        if (devices.at(i).name == name)
            return i;
    return -1;
}

// Printed on stdout, because the listing is the command's result, not an error.
void listDevices(const char *heading, const QList<CaptureDevice> &devices)
{
    std::printf("%s\n", heading);
    for (const CaptureDevice &d : devices)
        std::printf("  %s\n", qPrintable(d.name));
}

// Signals do not use these values; stoppedBy gives 128 + n for them instead.
enum Status { Done = 0, Failed = 1, Usage = 2 };

void tell(const QString &command, const QString &text)
{
    // Every message names the program and the command and goes to stderr, so stdout carries only
    // results.
    std::fprintf(stderr, "tarvelo %s: %s\n", qPrintable(command), qPrintable(text));
}

// Lets a check print its reason and return its status in one expression.
int fail(const QString &command, const QString &text, int status)
{
    tell(command, text);
    return status;
}

// One object at namespace scope, so plan asks parser.isSet with the same option that commonOptions
// registered.
const QCommandLineOption overwriteOption(QStringLiteral("overwrite"), QStringLiteral("Replace the file if it exists."));

// Bytes the system's encoding cannot read reach the program as replacement characters:
// written, the name would be another one than the user typed.
bool spelledAsTyped(const QString &name, char **argv)
{
    // Converts the name back to the bytes the file system would receive; if no word in argv equals
    // them, reading the command line lost characters.
    const QByteArray encoded = QFile::encodeName(name);
    // argv ends with a null pointer, as main receives it. Every word is compared, including
    // options, so a match anywhere counts.
    for (char **word = argv; *word; ++word)
        if (encoded == *word)
            return true;
    return false;
}

// The checks of the destination before any device opens: 0 when the command goes on,
// else Usage once the reason is printed.
int checkDestination(const QString &command, const QString &file, bool overwrite, char **argv)
{
    // The encoding test comes first and the existence test last, so --overwrite can never make a
    // folder, a pipe or an unwritable name acceptable.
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

// For SIGINT (2) this gives 130, the status shells report for a process ended by that signal.
int stoppedBy(int signalNumber) { return 128 + signalNumber; }

// A stop is told with the errors, on stderr: it is not a result.
void tellStopped(const QString &command, int signalNumber)
{
    // Flushes stdout first, so output already printed appears before the stop message when both
    // streams share a terminal.
    std::fflush(stdout);
    // sigabbrev_np gives the name without its prefix, for example "INT", so the text reads
    // "stopped by SIGINT".
    tell(command, QStringLiteral("stopped by SIG") + QLatin1String(sigabbrev_np(signalNumber)));
}

// A signal came before anything was recorded.
int stoppedEarly(const QString &command, const char *verb, int signalNumber)
{
    tellStopped(command, signalNumber);
    std::printf("nothing %s\n", verb);
    return stoppedBy(signalNumber);
}

// What both commands do before their device starts, once the destination is checked: a
// signal that came already, and the hidden file the recording goes into. Null, with the
// status the command ends with, when it ends here.
std::unique_ptr<OutputFile> openDestination(const QString &command, const QString &file, bool overwrite,
                                            const StopSignals &stop, const char *verb, int &status)
{
    // A signal that came during plan or before run ends the command here, before any hidden file
    // is created.
    if (const int signalNumber = stop.received()) {
        status = stoppedEarly(command, verb, signalNumber);
        return nullptr;
    }
    QString error;
    // With overwrite set, only the file now at the destination may be replaced when the recording
    // is kept.
    std::unique_ptr<OutputFile> output = CreateRecordingOutput(file, overwrite, error);
    // The caller returns status unchanged when output is null, so it holds Failed or 128 + n then,
    // and Done otherwise.
    status = output ? Done : fail(command, error, Failed);
    return output;
}

// Puts the finished recording in place and prints the summary; the status to end with.
// A recording stopped by a signal is kept like any other.
int keepRecording(const QString &command, OutputFile &output, const char *verb, int signalNumber, bool faulted)
{
    // The stop is reported before keeping, so its line comes ahead of the summary.
    if (signalNumber != 0)
        tellStopped(command, signalNumber);
    // The destination is read before and after KeepRecording; a changed value means the commit
    // took another name because a file appeared at the one asked for.
    const QString asked = output.destination();
    QString error;
    const RecordingKept kept = KeepRecording(output, error);
    if (kept == RecordingKept::Kept) {
        if (output.destination() != asked)
            tell(command, QStringLiteral("%1 appeared while recording and is kept; the recording took the next free name")
                              .arg(asked));
        // For example "2.0 s recorded into out.wav".
        std::printf("%s %s into %s\n", qPrintable(RecordingLengthText(output.destination())), verb,
                    qPrintable(output.destination()));
    } else {
        // An Empty result prints only "nothing recorded": no error text comes with it, and what
        // was at the destination stays.
        if (kept == RecordingKept::Failed)
            tell(command, error);
        std::printf("nothing %s\n", verb);
    }
    std::fflush(stdout);
    // A signal decides the status even when the file was kept. Otherwise 0 needs both a kept file
    // and no device fault.
    if (signalNumber != 0)
        return stoppedBy(signalNumber);
    return kept == RecordingKept::Kept && !faulted ? Done : Failed;
}

// The recorder window's rates and 48000, the rate PulseAudio and PipeWire run at, so a
// recording made from the command line need not be resampled.
QStringList recordRates() { return SamplesPerSecChoices() << QStringLiteral("48000"); }

// "8, 16 or 24" from {"8", "16", "24"}.
QString choicesText(const QStringList &choices)
{
    // With fewer than two choices the list is joined as it is. {"8000", "11025", "22050", "44100",
    // "48000"} becomes "8000, 11025, 22050, 44100 or 48000".
    return choices.size() < 2 ? choices.join(QString())
                              : choices.mid(0, choices.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + choices.last();
}

// Why a value of the format options cannot be recorded, naming the values that can; empty
// when it can.
QString formatRefusal(const QCommandLineParser &parser, const QString &option, const QStringList &choices)
{
    const QString value = parser.value(option);
    // Exact text match, so only the listed spellings pass, and the later toInt calls always read
    // one of these numbers.
    if (choices.contains(value))
        return QString();
    return QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, choicesText(choices), value);
}

// The options both commands share.
QList<QCommandLineOption> commonOptions()
{
    // Options given a value name take an argument; list-devices and overwrite are flags.
    return {{QStringLiteral("list-devices"), QStringLiteral("List the devices and exit.")},
            {QStringLiteral("device"), QStringLiteral("Device name as listed."), QStringLiteral("name")},
            {QStringLiteral("seconds"), QStringLiteral("Length of the recording."), QStringLiteral("n")},
            overwriteOption};
}
}

QList<QCommandLineOption> SoundRecordingCommand::options()
{
    // bits, rate and channels have defaults, so when they are left out value() returns 16, 44100
    // and 2, and formatRefusal passes.
    return commonOptions() + QList<QCommandLineOption>{
        {QStringLiteral("bits"), QStringLiteral("8 or 16 (16)."), QStringLiteral("n"), QStringLiteral("16")},
        {QStringLiteral("rate"), QStringLiteral("Samples per second: %1 (44100).").arg(choicesText(recordRates())),
         QStringLiteral("hz"), QStringLiteral("44100")},
        {QStringLiteral("channels"), QStringLiteral("1 or 2 (2)."), QStringLiteral("n"), QStringLiteral("2")}};
}

std::optional<int> SoundRecordingCommand::plan(const QCommandLineParser &parser, char **argv)
{
    const QString command = QStringLiteral("record");
    // --list-devices wins over every other option and needs no FILE.
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Sound devices:", m_devices);
        return Done;
    }
    // Each format option is checked against its own list. For example, --bits 24 prints "--bits
    // takes 8 or 16, not "24"" and ends with status 2.
    for (const auto &[option, choices] : {std::pair{QStringLiteral("bits"), BitsPerSampleChoices()},
                                          std::pair{QStringLiteral("rate"), recordRates()},
                                          std::pair{QStringLiteral("channels"), QStringList{QStringLiteral("1"), QStringLiteral("2")}}})
        if (const QString refusal = formatRefusal(parser, option, choices); !refusal.isEmpty())
            return fail(command, refusal, Usage);
    const int bits = parser.value(QStringLiteral("bits")).toInt();
    const int rate = parser.value(QStringLiteral("rate")).toInt();
    const int channels = parser.value(QStringLiteral("channels")).toInt();
    // toInt gives 0 for missing or non-numeric text, which the <= 0 test below refuses with the
    // usage message.
    m_seconds = parser.value(QStringLiteral("seconds")).toInt();
    m_device = deviceIndex(m_devices, parser.value(QStringLiteral("device")));
    if (m_seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(command, QStringLiteral("record needs --device, --seconds and one FILE.wav; see --help"), Usage);
    if (m_device < 0)
        return fail(command, QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("device"))), Usage);
    m_format = WaveFormat::pcm(bits, rate, channels);
    m_file = parser.positionalArguments().first();
    m_overwrite = parser.isSet(overwriteOption);
    // A nonzero status means checkDestination has already printed the reason.
    if (const int status = checkDestination(command, m_file, m_overwrite, argv))
        return status;
    // nullopt tells the caller to go on to run.
    return std::nullopt;
}

int SoundRecordingCommand::run(QCoreApplication &app, const StopSignals &stop)
{
    const QString command = QStringLiteral("record");
    int status = 0;
    // When output is null, openDestination has already set status to 128 + n or Failed.
    const std::unique_ptr<OutputFile> output = openDestination(command, m_file, m_overwrite, stop, "recorded", status);
    if (!output)
        return status;
    // The device writes into the hidden file, not into m_file. A failed start returns before any
    // timer or connection is set up.
    const int rc = m_wave.RecordStart(m_device, output->path(), m_format);
    if (rc != 0)
        return fail(command, WaveDevice::ErrorText(rc), Failed);
    // running is the context for the timer and the signal handler. It is destroyed when run
    // returns, which ends both connections.
    QObject running;
    // The timer stops the recording after m_seconds; the device's DoneRecord then ends the event
    // loop.
    QTimer::singleShot(m_seconds * 1000, &running, [this] { m_wave.RecordStop(); });
    // Queued, so quit is delivered through the event loop rather than called while the device is
    // emitting.
    QObject::connect(&m_wave, &WaveDevice::DoneRecord, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The writer keeps the header's sizes current; stopping joins it, so the file is whole.
    stop.onFirst(&running, [this](int) { m_wave.RecordStop(); });
    // Checked after onFirst is installed, so a signal that came between openDestination and here
    // still stops the recording.
    if (stop.received() != 0)
        m_wave.RecordStop();
    // exec runs only while the device still records, so the command does not wait for a DoneRecord
    // that has already come.
    if (m_wave.IsRecording())
        app.exec();
    // Called on every path. Stopping joins the writer, so the header is whole before keepRecording
    // reads the file's length.
    m_wave.RecordStop();
    // No device fault is connected for sound, so only the keep result and a signal decide the
    // status.
    return keepRecording(command, *output, "recorded", stop.received(), false);
}

QList<QCommandLineOption> CameraCaptureCommand::options()
{
    return commonOptions() + QList<QCommandLineOption>{
        {QStringLiteral("no-audio"), QStringLiteral("Record pictures only.")},
        {QStringLiteral("sound-device"), QStringLiteral("Sound device name (the first)."), QStringLiteral("name")}};
}

std::optional<int> CameraCaptureCommand::plan(const QCommandLineParser &parser, char **argv)
{
    const QString command = QStringLiteral("capture");
    // Both lists are printed, since --device names a camera and --sound-device a microphone.
    if (parser.isSet(QStringLiteral("list-devices"))) {
        listDevices("Cameras:", m_camera.cameras());
        listDevices("Sound devices:", m_camera.microphones());
        return Done;
    }
    m_seconds = parser.value(QStringLiteral("seconds")).toInt();
    m_device = deviceIndex(m_camera.cameras(), parser.value(QStringLiteral("device")));
    m_audio = !parser.isSet(QStringLiteral("no-audio"));
    if (m_seconds <= 0 || parser.positionalArguments().size() != 1)
        return fail(command, QStringLiteral("capture needs --device, --seconds and one FILE.avi; see --help"), Usage);
    if (m_device < 0)
        return fail(command, QStringLiteral("no camera named \"%1\"").arg(parser.value(QStringLiteral("device"))), Usage);
    // Without --sound-device, the camera's own audioDevice setting stays as it is.
    if (parser.isSet(QStringLiteral("sound-device"))) {
        // Stored straight into the camera's settings during plan, not in a member. With --no-audio
        // an unknown name is accepted and stored as -1.
        m_camera.settings().audioDevice = deviceIndex(m_camera.microphones(), parser.value(QStringLiteral("sound-device")));
        if (m_audio && m_camera.settings().audioDevice < 0)
            return fail(command,
                        QStringLiteral("no sound device named \"%1\"").arg(parser.value(QStringLiteral("sound-device"))),
                        Usage);
    }
    m_file = parser.positionalArguments().first();
    m_overwrite = parser.isSet(overwriteOption);
    if (const int status = checkDestination(command, m_file, m_overwrite, argv))
        return status;
    return std::nullopt;
}

int CameraCaptureCommand::run(QCoreApplication &app, const StopSignals &stop)
{
    const QString command = QStringLiteral("capture");
    int status = 0;
    const std::unique_ptr<OutputFile> output = openDestination(command, m_file, m_overwrite, stop, "captured", status);
    if (!output)
        return status;
    bool faulted = false;
    // Each CaptureError is printed as it comes and marks the run as faulted, which turns the
    // status of a capture that is kept into Failed.
    QObject::connect(&m_camera, &CameraDevice::CaptureError, &app, [&faulted, &command](int code, const QString &text) {
        faulted = true;
        tell(command, QStringLiteral("%1 (%2)").arg(text).arg(code));
    });
    // Queued, like the sound command's DoneRecord, so quit goes through the event loop.
    QObject::connect(&m_camera, &CameraDevice::captureDone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    m_camera.SetCaptureFile(output->path());
    // A failure here returns Failed without printing anything itself; any text comes from the
    // CaptureError handler above, if the camera emits one.
    if (!m_camera.Connect(m_device) || !m_camera.StartCapture(m_audio, m_seconds))
        return Failed;
    QObject running;
    // Stopping writes the index: the file plays to where it stopped.
    stop.onFirst(&running, [this](int) { m_camera.StopCapture(); });
    // Checked after onFirst is installed, so an early signal is not missed.
    if (stop.received() != 0)
        m_camera.StopCapture();
    // There is no timer here: the length goes to StartCapture, and the loop ends on captureDone or
    // a stop.
    if (m_camera.IsCapturing())
        app.exec();
    // The camera is disconnected before the file is kept and its length read.
    m_camera.Disconnect();
    return keepRecording(command, *output, "captured", stop.received(), faulted);
}
