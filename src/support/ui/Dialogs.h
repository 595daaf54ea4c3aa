#pragma once
#include <QColor>
#include <QRect>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;

// The shape the open and save dialogs return.
struct FileDialogResult {
    int Count = 0;
    QStringList Files; // open: names without folder; save: one full path
    QString Folder;
    bool Cancelled = true;
};

// What one open or save dialog shows. Both start in the folder of the file last opened,
// which the settings keep.
struct FileDialogSettings {
    QList<QPair<QString, QString>> Filter; // (description, pattern)
    QString Title;
    QString DefaultExtension;
};

FileDialogResult ShowOpenFileDialog(QWidget *owner, const FileDialogSettings &settings, bool centreOverOwner = true);
FileDialogResult ShowSaveFileDialog(QWidget *owner, const FileDialogSettings &settings, const QString &initialName,
                                    bool centreOverOwner = true);
QString BrowseForFolder(const QString &title, const QString &initialFolder, QWidget *owner);
// Colour with red in the lowest byte, or -1 when cancelled.
int ShowColorDialog(QWidget *owner, bool centreOverOwner = false);

void SetTopMost(QWidget *window, bool on);
// A label that shows its text as a link and answers clicks and the keyboard.
QLabel *MakeLinkLabel(const QString &objectName, const QString &text, QWidget *parent);
void SetComboDropDownHeight(QComboBox *combo, int rows);
void SetWindowIcon(QWidget *window, const QString &iconName, bool alsoOwner = false);
void GradientFillRect(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end,
                      Qt::Orientation direction);

// Fills a widget's background with a colour.
void SetBackground(QWidget *widget, const QColor &colour);
// Gives a window the application's back colour, when the identity names one.
void ApplyBackColor(QWidget *window);

// A colour number (red in the lowest byte) as a QColor and back.
QColor colorFromNumber(int value);
int numberFromColor(const QColor &color);

// Number boxes accept digits and "-" only (and "." where decimals are wanted) and show
// "Numbers only." otherwise.
void NumbersOnlyKeyFilter(QLineEdit *box, bool decimals = false);

// Fills a folder combo box from the path history and selects its first entry.
void LoadPathHistory(QComboBox *combo);
void SavePathHistory(QComboBox *combo);
