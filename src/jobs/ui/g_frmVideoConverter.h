#pragma once
#include "app/AppOptions.h"
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class BatchJob;
class DesktopEndActions;
class JobRows;
class VideoEngine;

// The converter window: the user picks a folder and a scenario and watches the job run
// over every row of the items list. The job itself is a BatchJob; this window only
// shows it and passes the user's clicks on.
class g_frmVideoConverter : public QDialog {
    Q_OBJECT
public:
    // The rows and the engine are the window's for its lifetime; the engine is owned.
    // options: the colours, the end events ticked at first and the notice program.
    g_frmVideoConverter(JobRows &rows, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
                        QWidget *parent = nullptr);
    ~g_frmVideoConverter() override;

    // The main window's scenario, which "Set as default" compares against.
    void setMainScenario(const QString &name);
    // Opens the scenario editor modally on the named scenario; returns when it closes.
    void setScenarioEditor(std::function<void(const QString &name)> openEditor);

    BatchJob &job() { return *m_job; }
    void AppendLog(const QString &text);

signals:
    void mainCaptionChanged(const QString &caption);
    // The main window's "Convert" button follows this.
    void convertEnabled(bool enabled);
    // "Set as default" chose this scenario for the main window's box as well.
    void defaultScenarioChanged(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void loadProperties();
    void fillScenarios(const QString &select);
    void SetDefaultFormatEna();
    void SetAsDefault();
    void cmdStart_Click();
    void cmdAbort_Click();
    void cmdEditScen_Click();
    void cmdSelectPath_Click();
    void OpenDestinationFolder();
    void onRunningChanged(bool running);

    JobRows &m_rows;
    std::unique_ptr<VideoEngine> cVideo1;
    const AppOptions m_options;
    std::unique_ptr<DesktopEndActions> m_endActions;
    BatchJob *m_job = nullptr;
    QString m_mainScenario;
    std::function<void(const QString &)> m_openEditor;

    QComboBox *txtToPath = nullptr;
    QPushButton *cmdSelectPath = nullptr;
    QLabel *lblOpenDestinationDestinationFolder = nullptr;
    QComboBox *cboScens = nullptr;
    QLabel *lblSetAsDefaultFormat = nullptr;
    QLabel *lblScenInfo = nullptr;
    QPushButton *cmdEditScen = nullptr;
    QTabWidget *cTabControl1 = nullptr;
    QPlainTextEdit *txtLog = nullptr;
    QLabel *lblProgressCurrent = nullptr;
    QProgressBar *XP_ProgressBarCurrent = nullptr;
    QLabel *lblProgressTotal = nullptr;
    QProgressBar *XP_ProgressBar1 = nullptr;
    QLabel *lblTimeLeft = nullptr;
    QLabel *lblFPS = nullptr;
    QLabel *lblError = nullptr;
    QCheckBox *chkPlaySound = nullptr;
    QCheckBox *chkOpenDestinationFolder = nullptr;
    QCheckBox *chkTurnOffComputer = nullptr;
    QCheckBox *chkDesktopNotice = nullptr;
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdAbort = nullptr;
    QPushButton *cmdExit = nullptr;
};
