/*
 * Holds the file-side steps shared by the recorder window, the camera window and the command-line
 * commands. These are the default locations, whether a path may take a recording, the hidden
 * output created beside it, and the check and commit that put it in place. A recording passes
 * through RecordingDestinationError, then CreateRecordingOutput (which repeats that check), then
 * the device writing into the output's path, then KeepRecording. KeepRecording drops files of 64
 * bytes or fewer and commits the rest. The capture-file setting lives in the per-user ini file
 * named by AppPaths.
 */
#include "capture/CaptureFiles.h"
#include "platform/devices/WaveDevice.h"
#include "settings/AppPaths.h"
#include "support/OutputFile.h"
#include "support/Prompt.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
const QString CaptureFileKey = QStringLiteral("Camera/CaptureFile");

// Falls back to the home folder when the platform has no such location or it is not a folder, so
// the default path always has a folder part.
QString inUserFolder(QStandardPaths::StandardLocation where, const QString &name)
{
    QString folder = QStandardPaths::writableLocation(where);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(name);
}
}

QString CaptureFileSetting()
{
    // The default applies only when the key is absent; a stored value is returned as it is.
    return QSettings(AppPaths::settingsFile(), QSettings::IniFormat)
        .value(CaptureFileKey, inUserFolder(QStandardPaths::MoviesLocation, QStringLiteral("capture.avi")))
        .toString();
}

void SaveCaptureFileSetting(const QString &path)
{
    QSettings(AppPaths::settingsFile(), QSettings::IniFormat).setValue(CaptureFileKey, path);
}

QString DefaultWaveFile() { return inUserFolder(QStandardPaths::MusicLocation, QStringLiteral("wave_file.wav")); }

RecordingCheck CheckRecording(const QString &path)
{
    const QFileInfo file(path);
    // isFile is false for an empty path, for a folder and for nothing at all, and all of these
    // count as Missing.
    if (path.isEmpty() || !file.isFile())
        return RecordingCheck::Missing;
    // For example, a wave file holding only its 44-byte header counts as Empty.
    return file.size() <= 64 ? RecordingCheck::Empty : RecordingCheck::Ok;
}

bool AddRecording(const QString &path, const QString &notFoundLead, const std::function<void(const QString &)> &add)
{
    switch (CheckRecording(path)) {
    case RecordingCheck::Missing:
        showMessage(notFoundLead + path + QStringLiteral(" was not found."));
        return false;
    case RecordingCheck::Empty:
        showMessage(QStringLiteral("The file:") + path + QStringLiteral(" is empty."));
        return false;
    case RecordingCheck::Ok:
        break;
    }
    // add is reached only when the file passed both checks.
    add(path);
    return true;
}

QString RecordingDestinationError(const QString &path)
{
    // Name errors come first, before the file system is looked at.
    if (const QString name = OutputFile::nameError(path); !name.isEmpty())
        return name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    // stat follows links. When it fails, lstat tells a link to nothing apart from an empty path,
    // which is accepted because a new file will be made there.
    if (::stat(encoded.constData(), &st) != 0)
        // A link that leads nowhere would make the recording take another name at the end.
        return ::lstat(encoded.constData(), &st) == 0
                   ? QStringLiteral("%1 is a symbolic link to nothing, not a regular file.").arg(path)
                   : QString();
    // A null kind means a regular file, or a link to one, which is accepted and may be replaced
    // later.
    const char *kind = S_ISREG(st.st_mode)    ? nullptr
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a special file";
    return kind ? QStringLiteral("%1 is %2, not a regular file.").arg(path, QLatin1String(kind)) : QString();
}

std::unique_ptr<OutputFile> CreateRecordingOutput(const QString &path, bool replace, QString &error)
{
    // The destination is checked again here, since the path may have changed since the caller last
    // looked at it; nothing is created when the check fails.
    error = RecordingDestinationError(path);
    if (!error.isEmpty())
        return nullptr;
    // With replace, the identity of what is at path now is recorded, so only that file may be
    // replaced on commit; without replace, an empty identity is passed.
    auto output = std::make_unique<OutputFile>(path, replace ? FileIdentity::of(path) : FileIdentity{});
    if (output->create(error) != 0)
        return nullptr;
    return output;
}

RecordingKept KeepRecording(OutputFile &output, QString &error)
{
    // Missing and Empty both return Empty without calling commit.
    if (CheckRecording(output.path()) != RecordingCheck::Ok)
        return RecordingKept::Empty;
    return output.commit(error) == 0 ? RecordingKept::Kept : RecordingKept::Failed;
}

QString RecordingLengthText(const QString &path)
{
    double seconds = 0;
    AVFormatContext *ctx = nullptr;
    // The length stays 0 when the media library cannot open the file or reports no duration,
    // giving "0.0 s" rather than an error.
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->duration > 0)
            seconds = double(ctx->duration) / AV_TIME_BASE;
        avformat_close_input(&ctx);
    }
    return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

bool ConfirmChosenFile(const QString &path)
{
    // The question is asked only when something exists at path.
    return !QFileInfo::exists(path)
           || askQuestion(QStringLiteral("The file ") + path + QStringLiteral(" is already exists, overwrite it?"),
                          PromptButtons::YesNo)
                  == PromptAnswer::Yes;
}

QStringList BitsPerSampleChoices() { return {QStringLiteral("8"), QStringLiteral("16")}; }
QStringList SamplesPerSecChoices()
{
    return {QStringLiteral("8000"), QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100")};
}
QStringList ChannelChoices() { return {QStringLiteral("Mono"), QStringLiteral("Stereo")}; }

WaveFormat RecorderWaveFormat(const QString &bits, const QString &samplesPerSec, const QString &channels)
{
    // Any text other than "Stereo" gives one channel.
    return WaveFormat::pcm(bits.toInt(), samplesPerSec.toInt(), channels == QLatin1String("Stereo") ? 2 : 1);
}

QStringList RecorderDeviceEntries(const WaveDevice &wave)
{
    QStringList entries;
    for (int i = 0; i < wave.DeviceCount(); ++i) {
        WaveDevice::DeviceCapsRecord caps;
        // Devices whose capabilities cannot be read are skipped, but each entry keeps its own i,
        // so the number shown is the device index, not the row.
        if (wave.DeviceCaps(i, caps))
            entries << QString::number(i) + QStringLiteral(" - ") + caps.name + QStringLiteral(" - ")
                           + QString::number(caps.channels);
    }
    return entries;
}
