/*
 * Splits names on '/' and '.', and converts between clock times and seconds of the day as
 * "h:mm:ss" text.
 */
#include "support/TextHelpers.h"
#include <QStringList>
#include <cmath>

QString FileExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot comes back whole: "README" gives "README", while "a.tar.gz" gives "gz".
    return dot < 0 ? name : name.mid(dot + 1);
}

QString NameWithoutExtension(const QString &name)
{
    // Every part but the last is kept, joined with nothing between: "my.holiday.avi" gives
    // "myholiday". Stored names and templates depend on this, so it stays.
    QStringList parts = name.split(QLatin1Char('.'));
    // A name without a dot loses everything: "README" splits into one part, so the result is
    // empty.
    parts.removeLast();
    return parts.join(QString());
}

QString FileNameOfPath(const QString &path)
{
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOfPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its trailing slash: "a/b.txt" gives "a/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

int TimeToSeconds(const QDateTime &time)
{
    if (!time.isValid())
        return 0;
    const QTime t = time.time();
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

int TimeToSeconds(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return 0;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        // Parts are read as decimals and rounded: "0:0:59.6" rounds to 60, fails the range check
        // below and gives 0.
        const double v = parts[i].toDouble(&ok);
        if (!ok || v < 0)
            return 0;
        values[i] = int(std::lround(v));
    }
    if (parts.size() == 2) // "mm:ss" reads as a clock time "hh:mm"
        values[2] = 0;
    // An out-of-range value gives 0, the same as unreadable text.
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return 0;
    return values[0] * 3600 + values[1] * 60 + values[2];
}

QString SecondsToTimeText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int hours = seconds / 3600;
    // 3725 gives 1 hour, 62 - 60 = 2 minutes and 5 seconds, so "1:02:05". Hours are neither padded
    // nor capped.
    const int minutes = seconds / 60 - hours * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
