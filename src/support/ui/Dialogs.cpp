/*
 * Provides the desktop dialogs and small widget helpers that the windows share. The open and save
 * dialogs start in the folder of the last opened file, read from the INI settings through
 * startFolder, and the open dialog writes that path back. Both dialogs centre themselves before
 * running modally and fill a FileDialogResult that stays Cancelled with no files unless the user
 * accepts. The colour dialog, colorFromNumber and numberFromColor share one packing, with red in
 * the lowest byte.
 */
#include "support/ui/Dialogs.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QToolTip>

namespace {
// Each call opens the settings file afresh; the returned object writes what is set on it when it
// is destroyed.
QSettings userSettings()
{
    return QSettings(AppPaths::settingsFile(), QSettings::IniFormat);
}

// The folder the file dialogs start in: that of the file last opened, while it is there;
// the home folder otherwise.
QString startFolder()
{
    const QString last = userSettings().value(QStringLiteral("path/last_path")).toString();
    const QString folder = QFileInfo(last).absolutePath();
    // An empty stored value, or a folder that is no longer there, falls back to the home folder.
    return !last.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Builds Qt's filter string. Each pair becomes "description (patterns)" with semicolons turned
// into spaces, and the parts are joined by ";;"; for example ("wav", "*.wav;*.mp3") gives "wav
// (*.wav *.mp3)".
QString filterText(const QList<QPair<QString, QString>> &filter)
{
    QStringList parts;
    for (const auto &[description, pattern] : filter)
        parts << description + QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return parts.join(QStringLiteral(";;"));
}

void centre(QWidget *dialog, QWidget *owner, bool overOwner)
{
    dialog->adjustSize();
    QRect area;
    // With overOwner the owner's top-level frame is the area; otherwise it is the owner's screen,
    // or the primary screen when there is no owner. An invalid area leaves the position to Qt.
    if (overOwner && owner)
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = (owner ? owner->screen() : QGuiApplication::primaryScreen()))
        area = screen->geometry();
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

class NumbersOnly final : public QObject {
public:
    NumbersOnly(QObject *parent, bool decimals) : QObject(parent), m_decimals(decimals) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only typed characters are judged; navigation and editing keys pass.
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
            return false;
        const QChar c = text.at(0);
        // Only the single typed character is judged, not the text it would make, so "-" and "."
        // pass at any position.
        if (c.isDigit() || c == QLatin1Char('-') || (m_decimals && c == QLatin1Char('.')))
            return false;
        auto *box = static_cast<QWidget *>(watched);
        QToolTip::showText(box->mapToGlobal(QPoint(box->width() / 2, box->height())),
                           QStringLiteral("Numbers only."), box);
        // Returning true swallows the key, so it never reaches the line edit.
        return true;
    }

private:
    bool m_decimals;
};
}


