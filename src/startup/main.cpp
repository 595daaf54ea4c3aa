#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "startup/ui/PlayCommand.h"
#include "startup/ui/Startup.h"
#include "startup/CdCommand.h"
#include "startup/ConvertCommand.h"
#include "startup/RecordingCommands.h"
#include "startup/SplitJoinCommands.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {
int runInstallCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sets up the settings store and the application home."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("install"), QStringLiteral("Set up and exit.")});
    parser.addOption({QStringLiteral("prefix"), QStringLiteral("Install prefix for the desktop entry and icon."),
                      QStringLiteral("dir")});
    parser.process(app);
    const InstallReport report = runInstall(parser.value(QStringLiteral("prefix")));
    for (const QString &path : report.created)
        std::printf("created %s\n", qPrintable(path));
    for (const QString &path : report.errors)
        std::fprintf(stderr, "tarvelo: cannot write %s\n", qPrintable(path));
    std::printf("settings: %s\nhome: %s\n", qPrintable(AppPaths::settingsFile()), qPrintable(AppPaths::home()));
    return report.ok ? 0 : 1;
}

// Qt's own display and session arguments, which the application object takes for itself.
bool isQtArgument(const char *argument, bool &takesValue)
{
    static const std::set<std::string> flags{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    static const std::set<std::string> valued{"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                              "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-display",
                                              "-geometry", "-session", "-name", "-title", "-style", "-stylesheet",
                                              "-qmljsdebugger"};
    std::string word(argument);
    if (word.rfind("--", 0) == 0)
        word.erase(0, 1);
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    takesValue = valued.count(key) && equals == std::string::npos;
    return flags.count(key) || valued.count(key);
}

// The first argument that neither starts the desktop ("-st") nor belongs to Qt, or
// nullptr when there is none.
const char *unknownDesktopArgument(int argc, char **argv)
{
    bool hidden = false;
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        if (strcasecmp(argv[i], "-st") == 0 && !hidden)
            hidden = true;
        else if (!isQtArgument(argv[i], takesValue) || (takesValue && ++i >= argc))
            return argv[i < argc ? i : argc - 1];
    }
    return nullptr;
}

// The commands of the program, as --help shows them and a wrong command is told.
QString usageText()
{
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
        "  tarvelo capture ...  capture a camera into an AVI file (tarvelo capture --help)"));
    parser.addHelpOption();
    parser.addVersionOption();
    QString help = parser.helpText();
    // The parser names the program by its path alone.
    const QString program = QCoreApplication::arguments().constFirst();
    help.replace(help.indexOf(program), program.size(), QStringLiteral("tarvelo"));
    return help;
}
}

int main(int argc, char **argv)
{
    // The libraries' own chatter (encoder statistics, muxer notes) is not for users;
    // real failures reach them as the engine's error texts.
    if (qEnvironmentVariableIsEmpty("TARVELO_FFMPEG_LOG"))
        av_log_set_level(AV_LOG_ERROR);
    const auto is = [&](const char *word) { return argc > 1 && std::strcmp(argv[1], word) == 0; };
    if (is("convert"))
        return runConvertCommand(argc, argv);
    if (is("split"))
        return runSplitCommand(argc, argv);
    if (is("join"))
        return runJoinCommand(argc, argv);
    if (is("play"))
        return runPlayCommand(argc, argv);
    if (is("cd"))
        return runCdCommand(argc, argv);
    if (is("record"))
        return runRecordCommand(argc, argv);
    if (is("capture"))
        return runCaptureCommand(argc, argv);
    if (is("--install"))
        return runInstallCommand(argc, argv);
    if (is("--help") || is("-h") || is("--help-all")) {
        QCoreApplication app(argc, argv);
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }
    if (is("--version") || is("-v")) {
        QCoreApplication app(argc, argv);
        std::printf("tarvelo %s\n", qPrintable(appIdentity().DisplayVersion));
        return 0;
    }
    // A mistyped command must not open the main window in its place.
    if (const char *unknown = unknownDesktopArgument(argc, argv)) {
        QCoreApplication app(argc, argv);
        std::fprintf(stderr, "tarvelo: unknown command or option: %s\n\n%s", unknown, qPrintable(usageText()));
        return 2;
    }
    return runDesktop(argc, argv);
}
