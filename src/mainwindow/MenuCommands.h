#pragma once
#include "settings/AppIdentity.h"
#include <QList>
#include <QString>
#include <QStringList>

// One entry of the main window's menu object: the menu bar, its menus and the popup
// menus all live in one numbered list, and every action is found by its text key.
struct MenuCommand {
    QString Caption; // "-" for a separator
    QString Key;     // empty for a separator nobody looks up
    int Icon = -1;   // index in the menu image list, -1 for none
    int Parent = 0;  // index of the parent entry, 0 for a top entry
    bool Visible = true;
};

// The whole tree for a set of switches, in the order it is shown. Indexes count from 1;
// 0 means "no entry".
class MenuTree {
public:
    explicit MenuTree(const FeatureFlags &flags);

    int count() const { return int(m_entries.size()); }
    const MenuCommand &entry(int index) const { return m_entries.at(index - 1); }
    // The first entry with the key; 0 when the menu has none, so the command cannot run.
    int IndexOfKey(const QString &key) const;
    QString KeyOfIndex(int index) const;
    QList<int> children(int parent) const;
    void setVisible(int index, bool visible) { m_entries[index - 1].Visible = visible; }

    // Top entries whose children are shown as popups instead of in the menu bar.
    static const QStringList &popupRoots();

private:
    int add(const QString &caption, const QString &key, int icon, int parent, bool visible = true);
    QList<MenuCommand> m_entries;
};

// What the dispatcher does for a key. The table is compared in its order and the first
// rule naming the key wins.
enum class MenuAction {
    None, // no rule names the key
    ItemProperties, // argument: the tab ("3" tags, "2" range, "" as it opens)
    RemoveAll,
    AddFromLocal,
    RunOtherKey,    // argument: the key to run instead
    TopToolbar,     // argument: the top toolbar button
    Nothing,        // a rule that deliberately does nothing
    RangeWhenRows,
    Exit,
    EffectsWindow,
    RecorderWindow,
    CameraWindow,
    JobWindow,      // argument: "Converter", "Joiner" or "Splitter"
    CdBurner,
    WatchFolder,
    Options,        // argument: the page key
    About,
    ItemPropertiesAsColumn4,
    EditEffects,
    Notes,
    HelpTopic,
    Support,
    RemoveItemsList,
    RenameItem,
    Play,
    MoveUp,
    MoveDown,
    MoveToFirst,
    MoveToLast,
    MarkUnmarkAll,
    NewItemsList,
    RenameItemsList,
    ItemsListProperties,
    OpenDestinationFolder,
};

struct DispatchRule {
    QStringList Keys;
    MenuAction Action = MenuAction::None;
    QStringList Arguments; // one per key, or one for all
    QString argumentFor(const QString &key) const;
};

const QList<DispatchRule> &dispatchTable();
// The rule that handles the key and its argument; MenuAction::None when there is none.
struct Dispatch {
    MenuAction Action = MenuAction::None;
    QString Argument;
};
Dispatch CommandOfKey(const QString &key);

// A toolbar button; a Separator has nothing else.
struct ToolButtonDef {
    QString Key;
    QString Caption;
    QString Tip;
    int Icon = -1;
    bool DropDown = false;
    bool Separator = false;
};

QList<ToolButtonDef> TopToolbarButtons(bool compact);
QList<ToolButtonDef> ProjectsToolbarButtons();
QList<ToolButtonDef> ListToolbarButtons();
QList<ToolButtonDef> ControlToolbarButtons(const FeatureFlags &flags);

// Host heights in twips.
inline constexpr int kTopToolbarHostTwips = 900;
inline constexpr int kCompactTopToolbarHostTwips = 600;
inline constexpr int kControlHostTwips = 760;
inline constexpr int kControlButtonTwips = 1000;

// The popup a drop-down arrow of the top toolbar shows.
QString DropDownPopupOf(const QString &buttonKey);
