#pragma once
#include <QIcon>

// The main window's pictures, addressed by the indexes the menus, toolbars and grids
// use. They come from the desktop's icon theme, with Adwaita behind it.
QIcon menuIcon(int index);    // the menu image list (menus, list toolbars, tree)
QIcon controlIcon(int index); // ImgControl (top and control toolbars)
QIcon gridIcon(int index);    // items grid: 0/1 mark states, 2/3 media kinds
// A picture of the icon theme by its name, for windows with image lists of their own.
QIcon themedIcon(const char *name);
