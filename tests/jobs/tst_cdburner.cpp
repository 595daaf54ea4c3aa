// The CD burner: the job logic with fake drives and engine, the window's texts, and one
// whole run through the real engine into a disc image.
#include "Controls.h"
#include "FakeEngine.h"
#include "RecordingEndActions.h"
#include "JobMedia.h"
#include "LoudnessProbe.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/CdBurnJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/CdBurnerWindow.h"
#include "platform/burner/DiscImageDrive.h"
#include "platform/burner/AudioCdBurner.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

namespace {
// A valid CD WAV of four seconds, the shortest track a disc takes, as the engine would
// leave one.
void writeWav(const QString &path, int frames = 4 * 44100)
{
    // Builds the RIFF/WAVE byte stream in memory and writes it in one call. The size fields are
    // derived from frames, which are 4-byte stereo 16-bit samples: the default 176400 frames give
    // 705600 data bytes and a RIFF size of 705636, which counts the 36 header bytes after the size
    // field.
    QByteArray out("RIFF");
    // Both helpers append their value little-endian, as WAV headers require, to the one buffer
    // captured by reference, so the call order below is the byte order of the header.
    const auto u32 = [&out](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    const auto u16 = [&out](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    u32(quint32(36 + frames * 4));
    out.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: PCM format 1, 2 channels, 44100 Hz, byte rate 44100*4, block
    // align 4 and 16 bits per sample, the CD audio layout.
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.append("data");
    u32(quint32(frames * 4));
    // The samples are one constant byte repeated, so only their count matters to the tests.
    out.append(QByteArray(frames * 4, '\x11'));
    QFile f(path);
    // A file that cannot be opened is skipped without a report; the tests then find it missing or
    // fail later on its contents.
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
}

// A drive that records what it is asked and reports a scripted write.
class FakeDrive final : public BurnerDrive {
public:
    // Speeds in KB/s. The window test expects these two entries to be labelled 10x and 40x.
    QList<int> speedList{1764, 7056};
    // A capacity in bytes. discSize turns it into whole MiB by integer division: 737280000 /
    // 1048576 = 703.125, which is shown as "703".
    qint64 capacity = 737280000;
    QString state;
    Failure failure;
    // Must point at a live list before openTray or closeTray is called, since both dereference it
    // without a check.
    QStringList *calls = nullptr;
    QStringList written; // track paths of the last write

    QString name() const override { return QStringLiteral("Fake writer"); }
    QString folder() const override { return QString(); }
    void refresh() override {}
    QList<int> speeds() const override { return speedList; }
    qint64 discSize() const override { return capacity / (1024 * 1024); }
    qint64 discCapacity() const override { return capacity; }
    QString discState() const override { return state; }
    // The same text is returned by both tray calls, so one field scripts either button.
    QString trayFailure; // why the tray does not move; empty: it moves
    QString openTray() override { *calls << QStringLiteral("openTray"); return trayFailure; }
    QString closeTray() override { *calls << QStringLiteral("closeTray"); return trayFailure; }
    Failure write(const QVector<CdAudioTrack> &tracks, int speed, Reporter &reporter) override
    {
        // Only the paths of the latest write are kept, so a test sees the tracks of the last burn
        // alone.
        written.clear();
        for (int i = 0; i < tracks.size(); ++i) {
            written << tracks[i].path;
            // Each track reports the caching, writing and closing stages in that order, and the
            // session is closed once after the loop. The job turns this sequence into the log
            // lines that aLongListStillBurnsAndTheEventsComeInOrder expects.
            reporter.stage(Stage::CachingTrack, i + 1);
            reporter.stage(Stage::WritingTrack, i + 1);
            // Progress is the share of tracks done: with two tracks it reports 50 and then 100.
            reporter.progress(int((i + 1) * 100 / tracks.size()), i + 1);
            reporter.stage(Stage::ClosingTrack, i + 1);
        }
        reporter.stage(Stage::ClosingSession, int(tracks.size()));
        // The speed is recorded only when write runs, so -1 means no burn was attempted.
        lastSpeed = speed;
        // A default Failure is returned unless a test set one, as the burn error case does.
        return failure;
    }
    int lastSpeed = -1;
};

// Every row gets a made-up /media/ source, so nothing is read from disk and the engine fakes the
// output.
ItemRow item(const QString &name, const QString &time = QStringLiteral("00:01:00"))
{
    ItemRow row;
    row.ItemName = name;
    row.Source = QStringLiteral("/media/") + name;
    row.Time = time;
    return row;
}

// Engine runs that leave a CD WAV at their destination.
void wavEngine(FakeEngine &engine)
{
    // Each started run leaves a four-second WAV at the file the job asked for, then reports full
    // progress and completion, as a successful conversion would.
    engine.onStart = [](FakeEngine &e) {
        writeWav(e.lastRun().DestinationFile);
        emit e.ConvertProgress(100, e.durationSeconds, 25.0);
        emit e.ConvertDone();
    };
}

// Members are destroyed in reverse order, so calls outlives the burner and the drive that points
// into it.
struct Rig {
    QStringList calls;
    FakeEngine engine;
    ItemRowList rows;
    FakeDrive *drive = nullptr;
    std::unique_ptr<AudioCdBurner> burner;
    RecordingEndActions actions;

    // The raw drive pointer is taken before ownership moves into the burner, so tests can script
    // and inspect the drive afterwards.
    explicit Rig(QVector<ItemRow> items) : rows(std::move(items))
    {
        wavEngine(engine);
        auto fake = std::make_unique<FakeDrive>();
        fake->calls = &calls;
        drive = fake.get();
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        drives.push_back(std::move(fake));
        burner = std::make_unique<AudioCdBurner>(std::move(drives));
    }
};

struct Recorded {
    QStringList log, current, total;
    bool finished = false;
    bool burned = false;
};

// The lambdas capture r by reference, so r must outlive every signal the job can still send. The
// job's own log and the conversion log go into one list in the order they arrive.
void record(CdBurnJob &job, Recorded &r)
{
    QObject::connect(&job, &CdBurnJob::logLine, [&r](const QString &t) { r.log << t; });
    QObject::connect(&job.conversions(), &BatchJob::logLine, [&r](const QString &t) { r.log << t; });
    QObject::connect(&job, &CdBurnJob::currentCaption, [&r](const QString &t) { r.current << t; });
    QObject::connect(&job, &CdBurnJob::totalCaption, [&r](const QString &t) { r.total << t; });
    QObject::connect(&job, &CdBurnJob::finished, [&r](bool burned) {
        r.finished = true;
        r.burned = burned;
    });
}
}

class tst_cdburner : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void texts_data()
    {
        QTest::addColumn<qint64>("totalSeconds");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("tooBig");
        // 81 minutes is past the 80-minute disc limit, so the line asks the user to remove tracks.
        QTest::newRow("81 minutes") << qint64(81 * 60) << "Data is to big (more then 80 min). Please remove some tracks." << 81 << true;
        QTest::newRow("80 minutes") << qint64(80 * 60) << "Data Size: 3 files, 80 Min / 80 Min." << 80 << false;
        // 150 s is 2.5 minutes, and the expected 2 shows the half rounding to the even number.
        QTest::newRow("half a minute rounds to even") << qint64(150) << "Data Size: 3 files, 2 Min / 80 Min." << 2 << false;
        // 90000 s is 1500 minutes. The minute count is still reported even though the text only
        // says the data is too big.
        QTest::newRow("a day and more") << qint64(25 * 3600) << "Data is to big (more then 80 min). Please remove some tracks." << 1500 << true;
    }
    void texts()
    {
        QFETCH(qint64, totalSeconds);
        // CdDataSizeLine gives the text, the rounded minutes and the too-big flag in one result,
        // so each column is checked against it.
        const CdDataSize size = CdDataSizeLine(totalSeconds, 3);
        QTEST(size.text, "line");
        QTEST(size.minutes, "minutes");
        QTEST(size.tooBig, "tooBig");
    }

    void driveValuesAndDataLineInTheWindow()
    {
        Rig rig({item("a.avi"), item("b.avi")});
        rig.drive->state = QStringLiteral("The disc is not blank.");
        AppOptions options;
        // The window gets its own idle engine. The drive's scripted values reach it through the
        // burner it takes over.
        CdBurnerWindow w(rig.rows, std::make_unique<FakeEngine>(), std::move(rig.burner), options);
        // 81 minutes makes the data line, its bar and its colour show the too-big state checked
        // below.
        w.setTotalSeconds(81 * 60);

        QCOMPARE(w.windowTitle(), QStringLiteral("Burn an Audio CD from Video Files"));
        auto *speeds = child<QComboBox>(w, "cboSpeed");
        QStringList entries;
        for (int i = 0; i < speeds->count(); ++i)
            entries << speeds->itemText(i) + "=" + speeds->itemData(i).toString();
        // Each entry is its label joined with its item data; the window adds a "Max." entry after
        // the drive's speeds and selects it.
        QCOMPARE(entries, (QStringList{"1764 KB/s (10x)=1764", "7056 KB/s (40x)=7056", "Max.=65535"}));
        QCOMPARE(speeds->currentText(), QStringLiteral("Max."));
        QCOMPARE(child<QLabel>(w, "lblDiskCapacity")->text(), QStringLiteral("80 Min"));
        QCOMPARE(child<QLabel>(w, "lblDiskSize")->text(), QStringLiteral("703"));
        auto *state = child<QLabel>(w, "lblState");
        QCOMPARE(state->text(), QStringLiteral("The disc is not blank."));
        // A disc state other than the ready text is shown in bold red.
        QCOMPARE(state->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(state->font().bold());
        auto *data = child<QLabel>(w, "lblDataSize");
        QCOMPARE(data->text(), QStringLiteral("Data is to big (more then 80 min). Please remove some tracks."));
        QVERIFY(data->font().bold());
        auto *bar = child<QProgressBar>(w, "prgSize");
        QCOMPARE(bar->maximum(), 83);
        QCOMPARE(bar->value(), 81);
        // When the data is too big, the size bar's highlight turns red and its value passes 80.
        QCOMPARE(bar->palette().color(QPalette::Highlight), QColor(Qt::red));
        // No item has finished, so the total count starts at 0 of the 2 rows.
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QStringLiteral("Total (0/2)"));
        QVERIFY(child<QPlainTextEdit>(w, "txtLog")->toPlainText().contains("2 items to convert."));
        // The destination path and the open-folder box are hidden in this window, because the
        // output is the disc.
        QVERIFY(child<QComboBox>(w, "txtToPath")->isHidden());
        QVERIFY(child<QCheckBox>(w, "chkOpenDestinationFolder")->isHidden());

        // A screenshot is saved only when the variable names a folder, so ordinary runs never show
        // the window.
        const QString shots = qEnvironmentVariable("TARVELO_SHOT_DIR");
        if (!shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(shots + "/cdburner.png");
        }
    }

    void aLongListStillBurnsAndTheEventsComeInOrder()
    {
        ScriptedPrompt prompt;
        // 41 and 40 minutes add up to 81, past the data limit, yet the job still burns.
        Rig rig({item("A.AVI", "00:41:00"), item("b.mp4", "00:40:00")});
        CdBurnJob job(rig.engine, rig.rows, *rig.burner, &rig.actions);
        QVERIFY(job.setTempFolder(env.path("long/tmpcd")));
        // 7056 is one of the drive's listed speeds, so lastSpeed shows that the choice reached the
        // write call.
        job.choose(1, 7056);
        Recorded r;
        record(job, r);
        QVERIFY(CdDataSizeLine(81 * 60, 2).tooBig);
        job.start({true, true, false, QStringLiteral("ding.wav"), false, QString()});
        QTRY_VERIFY(r.finished);

        QVERIFY(r.burned);
        // The work folder is derived from the first conversion's destination, since its name
        // carries a suffix the test cannot predict.
        const QString work = QFileInfo(rig.engine.started.at(0).run.DestinationFile).path() + "/";
        QVERIFY2(work.startsWith(env.path("long/tmpcd/.tarvelo-work-")), qPrintable(work));
        // Track WAVs are named after the lower-cased item names plus .wav, in row order.
        QCOMPARE(rig.drive->written, (QStringList{work + "a.avi.wav", work + "b.mp4.wav"}));
        // The work folder is gone once the job has finished.
        QVERIFY(!QFileInfo::exists(work));
        QCOMPARE(rig.drive->lastSpeed, 7056);
        // Keeps the log after the first entry that equals " - Done." exactly. If there is none,
        // indexOf gives -1 and the whole log is kept.
        QStringList burnLog = r.log.mid(r.log.indexOf(" - Done.") + 1);
        QCOMPARE(burnLog, (QStringList{"Caching track...", "Writing track...", "Closing track...", "Caching track...",
                                       "Writing track...", "Closing track...", "Closing session...", "Finished."}));
        QVERIFY(r.current.contains("Files: 1/2"));
        QVERIFY(r.current.contains("Files: 2/2"));
        QCOMPARE(r.current.last(), QStringLiteral("Finished."));
        // Only the last two total captions are fixed: burning, then ready.
        QCOMPARE(r.total.mid(r.total.size() - 2), (QStringList{"Burning... please wait.", "Ready."}));
        // The tray opens when the disc is done, and again as the "folder" end event.
        QCOMPARE(rig.calls, (QStringList{"openTray", "openTray"}));
        QCOMPARE(rig.actions.calls, QStringList{"sound ding.wav"});
        // A successful long burn opens no prompt, even though the data is over 80 minutes.
        QVERIFY(prompt.shown.isEmpty());
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("script"); // what happens besides a plain run
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("endEvents");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("burned, beside a user's WAV of a track's name that stays as it was")
            << "plain" << QStringList{"a.avi.wav", "b.avi.wav"} << QStringList{"sound s.wav"} << QStringList{};
        QTest::newRow("aborted during the conversions: no burn, no events")
            << "abort" << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("every conversion failed: nothing to burn")
            << "fail all" << QStringList{} << QStringList{} << QStringList{"Nothing to burn."};
        QTest::newRow("burner error: logged, no events")
            << "burn error" << QStringList{"a.avi.wav", "b.avi.wav"} << QStringList{} << QStringList{};
    }
    void outcomes()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, written);
        QFETCH(QStringList, endEvents);
        QFETCH(QStringList, boxes);
        ScriptedPrompt prompt;
        Rig rig({item("a.avi"), item("b.avi")});
        // Each data row gets its own temp folder named after the script, so the runs share no
        // files.
        const QString temp = env.path(QStringLiteral("outcome %1/tmpcd/").arg(script));
        CdBurnJob job(rig.engine, rig.rows, *rig.burner, &rig.actions);
        QVERIFY(job.setTempFolder(temp));
        // HighestSpeed is passed as it is; only the written tracks are compared here.
        job.choose(1, AudioCdBurner::HighestSpeed);
        Recorded r;
        record(job, r);
        QVERIFY(QDir().mkpath(temp));
        // 1176 frames give 4704 data bytes, so the file is 4748 bytes; the check below shows the
        // job left it as it was.
        writeWav(temp + "a.avi.wav", 1176);
        if (script == "abort") {
            // The first conversion writes its WAV, then the batch is aborted and the run ends in
            // error, so the job must drop that WAV and skip the burn.
            rig.engine.onStart = [&job](FakeEngine &e) {
                writeWav(e.lastRun().DestinationFile);
                job.conversions().abort();
                e.finishWithError(6, QStringLiteral("aborted"));
            };
        } else if (script == "fail all") {
            // Every conversion fails. The prompt's answer dismisses the box that says nothing is
            // left to burn.
            rig.engine.onStart = [](FakeEngine &e) { e.finishWithError(3, QStringLiteral("Error bad stream")); };
            prompt.answers = {PromptAnswer::Ok};
        } else if (script == "burn error") {
            // The burn itself fails after the tracks were handed over, so written is filled but no
            // end events follow.
            rig.drive->failure = {-5, QStringLiteral("Drive tray cannot move")};
        }
        // Each case starts with the same options, so the end-event list differs only by what
        // happened during the run.
        job.start({true, false, false, QStringLiteral("s.wav"), false, QString()});
        QTRY_VERIFY(r.finished);

