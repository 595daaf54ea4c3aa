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
    void fillControls();
    void nodeClick(QTreeWidgetItem *node);
    void setSound(const QString &path);
    void setSwatch(QToolButton *swatch, int colour);
    void applyTitleColours();

    AppOptions m_options;
    OptionsWindowHooks m_hooks;
    int m_appColor = 0;
    int m_fontColor = 0;
    QString m_soundPath;

    QFrame *m_picTitle;
    QLabel *m_lblTitle;
    QTreeWidget *m_tree;
    QList<QWidget *> m_pages;
    QComboBox *m_txtToPath = nullptr;
    QCheckBox *m_chkOpenAddMenu = nullptr, *m_chkDisplaySplash = nullptr, *m_chkCloseAdd = nullptr;
    QRadioButton *m_ptnDirectShow = nullptr, *m_ptnFFMpeg = nullptr;
    QCheckBox *m_chkPlaySound = nullptr, *m_chkNoticeApp = nullptr, *m_chkOpenDestFolder = nullptr,
              *m_chkTurnOffComputer = nullptr, *m_chkDesktopNotice = nullptr;
    QLineEdit *m_txtPlayAtEnd = nullptr;
    QWidget *m_cmdAddSound = nullptr, *m_cmdTestSound = nullptr;
    QPlainTextEdit *m_txtAppNotice = nullptr;
    QCheckBox *m_chkDisplayTitle = nullptr, *m_chkDisplayGridHotTrack = nullptr, *m_chkDisplayGridLine = nullptr,
              *m_chkDisplayPlayer = nullptr;
    QToolButton *m_picColor = nullptr, *m_picTextColor = nullptr;
    QLineEdit *m_txtIDvTitle = nullptr, *m_txtIDvAuthor = nullptr, *m_txtIDvComment = nullptr;
};
