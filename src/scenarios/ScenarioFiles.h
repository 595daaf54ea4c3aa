#pragma once
#include "scenarios/Scenario.h"
#include "support/Prompt.h"
#include <QDomDocument>
#include <QStringList>
#include <optional>

class CurrentScenario;
class VideoEngine;

// Scenario files: one XML file per scenario in the scenario folder, named after it.
// The versions that take a scenario box are in scenarios/ui/ScenarioBoxes.h.

inline const QString kDefaultScenario = QStringLiteral("A General");

// AppPaths::home() + "Scens/".
QString ScenarioFolder();
// The file of a scenario, or an empty text for a name that would leave the scenario
// folder ("/" in it, ".", ".." or empty); every file operation on such a name fails.
QString ScenarioFilePath(const QString &name);
bool IsSafeScenarioName(const QString &name);

// Creates a missing scenario folder with a placeholder file "A General" (no extension).
void CheckScens();
// Names of the "*.xml" files of the scenario folder, without ".xml", sorted by name.
QStringList ListScenarios();
bool ScenarioExists(const QString &name);
// The "MainScen" setting of the General group, "A General" when not set: the scenario
// the main window's box shows and the job windows start on.
QString DefaultScenarioName();
void SetDefaultScenarioName(const QString &name);
// Names that the editor never lets the user erase.
bool IsBuiltInScenario(const QString &name);

// The text of a scenario file, CR LF line ends, without the extra final CR LF.
QString ScenarioFileText(const Scenario &scenario);
// Writes the text and one more CR LF, replacing the file atomically; false on failure.
bool WriteScenarioFile(const Scenario &scenario, const QString &name);

// Loads a scenario file into a document; on failure shows the parser message
// (line of the error, CR LF, reason), puts it into message when given and returns false.
// Files nested deeper than a scenario ever is are refused before the document is built.
bool LoadScenarioDocument(const QString &name, QDomDocument &document, QString *message = nullptr);
// The element at a slash-separated path from the document, or a null element.
QDomElement SelectScenarioNode(const QDomDocument &document, const QString &path);
// "XML_DIZ_INFO/MASTER_PAD_VERSION_INFO/" + tag.
QString ScenarioNodePath(const QString &tag);
// The text of one field's node in a stored scenario; empty when missing or unreadable.
QString ReadScenarioValue(const QString &tag, const QString &name);

// The stored scenario as a value, read as a newly created editor would load it; nothing
// else holding a scenario is touched. presetEngine turns rate presets into numbers.
// Nothing when the file does not load (the parser message has been shown and is put into
// message when given): a job must not run on built-in values instead.
std::optional<Scenario> ReadScenario(const QString &name, VideoEngine *presetEngine, QString *message = nullptr);
// The values against the stored file of the name.
bool IsScenarioChanged(const Scenario &values, const QString &name);
// Why the format cannot hold the codec chosen for it, naming both; empty when it can.
// Such a scenario is never saved: it would fail every conversion.
QString CodecPairRefusal(const Scenario &values);
// Why the SSIM target or the video quality cannot be used (out of range, or a codec without
// a quality setting); empty when both are unset or usable. Such a scenario is not saved either.
QString QualityRefusal(const Scenario &values);
// The loudness a scenario asks its items' sound to be brought to.
struct ScenarioLoudness {
    double target = 0;    // LUFS
    double truePeak = -1; // dBTP
    bool album = false;   // one gain for the whole job
};
// The scenario's loudness; nothing when it asks for none, or when a value is not one the
// editor takes (refusal then says why, in a line for the user).
std::optional<ScenarioLoudness> ScenarioLoudnessOf(const Scenario &values, QString *refusal = nullptr);
// Why the values cannot be saved: CodecPairRefusal's reason, a loudness value out of its
// range, or QualityRefusal's reason; empty when they can.
QString ScenarioRefusal(const Scenario &values);
// Asks, and on Yes writes the values under the name. Returns the answer; values that
// ScenarioRefusal refuses are shown its reason instead of written, and give Cancel.
PromptAnswer SaveCurrentScenario(const Scenario &values, const QString &name);
// Refuses "A General", asks, deletes. True when the list of scenarios has to be refreshed.
bool EraseScenario(const QString &name);
