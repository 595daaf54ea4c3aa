#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "startup/ui/Startup.h"
#include "startup/ConvertCommand.h"
#include "capture/CaptureCommands.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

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
}

int main(int argc, char **argv)
{
    // The libraries' own chatter (encoder statistics, muxer notes) is not for users;
    // real failures reach them as the engine's error texts.
    if (qEnvironmentVariableIsEmpty("TARVELO_FFMPEG_LOG"))
        av_log_set_level(AV_LOG_ERROR);
    if (argc > 1 && std::strcmp(argv[1], "convert") == 0)
        return runConvertCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "record") == 0)
        return runRecordCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "capture") == 0)
        return runCaptureCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--install") == 0)
        return runInstallCommand(argc, argv);
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral(
            "Batch video and audio converter.\n\n"
            "  tarvelo              start the application (\"-st\" starts hidden)\n"
            "  tarvelo --install    set up the settings store and the application home\n"
            "  tarvelo convert ...  convert a list headless (tarvelo convert --help)\n"
            "  tarvelo record ...   record a sound device into a wave file (tarvelo record --help)\n"
            "  tarvelo capture ...  capture a camera into an AVI file (tarvelo capture --help)"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.process(app);
        return 0;
    }
    return runDesktop(argc, argv);
}
