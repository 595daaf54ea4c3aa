/*
 * A table of menu entries for the main menus and popups, and the rules that turn an entry's key
 * into an action. MenuTree appends entries in order, each holding a parent index, where indices
 * count from 1 and 0 means top level or not found. Tool entries exist only when their FeatureFlags
 * value is on. CommandOfKey maps a clicked key through dispatchTable to a MenuAction plus an
 * argument. The toolbar lists reuse the same keys, and DropDownPopupOf ties the arrow buttons to
 * top-level popup entries by key.
 */
#include "mainwindow/MenuCommands.h"
#include <QHash>

namespace {
bool on(int value) { return FeatureFlags::on(value); }
// Every keyed separator in the main menus shares this key, so IndexOfKey on it finds only the
// first one.
const QString kSeparatorKey = QStringLiteral("mnuFile(4)");
const QString kSep = QStringLiteral("-");
// The trailing blanks widen a caption, for example "&Add" followed by 7 spaces.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
}

// The return value is the count after the append, which is the new entry's 1-based index. The
// first call returns 1, and 0 as a parent marks a top-level entry.
int MenuTree::add(const QString &caption, const QString &key, int icon, int parent, bool visible)
{
    m_entries.append({caption, key, icon, parent, visible});
    return count();
}

MenuTree::MenuTree(const FeatureFlags &f)
{
    // A separator has caption "-", no icon (-1), and an empty key unless one is given.
    auto sep = [this](int parent, const QString &key = QString(), bool visible = true) {
        add(kSep, key, -1, parent, visible);
    };

    // "&File" becomes entry 1, so the four entries that follow get parent 1.
    int top = add(QStringLiteral("&File"), QStringLiteral("mnuFileTop"), -1, 0);
    add(QStringLiteral("&Add") + blanks(7), QStringLiteral("AddFile"), 2, top);
    add(QStringLiteral("&Remove"), QStringLiteral("Remove"), 3, top);
    sep(top, kSeparatorKey);
    add(QStringLiteral("&Exit") + blanks(7), QStringLiteral("Exit"), -1, top);

    top = add(QStringLiteral("&Edit"), QStringLiteral("mnuEditTop"), -1, 0);
    add(QStringLiteral("&Convert"), QStringLiteral("mnuConvert"), 16, top);
    sep(top, kSeparatorKey);
    add(QStringLiteral("&Info"), QStringLiteral("Edit"), -1, top);
    add(QStringLiteral("&Range"), QStringLiteral("Range"), -1, top);

    top = add(QStringLiteral("Tools"), QStringLiteral("mnuTools"), -1, 0);
    if (on(f.Converter)) {
        add(QStringLiteral("Converter"), QStringLiteral("Converter"), 7, top);
        add(QStringLiteral("Watch folder..."), QStringLiteral("Watch Folder"), -1, top);
        sep(top, kSeparatorKey);
    }
    // The Tools menu tests the joiner's switch as "not 0"; everything else as "equal to 1".
    if (f.Joiner != 0)
        add(QStringLiteral("Joiner"), QStringLiteral("Joiner"), 64, top);
    if (on(f.Splitter))
        add(QStringLiteral("Splitter"), QStringLiteral("Splitter"), 23, top);
    if (on(f.Joiner) || on(f.Splitter))
        sep(top, kSeparatorKey);
    if (on(f.Camera))
        add(QStringLiteral("Camera Capture"), QStringLiteral("Camera Capture"), 21, top);
    if (on(f.MicRecorder))
        add(QStringLiteral("Audio Recorder"), QStringLiteral("Audio Recorder"), 20, top);
    if (on(f.CdBurner))
        add(QStringLiteral("Audio CD Burner"), QStringLiteral("Audio Burner"), 66, top);
    if (on(f.WebImport)) {
        sep(top, kSeparatorKey);
        add(QStringLiteral("Add from YouTube!"), QStringLiteral("Add from YouTube!"), 26, top);
    }
    if (on(f.Effects)) {
        sep(top, kSeparatorKey);
        add(QStringLiteral("Video Effects (AVS Creator)"), QStringLiteral("Video Effects (AVS Creator)"), 19, top);
    }
    sep(top, kSeparatorKey);
    if (on(f.Notes))
        add(QStringLiteral("Notes"), QStringLiteral("Notes"), 8, top);

    top = add(QStringLiteral("&Options"), QStringLiteral("mnuOptionsTop"), -1, 0);
    add(QStringLiteral("&General"), QStringLiteral("General"), 7, top);
    sep(top, kSeparatorKey);
    add(QStringLiteral("&Events"), QStringLiteral("Events"), 8, top);
    add(QStringLiteral("&Destination"), QStringLiteral("Destination"), 12, top);
    sep(top, kSeparatorKey);
    add(QStringLiteral("&View"), QStringLiteral("View"), 10, top);

    top = add(QStringLiteral("&Help"), QStringLiteral("mnuHelpTop"), -1, 0);
    add(QStringLiteral("Help Topics") + blanks(5), QStringLiteral("HelpTopic"), 12, top);
    add(QStringLiteral("Support"), QStringLiteral("Support"), -1, top);
    sep(top, kSeparatorKey);
    add(QStringLiteral("&About"), QStringLiteral("About"), 22, top);

    // Each popup root below has the same caption, so they can be told apart only by their keys,
    // the ones listed in popupRoots.
    const QString right = QStringLiteral("&Right");
    top = add(right, QStringLiteral("mnuItemEdit"), -1, 0);
    add(QStringLiteral("Information"), QStringLiteral("Information"), 24, top);
    sep(top);
    add(QStringLiteral("Range To Convert"), QStringLiteral("Range To Convert"), 23, top);
    add(QStringLiteral("IDv Tags"), QStringLiteral("IDv Tags"), 14, top);
    if (on(f.Effects)) {
        // The effects entry and its separator are added with visible set to false.
        sep(top, QStringLiteral("Edit Effects Line"), false);
        add(QStringLiteral("Edit Effects"), QStringLiteral("Edit Effects"), 19, top, false);
    }

    top = add(right, QStringLiteral("mnuRemoveAll"), -1, 0);
    add(QStringLiteral("Remove All"), QStringLiteral("Remove All"), 27, top);

    top = add(right, QStringLiteral("mnuAddMenu"), -1, 0);
    add(QStringLiteral("Add from Local..."), QStringLiteral("AddFromLocal"), 4, top);
    sep(top);
    if (on(f.Camera))
        add(QStringLiteral("Add from Camera"), QStringLiteral("AddFromCamera"), 21, top);
    if (on(f.MicRecorder))
        add(QStringLiteral("Add from Microphone"), QStringLiteral("AddFromMic"), 20, top);
    if (on(f.WebImport))
        add(QStringLiteral("Add from YouTube!"), QStringLiteral("AddFromYoutTube"), 26, top);
    if (on(f.Effects)) {
        sep(top, QStringLiteral("AddWithEffectsLine"));
        add(QStringLiteral("Add with Effects"), QStringLiteral("AddWithEffects"), 19, top);
    }

    top = add(right, QStringLiteral("mnuRightClick"), -1, 0);
    add(QStringLiteral("Add"), QStringLiteral("RCAdd"), 2, top);
    sep(top);
    add(QStringLiteral("Information"), QStringLiteral("RCInformation"), 24, top);
    sep(top);
    add(QStringLiteral("Range to convert"), QStringLiteral("RCRange to convert"), 23, top);
    if (on(f.Effects)) {
        sep(top, QStringLiteral("RCEdit Effects Line"), false);
        add(QStringLiteral("Edit Effects"), QStringLiteral("RCEdit Effects"), 19, top, false);
    }

    top = add(QStringLiteral("mnuProjects"), QStringLiteral("mnuProjects"), -1, 0);
    // Each caption doubles as the key. These are the same keys and icons (48 to 50) that
    // ProjectsToolbarButtons uses, so the menu entries and those buttons share dispatch rules.
    for (const auto &[caption, icon] : {std::pair{"New Items List", 48}, {"Rename Items List", 49}, {"Remove Items List", 50}})
        add(QLatin1String(caption), QLatin1String(caption), icon, top);
    sep(top, QStringLiteral("st4"));
    add(QStringLiteral("Items List Properties"), QStringLiteral("Items List Properties"), 51, top);
    add(QStringLiteral("Open Destination Folder"), QStringLiteral("Open Destination Folder"), 4, top);

    top = add(QStringLiteral("mnuFilesList"), QStringLiteral("mnuFilesList"), -1, 0);
    add(QStringLiteral("Play"), QStringLiteral("Play"), 38, top);
    sep(top);
    add(QStringLiteral("Mark/Unmark All"), QStringLiteral("MarkUnmark All"), 74, top);
    // "st1" is repeated three times, so a lookup by key reaches only the first of them.
    sep(top, QStringLiteral("st1"));
    add(QStringLiteral("Move Up"), QStringLiteral("Move Up"), 0, top);
    add(QStringLiteral("Move Down"), QStringLiteral("Move Down"), 1, top);
    sep(top, QStringLiteral("st1"));
    add(QStringLiteral("Move To First"), QStringLiteral("Move To First"), 80, top);
    add(QStringLiteral("Move To Last"), QStringLiteral("Move To Last"), 81, top);
    sep(top, QStringLiteral("st1"));
    add(QStringLiteral("Edit"), QStringLiteral("Rename Item"), 32, top);
}

