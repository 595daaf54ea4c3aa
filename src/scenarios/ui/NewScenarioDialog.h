#pragma once
#include <QDialog>

class CurrentScenario;
class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for the name of a new scenario and saves the editor's values under it.
class NewScenarioDialog : public QDialog {
    Q_OBJECT
public:
    // scenarioBox: the editor's box, refilled and set to the new scenario on success.
    NewScenarioDialog(const CurrentScenario &scenario, QComboBox *scenarioBox, QWidget *parent = nullptr);

private:
    void accept() override;

    const CurrentScenario &m_scenario;
    QComboBox *m_scenarioBox;
    QLineEdit *m_txtScenarioName;
};
