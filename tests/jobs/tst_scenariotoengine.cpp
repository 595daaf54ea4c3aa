#include "FakeEngine.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include <QtTest>
#include <limits>

Q_DECLARE_METATYPE(Scenario)

namespace {
// In the order the columns of the table below give them.
QList<double> numbersOf(const EngineNumbers &n)
{
    return {double(n.VideoBitrate),   double(n.VideoMinRate), double(n.VideoMaxRate), double(n.VideoBufferSize),
            double(n.VideoQMin),      double(n.VideoQMax),    n.VideoFrameRate,       double(n.AudioBitrate),
            double(n.AudioSampleRate), double(n.AudioChannels), n.TargetSizeMB};
}
}

// How a scenario and a job's target make the settings of a run.
class TestScenarioToEngine : public QObject {
    Q_OBJECT
private slots:
    // Scenario values in, a run's choices and numbers out, with the engine's own presets:
    // the list choices first, each preset filling the numbers it stands for, then the
    // numbers the scenario sets over them.
    void scenarioMakesChoicesAndNumbers_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QList<int>>("choices");
        // video bitrate, min, max, buffer, qmin, qmax, frame rate, audio bitrate, sample
        // rate, channels, target size
        QTest::addColumn<QList<double>>("numbers");
        const QList<int> asDefault{1, 1, 1, 1, 1, 1, 1, 1, 1};
        const QList<double> unset{-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0};

        QTest::newRow("as default") << Scenario() << asDefault << unset;

        Scenario lists;
        lists.ConvertTo = "MP4 - MPEG4 Container";
        lists.VideoCodec = "MPEG-2 (DVD)";
        lists.VideoResolution = "640x480 - FullScreen (PC)";
        lists.VideoAspect = "16:9";
        lists.AudioCodec = "MP3 (LAME)";
        lists.AudioChannels = "Stereo";
        QTest::newRow("list entries by position") << lists << QList<int>{7, 7, 16, 1, 8, 1, 8, 1, 1}
                                                  << QList<double>{-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 0};

        Scenario presets;
        presets.VideoRate = "Avg/Max 700/1400 kbps (VCD Compliant)";
        presets.VideoFPS = "29.97 fps (NTSC TV)";
        presets.AudioRate = "288  kbps";
        const QList<int> presetChoices{1, 1, 1, 12, 1, 9, 1, 8, 1};
        QTest::newRow("presets fill their numbers")
            << presets << presetChoices << QList<double>{700, -1, 1400, 1835, -1, -1, 30000.0 / 1001, 288, -1, 0, 0};

        Scenario typed = presets;
        typed.VideoMaxRate = "2000";
        typed.VideoQMax = "31";
        typed.VideoFPSx = "12.5";
        typed.AudioBitrate = "96";
        typed.txtAudioSample = "22050";
        typed.TargetSizeMB = "700";
        QTest::newRow("numbers set override the presets")
            << typed << presetChoices << QList<double>{700, -1, 2000, 1835, -1, 31, 12.5, 96, 22050, 0, 700};

        // The editor turns the sample list into the typed rate; a run takes the rate alone.
        Scenario sample;
        sample.AudioSample = "48 KHz (DVD)";
        QTest::newRow("sample list is the editor's") << sample << asDefault << unset;

