// Runs with a target size: the file lands within 3 % of it on pictures that are easy, hard
// and cut to a range; the log note tells the rate and the passes; the progress runs once
// from start to end over both passes; and no first-pass file outlives its run, whether it
// ended, failed or was cancelled.
#include "EngineTestSupport.h"
#include "platform/engine/ConvertPlan.h"

#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace enginetest;

namespace {

QStringList clipArgs(const QString &picture, int seconds)
{
    return {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(seconds),
            "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "8", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k"};
}

struct Run {
    RunResult result;
    QStringList notes;
    QList<int> percents;
};

Run runWithNotes(FFmpegVideoEngine &engine, const RunSettings &settings, const std::function<void(int)> &onPercent = {})
{
    Run run;
    const auto note = QObject::connect(&engine, &VideoEngine::ConvertNote, [&](const QString &text) { run.notes << text; });
    const auto progress = QObject::connect(&engine, &VideoEngine::ConvertProgress, [&](int percent, int, double) {
        // A note that comes after the progress has started is out of place.
        if (run.notes.isEmpty())
            run.notes << QStringLiteral("(progress before the note)");
        run.percents << percent;
        if (onPercent)
            onPercent(percent);
    });
    run.result = runEngine(engine, settings, 120000);
    QObject::disconnect(note);
    QObject::disconnect(progress);
    return run;
}

} // namespace

