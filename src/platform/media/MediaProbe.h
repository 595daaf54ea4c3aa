#pragma once
#include "platform/media/AvPtr.h"

#include <atomic>
#include <QString>

// Reading media files safely: local regular files only, through the file protocol, with
// reads that give up at a deadline or when the owner cancels.
namespace MediaProbe {

struct Interrupt {
    const std::atomic<bool> *cancel = nullptr;
    int64_t deadline = 0; // av_gettime_relative() value; 0 = none
    void expireIn(double seconds);
    static int check(void *opaque);
};

// A file opened and analysed, with the interrupt its reads consult: the two change hands
// together, so a run can read on from what a probe opened instead of opening it again.
struct OpenedInput {
    Interrupt interrupt;
    av::InputPtr input; // closed before its interrupt goes
};

// Opens and analyses a media file; 0 or an AVERROR code. The interrupt must outlive the
// context. (FrameServer::openInput opens effects scripts as well.)
int openInput(const QString &path, av::InputPtr &input, Interrupt &interrupt);

// The best audio and video streams; a cover picture is not video. -1 when missing.
int bestVideoStream(AVFormatContext *input);
int bestAudioStream(AVFormatContext *input);

// Opens the decoder of a stream on that many threads (0: as FFmpeg chooses). An audio
// decoder whose channels have no order gets the usual one for their count. 0 or an
// AVERROR code.
int openDecoder(AVStream *stream, av::CodecPtr &decoder, int threads = 1);

// FFmpeg's reason for an error code.
QString errorText(int code);

} // namespace MediaProbe
