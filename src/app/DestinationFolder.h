#pragma once
#include "platform/system/Shell.h"
#include <QString>

enum class FolderOpening { Existing, Created, NotCreated, Declined };

// Opens a folder with the desktop; a missing one is offered for creation first. Nothing
// is opened when the user declines.
FolderOpening OpenFolderOfferingToCreate(const QString &folder,
                                         const DesktopOpener &open = [](const QString &t) { OpenWithShell(t); });
