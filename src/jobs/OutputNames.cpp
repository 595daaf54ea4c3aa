/*
 * Gives each output of a job a distinct path, appending a number to the file name when an earlier
 * claim holds the same absolute path.
 */
#include "jobs/OutputNames.h"
#include <QFileInfo>

namespace {
// "clip.mp4" -> "clip (n).mp4"; a name without an extension takes the number at its end.
QString numbered(const QString &path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start does not begin an extension: ".hidden" gives ".hidden (2)", "clip.mp4"
    // gives "clip (2).mp4"; the folder part of the path stays as written.
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    return path.left(path.size() - name.size()) + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
}
}

QString OutputNames::claim(const QString &wanted)
{
    QString name = wanted;
    // Numbers are made from the wanted name each time, never stacked; paths are compared absolute
    // and case sensitive.
    for (int n = 2; m_given.contains(QFileInfo(name).absoluteFilePath()); ++n)
        name = numbered(wanted, n);
    m_given.insert(QFileInfo(name).absoluteFilePath());
    return name;
}
