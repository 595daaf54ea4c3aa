/*
 * Scenarios are stored as files named <name>.xml in the Scens folder under the application home.
 * Writing builds the text field by field in scenarioFields order and replaces the file atomically.
 * Reading goes through LoadScenarioDocument, which refuses oversized or deeply nested files before
 * parsing and reports each failure with its line. Values come back either whole through a
 * CurrentScenario, so list effects apply as in the editor, or one tag at a time. The refusal
 * functions check a scenario before it is saved, and the settings store keeps the default
 * scenario's name.
 */
#include "scenarios/ScenarioFiles.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioLists.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/QualitySearch.h"
#include <QDir>
#include <QFile>
#include "support/OutputFile.h"
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// A scenario file is about 1.5 KB; anything far larger is not one, and reading it
// whole into a document for each of the 24 fields would stall the window.
constexpr qint64 kMaxScenarioFileSize = 1024 * 1024;
// A scenario file is three levels deep. The document parser's time grows with the square
// of the depth, so a hostile file nested far deeper is refused before it is built.
constexpr int kMaxScenarioDepth = 16;

// The line of the first element nested deeper than the limit, or 0 when there is none.
// Errors of form are left to the document parser, which reports them.
qint64 lineTooDeep(const QByteArray &content)
{
    // Counts open elements as tokens stream by. A malformed document just ends the loop, because
    // atEnd turns true once the reader hits an error.
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxScenarioDepth)
            return qMax<qint64>(1, reader.lineNumber());
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return 0;
}

QString spaces(int count) { return QString(count, QLatin1Char(' ')); }

// Values are list entries and numbers; escaping keeps a pasted "<" or "&" from turning
// the file into one the parser refuses.
QString escaped(QString value)
{
    // '&' is replaced first, so the '&' of "&lt;" and "&gt;" is not escaped again; "a<b" becomes
    // "a&lt;b". Quotes stay, because values are element text.
    return value.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}
}

QString ScenarioFolder() { return AppPaths::home() + QStringLiteral("Scens/"); }

bool IsSafeScenarioName(const QString &name)
{
    // The name becomes a file name inside the scenario folder. For that reason '/' and the NUL
    // character are refused, as are "." and "..".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

QString ScenarioFilePath(const QString &name)
{
    // An empty path marks a refused name. Opening it fails, so LoadScenarioDocument reports the
    // open error.
    if (!IsSafeScenarioName(name))
        return QString();
    return ScenarioFolder() + name + QStringLiteral(".xml");
}

void CheckScens()
{
    const QString folder = ScenarioFolder();
    // Only a missing folder is set up; an existing folder is left as it is.
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(folder);
    // Creates the file kDefaultScenario names, holding just a CRLF; a failed open is ignored.
    QFile placeholder(folder + kDefaultScenario);
    if (placeholder.open(QIODevice::WriteOnly | QIODevice::Truncate))
        placeholder.write("\r\n");
}

QStringList ListScenarios()
{
    // Hidden files count too: a name the user gave that starts with "." must show up.
    const QStringList files = QDir(ScenarioFolder())
                                  .entryList({QStringLiteral("*.xml")},
                                             QDir::Files | QDir::Hidden | QDir::CaseSensitive,
                                             QDir::Name | QDir::IgnoreCase);
    QStringList names;
    names.reserve(files.size());
    for (const QString &file : files)
        names << file.chopped(4);
    return names;
}

bool ScenarioExists(const QString &name)
{
    // An exact, case-sensitive match against the listed names.
    return ListScenarios().contains(name, Qt::CaseSensitive);
}

bool IsBuiltInScenario(const QString &name)
{
    // Built in means the default, any name beginning "A ", or a default format name matched with
    // case.
    return name == kDefaultScenario || name.startsWith(QLatin1String("A "))
           || defaultFormats().contains(name, Qt::CaseSensitive);
}

QString ScenarioFileText(const Scenario &scenario)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + kCrLf
                   + QStringLiteral("<XML_DIZ_INFO>") + kCrLf
                   + QStringLiteral("\t<MASTER_PAD_VERSION_INFO>") + kCrLf;
    for (const ScenarioFieldInfo &info : scenarioFields()) {
        const QString &value = scenarioValue(scenario, info.field);
        // An empty optional field is left out, and a load reads it back as unset. An empty
        // required field is written as a self-closing tag, so the tag still exists.
        if (info.optional && value.isEmpty())
            continue;
        text += QStringLiteral("\t\t");
        if (value.isEmpty())
            text += QLatin1Char('<') + info.tag + QStringLiteral(" />");
        else
            text += QLatin1Char('<') + info.tag + QLatin1Char('>') + escaped(value)
                    + QStringLiteral("</") + info.tag + QLatin1Char('>');
        text += kCrLf;
    }
    text += QStringLiteral("\t</MASTER_PAD_VERSION_INFO>") + kCrLf + QStringLiteral("</XML_DIZ_INFO>") + kCrLf;
    return text;
}

