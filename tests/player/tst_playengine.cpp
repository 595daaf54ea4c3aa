// Our own player over the FFmpeg libraries, for real and without a display: generated
// clips play, the clock leads the pictures, pause, seek and stop behave, and damaged
// files end cleanly.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "platform/player/PlayEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <thread>

namespace {

constexpr double kFrame = 1.0 / 25;

// Shown pictures, in order, with the clock at the moment each was handed over.
struct Shown {
    QList<double> pts;
    QList<double> clockAt;
    QSize size;
};

struct Player {
    Shown shown;
    PlayEngine engine;
    explicit Player(std::unique_ptr<PlayerAudioOutput> audio = {})
        : engine(std::move(audio), [this](const PlayerFrame &f) {
              shown.pts << f.pts;
              shown.clockAt << engine.clockSeconds();
              shown.size = QSize(f.width, f.height);
              QCOMPARE(f.pixels.size(), qsizetype(f.stride) * f.height);
          })
    {
    }
};

// Ticks as the panel's timer does until the condition holds or the time is up.
bool tickUntil(PlayEngine &engine, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        engine.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void tickFor(PlayEngine &engine, int ms)
{
    tickUntil(engine, [] { return false; }, ms);
}

// Open descriptors of this process that lead to the file.
int openHandlesTo(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target)
            ++count;
    return count;
}

// A sound device the test drives: it takes everything and has played what it is told.
class SteeredAudio final : public PlayerAudioOutput {
public:
    struct Log {
        int rate = 0, channels = 0;
        qint64 written = 0;
        qint64 played = 0;
        int suspends = 0, resumes = 0;
    };
    explicit SteeredAudio(Log *log) : m_log(log) {}
    bool start(int &sampleRate, int &channels) override
    {
        m_log->rate = sampleRate;
        m_log->channels = channels;
        m_log->played = 0;
        return true;
    }
    qint64 bytesFree() const override { return 1 << 20; }
    qint64 write(const char *, qint64 size) override
    {
        m_log->written += size;
        return size;
    }
    qint64 playedUSecs() const override { return m_log->played; }
    void suspend() override { ++m_log->suspends; }
    void resume() override { ++m_log->resumes; }
    void stop() override {}

private:
    Log *m_log;
};

} // namespace

