#include "platform/engine/SegmentedRun.h"
#include "platform/engine/EnginePresets.h"
#include "platform/engine/OutputCheck.h"
#include "platform/engine/PacketJoin.h"
#include "platform/framesrv/ScriptSource.h"
#include "support/OutputFile.h"
#include "support/TextHelpers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr double SegmentTarget = 10.0; // seconds of source a segment covers, near enough
constexpr double LeastSegmented = 30.0; // a shorter run is made whole

// The containers whose files are joined by their packets as they come: a segment's
// picture carries everything its decoder needs, and the joined file's index is written
// at its end.
bool joinsByPackets(const AVOutputFormat *muxer)
{
    for (const char *name : {"mp4", "mov", "matroska", "webm", "avi"})
        if (std::strcmp(muxer->name, name) == 0)
            return true;
    return false;
}
// Whether two segment files' pictures can follow each other by their packets.
bool segmentsJoinable(const QString &first, const QString &other)
{
    MediaProbe::Interrupt interrupt;
    interrupt.expireIn(15.0);
    av::InputPtr a, b;
    if (MediaProbe::openInput(first, a, interrupt) < 0 || MediaProbe::openInput(other, b, interrupt) < 0 || a->nb_streams < 1 ||
        b->nb_streams < 1)
        return false;
    return streamsJoinable(a->streams[0], b->streams[0]);
}
} // namespace

struct SegmentedRun::Layout {
    ConvertPlan plan;
    QString extension;
    int count = 0;
    double start = 0, length = 0, total = 0; // the run's range in the source, seconds
    double segment = 0;                      // the seconds of every segment but the last
    double halfFrame = 0;
    bool rest = false; // streams besides the main picture, made whole in a file of their own
};

SegmentedRun::SegmentedRun(RunSettings settings, ProgressFn progress, NoteFn note, SegmentFn segmentDone)
    : m_set(std::move(settings)), m_progress(std::move(progress)), m_note(std::move(note)), m_segmentDone(std::move(segmentDone))
{
}

SegmentedRun::~SegmentedRun() = default;

double SegmentedRun::segmentSeconds(AVRational frameRate)
{
    if (frameRate.num <= 0 || frameRate.den <= 0)
        return 0;
    const double frames = std::max(1.0, std::round(SegmentTarget * av_q2d(frameRate)));
    return frames / av_q2d(frameRate);
}

int SegmentedRun::segmentCount(double seconds, AVRational frameRate)
{
    const double segment = segmentSeconds(frameRate);
    if (seconds < LeastSegmented || segment <= 0)
        return 0;
    // The last segment takes what the others leave: between one and two segments' worth.
    return int(std::floor(seconds / segment));
}

void SegmentedRun::cancel()
{
    m_userCancel = true;
    m_stop = true;
    std::lock_guard lock(m_currentMutex);
    if (m_current)
        m_current->cancel();
}

void SegmentedRun::pause()
{
    m_paused = true;
    std::lock_guard lock(m_currentMutex);
    if (m_current)
        m_current->pause();
}

void SegmentedRun::resume()
{
    m_paused = false;
    std::lock_guard lock(m_currentMutex);
    if (m_current)
        m_current->resume();
}

bool SegmentedRun::fail(int code, const QString &text)
{
    if (!m_errorCode && !m_userCancel) {
        m_errorCode = code;
        m_errorText = text;
    }
    m_stop = true;
    return false;
}

void SegmentedRun::run()
{
    if (const std::optional<Layout> segmented = layout()) {
        m_given.reset(); // every segment opens the source at its own place
        runSegments(*segmented);
    } else {
        runWhole();
    }
}

void SegmentedRun::runWhole()
{
    ConversionRun run(m_set, m_progress, m_note);
    run.takeSource(std::move(m_given));
    {
        std::lock_guard lock(m_currentMutex);
        if (m_stop)
            return;
        m_current = &run;
        if (m_paused)
            run.pause();
    }
    run.run();
    {
        std::lock_guard lock(m_currentMutex);
        m_current = nullptr;
    }
    m_errorCode = run.aborted() ? 0 : run.errorCode();
    m_errorText = run.errorText();
    m_written = run.writtenFile();
    m_warningText = run.warningText();
}

