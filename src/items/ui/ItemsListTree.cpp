/*
 * Shows the list files of one folder as a two-level tree: a root node keyed RootKeyPrefix plus the
 * folder, and one child per file keyed by its full path in Qt::UserRole. Picking a child by click
 * or keyboard loads that file into the shared ItemsList and reports progress through signals;
 * picking the root empties the list. setTree builds the tree and loads a first list, and the new,
 * rename, properties and remove actions then work on the current node.
 */
#include "items/ui/ItemsListTree.h"
#include "items/ItemsList.h"
#include "items/ItemsListStore.h"
#include "items/ui/ListPropertiesWindow.h"
#include "support/ui/AppIcons.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QApplication>
#include <QFile>
#include <QSignalBlocker>

using namespace ItemsListStore;

ItemsListTree::ItemsListTree(ItemsList *list, QWidget *parent) : QTreeWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("cTreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    // A click fires even on the node already current, so clicking it reloads its list.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { LoadItemsList(node); });
    // The keyboard moves the selection without a click: the list follows it too.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        // m_selecting is set while LoadItemsList calls setCurrentItem, which would otherwise load
        // the same file a second time.
        if (!m_selecting && node)
            LoadItemsList(node);
    });
}

QString ItemsListTree::key(const QTreeWidgetItem *node) { return node ? node->data(0, Qt::UserRole).toString() : QString(); }

// Only the root and its direct children are searched, as the tree has no deeper levels; an unknown
// key gives nullptr.
QTreeWidgetItem *ItemsListTree::findNode(const QString &k) const
{
    QTreeWidgetItem *r = root();
    if (!r)
        return nullptr;
    if (key(r) == k)
        return r;
    for (int i = 0; i < r->childCount(); ++i)
        if (key(r->child(i)) == k)
            return r->child(i);
    return nullptr;
}

QString ItemsListTree::selectedKey() const { return key(currentItem()); }

bool ItemsListTree::rootSelected() const { return IsMainNode(selectedKey()); }

QTreeWidgetItem *ItemsListTree::addListNode(const QString &fileName)
{
    auto *node = new QTreeWidgetItem(root(), QStringList{NodeText(fileName)});
    node->setData(0, Qt::UserRole, m_dir + fileName);
    // The node gets a second icon for its selected state.
    QIcon icon = menuIcon(42);
    icon.addPixmap(menuIcon(43).pixmap(16), QIcon::Selected);
    node->setIcon(0, icon);
    return node;
}

void ItemsListTree::setTree(const QString &folder)
{
    {
        // Signals are blocked while clearing, so losing the current node loads nothing.
        const QSignalBlocker quiet(this);
        clear();
    }
    m_dir = folder;
    EnsureFirstList(m_dir);
    auto *rootNode = new QTreeWidgetItem(this, QStringList{RootText});
    rootNode->setData(0, Qt::UserRole, RootKeyPrefix + m_dir);
    rootNode->setIcon(0, menuIcon(17));
    for (const QString &name : ListFileNames(m_dir))
        addListNode(name);
    // With no list files found, NewItemsList creates an empty one and loads it.
    if (rootNode->childCount() > 0) {
        rootNode->setExpanded(true);
        LoadItemsList(rootNode->child(0));
    } else {
        NewItemsList();
    }
}

void ItemsListTree::LoadItemsList(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The root only clears the list's path and rows; it emits no load signals.
    if (IsMainNode(key(node))) {
        m_list->setListPath(QString());
        m_list->model()->clear();
        return;
    }
    m_selecting = true;
    setCurrentItem(node);
    m_selecting = false;
    emit listTitleChanged(node->text(0));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->model()->clear();
    m_list->setListPath(key(node));
    emit loadStarted();
    // Progress from the file read is passed on as loadProgress; loadFinished is true only when at
    // least one row was read.
    const int rows = m_list->LoadFromFile(key(node), [this](int maximum, int value) { emit loadProgress(maximum, value); });
    emit loadFinished(rows > 0);
    QApplication::restoreOverrideCursor();
}

void ItemsListTree::selectFirstList()
{
    if (root() && root()->childCount() > 0)
        LoadItemsList(root()->child(0));
}

void ItemsListTree::NewItemsList()
{
    if (!root())
        return;
    const QString name = NextNewListName(m_dir);
    // An empty file is written first so the new list exists on disk before its node is added and
    // loaded.
    QFile f(m_dir + name);
    if (f.open(QIODevice::WriteOnly))
        f.close();
    QTreeWidgetItem *node = addListNode(name);
    root()->setExpanded(true);
    scrollToItem(node);
    LoadItemsList(node);
}

void ItemsListTree::RenameItemsList()
{
    QTreeWidgetItem *node = currentItem();
    // Renaming goes through the properties window; the root is refused, known by its key or its
    // text.
    if (!node || IsMainNode(key(node)) || node->text(0) == RootText)
        return;
    ItemsListProperties();
}

void ItemsListTree::ItemsListProperties()
{
    QTreeWidgetItem *node = currentItem();
    if (!node || IsMainNode(key(node)) || node->text(0) == RootText)
        return;
    // The window is not modal and deletes itself when closed.
    auto *properties = new ListPropertiesWindow(this, key(node), node->text(0), window());
    properties->setAttribute(Qt::WA_DeleteOnClose);
    properties->show();
}

void ItemsListTree::renameNode(const QString &oldKey, const QString &name, const QString &newPath)
{
    // The node is found by its old key; the loaded list follows the new path only if it was the
    // renamed one, and the title is sent again only for the current node.
    QFile::rename(oldKey, newPath);
    QTreeWidgetItem *node = findNode(oldKey);
    if (!node)
        return;
    node->setData(0, Qt::UserRole, newPath);
    node->setText(0, name);
    if (m_list->listPath() == oldKey)
        m_list->setListPath(newPath);
    if (node == currentItem())
        emit listTitleChanged(name);
}

void ItemsListTree::RemoveItemsList()
{
    QTreeWidgetItem *node = currentItem();
    QTreeWidgetItem *r = root();
    // Needs at least two lists, so one always remains, and never removes the root.
    if (!node || !r || IsMainNode(key(node)) || r->childCount() < 2)
        return;
    const QString path = key(node);
    // Confirmation is asked only when the file has items; an empty list goes without asking.
    if (HasItems(path)
        && askQuestion(QStringLiteral("This operation will erase the '") + FileNameOfPath(path)
                           + QStringLiteral("', are you sure?"),
                       PromptButtons::YesNo)
               != PromptAnswer::Yes)
        return;
    QFile::remove(path);
    m_list->setListPath(QString());
    {
        // Deleting the current node would change the current item; with signals blocked nothing
        // loads, and the last remaining list is loaded below instead. With three lists, removing
        // the second loads the third.
        const QSignalBlocker quiet(this);
        delete node;
    }
    LoadItemsList(r->child(r->childCount() - 1));
}