        Scenario unknown;
        unknown.ConvertTo = "XYZ - Unknown Format";
        unknown.VideoRate = "9000 kbps";
        QTest::newRow("unknown entries take the first") << unknown << asDefault << unset;
    }
    void scenarioMakesChoicesAndNumbers()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QList<int>, choices);
        QFETCH(QList<double>, numbers);
        FFmpegVideoEngine presets;
        const RunSettings settings = runSettingsFor(scenario, RunTarget(), presets);
        QCOMPARE(QList<int>(std::begin(settings.choices), std::end(settings.choices)), choices);
        QCOMPARE(numbersOf(settings.numbers), numbers);
    }

    // The target's source, range, destination, replaceable file and threads reach the run as
    // they are; the item's tag texts are expanded for its row and the scenario's format.
    void targetMakesTheRunData()
    {
        Scenario s;
        s.ConvertTo = "MKV - Matroska Multimedia Container";
        RunTarget target;
        target.source = "/media/Trip.mp4";
        target.range = {5, 7, 3};
        target.destination = "/out/3.mkv";
        target.replaceable = FileIdentity{2049, 77};
        target.item.ItemName = "Trip.mp4";
        target.item.TagTitle = "Part [123] of [file_name]";
        target.item.TagAuth = "[source_extension] to [convert_extension]";
        target.item.TagComment = "as typed";
        // The job chose the range: the item's own is not the run's.
        target.item.RangeAll = "0";
        target.item.RangeStart = "40";
        target.row = 3;
        target.codecThreads = 2;
        FakeEngine engine;
        const EngineRunData run = runSettingsFor(s, target, engine).run;
        QCOMPARE(run.SourceFile, target.source);
        QCOMPARE((QList<double>{run.RangeStart, run.RangeLength, double(run.RangeSizeMB)}), (QList<double>{5, 7, 3}));
        QCOMPARE(run.DestinationFile, target.destination);
        QVERIFY(run.OverwriteOutput);
        QVERIFY(run.ReplaceableFile == target.replaceable);
        QCOMPARE(run.MetaTitle, QString("Part 3 of Trip"));
        QCOMPARE(run.MetaAuthor, QString("mp4 to MKV"));
        QCOMPARE(run.MetaComment, QString("as typed"));
        QCOMPARE(run.CodecThreads, 2);
    }

    // The streams the item leaves out name the item's own file: a run of it carries them,
    // a run of another file made from it (a join's) does not.
    void itemStreamChoiceReachesRunsOfItsFile()
    {
        RunTarget target;
        target.item.Source = "/media/Trip.mkv";
        target.item.UnchosenStreams = "2,4";
        FakeEngine engine;
        target.source = target.item.Source;
        QCOMPARE(runSettingsFor(Scenario(), target, engine).run.UnchosenStreams, QString("2,4"));
        target.source = "/work/joined.mkv";
        QCOMPARE(runSettingsFor(Scenario(), target, engine).run.UnchosenStreams, QString());
    }

    // Hand-edited numbers beyond what the engine holds are clamped to the nearest one it
    // does; "-1", texts that are no number and "nan" leave the preset's value alone.
    void numbersAreClampedOnRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("whole");
        QTest::addColumn<double>("fps");
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        QTest::newRow("plain") << "450" << 450 << 450.0;
        QTest::newRow("exponent") << "2.5e3" << 2500 << 2500.0;
        QTest::newRow("huge") << "1e308" << kMax << 1e308;
        QTest::newRow("huge negative") << "-1e308" << kMin << -1e308;
        QTest::newRow("just past the range") << "2147483648" << kMax << 2147483648.0;
        QTest::newRow("infinite") << "inf" << kMax << 7.0;
        QTest::newRow("not a number") << "nan" << 7 << 7.0;
        QTest::newRow("letters") << "fast" << 7 << 7.0;
        QTest::newRow("unset") << "-1" << 7 << 7.0;
    }
    void numbersAreClampedOnRead()
    {
        QFETCH(QString, text);
        QFETCH(int, whole);
        QFETCH(double, fps);
        Scenario s;
        s.VideoBitrate = s.VideoMinRate = s.VideoMaxRate = s.VideoBufferSize = s.VideoQMin = s.VideoQMax = text;
        s.AudioBitrate = s.txtAudioSample = s.VideoFPSx = text;
        FakeEngine engine;
        EngineNumbers &presets = engine.presetNumbers;
        presets.VideoBitrate = presets.VideoMinRate = presets.VideoMaxRate = presets.VideoBufferSize = 7;
        presets.VideoQMin = presets.VideoQMax = presets.AudioBitrate = 7;
        presets.VideoFrameRate = 7;
        const EngineNumbers n = runSettingsFor(s, RunTarget(), engine).numbers;
        for (int value : {n.VideoBitrate, n.VideoMinRate, n.VideoMaxRate, n.VideoBufferSize, n.VideoQMin,
                          n.VideoQMax, n.AudioBitrate})
            QCOMPARE(value, whole);
        // The sample rate starts unset for every run rather than keeping the last one.
        QCOMPARE(n.AudioSampleRate, whole == 7 ? -1 : whole);
        QCOMPARE(n.VideoFrameRate, fps);
    }

    // What is no positive number is no target.
    void targetSizeIsPositiveOrNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("target");
        QTest::newRow("whole") << "700" << 700.0;
        QTest::newRow("fraction") << " 1.5 " << 1.5;
        QTest::newRow("huge") << "1e300" << 1e300;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-20" << 0.0;
        QTest::newRow("unset") << "-1" << 0.0;
        QTest::newRow("letters") << "big" << 0.0;
        QTest::newRow("infinite") << "inf" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
    }
    void targetSizeIsPositiveOrNone()
    {
        QFETCH(QString, text);
        QFETCH(double, target);
        Scenario s;
        s.TargetSizeMB = text;
        FakeEngine engine;
        QCOMPARE(runSettingsFor(s, RunTarget(), engine).numbers.TargetSizeMB, target);
    }

    // The loudness reaches the run as the editor takes it; a value it would refuse evens
    // out nothing. Album mode is the job's to give: the run only gets the target.
    void loudnessReachesTheRun_data()
    {
        QTest::addColumn<QString>("lufs");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("limit");
        QTest::newRow("off") << "" << "" << 0.0 << -1.0;
        QTest::newRow("-16, peak as default") << "-16" << "" << -16.0 << -1.0;
        QTest::newRow("-23 at -2 dBTP") << "-23" << "-2" << -23.0 << -2.0;
        QTest::newRow("out of range") << "-3" << "" << 0.0 << -1.0;
        QTest::newRow("bad peak") << "-16" << "3" << 0.0 << -1.0;
    }
    void loudnessReachesTheRun()
    {
        QFETCH(QString, lufs);
        QFETCH(QString, peak);
        Scenario s;
        s.LoudnessLUFS = lufs;
        s.TruePeakDBTP = peak;
        s.LoudnessAlbum = QStringLiteral("1");
        FakeEngine engine;
        const LoudnessSettings loudness = runSettingsFor(s, RunTarget(), engine).loudness;
        QTEST(loudness.target, "target");
        QTEST(loudness.truePeakLimit, "limit");
        QVERIFY(!loudness.album && !loudness.measured);
    }

    // A likeness target lies strictly between 0 and 1, and a quality setting is a number
    // from 0 up; any other text, empty included, is none.
    void qualityTargetsAreInRangeOrNone_data()
    {
        QTest::addColumn<QString>("ssimText");
        QTest::addColumn<QString>("qualityText");
        QTest::addColumn<double>("ssim");
        QTest::addColumn<double>("quality");
        QTest::newRow("unset") << QString() << QString() << 0.0 << -1.0;
        QTest::newRow("set") << "0.985" << "23.5" << 0.985 << 23.5;
        QTest::newRow("padded") << " 0.9 " << " 4 " << 0.9 << 4.0;
        QTest::newRow("ends") << "1" << "0" << 0.0 << 0.0;
        QTest::newRow("below") << "0" << "-3" << 0.0 << -1.0;
        QTest::newRow("minus one") << "-1" << "-1" << 0.0 << -1.0;
        QTest::newRow("letters") << "high" << "best" << 0.0 << -1.0;
        QTest::newRow("not a number") << "nan" << "inf" << 0.0 << -1.0;
    }
    void qualityTargetsAreInRangeOrNone()
    {
        QFETCH(QString, ssimText);
        QFETCH(QString, qualityText);
        QFETCH(double, ssim);
        QFETCH(double, quality);
        Scenario s;
        s.TargetSSIM = ssimText;
        s.VideoQuality = qualityText;
        FakeEngine engine;
        const EngineNumbers n = runSettingsFor(s, RunTarget(), engine).numbers;
        QCOMPARE(n.TargetSSIM, ssim);
        QCOMPARE(n.VideoQuality, quality);
    }
};

QTEST_GUILESS_MAIN(TestScenarioToEngine)
#include "tst_scenariotoengine.moc"
