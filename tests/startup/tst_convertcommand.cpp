#include "JobMedia.h"
#include "TestEnv.h"
#include "items/ItemsListFile.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "platform/media/MediaProbe.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>

// The headless command, run as a separate process the way a user runs it.
class TestConvertCommand : public QObject {
    Q_OBJECT
    TestEnv env;
    QString out;

    struct Result {
        int status = -1;
        QString stdOut, stdErr;
    };
    // The program with these words after its name.
    Result runProgram(const QStringList &arguments)
    {
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), arguments);
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    Result run(const QStringList &arguments) { return runProgram(QStringList{"convert"} + arguments); }
    // The picture's segments (0 to 3) a long item's journal holds.
    static QList<int> pictureSegments(const JobJournalState &state)
    {
        QList<int> segments;
        for (int segment : state.SegmentsDone.value(1))
            if (segment < 4)
                segments << segment;
        return segments;
    }
    static int streamCount(const QString &path)
    {
        AVFormatContext *file = nullptr;
        if (avformat_open_input(&file, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            return -1;
        const int count = int(file->nb_streams);
        avformat_close_input(&file);
        return count;
    }
    // The SSIM (All) of a file's pictures against another's, by the ffmpeg program; 0 when
    // it cannot be read.
    static double ssimAgainst(const QString &path, const QString &reference)
    {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-i", reference, "-lavfi", "[0:v][1:v]ssim", "-f", "null", "-"});
        if (!ffmpeg.waitForFinished(120000))
            return 0;
        const QRegularExpressionMatch m = QRegularExpression(R"(All:([0-9.]+))").match(QString::fromUtf8(ffmpeg.readAllStandardError()));
        return m.hasMatch() ? m.captured(1).toDouble() : 0;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        env.writeSettings("[General]\nMainScen=Audio MP3\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QVERIFY(WriteScenarioFile(mp3Scenario(), "Audio MP3"));
        if (!makeClip(env.path("a.avi")) || !makeClip(env.path("b.avi")))
            QSKIP("the ffmpeg program is needed to make test clips");
        out = env.path("out/");
    }

    void convertsFilesThenSkipsExisting()
    {
        // One line per item and the summary; the job's description, its log and the
        // engine's run lines are left to --verbose.
        Result r = run({"--to", out, "a.avi", "b.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(r.stdOut, QString("created " + out + "\n[1/2] a.avi -> " + out + "a.mp3 ... done\n[2/2] b.avi -> " + out +
                                   "b.mp3 ... done\n2 of 2 converted, 0 skipped, 0 failed\n"));
        QVERIFY2(r.stdErr.isEmpty(), qPrintable(r.stdErr));
        FFmpegVideoEngine probe;
        QCOMPARE(probe.openSource(out + "b.mp3"), 0);
        QVERIFY(probe.sourceInfo().facts.audio);
        QCOMPARE(probe.sourceInfo().facts.audio->codec, QString("mp3"));
        const QDateTime written = QFileInfo(out + "a.mp3").lastModified();

        // Existing destinations are left alone by default; a job run again over its own
        // outputs has nothing left to do and succeeds.
        r = run({"--to", out, "a.avi", "b.avi"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("[1/2] a.avi -> " + out + "a.mp3 ... skipped: the file exists (--overwrite replaces it)\n"));
        QCOMPARE(r.stdOut.count("skipped: the file exists"), 2);
        QVERIFY(r.stdOut.endsWith("0 of 2 converted, 2 skipped, 0 failed\n"));
        QCOMPARE(QFileInfo(out + "a.mp3").lastModified(), written);

        r = run({"--overwrite", "--verbose", "--to", out, "a.avi"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("[1/1] a.avi -> " + out + "a.mp3 ... done\n"));
        QVERIFY(r.stdOut.contains(": - Opening a.avi\n"));
        QVERIFY(r.stdOut.contains(": - Done.\n"));
        const QString both = r.stdOut + r.stdErr;
        QVERIFY2(both.contains("convert job: destination=\"" + out + "\""), qPrintable(both));
        QVERIFY2(both.contains("Convert:"), qPrintable(both));
    }

    // With --verbose each run's settings are logged whole as the run starts, one block a
    // run: source and range, destination, format and codecs, and the numbers the scenario's
    // presets and boxes made, which the written file then has.
    void verboseLogsEachRunsSettings()
    {
        Scenario mono = mp3Scenario();
        mono.AudioRate = "192 kbps";
        mono.AudioChannels = "Mono";
        mono.txtAudioSample = "22050";
        QVERIFY(WriteScenarioFile(mono, "Mono MP3"));
        const QString folder = env.path("logged/");
        const Result r = run({"--verbose", "--scenario", "Mono MP3", "--to", folder, "a.avi", "b.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        const QString both = r.stdOut + r.stdErr;
        QCOMPARE(both.count("Convert:\n"), 2);
        for (const QString name : {"a", "b"}) {
            const QString block = QStringList{
                "Convert:",
                " * source: " + env.path(name + ".avi"),
                "   + range: start 0 s, length to the end, size limit none",
                " * destination: " + folder + name + ".mp3",
                "   + overwrite: yes, replaceable file: none",
                " * format: 12 \"MP3 - MPEG-1 Audio Layer 3\"",
                " * video: codec 2 \"Empty\", resolution 1 \"As Default\", aspect 1 \"As Default\"",
                "   + rate: preset 1 \"As Default\", bitrate auto, min auto, max auto, buffer auto, qmin auto, qmax auto",
                "   + picture size: by the resolution",
                "   + frame rate: preset 1 \"As Default\", auto",
                " * audio: codec 8 \"MP3 (LAME)\", channels mono",
                "   + rate: preset 6 \"192 kbps\", bitrate 192 kb/s",
                "   + sample rate: preset 1 \"As Default\", 22050 Hz",
                " * target size: none",
                " * quality: SSIM target none, setting none",
                " * tags: title \"\", author \"\", comment \"\"",
                " * codec threads: ",
            }.join('\n');
            QVERIFY2(both.contains(block), qPrintable(both));
        }
        FFmpegVideoEngine probe;
        QCOMPARE(probe.openSource(folder + "b.mp3"), 0);
        QVERIFY(probe.sourceInfo().facts.audio);
        QCOMPARE(probe.sourceInfo().facts.audio->sampleRate, 22050);
        QCOMPARE(probe.sourceInfo().facts.audio->channels, 1);
    }

    // Converting into the source's own folder under its own name never writes over the
    // source, even with --overwrite; the item fails and says why.
    void neverWritesOverTheSource()
    {
        QVERIFY(QDir().mkpath(env.path("same")));
        QVERIFY(QFile::copy(env.path("a.avi"), env.path("same/a.avi")));
        const QByteArray before = [&] {
            QFile f(env.path("same/a.avi"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Result r = run({"--overwrite", "--scenario", "A General", "--to", env.path("same"), "same/a.avi"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdOut.contains("[1/1] a.avi -> " + env.path("same/a.avi") +
                                   " ... failed: Destination is the source file.\n"),
                 qPrintable(r.stdOut));
        QVERIFY(r.stdOut.endsWith("0 of 1 converted, 0 skipped, 1 failed\n"));
        QFile f(env.path("same/a.avi"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Nor over another item's source: with the items converted one after another, the
    // first would replace the second's source and then convert what it wrote.
    void neverWritesOverAnotherItemsSource()
    {
        QVERIFY(QDir().mkpath(env.path("two sources")));
        QVERIFY(QFile::copy(env.path("a.avi"), env.path("two sources/a.avi")));
        QVERIFY(QFile::copy(env.path("b.avi"), env.path("two sources/a.mp3")));
        const auto bytes = [&](const QString &name) {
            QFile f(env.path("two sources/") + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray second = bytes("a.mp3");
        const Result r = run({"--jobs", "1", "--overwrite", "--scenario", "Audio MP3", "--to", env.path("two sources"),
                              "two sources/a.avi", "two sources/a.mp3"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdOut.contains("[1/2] a.avi -> " + env.path("two sources/a.mp3") +
                                   " ... failed: Destination is the source file.\n"),
                 qPrintable(r.stdOut));
        // The second item's own name was the first's: it takes a free one.
        QVERIFY2(r.stdOut.contains("[2/2] a.mp3 -> " + env.path("two sources/a (2).mp3") + " ... done\n"), qPrintable(r.stdOut));
        QVERIFY(r.stdOut.endsWith("1 of 2 converted, 0 skipped, 1 failed\n"));
        QCOMPARE(bytes("a.mp3"), second);
    }

    // Rows whose name is empty or dots only take their source's name, rather than making a
    // hidden ".mp3"; a folder named with bytes that are not text is refused, and no folder
    // of another name is made in its place.
    void oddNames()
    {
        ItemRow empty;
        empty.Source = env.path("a.avi");
        ItemRow dots = empty;
        dots.ItemName = "..";
        dots.Source = env.path("b.avi");
        QVERIFY(SaveTextFile(ItemsListText({empty, dots}), env.path("odd.flst")));
        Result r = run({"--scenario", "Audio MP3", "--to", env.path("odd"), "--list", "odd.flst"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(QDir(env.path("odd")).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.mp3", "b.mp3"}));

        QProcess shell;
        shell.setWorkingDirectory(env.home());
        shell.start("/bin/sh", {"-c", "exec \"$0\" convert --to \"$(printf 'bad\\377dir')\" a.avi",
                                qEnvironmentVariable("TARVELO_BIN")});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        const QString stdErr = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(stdErr.contains("is not valid in the system's encoding"), qPrintable(stdErr));
        QCOMPARE(QDir(env.home()).entryList({"bad*"}, QDir::AllEntries), QStringList());

        // A source so named is refused with the reason, not as a file that is not there.
        shell.start("/bin/sh", {"-c", "cp a.avi \"$(printf 'bad\\377.avi')\" && exec \"$0\" convert --to odd \"$(printf 'bad\\377.avi')\"",
                                qEnvironmentVariable("TARVELO_BIN")});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        const QString sourceError = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(sourceError.contains(": its name is not valid in the system's encoding\n"), qPrintable(sourceError));
    }

    // A signal while the files are still being probed stops as cleanly as one during the
    // conversion: the summary, status 128 + n, nothing written.
    void signalsFromTheFirstMoment()
    {
        QStringList many;
        for (int i = 0; i < 4000; ++i)
            many << (i == 0 ? QStringLiteral("missing.avi") : QStringLiteral("a.avi"));
        const QString folder = env.path("early/");
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), QStringList{"convert", "--scenario", "Audio MP3", "--to", folder} + many);
        QVERIFY(p.waitForStarted());
        // The first refusal comes once probing has begun.
        QString stdErr;
        QTRY_VERIFY_WITH_TIMEOUT((stdErr += QString::fromUtf8(p.readAllStandardError())).contains("cannot open missing.avi") ||
                                     p.state() != QProcess::Running,
                                 30000);
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + SIGINT);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        stdErr += QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.contains("tarvelo convert: stopped by SIGINT\n"), qPrintable(stdErr));
        QVERIFY2(stdOut.startsWith("0 of "), qPrintable(stdOut));
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    }

    void failedItemsMakeTheStatusNonZero()
    {
        QVERIFY(SaveTextFile("not media", env.path("broken.avi")));
        Result r = run({"--overwrite", "--to", out, "broken.avi", "a.avi"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.stdErr.contains("cannot open broken.avi"));
        QVERIFY(r.stdOut.contains("1 of 2 converted"));
    }

    // The folder given with --to is where the next job without one writes.
    void theFolderGivenIsProposedNextTime()
    {
        const QString chosen = env.path("chosen/");
        Result r = run({"--overwrite", "--to", chosen, "a.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        r = run({"--overwrite", "b.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.contains("[1/1] b.avi -> " + chosen + "b.mp3 ... done\n"), qPrintable(r.stdOut));
    }

    // A list file, with the scenario and folder given: a missing source fails its item.
    void convertsAList()
    {
        ItemRow a;
        a.ItemName = "a.avi";
        a.Source = env.path("a.avi");
        ItemRow gone = a;
        gone.ItemName = "gone.avi";
        gone.Source = env.path("gone.avi");
        QVERIFY(SaveTextFile(ItemsListText({a}), env.path("one.flst")));
        Result r = run({"--scenario", "A General", "--to", env.path("listed"), "--list", "one.flst"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(QFileInfo(env.path("listed/a.avi")).size() > 0);

        QVERIFY(SaveTextFile(ItemsListText({gone, a}), env.path("two.flst")));
        r = run({"--overwrite", "--scenario", "A General", "--to", env.path("listed"), "--list", "two.flst"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.stdOut.contains("[1/2] gone.avi -> " + env.path("listed/gone.avi") +
                                  " ... failed: Error opening the source file: No such file or directory\n"));
        QVERIFY(r.stdOut.contains("[2/2] a.avi -> " + env.path("listed/a.avi") + " ... done\n"));
        QVERIFY(r.stdOut.contains("1 of 2 converted"));
    }

    // The streams a list's item leaves out are not carried, and an item that leaves out
    // every picture and sound fails with its reason instead of making an empty file.
    void listStreamChoiceIsHonoured()
    {
        const QString clip = env.path("tracks.mkv");
        QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=1", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                            "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "mp2"}));
        Scenario same;
        same.ConvertTo = "MKV - Matroska Multimedia Container";
        same.VideoCodec = "Same Video Codec";
        same.AudioCodec = "Same Audio Codec";
        QVERIFY(WriteScenarioFile(same, "Same MKV"));
        ItemRow row;
        row.ItemName = "tracks.mkv";
        row.Source = clip;
        const QString folder = env.path("chosen/");
        const struct {
            const char *unchosen;
            int status;
            QStringList kinds; // of the output's streams, in order
        } cases[] = {
            {"", 0, {"video", "audio", "audio"}},
            {"1", 0, {"video", "audio"}},
            {"0", 0, {"audio", "audio"}},
            {"0,1,2", 1, {}},
        };
        for (const auto &c : cases) {
            row.UnchosenStreams = c.unchosen;
            QVERIFY(SaveTextFile(ItemsListText({row}), env.path("chosen.flst")));
            const Result r = run({"--overwrite", "--scenario", "Same MKV", "--to", folder, "--list", "chosen.flst"});
            QVERIFY2(r.status == c.status, qPrintable(QString(c.unchosen) + ": " + r.stdOut + r.stdErr));
            if (c.status != 0) {
                QVERIFY2(r.stdOut.contains("failed: Every video and sound stream of the source is unticked"), qPrintable(r.stdOut));
                continue;
            }
            av::InputPtr input;
            MediaProbe::Interrupt interrupt;
            QCOMPARE(MediaProbe::openInput(folder + "tracks.mkv", input, interrupt), 0);
            QStringList kinds;
            for (unsigned i = 0; i < input->nb_streams; ++i)
                kinds << av_get_media_type_string(input->streams[i]->codecpar->codec_type);
            QCOMPARE(kinds, c.kinds);
        }
    }

    // A list whose user unmarked a row converts the marked rows only.
    void unmarkedListRowsAreLeftOut()
    {
        ItemRow a;
        a.ItemName = "a.avi";
        a.Source = env.path("a.avi");
        ItemRow b = a;
        b.ItemName = "b.avi";
        b.Source = env.path("b.avi");
        b.Inc = 0;
        QVERIFY(SaveTextFile(ItemsListText({a, b}), env.path("marked.flst")));
        const QString folder = env.path("marked/");
        Result r = run({"--scenario", "A General", "--to", folder, "--list", "marked.flst"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(r.stdOut, QString("created " + folder + "\n[1/1] a.avi -> " + folder +
                                   "a.avi ... done\n1 of 1 converted, 0 skipped, 0 failed\n"));
        QVERIFY(!QFileInfo::exists(folder + "b.avi"));
    }

    // Sources whose names meet in the folder keep both outputs, --overwrite or not; a long
    // name converts (the temporary name stays short), a name without a dot keeps it all,
    // and a name too long for the file system fails with the reason.
    void namesThatMeetOrStretch()
    {
        QVERIFY(QDir().mkpath(env.path("other")));
        QVERIFY(QFile::copy(env.path("a.avi"), env.path("other/a.avi")));
        const QString folder = env.path("names/");
        Result r = run({"--overwrite", "--to", folder, "a.avi", "other/a.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.contains("[2/2] a.avi -> " + folder + "a (2).mp3 ... done\n"), qPrintable(r.stdOut));
        QVERIFY(QFileInfo(folder + "a.mp3").size() > 0 && QFileInfo(folder + "a (2).mp3").size() > 0);

        const QString longStem(240, 'l');
        QVERIFY(QFile::copy(env.path("a.avi"), env.path(longStem + ".avi")));
        QVERIFY(QFile::copy(env.path("a.avi"), env.path("nodot")));
        r = run({"--to", folder, longStem + ".avi", "nodot"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(QFileInfo(folder + longStem + ".mp3").size() > 0);
        QVERIFY(QFileInfo(folder + "nodot.mp3").size() > 0);
        QVERIFY(!QFileInfo::exists(folder + ".mp3"));

        // A list may name its item longer than any file: the output name cannot be made.
        ItemRow named;
        named.ItemName = QString(300, 't') + ".avi";
        named.Source = env.path("a.avi");
        QVERIFY(SaveTextFile(ItemsListText({named}), env.path("long.flst")));
        r = run({"--to", folder, "--list", "long.flst"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdOut.contains(" ... failed: Name too long.\n"), qPrintable(r.stdOut));
        QCOMPARE(enginetest::strayFiles(folder, {"a.mp3", "a (2).mp3", longStem + ".mp3", "nodot.mp3"}), QStringList());
    }

    // SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the runs cleanly, two side by side where the machine
    // has the cores: no temporary file is left, the summary is printed and the status is
    // 128 + the signal's number.
    void signalsStopCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGINT") << SIGINT << "SIGINT";
        QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
        QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
        QTest::newRow("SIGQUIT") << SIGQUIT << "SIGQUIT";
    }
    void signalsStopCleanly()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        const QString source = env.path("long.mp4");
        if (!QFileInfo::exists(source))
            QVERIFY(enginetest::makeClip(source, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "90", "-c:v", "libx264",
                                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
        const QString second = env.path("long 2.mp4");
        if (!QFileInfo::exists(second))
            QVERIFY(QFile::copy(source, second));
        const QString folder = env.path("stopped/") + name + "/";
        QVERIFY(QDir().mkpath(folder));
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"),
                {"convert", "--jobs", "2", "--scenario", "A General", "--to", folder, "long.mp4", "long 2.mp4"});
        QVERIFY(p.waitForStarted());
        const int sideBySide = qMin(2, QThread::idealThreadCount());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == sideBySide, 30000);
        QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
        QVERIFY(p.waitForFinished(30000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signalNumber);
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.contains("tarvelo convert: stopped by " + name + "\n"), qPrintable(stdErr));
        QVERIFY2(!stdOut.contains("stopped by") && stdOut.endsWith("0 of 2 converted, 0 skipped, 0 failed\n"), qPrintable(stdOut));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // SIGTSTP pauses the job and stops the process as a shell expects, SIGCONT resumes it;
    // SIGUSR1 ends the job once the item in work is done, with status 1 and the items not
    // started left for --resume, which converts exactly them.
    void pauseAndStopAfterItemBySignals()
    {
        const QString source = env.path("twenty.mp4");
        QVERIFY(enginetest::makeClip(source, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "20", "-c:v",
                                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
        const QString folder = env.path("stopafter/");
        QVERIFY(QDir().mkpath(folder));
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"),
                {"convert", "--jobs", "1", "--scenario", "A General", "--to", folder, "twenty.mp4", "a.avi", "b.avi"});
        QVERIFY(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1, 30000);
        const auto state = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(')').value(1).trimmed().left(1) : QByteArray();
        };
        QCOMPARE(::kill(pid, SIGTSTP), 0);
        QTRY_COMPARE_WITH_TIMEOUT(state(), QByteArray("T"), 10000);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QCOMPARE(::kill(pid, SIGUSR1), 0);
        QVERIFY(p.waitForFinished(120000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        for (const QString &line : {QString("paused; SIGCONT resumes\n"), QString("resumed\n"),
                                    QString("stopping after the item in work\n"),
                                    "[1/3] twenty.mp4 -> " + folder + "twenty.avi ... done\n",
                                    QString("1 of 3 converted, 0 skipped, 0 failed\n2 items left: \"tarvelo convert --resume ")})
            QVERIFY2(stdOut.contains(line), qPrintable(stdOut));
        QVERIFY(!stdOut.contains("a.avi"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"twenty.avi"});

        const Result resumed = run({"--resume"});
        QCOMPARE(resumed.status, 0);
        QVERIFY2(resumed.stdOut.endsWith("2 of 2 converted, 0 skipped, 0 failed\n"), qPrintable(resumed.stdOut));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.avi", "b.avi", "twenty.avi"}));
    }

    void refusesWhatCannotStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing given") << QStringList{};
        QTest::newRow("list and files") << QStringList{"--list", "x.flst", "a.avi"};
        QTest::newRow("unknown scenario") << QStringList{"--scenario", "Nope", "a.avi"};
        QTest::newRow("both existing rules") << QStringList{"--overwrite", "--skip-existing", "a.avi"};
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.avi"};
        QTest::newRow("nothing to resume") << QStringList{"--resume"};
        QTest::newRow("resume with files") << QStringList{"--resume", "a.avi"};
        QTest::newRow("no items side by side") << QStringList{"--jobs", "0", "a.avi"};
        QTest::newRow("fewer than none") << QStringList{"--jobs=-1", "a.avi"};
        QTest::newRow("not a number") << QStringList{"--jobs", "two", "a.avi"};
        QTest::newRow("not a whole number") << QStringList{"--jobs", "1.5", "a.avi"};
        QTest::newRow("no number") << QStringList{"a.avi", "--jobs"};
    }
    void refusesWhatCannotStart()
    {
        QFETCH(QStringList, arguments);
        const Result r = run(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.stdErr.startsWith("tarvelo convert: "));
        // The reason names the option that was wrong.
        if (arguments.join(' ').contains("--jobs"))
            QVERIFY2(r.stdErr.contains("--jobs"), qPrintable(r.stdErr));
    }

    // A scenario that does not load stops the command with status 2 and the parser's
    // reason, before anything is written; it never runs on built-in values.
    void damagedScenarioIsAUsageError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Scenario mp4;
        mp4.ConvertTo = "MP4 - MPEG4 Container";
        const QByteArray whole = ScenarioFileText(mp4).toUtf8();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
    }
    void damagedScenarioIsAUsageError()
    {
        QFETCH(QByteArray, bytes);
        QFile broken(ScenarioFolder() + "Broken.xml");
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(bytes);
        broken.close();
        const QString folder = env.path("refused/");
        const Result r = run({"--scenario", "Broken", "--to", folder, "a.avi"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.contains("tarvelo convert: the converting scenario \"Broken\" cannot be read: "),
                 qPrintable(r.stdErr));
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!r.stdOut.contains("converted"));
    }

    // A scenario's target size reaches the run: the log tells the rate it chose and the two
    // passes, and the file is made near that size (how near is the engine tests' part; a
    // file this small leaves the encoders little room).
    void targetSizeFromTheScenario()
    {
        Scenario fit;
        fit.ConvertTo = "MP4 - MPEG4 Container";
        fit.TargetSizeMB = "0.25";
        QVERIFY(WriteScenarioFile(fit, "Fit MP4"));
        QVERIFY(makeClip(env.path("eight.avi"), 8));
        const QString folder = env.path("fit/");
        const Result r = run({"--scenario", "Fit MP4", "--verbose", "--to", folder, "eight.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.contains(QRegularExpression(": - Target size 0.25 MB: video \\d+ kb/s beside audio \\d+ kb/s, two passes\n")),
                 qPrintable(r.stdOut));
        QVERIFY2(r.stdOut.contains("[1/1] eight.avi -> " + folder + "eight.mp4 ... done"), qPrintable(r.stdOut));
        const double size = double(QFileInfo(folder + "eight.mp4").size()) / 1048576;
        QVERIFY2(std::abs(size / 0.25 - 1) <= 0.1, qPrintable(QString::number(size)));
    }

    // kill -9 in the middle of the third of five items, then --resume: exactly the rest is
    // converted, none twice, and no incomplete file is left; one item at a time, and two side
    // by side, where the journal names every row in work and each restarts.
    void aKilledJobResumes_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one at a time") << "1";
        QTest::newRow("two side by side") << "2";
    }
    void aKilledJobResumes()
    {
        QFETCH(QString, jobs);
        const QString folder = env.path("killed") + jobs + "/";
        QStringList clips, outputs;
        for (int i = 1; i <= 5; ++i) {
            const QString clip = env.path(QStringLiteral("k%1.avi").arg(i));
            if (!QFileInfo::exists(clip))
                QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=8", "-f",
                                                    "lavfi", "-i", "sine=duration=8", "-shortest", "-c:v", "mpeg4", "-c:a",
                                                    "mp3"}));
            clips << clip;
            outputs << folder + QStringLiteral("k%1.avi").arg(i);
        }
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"),
                QStringList{"convert", "--jobs", jobs, "--scenario", "A General", "--to", folder} + clips);
        QVERIFY(p.waitForStarted());
        // The job's own journal, in the home's "jobs/" folder.
        const auto journalPath = [&] {
            const QStringList names = QDir(env.home() + "jobs").entryList({"*.journal"}, QDir::Files);
            return names.size() == 1 ? env.home() + "jobs/" + names[0] : QString();
        };
        QElapsedTimer clock;
        clock.start();
        std::optional<JobJournalState> seen;
        QStringList partial; // what a run writes before it renames it to the destination
        while (clock.elapsed() < 120000 && p.state() == QProcess::Running) {
            seen = journalPath().isEmpty() ? std::nullopt : JobJournal(journalPath()).read();
            partial = QDir(folder).entryList({".tarvelo-*.part"}, QDir::Files | QDir::Hidden);
            if (seen && seen->InWork.contains(3) && !partial.isEmpty() && QFileInfo(folder + partial[0]).size() > 0)
                break;
            QThread::msleep(2);
        }
        QVERIFY2(seen && seen->InWork.contains(3), "the third item was not caught in work");
        p.kill();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList{journalPath()});
        const std::optional<JobJournalState> left = JobJournal(journalPath()).read();
        QVERIFY(left);
        QVERIFY(left->InWork.contains(3));
        QVERIFY(!left->Done[2]);
        if (jobs == "1") {
            QCOMPARE(left->doneCount(), 2);
            QCOMPARE(left->InWork.keys(), QList<int>{3});
        }
        QStringList rest, done;
        QMap<QString, QDateTime> written;
        for (int i = 0; i < 5; ++i) {
            // A row not done has no file under its name: the runs write beside it.
            QCOMPARE(QFileInfo::exists(outputs[i]), bool(left->Done[i]));
            if (left->Done[i]) {
                written[outputs[i]] = QFileInfo(outputs[i]).lastModified();
                done << FileNameOfPath(outputs[i]);
            } else {
                rest << QStringLiteral("[%1/5] k%1.avi -> %2 ... done\n").arg(i + 1).arg(outputs[i]);
            }
        }
        const int incomplete = QDir(folder).entryList({".tarvelo-*.part"}, QDir::Files | QDir::Hidden).size();
        QVERIFY(incomplete >= 1 && incomplete <= left->InWork.size());

        const QString id = JobJournal(journalPath()).id();
        const Result r = run({"--resume", "--jobs", jobs});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(r.stdOut, "resuming job " + id + "\n" + rest.join(QString()) +
                               QStringLiteral("%1 of %1 converted, 0 skipped, 0 failed\n").arg(rest.size()));
        for (auto file = written.cbegin(); file != written.cend(); ++file)
            QCOMPARE(QFileInfo(file.key()).lastModified(), file.value());
        QCOMPARE(QDir(env.home() + "jobs").entryList(QDir::Files), QStringList());
        QStringList names;
        for (const QString &o : outputs)
            names << FileNameOfPath(o);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        for (const QString &o : outputs) {
            FFmpegVideoEngine probe;
            QCOMPARE(probe.openSource(o), 0);
            QCOMPARE(probe.sourceInfo().facts.wholeSeconds(), 8);
        }
    }

    // Two jobs in one home: one is killed while the other ends. The one that ended removes
    // its own journal only; the killed one is resumed and finished, its hidden file gone.
    // A long item is encoded in segments, each noted in the journal as it is finished:
    // killed (kill -9) once two are done, the job goes on with "--resume" from there,
    // encoding only the segments not done, and its file is as one made in one go: the same
    // container, codecs and streams, the same length within a frame, the same quality.
    void aKilledLongItemResumesFromItsSegments()
    {
        Scenario h264;
        h264.ConvertTo = "MP4 - MPEG4 Container";
        h264.VideoCodec = "H.264/AVC";
        h264.AudioCodec = "MP4-AAC";
        QVERIFY(WriteScenarioFile(h264, "MP4 H264"));
        const QString clip = env.path("long.avi");
        QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=40", "-f", "lavfi",
                                            "-i", "sine=frequency=440:duration=40", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "mp3"}));
        const QString folder = env.path("segmented/");
        const QString output = folder + "long.mp4";

        // The same item made whole, for comparison.
        const QString whole = env.path("whole.mp4");
        {
            FFmpegVideoEngine engine;
            QCOMPARE(engine.openSource(clip), 0);
            RunTarget target;
            target.source = clip;
            target.destination = whole;
            const enginetest::RunResult made = enginetest::runEngine(engine, runSettingsFor(h264, target, engine), 120000);
            QVERIFY2(made.finished && made.errorCode == 0, qPrintable(made.errorText));
        }

        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), QStringList{"convert", "--scenario", "MP4 H264", "--to", folder, clip});
        QVERIFY(p.waitForStarted());
        const QString jobs = env.home() + "jobs/";
        QString journal;
        std::optional<JobJournalState> seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000 && p.state() == QProcess::Running) {
            const QStringList names = QDir(jobs).entryList({"*.journal"}, QDir::Files);
            journal = names.size() == 1 ? jobs + names[0] : QString();
            seen = journal.isEmpty() ? std::nullopt : JobJournal(journal).read();
            if (seen && pictureSegments(*seen).size() >= 2)
                break;
            QThread::usleep(500);
        }
        QVERIFY2(seen && pictureSegments(*seen).size() >= 2, "the item was not caught with two segments done");
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        QVERIFY(!QFileInfo::exists(output));
        const std::optional<JobJournalState> left = JobJournal(journal).read();
        QVERIFY(left && !left->Done[0]);
        const QList<int> kept = pictureSegments(*left);
        QVERIFY(kept.size() >= 2);
        // The sound, made first, is a segment of its own, after the picture's four.
        QVERIFY(left->SegmentsDone.value(1).contains(4));

        const Result r = run({"--resume", "--verbose"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        const QString log = r.stdOut + r.stdErr;
        // Nor is the sound, which the killed run had finished.
        QVERIFY2(!log.contains("The streams besides the picture:"), qPrintable(log));
        // Four segments of ten seconds; those the journal holds are not encoded again.
        for (int segment = 0; segment < 4; ++segment)
            QVERIFY2(log.contains(QStringLiteral("Segment %1 of 4:").arg(segment + 1)) != kept.contains(segment), qPrintable(log));
        if (kept.size() < 4)
            QVERIFY2(log.contains(QStringLiteral("%1 of 4 segments were finished before; going on from segment %2")
                                      .arg(kept.size()).arg(kept.size() + 1)),
                     qPrintable(log));
        QCOMPARE(QDir(jobs).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"long.mp4"});

        const enginetest::Probed made = enginetest::probeFile(output), reference = enginetest::probeFile(whole);
        QVERIFY(made.ok && reference.ok);
        QCOMPARE(made.format, reference.format);
        QCOMPARE(made.video, QString("h264"));
        QCOMPARE(made.audio, reference.audio);
        QCOMPARE(streamCount(output), streamCount(whole));
        QVERIFY2(std::abs(made.duration - reference.duration) <= 0.04, qPrintable(QStringLiteral("%1 against %2").arg(made.duration).arg(reference.duration)));
        const double ssimMade = ssimAgainst(output, clip), ssimWhole = ssimAgainst(whole, clip);
        qInfo("segments kept %lld; SSIM %.4f, made whole %.4f; %.3f s, made whole %.3f s", qlonglong(kept.size()), ssimMade, ssimWhole,
              made.duration, reference.duration);
        QVERIFY2(ssimMade > 0 && std::abs(ssimMade - ssimWhole) <= 0.002, qPrintable(QStringLiteral("SSIM %1 against %2").arg(ssimMade).arg(ssimWhole)));
    }

    void twoJobsInOneHome()
    {
        const QString source = env.path("long.mp4");
        if (!QFileInfo::exists(source))
            QVERIFY(enginetest::makeClip(source, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "90", "-c:v",
                                                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
        const QString slow = env.path("home jobs/slow/"), quick = env.path("home jobs/quick/");
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), {"convert", "--scenario", "A General", "--to", slow, "long.mp4"});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(slow).entryList({".tarvelo-*.part"}, QDir::Files | QDir::Hidden).size() == 1 ||
                                     p.state() == QProcess::NotRunning,
                                 30000);
        const Result other = run({"--scenario", "Audio MP3", "--to", quick, "a.avi"});
        QVERIFY2(other.status == 0, qPrintable(other.stdOut + other.stdErr));
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        QVERIFY(p.waitForFinished());
        QCOMPARE(JobJournal::interrupted(env.home()).size(), 1);

        const Result r = run({"--resume"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.contains("[1/1] long.mp4 -> " + slow) && r.stdOut.contains(" ... done\n1 of 1 converted"),
                 qPrintable(r.stdOut));
        const QStringList left = QDir(slow).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);
        QVERIFY(left[0].startsWith("long."));
        QCOMPARE(QDir(env.path("jobs")).entryList(QDir::Files), QStringList());
    }

    // Help and version of the command and of the program.
    void helpAndVersion()
    {
        Result r = run({"--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("--skip-existing"));
        QVERIFY(r.stdOut.contains("--verbose"));
        r = run({"--version"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("1.0.4"));

        r = runProgram({"--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.startsWith("Usage: tarvelo [options]"));
        QVERIFY(r.stdOut.contains("tarvelo --install"));
        for (const char *version : {"--version", "-v"}) {
            r = runProgram({version});
            QCOMPARE(r.status, 0);
            QCOMPARE(r.stdOut, QString("tarvelo 1.0.4\n"));
        }
    }

    // Only no words, "-st", Qt's own display arguments and files that exist start the main
    // window; anything else is told with the usage and status 2, without a window.
    void unknownCommandsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown command") << QStringList{"splice", "a.avi"} << "splice";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "--bogus";
        QTest::newRow("a missing file") << QStringList{"missing.avi"} << "missing.avi";
        QTest::newRow("a missing file after --") << QStringList{"--", "--bogus"} << "--bogus";
        QTest::newRow("-st twice") << QStringList{"-st", "-st"} << "-st";
        QTest::newRow("after a Qt argument") << QStringList{"-platform", "offscreen", "-st", "--bogus"} << "--bogus";
        QTest::newRow("Qt argument without its value") << QStringList{"-platform"} << "-platform";
    }
    void unknownCommandsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Result r = runProgram(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.stdOut.isEmpty());
        QVERIFY2(r.stdErr.startsWith("tarvelo: unknown command or option, or no such file: " + named + "\n"),
                 qPrintable(r.stdErr));
        QVERIFY(r.stdErr.contains("Usage: tarvelo [options]"));
        QVERIFY(r.stdErr.contains("tarvelo convert ..."));
    }
};

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
