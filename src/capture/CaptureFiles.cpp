#include "capture/CaptureFiles.h"
#include "platform/devices/WaveDevice.h"
#include "settings/AppPaths.h"
#include "support/Prompt.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString CaptureFileKey = QStringLiteral("Camera/CaptureFile");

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
    if (path.isEmpty() || !file.isFile())
        return RecordingCheck::Missing;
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
    add(path);
    return true;
}

bool ConfirmChosenFile(const QString &path)
{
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
    return WaveFormat::pcm(bits.toInt(), samplesPerSec.toInt(), channels == QLatin1String("Stereo") ? 2 : 1);
}

QStringList RecorderDeviceEntries(const WaveDevice &wave)
{
    QStringList entries;
    for (int i = 0; i < wave.DeviceCount(); ++i) {
        WaveDevice::DeviceCapsRecord caps;
        if (wave.DeviceCaps(i, caps))
            entries << QString::number(i) + QStringLiteral(" - ") + caps.name + QStringLiteral(" - ")
                           + QString::number(caps.channels);
    }
    return entries;
}
