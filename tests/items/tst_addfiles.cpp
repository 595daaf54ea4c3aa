/*
 * Tests AddFilesToList and the loading of list files, mostly against a FakeEngine that decides by
 * file name whether a probe fails or finds video. Each test builds a fresh ItemsList on one list
 * file, adds paths through a RecordingProgress that can cancel, and lets a ScriptedPrompt record
 * each box and supply its answers. savedRows reparses the saved list file, so the tests check what
 * reached the disk and not only the rows in memory. The tests cover the values of a new row, facts
 * probed again on loading, sometimes on another engine's thread, refusals gathered into one box,
 * the duplicate question and cancelling.
 */
#include "FakeEngine.h"
#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "support/FileHelpers.h"
#include <QtTest>

namespace {
// Records what the loop reports; cancels before the file at `cancelAt` (1-based).
struct RecordingProgress final : AddingProgress {
    // cancelAt 0 never cancels; otherwise the cancelAt-th call to cancelled() returns true and so
    // does every later one.
    int minimum = 0, maximum = 0, value = 0, checks = 0, cancelAt = 0;
    QStringList statuses;
    // The comma operator assigns both bounds in one statement.
    void setRange(int lo, int hi) override { minimum = lo, maximum = hi; }
    void setValue(int v) override { value = v; }
    void setStatus(const QString &t) override { statuses << t; }
    // The short-circuit && counts calls only while cancelAt is set, so checks stays 0 in runs that
    // never cancel.
    bool cancelled() override { return cancelAt && ++checks >= cancelAt; }
};
}

// Each private slot is one test case; the one engine member is shared by all of them, so any test
// that marks paths unopenable clears them at its end.
class TestAddFiles : public QObject {
    Q_OBJECT
    TestEnv env;
    // The member engine is shared across tests; tests that need their own probe records or
    // durations make a local FakeEngine instead.
    FakeEngine engine;

    // Creates the file under the test folder, 16 bytes unless told otherwise, and returns its
    // path.
    QString file(const QString &name, int bytes = 16) { return makeFile(env.path(name), bytes); }
    ItemsList *freshList()
    {
        // The list is parented to the test object, so it lives until the test object is destroyed.
        auto *list = new ItemsList(nullptr, this);
        list->setListPath(env.path(QStringLiteral("list.flst")));
        // Every test reuses the same list path; removing the file makes savedRows count only what
        // this test saves.
        QFile::remove(list->listPath());
        return list;
    }
    static int savedRows(const ItemsList &list)
    {
        // Counts the rows parsed from the saved text, so it reports 0 when nothing was saved.
        return int(ParseItemsListText(ReadTextFile(list.listPath())).rows.size());
    }

private slots:
    void newRowValues()
    {
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        // The 1536-byte size is checked against FormatFileSize below; "audio" in the second name
        // makes FakeEngine report no video stream.
        const QString video = file(QStringLiteral("clip.MP4"), 1536), audio = file(QStringLiteral("audio.avi"));
        const ItemTags tags{QStringLiteral("My title"), QStringLiteral("Me"), QStringLiteral("Made here")};
        // The same three tags are applied to every row added in this call.
        QCOMPARE(AddFilesToList({video, audio}, *list, &engine, progress, tags), 2);
        QVERIFY(prompt.shown.isEmpty());
        const ItemRow &r = list->row(0);
        QCOMPARE(r.Inc, 1);
        QCOMPARE(r.Type, 2);
        QCOMPARE(r.ItemName, QStringLiteral("clip.MP4"));
        QCOMPARE(r.Time, QStringLiteral("0:00:02"));
        QCOMPARE(r.Size, FormatFileSize(1536));
        QCOMPARE(r.Range, QStringLiteral("All"));
        QCOMPARE(r.Progress, QStringLiteral("Ready."));
        QCOMPARE(r.Source, video);
        QCOMPARE(r.RangeAll, QStringLiteral("1"));
        // The info text joins the probe's video codec, resolution and frame rate, then the audio
        // codec, sample rate and bitrate, with STEREO for its 2 channels.
        QCOMPARE(r.Info, QStringLiteral("Video: h264, 160x120, 25\r\nAudio: aac, 44100 Hz, 128 kb/s, STEREO"));
        QCOMPARE(r.TagTitle, QStringLiteral("My title"));
        QCOMPARE(r.TagAuth, QStringLiteral("Me"));
        QCOMPARE(r.TagComment, QStringLiteral("Made here"));
        QCOMPARE(r.AudChannels, QStringLiteral("2"));
        QCOMPARE(r.COL_PERCENT, QStringLiteral("0"));
        QCOMPARE(list->row(1).Type, 3);
        // For two files the range is 1 to 3, and the value ends at 2 after the last file.
        QCOMPARE(progress.minimum, 1);
        QCOMPARE(progress.maximum, 3);
        QCOMPARE(progress.value, 2);
        QCOMPARE(progress.statuses.last(), QStringLiteral("Adding ") + audio);
        QCOMPARE(savedRows(*list), 2);
    }

