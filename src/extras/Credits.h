#pragma once
#include <QString>

QString creditsFile(); // "credits.txt" in the application home
// The credits text with every "[PROG_COMPANY_URL]" standing for the web site; a
// missing file gives an empty text.
QString CreditsText(const QString &path, const QString &webSite);
