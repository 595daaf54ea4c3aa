/*
 * Measures and evens out the loudness of a run's main sound with FFmpeg filters. measureLoudness
 * decodes the source's audio stream and converts it to the channels and rate the conversion plan
 * picks. It then runs the sound through ebur128, whose per-frame metadata yields the integrated
 * loudness, range, true peak and length. loudnessGain turns a measure into one decibel gain (the
 * album's in album mode) and the overshoot above the true-peak limit. addLoudnessFilters,
 * replayGainTags and the optional gained pass of measureLoudness all take their gain from it, so
 * they agree. albumLoudness combines several measures into the shared album gain, loudness and
 * peak.
 */
#include "platform/engine/Loudness.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/framesrv/ScriptSource.h"
#include "platform/media/FilterChain.h"
#include "platform/media/MediaProbe.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

using filteropt::number;

namespace {
// ebur128 reports silence as -70 LUFS, where its absolute gate sits.
constexpr double kSilence = -70;
// ReplayGain 2.0 plays everything as if it were at this loudness.
constexpr double kReplayGainReference = -18;
// Resampling the limiter's sound four times over lets it see the peaks between samples.
constexpr int kOversampling = 4;

// Decibels to an amplitude factor: 0 dB gives 1, -6 dB about 0.501, -1 dB about 0.891.
double linear(double decibels) { return std::pow(10.0, decibels / 20); }

double metadataNumber(const AVFrame *frame, const char *key, double otherwise)
{
    const AVDictionaryEntry *entry = av_dict_get(frame->metadata, key, nullptr, 0);
    // A frame without the key returns the caller's fallback, so a running value stays as it was.
    return entry ? std::strtod(entry->value, nullptr) : otherwise;
}

std::optional<LoudnessMeasure> failed(QString *error, const QString &text)
{
    // The error pointer is optional; with none the reason is simply dropped.
    if (error)
        *error = text;
    return std::nullopt;
}

std::optional<LoudnessMeasure> failedAv(QString *error, const QString &what, int averror)
{
    return failed(error, what + QStringLiteral(": ") + MediaProbe::errorText(averror));
}
}

// Strictly above -70, so a sound measured exactly at the gate counts as silence.
bool LoudnessMeasure::audible() const { return integrated > kSilence; }

LoudnessGain loudnessGain(const LoudnessSettings &settings, const LoudnessMeasure &item)
{
    LoudnessGain result;
    // Album mode applies the album's gain even to a silent item; outside it a silent item keeps 0
    // dB. Example: target -16, integrated -20, true peak -3, limit -1 gives gain 4 and overshoot
    // -3 + 4 + 1 = 2 dB.
    if (settings.album)
        result.gain = settings.album->gain;
    else if (item.audible())
        result.gain = settings.target - item.integrated;
    result.overshoot = item.truePeak + result.gain - settings.truePeakLimit;
    return result;
}

AlbumLoudness albumLoudness(double target, const std::vector<LoudnessMeasure> &items)
{
    AlbumLoudness album;
    // Starting at silence means only audible items can raise the loudest value.
    double loudest = kSilence, energy = 0, seconds = 0;
    for (const LoudnessMeasure &item : items) {
        if (!item.audible())
            continue;
        loudest = std::max(loudest, item.integrated);
        album.truePeak = std::max(album.truePeak, item.truePeak);
        // The items' mean power, each as long as it lasts: the album heard as one piece.
        const double weight = std::max(item.seconds, 1e-3);
        // Summed as power, not decibels: equal-length items at -20 and -10 LUFS average (0.01 +
        // 0.1) / 2 = 0.055, which is about -12.6 LUFS.
        energy += weight * std::pow(10.0, item.integrated / 10);
        seconds += weight;
    }
    // With no audible item, the album keeps gain 0, loudness -70 and peak -70.
    if (seconds > 0) {
        // The gain follows the loudest item, not the mean: target -16 and loudest -12 give -4 dB
        // for every item.
        album.gain = target - loudest;
        album.loudness = 10 * std::log10(energy / seconds);
    }
    return album;
}

