/*
 * Thin wrappers over the scenario module and the registry settings. Loading a job scenario makes
 * it the current scenario and then returns its values.
 */
#include "jobs/JobScenarios.h"
#include "app/RegistryRoutines.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/mdlScens.h"

QStringList JobScenarioNames()
{
    return ListScenarios();
}

Scenario LoadJobScenario(const QString &name)
{
    // Loading changes the current scenario as a side effect, before its values are read.
    LoadScenario(name);
    return currentScenario().values();
}

QString DefaultScenarioName()
{
    // The default name is read from and written to the "MainScen" value of the "General" subkey.
    RegistryRoutines settings;
    settings.Subkey = QStringLiteral("General");
    return settings.GetRegistryValue(QStringLiteral("MainScen"), kDefaultScenario).toString();
}

void SetDefaultScenarioName(const QString &name)
{
    RegistryRoutines settings;
    settings.Subkey = QStringLiteral("General");
    settings.SetRegistryValue(QStringLiteral("MainScen"), name);
}