bool WriteScenarioFile(const Scenario &scenario, const QString &name)
{
    const QString path = ScenarioFilePath(name);
    if (path.isEmpty())
        return false;
    // One more CRLF is appended, so the file ends with a blank line.
    return writeFileAtomically(path, (ScenarioFileText(scenario) + kCrLf).toUtf8());
}

bool LoadScenarioDocument(const QString &name, QDomDocument &document, QString *message)
{
    QString reason;
    qint64 line = 0;
    QFile file(ScenarioFilePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else if (file.size() > kMaxScenarioFileSize) {
        reason = QStringLiteral("The file is too large to be a scenario.");
    } else {
        // Reads at most the limit plus one byte.
        const QByteArray content = file.read(kMaxScenarioFileSize + 1);
        // The depth scan runs before setContent, so a deeply nested file is refused without
        // building a document.
        if ((line = lineTooDeep(content)) > 0) {
            reason = QStringLiteral("The file is nested deeper than %1 levels; it is not a scenario.")
                         .arg(kMaxScenarioDepth);
        } else {
            int errorLine = 0, column = 0;
            // Namespaces are off; on failure setContent fills reason and errorLine.
            if (document.setContent(content, false, &reason, &errorLine, &column))
                return true;
            line = errorLine;
        }
    }
    const QString text = QString::number(line) + kCrLf + reason;
    showMessage(text);
    if (message)
        *message = text;
    // Cleared on failure, so a caller never sees a half-built tree.
    document.clear();
    return false;
}

QDomElement SelectScenarioNode(const QDomDocument &document, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QDomElement element = document.documentElement();
    // The first path part must name the root element. Each later part takes the first child of
    // that name, and a missing one yields a null element whose text is empty.
    if (element.isNull() || element.tagName() != parts.first())
        return QDomElement();
    for (qsizetype i = 1; i < parts.size() && !element.isNull(); ++i)
        element = element.firstChildElement(parts.at(i));
    return element;
}

QString ScenarioNodePath(const QString &tag) { return QStringLiteral("XML_DIZ_INFO/MASTER_PAD_VERSION_INFO/") + tag; }

QString ReadScenarioValue(const QString &tag, const QString &name)
{
    QDomDocument document;
    // Each call loads and parses the file anew, and a file that fails shows its message. An absent
    // tag and an unloadable file both give the empty string.
    if (!LoadScenarioDocument(name, document))
        return QString();
    return SelectScenarioNode(document, ScenarioNodePath(tag)).text();
}

std::optional<Scenario> ReadScenario(const QString &name, VideoEngine *presetEngine, QString *message)
{
    CurrentScenario scenario(presetEngine);
    // reset runs before load, so fields the file lacks take the new-editor values and their preset
    // numbers.
    scenario.reset();
    if (!scenario.load(name, message))
        return std::nullopt;
    return scenario.values();
}

bool IsScenarioChanged(const Scenario &current, const QString &name)
{
    // Stops at the first difference: the answer is the same, and a damaged file then
    // shows its parser message once instead of once per field.
    for (const ScenarioFieldInfo &info : scenarioFields()) {
        const QString stored = ReadScenarioValue(info.tag, name);
        const QString &value = scenarioValue(current, info.field);
        // Check fields compare as integers, so a stored " 1" equals "1". A stored text that is no
        // integer, including an absent tag, counts as changed.
        if (info.kind == ScenarioFieldKind::Check) {
            bool ok = false;
            const int number = stored.trimmed().toInt(&ok);
            if (!ok || number != value.toInt())
                return true;
        } else if (value.trimmed() != stored) {
            return true;
        }
    }
    return false;
}

QString CodecPairRefusal(const Scenario &values)
{
    // An unknown entry counts as the first position: index -1 becomes 0 and then 1, while index 2
    // becomes 3.
    const auto position = [](ScenarioField field, const QString &entry) { return qMax(0, ScenarioListIndex(field, entry)) + 1; };
    return codecPairRefusal(position(ScenarioField::ConvertTo, values.ConvertTo),
                            position(ScenarioField::VideoCodec, values.VideoCodec),
                            position(ScenarioField::AudioCodec, values.AudioCodec));
}

QString QualityRefusal(const Scenario &values)
{
    // Empty and "-1" are unset, as for every number field; a text that is no number is
    // out of every range.
    const auto number = [](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed == QLatin1String("-1"))
            return std::numeric_limits<double>::quiet_NaN();
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        return ok && std::isfinite(value) ? value : -2.0;
    };
    const auto position = [](ScenarioField field, const QString &entry) { return qMax(0, ScenarioListIndex(field, entry)) + 1; };
    return qualityRefusal(position(ScenarioField::ConvertTo, values.ConvertTo),
                          position(ScenarioField::VideoCodec, values.VideoCodec), number(values.TargetSSIM),
                          number(values.VideoQuality));
}

