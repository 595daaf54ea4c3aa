#pragma once
#include "platform/devices/WaveFile.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class OutputFile;
class WaveDevice;

// The per-user "CaptureFile" value (section "Camera"); its default is an ".avi" in
// the user's video folder.
QString CaptureFileSetting();
void SaveCaptureFileSetting(const QString &path);
// Where the recorder's first wave file goes: the user's music folder.
QString DefaultWaveFile();

// Whether a recording may join the list: a file of 64 bytes or fewer holds no media
// (a header at most).
enum class RecordingCheck { Missing, Empty, Ok };
RecordingCheck CheckRecording(const QString &path);
// Adds a recording that passes the check, or tells the user why not: notFoundLead
// starts the "was not found." message. True when the file was handed to add.
bool AddRecording(const QString &path, const QString &notFoundLead, const std::function<void(const QString &)> &add);

// Why a recording cannot go to path, in a sentence, or empty: a name the system cannot
// write, or something there that is not a regular file (a named pipe would block the
// writer for good, a device would swallow the recording). Looked at, never opened.
QString RecordingDestinationError(const QString &path);
// The hidden temporary file the devices write a recording into, created beside path; the
// recording takes path's name only when it is kept. replace: the file at path now may be
// replaced then, and nothing else. nullptr, with the reason in error, when it cannot be made.
std::unique_ptr<OutputFile> CreateRecordingOutput(const QString &path, bool replace, QString &error);
// Puts a finished recording in place. A recording that holds nothing is dropped and what
// was at the destination stays; so does a recording that cannot be put there (error says why).
enum class RecordingKept { Kept, Empty, Failed };
RecordingKept KeepRecording(OutputFile &output, QString &error);
// "2.0 s", the length of a recording as the media library reads it.
QString RecordingLengthText(const QString &path);

// The question before taking an existing file chosen in a save dialog; true to take it.
bool ConfirmChosenFile(const QString &path);

// The recorder's format lists as the window offers them, and the format of a choice.
QStringList BitsPerSampleChoices();
QStringList SamplesPerSecChoices();
QStringList ChannelChoices();
WaveFormat RecorderWaveFormat(const QString &bits, const QString &samplesPerSec, const QString &channels);
// "i - name - number" for each device, in device order.
QStringList RecorderDeviceEntries(const WaveDevice &wave);
