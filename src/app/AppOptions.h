#pragma once
#include <QString>

// The options record. The main window owns the value it works with; the command line
// reads its own. How each field is stored, and its default, is its row in OptionsTable.h.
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

// Reads every option from the store (the rows of OptionsTable.h); a value that is missing,
// empty or damaged gives the row's default. Reads only: nothing is written or created.
void loadOptions(AppOptions &o);
// Stores the main window's size (twips) as it closes.
void SaveWidthHeight(int widthTwips, int heightTwips);
