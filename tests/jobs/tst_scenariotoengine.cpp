#include "FakeEngine.h"
#include "jobs/ScenarioToEngine.h"
#include <QtTest>
#include <limits>

// How the stored number texts of a scenario reach the engine.
class TestScenarioToEngine : public QObject {
    Q_OBJECT
private slots:
    // Hand-edited numbers beyond what the engine holds are clamped to the nearest one it
    // does; "-1", texts that are no number and "nan" leave the engine's value alone.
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
        engine.presetVideoBitrate = 7;
        EngineNumbers &n = engine.numbers;
        n.VideoMinRate = n.VideoMaxRate = n.VideoBufferSize = n.VideoQMin = n.VideoQMax = n.AudioBitrate = 7;
        n.VideoFrameRate = 7;
        ApplyScenarioToEngine(s, engine);
        for (int value : {n.VideoBitrate, n.VideoMinRate, n.VideoMaxRate, n.VideoBufferSize, n.VideoQMin,
                          n.VideoQMax, n.AudioBitrate})
            QCOMPARE(value, whole);
        // The sample rate starts unset for every run rather than keeping the last one.
        QCOMPARE(n.AudioSampleRate, whole == 7 ? -1 : whole);
        QCOMPARE(n.VideoFrameRate, fps);
    }

    // The target size is passed with every scenario, so one without a target never runs
    // with the last one's; what is no positive number is no target.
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
        engine.numbers.TargetSizeMB = 99;
        ApplyScenarioToEngine(s, engine);
        QCOMPARE(engine.numbers.TargetSizeMB, target);
    }
};

QTEST_GUILESS_MAIN(TestScenarioToEngine)
#include "tst_scenariotoengine.moc"
