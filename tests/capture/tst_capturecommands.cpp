#include "CaptureTestSupport.h"
#include "EngineTestSupport.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include <QDir>
#include <QProcess>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// "tarvelo record" and "tarvelo capture" run as a user runs them, on the test tone and the
// test pattern, around their destination: what is there already, what is not a file, and
// a recording stopped by a signal.
class TestCaptureCommands : public QObject {
    Q_OBJECT
    TestEnv env;

    // Enough words for a short recording into file, by either command.
    static QStringList recording(const QString &command, const QString &file, int seconds = 1)
    {
        const QString device = command == QLatin1String("record") ? QStringLiteral("Test tone") : QStringLiteral("Test pattern");
        return {command, QStringLiteral("--device"), device, QStringLiteral("--seconds"), QString::number(seconds), file};
    }
    // A run that hangs is stopped and fails the test instead of holding it.
    ProgramRun run(const QStringList &arguments) { return runTarvelo(env.home(), arguments, 20000); }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // The files a folder holds, hidden ones (a recording's temporary file) included.
    static QStringList files(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A wave file whose header counts exactly the samples that follow it.
    static bool waveSizesMatch(const QString &path, double *seconds)
    {
        const QByteArray bytes = contents(path);
        if (bytes.size() < 46 || !bytes.startsWith("RIFF"))
            return false;
        const auto at = [&bytes](int offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); };
        const quint32 avgBytesPerSec = at(28);
        *seconds = avgBytesPerSec ? double(at(42)) / avgBytesPerSec : 0;
        return at(4) == quint32(bytes.size() - 8) && at(42) == quint32(bytes.size() - 46);
    }
    // Whether the finished file of either command plays: its length in seconds, 0 when not.
    static double playableSeconds(const QString &command, const QString &path)
    {
        if (command == QLatin1String("record")) {
            double seconds = 0;
            return waveSizesMatch(path, &seconds) && enginetest::probeFile(path).duration > 0 ? seconds : 0;
        }
        const capturetest::StreamLengths s = capturetest::streamLengths(path);
        return s.ok ? s.video : 0;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
    }