std::optional<ScenarioLoudness> ScenarioLoudnessOf(const Scenario &values, QString *refusal)
{
    const auto refuse = [refusal](const QString &text) {
        if (refusal)
            *refusal = text;
        // Returns nullopt either way; only the refusal text tells a refused value from loudness
        // that is simply unset.
        return std::nullopt;
    };
    const auto numberIn = [](const QString &text, double low, double high, double &value) {
        bool ok = false;
        value = text.trimmed().toDouble(&ok);
        return ok && value >= low && value <= high;
    };
    ScenarioLoudness loudness;
    const QString album = values.LoudnessAlbum.trimmed();
    // After trimming, album must be empty, "0" or "1"; anything else is refused.
    if (!album.isEmpty() && album != QLatin1String("0") && album != QLatin1String("1"))
        return refuse(QStringLiteral("Album loudness must be 1 (one gain for the whole job) or empty."));
    loudness.album = album == QLatin1String("1");
    // The true peak is checked only when given. Left empty, truePeak keeps the value
    // ScenarioLoudness starts with.
    if (!values.TruePeakDBTP.trimmed().isEmpty() && !numberIn(values.TruePeakDBTP, -24, 0, loudness.truePeak))
        return refuse(QStringLiteral("True peak must be a number of dBTP from -24 to 0, or empty for -1."));
    // An empty loudness target means no evening. The result is nullopt with no refusal, even when
    // album and peak were valid.
    if (values.LoudnessLUFS.trimmed().isEmpty())
        return std::nullopt;
    if (!numberIn(values.LoudnessLUFS, -70, -5, loudness.target))
        return refuse(QStringLiteral("Loudness must be a number of LUFS from -70 to -5 (such as -23, -16 or -14), or empty for none."));
    return loudness;
}

QString ScenarioRefusal(const Scenario &values)
{
    // The checks run as codec pair, then loudness, then quality, and the first non-empty refusal
    // wins.
    QString refusal = CodecPairRefusal(values);
    if (refusal.isEmpty())
        ScenarioLoudnessOf(values, &refusal);
    if (refusal.isEmpty())
        refusal = QualityRefusal(values);
    return refusal;
}

PromptAnswer SaveCurrentScenario(const Scenario &values, const QString &name)
{
    const PromptAnswer answer = askQuestion(
        QStringLiteral("Save current values to the '") + name + QStringLiteral("' scenario?") + spaces(43),
        PromptButtons::YesNoCancel);
    if (answer != PromptAnswer::Yes)
        return answer;
    // A refused scenario shows the reason, reports Cancel and writes nothing.
    if (const QString refusal = ScenarioRefusal(values); !refusal.isEmpty()) {
        showMessage(refusal);
        return PromptAnswer::Cancel;
    }
    WriteScenarioFile(values, name);
    return answer;
}

bool EraseScenario(const QString &name)
{
    // The default scenario is protected by its exact name before any question is asked.
    if (name == kDefaultScenario) {
        showMessage(QStringLiteral("Cannot erase default scenario.") + spaces(11));
        return false;
    }
    const PromptAnswer answer = askQuestion(
        QStringLiteral("Erase the '") + name + QStringLiteral("' converting scenario?") + spaces(43),
        PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes)
        return false;
    const QString path = ScenarioFilePath(name);
    if (!path.isEmpty())
        QFile::remove(path);
    return true;
}

QString DefaultScenarioName()
{
    SettingsStore settings;
    settings.Subkey = QStringLiteral("General");
    // Reads MainScen in the General subkey; when it is unset, the default scenario's name is the
    // answer.
    return settings.GetRegistryValue(QStringLiteral("MainScen"), kDefaultScenario).toString();
}

void SetDefaultScenarioName(const QString &name)
{
    SettingsStore settings;
    settings.Subkey = QStringLiteral("General");
    settings.SetRegistryValue(QStringLiteral("MainScen"), name);
}
