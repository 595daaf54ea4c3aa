/*
 * Turns a probed source and a run's settings into a ConvertPlan: the encoder, picture size, frame
 * rate, pixel format and quality of the main video, the encoder, sample rate, channel layout and
 * bit rate of the main sound, and a copy, encode or drop decision for every source stream. Each
 * change made to fit the container or codec is recorded as readable text in the plan's
 * adjustments. planConversion runs a Planner, which plans the video first, then the sound, then
 * every stream, then a target size, because each later step reads what the earlier ones stored. A
 * refusal clears the planned streams and keeps only an error code and text. SourceStreams::read
 * builds the source description from an open demuxer, and codecPairRefusal checks a format and
 * codec pair before any run.
 */
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/SmartCut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#include <QRegularExpression>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

using namespace EnginePresets;

namespace {

// Upper bound on each picture side: planVideo refuses sources above it, and planVideoSize caps
// user-set sizes to it.
constexpr int MaxSourceSide = 16384;
// Width and height pairs; when a codec row takes standard sizes only, planVideoSize picks the pair
// with the smallest summed side difference, e.g. 320x240 gives distances 336, 240, 80, ... and so
// lands on 352x288.
const int h263Sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// Returns the allowed value closest to wanted; on a tie std::min_element keeps the first listed.
// With {44100, 48000} and 46000 the distances are 1900 and 2000, so 44100. An empty list returns
// wanted unchanged.
int nearestInt(std::span<const int> allowed, int wanted)
{
    if (allowed.empty())
        return wanted;
    return *std::min_element(allowed.begin(), allowed.end(),
                             [wanted](int a, int b) { return std::abs(a - wanted) < std::abs(b - wanted); });
}

// Copies a zero-terminated int list, such as an encoder's supported sample rates, into a vector; a
// null pointer gives an empty vector.
std::vector<int> listOf(const int *list)
{
    std::vector<int> out;
    for (; list && *list; ++list)
        out.push_back(*list);
    return out;
}

// Rounds to the nearest multiple of align, halves up, and never below align: roundTo(358, 16) is
// (358 + 8) / 16 * 16 = 352, while roundTo(5, 16) would be 0 and becomes 16. align must not be
// zero.
int roundTo(int value, int align) { return std::max(align, (value + align / 2) / align * align); }

// Prints a rate with three decimals and strips trailing zeros and a bare point: 30000/1001 gives
// "29.970" then "29.97", and 25/1 gives "25".
QString rateText(AVRational r) { return QString::number(av_q2d(r), 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); }

// The upper-case extension of the chosen output format, used as the format's name in every
// message.
QString formatName(const RunSettings &settings)
{
    return ConvertToExtension(settings.choice(EngineChoice::OutputFormat)).toUpper();
}

// Pairs a muxer writes without complaint but that read back as something else.
struct MisreadPair {
    const char *muxer;
    AVCodecID codec;
    const char *reason;
};
// Looked up by muxer short name and codec id in misreadReason; a match makes the pair unusable for
// both copying and encoding.
constexpr MisreadPair misreadPairs[] = {
    {"flv", AV_CODEC_ID_PCM_S16BE, "FLV readers take 16-bit PCM as little endian"},
};

// Why a container cannot hold a codec so that it reads back as that codec, or empty.
QString misreadReason(const AVOutputFormat *format, AVCodecID id, AVMediaType type)
{
    for (const MisreadPair &pair : misreadPairs)
        if (pair.codec == id && std::strcmp(pair.muxer, format->name) == 0)
            return QLatin1String(pair.reason);
    // A raw stream file has no header to name its codec: readers take it for the codec of
    // its kind, so anything else would be read as that.
    const AVCodecID own = type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec;
    // A muxer flagged AVFMT_NOTIMESTAMPS is taken as a raw stream writer; when it cannot say
    // whether it takes the codec and the codec is not its own default, the pair is refused with a
    // reason naming that default.
    if ((format->flags & AVFMT_NOTIMESTAMPS) && avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) < 0 && id != own)
        return QStringLiteral("a raw %1 file holds %1 only").arg(QLatin1String(avcodec_get_name(own)));
    return QString();
}

// Muxers without a tag table cannot tell: encoding is tried (the muxer refuses at its
// header), but a stream is only copied into what the muxer was made for.
bool acceptsCodec(const AVOutputFormat *format, AVCodecID id, AVMediaType type, bool forCopy = false)
{
    // A known misread wins over whatever the muxer's tag table would answer.
    if (!misreadReason(format, id, type).isEmpty())
        return false;
    // avformat_query_codec answers 1 for a codec the muxer takes, 0 for one it does not, and a
    // negative value when it has no table to tell.
    const int answer = avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL);
    if (answer >= 0)
        return answer == 1;
    // With no answer from the muxer, encoding is allowed so its header can decide, but a copy only
    // goes ahead for the muxer's default codec of that kind.
    return !forCopy || id == (type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec);
}

// The first encoder of the row that this build has, in the row's order; null entries are skipped,
// and nullptr means none is present.
const AVCodec *findEncoder(const VideoCodecRow &row)
{
    for (const char *name : row.encoders)
        if (name)
            if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
                return codec;
    return nullptr;
}

// The video row whose encoder is this one, for its rules; generic rules otherwise.
const VideoCodecRow &videoRowOf(const AVCodec *codec)
{
    // Fallback with an empty entry and the Encode plan, its other fields at the type's defaults;
    // it applies when an encoder belongs to no row.
    static constexpr VideoCodecRow generic = {"", StreamPlan::Encode};
    // The first row listing this encoder's name wins, so an encoder listed under two rows takes
    // the earlier one's rules.
    for (const VideoCodecRow &row : videoCodecs())
        for (const char *name : row.encoders)
            if (name && std::strcmp(name, codec->name) == 0)
                return row;
    return generic;
}

const AudioCodecRow &audioRowOf(const AVCodec *codec)
{
    // Fallback rules for an audio encoder that no row names; it stays Encode with a fixed set of
    // bit rate limits.
    static constexpr AudioCodecRow generic = {"", StreamPlan::Encode, nullptr, 128, 8, 640};
    for (const AudioCodecRow &row : audioCodecs())
        if (row.encoder && std::strcmp(row.encoder, codec->name) == 0)
            return row;
    return generic;
}

// Holds one planning run: the constructor picks the format row, run() fills the plan in order, and
// failures go through fail, which empties the plan. planFurtherAudio also builds a second Planner
// and calls planAudio on it alone.
class Planner {
public:
    Planner(const SourceStreams &source, const RunSettings &settings, ConvertPlan &plan)
        : m_source(source), m_set(settings), m_plan(plan)
    {
        // Set here rather than in run() because a trial planner in planFurtherAudio never calls
        // run() but still reads the format row.
        m_plan.format = &at(formats(), settings.choice(EngineChoice::OutputFormat));
    }

