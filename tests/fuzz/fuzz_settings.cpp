// The settings reader: a damaged settings file gives the defaults of what it cannot hold,
// and a value written through the store reads back as written.
#include "FuzzDriver.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "settings/SettingsStore.h"
#include <QFile>

int main(int argc, char **argv)
{
    TestEnv env;
    FuzzHarness h;
    h.name = "fuzz_settings";
    h.seeds = [] {
        return QList<QByteArray>{
            "[General]\nMainScen=A General\nchkDisplayPlayer=1\npicColor=16711680\ntxtToPath=/tmp/lists/\n"
            "l_Width=12000\nl_Height=9000\nVideoPlayerMode=1\n[Events]\nchkPlaySound=1\ntxtPlayAtEnd=/x/notify.wav\n"
            "txtAppNotice=\"notify-send \\\"done\\\"\"\n[IDv%20Tags]\ntxtIDvTitle=a, b\ntxtIDvAuthor=@ByteArray(xyz)\n",
            "[General]\r\n[Events]\r\n[IDv%20Tags]\r\n", QByteArray()};
    };
    h.tokens << "[General]" << "[Events]" << "[IDv%20Tags]" << "[IDv Tags]" << "\n" << "=" << "\"" << "\\"
             << "@ByteArray(" << "@Variant(" << "@Invalid()" << "%20" << "%U" << ";" << "," << "chkDisplayPlayer"
             << "picColor" << "txtToPath" << "l_Width" << "VideoPlayerMode" << "txtIDvTitle" << "99999999999999999999";
    h.run = [&](const QByteArray &input) {
        QFile f(env.settingsFile());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(input);
        f.close();
        AppOptions options;
        loadOptions(options);
        SettingsStore store;
        store.Subkey = QStringLiteral("IDv Tags");
        // A short value taken from the input, as a user might type it into a box.
        const QString value = QString::fromUtf8(input.left(24)).remove(QChar(0));
        if (store.SetRegistryValue(QStringLiteral("txtIDvComment"), value))
            fuzzCheck(store.GetRegistryValue(QStringLiteral("txtIDvComment")).toString() == value,
                      "a stored value reads back changed");
    };
    return runFuzzHarness(argc, argv, h);
}
