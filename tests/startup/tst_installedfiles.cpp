// What the build installs for every user, installed as a package build does it: staged
// under DESTDIR with the prefix /usr. The desktop entry, metadata and MIME types are read
// back by the desktop's own tools; the manual page and the shell completion by what a
// user runs.
#include "ProgramRun.h"
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QStringList kCommands{"convert", "split", "join", "cd", "play", "record", "capture", "watch"};

struct Run {
    int status = -1;
    QString out;
};

Run runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {},
            const QString &folder = QString())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    if (!environment.isEmpty())
        p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}
}

class TestInstalledFiles : public QObject {
    Q_OBJECT
    QTemporaryDir stage;
    QTemporaryDir userHome;
    QString share;

    QString tool(const char *name)
    {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (path.isEmpty())
            qWarning("%s is not installed", name);
        return path;
    }

private slots:
    // The staged install writes under DESTDIR alone: nothing in the installing user's home.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DESTDIR", stage.path());
        environment.insert("HOME", userHome.path());
        for (const char *name : {"TARVELO_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            environment.remove(QLatin1String(name));
        const Run r = runTool("cmake", {"--install", TARVELO_BUILD_DIR, "--prefix", "/usr"}, environment);
        QVERIFY2(r.status == 0, qPrintable(r.out));
        QCOMPARE(QDir(userHome.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        share = stage.path() + "/usr/share/";
        for (const char *file : {"applications/org.tarvelo.Tarvelo.desktop", "metainfo/org.tarvelo.Tarvelo.metainfo.xml",
                                 "mime/packages/tarvelo.xml", "icons/hicolor/scalable/apps/tarvelo.svg", "man/man1/tarvelo.1",
                                 "bash-completion/completions/tarvelo", "zsh/site-functions/_tarvelo",
                                 "tarvelo/help/index.html"})
            QVERIFY2(QFileInfo(share + file).isFile(), file);
    }

    // The installed program finds the installed window program for the commands that open
    // windows: it answers a play without a file, where a missing one fails to start at all.
    void installedProgramReachesTheWindows()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TARVELO_HOME", userHome.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", userHome.filePath("config"));
        const Run r = runTool(stage.path() + "/usr/bin/tarvelo", {"play"}, environment);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.out.contains("tarvelo play: give one file to play"), qPrintable(r.out));
    }

    void desktopToolsAcceptTheFiles()
    {
        const QString validate = tool("desktop-file-validate"), appstream = tool("appstreamcli"),
                      mime = tool("update-mime-database");
        if (validate.isEmpty() || appstream.isEmpty() || mime.isEmpty())
            QSKIP("desktop-file-utils, appstream and shared-mime-info are needed");
        Run r = runTool(validate, {share + "applications/org.tarvelo.Tarvelo.desktop"});
        QVERIFY2(r.status == 0 && r.out.isEmpty(), qPrintable(r.out));
        r = runTool(appstream, {"validate", "--no-net", share + "metainfo/org.tarvelo.Tarvelo.metainfo.xml"});
        QVERIFY2(r.status == 0, qPrintable(r.out));

        // The items lists and scripts the program opens get types of their own, which the
        // desktop entry offers it for, with every video and sound.
        r = runTool(mime, {share + "mime"});
        QVERIFY2(r.status == 0, qPrintable(r.out));
        QFile globs(share + "mime/globs");
        QVERIFY(globs.open(QIODevice::ReadOnly));
        const QByteArray known = globs.readAll();
        QVERIFY(known.contains("application/x-tarvelo-items-list:*.flst"));
        QVERIFY(known.contains("text/x-avisynth:*.avs"));
        QFile entry(share + "applications/org.tarvelo.Tarvelo.desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("\nMimeType=video/*;audio/*;application/x-tarvelo-items-list;text/x-avisynth;\n"));
        QVERIFY(text.contains("\nExec=tarvelo %F\n"));
    }

    // The manual page holds the program's and every command's help, as --help prints it.
    void manualPageHoldsEveryHelp()
    {
        QFile page(share + "man/man1/tarvelo.1");
        QVERIFY(page.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(page.readAll());
        text.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\");
        QList<QStringList> helps{{"--help"}, {"--install", "--help"}};
        for (const QString &command : kCommands)
            helps << QStringList{command, "--help"};
        for (const QStringList &words : helps) {
            const ProgramRun r = runTarvelo(QDir::tempPath(), words, 30000);
            QCOMPARE(r.status, 0);
            QVERIFY2(text.contains(r.stdOut), qPrintable(words.join(' ')));
        }
    }

    // bash and zsh complete the commands, a command's options and the scenarios of the home.
    void completion_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        for (const QString shell : {"bash", "zsh"}) {
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(shell + ", " + name)) << shell; };
            row("command") << QStringList{"spl"} << QStringList{"split"};
            row("watch") << QStringList{"wat"} << QStringList{"watch"};
            row("option") << QStringList{"convert", "--sce"} << QStringList{"--scenario"};
            row("option of another command") << QStringList{"join", "--br"} << QStringList{"--bridge"};
            row("scenario") << QStringList{"convert", "--scenario", "Video"} << QStringList{"Video AVI", "Video MPEG"};
        }
    }
    void completion()
    {
        QFETCH(QString, shell);
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        const QString program = tool(qPrintable(shell));
        if (program.isEmpty())
            QSKIP("the shell is not installed");
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.path() + "/Scens"));
        for (const char *name : {"Video AVI", "Video MPEG", "A General"}) {
            QFile file(home.path() + "/Scens/" + name + ".xml");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TARVELO_HOME", home.path() + "/");
        // Each shell's completion function, called as the shell calls it on Tab; zsh's own
        // matching is left to zsh, so its candidates are read unfiltered.
        const QString bash = QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                            "_tarvelo; printf '%s\\n' \"${COMPREPLY[@]}\"");
        const QString zsh = QStringLiteral("compadd() { [[ $1 == -a ]] && print -l -- ${(P)2} || print -l -- \"$@\" }; "
                                           "_files() { : }; _describe() { print -l -- ${${(P)4}%%:*} }; "
                                           "source \"$1\" >/dev/null; shift; words=(\"$@\"); CURRENT=$#; "
                                           "PREFIX=$words[CURRENT]; _tarvelo");
        const QString script = shell == "bash" ? share + "bash-completion/completions/tarvelo" : share + "zsh/site-functions/_tarvelo";
        const Run r = runTool(program, QStringList{"-c", shell == "bash" ? bash : zsh, shell, script,
                                                   qEnvironmentVariable("TARVELO_BIN")} + words,
                              environment, home.path());
        QCOMPARE(r.status, 0);
        QStringList got = r.out.split('\n', Qt::SkipEmptyParts);
        if (shell == "bash") {
            got.replaceInStrings("\\ ", " ");
            got.sort();
            QCOMPARE(got, offered);
        } else {
            for (const QString &candidate : offered)
                QVERIFY2(got.contains(candidate), qPrintable(r.out));
        }
    }
};

QTEST_GUILESS_MAIN(TestInstalledFiles)
#include "tst_installedfiles.moc"