    void recordFormat_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("rate"); // in the file's header; 0: refused
        QTest::addColumn<QString>("told");
        QTest::newRow("48000, as PipeWire runs") << QStringList{"--rate", "48000"} << 48000 << QString();
        QTest::newRow("8 bits mono") << QStringList{"--bits", "8", "--channels", "1", "--rate", "22050"} << 22050 << QString();
        QTest::newRow("24 bits") << QStringList{"--bits", "24"} << 0 << "--bits takes 8 or 16, not \"24\"";
        QTest::newRow("96000") << QStringList{"--rate", "96000"} << 0
                               << "--rate takes 8000, 11025, 22050, 44100 or 48000, not \"96000\"";
        QTest::newRow("six channels") << QStringList{"--channels", "6"} << 0 << "--channels takes 1 or 2, not \"6\"";
    }
    // The format options record what they say, or are refused naming the values they take.
    void recordFormat()
    {
        QFETCH(QStringList, options);
        QFETCH(int, rate);
        QFETCH(QString, told);
        const QString path = env.path(QStringLiteral("format-%1.wav").arg(QString::fromLatin1(QTest::currentDataTag()).remove(' ').remove(',')));
        const ProgramRun r = run(recording(QStringLiteral("record"), path) + options);
        if (rate == 0) {
            QCOMPARE(r.status, 2);
            QCOMPARE(r.stdErr, QStringLiteral("tarvelo record: %1\n").arg(told));
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        QVERIFY2(r.status == 0, qPrintable(r.stdErr));
        QCOMPARE(enginetest::probeFile(path).sampleRate, rate);
        double seconds = 0;
        QVERIFY(waveSizesMatch(path, &seconds) && seconds > 0.5);
    }

    void existingFileRule_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("record") << "record" << "mine.wav";
        QTest::newRow("capture") << "capture" << "mine.avi";
    }
    // A file already at the destination is refused with one line and left as it was;
    // --overwrite replaces it with the recording, leaving nothing else in the folder.
    void existingFileRule()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        const QString folder = env.path(QStringLiteral("existing-%1/").arg(command));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + name;
        QVERIFY(write(path, "the user's own file"));

        ProgramRun r = run(recording(command, path));
        QCOMPARE(r.status, 2);
        QCOMPARE(r.stdErr, QStringLiteral("tarvelo %1: %2 exists (--overwrite replaces it)\n").arg(command, path));
        QCOMPARE(contents(path), QByteArray("the user's own file"));
        QCOMPARE(files(folder), QStringList{name});

        r = run(recording(command, path) << QStringLiteral("--overwrite"));
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.endsWith(QStringLiteral(" into %1\n").arg(path)), qPrintable(r.stdOut));
        QVERIFY(playableSeconds(command, path) > 0.5);
        QCOMPARE(files(folder), QStringList{name});
    }

    // --overwrite agrees to replace the file found at the start: one put there while the
    // recording runs is kept, and the recording takes the next free name.
    void fileReplacedWhileRecordingIsKept()
    {
        const QString folder = env.path(QStringLiteral("replaced/"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("take.wav");
        QVERIFY(write(path, "first"));
        QProcess p;
        p.start(qEnvironmentVariable("TARVELO_BIN"), recording(QStringLiteral("record"), path, 2) << QStringLiteral("--overwrite"));
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(files(folder).size(), 2, 10000);
        // Another file under the name, as a program that saves in one step puts it there:
        // not the one the user agreed to replace.
        const QString incoming = folder + QStringLiteral("incoming");
        QVERIFY(write(incoming, "second"));
        QCOMPARE(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(path).constData()), 0);
        QVERIFY(p.waitForFinished(20000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(contents(path), QByteArray("second"));
        QVERIFY2(stdOut.endsWith(QStringLiteral(" into %1take (2).wav\n").arg(folder)), qPrintable(stdOut));
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("appeared while recording")));
        QVERIFY(playableSeconds(QStringLiteral("record"), folder + QStringLiteral("take (2).wav")) > 1.5);
        QCOMPARE(files(folder), (QStringList{QStringLiteral("take (2).wav"), QStringLiteral("take.wav")}));
    }

    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind"); // what is made at the destination
        QTest::addColumn<QString>("told");
        for (const QString &command : {QStringLiteral("record"), QStringLiteral("capture")}) {
            const QByteArray c = command.toLatin1();
            QTest::addRow("%s: FIFO", c.constData()) << command << "fifo" << "is a named pipe (FIFO), not a regular file.";
            QTest::addRow("%s: character device", c.constData()) << command << "device" << "is a character device, not a regular file.";
            QTest::addRow("%s: folder", c.constData()) << command << "folder" << "is a folder, not a regular file.";
            QTest::addRow("%s: socket", c.constData()) << command << "socket" << "is a socket, not a regular file.";
            QTest::addRow("%s: link to nothing", c.constData()) << command << "dangling" << "is a symbolic link to nothing, not a regular file.";
        }
    }
    // Refused with the reason before anything is opened, with or without --overwrite:
    // a FIFO would block the writer for good, a device would swallow the recording.
    void refusesWhatIsNotAFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString folder = env.path(QStringLiteral("odd-%1-%2/").arg(command, kind));
        QVERIFY(QDir().mkpath(folder));
        QString target = folder + QStringLiteral("out");
        QStringList present{QStringLiteral("out")};
        const QByteArray name = QFile::encodeName(target);
        int socketFd = -1;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            target = QStringLiteral("/dev/null");
            present.clear();
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
            present.clear();
        } else if (kind == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        } else {
            QCOMPARE(::symlink("nothing-here", name.constData()), 0);
        }
        for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--overwrite")}}) {
            const ProgramRun r = run(recording(command, target) + extra);
            QCOMPARE(r.status, 2);
            QCOMPARE(r.stdErr, QStringLiteral("tarvelo %1: %2 %3\n").arg(command, target, told));
            QVERIFY(r.stdOut.isEmpty());
        }
        if (socketFd >= 0)
            ::close(socketFd);
        QCOMPARE(files(folder), present);
        struct stat st {};
        if (kind == QLatin1String("fifo"))
            QVERIFY(::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(target).isEmpty());
    }

    // A name the system's encoding cannot read would be written under another name.
    void refusesANameTheSystemCannotSpell()
    {
        const QString folder = env.path(QStringLiteral("spelling/"));
        QVERIFY(QDir().mkpath(folder));
        // QProcess encodes its words; the shell passes the byte 0xff as it is.
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                            QStringLiteral("exec \"$0\" record --device 'Test tone' --seconds 1 \"$(printf 'bad\\377.wav')\""),
                                            qEnvironmentVariable("TARVELO_BIN")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.startsWith(QStringLiteral("tarvelo record: The name ")) && stdErr.endsWith(QStringLiteral(
                                                                                      " cannot be written on this system: it is not valid in its encoding.\n")),
                 qPrintable(stdErr));
        QCOMPARE(files(folder), QStringList());
    }

    void signalStopsCleanly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("record, SIGINT") << "record" << SIGINT << "SIGINT";
        QTest::newRow("record, SIGTERM") << "record" << SIGTERM << "SIGTERM";
        QTest::newRow("record, SIGHUP") << "record" << SIGHUP << "SIGHUP";
        QTest::newRow("capture, SIGINT") << "capture" << SIGINT << "SIGINT";
        QTest::newRow("capture, SIGQUIT") << "capture" << SIGQUIT << "SIGQUIT";
    }
    // A signal mid-recording ends it the way its time limit would: the file is finished
    // (the wave header counts its samples, the AVI has its index), put in place, the summary
    // printed, and the status is 128 + the signal's number.
    void signalStopsCleanly()
    {
        QFETCH(QString, command);
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        const QString folder = env.path(QStringLiteral("signal-%1-%2/").arg(command, name));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + (command == QLatin1String("record") ? QStringLiteral("stopped.wav") : QStringLiteral("stopped.avi"));
        QProcess p;
        p.start(qEnvironmentVariable("TARVELO_BIN"), recording(command, path, 60));
        QVERIFY(p.waitForStarted());
        // Recording: its temporary file has grown past the header.
        QTRY_VERIFY_WITH_TIMEOUT(files(folder).size() == 1 && QFileInfo(folder + files(folder).first()).size() > 100000, 15000);
        QVERIFY(files(folder).first().startsWith(QStringLiteral(".tarvelo-")));
        QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
        QVERIFY(p.waitForFinished(15000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signalNumber);
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.contains(QStringLiteral("tarvelo %1: stopped by %2\n").arg(command, name)), qPrintable(stdErr));
        QVERIFY2(!stdOut.contains("stopped by"), qPrintable(stdOut));
        QVERIFY2(stdOut.endsWith(QStringLiteral(" %1 into %2\n").arg(command == QLatin1String("record") ? "recorded" : "captured", path)),
                 qPrintable(stdOut));
        QVERIFY(playableSeconds(command, path) > 0);
        QCOMPARE(files(folder), QStringList{QFileInfo(path).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestCaptureCommands)
#include "tst_capturecommands.moc"
