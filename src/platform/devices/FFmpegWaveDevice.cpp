/*
 * Records from a capture device into a PCM wave file and plays such files back, each on its own
 * Worker, over a device list fixed at construction. Recording pulls blocks from AudioInput,
 * optionally posts a peak level, and hands each block to a WaveWriter. Playback reads the file's
 * header and opens a SoundOutput through the libavdevice muxer named by the device's format. It
 * then feeds the output in blocks, paced by a clock that halts while paused; a virtual device
 * keeps the pacing with no output. Atomic flags shared with the workers carry the pause, busy and
 * position state, and the stop calls request a stop and wait for the worker.
 */
#include "platform/devices/FFmpegWaveDevice.h"
#include "platform/devices/AudioInput.h"
#include <QFile>
#include <chrono>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace {
using Clock = std::chrono::steady_clock;

// A sound output through libavdevice's muxer of the same system as the input.
class SoundOutput {
public:
    // A failure after the context exists leaves it in m_output, so the handle frees it when the
    // SoundOutput is destroyed.
    int open(const CaptureDevice &device, const WaveFormat &format)
    {
        avdevice_register_all();
        const QByteArray name = device.format.toLatin1();
        // The device's format string, such as pulse or alsa, names the muxer; an unknown name
        // fails here.
        const AVOutputFormat *out = av_guess_format(name.constData(), nullptr, nullptr);
        if (!out)
            return AVERROR_MUXER_NOT_FOUND;
        AVFormatContext *ctx = nullptr;
        // ALSA is given the device name default; other muxers get no URL.
        int rc = avformat_alloc_output_context2(&ctx, out, nullptr, device.format == QLatin1String("alsa") ? "default" : nullptr);
        if (rc < 0)
            return rc;
        m_output.reset(ctx);
        AVStream *stream = avformat_new_stream(ctx, nullptr);
        if (!stream)
            return AVERROR(ENOMEM);
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        // Only 8-bit samples are declared unsigned; every other width is declared 16-bit
        // little-endian.
        stream->codecpar->codec_id = format.bitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        stream->codecpar->sample_rate = int(format.samplesPerSec);
        av_channel_layout_default(&stream->codecpar->ch_layout, format.channels);
        // A time base of one sample, such as 1/44100, lets write stamp packets with a running
        // sample count.
        stream->time_base = {1, int(format.samplesPerSec)};
        // Clamped to 1 so the division in write is never by zero.
        m_blockAlign = qMax<int>(1, format.blockAlign);
        m_samples = 0;
        // PulseAudio holds back two seconds by default before it plays; the player
        // feeds at the real pace, so what is heard would trail the position shown,
        // and a short file could end before a sound is made.
        av::Dictionary options;
        if (device.format == QLatin1String("pulse"))
            options.set("buffer_duration", "200");
        return avformat_write_header(ctx, options.address());
    }
    int write(const QByteArray &pcm)
    {
        const av::PacketPtr packet = av::makePacket();
        if (av_new_packet(packet.get(), int(pcm.size())) < 0)
            return AVERROR(ENOMEM);
        memcpy(packet->data, pcm.constData(), size_t(pcm.size()));
        // The stream's time base counts samples.
        packet->pts = packet->dts = m_samples;
        // Bytes to samples: 8820 bytes at a block align of 4 give a duration of 2205, and the next
        // packet starts at that sample.
        packet->duration = pcm.size() / m_blockAlign;
        m_samples += packet->duration;
        return av_write_frame(m_output.get(), packet.get());
    }
    void close()
    {
        if (m_output)
            av_write_trailer(m_output.get());
        m_output.reset();
    }
private:
    av::OutputPtr m_output;
    int m_blockAlign = 1;
    qint64 m_samples = 0;
};
}

// Codes outside the enum fall to the default text.
QString WaveDevice::ErrorText(int code)
{
    switch (code) {
    case NoError: return QStringLiteral("No error.");
    case BadDevice: return QStringLiteral("There is no sound device with that number.");
    case CannotOpenDevice: return QStringLiteral("The sound device cannot be opened.");
    case CannotWriteFile: return QStringLiteral("The wave file cannot be written.");
    case NotAWaveFile: return QStringLiteral("The file is not a PCM wave file.");
    case CannotOpenOutput: return QStringLiteral("The sound output cannot be opened.");
    case Busy: return QStringLiteral("The device is busy.");
    default: return QStringLiteral("Unknown error.");
    }
}

FFmpegWaveDevice::FFmpegWaveDevice(QList<CaptureDevice> devices, QObject *parent) : WaveDevice(parent), m_devices(std::move(devices)) {}

FFmpegWaveDevice::~FFmpegWaveDevice() { CloseDevices(); }

bool FFmpegWaveDevice::DeviceCaps(int index, DeviceCapsRecord &caps) const
{
    if (index < 0 || index >= m_devices.size())
        return false;
    caps.name = m_devices.at(index).name;
    // Every device here reports two channels.
    caps.channels = 2;
    return true;
}

