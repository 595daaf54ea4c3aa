/*
 * Drives the recorder window's work on a WaveDevice. It records into a hidden output created
 * beside the chosen path, keeps that output when the recording ends, plays files back, and hands
 * finished files to the main list through the add callback. m_output holds the recording from a
 * successful record until keep. keep runs on stopRecord, on DoneRecord, before a new recording and
 * in the destructor. It does nothing while the device is still recording or when no output is
 * held.
 */
#include "capture/MicRecorder.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/WaveDevice.h"
#include "support/OutputFile.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecorder, "tarvelo.recorder")

MicRecorder::MicRecorder(WaveDevice &wave, std::function<void(const QString &)> add)
    : m_wave(wave), m_add(std::move(add))
{
    m_wave.MeterIn(true);
    // A recording that ends by itself (the device went away, the disk is full) is kept too.
    QObject::connect(&m_wave, &WaveDevice::DoneRecord, &m_receiver, [this] { keep(); });
}

MicRecorder::~MicRecorder()
{
    // Stops first so that keep's IsRecording test lets it go on.
    m_wave.RecordStop();
    keep();
}

void MicRecorder::trace(int code) const
{
    if (code != 0)
        qCInfo(lcRecorder) << WaveDevice::ErrorText(code);
}

void MicRecorder::record(int device, const QString &path, const WaveFormat &format)
{
    m_wave.MeterIn(true);
    // A record call while a recording runs is refused with Busy, and the running one is left
    // alone.
    if (m_wave.IsRecording()) {
        trace(WaveDevice::Busy);
        return;
    }
    // Keeps an earlier recording that ended but was not kept yet, before m_output is replaced.
    keep();
    QString error;
    // replace is true here, so a file already at path is replaced when the recording is kept.
    std::unique_ptr<OutputFile> output = CreateRecordingOutput(path, true, error);
    if (!output) {
        qCInfo(lcRecorder) << error;
        return;
    }
    const int rc = m_wave.RecordStart(device, output->path(), format);
    trace(rc);
    // m_output is set only when the start succeeded, so a failed start leaves keep nothing to do.
    if (rc == WaveDevice::NoError)
        m_output = std::move(output);
}

void MicRecorder::stopRecord()
{
    m_wave.RecordStop();
    keep();
}

void MicRecorder::keep()
{
    if (!m_output || m_wave.IsRecording())
        return;
    // Stopping joins the writer; one that ended by itself may still be on its way out.
    m_wave.RecordStop();
    QString error;
    if (KeepRecording(*m_output, error) == RecordingKept::Failed)
        showMessage(error);
    m_output.reset();
}

void MicRecorder::pauseRecord() { m_wave.RecordPause(); }

void MicRecorder::unpauseRecord()
{
    if (m_wave.RecordPaused())
        m_wave.RecordUnPause();
}

QString MicRecorder::play(const QString &path, int device)
{
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("The audio file ") + path + QStringLiteral(" doesn't exists"));
        return {};
    }
    if (m_wave.IsPlaying())
        return {};
    WaveFileInfo info;
    m_wave.WaveFileInfo(path, info);
    const int rc = m_wave.PlayFile(path, device);
    trace(rc);
    // The length is read before playing starts and shown only when PlayFile returned 0.
    return rc == 0 ? SecondsToTimeText(info.lengthSeconds) : QString();
}

void MicRecorder::stopPlay() { trace(m_wave.StopPlaying()); }

int MicRecorder::percent() const { return m_wave.PlayPercent(); }
QString MicRecorder::positionText() const { return SecondsToTimeText(m_wave.PlayPositionSeconds()); }

bool MicRecorder::add(const QString &path)
{
    return AddRecording(path, QStringLiteral("The file:"), m_add);
}

void MicRecorder::close()
{
    m_wave.StopPlaying();
    // stopRecord keeps the recording before the devices are closed.
    stopRecord();
    m_wave.CloseDevices();
}
