#include "extras/ui/NotesWindow.h"
#include "extras/NotesFile.h"
#include "support/ui/Dialogs.h"
#include <QCloseEvent>
#include <QPlainTextEdit>

namespace {
constexpr int kTwips = 15;
}

NotesWindow::NotesWindow(const QString &path, QWidget *parent) : QWidget(parent, Qt::Window), m_path(path)
{
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Notes"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetWindowIcon(this, QStringLiteral("AAA"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtNotes"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->move(0, 0);
    const NotesLoad load = LoadNotes(m_path);
    m_loaded = load.ok;
    if (m_loaded) {
        m_text->setPlainText(load.text);
    } else {
        // Saying nothing here would let the user type into a box whose text cannot be kept.
        m_text->setReadOnly(true);
        m_text->setPlaceholderText(QStringLiteral("The notes file ") + m_path + QStringLiteral(" cannot be read."));
    }
    resize(480, 360);
}

void NotesWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The measures count from the window's outer frame, title bar and borders included;
    // on a desktop that draws no frame the box still stays inside the window.
    const QSize outer = frameGeometry().size();
    m_text->resize(std::clamp(outer.width() - 100 / kTwips, 0, width()),
                   std::clamp(outer.height() - 500 / kTwips, 0, height()));
}

void NotesWindow::closeEvent(QCloseEvent *event)
{
    if (m_loaded)
        SaveNotes(m_text->toPlainText(), m_path);
    event->accept();
}
