#pragma once
#include <QTreeWidget>

class ItemsList;

// The tree of items lists (cTreeView1): one root and a node per list file; the key of a
// node (Qt::UserRole) is its file's full path, the root's "##MAINITEMS" + folder.
class ItemsListTree : public QTreeWidget {
    Q_OBJECT
public:
    ItemsListTree(ItemsList *list, QWidget *parent = nullptr);

    static QString key(const QTreeWidgetItem *node);
    QTreeWidgetItem *root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem *findNode(const QString &key) const;
    QString selectedKey() const;
    bool rootSelected() const;

    // Rebuilds the tree from the items-list folder and loads the first list.
    void setTree(const QString &folder);
    void LoadItemsList(QTreeWidgetItem *node);
    void selectFirstList();

    void NewItemsList();
    void RenameItemsList();
    void RemoveItemsList();
    void ItemsListProperties();
    // Renames the list at key; the tree, the selected list's file and the title follow.
    void renameNode(const QString &key, const QString &name, const QString &newPath);

signals:
    void listTitleChanged(const QString &title);
    void loadStarted();
    void loadProgress(int maximum, int value);
    void loadFinished(bool hasRows);

private:
    QTreeWidgetItem *addListNode(const QString &fileName);
    ItemsList *m_list;
    QString m_dir;
    bool m_selecting = false;
};
