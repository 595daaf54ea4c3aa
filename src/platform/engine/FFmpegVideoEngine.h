#pragma once
#include "platform/engine/VideoEngine.h"
#include "platform/media/MediaProbe.h"
#include "support/Worker.h"

#include <memory>
#include <QDateTime>

class SegmentedRun;
class QualitySearch;

// The converter engine over the FFmpeg libraries. A run works on threads of its own;
// its events arrive as signals on the thread that owns this object.
class FFmpegVideoEngine : public VideoEngine {
    Q_OBJECT
public:
    explicit FFmpegVideoEngine(QObject *parent = nullptr);
    ~FFmpegVideoEngine() override;

    int openSource(const QString &path) override;
    void fillPresetNumbers(EngineChoice which, int position, EngineNumbers &numbers) const override;
    void start(const RunSettings &settings) override;
    void abort() override;
    void pause() override;
    void resume() override;
    void release() override;
    std::optional<LoudnessMeasure> measureLoudness(const RunSettings &settings, const std::atomic<bool> *cancel,
                                                   QString *error) const override;
    std::unique_ptr<VideoEngine> makeAnother() const override;

    bool isConverting() const { return m_job != nullptr; }

private:
    void finishRun(quint64 serial, const QString &failure = {});
    void stopWorker();

    std::unique_ptr<SegmentedRun> m_job;
    std::unique_ptr<QualitySearch> m_search; // before m_job when the run has a likeness target
    quint64 m_serial = 0;    // the last run started
    quint64 m_activeRun = 0; // the run whose events are delivered; 0 = none
    bool m_paused = false;
    QString m_openedSource;
    std::unique_ptr<MediaProbe::OpenedInput> m_opened; // m_openedSource, until a run takes it
    QDateTime m_openedModified;                        // the file as it was probed
    qint64 m_openedSize = -1;
    Worker m_worker{this}; // last: it stops the run before the run goes
};
