#pragma once
#include "mainwindow/MenuCommands.h"
#include <QObject>
#include <QPoint>
#include <QToolButton>

class QToolBar;
class QWidget;

// A top-toolbar button whose drop-down arrow is reported instead of opening a menu, so
// the main window decides what the arrow shows.
class DropDownToolButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    // Where a popup of this button opens, in global coordinates.
    QPoint dropDownPosition() const;
    // The arrow's rectangle in the button.
    QRect arrowRect() const;

signals:
    void dropDownClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The four toolbars of the main window. Every button carries its key as objectName;
// clicks are reported by key.
class MainToolbars : public QObject {
    Q_OBJECT
public:
    // topHost: cToolbarHost1; treeFrame: froTreeControl; listBand, controlHost: the
    // bottom panel's rbrList band and cControlHost.
    MainToolbars(QWidget *topHost, QWidget *treeFrame, QWidget *listBand, QWidget *controlHost,
                 const FeatureFlags &features, QObject *parent);

    QToolBar *top() const { return m_top; }
    QToolBar *projects() const { return m_projects; }
    QToolBar *list() const { return m_list; }
    QToolBar *control() const { return m_control; }
    DropDownToolButton *topButton(const QString &key) const;
    // The top host's height for this build, in twips.
    static int topHostTwips(const FeatureFlags &features);

signals:
    void topClicked(const QString &key);
    void topDropDown(const QString &key);
    // A button of the list-tree, items or control toolbar.
    void commandClicked(const QString &key);

private:
    QToolBar *m_top;
    QToolBar *m_projects;
    QToolBar *m_list;
    QToolBar *m_control;
};
