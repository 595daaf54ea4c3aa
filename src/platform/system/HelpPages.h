#pragma once
#include <QString>
#include <QStringList>

// The HTML help pages, addressed by the page names the windows use ("Camera%20Capture.html";
// an empty name is the whole help, its contents page "index.html").
namespace HelpPages {
// Folders searched in order: the application home's "help/", then the shipped pages, so
// a page a newer version added is found even in an older home.
QStringList folders();
// The file of a page, or an empty text when no folder holds it.
QString fileOfPage(const QString &page);
// The page about the window of that objectName ("g_frmVideoSplitter"), or an empty text
// for a window that has none of its own.
QString pageOfWindow(const QString &objectName);
}
