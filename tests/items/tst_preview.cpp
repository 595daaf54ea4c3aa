// The preview panel: the Play / Pause / Stop / External Player commands in both modes
// with stand-in players, the information grid's rules, and both real players.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/PlayerPanel.h"
#include "platform/player/ui/MoviePlayer.h"
#include "platform/player/ui/VideoSurface.h"
#include "support/TextHelpers.h"
#include <QApplication>
#include <QLabel>
#include <QVideoWidget>
#include <QSlider>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

namespace {

// A player that records what it is told, as "<name> <call>".
class FakePlayer final : public PreviewPlayer {
public:
    // The call log belongs to the rig and is shared by both players, so calls from either one land
    // in a single list in order. The destructor logs gone so tests can see when the engine player
    // is destroyed.
    FakePlayer(QString name, QStringList *calls) : m_name(std::move(name)), m_calls(calls) {}
    ~FakePlayer() override { *m_calls << m_name + " gone"; }
    void OpenAndPlay(const QString &path) override
    {
        *m_calls << m_name + " open " + path;
        // Starts playing at once, with no loading delay.
        state = Playing;
    }
    void TogglePause() override
    {
        *m_calls << m_name + " toggle";
        // Plays when Paused; from any other state, Other included, it pauses.
        state = state == Paused ? Playing : Paused;
    }
    void Stop() override
    {
        *m_calls << m_name + " stop";
        state = Other;
    }
    void Close() override
    {
        *m_calls << m_name + " close";
        state = Other;
    }
    void Seek(int seconds) override
    {
        *m_calls << m_name + " seek " + QString::number(seconds);
        // Keeps the position so that the panel's read-out and slider can be checked.
        position = seconds;
    }
    int Length() const override { return length; }
    int Position() const override { return position; }
    int State() const override { return state; }
    void Tick() override { ++ticks; }

    // Public so that tests can set position and read state; a length of 90 matches the 0:01:30 of
    // every test row.
    int state = Other, length = 90, position = 0, ticks = 0;

private:
    QString m_name;
    QStringList *m_calls;
};

// Fixed facts shown in the information grid; a Time of 0:01:30 equals the 90 s of FakePlayer's
// length.
ItemRow item(const QString &name)
{
    ItemRow r;
    r.ItemName = name;
    // Source is what the players are told to open, for example /media/a.avi.
    r.Source = "/media/" + name;
    r.Time = "0:01:30";
    r.Size = "1.2 MB";
    r.VidCodec = "mpeg4";
    r.VidResolution = "160x120";
    r.VidFPS = "25";
    r.VidBitrate = "300 kb/s";
    r.AudCodec = "mp3";
    r.AudSamples = "44100";
    r.AudBitrate = "128 kb/s";
    r.AudChannels = "2";
    return r;
}

// A panel over a grid of rows "a.avi", "b.avi", ... with stand-in players.
struct Rig {
    AppOptions options;
    ItemsList list;
    ItemsGrid grid{&list};
    QStringList calls, external;
    FakePlayer movie{"movie", &calls};
    // Only for reading the state of the player last returned by makeEngine; the returned
    // unique_ptr hands that player's ownership away.
    FakePlayer *engine = nullptr; // the one made last
    // Declared last, so it is destroyed first, before the grid, options and movie player it was
    // given.
    std::unique_ptr<PlayerPanel> panel;

