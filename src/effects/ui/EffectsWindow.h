#pragma once
#include "items/ui/AddingWindow.h"
#include "items/ui/ItemsGrid.h"
#include <QMainWindow>
#include <functional>

class ItemsGrid;
class ItemsList;
class QLabel;
class QMenu;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class EffectEditor;

// What the effects window takes from the main window.
struct EffectsSetup {
    AddingSetup adding;               // probes the files added to either list
    ItemsGrid *mainGrid = nullptr;    // "Add" puts the script here
    QWidget *mainWindow = nullptr;
    std::function<void(const QString &path)> play; // opens a file in the player window
    int backColor = -1, appColor = -1, appFontColor = -1; // stored colours, -1 = as the style
    GridLook grid;                    // the video files' grid, as the options ask
};

// The effects window: video files and a list of effects become a script that is saved,
// tried in the player or added to the main list as a new item.
class EffectsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EffectsWindow(const EffectsSetup &setup, QWidget *parent = nullptr);
    ~EffectsWindow() override;

    // Reads a script's files and effects into the lists.
    void GetAVSFile(const QString &path);
    QString buildEffectsScript() const;

    ItemsGrid *videoGrid() const { return m_videoGrid; }
    QTableWidget *effectsGrid() const { return m_effectsGrid; }
    QMenu *effectsMenu() const { return m_effectsMenu; }
    bool m_audioDubEx = false;

    // The commands of the toolbars and buttons, by their captions.
    void AddVideoFiles();
    void RemoveVideoFiles();
    void MoveVideoFile(int step);
    void Help();
    void OpenEffect(const QString &page);
    void EditEffect(bool modal);
    void RemoveEffects();
    void Run();
    void SaveAsAVS();
    void addToConverter();

    // The editor this window has open, if any.
    EffectEditor *editor() const { return m_editor; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    void addEffectRow(const QString &text, int icon);
    void storeEffect(const QString &text, int icon, bool audioDubEx, bool edit);
    void selectEffect(int row);
    void checkFrameServer();
    void showHelpTopic(const QString &topic);
    QString askScriptPath();
    void updatePanels();
    QStringList sources() const;

    EffectsSetup m_setup;
    ItemsList *m_videoList;
    ItemsGrid *m_videoGrid;
    QTableWidget *m_effectsGrid;
    QLabel *m_videoEmpty, *m_effectsEmpty, *m_messageBar;
    QToolBar *m_tlbrTop, *m_effectsToolbar;
    QMenu *m_effectsMenu;
    QStatusBar *m_status;
    QLabel *m_statusPanel;
    QTimer *m_check;
    EffectEditor *m_editor = nullptr;
};

// Opens the effects window owned by owner, with a script's files and effects when one is
// named; the window closes itself for good.
EffectsWindow *ShowEffectsWindow(const EffectsSetup &setup, const QString &script, QWidget *owner);