std::vector<std::pair<QString, QString>> replayGainTags(const LoudnessSettings &settings, const LoudnessMeasure &item)
{
    std::vector<std::pair<QString, QString>> tags;
    // A silent item gets no tags at all.
    if (!item.audible())
        return tags;
    const double gain = loudnessGain(settings, item).gain;
    // ReplayGain's gain is the reference minus the loudness as written: output at -16 LUFS gives
    // "-2.00 dB".
    const auto gainText = [](double loudness) { return QString::asprintf("%.2f dB", kReplayGainReference - loudness); };
    // The limiter holds what would pass the limit.
    const auto peakText = [&](double truePeak) {
        // The gained peak is capped at the limit before turning linear, so a -1 dBTP limit never
        // writes more than 0.891251.
        return QString::asprintf("%.6f", linear(std::min(truePeak + gain, settings.truePeakLimit)));
    };
    tags.emplace_back(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), gainText(item.integrated + gain));
    tags.emplace_back(QStringLiteral("REPLAYGAIN_TRACK_PEAK"), peakText(item.truePeak));
    if (settings.album) {
        // The album's loudness plus the gain is the album's loudness as written.
        tags.emplace_back(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), gainText(settings.album->loudness + gain));
        tags.emplace_back(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), peakText(settings.album->truePeak));
    }
    return tags;
}

QString addLoudnessFilters(FilterChain &chain, const LoudnessSettings &settings, const LoudnessMeasure &item,
                           int sampleRate)
{
    const LoudnessGain gain = loudnessGain(settings, item);
    // One linear gain keeps the sound's dynamics as they are; only the peaks that would pass
    // the limit meet the limiter.
    chain.add("volume", {{"volume", number(linear(gain.gain))}, {"precision", "double"}});
    // limits() holds once the overshoot exceeds -0.3 dB, so peaks just below the limit also pass
    // through the limiter.
    if (!gain.limits())
        return QString();
    // The threshold sits the headroom below the limit: -1 dBTP becomes -1.3 dB, about 0.861. The
    // floor of 0.0625 keeps a very low limit from going below it.
    const double limit = std::max(linear(settings.truePeakLimit - LoudnessGain::kLimiterHeadroom), 0.0625);
    // The limiter runs at four times the rate (48000 Hz becomes 192000 Hz), and the chain stays at
    // that rate after it.
    chain.add("aresample", {{"sample_rate", number(int64_t(sampleRate) * kOversampling)}})
        .add("alimiter", {{"limit", number(limit)}, {"level", "false"}, {"latency", "true"},
                          {"attack", "5"}, {"release", "50"}});
    // No log line unless the limiter holds peaks down by more than a decibel.
    if (gain.overshoot <= 1)
        return QString();
    // The reported depth adds the headroom back: an overshoot of 2 dB reads "2.3 dB".
    return QStringLiteral("The limiter holds the loudest peaks down by up to %1 dB to keep the true peak at %2 dBTP")
        .arg(gain.overshoot + LoudnessGain::kLimiterHeadroom, 0, 'f', 1)
        .arg(settings.truePeakLimit, 0, 'g', 3);
}

