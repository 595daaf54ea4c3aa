/*
 * Picks the destination folder to offer and opens a folder with the desktop. A missing folder is
 * first offered for creation through the prompt service.
 */
#include "app/DestinationFolder.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"

QString ProposedDestination()
{
    // With an empty history, value(0) gives an empty string, so the home is offered.
    const QString last = LoadPathHistory().value(0);
    return last.isEmpty() ? AppPaths::home() : last;
}

FolderOpening OpenFolderOfferingToCreate(const QString &folder, const DesktopOpener &open)
{
    FolderOpening result = FolderOpening::Existing;
    if (!IsFolder(folder)) {
        // Any answer but Yes returns Declined at once, so nothing is created or opened.
        if (askQuestion(QStringLiteral("The folder ") + folder + QStringLiteral(" does not exist.")
                            + QString(44, QLatin1Char(' ')) + QStringLiteral("\r\n\r\nWould you like to create it?"),
                        PromptButtons::YesNo)
            != PromptAnswer::Yes)
            return FolderOpening::Declined;
        // A non-zero result from MakeFolderPath means the folder could not be made.
        if (MakeFolderPath(folder) != 0) {
            showMessage(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
            result = FolderOpening::NotCreated;
        } else {
            result = FolderOpening::Created;
        }
    }
    // A folder that could not be created opens nothing, and says nothing more.
    if (result != FolderOpening::NotCreated)
        open(folder);
    return result;
}
