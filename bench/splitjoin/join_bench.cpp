// One join through FileJoiner as the joiner runs it (chunks of 24576 bytes, on its worker
// thread, events delivered to this thread): the sources are joined into the destination
// and the wall seconds printed. Exit status 1 when the join failed.
#include "jobs/FileJoiner.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: join_bench DESTINATION SOURCE...\n");
        return 2;
    }
    FileJoiner tools;
    tools.Init(QString());
    for (const QString &source : arguments.mid(1))
        tools.FilesAdd(source);
    tools.DestinationFile = arguments.first();
    tools.BufferSize = 24576;
    int failure = 0;
    QObject::connect(&tools, &FileJoiner::Error, [&](int number, const QString &text) {
        failure = number;
        std::fprintf(stderr, "join failed: %s (%d)\n", qPrintable(text), number);
        app.quit();
    });
    QObject::connect(&tools, &FileJoiner::Done, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    if (tools.JoinFiles() != 0)
        return 1;
    app.exec();
    std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
    return failure == 0 ? 0 : 1;
}
