/*
 * Writes and reads back the script of the effects window. buildEffectsScript joins the source
 * files and adds one assignment line per effect text, and parseEffectsScript recognises the same
 * line shapes to get the source paths and effect texts back. EffectFunctionName, EffectArguments
 * and Unquoted split one effect call into its name and its arguments.
 */
#include "effects/EffectsScript.h"

#include "platform/framesrv/AvsScript.h"

int GetIconEffectIdByName(const QString &text)
{
    // WavSource is tested before the table, so it wins over every other name.
    if (text.contains(QLatin1String("WavSource")))
        return 17;
    static const std::pair<const char *, int> names[] = {
        {"Turn", 21}, {"Subtitle", 22}, {"Reverse", 23}, {"Flip", 24}, {"Borders", 25},
        {"Crop", 26}, {"Letterbox", 27}, {"Blur", 28}, {"Sharpen", 29}, {"Fade", 30},
    };
    // Every entry is tested and a later match overwrites an earlier one, so table order decides: a
    // text containing both Turn and Fade gives 30. No match leaves 0.
    int icon = 0;
    for (const auto &[name, id] : names)
        if (text.contains(QLatin1String(name)))
            icon = id;
    return icon;
}

QString EffectFunctionName(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    return (open < 0 ? text : text.left(open)).trimmed();
}

QStringList EffectArguments(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return {};
    QString inner = text.mid(open + 1);
    // The last ")" closes the call, so brackets nested in the arguments stay in the text. Without
    // any ")" the rest of the text is used.
    const qsizetype close = inner.lastIndexOf(u')');
    if (close >= 0)
        inner.truncate(close);
    QStringList pieces;
    QString piece;
    const QString triple = QStringLiteral("\"\"\"");
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == u'"') {
            // A quoted text runs to its closing quote, commas and brackets included.
            const QString quote = inner.mid(i, 3) == triple ? triple : QStringLiteral("\"");
            // A quote with no closing partner runs to the end of the arguments. Example: "a, b",
            // 10 gives the pieces "a, b" (quotes kept) and 10.
            qsizetype end = inner.indexOf(quote, i + quote.size());
            end = end < 0 ? inner.size() : end + quote.size();
            piece += inner.mid(i, end - i);
            i = end - 1;
        } else if (c == u',') {
            pieces << piece.trimmed();
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece is always added, so "()" gives one empty piece, while a text without "("
    // gives none.
    pieces << piece.trimmed();
    return pieces;
}

QString Unquoted(const QString &piece)
{
    const QString triple = QStringLiteral("\"\"\"");
    // At least six characters keep the two triples from overlapping; six quote characters alone
    // become an empty text.
    if (piece.size() >= 6 && piece.startsWith(triple) && piece.endsWith(triple))
        return piece.mid(3, piece.size() - 6);
    if (piece.size() >= 2 && piece.startsWith(u'"') && piece.endsWith(u'"'))
        return piece.mid(1, piece.size() - 2);
    return piece;
}

QString buildEffectsScript(const QStringList &sources, const QStringList &effects, bool audioDubEx)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("#The files:") + crlf;
    QStringList names;
    for (int n = 1; n <= sources.size(); ++n) {
        text += QStringLiteral("File%1 = Directshowsource(%2)").arg(n).arg(AvsScript::quoted(sources[n - 1])) + crlf;
        names << QStringLiteral("File%1").arg(n);
    }
    // Two sources give "videoclip = File1 ++ File2". With none, the line ends after "= ", which
    // parseEffectsScript skips.
    text += QStringLiteral("videoclip = ") + names.join(QStringLiteral(" ++ ")) + crlf + crlf;
    text += QStringLiteral("#The effects:") + crlf;
    bool audio = false;
    for (const QString &effect : effects) {
        // Only a WavSource call is assigned to audio. Every other effect reassigns videoclip, so
        // the effects apply in list order.
        const bool sound = EffectFunctionName(effect) == QLatin1String("WavSource");
        audio = audio || sound;
        text += (sound ? QStringLiteral("audio = ") : QStringLiteral("videoclip = ")) + effect + crlf;
    }
    text += crlf + QStringLiteral("#Return the results:") + crlf;
    if (!audio)
        return text + QStringLiteral("return videoclip");
    return text + (audioDubEx ? QStringLiteral("return AudioDubEx(videoclip, audio)") : QStringLiteral("return AudioDub(videoclip, audio)"));
}

AvsContents parseEffectsScript(const QString &text)
{
    AvsContents contents;
    // CR LF becomes LF before splitting, so no line keeps a trailing CR.
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (const QString &line : lines) {
        // Source lines are tested first, so they never become effects; the first argument,
        // unquoted, is the path. Effect lines are the videoclip assignments other than the join
        // line, which begins with File1, plus the lines starting with "audio ="; the return lines
        // contain no "videoclip =" and are passed over.
        if (line.contains(QLatin1String("Directshowsource("))) {
            const QStringList pieces = EffectArguments(line.mid(line.indexOf(QLatin1String("Directshowsource("))));
            contents.sources << Unquoted(pieces.value(0));
        } else if ((line.contains(QLatin1String("videoclip =")) && !line.contains(QLatin1String("videoclip = File1")))
                   || line.startsWith(QLatin1String("audio ="))) {
            // The join line of an empty video list is no effect.
            const QString effect = line.mid(line.indexOf(u'=') + 1).trimmed();
            if (!effect.isEmpty())
                contents.effects << effect;
        }
    }
    return contents;
}
