#pragma once
#include "scenarios/Scenario.h"

class VideoEngine;

// Hands a scenario's values to an engine, once per job, in the order the engine needs:
// list choices first (a preset fills its numbers), then the numbers that are set.
void ApplyScenarioToEngine(const Scenario &scenario, VideoEngine &engine);

// 0-based position of an entry in the editor's list of a list field; 0 when the text
// matches no entry (the editor then keeps its first entry too).
int ScenarioListPosition(ScenarioField field, const QString &entry);