// Whether the run is cut into segments, and how. Stream copies need no encoding to save;
// two passes and target sizes plan the rate over the whole file; a size limit ends the
// file where it is reached. Those, short runs and effects scripts are made whole.
std::optional<SegmentedRun::Layout> SegmentedRun::layout()
{
    const EngineRunData &run = m_set.run;
    if (run.SegmentFolder.isEmpty() || run.RangeSizeMB > 0 || m_set.numbers.TargetSizeMB > 0 || FrameServer::isScript(run.SourceFile))
        return std::nullopt;
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = &m_stop;
    av::InputPtr own;
    AVFormatContext *in = m_given && m_given->input ? m_given->input.get() : nullptr;
    if (!in) {
        interrupt.expireIn(15.0);
        if (MediaProbe::openInput(run.SourceFile, own, interrupt) < 0)
            return std::nullopt; // the whole run tells why
        in = own.get();
    }
    Layout layout;
    const double duration = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
    layout.start = std::max(0.0, run.RangeStart);
    layout.length = std::max(0.0, run.RangeLength);
    layout.total = std::max(0.0, duration - layout.start);
    if (layout.length > 0 && layout.length < layout.total)
        layout.total = layout.length;
    const int videoIn = MediaProbe::bestVideoStream(in);
    SourceStreams source = SourceStreams::read(in, videoIn, MediaProbe::bestAudioStream(in));
    source.seconds = layout.total;
    layout.plan = planConversion(source, m_set);
    const ConvertPlan &plan = layout.plan;
    if (plan.errorCode || !plan.video || plan.video->copy || plan.video->twoPass != EnginePresets::TwoPass::None ||
        plan.targetBytes > 0 || !joinsByPackets(plan.muxer))
        return std::nullopt;
    layout.count = segmentCount(layout.total, plan.video->frameRate);
    if (layout.count < 2)
        return std::nullopt;
    layout.segment = segmentSeconds(plan.video->frameRate);
    layout.halfFrame = 0.5 / av_q2d(plan.video->frameRate);
    layout.extension = EnginePresets::ConvertToExtension(m_set.choice(EngineChoice::OutputFormat));
    layout.rest = std::any_of(plan.streams.begin(), plan.streams.end(), [videoIn](const StreamChoice &choice) {
        return choice.action != StreamAction::Drop && choice.index != videoIn;
    });
    return layout;
}

bool SegmentedRun::runPart(RunSettings settings, ConversionRun::Part part, const std::function<void(int, int, double)> &progress,
                           const NoteFn &note)
{
    ConversionRun run(std::move(settings), progress, note);
    run.setPart(part);
    {
        std::lock_guard lock(m_currentMutex);
        if (m_stop)
            return false;
        m_current = &run;
        if (m_paused)
            run.pause();
    }
    run.run();
    {
        std::lock_guard lock(m_currentMutex);
        m_current = nullptr;
    }
    if (m_stop || run.aborted())
        return false;
    if (run.errorCode())
        return fail(run.errorCode(), run.errorText());
    m_partWarning = run.warningText();
    return true;
}

