/*
 * Builds four toolbars inside host widgets that other parts own: the top bar of
 * DropDownToolButtons, the projects and list bars, and the control bar. Each button carries its
 * key as its object name and reports it through topClicked, topDropDown or commandClicked, leaving
 * the action to whoever listens. A drop-down button on the top bar reports a press on its arrow
 * apart from a click, so the listener can show its own popup.
 */
#include "mainwindow/ui/MainToolbars.h"
#include "mainwindow/LayoutRule.h"
#include "support/ui/AppIcons.h"
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>

namespace {

// A host that already has a layout receives the bar as one more widget; otherwise a new horizontal
// layout is made, and either way its margins are set to zero.
QToolBar *makeBar(const char *name, QWidget *host)
{
    auto *bar = new QToolBar(host);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    auto *layout = host->layout() ? host->layout() : new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    return bar;
}

// Buttons of the keyed toolbars that run the dispatcher.
void fillCommandBar(QToolBar *bar, const QList<ToolButtonDef> &buttons, QIcon (*icon)(int), MainToolbars *owner,
                    void (MainToolbars::*signal)(const QString &))
{
    for (const ToolButtonDef &b : buttons) {
        if (b.Separator) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(icon(b.Icon), b.Caption);
        a->setObjectName(b.Key);
        a->setToolTip(b.Tip);
        // The widget also takes the key as its object name, so findChild by key reaches the button
        // as well as the action.
        if (QWidget *w = bar->widgetForAction(a))
            w->setObjectName(b.Key);
        const QString key = b.Key;
        // The key is copied into the lambda and the signal is emitted through the member pointer,
        // so one helper serves any of the owner's key signals.
        QObject::connect(a, &QAction::triggered, owner, [owner, signal, key] { emit(owner->*signal)(key); });
    }
}
}

// The arrow's rectangle as the current style places it on this button.
QRect DropDownToolButton::arrowRect() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

QPoint DropDownToolButton::dropDownPosition() const { return mapToGlobal(rect().bottomLeft()); }

// A left press on the arrow of a MenuButtonPopup button emits dropDownClicked and stops there, so
// the button's empty menu never opens; other presses behave as usual.
void DropDownToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && popupMode() == MenuButtonPopup
        && arrowRect().contains(event->position().toPoint())) {
        emit dropDownClicked();
        return;
    }
    QToolButton::mousePressEvent(event);
}

int MainToolbars::topHostTwips(const FeatureFlags &features)
{
    return FeatureFlags::on(features.CompactToolbar) ? kCompactTopToolbarHostTwips : kTopToolbarHostTwips;
}

MainToolbars::MainToolbars(QWidget *topHost, QWidget *treeFrame, QWidget *listBand, QWidget *controlHost,
                           const FeatureFlags &features, QObject *parent)
    : QObject(parent)
{
    const bool compact = FeatureFlags::on(features.CompactToolbar);
    m_top = makeBar("tlbrTop", topHost);
    m_top->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_top->setIconSize(compact ? QSize(16, 16) : QSize(24, 24));
    const int buttonHeight = compact ? 22 : 28;
    // Compact buttons use 16-pixel icons and a 22-pixel height, the others 24 and 28.
    for (const ToolButtonDef &b : TopToolbarButtons(compact)) {
        if (b.Separator) {
            m_top->addSeparator();
            continue;
        }
        auto *button = new DropDownToolButton(m_top);
        button->setObjectName(b.Key);
        button->setText(b.Caption);
        button->setToolTip(b.Tip);
        button->setIcon(controlIcon(b.Icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setMinimumHeight(buttonHeight);
        if (b.DropDown) {
            // An empty menu gives the button its arrow; what the arrow shows is decided
            // by the main window.
            button->setMenu(new QMenu(button));
            button->setPopupMode(QToolButton::MenuButtonPopup);
            connect(button, &DropDownToolButton::dropDownClicked, this, [this, key = b.Key] { emit topDropDown(key); });
        }
        connect(button, &QToolButton::clicked, this, [this, key = b.Key] { emit topClicked(key); });
        m_top->addWidget(button);
    }

    auto *projectsHost = new QWidget(treeFrame);
    projectsHost->setObjectName(QStringLiteral("tlbrProjectsHost"));
    (new QHBoxLayout(treeFrame))->addWidget(projectsHost);
    treeFrame->layout()->setContentsMargins(0, 0, 0, 0);
    m_projects = makeBar("tlbrProjects", projectsHost);
    m_projects->setIconSize(QSize(16, 16));
    fillCommandBar(m_projects, ProjectsToolbarButtons(), &menuIcon, this, &MainToolbars::commandClicked);

    m_list = makeBar("tlbrList", listBand);
    m_list->setIconSize(QSize(16, 16));
    fillCommandBar(m_list, ListToolbarButtons(), &menuIcon, this, &MainToolbars::commandClicked);

    m_control = makeBar("cControlToolBar", controlHost);
    m_control->setIconSize(QSize(24, 24));
    m_control->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QList<ToolButtonDef> controls = ControlToolbarButtons(features);
    fillCommandBar(m_control, controls, &controlIcon, this, &MainToolbars::commandClicked);
    // Separators add no width: five buttons and two separators give a host five button widths
    // wide, each width being kControlButtonTwips converted to pixels.
    int buttons = 0;
    for (const ToolButtonDef &b : controls)
        buttons += b.Separator ? 0 : 1;
    controlHost->setFixedHeight(kControlHostTwips / TwipsPerPixel);
    controlHost->resize(buttons * kControlButtonTwips / TwipsPerPixel, controlHost->height());
}

// Only DropDownToolButtons of the top bar are searched, so any other key gives nullptr.
DropDownToolButton *MainToolbars::topButton(const QString &key) const
{
    return m_top->findChild<DropDownToolButton *>(key);
}
