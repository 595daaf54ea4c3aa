/*
 * Shows the "Empty list." panel with a changeable hint line and turns local files dropped on it
 * into a filesDropped signal. Drag enter and drop both run the grid's localFiles filter, so the
 * panel accepts only drags that carry at least one local file.
 */
#include "mainwindow/ui/EmptyListMessage.h"
#include "items/ui/ItemsGrid.h"
#include <QDragEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

EmptyListMessage::EmptyListMessage(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picEmptyMsg"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    m_lblEmptylist = new QLabel(QStringLiteral("Empty list."), this);
    m_lblEmptylist->setObjectName(QStringLiteral("lblEmptylist"));
    QFont big = m_lblEmptylist->font();
    // The title is 1.6 times the inherited size and bold; a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_lblEmptylist->setFont(big);
    m_lblAddorDrag = new QLabel(QStringLiteral("Add or Drag and Drop files to here."), this);
    m_lblAddorDrag->setObjectName(QStringLiteral("lblAddorDrag"));
    for (QLabel *l : {m_lblEmptylist, m_lblAddorDrag}) {
        l->setAlignment(Qt::AlignCenter);
        // The labels let drops through to the panel.
        l->setAcceptDrops(false);
        layout->addWidget(l);
    }
}

void EmptyListMessage::setHint(const QString &text) { m_lblAddorDrag->setText(text); }

QString EmptyListMessage::hint() const { return m_lblAddorDrag->text(); }

void EmptyListMessage::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag with no local files is left unaccepted, so no drop follows it.
    if (!ItemsGrid::localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void EmptyListMessage::dropEvent(QDropEvent *event)
{
    const QStringList files = ItemsGrid::localFiles(event->mimeData());
    // The list is checked again on drop, and an empty one is neither accepted nor emitted.
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(files);
}