class TestPlayEngine : public QObject {
    Q_OBJECT
    TestEnv env;
    QString clip;

private slots:
    void initTestCase()
    {
        // The damaged files make the decoders complain; that is expected here.
        av_log_set_level(AV_LOG_QUIET);
        clip = env.path("clip.mkv");
        if (!enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=44100", "-t", "3", "-ac", "2", "-c:v",
                                         "mpeg4", "-c:a", "mp3"}))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    // Without a sound device the system clock leads: the position follows the time
    // passed, and every picture comes when the clock has reached it, in order.
    void playsOnTheSystemClock()
    {
        Player p;
        p.engine.setTargetSize(320, 120);
        p.engine.OpenAndPlay(clip);
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Playing));
        QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty(); }, 10000));
        QCOMPARE(p.engine.Length(), 3);
        QVERIFY(!p.engine.soundActive());
        const double start = p.engine.clockSeconds();
        QElapsedTimer wall;
        wall.start();
        tickFor(p.engine, 1000);
        const double advanced = p.engine.clockSeconds() - start;
        QVERIFY2(advanced >= 0.9 && advanced <= wall.elapsed() / 1000.0 + 0.05, qPrintable(QString::number(advanced)));
        QCOMPARE(p.engine.Position(), int(p.engine.clockSeconds()));
        for (int i = 0; i < p.shown.pts.size(); ++i) {
            QVERIFY(p.shown.pts[i] <= p.shown.clockAt[i] + 1e-9);
            if (i > 0)
                QVERIFY(p.shown.pts[i] > p.shown.pts[i - 1]);
        }
        QVERIFY(p.shown.pts.size() >= 15);
        // Fitted into 320 x 120 with the 4:3 shape kept.
        QCOMPARE(p.shown.size, QSize(160, 120));
    }

    // A sink may keep the pictures it was given: the engine fills again only bytes nobody
    // holds, so every kept picture still reads as it did when it was shown.
    void keptPicturesStayAsShown()
    {
        QList<QByteArray> kept;
        QList<size_t> hashes;
        PlayEngine engine({}, [&](const PlayerFrame &f) {
            kept << f.pixels;
            hashes << qHash(f.pixels);
        });
        engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(engine, [&] { return kept.size() >= 20; }, 10000));
        engine.Stop();
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(qHash(kept[i]) == hashes[i], qPrintable(QStringLiteral("picture %1 was written over").arg(i)));
        // The clip moves, so pictures written over would differ.
        QVERIFY(hashes.first() != hashes.last());
    }

    void pauseHoldsThePosition()
    {
        Player p;
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return p.engine.clockSeconds() > 0.5; }, 10000));
        p.engine.TogglePause();
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Paused));
        const double held = p.engine.clockSeconds();
        const int pictures = int(p.shown.pts.size());
        tickFor(p.engine, 400);
        QCOMPARE(p.engine.clockSeconds(), held);
        QCOMPARE(int(p.shown.pts.size()), pictures);
        p.engine.TogglePause();
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Playing));
        tickFor(p.engine, 300);
        QVERIFY(p.engine.clockSeconds() > held + 0.2);
    }

    // After a seek the first picture is the one showing at the target, and nothing
    // decoded before the seek appears after it; also while paused.
    void seekLandsWithinOneFrame_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("paused");
        QTest::newRow("forward") << 2.0 << false;
        QTest::newRow("back to the start") << 0.0 << false;
        QTest::newRow("between frames") << 1.53 << false;
        QTest::newRow("while paused") << 2.2 << true;
    }
    void seekLandsWithinOneFrame()
    {
        QFETCH(double, target);
        QFETCH(bool, paused);
        Player p;
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return p.engine.clockSeconds() > 0.6; }, 10000));
        // A target before the file's first picture gets that picture.
        const double firstInFile = p.shown.pts.first();
        if (paused)
            p.engine.TogglePause();
        p.shown = {};
        p.engine.seekTo(target);
        QCOMPARE(p.engine.Position(), int(target));
        if (paused) {
            // Paused, the player shows the picture at the target once and holds.
            QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty(); }, 10000));
            tickFor(p.engine, 200);
            QCOMPARE(p.shown.pts.size(), 1);
            QCOMPARE(p.engine.clockSeconds(), target);
            p.engine.TogglePause();
        }
        QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty(); }, 10000));
        const double first = p.shown.pts.first();
        QVERIFY2(first <= std::max(target, firstInFile) + 1e-6 && first > target - kFrame - 1e-6,
                 qPrintable(QStringLiteral("first picture at %1 for %2").arg(first).arg(target)));
    }

    void playsToTheEndAndCanPlayAgain()
    {
        Player p;
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return p.engine.State() != PreviewPlayer::Playing; }, 15000));
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Other));
        QVERIFY(p.shown.pts.last() >= 3.0 - 2 * kFrame);
        QVERIFY(p.engine.clockSeconds() >= 3.0 - 2 * kFrame);
        // The next Play opens the file again on the same player.
        p.shown = {};
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty(); }, 10000));
        QVERIFY(p.shown.pts.first() < kFrame);
    }

    void stopReleasesTheFile()
    {
        Player p;
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty(); }, 10000));
        QVERIFY(openHandlesTo(clip) > 0);
        p.engine.Stop();
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Other));
        QCOMPARE(openHandlesTo(clip), 0);
        const int pictures = int(p.shown.pts.size());
        tickFor(p.engine, 100);
        QCOMPARE(int(p.shown.pts.size()), pictures);
        p.engine.OpenAndPlay(clip);
        p.engine.Close();
        QCOMPARE(openHandlesTo(clip), 0);
        QCOMPARE(p.engine.Length(), 0);
    }

    // Sound leads: the pictures follow what the device has played, not the system time.
    void soundIsTheMasterClock()
    {
        SteeredAudio::Log log;
        Player p(std::make_unique<SteeredAudio>(&log));
        p.engine.OpenAndPlay(clip);
        QVERIFY(tickUntil(p.engine, [&] { return log.written > 0; }, 10000));
        QVERIFY(p.engine.soundActive());
        QCOMPARE(log.rate, 44100);
        QCOMPARE(log.channels, 2);
        tickFor(p.engine, 300);
        QCOMPARE(p.engine.clockSeconds(), 0.0);
        QVERIFY(p.shown.pts.size() <= 1);
        log.played = 1500000;
        QVERIFY(tickUntil(p.engine, [&] { return !p.shown.pts.isEmpty() && p.shown.pts.last() > 1.5 - kFrame; }, 10000));
        QCOMPARE(p.engine.clockSeconds(), 1.5);
        QVERIFY(p.shown.pts.last() <= 1.5);
        QVERIFY(p.engine.droppedFrames() > 0);
        p.engine.TogglePause();
        p.engine.TogglePause();
        QCOMPARE(log.suspends, 1);
        QCOMPARE(log.resumes, 1);
    }

    // Damaged input: the player ends by itself in bounded time, without a crash or a
    // hang, and a file it cannot open shows nothing.
    void damagedFilesEndCleanly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("not media") << "garbage" << false;
        QTest::newRow("cut off") << "truncated" << true;
        QTest::newRow("bytes overwritten") << "scrambled" << true;
    }
    void damagedFilesEndCleanly()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        const QString path = env.path("bad-" + kind + ".mkv");
        QFile source(clip);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        if (kind == "empty")
            bytes.clear();
        else if (kind == "garbage")
            bytes = QByteArray(20000, '\x5a');
        else if (kind == "truncated")
            bytes.truncate(bytes.size() / 3);
        else if (kind == "scrambled")
            for (qsizetype i = bytes.size() / 4; i < bytes.size(); i += 97)
                bytes[i] = char(bytes[i] ^ 0xa5);
        if (kind != "missing") {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        Player p;
        p.engine.OpenAndPlay(path);
        QVERIFY(tickUntil(p.engine, [&] { return p.engine.State() != PreviewPlayer::Playing; }, 20000));
        QCOMPARE(p.engine.State(), int(PreviewPlayer::Other));
        QCOMPARE(p.engine.failed(), !opens);
        if (!opens)
            QVERIFY(p.shown.pts.isEmpty());
        QCOMPARE(openHandlesTo(path), 0);
    }

    // Sound alone plays on its own clock and ends.
    void soundOnlyFile()
    {
        const QString mp3 = env.path("tone.mp3");
        QVERIFY(enginetest::makeClip(mp3, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp3"}));
        Player p;
        p.engine.OpenAndPlay(mp3);
        QVERIFY(tickUntil(p.engine, [&] { return p.engine.State() != PreviewPlayer::Playing; }, 10000));
        QVERIFY(!p.engine.failed());
        QVERIFY(p.shown.pts.isEmpty());
        QVERIFY(p.engine.clockSeconds() >= 0.9);
    }
};

QTEST_GUILESS_MAIN(TestPlayEngine)
#include "tst_playengine.moc"
