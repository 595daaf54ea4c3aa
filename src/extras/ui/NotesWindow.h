#pragma once
#include <QWidget>

class QPlainTextEdit;

// The notes window: free text kept in the "Notes" file between runs. The text is loaded
// when the window opens and written when it closes.
class NotesWindow : public QWidget {
    Q_OBJECT
public:
    // path: the notes file.
    explicit NotesWindow(const QString &path, QWidget *parent = nullptr);

    QPlainTextEdit *textBox() const { return m_text; }
    // False when an existing file could not be read; its text is then never overwritten.
    bool loaded() const { return m_loaded; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_path;
    QPlainTextEdit *m_text;
    bool m_loaded = false;
};