// The scan is linear and returns the first match, counting from 1. An empty key returns 0 rather
// than matching the unkeyed separators, whose keys are empty.
int MenuTree::IndexOfKey(const QString &key) const
{
    if (key.isEmpty())
        return 0;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).Key == key)
            return i + 1;
    return 0;
}

QString MenuTree::KeyOfIndex(int index) const
{
    // Any index outside 1 to count, including 0, gives an empty key.
    return index >= 1 && index <= count() ? entry(index).Key : QString();
}

// Passing parent 0 returns every top-level entry in insertion order, covering both the menu bar
// menus and the popup roots.
QList<int> MenuTree::children(int parent) const
{
    QList<int> out;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).Parent == parent)
            out << i + 1;
    return out;
}

// These six top-level entries are the popups. mnuTools and mnuHelpTop are not among them, although
// DropDownPopupOf also opens those two from toolbar arrows.
const QStringList &MenuTree::popupRoots()
{
    static const QStringList roots{QStringLiteral("mnuItemEdit"),   QStringLiteral("mnuRemoveAll"),
                                   QStringLiteral("mnuAddMenu"),    QStringLiteral("mnuRightClick"),
                                   QStringLiteral("mnuProjects"),   QStringLiteral("mnuFilesList")};
    return roots;
}

