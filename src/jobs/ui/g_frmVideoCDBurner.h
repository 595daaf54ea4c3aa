#pragma once
#include "app/AppOptions.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class cAudioBurner;
class CdBurnJob;
class DesktopEndActions;
class JobRows;
class VideoEngine;

// The CD burner window: every row of the items list becomes a WAV track in a temporary
// folder, and the tracks are written to the chosen drive. Not modal; the job itself is
// a CdBurnJob, this window shows it and passes the user's clicks on.
class g_frmVideoCDBurner : public QDialog {
    Q_OBJECT
public:
    // Rows, engine and burner are the window's for its lifetime; engine and burner are owned.
    g_frmVideoCDBurner(JobRows &rows, std::unique_ptr<VideoEngine> engine, std::unique_ptr<cAudioBurner> burner,
                       const AppOptions &options, QWidget *parent = nullptr);
    ~g_frmVideoCDBurner() override;

    // The data line, from the list's total time as the main window's status bar shows it.
    void setTotalTime(const QString &totalTime);
    CdBurnJob &job() { return *m_job; }
    void AppendLog(const QString &text);

signals:
    void mainCaptionChanged(const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void loadProperties();
    void cboDrv_Click();
    void cboSpeed_Click();
    void cmdStart_Click();
    void setDriveControlsEnabled(bool enabled);
    int chosenDrive() const;

    JobRows &m_rows;
    std::unique_ptr<VideoEngine> cVideo1;
    std::unique_ptr<cAudioBurner> m_burner;
    const AppOptions m_options;
    std::unique_ptr<DesktopEndActions> m_endActions;
    CdBurnJob *m_job = nullptr;

    QComboBox *txtToPath = nullptr;
    QComboBox *cboDrv = nullptr;
    QComboBox *cboSpeed = nullptr;
    QPushButton *cmdOpenCD = nullptr;
    QPushButton *cmdClose = nullptr;
    QLabel *lblOpenDestinationDestinationFolder = nullptr;
    QLabel *lblDiskSize = nullptr;
    QLabel *lblDiskCapacity = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblDataSize = nullptr;
    QProgressBar *prgSize = nullptr;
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
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdAbort = nullptr;
    QPushButton *cmdExit = nullptr;
};
