/*
 * Builds the menu bar and the popup menus from the menu tree, appending exactly one action per
 * tree entry, so entry i is action i - 1 in m_actions. action, setEntryVisible and the triggered
 * signal all rely on that pairing. Top entries become menus, and choosing any entry that is not a
 * separator emits triggered with its index.
 */
#include "mainwindow/ui/MainMenus.h"
#include "support/ui/AppIcons.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>

MainMenus::MainMenus(QMenuBar *bar, const FeatureFlags &features, QWidget *window)
    : QObject(window), m_tree(features)
{
    for (int i = 1; i <= m_tree.count(); ++i) {
        const MenuCommand &e = m_tree.entry(i);
        if (e.Parent == 0) {
            auto *menu = new QMenu(e.Caption, window);
            menu->setObjectName(e.Key);
            m_menus.insert(e.Key, menu);
            // Popup roots get a menu but no place in the bar; showPopup shows them.
            if (!MenuTree::popupRoots().contains(e.Key))
                bar->addMenu(menu);
            m_actions << menu->menuAction();
            continue;
        }
        // A child finds its menu by its parent's key, so the parent's menu must already be built.
        QMenu *parent = m_menus.value(m_tree.entry(e.Parent).Key);
        QAction *a = nullptr;
        if (e.Caption == QLatin1String("-")) {
            a = parent->addSeparator();
        } else {
            a = parent->addAction(menuIcon(e.Icon), e.Caption);
            connect(a, &QAction::triggered, this, [this, i] { emit triggered(i); });
        }
        a->setObjectName(e.Key);
        a->setVisible(e.Visible);
        a->setData(i);
        m_actions << a;
    }
    // Keyboard habits of the desktop; the popup's "Add from Local..." works from the
    // whole window because the window carries the action too.
    auto shortcut = [&](const QString &key, QKeySequence sequence) {
        // A key that yields no action is skipped; adding the action to the window lets the
        // shortcut work anywhere in the window.
        if (QAction *a = action(m_tree.IndexOfKey(key))) {
            a->setShortcut(sequence);
            window->addAction(a);
        }
    };
    shortcut(QStringLiteral("AddFromLocal"), QKeySequence::Open);
    shortcut(QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    shortcut(QStringLiteral("Remove"), QKeySequence::Delete);
}

void MainMenus::setEntryVisible(const QString &key, bool visible)
{
    // Every entry with the key changes, and the tree's flag and the action stay in step.
    for (int i = 1; i <= m_tree.count(); ++i)
        if (m_tree.entry(i).Key == key) {
            m_tree.setVisible(i, visible);
            m_actions.at(i - 1)->setVisible(visible);
        }
}

// exec blocks until the popup closes; an unknown key shows nothing.
void MainMenus::showPopup(const QString &topKey, const QPoint &globalPos)
{
    if (QMenu *m = menu(topKey))
        m->exec(globalPos);
}
