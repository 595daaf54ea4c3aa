#pragma once
#include <QString>
#include <functional>

// How the main window's commands reach the windows other parts of the application
// provide. The dispatcher holds one; each part sets its entry when its window is built
// in, and until then the command that would open the window does nothing.
struct ToolWindows {
    // The item properties of a row, shown modal; tab 0 as it opens, 2 "Range", 3 "IDv Tags".
    std::function<void(int row, int tab)> itemProperties;
    // The options window on the page with that key, shown modal.
    std::function<void(const QString &pageKey)> options;
    std::function<void()> about;
    std::function<void()> notes;
    // The effects window owned by the main window; script: the source of an ".avs" item
    // to edit, empty for a new script.
    std::function<void(const QString &script)> effects;
    std::function<void()> camera;
    std::function<void()> recorder;
    std::function<void()> joiner;
    std::function<void()> splitter;
    // The CD burner owned by the main window, with the list's total length.
    std::function<void(qint64 totalSeconds)> cdBurner;
    // The dialog that converts what comes into a folder.
    std::function<void()> watchFolder;
    // A file in the separate player window.
    std::function<void(const QString &path)> play;
};

// Runs a tool window's opener when its part has set one.
template <typename F, typename... Args>
void openToolWindow(const F &opener, Args &&...args)
{
    if (opener)
        opener(std::forward<Args>(args)...);
}
