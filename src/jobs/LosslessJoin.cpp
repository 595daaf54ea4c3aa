/*
 * Decides whether a join can copy packets rather than re-encode, and prepares the fallback for
 * items that cannot. planLosslessJoin opens the first source, asks the conversion planner what the
 * destination settings would do with its streams, and keeps a plan only when every chosen stream
 * is copied. It then asks joinDifference about each later source, which compares that source's
 * mapped streams index by index with the first's. encodeLikeFirst rewrites settings so that a
 * disagreeing item is encoded with the first file's codecs and shape, using positionMaking to find
 * the codec list rows whose encoders make those codecs.
 */
#include "jobs/LosslessJoin.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/EnginePresets.h"
#include "platform/engine/PacketJoin.h"
#include "platform/media/AvPtr.h"
#include "platform/media/MediaProbe.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace EnginePresets;

namespace {
constexpr double OpenSeconds = 15.0;

int openFile(const QString &path, av::InputPtr &input)
{
    // Each open gets its own interrupt that expires after OpenSeconds, so a stalled source gives
    // up instead of holding the join; callers treat any negative result as failure.
    MediaProbe::Interrupt interrupt;
    interrupt.expireIn(OpenSeconds);
    return MediaProbe::openInput(path, input, interrupt);
}

// The list position of the codec row whose encoder makes this codec; 0 for none.
template <class Row> int positionMaking(std::span<const Row> rows, AVCodecID id, const char *const *(*encodersOf)(const Row &))
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].plan != StreamPlan::Encode)
            continue;
        const char *const *names = encodersOf(rows[i]);
        // Only rows that encode are candidates; a row's encoder names are tried in order, at most
        // two, stopping at a null entry. The position is one-based so that 0 can mean none: a
        // match in the fourth row (i = 3) gives 4.
        for (int n = 0; n < 2 && names[n]; ++n)
            if (const AVCodec *codec = avcodec_find_encoder_by_name(names[n]); codec && codec->id == id)
                return int(i) + 1;
    }
    return 0;
}

const char *const *videoEncoders(const VideoCodecRow &row) { return row.encoders; }
const char *const *audioEncoders(const AudioCodecRow &row)
{
    // The single encoder is wrapped in a two-slot array ended by null, the shape positionMaking
    // reads; being static, it is overwritten by the next call on the same thread, and
    // positionMaking reads it before calling again.
    static thread_local const char *names[2];
    names[0] = row.encoder;
    names[1] = nullptr;
    return names;
}
} // namespace

std::optional<LosslessJoinPlan> planLosslessJoin(const QStringList &sources, const RunSettings &settings)
{
    // Only settings whose video and audio choices both plan Same can join by packets, and fewer
    // than two sources leave nothing to join.
    if (sources.size() < 2 || at(videoCodecs(), settings.choice(EngineChoice::VideoCodec)).plan != StreamPlan::Same ||
        at(audioCodecs(), settings.choice(EngineChoice::AudioCodec)).plan != StreamPlan::Same)
        return std::nullopt;
    av::InputPtr first;
    if (openFile(sources.first(), first) < 0)
        return std::nullopt;
    // The first source alone decides the plan: its best video and audio streams are read, and the
    // muxer comes from planning its conversion.
    const SourceStreams streams = SourceStreams::read(first.get(), MediaProbe::bestVideoStream(first.get()),
                                                      MediaProbe::bestAudioStream(first.get()));
    const ConvertPlan plan = planConversion(streams, settings);
    if (plan.errorCode)
        return std::nullopt;
    LosslessJoinPlan join;
    join.muxer = plan.muxer;
    // Streams the plan does not copy stay at -1; copied ones are numbered in the order the plan
    // lists them. A first file with video 0, data 1 and audio 2, whose plan copies 0 and 2, gives
    // {0, -1, 1}.
    join.streamMap.assign(first->nb_streams, -1);
    int kept = 0;
    for (const StreamChoice &choice : plan.streams) {
        if (choice.action == StreamAction::Encode)
            return std::nullopt; // a stream the format takes only converted: the bridge's way
        if (choice.action == StreamAction::Copy && choice.index >= 0 && choice.index < int(first->nb_streams))
            join.streamMap[size_t(choice.index)] = kept++;
    }
    // With no stream copied there is nothing to join, so there is no plan.
    if (kept == 0)
        return std::nullopt;
    // One entry per source keeps differences aligned with the rows; a source with the same path as
    // the first is taken to agree without being opened, and each other source opens both files
    // again.
    for (const QString &source : sources)
        join.differences << (source == sources.first() ? QString() : joinDifference(sources.first(), source, join.streamMap));
    return join;
}

QString joinDifference(const QString &first, const QString &other, const std::vector<int> &streamMap)
{
    av::InputPtr a, b;
    if (openFile(first, a) < 0 || openFile(other, b) < 0)
        return QStringLiteral("it cannot be read");
    // Streams are compared by index, so the other file needs at least the first's count; streams
    // past that count are not looked at.
    if (b->nb_streams < a->nb_streams)
        return QStringLiteral("it has fewer streams");
    for (size_t i = 0; i < streamMap.size() && i < a->nb_streams; ++i) {
        if (streamMap[i] < 0)
            continue;
        // Only mapped streams are compared; the message names the stream's media type and its
        // index in the first file.
        const AVStream *x = a->streams[i], *y = b->streams[i];
        if (!streamsJoinable(x, y))
            return QStringLiteral("its %1 stream %2 differs").arg(QLatin1String(av_get_media_type_string(x->codecpar->codec_type))).arg(i);
    }
    return QString();
}

bool encodeLikeFirst(const QString &first, RunSettings &settings)
{
    av::InputPtr in;
    if (openFile(first, in) < 0)
        return false;
    const int video = MediaProbe::bestVideoStream(in.get());
    const int audio = MediaProbe::bestAudioStream(in.get());
    // Video takes the codec row whose encoder makes the first file's codec, resolution choice 1
    // with the first's width and height, and its average frame rate, or the base rate when no
    // average is known; a rate with a zero part leaves the preset's rate alone.
    if (video >= 0) {
        const AVStream *st = in->streams[video];
        const int position = positionMaking(videoCodecs(), st->codecpar->codec_id, &videoEncoders);
        if (position == 0)
            return false;
        settings.choices[int(EngineChoice::VideoCodec)] = position;
        settings.choices[int(EngineChoice::VideoResolution)] = 1;
        settings.numbers.VideoWidth = st->codecpar->width;
        settings.numbers.VideoHeight = st->codecpar->height;
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            settings.numbers.VideoFrameRate = av_q2d(rate);
    } else {
        settings.choices[int(EngineChoice::VideoCodec)] = VideoEmpty;
    }
    if (audio >= 0) {
        const AVCodecParameters *par = in->streams[audio]->codecpar;
        const int position = positionMaking(audioCodecs(), par->codec_id, &audioEncoders);
        if (position == 0)
            return false;
        settings.choices[int(EngineChoice::AudioCodec)] = position;
        settings.numbers.AudioSampleRate = par->sample_rate;
        const int channels = par->ch_layout.nb_channels;
        // This false can come after the video settings were already written, leaving settings
        // partly changed.
        if (channels > 2)
            return false; // the lists know mono and stereo only
        settings.numbers.AudioChannels = channels;
    } else {
        settings.choices[int(EngineChoice::AudioCodec)] = AudioEmpty;
    }
    return true;
}
