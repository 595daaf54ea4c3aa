#pragma once
#include "effects/EffectForm.h"
#include <QDialog>
#include <QMap>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// The effects editor: one page per effect kind, chosen by the caller. OK hands the
// effect text to the caller through effectConfirmed and closes.
class EffectEditor : public QDialog {
    Q_OBJECT
public:
    explicit EffectEditor(QWidget *parent = nullptr);

    // Adding mode: the page with that key, at its defaults.
    void showPage(const QString &key);
    // Editing mode: the page of the text, filled from it. False when no page fits.
    bool SetFunction(const QString &text, bool audioDubEx);

    bool m_editing = false;
    // The effect as the controls hold it.
    EffectForm form() const;

signals:
    void effectConfirmed(const QString &text, int icon, bool audioDubEx);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage(const QString &key);
    QLineEdit *box(QWidget *page, class QGridLayout *grid, int row, const QString &label, const char *name, int kind);
    void setForm(const EffectForm &form);
    void pickColour(QLineEdit *box);
    void browseWav();

    QListWidget *m_pageList;
    QStackedWidget *m_pages;
    QMap<QString, QLineEdit *> m_boxes;
    QMap<QString, QButtonGroup *> m_choices;
    QCheckBox *m_chkAudioDubEx = nullptr;
    QString m_page;
};
