#pragma once
#include <QString>

struct AppOptions;
class QPushButton;
class QWidget;

// The coloured title band both capture windows open with: title and subtitle in the
// application's colours.
QWidget *MakeTitleBand(const QString &title, const QString &subtitle, const AppOptions &options, QWidget *parent);
// A push button with its control name, bold when asked.
QPushButton *MakeButton(const QString &objectName, const QString &text, QWidget *parent, bool bold = false);
// The save dialog for a recording: the path chosen and confirmed, or an empty text.
QString ChooseRecordingFile(QWidget *owner, const QString &title, const QString &description, const QString &extension);
// Opens one of the help pages the application ships.
void OpenHelpPage(const QString &page);
