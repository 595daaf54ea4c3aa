/*
 * Checks CurrentScenario, which holds one editable scenario as text fields: reset() fills it from
 * engine presets, set() validates a value and updates the fields that depend on it, and
 * refreshPresets() rewrites preset-derived numbers. FakePresetEngine supplies numbers computed
 * from the preset position, so each expected number can be traced back to the preset the scenario
 * chose. The tests also check that set() returns false and changes nothing for values it refuses,
 * and that the enabled flags follow the chosen codecs. Each test builds its own scenario, so no
 * state is shared between them.
 */
#include "FakePresetEngine.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioLists.h"
#include <QSignalSpy>
#include <QtTest>

using F = ScenarioField;
// QTest::addColumn and QFETCH need ScenarioField registered as a metatype to carry it in data
// rows.
Q_DECLARE_METATYPE(ScenarioField)

class TestCurrentScenario : public QObject {
    Q_OBJECT
private slots:
    void resetTakesPresetNumbers()
    {
        FakePresetEngine engine;
        CurrentScenario current(&engine);
        // reset() is what asks the engine for numbers, so the values read below are preset-derived
        // only after this call.
        current.reset();
        const Scenario &v = current.values();
        // "As Default" is preset 1 of each list.
        QCOMPARE(v.VideoBitrate, QStringLiteral("100"));
        // With preset position 1, the fake engine gives qmax as 1 + 30 = 31, which shows the
        // numbers come from the engine and are not stored defaults.
        QCOMPARE(v.VideoQMax, QStringLiteral("31"));
        QCOMPARE(v.AudioBitrate, QStringLiteral("32"));
        QCOMPARE(v.txtAudioSample, QStringLiteral("1000"));
        QCOMPARE(v.VideoCodec, QStringLiteral("As Default"));
        // After reset, manual resolution is checked ("1") while the manual width stays at "-1".
        QCOMPARE(v.ManualRes, QStringLiteral("1"));
        QCOMPARE(v.ManualResX, QStringLiteral("-1"));

        // Without an engine the numbers keep their texts.
        CurrentScenario bare;
        bare.reset();
        // With no engine, reset() leaves every field equal to a default-built Scenario.
        QCOMPARE(bare.values(), Scenario());
        QVERIFY(bare.set(F::VideoRate, QStringLiteral("3000 kbps")));
        // Choosing a rate preset with no engine to ask keeps the bitrate at its default text "-1".
        QCOMPARE(bare.value(F::VideoBitrate), QStringLiteral("-1"));
    }

