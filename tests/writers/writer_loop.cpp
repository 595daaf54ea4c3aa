// Writes one kind of file over and over with two alternating contents until it is killed;
// the test that kills it checks the file is whole. Prints "ready" once the first content
// is in place. Uses the home and settings named by TARVELO_HOME and XDG_CONFIG_HOME.
#include "WriterContents.h"
#include "items/ItemsList.h"
#include "settings/SettingsStore.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const char *kind = argv[1];
    const QString target = QString::fromLocal8Bit(argv[2]); // the list file or the source path
    for (int generation = 0;; ++generation) {
        bool ok = false;
        if (!std::strcmp(kind, "list")) {
            ItemsList list;
            list.model()->setRows(WriterContents::listRows(generation, target));
            list.setListPath(target + QStringLiteral(".flst"));
            ok = list.SaveGridToFile();
        } else if (!std::strcmp(kind, "scenario")) {
            ok = WriteScenarioFile(WriterContents::scenario(generation), QStringLiteral("Killed"));
        } else if (!std::strcmp(kind, "settings")) {
            SettingsStore store;
            store.Subkey = QStringLiteral("IDv Tags");
            ok = store.SetRegistryValue(QStringLiteral("txtIDvComment"), WriterContents::settingValue(generation));
        }
        if (!ok)
            return 1;
        if (generation == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
