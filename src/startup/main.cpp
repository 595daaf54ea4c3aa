/*
 * Chooses what the process becomes from its first word: a named headless command, the installer,
 * help or version text, or the desktop program with the remaining words taken as files. Each
 * branch returns the process exit status, which main passes through withOutputWritten after
 * quietMediaLibraries has run first.
 */
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "startup/CdCommand.h"
#include "startup/ConvertCommand.h"
#include "startup/RecordingCommands.h"
#include "startup/SplitJoinCommands.h"
#include "startup/WatchCommand.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include "startup/CommandDriver.h"
#include "startup/ProgramStart.h"
#include <cstdio>
#include <cstring>

namespace {
// The install branch gives status 2 on a parse error and 0 after --help. Otherwise it runs the
// install and gives 1 when the report is not ok, printing created paths on stdout and unwritable
// ones on stderr.
int runInstallCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sets up the settings store and the application home."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("install"), QStringLiteral("Set up and exit.")});
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tarvelo --install: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(Command::namedHelp(parser, QStringLiteral("tarvelo --install"))), stdout);
        return 0;
    }
    const InstallReport report = runInstall();
    for (const QString &path : report.created)
        std::printf("created %s\n", qPrintable(path));
    for (const QString &path : report.errors)
        std::fprintf(stderr, "tarvelo: cannot write %s\n", qPrintable(path));
    // The paths are printed on every run, success or not, so the user sees where the settings and
    // the home are.
    std::printf("settings: %s\nhome: %s\n", qPrintable(AppPaths::settingsFile()), qPrintable(AppPaths::home()));
    return report.ok ? 0 : 1;
}

// The commands of the program, as --help shows them and a wrong command is told.
QString usageText()
{
    // A throwaway parser is used only to format the command list and the general options through
    // Command::namedHelp.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Batch video and audio converter.\n\n"
        "  tarvelo              start the application (\"-st\" starts hidden)\n"
        "  tarvelo --install    set up the settings store and the application home\n"
        "  tarvelo convert ...  convert a list headless (tarvelo convert --help)\n"
        "  tarvelo split ...    cut a file into pieces headless (tarvelo split --help)\n"
        "  tarvelo join ...     join a list or files into one file headless (tarvelo join --help)\n"
        "  tarvelo play FILE    play a file in a player window\n"
        "  tarvelo cd ...       write a list as an audio CD or a disc image (tarvelo cd --help)\n"
        "  tarvelo record ...   record a sound device into a wave file (tarvelo record --help)\n"
        "  tarvelo capture ...  capture a camera into an AVI file (tarvelo capture --help)\n"
        "  tarvelo watch ...    convert what comes into a folder until stopped (tarvelo watch --help)"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files or items lists to add to the list."),
                                 QStringLiteral("[file...]"));
    return Command::namedHelp(parser, QStringLiteral("tarvelo"));
}

int runCommand(int argc, char **argv)
{
    // Only argv[1] is compared, exactly and case-sensitively, so "tarvelo Convert" is handled as a
    // desktop word, not as the convert command.
    const auto is = [&](const char *word) { return argc > 1 && std::strcmp(argv[1], word) == 0; };
    if (is("convert"))
        return runConvertCommand(argc, argv);
    if (is("split"))
        return runSplitCommand(argc, argv);
    if (is("join"))
        return runJoinCommand(argc, argv);
    // play has no headless branch here; it is handed to the desktop program with the full argument
    // list.
    if (is("play"))
        return becomeDesktopProgram(argv);
    if (is("cd"))
        return runCdCommand(argc, argv);
    if (is("record"))
        return runRecordCommand(argc, argv);
    if (is("capture"))
        return runCaptureCommand(argc, argv);
    if (is("watch"))
        return runWatchCommand(argc, argv);
    if (is("--install"))
        return runInstallCommand(argc, argv);
    if (is("--help") || is("-h") || is("--help-all")) {
        // The application object is made before usageText, as it is for unknown words below;
        // --version prints without one.
        QCoreApplication app(argc, argv);
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }
    if (is("--version") || is("-v")) {
        std::printf("tarvelo %s\n", qPrintable(appIdentity().DisplayVersion));
        return 0;
    }
    QStringList files;
    // readDesktopWords fills files and returns the first word it cannot take, such as an unknown
    // option or a missing file. That word ends the process with status 2 and the usage text on
    // stderr.
    if (const char *unknown = readDesktopWords(argc, argv, files)) {
        QCoreApplication app(argc, argv);
        std::fprintf(stderr, "tarvelo: unknown command or option, or no such file: %s\n\n%s", unknown,
                     qPrintable(usageText()));
        return 2;
    }
    return becomeDesktopProgram(argv);
}
}

int main(int argc, char **argv)
{
    quietMediaLibraries();
    return withOutputWritten(runCommand(argc, argv));
}