    // Mode 0 uses our own engine player, made afresh through makeEngine; mode 1 uses the framework
    // player, the single movie instance.
    explicit Rig(int mode, int rows = 2)
    {
        options.VideoPlayerMode = mode;
        QVector<ItemRow> all;
        for (int i = 0; i < rows; ++i)
            all << item(QString(QChar('a' + i)) + ".avi");
        list.model()->setRows(all);
        PreviewPlayback::Players players;
        players.movie = &movie;
        players.makeEngine = [this] {
            calls << "engine made";
            auto made = std::make_unique<FakePlayer>("engine", &calls);
            engine = made.get();
            return std::unique_ptr<PreviewPlayer>(std::move(made));
        };
        // Records the path instead of starting any program.
        players.openExternal = [this](const QString &path) { external << path; };
        panel = std::make_unique<PlayerPanel>(&grid, options, nullptr, players);
        // Selects row 0 (a.avi) so commands have an item; with no rows, nothing is selected.
        if (rows > 0)
            grid.selectCell(0, 2);
    }
    PreviewPlayback &playback() { return *panel->playback(); }
    // Triggers the toolbar action whose object name is key; if it is missing, QVERIFY2 fails with
    // the key and returns only from this helper.
    void click(const QString &key)
    {
        auto *bar = panel->findChild<QToolBar *>("tlbrPlayButtons");
        QAction *action = bar->findChild<QAction *>(key);
        QVERIFY2(action, qPrintable(key));
        action->trigger();
    }
    QString label(const char *name) { return panel->findChild<QLabel *>(name)->text(); }
};

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void buttonsDoNothingOnAnEmptyGrid()
    {
        // In both modes, with no rows every button is a no-op: no player is made or called and
        // nothing goes to the external player.
        for (int mode : {0, 1}) {
            Rig rig(mode, 0);
            for (const char *key : {"Play", "Pause", "Stop", "External Player"})
                rig.click(key);
            QCOMPARE(rig.calls, QStringList());
            QCOMPARE(rig.external, QStringList());
        }
    }

