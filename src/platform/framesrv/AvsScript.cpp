/*
 * Reads a small line-based script language into a Script: tokenize cuts each line into tokens,
 * Reader walks them with lookahead, readCall reads one call, and Interpreter keeps the named
 * values line by line until the return line builds the result. Effects are checked against a fixed
 * table of argument signatures. Every error is thrown as a Failure holding its reason and column,
 * and parse or parseCall turns it into one line of text, with the line number where there is one.
 */
#include "platform/framesrv/AvsScript.h"

#include <map>

namespace AvsScript {
namespace {

// column is what error messages report; the End token's column is one past the line's last
// character.
struct Token {
    enum Kind { End, Identifier, Number, Text, Open, Close, Comma, Equals, Join } kind = End;
    QString text;
    int column = 0; // 1-based
};

// A text in three quotes may hold single quotes, since it ends only at the next three.
const QString Triple = QStringLiteral("\"\"\"");

// Cuts one line into tokens; false with the reason and its column on a character that
// has no place in a script.
bool tokenize(const QString &line, std::vector<Token> &tokens, QString &error, int &errorColumn)
{
    // The vector is reused across lines, so each line starts from an empty one.
    tokens.clear();
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        const QChar c = line.at(i);
        const int column = i + 1;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'#') {
            break;
        } else if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (line.at(j).isLetterOrNumber() || line.at(j) == u'_'))
                ++j;
            tokens.push_back({Token::Identifier, line.mid(i, j - i), column});
            i = j;
        } else if (c.isDigit() || c == u'-' || c == u'.') {
            int j = i + (c == u'-' ? 1 : 0);
            int digits = 0, points = 0;
            while (j < n && (line.at(j).isDigit() || line.at(j) == u'.')) {
                (line.at(j) == u'.' ? points : digits) += 1;
                ++j;
            }
            if (digits == 0 || points > 1) {
                error = QStringLiteral("\"%1\" is not a number").arg(line.mid(i, std::max(1, j - i)));
                errorColumn = column;
                return false;
            }
            tokens.push_back({Token::Number, line.mid(i, j - i), column});
            i = j;
        } else if (c == u'"') {
            // Three quotes are tried first; the text ends at the next matching quote on the same
            // line, and nothing inside is escaped. For example, """a "b" c""" gives the text a "b"
            // c.
            const bool triple = line.mid(i, 3) == Triple;
            const QString quote = triple ? Triple : QStringLiteral("\"");
            const int start = i + int(quote.size());
            const int end = int(line.indexOf(quote, start));
            if (end < 0) {
                error = QStringLiteral("the text in quotes is not closed");
                errorColumn = column;
                return false;
            }
            tokens.push_back({Token::Text, line.mid(start, end - start), column});
            i = end + int(quote.size());
        } else if (c == u'+' && i + 1 < n && line.at(i + 1) == u'+') {
            tokens.push_back({Token::Join, QStringLiteral("++"), column});
            i += 2;
        } else if (c == u'(' || c == u')' || c == u',' || c == u'=') {
            const Token::Kind kind = c == u'(' ? Token::Open : c == u')' ? Token::Close : c == u',' ? Token::Comma : Token::Equals;
            tokens.push_back({kind, QString(c), column});
            ++i;
        } else {
            error = QStringLiteral("unexpected character '%1'").arg(c);
            errorColumn = column;
            return false;
        }
    }
    // Every token list ends in End, which Reader relies on to stop.
    tokens.push_back({Token::End, QString(), n + 1});
    return true;
}

class Reader {
public:
    explicit Reader(const std::vector<Token> &tokens) : m_tokens(tokens) {}
    // Lookahead past the end yields the End token, and next never moves past it, so reading on
    // after End keeps returning End.
    const Token &peek(int ahead = 0) const { return m_tokens[std::min(m_pos + ahead, int(m_tokens.size()) - 1)]; }
    const Token &next() { const Token &t = peek(); if (m_pos < int(m_tokens.size()) - 1) ++m_pos; return t; }
    bool accept(Token::Kind kind) { if (peek().kind != kind) return false; next(); return true; }
private:
    const std::vector<Token> &m_tokens;
    int m_pos = 0;
};

struct Failure {
    QString reason;
    int column;
};

