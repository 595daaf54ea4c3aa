#include "mainwindow/LayoutRule.h"
#include <algorithm>

namespace {
int atLeast0(int v) { return std::max(0, v); }
}

LayoutResult computeLayout(const LayoutInput &in)
{
    LayoutResult r;
    // 1. Items-lists pane.
    r.treeVisible = in.listTitle;
    const int treeWidth = in.listTitle ? in.treeWidth : 0;
    const int splitterWidth = in.listTitle ? in.splitterWidth : 0;
    // 2. Title bars.
    r.titlesVisible = in.displayTitle;
    r.Hti = in.displayTitle ? 375 : 0;
    const int Ht = in.Ht, Hti = r.Hti, Hb = in.Hb, Hs = in.Hs, W = in.W, H = in.H;
    // 3. Player part of PicControl: the information grid below the player or at the top.
    if (in.displayPlayer) {
        r.infoGrid.top = in.playerToolbarTop + in.playerToolbarHeight + 80;
        r.infoGrid.height = atLeast0(H - (in.playerHeight + in.playerToolbarHeight + Hb + Hs + Ht + 940 + Hti));
    } else {
        r.infoGrid.top = 0;
        r.infoGrid.height = atLeast0(H - (Hti + Hb + Hs + Ht + 900));
    }
    r.infoGrid.width = in.picControlWidth;
    // 4. Title bars under the top toolbar.
    r.title.top = r.titleProject.top = Ht;
    r.title.height = r.titleProject.height = Hti;
    // 5, 6. Grid and bottom panel.
    r.grid.top = Ht + Hti + 160;
    r.grid.height = atLeast0(H - (Ht + Hti + Hb + Hs + 740));
    r.bottom.top = r.grid.top + r.grid.height + 20;
    r.bottom.height = Hb;
    // 7. Grid left.
    r.tree.left = in.treeLeft;
    r.tree.width = treeWidth;
    r.grid.left = in.treeLeft + treeWidth + splitterWidth + 20;
    r.tree.top = r.grid.top;
    r.title.left = r.bottom.left = r.grid.left;
    // 8.
    r.titleProject.left = in.treeLeft;
    r.titleProject.width = treeWidth;
    // 9. Grid width.
    r.grid.width = atLeast0(W - (treeWidth + in.picControlWidth + splitterWidth + 400));
    // 10. PicControl.
    r.picControl = {r.grid.left + r.grid.width + 40, r.grid.top, in.picControlWidth, atLeast0(r.grid.height - 20)};
    // 12. Splitter.
    r.splitter = {in.treeLeft + treeWidth + 20, r.grid.top, splitterWidth, r.grid.height + Hb};
    // 13. Tree height and its toolbar frame.
    r.tree.height = atLeast0(r.grid.height + Hb - in.titleProjectHeight - 60);
    r.treeToolbar = {in.treeLeft, r.tree.top + r.tree.height - 40, treeWidth, 0};
    // 14. Empty-list message.
    r.messageLeft = r.grid.left + r.grid.width / 2 - in.messageWidth / 2 + 200;
    if (H < 6000) {
        r.messageVisibilityChanges = true;
        r.messageVisible = false;
    } else if (!in.gridHasRows) {
        r.messageVisibilityChanges = true;
        r.messageVisible = true;
    }
    // 15. Bottom panel and picTitle widths.
    r.bottom.width = r.grid.width + in.picControlWidth;
    r.title.width = r.bottom.width;
    // 17. Control toolbar host.
    r.controlHostWidth = r.bottom.width < 8000 ? 8000 : r.bottom.width - 60;
    return r;
}
