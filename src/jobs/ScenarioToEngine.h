#pragma once
#include "items/ItemRow.h"
#include "platform/engine/RunSettings.h"
#include "scenarios/Scenario.h"
#include <QSize>

class VideoEngine;

// Seconds of the source a run converts, and the size it stops at.
struct RunRange {
    double start = 0;
    double length = 0; // 0 = to the end
    int sizeMB = 0; // 0 = no size limit
};

// One run of a job besides its scenario: what it reads and writes, as the job decided.
struct RunTarget {
    QString source;
    RunRange range;
    QString destination;
    // The file at the destination the run may replace; none, and it replaces nothing.
    FileIdentity replaceable;
    // The item whose tag texts the run writes, and its 1-based row for "[123]" in them.
    ItemRow item;
    int row = 1;
    int codecThreads = 0; // 0 = one a core
    // Where a long run keeps its segments, and the ones an earlier run finished; none: the
    // run is made whole.
    QString segmentFolder;
    QList<int> segmentsDone;
    // Every picture made this size, whatever the scenario's resolution; none: the scenario's.
    QSize videoSize;
};

// The range an item's row asks for, in whole seconds; all of the source when it asks for none.
RunRange itemRunRange(const ItemRow &item);

// Everything a run of a job needs, in the order the engine needs it: the scenario's list
// choices first, each preset filling the numbers it stands for (as presets tells), then the
// numbers the scenario sets over them; then the target, with the item's tag texts expanded.
RunSettings runSettingsFor(const Scenario &scenario, const RunTarget &target, const VideoEngine &presets);

// 0-based position of an entry in the editor's list of a list field; 0 when the text
// matches no entry (the editor then keeps its first entry too).
int ScenarioListPosition(ScenarioField field, const QString &entry);