    // Each mode's answer to the same presses, as the calls the players receive.
    void commands_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("0: play twice opens once")
            << 0 << QStringList{"Play", "Play"} << QStringList{"engine made", "engine open /media/a.avi"};
        QTest::newRow("1: play twice opens once")
            << 1 << QStringList{"Play", "Play"} << QStringList{"movie seek 0", "movie stop", "movie close", "movie open /media/a.avi"};
        // In mode 0 a second Pause is ignored and Play resumes with a toggle; in mode 1 each Pause
        // toggles, so two presses resume.
        QTest::newRow("0: pause twice pauses once; play resumes")
            << 0 << QStringList{"Play", "Pause", "Pause", "Play"}
            << QStringList{"engine made", "engine open /media/a.avi", "engine toggle", "engine toggle"};
        QTest::newRow("1: pause twice resumes")
            << 1 << QStringList{"Play", "Pause", "Pause"}
            << QStringList{"movie seek 0", "movie stop", "movie close", "movie open /media/a.avi", "movie toggle", "movie toggle"};
        // In mode 0, Stop stops, closes and destroys the engine, and a second Stop finds nothing.
        // In mode 1 it only rewinds and stops, so a later Play goes through the whole opening
        // sequence again.
        QTest::newRow("0: stop releases the player")
            << 0 << QStringList{"Play", "Stop", "Stop"}
            << QStringList{"engine made", "engine open /media/a.avi", "engine stop", "engine close", "engine gone"};
        QTest::newRow("1: stop rewinds and keeps the file")
            << 1 << QStringList{"Play", "Stop"}
            << QStringList{"movie seek 0", "movie stop", "movie close", "movie open /media/a.avi", "movie seek 0", "movie stop"};
        QTest::newRow("1: play after stop opens again")
            << 1 << QStringList{"Play", "Stop", "Play"}
            << QStringList{"movie seek 0", "movie stop", "movie close", "movie open /media/a.avi", "movie seek 0",
                           "movie stop", "movie close", "movie open /media/a.avi"};
        // Selecting another row doesn't stop playback; the next Play does, replacing mode 0's
        // engine with a new one or reopening the movie in mode 1.
        QTest::newRow("0: play on another row switches")
            << 0 << QStringList{"Play", "row 2", "Play"}
            << QStringList{"engine made", "engine open /media/a.avi", "engine stop", "engine close", "engine gone",
                           "engine made", "engine open /media/b.avi"};
        QTest::newRow("1: play on another row switches")
            << 1 << QStringList{"Play", "row 2", "Play"}
            << QStringList{"movie seek 0", "movie stop", "movie close", "movie open /media/a.avi", "movie seek 0",
                           "movie stop", "movie close", "movie open /media/b.avi"};
        QTest::newRow("0: another row alone does not stop")
            << 0 << QStringList{"Play", "row 2"} << QStringList{"engine made", "engine open /media/a.avi"};
        // The external player gets the selected file while the preview keeps playing with both
        // timers running.
        QTest::newRow("0: the external player leaves the preview playing")
            << 0 << QStringList{"Play", "External Player"} << QStringList{"engine made", "engine open /media/a.avi"};
    }
    void commands()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, calls);
        Rig rig(mode);
        for (const QString &press : presses) {
            if (press == "row 2")
                rig.grid.selectCell(1, 2);
            else
                rig.click(press);
        }
        QCOMPARE(rig.calls, calls);
        // Our own player exists from Play to Stop; the framework's never makes one.
        QCOMPARE(rig.playback().hasPlayer(), mode == 0 && !presses.contains("Stop"));
        if (presses.contains("External Player")) {
            QCOMPARE(rig.external, QStringList{"/media/a.avi"});
            QCOMPARE(rig.engine->state, int(PreviewPlayer::Playing));
            QVERIFY(rig.playback().timer1().isActive() && rig.playback().timer2().isActive());
        }
    }

    // Stop resets the position read-out in the framework's mode only.
    void stopAndThePositionLabel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("afterStop");
        QTest::newRow("framework") << 1 << "0:00:00";
        QTest::newRow("our own") << 0 << "0:01:05";
    }
    void stopAndThePositionLabel()
    {
        QFETCH(int, mode);
        QFETCH(QString, afterStop);
        Rig rig(mode);
        rig.click("Play");
        FakePlayer *player = mode == 1 ? &rig.movie : rig.engine;
        // 65 s reads as 0:01:05 and the length of 90 as 0:01:30; the slider's maximum is the
        // length in seconds.
        player->position = 65;
        if (mode == 1)
            rig.playback().showMoviePosition();
        else
            rig.playback().showPlayerPosition();
        QCOMPARE(rig.label("lblPos"), QString("0:01:05"));
        QCOMPARE(rig.label("lblTotal"), QString("0:01:30"));
        auto *slider = rig.panel->findChild<QSlider *>("Slider1");
        QCOMPARE(slider->maximum(), 90);
        QCOMPARE(slider->value(), 65);
        rig.click("Stop");
        QCOMPARE(rig.label("lblPos"), afterStop);
        QCOMPARE(slider->value(), 0);
        // Stop halts timer1 and timer3 in both modes.
        QVERIFY(!rig.playback().timer1().isActive() && !rig.playback().timer3().isActive());
    }

    // Our own player's periodic work runs on the 1 ms timer while it exists; its read-out
    // is left alone while paused.
    void timersDriveOurOwnPlayer()
    {
        Rig rig(0);
        rig.click("Play");
        // timer2 is the 1 ms one; QTRY_VERIFY spins the event loop until Tick has run more than
        // three times.
        QCOMPARE(rig.playback().timer2().interval(), 1);
        QCOMPARE(rig.playback().timer1().interval(), 500);
        QTRY_VERIFY(rig.engine->ticks > 3);
        rig.click("Pause");
        rig.engine->position = 30;
        // While paused, the label keeps what it showed before and does not show the 30 s now
        // reported.
        rig.playback().showPlayerPosition();
        QCOMPARE(rig.label("lblPos"), QString("0:00:00"));
    }

    // Moving the slider seeks in both modes and shows the time at once.
    void sliderSeeks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("framework") << 1;
        QTest::newRow("our own") << 0;
    }
    void sliderSeeks()
    {
        QFETCH(int, mode);
        Rig rig(mode);
        rig.click("Play");
        if (mode == 1)
            rig.playback().showMoviePosition();
        else
            rig.playback().showPlayerPosition();
        auto *slider = rig.panel->findChild<QSlider *>("Slider1");
        // A page step moves the slider, and the player must get exactly that value as a seek while
        // the label shows it without waiting for a timer.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int target = slider->value();
        QVERIFY(target > 0);
        QCOMPARE(rig.calls.last(), (mode == 1 ? "movie seek " : "engine seek ") + QString::number(target));
        QCOMPARE(rig.label("lblPos"), SecondsToTimeText(target));
        // A click on the groove goes to the place clicked, in one step.
        const int seeksBefore = int(rig.calls.size());
        // At 200 px wide, x = 150 is three quarters along: 90 * 3 / 4 = 67 in integer arithmetic,
        // allowed 6 either way, with exactly one seek recorded.
        slider->resize(200, 24);
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(150, 12));
        QVERIFY2(qAbs(slider->value() - 90 * 3 / 4) <= 6, qPrintable(QString::number(slider->value())));
        QCOMPARE(rig.calls.mid(seeksBefore),
                 QStringList{(mode == 1 ? "movie seek " : "engine seek ") + QString::number(slider->value())});
    }

    // The options' mode is read at every command; the player of the other mode stops so
    // that two never sound at once.
    void modeChangeBetweenCommands()
    {
        Rig rig(0);
        rig.click("Play");
        // On a switch to mode 1 between presses, the engine is stopped, closed and destroyed
        // before the movie opens, here after a close but without the seek and stop of a fresh mode
        // 1 Play. Switching back stops the movie before a new engine is made; mid(7) skips the
        // first seven calls.
        rig.options.VideoPlayerMode = 1;
        rig.click("Play");
        QCOMPARE(rig.calls, (QStringList{"engine made", "engine open /media/a.avi", "engine stop", "engine close",
                                         "engine gone", "movie close", "movie open /media/a.avi"}));
        QVERIFY(!rig.playback().hasPlayer());
        rig.options.VideoPlayerMode = 0;
        rig.click("Play");
        QCOMPARE(rig.calls.mid(7), (QStringList{"movie stop", "engine made", "engine open /media/a.avi"}));
    }

    void removingThePlayedItemStops()
    {
        // b.avi, at row 1, plays. Removing a keeps it playing although its index shifts to 0, and
        // removing it next stops, closes and destroys the engine; mid(2) skips the make and open
        // calls.
        Rig rig(0, 3);
        rig.grid.selectCell(1, 2);
        rig.click("Play");
        rig.list.Remove({0}, 0);
        QVERIFY(rig.playback().hasPlayer());
        rig.list.Remove({0}, 0); // b.avi, the one playing
        QVERIFY(!rig.playback().hasPlayer());
        QCOMPARE(rig.calls.mid(2), (QStringList{"engine stop", "engine close", "engine gone"}));
    }

    // The eleven rows, and the rules for when the grid is rebuilt.
    void informationGrid()
    {
        Rig rig(0, 3);
        QTableWidget *info = rig.panel->infoGrid();
        QCOMPARE(info->horizontalHeaderItem(0)->text(), QString("Property"));
        QCOMPARE(info->horizontalHeaderItem(1)->text(), QString("Value"));
        // The grid follows the selected item; Item is its 1-based position, so 3 for c.avi.
        rig.grid.selectCell(2, 2);
        QStringList shown;
        for (int r = 0; r < info->rowCount(); ++r)
            shown << info->item(r, 0)->text() + "=" + info->item(r, 1)->text();
        QCOMPARE(shown, (QStringList{"File Name=c.avi", "Total Time=0:01:30", "File Size=1.2 MB", "Video Codec=mpeg4",
                                     "Video Resolution=160x120", "Video FPS=25", "Bitrate=300 kb/s", "Audio Codec=mp3",
                                     "Audio Sample=44100", "Audio Bitrate=128 kb/s", "Item=3"}));
        // The same row again: not rebuilt.
        QTableWidgetItem *before = info->item(0, 1);
        // Refilling for the row already shown keeps the same cell objects.
        rig.panel->GetFileInfoToGridInfo(true);
        QCOMPARE(info->item(0, 1), before);
        // Busy: only a forced refill fills it.
        rig.grid.selectCell(0, 2);
        // With the wait cursor set, selecting another row leaves the grid empty; the explicit call
        // then fills it for b.avi, Item 2.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        rig.grid.selectCell(1, 2);
        QCOMPARE(info->rowCount(), 0);
        rig.panel->GetFileInfoToGridInfo(true);
        QApplication::restoreOverrideCursor();
        QCOMPARE(info->item(10, 1)->text(), QString("2"));
        QCOMPARE(info->item(0, 1)->text(), QString("b.avi"));
        // Removing rows refreshes it; an empty grid leaves it empty.
        rig.list.Remove({1}, 0);
        // After a removal, the grid shows whichever row is now selected.
        QCOMPARE(info->item(0, 1)->text(), rig.list.row(rig.grid.selectedRow()).ItemName);
        rig.list.Remove({0, 1}, 0);
        QCOMPARE(info->rowCount(), 0);
    }

    // The panel's real players: our own draws into picScreen, offscreen too.
    void ourOwnPlayerDrawsIntoTheScreen()
    {
        const QString clip = env.path("clip.mkv");
        // Makes a 3 s, 160x120 mpeg4 test clip with the ffmpeg program, and skips the test when
        // that fails.
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v", "mpeg4"}))
            QSKIP("the ffmpeg program is needed to make test clips");
        AppOptions options;
        ItemsList list;
        ItemsGrid grid(&list);
        ItemRow row = item("clip.mkv");
        row.Source = clip;
        list.model()->setRows({row});
        PlayerPanel panel(&grid, options);
        panel.resize(232, 400);
        panel.show();
        grid.selectCell(0, 2);
        panel.playback()->pressPlayerButton("Play");
        // Waits up to 10 s for a first picture and up to 5 s for the 3 s clip's total time.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.picScreen()->picture().isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(panel.findChild<QLabel *>("lblTotal")->text(), QString("0:00:03"), 5000);
        // The picture is made for the area, its shape kept.
        const QImage picture = panel.picScreen()->picture();
        QVERIFY(picture.width() <= panel.picScreen()->pixelSize().width());
        QVERIFY(picture.height() <= panel.picScreen()->pixelSize().height());
        // The clip is 160x120, a ratio of 1.333, which may be off by 0.05 after scaling to the
        // area.
        QVERIFY(qAbs(double(picture.width()) / picture.height() - 4.0 / 3) < 0.05);
        // Removing the row while it plays stops it cleanly.
        list.Remove({0}, 0);
        QVERIFY(!panel.playback()->hasPlayer());
    }

    // The system framework's player, where Qt Multimedia can load media here.
    void frameworkPlayer()
    {
        const QString clip = env.path("fw.webm");
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-c:v", "libvpx"}))
            QSKIP("the ffmpeg program is needed to make test clips");
        QWidget host;
        MoviePlayer player(&host);
        QCOMPARE(player.videoWidget()->objectName(), QString("cMoviePlayer1"));
        player.OpenAndPlay(clip);
        // Skipped unless, within 5 s, the backend reports a length and a playing state.
        if (!QTest::qWaitFor([&] { return player.Length() > 0 && player.State() == PreviewPlayer::Playing; }, 5000))
            QSKIP("Qt Multimedia has no media backend that loads files in this environment");
        QCOMPARE(player.Length(), 4);
        player.TogglePause();
        QCOMPARE(player.State(), int(PreviewPlayer::Paused));
        player.Seek(2);
        // The new position may be reported later, so it is polled until it reaches 2.
        QTRY_COMPARE(player.Position(), 2);
        player.TogglePause();
        QCOMPARE(player.State(), int(PreviewPlayer::Playing));
        player.Close();
        QCOMPARE(player.State(), int(PreviewPlayer::Other));
    }
};

// Needs a full QApplication, since the panel and players are widgets.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