class tst_engine_fitsize : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_tmp;
    QMap<QString, QString> m_clips;

    QString folder(const QString &name) { return folderIn(m_dir, name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // First-pass files go to the temporary folder; the runs get one of their own to look into.
        m_tmp = folder(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        const QList<std::tuple<QString, QString, int>> clips = {
            {"calm", "testsrc2=size=320x240:rate=25", 8},
            {"noise", "nullsrc=size=320x240:rate=25,geq=lum='random(1)*255':cb=128:cr=128", 8},
            {"zoom", "mandelbrot=size=320x240:rate=25", 12},
            {"long", "testsrc2=size=640x480:rate=25", 20},
        };
        for (const auto &[name, picture, seconds] : clips) {
            const QString path = m_dir.filePath(name + QStringLiteral(".mkv"));
            QVERIFY2(makeClip(path, clipArgs(picture, seconds)), qPrintable(name));
            m_clips.insert(name, path);
        }
    }

    void landsWithinThreePercent_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("rangeStart");
        QTest::addColumn<int>("rangeLength");
        QTest::addColumn<double>("targetMB");
        QTest::addColumn<QString>("note");
        using namespace EnginePresets;
        const QString twoPasses = QStringLiteral(": video \\d+ kb/s beside audio \\d+ kb/s, two passes$");
        QTest::newRow("calm picture, H.264 in MP4") << "calm" << FormatMP4 << VideoAsDefault << 0 << 0 << 1.0 << twoPasses;
        QTest::newRow("noise, MPEG-4 in AVI") << "noise" << FormatAVI << VideoAsDefault << 0 << 0 << 6.0 << twoPasses;
        QTest::newRow("zoom within a range, VP9 in WebM") << "zoom" << FormatWebM << VideoAsDefault << 3 << 6 << 0.6 << twoPasses;
        QTest::newRow("calm picture, HEVC in MKV") << "calm" << FormatMKV << VideoHEVC << 0 << 0 << 0.8 << twoPasses;
        QTest::newRow("zoom within a range, MPEG-2") << "zoom" << FormatMPEG << VideoAsDefault << 2 << 8 << 1.5 << twoPasses;
        // With no video the target sets the audio rate.
        QTest::newRow("sound only, AAC") << "zoom" << 15 << VideoAsDefault << 0 << 0 << 0.2 << QStringLiteral(": audio \\d+ kb/s$");
    }
    void landsWithinThreePercent()
    {
        QFETCH(QString, clip);
        QFETCH(int, format);
        QFETCH(int, videoCodec);
        QFETCH(int, rangeStart);
        QFETCH(int, rangeLength);
        QFETCH(double, targetMB);
        QFETCH(QString, note);
        const QString destination = folder(QStringLiteral("fit")) + QStringLiteral("/") + QTest::currentDataTag() +
                                    QStringLiteral(".") + EnginePresets::ConvertToExtension(format);
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_clips.value(clip), destination, format, videoCodec));
        settings.run.RangeStart = rangeStart;
        settings.run.RangeLength = rangeLength;
        settings.numbers.TargetSizeMB = targetMB;
        QList<QString> warnings;
        connect(&engine, &VideoEngine::ConvertWarning, this, [&](const QString &text) { warnings << text; });
        const Run run = runWithNotes(engine, settings);
        QVERIFY(run.result.finished);
        QVERIFY2(run.result.errorCode == 0, qPrintable(run.result.errorText));
        // The plan's note; with two passes a second may tell what the audio really took.
        QVERIFY(!run.notes.isEmpty() && run.notes.size() <= 2);
        QVERIFY2(run.notes.first().contains(QRegularExpression(QStringLiteral("^Target size %1 MB").arg(targetMB) + note)),
                 qPrintable(run.notes.first()));

        const double size = double(QFileInfo(destination).size()) / 1048576;
        qInfo().noquote() << QStringLiteral("%1 MB for a target of %2 MB").arg(size, 0, 'f', 4).arg(targetMB);
        QVERIFY2(std::abs(size / targetMB - 1) <= 0.03, qPrintable(QStringLiteral("%1 MB for %2 MB").arg(size).arg(targetMB)));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        if (rangeLength > 0)
            QVERIFY(std::abs(probeFile(destination).duration - rangeLength) < 0.5);
        // One sweep over both passes: never back, through the middle, to the end.
        for (int i = 1; i < run.percents.size(); ++i)
            QVERIFY2(run.percents.at(i) >= run.percents.at(i - 1), qPrintable(QString::number(run.percents.at(i))));
        QVERIFY(run.percents.first() < 50 && run.percents.last() == 100);
        QCOMPARE(strayFiles(m_tmp, {}), QStringList());
        QCOMPARE(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A run killed in its first pass cannot remove its folder; the next run with two passes
    // does, and leaves alone the folders of runs still going and anything else there.
    void killedRunsFirstPassFilesRemoved()
    {
        QProcess gone;
        qint64 gonePid = 0;
        connect(&gone, &QProcess::started, this, [&] { gonePid = gone.processId(); });
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForFinished(10000) && gonePid > 0);
        const QStringList left = {QStringLiteral("tarvelo-pass-%1-aB3xYz").arg(gonePid),
                                  QStringLiteral("tarvelo-pass-%1-Qr5tUv").arg(QCoreApplication::applicationPid()),
                                  QStringLiteral("tarvelo-pass-Kw2mNp")};
        for (const QString &name : left) {
            QVERIFY(QDir(m_tmp).mkpath(name + QStringLiteral("/sub")));
            QFile stats(m_tmp + QLatin1Char('/') + name + QStringLiteral("/stats"));
            QVERIFY(stats.open(QIODevice::WriteOnly) && stats.write("#options", 8) == 8);
        }
        const QString dir = folder(QStringLiteral("killed"));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_clips.value(QStringLiteral("calm")), dir + QStringLiteral("/k.mp4"), EnginePresets::FormatMP4));
        settings.numbers.TargetSizeMB = 1;
        const Run run = runWithNotes(engine, settings);
        QVERIFY2(run.result.errorCode == 0, qPrintable(run.result.errorText));
        QCOMPARE(QDir(m_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left.mid(1));
        for (const QString &name : left.mid(1))
            QVERIFY(QDir(m_tmp + QLatin1Char('/') + name).removeRecursively());
    }

    // A target below what the picture needs is refused: before anything is encoded when the
    // plan shows it, after the first pass when only that shows it (the MPEG-style encoders
    // would otherwise fail their second pass, and FFmpeg 5.1 crashes doing so).
    void tooSmallTargetIsRefused_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("targetMB");
        QTest::addColumn<QString>("reason");
        QTest::newRow("by the plan") << "calm" << int(EnginePresets::FormatMP4) << 0.1 << "320x240 video needs at least 32 kb/s";
        QTest::newRow("by the first pass") << "noise" << int(EnginePresets::FormatAVI) << 3.0 << "mpeg4 needs at least";
    }
    void tooSmallTargetIsRefused()
    {
        QFETCH(QString, clip);
        QFETCH(int, format);
        QFETCH(double, targetMB);
        QFETCH(QString, reason);
        const QString dir = folder(QStringLiteral("small"));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_clips.value(clip), dir + QStringLiteral("/small.") + EnginePresets::ConvertToExtension(format), format));
        settings.numbers.TargetSizeMB = targetMB;
        const Run run = runWithNotes(engine, settings);
        QVERIFY(run.result.finished);
        QCOMPARE(run.result.errorCode, int(ErrorSettings));
        QVERIFY2(run.result.errorText.contains(reason) && run.result.errorText.endsWith(QStringLiteral("Choose a larger target size.")),
                 qPrintable(run.result.errorText));
        QCOMPARE(strayFiles(dir, {}), QStringList());
        QCOMPARE(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Cancelling in either pass ends the run at once, with neither the file nor the
    // first pass's files left.
    void cancelInEitherPass_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("first pass") << 10;
        QTest::newRow("second pass") << 60;
    }
    void cancelInEitherPass()
    {
        QFETCH(int, cancelAt);
        const QString dir = folder(QStringLiteral("cancel"));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_clips.value(QStringLiteral("long")), dir + QStringLiteral("/c.mp4"), EnginePresets::FormatMP4));
        settings.numbers.TargetSizeMB = 4;
        int cancelledAt = -1;
        bool passFilesSeen = false;
        const Run run = runWithNotes(engine, settings, [&](int percent) {
            if (cancelledAt < 0 && percent >= cancelAt) {
                cancelledAt = percent;
                passFilesSeen = !QDir(m_tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
                engine.abort();
            }
        });
        QVERIFY(run.result.finished);
        QVERIFY2(cancelledAt >= cancelAt && cancelledAt < 100, qPrintable(QString::number(cancelledAt)));
        QVERIFY(passFilesSeen);
        QVERIFY(!run.result.events.contains(QLatin1String("error")));
        QVERIFY(engine.writtenFile().isEmpty());
        QCOMPARE(strayFiles(dir, {}), QStringList());
        QCOMPARE(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_engine_fitsize)
#include "tst_engine_fitsize.moc"