// A call after its name: "(" arguments ")".
void readCall(Reader &in, Call &call)
{
    const Token &name = in.next();
    call.function = name.text;
    call.column = name.column;
    call.arguments.clear();
    if (!in.accept(Token::Open))
        throw Failure{QStringLiteral("\"(\" expected after %1").arg(call.function), in.peek().column};
    if (in.accept(Token::Close))
        return;
    while (true) {
        Argument arg;
        arg.column = in.peek().column;
        // An identifier followed by "=" names the argument; its column is the name's, not the
        // value's.
        if (in.peek().kind == Token::Identifier && in.peek(1).kind == Token::Equals) {
            arg.name = in.next().text;
            in.next();
        }
        const Token &value = in.next();
        switch (value.kind) {
        case Token::Identifier: arg.kind = Argument::Identifier; break;
        case Token::Number: arg.kind = Argument::Number; break;
        case Token::Text: arg.kind = Argument::Text; break;
        default:
            // An empty argument shows as a comma or ")" where a value belongs: "f(a,,b)" and
            // "f(a,)" both report argument 2 of f as empty.
            throw Failure{value.kind == Token::Comma || value.kind == Token::Close
                              ? QStringLiteral("argument %1 of %2 is empty").arg(call.arguments.size() + 1).arg(call.function)
                              : QStringLiteral("a value was expected"),
                          value.column};
        }
        arg.value = value.text;
        call.arguments.push_back(arg);
        if (in.accept(Token::Close))
            return;
        if (!in.accept(Token::Comma))
            throw Failure{QStringLiteral("\",\" or \")\" expected"), in.peek().column};
    }
}

// What each effect takes after the clip: positional numbers or texts, then named values.
struct Signature {
    QString positional; // 'n' number, 't' text, one letter per argument
    std::map<QString, char> named;
};

const std::map<QString, Signature> &effectSignatures()
{
    // Built once on first use; an entry with no letters and no names takes the clip alone.
    static const std::map<QString, Signature> table = {
        {QStringLiteral("TurnLeft"), {}},
        {QStringLiteral("TurnRight"), {}},
        {QStringLiteral("Turn180"), {}},
        {QStringLiteral("Reverse"), {}},
        {QStringLiteral("FlipHorizontal"), {}},
        {QStringLiteral("FlipVertical"), {}},
        {QStringLiteral("Subtitle"),
         {QStringLiteral("t"),
          {{QStringLiteral("x"), 'n'}, {QStringLiteral("y"), 'n'}, {QStringLiteral("font"), 't'},
           {QStringLiteral("size"), 'n'}, {QStringLiteral("text_color"), 'n'},
           {QStringLiteral("first_frame"), 'n'}, {QStringLiteral("last_frame"), 'n'}}}},
        {QStringLiteral("AddBorders"), {QStringLiteral("nnnn"), {{QStringLiteral("color"), 'n'}}}},
        {QStringLiteral("Crop"), {QStringLiteral("nnnn"), {}}},
        {QStringLiteral("Letterbox"),
         {QStringLiteral("nn"), {{QStringLiteral("x1"), 'n'}, {QStringLiteral("x2"), 'n'}, {QStringLiteral("color"), 'n'}}}},
        {QStringLiteral("Blur"), {QStringLiteral("n"), {}}},
        {QStringLiteral("Sharpen"), {QStringLiteral("n"), {}}},
        {QStringLiteral("FadeIn"), {QStringLiteral("n"), {{QStringLiteral("color"), 'n'}, {QStringLiteral("fps"), 'n'}}}},
        {QStringLiteral("FadeOut"), {QStringLiteral("n"), {{QStringLiteral("color"), 'n'}, {QStringLiteral("fps"), 'n'}}}},
    };
    return table;
}

Argument::Kind kindOf(char letter) { return letter == 't' ? Argument::Text : Argument::Number; }
QString kindName(char letter) { return letter == 't' ? QStringLiteral("a text in quotes") : QStringLiteral("a number"); }

void checkArguments(const Call &call, const Signature &sig)
{
    size_t positional = 0;
    // Argument 0 is the clip, checked by the caller. Named values may stand anywhere among the
    // positional ones. With Crop's four numbers, "Crop(c, 1, 2, 3)" fails after the loop at the
    // call's column, and a fifth number fails at its own column.
    for (size_t i = 1; i < call.arguments.size(); ++i) {
        const Argument &arg = call.arguments[i];
        char wanted;
        if (arg.name.isEmpty()) {
            if (positional >= size_t(sig.positional.size()))
                throw Failure{QStringLiteral("%1 takes %2 values after the clip").arg(call.function).arg(sig.positional.size()), arg.column};
            wanted = sig.positional.at(positional++).toLatin1();
        } else {
            const auto it = sig.named.find(arg.name);
            if (it == sig.named.end())
                throw Failure{QStringLiteral("%1 has no setting \"%2\"").arg(call.function, arg.name), arg.column};
            wanted = it->second;
        }
        // A bare name where a number or text is wanted never matches either kind, so it fails
        // here.
        if (arg.kind != kindOf(wanted))
            throw Failure{QStringLiteral("%1 expected").arg(kindName(wanted)), arg.column};
    }
    if (positional < size_t(sig.positional.size()))
        throw Failure{QStringLiteral("%1 takes %2 values after the clip").arg(call.function).arg(sig.positional.size()), call.column};
}

