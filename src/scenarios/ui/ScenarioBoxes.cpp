/*
 * Applies the name-based scenario file operations to whatever scenario a window's combo box has
 * selected, and refills the box wherever the list of files may have changed. Load, the change
 * check and erase do nothing when the box has no selection (index -1), as happens with an empty
 * scenario folder.
 */
#include "scenarios/ui/ScenarioBoxes.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioFiles.h"
#include <QComboBox>

void ListScenarios(QComboBox *box, int startIndex)
{
    box->clear();
    box->addItems(ListScenarios());
    // On an empty list, asking for index 0 leaves the box at -1, which is what the functions below
    // test for.
    box->setCurrentIndex(startIndex <= 0 ? 0 : startIndex);
}

// An empty scenario folder leaves the boxes without a selection: nothing to load or compare.
void LoadScenario(CurrentScenario &scenario, QComboBox *box)
{
    if (box->currentIndex() >= 0)
        scenario.load(box->currentText());
}

bool IsScenarioChanged(const CurrentScenario &scenario, QComboBox *box)
{
    return box->currentIndex() >= 0 && IsScenarioChanged(scenario.values(), box->currentText());
}

PromptAnswer SaveCurrentScenario(const CurrentScenario &scenario, QComboBox *box)
{
    return SaveCurrentScenario(scenario.values(), box->currentText());
}

bool SaveScenarioAs(const CurrentScenario &scenario, QComboBox *box, const QString &name)
{
    const bool written = WriteScenarioFile(scenario.values(), name);
    ListScenarios(box, 0);
    box->setCurrentText(name);
    return written;
}

void EraseScenario(QComboBox *box)
{
    if (box->currentIndex() >= 0 && EraseScenario(box->currentText()))
        ListScenarios(box, 0);
}
