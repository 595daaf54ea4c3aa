#pragma once
#include "mainwindow/LayoutRule.h"
#include "settings/AppIdentity.h"
#include "platform/system/Shell.h"
#include <QWidget>

struct AppOptions;
class ItemsList;
class VideoEngine;
class ItemsGrid;
class ItemsListTree;
class EmptyListMessage;
class MainStatusBar;
class QLabel;
class PlayerPanel;
#include <QFrame>

// The main window's client area: the hosts of the toolbars and the bottom panel, the
// title bars, the tree pane, the items grid with its empty-list message and the player
// panel, placed by the layout rule on every resize.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    // options: the main window's options record, which outlives the layout; engine: the
    // engine that probes added files.
    MainLayout(ItemsList *list, MainStatusBar *statusBar, const AppOptions &options, const FeatureFlags &features,
               VideoEngine *engine, QWidget *parent = nullptr);

    ItemsGrid *grid() const { return m_grid; }
    ItemsListTree *tree() const { return m_tree; }
    EmptyListMessage *emptyMessage() const { return m_emptyMsg; }
    QWidget *toolbarHost() const { return m_toolbarHost; }
    QWidget *treeToolbarFrame() const { return m_treeToolbar; }
    QWidget *bottomPanel() const { return m_bottom; }
    QWidget *picControl() const { return m_picControl; }
    PlayerPanel *playerPanel() const { return m_playerPanel; }
    QFrame *titleBar() const { return m_title; }
    MainStatusBar *statusBar() const { return m_status; }

    // Heights of the hosts other parts fill, in twips.
    void setToolbarHostHeight(int twips);
    void setBottomPanelHeight(int twips);

    void relayout();
    void SetAppView();
    void applyColours();
    // The title labels' text colour, shown before the options store it.
    void previewTitleText(int colour);
    // Opens a link or folder on the desktop; the status bar says when the desktop cannot.
    DesktopOpener desktopOpener();
    void DisplayGridInfoStatusBar();
    // The rule's input as the window stands now.
    LayoutInput layoutInput() const;

    // Files from a drop: the existing, non-empty ones are added to the grid's list.
    void addDroppedFiles(const QStringList &paths);
    void AddFromLocal();
    // Shows the empty-list message over an empty grid (when the window is tall enough).
    void updateEmptyMessage();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void splitterDropped(int x);

    void addFiles(const QStringList &files);

    ItemsList *m_list;
    MainStatusBar *m_status;
    const AppOptions &m_options;
    const FeatureFlags m_features;
    VideoEngine *m_engine;
    QWidget *m_toolbarHost;
    QFrame *m_titleProject;
    QFrame *m_title;
    QLabel *m_lblListName;
    ItemsListTree *m_tree;
    QWidget *m_treeToolbar;
    QFrame *m_resizer;
    ItemsGrid *m_grid;
    EmptyListMessage *m_emptyMsg;
    QFrame *m_picControl;
    PlayerPanel *m_playerPanel;
    QFrame *m_bottom;
    int m_toolbarHostTwips = 900;
    int m_bottomTwips = 1335;
    int m_treeWidthTwips = 2535;
    int m_controlHostWidthTwips = 8000;
};
