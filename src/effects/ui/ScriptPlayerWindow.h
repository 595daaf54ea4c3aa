#pragma once
#include "effects/ScriptPictures.h"
#include <QWidget>
#include <memory>

class QLabel;
class QTimer;

// A separate window that plays the pictures of a file or script at their rate, through
// the engine's reading, so a script shows its effects. Pictures only; Escape closes it.
class ScriptPlayerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScriptPlayerWindow(QWidget *parent = nullptr);
    // False with the reason in the window's label when the file cannot be played.
    bool play(const QString &path);
    int picturesShown() const { return m_shown; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showNext();

    std::unique_ptr<ScriptPictures> m_pictures;
    QLabel *m_picture, *m_status;
    QTimer *m_timer;
    int m_shown = 0;
};

// Opens a player window owned by owner on a file or script.
ScriptPlayerWindow *ShowPlayerWindow(const QString &path, QWidget *owner);