int FFmpegWaveDevice::RecordStart(int device, const QString &path, const WaveFormat &format)
{
    if (device < 0 || device >= m_devices.size())
        return BadDevice;
    if (m_recording)
        return Busy;
    // A previous recording may have cleared the flag while its worker is still finishing; this
    // waits for it before the new one starts.
    m_recorder.wait();
    auto input = std::make_unique<AudioInput>();
    if (input->open(m_devices.at(device), format.bitsPerSample, int(format.samplesPerSec), format.channels) < 0)
        return CannotOpenDevice;
    auto writer = std::make_shared<WaveWriter>(); // closed by the recording or its failure
    if (!writer->open(path, format))
        return CannotWriteFile;
    m_recordPaused = false;
    m_recording = true;
    const int bits = format.bitsPerSample;
    // Captured by each level post and compared on delivery, so RecordStop's increment discards
    // levels still queued.
    const quint64 serial = ++m_recordSerial;
    // Shared by the loop's end and the failure callback: it closes the file, clears the busy flag,
    // then posts DoneRecord.
    const auto ended = [this, writer] {
        writer->close();
        m_recording = false;
        m_recorder.post([this] { emit DoneRecord(); });
    };
    m_recorder.start(
        [this, bits, serial, ended, input = std::move(input), writer](std::stop_token stop) {
            // The header is kept current block by block, so however this loop ends the
            // file on disk is a complete wave file of what was recorded.
            QByteArray pcm;
            while (!stop.stop_requested()) {
                pcm.clear();
                if (input->read(pcm) < 0)
                    break;
                if (m_meter) {
                    // Scaled by 120, the top of InputLevel's range.
                    const int level = qRound(AudioInput::peak(pcm, bits) * 120);
                    m_recorder.post([this, serial, level] {
                        if (serial == m_recordSerial)
                            emit InputLevel(level);
                    });
                }
                // While paused, reading goes on so the meter still moves, but nothing is written;
                // a failed write ends the recording.
                if (!m_recordPaused && !writer->write(pcm.constData(), pcm.size()))
                    break;
            }
            ended();
        },
        [ended](const QString &) { ended(); });
    return NoError;
}

void FFmpegWaveDevice::RecordStop()
{
    m_recorder.requestStop();
    m_recorder.wait();
    // Bumped after the worker has ended, so its undelivered level posts no longer match.
    ++m_recordSerial;
}

bool FFmpegWaveDevice::WaveFileInfo(const QString &path, ::WaveFileInfo &info) const { return readWaveFileInfo(path, info); }

int FFmpegWaveDevice::PlayFile(const QString &path, int device)
{
    if (device < 0 || device >= m_devices.size())
        return BadDevice;
    if (m_playing)
        return Busy;
    m_player.wait();
    ::WaveFileInfo info;
    auto file = std::make_unique<QFile>(path);
    // Any of the three failing counts as not a wave file; on success the read position is the
    // first sample.
    if (!readWaveFileInfo(path, info) || !file->open(QIODevice::ReadOnly) || !file->seek(info.dataOffset))
        return NotAWaveFile;
    auto output = std::make_unique<SoundOutput>();
    const CaptureDevice &target = m_devices.at(device);
    // A virtual device opens no output, and the loop then only keeps time.
    if (!target.isVirtual && output->open(target, info.format) < 0)
        return CannotOpenOutput;
    if (target.isVirtual)
        output.reset();
    m_playTotalBytes = info.dataBytes;
    m_playBytesPerSec = info.format.avgBytesPerSec;
    m_playedBytes = 0;
    m_playPaused = false;
    m_playing = true;
    // A twentieth of a second in whole blocks, at least one: 176400 bytes/s at block align 4 gives
    // 8820 / 4 * 4 = 8820 bytes.
    const qint64 block = qMax<qint64>(info.format.blockAlign, info.format.avgBytesPerSec / 20 / info.format.blockAlign
                                                                  * info.format.blockAlign);
    m_player.start([this, block, file = std::move(file), output = std::move(output)](std::stop_token stop) {
        // The play clock runs only while not paused; the output is fed up to a tenth
        // of a second ahead of it, and the position is the clock's.
        const double bytesPerSec = m_playBytesPerSec;
        double clock = 0;
        qint64 fed = 0;
        auto last = Clock::now();
        bool finished = false;
        while (!stop.stop_requested()) {
            const auto now = Clock::now();
            if (!m_playPaused)
                clock += std::chrono::duration<double>(now - last).count();
            last = now;
            // The position follows the clock, not what was fed: after 1.5 s at 176400 bytes/s it
            // is 264600 bytes, capped at the data size.
            m_playedBytes = qMin(m_playTotalBytes, qint64(clock * bytesPerSec));
            if (m_playedBytes >= m_playTotalBytes) {
                finished = true;
                break;
            }
            // Waits while paused, while more than 0.1 s is already fed ahead of the clock (past
            // 194040 bytes at 1.0 s and 176400 bytes/s), or once all data is fed.
            if (m_playPaused || fed > (clock + 0.1) * bytesPerSec || fed >= m_playTotalBytes) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const QByteArray pcm = file->read(qMin(block, m_playTotalBytes - fed));
            // An empty read or a failed write stops playback without DonePlay.
            if (pcm.isEmpty() || (output && output->write(pcm) < 0))
                break;
            fed += pcm.size();
        }
        if (output)
            output->close();
        // Cleared before DonePlay is posted, so its handler sees IsPlaying false.
        m_playing = false;
        if (finished)
            m_player.post([this] { emit DonePlay(); });
    }, [this](const QString &) { m_playing = false; });
    return NoError;
}

int FFmpegWaveDevice::StopPlaying()
{
    m_player.requestStop();
    m_player.wait();
    return NoError;
}

int FFmpegWaveDevice::PlayPercent() const
{
    // Zero when no data is loaded; 88200 of 176400 bytes gives 50.
    return m_playTotalBytes > 0 ? int(m_playedBytes * 100 / m_playTotalBytes) : 0;
}

int FFmpegWaveDevice::PlayPositionSeconds() const { return int(m_playedBytes / qMax<quint32>(1, m_playBytesPerSec)); }

void FFmpegWaveDevice::CloseDevices()
{
    // Playback first, then recording; both wait for their workers.
    StopPlaying();
    RecordStop();
}
