#pragma once
#include "app/AppOptions.h"
#include "jobs/WatchRules.h"
#include <QDialog>
#include <memory>

class FolderWatcher;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VideoEngine;

// "Watch folder...": the folder, scenario, destination, subfolders and what becomes of a
// converted source, then the files converted while the dialog watches. The watching is
// FolderWatcher's, as in "tarvelo watch"; closing the dialog stops it.
class WatchFolderDialog : public QDialog {
    Q_OBJECT
public:
    // The engine is the dialog's; options give the tags of the rows and the destination
    // offered.
    WatchFolderDialog(std::unique_ptr<VideoEngine> engine, const AppOptions &options, QWidget *parent = nullptr);
    ~WatchFolderDialog() override;

    bool isWatching() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void startOrStop();
    void browse(QLineEdit *box, const QString &title);
    void appendLine(const QString &text);
    void showWatching(bool watching);

    std::unique_ptr<VideoEngine> m_engine;
    const AppOptions m_options;
    DiskWatchFiles m_files;
    std::unique_ptr<FolderWatcher> m_watcher;

    QLineEdit *txtWatchFolder = nullptr;
    QComboBox *cboScens = nullptr;
    QLineEdit *txtToPath = nullptr;
    QCheckBox *chkRecursive = nullptr;
    QComboBox *cboThen = nullptr;
    QLineEdit *txtMoveTo = nullptr;
    QPlainTextEdit *txtLog = nullptr;
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdExit = nullptr;
};

// Opens the dialog modeless over the owner, with an engine of its own; it goes when closed.
void ShowWatchFolderDialog(QWidget *owner, const AppOptions &options);
