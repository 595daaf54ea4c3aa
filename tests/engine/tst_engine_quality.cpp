// Runs with a likeness target: the encoder's quality setting is searched on samples, and the
// whole file lands near the target on pictures that are smooth and pictures full of detail;
// the log tells the setting, the search's share and the whole file's SSIM; no sample file
// outlives the run, whether it ended or was cancelled.
#include "EngineTestSupport.h"
#include "platform/engine/QualitySearch.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace enginetest;

namespace {
// The SSIM of a file against its source as the ffmpeg program measures it: a judge apart
// from the code under test.
double programSsim(const QString &converted, const QString &source)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-i", converted, "-i", source, "-lavfi", "ssim", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}
} // namespace

class tst_engine_quality : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_tmp;
    QMap<QString, QString> m_clips;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Samples go to the temporary folder; the runs get one of their own to look into.
        m_tmp = folderIn(m_dir, QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        const QList<std::pair<QString, QString>> clips = {
            {"smooth", "testsrc=size=320x240:rate=25,format=yuv420p"},
            {"detailed", "mandelbrot=size=320x240:rate=25,noise=alls=12:allf=t,format=yuv420p"},
        };
        for (const auto &[name, picture] : clips) {
            const QString path = m_dir.filePath(name + QStringLiteral(".mkv"));
            QVERIFY2(makeClip(path, {"-f", "lavfi", "-i", picture, "-t", "8", "-c:v", "ffv1"}), qPrintable(name));
            m_clips.insert(name, path);
        }
    }

    void landsNearTheTarget_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("codec");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("setting");
        QTest::newRow("smooth, H.264") << "smooth" << int(EnginePresets::FormatMP4) << int(EnginePresets::VideoAVC) << 0.995 << "CRF";
        QTest::newRow("detailed, H.264") << "detailed" << int(EnginePresets::FormatMP4) << int(EnginePresets::VideoAVC) << 0.95 << "CRF";
        QTest::newRow("detailed, VP9") << "detailed" << int(EnginePresets::FormatWebM) << int(EnginePresets::VideoVP9) << 0.97 << "CRF";
    }
    void landsNearTheTarget()
    {
        QFETCH(QString, clip);
        QFETCH(int, format);
        QFETCH(int, codec);
        QFETCH(double, target);
        QFETCH(QString, setting);
        FFmpegVideoEngine engine;
        RunSettings settings;
        const QString out = m_dir.filePath(QStringLiteral("%1-%2.%3").arg(clip).arg(codec).arg(EnginePresets::ConvertToExtension(format)));
        QVERIFY(prepare(engine, settings, m_clips.value(clip), out, format, codec, EnginePresets::AudioEmpty));
        settings.numbers.TargetSSIM = target;
        QStringList notes;
        connect(&engine, &VideoEngine::ConvertNote, this, [&](const QString &text) { notes << text; });
        const RunResult r = runEngine(engine, settings, 300000);
        QVERIFY2(r.finished && r.errorCode == 0, qPrintable(r.errorText));

        const double ssim = programSsim(out, m_clips.value(clip));
        QVERIFY2(std::abs(ssim - target) <= 0.003, qPrintable(QStringLiteral("SSIM %1 for %2; %3").arg(ssim).arg(target).arg(notes.join(" | "))));
        // The log names the chosen setting, then the whole file's likeness as measured here
        // and the search's share of the job.
        QCOMPARE(notes.size(), 2);
        QVERIFY2(notes.at(0).startsWith(QStringLiteral("Quality target SSIM %1: %2 ").arg(target).arg(setting)), qPrintable(notes.at(0)));
        const QRegularExpressionMatch whole =
            QRegularExpression(QStringLiteral("the whole file has SSIM ([0-9.]+); the search took [0-9]+% of the job")).match(notes.at(1));
        QVERIFY2(whole.hasMatch(), qPrintable(notes.at(1)));
        QVERIFY2(std::abs(whole.captured(1).toDouble() - ssim) < 0.001, qPrintable(notes.at(1)));
        QCOMPARE(strayFiles(m_tmp, {}), QStringList());
    }

    // Cancelled while it searches, the run writes nothing and leaves no sample behind.
    void cancelDuringTheSearch()
    {
        FFmpegVideoEngine engine;
        RunSettings settings;
        const QString out = m_dir.filePath(QStringLiteral("cancelled.mp4"));
        QVERIFY(prepare(engine, settings, m_clips.value(QStringLiteral("detailed")), out, EnginePresets::FormatMP4,
                        EnginePresets::VideoAVC, EnginePresets::AudioEmpty));
        settings.numbers.TargetSSIM = 0.95;
        const RunResult r = runEngine(engine, settings, 60000, [&] { QTimer::singleShot(300, &engine, [&] { engine.abort(); }); });
        QVERIFY(r.finished);
        QCOMPARE(r.errorCode, 0);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(strayFiles(m_tmp, {}), QStringList());
    }

    // Out of range values and codecs without a quality setting are named before any run.
    void refusesWhatCannotBeUsed_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<double>("ssim");
        QTest::addColumn<double>("quality");
        QTest::addColumn<QString>("refusal");
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("both unset") << 1 << none << none << QString();
        QTest::newRow("usable") << int(EnginePresets::VideoHEVC) << 0.9 << 51.0 << QString();
        QTest::newRow("likeness 0") << int(EnginePresets::VideoHEVC) << 0.0 << none
                                    << "The SSIM target must lie between 0 and 1, such as 0.985.";
        QTest::newRow("below the scale") << int(EnginePresets::VideoAV1) << none << 0.5
                                         << "The CRF of AV1 is a number from 1 (best) to 63 (smallest).";
        QTest::newRow("copied video") << int(EnginePresets::VideoSame) << none << 20.0
                                      << "A video quality needs a video codec that encodes.";
    }
    void refusesWhatCannotBeUsed()
    {
        QFETCH(int, codec);
        QFETCH(double, ssim);
        QFETCH(double, quality);
        QFETCH(QString, refusal);
        QCOMPARE(qualityRefusal(EnginePresets::FormatMKV, codec, ssim, quality), refusal);
    }
};

QTEST_GUILESS_MAIN(tst_engine_quality)
#include "tst_engine_quality.moc"
