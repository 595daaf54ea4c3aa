/*
 * Builds the modal About window, which is a coloured title strip above a two-tab widget and an OK
 * button. The constructor lays out the strip, asks the two page builders for the About and Credits
 * tabs, then sizes the window and centres it. Link labels on the About page pass their addresses
 * to the stored opener, and the shell is used when the caller gives no opener. The Credits page
 * reads the credits file once, while the dialog is being built.
 */
#include "extras/ui/AboutDialog.h"
#include "extras/Credits.h"
#include "settings/AppIdentity.h"
#include "support/ui/AppIcons.h"
#include "support/ui/Dialogs.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

AboutDialog::AboutDialog(int appColor, int fontColor, DesktopOpener open, QWidget *parent)
    : QDialog(parent), m_open(std::move(open))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    // No close button in the frame: OK closes the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // An empty opener is replaced here, so m_open can be called later without a check.
    if (!m_open)
        m_open = [](const QString &target) { OpenWithShell(target); };
    ApplyBackColor(this);

    auto *picTitle = new QFrame;
    picTitle->setObjectName(QStringLiteral("picTitle"));
    // The option values are colour numbers, turned into QColors for the strip's background and,
    // below, the title text.
    SetBackground(picTitle, colorFromNumber(appColor));
    auto *lblTitle = new QLabel(appIdentity().title(), picTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is drawn 30% larger than the label's default font, so 9 points become 11.7.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    QPalette text = lblTitle->palette();
    text.setColor(QPalette::WindowText, colorFromNumber(fontColor));
    lblTitle->setPalette(text);
    (new QHBoxLayout(picTitle))->addWidget(lblTitle);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabAbout"));
    // The tab keys are the captions without their widening blanks.
    m_tabs->addTab(buildAboutPage(), menuIcon(18), QStringLiteral("About   "));
    m_tabs->addTab(buildCreditsPage(), menuIcon(47), QStringLiteral("Credits        "));
    // The About tab is shown first each time the dialog opens.
    m_tabs->setCurrentIndex(0);

    auto *cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter from anywhere in the dialog.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);

    auto *outer = new QVBoxLayout(this);
    // The strip runs to the window's edges and only the bottom keeps an 8 pixel margin; the tabs
    // and button get their own margins from the inner layout.
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(picTitle);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(m_tabs, 1);
    body->addLayout(buttons);
    outer->addLayout(body, 1);
    resize(460, 340);
    // Centring uses the client rectangle after the resize. On a 1920x1080 primary screen, 959 -
    // 229 and 539 - 169 put the top-left at (730,370). Without a primary screen the window stays
    // where Qt places it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QWidget *AboutDialog::buildAboutPage()
{
    const AppIdentity &id = appIdentity();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("About"));
    auto *v = new QVBoxLayout(page);
    auto *name = new QLabel(id.title());
    name->setObjectName(QStringLiteral("lblName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    v->addWidget(name);
    auto *description = new QLabel(id.Description);
    description->setObjectName(QStringLiteral("lblDescription"));
    v->addWidget(description);
    v->addSpacing(8);
    // Each entry holds an object name, a caption and the address opened on click. The web site and
    // home page links both open WebSite, and only their captions differ.
    const QList<std::tuple<const char *, QString, QString>> links{
        {"lnkWebSite", id.WebSite, id.WebSite},
        {"lnkHomePage", id.title() + QStringLiteral(" - Home Page"), id.WebSite},
        {"lnkSupport", QStringLiteral("Support"), id.SupportPage}};
    for (const auto &[objectName, caption, address] : links) {
        QLabel *link = MakeLinkLabel(QLatin1String(objectName), caption, page);
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(address);
        // The address is copied into the lambda because the tuple it comes from is destroyed when
        // this function returns.
        connect(link, &QLabel::linkActivated, this, [this, address = address] { m_open(address); });
        v->addWidget(link);
    }
    v->addStretch(1);
    // The version label sits under the stretch, so it stays at the bottom of the page whatever the
    // page's height.
    auto *inside = new QLabel(QStringLiteral("Inside version:") + QLatin1Char(' ') + id.DisplayVersion);
    inside->setObjectName(QStringLiteral("lblInsideVersion"));
    QPalette grey = inside->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    inside->setPalette(grey);
    v->addWidget(inside);
    return page;
}

QWidget *AboutDialog::buildCreditsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Credits"));
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Credits:")));
    // CR LF pairs become plain line feeds before the text enters the box, so Windows line ends
    // show as single breaks.
    auto *box = new QPlainTextEdit(CreditsText(creditsFile(), appIdentity().WebSite).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box->setObjectName(QStringLiteral("txtCredits"));
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont small = box->font();
    // The credits are shown at 85% of the box's default size, so 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    box->setFont(small);
    v->addWidget(box, 1);
    return page;
}
