#pragma once
// A likeness target (SSIM) turned into the encoder's quality setting: a few short samples
// spread over the item are converted at trial settings and compared with their source, and
// the setting is interpolated between the trials, so the whole item is encoded only once.
#include "platform/engine/EnginePresets.h"
#include "platform/engine/RunSettings.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <QElapsedTimer>
#include <QString>
#include <vector>

class ConversionRun;

// The mean SSIM (all planes, as libavfilter's ssim filter weighs them) of a converted file
// against a stretch of its source, the source scaled to the converted picture as a run scales
// it. start and length in seconds of the source (length 0: to its end); pairs of pictures are
// matched by their times from the first of each.
struct SsimMeasure {
    double ssim = 0;
    int64_t frames = 0;
    QString errorText; // why nothing was measured; empty when frames > 0
};
SsimMeasure measureSsim(const QString &source, double start, double length, const QString &converted,
                        const std::atomic<bool> *cancel = nullptr);

// SSIM as decibels, -10 log10(1 - ssim): nearly straight against a rate factor or the
// logarithm of a bit rate, so interpolating on it lands near the target.
double ssimDecibels(double ssim);

// Why a likeness target or a quality setting cannot be used with this format and video
// codec (1-based list positions, as chosen), or empty. Unset values are given as NaN.
QString qualityRefusal(int format, int videoCodec, double targetSsim, double quality);

class QualitySearch {
public:
    struct Probe {
        double setting = 0; // on the codec's scale, or kb/s for a codec without one
        double ssim = 0;
    };

    explicit QualitySearch(RunSettings settings);
    ~QualitySearch();
    QualitySearch(const QualitySearch &) = delete;
    QualitySearch &operator=(const QualitySearch &) = delete;

    // Blocks. True: the settings to convert the whole item with are in settings(); false: the
    // search was cancelled, or could not run (errorText says why; settings() then hold the
    // codec's usual setting).
    bool run();
    void cancel(); // from any thread
    void pause();  // from any thread: the trial in work holds, and so does the next
    void resume();

    const RunSettings &settings() const { return m_set; }
    const QString &errorText() const { return m_errorText; }
    const std::vector<Probe> &probes() const { return m_probes; }
    // The chosen setting and how it was found, for the job's log.
    QString summary() const;
    // After the whole run: the SSIM of the written file against the source, and the search's
    // share of the job, for the job's log. clock started with the job.
    QString wholeFileReport(const QString &writtenFile, qint64 searchMs, const QElapsedTimer &clock);

private:
    bool planSamples();
    std::optional<double> trial(double setting);
    void apply(RunSettings &settings, double setting) const;

    RunSettings m_set;
    EnginePresets::QualityScale m_scale; // none: the search moves the bit rate
    double m_startSetting = 0;
    std::vector<double> m_sampleStarts;
    double m_sampleLength = 0;
    std::vector<Probe> m_probes;
    double m_target = 0;
    double m_chosen = 0;
    QString m_errorText;
    std::atomic<bool> m_stop{false};
    std::mutex m_activeMutex;
    ConversionRun *m_active = nullptr;
    bool m_paused = false; // under m_activeMutex
    int m_serial = 0;
};
