#include "capture/ui/CaptureWindowParts.h"
#include "app/AppOptions.h"
#include "capture/CaptureFiles.h"
#include "platform/system/Shell.h"
#include "settings/AppPaths.h"
#include "support/ui/Dialogs.h"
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
    font.setPointSizeF(font.pointSizeF() * 1.4);
    lblTitle->setFont(font);
    auto *lblSubTitle = new QLabel(subtitle, band);
    lblSubTitle->setObjectName(QStringLiteral("lblSubTitle"));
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
    FileDialogSettings &settings = fileDialogSettings();
    settings.Title = title;
    settings.Filter = {{description, QStringLiteral("*.") + extension}};
    settings.DefaultExtension = extension;
    const FileDialogResult result = ShowSaveFileDialog(owner, QString());
    if (result.Cancelled)
        return {};
    const QString path = result.Files.value(0);
    return ConfirmChosenFile(path) ? path : QString();
}

void OpenHelpPage(const QString &page) { OpenWithShell(AppPaths::home() + QStringLiteral("help/") + page); }