    void dependentFields_data()
    {
        QTest::addColumn<ScenarioField>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ScenarioField>("dependent");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The first six rows check that an audio-only target empties the video codec. A target
        // that can hold video sets it to "As Default", even replacing a codec such as DivX that
        // was already chosen.
        QTest::newRow("mp3 empties video") << F::ConvertTo << QStringLiteral("MP3 - MPEG-1 Audio Layer 3")
                                           << F::VideoCodec << QStringLiteral("DivX Codec") << QStringLiteral("Empty");
        QTest::newRow("wav empties video") << F::ConvertTo << QStringLiteral("WAV - Waveform Audio Format")
                                           << F::VideoCodec << QStringLiteral("DivX Codec") << QStringLiteral("Empty");
        QTest::newRow("ogg empties video") << F::ConvertTo << QStringLiteral("OGG - Ogg Vorbis Audio Streaming")
                                           << F::VideoCodec << QStringLiteral("DivX Codec") << QStringLiteral("Empty");
        QTest::newRow("aac keeps video") << F::ConvertTo << QStringLiteral("AAC - Advanced Audio Coding")
                                         << F::VideoCodec << QStringLiteral("Empty") << QStringLiteral("As Default");
        QTest::newRow("ogm is video") << F::ConvertTo << QStringLiteral("OGM - Ogg Vorbis Video Streaming")
                                      << F::VideoCodec << QStringLiteral("Empty") << QStringLiteral("As Default");
        QTest::newRow("wma keeps video") << F::ConvertTo << QStringLiteral("WMA - Windows Media Audio")
                                         << F::VideoCodec << QStringLiteral("DivX Codec") << QStringLiteral("As Default");
        // "Same" resolution resets both manual sizes to -1, a named size writes its own width and
        // height, and "As Default" leaves the typed width as it was.
        QTest::newRow("same res x") << F::VideoResolution << QStringLiteral("Same Video Resolution")
                                    << F::ManualResX << QStringLiteral("320") << QStringLiteral("-1");
        QTest::newRow("same res y") << F::VideoResolution << QStringLiteral("Same Video Resolution")
                                    << F::ManualResY << QStringLiteral("240") << QStringLiteral("-1");
        QTest::newRow("128 x") << F::VideoResolution << QStringLiteral("128x96  - Sub-Quarter CIF (Mobile)")
                               << F::ManualResX << QStringLiteral("-1") << QStringLiteral("128");
        QTest::newRow("128 y") << F::VideoResolution << QStringLiteral("128x96  - Sub-Quarter CIF (Mobile)")
                               << F::ManualResY << QStringLiteral("-1") << QStringLiteral("96");
        QTest::newRow("640 y") << F::VideoResolution << QStringLiteral("640x480 - FullScreen (PC)")
                               << F::ManualResY << QStringLiteral("-1") << QStringLiteral("480");
        QTest::newRow("as default keeps x") << F::VideoResolution << QStringLiteral("As Default")
                                            << F::ManualResX << QStringLiteral("77") << QStringLiteral("77");
        QTest::newRow("fps manual") << F::VideoFPS << QStringLiteral("Manual") << F::VideoFPSx
                                    << QStringLiteral("30") << QStringLiteral("-1");
        QTest::newRow("fps pal") << F::VideoFPS << QStringLiteral("25 fps PAL") << F::VideoFPSx
                                 << QStringLiteral("30") << QStringLiteral("-1");
        QTest::newRow("mp2 resets profile") << F::AudioCodec << QStringLiteral("MP2") << F::AudioProfile
                                            << QStringLiteral("AAC_LOW") << QStringLiteral("As Default");
        QTest::newRow("aac keeps profile") << F::AudioCodec << QStringLiteral("MP4-AAC") << F::AudioProfile
                                           << QStringLiteral("AAC_LOW") << QStringLiteral("AAC_LOW");
        // Expected values trace back through the fake engine: 300 kbps gives bitrate 300, so it is
        // position 3, which gives min 290, max 310 and buffer 3000.
        QTest::newRow("rate 300 bitrate") << F::VideoRate << QStringLiteral("300 kbps") << F::VideoBitrate
                                          << QStringLiteral("450") << QStringLiteral("300");
        QTest::newRow("rate 300 min") << F::VideoRate << QStringLiteral("300 kbps") << F::VideoMinRate
                                      << QStringLiteral("5") << QStringLiteral("290");
        QTest::newRow("rate 300 max") << F::VideoRate << QStringLiteral("300 kbps") << F::VideoMaxRate
                                      << QStringLiteral("5") << QStringLiteral("310");
        QTest::newRow("rate 300 buffer") << F::VideoRate << QStringLiteral("300 kbps") << F::VideoBufferSize
                                         << QStringLiteral("5") << QStringLiteral("3000");
        // qmin 19 puts "High Quality" at position 19, so qmax is 19 + 30 = 49.
        QTest::newRow("rate high qmin") << F::VideoRate << QStringLiteral("High Quality") << F::VideoQMin
                                        << QStringLiteral("5") << QStringLiteral("19");
        QTest::newRow("rate high qmax") << F::VideoRate << QStringLiteral("High Quality") << F::VideoQMax
                                        << QStringLiteral("5") << QStringLiteral("49");
        // 416 = 13 × 32, so "528 kbps" is audio rate preset 13. Likewise 2000 puts "8.000 KHz" at
        // sample preset 2.
        QTest::newRow("audio rate") << F::AudioRate << QStringLiteral("528 kbps") << F::AudioBitrate
                                    << QStringLiteral("5") << QStringLiteral("416");
        QTest::newRow("sample") << F::AudioSample << QStringLiteral("8.000 KHz") << F::txtAudioSample
                                << QStringLiteral("5") << QStringLiteral("2000");
        // These two rows are controls: the chosen field has no link to the dependent one, which
        // keeps its starting value.
        QTest::newRow("aspect no effect") << F::VideoAspect << QStringLiteral("16:9") << F::VideoBitrate
                                          << QStringLiteral("5") << QStringLiteral("5");
        QTest::newRow("channels no effect") << F::AudioChannels << QStringLiteral("Mono") << F::AudioProfile
                                            << QStringLiteral("AAC_MAIN") << QStringLiteral("AAC_MAIN");
    }
    void dependentFields()
    {
        QFETCH(ScenarioField, field);
        QFETCH(QString, value);
        QFETCH(ScenarioField, dependent);
        QFETCH(QString, before);
        QFETCH(QString, after);
        FakePresetEngine engine;
        CurrentScenario current(&engine);
        current.reset();
        // A codec with a profile is set first, so the AudioProfile rows start from a
        // profile-capable state.
        QVERIFY(current.set(F::AudioCodec, QStringLiteral("MP4-AAC")));
        // The dependent field is forced to a known starting value, so any later change can only
        // come from the set under test.
        QVERIFY(current.set(dependent, before));
        // The spy is attached only after setup, so it records signals from the tested set alone.
        QSignalSpy spy(&current, &CurrentScenario::changed);
        QVERIFY(current.set(field, value));
        QCOMPARE(current.value(field), value);
        QCOMPARE(current.value(dependent), after);
        // At least one changed signal must come from the set, though the exact count is not
        // checked.
        QVERIFY(!spy.isEmpty());
    }

