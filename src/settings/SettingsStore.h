#pragma once
#include <QString>
#include <QVariant>

// The settings store: an INI file standing for the root "SOFTWARE\Quillbrook\Tarvelo",
// with the groups General, Events and IDv Tags. Every value is a string.
class SettingsStore {
public:
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
    enum DType { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

    quint32 hkey = HKEY_LOCAL_MACHINE;
    QString KeyRoot = applicationRoot();
    QString Subkey;

    static QString applicationRoot(); // "SOFTWARE\Quillbrook\Tarvelo"

    QVariant GetRegistryValue(const QString &valueName, const QVariant &defaultValue = QVariant()) const;
    // Never creates a key: a missing group gives false.
    bool SetRegistryValue(const QString &valueName, const QVariant &value, int dType = REG_SZ);
    bool KeyExists() const;
};
