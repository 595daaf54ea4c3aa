/*
 * Widget tests for the scenario editor. The editor is built against a fake preset engine, a
 * scripted prompt and a throwaway environment, and is driven the way a user would drive it:
 * picking combo entries, typing, clicking buttons and triggering toolbar actions. Each test checks
 * three things: what the controls show, what the editor's current scenario holds, and what ends up
 * on disk in the scenario files. init and cleanup give every test the same three stored scenarios,
 * a fresh editor and a main-window combo with "Mine" chosen. The ScriptedPrompt records every
 * question the editor asks and answers it from a prepared queue, so the tests can assert on both
 * the wording and the order of the prompts.
 */
#include "FakePresetEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "settings/AppIdentity.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ui/ScenarioEditor.h"
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <functional>

namespace {
// Values stored for the "Mine" scenario; the other two fixture scenarios are default-constructed,
// which keeps the three loadable states apart. VideoRate and VideoBitrate disagree on purpose (300
// kbps against 450), so the tests can tell stored numbers from preset-filled numbers.
Scenario stored()
{
    Scenario s;
    s.ConvertTo = QStringLiteral("MPEG - Moving Picture Experts Group");
    s.VideoCodec = QStringLiteral("MPEG-1 (VCD)");
    s.VideoRate = QStringLiteral("300 kbps");
    s.VideoBitrate = QStringLiteral("450");
    s.ManualRes = QStringLiteral("0");
    s.AudioCodec = QStringLiteral("MP2");
    return s;
}

// Runs the action on the next modal window once it is up (the calling code blocks in exec()).
void onModal(std::function<void(QWidget *)> action)
{
    // A zero-delay single shot runs only once control returns to an event loop. Here that is the
    // modal loop entered by the caller's exec(), so the action runs while the dialog is up.
    QTimer::singleShot(0, [action] {
        // QTRY_VERIFY keeps processing events until a modal widget exists or it times out; on
        // timeout it returns from the lambda and the action is skipped.
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        action(QApplication::activeModalWidget());
    });
}
}

// Qt Test runs every private slot below as one test, calling init before each and cleanup after
// each, so no state carries from one test to the next.
class TestScenarioEditor : public QObject {
    Q_OBJECT
    TestEnv *m_env = nullptr;
    // The scripted prompt the editor's questions go to: shown collects each prompt, and answers is
    // filled before an action that is expected to ask.
    ScriptedPrompt *m_prompt = nullptr;
    ScenarioEditor *m_editor = nullptr;
    // Stands in for the main window's scenario combo; the editor reads its choice on opening and
    // may change its entries and its choice on OK or Erase.
    QComboBox *m_mainBox = nullptr;

