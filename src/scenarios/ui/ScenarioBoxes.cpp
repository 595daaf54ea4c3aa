#include "scenarios/ui/ScenarioBoxes.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/mdlScens.h"
#include <QComboBox>

void ListScenarios(QComboBox *box, int startIndex)
{
    box->clear();
    box->addItems(ListScenarios());
    box->setCurrentIndex(startIndex <= 0 ? 0 : startIndex);
}

// An empty scenario folder leaves the boxes without a selection: nothing to load or compare.
void LoadScenario(QComboBox *box)
{
    if (box->currentIndex() >= 0)
        currentScenario().load(box->currentText());
}

bool IsScenarioChanged(QComboBox *box) { return box->currentIndex() >= 0 && IsScenarioChanged(box->currentText()); }

PromptAnswer SaveCurrentScenario(QComboBox *box) { return SaveCurrentScenario(box->currentText()); }

bool SaveScenarioAs(QComboBox *box, const QString &name)
{
    const bool written = SaveScenarioAs(name);
    ListScenarios(box, 0);
    box->setCurrentText(name);
    return written;
}

void EraseScenario(QComboBox *box)
{
    if (box->currentIndex() >= 0 && EraseScenario(box->currentText()))
        ListScenarios(box, 0);
}
