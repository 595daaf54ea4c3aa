#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// One effect as the editor holds it: the page, the choice of its option buttons and the
// texts of its boxes by the boxes' names. The editor's window shows it; this turns it
// into an effect text and back.
struct EffectForm {
    QString page;           // "Rotates", "SubTitle", ... ; empty when no page fits
    int choice = 0;         // Rotates: left, right, 180; Flip: horizontal, vertical; Fade: in, out
    QMap<QString, QString> boxes;
    bool audioDubEx = false;
};

// The page keys in the order of the effects menu.
QStringList EffectPages();
// The page's name, description and icon.
QString EffectPageName(const QString &page);
QString EffectPageDescription(const QString &page);
int EffectPageIcon(const QString &page);

// A page with its defaults.
EffectForm DefaultEffectForm(const QString &page);

// The effect text OK writes for the form.
QString BuildEffectText(const EffectForm &form);

// Reads an effect text into its page (SetFunction); the form's page is empty for a text
// whose function no page knows. audioDubEx: the window's AudioDubEx flag.
EffectForm ReadEffectText(const QString &text, bool audioDubEx);

// Why OK must not close on this form; empty when it may.
QString EffectFormProblem(const EffectForm &form);
