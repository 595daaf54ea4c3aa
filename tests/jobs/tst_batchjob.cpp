/*
 * Exercises BatchJob, which walks a list of item rows and drives a video engine over each, mostly
 * against FakeEngine and in-memory rows so every run, box, log line and end event can be checked
 * exactly. The Fixture bundles a test folder, a scripted prompt, the fake engine, the rows,
 * recorded end actions and a job whose logLine and currentCaption signals are collected; a test
 * edits its setup, then calls run. Timing tests replace the job's clock and step it by hand,
 * driving progress through engine signals and calling tick. A few tests use the real FFmpeg engine
 * and skip when the ffmpeg program is missing.
 */
#include "FakeEngine.h"
#include "RecordingEndActions.h"
#include "JobMedia.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobNaming.h"
#include "jobs/JobRows.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// With no source given the row points at /media/<name>, so item("a.avi") reads /media/a.avi, the
// path that the engine call records are checked against.
ItemRow item(const QString &name, const QString &source = QString())
{
    ItemRow row;
    row.ItemName = name;
    row.Source = source.isEmpty() ? QStringLiteral("/media/") + name : source;
    return row;
}

// Gives an empty string when the file cannot be opened, so a missing output compares equal to "".
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One job over a fake engine and in-memory rows, with its log and end events recorded.
struct Fixture {
    // Gives the test its own folder; env.path builds paths inside it, and the tests look there for
    // the job's last_error.txt.
    TestEnv env;
    // Answers the job's boxes from answers in turn and records each shown box's text and buttons,
    // which the tests read back.
    ScriptedPrompt prompt;
    FakeEngine engine;
    ItemRowList rows;
    RecordingEndActions actions;
    // Declared after engine, rows and actions because members are built in declaration order, so
    // all three exist when the job takes them.
    BatchJob job{engine, rows, &actions};
    QStringList log;
    QStringList captions;
    BatchJobSetup setup;

    // Connects the log and caption before any run and sets the defaults most tests rely on: an
    // existing out/ folder, a sound and turning off the computer, which is why a job with no
    // failure ends with "sound /snd/notify.wav" then "countdown 30".
    explicit Fixture(QVector<ItemRow> items) : rows(std::move(items))
    {
        QObject::connect(&job, &BatchJob::logLine, [this](const QString &t) { log << t; });
        QObject::connect(&job, &BatchJob::currentCaption, [this](const QString &t) { captions << t; });
        // Ends in a slash, so out(name) can simply append a file name.
        setup.DestinationFolder = env.path(QStringLiteral("out/"));
        QDir().mkpath(setup.DestinationFolder);
        setup.ScenarioName = QStringLiteral("A General");
        setup.EndEvents.PlaySound = true;
        setup.EndEvents.PlayAtEndFile = QStringLiteral("/snd/notify.wav");
        setup.EndEvents.TurnOffComputer = true;
    }
    QString out(const QString &name) const { return setup.DestinationFolder + name; }
    // Two items side by side, their runs driven by hand; the second engine is made when
    // the job starts.
    FakeEngine *second = nullptr;
    // Makes both engines start runs without ending them, so the test ends each run itself with
    // finishWithOutput or finishWithError. The first engine's another factory builds the second
    // engine when the job asks for one and keeps a plain pointer to it in second, while the
    // unique_ptr goes to the caller.
    void twoByHand()
    {
        engine.onStart = [](FakeEngine &) {};
        engine.another = [this] {
            auto made = std::make_unique<FakeEngine>();
            made->onStart = [](FakeEngine &) {};
            second = made.get();
            return made;
        };
        // Two cores, so the job may run two items at once.
        job.setCores(2);
    }
    void run() { job.start(setup); }
};
}

