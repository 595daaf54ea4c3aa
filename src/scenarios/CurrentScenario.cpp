/*
 * Holds a Scenario and mirrors its editor. set checks a value by the field's kind and stores it
 * with setPlain; for list fields it then runs applyEffects, which rewrites the dependent fields.
 * Rate and sample presets become numbers only through the optional engine; without one, those
 * number fields keep what they hold. reset and load both feed values through set. Because of this,
 * load has to go in file order, so that stored numbers written after a list field overwrite the
 * numbers its preset wrote.
 */
#include "scenarios/CurrentScenario.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioLists.h"
#include "scenarios/ScenarioFiles.h"

namespace {
const QString kAsDefault = QStringLiteral("As Default");
const QString kEmpty = QStringLiteral("Empty");
const QString kUnset = QStringLiteral("-1");

// The check box takes the leading number of the text (as a number box would read it):
// "1", " 1", "1.0" and "01" are on, "", "0" and "abc" off; anything else is refused.
int checkState(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    // Nothing numeric after the sign and zeros reads as off, so "-0" and "000" are 0 as well.
    if (i >= text.size() || !text.at(i).isDigit())
        return 0;
    // The first digit after the zeros must be a lone 1. "01" is on, and so is "1.0", because '.'
    // is no digit. "10", "2" and "-1" give -1 and are refused.
    const bool one = text.at(i) == QLatin1Char('1') && (i + 1 >= text.size() || !text.at(i + 1).isDigit());
    return one && !negative ? 1 : -1;
}
}

CurrentScenario::CurrentScenario(VideoEngine *presetEngine, QObject *parent)
    : QObject(parent), m_engine(presetEngine)
{
}

void CurrentScenario::setPresetEngine(VideoEngine *engine) { m_engine = engine; }

VideoEngine *CurrentScenario::presetEngine() const { return m_engine; }

bool CurrentScenario::set(ScenarioField field, const QString &text)
{
    const ScenarioFieldInfo &info = scenarioFieldInfo(field);
    switch (info.kind) {
    case ScenarioFieldKind::List:
        // Entries compare exactly, case included. An unknown text leaves the field and its
        // dependents untouched and emits no changed.
        if (!info.entries.contains(text))
            return false;
        setPlain(field, text);
        applyEffects(field);
        break;
    case ScenarioFieldKind::Check: {
        const int state = checkState(text);
        if (state < 0)
            return false;
        // Stored as "0" or "1" whatever the spelling, so " 01" is saved as "1".
        setPlain(field, QString::number(state));
        break;
    }
    case ScenarioFieldKind::Number:
        // Number fields take any text as it is, with no check.
        setPlain(field, text);
        break;
    }
    emit changed();
    return true;
}

