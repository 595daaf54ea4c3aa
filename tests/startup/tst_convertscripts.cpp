/*
 * Checks that the convert command handles scripts: initTestCase makes the "Video MP4" scenario the
 * default, writes it, and makes two source clips in the test home. Each test writes scripts with
 * script(), runs the program through run(), and checks the exit status, the printed summary and
 * the output files as ffprobe reads them. Both tests rely on the clips and settings from
 * initTestCase, which skips everything when TARVELO_BIN or ffmpeg is missing.
 */
#include "JobMedia.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "items/ItemsListFile.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QtTest>

// Effects scripts in a batch next to ordinary files, converted by "tarvelo convert" with
// the real engine: each script's rendering reaches its output, and a script that cannot
// render fails its own item only.
class TestConvertScripts : public QObject {
    Q_OBJECT
    TestEnv env;

    // Every call puts "convert" first and passes env.home() to runTarvelo, so bare names such as
    // "plain.avi" name files made in that home.
    ProgramRun run(const QStringList &arguments) { return runTarvelo(env.home(), QStringList{"convert"} + arguments); }
    QString script(const QString &name, const QString &source, const QString &effect)
    {
        // The script uses CRLF line endings; %1 is the source path inside the quotes and %2 is one
        // effect line that reassigns videoclip before it is returned.
        const QString text = QStringLiteral("#The files:\r\nFile1 = Directshowsource(\"%1\")\r\nvideoclip = File1\r\n\r\n"
                                            "#The effects:\r\n%2\r\n\r\n#Return the results:\r\nreturn videoclip\r\n")
                                 .arg(source, effect);
        // An empty path means the save failed, which each test checks before running.
        return SaveTextFile(text, env.path(name)) ? env.path(name) : QString();
    }
    static int pictures(const QString &path)
    {
        QProcess p;
        // -count_frames decodes the first video stream and csv=p=0 prints only the count, so
        // output that fails to parse gives 0; a 2 s clip at 25 pictures a second gives 50.
        p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", path});
        p.waitForFinished(60000);
        return p.readAllStandardOutput().trimmed().toInt();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        // With Video MP4 as the default scenario, runs without --scenario write .mp4 files.
        env.writeSettings("[General]\nMainScen=Video MP4\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        Scenario mp4;
        mp4.ConvertTo = "MP4 - MPEG4 Container";
        QVERIFY(WriteScenarioFile(mp4, "Video MP4"));
        // 50 pictures of 160x120, decoded with reordering, and one of 3 s.
        if (!enginetest::makeClip(env.path("clip.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi",
                                                         "-i", "sine", "-t", "2", "-c:v", "libx264", "-bf", "3",
                                                         "-pix_fmt", "yuv420p", "-c:a", "aac"})
            || !makeClip(env.path("plain.avi"), 3))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    void scriptsConvertNextToFiles()
    {
        const QString turned = script("turned.avs", env.path("clip.mp4"), "videoclip = TurnLeft (videoclip)");
        const QString cropped = script("cropped.avs", env.path("plain.avi"), "videoclip = Crop (videoclip, 0, 0, 100, 60)");
        // A crop 999 wide cannot fit the 160-wide source, so this script cannot render; the first
        // run leaves it out.
        const QString broken = script("broken.avs", env.path("clip.mp4"), "videoclip = Crop (videoclip, 0, 0, 999, 0)");
        QVERIFY(!turned.isEmpty() && !cropped.isEmpty() && !broken.isEmpty());
        const QString out = env.path("out/");

        // Each output takes its input's base name with .mp4, so clip.mp4 is also written as
        // out/clip.mp4.
        ProgramRun r = run({"--to", out, "plain.avi", "turned.avs", "clip.mp4", "cropped.avs"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(r.stdOut.endsWith("4 of 4 converted, 0 skipped, 0 failed\n"));
        const struct {
            const char *file;
            int width, height;
            double seconds;
        } expected[] = {{"plain.mp4", 160, 120, 3}, {"turned.mp4", 120, 160, 2}, {"clip.mp4", 160, 120, 2},
                        {"cropped.mp4", 100, 60, 3}};
        for (const auto &e : expected) {
            const enginetest::Probed p = enginetest::probeFile(out + e.file);
            QVERIFY2(p.ok, e.file);
            QCOMPARE(QSize(p.width, p.height), QSize(e.width, e.height));
            // Durations may differ from the expected ones by up to 0.15 s.
            QVERIFY2(qAbs(p.duration - e.seconds) < 0.15, qPrintable(QString("%1: %2 s").arg(e.file).arg(p.duration)));
        }
        // Every picture of the script's source reaches the converted file.
        QCOMPARE(pictures(out + "turned.mp4"), 50);

        // In a list, the script that cannot render fails alone; the others convert.
        QVector<ItemRow> rows;
        for (const char *name : {"plain.avi", "broken.avs", "turned.avs"}) {
            ItemRow row;
            row.ItemName = name;
            row.Source = env.path(name);
            rows << row;
        }
        QVERIFY(SaveTextFile(ItemsListText(rows), env.path("mixed.flst")));
        // --overwrite is needed because plain.mp4 and turned.mp4 remain from the first run.
        r = run({"--overwrite", "--to", out, "--list", "mixed.flst"});
        // Exit status 1 reports that at least one item failed, although the others still
        // converted.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdOut.contains("[2/3] broken.avs -> " + out + "broken.mp4 ... failed: "), qPrintable(r.stdOut));
        QVERIFY(r.stdOut.endsWith("2 of 3 converted, 0 skipped, 1 failed\n"));
        QVERIFY(!QFileInfo::exists(out + "broken.mp4"));
        // turned.avs comes after the failed item in the list, so this shows the failure did not
        // stop later items.
        QCOMPARE(pictures(out + "turned.mp4"), 50);
    }

    // A script's frames have no codec to keep: "Same Video Codec" and "Same Audio Codec"
    // take the format's own, so the AVI holds MPEG-4 video and MP3 sound, not raw frames.
    void sameCodecsOfAScriptAreTheFormatsOwn()
    {
        Scenario same;
        same.ConvertTo = "AVI - Audio-Video Interleave";
        same.VideoCodec = "Same Video Codec";
        same.AudioCodec = "Same Audio Codec";
        QVERIFY(WriteScenarioFile(same, "Same AVI"));
        QVERIFY(!script("same.avs", env.path("clip.mp4"), "videoclip = TurnLeft (videoclip)").isEmpty());
        const QString out = env.path("same/");
        const ProgramRun r = run({"--scenario", "Same AVI", "--to", out, "same.avs"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        const enginetest::Probed p = enginetest::probeFile(out + "same.avi");
        QVERIFY(p.ok);
        QCOMPARE(p.format, QString("avi"));
        QCOMPARE(p.video, QString("mpeg4"));
        QCOMPARE(p.audio, QString("mp3"));
        // TurnLeft turns the 160x120 source into 120x160 in the AVI as well.
        QCOMPARE(QSize(p.width, p.height), QSize(120, 160));
        QCOMPARE(pictures(out + "same.avi"), 50);
    }
};

QTEST_GUILESS_MAIN(TestConvertScripts)
#include "tst_convertscripts.moc"
