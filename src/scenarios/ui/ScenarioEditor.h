#pragma once
#include "scenarios/CurrentScenario.h"
#include <QDialog>
#include <QHash>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QWidget;
class VideoEngine;

// The scenario editor: a view of the scenario it holds (CurrentScenario.h) with the
// scenario folder's names on top. Created once by the main window and afterwards only
// shown and hidden; it is destroyed only when the application is leaving.
class ScenarioEditor : public QDialog {
    Q_OBJECT
public:
    // engine: the editor's own engine instance, used only to turn presets into numbers;
    // the editor becomes its parent.
    explicit ScenarioEditor(VideoEngine *engine, QWidget *parent = nullptr);
    ~ScenarioEditor() override;

    // The scenario the editor shows and edits.
    CurrentScenario &scenario() { return m_current; }
    // Closes and destroys the editor: only when the application is leaving.
    void closeForGood();
    // The title bar's colours (numbers as the options store them).
    void setTitleColours(int back, int text);

    // Refills the list, selects the position the caller's box has selected, loads that
    // scenario and shows the editor: modal for the job windows, which refresh their own
    // box afterwards, as an owned window for the main window.
    void OpenEditor(QComboBox *callerBox, bool modal);
    // The main window's scenario box, refilled by "OK" after a user scenario was edited.
    void setMainScenarioBox(QComboBox *box);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWindow();
    QComboBox *addList(ScenarioField field, const QString &name);
    void addNumber(ScenarioField field, const QString &name, bool decimals = false);
    void refresh();
    void scensChanged();
    void applyColours();
    void saveScenario();
    void newScenario();
    void eraseScenario();
    void okClicked();

    VideoEngine *m_engine;
    CurrentScenario m_current;
    bool m_closingForGood = false;
    int m_titleBack = 0;
    int m_titleText = 0;
    bool m_loading = false;
    bool m_refreshing = false;
    QLabel *m_lblTitle = nullptr;
    QComboBox *m_cboScens = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_eraseButton = nullptr;
    QWidget *m_picManualRes = nullptr;
    QLabel *m_lblQualityError = nullptr; // why the quality values cannot be used
    QHash<ScenarioField, QWidget *> m_controls;
    QList<QWidget *> m_videoControls;
    QList<QWidget *> m_audioControls;
    QList<QWidget *> m_profileControls;
    QHash<QWidget *, QLabel *> m_captions;
    QList<QWidget *> m_backgrounds;
    QPointer<QComboBox> m_mainBox;
};