    void run()
    {
        // The muxer is found by the row's short name; without it nothing else can be checked, so
        // the run stops with ErrorSettings.
        m_plan.muxer = av_guess_format(m_plan.format->muxer, nullptr, nullptr);
        if (!m_plan.muxer)
            return fail(ErrorSettings, QStringLiteral("This FFmpeg build cannot write %1 files.").arg(formatName(m_set)));
        // Unlike SourceStreams::read, which treats an unreadable choice as leaving nothing out,
        // planning refuses it.
        const std::optional<QList<int>> unchosen = ParseStreamChoice(m_set.run.UnchosenStreams);
        if (!unchosen)
            return fail(ErrorSettings, QStringLiteral("The item's choice of streams cannot be read: \"%1\".").arg(m_set.run.UnchosenStreams));
        m_unchosen = *unchosen;
        // Stops early when every picture and sound stream is unticked, before any codec is looked
        // at.
        if (leavesNothingToConvert())
            return fail(ErrorSettings, QStringLiteral("Every video and sound stream of the source is unticked in the item's streams: there is nothing to convert."));
        // A main stream left out that nothing could stand in for (SourceStreams::read) is
        // converted no more than a missing one.
        if (m_unchosen.contains(m_source.videoIndex))
            m_source.video.reset();
        if (m_unchosen.contains(m_source.audioIndex))
            m_source.audio.reset();
        // Video is planned only when the source has it, the format holds video and the chosen row
        // is not Empty; a false return means the refusal is already stored, so run() just returns.
        const VideoCodecRow &videoChoice = at(videoCodecs(), m_set.choice(EngineChoice::VideoCodec));
        if (m_source.video && m_plan.format->videoCodec != 0 && videoChoice.plan != StreamPlan::Empty && !planVideo(videoChoice))
            return;
        const AudioCodecRow &audioChoice = at(audioCodecs(), m_set.choice(EngineChoice::AudioCodec));
        // Sound has no format check here: a format without sound is left to encoderFits and the
        // muxer's answer.
        if (m_source.audio && audioChoice.plan != StreamPlan::Empty && !planAudio(audioChoice))
            return;
        // The message tells apart a run that could not keep video at all from one where the source
        // lacked the streams the settings keep.
        if (!m_plan.video && !m_plan.audio)
            return fail(ErrorSettings, m_plan.format->videoCodec == 0 || videoChoice.plan == StreamPlan::Empty
                                           ? QStringLiteral("The source has no audio stream to convert.")
                                           : QStringLiteral("The source has no stream the chosen settings keep."));
        // Runs after both main plans because planStream and its helpers read m_plan.video and
        // m_plan.audio.
        for (const StreamSource &stream : m_source.streams)
            planStream(stream, videoChoice, audioChoice);
        // Chapters are not a stream, so they are reported only in leftOut and never refuse the
        // run.
        if (m_source.chapters > 0 && !m_plan.format->holdsChapters)
            m_plan.leftOut << QStringLiteral("%1 chapters left out: %2 files cannot hold chapters").arg(m_source.chapters).arg(formatName(m_set));
        // Last, because the target needs the planned frame and sample rates and the full stream
        // list that audioRates walks.
        if (m_set.numbers.TargetSizeMB > 0)
            planTarget();
    }

private:
    // True when the source has pictures or sound and the user unticked all of them.
    bool leavesNothingToConvert() const
    {
        // No unticked stream means something is always left to convert.
        if (m_unchosen.isEmpty())
            return false;
        bool any = false;
        for (const StreamSource &stream : m_source.streams) {
            // Cover pictures do not count as pictures here, so a source whose only video is a
            // cover with all sound unticked still counts as empty.
            const bool media = (stream.type == AVMEDIA_TYPE_VIDEO && !stream.cover) || stream.type == AVMEDIA_TYPE_AUDIO;
            if (!media)
                continue;
            any = true;
            // One media stream still ticked is enough to go on.
            if (!m_unchosen.contains(stream.index))
                return false;
        }
        // With no per-stream list, the main video and audio indices stand in for it.
        if (m_source.streams.empty())
            for (int index : {m_source.video ? m_source.videoIndex : -1, m_source.audio ? m_source.audioIndex : -1})
                if (index >= 0) {
                    any = true;
                    if (!m_unchosen.contains(index))
                        return false;
                }
        // True only when at least one media stream existed and all were unticked; a source without
        // media returns false and is refused later with its own message.
        return any;
    }

    // Leaves only the error behind; the adjustments and note stay as they were, so earlier changes
    // remain visible beside the error.
    void fail(int code, const QString &text)
    {
        m_plan.errorCode = code;
        m_plan.errorText = text;
        m_plan.video.reset();
        m_plan.audio.reset();
        m_plan.streams.clear();
        m_plan.leftOut.clear();
    }
    // The bool-returning form of fail, for planning steps whose callers stop on false.
    bool refuse(int code, const QString &text)
    {
        fail(code, text);
        return false;
    }
    // Each sound track is planned alike: one change is told once.
    void adjust(const QString &text)
    {
        if (!m_plan.adjustments.contains(text))
            m_plan.adjustments << text;
    }

    const AVCodec *sameCodec(AVMediaType type, AVCodecID source, bool unchanged, bool copyable, bool &copy);
    bool encoderFits(const AVCodec *codec, const char *entry, AVMediaType type);
    bool planVideo(const VideoCodecRow &choice);
    void planVideoSize(VideoPlan &v, const VideoCodecRow &row);
    void planVideoRate(VideoPlan &v, const VideoCodecRow &row);
    void planVideoQuality(VideoPlan &v, const VideoCodecRow &row);
    bool planAudio(const AudioCodecRow &choice);
    bool planAudioFormat(AudioPlan &a, const AudioCodecRow &row);
    void planStream(const StreamSource &stream, const VideoCodecRow &videoChoice, const AudioCodecRow &audioChoice);
    void planFurtherVideo(StreamChoice &c, const StreamSource &stream, const VideoCodecRow &videoChoice);
    void planFurtherAudio(StreamChoice &c, const StreamSource &stream, const AudioCodecRow &audioChoice);
    void planSubtitle(StreamChoice &c, const StreamSource &stream);
    double audioRates() const;
    void planTarget();
    void fitVideo(double streamRate);
    void fitAudio(double streamRate);
    QString targetText() const;

    // The planner resets video or audio in its own copy, leaving the caller's SourceStreams
    // unchanged.
    SourceStreams m_source; // a copy: a main stream the user left out goes from it
    const RunSettings &m_set;
    QList<int> m_unchosen; // the source streams the user left out
    ConvertPlan &m_plan;
};

// "Same codec": the stream is copied when nothing changes it and the container takes it as
// it is; else it is encoded with the source's codec where the container takes that. Returns
// that encoder, or nullptr when copied or when the row's own encoder stays.
const AVCodec *Planner::sameCodec(AVMediaType type, AVCodecID source, bool unchanged, bool copyable, bool &copy)
{
    // The media type's name, such as "video" or "audio", used in the messages below.
    const QString kind = QLatin1String(av_get_media_type_string(type));
    // Copying needs no change from the settings, the caller's own fit test, and the strict copy
    // rule of acceptsCodec.
    copy = unchanged && copyable && acceptsCodec(m_plan.muxer, source, type, true);
    if (copy)
        return nullptr;
    // Otherwise the source's codec is re-encoded if this build has its encoder and the container
    // takes it; the adjustment says whether the settings or the container forced the new encoding.
    const AVCodec *same = avcodec_find_encoder(source);
    if (same && acceptsCodec(m_plan.muxer, source, type)) {
        adjust(QStringLiteral("%1 encoded again with %2: %3").arg(kind, QLatin1String(same->name),
               !unchanged ? QStringLiteral("the settings change it")
                          : QStringLiteral("%1 files cannot hold the source's %2 as it is").arg(formatName(m_set), kind)));
        return same;
    }
    // Returning nullptr here keeps the format default encoder that the caller already put in the
    // plan.
    adjust(QStringLiteral("%1 encoded with the %2 default: %2 files cannot hold the source's %1 codec").arg(kind, formatName(m_set)));
    return nullptr;
}

