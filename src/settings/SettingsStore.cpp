#include "settings/SettingsStore.h"
#include "settings/AppPaths.h"
#include <QFile>
#include <QSettings>

namespace {
const QString kGeneral = QStringLiteral("General");

// The INI file's [General] section holds QSettings' top-level keys, so the General
// subkey maps to the top level and every other subkey to a group of its own name.
QString groupOf(const QString &subkey)
{
    return subkey == kGeneral ? QString() : subkey;
}

// QSettings forgets a group with no values, so the section header in the file decides.
bool fileHasSection(const QString &file, const QString &subkey)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = '[' + subkey.toUtf8() + ']';
    const QByteArray escaped = '[' + QByteArray(subkey.toUtf8()).replace(' ', "%20") + ']';
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line == header || line == escaped)
            return true;
    }
    return false;
}
}

QString SettingsStore::applicationRoot()
{
    return QStringLiteral("SOFTWARE\\Quillbrook\\Tarvelo");
}

bool SettingsStore::KeyExists() const
{
    if (hkey != HKEY_LOCAL_MACHINE || KeyRoot != applicationRoot() || Subkey.isEmpty())
        return false;
    const QString file = AppPaths::settingsFile();
    if (!QFile::exists(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    // A damaged file may still yield stray keys; only a real section header counts.
    return fileHasSection(file, Subkey);
}

QVariant SettingsStore::GetRegistryValue(const QString &valueName, const QVariant &defaultValue) const
{
    if (!KeyExists())
        return defaultValue;
    QSettings settings(AppPaths::settingsFile(), QSettings::IniFormat);
    const QString group = groupOf(Subkey);
    if (!group.isEmpty())
        settings.beginGroup(group);
    const QVariant value = settings.value(valueName);
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::QByteArray)
        return value;
    if (value.typeId() == QMetaType::QStringList) // an INI value holding commas
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool SettingsStore::SetRegistryValue(const QString &valueName, const QVariant &value, int dType)
{
    if (!KeyExists())
        return false;
    QSettings settings(AppPaths::settingsFile(), QSettings::IniFormat);
    if (!settings.isWritable())
        return false;
    const QString group = groupOf(Subkey);
    if (!group.isEmpty())
        settings.beginGroup(group);
    switch (dType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: settings.setValue(valueName, value.toString()); break;
    case REG_BINARY: settings.setValue(valueName, value.toByteArray()); break;
    case REG_DWORD: settings.setValue(valueName, QString::number(value.toInt())); break;
    default: return true;
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}
