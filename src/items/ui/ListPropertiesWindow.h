#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class ItemsListTree;

// "Items List Properties": the name (editable), the count and the file of one list.
// It stays bound to the list it was opened for.
class ListPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    ListPropertiesWindow(ItemsListTree *tree, const QString &key, const QString &text, QWidget *owner);

    bool editFolderName = true;

public slots:
    void accept() override;

private:
    ItemsListTree *m_tree;
    QString m_key;
    QString m_text;
    QLineEdit *m_txtFolderName;
    QLabel *m_lblContain;
    QLineEdit *m_txtPath;
};