bool Planner::encoderFits(const AVCodec *codec, const char *entry, AVMediaType type)
{
    // A null codec means no encoder of the row exists in this build; the message names the row's
    // entry.
    if (!codec)
        return refuse(ErrorSettings, QStringLiteral("No encoder for \"%1\" in this FFmpeg build.").arg(QLatin1String(entry)));
    // A container refusal adds the misread reason when there is one and the format row's own holds
    // text when set.
    if (!acceptsCodec(m_plan.muxer, codec->id, type)) {
        const QString reason = misreadReason(m_plan.muxer, codec->id, type);
        QString text = QStringLiteral("%1 files cannot hold %2 %3%4. Choose another %3 codec.")
                           .arg(formatName(m_set), QLatin1String(codec->name), QLatin1String(av_get_media_type_string(type)),
                                reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        if (m_plan.format->holds)
            text += QLatin1Char(' ') + QLatin1String(m_plan.format->holds);
        return refuse(ErrorSettings, text);
    }
    return true;
}

bool Planner::planVideo(const VideoCodecRow &choice)
{
    // run() calls this only when the source has video, so the dereference has a value.
    const VideoSource &src = *m_source.video;
    // Refuses sides above MaxSourceSide and any size libavutil's image size check rejects, before
    // any sizes are planned from it.
    if (src.width > MaxSourceSide || src.height > MaxSourceSide ||
        av_image_check_size(unsigned(src.width), unsigned(src.height), 0, nullptr) < 0)
        return refuse(ErrorSettings, QStringLiteral("The source picture size %1x%2 is too large to convert.").arg(src.width).arg(src.height));
    VideoPlan v;
    // An Encode row is its own rule set; Same and other plans start from the format's default
    // video row, whose encoder stays unless sameCodec offers another.
    const VideoCodecRow *row = choice.plan == StreamPlan::Encode ? &choice : defaultVideoCodec(*m_plan.format);
    v.codec = findEncoder(*row);
    // Rendered pictures have no source codec, so Same falls through to encoding with the format
    // default.
    if (choice.plan == StreamPlan::Same && m_source.rendered) {
        adjust(QStringLiteral("video encoded with the %1 default: a script's pictures have no codec to keep").arg(formatName(m_set)));
    } else if (choice.plan == StreamPlan::Same) {
        const int ratePreset = m_set.choice(EngineChoice::VideoRatePreset);
        const int resolution = m_set.choice(EngineChoice::VideoResolution);
        // True when nothing in the settings changes the frames: size as default or same, aspect
        // choice 1, no frame rate, no bit rate unless the preset is Same, and no target size.
        const bool sameFrames = (resolution == VideoAsDefault || resolution == ResolutionSame) &&
                                m_set.choice(EngineChoice::VideoAspect) == 1 && m_set.numbers.VideoFrameRate <= 0 &&
                                (m_set.numbers.VideoBitrate <= 0 || ratePreset == RateSame) && m_set.numbers.TargetSizeMB <= 0;
        // A copy starts on a keyframe: a later start is met only by encoding the pictures
        // up to the next keyframe again, which an exact cut does where it can.
        const bool ranged = m_set.run.RangeStart > 0 || m_set.run.RangeLength > 0;
        // An exact cut needs the flag, a range, and a SmartCut encoder for this codec and pixel
        // format.
        const bool exact = m_set.run.ExactCut && ranged && SmartCut::encoderFor(src.codec, src.pixel);
        // A range starting after zero still copies only with an exact cut: RangeStart 10 with
        // ExactCut off makes this false and the video is encoded.
        const bool unchanged = sameFrames && (m_set.run.RangeStart <= 0 || exact);
        // H.264 or HEVC stored with length-prefixed units is copied only into formats marked as
        // taking that form.
        const bool wrapFits = !src.lengthPrefixed || m_plan.format->takesLengthPrefixed;
        // The note tells why an exact cut that was asked for turned into a whole re-encode.
        if (m_set.run.ExactCut && m_set.run.RangeStart > 0 && sameFrames && !exact)
            m_plan.note = QStringLiteral("The video cannot be cut on the asked pictures: there is no %1 encoder here that continues "
                                         "its stream, so the piece is encoded again whole")
                              .arg(QLatin1String(avcodec_get_name(src.codec)));
        // A non-null encoder from sameCodec replaces the default one, and its own row's size, rate
        // and quality rules apply from here on.
        if (const AVCodec *same = sameCodec(AVMEDIA_TYPE_VIDEO, src.codec, unchanged, wrapFits, v.copy)) {
            v.codec = same;
            row = &videoRowOf(same);
        }
        // A copied video carries only the copy flag and the exact-cut flag; its size, rate and
        // quality fields stay unset.
        if (v.copy) {
            v.exactCut = exact;
            m_plan.video = std::move(v);
            return true;
        }
    }
    // Checked after sameCodec because the encoder in use may have changed.
    if (!encoderFits(v.codec, row->entry, AVMEDIA_TYPE_VIDEO))
        return false;
    // A pixel format is needed below to choose the encoder's layout.
    if (src.pixel == AV_PIX_FMT_NONE)
        return refuse(ErrorSource, QStringLiteral("The source video has no known pixel format."));
    // The row's tag, profile and options go into the plan unchanged.
    v.codecTag = row->codecTag;
    v.simpleProfile = row->simpleProfile;
    v.options = row->options;
    v.rotation = src.rotation;
    // The rotation is kept in the plan and announced; planVideoSize swaps the sides for 90 and 270
    // degrees.
    if (v.rotation)
        adjust(QStringLiteral("picture turned %1 degrees to stand upright, as the source asks").arg(v.rotation));
    // Size and rate come before the pixel format and quality, since the default bit rate in
    // planVideoQuality is derived from width, height and frame rate.
    planVideoSize(v, *row);
    planVideoRate(v, *row);

    v.pixel = src.pixel;
    // An encoder that lists no pixel formats keeps the source's layout.
    if (v.codec->pix_fmts) {
        bool has420 = false;
        for (const AVPixelFormat *p = v.codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            has420 |= *p == AV_PIX_FMT_YUV420P;
        // 4:2:0 plays everywhere; other layouts only where the codec has nothing else.
        v.pixel = has420 ? AV_PIX_FMT_YUV420P : avcodec_find_best_pix_fmt_of_list(v.codec->pix_fmts, src.pixel, 0, nullptr);
        if (v.pixel != src.pixel)
            adjust(QStringLiteral("pixel format %1 -> %2").arg(QLatin1String(av_get_pix_fmt_name(src.pixel)),
                                                               QLatin1String(av_get_pix_fmt_name(v.pixel))));
    }
    // An aspect row with a zero numerator sets no aspect.
    const AspectRow &aspect = at(aspects(), m_set.choice(EngineChoice::VideoAspect));
    if (aspect.num)
        v.aspect = {aspect.num, aspect.den};
    planVideoQuality(v, *row);
    m_plan.video = std::move(v);
    return true;
}

// The size set, the chosen preset, the format's own size, or the source's; then the
// codec's rules.
void Planner::planVideoSize(VideoPlan &v, const VideoCodecRow &row)
{
    const VideoSource &src = *m_source.video;
    const ResolutionRow &res = at(resolutions(), m_set.choice(EngineChoice::VideoResolution));
    // A 1920x1080 source turned 90 degrees starts from 1080x1920, the upright picture.
    const bool sideways = v.rotation == 90 || v.rotation == 270;
    int width = sideways ? src.height : src.width, height = sideways ? src.width : src.height;
    // A size set by number needs both sides; one side alone is ignored, and each is capped at
    // MaxSourceSide.
    if (m_set.numbers.VideoWidth > 0 && m_set.numbers.VideoHeight > 0) {
        width = std::min(m_set.numbers.VideoWidth, MaxSourceSide);
        height = std::min(m_set.numbers.VideoHeight, MaxSourceSide);
    } else if (res.width) {
        width = res.width;
        height = res.height;
        v.pictureWidth = res.pictureWidth;
        v.pictureHeight = res.pictureHeight;
    } else if (m_set.choice(EngineChoice::VideoResolution) == VideoAsDefault && m_plan.format->defaultWidth) {
        width = m_plan.format->defaultWidth;
        height = m_plan.format->defaultHeight;
    }
    // The size before the codec rules, kept for the adjustment texts and the letterbox check.
    const int wantedWidth = width, wantedHeight = height;
    const auto sizeChange = [&](const QString &why) {
        adjust(QStringLiteral("video size %1x%2 -> %3x%4: %5").arg(wantedWidth).arg(wantedHeight).arg(width).arg(height).arg(why));
    };
    if (row.standardSizesOnly) {
        const auto *best = std::min_element(std::begin(h263Sizes), std::end(h263Sizes), [&](auto &a, auto &b) {
            return std::abs(a[0] - width) + std::abs(a[1] - height) < std::abs(b[0] - width) + std::abs(b[1] - height);
        });
        width = (*best)[0];
        height = (*best)[1];
        if (width != wantedWidth || height != wantedHeight)
            sizeChange(QStringLiteral("%1 takes only the H.263 picture sizes").arg(QLatin1String(v.codec->name)));
    }
    // Both sides shrink by one factor to keep the shape, cut down to whole pixels: 3840x2160 under
    // a 1920x1080 limit scales by 0.5 to 1920x1080.
    if (width > row.maxWidth || height > row.maxHeight) {
        const double scale = std::min(double(row.maxWidth) / width, double(row.maxHeight) / height);
        width = int(width * scale);
        height = int(height * scale);
        sizeChange(QStringLiteral("%1 takes at most %2x%3").arg(QLatin1String(v.codec->name)).arg(row.maxWidth).arg(row.maxHeight));
    }
    // Packs both sides into one number to compare before and after rounding; sides are at most
    // MaxSourceSide, so the packing stays unique and within int.
    const int beforeAlign = width * 100000 + height;
    // Rounding to the alignment must not carry a side past the codec's largest.
    width = std::min(roundTo(width, row.sizeAlign), row.maxWidth / row.sizeAlign * row.sizeAlign);
    height = std::min(roundTo(height, row.sizeAlign), row.maxHeight / row.sizeAlign * row.sizeAlign);
    if (width * 100000 + height != beforeAlign)
        sizeChange(QStringLiteral("%1 takes sides in multiples of %2").arg(QLatin1String(v.codec->name)).arg(row.sizeAlign));
    // Any change from the wanted frame drops the letterbox sizes.
    if (v.pictureWidth && (width != wantedWidth || height != wantedHeight)) {
        v.pictureWidth = v.pictureHeight = 0; // a letterbox only fits the frame it was made for
        adjust(QStringLiteral("letterbox dropped: it only fits a %1x%2 frame").arg(wantedWidth).arg(wantedHeight));
    }
    v.width = width;
    v.height = height;
}

// The number set, else the source's; then the nearest the codec can store.
void Planner::planVideoRate(VideoPlan &v, const VideoCodecRow &row)
{
    const VideoSource &src = *m_source.video;
    // A frame rate set by number is turned into a fraction with terms up to 1001000; otherwise the
    // source's rate is used.
    AVRational rate = m_set.numbers.VideoFrameRate > 0 ? av_d2q(m_set.numbers.VideoFrameRate, 1001000) : src.frameRate;
    // A rate with a non-positive term or outside 1 to 240 frames per second is replaced by 25.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240 || av_q2d(rate) < 1) {
        // A zero denominator is shown as unknown rather than printed as a quotient.
        adjust(QStringLiteral("frame rate %1 -> 25: not a usable rate").arg(rate.den ? rateText(rate) : QStringLiteral("unknown")));
        rate = {25, 1};
    }
    const AVRational wanted = rate;
    // The row's list wins: MPEG-1 lists rates that strict players refuse.
    if (!row.frameRates.empty()) {
        // av_find_nearest_q_idx walks a list ending in {0, 0}, so a copy of the row's rates is
        // made with that end mark.
        std::vector<AVRational> rates(row.frameRates.begin(), row.frameRates.end());
        rates.push_back({0, 0});
        rate = rates[av_find_nearest_q_idx(rate, rates.data())];
    } else if (v.codec->supported_framerates) {
        // The encoder's own rate list already ends in {0, 0}.
        rate = v.codec->supported_framerates[av_find_nearest_q_idx(rate, v.codec->supported_framerates)];
    }
    // Keeps both terms of the rate at most 65535, approximating where needed.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    // Only a change in value is announced; the same rate written with other terms is not.
    if (av_cmp_q(rate, wanted) != 0 && std::abs(av_q2d(rate) - av_q2d(wanted)) > 1e-6)
        adjust(QStringLiteral("frame rate %1 -> %2: the nearest %3 stores").arg(rateText(wanted), rateText(rate), QLatin1String(v.codec->name)));
    v.frameRate = rate;
}

void Planner::planVideoQuality(VideoPlan &v, const VideoCodecRow &row)
{
    const VideoSource &src = *m_source.video;
    const EngineNumbers &n = m_set.numbers;
    // Lossless rows take no quality, bit rate or quantizer at all.
    if (row.quality == VideoQuality::Lossless)
        return;
    // The codec's own quality setting, when given, decides alone: a bit rate beside it
    // would only fight it.
    if (n.VideoQuality >= 0 && row.scale.has()) {
        // A quality set beside a codec scale is clamped to the scale, then becomes a rate factor
        // or a fixed quantizer, and no bit rate is planned.
        const double quality = row.scale.clamp(n.VideoQuality);
        if (quality != n.VideoQuality)
            adjust(QStringLiteral("quality %1 -> %2: the %3 of %4 runs from %5 to %6").arg(n.VideoQuality).arg(quality)
                       .arg(QLatin1String(row.scale.name), QLatin1String(v.codec->name)).arg(row.scale.best).arg(row.scale.worst));
        if (row.quality == VideoQuality::RateFactor)
            v.rateFactor = quality;
        else
            v.fixedQuantizer = int(quality);
        return;
    }
    // A quality for a codec without a scale is announced as ignored and bit rate planning goes on.
    if (n.VideoQuality >= 0)
        adjust(QStringLiteral("quality %1 left aside: %2 takes only a bit rate").arg(n.VideoQuality).arg(QLatin1String(v.codec->name)));
    // Settings give kb/s; the plan holds bits per second.
    int64_t bitrate = n.VideoBitrate > 0 ? int64_t(n.VideoBitrate) * 1000 : 0;
    // A maximum quantizer with no bit rate asks for quality-led encoding.
    const bool qualityOnly = bitrate == 0 && n.VideoQMax > 0;
    if (bitrate == 0 && !qualityOnly) {
        // Keep the source's rate where it is known, else a rate fitting the picture.
        const int64_t source = src.bitrate > 0 ? src.bitrate : (src.fileBitrate > 0 ? src.fileBitrate * 9 / 10 : 0);
        // With the Same preset the known source rate is kept; rate-factor rows otherwise get no
        // bit rate and fall to their default factor below.
        if (m_set.choice(EngineChoice::VideoRatePreset) == RateSame && source > 0)
            bitrate = source;
        else if (row.quality != VideoQuality::RateFactor)
            bitrate = source > 0 ? std::clamp<int64_t>(source, 300000, 20000000)
                                 : std::max<int64_t>(300000, int64_t(double(v.width) * v.height * av_q2d(v.frameRate) * 0.12));
    }
    const bool quantizer = row.quality == VideoQuality::Quantizer;
    if (qualityOnly && row.quality == VideoQuality::RateFactor) {
        // Maps a quantizer to a rate factor as 15 + 3 log2(q), clamped to 0..51: a maximum
        // quantizer of 8 gives 24.
        v.rateFactor = std::clamp(15.0 + 3.0 * std::log2(double(n.VideoQMax)), 0.0, 51.0);
        adjust(QStringLiteral("quality: quantizer %1 -> rate factor %2 for %3").arg(n.VideoQMax).arg(v.rateFactor, 0, 'f', 1)
                   .arg(QLatin1String(v.codec->name)));
    } else if (bitrate == 0 && row.quality == VideoQuality::RateFactor) {
        v.rateFactor = row.rateFactor;
    } else if (qualityOnly && quantizer) {
        v.qMin = std::clamp(n.VideoQMin > 0 ? n.VideoQMin : 1, 1, 31);
        v.qMax = std::clamp(n.VideoQMax, v.qMin, 31);
        v.fixedQuantizer = (v.qMin + v.qMax) / 2;
    } else if (bitrate > 0) {
        v.bitrate = bitrate;
        int64_t maxRate = n.VideoMaxRate > 0 ? int64_t(n.VideoMaxRate) * 1000 : 0;
        int64_t minRate = n.VideoMinRate > 0 ? int64_t(n.VideoMinRate) * 1000 : 0;
        int64_t buffer = n.VideoBufferSize > 0 ? int64_t(n.VideoBufferSize) * 1000 : 0;
        if (maxRate) {
            if (maxRate < bitrate)
                adjust(QStringLiteral("video maximum rate %1 -> %2 kb/s: not below the average").arg(maxRate / 1000).arg(bitrate / 1000));
            // The maximum is raised to at least the average: 2000 kb/s with a maximum of 1500
            // makes the maximum 2000.
            maxRate = std::max(maxRate, bitrate);
            const int64_t wantedBuffer = buffer;
            // The buffer is the one set, or the maximum rate when none is set, and at least half a
            // second at the maximum: 800 kbit at a 2000 kb/s maximum becomes 1000 kbit.
            buffer = std::max(buffer ? buffer : maxRate, maxRate / 2);
            if (wantedBuffer && buffer != wantedBuffer)
                adjust(QStringLiteral("video buffer %1 -> %2 kbit: half a second at the maximum rate at least")
                           .arg(wantedBuffer / 1000).arg(buffer / 1000));
        }
        // A minimum above the average is lowered to the average.
        if (minRate > bitrate) {
            adjust(QStringLiteral("video minimum rate %1 -> %2 kb/s: not above the average").arg(minRate / 1000).arg(bitrate / 1000));
            minRate = bitrate;
        }
        v.maxRate = maxRate;
        v.minRate = minRate;
        // The buffer is kept within int range.
        v.bufferSize = std::min<int64_t>(buffer, INT_MAX);
        // Quantizer limits given beside a bit rate are kept inside 1 to 31, with the maximum not
        // below the minimum.
        if (quantizer && n.VideoQMin > 0)
            v.qMin = std::clamp(n.VideoQMin, 1, 31);
        if (quantizer && n.VideoQMax > 0)
            v.qMax = std::clamp(n.VideoQMax, std::max(v.qMin, 1), 31);
    }
    // Compares against the numbers as set, so any clamp above is announced once as a range.
    if (quantizer && ((n.VideoQMin > 0 && v.qMin != n.VideoQMin) || (n.VideoQMax > 0 && v.qMax != n.VideoQMax)))
        adjust(QStringLiteral("quantizer range %1-%2 -> %3-%4: %5 takes 1 to 31")
                   .arg(n.VideoQMin).arg(n.VideoQMax).arg(v.qMin).arg(v.qMax).arg(QLatin1String(v.codec->name)));
}

bool Planner::planAudio(const AudioCodecRow &choice)
{
    const AudioSource &src = *m_source.audio;
    AudioPlan a;
    // Encode rows are their own rules; Same and others start from the format's default audio row,
    // found by its index in the codec table.
    const AudioCodecRow *row = choice.plan == StreamPlan::Encode ? &choice : &at(audioCodecs(), m_plan.format->audioCodec);
    a.codec = avcodec_find_encoder_by_name(row->encoder);
    if (choice.plan == StreamPlan::Same && m_source.rendered) {
        adjust(QStringLiteral("audio encoded with the %1 default: a script's sound has no codec to keep").arg(formatName(m_set)));
    } else if (choice.plan == StreamPlan::Same) {
        const EngineNumbers &n = m_set.numbers;
        // With no video, a target size is the audio's to meet.
        // Sound packets are short: an exact cut copies them, cut on the packet at the range's start.
        // Evening out the loudness changes the sound itself.
        const bool unchanged = (m_set.run.RangeStart <= 0 || m_set.run.ExactCut) && n.AudioBitrate <= 0 && n.AudioSampleRate <= 0 && n.AudioChannels == 0 &&
                               (m_plan.video || n.TargetSizeMB <= 0) && !m_set.loudness.on();
        // A source rate fits when the format lists no rates or lists that exact rate.
        const bool rateFits = m_plan.format->audioRates.empty() || nearestInt(m_plan.format->audioRates, src.sampleRate) == src.sampleRate;
        if (const AVCodec *same = sameCodec(AVMEDIA_TYPE_AUDIO, src.codec, unchanged, rateFits, a.copy)) {
            a.codec = same;
            row = &audioRowOf(same);
        }
        // A copied track keeps no rate, layout or bit rate in the plan.
        if (a.copy) {
            m_plan.audio = std::move(a);
            return true;
        }
    }
    // Runs after sameCodec, which may have swapped the encoder, so the container is checked
    // against the one actually used.
    if (!encoderFits(a.codec, row->entry, AVMEDIA_TYPE_AUDIO))
        return false;
    if (!planAudioFormat(a, *row))
        return false;
    m_plan.audio = std::move(a);
    return true;
}

bool Planner::planAudioFormat(AudioPlan &a, const AudioCodecRow &row)
{
    const AudioSource &src = *m_source.audio;
    const EngineNumbers &n = m_set.numbers;
    const QString codecName = QLatin1String(a.codec->name);

    // Sample rate: the number set or the source's, then the nearest the codec and the container take.
    const int wantedRate = n.AudioSampleRate > 0 ? n.AudioSampleRate : src.sampleRate;
    // The encoder's own sample rate list wins over the row's.
    std::vector<int> allowed = a.codec->supported_samplerates ? listOf(a.codec->supported_samplerates)
                                                              : std::vector<int>(row.sampleRates.begin(), row.sampleRates.end());
    const auto &formatRates = m_plan.format->audioRates;
    // Keeps only rates both the format and the encoder take; with no encoder list, the format's
    // list is taken whole.
    if (!formatRates.empty()) {
        std::vector<int> both;
        for (int r : formatRates)
            if (allowed.empty() || std::find(allowed.begin(), allowed.end(), r) != allowed.end())
                both.push_back(r);
        allowed = both;
    }
    // Refused only when a list existed and nothing is left: an encoder taking only 8000 Hz in a
    // format of 44100 and 48000 Hz has no rate.
    if (allowed.empty() && (!formatRates.empty() || a.codec->supported_samplerates))
        return refuse(ErrorSettings, QStringLiteral("%1 files cannot hold %2 audio at any sample rate. Choose another audio codec.")
                                         .arg(formatName(m_set), codecName));
    // With no list at all, the wanted rate is only clamped to 8000..192000 Hz.
    a.sampleRate = allowed.empty() ? std::clamp(wantedRate, 8000, 192000) : nearestInt(allowed, wantedRate);
    if (a.sampleRate != wantedRate)
        adjust(QStringLiteral("sample rate %1 -> %2 Hz: the nearest %3 in %4 files takes")
                   .arg(wantedRate).arg(a.sampleRate).arg(codecName, formatName(m_set)));

    // Channels: the number set or the source's, within what the codec can carry.
    const int wantedChannels = n.AudioChannels == 1 || n.AudioChannels == 2 ? n.AudioChannels : src.channels;
    const int channels = std::clamp(wantedChannels, 1, row.maxChannels);
    // Chooses the widest listed layout not above the count, e.g. 2 channels from mono, stereo and
    // 5.1 when 4 are wanted, and the first listed when none is that narrow. The list ends at a
    // layout of zero channels.
    if (a.codec->ch_layouts) {
        const AVChannelLayout *best = nullptr;
        for (const AVChannelLayout *l = a.codec->ch_layouts; l->nb_channels; ++l)
            if (l->nb_channels <= channels && (!best || l->nb_channels > best->nb_channels))
                best = l;
        // A failed copy of the layout is reported as a codec error.
        if (a.layout.copyFrom(best ? *best : *a.codec->ch_layouts) < 0)
            return refuse(ErrorCodec, QStringLiteral("Out of memory"));
    } else {
        // An encoder without a layout list gets the default layout for the count.
        a.layout.setDefault(channels);
    }
    // Compares with the count as wanted, before the row's clamp, so a clamp is announced too.
    if (a.layout.channels() != wantedChannels)
        adjust(QStringLiteral("channels %1 -> %2: %3 carries %4").arg(wantedChannels).arg(a.layout.channels())
                   .arg(codecName, QString::fromStdString(a.layout.name())));

    // The source's sample format stays when the encoder lists it or lists none; otherwise the
    // encoder's first listed format is used.
    a.format = src.format;
    if (a.codec->sample_fmts) {
        a.format = a.codec->sample_fmts[0];
        for (const AVSampleFormat *f = a.codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == src.format)
                a.format = *f;
    }

    // A row with a fixed variable-rate quality ignores any bit rate set.
    if (row.vbrQuality >= 0) {
        if (n.AudioBitrate > 0)
            adjust(QStringLiteral("audio bit rate %1 kb/s left aside: %2 keeps a variable rate").arg(n.AudioBitrate).arg(QLatin1String(row.entry)));
        a.quality = row.vbrQuality;
    } else if (row.defaultKbps) {
        // The wanted rate is the one set, else the source's in kb/s, else the row's default.
        const int wanted = n.AudioBitrate > 0 ? n.AudioBitrate : (src.bitrate > 0 ? int(src.bitrate / 1000) : row.defaultKbps);
        // Below 32 kHz a row may offer a separate list of rates.
        const auto steps = a.sampleRate < 32000 && !row.lowRateBitrates.empty() ? row.lowRateBitrates : row.bitrates;
        int kbps = steps.empty() ? std::clamp(wanted, row.minKbps, row.maxKbps) : nearestInt(steps, wanted);
        // Caps by channel count: a 64 kb/s per-channel limit allows at most 128 kb/s in stereo.
        if (row.maxKbpsPerChannel)
            kbps = std::min(kbps, row.maxKbpsPerChannel * a.layout.channels());
        if (kbps != wanted)
            adjust(QStringLiteral("audio bit rate %1 -> %2 kb/s: the nearest %3 takes").arg(wanted).arg(kbps).arg(codecName));
        a.bitrate = int64_t(kbps) * 1000;
    }
    return true;
}


// Gives text such as "stream 2 (audio aac, eng)", or "cover picture" in place of the media type.
QString streamText(const StreamSource &stream)
{
    const QString kind = stream.cover ? QStringLiteral("cover picture")
                                      : QLatin1String(av_get_media_type_string(stream.type) ? av_get_media_type_string(stream.type) : "unknown");
    return QStringLiteral("stream %1 (%2 %3%4)").arg(stream.index).arg(kind, QLatin1String(avcodec_get_name(stream.codec)),
                                                     stream.language.isEmpty() ? QString() : QStringLiteral(", ") + stream.language);
}

void Planner::planStream(const StreamSource &stream, const VideoCodecRow &videoChoice, const AudioCodecRow &audioChoice)
{
    // One StreamChoice per source stream, in source order, including the main ones and those left
    // out.
    StreamChoice c;
    c.index = stream.index;
    c.type = stream.type;
    // Marks a drop the scenario or format asked for; such drops are not listed in leftOut.
    const auto dropAsked = [&c](const QString &reason) {
        c.asked = true;
        c.reason = reason;
    };
    // Unticked streams get only a reason, so they are listed in leftOut.
    if (m_unchosen.contains(stream.index)) {
        c.reason = QStringLiteral("not chosen in the item's streams");
    } else if (stream.index == m_source.videoIndex) {
        // The main video mirrors the plan: copy, or encode with the planned encoder.
        if (m_plan.video) {
            c.action = m_plan.video->copy ? StreamAction::Copy : StreamAction::Encode;
            c.codec = m_plan.video->copy ? nullptr : m_plan.video->codec;
        } else {
            dropAsked(m_plan.format->videoCodec == 0 ? QStringLiteral("%1 files hold no video").arg(formatName(m_set))
                                                     : QStringLiteral("the scenario leaves the video out"));
        }
    } else if (stream.index == m_source.audioIndex) {
        if (m_plan.audio) {
            c.action = m_plan.audio->copy ? StreamAction::Copy : StreamAction::Encode;
            c.codec = m_plan.audio->copy ? nullptr : m_plan.audio->codec;
        } else {
            dropAsked(QStringLiteral("the scenario leaves the sound out"));
        }
    } else if (stream.type == AVMEDIA_TYPE_VIDEO) {
        planFurtherVideo(c, stream, videoChoice);
    } else if (stream.type == AVMEDIA_TYPE_AUDIO) {
        planFurtherAudio(c, stream, audioChoice);
    } else if (stream.type == AVMEDIA_TYPE_SUBTITLE) {
        planSubtitle(c, stream);
    } else if (stream.type == AVMEDIA_TYPE_ATTACHMENT) {
        if (m_plan.format->holdsAttachments)
            c.action = StreamAction::Copy;
        else
            c.reason = QStringLiteral("%1 files cannot hold attachments").arg(formatName(m_set));
    } else {
        c.reason = QStringLiteral("%1 streams are not carried into converted files")
                       .arg(QLatin1String(av_get_media_type_string(stream.type) ? av_get_media_type_string(stream.type) : "unknown"));
    }
    // Only drops not asked for are reported to the user as left out.
    if (c.action == StreamAction::Drop && !c.asked)
        m_plan.leftOut << QStringLiteral("%1 left out: %2").arg(streamText(stream), c.reason);
    m_plan.streams.push_back(std::move(c));
}

// A further moving picture is copied beside a copied main one, or not at all. A cover
// picture stays behind: most containers would store it as a one-frame video.
void Planner::planFurtherVideo(StreamChoice &c, const StreamSource &stream, const VideoCodecRow &videoChoice)
{
    // Checks run in order: cover, no video wanted, one stream per kind, container refusal, then
    // whether the main video is copied.
    if (stream.cover) {
        c.reason = QStringLiteral("cover pictures are not carried into converted files");
    } else if (m_plan.format->videoCodec == 0 || videoChoice.plan == StreamPlan::Empty) {
        // A format without video or an Empty choice counts as an asked-for drop.
        c.asked = true;
        c.reason = m_plan.format->videoCodec == 0 ? QStringLiteral("%1 files hold no video").arg(formatName(m_set))
                                                  : QStringLiteral("the scenario leaves the video out");
    } else if (m_plan.format->oneStreamEach) {
        c.reason = QStringLiteral("%1 files hold one video stream").arg(formatName(m_set));
    } else if (!acceptsCodec(m_plan.muxer, stream.codec, AVMEDIA_TYPE_VIDEO, true)) {
        c.reason = QStringLiteral("%1 files cannot hold %2 video").arg(formatName(m_set), QLatin1String(avcodec_get_name(stream.codec)));
    } else if (!m_plan.video || !m_plan.video->copy) {
        c.reason = QStringLiteral("a further video stream is only copied, and the settings change the video");
    } else {
        c.action = StreamAction::Copy;
    }
}

// Every sound track follows the scenario's sound settings, planned as the main one is.
void Planner::planFurtherAudio(StreamChoice &c, const StreamSource &stream, const AudioCodecRow &audioChoice)
{
    // Without a main sound plan every further track is dropped as asked.
    if (!m_plan.audio) {
        c.asked = true;
        c.reason = QStringLiteral("the scenario leaves the sound out");
        return;
    }
    if (m_plan.format->oneStreamEach) {
        c.reason = QStringLiteral("%1 files hold one sound track").arg(formatName(m_set));
        return;
    }
    // A source holding just this track, with the main source's video, length and rendered flag, so
    // the same rules plan it.
    SourceStreams track;
    track.video = m_source.video;
    track.audio = stream.audio;
    track.seconds = m_source.seconds;
    track.rendered = m_source.rendered;
    ConvertPlan trial;
    // The trial gets the main video plan so the target-size part of the unchanged test gives the
    // same answer as for the main track.
    trial.video = m_plan.video;
    Planner planner(track, m_set, trial);
    trial.muxer = m_plan.muxer;
    // Adjustments go into the trial and come back, so a change shared with the main track is still
    // told once.
    trial.adjustments = m_plan.adjustments;
    // A failed trial only drops this track with the trial's error text; the main plan and its
    // adjustments stay as they were.
    if (!planner.planAudio(audioChoice)) {
        c.reason = trial.errorText;
        return;
    }
    m_plan.adjustments = trial.adjustments;
    // An encoded track keeps its own AudioPlan; a copied one needs none.
    c.action = trial.audio->copy ? StreamAction::Copy : StreamAction::Encode;
    if (c.action == StreamAction::Encode) {
        c.codec = trial.audio->codec;
        c.audio = std::move(trial.audio);
    }
}

// Subtitles are copied where the container takes their codec; text the container refuses
// is turned into its own kind of text, which every text subtitle decodes to alike.
void Planner::planSubtitle(StreamChoice &c, const StreamSource &stream)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(stream.codec);
    // Text subtitles carry the AV_CODEC_PROP_TEXT_SUB property; anything else, or a codec with no
    // descriptor, counts as bitmap.
    const bool text = descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
    const FormatRow &format = *m_plan.format;
    // Bitmap subtitles cannot go into a format that takes text only.
    if (!text && format.textSubtitlesOnly) {
        c.reason = QStringLiteral("%1 files hold text subtitles only").arg(formatName(m_set));
        return;
    }
    // Copying is tried first, under the strict copy rule.
    if (acceptsCodec(m_plan.muxer, stream.codec, AVMEDIA_TYPE_SUBTITLE, true)) {
        c.action = StreamAction::Copy;
        return;
    }
    // A format may name a text subtitle encoder; converting also needs a decoder for the source
    // codec.
    const AVCodec *encoder = text && format.textSubtitles ? avcodec_find_encoder_by_name(format.textSubtitles) : nullptr;
    if (encoder && avcodec_find_decoder(stream.codec)) {
        c.action = StreamAction::Encode;
        c.codec = encoder;
        return;
    }
    c.reason = QStringLiteral("%1 files cannot hold %2 subtitles").arg(formatName(m_set), QLatin1String(avcodec_get_name(stream.codec)));
}

