#pragma once

// The main window's layout rule, in twips (15 to a pixel). Given the window's outer size
// and the fixed heights of its bars, it places the tree pane, the title bars, the grid,
// the empty-list message, the player panel and the bottom panel.
constexpr int TwipsPerPixel = 15;

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect &) const = default;
};

struct LayoutInput {
    int W = 0, H = 0;          // outer window size
    int Ht = 900;              // top toolbar host height
    int Hb = 1335;             // bottom panel height
    int Hs = 375;              // status bar height
    bool listTitle = false;    // the items-lists pane is shown
    bool displayTitle = true;  // the title bars are shown
    bool displayPlayer = true; // the player part of PicControl is shown
    int treeLeft = 0;
    int treeWidth = 2535;      // used when the pane is shown
    int splitterWidth = 100;   // used when the pane is shown
    int titleProjectHeight = 375;
    int picControlWidth = 3480;
    int playerHeight = 2415;        // cMoviePlayer1
    int playerToolbarTop = 2415;    // the player toolbar host's top inside PicControl
    int playerToolbarHeight = 420;  // the player toolbar host's height
    int messageWidth = 4000;        // picEmptyMsg
    bool gridHasRows = false;
};

struct LayoutResult {
    bool treeVisible = false;
    bool titlesVisible = true;
    int Hti = 0;
    TwipsRect tree, splitter, treeToolbar, titleProject, title, grid, bottom, picControl, infoGrid;
    int messageLeft = 0;
    bool messageVisible = false; // only meaningful when messageVisibilityChanges
    bool messageVisibilityChanges = false;
    int controlHostWidth = 0;
};

// Runs the rule; every width and height that would come out negative is clamped to 0.
LayoutResult computeLayout(const LayoutInput &in);
