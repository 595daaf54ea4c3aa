#pragma once
#include <QString>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

struct RunSettings;
class FilterChain;

// What an EBU R128 measurement found in a sound, as the run will encode it (after its
// channel and rate changes).
struct LoudnessMeasure {
    double integrated = -70; // LUFS; -70 and below: silence, nothing to even out
    double truePeak = -70;   // dBTP
    double range = 0;        // LU
    double seconds = 0;      // how much sound was measured
    bool audible() const;
};

// A job's one gain for all its items (album mode), from all of them measured first.
struct AlbumLoudness {
    double gain = 0;      // dB, the same for every item
    double loudness = -70; // LUFS, all items together, before the gain
    double truePeak = -70; // dBTP, the highest of all items, before the gain
};

// Evening out the loudness of a run's main sound.
struct LoudnessSettings {
    double target = 0;         // LUFS; 0 = off
    double truePeakLimit = -1; // dBTP
    // The item as its job already measured it; none: the run measures it first.
    std::optional<LoudnessMeasure> measured;
    // Album mode: the job's gain and what it was made from; none: the item's own gain.
    std::optional<AlbumLoudness> album;
    bool on() const { return target < 0; }
};

// The one linear gain of an item and what it asks of the limiter.
struct LoudnessGain {
    double gain = 0;      // dB
    double overshoot = 0; // dB the gained true peak would pass the limit by; <= 0 needs no limiter
    bool limits() const { return overshoot > -kLimiterHeadroom; }
    // Resampling and encoding move peaks a little; a peak this close to the limit is held.
    static constexpr double kLimiterHeadroom = 0.3;
};

// The gain that brings the item to the target (or the album's gain), and how far the
// limiter then has to hold the peaks down.
LoudnessGain loudnessGain(const LoudnessSettings &settings, const LoudnessMeasure &item);

// Album mode: one gain for all items, chosen so that the loudest meets the target and the
// others keep their distance to it. Items too quiet to measure do not count.
AlbumLoudness albumLoudness(double target, const std::vector<LoudnessMeasure> &items);

// The ReplayGain 2.0 tags (reference -18 LUFS) of the output as written: the track's, and
// the album's in album mode. Keys in capitals, values as players expect them
// ("-4.00 dB", "0.891251").
std::vector<std::pair<QString, QString>> replayGainTags(const LoudnessSettings &settings, const LoudnessMeasure &item);

// Adds the gain and, when the peaks need it, a true-peak limiter to a sound chain at
// sampleRate. Returns the log's line when the limiter has to hold the peaks down by more
// than a decibel, else empty.
QString addLoudnessFilters(FilterChain &chain, const LoudnessSettings &settings, const LoudnessMeasure &item,
                           int sampleRate);

// Measures the main sound of a run's source within its range, converted to the channels and
// rate the run plans: the first of the two passes. cancel stops it early. No measure with
// an empty error: there is no sound to measure (none in the source, or none in the output);
// with an error, the measuring failed, for that reason.
// With gainFor, the sound is measured as the run would give it out: with the gain and the
// limiter that measure asks for.
std::optional<LoudnessMeasure> measureLoudness(const RunSettings &settings, const std::atomic<bool> *cancel,
                                               QString *error, const LoudnessMeasure *gainFor = nullptr);

// The loudness asked for, for the log: "-16 LUFS, true peak -1 dBTP" and the album's gain.
QString describeLoudness(const LoudnessSettings &settings);
