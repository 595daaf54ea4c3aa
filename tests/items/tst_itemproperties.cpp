// The item properties window: what it reads from the row, what it writes back (and
// saves), its refusals with their exact texts, moving between rows, and one real job
// that converts the range and tags set in it.
#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "items/ItemProperties.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/ItemPropertiesDialog.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "support/TextHelpers.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>
#include "platform/player/ui/VideoSurface.h"

namespace {

// An item lasting that many seconds, its time column as its facts make it; without a
// length, an item whose file was not probed and whose column says "broken".
ItemRow item(const QString &name, std::optional<int> seconds = 300)
{
    // The Source under /media/ is a marker that Rig later replaces with a real file next to the
    // list file.
    ItemRow r;
    r.ItemName = name;
    r.Source = "/media/" + name;
    // Without a length the row keeps this time text and no facts, as an item whose file was not
    // probed.
    r.Time = "broken";
    if (seconds) {
        r.facts.durationSeconds = *seconds;
        r.facts.video = VideoStreamFacts{"mpeg4"};
        r.facts.audio = AudioStreamFacts{"mp3"};
        // 300 seconds give "0:05:00", the text the information page shows.
        r.Time = SecondsToTimeText(*seconds);
    }
    r.VidCodec = "mpeg4";
    r.AudCodec = "mp3";
    return r;
}

// The window's message texts end in nine spaces, so the expected texts add them.
const QString kNine(9, ' ');

// A grid of rows saved to a list file, and a window on one of them.
struct Rig {
    // list is declared before grid, which is built from its address, so it is constructed first;
    // window is declared last, so it is destroyed before the grid and the list it uses.
    ItemsList list;
    ItemsGrid grid{&list};
    // Collects each path the window passes to its opener callback in place of an external player.
    QStringList external;
    std::unique_ptr<ItemPropertiesDialog> window;

    // open is the row the grid selects and the window shows.
    Rig(const QString &listPath, QVector<ItemRow> rows, int open = 0)
    {
        list.setListPath(listPath);
        // A list file keeps only items whose files exist.
        for (ItemRow &r : rows)
            if (r.Source.startsWith("/media/")) {
                // The source is rewritten to a file beside the list file and created with one byte
                // if it is missing, so the saved list keeps the item.
                r.Source = QFileInfo(listPath).absolutePath() + "/" + r.ItemName;
                QFile file(r.Source);
                if (!file.exists() && file.open(QIODevice::WriteOnly))
                    file.write("x");
            }
        list.model()->setRows(rows);
        // The cell in column 2 of the opened row is selected before the window is built on the
        // grid.
        grid.selectCell(open, 2);
        window = std::make_unique<ItemPropertiesDialog>(&grid, open,
                                                     [this](const QString &path) { external << path; });
    }
    template <typename T>
    T *get(const char *name)
    {
        // Controls are found by object name; qFatal ends the whole run, so a renamed control fails
        // loudly.
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The picker's time is set as seconds after midnight: 210 becomes 00:03:30, and timeOf turns
    // it back into 210.
    void setTime(const char *picker, int seconds) { get<QTimeEdit>(picker)->setTime(QTime(0, 0).addSecs(seconds)); }
    int timeOf(const char *picker) { return QTime(0, 0).secsTo(get<QTimeEdit>(picker)->time()); }
    void click(const char *button) { get<QAbstractButton>(button)->click(); }
    ItemRow saved(int r)
    {
        ItemsList reread;
        reread.LoadFromFile(list.listPath());
        // Rereads the list file and returns an empty row when the file holds fewer rows than asked
        // for.
        return r < reread.rowCount() ? reread.row(r) : ItemRow{};
    }
};

} // namespace

class TestItemProperties : public QObject {
    Q_OBJECT
    TestEnv env;
    int lists = 0;
    // Each call gives a new file, list1.flst, list2.flst and so on, so no two Rigs share a list
    // file.
    QString nextList() { return env.path(QStringLiteral("list%1.flst").arg(++lists)); }

private slots:
    // What the window opens on, from the row's range fields (a later field wins).
    void opensOnTheRowsRange_data()
    {
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("mb");
        QTest::addColumn<QString>("option");
        // A size in RangeMB wins over both the whole-file flag and a time range; with no field
        // set, the first option stays checked.
        QTest::newRow("whole file") << "1" << "" << "" << "" << "ptnRangeAll";
        QTest::newRow("by time") << "0" << "60" << "150" << "" << "ptnRangeByTime";
        QTest::newRow("all and a size: size") << "1" << "" << "" << "700" << "ptnRangeBySize";
        QTest::newRow("time and size: size") << "0" << "5" << "10" << "350" << "ptnRangeBySize";
        QTest::newRow("nothing: first option stays") << "0" << "" << "" << "" << "ptnRangeAll";
    }
    void opensOnTheRowsRange()
    {
        QFETCH(QString, all);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, mb);
        QFETCH(QString, option);
        ItemRow r = item("a.avi");
        r.RangeAll = all;
        r.RangeStart = start;
        r.RangeLen = length;
        r.RangeMB = mb;
        Rig rig(nextList(), {r});
        QVERIFY(rig.get<QRadioButton>(qPrintable(option))->isChecked());
        const bool byTime = option == "ptnRangeByTime", bySize = option == "ptnRangeBySize";
        // The time controls are enabled only for a range by time, and the size controls only for a
        // range by size.
        for (const char *name : {"dtpStartAfter", "dtpUntil", "cmdGoStart", "cmdGoEnd", "lblStartAfter", "lblUntil"})
            QCOMPARE(rig.get<QWidget>(name)->isEnabled(), byTime);
        for (const char *name : {"lblSizeLimit", "txtSizeLimit", "cboSizePresets"})
            QCOMPARE(rig.get<QWidget>(name)->isEnabled(), bySize);
        if (bySize)
            QCOMPARE(rig.get<QLineEdit>("txtSizeLimit")->text(), mb);
        if (byTime) {
            QCOMPARE(rig.timeOf("dtpStartAfter"), start.toInt());
            // Until is start plus length: 60 + 150 = 210.
            QCOMPARE(rig.timeOf("dtpUntil"), start.toInt() + length.toInt());
        }
        // Opening the window is not a change, so Apply starts disabled.
        QVERIFY(!rig.get<QPushButton>("cmdApply")->isEnabled());
    }

