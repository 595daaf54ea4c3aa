#pragma once
#include "support/Prompt.h"
#include <QString>

class CurrentScenario;
class QComboBox;

// The scenario operations as the windows call them, on a scenario box (the main
// window's, a job window's or the editor's own). The file work is in ScenarioFiles.h.

// Fills the box with the scenario names and selects entry 0, or the start index when
// it is above 0; the selection raises the box's own change handling.
void ListScenarios(QComboBox *box, int startIndex);
// Loads the box's scenario into the editor's scenario; a box without a selection (empty
// scenario folder) loads nothing and counts as unchanged, and erase does nothing with it.
void LoadScenario(CurrentScenario &scenario, QComboBox *box);
bool IsScenarioChanged(const CurrentScenario &scenario, QComboBox *box);
PromptAnswer SaveCurrentScenario(const CurrentScenario &scenario, QComboBox *box);
// Writes the scenario under the new name, refills the box and selects the new name.
// False when the file could not be written (the box is refilled anyway).
bool SaveScenarioAs(const CurrentScenario &scenario, QComboBox *box, const QString &name);
void EraseScenario(QComboBox *box);
