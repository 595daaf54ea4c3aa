/*
 * Converts media files through the FFmpeg libraries. openSource probes a file under a time limit
 * and keeps its input open, and start hands that input to the run when the source path matches.
 * start builds a SegmentedRun, plus a QualitySearch when a likeness target is set, and runs them
 * on m_worker's thread with the search first, so the numbers it settles on reach the run. Each run
 * event is posted through m_worker and emitted only while its serial still equals m_activeRun.
 * finishRun ends a run once, whether reached from the worker or from release, and emits
 * ConvertDone last.
 */
#include "platform/engine/FFmpegVideoEngine.h"

#include "platform/engine/SegmentedRun.h"
#include <QFileInfo>
#include "platform/engine/EnginePresets.h"
#include "platform/engine/QualitySearch.h"
#include "platform/framesrv/ScriptSource.h"
#include "platform/media/MediaProbe.h"

#include <QDebug>
#include <QElapsedTimer>

using namespace EnginePresets;

namespace {
// Probing any one file must end in a bounded time, whatever the file holds.
constexpr double ProbeSeconds = 8.0;

// Fills the file's facts; 0 when the file holds audio or video, which then stays open in
// opened.
int probeSource(const QString &path, SourceInfo &info, QString *reason, MediaProbe::OpenedInput &opened)
{
    info = SourceInfo();
    // The time limit is set only around opening the input.
    opened.interrupt.expireIn(ProbeSeconds);
    const int err = FrameServer::openInput(path, opened.input, opened.interrupt, reason);
    opened.interrupt.expireIn(0);
    if (err < 0)
        return err;
    const av::InputPtr &input = opened.input;
    const int v = MediaProbe::bestVideoStream(input.get());
    const int a = MediaProbe::bestAudioStream(input.get());
    // A file with neither kind of stream counts as a failure, so the caller keeps nothing open for
    // it.
    if (v < 0 && a < 0)
        return AVERROR_STREAM_NOT_FOUND;

    MediaFacts &facts = info.facts;
    if (a >= 0) {
        const AVCodecParameters *par = input->streams[a]->codecpar;
        facts.audio = AudioStreamFacts{QString::fromLatin1(avcodec_get_name(par->codec_id)), par->sample_rate,
                                       par->ch_layout.nb_channels, qMax<int64_t>(0, par->bit_rate)};
    }
    if (v >= 0) {
        const AVStream *st = input->streams[v];
        const AVCodecParameters *par = st->codecpar;
        // The average rate is used unless its numerator is 0, and r_frame_rate then stands in; a
        // rate that is still unknown is stored as 0.0.
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // Many containers only know the total rate; the video takes what the audio leaves.
        const int64_t audioBitrate = facts.audio ? facts.audio->bitRate : 0;
        int64_t videoBitrate = par->bit_rate;
        // Example: a total of 1200000 b/s, 128000 b/s of audio and no video rate gives 1072000.
        // When the total does not exceed the audio, the stream's own value stays, and qMax turns a
        // negative one into 0.
        if (videoBitrate <= 0 && input->bit_rate > audioBitrate)
            videoBitrate = input->bit_rate - audioBitrate;
        facts.video = VideoStreamFacts{QString::fromLatin1(avcodec_get_name(par->codec_id)), par->width, par->height,
                                       rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0, qMax<int64_t>(0, videoBitrate)};
    }
    // Durations are in AV_TIME_BASE units (microseconds): 90000000 gives 90 seconds. An unknown
    // duration leaves the field as it was reset above.
    if (input->duration > 0)
        facts.durationSeconds = double(input->duration) / AV_TIME_BASE;
    return 0;
}
} // namespace

FFmpegVideoEngine::FFmpegVideoEngine(QObject *parent) : VideoEngine(parent) {}

FFmpegVideoEngine::~FFmpegVideoEngine()
{
    stopWorker();
}