        QStringList names;
        // Only file names are compared, since the work folder's name is unpredictable.
        for (const QString &path : rig.drive->written)
            names << QFileInfo(path).fileName();
        QCOMPARE(names, written);
        QCOMPARE(QFileInfo(temp + "a.avi.wav").size(), qint64(44 + 1176 * 4));
        if (script == "abort")
            QCOMPARE(r.current.last(), QStringLiteral("Aborted"));
        if (script == "fail all")
            QVERIFY(r.log.contains("Cannot add a.avi"));
        if (script == "burn error")
            QCOMPARE(r.current.last(), QStringLiteral("Error:Drive tray cannot move(-5)"));
        QCOMPARE(rig.actions.calls, endEvents);
        QStringList infoBoxes;
        // Only Ok-button boxes are kept, minus those that begin with the two error texts, so the
        // check sees the information boxes alone.
        for (const auto &shown : prompt.shown)
            if (shown.buttons == PromptButtons::Ok && !shown.text.startsWith("Erorr:") && !shown.text.startsWith("Error opening the source file."))
                infoBoxes << shown.text;
        QCOMPARE(infoBoxes, boxes);
        // However the job ended, its work folder went with it, and the user's file stayed.
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"a.avi.wav"});
    }

    // A tray that does not move says why, and the reason stays in the disc state after the
    // medium is read again.
    void trayFailureStaysOnScreen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Open CD") << "cmdOpenCD";
        QTest::newRow("Close CD") << "cmdClose";
    }
    void trayFailureStaysOnScreen()
    {
        QFETCH(QString, button);
        // Both tray buttons go through the same failing drive; the data row picks which one is
        // clicked.
        Rig rig({item("a.avi")});
        rig.drive->trayFailure = QStringLiteral("The tray is locked by another program.");
        CdBurnerWindow w(rig.rows, std::make_unique<FakeEngine>(), std::move(rig.burner), AppOptions{});
        auto *state = child<QLabel>(w, "lblState");
        // Before any click, the state shows the drive's empty disc state as the ready text.
        QCOMPARE(state->text(), QStringLiteral("OK - Ready to be burn."));
        child<QPushButton>(w, qPrintable(button))->click();
        // The drive's reason replaces the ready text and keeps the error look after the medium is
        // read again.
        QCOMPARE(state->text(), QStringLiteral("The tray is locked by another program."));
        QCOMPARE(state->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(state->font().bold());
    }

    // The disc image drive shows the folder its image goes into, and the user may choose
    // another; a real drive has no such folder.
    void imageFolderIsShownAndChosen()
    {
        const QString first = env.path("image-first/");
        const QString picked = env.path("image-picked/");
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(picked));
        Rig rig({item("a.avi")});
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        // The fake drive comes first and the disc image drive second, so combo index 1 selects the
        // image drive.
        auto fake = std::make_unique<FakeDrive>();
        fake->calls = &rig.calls;
        drives.push_back(std::move(fake));
        drives.push_back(std::make_unique<DiscImageDrive>(first));
        // The typed pointer is taken before the vector moves into the burner, so the image drive's
        // folder can be checked later.
        auto *image = static_cast<DiscImageDrive *>(drives.back().get());
        CdBurnerWindow w(rig.rows, std::make_unique<FakeEngine>(), std::make_unique<AudioCdBurner>(std::move(drives)),
                         AppOptions{});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *folder = child<QLabel>(w, "txtImageFolder");
        // With the fake drive selected, which has no folder, the folder label stays hidden.
        QVERIFY(!folder->isVisible());
        child<QComboBox>(w, "cboDrv")->setCurrentIndex(1);
        QVERIFY(folder->isVisible());
        QCOMPARE(folder->text(), QDir::toNativeSeparators(first));

        // Non-native dialogs make the folder dialog a Qt widget that activeModalWidget can find
        // and drive.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QTimer answer;
        // click() blocks inside the modal dialog's event loop, so a timer firing every 20 ms
        // answers the dialog from within that loop.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->setDirectory(picked);
                // The dialog is accepted as a plain QDialog, as if the user had chosen the folder.
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        answer.start(20);
        child<QPushButton>(w, "cmdSelectImageFolder")->click();
        answer.stop();
        // The choice reaches the drive itself, not only the label.
        QCOMPARE(image->folder(), picked);
        QCOMPARE(folder->text(), QDir::toNativeSeparators(picked));
        child<QComboBox>(w, "cboDrv")->setCurrentIndex(0);
        QVERIFY(!folder->isVisible());
    }

    void closingIsRefusedWhileBusy()
    {
        ScriptedPrompt prompt;
        Rig rig({item("a.avi")});
        AppOptions options;
        auto owned = std::make_unique<FakeEngine>();
        FakeEngine *engine = owned.get();
        // The run never finishes by itself, so the window stays busy until the test completes it
        // by hand.
        engine->onStart = [](FakeEngine &) {}; // a run that goes on until the test ends it
        CdBurnerWindow w(rig.rows, std::move(owned), std::move(rig.burner), options);
        w.show();
        child<QPushButton>(w, "cmdStart")->click();
        QVERIFY(!child<QPushButton>(w, "cmdExit")->isEnabled());
        // Neither Escape nor close() may hide the window while a job is running.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        w.close();
        QVERIFY(w.isVisible());
        // The run ends; the job's WAV files go with it, and the idle window may close.
        writeWav(engine->lastRun().DestinationFile);
        // The test completes the run itself: it writes the output the engine would have left and
        // signals the end.
        emit engine->ConvertDone();
        QTRY_COMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QStringLiteral("Finished."));
        // After the burn, the converted WAV is deleted with the work folder.
        QVERIFY(!QFile::exists(engine->lastRun().DestinationFile));
        // Once idle, the window accepts the close.
        QVERIFY(w.close());
    }

    // Two of the items share a name (from two folders) but not their sound: each is its
    // own track.
    void threeItemsThroughTheEngineIntoADiscImage()
    {
        ScriptedPrompt prompt;
        QVector<ItemRow> items;
        FFmpegVideoEngine probe;
        // Three tones give three different PCM streams, so a track that repeats another is caught.
        // The first two clips share the name Tone.MP4 in separate folders.
        const int tones[] = {440, 660, 880};
        const QString clips[] = {env.path("x/Tone.MP4"), env.path("y/Tone.MP4"), env.path("Tone880.MP4")};
        QVERIFY(QDir().mkpath(env.path("x")) && QDir().mkpath(env.path("y")));
        for (int i = 0; i < 3; ++i) {
            const int tone = tones[i];
            const QString clip = clips[i];
            // Each clip is 1.3 s of mono sine at 22050 Hz with a small MPEG-4 picture, so the job
            // has to resample, turn it to stereo and pad it.
            QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=22050:duration=1.3").arg(tone),
                                               "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1.3", "-c:v", "mpeg4", "-c:a", "aac", "-ac", "1"}));
            QCOMPARE(probe.openSource(clip), 0);
            items << NewItemRow(clip, QFileInfo(clip).size(), probe.sourceInfo().facts);
        }
        ItemRowList rows(items);
        const QString folder = env.path("image/");
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        drives.push_back(std::make_unique<DiscImageDrive>(folder));
        auto *image = static_cast<DiscImageDrive *>(drives.back().get());
        auto burner = std::make_unique<AudioCdBurner>(std::move(drives));
        AppOptions options;
        CdBurnerWindow w(rows, std::make_unique<FFmpegVideoEngine>(), std::move(burner), options);
        // Each track as converted, kept aside before the job removes its work folder.
        QStringList wavs;
        // Each converted WAV is copied as soon as its item ends, because the job deletes the work
        // folder when the burn is done.
        connect(&w.job().conversions(), &BatchJob::itemEnded, [&](int row, const QString &destination) {
            QVERIFY2(destination.startsWith(env.home() + ".tarvelo-work-"), qPrintable(destination));
            const QString kept = env.path(QStringLiteral("track%1.wav").arg(row));
            QVERIFY(QFile::copy(destination, kept));
            wavs << kept;
        });
        child<QPushButton>(w, "cmdStart")->click();
        // A generous timeout, since the real engine converts all three clips.
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(w, "lblProgressTotal")->text() == "Ready.", 120000);
        QCOMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QStringLiteral("Finished."));
        QCOMPARE(image->lastImage(), folder + "audiocd.bin");

        QFile bin(image->lastImage());
        QVERIFY(bin.open(QIODevice::ReadOnly));
        qint64 sectors = 0;
        QCOMPARE(wavs.size(), 3);
        QList<QByteArray> sounds;
        for (int i = 0; i < 3; ++i) {
            const QString wav = wavs[i];
            const enginetest::Probed p = enginetest::probeFile(wav);
            QCOMPARE(p.audio, QStringLiteral("pcm_s16le"));
            QCOMPARE(p.sampleRate, 44100);
            QCOMPARE(p.channels, 2);
            const std::optional<CdAudioTrack> track = ReadCdAudioTrack(wav);
            QVERIFY(track);
            // Each track holds more than one second of CD audio.
            QVERIFY(track->dataBytes > 44100 * 4);
            QFile f(wav);
            QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(track->dataOffset));
            const QByteArray pcm = f.read(track->dataBytes);
            // Every track after the first starts after a pregap in the image, and each track fills
            // whole sectors. The offset adds both, so the track's PCM must appear exactly there.
            if (i > 0)
                sectors += CdPregapSectors;
            QVERIFY(bin.seek(sectors * CdSectorBytes));
            QVERIFY2(bin.read(pcm.size()) == pcm, qPrintable(QStringLiteral("track %1").arg(i + 1)));
            // Identical PCM would mean the two Tone.MP4 items became one track.
            QVERIFY2(!sounds.contains(pcm), qPrintable(QStringLiteral("track %1 repeats another").arg(i + 1)));
            sounds << pcm;
            sectors += track->sectors();
        }
        // The image holds nothing besides the tracks and pregaps counted above.
        QCOMPARE(bin.size(), sectors * CdSectorBytes);
        QVERIFY(QFile::exists(folder + "audiocd.cue"));
        QVERIFY(w.close());
        // No work folder is left in the home folder after the window closes.
        QCOMPARE(QDir(env.home()).entryList({".tarvelo-work-*"}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    // "Normalize loudness" is off until ticked, with one gain for the disc ticked; a target
    // out of range is refused before anything is converted.
    void normalizeRefusesABadTarget()
    {
        ScriptedPrompt prompt;
        Rig rig({item("a.avi"), item("b.avi")});
        AppOptions options;
        CdBurnerWindow w(rig.rows, std::make_unique<FakeEngine>(), std::move(rig.burner), options);
        auto *normalize = child<QCheckBox>(w, "chkNormalize");
        auto *target = child<QLineEdit>(w, "txtLoudness");
        auto *album = child<QCheckBox>(w, "chkLoudnessAlbum");
        QCOMPARE(normalize->text(), QStringLiteral("Normalize loudness"));
        // Normalizing is off by default, and its two controls follow its box. The album box is
        // ticked even while disabled.
        QVERIFY(!normalize->isChecked() && !target->isEnabled() && !album->isEnabled());
        QVERIFY(album->isChecked());
        normalize->setChecked(true);
        QVERIFY(target->isEnabled() && album->isEnabled());
        QCOMPARE(target->text(), QStringLiteral("-16"));
        if (const QString shots = qEnvironmentVariable("TARVELO_SHOT_DIR"); !shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(shots + "/cdburner-loudness.png");
        }
        // -99 is below the -70 to -5 range, so Start must refuse before any job runs.
        target->setText(QStringLiteral("-99"));
        child<QPushButton>(w, "cmdStart")->click();
        QCOMPARE(prompt.texts(), QStringList{"Loudness must be a number of LUFS from -70 to -5 (such as -23, -16 or -14), "
                                             "or empty for none."});
        // The refusal leaves the job idle and the drive untouched.
        QVERIFY(!w.job().isBusy());
        QVERIFY(rig.calls.isEmpty());
    }

    // With loudness on, the tracks' PCM on the disc is gained before it is written: one gain
    // for the disc, so the louder track meets the target and the quieter keeps its distance.
    void normalizedDiscKeepsTheTracksApart()
    {
        ScriptedPrompt prompt;
        QVector<ItemRow> items;
        FFmpegVideoEngine probe;
        // A very quiet sine and a louder pink noise, five seconds each, give two tracks far apart
        // in loudness.
        const QStringList sounds = {"sine=frequency=440:sample_rate=22050:duration=5,volume=0.02",
                                    "anoisesrc=color=pink:amplitude=0.2:sample_rate=22050:duration=5"};
        QList<ProbedLoudness> sources;
        for (int i = 0; i < sounds.size(); ++i) {
            const QString clip = env.path(QStringLiteral("even%1.mka").arg(i));
            QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", sounds[i], "-c:a", "flac", "-ac", "1"}));
            QCOMPARE(probe.openSource(clip), 0);
            items << NewItemRow(clip, QFileInfo(clip).size(), probe.sourceInfo().facts);
            // Loudness is probed from the sources, so the gap between them can be compared with
            // the gap on the disc.
            sources << probeLoudness(clip);
            QVERIFY(sources.last().ok);
        }
        ItemRowList rows(items);
        const QString folder = env.path("evenimage/");
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        drives.push_back(std::make_unique<DiscImageDrive>(folder));
        auto *image = static_cast<DiscImageDrive *>(drives.back().get());
        auto burner = std::make_unique<AudioCdBurner>(std::move(drives));
        AppOptions options;
        CdBurnerWindow w(rows, std::make_unique<FFmpegVideoEngine>(), std::move(burner), options);
        QList<qint64> trackBytes;
        // Only the PCM byte count of each track is kept; it tells where the track ends in the
        // image.
        connect(&w.job().conversions(), &BatchJob::itemEnded, [&](int, const QString &destination) {
            const std::optional<CdAudioTrack> track = ReadCdAudioTrack(destination);
            QVERIFY(track);
            trackBytes << track->dataBytes;
        });
        child<QCheckBox>(w, "chkNormalize")->setChecked(true);
        child<QPushButton>(w, "cmdStart")->click();
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(w, "lblProgressTotal")->text() == "Ready.", 120000);
        QCOMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QStringLiteral("Finished."));
        // The log line shows that one gain was used for the whole disc.
        QVERIFY(child<QPlainTextEdit>(w, "txtLog")->toPlainText().contains(" - One gain for all items: "));

        // Each track's sound, cut from the image where the disc holds it.
        QFile bin(image->lastImage());
        QVERIFY(bin.open(QIODevice::ReadOnly));
        QCOMPARE(trackBytes.size(), 2);
        QList<ProbedLoudness> tracks;
        qint64 offset = 0;
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                offset += CdPregapSectors * CdSectorBytes;
            QVERIFY(bin.seek(offset));
            const QString pcm = env.path(QStringLiteral("track%1.pcm").arg(i));
            QFile out(pcm);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bin.read(trackBytes[i])) == trackBytes[i]);
            out.close();
            // The offset rounds up to whole sectors: a track one byte longer than a sector takes
            // two.
            offset += (trackBytes[i] + CdSectorBytes - 1) / CdSectorBytes * CdSectorBytes;
            // The raw slice is read as 16-bit stereo PCM at 44100 Hz, the CD layout.
            tracks << probeLoudness({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", pcm});
            QVERIFY(tracks.last().ok);
            // Neither track may peak above -1 dB true peak after the gain.
            QVERIFY2(tracks.last().truePeak <= -1.0, qPrintable(QString::number(tracks.last().truePeak)));
        }
        // The louder track lands within 0.2 LU of the -16 LUFS default target.
        QVERIFY2(std::abs(tracks[1].integrated + 16) <= 0.2, qPrintable(QString::number(tracks[1].integrated)));
        const double kept = tracks[1].integrated - tracks[0].integrated;
        const double before = sources[1].integrated - sources[0].integrated;
        // With a single gain for the disc, the gap between the tracks stays within 0.2 LU of the
        // gap in the sources.
        QVERIFY2(std::abs(kept - before) <= 0.2, qPrintable(QStringLiteral("%1 LU apart, %2 before").arg(kept).arg(before)));
        QVERIFY(w.close());
    }
};

QTEST_MAIN(tst_cdburner)
#include "tst_cdburner.moc"