    // The list file holds no facts: loading probes each source once more, as adding did,
    // and the rows come back as they were added, showing the texts of the file, a time
    // edited there by hand too. A file that no longer opens keeps its texts, but with no
    // facts its length counts for nothing.
    void factsSurviveSavingAndLoading()
    {
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        const QString video = file(QStringLiteral("kept.mp4")), audio = file(QStringLiteral("audio kept.avi")),
                      damaged = file(QStringLiteral("damaged.avi"));
        // Separate engines for adding and for loading keep their probe records apart, so each can
        // be compared on its own.
        FakeEngine adding;
        // 75 seconds is what makes the "0:01:15" time and the 2:30 total below.
        adding.durationSeconds = 75;
        QCOMPARE(AddFilesToList({video, audio, damaged}, *list, &adding, progress), 3);
        QCOMPARE(adding.probed(), (QStringList{video, audio, damaged}));
        QVector<ItemRow> edited = list->model()->rows();
        // Only the saved file is edited, so the loaded row must show this hand-typed time, not one
        // built from facts.
        edited[1].Time = QStringLiteral("1 h 15 s");
        QVERIFY(SaveTextFile(ItemsListText(edited), list->listPath()));

        FakeEngine loading;
        loading.durationSeconds = 75;
        // The damaged file opened when it was added but is refused on loading.
        loading.unopenable.insert(damaged);
        ItemsList loaded(&loading);
        QCOMPARE(loaded.LoadFromFile(list->listPath()), 3);
        QCOMPARE(loading.probed(), (QStringList{video, audio, damaged}));
        QVERIFY(prompt.shown.isEmpty());
        const MediaFacts &facts = loaded.row(0).facts;
        QCOMPARE(facts.durationSeconds, 75.0);
        QVERIFY(facts.video && facts.audio);
        QCOMPARE(QSize(facts.video->width, facts.video->height), QSize(160, 120));
        QCOMPARE(facts.video->frameRate, 25.0);
        QCOMPARE(facts.audio->sampleRate, 44100);
        QCOMPARE(facts.audio->channels, 2);
        QVERIFY(loaded.row(0) == list->row(0));
        QVERIFY(!loaded.row(1).facts.video);
        QVERIFY(loaded.row(1) == edited[1]);
        QCOMPARE(loaded.row(1).Time, QStringLiteral("1 h 15 s"));
        // The damaged row keeps its "0:01:15" text but adds nothing to the total: 75 s + 75 s from
        // the two probed rows gives 00:02:30.
        QVERIFY(!loaded.row(2).facts.probed());
        QCOMPARE(loaded.row(2).Time, QStringLiteral("0:01:15"));
        QCOMPARE(loaded.row(2).Info, list->row(2).Info);
        QCOMPARE(loaded.TotalTimeText(), QStringLiteral("00:02:30"));
    }

