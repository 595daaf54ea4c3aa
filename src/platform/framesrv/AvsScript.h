#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The scripts the effects window writes, read into what they ask for. The language is the
// small one that window produces: source lines, one join, effect calls on the clip, one
// sound file and a return line. Anything else is refused with its line and column.
namespace AvsScript {

// One argument of a call: a positional or named value, as written.
struct Argument {
    QString name; // empty for a positional argument
    enum Kind { Identifier, Text, Number } kind = Identifier;
    QString value; // identifiers and numbers as written; texts without their quotes
    int column = 0;
};

// One call such as Blur (videoclip, 1).
struct Call {
    QString function;
    std::vector<Argument> arguments;
    int column = 0;
    const Argument *named(const QString &key) const;
};

// Splits a call text into its function and arguments; texts in quotes may hold commas,
// brackets and, between tripled quotes, quotes. False with the reason on bad syntax.
bool parseCall(const QString &text, Call &call, QString &error);

struct Effect {
    Call call;
    int line = 0;
};

struct Script {
    QStringList sources;           // in join order
    std::vector<Effect> effects;   // in script order
    QString wavFile;               // empty without a sound line
    int wavLine = 0;
    enum class Result { Clip, AudioDub, AudioDubEx } result = Result::Clip;
};

// Reads a script text; on failure returns nothing and sets error ("Line 3, column 7: ...").
std::optional<Script> parse(const QString &text, QString &error);

// A text in quotes as a script writes it: tripled quotes when the text holds a quote.
// Texts that hold three quotes in a row, or line breaks, cannot be written.
bool canQuote(const QString &text);
QString quoted(const QString &text);

} // namespace AvsScript