    void informationPage()
    {
        // 41 characters are cut to 40 followed by "...".
        ItemRow r = item(QString(41, 'n'));
        r.VidResolution = "160x120";
        r.AudSamples = "44100";
        Rig rig(nextList(), {r});
        QCOMPARE(rig.get<QLabel>("lblFileName")->text(), QString(40, 'n') + "...");
        QCOMPARE(rig.get<QLabel>("lblTotalTime")->text(), QString("0:05:00"));
        QCOMPARE(rig.get<QLabel>("lblVideoResolution")->text(), QString("160x120"));
        QCOMPARE(rig.get<QLabel>("lblAudioSample")->text(), QString("44100"));
        QCOMPARE(rig.window->windowTitle(), r.ItemName);
        QCOMPARE(rig.get<QLabel>("lblFileName")->toolTip(), QString("Open file with the external player"));
        // Forty characters stay whole.
        Rig exact(nextList(), {item(QString(40, 'e'))});
        QCOMPARE(exact.get<QLabel>("lblFileName")->text(), QString(40, 'e'));
        // The link opens the source, in double quotes, in the player window.
        QTest::mouseClick(rig.get<QLabel>("lblFileName"), Qt::LeftButton);
        // The source reaches the opener wrapped in double quotes.
        QCOMPARE(rig.external, QStringList{"\"" + rig.list.row(0).Source + "\""});
        // Tabs: keys, captions, and the opener's choice.
        auto *tabs = rig.get<QTabWidget>("tabProperties");
        QCOMPARE(tabs->tabText(1), QString("Range To Convert"));
        QCOMPARE(tabs->tabBar()->tabData(2).toString(), QString("IDv Tags"));
        // selectTab takes a number one above the tab index: 3 picks index 2 and 2 picks index 1.
        rig.window->selectTab(3);
        QCOMPARE(tabs->currentIndex(), 2);
        rig.window->selectTab(2);
        QCOMPARE(tabs->currentIndex(), 1);
    }

