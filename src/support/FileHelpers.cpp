#include "support/FileHelpers.h"
#include "settings/AppPaths.h"
#include "support/OutputFile.h"
#include "support/TextHelpers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTextStream>
#include <cerrno>
#include <cmath>

namespace {
const QByteArray kCrLf("\r\n");

// Whole files are replaced through a temporary file so a crash or a full disk never
// leaves a torn one behind.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, bytes);
}

QStringList readLines(const QString &path)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line))
        lines << line; // readLine drops both LF and CR LF endings
    return lines;
}
}

bool IsFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ReadTextFile(const QString &path)
{
    if (!FileExists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return TextOfBytes(file.readAll());
}

QString TextOfBytes(const QByteArray &bytes)
{
    // One decode and one pass over the text, whatever its line lengths: a damaged list
    // of one 50 MB line costs what a well-formed one of the same size does.
    QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString content = decode(bytes);
    QString text;
    text.reserve(content.size() + content.size() / 32 + 2);
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        if (end > start && content.at(end - 1) == QLatin1Char('\r'))
            --end; // an LF ends a line, with the CR before it
        text += QStringView(content).mid(start, end - start);
        text += QStringLiteral("\r\n");
        start = next;
    }
    if (text.size() >= 3)
        text.chop(2);
    return text;
}

bool SaveTextFile(const QString &text, const QString &path)
{
    return writeWhole(path, text.toUtf8() + kCrLf);
}

bool WriteTextFile(const QString &text, const QString &path)
{
    return SaveTextFile(text, path);
}

int MakeFolderPath(const QString &path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')) && p.size() > 1)
        p.chop(1);
    const QStringList parts = p.split(QLatin1Char('/'));
    QString prefix;
    for (const QString &part : parts) {
        prefix += part + QLatin1Char('/');
        if (prefix == QLatin1String("/") || QFileInfo(prefix).isDir())
            continue;
        if (!QDir().mkdir(prefix)) {
            const int code = QFileInfo::exists(prefix) ? EEXIST : (errno ? errno : EIO);
            return code;
        }
    }
    return 0;
}

bool IsValidFolderName(const QString &name)
{
    static const QString forbidden = QStringLiteral("?*:><|\\\"/");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return false;
    return true;
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = FolderOfPath(path);
    const QString pattern = FileNameOfPath(path);
    if (pattern.isEmpty())
        return false;
    // A plain name is looked up as it stands: "[" is a wildcard to QDir but a common
    // character in file names.
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?'))) {
        const QFileInfo info(path);
        return info.isFile() && !info.isHidden();
    }
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return false;
    // Hidden files do not count, like hidden and system files elsewhere.
    return !dir.entryList(QStringList{pattern}, QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

QString FormatFileSize(double bytes)
{
    if (bytes <= 999)
        return QString::number(std::llround(bytes)) + QStringLiteral(" bytes");
    static const char *const units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB"};
    double divisor = 1024.0;
    const char *unit = " YB";
    double value = bytes / std::pow(1024.0, 8);
    for (const char *u : units) {
        if (bytes <= 999 * divisor) {
            unit = u;
            value = bytes / divisor;
            break;
        }
        divisor *= 1024.0;
    }
    const QLocale locale; // the user's locale unless a default was set
    QString number;
    if (value >= 100)
        number = locale.toString(std::nearbyint(value), 'f', 0); // half to even
    else if (value >= 10)
        number = locale.toString(value, 'f', 1);
    else
        number = locale.toString(value, 'f', 2);
    number.remove(locale.groupSeparator());
    return number + QLatin1String(unit);
}

QString pathHistoryFile()
{
    return AppPaths::home() + QStringLiteral("PathHistory");
}

QStringList LoadPathHistory()
{
    const QString file = pathHistoryFile();
    if (!QFileInfo::exists(file))
        writeWhole(file, QByteArray());
    return readLines(file);
}

void SavePathHistory(const QString &currentText)
{
    // An empty folder text is nothing to remember; storing it would put an empty entry
    // at the top of every folder box.
    if (currentText.isEmpty())
        return;
    QStringList lines = LoadPathHistory();
    lines.removeOne(currentText); // exact, case-sensitive
    lines.prepend(currentText);
    QByteArray out;
    for (const QString &line : lines.mid(0, 16))
        out += line.toUtf8() + kCrLf;
    writeWhole(pathHistoryFile(), out);
}
