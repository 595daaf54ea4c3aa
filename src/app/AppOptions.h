#pragma once
#include <QString>

// The options record. The main window owns the value it works with; the command line
// reads its own.
struct AppOptions {
    // General
    bool CloseAddWindowAfterAddingFiles = false;
    bool DisplaySplash = false;
    int VideoPlayerMode = 0;
    bool OpenAddMenu = false;
    QString ItemsListDir;
    // View
    bool DisplayPlayer = false;
    bool DisplayGridLine = false;
    bool DisplayGridHotTrack = false;
    bool DisplayTitle = false;
    int AppColor = 0;
    int AppFontColor = 0;
    int WindowWidth = 0;
    int WindowHeight = 0;
    // Events
    bool OpenDestFolder = false;
    bool TurnOffComputer = false;
    bool PlaySound = false;
    QString PlayAtEndFile;
    bool NoticeApp = false;
    QString AppNotice;
    bool DesktopNotice = false; // a desktop notification tells how the job went
    // Tags
    QString TagTitle, TagAuth, TagComment;
};

// Reads every option from the store with its default; creates the default items folder
// (and puts it first in the path history) when none is stored.
// A stored text that does not convert leaves that field as the record had it.
void loadOptions(AppOptions &o);
void SaveWidthHeight(int widthTwips, int heightTwips);
