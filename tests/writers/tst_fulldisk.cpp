/*
 * Runs the items-list saver, a batch conversion and the scenario writer against a destination that
 * cannot take a large write, then checks what is left on disk. initTestCase decides once whether a
 * tmpfs was mounted, and that flag steers fill, unfill and the expected error text in every test.
 * Each test first saves a small baseline, calls fill just before the write that must fail and
 * unfill right after it, so the checks run with the space or limit restored. leftovers then
 * compares the folder with the final name to catch partial files.
 */
#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// The list and scenario writers on a full disk: the write is refused, the old content stays
// under the final name and no partial file is left beside it. A small tmpfs stands for the
// disk where the test may mount one (root, as in CI); elsewhere a file-size limit does.
class TestFullDisk : public QObject {
    Q_OBJECT
    TestEnv env;
    // Ends with a slash, so callers append file names directly.
    QString disk;
    // True only when mount exits normally with code 0; it stays false for non-root runs.
    bool mounted = false;
    // Filled by fill's getrlimit and put back by unfill; it is meaningful only after fill in limit
    // mode.
    rlimit savedLimit{};

    // A missing or unreadable file gives an empty array, so a lost file compares unequal to a
    // non-empty baseline.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Fills the disk, or lowers the file-size limit, so that no large write can succeed.
    void fill()
    {
        if (mounted) {
            QFile filler(disk + "filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // Writes 4 KiB blocks until a short write or a failed flush; the flush pushes buffered
            // data out so the failure shows here rather than at close.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else {
            // With SIGXFSZ left at its default, going over the limit would kill the test process;
            // ignored, the write fails instead.
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
            rlimit low = savedLimit;
            // The limit binds only writes made after this call, so the baseline saves made before
            // fill are unaffected.
            low.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
        }
    }
    void unfill()
    {
        // In limit mode only the limit is put back; SIGXFSZ stays ignored.
        if (mounted)
            QFile::remove(disk + "filler");
        else
            setrlimit(RLIMIT_FSIZE, &savedLimit);
    }
    QStringList leftovers(const QString &folder, const QString &finalName) const
    {
        // Hidden files are included so that dot-named temporary files also count as leftovers.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // An empty finalName removes nothing, so every file other than the filler counts.
        names.removeAll(finalName);
        names.removeAll("filler");
        return names;
    }

private slots:
    void initTestCase()
    {
        disk = env.path("disk/");
        QVERIFY(QDir().mkpath(disk));
        // Mounting needs root; without it the file-size limit is used.
        if (geteuid() == 0) {
            QProcess mount;
            mount.start("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk});
            mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit
                      && mount.exitCode() == 0;
        }
        if (!mounted)
            qInfo("no tmpfs could be mounted; a file-size limit stands for the full disk");
    }
    void cleanupTestCase()
    {
        if (mounted)
            QProcess::execute("umount", {disk});
    }

    void listWriterKeepsTheOldList()
    {
        const QString source = env.path("clip.mp4");
        QVERIFY(SaveTextFile("x", source));
        ItemRow row;
        row.ItemName = "clip.mp4";
        row.Source = source;
        ItemsList list;
        list.setListPath(disk + "full.flst");
        list.model()->setRows({row});
        QVERIFY(list.SaveGridToFile());
        // The baseline is read before fill, while the write can still succeed.
        const QByteArray old = readBytes(disk + "full.flst");

        // 2000 copies of the row make the list large enough to fail under either mode.
        QVector<ItemRow> many(2000, row);
        list.model()->setRows(many);
        fill();
        QSignalSpy failed(&list, &ItemsList::saveFailed);
        const bool saved = list.SaveGridToFile();
        // The space or limit is restored before the checks, so a failing check cannot leave it
        // reduced for later tests.
        unfill();
        QVERIFY(!saved);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(readBytes(disk + "full.flst"), old);
        QCOMPARE(leftovers(disk, "full.flst"), QStringList());
    }

    // A conversion onto the full disk fails as a write failure, named as such in the box,
    // the row, the log and the error file, with no advice about formats and nothing left.
    void conversionNamesTheFullDisk()
    {
        ScriptedPrompt prompt;
        const QString source = env.path("clip.avi");
        if (!makeClip(source))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemRow row;
        row.ItemName = "clip.avi";
        row.Source = source;
        ItemRowList rows({row});
        FFmpegVideoEngine engine;
        BatchJob job(engine, rows);
        QStringList log;
        connect(&job, &BatchJob::logLine, [&](const QString &t) { log << t; });
        QSignalSpy finished(&job, &BatchJob::finished);
        BatchJobSetup setup;
        setup.DestinationFolder = disk + "convert/";
        QVERIFY(QDir().mkpath(setup.DestinationFolder));
        setup.Settings.Prefix = "[file_name].[convert_extension]";
        fill();
        job.start(setup);
        const bool ended = finished.wait(60000);
        unfill();
        QVERIFY(ended);
        // The expected text depends on whether the tmpfs or the file-size limit was used.
        const QString named = mounted ? "no space left on the disk" : "the file is too large for the file system";
        QCOMPARE(job.failedCount(), 1);
        QCOMPARE(prompt.texts().size(), 1);
        QVERIFY2(prompt.texts()[0].startsWith("Erorr: Cannot write " + setup.DestinationFolder + "clip.avi: " + named), qPrintable(prompt.texts()[0]));
        QVERIFY(!prompt.texts()[0].contains("Format is not supported"));
        QCOMPARE(rows.rows()[0].Progress, "Write Error: " + named + " (8)");
        QVERIFY2(log.join('\n').contains(named) && !log.join('\n').contains("Cannot convert to selected format"),
                 qPrintable(log.join('\n')));
        QFile error(env.path("last_error.txt"));
        QVERIFY(error.open(QIODevice::ReadOnly));
        QVERIFY(error.readAll().contains(named.toUtf8()));
        // With an empty final name, any file in the destination folder fails the check.
        QCOMPARE(leftovers(setup.DestinationFolder, QString()), QStringList());
    }

    void scenarioWriterKeepsTheOldScenario()
    {
        // The scenario folder lives on the full disk for this test.
        qputenv("TARVELO_HOME", disk.toLocal8Bit());
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "Full"));
        const QByteArray old = readBytes(ScenarioFilePath("Full"));
        Scenario big;
        // 300 * 1024 gives 307,200 characters, above both the 256 KiB tmpfs and the 64 KiB limit.
        big.VideoBitrate = QString(300 * 1024, '9');
        fill();
        const bool written = WriteScenarioFile(big, "Full");
        unfill();
        // The home is restored before the checks so that later tests do not write onto the full
        // disk.
        qputenv("TARVELO_HOME", env.home().toLocal8Bit());
        QVERIFY(!written);
        QCOMPARE(readBytes(disk + "Scens/Full.xml"), old);
        QCOMPARE(leftovers(disk + "Scens/", "Full.xml"), QStringList());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
