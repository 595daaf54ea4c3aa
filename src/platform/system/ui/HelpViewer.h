#pragma once
#include "platform/system/Shell.h"
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QUrl;

// The help window: the installed HTML help pages, with back and forward, links between
// pages and a search in the page shown. Links that leave the help open on the desktop.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(DesktopOpener open = {}, QWidget *parent = nullptr);

    // Shows a page by its name; an empty name shows the contents.
    void showPage(const QString &page);
    // Selects the next match of the text after the cursor, from the top once the end is
    // reached; false when the page holds none.
    bool findInPage(const QString &text, bool backward = false);

    QTextBrowser *browser() const { return m_browser; }

private:
    void linkClicked(const QUrl &url);

    DesktopOpener m_open;
    QTextBrowser *m_browser;
    QLineEdit *m_find;
};

// Opens the help window of owner's top-level window at a page, reusing the one already
// open there.
HelpViewer *ShowHelp(QWidget *owner, const QString &page = QString());

// F1 in any window of the application opens the help at the page about that window (the
// contents where it has none of its own). Installed once on the application object.
class WindowHelp : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