    // A loaded list shows at once, its facts probed by another engine on a thread of its
    // own; they reach the rows of their sources even when the rows were moved meanwhile.
    void loadedRowsTakeTheirFactsAsTheyCome()
    {
        ItemsList *list = freshList();
        RecordingProgress progress;
        const QString video = file(QStringLiteral("clip.mp4")), audio = file(QStringLiteral("audio only.avi"));
        FakeEngine adding;
        QCOMPARE(AddFilesToList({video, audio}, *list, &adding, progress), 2);

        FakeEngine shown;
        // The factory hands out the engine that probes in the background; the shown engine itself
        // is expected to probe nothing.
        shown.another = [] {
            auto other = std::make_unique<FakeEngine>();
            other->durationSeconds = 75;
            return other;
        };
        ItemsList loaded(&shown);
        QCOMPARE(loaded.LoadFromFile(list->listPath()), 2);
        QVERIFY(shown.probed().isEmpty());
        QVERIFY(!loaded.row(0).facts.probed() && !loaded.row(1).facts.probed());
        QCOMPARE(loaded.row(0).Time, list->row(0).Time);
        // Moving row 1 to the top returns its new index, 0, before any facts have arrived.
        QCOMPARE(loaded.MoveToFirst(1), 0);
        // After probing is finished, the audio-only facts land on row 0, the row that now holds
        // the audio source, so facts follow the source and not the index it had.
        loaded.finishProbing();
        QCOMPARE(loaded.row(0).Source, audio);
        QVERIFY(loaded.row(0).facts.audio && !loaded.row(0).facts.video);
        QVERIFY(loaded.row(1).facts.video && loaded.row(1).facts.audio);
        QCOMPARE(loaded.TotalTimeText(), QStringLiteral("00:02:30"));
        // The texts stay as the file gave them.
        QCOMPARE(loaded.row(1).Info, list->row(0).Info);
    }

    // A real file: what FFmpeg tells when the file is added is what it tells on loading.
    void realFactsSurviveSavingAndLoading()
    {
        const QString clip = env.path(QStringLiteral("real.avi"));
        // makeClip builds a 3-second clip, hence the "0:00:03" time below.
        if (!makeClip(clip, 3))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        FFmpegVideoEngine engine;
        QCOMPARE(AddFilesToList({clip}, *list, &engine, progress), 1);
        const ItemRow added = list->row(0);
        QVERIFY(added.facts.video && added.facts.audio);
        QCOMPARE(added.facts.video->codec, QStringLiteral("mpeg4"));
        QCOMPARE(added.VidResolution, QStringLiteral("160x120"));
        QCOMPARE(added.Time, QStringLiteral("0:00:03"));
        ItemsList loaded(&engine);
        QCOMPARE(loaded.LoadFromFile(list->listPath()), 1);
        loaded.finishProbing();
        // The facts probed on loading must equal those found when the file was added, and so must
        // the whole row.
        QVERIFY(loaded.row(0).facts == added.facts);
        QVERIFY(loaded.row(0) == added);
    }