FileDialogResult ShowOpenFileDialog(QWidget *owner, const FileDialogSettings &s, bool centreOverOwner)
{
    QFileDialog dialog(owner, s.Title, startFolder(), filterText(s.Filter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    centre(&dialog, owner, centreOverOwner);
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    const QStringList chosen = dialog.selectedFiles();
    // The next dialog starts where this one ended, whether one file was chosen or several.
    userSettings().setValue(QStringLiteral("path/last_path"), chosen.first());
    if (chosen.size() == 1) {
        QString folder = FolderOfPath(chosen.first());
        folder.chop(1); // the separator that ends it; a file in "/" gives ""
        result.Folder = folder;
        result.Files = {FileNameOfPath(chosen.first())};
    } else {
        // Several files share one folder. Its separator is chopped only when more than "/"
        // remains, so a root folder stays "/" here. At most the first 1000 names are kept, and
        // Count follows that cap.
        result.Folder = FolderOfPath(chosen.first());
        if (result.Folder.size() > 1)
            result.Folder.chop(1);
        for (const QString &path : chosen.mid(0, 1000))
            result.Files << FileNameOfPath(path);
    }
    result.Count = int(result.Files.size());
    result.Cancelled = false;
    return result;
}

FileDialogResult ShowSaveFileDialog(QWidget *owner, const FileDialogSettings &s, const QString &initialName,
                                    bool centreOverOwner)
{
    QString start = initialName;
    // A name without "/" is placed in the start folder; a path that has one is used as given.
    if (!initialName.contains(QLatin1Char('/')))
        start = WithSlash(startFolder()) + initialName;
    QFileDialog dialog(owner, s.Title, start, filterText(s.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(s.DefaultExtension);
    centre(&dialog, owner, centreOverOwner);
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    const QString path = dialog.selectedFiles().first();
    result.Folder = FolderOfPath(path);
    // Files holds the full path: the folder, which ends in its separator, followed by the name.
    result.Files = {result.Folder + FileNameOfPath(path)};
    result.Count = 1;
    result.Cancelled = false;
    return result;
}

QString BrowseForFolder(const QString &title, const QString &initialFolder, QWidget *owner)
{
    return QFileDialog::getExistingDirectory(owner, title, initialFolder);
}

int ShowColorDialog(QWidget *owner, bool centreOverOwner)
{
    // The sixteen custom colour slots are filled once per process: the first eight from the table
    // and the rest with grey 160,160,160.
    static bool customFilled = false;
    if (!customFilled) {
        static const int custom[8][3] = {{139, 155, 184}, {188, 213, 254}, {115, 172, 183}, {200, 249, 198},
                                         {189, 194, 253}, {200, 249, 255}, {108, 213, 210}, {236, 164, 236}};
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, i < 8 ? QColor(custom[i][0], custom[i][1], custom[i][2])
                                                  : QColor(160, 160, 160));
        customFilled = true;
    }
    QColorDialog dialog(Qt::white, owner);
    centre(&dialog, owner, centreOverOwner);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The packed number has a zero top byte, so it is never negative and cannot collide with the
    // -1 returned on cancel.
    return numberFromColor(dialog.selectedColor());
}

QLabel *MakeLinkLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    // The text is HTML-escaped before it goes into the anchor, so characters such as "<" or "&"
    // show as typed; the "#" href only makes the text a link.
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

void SetTopMost(QWidget *window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Qt hides a visible window when its flags change, so it is shown again;
    // WA_ShowWithoutActivating keeps that show from taking the focus.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window->show();
}

void SetComboDropDownHeight(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
}

void SetWindowIcon(QWidget *window, const QString &iconName, bool alsoOwner)
{
    // The named icons of the application map onto the desktop's icon theme.
    static const QHash<QString, QStringList> names{
        {QStringLiteral("AAA"), {QStringLiteral("tarvelo"), QStringLiteral("video-x-generic")}},
        {QStringLiteral("replace2"), {QStringLiteral("view-refresh"), QStringLiteral("media-playlist-repeat")}},
        {QStringLiteral("gears"), {QStringLiteral("preferences-system"), QStringLiteral("emblem-system")}},
    };
    QIcon icon;
    // A known name tries its theme names in order and keeps the first one found; any other name is
    // tried as a theme name itself. When none is found, the window gets a null icon.
    for (const QString &name : names.value(iconName, {iconName})) {
        icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            break;
    }
    window->setWindowIcon(icon);
    if (alsoOwner && window->parentWidget())
        window->parentWidget()->window()->setWindowIcon(icon);
}

void GradientFillRect(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end,
                      Qt::Orientation direction)
{
    // When either colour is invalid, the rectangle is filled flat with end.
    if (!start.isValid() || !end.isValid()) {
        painter.fillRect(rect, end);
        return;
    }
    QLinearGradient gradient(rect.topLeft(), direction == Qt::Horizontal ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    painter.fillRect(rect, gradient);
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without autoFillBackground, the palette's Window colour is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

void ApplyBackColor(QWidget *window)
{
    const QString back = appIdentity().BackColor;
    if (!back.isEmpty())
        SetBackground(window, colorFromNumber(back.toInt()));
}

QColor colorFromNumber(int value)
{
    // For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12; bits above the third byte
    // are ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int numberFromColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void NumbersOnlyKeyFilter(QLineEdit *box, bool decimals)
{
    // The filter is parented to the box, so it is deleted together with the box.
    box->installEventFilter(new NumbersOnly(box, decimals));
}

void LoadPathHistory(QComboBox *combo)
{
    combo->clear();
    combo->addItems(LoadPathHistory());
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void SavePathHistory(QComboBox *combo)
{
    SavePathHistory(combo->currentText());
}
