// "tarvelo-desktop": the windows of the program. "tarvelo" becomes this program for a
// desktop start and for "play", with the words it was given, once it has found them good.
#include "startup/ProgramStart.h"
#include "startup/ui/PlayCommand.h"
#include "startup/ui/Startup.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    quietMediaLibraries();
    if (argc > 1 && std::strcmp(argv[1], "play") == 0)
        return withOutputWritten(runPlayCommand(argc, argv));
    QStringList files;
    if (const char *unknown = readDesktopWords(argc, argv, files)) {
        std::fprintf(stderr, "tarvelo: unknown command or option, or no such file: %s\n", unknown);
        return 2;
    }
    return withOutputWritten(runDesktop(argc, argv, files));
}
