#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "startup/ui/PlayCommand.h"
#include "startup/ui/Startup.h"
#include "startup/CdCommand.h"
#include "startup/ConvertCommand.h"
#include "startup/RecordingCommands.h"
#include "startup/SplitJoinCommands.h"
#include "startup/WatchCommand.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include "startup/CommandDriver.h"
#include <cerrno>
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

// The words of a desktop start: "-st", Qt's own arguments and the files to add, "--"
// ending the options. Returns the first word that is none of these, or nullptr. A word
// that names no file is refused, so a mistyped command never opens the window in its place.
const char *readDesktopWords(int argc, char **argv, QStringList &files)
{
    bool hidden = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (options && strcasecmp(argv[i], "-st") == 0 && !hidden)
            hidden = true;
        else if (options && argv[i][0] == '-') {
            if (!isQtArgument(argv[i], takesValue) || (takesValue && ++i >= argc))
                return argv[i < argc ? i : argc - 1];
        } else if (QFileInfo(QFile::decodeName(argv[i])).isFile())
            files << QFileInfo(QFile::decodeName(argv[i])).absoluteFilePath();
        else
            return argv[i];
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
        "  tarvelo capture ...  capture a camera into an AVI file (tarvelo capture --help)\n"
        "  tarvelo watch ...    convert what comes into a folder until stopped (tarvelo watch --help)"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files or items lists to add to the list."),
                                 QStringLiteral("[file...]"));
    return Command::namedHelp(parser, QStringLiteral("tarvelo"));
}

// Lines written to stdout that were lost (a full disk, a closed pipe) make a command fail
// that would otherwise look done.
int withOutputWritten(int status)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return status;
    // An earlier line's failure leaves no reason behind, only the stream's error flag.
    std::fprintf(stderr, "tarvelo: cannot write to standard output: %s\n", std::strerror(!flushed && errno ? errno : EIO));
    return status == 0 ? 1 : status;
}

int runCommand(int argc, char **argv)
{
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
    if (is("watch"))
        return runWatchCommand(argc, argv);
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
    QStringList files;
    if (const char *unknown = readDesktopWords(argc, argv, files)) {
        QCoreApplication app(argc, argv);
        std::fprintf(stderr, "tarvelo: unknown command or option, or no such file: %s\n\n%s", unknown,
                     qPrintable(usageText()));
        return 2;
    }
    return runDesktop(argc, argv, files);
}
}

int main(int argc, char **argv)
{
    // The libraries' own chatter (encoder statistics, muxer notes) is not for users;
    // real failures reach them as the engine's error texts.
    if (qEnvironmentVariableIsEmpty("TARVELO_FFMPEG_LOG"))
        av_log_set_level(AV_LOG_ERROR);
    return withOutputWritten(runCommand(argc, argv));
}