// Without arguments the result is empty, and a single argument is shared by all keys. Otherwise
// the argument is matched by position: "AddFromMic" sits at index 2 of Keys and gives "Audio
// Recorder". A key missing from Keys gives indexOf -1, and value(-1) returns an empty string.
QString DispatchRule::argumentFor(const QString &key) const
{
    if (Arguments.isEmpty())
        return QString();
    if (Arguments.size() == 1)
        return Arguments.first();
    return Arguments.value(Keys.indexOf(key));
}

const QList<DispatchRule> &dispatchTable()
{
    using A = MenuAction;
    // CommandOfKey takes the first rule whose Keys holds the key, so a key listed twice would
    // follow its earlier rule. The RunOtherKey arguments are themselves keys in this table:
    // "Camera Capture" leads to CameraWindow, while "Add from YouTube!" leads to Nothing.
    static const QList<DispatchRule> table{
        {{"IDv Tags"}, A::ItemProperties, {"3"}},
        {{"Range To Convert"}, A::ItemProperties, {"2"}},
        {{"Information"}, A::ItemProperties, {""}},
        {{"Remove All"}, A::RemoveAll, {}},
        {{"AddFromLocal"}, A::AddFromLocal, {}},
        {{"AddFromYoutTube", "AddFromCamera", "AddFromMic", "AddWithEffects"},
         A::RunOtherKey,
         {"Add from YouTube!", "Camera Capture", "Audio Recorder", "Video Effects (AVS Creator)"}},
        {{"AddFile", "Edit", "Remove"}, A::TopToolbar, {"Add", "Edit", "Remove"}},
        {{"LoadTask"}, A::Nothing, {}},
        {{"Range"}, A::RangeWhenRows, {}},
        {{"Exit"}, A::Exit, {}},
        {{"Audio CD Burner"}, A::Nothing, {}},
        {{"Video Effects (AVS Creator)"}, A::EffectsWindow, {}},
        {{"Audio Recorder"}, A::RecorderWindow, {}},
        {{"Camera Capture"}, A::CameraWindow, {}},
        {{"Converter", "Joiner", "Splitter"}, A::JobWindow, {"Converter", "Joiner", "Splitter"}},
        {{"Audio Burner"}, A::CdBurner, {}},
        {{"Watch Folder"}, A::WatchFolder, {}},
        {{"Add from YouTube!"}, A::Nothing, {}},
        {{"General", "Events", "View", "Destination"}, A::Options, {"General", "Events", "View", "Default Destination"}},
        {{"About"}, A::About, {}},
        {{"RCAdd", "RCInformation", "RCRemove"}, A::TopToolbar, {"Add", "Edit", "Remove"}},
        {{"RCRange to convert"}, A::ItemPropertiesAsColumn4, {}},
        {{"RCEdit Effects", "Edit Effects"}, A::EditEffects, {}},
        {{"Notes"}, A::Notes, {}},
        {{"HelpTopic"}, A::HelpTopic, {}},
        {{"Support"}, A::Support, {}},
        {{"Remove Items List"}, A::RemoveItemsList, {}},
        {{"Rename Item"}, A::RenameItem, {}},
        {{"Play"}, A::Play, {}},
        {{"Move Up"}, A::MoveUp, {}},
        {{"Move Down"}, A::MoveDown, {}},
        {{"Move To First"}, A::MoveToFirst, {}},
        {{"Move To Last"}, A::MoveToLast, {}},
        {{"MarkUnmark All"}, A::MarkUnmarkAll, {}},
        {{"New Items List"}, A::NewItemsList, {}},
        {{"Rename Items List"}, A::RenameItemsList, {}},
        {{"Items List Properties"}, A::ItemsListProperties, {}},
        {{"Open Destination Folder"}, A::OpenDestinationFolder, {}},
        // The Edit menu's "Convert" starts the same job as the converter.
        {{"mnuConvert"}, A::JobWindow, {"Converter"}},
    };
    return table;
}