// What a container adds to the streams it holds: bytes per packet (headers and index
// entries) and a share of the whole (formats that cut everything into packs or packets of
// their own).
struct MuxOverhead {
    const char *muxer;
    int packetBytes;
    double share;
};
// Muxer name, bytes per packet, and a share of the whole file that the container spends;
// overheadOf finds rows by name.
constexpr MuxOverhead muxOverheads[] = {
    {"avi", 24, 0},      {"mpeg", 0, 0.02},     {"mp4", 12, 0},     {"mov", 12, 0}, {"3gp", 12, 0},
    {"3g2", 12, 0},      {"matroska", 14, 0},   {"webm", 14, 0},    {"flv", 15, 0}, {"asf", 0, 0.03},
    {"ogg", 0, 0.012},   {"mp3", 0, 0},         {"adts", 7, 0},     {"ac3", 0, 0},  {"mp2", 0, 0},
    {"flac", 0, 0},      {"opus", 0, 0.012},
};
// A fixed allowance for headers and trailers, taken off the target once.
constexpr int ContainerHeaderBytes = 4096;
// Below this a picture falls apart; a target that leaves less for the video is refused.
constexpr double MinVideoRate = 32000, MinBitsPerPixel = 0.01;
// Far beyond any encoder's use; a larger target only gives a smaller file than asked.
constexpr double MaxVideoRate = 400e6;