// The values a script names: clips (their sources, their effects) and sounds.
struct Value {
    // sound marks a WavSource value, which holds only wav and wavLine; a clip holds its joined
    // files in order and its effects in the order applied.
    bool sound = false;
    QStringList sources;
    std::vector<Effect> effects;
    QString wav;
    int wavLine = 0;
};

class Interpreter {
public:
    // Set by the return line; after it, any line with tokens fails.
    std::optional<Script> result;

    void statement(const std::vector<Token> &tokens, int line)
    {
        Reader in(tokens);
        // Blank and comment-only lines are skipped, even after the return line.
        if (in.peek().kind == Token::End)
            return;
        if (result)
            throw Failure{QStringLiteral("nothing may follow the return line"), in.peek().column};
        if (in.peek().kind == Token::Identifier && in.peek().text == QLatin1String("return")) {
            in.next();
            finish(in, line);
            return;
        }
        if (in.peek().kind != Token::Identifier || in.peek(1).kind != Token::Equals)
            throw Failure{QStringLiteral("a line must read \"name = ...\" or \"return ...\""), in.peek().column};
        const QString name = in.next().text;
        in.next();
        Value value = expression(in, line);
        if (in.peek().kind != Token::End)
            throw Failure{QStringLiteral("unexpected \"%1\" after the value").arg(in.peek().text), in.peek().column};
        // Assigning a name again replaces its value.
        m_values[name] = std::move(value);
    }

private:
    const Value &variable(const Token &token, bool sound)
    {
        const auto it = m_values.find(token.text);
        // A number or text where a name belongs reports that a name was expected, not an undefined
        // name.
        if (token.kind != Token::Identifier || it == m_values.end())
            throw Failure{token.kind == Token::Identifier ? QStringLiteral("\"%1\" is not defined").arg(token.text)
                                                          : QStringLiteral("a name was expected"),
                          token.column};
        if (it->second.sound != sound)
            throw Failure{QStringLiteral("\"%1\" is %2").arg(token.text, sound ? QStringLiteral("not a sound") : QStringLiteral("a sound, not a clip")),
                          token.column};
        return it->second;
    }

    // Exactly one argument, unnamed and in quotes.
    static QString onlyText(const Call &call)
    {
        if (call.arguments.size() != 1 || !call.arguments[0].name.isEmpty() || call.arguments[0].kind != Argument::Text)
            throw Failure{QStringLiteral("%1 takes one file name in quotes").arg(call.function), call.column};
        return call.arguments[0].value;
    }

    Value expression(Reader &in, int line)
    {
        const Token &first = in.peek();
        if (first.kind == Token::End)
            throw Failure{QStringLiteral("a value is missing after \"=\""), first.column};
        // An identifier followed by "(" is a call; anything else must be a clip name, possibly
        // joined with others by "++".
        if (first.kind == Token::Identifier && in.peek(1).kind == Token::Open) {
            Call call;
            readCall(in, call);
            Value value;
            if (call.function == QLatin1String("Directshowsource")) {
                value.sources << onlyText(call);
            } else if (call.function == QLatin1String("WavSource")) {
                value.sound = true;
                value.wav = onlyText(call);
                value.wavLine = line;
            } else {
                const auto sig = effectSignatures().find(call.function);
                if (sig == effectSignatures().end())
                    throw Failure{QStringLiteral("unknown function \"%1\"").arg(call.function), call.column};
                if (call.arguments.empty() || !call.arguments[0].name.isEmpty() || call.arguments[0].kind != Argument::Identifier)
                    throw Failure{QStringLiteral("%1 takes the clip first").arg(call.function), call.column};
                checkArguments(call, sig->second);
                // The clip argument is checked as a name through variable, with the argument's own
                // column for its errors.
                const Token clipToken{Token::Identifier, call.arguments[0].value, call.arguments[0].column};
                // value receives a copy of the named clip, so adding the effect leaves that name's
                // value as it was.
                value = variable(clipToken, false);
                value.effects.push_back({call, line});
            }
            return value;
        }
        Value value = variable(in.next(), false);
        while (in.peek().kind == Token::Join) {
            in.next();
            const Token &token = in.peek();
            const Value &more = variable(in.next(), false);
            // A join fails when either side already has effects; the column points at the
            // right-hand name.
            if (!value.effects.empty() || !more.effects.empty())
                throw Failure{QStringLiteral("clips are joined before any effect"), token.column};
            value.sources << more.sources;
        }
        return value;
    }

