#pragma once
#include "app/AppOptions.h"
#include "platform/system/Shell.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SoundPlayer;
struct OptionRow;

// What the options dialog needs from the main window, which owns the options record.
struct OptionsWindowHooks {
    // Plays the Test sound; silenced when the dialog closes.
    SoundPlayer *sound = nullptr;
    DesktopOpener open;
    // A chosen font colour, shown at once on the main window's title labels.
    std::function<void(int colour)> previewTitleText;
    // OK found a new items-list folder: rebuild the tree from it and load its first list.
    std::function<void(const QString &folder)> rebuildItemsTree;
    // OK's options, read back from the store, for the main window to take and apply.
    std::function<void(const AppOptions &options)> applyOptions;
};

// The options dialog: the editable copies of every option, written to the store by OK
// only. It starts from the main window's record and reads the store over it.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(const AppOptions &current, OptionsWindowHooks hooks, QWidget *parent = nullptr);
    ~OptionsDialog() override;

    // Shows the page of the node with that key; a key that names no page keeps the page
    // the dialog shows.
    void showPage(const QString &key);
    const AppOptions &options() const { return m_options; }

    void saveAndClose();
    void chooseListsFolder();
    void openDestinationFolder();
    void chooseSound();
    void testSound();
    void chooseBackColour();
    void chooseTextColour();

protected:
    void done(int result) override;

private:
    QWidget *buildGeneral();
    QWidget *buildEvents();
    QWidget *buildView();
    QWidget *buildTags();
    // The control a row binds to (by its objectName); nullptr when it has none.
    QObject *control(const OptionRow &row) const;
    // Every row's value into its control.
    void fillControls();
    void nodeClick(QTreeWidgetItem *node);
    void applyTitleColours();

    AppOptions m_options;
    OptionsWindowHooks m_hooks;

    QFrame *m_picTitle;
    QLabel *m_lblTitle;
    QTreeWidget *m_tree;
    QList<QWidget *> m_pages;
    // The controls with a behaviour of their own; every option's control is found by its
    // row's objectName.
    QComboBox *m_txtToPath = nullptr;
    QCheckBox *m_chkPlaySound = nullptr;
    QLineEdit *m_txtPlayAtEnd = nullptr;
    QWidget *m_cmdAddSound = nullptr, *m_cmdTestSound = nullptr;
    QToolButton *m_picColor = nullptr, *m_picTextColor = nullptr;
};