// A muxer not in the table is assumed to add 24 bytes per packet and no share.
MuxOverhead overheadOf(const AVOutputFormat *muxer)
{
    for (const MuxOverhead &row : muxOverheads)
        if (std::strcmp(row.muxer, muxer->name) == 0)
            return row;
    return {muxer->name, 24, 0};
}

// Bits per second to whole kb/s, rounded to nearest.
QString kbps(double bitsPerSecond) { return QString::number(std::llround(bitsPerSecond / 1000)); }

QString Planner::targetText() const
{
    // The target is printed with up to six significant digits.
    return QStringLiteral("Target size %1 MB").arg(m_set.numbers.TargetSizeMB, 0, 'g', 6);
}

// The rate the streams may spend between them: the target less what the container adds,
// over the length the run converts.
void Planner::planTarget()
{
    // Without a length no rate can be derived, so the target is announced as ignored and no target
    // bytes are set.
    const double seconds = m_source.seconds;
    if (seconds <= 0) {
        m_plan.note = targetText() + QStringLiteral(" ignored: the length of the source is not known");
        adjust(m_plan.note);
        return;
    }
    // Megabytes count as 1048576 bytes; the setting is capped at 1e12 MB first.
    const double bytes = std::min(m_set.numbers.TargetSizeMB, 1e12) * 1048576.0;
    // Packets per second: one per video frame, 25 when the rate is zero, plus audio at 1024
    // samples per packet.
    double packetsPerSecond = 0;
    if (m_plan.video)
        packetsPerSecond += av_q2d(m_plan.video->frameRate.num ? m_plan.video->frameRate : AVRational{25, 1});
    if (m_plan.audio)
        packetsPerSecond += (m_plan.audio->sampleRate ? m_plan.audio->sampleRate : m_source.audio->sampleRate) / 1024.0;
    const MuxOverhead mux = overheadOf(m_plan.muxer);
    // A 10 MB target over 60 s into mp4 with 25 fps video and 48 kHz sound: 71.875 packets a
    // second cost 51750 bytes, leaving 10485760 - 4096 - 51750 = 10429914 bytes, about 1391 kb/s.
    const double streamBytes = bytes * (1 - mux.share) - ContainerHeaderBytes - mux.packetBytes * packetsPerSecond * seconds;
    // A target smaller than the overhead leaves a rate of 0, which the fit steps then refuse.
    const double streamRate = std::max(0.0, streamBytes * 8 / seconds);
    m_plan.targetBytes = int64_t(bytes);
    // A copied video cannot be fitted, and then nothing is fitted; sound is fitted only when there
    // is no video.
    if (m_plan.video && !m_plan.video->copy)
        fitVideo(streamRate);
    else if (!m_plan.video && m_plan.audio && !m_plan.audio->copy)
        fitAudio(streamRate);
}

