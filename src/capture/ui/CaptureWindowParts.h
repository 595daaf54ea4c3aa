#pragma once
#include <QDialog>
#include <QString>
#include <functional>

struct AppOptions;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the camera and recorder windows share: not modal, deleted when closed, the
// coloured title band, the Help / Add / Exit row, and one unload however they close
// (Exit, Add, Escape, the title bar).
class CaptureWindow : public QDialog {
    Q_OBJECT
public:
    CaptureWindow(const QString &objectName, const QString &caption, QWidget *owner);

protected:
    // The window's layout, opened by the title band.
    QVBoxLayout *makeRoot(const QString &title, const QString &subtitle, const AppOptions &options);
    // cmdHelp, cmdAdd (bold) and cmdExit; add returns true when the file went to the list.
    QHBoxLayout *makeButtonRow(const QString &helpPage, std::function<bool()> add);
    // Runs once, when the window closes.
    virtual void unload() = 0;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool m_unloaded = false;
};

// The coloured title band both capture windows open with: title and subtitle in the
// application's colours.
QWidget *MakeTitleBand(const QString &title, const QString &subtitle, const AppOptions &options, QWidget *parent);
// A push button with its control name, bold when asked.
QPushButton *MakeButton(const QString &objectName, const QString &text, QWidget *parent, bool bold = false);
// The save dialog for a recording: the path chosen and confirmed, or an empty text.
QString ChooseRecordingFile(QWidget *owner, const QString &title, const QString &description, const QString &extension);
