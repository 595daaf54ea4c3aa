#pragma once
#include "scenarios/Scenario.h"
#include <QObject>
#include <QPointer>

class VideoEngine;

// A scenario as its editor holds it. Putting a value into a list field has the same effects on the dependent fields as choosing that entry in the
// editor, so loading in file order ends with every stored value in place.
class CurrentScenario : public QObject {
    Q_OBJECT
public:
    explicit CurrentScenario(VideoEngine *presetEngine = nullptr, QObject *parent = nullptr);

    // The engine that turns rate and sample presets into numbers; without one the
    // numbers keep their texts. Not owned.
    void setPresetEngine(VideoEngine *engine);
    VideoEngine *presetEngine() const;

    const Scenario &values() const { return m_values; }
    const QString &value(ScenarioField field) const { return scenarioValue(m_values, field); }

    // Takes a value as the field's editor control would: a list field only an exact
    // entry text, a check field a number that reads as 0 or 1, a number field any text.
    // False when the value was refused and the field left as it was.
    bool set(ScenarioField field, const QString &text);
    // The values of a newly created editor: every list at its first entry, with the
    // preset numbers of those entries.
    void reset();
    // Loads the stored scenario of the name field by field in file order. A file that
    // does not load shows the parser message (also put into message when given), leaves
    // every value as it was and gives false; a missing tag or an unknown entry leaves that
    // field as it was, except that a missing optional field (ScenarioLists.h) is unset.
    bool load(const QString &name, QString *message = nullptr);
    // Turns the current sample, video rate and audio rate presets into numbers again.
    void refreshPresets();

    bool videoEnabled() const;
    bool audioEnabled() const;
    bool audioProfileEnabled() const;
    bool manualResolution() const;

signals:
    void changed();

private:
    void applyEffects(ScenarioField field);
    void setPlain(ScenarioField field, const QString &text) { scenarioValue(m_values, field) = text; }

    Scenario m_values;
    QPointer<VideoEngine> m_engine;
};

