#pragma once
#include "platform/system/Shell.h"
#include <QString>

// The destination offered where none is given (the main window, the job windows, the CD
// burner, "tarvelo convert" without --to): the one chosen last, first in the path history;
// the application home when there is none.
QString ProposedDestination();

enum class FolderOpening { Existing, Created, NotCreated, Declined };

// Opens a folder with the desktop; a missing one is offered for creation first. Nothing
// is opened when the user declines.
FolderOpening OpenFolderOfferingToCreate(const QString &folder,
                                         const DesktopOpener &open = [](const QString &t) { OpenWithShell(t); });