void FFmpegVideoEngine::fillPresetNumbers(EngineChoice which, int position, EngineNumbers &numbers) const
{
    switch (which) {
    case EngineChoice::VideoRatePreset: {
        // at() falls back to the first row for a position out of range, so a bad position gives
        // the first preset's numbers instead of failing.
        const VideoRateRow &row = at(videoRates(), position);
        numbers.VideoBitrate = row.bitrate;
        numbers.VideoMinRate = row.minRate;
        numbers.VideoMaxRate = row.maxRate;
        numbers.VideoBufferSize = row.bufferSize;
        numbers.VideoQMin = row.qMin;
        numbers.VideoQMax = row.qMax;
        break;
    }
    case EngineChoice::VideoFPSPreset:
        numbers.VideoFrameRate = at(frameRates(), position).fps;
        break;
    case EngineChoice::AudioRatePreset:
        numbers.AudioBitrate = at(audioRates(), position).kbps;
        break;
    case EngineChoice::AudioSamplePreset:
        numbers.AudioSampleRate = at(samples(), position).hz;
        break;
    default:
        break;
    }
}

int FFmpegVideoEngine::openSource(const QString &path)
{
    // A file probed a moment ago and unchanged since is not probed again: the run that
    // follows reads on from what the probe opened.
    const QFileInfo file(path);
    // A match needs the same path, size and modification time; anything else is probed anew.
    if (m_opened && path == m_openedSource && file.size() == m_openedSize && file.lastModified() == m_openedModified)
        return 0;
    QString reason;
    auto opened = std::make_unique<MediaProbe::OpenedInput>();
    const int err = probeSource(path, m_info, &reason, *opened);
    // The earlier open input is dropped whether or not the new probe succeeds, so a failed probe
    // leaves none behind.
    m_opened.reset();
    if (err < 0) {
        m_openedSource.clear();
        m_info.ErrorText = reason.isEmpty() ? MediaProbe::errorText(err) : reason;
        qInfo().noquote() << "Cannot open" << path << ":" << m_info.ErrorText;
        return 1;
    }
    m_info.ErrorText.clear();
    m_openedSource = path;
    m_opened = std::move(opened);
    m_openedSize = file.size();
    m_openedModified = file.lastModified();
    return 0;
}

void FFmpegVideoEngine::start(const RunSettings &settings)
{
    // Only one run at a time: a second start is logged and ignored, not queued.
    if (m_job) {
        qWarning() << "start while a run is active; ignored";
        return;
    }
    qInfo().noquote().nospace() << "Convert:\n" << settings.describe();

    // Every event carries its run: one that arrives after its run has finished (or was
    // released) is dropped, so none follows ConvertDone or reaches the next run.
    const quint64 serial = ++m_serial;
    // m_serial starts at 0 and is incremented before use, so no run gets 0, which marks "no run".
    m_activeRun = serial;
    // The check happens when the posted call is delivered, not when it is queued, so an event
    // queued just before finishRun cleared m_activeRun is still dropped.
    const auto note = [this, serial](const QString &text) {
        m_worker.post([this, serial, text] {
            if (serial == m_activeRun)
                emit ConvertNote(text);
        });
    };
    m_job = std::make_unique<SegmentedRun>(settings, [this, serial](int percent, int position, double fps) {
        m_worker.post([this, serial, percent, position, fps] {
            if (serial == m_activeRun)
                emit ConvertProgress(percent, position, fps);
        });
    }, note, [this, serial](int index) {
        m_worker.post([this, serial, index] {
            if (serial == m_activeRun)
                emit ConvertSegmentDone(index);
        });
    });
    // The run reads on from the file this engine just opened for the same source.
    std::unique_ptr<MediaProbe::OpenedInput> opened = std::move(m_opened);
    if (opened && settings.run.SourceFile == m_openedSource)
        m_job->takeSource(std::move(opened));
    SegmentedRun *job = m_job.get();
    if (settings.numbers.TargetSSIM > 0)
        m_search = std::make_unique<QualitySearch>(settings);
    QualitySearch *search = m_search.get();
    // A pause made before start carries over to the new run and its search.
    if (m_paused) {
        job->pause();
        if (search)
            search->pause();
    }
    m_worker.start(
        [this, job, search, serial, note](std::stop_token stop) {
            // Stopping the worker cancels both; the search is cancelled first because it runs
            // first.
            const std::stop_callback cancel(stop, [job, search] {
                if (search)
                    search->cancel();
                job->cancel();
            });
            QElapsedTimer clock;
            clock.start();
            qint64 searchMs = 0;
            if (search) {
                // A failed search does not stop the conversion: the run goes on with the search's
                // numbers either way.
                if (search->run())
                    note(search->summary());
                else if (!search->errorText().isEmpty())
                    note(QStringLiteral("Quality target left aside: %1").arg(search->errorText()));
                job->useNumbers(search->settings().numbers);
                searchMs = clock.elapsed();
            }
            job->run();
            // The whole-file report comes only after a run without error, abort or search failure;
            // searchMs keeps the search time apart from the run's.
            if (search && !job->errorCode() && !job->aborted() && search->errorText().isEmpty())
                note(search->wholeFileReport(job->writtenFile(), searchMs, clock));
            m_worker.post([this, serial] { finishRun(serial); });
        },
        [this, serial](const QString &what) { finishRun(serial, what); });
}