    // Looks up a named control anywhere below the editor. It logs the missing name before
    // returning null, so a failed lookup can be traced in the test output.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        T *w = m_editor->findChild<T *>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
    // These shorthands fix the widget type for each lookup, so a control whose name exists but
    // whose type has changed also comes back null.
    QComboBox *combo(const char *name) const { return find<QComboBox>(QLatin1String(name)); }
    QLineEdit *box(const char *name) const { return find<QLineEdit>(QLatin1String(name)); }
    QAction *eraseButton() const { return find<QAction>(QStringLiteral("EraseScenario")); }
    // Picks a combo entry by its visible text, as a user would. The widget emits its change
    // signals only when the index actually moves, so picking the entry that is already current
    // triggers no handler.
    void choose(const char *name, const QString &entry)
    {
        QComboBox *c = combo(name);
        const int index = c->findText(entry);
        // An entry missing from the list fails here with the entry text as the message, rather
        // than selecting index -1.
        QVERIFY2(index >= 0, qPrintable(entry));
        c->setCurrentIndex(index);
    }
    // Reads a scenario file raw, so before-and-after comparisons catch any write at all, not just
    // changed values. A file that cannot be opened yields an empty array.
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(ScenarioFilePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // A fresh TestEnv per test, with the scenario folder created before the fixture files are
    // written.
    void init()
    {
        m_env = new TestEnv;
        QDir().mkpath(ScenarioFolder());
        // Writes the three fixture scenarios: "Mine" gets the stored() values, while "A General"
        // and the long video name get default scenarios.
        for (const QString &name : {QStringLiteral("A General"), QStringLiteral("Mine"),
                                    QStringLiteral("Video AVI - Audio Video Interleave (DIVX)")})
            QVERIFY(WriteScenarioFile(name == QLatin1String("Mine") ? stored() : Scenario(), name));
        m_prompt = new ScriptedPrompt;
        // The editor is built on FakePresetEngine, so every number a preset fills in below comes
        // from that fake and not from real encoder presets.
        m_editor = new ScenarioEditor(new FakePresetEngine);
        m_mainBox = new QComboBox;
        m_mainBox->addItems(ListScenarios());
        // Index 1 is expected to be "Mine" among the three fixture names listed by ListScenarios.
        m_mainBox->setCurrentIndex(1); // "Mine"
        m_editor->setMainScenarioBox(m_mainBox);
    }
    // Deletes the editor before the main box it points at. m_editor is null after
    // closesForGoodOnlyWhenLeaving, and deleting null does nothing.
    void cleanup()
    {
        delete m_editor;
        delete m_mainBox;
        delete m_prompt;
        delete m_env;
    }

    // Checks the freshly built editor without OpenEditor: window texts, every named control, the
    // toolbar's layout, and the numbers the default presets put in.
    void createdWithControlsAndPresetNumbers()
    {
        QCOMPARE(m_editor->windowTitle(), QStringLiteral("Converting Scenarios Ediitor"));
        QCOMPARE(find<QLabel>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Converting Scenarios Editor"));
        for (const char *name : {"cboScens", "cboConvertTo", "cboPrefix", "cboVideoCodec", "cboVideoResolution",
                                 "cboVideoAspect", "cboVideoRate", "cboVideoFPS", "cboAudioCodec", "cboAudioRate",
                                 "cboAudioSample", "cboAudioChannels", "cboAudioProfile"})
            QVERIFY2(combo(name), name);
        for (const char *name : {"txtManualResX", "txtManualResY", "txtVideoBitrate", "txtVideoMinRate",
                                 "txtVideoMaxRate", "txtVideoBufferSize", "txtVideoQMin", "txtVideoQMax",
                                 "txtVideoFPSx", "txtAudioBitrate", "txtAudioSample"})
            QVERIFY2(box(name), name);
        for (const char *name : {"cmdOK", "cmdExit", "chkManualRes", "PicManualRes", "tlbrConvertButtons"})
            QVERIFY2(find(QLatin1String(name)), name);
        QCOMPARE(find<QPushButton>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
        QVERIFY(find<QPushButton>(QStringLiteral("cmdOK"))->isDefault());
        QCOMPARE(find<QPushButton>(QStringLiteral("cmdExit"))->text(), QStringLiteral("Exit"));
        // The resolution list holds 22 entries. The entry text at index 2 has two spaces before
        // the dash, and the comparison is exact.
        QCOMPARE(combo("cboVideoResolution")->count(), 22);
        QCOMPARE(combo("cboVideoResolution")->itemText(2), QStringLiteral("128x96  - Sub-Quarter CIF (Mobile)"));

        // Five toolbar actions, with separators counted; only positions 0, 1, 2 and 4 are checked.
        const QList<QAction *> actions = find<QToolBar>(QStringLiteral("tlbrConvertButtons"))->actions();
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Save Scenario"));
        QCOMPARE(actions.at(0)->toolTip(), QStringLiteral("Save current values to current scenario"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("New Scenario"));
        QCOMPARE(actions.at(2)->toolTip(), QStringLiteral("Save current values to a new scenario"));
        QCOMPARE(actions.at(4)->text(), QStringLiteral("Erase Scenario"));
        QCOMPARE(actions.at(4)->toolTip(), QStringLiteral("Erase current scenario"));

        // The default presets' numbers from the editor's engine, the others "-1".
        QCOMPARE(box("txtVideoBitrate")->text(), QStringLiteral("100"));
        // "31", "32" and "1000" are what the fake engine hands out for the default presets, while
        // boxes no preset sets stay at "-1".
        QCOMPARE(box("txtVideoQMax")->text(), QStringLiteral("31"));
        QCOMPARE(box("txtAudioBitrate")->text(), QStringLiteral("32"));
        QCOMPARE(box("txtAudioSample")->text(), QStringLiteral("1000"));
        QCOMPARE(box("txtVideoFPSx")->text(), QStringLiteral("-1"));
        QCOMPARE(box("txtManualResX")->text(), QStringLiteral("-1"));
        // The audio profile combo starts disabled because the default audio codec is not the AAC
        // one.
        QVERIFY(!combo("cboAudioProfile")->isEnabled());
        // Building the editor asks nothing.
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // Shows that a format or codec choice enables or disables whole groups of controls and resets
    // the codec boxes to match.
    void formatAndCodecsSwitchGroups()
    {
        // DivX is picked first so that switching to an audio-only format must visibly reset the
        // video codec to "Empty".
        choose("cboVideoCodec", QStringLiteral("DivX Codec"));
        choose("cboConvertTo", QStringLiteral("MP3 - MPEG-1 Audio Layer 3"));
        // The codec box itself stays enabled, so the user can still see and change the reset
        // choice, while every other video control and label is disabled.
        QCOMPARE(combo("cboVideoCodec")->currentText(), QStringLiteral("Empty"));
        QVERIFY(combo("cboVideoCodec")->isEnabled());
        for (const char *name : {"cboVideoResolution", "cboVideoRate", "cboVideoAspect", "cboVideoFPS",
                                 "txtVideoBitrate", "txtVideoMinRate", "txtVideoMaxRate", "txtVideoBufferSize",
                                 "txtVideoQMin", "txtVideoQMax", "txtVideoFPSx", "txtManualResX", "txtManualResY",
                                 "chkManualRes", "lblVideoRate", "lblVideoBitrate", "lblManualResX"})
            QVERIFY2(!find(QLatin1String(name))->isEnabled(), name);
        QVERIFY(combo("cboAudioRate")->isEnabled());

        // Moving to another audio format brings the video codec back to "As Default", and the
        // video group is enabled again.
        choose("cboConvertTo", QStringLiteral("AAC - Advanced Audio Coding"));
        QCOMPARE(combo("cboVideoCodec")->currentText(), QStringLiteral("As Default"));
        QVERIFY(combo("cboVideoRate")->isEnabled());
        QVERIFY(box("txtManualResX")->isEnabled());

        // The profile combo and its label are enabled only while the MP4-AAC audio codec is
        // chosen.
        choose("cboAudioCodec", QStringLiteral("MP4-AAC"));
        QVERIFY(combo("cboAudioProfile")->isEnabled());
        QVERIFY(find(QStringLiteral("lblAudioProfile"))->isEnabled());
        choose("cboAudioProfile", QStringLiteral("AAC_MAIN"));
        // Leaving audio out resets an earlier profile pick to "As Default" and disables the audio
        // group, except the codec combo.
        choose("cboAudioCodec", QStringLiteral("Empty"));
        QCOMPARE(combo("cboAudioProfile")->currentText(), QStringLiteral("As Default"));
        QVERIFY(combo("cboAudioCodec")->isEnabled());
        for (const char *name : {"cboAudioRate", "cboAudioSample", "cboAudioChannels", "cboAudioProfile",
                                 "txtAudioBitrate", "txtAudioSample", "lblAudioRate", "lblAudioProfile"})
            QVERIFY2(!find(QLatin1String(name))->isEnabled(), name);
    }

    // Picking resolutions, rates and samples copies their numbers into the text boxes. Typing goes
    // straight into the scenario, and the manual-resolution toggle swaps the picture and the
    // combo.
    void resolutionRatesAndFrameRateFillNumbers()
    {
        // The width and height are taken from the entry, so "128x96 ..." gives X=128 and Y=96.
        choose("cboVideoResolution", QStringLiteral("128x96  - Sub-Quarter CIF (Mobile)"));
        QCOMPARE(box("txtManualResX")->text(), QStringLiteral("128"));
        QCOMPARE(box("txtManualResY")->text(), QStringLiteral("96"));
        // "Same Video Resolution" has no size, so both boxes fall back to "-1".
        choose("cboVideoResolution", QStringLiteral("Same Video Resolution"));
        QCOMPARE(box("txtManualResX")->text(), QStringLiteral("-1"));
        QCOMPARE(box("txtManualResY")->text(), QStringLiteral("-1"));

        // 1500 kbps fills the bitrate with 600 and the buffer with 6000; these figures come from
        // the fake engine, so the test checks the wiring rather than real rates.
        choose("cboVideoRate", QStringLiteral("1500 kbps"));
        QCOMPARE(box("txtVideoBitrate")->text(), QStringLiteral("600"));
        QCOMPARE(box("txtVideoBufferSize")->text(), QStringLiteral("6000"));
        choose("cboAudioRate", QStringLiteral("192 kbps"));
        QCOMPARE(box("txtAudioBitrate")->text(), QStringLiteral("192"));
        choose("cboAudioSample", QStringLiteral("48 KHz (DVD)"));
        QCOMPARE(box("txtAudioSample")->text(), QStringLiteral("7000"));

        // The box holds "-1" with the cursor at the end. Of "x5a" only the 5 gets through, which
        // makes the text "-15".
        QTest::keyClicks(box("txtVideoFPSx"), QStringLiteral("x5a"));
        QCOMPARE(box("txtVideoFPSx")->text(), QStringLiteral("-15")); // the filter refuses letters
        QCOMPARE(m_editor->scenario().value(ScenarioField::VideoFPSx), QStringLiteral("-15"));
        // Choosing "Manual" puts the frame-rate box back to "-1", dropping the typed value.
        choose("cboVideoFPS", QStringLiteral("Manual"));
        QCOMPARE(box("txtVideoFPSx")->text(), QStringLiteral("-1"));

        // chkManualRes is a checkable push button; it starts checked here, which shows the manual
        // picture and hides the resolution combo.
        auto *manual = find<QPushButton>(QStringLiteral("chkManualRes"));
        QVERIFY(manual->isChecked());
        // isVisibleTo is used because the editor window was never shown, and plain isVisible would
        // be false for every child.
        QVERIFY(find(QStringLiteral("PicManualRes"))->isVisibleTo(m_editor));
        QVERIFY(!combo("cboVideoResolution")->isVisibleTo(m_editor));
        // One click unchecks it, stores "0" as ManualRes and swaps which of the two widgets is
        // visible.
        manual->click();
        QCOMPARE(m_editor->scenario().value(ScenarioField::ManualRes), QStringLiteral("0"));
        QVERIFY(!find(QStringLiteral("PicManualRes"))->isVisibleTo(m_editor));
        QVERIFY(combo("cboVideoResolution")->isVisibleTo(m_editor));
    }

    // Opening loads the main box's choice with its stored values untouched; picking in the
    // editor's own list loads and then applies the presets.
    void openingShowsStoredValuesPickingShowsPresets()
    {
        // The false argument opens the editor without a modal loop, so the test carries on while
        // the window is showing.
        m_editor->OpenEditor(m_mainBox, false);
        QVERIFY(m_editor->isVisible());
        QCOMPARE(combo("cboScens")->currentText(), QStringLiteral("Mine"));
        // 450 is the stored bitrate. On opening it is not overwritten by the 300 kbps rate preset.
        QCOMPARE(box("txtVideoBitrate")->text(), QStringLiteral("450"));
        QCOMPARE(combo("cboVideoCodec")->currentText(), QStringLiteral("MPEG-1 (VCD)"));
        QVERIFY(eraseButton()->isEnabled());
        // The stored ManualRes of "0" leaves the toggle unchecked.
        QVERIFY(!find<QPushButton>(QStringLiteral("chkManualRes"))->isChecked());

        // Picking in the editor's own list refreshes the preset numbers after loading.
        combo("cboScens")->setCurrentIndex(0);
        // "A General" is built in, so Erase is off while it is chosen.
        QVERIFY(!eraseButton()->isEnabled());
        // Going back to "Mine" reloads it and applies its "300 kbps" preset: the bitrate becomes
        // 300 where the file holds 450, so the scenario now counts as changed.
        combo("cboScens")->setCurrentIndex(1);
        QCOMPARE(box("txtVideoBitrate")->text(), QStringLiteral("300"));
        QVERIFY(IsScenarioChanged(m_editor->scenario().values(), QStringLiteral("Mine")));
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // The target size box shows the scenario's target, empty for none: typed into, it is
    // the scenario's; picking a scenario without one empties it again.
    void targetSizeBox()
    {
        // Writes a fourth scenario with a 700 MB target and rebuilds the main box, so the editor
        // opens on it.
        Scenario fit = stored();
        fit.TargetSizeMB = QStringLiteral("700");
        QVERIFY(WriteScenarioFile(fit, QStringLiteral("Fit")));
        m_mainBox->clear();
        m_mainBox->addItems(ListScenarios());
        m_mainBox->setCurrentIndex(m_mainBox->findText(QStringLiteral("Fit")));
        m_editor->OpenEditor(m_mainBox, false);
        QCOMPARE(find<QLabel>(QStringLiteral("lblTargetSize"))->text(), QStringLiteral("Target size (MB)"));
        QCOMPARE(box("txtTargetSize")->text(), QStringLiteral("700"));
        // A value loaded from the file exactly as stored does not count as a change.
        QVERIFY(!IsScenarioChanged(m_editor->scenario().values(), QStringLiteral("Fit")));

        // "Mine" has no target, so the box is emptied rather than keeping 700.
        combo("cboScens")->setCurrentIndex(combo("cboScens")->findText(QStringLiteral("Mine")));
        QCOMPARE(box("txtTargetSize")->text(), QString());
        // Typing into the empty box sets the scenario's TargetSizeMB to "25".
        QTest::keyClicks(box("txtTargetSize"), QStringLiteral("25"));
        QCOMPARE(m_editor->scenario().value(ScenarioField::TargetSizeMB), QStringLiteral("25"));
        // The box takes numbers only, as every number box of the editor.
        QTest::keyClicks(box("txtTargetSize"), QStringLiteral("x"));
        QCOMPARE(box("txtTargetSize")->text(), QStringLiteral("25"));
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // The loudness boxes sit with the sound settings: empty for a scenario without them,
    // typed into they are the scenario's, the album box gives "1" or nothing; a target out
    // of range is refused on saving, and nothing is written.
    void loudnessBoxes()
    {
        // Checks where the loudness controls sit, how they map to scenario fields, and the range
        // check made on saving.
        m_editor->OpenEditor(m_mainBox, false);
        auto *target = box("txtLoudness");
        auto *peak = box("txtTruePeak");
        auto *album = find<QCheckBox>(QStringLiteral("chkLoudnessAlbum"));
        // The loudness target box has froAudio, the sound settings frame, as its parent.
        QCOMPARE(target->parentWidget()->objectName(), QStringLiteral("froAudio"));
        QCOMPARE(find<QLabel>(QStringLiteral("lblLoudness"))->text(), QStringLiteral("Loudness (LUFS):"));
        QCOMPARE(find<QLabel>(QStringLiteral("lblTruePeak"))->text(), QStringLiteral("True peak (dBTP):"));
        QCOMPARE(target->text(), QString());
        QCOMPARE(peak->text(), QString());
        QVERIFY(!album->isChecked());

        // Typed values pass through to the scenario as entered, including the leading minus.
        QTest::keyClicks(target, QStringLiteral("-16"));
        QTest::keyClicks(peak, QStringLiteral("-2"));
        // The album box maps to "1" when checked and to an empty value when unchecked, never "0".
        album->setChecked(true);
        const CurrentScenario &current = m_editor->scenario();
        QCOMPARE(current.value(ScenarioField::LoudnessLUFS), QStringLiteral("-16"));
        QCOMPARE(current.value(ScenarioField::TruePeakDBTP), QStringLiteral("-2"));
        QCOMPARE(current.value(ScenarioField::LoudnessAlbum), QStringLiteral("1"));
        // A screenshot is written only when the environment variable names a folder. The test
        // waits for the window to be exposed first, so grab captures painted content.
        if (const QString shots = qEnvironmentVariable("TARVELO_SHOT_DIR"); !shots.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(m_editor));
            QVERIFY(m_editor->grab().save(shots + "/scenarioeditor-loudness.png"));
        }
        album->setChecked(false);
        QCOMPARE(current.value(ScenarioField::LoudnessAlbum), QString());

        // Sound left out: nothing to even out.
        choose("cboAudioCodec", QStringLiteral("Empty"));
        // With no audio codec all three loudness controls are disabled; they come back with "As
        // Default".
        QVERIFY(!target->isEnabled() && !peak->isEnabled() && !album->isEnabled());
        choose("cboAudioCodec", QStringLiteral("As Default"));
        QVERIFY(target->isEnabled());

        // -90 is below the -70 limit named in the message, so saving must refuse it.
        target->setText(QStringLiteral("-90"));
        const QByteArray before = fileBytes(QStringLiteral("Mine"));
        // One Yes is queued. The refusal prompt comes after the question, so the expected list
        // holds both texts in that order.
        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        // The expected question carries 43 trailing spaces, and the comparison needs them
        // character for character.
        const QString question = QStringLiteral("Save current values to the 'Mine' scenario?") + QString(43, QLatin1Char(' '));
        QCOMPARE(m_prompt->texts(), (QStringList{question, QStringLiteral("Loudness must be a number of LUFS from -70 to -5 "
                                                                          "(such as -23, -16 or -14), or empty for none.")}));
        // Unchanged raw bytes prove the refused save wrote nothing, not even untouched fields.
        QCOMPARE(fileBytes(QStringLiteral("Mine")), before);

        // The record of shown prompts is cleared so the next check sees only this save's prompts.
        m_prompt->shown.clear();
        target->setText(QStringLiteral("-14"));
        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        QCOMPARE(m_prompt->texts(), QStringList{question});
        QCOMPARE(ReadScenarioValue(QStringLiteral("LoudnessLUFS"), QStringLiteral("Mine")), QStringLiteral("-14"));
        QCOMPARE(ReadScenarioValue(QStringLiteral("TruePeakDBTP"), QStringLiteral("Mine")), QStringLiteral("-2"));
        // The album box was unchecked, so its empty value leaves no LoudnessAlbum key in the file
        // at all.
        QVERIFY(!fileBytes(QStringLiteral("Mine")).contains("LoudnessAlbum"));
    }

    // Which names count as built-in, and so cannot be erased.
    void eraseButtonFollowsBuiltInRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("A General") << QStringLiteral("A General") << false;
        // "A x" and "a x" differ only in case, so the rule is case-sensitive.
        QTest::newRow("A x") << QStringLiteral("A x") << false;
        QTest::newRow("a x") << QStringLiteral("a x") << true;
        QTest::newRow("avi") << QStringLiteral("Video AVI - Audio Video Interleave (DIVX)") << false;
        QTest::newRow("mpeg") << QStringLiteral("Video MPEG - Moving Picture Experts Group") << false;
        QTest::newRow("Mine") << QStringLiteral("Mine") << true;
    }
    // Each name is written first, overwriting an existing file with a default scenario. The main
    // box is rebuilt so setCurrentText can find the name.
    void eraseButtonFollowsBuiltInRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QVERIFY(WriteScenarioFile(Scenario(), name));
        m_mainBox->clear();
        m_mainBox->addItems(ListScenarios());
        m_mainBox->setCurrentText(name);
        m_editor->OpenEditor(m_mainBox, false);
        QCOMPARE(combo("cboScens")->currentText(), name);
        QCOMPARE(eraseButton()->isEnabled(), enabled);
    }

    // Opened and left as loaded, OK hides the editor without asking anything.
    void okAsksOnlyWhenChanged()
    {
        m_editor->OpenEditor(m_mainBox, false);
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(!m_editor->isVisible());
    }

    // OK on an edited scenario asks to save; Cancel, No and Yes lead to three different outcomes.
    void okWithCancelKeepsEdits()
    {
        m_editor->OpenEditor(m_mainBox, false);
        const QByteArray before = fileBytes(QStringLiteral("Mine"));
        box("txtVideoQMin")->setText(QStringLiteral("7"));
        // The main box is moved away from "Mine" to show that only No or Yes sets it back.
        m_mainBox->setCurrentIndex(0);
        // Cancel keeps the editor open with the edit in place, writes nothing and leaves the main
        // box where the test put it.
        m_prompt->answers = {PromptAnswer::Cancel};
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList{QStringLiteral("Save current values to the 'Mine' scenario?")
                                                + QString(43, QLatin1Char(' '))});
        QVERIFY(m_editor->isVisible());
        QCOMPARE(box("txtVideoQMin")->text(), QStringLiteral("7"));
        QCOMPARE(fileBytes(QStringLiteral("Mine")), before);
        QCOMPARE(m_mainBox->currentIndex(), 0);

        // No: nothing written, the editor closes, the main box follows the editor's choice.
        m_prompt->answers = {PromptAnswer::No};
        // No closes without writing. The main box follows the editor's choice, "Mine", and the
        // edited 7 stays in the editor's current scenario.
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(fileBytes(QStringLiteral("Mine")), before);
        QCOMPARE(m_mainBox->currentText(), QStringLiteral("Mine"));
        // Hiding the editor does not reload its current scenario, so the unsaved 7 is still there.
        QCOMPARE(m_editor->scenario().value(ScenarioField::VideoQMin), QStringLiteral("7"));

        // Yes writes.
        m_editor->OpenEditor(m_mainBox, false);
        box("txtVideoQMin")->setText(QStringLiteral("8"));
        m_prompt->answers = {PromptAnswer::Yes};
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoQMin"), QStringLiteral("Mine")), QStringLiteral("8"));
    }

    // Closing with OK on a built-in scenario must not rebuild the main box.
    void okOnBuiltInLeavesMainBoxAlone()
    {
        m_mainBox->setCurrentIndex(0);
        m_editor->OpenEditor(m_mainBox, false);
        // The extra "stale" entry sits at index 3, after the three fixture names.
        m_mainBox->addItem(QStringLiteral("stale"));
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        // "stale" still being at index 3 shows the main box was neither cleared nor refilled.
        QCOMPARE(m_mainBox->findText(QStringLiteral("stale")), 3);
    }

    // Exit hides the editor even with unsaved edits, and asks nothing.
    void exitHidesWithoutQuestion()
    {
        m_editor->OpenEditor(m_mainBox, false);
        box("txtVideoQMin")->setText(QStringLiteral("9"));
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdExit")), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QVERIFY(m_prompt->shown.isEmpty());
        // close() acts like Exit: the editor hides but is not destroyed, so its scenario can still
        // be read.
        m_editor->close(); // the frame button acts the same
        QCOMPARE(m_editor->scenario().value(ScenarioField::VideoQMin), QStringLiteral("9"));
    }

    // closeForGood ends the editor's life rather than just hiding it.
    void closesForGoodOnlyWhenLeaving()
    {
        m_editor->OpenEditor(m_mainBox, false);
        // A QPointer becomes null when the object is deleted, which lets the test watch for the
        // deletion.
        QPointer<ScenarioEditor> editor = m_editor;
        m_editor->closeForGood();
        // QTRY_VERIFY spins the event loop so that a deferred deletion can happen.
        QTRY_VERIFY(editor.isNull());
        // Without this, cleanup would delete the editor a second time.
        m_editor = nullptr;
    }

    // Save writes after a Yes; Erase removes the file and updates both the editor's list and the
    // main box.
    void toolbarSaveAndErase()
    {
        m_editor->OpenEditor(m_mainBox, false);
        box("txtVideoQMax")->setText(QStringLiteral("40"));
        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoQMax"), QStringLiteral("Mine")), QStringLiteral("40"));
        // The save question offers Yes, No and Cancel.
        QCOMPARE(m_prompt->shown.last().buttons, PromptButtons::YesNoCancel);

        // The log is cleared so the erase prompt can be checked on its own.
        m_prompt->shown.clear();
        m_prompt->answers = {PromptAnswer::Yes};
        eraseButton()->trigger();
        QCOMPARE(m_prompt->texts(), QStringList{QStringLiteral("Erase the 'Mine' converting scenario?")
                                                + QString(43, QLatin1Char(' '))});
        QVERIFY(!ScenarioExists(QStringLiteral("Mine")));
        // Two of the three fixture scenarios are left, and the editor moves to "A General", so
        // Erase turns off.
        QCOMPARE(combo("cboScens")->count(), 2);
        QCOMPARE(combo("cboScens")->currentText(), QStringLiteral("A General"));
        QVERIFY(!eraseButton()->isEnabled());
        // The main window's box had "Mine" chosen: it leaves that box, and the box's new
        // choice is the stored default the job windows start on.
        QCOMPARE(m_mainBox->findText(QStringLiteral("Mine")), -1);
        // With "Mine" gone from the main box, that box and the stored default both fall back to "A
        // General".
        QCOMPARE(m_mainBox->currentText(), QStringLiteral("A General"));
        QCOMPARE(DefaultScenarioName(), QStringLiteral("A General"));
    }

    // H.264 is offered beside the newer codecs; a codec the format cannot hold is refused by
    // Save, OK and New Scenario alike, naming the pair, and nothing is written.
    void pairsTheFormatCannotHoldAreNotSaved()
    {
        // Checks the rule on which video codecs each format can hold, across all three ways of
        // saving.
        m_editor->OpenEditor(m_mainBox, false);
        const QComboBox *codecs = combo("cboVideoCodec");
        // H.264/AVC must come right after AV1 in the codec list.
        QCOMPARE(codecs->findText(QStringLiteral("H.264/AVC")), codecs->findText(QStringLiteral("AV1")) + 1);
        choose("cboConvertTo", QStringLiteral("WEBM - WebM Web Video"));
        choose("cboVideoCodec", QStringLiteral("Windows Media Video v2"));
        const QByteArray before = fileBytes(QStringLiteral("Mine"));
        const QString refusal = QStringLiteral("WEBM files cannot hold \"Windows Media Video v2\" video. Choose another video "
                                               "codec or another format. WEBM files hold VP8, VP9 or AV1 video with Vorbis or "
                                               "Opus audio.");
        const QString question = QStringLiteral("Save current values to the 'Mine' scenario?") + QString(43, QLatin1Char(' '));

        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        QCOMPARE(m_prompt->texts(), (QStringList{question, refusal}));
        QCOMPARE(fileBytes(QStringLiteral("Mine")), before);

        m_prompt->shown.clear();
        m_prompt->answers = {PromptAnswer::Yes};
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), (QStringList{question, refusal}));
        QVERIFY(m_editor->isVisible());
        QCOMPARE(fileBytes(QStringLiteral("Mine")), before);

        m_prompt->shown.clear();
        // The name dialog is modal: a valid name is entered and OK is clicked, then Cancel, so the
        // dialog's exec() returns whichever way OK went.
        onModal([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("txtScenarioName"))->setText(QStringLiteral("Web WMV"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        find<QAction>(QStringLiteral("NewScenario"))->trigger();
        // New Scenario asks no save question, so the refusal is the only prompt, and no file is
        // created under the new name.
        QCOMPARE(m_prompt->texts(), QStringList{refusal});
        QVERIFY(!ScenarioExists(QStringLiteral("Web WMV")));

        // A pair the format holds saves as before.
        m_prompt->shown.clear();
        // MKV with H.264 is a pair the format holds, so the same Save goes through with just the
        // question.
        choose("cboConvertTo", QStringLiteral("MKV - Matroska Multimedia Container"));
        choose("cboVideoCodec", QStringLiteral("H.264/AVC"));
        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        QCOMPARE(m_prompt->texts(), QStringList{question});
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoCodec"), QStringLiteral("Mine")), QStringLiteral("H.264/AVC"));
    }

    // The quality boxes sit with the video numbers and take decimals; a value out of the
    // codec's range is named under them at once, and Save refuses it with the same words.
    void qualityBoxesRefuseValuesOutOfRange_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("ssim");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("refusal");
        const QString mp4 = QStringLiteral("MP4 - MPEG4 Container"), h264 = QStringLiteral("H.264/AVC");
        // 0.985 and 23.5 fall within the ranges given for H.264, so the row expects no refusal and
        // a saved file.
        QTest::newRow("usable") << mp4 << h264 << "0.985" << "23.5" << QString();
        // Only the SSIM box is filled here, so only its range message is expected.
        QTest::newRow("likeness of 1 or more") << mp4 << h264 << "1.2" << "" << "The SSIM target must lie between 0 and 1, such as 0.985.";
        QTest::newRow("rate factor too high") << mp4 << h264 << "" << "60"
                                              << "The CRF of H.264/AVC is a number from 0 (best) to 51 (smallest).";
        // MPEG-2 takes only whole quantizers, so 4.5 is refused even though it lies between 1 and
        // 31.
        QTest::newRow("quantizer not whole") << "MPEG - Moving Picture Experts Group" << "MPEG-2 (DVD)" << "" << "4.5"
                                             << "The quantizer of MPEG-2 (DVD) is a whole number from 1 (best) to 31 (smallest).";
        // Theora takes no quality value at all, so any entry is refused, whatever the SSIM.
        QTest::newRow("codec without one") << "OGM - Ogg Vorbis Video Streaming" << "OGG Theora" << "0.97" << "5"
                                           << "OGG Theora takes no quality setting; leave the quality empty and set a bit rate.";
        // 63 is accepted for VP9, where H.264's limit is 51.
        QTest::newRow("top of the VP9 scale") << "MKV - Matroska Multimedia Container" << "VP9" << "0.99" << "63" << QString();
    }
    // Types each value followed by a letter, checks the live error label, then saves and checks
    // the file or the refusal.
    void qualityBoxesRefuseValuesOutOfRange()
    {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QString, ssim);
        QFETCH(QString, quality);
        QFETCH(QString, refusal);
        m_editor->OpenEditor(m_mainBox, false);
        choose("cboConvertTo", format);
        choose("cboVideoCodec", codec);
        QCOMPARE(box("txtTargetSSIM")->placeholderText(), QStringLiteral("off"));
        QCOMPARE(box("txtVideoQuality")->placeholderText(), QStringLiteral("off"));
        // The trailing "x" is refused, so the scenario holds exactly the data value; an empty
        // value stays empty.
        QTest::keyClicks(box("txtTargetSSIM"), ssim + QStringLiteral("x"));
        QTest::keyClicks(box("txtVideoQuality"), quality + QStringLiteral("x"));
        QCOMPARE(m_editor->scenario().value(ScenarioField::TargetSSIM), ssim);
        QCOMPARE(m_editor->scenario().value(ScenarioField::VideoQuality), quality);
        const QLabel *error = find<QLabel>(QStringLiteral("lblQualityError"));
        QCOMPARE(error->text(), refusal);
        // The label is shown only while it has a refusal to show. The editor is open here, so
        // isVisible reflects the label's own state.
        QCOMPARE(error->isVisible(), !refusal.isEmpty());

        const QByteArray before = fileBytes(QStringLiteral("Mine"));
        const QString question = QStringLiteral("Save current values to the 'Mine' scenario?") + QString(43, QLatin1Char(' '));
        m_prompt->answers = {PromptAnswer::Yes};
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        // The same refusal wording follows the save question as a second prompt, and the file is
        // left as it was.
        if (refusal.isEmpty()) {
            QCOMPARE(m_prompt->texts(), QStringList{question});
            QCOMPARE(ReadScenarioValue(QStringLiteral("TargetSSIM"), QStringLiteral("Mine")), ssim);
            QCOMPARE(ReadScenarioValue(QStringLiteral("VideoQuality"), QStringLiteral("Mine")), quality);
        } else {
            QCOMPARE(m_prompt->texts(), (QStringList{question, refusal}));
            QCOMPARE(fileBytes(QStringLiteral("Mine")), before);
        }
    }

    // Names the New Scenario dialog must refuse, each with its own message.
    void newScenarioChecksTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("Scenario name is empty.");
        QTest::newRow("exists") << QStringLiteral("Mine") << QStringLiteral("Scenario name is already exists.");
        const QString unsafe = QStringLiteral("Scenario name cannot contain \"/\" and cannot be \".\" or \"..\".");
        QTest::newRow("slash") << QStringLiteral("../x") << unsafe;
        QTest::newRow("dot dot") << QStringLiteral("..") << unsafe;
        QTest::newRow("dot") << QStringLiteral(".") << unsafe;
        // A 300-character name gets the general "cannot save" message rather than a format rule.
        QTest::newRow("too long") << QString(300, QLatin1Char('n'))
                                  << QStringLiteral("Cannot save the scenario under this name.");
    }
    // A refused name keeps the dialog open, shows one information prompt and creates nothing in
    // the home folder.
    void newScenarioChecksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        m_editor->OpenEditor(m_mainBox, false);
        // The home folder listing is taken before the attempt, so any stray file or folder from a
        // refused name would show up.
        const QStringList before = QDir(m_env->home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        bool stillOpen = false;
        // The lambda captures by reference, so stillOpen is set while the dialog is still running
        // and read after trigger() returns.
        onModal([&](QWidget *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("frmNewScenario"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("New Scenrario"));
            dialog->findChild<QLineEdit *>(QStringLiteral("txtScenarioName"))->setText(name);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
            // Checked right after OK: a refused name must leave the dialog showing.
            stillOpen = dialog->isVisible();
            // Cancel ends the dialog's modal loop so that trigger() can return.
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        find<QAction>(QStringLiteral("NewScenario"))->trigger();
        QVERIFY(stillOpen);
        QCOMPARE(m_prompt->texts(), QStringList{message});
        QCOMPARE(m_prompt->shown.first().icon, PromptIcon::Information);
        QCOMPARE(QDir(m_env->home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // Still only the three fixture scenarios.
        QCOMPARE(ListScenarios().size(), 3);
    }

    // A valid new name saves the current values under it and selects it in the editor.
    void newScenarioSavesAndSelects()
    {
        m_editor->OpenEditor(m_mainBox, false);
        box("txtVideoQMin")->setText(QStringLiteral("3"));
        onModal([](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("txtScenarioName"));
            // Enter with an empty name neither closes the dialog nor prompts.
            QTest::keyClick(name, Qt::Key_Return); // empty: Enter does nothing
            QVERIFY(dialog->isVisible());
            // " Mine " with its spaces is a different name from "Mine" and is saved as typed, not
            // trimmed.
            name->setText(QStringLiteral(" Mine "));
            QTest::keyClick(name, Qt::Key_Return);
        });
        find<QAction>(QStringLiteral("NewScenario"))->trigger();
        QVERIFY(m_prompt->shown.isEmpty());
        // No prompt was shown, and the file, the selection and the edited 3 all use the spaced
        // name.
        QVERIFY(ScenarioExists(QStringLiteral(" Mine ")));
        QCOMPARE(combo("cboScens")->currentText(), QStringLiteral(" Mine "));
        QCOMPARE(ReadScenarioValue(QStringLiteral("VideoQMin"), QStringLiteral(" Mine ")), QStringLiteral("3"));
        QVERIFY(eraseButton()->isEnabled());
    }

    // With no scenario files left, every action is a quiet no-op.
    void emptyFolderLoadsNothing()
    {
        // Every fixture file is removed, so the editor opens on an empty list.
        for (const QString &name : ListScenarios())
            QFile::remove(ScenarioFilePath(name));
        m_editor->OpenEditor(m_mainBox, false);
        QCOMPARE(combo("cboScens")->count(), 0);
        QCOMPARE(combo("cboScens")->currentIndex(), -1);
        // Save, Erase and OK with nothing chosen must neither prompt nor create files; OK still
        // hides the editor.
        find<QAction>(QStringLiteral("SaveScenario"))->trigger();
        eraseButton()->trigger();
        QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QVERIFY(!m_editor->isVisible());
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(ListScenarios().isEmpty());
    }

    // The true argument makes OpenEditor block in the editor's own modal loop until Exit.
    void modalOpeningReturnsOnExit()
    {
        // Queued before the blocking call. The modal widget turns out to be the editor itself, and
        // clicking Exit is what lets OpenEditor return.
        onModal([this](QWidget *dialog) {
            QCOMPARE(dialog, m_editor);
            find<QPushButton>(QStringLiteral("cmdExit"))->click();
        });
        m_editor->OpenEditor(m_mainBox, true);
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(combo("cboScens")->currentText(), QStringLiteral("Mine"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs the slots; the moc include
// is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestScenarioEditor)
#include "tst_scenarioeditor.moc"