    void finish(Reader &in, int line)
    {
        Script script;
        const Token &first = in.peek();
        Value clip;
        if (first.kind == Token::Identifier && in.peek(1).kind == Token::Open) {
            Call call;
            readCall(in, call);
            if (call.function != QLatin1String("AudioDub") && call.function != QLatin1String("AudioDubEx"))
                throw Failure{QStringLiteral("the return line gives a clip, AudioDub or AudioDubEx"), call.column};
            if (call.arguments.size() != 2 || !call.arguments[0].name.isEmpty() || !call.arguments[1].name.isEmpty())
                throw Failure{QStringLiteral("%1 takes a clip and a sound").arg(call.function), call.column};
            // The argument kinds are not checked here: a number given as the clip, as in
            // "AudioDub(1, s)", reports "1" as not defined.
            clip = variable({Token::Identifier, call.arguments[0].value, call.arguments[0].column}, false);
            const Value &sound = variable({Token::Identifier, call.arguments[1].value, call.arguments[1].column}, true);
            script.wavFile = sound.wav;
            script.wavLine = sound.wavLine;
            script.result = call.function == QLatin1String("AudioDub") ? Script::Result::AudioDub : Script::Result::AudioDubEx;
        } else {
            clip = variable(in.next(), false);
        }
        if (in.peek().kind != Token::End)
            throw Failure{QStringLiteral("unexpected \"%1\" after the result").arg(in.peek().text), in.peek().column};
        if (clip.sources.isEmpty())
            throw Failure{QStringLiteral("the clip has no video files"), first.column};
        Q_UNUSED(line);
        script.sources = clip.sources;
        script.effects = clip.effects;
        result = std::move(script);
    }

    std::map<QString, Value> m_values;
};

} // namespace

// The first argument of that name, or null when none has it.
const Argument *Call::named(const QString &key) const
{
    for (const Argument &arg : arguments)
        if (arg.name == key)
            return &arg;
    return nullptr;
}

// Reads one call on its own, as in "Blur(c, 2)"; its arguments are not checked against the effect
// table.
bool parseCall(const QString &text, Call &call, QString &error)
{
    std::vector<Token> tokens;
    int column = 0;
    if (!tokenize(text, tokens, error, column)) {
        error = QStringLiteral("Column %1: %2").arg(column).arg(error);
        return false;
    }
    try {
        Reader in(tokens);
        if (in.peek().kind != Token::Identifier)
            throw Failure{QStringLiteral("a function name was expected"), in.peek().column};
        readCall(in, call);
        if (in.peek().kind != Token::End)
            throw Failure{QStringLiteral("unexpected \"%1\" after the call").arg(in.peek().text), in.peek().column};
    } catch (const Failure &f) {
        error = QStringLiteral("Column %1: %2").arg(f.column).arg(f.reason);
        return false;
    }
    return true;
}

std::optional<Script> parse(const QString &text, QString &error)
{
    Interpreter interpreter;
    // Joining "\r\n" before splitting keeps the line numbers in errors equal to the text's lines.
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    std::vector<Token> tokens;
    for (int i = 0; i < lines.size(); ++i) {
        int column = 0;
        QString reason;
        try {
            // A tokenizing error becomes a Failure so that one catch reports both kinds with the
            // line number.
            if (!tokenize(lines[i], tokens, reason, column))
                throw Failure{reason, column};
            interpreter.statement(tokens, i + 1);
        } catch (const Failure &f) {
            error = QStringLiteral("Line %1, column %2: %3").arg(i + 1).arg(f.column).arg(f.reason);
            return std::nullopt;
        }
    }
    if (!interpreter.result) {
        // With no return line, the error points at the last line.
        error = QStringLiteral("Line %1: the script has no return line").arg(lines.size());
        return std::nullopt;
    }
    return interpreter.result;
}

// True when quoted() gives a text that tokenize reads back as the same text: three quotes inside
// would close a triple quote early, a line break would split the line, and a trailing quote would
// close it one character early, as with a"" in three quotes, whose text would end before the first
// of its own quotes.
bool canQuote(const QString &text)
{
    return !text.contains(Triple) && !text.contains(u'\n') && !text.contains(u'\r') && !text.endsWith(u'"');
}

QString quoted(const QString &text)
{
    // Single quotes suffice unless the text holds one; then three are used, which canQuote checks
    // can hold it.
    const QString quote = text.contains(u'"') ? Triple : QStringLiteral("\"");
    return quote + text + quote;
}

} // namespace AvsScript
