#include "platform/system/HelpPages.h"
#include "settings/AppPaths.h"
#include <QFileInfo>
#include <QUrl>

QStringList HelpPages::folders()
{
    QStringList out{AppPaths::home() + QStringLiteral("help/")};
    const QString shipped = AppPaths::shippedDataDir() + QStringLiteral("help/");
    if (!out.contains(shipped))
        out << shipped;
    return out;
}

QString HelpPages::fileOfPage(const QString &page)
{
    QString name = page.isEmpty() ? QStringLiteral("index.html") : QUrl::fromPercentEncoding(page.toUtf8());
    // A page name is a file in the help folder, never a path out of it.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    for (const QString &folder : folders()) {
        const QFileInfo file(folder + name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}