Dispatch CommandOfKey(const QString &key)
{
    // A key that no rule holds returns a default Dispatch.
    for (const DispatchRule &rule : dispatchTable())
        if (rule.Keys.contains(key))
            return {rule.Action, rule.argumentFor(key)};
    return {};
}

QList<ToolButtonDef> TopToolbarButtons(bool compact)
{
    // The normal bar widens its captions with three trailing blanks.
    const QString tail = compact ? QString() : blanks(3);
    // In normal mode a caption has three blanks on each side, as in "   Add   ". In compact mode
    // only the leading three remain.
    auto b = [&](const char *key, const char *caption, const char *tip, int icon, bool arrow) {
        return ToolButtonDef{QLatin1String(key), QLatin1String(caption) + tail, QLatin1String(tip), icon, arrow, false};
    };
    // A separator has no key, caption or tip, icon -1, and its last flag set.
    const ToolButtonDef separator{{}, {}, {}, -1, false, true};
    // The five buttons with arrows (Add, Edit, Remove, Tools and Help) are exactly the keys that
    // DropDownPopupOf maps to a popup.
    return {b("Add", "   Add", "Add Files", 0, true),
            b("Edit", "   Edit", "Edit", 1, true),
            b("Remove", "   Remove", "Remove", 2, true),
            separator,
            b("Tools", "   Tools", "Additional Tools", 8, true),
            separator,
            b("Notes", "   Notes", "General Notes", 3, false),
            separator,
            b("Options", "   Options", "Options", 6, false),
            separator,
            b("Help", "   Help", "Help", 9, true)};
}

