/*
 * Asks for a name and saves the editor's current values under it as a new scenario file. OK, or
 * Enter when the name box holds text, runs the checks in accept; the first one that fails is shown
 * and the dialog stays open. Only a successful write through SaveScenarioAs closes it as accepted,
 * and by then the editor's box has been refilled and set to the new name.
 */
#include "scenarios/ui/NewScenarioDialog.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ui/ScenarioBoxes.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

NewScenarioDialog::NewScenarioDialog(const CurrentScenario &scenario, QComboBox *scenarioBox, QWidget *parent)
    : QDialog(parent), m_scenario(scenario), m_scenarioBox(scenarioBox)
{
    setObjectName(QStringLiteral("frmNewScenario"));
    setWindowTitle(QStringLiteral("New Scenrario"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Scenario Name:"), this);
    label->setObjectName(QStringLiteral("lblScenarioName"));
    m_txtScenarioName = new QLineEdit(this);
    m_txtScenarioName->setObjectName(QStringLiteral("txtScenarioName"));
    m_txtScenarioName->setMinimumWidth(300);
    label->setBuddy(m_txtScenarioName);
    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in the name box counts only when the box holds a name, so no button takes it.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    layout->addWidget(label);
    layout->addWidget(m_txtScenarioName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &NewScenarioDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &NewScenarioDialog::reject);
    // Enter with an empty box is ignored rather than refused with a message; with text it takes
    // the same path as OK.
    connect(m_txtScenarioName, &QLineEdit::returnPressed, this, [this] {
        if (!m_txtScenarioName->text().isEmpty())
            accept();
    });
}

void NewScenarioDialog::accept()
{
    // The name is used exactly as typed and is not trimmed, so leading or trailing spaces become
    // part of the file name.
    const QString name = m_txtScenarioName->text();
    QString refusal;
    // The checks run in this order and stop at the first reason found. An existing name is refused
    // before any write, so an existing file is never replaced from this dialog.
    if (name.isEmpty())
        refusal = QStringLiteral("Scenario name is empty.");
    else if (!IsSafeScenarioName(name))
        refusal = QStringLiteral("Scenario name cannot contain \"/\" and cannot be \".\" or \"..\".");
    else if (ScenarioExists(name))
        refusal = QStringLiteral("Scenario name is already exists.");
    else if (const QString unholdable = CodecPairRefusal(m_scenario.values()); !unholdable.isEmpty())
        refusal = unholdable;
    else if (const QString unusable = QualityRefusal(m_scenario.values()); !unusable.isEmpty())
        refusal = unusable;
    else if (!SaveScenarioAs(m_scenario, m_scenarioBox, name))
        refusal = QStringLiteral("Cannot save the scenario under this name.");
    // Staying open with focus back in the name box lets the user correct the name and try again.
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        m_txtScenarioName->setFocus();
        return;
    }
    QDialog::accept();
}
