#pragma once
#include "jobs/ui/JobWindow.h"
#include <memory>

class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class AudioCdBurner;
class DiscImageDrive;
class CdBurnJob;
class JobRows;

// The CD burner window: every row of the items list becomes a WAV track in a temporary
// folder, and the tracks are written to the chosen drive. Not modal; the job itself is
// a CdBurnJob, this window shows it and passes the user's clicks on.
class CdBurnerWindow : public JobWindow {
    Q_OBJECT
public:
    // Rows, engine and burner are the window's for its lifetime; engine and burner are owned.
    CdBurnerWindow(JobRows &rows, std::unique_ptr<VideoEngine> engine, std::unique_ptr<AudioCdBurner> burner,
                       const AppOptions &options, QWidget *parent = nullptr);
    ~CdBurnerWindow() override;

    // The data line, from the list's total length as the main window's status bar shows it.
    void setTotalSeconds(qint64 totalSeconds);
    CdBurnJob &job() { return *m_cdJob; }

signals:
    void mainCaptionChanged(const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPage();
    void loadPage() override;
    bool mayLeave() const override;
    void chooseDrive();
    void chooseSpeed();
    void start() override;
    void setDriveControlsEnabled(bool enabled);
    int chosenDrive() const;
    // The disc image drive when it is the chosen drive, else nullptr.
    DiscImageDrive *chosenImageDrive() const;
    void chooseImageFolder();
    // A tray that did not move says why in the disc state, after the medium was read again.
    void showTrayFailure(const QString &why);

    JobRows &m_rows;
    std::unique_ptr<AudioCdBurner> m_burner;
    CdBurnJob *m_cdJob = nullptr;

    QComboBox *cboDrv = nullptr;
    QComboBox *cboSpeed = nullptr;
    QCheckBox *chkNormalize = nullptr;
    QLineEdit *txtLoudness = nullptr;
    QCheckBox *chkLoudnessAlbum = nullptr;
    QPushButton *cmdOpenCD = nullptr;
    QPushButton *cmdClose = nullptr;
    QLabel *lblOpenDestinationDestinationFolder = nullptr;
    QLabel *lblDiskSize = nullptr;
    QLabel *lblDiskCapacity = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblDataSize = nullptr;
    QProgressBar *prgSize = nullptr;
    QWidget *m_imageRow = nullptr;
    QLabel *txtImageFolder = nullptr;
    QPushButton *cmdSelectImageFolder = nullptr;
};
