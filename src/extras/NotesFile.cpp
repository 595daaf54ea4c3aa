#include "extras/NotesFile.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

QString notesFile()
{
    return AppPaths::home() + QStringLiteral("Notes");
}

NotesLoad LoadNotes(const QString &path)
{
    NotesLoad load;
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly))
            return load;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return load;
    // Every line gets its CR LF back and the last one is dropped again, so a file holding
    // just one CR LF is an empty box and a trailing empty line survives.
    QString text;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line))
        text += line + QStringLiteral("\r\n");
    if (text.size() > 2) {
        text.chop(2);
        load.text = text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    load.ok = true;
    return load;
}

bool SaveNotes(const QString &text, const QString &path)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return SaveTextFile(crlf, path);
}