class TestBatchJob : public QObject {
    Q_OBJECT
private slots:
    // Each row expands a name template for an item name and row number with AVI output; the
    // expected names show the result lowercased, the source extension replaced, inner dots dropped
    // and path separators turned into underscores.
    void nameTemplates_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        const QString t1 = "[file_name].[convert_extension]";
        const QString t2 = "[file_name].[source_extension].[convert_extension]";
        const QString t3 = "[file_name]_[123].[convert_extension]";
        const QString t4 = "[file_name]_[123].[source_extension].[convert_extension]";
        const QString t5 = "[123].[convert_extension]";
        const QString t6 = "[123].[source_extension].[convert_extension]";
        // [123] is the row number, 3 here, so t3 gives holiday_3.avi.
        QTest::newRow("1") << t1 << "Holiday.mp4" << 3 << "holiday.avi";
        QTest::newRow("2") << t2 << "Holiday.mp4" << 3 << "holiday.mp4.avi";
        QTest::newRow("3") << t3 << "Holiday.mp4" << 3 << "holiday_3.avi";
        QTest::newRow("4") << t4 << "Holiday.mp4" << 3 << "holiday_3.mp4.avi";
        QTest::newRow("5") << t5 << "Holiday.mp4" << 3 << "3.avi";
        QTest::newRow("6") << t6 << "Holiday.mp4" << 3 << "3.mp4.avi";
        // The last dot splits name from extension: My.Clip loses its inner dot to become myclip,
        // and the source extension AVI is lowered to avi.
        QTest::newRow("dots joined") << t2 << "My.Clip.AVI" << 1 << "myclip.avi.avi";
        QTest::newRow("no dot, name") << t1 << "clip" << 2 << "clip.avi";
        // With no dot the source extension is empty, so the template's two dots meet: clip_2..avi.
        QTest::newRow("no dot, extension") << t4 << "Clip" << 2 << "clip_2..avi";
        // Bracket text that comes from the item name is not expanded again; only placeholders
        // written in the template are replaced.
        QTest::newRow("placeholder text in a name stays") << t1 << "a[source_extension].mp4" << 1
                                                          << "a[source_extension].avi";
        // Dropping the dots of ../../etc/x leaves //etc/x, and the slashes become underscores,
        // giving __etc_x, a plain name inside the destination folder.
        QTest::newRow("slash cannot leave the folder") << t1 << "../../etc/x.mp4" << 1 << "__etc_x.avi";
    }
    void nameTemplates()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, itemName);
        QFETCH(int, row);
        QFETCH(QString, expected);
        // The expected names take their avi extension from this format name.
        QCOMPARE(ExpandNameTemplate(pattern, {row, itemName, "AVI - Audio-Video Interleave"}), expected);
    }

    void tagTextKeepsCase()
    {
        // Tag text keeps case, unlike file names: Trip stays Trip and 3GP2 keeps its capitals.
        const NamingValues v{2, "Trip.avi", "3GP2 - 3rd Generation Portables"};
        QCOMPARE(ExpandTagText("Part [123] of [file_name] ([source_extension] to [convert_extension])", v),
                 QString("Part 2 of Trip (avi to 3GP2)"));
        // Placeholders match only in lowercase and only when closed, so both pieces stay as
        // written.
        QCOMPARE(ExpandTagText("[FILE_NAME] [123", v), QString("[FILE_NAME] [123"));
    }

    // A job runs every row in order: destinations from the template, tags expanded per row,
    // every run started with the scenario's choices and numbers.
    void jobDrivesEngineInOrder()
    {
        Fixture f({item("a.avi"), item("Trip.mpg")});
        // This template names outputs by row number alone, giving 1.mp3 and 2.mp3.
        f.setup.Settings.Prefix = "[123].[convert_extension]";
        f.setup.Settings.ConvertTo = "MP3 - MPEG-1 Audio Layer 3";
        f.setup.Settings.AudioChannels = "Stereo";
        // The rate text sets a rate preset choice; the fake engine writes presetVideoBitrate, 999,
        // into its numbers when that choice is set, and each run must still carry it.
        f.setup.Settings.VideoRate = "300 kbps";
        f.setup.Settings.VideoMaxRate = "450";
        f.setup.Settings.VideoFPSx = "29.97";
        f.setup.Settings.txtAudioSample = "44100";
        // The row is copied out, tagged and put back as a new list, so only the second row has
        // tags.
        ItemRow tagged = f.rows.row(1);
        tagged.TagTitle = "Part [123] of [file_name]";
        tagged.TagAuth = "Me";
        f.rows = ItemRowList({f.rows.row(0), tagged});
        f.run();

        // The first engine call opens the first row's source, so nothing else reaches the engine
        // before the job walks row 1.
        QCOMPARE(f.engine.calls.at(0), "openSource /media/a.avi");
        QCOMPARE(f.engine.calls.count("start"), 2);
        QCOMPARE(f.engine.started.size(), 2);
        // Every run gets the same choices and numbers from the scenario; only destinations,
        // sources and tags differ by row.
        for (const RunSettings &settings : f.engine.started) {
            QCOMPARE(QList<int>(std::begin(settings.choices), std::end(settings.choices)),
                     QList<int>({12, 1, 1, 3, 1, 1, 1, 1, 1}));
            QCOMPARE(settings.numbers.AudioChannels, 2);
            QCOMPARE(settings.numbers.VideoBitrate, 999); // "-1" leaves the preset's number
            QCOMPARE(settings.numbers.VideoMaxRate, 450);
            QCOMPARE(settings.numbers.VideoFrameRate, 29.97);
            QCOMPARE(settings.numbers.AudioSampleRate, 44100);
        }

        QCOMPARE(f.engine.started[0].run.DestinationFile, f.out("1.mp3"));
        QCOMPARE(f.engine.started[1].run.DestinationFile, f.out("2.mp3"));
        QCOMPARE(f.engine.started[1].run.SourceFile, QString("/media/Trip.mpg"));
        // For row 2 the title's [123] gives 2 and [file_name] gives Trip, the item name without
        // its extension.
        QCOMPARE(f.engine.started[1].run.MetaTitle, QString("Part 2 of Trip"));
        QCOMPARE(f.engine.started[1].run.MetaAuthor, QString("Me"));
        // Each run is told to overwrite; existing destinations are dealt with by the job's own
        // question or rule before the run starts, as the overwrite tests show.
        QVERIFY(f.engine.started[1].run.OverwriteOutput);

        QCOMPARE(f.rows.rows()[0].Progress, QString("Done."));
        QCOMPARE(f.rows.rows()[1].Progress, QString("Done."));
        // Each item logs its opening, start and success, and the job closes with Done.
        QCOMPARE(f.log, QStringList({" - Opening a.avi", " - Start convert...", " - Success.", " - Opening Trip.mpg",
                                     " - Start convert...", " - Success.", " - Done."}));
        QCOMPARE(f.job.convertedCount(), 2);
        QVERIFY(!f.job.isRunning());
        // With no failure both default end events run, the sound first.
        QCOMPARE(f.actions.calls, QStringList({"sound /snd/notify.wav", "countdown 30"}));
    }

    // RangeAll "1" converts the whole file whatever the other fields hold; otherwise the time
    // fields are rounded to whole seconds, halves to even, so 2.5 gives 2 and 3.5 gives 4, and an
    // empty field counts as 0.
    void rangeReachesEngineRounded_data()
    {
        QTest::addColumn<QString>("rangeAll");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("len");
        QTest::addColumn<QString>("mb");
        QTest::addColumn<QList<int>>("expected"); // start, length, size
        // Start, length and size are filled yet ignored because RangeAll is 1.
        QTest::newRow("whole file") << "1" << "5" << "3" << "7" << QList<int>{0, 0, 0};
        QTest::newRow("time, halves to even") << "0" << "2.5" << "3.5" << "" << QList<int>{2, 4, 0};
        // A size alone gives a size range with no time range.
        QTest::newRow("size") << "0" << "" << "" << "700" << QList<int>{0, 0, 700};
        QTest::newRow("nothing filled") << "0" << "" << "" << "" << QList<int>{0, 0, 0};
    }
    void rangeReachesEngineRounded()
    {
        QFETCH(QString, rangeAll);
        QFETCH(QString, start);
        QFETCH(QString, len);
        QFETCH(QString, mb);
        QFETCH(QList<int>, expected);
        ItemRow r = item("a.avi");
        r.RangeAll = rangeAll;
        r.RangeStart = start;
        r.RangeLen = len;
        r.RangeMB = mb;
        // Built after the row is filled, since the fixture takes its rows when constructed.
        Fixture f({r});
        f.run();
        QCOMPARE(f.engine.started.size(), 1);
        const EngineRunData &run = f.engine.started[0].run;
        // The time range reaches the engine as seconds in doubles, the size as whole megabytes.
        QCOMPARE(run.RangeStart, double(expected[0]));
        QCOMPARE(run.RangeLength, double(expected[1]));
        QCOMPARE(run.RangeSizeMB, expected[2]);
    }

    // Yes writes over the existing clip.avi; No keeps the old file, marks the item Done. without a
    // run, and the job goes on; Cancel ends the job as aborted, leaves the second row Ready. and
    // runs no end events.
    void overwriteQuestion_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("secondRow");
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("yes") << PromptAnswer::Yes << "Done." << "Done." << "converted" << false
                             << QStringList{"sound /snd/notify.wav", "countdown 30"};
        QTest::newRow("no") << PromptAnswer::No << "Done." << "Done." << "old" << false
                            << QStringList{"sound /snd/notify.wav", "countdown 30"};
        QTest::newRow("cancel") << PromptAnswer::Cancel << "Aborted." << "Ready." << "old" << true << QStringList{};
    }
    void overwriteQuestion()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, firstRow);
        QFETCH(QString, secondRow);
        QFETCH(QString, firstFile);
        QFETCH(bool, aborted);
        QFETCH(QStringList, events);
        // The default template gives the first item the destination out/clip.avi, which exists,
        // while its source /v1/clip.avi is another file, so the job asks rather than refusing.
        Fixture f({item("clip.avi", "/v1/clip.avi"), item("other.avi")});
        // SaveTextFile ends the text with a line break (the source test expects "original\r\n"),
        // so cutting the file to 3 bytes leaves exactly "old" for the comparison below.
        QVERIFY(SaveTextFile("old", f.out("clip.avi")));
        QFile(f.out("clip.avi")).resize(3);
        // One answer for the one question the job must ask.
        f.prompt.answers = {answer};
        QSignalSpy finished(&f.job, &BatchJob::finished);
        f.run();

        QCOMPARE(f.prompt.shown.size(), 1);
        // The question's line breaks are \r\n, as the job writes them.
        QCOMPARE(f.prompt.shown[0].text, "The file: \r\n" + f.out("clip.avi") + "\r\nis already exists, overwrite it?");
        QCOMPARE(f.prompt.shown[0].buttons, PromptButtons::YesNoCancel);
        QCOMPARE(f.rows.rows()[0].Progress, firstRow);
        QCOMPARE(f.rows.rows()[1].Progress, secondRow);
        QCOMPARE(readAll(f.out("clip.avi")), firstFile);
        QCOMPARE(finished.size(), 1);
        // finished carries whether the job was aborted.
        QCOMPARE(finished[0][0].toBool(), aborted);
        // Neither skipping nor cancelling counts as a job failure.
        QVERIFY(!f.job.jobFailed());
        QCOMPARE(f.actions.calls, events);
        // The last caption tells an aborted job from one that ended normally.
        QCOMPARE(f.captions.last(), aborted ? QString("Aborted") : QString("Ready"));
    }

    // An item left out at the overwrite question right after a failed run gets its own
    // ending, not the failed run's.
    void skipAfterFailedRun_data()
    {
        // No and Cancel both come right after row 1 failed; row 2 must show Done. or Aborted.,
        // never row 1's error.
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("secondRow");
        QTest::addColumn<QString>("thirdRow");
        QTest::newRow("no") << PromptAnswer::No << "Done." << "Done.";
        QTest::newRow("cancel") << PromptAnswer::Cancel << "Aborted." << "Ready.";
    }
    void skipAfterFailedRun()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, secondRow);
        QFETCH(QString, thirdRow);
        Fixture f({item("a.avi"), item("clip.avi"), item("c.avi")});
        QVERIFY(SaveTextFile("old", f.out("clip.avi")));
        int runNo = 0;
        // The first run fails with code 5 and every later run writes its output.
        f.engine.onStart = [&](FakeEngine &e) {
            if (++runNo == 1)
                e.finishWithError(5, "Error while opening encoder");
            else
                e.finishWithOutput();
        };
        // Ok closes the error box after row 1; the second answer is for the overwrite question
        // about clip.avi.
        f.prompt.answers = {PromptAnswer::Ok, answer};
        f.run();

        QCOMPARE(f.prompt.shown.size(), 2);
        QCOMPARE(f.prompt.shown[1].buttons, PromptButtons::YesNoCancel);
        // The number in parentheses is the engine's error code.
        QCOMPARE(f.rows.rows()[0].Progress, QString("Conversion Error (5)"));
        QCOMPARE(f.rows.rows()[1].Progress, secondRow);
        QCOMPARE(f.rows.rows()[2].Progress, thirdRow);
        // Only row 1 counts as failed; neither a No nor a Cancel adds to the count.
        QCOMPARE(f.job.failedCount(), 1);
        QVERIFY(!f.job.isRunning());
    }

    // A destination that is the source itself (the same path, or a link or ".." leading to
    // it) is never written, whatever the rule; the row, the log and the count say so and
    // the job goes on.
    void sourceIsNeverItsOwnDestination_data()
    {
        QTest::addColumn<OverwriteRule>("rule");
        QTest::addColumn<QString>("via");
        QTest::newRow("ask, same path") << OverwriteRule::Ask << "same";
        QTest::newRow("overwrite, same path") << OverwriteRule::Overwrite << "same";
        QTest::newRow("overwrite, folder through a link") << OverwriteRule::Overwrite << "link";
        QTest::newRow("ask, folder through ..") << OverwriteRule::Ask << "dotdot";
    }
    void sourceIsNeverItsOwnDestination()
    {
        QFETCH(OverwriteRule, rule);
        QFETCH(QString, via);
        // The fixture is built first so out() is known; the rows are then replaced so the first
        // source is the very file its destination names.
        Fixture f({item("clip.avi"), item("other.avi")});
        const QString source = f.out("clip.avi");
        QVERIFY(SaveTextFile("original", source));
        f.rows = ItemRowList({item("clip.avi", source), item("other.avi")});
        // The destination is reached through a symbolic link to out/, so the paths differ as text
        // but name the same file.
        if (via == "link") {
            QVERIFY(QFile::link(f.setup.DestinationFolder, f.env.path("linked")));
            f.setup.DestinationFolder = f.env.path("linked/");
        } else if (via == "dotdot") {
            QVERIFY(QDir().mkpath(f.env.path("sub")));
            f.setup.DestinationFolder = f.env.path("sub/../out/");
        }
        f.setup.Overwrite = rule;
        // A Yes is queued so that a question asked by mistake would write over the source; the
        // checks below require that no box appears at all.
        f.prompt.answers = {PromptAnswer::Yes};
        f.run();

        QVERIFY2(f.prompt.shown.isEmpty(), qPrintable(f.prompt.texts().join('|')));
        QCOMPARE(readAll(source), QString("original\r\n"));
        QCOMPARE(f.rows.rows()[0].Progress, QString("Destination is the source file."));
        // The log names the destination as spelled in the setup, through the link or the .. when
        // used.
        QVERIFY(f.log.contains("Destination is the source file, not converted: " + f.setup.DestinationFolder + "clip.avi"));
        QCOMPARE(f.engine.started.size(), 1);
        QCOMPARE(f.engine.started[0].run.SourceFile, QString("/media/other.avi"));
        QCOMPARE(f.rows.rows()[1].Progress, QString("Done."));
        // The refused item counts as failed and marks the job failed, which drops the turn-off
        // countdown while the second item still converts.
        QCOMPARE(f.job.failedCount(), 1);
        QCOMPARE(f.job.convertedCount(), 1);
        QVERIFY(f.job.jobFailed());
        QVERIFY(!f.actions.calls.contains("countdown 30"));
    }

    // A destination that exists before the job: the item asks, the command line's rules
    // answer instead.
    void overwriteRulesWithoutQuestion_data()
    {
        QTest::addColumn<OverwriteRule>("rule");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("skipped");
        // Overwrite runs both items; Skip runs only a.avi and counts clip.avi as skipped.
        QTest::newRow("overwrite") << OverwriteRule::Overwrite << 2 << 0;
        QTest::newRow("skip") << OverwriteRule::Skip << 1 << 1;
    }
    void overwriteRulesWithoutQuestion()
    {
        QFETCH(OverwriteRule, rule);
        QFETCH(int, runs);
        QFETCH(int, skipped);
        Fixture f({item("a.avi"), item("clip.avi", "/v2/clip.avi")});
        QVERIFY(SaveTextFile("old", f.out("clip.avi")));
        f.setup.Overwrite = rule;
        QSignalSpy ended(&f.job, &BatchJob::itemEnded);
        f.run();
        QVERIFY(f.prompt.shown.isEmpty());
        // No question is asked under either rule; the rule alone decides.
        QCOMPARE(f.engine.started.size(), runs);
        QCOMPARE(f.job.skippedCount(), skipped);
        // Converted equals the runs, so a skipped item is never counted as converted.
        QCOMPARE(f.job.convertedCount(), runs);
        QCOMPARE(ended.size(), 2);
        // itemEnded gives the row counted from 1, the destination and the ending, so the second
        // item is row 2.
        QCOMPARE(ended[1][0].toInt(), 2);
        QCOMPARE(ended[1][1].toString(), f.out("clip.avi"));
        QCOMPARE(ended[1][2].value<BatchJob::ItemEnding>(),
                 skipped ? BatchJob::ItemEnding::Skipped : BatchJob::ItemEnding::Converted);
    }

    void warningsAreIgnored_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Code 6 is ignored whatever its text.
        QTest::newRow("code 6") << 6 << "Something Error";
        // Code 2 is ignored when its text is an audio encoding failure, even with more lines after
        // it.
        QTest::newRow("audio encoding") << 2 << "Error: Audio encoding failed\r\nmore";
    }
    void warningsAreIgnored()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        Fixture f({item("a.avi")});
        // The error comes before a normal ending with output, as a warning during a run would.
        f.engine.onStart = [&](FakeEngine &e) {
            emit e.ConvertError(code, text);
            e.finishWithOutput();
        };
        f.run();
        QVERIFY(f.prompt.shown.isEmpty());
        // Ignored errors write no error file and show no box.
        QVERIFY(!QFile::exists(f.env.path("last_error.txt")));
        QVERIFY(!f.job.jobFailed());
        QCOMPARE(f.rows.rows()[0].Progress, QString("Done."));
        QVERIFY(f.log.contains(" - Done."));
    }

    // Two failing runs: one box for the job, the report holds the second text, the rows keep
    // their errors, the job goes on, and the end events run without the countdown.
    void failuresReportedOncePerJob()
    {
        Fixture f({item("a.avi"), item("b.avi"), item("c.avi")});
        // The notice program and the desktop notification are on, so they run even though the job
        // fails.
        f.setup.EndEvents.NoticeApp = true;
        f.setup.EndEvents.AppNotice = "notify-send done";
        f.setup.EndEvents.DesktopNotice = true;
        int runNo = 0;
        // Runs 1 and 2 fail with different codes and texts; run 3 writes its output.
        f.engine.onStart = [&](FakeEngine &e) {
            ++runNo;
            if (runNo == 1)
                e.finishWithError(5, "Error while opening encoder\r\nError details one");
            else if (runNo == 2)
                e.finishWithError(7, "Codec Error here\r\nsecond details");
            else
                e.finishWithOutput();
        };
        // errorLinkVisible is watched to see the job show its error link after a format failure.
        QSignalSpy link(&f.job, &BatchJob::errorLinkVisible);
        QSignalSpy ended(&f.job, &BatchJob::itemEnded);
        f.run();

        // Only the first failure shows a box: its first line with the word Error removed and its
        // code, then advice about the format and 17 trailing spaces.
        QCOMPARE(f.prompt.texts(),
                 QStringList({"Erorr: while opening encoder (5)\r\n\r\nFormat is not supported!\r\n\r\n"
                              "Try to set a different Codec, FPS, Rate or the format himself." +
                              QString(17, ' ')}));
        // last_error.txt holds the whole text of the latest failure with each line ended by \r\n,
        // so the second run's text replaces the first.
        QCOMPARE(readAll(f.env.path("last_error.txt")), QString("Codec Error here\r\nsecond details\r\n"));
        QCOMPARE(f.rows.rows()[0].Progress, QString("Conversion Error (5)"));
        QCOMPARE(f.rows.rows()[1].Progress, QString("Conversion Error (7)"));
        QCOMPARE(f.rows.rows()[2].Progress, QString("Done."));
        // Log lines keep only the first line with Error removed, so "Codec Error here" gives
        // "Codec  here" with two spaces.
        QVERIFY(f.log.contains(" while opening encoder (5)"));
        QVERIFY(f.log.contains("Codec  here (7)"));
        // The caption keeps the engine's whole text, both lines, with the code.
        QVERIFY(f.captions.contains("Codec Error here\r\nsecond details (7)"));
        QVERIFY(f.log.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
        // Neither Success nor Done is logged in this job, though the third item converted.
        QVERIFY(!f.log.contains(" - Success."));
        QVERIFY(!f.log.contains(" - Done."));
        QVERIFY(link.contains(QVariantList{true}));
        QVERIFY(f.job.jobFailed());
        QCOMPARE(f.job.failedCount(), 2);
        QCOMPARE(f.job.convertedCount(), 1);
        // The countdown is left out because runs failed; the notification counts 1 of 3 converted
        // and 2 failed and names the destination folder.
        QCOMPARE(f.actions.calls, QStringList({"sound /snd/notify.wav",
                                               "notification Conversion finished / 1 of 3 converted, 2 failed / " + f.setup.DestinationFolder,
                                               "notice notify-send done"}));
        // Each item's ending names the engine's error as it came, in one line.
        QCOMPARE(ended.size(), 3);
        // The fourth argument of itemEnded is the reason: the engine's first line as it came, with
        // its code.
        QCOMPARE(ended[0][2].value<BatchJob::ItemEnding>(), BatchJob::ItemEnding::Failed);
        QCOMPARE(ended[0][3].toString(), QString("Error while opening encoder (5)"));
        QCOMPARE(ended[1][3].toString(), QString("Codec Error here (7)"));
        QCOMPARE(ended[2][2].value<BatchJob::ItemEnding>(), BatchJob::ItemEnding::Converted);
        // A converted item's ending names its written destination.
        QCOMPARE(ended[2][1].toString(), f.out("c.avi"));
    }

    // A run that reports ConvertDone but leaves no written file fails, with the format advice in
    // the caption and no countdown.
    void runWithoutOutputFails()
    {
        Fixture f({item("a.avi")});
        f.engine.onStart = [](FakeEngine &e) {
            e.clearWrittenFile();
            emit e.ConvertDone();
        };
        f.run();
        QVERIFY(f.job.jobFailed());
        QCOMPARE(f.job.failedCount(), 1);
        QVERIFY(f.captions.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
        QVERIFY(!f.actions.calls.contains("countdown 30"));
    }

    // A source that cannot be opened: box and log line, the row marked, the job goes on.
    void unopenableSourceMovesOn()
    {
        Fixture f({item("bad.avi"), item("good.avi")});
        // Opening this path makes the fake engine report an error.
        f.engine.unopenable << "/media/bad.avi";
        f.run();
        // The box and the log name the file, and each tells the engine's reason.
        QCOMPARE(f.prompt.texts(), QStringList({"Error opening the source file.\r\n\r\n/media/bad.avi\r\n"
                                                "Invalid data found when processing input"}));
        QVERIFY(f.log.contains("Error opening the source file /media/bad.avi: Invalid data found when processing input"));
        QCOMPARE(f.rows.rows()[0].Progress, QString("Error opening the source file: Invalid data found when processing input"));
        QCOMPARE(f.rows.rows()[1].Progress, QString("Done."));
        // Only good.avi reaches a run.
        QCOMPARE(f.engine.started.size(), 1);
        QVERIFY(!f.job.isRunning());
        QVERIFY(f.job.jobFailed());
        // Only the sound plays: the failed open drops the countdown.
        QCOMPARE(f.actions.calls, QStringList({"sound /snd/notify.wav"}));
    }

    // The rows the user marked are converted, and only they are counted; a list without
    // marks is converted whole. Progress lands on the row converted.
    void onlyMarkedRowsTakePart_data()
    {
        QTest::addColumn<QString>("marks"); // one digit a row: a, b, c
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("total");
        // The total counts marked rows only; with no marks every row takes part and counts.
        QTest::newRow("first and last marked") << "101" << QStringList{"a", "c"} << "Total (2/2)";
        QTest::newRow("middle marked") << "010" << QStringList{"b"} << "Total (1/1)";
        QTest::newRow("none marked") << "000" << QStringList{"a", "b", "c"} << "Total (3/3)";
        QTest::newRow("all marked") << "111" << QStringList{"a", "b", "c"} << "Total (3/3)";
    }
    void onlyMarkedRowsTakePart()
    {
        QFETCH(QString, marks);
        QFETCH(QStringList, opened);
        // The fixture supplies engine, setup and actions only; the test builds its own job over a
        // MarkedRows view of all.
        Fixture f({});
        QVector<ItemRow> items;
        for (int i = 0; i < marks.size(); ++i) {
            items << item(QString(QChar('a' + i)));
            // Inc of 1 marks a row.
            items.last().Inc = marks.at(i) == QLatin1Char('1') ? 1 : 0;
        }
        ItemRowList all(items);
        // The job walks the rows through this view while progress is read back from all, so rows
        // outside the view must stay untouched.
        MarkedRows taking(all);
        BatchJob job(f.engine, taking, &f.actions);
        QStringList totals;
        QObject::connect(&job, &BatchJob::totalCaption, [&](const QString &t) { totals << t; });
        job.start(f.setup);

        QStringList openedNames;
        // Opened names come from the engine's calls by stripping the /media/ prefix, leaving the
        // item name.
        for (const QString &call : f.engine.calls)
            if (call.startsWith(QLatin1String("openSource /media/")))
                openedNames << call.mid(int(qstrlen("openSource /media/")));
        QCOMPARE(openedNames, opened);
        // The last total caption shown is the one compared with the data row's total; value gives
        // an empty text if none was shown.
        QTEST(totals.value(totals.size() - 1), "total");
        for (const ItemRow &r : all.rows())
            QCOMPARE(r.Progress, opened.contains(r.ItemName) ? QString("Done.") : QString("Ready."));
    }

    void progressMovesBarsAndCaptions()
    {
        Fixture f({item("a.avi"), item("b.avi")});
        // Runs are left open, so the test ends each with ConvertDone; the 100-second duration
        // makes positions read as percent.
        f.engine.onStart = [](FakeEngine &) {};
        f.engine.durationSeconds = 100;
        QSignalSpy jobBar(&f.job, &BatchJob::jobBar);
        QSignalSpy caption(&f.job, &BatchJob::mainCaption);
        QSignalSpy timeLeft(&f.job, &BatchJob::timeLeft);
        QSignalSpy fps(&f.job, &BatchJob::fps);
        f.run();
        // Ending the first item starts the second, whose run stays open.
        emit f.engine.ConvertDone(); // first item done, second running
        jobBar.clear();
        // A progress of 0 moves no bar.
        emit f.engine.ConvertProgress(0, 0, 0);
        QCOMPARE(jobBar.size(), 0);
        // With nothing converted yet the tick shows no time left.
        f.job.tick();
        QCOMPARE(timeLeft.last()[0].toString(), QString("Time Left: 0:00:00"));
        emit f.engine.ConvertProgress(25, 25, 12.5);
        // The job bar adds 100 for the ended item to the second's 25, out of 200 for two items:
        // 125 of 200 is 62.5 %, shown as 62 %.
        QCOMPARE(jobBar.last(), (QVariantList{125, 200, "62 %"}));
        QCOMPARE(caption.last()[0].toString(), QString("(62 %) Tarvelo 1.0"));
        QCOMPARE(fps.last()[0].toString(), QString("FPS:12.5"));
        // The row shows the percent as text and COL_PERCENT as a fraction of 1.
        QCOMPARE(f.rows.rows()[1].Progress, QString("25%"));
        QCOMPARE(f.rows.rows()[1].COL_PERCENT, QString("0.25"));
        // Two ticks in, 25 of 100 seconds done: 3 / 25 * 75 = 9 seconds left.
        f.job.tick();
        QCOMPARE(timeLeft.last()[0].toString(), QString("Time Left: 0:00:09"));
        // When the last item ends the time left goes to zero and the caption loses its percent.
        emit f.engine.ConvertDone();
        QCOMPARE(timeLeft.last()[0].toString(), QString("Time Left: 0:00:00"));
        QCOMPARE(caption.last()[0].toString(), QString("Tarvelo 1.0"));
    }

    // The time left counts within the item's range: the engine's position is in the
    // source, the run covers only the range. Two ticks in, from a source of 100 seconds.
    void timeLeftWithinRange_data()
    {
        // Start and length are in source seconds; the fake engine reports a source of 100 seconds.
        QTest::addColumn<QString>("rangeAll");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        // 25 of 100 s done: 2 / 25 * 75 = 6
        QTest::newRow("whole file") << "1" << "60" << "20" << 25 << "Time Left: 0:00:06";
        // 10 of 20 s done: 2 / 10 * 10 = 2
        QTest::newRow("start and length") << "0" << "60" << "20" << 70 << "Time Left: 0:00:02";
        // a length of 0 runs to the end, 40 s: 2 / 10 * 30 = 6
        QTest::newRow("start to the end") << "0" << "60" << "0" << 70 << "Time Left: 0:00:06";
        // a length past the end stops at the end, 10 s: 2 / 5 * 5 = 2
        QTest::newRow("length past the end") << "0" << "90" << "20" << 95 << "Time Left: 0:00:02";
        // before the range's start nothing is done yet
        QTest::newRow("position before the start") << "0" << "60" << "20" << 30 << "Time Left: 0:00:00";
    }
    void timeLeftWithinRange()
    {
        QFETCH(QString, rangeAll);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(int, position);
        QFETCH(QString, expected);
        ItemRow r = item("a.avi");
        r.RangeAll = rangeAll;
        r.RangeStart = start;
        r.RangeLen = length;
        Fixture f({r});
        f.engine.onStart = [](FakeEngine &) {};
        f.engine.durationSeconds = 100;
        QSignalSpy timeLeft(&f.job, &BatchJob::timeLeft);
        f.run();
        // One progress report at the given source position, then one tick, gives the time left
        // compared below.
        emit f.engine.ConvertProgress(50, position, 25);
        f.job.tick();
        QCOMPARE(timeLeft.last()[0].toString(), expected);
    }

    // The whole job's time left on an engine of a known speed, 4 source seconds a second
    // and a fifth of a second to open each item: after the first tenth of the job it stays
    // within a fifth of the truth, long and short items weigh by their length, and rows done
    // before a resumption do not count.
    void wholeJobTimeLeft_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("uniform") << QList<int>{20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
        QTest::newRow("long and short") << QList<int>{8, 40, 8, 40, 8, 40, 8, 40, 8, 40};
    }
    void wholeJobTimeLeft()
    {
        QFETCH(QList<int>, lengths);
        QVector<ItemRow> items;
        // Each row carries its length in facts, which lets the job weigh items it has not yet
        // opened.
        for (int i = 0; i < lengths.size(); ++i) {
            items << item(QStringLiteral("clip%1.avi").arg(i));
            items.last().facts.durationSeconds = lengths[i];
        }
        Fixture f(items);
        qint64 now = 0;
        // The job reads time from now, which only the test moves: 200 ms for each opening and 1000
        // ms for each progress step.
        f.job.setClock([&now] { return now; });
        f.engine.onStart = [&now](FakeEngine &) { now += 200; };
        QStringList texts;
        QObject::connect(&f.job, &BatchJob::jobTimeLeft, [&](const QString &t) { texts << t; });
        QVector<bool> done(lengths.size(), false);
        // Row 1 is marked done, so the estimate must leave its length out.
        done[0] = true; // a resumed job
        // The engine learns each length as the job opens the item.
        f.engine.durationSeconds = lengths[1];
        f.job.start(f.setup, done);
        double total = 0;
        for (int i = 1; i < lengths.size(); ++i)
            total += lengths[i] / 4 + 0.2;
        double elapsed = 0;
        for (int i = 1; i < lengths.size(); ++i) {
            // currentRow counts from 1, so item i is row i + 1.
            QCOMPARE(f.job.currentRow(), i + 1);
            elapsed += 0.2;
            for (int t = 1; t <= lengths[i] / 4; ++t) {
                now += 1000;
                elapsed += 1;
                // Each second the engine reaches 4 more source seconds; the percent is that
                // position over the item's length.
                emit f.engine.ConvertProgress(100 * 4 * t / lengths[i], 4 * t, 25);
                f.job.tick();
                const QString text = texts.last();
                const QRegularExpressionMatch m = QRegularExpression("^Job: (\\d+):(\\d\\d):(\\d\\d), ends (.+)$").match(text);
                QVERIFY2(m.hasMatch(), qPrintable(text));
                const int left = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
                const double truth = total - elapsed;
                // The estimate is held within a fifth of the true remainder, plus a second, only
                // once a tenth of the job is behind.
                if (elapsed * 10 >= total)
                    QVERIFY2(qAbs(left - truth) <= truth / 5 + 1, qPrintable(QStringLiteral("%1 against %2").arg(text).arg(truth)));
                // The finish time must be now plus the estimate, or one minute earlier, since the
                // clock can cross a minute between the job's reading and this one.
                const QDateTime ends = QDateTime::currentDateTime().addSecs(left);
                QVERIFY2(m.captured(4) == QLocale::system().toString(ends.time(), QLocale::ShortFormat) ||
                             m.captured(4) == QLocale::system().toString(ends.addSecs(-60).time(), QLocale::ShortFormat),
                         qPrintable(text));
            }
            // The output file must exist for the item to count as converted.
            makeFile(f.engine.lastRun().DestinationFile);
            // The next length is set before ConvertDone, since ending this item opens the next;
            // value gives 0 past the last row.
            f.engine.durationSeconds = lengths.value(i + 1);
            emit f.engine.ConvertDone();
        }
        QVERIFY(!f.job.isRunning());
        // When the job ends the estimate becomes an empty text.
        QCOMPARE(texts.last(), QString());
        QCOMPARE(f.job.convertedCount(), lengths.size() - 1);
    }

    // Items that end before the clock ticks still give the estimate: each item that ends
    // brings it up to date, so a batch of short clips shows its finish time too.
    void wholeJobTimeLeftBetweenTicks()
    {
        QVector<ItemRow> items;
        for (int i = 0; i < 5; ++i) {
            items << item(QStringLiteral("short%1.avi").arg(i));
            items.last().facts.durationSeconds = 2;
        }
        Fixture f(items);
        qint64 now = 0;
        f.job.setClock([&now] { return now; });
        // Each opening takes half a second on the test clock, and no tick ever comes.
        f.engine.onStart = [&now](FakeEngine &) { now += 500; };
        f.engine.durationSeconds = 2;
        QStringList texts;
        QObject::connect(&f.job, &BatchJob::jobTimeLeft, [&](const QString &t) { texts << t; });
        f.job.start(f.setup, QVector<bool>(items.size(), false));
        makeFile(f.engine.lastRun().DestinationFile);
        emit f.engine.ConvertDone();
        // Half a second for 2 s of source, 8 s still to convert.
        QVERIFY(!texts.isEmpty());
        // 8 s of source at 2 s per half second gives the 2 s shown.
        QVERIFY2(texts.last().startsWith(QStringLiteral("Job: 0:00:02, ends ")), qPrintable(texts.last()));
    }

    // Abort: the question, then the engine's ConvertDone ends the job with no end events.
    void abortEndsWithoutEvents()
    {
        Fixture f({item("a.avi"), item("b.avi")});
        f.engine.onStart = [](FakeEngine &) {};
        QSignalSpy finished(&f.job, &BatchJob::finished);
        f.run();
        // No first, so the job goes on; Yes on the second ask aborts.
        f.prompt.answers = {PromptAnswer::No, PromptAnswer::Yes};
        QVERIFY(!f.job.askAbort());
        // Answering No sends nothing to the engine.
        QVERIFY(!f.engine.calls.contains("abort"));
        QVERIFY(f.job.askAbort());
        QCOMPARE(f.prompt.shown[0].text, "Abort operation?" + QString(33, ' '));
        QCOMPARE(f.prompt.shown[0].buttons, PromptButtons::YesNo);
        QVERIFY(f.engine.calls.contains("abort"));
        // After the abort the job still runs until the engine reports ConvertDone.
        QVERIFY(f.job.isRunning());
        // The aborted run leaves no file, as a stopped run would.
        f.engine.clearWrittenFile();
        emit f.engine.ConvertDone();
        QVERIFY(!f.job.isRunning());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(f.rows.rows()[0].Progress, QString("Aborted."));
        // The next row never started and stays Ready.
        QCOMPARE(f.rows.rows()[1].Progress, QString("Ready."));
        QCOMPARE(f.engine.started.size(), 1);
        QVERIFY(f.log.contains("Aborted"));
        // An aborted run without output is not reported as a format failure.
        QVERIFY(!f.log.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
        // An aborted job runs no end events.
        QVERIFY(f.actions.calls.isEmpty());
        QCOMPARE(f.captions.last(), QString("Aborted"));
    }

    // A paused job holds its run (the engine is paused), starts no other item (one that
    // ends while paused is kept), and counts none of the pause in its time left; resumed,
    // it goes on to the end as any other.
    void pauseHoldsTheJob()
    {
        QVector<ItemRow> items;
        for (const char *name : {"a.avi", "b.avi", "c.avi"}) {
            items << item(name);
            items.last().facts.durationSeconds = 4;
        }
        Fixture f(items);
        f.engine.durationSeconds = 4;
        f.engine.onStart = [](FakeEngine &) {};
        qint64 now = 0;
        f.job.setClock([&now] { return now; });
        QStringList jobTimes, itemTimes;
        QObject::connect(&f.job, &BatchJob::jobTimeLeft, [&](const QString &t) { jobTimes << t; });
        QObject::connect(&f.job, &BatchJob::timeLeft, [&](const QString &t) { itemTimes << t; });
        QSignalSpy paused(&f.job, &BatchJob::pausedChanged);
        f.run();
        // One second in, 2 of the first item's 4 source seconds are done.
        now = 1000;
        emit f.engine.ConvertProgress(50, 2, 25);
        f.job.tick();

        // Pausing asks the engine to pause once and signals the change.
        f.job.pause();
        QVERIFY(f.job.isPaused());
        QCOMPARE(f.engine.calls.count("pause"), 1);
        QCOMPARE(paused.size(), 1);
        const qsizetype shown = itemTimes.size();
        // A minute passes while paused; the tick shows no new item time left.
        now += 60000;
        f.job.tick();
        QCOMPARE(itemTimes.size(), shown);
        // The run was committing when the pause came: the item ends, the next waits.
        makeFile(f.engine.lastRun().DestinationFile);
        // The run in work may still end while paused; it is counted, but the next item does not
        // start.
        emit f.engine.ConvertDone();
        QCOMPARE(f.job.convertedCount(), 1);
        QCOMPARE(f.engine.started.size(), 1);
        QVERIFY(f.job.isRunning());

        // Resuming both resumes the engine and starts the item that was held back.
        f.job.resume();
        QCOMPARE(f.engine.calls.count("resume"), 1);
        QCOMPARE(paused.size(), 2);
        QCOMPARE(f.engine.started.size(), 2);
        now += 1000;
        emit f.engine.ConvertProgress(50, 2, 25);
        f.job.tick();
        // Two seconds worked (the minute paused left out) converted 6 of the 12 source
        // seconds: the 6 left take 2 more.
        QVERIFY2(jobTimes.last().startsWith(QStringLiteral("Job: 0:00:02, ends ")), qPrintable(jobTimes.last()));
        // Pause and resume are each logged once.
        QCOMPARE(f.log.filter(QStringLiteral(" - Paused.")).size(), 1);
        QCOMPARE(f.log.filter(QStringLiteral(" - Resumed.")).size(), 1);
        // The last two items end in turn.
        for (int i = 0; i < 2; ++i) {
            makeFile(f.engine.lastRun().DestinationFile);
            emit f.engine.ConvertDone();
        }
        QVERIFY(!f.job.isRunning());
        QCOMPARE(f.job.convertedCount(), 3);
        QVERIFY(f.log.contains(QStringLiteral(" - Done.")));
        // A resumed job that runs to its end plays its end events.
        QVERIFY(!f.actions.calls.isEmpty());
    }

    // "Stop after this item": the item in work ends, no other starts, the job ends without
    // end events and keeps its journal with the rest, which a resumed job converts. Asked
    // while paused, the item in work is resumed to its end first.
    void stopAfterItemLeavesTheRestForResume_data()
    {
        QTest::addColumn<bool>("pausedFirst");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }
    void stopAfterItemLeavesTheRestForResume()
    {
        QFETCH(bool, pausedFirst);
        Fixture f({item("a.avi"), item("b.avi"), item("c.avi")});
        f.engine.onStart = [](FakeEngine &) {};
        // The journal lives under the test's home and records the rows, which are done, which are
        // in work and the claimed destinations.
        std::unique_ptr<JobJournal> journal = JobJournal::begin(f.env.home());
        QVERIFY(journal);
        f.job.setJournal(journal.get());
        QSignalSpy finished(&f.job, &BatchJob::finished);
        f.run();
        if (pausedFirst)
            f.job.pause();
        // Asked while paused, stopAfterItem resumes the engine so the item in work can end.
        f.job.stopAfterItem();
        QVERIFY(!f.job.isPaused());
        QCOMPARE(f.engine.calls.count("resume"), pausedFirst ? 1 : 0);
        QVERIFY(f.job.isRunning());
        // The item in work ends with its output.
        makeFile(f.engine.lastRun().DestinationFile);
        emit f.engine.ConvertDone();

        QVERIFY(!f.job.isRunning());
        QCOMPARE(finished.size(), 1);
        // Stopping after an item is not an abort.
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(f.engine.started.size(), 1);
        QCOMPARE(f.job.convertedCount(), 1);
        // Two rows are left unconverted.
        QCOMPARE(f.job.rowsLeft(), 2);
        QVERIFY(f.log.contains(QStringLiteral(" - Stopped after the item; 2 left for a resume.")));
        QVERIFY(!f.log.contains(QStringLiteral(" - Done.")));
        QVERIFY(f.actions.calls.isEmpty());
        QCOMPARE(f.captions.last(), QString("Stopped"));
        // The saved journal marks only row 1 done and no row in work.
        const std::optional<JobJournalState> state = journal->read();
        QVERIFY(state);
        QCOMPARE(state->Done, (QVector<bool>{true, false, false}));
        QVERIFY(state->InWork.isEmpty());

        // Resumed, the job converts exactly the rest, under the names it had claimed.
        FakeEngine engine;
        // The resumed job is built over the rows the journal saved, with no end actions.
        ItemRowList rows(state->Rows);
        BatchJob resumed(engine, rows);
        resumed.setJournal(journal.get());
        // The done flags and claimed destinations make the job skip row 1 and reuse the names
        // given before.
        resumed.start(f.setup, state->Done, state->Destinations);
        QVERIFY(!resumed.isRunning());
        QCOMPARE(engine.started.size(), 2);
        // The first resumed run is row 2, written under the name claimed for it.
        QCOMPARE(engine.started[0].run.DestinationFile, state->Destinations[1]);
        QCOMPARE(resumed.convertedCount(), 2);
        // A job that runs to its end removes its journal.
        QVERIFY(!journal->exists());
    }

    void endEventsOrder_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("expected");
        // The order is sound, folder, notice, then countdown; a failed job drops only the
        // countdown.
        QTest::newRow("all well") << false
                                  << QStringList{"sound /s.wav", "folder /out/", "notice app --x", "countdown 30"};
        QTest::newRow("a run failed") << true << QStringList{"sound /s.wav", "folder /out/", "notice app --x"};
    }
    void endEventsOrder()
    {
        QFETCH(bool, failed);
        QFETCH(QStringList, expected);
        RecordingEndActions actions;
        // Every flag on, so all four events run.
        EndEventChoices choices{true, true, true, "/s.wav", true, "app --x"};
        // DoEndEvents takes the choices, the destination folder and the outcome, and calls the
        // actions in a fixed order.
        DoEndEvents(choices, "/out/", JobOutcome{failed}, actions);
        QCOMPARE(actions.calls, expected);
        // The notice program does not depend on the check boxes.
        actions.calls.clear();
        // The first three flags off with the notice still on leave only the notice.
        DoEndEvents({false, false, false, "/s.wav", true, "app"}, "/out/", JobOutcome{}, actions);
        QCOMPARE(actions.calls, QStringList{"notice app"});
    }

    // The desktop may lack a folder opener, a notification service or the notice program:
    // the log then says which end-of-job events did not happen.
    void endEventsThatCannotRunAreLogged()
    {
        Fixture f({item("a.avi")});
        f.setup.EndEvents.OpenDestinationFolder = true;
        f.setup.EndEvents.DesktopNotice = true;
        f.setup.EndEvents.NoticeApp = true;
        f.setup.EndEvents.AppNotice = "app";
        // Each named event is recorded, then returns a text, which the job logs.
        f.actions.unavailable = QStringList{"notification", "folder", "notice"};
        f.run();
        QVERIFY(!f.job.isRunning());
        // The lines after Done are the returned texts, in the order the job tried them:
        // notification, folder, notice.
        QCOMPARE(f.log.mid(f.log.indexOf(" - Done.") + 1), QStringList({"no notification", "no folder", "no notice"}));
    }

    // Two items through the real engine: both outputs exist and probe back as the
    // scenario asked, and the job ends once.
    void realEngineConvertsTwoItems()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        // The second name holds a space, so paths with spaces must reach ffmpeg whole.
        if (!makeClip(env.path("a.avi")) || !makeClip(env.path("b b.avi")))
            QSKIP("the ffmpeg program is needed to make test clips");
        FFmpegVideoEngine engine;
        ItemRowList rows({item("a.avi", env.path("a.avi")), item("b b.avi", env.path("b b.avi"))});
        // No end actions object is given here.
        BatchJob job(engine, rows);
        QSignalSpy finished(&job, &BatchJob::finished);
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings = mp3Scenario();
        // This template makes the outputs a_1.mp3 and b b_2.mp3.
        setup.Settings.Prefix = "[file_name]_[123].[convert_extension]";
        job.start(setup);
        // Up to a minute for the real runs to end.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(job.convertedCount(), 2);
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        // Each output is opened by a fresh engine and must hold only MP3 audio of 2 whole seconds.
        for (const QString name : {"a_1.mp3", "b b_2.mp3"}) {
            FFmpegVideoEngine probe;
            QCOMPARE(probe.openSource(env.path("out/") + name), 0);
            QVERIFY(!probe.sourceInfo().facts.video);
            QVERIFY(probe.sourceInfo().facts.audio);
            QCOMPARE(probe.sourceInfo().facts.audio->codec, QString("mp3"));
            QCOMPARE(probe.sourceInfo().facts.wholeSeconds(), 2);
        }
        QCOMPARE(rows.rows()[1].Progress, QString("Done."));
    }

    // Names that meet after the template (case, inner dots, another extension) never make a
    // later item write over an earlier one's output, whatever the rule for existing files:
    // the later item gets the first free numbered name, the log says so, and a second run
    // of the same list finds the same names.
    void sameNameOutputsKept_data()
    {
        QTest::addColumn<OverwriteRule>("rule");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("outputs");
        const QStringList three{"clip.mp4", "clip (2).mp4", "clip (3).mp4"};
        // Clip.wav, clip.wav and clip.flac all give clip.mp4 once lowercased with the extension
        // replaced, so the second and third take (2) and (3).
        QTest::newRow("overwrite") << OverwriteRule::Overwrite << QStringList{"Clip.wav", "clip.wav", "clip.flac"} << three;
        QTest::newRow("skip") << OverwriteRule::Skip << QStringList{"Clip.wav", "clip.wav", "clip.flac"} << three;
        // a.b.wav loses its inner dot and meets ab.wav.
        QTest::newRow("inner dots") << OverwriteRule::Overwrite << QStringList{"a.b.wav", "ab.wav"}
                                    << QStringList{"ab.mp4", "ab (2).mp4"};
        // Without an extension, clip and Clip still meet after lowercasing.
        QTest::newRow("no extension") << OverwriteRule::Overwrite << QStringList{"clip", "Clip"}
                                      << QStringList{"clip.mp4", "clip (2).mp4"};
    }
    void sameNameOutputsKept()
    {
        QFETCH(OverwriteRule, rule);
        QFETCH(QStringList, items);
        QFETCH(QStringList, outputs);
        QVector<ItemRow> rows;
        for (int i = 0; i < items.size(); ++i)
            rows << item(items[i], QStringLiteral("/media/%1/").arg(i) + items[i]);
        Fixture f(rows);
        f.setup.Overwrite = rule;
        f.setup.Settings.Prefix = "[file_name].[convert_extension]";
        f.setup.Settings.ConvertTo = "MP4 - MPEG4 Container";
        f.run();
        QStringList written;
        for (const RunSettings &r : f.engine.started)
            written << FileNameOfPath(r.run.DestinationFile);
        QCOMPARE(written, outputs);
        QCOMPARE(f.job.convertedCount(), outputs.size());
        // The log names the earlier output that was met and the name written instead.
        QVERIFY2(f.log.contains(" - " + outputs[0] + " is an earlier item's output; writing " + outputs[1]),
                 qPrintable(f.log.join('\n')));
        for (const QString &name : outputs)
            QVERIFY(QFileInfo::exists(f.out(name)));

        // Again over its own outputs: the same names, each found existing.
        f.engine.started.clear();
        // The same job starts again over the same rows, now with every output on disk.
        f.job.start(f.setup);
        // Skip finds every name existing and skips each; otherwise the same names are written
        // again rather than moving on to new numbers.
        if (rule == OverwriteRule::Skip) {
            QCOMPARE(f.job.skippedCount(), outputs.size());
        } else {
            written.clear();
            for (const RunSettings &r : f.engine.started)
                written << FileNameOfPath(r.run.DestinationFile);
            QCOMPARE(written, outputs);
        }
    }

    // A final name longer than the file system takes fails its item with the reason,
    // before anything runs; the job goes on.
    void nameTooLongFailsClearly()
    {
        // 250 characters plus .wav.mp4 make 258 bytes, past the 255 the check allows.
        Fixture f({item(QString(250, 'n') + ".wav"), item("b.wav")});
        f.setup.Settings.Prefix = "[file_name].[source_extension].[convert_extension]";
        f.setup.Settings.ConvertTo = "MP4 - MPEG4 Container";
        QSignalSpy ended(&f.job, &BatchJob::itemEnded);
        f.run();
        // Only b.wav reaches a run; the long name fails before its run.
        QCOMPARE(f.engine.started.size(), 1);
        QCOMPARE(f.rows.rows()[0].Progress, QString("Name too long."));
        QCOMPARE(ended[0][2].value<BatchJob::ItemEnding>(), BatchJob::ItemEnding::Failed);
        const QString expected = "The name " + QString(250, 'n') + ".wav.mp4 is too long for the file system: 258 bytes, at most 255.";
        QVERIFY2(f.log.contains(expected), qPrintable(f.log.join('\n')));
        QCOMPARE(f.job.convertedCount(), 1);
    }

    // A run that wrote its file but warned ("source ended at ...") is converted, and says
    // so in its row, in the log, in its ending and in the job's closing lines.
    void runWarningReported()
    {
        Fixture f({item("cut.avi"), item("whole.avi")});
        f.setup.Settings.Prefix = "[file_name].[convert_extension]";
        f.setup.Settings.ConvertTo = "MP4 - MPEG4 Container";
        f.engine.onStart = [](FakeEngine &e) {
            // Only the cut item warns, before writing its output.
            if (e.lastRun().SourceFile.endsWith("cut.avi"))
                emit e.ConvertWarning("source ended at 0:00:02 of 0:00:06");
            e.finishWithOutput();
        };
        QSignalSpy ended(&f.job, &BatchJob::itemEnded);
        f.run();
        // The warning joins the row's Done text, ended by a full stop.
        QCOMPARE(f.rows.rows()[0].Progress, QString("Done, source ended at 0:00:02 of 0:00:06."));
        QCOMPARE(f.rows.rows()[1].Progress, QString("Done."));
        QCOMPARE(f.job.convertedCount(), 2);
        QCOMPARE(ended[0][2].value<BatchJob::ItemEnding>(), BatchJob::ItemEnding::Converted);
        QCOMPARE(ended[0][3].toString(), QString("source ended at 0:00:02 of 0:00:06"));
        QCOMPARE(ended[1][3].toString(), QString());
        // The warning is logged once when it comes, and once more among the closing lines with the
        // output name.
        QCOMPARE(f.log.count(" - Warning: source ended at 0:00:02 of 0:00:06"), 1);
        // The closing line names the output file, cut.mp4, before the warning.
        QCOMPARE(f.log.last(), QString(" - Warning: cut.mp4: source ended at 0:00:02 of 0:00:06"));
    }

    // A write the disk refused is named as such in the box, the row, the log and the error
    // file, without the advice about formats; the job goes on with the next item.
    void writeErrorsNamed()
    {
        Fixture f({item("a.avi"), item("b.avi")});
        int runNo = 0;
        f.engine.onStart = [&](FakeEngine &e) {
            if (++runNo == 1)
                e.finishWithError(8, "Cannot write /out/a.avi: no space left on the disk");
            else
                e.finishWithOutput();
        };
        QSignalSpy link(&f.job, &BatchJob::errorLinkVisible);
        f.run();
        // A write error box shows the engine's text and code without the advice about formats.
        QCOMPARE(f.prompt.texts(), QStringList{"Erorr: Cannot write /out/a.avi: no space left on the disk (8)"});
        // The row keeps the part after the path and its colon, under Write Error.
        QCOMPARE(f.rows.rows()[0].Progress, QString("Write Error: no space left on the disk (8)"));
        QVERIFY(f.log.contains("Cannot write /out/a.avi: no space left on the disk (8)"));
        QVERIFY(!f.log.join('\n').contains("Cannot convert to selected format"));
        // A write error does not show the error link.
        QVERIFY(!link.contains(QVariantList{true}));
        QCOMPARE(readAll(f.env.path("last_error.txt")), QString("Cannot write /out/a.avi: no space left on the disk\r\n"));
        QCOMPARE(f.job.failedCount(), 1);
        QCOMPARE(f.job.convertedCount(), 1);
    }

    // A job starting in a folder removes the temporary files that killed runs left there;
    // a file a live run holds, and files of other names, stay.
    void staleTemporariesRemoved()
    {
        Fixture f({item("a.avi")});
        // Named like the job's temporary files with a six-character tail, so the job removes it.
        const QString stale = makeFile(f.out(".tarvelo-a1B2c3.part"));
        const QString live = makeFile(f.out(".tarvelo-zzzzzz.part"));
        const QString other = makeFile(f.out(".clip.mp4.a1B2c3.part"));
        // A tail of three characters does not match, so this file stays.
        const QString similar = makeFile(f.out(".tarvelo-abc.part"));
        // Holding an exclusive flock on the file, as a live run would, keeps the job from removing
        // it.
        const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(flock(held, LOCK_EX | LOCK_NB), 0);
        f.run();
        ::close(held);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(live));
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(similar));
        // The removal is logged first, before the item opens.
        QCOMPARE(f.log.first(), QString(" - Removed the temporary file of an interrupted run: .tarvelo-a1B2c3.part"));
        QCOMPARE(f.job.convertedCount(), 1);
    }

    // Stopping at once (the session or program ends) waits for the real runs to end, two
    // side by side: their temporary files are gone when the call returns.
    void stopNowLeavesNothing()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        // A 60-second video-only clip keeps both runs busy long enough to stop them midway.
        if (!enginetest::makeClip(env.path("long.avi"), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-c:v", "mpeg4"}))
            QSKIP("the ffmpeg program is needed to make test clips");
        // A copy under a second name gives two items to run side by side.
        QVERIFY(QFile::copy(env.path("long.avi"), env.path("long 2.avi")));
        FFmpegVideoEngine engine;
        ItemRowList rows({item("long.avi", env.path("long.avi")), item("long 2.avi", env.path("long 2.avi"))});
        BatchJob job(engine, rows);
        job.setCores(2);
        QSignalSpy finished(&job, &BatchJob::finished);
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings.Prefix = "[file_name].[convert_extension]";
        setup.Settings.ConvertTo = "MP4 - MPEG4 Container";
        setup.SideBySide = 2;
        job.start(setup);
        // Waits up to 20 s until two files, hidden ones included, are in the destination folder,
        // so both runs are writing.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(setup.DestinationFolder).entryList(QDir::Files | QDir::Hidden).size(), 2, 20000);
        // stopNow returns only after both runs have ended.
        job.stopNow();
        // Nothing is left: no temporary file and no partial output.
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!job.isRunning());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        // Both items in work end as aborted.
        QCOMPARE(rows.rows()[0].Progress, QString("Aborted."));
        QCOMPARE(rows.rows()[1].Progress, QString("Aborted."));
    }

    // Two items side by side where one run leaves a core idle (audio, MPEG-1/2, MPEG-4
    // Part 2, small pictures), one where the encoder fills the cores itself; never more than
    // the cores, and the number asked for when one is.
    void sideBySideWhereItPays_data()
    {
        QTest::addColumn<QString>("convertTo");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QList<QSize>>("sources");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("expected");
        const QString mp3 = "MP3 - MPEG-1 Audio Layer 3", mp4 = "MP4 - MPEG4 Container", same = "As Default";
        const QList<QSize> hd{{1280, 720}}, fullHd{{1920, 1080}};
        // MP3 output, so two items run side by side.
        QTest::newRow("MP3") << mp3 << same << same << hd << 0 << 2 << 2;
        QTest::newRow("AVI, DivX at 720p") << "AVI - Audio-Video Interleave" << same << same << hd << 0 << 2 << 2;
        QTest::newRow("MPEG-2 at 720p") << "MPEG - Moving Picture Experts Group" << same << "Same Video Resolution" << hd
                                        << 0 << 2 << 2;
        // H.264 at 720p fills the cores itself, so items run one at a time.
        QTest::newRow("H.264 at 720p") << mp4 << same << same << hd << 0 << 2 << 1;
        QTest::newRow("H.264, small sources") << mp4 << same << same << QList<QSize>{{320, 240}, {480, 272}} << 0 << 2 << 2;
        // The largest source decides for the whole job.
        QTest::newRow("H.264, the largest source decides") << mp4 << same << same << QList<QSize>{{320, 240}, {1280, 720}} << 0
                                                           << 2 << 1;
        // A set output resolution decides over the source size.
        QTest::newRow("H.264 made small") << mp4 << same << "320x240 - FullScreen 4:3 (Mobile/PC)" << fullHd << 0 << 2 << 2;
        QTest::newRow("H.265 at 1080p") << "MKV - Matroska Multimedia Container" << "H.265/HEVC" << same << fullHd << 0 << 2
                                        << 1;
        QTest::newRow("VP9 at 720p") << "WEBM - WebM Web Video" << same << same << hd << 0 << 2 << 1;
        // AV1 runs one at a time even for a 640x480 picture.
        QTest::newRow("AV1 made 640x480") << mp4 << "AV1" << "640x480 - FullScreen (PC)" << QList<QSize>{{320, 240}} << 0 << 2
                                          << 1;
        // Never more than the cores.
        QTest::newRow("one core") << mp3 << same << same << hd << 0 << 1 << 1;
        // A number asked for is kept when it fits the cores, even for H.264.
        QTest::newRow("one asked") << mp3 << same << same << hd << 1 << 2 << 1;
        QTest::newRow("two asked for H.264") << mp4 << same << same << fullHd << 2 << 2 << 2;
        // A number above the cores is cut to the cores.
        QTest::newRow("more asked than cores") << mp3 << same << same << hd << 4 << 2 << 2;
        QTest::newRow("four on four cores") << mp3 << same << same << hd << 4 << 4 << 4;
    }
    void sideBySideWhereItPays()
    {
        QFETCH(QString, convertTo);
        QFETCH(QString, videoCodec);
        QFETCH(QString, resolution);
        QFETCH(QList<QSize>, sources);
        QFETCH(int, asked);
        QFETCH(int, cores);
        QFETCH(int, expected);
        QVector<ItemRow> items;
        for (const QSize &size : sources) {
            items << item(QStringLiteral("clip%1.avi").arg(items.size()));
            items.last().facts.video = VideoStreamFacts{QStringLiteral("h264"), size.width(), size.height()};
            // The picture size goes by the facts, whatever the column says.
            items.last().VidResolution = QStringLiteral("100x100");
        }
        Fixture f(items);
        // Every extra lane gets a fresh fake engine, which ends its runs at once.
        f.engine.another = [] { return std::make_unique<FakeEngine>(); };
        f.job.setCores(cores);
        f.setup.Settings.ConvertTo = convertTo;
        f.setup.Settings.VideoCodec = videoCodec;
        f.setup.Settings.VideoResolution = resolution;
        f.setup.SideBySide = asked;
        f.run();
        QCOMPARE(f.job.sideBySide(), expected);
        QCOMPARE(f.job.convertedCount(), items.size());
        // Side by side the runs share the cores; alone a run's codecs take them all, and so
        // does the only item of a job planned for more lanes.
        QCOMPARE(f.engine.started[0].run.CodecThreads, expected > 1 && items.size() > 1 ? cores / expected : 0);
    }

    // A run's codec threads follow the items that will really run beside it when it starts.
    void codecThreadsForItemsLeft_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("othersInWork");
        QTest::addColumn<int>("notStarted");
        QTest::addColumn<int>("expected");
        // The rows fit this reading: the runs beside this one are othersInWork plus notStarted, at
        // most lanes minus one; cores are divided by that plus one, rounded down, at least 1, and
        // 0 when the run is alone.
        QTest::newRow("one lane") << 2 << 1 << 0 << 5 << 0;
        QTest::newRow("one item, two lanes") << 2 << 2 << 0 << 0 << 0;
        QTest::newRow("first of many, two lanes") << 2 << 2 << 0 << 9 << 1;
        QTest::newRow("beside a run") << 2 << 2 << 1 << 0 << 1;
        QTest::newRow("last item, the others done") << 2 << 2 << 0 << 0 << 0;
        // 4 cores over 2 lanes with items waiting give 2 each.
        QTest::newRow("four cores, two lanes") << 4 << 2 << 0 << 3 << 2;
        QTest::newRow("four lanes, two items left") << 4 << 4 << 1 << 0 << 2;
        QTest::newRow("four lanes, three items left") << 4 << 4 << 0 << 2 << 1;
        // 2 cores over 4 lanes would give 0, so the share stays 1.
        QTest::newRow("more lanes than cores") << 2 << 4 << 3 << 8 << 1;
    }
    void codecThreadsForItemsLeft()
    {
        QFETCH(int, cores);
        QFETCH(int, lanes);
        QFETCH(int, othersInWork);
        QFETCH(int, notStarted);
        QFETCH(int, expected);
        QCOMPARE(runCodecThreads(cores, lanes, othersInWork, notStarted), expected);
    }

    // Four items on two lanes: every item starts beside another one in work, so each run
    // gets its share, the last ones too.
    void codecThreadsFollowTheItemsLeft()
    {
        Fixture f({item("a.avi"), item("b.avi"), item("c.avi"), item("d.avi")});
        // End events off, so nothing runs at the end.
        f.setup.EndEvents = {};
        f.twoByHand();
        // a starts on the first engine and b on the second, each with 1 of the 2 cores.
        f.run();
        FakeEngine *second = f.second;
        QVERIFY(second);
        QCOMPARE(f.engine.started.size(), 1);
        QCOMPARE(f.engine.started[0].run.CodecThreads, 1);
        QCOMPARE(second->started[0].run.CodecThreads, 1);
        // Ending a frees the first engine, which takes c beside b.
        f.engine.finishWithOutput(); // c starts beside b
        QCOMPARE(f.engine.started.size(), 2);
        QCOMPARE(f.engine.started[1].run.CodecThreads, 1);
        second->finishWithOutput(); // d starts beside c
        QCOMPARE(second->started.size(), 2);
        QCOMPARE(second->started[1].run.CodecThreads, 1);
        f.engine.finishWithOutput();
        second->finishWithOutput();
        // The job ends once both engines end their last runs.
        QVERIFY(!f.job.isRunning());
        QCOMPARE(f.job.convertedCount(), 4);
    }

    // Items side by side report in list order: a later item's log lines, box and ending wait
    // for the earlier items' ends, its row shows at once; the item's bar follows the earliest
    // row in work, the job's bar counts both.
    void sideBySideReportsInListOrder()
    {
        Fixture f({item("a.avi"), item("b.avi"), item("c.avi"), item("d.avi")});
        f.setup.EndEvents = {};
        f.twoByHand();
        // A reference to the fixture's pointer, since the second engine is made only when the job
        // starts.
        FakeEngine *&second = f.second;
        QList<int> ended;
        QStringList failures;
        // Records each ending's row and reason in the order the job reports them.
        QObject::connect(&f.job, &BatchJob::itemEnded, [&](int row, const QString &, BatchJob::ItemEnding, const QString &why) {
            ended << row;
            failures << why;
        });
        QSignalSpy jobBar(&f.job, &BatchJob::jobBar);
        QSignalSpy bar(&f.job, &BatchJob::currentBar);
        f.run();
        QCOMPARE(f.job.sideBySide(), 2);
        QVERIFY(second);
        QCOMPARE(second->started.size(), 1);
        QCOMPARE(second->started[0].run.SourceFile, QString("/media/b.avi"));
        QCOMPARE(second->started[0].run.DestinationFile, f.out("b.avi"));

        bar.clear();
        // Row 2's progress moves its row and the job bar but not the item bar, which follows the
        // earliest row in work.
        emit second->ConvertProgress(50, 1, 25);
        QCOMPARE(bar.size(), 0);
        QCOMPARE(f.rows.rows()[1].Progress, QString("50%"));
        // 50 of 400 for four items is 12.5 %, shown as 12 % since halves go to even.
        QCOMPARE(jobBar.last(), (QVariantList{50, 400, "12 %"}));
        emit f.engine.ConvertProgress(20, 0, 25);
        QCOMPARE(bar.last(), (QVariantList{20, "20 %"}));
        // Row 1's 20 more make 70 of 400, 17.5 %, shown as 18 % by the same rounding.
        QCOMPARE(jobBar.last(), (QVariantList{70, 400, "18 %"}));

        // Row 2 fails first: its row shows the error at once, while its ending, box and log wait
        // for row 1.
        second->finishWithError(4, "Codec Error two\r\ndetails two");
        QCOMPARE(f.rows.rows()[1].Progress, QString("Conversion Error (4)"));
        QCOMPARE(ended, QList<int>());
        QCOMPARE(f.prompt.shown.size(), 0);
        QCOMPARE(f.log, QStringList({" - Opening a.avi", " - Start convert..."}));
        // The freed lane takes the third row at once.
        QCOMPARE(second->started.size(), 2); // the third row beside the first

        // The job's one box is the first row's, though the second row failed before it.
        f.engine.finishWithError(5, "Error first\r\ndetails one");
        QCOMPARE(f.prompt.texts(), QStringList({"Erorr: first (5)\r\n\r\nFormat is not supported!\r\n\r\n"
                                                "Try to set a different Codec, FPS, Rate or the format himself." +
                                                QString(17, ' ')}));
        // The error file holds the text of the run that failed first in time, row 2, not the one
        // reported first.
        QCOMPARE(readAll(f.env.path("last_error.txt")), QString("Codec Error two\r\ndetails two\r\n"));
        // Row 1's end releases row 2's held ending right after its own.
        QCOMPARE(ended, (QList<int>{1, 2}));
        QCOMPARE(f.engine.started.size(), 2);
        QCOMPARE(f.engine.started[1].run.SourceFile, QString("/media/d.avi"));

        // The fourth row ends before the third: it waits for it.
        f.engine.finishWithOutput();
        QCOMPARE(ended, (QList<int>{1, 2}));
        second->finishWithOutput();
        QCOMPARE(ended, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(failures, QStringList({"Error first (5)", "Codec Error two (4)", "", ""}));
        const QString refused = "Cannot convert to selected format. Change the codec/rate/resolution etc..";
        // Held log lines come out in list order, each item's lines together.
        QCOMPARE(f.log, QStringList({" - Opening a.avi", " - Start convert...", " first (5)", refused, " - Opening b.avi",
                                     " - Start convert...", "Codec  two (4)", refused, " - Opening c.avi",
                                     " - Start convert...", " - Opening d.avi", " - Start convert..."}));
        QVERIFY(!f.job.isRunning());
        QCOMPARE(f.job.failedCount(), 2);
        QCOMPARE(f.job.convertedCount(), 2);
    }

    // An item whose file exists asks once the items before it have ended, never while they
    // run; an abort stops every run side by side and no later item starts, and an item still
    // waiting to ask is left as it was.
    void sideBySideAsksInTurnAndAbortsAll_data()
    {
        QTest::addColumn<bool>("abortWhileWaiting");
        QTest::newRow("abort after the question") << false;
        QTest::newRow("abort before it") << true;
    }
    void sideBySideAsksInTurnAndAbortsAll()
    {
        QFETCH(bool, abortWhileWaiting);
        Fixture f({item("a.avi"), item("b.avi"), item("c.avi"), item("d.avi")});
        // b.avi's output exists already, so row 2 must ask before it starts.
        makeFile(f.out("b.avi"));
        f.twoByHand();
        FakeEngine *&second = f.second;
        QSignalSpy finished(&f.job, &BatchJob::finished);
        f.run();
        QVERIFY(second);
        // Row 2 waits without asking while row 1 runs, so its lane stays idle.
        QCOMPARE(f.prompt.shown.size(), 0);
        QCOMPARE(second->started.size(), 0);
        QCOMPARE(f.engine.started.size(), 1);
        if (abortWhileWaiting) {
            // Aborting before row 2 asks drops the question, and row 2 stays Ready.
            f.job.abort();
            f.engine.clearWrittenFile();
            emit f.engine.ConvertDone();
            QVERIFY(!f.job.isRunning());
            QCOMPARE(f.log, QStringList({" - Opening a.avi", " - Start convert...", "Aborted"}));
            QCOMPARE(f.rows.rows()[1].Progress, QString("Ready."));
            QCOMPARE(f.prompt.shown.size(), 0);
            QCOMPARE(second->started.size(), 0);
            return;
        }

        f.prompt.answers = {PromptAnswer::Yes};
        // Row 1's end lets row 2 ask; answered Yes, it starts on the second engine and row 3 takes
        // the first.
        f.engine.finishWithOutput();
        QCOMPARE(f.prompt.texts(), QStringList({"The file: \r\n" + f.out("b.avi") + "\r\nis already exists, overwrite it?"}));
        QCOMPARE(second->started.size(), 1);
        QCOMPARE(f.engine.started.size(), 2);
        QCOMPARE(f.engine.started[1].run.SourceFile, QString("/media/c.avi"));

        // The abort reaches every engine with a run in work.
        f.job.abort();
        QVERIFY(f.engine.calls.contains("abort"));
        QVERIFY(second->calls.contains("abort"));
        QCOMPARE(f.log, QStringList({" - Opening a.avi", " - Start convert...", " - Success.", " - Opening b.avi",
                                     " - Start convert...", " - Opening c.avi", " - Start convert...", "Aborted"}));
        // Both runs end without output, as aborted runs do.
        for (FakeEngine *engine : {second, &f.engine}) {
            engine->clearWrittenFile();
            emit engine->ConvertDone();
        }
        QVERIFY(!f.job.isRunning());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(f.rows.rows()[1].Progress, QString("Aborted."));
        QCOMPARE(f.rows.rows()[2].Progress, QString("Aborted."));
        // Row 4 never started.
        QCOMPARE(f.rows.rows()[3].Progress, QString("Ready."));
        // Three runs in all: a, b and c.
        QCOMPARE(f.engine.started.size() + second->started.size(), 3);
        QVERIFY(f.actions.calls.isEmpty());
    }

    // Through the real engine, items side by side give what one by one gives: the same
    // files under the same names (two sources of one name included), reading back alike,
    // the same log lines, boxes and endings in the same order, an item that cannot be
    // opened in its place among them.
    void sideBySideMatchesOneByOne()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(QDir().mkpath(env.path("x")) && QDir().mkpath(env.path("y")));
        // long is 6 s, so shorter rows can start and end beside it; the two clip.avi sources sit
        // in different folders.
        if (!makeClip(env.path("x/long.avi"), 6) || !makeClip(env.path("x/clip.avi"), 1) ||
            !makeClip(env.path("y/clip.avi"), 2) || !makeClip(env.path("x/last.avi"), 1))
            QSKIP("the ffmpeg program is needed to make test clips");
        // A text file with a media extension cannot be opened as a source.
        QVERIFY(SaveTextFile("not media", env.path("x/broken.avi")));
        const QVector<ItemRow> items{item("long.avi", env.path("x/long.avi")), item("clip.avi", env.path("x/clip.avi")),
                                     item("broken.avi", env.path("x/broken.avi")), item("clip.avi", env.path("y/clip.avi")),
                                     item("last.avi", env.path("x/last.avi"))};
        // What one job gives, gathered to compare one lane against two.
        struct Outcome {
            bool finished = false;
            int sideBySide = 0;
            QStringList log, prompts, endings, files;
            QString secondRowAtFirstEnd;
        };
        // Runs the items with the given SideBySide into its own out folder; the prompt record is
        // cleared so each job's boxes are counted alone.
        const auto convert = [&](int sideBySide) {
            Outcome o;
            FFmpegVideoEngine engine;
            ItemRowList rows(items);
            BatchJob job(engine, rows);
            job.setCores(2);
            QObject::connect(&job, &BatchJob::logLine, [&o](const QString &t) { o.log << t; });
            QObject::connect(&job, &BatchJob::itemEnded,
                             [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &why) {
                                 // Each ending is flattened to row, file name, ending number and
                                 // reason, so the two lists compare directly.
                                 o.endings << QStringLiteral("%1 %2 %3 %4")
                                                  .arg(row)
                                                  .arg(FileNameOfPath(destination))
                                                  .arg(int(ending))
                                                  .arg(why);
                                 // Row 1's ending captures row 2's progress at that moment, which
                                 // shows whether row 2 had started.
                                 if (row == 1)
                                     o.secondRowAtFirstEnd = rows.rows()[1].Progress;
                             });
            QSignalSpy finished(&job, &BatchJob::finished);
            prompt.shown.clear();
            BatchJobSetup setup;
            setup.DestinationFolder = env.path(QStringLiteral("out%1/").arg(sideBySide));
            QDir().mkpath(setup.DestinationFolder);
            setup.SideBySide = sideBySide;
            job.start(setup);
            // Two minutes allowed for the real conversions.
            o.finished = finished.wait(120000);
            o.sideBySide = job.sideBySide();
            o.prompts = prompt.texts();
            // Files are listed by name with hidden ones included, so a leftover temporary would
            // show up.
            for (const QString &name : QDir(setup.DestinationFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                FFmpegVideoEngine probe;
                probe.openSource(setup.DestinationFolder + name);
                const MediaFacts &facts = probe.sourceInfo().facts;
                // Each file is described by name, whole seconds, video codec and audio codec, the
                // codecs empty when a stream is absent.
                o.files << QStringList{name, QString::number(facts.wholeSeconds()), facts.video.value_or(VideoStreamFacts{}).codec,
                                       facts.audio.value_or(AudioStreamFacts{}).codec}
                               .join(' ');
            }
            return o;
        };
        const Outcome one = convert(1), two = convert(2);
        QVERIFY(one.finished && two.finished);
        QCOMPARE(one.sideBySide, 1);
        QCOMPARE(two.sideBySide, 2);
        // The second clip.avi source is written as clip (2).avi, and the broken item writes
        // nothing.
        QCOMPARE(one.files, QStringList({"clip (2).avi 2 mpeg4 mp3", "clip.avi 1 mpeg4 mp3", "last.avi 1 mpeg4 mp3",
                                         "long.avi 6 mpeg4 mp3"}));
        QCOMPARE(two.files, one.files);
        QCOMPARE(two.log, one.log);
        QCOMPARE(one.prompts.size(), 1);
        const QString opening = "Error opening the source file.\r\n\r\n" + env.path("x/broken.avi") + "\r\n";
        QVERIFY2(one.prompts.first().startsWith(opening) && one.prompts.first().size() > opening.size(),
                 qPrintable(one.prompts.first()));
        QCOMPARE(two.prompts, one.prompts);
        // Row 3's ending names broken.avi, and its reason starts with the open error.
        QVERIFY2(one.endings.at(2).startsWith("3 broken.avi 2 Error opening the source file: "), qPrintable(one.endings.at(2)));
        QCOMPARE(two.endings, one.endings);
        // One by one the second row waits for the first; side by side it was taken up with it.
        QCOMPARE(one.secondRowAtFirstEnd, QString("Ready."));
        QVERIFY2(two.secondRowAtFirstEnd != "Ready.", qPrintable(two.secondRowAtFirstEnd));
    }

    void destinationFolderCheck()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QString folder = env.path("new/deeper");
        prompt.answers = {PromptAnswer::No};
        // A missing folder is offered for creation; No leaves it missing and gives false.
        QVERIFY(!BatchJob::CheckDestinationFolder(folder));
        // The folder argument gets a trailing slash in place.
        QCOMPARE(folder, env.path("new/deeper/"));
        QCOMPARE(prompt.shown[0].text, "The folder " + folder + " not exist.\r\nWould you like to create it?");
        QVERIFY(!QFileInfo(folder).isDir());
        prompt.answers = {PromptAnswer::Yes};
        // Yes creates the whole path, both levels.
        QVERIFY(BatchJob::CheckDestinationFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(prompt.shown.size(), 2);
        // A path under a regular file cannot be made; after Yes the job says so and gives false.
        QString blocked = env.path("file/sub");
        QVERIFY(SaveTextFile("x", env.path("file")));
        prompt.answers = {PromptAnswer::Yes};
        QVERIFY(!BatchJob::CheckDestinationFolder(blocked));
        QCOMPARE(prompt.shown.last().text, "The path: " + blocked + " cannot be created.");
    }

    // Album mode measures every row before the first starts and gives each run the job's one
    // gain (the loudest item meets the target) with the row's own measure; a row with no
    // sound does not count. Per item, every run measures itself.
    void loudnessAlbumGivesEveryItemOneGain_data()
    {
        QTest::addColumn<bool>("album");
        QTest::newRow("album") << true;
        QTest::newRow("per item") << false;
    }
    void loudnessAlbumGivesEveryItemOneGain()
    {
        QFETCH(bool, album);
        Fixture f({item("loud.wav"), item("quiet.wav"), item("still.wav")});
        // Measures are given to the fake engine by source; still.wav gets none, so it counts as a
        // row with no sound.
        f.engine.loudness.insert(QStringLiteral("/media/loud.wav"), LoudnessMeasure{-12, -2, 5, 30});
        f.engine.loudness.insert(QStringLiteral("/media/quiet.wav"), LoudnessMeasure{-24, -9, 3, 30});
        // A target of -16 LUFS and a true-peak limit of -2 dBTP.
        f.setup.Settings.LoudnessLUFS = QStringLiteral("-16");
        f.setup.Settings.TruePeakDBTP = QStringLiteral("-2");
        // An empty LoudnessAlbum means per-item mode.
        f.setup.Settings.LoudnessAlbum = album ? QStringLiteral("1") : QString();
        f.run();
        // QTRY_VERIFY lets the event loop run until the job has ended.
        QTRY_VERIFY(!f.job.isRunning());
        QCOMPARE(f.engine.started.size(), 3);
        for (const RunSettings &run : std::as_const(f.engine.started)) {
            QCOMPARE(run.loudness.target, -16.0);
            QCOMPARE(run.loudness.truePeakLimit, -2.0);
            QCOMPARE(run.loudness.album.has_value(), album);
            if (album)
                QCOMPARE(run.loudness.album->gain, -4.0);
        }
        QCOMPARE(f.log.filter(QStringLiteral("Measuring the loudness")).size(), album ? 1 : 0);
        if (!album) {
            for (const RunSettings &run : std::as_const(f.engine.started))
                QVERIFY(!run.loudness.measured);
            return;
        }
        QCOMPARE(f.log.filter(QStringLiteral("Measuring the loudness")).first(),
                 QStringLiteral(" - Measuring the loudness of 3 items for one gain..."));
        // The line gives the gain, the album's loudness and the highest true peak among the
        // measured rows, -2 from loud.wav.
        QCOMPARE(f.log.filter(QStringLiteral("One gain")),
                 QStringList{" - One gain for all items: -4.00 dB (album -14.7 LUFS, highest true peak -2.0 dBTP)"});
        // Each run also carries its own row's measure; still.wav has none.
        QCOMPARE(f.engine.started[0].loudness.measured->integrated, -12.0);
        QCOMPARE(f.engine.started[1].loudness.measured->integrated, -24.0);
        QVERIFY(!f.engine.started[2].loudness.measured);
        // The measuring comes before the first run's opening.
        const auto lineOf = [&f](const QString &lead) {
            return std::find_if(f.log.cbegin(), f.log.cend(), [&lead](const QString &line) { return line.startsWith(lead); }) -
                   f.log.cbegin();
        };
        QVERIFY(lineOf(QStringLiteral(" - One gain")) < lineOf(QStringLiteral(" - Opening")));
        QVERIFY(lineOf(QStringLiteral(" - Opening")) < f.log.size());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBatchJob)
#include "tst_batchjob.moc"
