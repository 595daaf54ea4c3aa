#pragma once
#include "platform/devices/CaptureDevices.h"
#include "platform/media/AvPtr.h"
#include <QByteArray>

struct SwrContext;

// Reads a sound input through libavdevice and hands out interleaved PCM in the format
// asked for (8-bit unsigned or 16-bit signed, any rate, 1 or 2 channels).
class AudioInput {
public:
    AudioInput() = default;
    ~AudioInput();
    AudioInput(const AudioInput &) = delete;
    AudioInput &operator=(const AudioInput &) = delete;

    // 0, or a negative libav error code.
    int open(const CaptureDevice &device, int bitsPerSample, int sampleRate, int channels);
    // Blocks until the device delivers; appends the converted samples. 0, or a negative
    // code (AVERROR_EOF when the device is gone).
    int read(QByteArray &pcm);
    // The loudest sample of a block, 0 to 1.
    static double peak(const QByteArray &pcm, int bitsPerSample);

private:
    av::InputPtr m_input;
    av::CodecPtr m_decoder;
    SwrContext *m_swr = nullptr;
    int m_stream = -1;
    int m_bits = 16;
    int m_rate = 44100;
    int m_channels = 2;
};

// Opens a device as libavdevice wants it; options such as video_size go with it.
int openDevice(const CaptureDevice &device, const QString &url, av::Dictionary &options, av::InputPtr &input);
// The text of a libav error code.
QString avErrorText(int code);
