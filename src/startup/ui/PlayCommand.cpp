/*
 * Builds the play command for the shared driver: plan takes one existing file, and run opens it in
 * the player window and waits until the event loop ends.
 */
#include "startup/ui/PlayCommand.h"
#include "platform/player/ui/PlayerWindow.h"
#include "settings/AppIdentity.h"
#include "startup/CommandDriver.h"
#include <QApplication>
#include <QFileInfo>

int runPlayCommand(int &argc, char **argv)
{
    struct Plan {
        QString file;
    };
    Command::Description<Plan> play;
    play.name = QStringLiteral("play");
    play.about = QStringLiteral("Plays a media file in a player window.");
    play.positionals = {{QStringLiteral("FILE"), QStringLiteral("The file to play."), QString()}};
    // A widget QApplication is made here because the player opens a window.
    play.application = [](int &count, char **words) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<QApplication>(count, words);
        QApplication::setApplicationName(appIdentity().Name);
        return app;
    };
    play.plan = [](Command::Context &context, Plan &plan) -> std::optional<int> {
        const QStringList args = context.words.positionalArguments();
        if (args.size() != 1)
            return context.usageError(QStringLiteral("give one file to play"));
        const QFileInfo file(args[0]);
        // Only an existing regular file passes; a folder or a missing path is a usage error, and
        // the path kept is absolute.
        if (!file.isFile())
            return context.usageError(QStringLiteral("no such file: ") + args[0]);
        plan.file = file.absoluteFilePath();
        return std::nullopt;
    };
    play.run = [](Command::Context &context, Plan &plan) {
        // A signal closes the window as the user would.
        QObject::connect(&context.stop, &TerminationSignals::caught, &context.app, [&context](int number) {
            context.stopped(number);
            QCoreApplication::quit();
        });
        PlayExternal(plan.file);
        context.app.exec();
        // Returns Done once the loop ends, whether the window or a signal ended it.
        return int(Command::Done);
    };
    return Command::run(argc, argv, play);
}
