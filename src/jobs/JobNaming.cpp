/*
 * Expands the four naming placeholders in one left-to-right scan: each value is appended to the
 * output and the scan resumes after the key, so a value is never scanned again. The
 * destination-name form then lowers the case and removes "/" and NUL characters, so the result
 * stays a single file name.
 */
#include "jobs/JobNaming.h"
#include "support/TextHelpers.h"
#include <array>

QString ConvertExtension(const QString &convertTo)
{
    // For example, "mp4 - H.264" gives "mp4". An entry with no " -" is returned whole.
    const int dash = convertTo.indexOf(QStringLiteral(" -"));
    return dash < 0 ? convertTo : convertTo.left(dash);
}

QString ExpandTagText(const QString &text, const NamingValues &values)
{
    // A name without a dot is all name and no extension.
    const bool hasExtension = values.ItemName.contains(QLatin1Char('.'));
    // For the item "Clip.MP4", [file_name] is "Clip" and [source_extension] is "mp4". For
    // "README", [file_name] is the whole name and [source_extension] is empty.
    const std::array<std::pair<QString, QString>, 4> placeholders{{
        {QStringLiteral("[123]"), QString::number(values.CurrentRow)},
        {QStringLiteral("[file_name]"), hasExtension ? NameWithoutExtension(values.ItemName) : values.ItemName},
        {QStringLiteral("[source_extension]"), hasExtension ? FileExtension(values.ItemName).toLower() : QString()},
        {QStringLiteral("[convert_extension]"), ConvertExtension(values.ConvertTo)},
    }};
    QString out;
    out.reserve(text.size() + 32);
    int pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        // Only a "[" can open a placeholder. The first key that matches at pos wins. A bracket
        // that opens no known key is copied as one character and the scan goes on.
        if (text.at(pos) == QLatin1Char('[')) {
            for (const auto &[key, value] : placeholders) {
                if (QStringView(text).mid(pos).startsWith(key)) {
                    out += value;
                    pos += key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(pos++);
    }
    return out;
}

QString ExpandNameTemplate(const QString &nameTemplate, const NamingValues &values)
{
    QString name = ExpandTagText(nameTemplate, values).toLower();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.remove(QChar(0));
    return name;
}
