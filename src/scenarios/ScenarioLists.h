#pragma once
#include "scenarios/Scenario.h"
#include <QStringList>

// How a field is edited and stored.
enum class ScenarioFieldKind {
    List,   // the exact text of one entry of its list
    Number, // decimal digits, optionally with a leading "-"; "-1" = not set
    Check,  // "0" or "1"
};

struct ScenarioFieldInfo {
    ScenarioField field;
    QString tag;             // XML tag, also the field's name
    ScenarioFieldKind kind;
    QStringList entries;     // List fields only
    // Added after the first files were written: an empty value is left out of the file,
    // and a file without the element leaves the field empty, so older files load and save
    // as they were.
    bool optional = false;
};

// Every field in file order, with the entries of the list fields.
const QList<ScenarioFieldInfo> &scenarioFields();
const ScenarioFieldInfo &scenarioFieldInfo(ScenarioField field);

// Position of an entry in a field's list, or -1 when the text matches no entry.
int ScenarioListIndex(ScenarioField field, const QString &text);
