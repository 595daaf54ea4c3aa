#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for the name of a new scenario and saves the current values under it.
class frmNewScenario : public QDialog {
    Q_OBJECT
public:
    // scenarioBox: the editor's box, refilled and set to the new scenario on success.
    explicit frmNewScenario(QComboBox *scenarioBox, QWidget *parent = nullptr);

private:
    void accept() override;

    QComboBox *m_scenarioBox;
    QLineEdit *m_txtScenarioName;
};