void Planner::fitVideo(double streamRate)
{
    VideoPlan &v = *m_plan.video;
    // The video gets what the sound tracks leave; the sound rate is stored for the run.
    const double audioRate = audioRates();
    m_plan.targetAudioRate = audioRate;
    double rate = streamRate - audioRate;
    // The least a picture may have: 32 kb/s or 0.01 bits per pixel per frame, whichever is more;
    // 1920x1080 at 25 fps needs 518400 b/s.
    const double floor = std::max(MinVideoRate, MinBitsPerPixel * v.width * v.height * av_q2d(v.frameRate));
    if (rate < floor) {
        fail(ErrorSettings, QStringLiteral("A target size of %1 MB leaves %2 kb/s for the video of %3 s; %4x%5 video needs at least "
                                           "%6 kb/s. Choose a larger target size.")
                                .arg(m_set.numbers.TargetSizeMB, 0, 'g', 6).arg(kbps(std::max(0.0, rate)))
                                .arg(m_source.seconds, 0, 'f', 1).arg(v.width).arg(v.height).arg(kbps(floor)));
        return;
    }
    QString capped;
    // A rate above the cap is lowered, and the note says the file will come out smaller than the
    // target.
    if (rate > MaxVideoRate) {
        rate = MaxVideoRate;
        capped = QStringLiteral(" (the most this program asks of an encoder: the file stays smaller)");
    }
    // The target decides the rate: the scenario's rate limits and qualities give way.
    v.bitrate = int64_t(rate);
    v.minRate = 0;
    v.qMin = v.qMax = v.fixedQuantizer = 0;
    v.rateFactor = -1;
    // Whether this encoder has a first pass decides the rate limits below.
    v.twoPass = twoPassOf(v.codec->name);
    if (v.twoPass == TwoPass::None) {
        // One pass cannot look ahead; a ceiling keeps it from spending the file early.
        v.maxRate = v.bitrate * 3 / 2;
        v.bufferSize = std::min<int64_t>(v.bitrate * 2, INT_MAX);
    } else if (v.maxRate && v.maxRate < v.bitrate) {
        v.maxRate = v.bufferSize = 0;
    }
    m_plan.note = QStringLiteral("%1: video %2 kb/s%3%4, %5").arg(targetText(), kbps(rate), capped,
                     audioRate > 0 ? QStringLiteral(" beside audio %1 kb/s").arg(kbps(audioRate)) : QString(),
                     v.twoPass == TwoPass::None ? QStringLiteral("one pass (%1 has no first pass)").arg(QLatin1String(v.codec->name))
                                                : QStringLiteral("two passes"));
}