// failure: why the run broke off, when it did not come to its own end.
void FFmpegVideoEngine::finishRun(quint64 serial, const QString &failure)
{
    // A run can reach here twice, once from release and once from the call the worker posted; the
    // serial makes the second a no-op.
    if (serial != m_activeRun)
        return; // already finished by release
    // The worker thread has to be done with job and search before they are destroyed.
    m_worker.wait();
    // Moving the job out makes isConverting() false before any signal, while its results stay
    // readable.
    const std::unique_ptr<SegmentedRun> job = std::move(m_job);
    m_search.reset();
    m_activeRun = 0;
    m_writtenFile = failure.isNull() ? job->writtenFile() : QString();
    if (!failure.isNull()) {
        qWarning().noquote() << "Convert broke off:" << failure;
        emit ConvertError(ErrorCodec, QStringLiteral("The conversion broke off: ") + failure);
    } else if (job->errorCode() && !job->aborted()) {
        qInfo().noquote() << "Convert failed:" << job->errorCode() << job->errorText();
        emit ConvertError(job->errorCode(), job->errorText());
    } else {
        qInfo().noquote() << (job->aborted() ? "Convert aborted" : "Convert done:") << m_writtenFile;
        if (!job->warningText().isEmpty())
            emit ConvertWarning(job->warningText());
    }
    // ConvertDone comes after any error or warning for the run.
    emit ConvertDone();
}

// This only requests cancellation; the run still ends through finishRun.
void FFmpegVideoEngine::abort()
{
    if (m_search)
        m_search->cancel();
    if (m_job)
        m_job->cancel();
}

void FFmpegVideoEngine::pause()
{
    // Kept so that a run started later begins paused.
    m_paused = true;
    if (m_search)
        m_search->pause();
    if (m_job)
        m_job->pause();
}

void FFmpegVideoEngine::resume()
{
    m_paused = false;
    if (m_search)
        m_search->resume();
    if (m_job)
        m_job->resume();
}

void FFmpegVideoEngine::stopWorker()
{
    // The stop request fires the stop_callback inside the run, which cancels the search and the
    // job before the wait.
    m_worker.requestStop();
    m_worker.wait();
}

std::optional<LoudnessMeasure> FFmpegVideoEngine::measureLoudness(const RunSettings &settings,
                                                                  const std::atomic<bool> *cancel, QString *error) const
{
    return ::measureLoudness(settings, cancel, error);
}

std::unique_ptr<VideoEngine> FFmpegVideoEngine::makeAnother() const
{
    return std::make_unique<FFmpegVideoEngine>();
}

// An active run is ended now, with its signals emitted before release returns; the kept input is
// dropped too, so the next openSource probes again.
void FFmpegVideoEngine::release()
{
    if (m_job) {
        stopWorker();
        finishRun(m_activeRun);
    }
    m_openedSource.clear();
    m_opened.reset();
}
