/*
 * Supplies the pieces shared by the camera and recorder windows: the coloured title band, plain
 * and bold push buttons, the save dialog for a recording, and the CaptureWindow base.
 * CaptureWindow is a dialog that deletes itself on close. Every way of closing it, whether Exit,
 * Add, Escape or the title bar, passes through closeEvent, which calls the subclass's unload only
 * once. Subclasses call makeRoot first and makeButtonRow later, because the button row is added to
 * the root layout that makeRoot returns.
 */
#include "capture/ui/CaptureWindowParts.h"
#include "app/AppOptions.h"
#include "capture/CaptureFiles.h"
#include "platform/system/ui/HelpViewer.h"
#include "support/ui/Dialogs.h"
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *MakeTitleBand(const QString &title, const QString &subtitle, const AppOptions &options, QWidget *parent)
{
    auto *band = new QWidget(parent);
    band->setObjectName(QStringLiteral("picTitle"));
    SetBackground(band, colorFromNumber(options.AppColor));
    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    auto *lblTitle = new QLabel(title, band);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setBold(true);
    // The title is 1.4 times the label's default size, so 9 points becomes 12.6.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    lblTitle->setFont(font);
    auto *lblSubTitle = new QLabel(subtitle, band);
    lblSubTitle->setObjectName(QStringLiteral("lblSubTitle"));
    // Both labels get the application's font colour through their palettes.
    for (QLabel *label : {lblTitle, lblSubTitle}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colorFromNumber(options.AppFontColor));
        label->setPalette(palette);
        layout->addWidget(label);
    }
    return band;
}

QPushButton *MakeButton(const QString &objectName, const QString &text, QWidget *parent, bool bold)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Inside a QDialog a focused button otherwise becomes the default one, and Enter in a text box
    // would press it.
    button->setAutoDefault(false);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    return button;
}

QString ChooseRecordingFile(QWidget *owner, const QString &title, const QString &description, const QString &extension)
{
    FileDialogSettings settings;
    settings.Title = title;
    // One filter entry is made from the description and the extension, such as *.avi. The default
    // extension is added to names typed without one.
    settings.Filter = {{description, QStringLiteral("*.") + extension}};
    settings.DefaultExtension = extension;
    const FileDialogResult result = ShowSaveFileDialog(owner, settings, QString());
    if (result.Cancelled)
        return {};
    // value(0) gives an empty path when no file came back. The path is returned only if
    // ConfirmChosenFile accepts it.
    const QString path = result.Files.value(0);
    return ConfirmChosenFile(path) ? path : QString();
}


CaptureWindow::CaptureWindow(const QString &objectName, const QString &caption, QWidget *owner) : QDialog(owner)
{
    setObjectName(objectName);
    // Closing deletes the window and, through parenting, its device, so the show functions build a
    // fresh window next time.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    ApplyBackColor(this);
}

QVBoxLayout *CaptureWindow::makeRoot(const QString &title, const QString &subtitle, const AppOptions &options)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(MakeTitleBand(title, subtitle, options, this));
    return root;
}

QHBoxLayout *CaptureWindow::makeButtonRow(const QString &helpPage, std::function<bool()> add)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 4);
    QPushButton *cmdHelp = MakeButton(QStringLiteral("cmdHelp"), QStringLiteral("Help"), this);
    QPushButton *cmdAdd = MakeButton(QStringLiteral("cmdAdd"), QStringLiteral("Add"), this, true);
    QPushButton *cmdExit = MakeButton(QStringLiteral("cmdExit"), QStringLiteral("Exit"), this);
    row->addWidget(cmdHelp);
    row->addStretch();
    row->addWidget(cmdAdd);
    row->addWidget(cmdExit);
    connect(cmdHelp, &QPushButton::clicked, this, [this, helpPage] { ShowHelp(this, helpPage); });
    // The window closes only when add reports success, so a failed add leaves it open for another
    // try.
    connect(cmdAdd, &QPushButton::clicked, this, [this, add = std::move(add)] {
        if (add())
            close();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    return row;
}

// QDialog's own reject only hides the dialog. Routing Escape through close sends a closeEvent, so
// unload runs and the window is deleted.
void CaptureWindow::reject() { close(); }

void CaptureWindow::closeEvent(QCloseEvent *event)
{
    // The flag keeps unload to a single run if close events repeat.
    if (!m_unloaded) {
        m_unloaded = true;
        unload();
    }
    event->accept();
}