// What every sound track kept spends, copied at its source's rate.
double Planner::audioRates() const
{
    const auto encodedRate = [](const AudioPlan &a) {
        // PCM has no bit rate of its own; FLAC keeps about 60 % of it.
        const int bits = av_get_bits_per_sample(a.codec->id);
        // A track without a bit rate counts sample rate times channels times sample width, with 10
        // bits for a codec of no fixed width: 48 kHz stereo 16-bit PCM is 1536000 b/s.
        return a.bitrate > 0 ? double(a.bitrate) : double(a.sampleRate) * a.layout.channels() * (bits > 0 ? bits : 10);
    };
    double rate = 0;
    if (m_plan.audio)
        rate = m_plan.audio->copy ? double(m_source.audio->bitrate) : encodedRate(*m_plan.audio);
    for (const StreamChoice &c : m_plan.streams) {
        // The main track is counted above; non-audio and dropped streams spend nothing.
        if (c.type != AVMEDIA_TYPE_AUDIO || c.index == m_source.audioIndex || c.action == StreamAction::Drop)
            continue;
        // Encoded further tracks count by their plan, copied ones by their source's bit rate.
        if (c.audio)
            rate += encodedRate(*c.audio);
        else
            for (const StreamSource &stream : m_source.streams)
                if (stream.index == c.index)
                    rate += double(stream.audio.bitrate);
    }
    return rate;
}

