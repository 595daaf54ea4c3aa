// What every headless command shares through the one driver, run as a user runs them: the
// common words, --quiet, and the exit status of a signal.
#include "JobMedia.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "items/ItemsListFile.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {
// An items list of the sources given, as the desktop writes it.
QString listText(const QStringList &sources)
{
    QVector<ItemRow> rows;
    for (const QString &source : sources) {
        ItemRow row;
        row.Inc = 1;
        row.ItemName = source.section('/', -1);
        row.Source = source;
        row.Range = "All";
        row.RangeAll = "1";
        rows << row;
    }
    return ItemsListText(rows);
}

const QString kBridge = QStringLiteral("A Joining Bridge - MPEG");
const QString kAvi = QStringLiteral("Video AVI - Audio Video Interleave (DIVX)");
const QStringList kCommands{"convert", "split", "join", "cd", "play", "record", "capture", "watch"};
}

class TestCommandDriver : public QObject {
    Q_OBJECT
    TestEnv env;

    ProgramRun run(const QStringList &arguments) { return runTarvelo(env.home(), arguments); }

    // What the program writes on stdout when stdout is a terminal, as a user at one sees it.
    QByteArray onATerminal(const QStringList &arguments, int &status)
    {
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return {};
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
        p.start(qEnvironmentVariable("TARVELO_BIN"), arguments);
        QByteArray seen;
        char buffer[4096];
        const auto drain = [&] {
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
                seen.append(buffer, n);
        };
        // The terminal holds little: it is read while the program writes.
        while (!p.waitForFinished(50))
            drain();
        drain();
        ::close(master);
        ::close(slave);
        status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return seen;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        env.writeSettings("[General]\nMainScen=A General\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        for (const QString &name : {kBridge, kAvi})
            QVERIFY(QFile::copy(QStringLiteral(TARVELO_SOURCE_DATA_DIR "/Scens/") + name + ".xml",
                                ScenarioFolder() + name + ".xml"));
        if (!makeClip(env.path("clip.avi"), 2) || !makeClip(env.path("trip.avi"), 5)
            || !enginetest::makeClip(env.path("tone.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    // Every command takes --help, --version, --quiet and --verbose, and refuses a word it
    // does not know as a usage error: status 2, the reason and the command's usage on
    // stderr, nothing started.
    void commonWords_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString &command : kCommands)
            QTest::newRow(qPrintable(command)) << command;
    }
    void commonWords()
    {
        QFETCH(QString, command);
        ProgramRun r = run({command, "--bogus", "clip.avi"});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.stdOut, QString());
        QVERIFY2(r.stdErr.contains("tarvelo " + command + ": Unknown option 'bogus'.\n\nUsage: tarvelo " + command + " [options]"),
                 qPrintable(r.stdErr));

        r = run({command, "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.stdOut.startsWith("Usage: tarvelo " + command + " [options]"), qPrintable(r.stdOut));
        for (const char *option : {"--version", "--quiet", "--verbose"})
            QVERIFY2(r.stdOut.contains(option), option);

        r = run({command, "--version"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.stdOut, QString("tarvelo 1.0.4\n"));

        r = run({command, "--quiet", "--verbose", "clip.avi"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.contains("tarvelo " + command + ": --quiet and --verbose exclude each other\n"), qPrintable(r.stdErr));
    }

    // The usage line names the program "tarvelo", however it was started: here through a
    // path that holds blanks.
    void usageNamesTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        // A job command and the one with windows stand for the commands, which share the help.
        for (const QString command : {"convert", "play"})
            QTest::newRow(qPrintable(command)) << QStringList{command, "--help"} << "Usage: tarvelo " + command + " [options]";
        QTest::newRow("--install") << QStringList{"--install", "--help"} << QString("Usage: tarvelo --install [options]");
        QTest::newRow("program") << QStringList{"--help"} << QString("Usage: tarvelo [options]");
    }
    void usageNamesTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const QString folder = env.path("a folder with blanks/");
        QVERIFY(QDir().mkpath(folder));
        QFile::link(qEnvironmentVariable("TARVELO_BIN"), folder + "tarvelo");
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(folder + "tarvelo", arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(stdOut.startsWith(usage), qPrintable(stdOut));
    }

    // "--" ends the options: a file may be named like one, and "--help" after it is a file.
    void doubleDashEndsTheOptions()
    {
        QVERIFY(QFile::exists(env.path("-dash.avi")) || QFile::copy(env.path("clip.avi"), env.path("-dash.avi")));
        const QString folder = env.path("dash/");
        ProgramRun r = run({"convert", "--scenario", kAvi, "--to", folder, "--", "-dash.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdErr));
        QVERIFY(QFile::exists(folder + "-dash.avi"));

        r = run({"convert", "--scenario", kAvi, "--to", folder, "--", "--help"});
        QCOMPARE(r.status, 2);
        QVERIFY2(!r.stdOut.contains("Usage:"), qPrintable(r.stdOut));
        QVERIFY2(r.stdErr.contains("cannot open --help: "), qPrintable(r.stdErr));
    }

    // "-" names the files read from stdin, one a line; "--list -" reads an items list from
    // stdin, its relative sources taken from the working folder. A list file's relative
    // sources are taken from the list's own folder.
    void filesAndListsFromStdin_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("files") << QStringList{"-"} << QByteArray("clip.avi\ntrip.avi\n");
        QTest::newRow("list") << QStringList{"--list", "-"} << listText({"clip.avi", "trip.avi"}).toUtf8();
        QTest::newRow("list file elsewhere") << QStringList{"--list", env.path("lists/two.flst")} << QByteArray();
    }
    void filesAndListsFromStdin()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QVERIFY(QDir().mkpath(env.path("lists/media")));
        for (const QString name : {"clip.avi", "trip.avi"})
            QVERIFY(QFile::exists(env.path("lists/media/" + name)) || QFile::copy(env.path(name), env.path("lists/media/" + name)));
        QVERIFY(SaveTextFile(listText({"media/clip.avi", "media/trip.avi"}), env.path("lists/two.flst")));
        const QString folder = env.path("stdin-" + QString(QTest::currentDataTag()).replace(' ', '-') + "/");
        const ProgramRun r =
            runTarvelo(env.home(), QStringList{"convert", "--scenario", kAvi, "--to", folder} + arguments, 240000, input);
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.endsWith("2 of 2 converted, 0 skipped, 0 failed\n"), qPrintable(r.stdOut));
    }

    // A command refused for its inputs makes no destination folder.
    void refusedInputsMakeNoFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("convert") << QStringList{"convert", "--scenario", kAvi, "missing.avi"};
        QTest::newRow("split") << QStringList{"split", "--parts", "2", "--scenario", kAvi, "missing.avi"};
        QTest::newRow("join") << QStringList{"join", "--scenario", kAvi, "clip.avi", "missing.avi"};
    }
    void refusedInputsMakeNoFolder()
    {
        QFETCH(QStringList, arguments);
        const QString folder = env.path("never-" + arguments.first() + "/");
        const ProgramRun r = run(arguments + QStringList{"--to", folder});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.contains("missing.avi"), qPrintable(r.stdErr));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Lines that cannot be written to stdout are a failure told on stderr, not a success.
    void stdoutWriteErrorFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("help") << QStringList{"--help"};
        QTest::newRow("command version") << QStringList{"convert", "--version"};
        QTest::newRow("a job") << QStringList{"convert", "--overwrite", "--scenario", kAvi, "--to", env.path("full/"), "clip.avi"};
    }
    void stdoutWriteErrorFails()
    {
        QFETCH(QStringList, arguments);
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("/dev/full is needed to fail writes");
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.setStandardOutputFile("/dev/full");
        p.start(qEnvironmentVariable("TARVELO_BIN"), arguments);
        QVERIFY(p.waitForFinished(240000));
        QCOMPARE(p.exitCode(), 1);
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.contains("tarvelo: cannot write to standard output: "), qPrintable(stdErr));
    }

    // --quiet leaves the summary alone on stdout: no folder made, no item, no stage.
    void quietLeavesTheSummary_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary"); // a pattern of the whole of stdout; FOLDER is the destination
        QTest::newRow("convert") << QStringList{"convert", "--scenario", kAvi, "clip.avi"}
                                 << "1 of 1 converted, 0 skipped, 0 failed\n";
        QTest::newRow("split") << QStringList{"split", "--parts", "2", "--scenario", kAvi, "clip.avi"}
                               << "2 of 2 pieces made in FOLDER\n";
        QTest::newRow("join") << QStringList{"join", "--scenario", kAvi, "--name", "j.avi", "clip.avi", "clip.avi"}
                              << "2 items joined into FOLDERj.avi\n";
        QTest::newRow("cd") << QStringList{"cd", "tone.wav"} << "Image: FOLDERaudiocd.bin\n1 of 1 tracks written\n";
        QTest::newRow("record") << QStringList{"record", "--device", "Test tone", "--seconds", "1"}
                                << "[^\n]+ recorded into FOLDERq.wav\n";
        QTest::newRow("capture") << QStringList{"capture", "--device", "Test pattern", "--seconds", "1"}
                                 << "[^\n]+ captured into FOLDERq.avi\n";
    }
    void quietLeavesTheSummary()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        const QString command = arguments.first();
        const QString folder = env.path("quiet-" + command + "/");
        QStringList words = arguments;
        words.insert(1, "--quiet");
        if (command == "record" || command == "capture") {
            QVERIFY(QDir().mkpath(folder));
            words << folder + (command == "record" ? "q.wav" : "q.avi");
        } else {
            words << (command == "cd" ? "--image" : "--to") << folder;
        }
        const ProgramRun r = run(words);
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        const QRegularExpression whole(QRegularExpression::anchoredPattern(
            QString(summary).replace("FOLDER", QRegularExpression::escape(folder))));
        QVERIFY2(whole.match(r.stdOut).hasMatch(), qPrintable(r.stdOut));
    }

    // On a terminal a job shows its progress line under its item lines; --quiet shows the
    // summary alone.
    void quietShowsNoProgress()
    {
        const QStringList words{"convert", "--overwrite", "--scenario", kAvi, "--to", env.path("terminal/"), "trip.avi"};
        int status = -1;
        const QByteArray loud = onATerminal(words, status);
        QCOMPARE(status, 0);
        QVERIFY2(loud.contains("\r\033[K") && loud.contains("  item 1/1  fps "), loud.constData());
        QVERIFY2(loud.contains("[1/1] trip.avi -> "), loud.constData());

        const QByteArray quiet = onATerminal(QStringList{words.first(), "--quiet"} + words.mid(1), status);
        QCOMPARE(status, 0);
        QCOMPARE(quiet, QByteArray("1 of 1 converted, 0 skipped, 0 failed\r\n"));
    }

    // A signal stops the jobs whose own tests stop them by kill alone: cleanly, with the
    // summary, nothing of the job's left behind and status 128 + n.
    void aSignalEndsWithItsStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("ending"); // FOLDER is the destination
        QTest::newRow("split, SIGINT") << QStringList{"split", "--parts", "2", "--scenario", kAvi, "--to"} << SIGINT
                                       << " pieces made in FOLDER\n";
        QTest::newRow("join, SIGTERM") << QStringList{"join", "--scenario", kAvi, "--name", "j.avi", "--to"} << SIGTERM
                                       << "nothing joined\n";
    }
    void aSignalEndsWithItsStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signalNumber);
        QFETCH(QString, ending);
        if (!QFileInfo::exists(env.path("long.avi")))
            QVERIFY(makeClip(env.path("long.avi"), 40));
        const QString folder = env.path("signal-" + arguments.first() + "/");
        QVERIFY(QDir().mkpath(folder));
        QStringList words = arguments;
        words << folder << "long.avi";
        if (arguments.first() == "join")
            words << "clip.avi";
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), words);
        QVERIFY(p.waitForStarted());
        const auto work = [&] { return QDir(folder).entryList({".tarvelo-*"}, QDir::AllEntries | QDir::Hidden); };
        QTRY_VERIFY_WITH_TIMEOUT(!work().isEmpty() || p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signalNumber);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        // The stop is told with the errors; stdout holds the results alone.
        QVERIFY2(stdErr.contains(QStringLiteral("tarvelo %1: stopped by SIG%2\n").arg(arguments.first(), sigabbrev_np(signalNumber))),
                 qPrintable(stdErr));
        QVERIFY2(!stdOut.contains("stopped by"), qPrintable(stdOut));
        QVERIFY2(stdOut.endsWith(QString(ending).replace("FOLDER", folder)), qPrintable(stdOut));
        QCOMPARE(work(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandDriver)
#include "tst_commanddriver.moc"
