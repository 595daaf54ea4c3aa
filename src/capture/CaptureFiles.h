#pragma once
#include "platform/devices/WaveFile.h"
#include <QString>
#include <QStringList>
#include <functional>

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

// The question before taking an existing file chosen in a save dialog; true to take it.
bool ConfirmChosenFile(const QString &path);

// The recorder's format lists as the window offers them, and the format of a choice.
QStringList BitsPerSampleChoices();
QStringList SamplesPerSecChoices();
QStringList ChannelChoices();
WaveFormat RecorderWaveFormat(const QString &bits, const QString &samplesPerSec, const QString &channels);
// "i - name - number" for each device, in device order.
QStringList RecorderDeviceEntries(const WaveDevice &wave);
