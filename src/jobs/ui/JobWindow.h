#pragma once
#include "app/AppOptions.h"
#include "jobs/EndEvents.h"
#include "jobs/ui/ShowConverterWindow.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class DesktopEndActions;
class EngineJob;
class VideoEngine;

// The frame the job windows share: the title band, the destination and scenario boxes,
// the end-of-job events, the log, the bars and Start/Abort/Exit, shown for an EngineJob
// that does the work. Leaving is refused while a job runs.
class JobWindow : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, caption, titleBand;
        // Without a destination label the page has no destination and scenario rows: the
        // window fills modeArea() alone and keeps a hidden destination box.
        QString destinationLabel, scenarioLabel, startCaption;
        // The window's caption follows the job's percentage.
        bool captionShowsProgress = true;
    };
    JobWindow(const Texts &texts, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
              const ConverterWindowHooks &hooks, QWidget *parent);
    ~JobWindow() override;

    void AppendLog(const QString &text);

protected:
    // Shows the job's reports in the window's controls; call once from the constructor.
    void bindJob(EngineJob *job);
    // Rows of the Properties page between the scenario links and the events box.
    QGridLayout *modeArea() const { return m_modeArea; }
    QHBoxLayout *titleBand() const { return m_titleBand; }
    QHBoxLayout *eventsRow() const { return m_eventsRow; }
    // Start, Abort and Exit, right-aligned.
    QHBoxLayout *buttonRow() const { return m_buttonRow; }
    void showCurrentBar(int percent, const QString &text);
    void showJobBar(int value, int maximum, const QString &text);
    // The destination folder checked (and created on Yes) and put first in the history;
    // empty when the job must not start.
    QString readyDestination();
    // The destination folder as typed, with its final "/".
    QString destinationFolder();
    EndEventChoices endEventChoices() const;
    void fillScenarios(QComboBox *box, const QString &select);
    void SetAsDefault();
    void openEditorOn(QComboBox *box);
    void loadProperties(const QString &totalText, int itemCount);
    // The page's own part of loadProperties, after the path history is read: by default the
    // destination offered and the scenarios listed.
    virtual void loadPage();
    void SetDefaultFormatEna();
    virtual void start() = 0;
    // Whether the window may close now: not while a job runs.
    virtual bool mayLeave() const;

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    std::unique_ptr<VideoEngine> m_engine;
    const AppOptions m_options;
    ConverterWindowHooks m_hooks;
    std::unique_ptr<DesktopEndActions> m_endActions;
    EngineJob *m_job = nullptr;
    QString m_mainScenario;

    QComboBox *txtToPath = nullptr;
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
    QLabel *lblJobTimeLeft = nullptr;
    QLabel *lblFPS = nullptr;
    QLabel *lblError = nullptr;
    QCheckBox *chkPlaySound = nullptr;
    QCheckBox *chkOpenDestinationFolder = nullptr;
    QCheckBox *chkTurnOffComputer = nullptr;
    QCheckBox *chkDesktopNotice = nullptr;
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdAbort = nullptr;
    QPushButton *cmdExit = nullptr;

private:
    void buildDestinationRows(const Texts &texts, QGridLayout *grid);
    void chooseDestination();
    void OpenDestinationFolder();
    void onRunningChanged(bool running);
    // Asks whether to abort the running job, when it can be aborted.
    void offerAbort();

    QGridLayout *m_modeArea = nullptr;
    QHBoxLayout *m_titleBand = nullptr;
    QHBoxLayout *m_eventsRow = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    const bool m_captionShowsProgress;
};
