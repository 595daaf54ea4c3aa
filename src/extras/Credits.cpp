/*
 * Finds the credits file in the application home and reads it with the web site put in place of
 * its marker.
 */
#include "extras/Credits.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"

QString creditsFile()
{
    return AppPaths::home() + QStringLiteral("credits.txt");
}

QString CreditsText(const QString &path, const QString &webSite)
{
    // Every occurrence of the bracketed marker is replaced, not only the first.
    return ReadTextFile(path).replace(QStringLiteral("[PROG_COMPANY_URL]"), webSite);
}