std::optional<LoudnessMeasure> measureLoudness(const RunSettings &settings, const std::atomic<bool> *cancel,
                                               QString *error, const LoudnessMeasure *gainFor)
{
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = cancel;
    av::InputPtr in;
    const QString &path = settings.run.SourceFile;
    int err = FrameServer::openInput(path, in, interrupt);
    if (err < 0)
        return failedAv(error, QStringLiteral("Cannot open the source to measure its loudness"), err);
    const int audioIn = MediaProbe::bestAudioStream(in.get());
    // No audio in the source: no measure and an empty error, meaning there is nothing to measure.
    if (audioIn < 0)
        return failed(error, QString());
    SourceStreams source = SourceStreams::read(in.get(), MediaProbe::bestVideoStream(in.get()), audioIn);
    source.rendered = FrameServer::isScript(path);
    // The plan gives the channels and rate the run will encode, so the measure describes the sound
    // as it will be written.
    const ConvertPlan plan = planConversion(source, settings);
    if (plan.errorCode)
        return failed(error, plan.errorText);
    if (!plan.audio)
        return failed(error, QString());

    AVStream *stream = in->streams[audioIn];
    // Other streams are discarded so the demuxer spends no work on them; the index test in the
    // read loop still filters their packets.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (int(i) != audioIn)
            in->streams[i]->discard = AVDISCARD_ALL;
    av::CodecPtr decoder;
    if ((err = MediaProbe::openDecoder(stream, decoder)) < 0)
        return failedAv(error, QStringLiteral("Cannot decode the source audio"), err);
    AVCodecContext *dec = decoder.get();
    // The range counts from the file's start, as the run counts it.
    const int64_t origin = in->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(in->start_time, AV_TIME_BASE_Q, stream->time_base);
    FilterChain chain;
    chain.add("abuffer", {{"time_base", filteropt::rational(stream->time_base)},
                          {"sample_rate", number(int64_t(dec->sample_rate))},
                          {"sample_fmt", av_get_sample_fmt_name(dec->sample_fmt)},
                          {"channel_layout", av::layoutName(dec->ch_layout)}});
    // Negative values clamp to 0, which means no bound on that side.
    const double start = std::max(0.0, settings.run.RangeStart), length = std::max(0.0, settings.run.RangeLength);
    if (start > 0 || length > 0) {
        FilterChain::Options trim;
        if (start > 0)
            trim.emplace_back("start", number(start));
        if (length > 0)
            trim.emplace_back("end", number(start + length));
        chain.add("atrim", trim);
    }
    // aresample comes before aformat so the rate and layout aformat demands can actually be
    // converted to.
    chain.add("aresample")
        .add("aformat", {{"sample_rates", number(int64_t(plan.audio->sampleRate))},
                         {"channel_layouts", plan.audio->layout.name()}});
    // In the gained pass, the same gain and limiter the run will apply come before the meter, so
    // the meter hears the output.
    if (gainFor)
        addLoudnessFilters(chain, settings.loudness, *gainFor, plan.audio->sampleRate);
    // With peak on, ebur128 reports the true peak; with metadata on, it attaches its lavfi.r128.*
    // values to each frame it passes.
    chain.add("ebur128", {{"peak", "true"}, {"metadata", "true"}})
        .add("abuffersink");
    if ((err = chain.configure()) < 0)
        return failedAv(error, QStringLiteral("Cannot build the loudness filters"), err);
    const av::GraphPtr graph = chain.takeGraph();

    LoudnessMeasure measure;
    av::PacketPtr packet(av_packet_alloc());
    av::FramePtr frame(av_frame_alloc()), out(av_frame_alloc());
    if (!packet || !frame || !out)
        return failedAv(error, QStringLiteral("Cannot measure the loudness"), AVERROR(ENOMEM));
    // Drains every ready frame. The loudness and range are running values, so the last frame's
    // win; the true peak arrives linear and is kept as the highest in dBTP. The length adds up
    // samples at the output rate, so it reflects the trim.
    const auto pull = [&]() {
        int e;
        while ((e = av_buffersink_get_frame(chain.sink(), out.get())) >= 0) {
            measure.integrated = metadataNumber(out.get(), "lavfi.r128.I", measure.integrated);
            measure.range = metadataNumber(out.get(), "lavfi.r128.LRA", measure.range);
            const double peak = metadataNumber(out.get(), "lavfi.r128.true_peak", 0);
            if (peak > 0)
                measure.truePeak = std::max(measure.truePeak, 20 * std::log10(peak));
            if (out->sample_rate > 0)
                measure.seconds += double(out->nb_samples) / out->sample_rate;
            av_frame_unref(out.get());
        }
        // EAGAIN (needs more input) and EOF (graph finished) both end the draining without error.
        return e == AVERROR(EAGAIN) || e == AVERROR_EOF ? 0 : e;
    };
    const auto decode = [&](const AVPacket *given) {
        int e = avcodec_send_packet(dec, given);
        // Invalid data is passed over, so a damaged packet does not stop the measuring.
        if (e < 0 && e != AVERROR_EOF && e != AVERROR_INVALIDDATA)
            return e;
        while ((e = avcodec_receive_frame(dec, frame.get())) >= 0) {
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                frame->pts = frame->best_effort_timestamp - origin;
            if ((e = av_buffersrc_add_frame(chain.source(), frame.get())) < 0 || (e = pull()) < 0)
                return e;
        }
        return e == AVERROR(EAGAIN) || e == AVERROR_EOF ? 0 : e;
    };
    while ((err = av_read_frame(in.get(), packet.get())) >= 0) {
        // Cancelling is checked once per packet read.
        if (cancel && cancel->load())
            return failed(error, QStringLiteral("Cancelled"));
        if (packet->stream_index == audioIn)
            err = decode(packet.get());
        av_packet_unref(packet.get());
        if (err < 0)
            return failedAv(error, QStringLiteral("Cannot measure the loudness"), err);
    }
    // Only the end of the file ends reading normally; any other code is a read failure.
    if (err != AVERROR_EOF)
        return failedAv(error, QStringLiteral("Cannot read the source to measure its loudness"), err);
    // The order is: flush the decoder, then close the filter source so ebur128 completes its
    // totals, then drain the last frames.
    if ((err = decode(nullptr)) < 0 || (err = av_buffersrc_add_frame(chain.source(), nullptr)) < 0 || (err = pull()) < 0)
        return failedAv(error, QStringLiteral("Cannot measure the loudness"), err);
    return measure;
}

QString describeLoudness(const LoudnessSettings &settings)
{
    // Default number formatting prints -16 as "-16"; the album gain is signed with two decimals,
    // for example "+3.50 dB".
    QString text = QStringLiteral("%1 LUFS, true peak %2 dBTP").arg(settings.target).arg(settings.truePeakLimit);
    if (settings.album)
        text += QString::asprintf(", album gain %+.2f dB", settings.album->gain);
    return text;
}
