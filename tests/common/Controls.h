#pragma once
#include <QWidget>

// A window's control by its object name; a missing one ends the test at once, since every
// later step would only fail less clearly.
template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
