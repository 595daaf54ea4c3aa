#include "startup/ui/PlayCommand.h"
#include "platform/player/ui/PlayerWindow.h"
#include "settings/AppIdentity.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

int runPlayCommand(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(appIdentity().Name);
    QApplication::setApplicationVersion(appIdentity().DisplayVersion);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a media file in a player window."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("play"), QStringLiteral("The command."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to play."));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "tarvelo play: give one file to play\n");
        return 2;
    }
    const QFileInfo file(args[1]);
    if (!file.isFile()) {
        std::fprintf(stderr, "tarvelo play: no such file: %s\n", qPrintable(args[1]));
        return 2;
    }
    PlayExternal(file.absoluteFilePath());
    app.exec();
    return 0;
}