// With no video the audio rate comes from the target: the largest the codec takes that
// stays within it.
void Planner::fitAudio(double streamRate)
{
    AudioPlan &a = *m_plan.audio;
    const AudioCodecRow &row = audioRowOf(a.codec);
    const QString codecName = QLatin1String(a.codec->name);
    // An encoder with no default bit rate in its row has nothing to choose, so the target is
    // cleared and announced as ignored.
    if (!row.defaultKbps) {
        m_plan.targetBytes = 0;
        m_plan.note = targetText() + QStringLiteral(" ignored: %1 audio has no bit rate to choose").arg(codecName);
        adjust(m_plan.note);
        return;
    }
    // Kept within int: the wanted kb/s is capped at one million.
    const int wanted = int(std::min(streamRate / 1000, 1e6));
    const auto steps = a.sampleRate < 32000 && !row.lowRateBitrates.empty() ? row.lowRateBitrates : row.bitrates;
    // The bounds are the first and last listed steps, or the row's minimum and maximum when it
    // lists none.
    const int lowest = steps.empty() ? row.minKbps : steps.front();
    int highest = steps.empty() ? row.maxKbps : steps.back();
    if (row.maxKbpsPerChannel)
        highest = std::min(highest, row.maxKbpsPerChannel * a.layout.channels());
    if (wanted < lowest) {
        fail(ErrorSettings, QStringLiteral("A target size of %1 MB leaves %2 kb/s for the audio of %3 s; %4 takes at least %5 kb/s. "
                                           "Choose a larger target size.")
                                .arg(m_set.numbers.TargetSizeMB, 0, 'g', 6).arg(std::max(0, wanted))
                                .arg(m_source.seconds, 0, 'f', 1).arg(codecName).arg(lowest));
        return;
    }
    // The largest step not above the wanted rate and the cap: steps 64, 96, 128, 160, 192 and a
    // wanted 150 give 128.
    int chosen = std::min(wanted, highest);
    if (!steps.empty()) {
        int below = lowest;
        for (int step : steps)
            if (step <= chosen)
                below = step;
        chosen = below;
    }
    a.bitrate = int64_t(chosen) * 1000;
    m_plan.note = QStringLiteral("%1: audio %2 kb/s").arg(targetText()).arg(chosen);
    // The note says when the chosen rate falls below what the target allowed.
    if (chosen < wanted)
        m_plan.note += QStringLiteral(" (%1 takes no rate nearer %2 kb/s: the file stays smaller)").arg(codecName).arg(wanted);
}

} // namespace

SourceStreams SourceStreams::read(const AVFormatContext *input, int videoStream, int audioStream, const QString &unchosen)
{
    // A damaged choice is refused when the conversion is planned; here it leaves out nothing.
    const QList<int> leftOut = ParseStreamChoice(unchosen).value_or(QList<int>{});
    // Keeps the demuxer's pick unless it was unticked; then the first stream not unticked, not
    // discarded and of the right kind stands in, or -1 when none fits.
    const auto chosen = [&](int best, auto fits) {
        if (best < 0 || !leftOut.contains(best))
            return best;
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (!leftOut.contains(int(i)) && input->streams[i]->discard != AVDISCARD_ALL && fits(input->streams[i]))
                return int(i);
        return -1;
    };
    videoStream = chosen(videoStream, [](const AVStream *st) {
        return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
               st->codecpar->width > 0 && st->codecpar->height > 0;
    });
    audioStream = chosen(audioStream, [](const AVStream *st) {
        return st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->codecpar->sample_rate > 0 &&
               st->codecpar->ch_layout.nb_channels > 0;
    });
    SourceStreams s;
    if (videoStream >= 0) {
        const AVStream *in = input->streams[videoStream];
        const AVCodecParameters *par = in->codecpar;
        VideoSource v;
        v.codec = par->codec_id;
        v.width = par->width;
        v.height = par->height;
        v.pixel = AVPixelFormat(par->format);
        // The average frame rate when known, else the demuxer's guessed base rate.
        v.frameRate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
        v.bitrate = par->bit_rate;
        // The whole file's bit rate, used when the stream has none of its own.
        v.fileBitrate = input->bit_rate;
        // H.264 or HEVC extradata starting with 1 is the configuration-record form, whose units
        // carry length prefixes instead of start codes.
        v.lengthPrefixed = (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC) &&
                           par->extradata_size > 0 && par->extradata[0] == 1;
        // Phones store the picture as the sensor saw it and a matrix that turns it for display.
        if (const uint8_t *matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
            // The display matrix gives a counterclockwise angle, negated here into the clockwise
            // turn; a matrix with no angle gives a non-finite value and is skipped.
            const double turn = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
            if (std::isfinite(turn))
                v.rotation = ((int(std::lround(turn / 90.0)) % 4 + 4) % 4) * 90;
        }
        s.video = v;
    }
    // Shared by the main sound and every audio stream in the list.
    const auto audioOf = [](const AVCodecParameters *par) {
        AudioSource a;
        a.codec = par->codec_id;
        a.sampleRate = par->sample_rate;
        a.format = AVSampleFormat(par->format);
        a.channels = par->ch_layout.nb_channels;
        a.bitrate = par->bit_rate;
        return a;
    };
    if (audioStream >= 0)
        s.audio = audioOf(input->streams[audioStream]->codecpar);
    s.videoIndex = videoStream;
    s.audioIndex = audioStream;
    s.chapters = int(input->nb_chapters);
    // Every stream the demuxer keeps is listed, the main ones included, so planStream can decide
    // each one.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *in = input->streams[i];
        // What the demuxer keeps for itself, such as the text track that holds MP4 chapters.
        if (in->discard == AVDISCARD_ALL)
            continue;
        StreamSource stream;
        stream.index = int(i);
        stream.type = in->codecpar->codec_type;
        stream.codec = in->codecpar->codec_id;
        stream.cover = (in->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        if (const AVDictionaryEntry *language = av_dict_get(in->metadata, "language", nullptr, 0))
            stream.language = QString::fromUtf8(language->value);
        // Only audio streams carry their sound details, which planFurtherAudio plans with.
        if (stream.type == AVMEDIA_TYPE_AUDIO)
            stream.audio = audioOf(in->codecpar);
        s.streams.push_back(std::move(stream));
    }
    return s;
}

// Checks a format and codec pair before any run; an empty result means no objection or a muxer
// this build lacks, which planning reports itself.
QString codecPairRefusal(int format, int videoCodec, int audioCodec)
{
    const FormatRow &row = at(formats(), format);
    const AVOutputFormat *muxer = av_guess_format(row.muxer, nullptr, nullptr);
    if (!muxer)
        return QString();
    // A codec this build cannot encode is refused when the run plans it.
    const auto refusal = [&](const char *entry, const AVCodec *codec, AVMediaType type) -> QString {
        // A missing encoder or an accepted codec gives no objection here.
        if (!codec || acceptsCodec(muxer, codec->id, type))
            return QString();
        const QString kind = QLatin1String(av_get_media_type_string(type));
        QString text = QStringLiteral("%1 files cannot hold \"%2\" %3. Choose another %3 codec or another format.")
                           .arg(ConvertToExtension(format).toUpper(), QLatin1String(entry), kind);
        if (row.holds)
            text += QLatin1Char(' ') + QLatin1String(row.holds);
        return text;
    };
    // Formats without pictures drop the video, whatever its codec.
    const VideoCodecRow &video = at(videoCodecs(), videoCodec);
    // Video is checked only for formats that hold video and rows that encode.
    if (row.videoCodec != 0 && video.plan == StreamPlan::Encode) {
        const QString text = refusal(video.entry, findEncoder(video), AVMEDIA_TYPE_VIDEO);
        if (!text.isEmpty())
            return text;
    }
    const AudioCodecRow &audio = at(audioCodecs(), audioCodec);
    // Same and Empty sound rows have no encoder of their own to check.
    if (audio.plan != StreamPlan::Encode)
        return QString();
    return refusal(audio.entry, audio.encoder ? avcodec_find_encoder_by_name(audio.encoder) : nullptr, AVMEDIA_TYPE_AUDIO);
}

// The plan comes back either filled or with errorCode and errorText set and its streams emptied.
ConvertPlan planConversion(const SourceStreams &source, const RunSettings &settings)
{
    ConvertPlan plan;
    Planner(source, settings, plan).run();
    return plan;
}
