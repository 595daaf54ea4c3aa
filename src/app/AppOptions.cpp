#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"

namespace {
// A flag box holds a 16-bit number; a text that does not convert leaves the box, and so
// the field, as it was.
void readFlag(const SettingsStore &store, const char *name, bool &field)
{
    const QString text = store.GetRegistryValue(QLatin1String(name)).toString();
    if (text.isEmpty()) {
        field = false;
        return;
    }
    bool ok = false;
    const short value = text.toShort(&ok);
    if (ok)
        field = value != 0;
}

void readNumber(const SettingsStore &store, const char *name, int &field)
{
    const QString text = store.GetRegistryValue(QLatin1String(name)).toString();
    if (text.isEmpty()) {
        field = 0;
        return;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        field = value;
}

QString readText(const SettingsStore &store, const char *name)
{
    return store.GetRegistryValue(QLatin1String(name)).toString();
}
}

void loadOptions(AppOptions &o)
{
    SettingsStore store;
    store.Subkey = QStringLiteral("General");
    readFlag(store, "chkCloseAddWindowAfterAddingFiles", o.CloseAddWindowAfterAddingFiles);
    readFlag(store, "chkDisplayPlayer", o.DisplayPlayer);
    readFlag(store, "chkDisplayGridHotTrack", o.DisplayGridHotTrack);
    readFlag(store, "chkDisplayTitle", o.DisplayTitle);
    readFlag(store, "chkDisplayGridLine", o.DisplayGridLine);
    readNumber(store, "picColor", o.AppColor);
    readNumber(store, "picTextColor", o.AppFontColor);
    o.VideoPlayerMode = readText(store, "VideoPlayerMode") == QLatin1String("1") ? 1 : 0;

    QString listDir = readText(store, "txtToPath");
    if (listDir.isEmpty()) {
        listDir = AppPaths::home() + QStringLiteral("Main/");
        if (!IsFolder(listDir))
            MakeFolderPath(listDir);
        SavePathHistory(listDir);
        LoadPathHistory();
    }
    o.ItemsListDir = listDir;
    readNumber(store, "l_Width", o.WindowWidth);
    readNumber(store, "l_Height", o.WindowHeight);
    readFlag(store, "chkDisplaySplash", o.DisplaySplash);
    readFlag(store, "chkOpenAddMenu", o.OpenAddMenu);

    store.Subkey = QStringLiteral("Events");
    readFlag(store, "chkOpenDestFolder", o.OpenDestFolder);
    readFlag(store, "chkTurnOffComputer", o.TurnOffComputer);
    readFlag(store, "chkPlaySound", o.PlaySound);
    QString sound = readText(store, "txtPlayAtEnd");
    if (FileNameOfPath(sound).isEmpty())
        sound = AppPaths::home() + QStringLiteral("sound/notify.wav");
    o.PlayAtEndFile = sound;
    readFlag(store, "chkNoticeApp", o.NoticeApp);
    o.AppNotice = readText(store, "txtAppNotice");
    readFlag(store, "chkDesktopNotice", o.DesktopNotice);

    store.Subkey = QStringLiteral("IDv Tags");
    o.TagTitle = readText(store, "txtIDvTitle");
    o.TagAuth = readText(store, "txtIDvAuthor");
    o.TagComment = readText(store, "txtIDvComment");
}

void SaveWidthHeight(int widthTwips, int heightTwips)
{
    SettingsStore store;
    store.Subkey = QStringLiteral("General");
    store.SetRegistryValue(QStringLiteral("l_Width"), QString::number(widthTwips));
    store.SetRegistryValue(QStringLiteral("l_Height"), QString::number(heightTwips));
}