QList<ToolButtonDef> ProjectsToolbarButtons()
{
    // These buttons show no caption, and the key doubles as the tooltip.
    auto b = [](const char *key, int icon) {
        return ToolButtonDef{QLatin1String(key), QString(), QLatin1String(key), icon, false, false};
    };
    const ToolButtonDef separator{{}, {}, {}, -1, false, true};
    return {b("New Items List", 48), b("Rename Items List", 49), b("Remove Items List", 50), separator,
            b("Items List Properties", 51)};
}

QList<ToolButtonDef> ListToolbarButtons()
{
    auto b = [](const char *key, const char *tip, int icon) {
        return ToolButtonDef{QLatin1String(key), QString(), QLatin1String(tip), icon, false, false};
    };
    const ToolButtonDef separator{{}, {}, {}, -1, false, true};
    // Apart from AddFromLocal, these keys are the mnuFilesList entry keys, so a button and its
    // menu entry reach the same dispatch rule.
    return {b("AddFromLocal", "Add File(s)", 2), separator,
            b("MarkUnmark All", "Mark/Unmark All", 74), separator,
            b("Move Up", "Move Item Up", 0), b("Move Down", "Move Item Down", 1), separator,
            b("Move To First", "Move Item To First", 80), b("Move To Last", "Move Item To Last", 81), separator,
            b("Rename Item", "Edit Item", 32), separator,
            b("Play", "Play Item", 38)};
}

QList<ToolButtonDef> ControlToolbarButtons(const FeatureFlags &f)
{
    QList<ToolButtonDef> out;
    // Each enabled feature adds its button followed by a separator. With only Converter and Notes
    // on, the result is four entries and ends with a separator. With everything off it is empty.
    auto b = [&](int flag, const char *key, const char *caption, const char *tip, int icon) {
        if (!on(flag))
            return;
        out << ToolButtonDef{QLatin1String(key), QLatin1String(caption), QLatin1String(tip), icon, false, false};
        out << ToolButtonDef{{}, {}, {}, -1, false, true};
    };
    b(f.Converter, "Converter", "Video Convert", "Video Converter", 11);
    b(f.Joiner, "Joiner", "Video Joiner", "Video Joiner", 12);
    b(f.Splitter, "Splitter", "Video Splitter", "Video Splitter", 13);
    b(f.Effects, "Video Effects (AVS Creator)", "Video Effects", "Video Effects", 14);
    b(f.WebImport, "Add from YouTube!", "Youtube!", "Add from Youtube!", 17);
    b(f.Camera, "Camera Capture", "Camera Capture", "Camera Capture", 15);
    b(f.CdBurner, "Audio Burner", "Audio Burner", "Audio CD Burer", 18);
    b(f.MicRecorder, "Audio Recorder", "Audio Recorder", "Audio Recorder", 16);
    b(f.Notes, "Notes", "Notes", "Notes", 3);
    return out;
}

QString DropDownPopupOf(const QString &buttonKey)
{
    static const QHash<QString, QString> popups{{QStringLiteral("Add"), QStringLiteral("mnuAddMenu")},
                                                {QStringLiteral("Edit"), QStringLiteral("mnuItemEdit")},
                                                {QStringLiteral("Remove"), QStringLiteral("mnuRemoveAll")},
                                                {QStringLiteral("Tools"), QStringLiteral("mnuTools")},
                                                {QStringLiteral("Help"), QStringLiteral("mnuHelpTop")}};
    // A key without a popup, such as "Notes", returns an empty string.
    return popups.value(buttonKey);
}