    // A file that cannot be added is passed over and the rest of the selection is added;
    // one box afterwards names each file refused with its reason, the engine's own where
    // the engine refused it.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("engineRefuses");
        QTest::addColumn<QString>("reason");
        // Without a dot and with an unknown extension the file is refused by name alone; in the
        // "damaged" row the engine's own error text is the reason, and an empty file is refused
        // for being empty.
        QTest::newRow("no dot") << "clipnodot" << 16 << false << "Format is not supported.";
        QTest::newRow("unknown extension") << "clip.xyz" << 16 << false << "Format is not supported.";
        QTest::newRow("damaged") << "broken.avi" << 16 << true << "damaged: no index found";
        QTest::newRow("empty") << "empty.avi" << 0 << false << "the file is empty";
        // An empty name stands for a path that is never created, so the system's reason for a
        // missing file is shown.
        QTest::newRow("vanished") << "" << 0 << false << "No such file or directory";
    }
    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QFETCH(bool, engineRefuses);
        QFETCH(QString, reason);
        const QString path = name.isEmpty() ? env.path(QStringLiteral("vanished.avi")) : file(name, bytes);
        if (engineRefuses) {
            engine.unopenable.insert(path);
            engine.openErrorText = QStringLiteral("damaged: no index found");
        }
        // Files before and after the refused one show that adding goes on past a refusal.
        const QString before = file(QStringLiteral("before.avi")), later = file(QStringLiteral("later.avi"));
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        QCOMPARE(AddFilesToList({before, path, later}, *list, &engine, progress), 2);
        // With a single refusal the box holds one line and no trailing CRLF.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Cannot add: \r\n") + path + QStringLiteral(": ") + reason});
        QCOMPARE(prompt.shown.at(0).buttons, PromptButtons::Ok);
        QCOMPARE(list->row(0).Source, before);
        QCOMPARE(list->row(1).Source, later);
        QCOMPARE(savedRows(*list), 2);
        // Progress still counts the refused file: three files take the value to 3.
        QCOMPARE(progress.value, 3);
        // The shared engine must not refuse this path in the next data row or test.
        engine.unopenable.clear();
    }

    // Several refusals share the one box, in the order of the selection; a home folder
    // dropped in is named too.
    void refusalsShareOneBox()
    {
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        const QString empty = file(QStringLiteral("empty.avi"), 0), odd = file(QStringLiteral("odd.xyz")),
                      good = file(QStringLiteral("good.avi"));
        // The home folder is a directory, so it is refused with the system's "Is a directory".
        QCOMPARE(AddFilesToList({empty, env.home(), odd, good}, *list, &engine, progress), 1);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Cannot add: \r\n") + empty + QStringLiteral(": the file is empty\r\n")
                                             + env.home() + QStringLiteral(": Is a directory\r\n") + odd
                                             + QStringLiteral(": Format is not supported.")});
        // The empty file is refused before any probe is made.
        QVERIFY(!engine.probed().contains(empty));
        // AddableFiles keeps only the good file from a mix of an empty file, a missing one and a
        // directory.
        QCOMPARE(AddableFiles({empty, env.path(QStringLiteral("vanished.avi")), env.home(), good}), QStringList{good});
    }

    void duplicates_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QStringList>("sources"); // item names expected afterwards
        // Yes adds a second a.avi, No skips it and still adds b.avi, and Cancel stops before
        // b.avi.
        QTest::newRow("yes adds") << PromptAnswer::Yes << QStringList{"a.avi", "a.avi", "b.avi"};
        QTest::newRow("no skips, later files still added") << PromptAnswer::No << QStringList{"a.avi", "b.avi"};
        QTest::newRow("cancel stops") << PromptAnswer::Cancel << QStringList{"a.avi"};
    }
    void duplicates()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QStringList, sources);
        const QString a = file(QStringLiteral("a.avi")), b = file(QStringLiteral("b.avi"));
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        QCOMPARE(AddFilesToList({a}, *list, &engine, progress), 1);
        // The queued answer is used by the duplicate question for a.avi.
        prompt.answers = {answer};
        AddFilesToList({a, b}, *list, &engine, progress);
        // The question is asked once, for a only, and only on the second call, since the first
        // call added a to an empty list.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("The file: '") + a
                                             + QStringLiteral("' is already exists.\r\n\r\nAdd it anyway?")});
        QCOMPARE(prompt.shown.at(0).buttons, PromptButtons::YesNoCancel);
        QStringList names;
        for (const ItemRow &r : list->model()->rows())
            names << r.ItemName;
        QCOMPARE(names, sources);
        // The saved file must agree with the rows in memory for each answer.
        QCOMPARE(savedRows(*list), sources.size());
    }

    void sameFileTwiceInOneCallAsks()
    {
        const QString a = file(QStringLiteral("twice.avi"));
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::No};
        // The second copy in the same call is already a duplicate of the first, so the question
        // comes up, and No leaves one row.
        QCOMPARE(AddFilesToList({a, a}, *list, &engine, progress), 1);
        QCOMPARE(prompt.shown.size(), 1);
    }

    void pathsDifferingInCaseAreNotDuplicates()
    {
        const QString lower = file(QStringLiteral("case.avi")), upper = file(QStringLiteral("CASE.avi"));
        ItemsList *list = freshList();
        RecordingProgress progress;
        ScriptedPrompt prompt;
        // Paths are compared case-sensitively, so both files are added without a question.
        QCOMPARE(AddFilesToList({lower, upper}, *list, &engine, progress), 2);
        QVERIFY(prompt.shown.isEmpty());
    }

    void cancelKeepsRowsAndSaves()
    {
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << file(QStringLiteral("c%1.avi").arg(i));
        ItemsList *list = freshList();
        RecordingProgress progress;
        // The loop asks before each file, so the third check, made before c2.avi, cancels.
        progress.cancelAt = 3; // seen before the third file
        // c0 and c1 are kept, and they are saved to the list file even though the run was
        // cancelled.
        QCOMPARE(AddFilesToList(files, *list, &engine, progress), 2);
        QCOMPARE(savedRows(*list), 2);
    }
};

// The add tests need no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
