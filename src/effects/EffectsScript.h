#pragma once
#include <QString>
#include <QStringList>

// The script text of the effects window and its reading back.

// The icon of an effect text: the last of the names it contains, "WavSource" above all.
int GetIconEffectIdByName(const QString &text);

// The function name of an effect text: what stands before its first "(", trimmed.
QString EffectFunctionName(const QString &text);

// The pieces between a call's brackets, cut at commas outside quotes and trimmed. Texts
// keep their quotes; an empty piece stays in its place.
QStringList EffectArguments(const QString &text);
// A piece without its quotes (plain or tripled); other pieces unchanged.
QString Unquoted(const QString &piece);

// The script of the sources (in join order) and the effect texts (in list order), every
// line ending in CR LF except the last.
QString buildEffectsScript(const QStringList &sources, const QStringList &effects, bool audioDubEx);

// What a script gives back to the window: its source paths and its effect texts.
struct AvsContents {
    QStringList sources;
    QStringList effects;
};
AvsContents parseEffectsScript(const QString &text);
