/*
 * Maps the main window's numeric icon indexes to named pictures of the desktop icon theme. Each
 * public function looks its index up in a fixed table and hands the name to themed. On its first
 * call, themed widens Qt's theme search paths and sets Adwaita as the fallback theme, and also as
 * the theme when none or only hicolor is set. An index missing from a table yields an empty icon.
 */
#include "support/ui/AppIcons.h"
#include <QHash>
#include <QStandardPaths>

namespace {
QIcon themed(const char *name)
{
    // This is a function-local static, so the set-up runs once, on the first icon asked for, and
    // C++ makes that initialisation happen once even across threads.
    static const bool fallbackSet = [] {
        // Without a desktop platform theme Qt looks only in its resources; add the
        // system's icon folders so the fallback theme is found.
        QStringList paths = QIcon::themeSearchPaths();
        // Folders already in the list are skipped, so the search path holds no duplicates.
        for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                            QStandardPaths::LocateDirectory))
            if (!paths.contains(dir))
                paths << dir;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // An empty theme name or hicolor is replaced; any other theme the desktop chose is kept.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    return name ? QIcon::fromTheme(QLatin1String(name)) : QIcon();
}

// An index the table has no entry for, such as 5 in menuIcon, gives nullptr, which themed turns
// into an empty QIcon.
const char *lookup(const QHash<int, const char *> &table, int index)
{
    return table.value(index, nullptr);
}
}

QIcon themedIcon(const char *name) { return themed(name); }

QIcon menuIcon(int index)
{
    // The moves and Play take the theme's symbolic drawings: the fallback theme's plain
    // ones of these are pale grey and look like disabled buttons.
    static const QHash<int, const char *> table{
        {0, "go-up-symbolic"}, {1, "go-down-symbolic"}, {2, "list-add"}, {3, "list-remove"}, {4, "document-open"},
        {7, "preferences-system"}, {8, "x-office-document"}, {10, "preferences-desktop-display"},
        {12, "help-browser"}, {14, "document-properties"}, {16, "media-playlist-repeat"},
        {17, "folder"}, {19, "applications-graphics"}, {20, "audio-input-microphone-symbolic"},
        {21, "camera-web"}, {22, "help-about"}, {23, "edit-cut"}, {24, "dialog-information"},
        {26, "network-workgroup"}, {27, "edit-clear-all"}, {32, "document-edit-symbolic"},
        {38, "media-playback-start-symbolic"}, {42, "text-x-generic"}, {43, "document-open"},
        {48, "document-new"}, {49, "edit-select-all"}, {50, "edit-delete"}, {51, "document-properties"},
        {64, "insert-link"}, {66, "media-optical"}, {74, "object-select-symbolic"}, {80, "go-top-symbolic"},
        {81, "go-bottom-symbolic"},
    };
    return themed(lookup(table, index));
}

QIcon controlIcon(int index)
{
    static const QHash<int, const char *> table{
        {0, "list-add"}, {1, "document-edit-symbolic"}, {2, "list-remove"}, {3, "x-office-document"},
        {6, "preferences-system"}, {8, "applications-utilities"}, {9, "help-browser"},
        {11, "media-playlist-repeat"}, {12, "insert-link"}, {13, "edit-cut"},
        {14, "applications-graphics"}, {15, "camera-web"}, {16, "audio-input-microphone-symbolic"},
        {17, "network-workgroup"}, {18, "media-optical"},
    };
    return themed(lookup(table, index));
}

QIcon gridIcon(int index)
{
    static const QHash<int, const char *> table{
        {0, "checkbox-symbolic"}, {1, "checkbox-checked-symbolic"}, {2, "video-x-generic"}, {3, "audio-x-generic"},
    };
    return themed(lookup(table, index));
}
