/*
 * Builds the non-modal properties dialog of one items list, with a name field, the count of items
 * read from the list's file, and its read-only path. The file is read once in the constructor, so
 * the count is the one at opening. On OK, accept trims the name and checks it through CheckRename.
 * Only an Ok result hands the rename to the tree's renameNode. An empty, illegal or taken name
 * keeps the dialog open with focus on the name field.
 */
#include "items/ui/ListPropertiesWindow.h"
#include "settings/AppIdentity.h"
#include "items/ItemsListFile.h"
#include "items/ItemsListStore.h"
#include "items/ui/ItemsListTree.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ItemsListStore;

ListPropertiesWindow::ListPropertiesWindow(ItemsListTree *tree, const QString &key, const QString &text, QWidget *owner)
    : QDialog(owner), m_tree(tree), m_key(key), m_text(text)
{
    setObjectName(QStringLiteral("ListPropertiesWindow"));
    setWindowTitle(QStringLiteral("Items List Properties"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *form = new QFormLayout(page);
    m_txtFolderName = new QLineEdit(text, page);
    m_txtFolderName->setObjectName(QStringLiteral("txtFolderName"));
    // editFolderName is read here only at construction: changing it later changes what accept
    // does, but not whether the field is enabled.
    m_txtFolderName->setEnabled(editFolderName);
    // The count is the pieces value parsed from the list file at key, so 12 pieces shows "12
    // Items.".
    const int count = int(ParseItemsListText(ReadTextFile(key)).pieces);
    m_lblContain = new QLabel(QStringLiteral("%1 Items.").arg(count), page);
    m_lblContain->setObjectName(QStringLiteral("lblContain"));
    m_txtPath = new QLineEdit(key, page);
    m_txtPath->setObjectName(QStringLiteral("txtPath"));
    m_txtPath->setReadOnly(true);
    form->addRow(QStringLiteral("Name:"), m_txtFolderName);
    form->addRow(QStringLiteral("This items list contains:"), m_lblContain);
    form->addRow(QStringLiteral("Path:"), m_txtPath);
    tabs->addTab(page, QStringLiteral("Information"));
    layout->addWidget(tabs);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ListPropertiesWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ListPropertiesWindow::reject);
    layout->addWidget(buttons);
    ApplyBackColor(this);
    resize(460, sizeHint().height());
}

void ListPropertiesWindow::accept()
{
    // With editing off, OK only closes and the name is never checked.
    if (!editFolderName) {
        QDialog::accept();
        return;
    }
    const QString blanks(42, QLatin1Char(' '));
    // Only a truly empty field stops here; a name made only of blanks passes this test and is
    // judged by CheckRename after trimming.
    if (m_txtFolderName->text().isEmpty()) {
        showMessage(QStringLiteral("Empty Item Name.") + blanks);
        m_txtFolderName->setFocus();
        return;
    }
    const QString name = m_txtFolderName->text().trimmed();
    // The field shows the trimmed name, so what the user sees is what was checked.
    m_txtFolderName->setText(name);
    QString newPath;
    // newPath is used only in the Ok case, where it goes to renameNode with the trimmed name.
    switch (CheckRename(m_key, m_text, name, &newPath)) {
    case RenameCheck::Empty: // only blanks: nothing is left to name the file
    case RenameCheck::Illegal:
        showMessage(QStringLiteral("Illegal Item Name.") + blanks);
        m_txtFolderName->setFocus();
        return;
    // A name that CheckRename finds unchanged closes the dialog without touching the tree or the
    // file.
    case RenameCheck::Unchanged:
        QDialog::accept();
        return;
    case RenameCheck::Exists:
        showMessage(QStringLiteral("Folder name already exists, please select a different name."));
        m_txtFolderName->setFocus();
        return;
    case RenameCheck::Ok:
        break;
    }
    // The tree renames the node and the file; the dialog closes only after this call returns.
    m_tree->renameNode(m_key, name, newPath);
    QDialog::accept();
}
