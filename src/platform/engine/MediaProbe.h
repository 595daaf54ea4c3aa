#pragma once
#include "platform/engine/AvPtr.h"
#include "platform/engine/VideoEngine.h"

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

// Opens and analyses a file, or renders an effects script (".avs") as one; 0 or an AVERROR
// code. reason receives why a script was refused. The interrupt must outlive the context.
int openInput(const QString &path, av::InputPtr &input, Interrupt &interrupt, QString *reason = nullptr);

// The best audio and video streams; a cover picture is not video. -1 when missing.
int bestVideoStream(AVFormatContext *input);
int bestAudioStream(AVFormatContext *input);

// Opens the decoder of a stream on that many threads (0: as FFmpeg chooses). An audio
// decoder whose channels have no order gets the usual one for their count. 0 or an
// AVERROR code.
int openDecoder(AVStream *stream, av::CodecPtr &decoder, int threads = 1);

// Fills the readable file information; 0 when the file holds audio or video.
int probeSource(const QString &path, SourceInfo &info, QString *reason = nullptr);

// FFmpeg's reason for an error code.
QString errorText(int code);

} // namespace MediaProbe