    // The range page written into the row and the list file, with each refusal's text; a
    // refused input leaves the range the item had (350 MB) and its tags.
    void applies_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("until");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QStringList>("fields"); // RangeAll, RangeStart, RangeLen, RangeMB, Range
        // The fields the item had before, with a range of 350 MB, which every refused row expects.
        const QStringList kept{"0", "", "", "350", "350 MB"};
        QTest::newRow("whole file") << "ptnRangeAll" << 0 << 0 << "" << ""
                                    << QStringList{"1", "", "", "", "All"};
        QTest::newRow("1:00 to 3:30") << "ptnRangeByTime" << 60 << 210 << "" << ""
                                      << QStringList{"0", "60", "150", "", "00:01:00 - 00:03:30"};
        // 240 to 300 gives a length of 60, up to the item's end.
        QTest::newRow("until the end") << "ptnRangeByTime" << 240 << 300 << "" << ""
                                       << QStringList{"0", "240", "60", "", "00:04:00 - 00:05:00"};
        QTest::newRow("start equals until")
            << "ptnRangeByTime" << 90 << 90 << ""
            << "'Start after' field is more or an equel to the 'Until' field." + kNine << kept;
        QTest::newRow("start after until")
            << "ptnRangeByTime" << 100 << 90 << ""
            << "'Start after' field is more or an equel to the 'Until' field." + kNine << kept;
        // The pickers stop at the item's length: both times beyond it meet there.
        QTest::newRow("both beyond the end")
            << "ptnRangeByTime" << 400 << 500 << ""
            << "'Start after' field is more or an equel to the 'Until' field." + kNine << kept;
        QTest::newRow("8616 MB") << "ptnRangeBySize" << 0 << 0 << "8616" << ""
                                 << QStringList{"0", "", "", "8616", "8616 MB"};
        // 8616 MB, the DVD-9 preset, is accepted and 8617 is refused; "7x" gets the same too-long
        // text.
        QTest::newRow("8617 MB") << "ptnRangeBySize" << 0 << 0 << "8617"
                                 << "'File size limit (MB)' field is to long." + kNine << kept;
        QTest::newRow("not a number") << "ptnRangeBySize" << 0 << 0 << "7x"
                                      << "'File size limit (MB)' field is to long." + kNine << kept;
        QTest::newRow("empty size") << "ptnRangeBySize" << 0 << 0 << ""
                                    << "'File size limit (MB)' field is empty." + kNine << kept;
    }
    void applies()
    {
        QFETCH(QString, option);
        QFETCH(int, start);
        QFETCH(int, until);
        QFETCH(QString, size);
        QFETCH(QString, message);
        QFETCH(QStringList, fields);
        ScriptedPrompt prompt;
        ItemRow before = item("a.avi");
        before.RangeAll = "0";
        before.RangeMB = "350";
        before.Range = "350 MB";
        before.TagTitle = "old";
        Rig rig(nextList(), {before});
        // Saving first gives saved(0) a file to reread even when the input is refused.
        QVERIFY(rig.list.SaveGridToFile());
        // The window is shown so that isVisible tells whether OK closed it.
        rig.window->show();
        rig.click(qPrintable(option));
        QVERIFY(rig.get<QPushButton>("cmdApply")->isEnabled());
        rig.setTime("dtpStartAfter", start);
        rig.setTime("dtpUntil", until);
        rig.get<QLineEdit>("txtSizeLimit")->setText(size);
        rig.get<QLineEdit>("txtIDvTitle")->setText("new");
        // OK checks the input; on a refusal the window stays open and neither the range nor the
        // tags are written.
        rig.click("cmdOK");
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        QCOMPARE(rig.window->isVisible(), !message.isEmpty());
        // The same fields are checked on the row in memory and on the row reread from the list
        // file.
        for (const ItemRow &r : {rig.list.row(0), rig.saved(0)}) {
            QCOMPARE((QStringList{r.RangeAll, r.RangeStart, r.RangeLen, r.RangeMB, r.Range}), fields);
            QCOMPARE(r.TagTitle, message.isEmpty() ? QString("new") : QString("old"));
        }
    }

    void reopeningShowsTheStoredTimes()
    {
        const QString path = nextList();
        {
            Rig rig(path, {item("a.avi")});
            rig.click("ptnRangeByTime");
            rig.setTime("dtpStartAfter", 60);
            rig.setTime("dtpUntil", 210);
            // Apply writes the row and the list file, and disables itself again.
            rig.click("cmdApply");
            QVERIFY(!rig.get<QPushButton>("cmdApply")->isEnabled());
        }
        // The second Rig starts with no rows and loads the file written by the first, so the
        // window reads only what was stored.
        Rig again(path, {});
        again.list.LoadFromFile(path);
        again.grid.selectCell(0, 2);
        ItemPropertiesDialog window(&again.grid, 0, {});
        QVERIFY(window.findChild<QRadioButton *>("ptnRangeByTime")->isChecked());
        QCOMPARE(window.findChild<QTimeEdit *>("dtpStartAfter")->time(), QTime(0, 1, 0));
        QCOMPARE(window.findChild<QTimeEdit *>("dtpUntil")->time(), QTime(0, 3, 30));
    }

    void sizePresets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("size");
        // The preset texts map to the sizes written into the box: 700 MB CD gives 718, and 650 MB
        // CD gives 666.
        QTest::newRow("DVD-9") << "8.6 GB DVD-9" << "8616";
        QTest::newRow("DVD-5") << "4.3 GB DVD-5" << "4308";
        QTest::newRow("700 MB CD") << "700 MB CD" << "718";
        QTest::newRow("650 MB CD") << "650 MB CD" << "666";
        QTest::newRow("350 MB") << "350 MB" << "350";
    }
    void sizePresets()
    {
        QFETCH(QString, preset);
        QFETCH(QString, size);
        Rig rig(nextList(), {item("a.avi")});
        auto *presets = rig.get<QComboBox>("cboSizePresets");
        const int index = presets->findText(preset);
        QVERIFY(index >= 0);
        // Emitting activated stands for a user's choice; setting the current index would not emit
        // that signal.
        emit presets->activated(index);
        QCOMPARE(rig.get<QLineEdit>("txtSizeLimit")->text(), size);
        // A preset fills in the size but is not counted as a change.
        QVERIFY(!rig.get<QPushButton>("cmdApply")->isEnabled());
    }

    // The pickers stop at the item's length, whatever its time column says; "<<" and ">>"
    // go to the ends; an item whose file was not probed limits nothing.
    void pickersKeepToTheTotalTime()
    {
        ItemRow edited = item("a.avi", 120);
        // The time column's text is not used for the limit; the 120 s from the facts is.
        edited.Time = "0:02:00 (2 min)";
        Rig rig(nextList(), {edited, item("b.avi", std::nullopt)});
        rig.click("ptnRangeByTime");
        rig.setTime("dtpUntil", 500);
        QCOMPARE(rig.timeOf("dtpUntil"), 120);
        rig.setTime("dtpStartAfter", 130);
        QCOMPARE(rig.timeOf("dtpStartAfter"), 120);
        rig.click("cmdGoStart");
        QCOMPARE(rig.timeOf("dtpStartAfter"), 0);
        rig.setTime("dtpUntil", 10);
        rig.click("cmdGoEnd");
        QCOMPARE(rig.timeOf("dtpUntil"), 120);
        // Choosing the option alone is what enables Apply; the picker moves do not.
        QVERIFY(rig.get<QPushButton>("cmdApply")->isEnabled()); // from the option alone
        rig.get<QPushButton>("cmdApply")->click();
        // After moving to b.avi, which has no facts, the picker takes 500 s unclamped.
        rig.window->ShowItem(2);
        rig.setTime("dtpUntil", 500);
        QCOMPARE(rig.timeOf("dtpUntil"), 500);
    }

    // "<<" and ">>": asked only when "Apply" is on; the ends disable them.
    void movingBetweenRows()
    {
        ScriptedPrompt prompt;
        Rig rig(nextList(), {item("a.avi"), item("b.avi"), item("c.avi")});
        QVERIFY(!rig.get<QPushButton>("cmdPrevious")->isEnabled());
        QVERIFY(rig.get<QPushButton>("cmdNext")->isEnabled());
        QCOMPARE(rig.get<QPushButton>("cmdPrevious")->toolTip(), QString("Previous item"));
        // A picker change alone asks nothing and is dropped.
        rig.click("ptnRangeByTime");
        rig.click("cmdApply");
        // A picker moved after Apply, with the option unchanged, is dropped without a question, so
        // the row keeps the start of 0 that Apply wrote.
        rig.setTime("dtpStartAfter", 30);
        rig.click("cmdNext");
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(rig.list.row(0).RangeStart, QString("0"));
        QCOMPARE(rig.grid.selectedRow(), 1);
        QCOMPARE(rig.window->windowTitle(), QString("b.avi"));
        // Another option asks; No leaves the row, Yes writes it.
        rig.click("ptnRangeBySize");
        rig.get<QLineEdit>("txtSizeLimit")->setText("100");
        prompt.answers = {PromptAnswer::No};
        rig.click("cmdNext");
        // The question text is "Save changes?" followed by 27 spaces, asked with Yes and No.
        QCOMPARE(prompt.texts(), QStringList{"Save changes?" + QString(27, ' ')});
        QCOMPARE(prompt.shown[0].buttons, PromptButtons::YesNo);
        // No leaves row 1 without a size, and the window moves on to row 2, the last one, which
        // disables Next.
        QCOMPARE(rig.list.row(1).RangeMB, QString());
        QVERIFY(!rig.get<QPushButton>("cmdNext")->isEnabled());
        QVERIFY(rig.get<QPushButton>("cmdPrevious")->isEnabled());
        // Clicking into a tag box counts as a change.
        QTest::mouseClick(rig.get<QLineEdit>("txtIDvAuthor"), Qt::LeftButton);
        QVERIFY(rig.get<QPushButton>("cmdApply")->isEnabled());
        rig.get<QLineEdit>("txtIDvAuthor")->setText("me");
        prompt.answers = {PromptAnswer::Yes};
        rig.click("cmdPrevious");
        // Yes writes the author into row 2 and its list file before the window moves back to row
        // 1.
        QCOMPARE(rig.saved(2).TagAuth, QString("me"));
        QCOMPARE(rig.window->currentRow(), 1);
        QVERIFY(!rig.get<QPushButton>("cmdApply")->isEnabled());
        rig.click("cmdPrevious");
        QCOMPARE(rig.window->currentRow(), 0);
        QVERIFY(!rig.get<QPushButton>("cmdPrevious")->isEnabled());
    }

    void escapeAndCancelWriteNothing()
    {
        Rig rig(nextList(), {item("a.avi")});
        rig.window->show();
        rig.click("ptnRangeBySize");
        rig.get<QLineEdit>("txtSizeLimit")->setText("100");
        // Escape rejects the dialog; the row keeps the whole file, and since nothing was saved the
        // list file is never created.
        QTest::keyClick(rig.window.get(), Qt::Key_Escape);
        QVERIFY(!rig.window->isVisible());
        QCOMPARE(rig.window->result(), int(QDialog::Rejected));
        QCOMPARE(rig.list.row(0).RangeAll, QString("1"));
        QCOMPARE(rig.list.row(0).RangeMB, QString());
        QVERIFY(!QFileInfo::exists(rig.list.listPath()));
    }

    // The timeline's keys on a real clip with a keyframe every second: frames and keyframes
    // stepped, the range marked with I and O in the pickers (and the pickers' times on the
    // timeline), the streams listed, and the picture shown where the timeline stands.
    void timelineKeys()
    {
        const QString clip = env.path("keys.avi");
        // A group size of 25 at 25 frames per second puts a keyframe at each whole second of the
        // 4-second clip.
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-c:v", "mpeg4", "-g", "25"}))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemRow r = item("keys.avi", 4);
        r.Source = clip;
        // At 25 frames per second, one frame step is 0.04 s.
        r.facts.video->frameRate = 25;
        Rig rig(nextList(), {r});
        rig.window->show();
        rig.window->selectTab(2);
        const ItemTimeline &timeline = rig.window->timeline();
        // Keyframes arrive from a background probe, so the test waits up to 20 s for 0, 1, 2 and
        // 3.
        QTRY_COMPARE_WITH_TIMEOUT(timeline.keyframes(), (QList<double>{0, 1, 2, 3}), 20000);
        auto *streams = rig.get<QTreeWidget>("lstStreams");
        QCOMPARE(streams->topLevelItemCount(), 1);
        QCOMPARE(streams->topLevelItem(0)->text(1), QString("video"));
        QCOMPARE(streams->topLevelItem(0)->text(2), QString("mpeg4"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.get<VideoSurface>("picPreview")->picture().isNull(), 20000);

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            double position;
            // With -1 the whole-file option is still chosen and no band is shown on the timeline.
            int start, until; // the pickers; -1: the whole file is still chosen
        } steps[] = {
            {Qt::Key_Right, Qt::ShiftModifier, 1.0, -1, -1},
            {Qt::Key_Right, Qt::ShiftModifier, 2.0, -1, -1},
            {Qt::Key_Right, Qt::NoModifier, 2.04, -1, -1},
            {Qt::Key_Left, Qt::ShiftModifier, 2.0, -1, -1},
            {Qt::Key_I, Qt::NoModifier, 2.0, 2, 4},
            {Qt::Key_Right, Qt::ShiftModifier, 3.0, 2, 4},
            {Qt::Key_O, Qt::NoModifier, 3.0, 2, 3},
            {Qt::Key_Right, Qt::ShiftModifier, 3.0, 2, 3}, // no keyframe ahead
            {Qt::Key_Left, Qt::NoModifier, 2.96, 2, 3},
            {Qt::Key_Left, Qt::ShiftModifier, 2.0, 2, 3},
            {Qt::Key_Left, Qt::ShiftModifier, 1.0, 2, 3},
            {Qt::Key_O, Qt::NoModifier, 1.0, 0, 1}, // before the start: the start gives way
            {Qt::Key_Left, Qt::ShiftModifier, 0.0, 0, 1},
            {Qt::Key_Left, Qt::NoModifier, 0.0, 0, 1},
        };
        for (const auto &step : steps) {
            QTest::keyClick(rig.window.get(), step.key, step.modifiers);
            // Each failure message names the key pressed and the position reached.
            const QString at = QStringLiteral("%1 at %2").arg(QKeySequence(step.key | step.modifiers).toString()).arg(timeline.position());
            QVERIFY2(qAbs(timeline.position() - step.position) < 1e-6, qPrintable(at));
            const bool byTime = step.start >= 0;
            QVERIFY2(rig.get<QRadioButton>("ptnRangeByTime")->isChecked() == byTime, qPrintable(at));
            QVERIFY2(rig.get<QPushButton>("cmdApply")->isEnabled() == byTime, qPrintable(at));
            if (byTime) {
                QCOMPARE(rig.timeOf("dtpStartAfter"), step.start);
                QCOMPARE(rig.timeOf("dtpUntil"), step.until);
                QCOMPARE(timeline.range(), (std::optional(ItemTimeline::Range{step.start, step.until})));
            } else {
                QVERIFY(!timeline.range());
            }
        }
        // The pickers move the band too, and what the window shows is what it stores.
        rig.setTime("dtpUntil", 3);
        // Setting Until to 3 with the start at 0 moves the band to 0..3 as well.
        QCOMPARE(timeline.range(), (std::optional(ItemTimeline::Range{0, 3})));
        rig.click("cmdOK");
        QCOMPARE(rig.saved(0).RangeStart, QString("0"));
        // The stored length is 3 - 0 = 3, and with every stream ticked no unchosen streams are
        // stored.
        QCOMPARE(rig.saved(0).RangeLen, QString("3"));
        QCOMPARE(rig.saved(0).UnchosenStreams, QString());
    }

    // The streams ticked to be carried: an unticked one is kept with the item in the list
    // file and shown unticked again; ticked again, the field goes; a value that cannot be
    // read shows every stream ticked and is kept unless the user ticks anew.
    void streamTicks()
    {
        const QString clip = env.path("tracks.mkv");
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=1", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                         "-map", "0", "-map", "1", "-map", "2", "-metadata:s:a:1", "language=deu", "-metadata:s:a:1",
                                         "title=Commentary", "-c:v", "mpeg4", "-c:a", "mp2"}))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemRow r = item("tracks.mkv", 1);
        r.Source = clip;
        const QString path = nextList();
        // One mark per stream in list order: 'x' for ticked and '-' for unticked.
        const auto ticks = [](QTreeWidget *streams) {
            QString marks;
            for (int i = 0; i < streams->topLevelItemCount(); ++i)
                marks += streams->topLevelItem(i)->checkState(0) == Qt::Checked ? 'x' : '-';
            return marks;
        };
        {
            Rig rig(path, {r});
            auto *streams = rig.get<QTreeWidget>("lstStreams");
            // Streams are listed asynchronously; the clip holds one video and two audio streams.
            QTRY_COMPARE_WITH_TIMEOUT(streams->topLevelItemCount(), 3, 20000);
            QCOMPARE(ticks(streams), QString("xxx"));
            const QStringList third{streams->topLevelItem(2)->text(0), streams->topLevelItem(2)->text(1),
                                    streams->topLevelItem(2)->text(2), streams->topLevelItem(2)->text(3),
                                    streams->topLevelItem(2)->text(4)};
            // The columns hold index, type, codec, language and title, and only the third stream
            // carries language and title metadata.
            QCOMPARE(third, (QStringList{"2", "audio", "mp2", "deu", "Commentary"}));
            QVERIFY(!rig.get<QPushButton>("cmdApply")->isEnabled());
            streams->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
            QVERIFY(rig.get<QPushButton>("cmdApply")->isEnabled());
            rig.click("cmdOK");
        }
        ItemRow stored;
        {
            ItemsList reread;
            QCOMPARE(reread.LoadFromFile(path), 1);
            stored = reread.row(0);
            // The unticked stream is stored by its index, 2.
            QCOMPARE(stored.UnchosenStreams, QString("2"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The field is written inside the ITEM element, right after COL_PERCENT.
            QVERIFY(file.readAll().contains("</COL_PERCENT><UnchosenStreams>2</UnchosenStreams></ITEM>"));
        }
        // The row read back from the list file has no facts here, so the probed facts are copied
        // back in to give the window its length.
        stored.facts = r.facts;
        {
            Rig rig(path, {stored});
            auto *streams = rig.get<QTreeWidget>("lstStreams");
            QTRY_COMPARE_WITH_TIMEOUT(streams->topLevelItemCount(), 3, 20000);
            QCOMPARE(ticks(streams), QString("xx-"));
            streams->topLevelItem(2)->setCheckState(0, Qt::Checked);
            rig.click("cmdOK");
            QCOMPARE(rig.saved(0).UnchosenStreams, QString());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Ticking the stream again removes the field from the file entirely, not just its
            // value.
            QVERIFY(!file.readAll().contains("UnchosenStreams"));
        }
        // An unreadable value shows every stream ticked, and saving without touching the ticks
        // keeps it as it was.
        stored.UnchosenStreams = "2;x";
        {
            Rig rig(path, {stored});
            auto *streams = rig.get<QTreeWidget>("lstStreams");
            QTRY_COMPARE_WITH_TIMEOUT(streams->topLevelItemCount(), 3, 20000);
            QCOMPARE(ticks(streams), QString("xxx"));
            rig.get<QLineEdit>("txtIDvTitle")->setText("kept");
            rig.click("cmdOK");
            QCOMPARE(rig.saved(0).TagTitle, QString("kept"));
            QCOMPARE(rig.saved(0).UnchosenStreams, QString("2;x"));
        }
    }

    // The range and tags set in the window reach the list file, and a real job converts
    // exactly that span with those tags.
    void theNextJobConvertsTheRange()
    {
        ScriptedPrompt prompt;
        const QString clip = env.path("clip.avi");
        if (!makeClip(clip, 4))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemRow r = item("clip.avi", 4);
        r.Source = clip;
        const QString path = nextList();
        {
            Rig rig(path, {r});
            rig.click("ptnRangeByTime");
            rig.setTime("dtpStartAfter", 1);
            // The range from 1 to 3 s should give a 2-second output.
            rig.setTime("dtpUntil", 3);
            rig.get<QLineEdit>("txtIDvTitle")->setText("Middle part");
            rig.click("cmdOK");
            QVERIFY(prompt.shown.isEmpty());
        }
        ItemsList reread;
        reread.LoadFromFile(path);
        QCOMPARE(reread.rowCount(), 1);
        FFmpegVideoEngine engine;
        ItemRowList rows({reread.row(0)});
        BatchJob job(engine, rows);
        QSignalSpy finished(&job, &BatchJob::finished);
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings = mp3Scenario();
        // The template names the output clip.mp3 in the out folder, which probeFile reads below.
        setup.Settings.Prefix = "[file_name].[convert_extension]";
        job.start(setup);
        QVERIFY(finished.wait(60000));
        QCOMPARE(job.convertedCount(), 1);
        const enginetest::Probed out = enginetest::probeFile(env.path("out/clip.mp3"));
        QVERIFY(out.ok);
        // The duration may differ from 2.0 s by up to 0.15 s.
        QVERIFY2(qAbs(out.duration - 2.0) < 0.15, qPrintable(QString::number(out.duration)));
        QCOMPARE(out.tags.value("title"), QString("Middle part"));
    }
};

// These tests build widgets, so they use QTEST_MAIN rather than the GUI-less main of the adding
// tests.
QTEST_MAIN(TestItemProperties)
#include "tst_itemproperties.moc"