void SegmentedRun::runSegments(const Layout &layout)
{
    const EngineRunData &run = m_set.run;
    if (QFileInfo::exists(run.DestinationFile) && !run.OverwriteOutput) {
        fail(ErrorDestination, QStringLiteral("The file %1 already exists.").arg(run.DestinationFile));
        return;
    }
    const QDir folder(run.SegmentFolder);
    if (!QDir().mkpath(folder.path())) {
        fail(ErrorOutput, QStringLiteral("Cannot make the folder %1").arg(folder.path()));
        return;
    }
    OutputFile::removeStale(folder.path());
    // The destination's temporary file is there from the start, as for a run made whole:
    // it shows the run in work beside the destination and goes however the run ends.
    OutputFile file(run.DestinationFile, run.ReplaceableFile);
    QString error;
    if (const int e = file.create(error)) {
        fail(writeErrorName(e).isEmpty() ? ErrorOutput : ErrorWrite, error);
        return;
    }
    const auto partSettings = [this](const QString &file) {
        RunSettings settings = m_set;
        settings.run.DestinationFile = file;
        settings.run.OverwriteOutput = true;
        settings.run.ReplaceableFile = FileIdentity();
        QFile::remove(file); // what an earlier run left of a part that is made again
        return settings;
    };
    const QString restFile = folder.filePath(QStringLiteral("rest.") + layout.extension);
    std::vector<QString> segmentFiles;
    for (int k = 0; k < layout.count; ++k)
        segmentFiles.push_back(folder.filePath(QStringLiteral("segment-%1.").arg(k + 1, 4, 10, QLatin1Char('0')) + layout.extension));

    // The sound first: it only reads the source, and its notes belong before the work. It
    // is reported after the picture's segments, as one more.
    const int restIndex = layout.count;
    if (layout.rest && m_set.run.SegmentsDone.contains(restIndex) && QFileInfo::exists(restFile)) {
        for (const QString &loss : layout.plan.leftOut) {
            if (m_note)
                m_note(loss);
            m_warningText += (m_warningText.isEmpty() ? QString() : QStringLiteral("; ")) + loss;
        }
    } else if (layout.rest) {
        qInfo().noquote() << QStringLiteral("The streams besides the picture: %1 s whole").arg(layout.total);
        if (!runPart(partSettings(restFile), ConversionRun::Part::AllButMainVideo, {}, m_note))
            return;
        m_warningText = m_partWarning;
        if (m_segmentDone)
            m_segmentDone(restIndex);
    }

    const auto encodeSegment = [&](int k) {
        const double from = k * layout.segment - (k > 0 ? layout.halfFrame : 0);
        const bool last = k == layout.count - 1;
        RunSettings settings = partSettings(segmentFiles[size_t(k)]);
        // Cut half a frame before each segment's first frame, so that no frame time falls
        // on a cut; every segment but the last covers a whole number of frames.
        settings.run.RangeStart = layout.start + from;
        settings.run.RangeLength = !last ? (k + 1) * layout.segment - layout.halfFrame - from
                                   : layout.length > 0 ? layout.length - from
                                                       : 0;
        const double partSeconds = last ? layout.total - from : (k + 1) * layout.segment - layout.halfFrame - from;
        const auto progress = [this, &layout, from, partSeconds](int percent, int, double fps) {
            m_lastFps = fps;
            if (!m_progress)
                return;
            const double done = std::max(0.0, from) + partSeconds * percent / 100.0;
            m_progress(std::clamp(int(std::lround(100.0 * done / layout.total)), 1, 99), int(layout.start + done), fps);
        };
        qInfo().noquote() << QStringLiteral("Segment %1 of %2: %3 s from %4 s").arg(k + 1).arg(layout.count).arg(partSeconds).arg(settings.run.RangeStart);
        if (!runPart(settings, ConversionRun::Part::MainVideo, progress, {}))
            return false;
        // Without other streams the last segment tells whether the source ended early.
        if (last && !layout.rest)
            m_warningText = m_partWarning;
        if (m_segmentDone)
            m_segmentDone(k);
        return true;
    };
    int kept = 0;
    for (int k = 0; k < layout.count; ++k) {
        if (m_set.run.SegmentsDone.contains(k) && QFileInfo::exists(segmentFiles[size_t(k)])) {
            ++kept;
            continue;
        }
        if (kept > 0 && m_note)
            m_note(QStringLiteral("%1 of %2 segments were finished before; going on from segment %3").arg(kept).arg(layout.count).arg(k + 1));
        kept = 0;
        if (!encodeSegment(k))
            return;
    }
    // A segment kept from an earlier run whose encoder wrote other headers (another
    // version of it, say) cannot follow the others: it is made again.
    for (int k = 1; k < layout.count; ++k) {
        if (segmentsJoinable(segmentFiles[0], segmentFiles[size_t(k)]))
            continue;
        qInfo().noquote() << QStringLiteral("Segment %1 of %2 differs from the first; it is made again").arg(k + 1).arg(layout.count);
        if (!encodeSegment(k))
            return;
        if (!segmentsJoinable(segmentFiles[0], segmentFiles[size_t(k)])) {
            fail(ErrorCodec, QStringLiteral("The segments of %1 cannot be joined: the encoder wrote different headers").arg(run.DestinationFile));
            return;
        }
    }

    // The segments' pictures one after another, beside the rest as it was made.
    std::vector<PacketJoinPiece> pieces;
    for (const QString &file : segmentFiles)
        pieces.push_back(PacketJoinPiece{file, 0, {0}});
    size_t tagsFrom = 0;
    if (layout.rest) {
        av::InputPtr rest;
        MediaProbe::Interrupt interrupt;
        interrupt.cancel = &m_stop;
        if (const int err = MediaProbe::openInput(restFile, rest, interrupt); err < 0) {
            fail(ErrorOutput, QStringLiteral("Cannot open %1: %2").arg(restFile, MediaProbe::errorText(err)));
            return;
        }
        PacketJoinPiece piece{restFile, 1, {}};
        for (unsigned i = 0; i < rest->nb_streams; ++i)
            piece.streamMap.push_back(int(i) + 1);
        tagsFrom = pieces.size();
        pieces.push_back(piece);
    }
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = &m_stop;
    const PacketJoinResult joined = joinPackets(pieces, layout.plan.muxer, file.path(), tagsFrom, interrupt);
    if (m_stop)
        return;
    if (!joined.error.isEmpty()) {
        fail(ErrorOutput, joined.error);
        return;
    }
    ExpectedOutput expected;
    expected.muxer = layout.plan.muxer->name;
    expected.video = ExpectedStream{layout.plan.video->codec->id};
    if (layout.plan.audio) {
        av::InputPtr rest;
        if (MediaProbe::openInput(restFile, rest, interrupt) >= 0) {
            const int audio = MediaProbe::bestAudioStream(rest.get());
            if (audio >= 0) {
                const AVCodecParameters *par = rest->streams[audio]->codecpar;
                expected.audio = ExpectedStream{par->codec_id, par->sample_rate, par->ch_layout.nb_channels};
            }
        }
    }
    expected.seconds = joined.seconds;
    if (error = checkOutput(file.path(), expected, interrupt); !error.isEmpty()) {
        fail(ErrorVerify, error);
        return;
    }
    if (const int e = file.commit(error)) {
        fail(writeErrorName(e).isEmpty() ? ErrorOutput : ErrorWrite, error);
        return;
    }
    m_written = file.destination();
    for (const QString &segment : segmentFiles)
        QFile::remove(segment);
    QFile::remove(restFile);
    if (m_progress)
        m_progress(100, int(layout.start + layout.total), m_lastFps);
}
