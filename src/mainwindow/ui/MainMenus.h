#pragma once
#include "mainwindow/MenuCommands.h"
#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

// The menu object of the main window: the menu bar and the popup menus, built once from
// the menu tree of the build's switches. Choosing an entry reports its index.
class MainMenus : public QObject {
    Q_OBJECT
public:
    MainMenus(QMenuBar *bar, const FeatureFlags &features, QWidget *window);

    const MenuTree &tree() const { return m_tree; }
    QAction *action(int index) const { return m_actions.value(index - 1); }
    // The menu that shows a top entry's children.
    QMenu *menu(const QString &topKey) const { return m_menus.value(topKey); }
    // Shows or hides every entry with the key.
    void setEntryVisible(const QString &key, bool visible);
    // Shows a top entry's children as a popup and returns when it closes.
    void showPopup(const QString &topKey, const QPoint &globalPos);

signals:
    void triggered(int index);

private:
    MenuTree m_tree;
    QList<QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
};
