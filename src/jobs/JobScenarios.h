#pragma once
#include "scenarios/Scenario.h"
#include <QStringList>

// The scenarios a job can use, and one of them read as a value.
QStringList JobScenarioNames();
Scenario LoadJobScenario(const QString &name);
// The "MainScen" setting of the General group, "A General" when not set.
QString DefaultScenarioName();
void SetDefaultScenarioName(const QString &name);