    void refusedValuesLeaveFieldsAlone_data()
    {
        QTest::addColumn<ScenarioField>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("unknown entry") << F::VideoCodec << QStringLiteral("H.264");
        // A value must match a list entry's exact text; this row holds a near-match and expects
        // refusal.
        QTest::newRow("entry with one blank") << F::AudioRate << QStringLiteral("288 kbps");
        QTest::newRow("empty entry") << F::AudioProfile << QString();
        // The manual-resolution check refuses leading numbers other than 0 and 1, such as 2, -1
        // and 10.
        QTest::newRow("check 2") << F::ManualRes << QStringLiteral("2");
        QTest::newRow("check -1") << F::ManualRes << QStringLiteral("-1");
        QTest::newRow("check 10") << F::ManualRes << QStringLiteral("10");
    }
    void refusedValuesLeaveFieldsAlone()
    {
        QFETCH(ScenarioField, field);
        QFETCH(QString, value);
        FakePresetEngine engine;
        CurrentScenario current(&engine);
        current.reset();
        const Scenario before = current.values();
        // On refusal, set() returns false and the whole scenario compares equal to the snapshot,
        // not just the named field.
        QVERIFY(!current.set(field, value));
        QCOMPARE(current.values(), before);
    }

    void checkTakesLeadingNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("state");
        QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("1");
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("blank 1") << QStringLiteral(" 1") << QStringLiteral("1");
        QTest::newRow("01") << QStringLiteral("01") << QStringLiteral("1");
        QTest::newRow("1.0") << QStringLiteral("1.0") << QStringLiteral("1");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
        QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("0");
    }
    void checkTakesLeadingNumber()
    {
        QFETCH(QString, value);
        QFETCH(QString, state);
        CurrentScenario current;
        // The check is first put in the opposite state, so every row, "0" included, must actually
        // change it. The return value of this preparing set is not checked.
        current.set(F::ManualRes, value == QStringLiteral("0") ? QStringLiteral("1") : QStringLiteral("0"));
        // The check takes the leading number: " 1", "01" and "1.0" all read as 1. Empty text or
        // text without a number reads as 0 and is still accepted.
        QVERIFY(current.set(F::ManualRes, value));
        QCOMPARE(current.value(F::ManualRes), state);
        // manualResolution() must agree with the stored text "1" or "0".
        QCOMPARE(current.manualResolution(), state == QStringLiteral("1"));
    }

    void enabledStates()
    {
        CurrentScenario current;
        // A fresh scenario, without reset(), starts with video and audio enabled and the audio
        // profile disabled.
        QVERIFY(current.videoEnabled() && current.audioEnabled() && !current.audioProfileEnabled());
        current.set(F::ConvertTo, QStringLiteral("MP3 - MPEG-1 Audio Layer 3"));
        QVERIFY(!current.videoEnabled());
        // Video enablement follows the video codec, not the target format: picking a codec after
        // MP3 emptied it enables video again.
        current.set(F::VideoCodec, QStringLiteral("Snow"));
        QVERIFY(current.videoEnabled());
        current.set(F::AudioCodec, QStringLiteral("Empty"));
        QVERIFY(!current.audioEnabled() && !current.audioProfileEnabled());
        current.set(F::AudioCodec, QStringLiteral("MP4-AAC"));
        QVERIFY(current.audioEnabled() && current.audioProfileEnabled());
    }

    void refreshPresetsOverwritesTypedNumbers()
    {
        FakePresetEngine engine;
        CurrentScenario current(&engine);
        current.reset();
        current.set(F::VideoRate, QStringLiteral("400 kbps"));
        // The typed bitrate differs from preset 4's value of 400, so the refresh below must
        // overwrite it.
        current.set(F::VideoBitrate, QStringLiteral("450"));
        current.set(F::AudioBitrate, QStringLiteral("1"));
        current.set(F::txtAudioSample, QStringLiteral("1"));
        current.set(F::ManualResX, QStringLiteral("99"));
        // refreshPresets() recomputes the numbers from the current presets: "400 kbps" gives 400,
        // and audio rate and sample return to preset 1's values 32 and 1000.
        current.refreshPresets();
        QCOMPARE(current.value(F::VideoBitrate), QStringLiteral("400"));
        QCOMPARE(current.value(F::AudioBitrate), QStringLiteral("32"));
        QCOMPARE(current.value(F::txtAudioSample), QStringLiteral("1000"));
        // The manual width is not preset-derived, so the refresh keeps the typed 99.
        QCOMPARE(current.value(F::ManualResX), QStringLiteral("99"));
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCurrentScenario)
#include "tst_currentscenario.moc"
