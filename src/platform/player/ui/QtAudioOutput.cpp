/*
 * Plays 16-bit PCM on the system's default output device through a QAudioSink that start opens in
 * push mode. The player writes into the returned QIODevice up to bytesFree and reads elapsed time
 * from processedUSecs. stop releases the sink and is also run by start and the destructor, so each
 * start begins fresh.
 */
#include "platform/player/ui/QtAudioOutput.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

QtAudioOutput::QtAudioOutput() = default;
QtAudioOutput::~QtAudioOutput() { stop(); }

// sampleRate and channels go in as the wanted format and come back as the format actually opened.
bool QtAudioOutput::start(int &sampleRate, int &channels)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        // The device's own rate; the player resamples to it.
        format.setSampleRate(device.preferredFormat().sampleRate());
        // The device's preferred channel count is clamped to mono or stereo; a 6-channel device
        // gets 2.
        format.setChannelCount(std::clamp(device.preferredFormat().channelCount(), 1, 2));
        if (!device.isFormatSupported(format))
            return false;
    }
    m_sink = std::make_unique<QAudioSink>(device, format);
    // About a quarter second in the device: enough against hiccups, short for seeking.
    m_sink->setBufferSize(format.bytesForDuration(250000));
    m_io = m_sink->start();
    // A sink that reports an error after starting is torn down so later calls see no sink.
    if (!m_io || m_sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    sampleRate = format.sampleRate();
    channels = format.channelCount();
    return true;
}

// With no sink open, nothing is free, writes return -1 and played time is 0.
qint64 QtAudioOutput::bytesFree() const { return m_sink ? m_sink->bytesFree() : 0; }

qint64 QtAudioOutput::write(const char *data, qint64 size) { return m_io ? m_io->write(data, size) : -1; }

qint64 QtAudioOutput::playedUSecs() const { return m_sink ? m_sink->processedUSecs() : 0; }

void QtAudioOutput::suspend()
{
    if (m_sink)
        m_sink->suspend();
}

void QtAudioOutput::resume()
{
    if (m_sink)
        m_sink->resume();
}

void QtAudioOutput::stop()
{
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_io = nullptr;
}
