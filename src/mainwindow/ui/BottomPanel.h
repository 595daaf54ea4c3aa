#pragma once
#include <QPointer>
#include <QWidget>

class ScenarioEditor;
class QComboBox;
class QLabel;
class QPushButton;

// The contents of the bottom panel (picButtom): the items toolbar's rebar, the scenario
// box, the job buttons, the control toolbar's host and the destination controls, which
// belong to the panel but are not shown.
class BottomPanel : public QWidget {
    Q_OBJECT
public:
    explicit BottomPanel(QWidget *picButtom);

    QComboBox *cboScens() const { return m_cboScens; }
    QComboBox *txtToPath() const { return m_txtToPath; }
    QWidget *listBand() const { return m_listBand; }
    QWidget *controlHost() const { return m_controlHost; }

    // The scenario and destination boxes in the application colour, their text in the
    // font colour (colours as stored numbers).
    void setBoxColours(int background, int text);
    // The main window's scenario editor, which "Edit" opens.
    void setScenarioEditor(ScenarioEditor *editor);
    // Fills the scenario box and selects the stored main scenario.
    void fillScenarios();
    // Destination text with a final "/", put first in the path history and the box
    // refilled from it; returns that folder.
    QString recordDestination();
    // The destination box refilled from the path history: the folder used last on top.
    void reloadDestinations();

    // The hidden controls' commands.
    void chooseDestination();
    void editScenario();
    void showScenarioInfo();
    void OpenDestinationFolder();
    // The scenario hint: it only counts the box's entries and shows nothing.
    void DisplayScenBaloon(int timeoutMs);

signals:
    // cmdConvert, cmdJoiner and cmdSplitter run their command keys.
    void commandClicked(const QString &key);
    void exitClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_row;
    QWidget *m_listBand;
    QWidget *m_controlHost;
    QComboBox *m_cboScens;
    QComboBox *m_txtToPath;
    QPushButton *m_cmdSelectPath;
    QPushButton *m_cmdEditScen;
    QLabel *m_lblScenInfo;
    QLabel *m_lblOpenDestination;
    QPointer<ScenarioEditor> m_editor;
};