void CurrentScenario::applyEffects(ScenarioField field)
{
    using F = ScenarioField;
    const QString &text = value(field);
    // preset is the entry's list position plus one, the number handed to the engine's preset
    // lookup.
    const int preset = ScenarioListIndex(field, text) + 1;
    switch (field) {
    case F::ConvertTo: {
        // Format entries begin with their kind: "MP3 - ..." gives "MP3". Three letters are taken,
        // so FLAC and OPUS match as "FLA" and "OPU". Audio-only formats empty the video codec; any
        // other format puts it back to As Default, replacing a codec chosen before.
        const QString kind = text.left(3).trimmed();
        const bool audioOnly = kind == QLatin1String("MP3") || kind == QLatin1String("WAV")
                               || kind == QLatin1String("OGG") || kind == QLatin1String("FLA")
                               || kind == QLatin1String("OPU");
        setPlain(F::VideoCodec, audioOnly ? kEmpty : kAsDefault);
        break;
    }
    case F::AudioCodec:
        // Any codec but MP4-AAC puts the audio profile back to As Default.
        if (text != QLatin1String("MP4-AAC"))
            setPlain(F::AudioProfile, kAsDefault);
        break;
    case F::VideoResolution: {
        // The first word decides. "Same ..." unsets both sizes, "640x480" splits into 640 and 480,
        // and any other entry leaves both as they were.
        const QString word = text.section(QLatin1Char(' '), 0, 0);
        if (word == QLatin1String("Same")) {
            setPlain(F::ManualResX, kUnset);
            setPlain(F::ManualResY, kUnset);
        } else if (word.contains(QLatin1Char('x'))) {
            setPlain(F::ManualResX, word.section(QLatin1Char('x'), 0, 0));
            setPlain(F::ManualResY, word.section(QLatin1Char('x'), 1));
        }
        break;
    }
    case F::VideoFPS:
        // Choosing any frame-rate entry unsets the manual frame rate.
        setPlain(F::VideoFPSx, kUnset);
        break;
    case F::VideoRate:
        if (m_engine) {
            EngineNumbers n;
            m_engine->fillPresetNumbers(EngineChoice::VideoRatePreset, preset, n);
            setPlain(F::VideoBitrate, QString::number(n.VideoBitrate));
            setPlain(F::VideoMinRate, QString::number(n.VideoMinRate));
            setPlain(F::VideoMaxRate, QString::number(n.VideoMaxRate));
            setPlain(F::VideoBufferSize, QString::number(n.VideoBufferSize));
            setPlain(F::VideoQMin, QString::number(n.VideoQMin));
            setPlain(F::VideoQMax, QString::number(n.VideoQMax));
        }
        break;
    case F::AudioRate:
        if (m_engine) {
            EngineNumbers n;
            m_engine->fillPresetNumbers(EngineChoice::AudioRatePreset, preset, n);
            setPlain(F::AudioBitrate, QString::number(n.AudioBitrate));
        }
        break;
    case F::AudioSample:
        if (m_engine) {
            EngineNumbers n;
            m_engine->fillPresetNumbers(EngineChoice::AudioSamplePreset, preset, n);
            setPlain(F::txtAudioSample, QString::number(n.AudioSampleRate));
        }
        break;
    default:
        break;
    }
}

void CurrentScenario::reset()
{
    using F = ScenarioField;
    // Starting from the struct defaults means fields not in the list keep them. Each listed field
    // then goes through set at its first entry, so its effects run too.
    m_values = Scenario();
    // ConvertTo comes before VideoCodec, so the codec's own first entry replaces what the format's
    // effect wrote.
    for (F field : {F::ConvertTo, F::VideoCodec, F::VideoResolution, F::VideoAspect, F::VideoFPS, F::VideoRate,
                    F::AudioCodec, F::AudioRate, F::AudioSample, F::AudioChannels, F::Prefix})
        set(field, scenarioFieldInfo(field).entries.first());
}

bool CurrentScenario::load(const QString &name, QString *message)
{
    QDomDocument document;
    if (!LoadScenarioDocument(name, document, message))
        return false;
    for (const ScenarioFieldInfo &info : scenarioFields()) {
        // A present tag goes through set, so a refused text leaves the field as it was.
        const QDomElement node = SelectScenarioNode(document, ScenarioNodePath(info.tag));
        if (!node.isNull())
            set(info.field, node.text());
        else if (info.optional)
            set(info.field, QString()); // absent means unset, not the previous scenario's value
    }
    return true;
}

void CurrentScenario::refreshPresets()
{
    using F = ScenarioField;
    // Each field rewrites only its own numbers, and changed is emitted once at the end.
    for (F field : {F::AudioSample, F::VideoRate, F::AudioRate})
        applyEffects(field);
    emit changed();
}

// Video and audio count as off only for the exact entry "Empty".
bool CurrentScenario::videoEnabled() const { return m_values.VideoCodec != kEmpty; }
bool CurrentScenario::audioEnabled() const { return m_values.AudioCodec != kEmpty; }
bool CurrentScenario::audioProfileEnabled() const { return m_values.AudioCodec == QLatin1String("MP4-AAC"); }
// Manual resolution is on only for the exact text "1".
bool CurrentScenario::manualResolution() const { return m_values.ManualRes == QLatin1String("1"); }

