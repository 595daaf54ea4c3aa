#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// The program under test (TARVELO_BIN), run as a user runs it: its exit status (-1 when
// it crashed or was stopped after the time given) and what it printed.
struct ProgramRun {
    int status = -1;
    QString stdOut, stdErr;
};

// input, when given, is what the program reads on stdin.
inline ProgramRun runTarvelo(const QString &folder, const QStringList &arguments, int timeoutMs = 240000,
                             const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(qEnvironmentVariable("TARVELO_BIN"), arguments);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
