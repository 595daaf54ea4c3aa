#pragma once
#include "support/ui/AppIcons.h"
#include <QHash>

// The effects windows' image list: toolbar pictures and one picture per effect kind, by
// the numbers the effect texts are given (GetIconEffectIdByName).
inline QIcon effectIcon(int index)
{
    static const QHash<int, const char *> table{
        {0, "go-up"}, {1, "go-down"}, {2, "list-add"}, {3, "list-remove"}, {5, "document-save-as"},
        {8, "document-properties"}, {12, "help-browser"}, {17, "audio-x-generic"}, {19, "media-playback-start"},
        {20, "applications-graphics"}, {21, "object-rotate-left"}, {22, "insert-text"}, {23, "media-seek-backward"},
        {24, "object-flip-horizontal"}, {25, "zoom-fit-best"}, {26, "edit-cut"}, {27, "view-restore"},
        {28, "image-x-generic"}, {29, "zoom-in"}, {30, "display-brightness-symbolic"},
    };
    return themedIcon(table.value(index, nullptr));
}
