#pragma once
#include <QString>
#include <QStringList>

// First-pass files live in a folder of the system's temporary folder whose name carries the
// process that made it: what a killed run could not remove, a later run can.
namespace PassFolders {

// The template of a new folder's path (for QTemporaryDir), in tempPath.
QString pathTemplate(const QString &tempPath);

// Removes this user's folders in tempPath whose process no longer runs; their names.
QStringList removeStale(const QString &tempPath);

} // namespace PassFolders
