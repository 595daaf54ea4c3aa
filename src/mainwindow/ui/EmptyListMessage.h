#pragma once
#include <QFrame>

class QLabel;

// "Empty list." (picEmptyMsg) floating over an empty grid, with its hint; files dropped
// on it are added like files dropped on the grid.
class EmptyListMessage : public QFrame {
    Q_OBJECT
public:
    explicit EmptyListMessage(QWidget *parent = nullptr);
    void setHint(const QString &text);
    QString hint() const;

signals:
    void filesDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QLabel *m_lblEmptylist;
    QLabel *m_lblAddorDrag;
};
