// The burner component through the disc image drive, for real: WAV files in, a BIN of
// raw sectors and a CUE sheet out, read back byte for byte.
#include "platform/burner/DiscImageDrive.h"
#include "platform/burner/LibburnDrive.h"
#include "platform/burner/AudioCdBurner.h"
#include "TestEnv.h"
#include "support/Worker.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {
// A WAV file of frames stereo 16-bit frames; each sample a function of its position.
QByteArray wavBytes(int frames, int rate = 44100, int channels = 2, int bits = 16, int seed = 1)
{
    // Each 16-bit sample is (i·37 + seed·1009) mod 65536 − 32768, stored low byte first. For
    // example, i = 0 with seed = 1 gives 1009 − 32768 = −31759. Different seeds give tracks with
    // different content, so a track written to the wrong place shows up.
    QByteArray pcm;
    for (int i = 0; i < frames * channels; ++i) {
        const qint16 v = qint16((i * 37 + seed * 1009) % 65536 - 32768);
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    QByteArray out("RIFF");
    auto u32 = [&out](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    auto u16 = [&out](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    // The RIFF size counts everything after this field: WAVE (4), fmt tag and size (8), fmt body
    // (16), LIST tag and size (8), its 10 bytes, data tag and size (8), then the PCM. For 1000
    // stereo frames that is 4 + 8 + 16 + 8 + 10 + 8 + 4000 = 4054.
    u32(quint32(4 + 8 + 16 + 8 + 10 + 8 + pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    // Byte rate and block align follow from the arguments. At 44100 Hz, stereo, 16-bit, that gives
    // 176400 bytes a second and 4 bytes a frame.
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    // A chunk the reader must step over, as writers add them.
    out.append("LIST");
    u32(10);
    out.append("INFOabcdef", 10);
    out.append("data");
    u32(quint32(pcm.size()));
    out.append(pcm);
    return out;
}

// Skips the data tag and its 4-byte size to return only the PCM, which is what the image must
// hold.
QByteArray pcmOf(const QByteArray &wav) { return wav.mid(wav.indexOf("data") + 8); }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What one burn reported: the signals in the order they came, and the code and text of a BurnError
// if one came.
struct Burn {
    QStringList events;
    int errorCode = 0;
    QString errorText;
};

Burn burn(AudioCdBurner &burner, int speed, int drive)
{
    Burn b;
    QObject::connect(&burner, &AudioCdBurner::CachingTrack, [&] { b.events << "caching"; });
    QObject::connect(&burner, &AudioCdBurner::WritingTrack, [&] { b.events << "writing"; });
    QObject::connect(&burner, &AudioCdBurner::ClosingTrack, [&] { b.events << "closing track"; });
    QObject::connect(&burner, &AudioCdBurner::ClosingSession, [&] { b.events << "closing session"; });
    QObject::connect(&burner, &AudioCdBurner::BurnDone, [&] { b.events << "done"; });
    QObject::connect(&burner, &AudioCdBurner::BurnError, [&](int code, const QString &text) {
        b.events << "error";
        b.errorCode = code;
        b.errorText = text;
    });
    // The signals are gathered through the event loop while qWaitFor spins it, for up to 60 s.
    burner.BurnTracks(speed, drive);
    // A burn that never ends shows as events without "done" or "error" at the end.
    (void)QTest::qWaitFor([&b] { return b.events.contains("done") || b.events.contains("error"); }, 60000);
    return b;
}

// A drive list holding only the disc image drive writing into folder, so AudioCdBurner runs
// without hardware.
std::vector<std::unique_ptr<BurnerDrive>> imageDrive(const QString &folder)
{
    std::vector<std::unique_ptr<BurnerDrive>> drives;
    drives.push_back(std::make_unique<DiscImageDrive>(folder));
    return drives;
}
}

class tst_discimage : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void tracksAreTakenOrRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("dataBytes");
        // 1000 stereo 16-bit frames make 4000 bytes of PCM, the dataBytes AddTrack must record.
        // Every other row must be refused with a reason in why.
        QTest::newRow("44.1 kHz 16-bit stereo") << wavBytes(1000) << qint64(4000);
        QTest::newRow("48 kHz") << wavBytes(1000, 48000) << qint64(-1);
        QTest::newRow("mono") << wavBytes(1000, 44100, 1) << qint64(-1);
        QTest::newRow("8-bit") << wavBytes(1000, 44100, 2, 8) << qint64(-1);
        QTest::newRow("not a WAV") << QByteArray("ID3 some mp3 bytes") << qint64(-1);
        // The first 40 bytes stop inside the fmt chunk, before any data chunk.
        QTest::newRow("cut off before the data") << wavBytes(1000).left(40) << qint64(-1);
    }
    void tracksAreTakenOrRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, dataBytes);
        const QString path = env.path("t.wav");
        QVERIFY(writeFile(path, bytes));
        AudioCdBurner burner(imageDrive(env.path("img")));
        QString why;
        // An accepted track adds one entry with its PCM size. A refused one adds none and sets
        // why.
        QCOMPARE(burner.AddTrack(path, &why), dataBytes >= 0);
        QCOMPARE(burner.TrackCount(), dataBytes >= 0 ? 1 : 0);
        if (dataBytes >= 0)
            QCOMPARE(burner.tracks().first().dataBytes, dataBytes);
        else
            QVERIFY(!why.isEmpty());
    }

    // Every track of the image is whole sectors of its PCM and silence; a track shorter than
    // the 4 s a disc takes is made up to them with silence, and a warning says so.
    void imageHoldsTheSessionByteForByte()
    {
        // Four seconds (whole sectors), a size that needs padding, and ten sectors.
        const int frames[] = {4 * 44100, 4 * 44100 + 588 * 3 + 17, 588 * 10};
        // The trailing slash matters because the image file names are appended to this string
        // directly.
        const QString folder = env.path("three/");
        AudioCdBurner burner(imageDrive(folder));
        QVector<QByteArray> pcm;
        QStringList warnings;
        for (int i = 0; i < 3; ++i) {
            const QByteArray wav = wavBytes(frames[i], 44100, 2, 16, i + 1);
            pcm << pcmOf(wav);
            QVERIFY(writeFile(env.path(QStringLiteral("t%1.wav").arg(i)), wav));
            QString warning;
            QVERIFY(burner.AddTrack(env.path(QStringLiteral("t%1.wav").arg(i)), nullptr, &warning));
            warnings << warning;
        }
        // Only the third track is short enough to draw a warning: ten sectors of 588 frames, 5880
        // frames or 0.13 s.
        QCOMPARE(warnings, (QStringList{QString(), QString(),
                                        "the track lasts 0.13 s; silence makes it up to 4 s, the shortest a CD track may be"}));
        QCOMPARE(burner.DriveCount(), 1);
        QCOMPARE(burner.DriveName(1), QStringLiteral("Disc image (CUE/BIN)"));
        QCOMPARE(burner.DiscCapacity(1), qint64(737280000));
        QCOMPARE(burner.DiscState(1), QString());

        const Burn b = burn(burner, AudioCdBurner::HighestSpeed, 1);
        // Each track goes through caching, writing and closing track in turn. Closing session and
        // done come once, at the end.
        QCOMPARE(b.events, (QStringList{"caching", "writing", "closing track", "caching", "writing", "closing track",
                                        "caching", "writing", "closing track", "closing session", "done"}));

        const QByteArray bin = readFile(folder + "audiocd.bin");
        // A sector holds 2352 bytes, which is 588 stereo 16-bit frames. Track 1 is 705600 bytes,
        // exactly 300 sectors. Track 2 is 712724 bytes, 303 whole sectors plus a partly filled
        // one, so 304. Track 3 is made up to 4 s, so 300.
        const qint64 sectors[] = {(4 * 44100 * 4 + 2351) / 2352, (4 * 44100 + 588 * 3 + 17) * 4 / 2352 + 1, 4 * 75};
        QCOMPARE(sectors[0], qint64(4 * CdSectorsPerSecond)); // four seconds fill whole sectors
        // Tracks 2 and 3 are each preceded by 150 zero sectors, so the BIN holds (300 + 304 + 300
        // + 2 · 150) · 2352 bytes.
        QCOMPARE(bin.size(), (sectors[0] + sectors[1] + sectors[2] + 2 * 150) * 2352);
        qint64 at = 0;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                // The 150-sector gap of zeros comes before every track but the first.
                QCOMPARE(bin.mid(at, 150 * 2352), QByteArray(150 * 2352, '\0'));
                at += 150 * 2352;
            }
            QCOMPARE(bin.mid(at, pcm[i].size()), pcm[i]);
            const qint64 pad = sectors[i] * 2352 - pcm[i].size();
            // The rest of the last sector, and the silence that makes a short track up to 4 s, are
            // zeros.
            QCOMPARE(bin.mid(at + pcm[i].size(), pad), QByteArray(pad, '\0'));
            at += sectors[i] * 2352;
        }
        // Cue times are minutes:seconds:sectors at 75 sectors a second. Track 2's INDEX 00 is at
        // sector 300 (00:04:00) and its INDEX 01 at 450 (00:06:00), after the gap. Track 3's INDEX
        // 00 is at 450 + 304 = 754 (00:10:04) and its INDEX 01 at 904 (00:12:04).
        QCOMPARE(QString::fromUtf8(readFile(folder + "audiocd.cue")),
                 QStringLiteral("FILE \"audiocd.bin\" BINARY\r\n"
                                "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
                                "  TRACK 03 AUDIO\r\n    INDEX 00 00:10:04\r\n    INDEX 01 00:12:04\r\n"));

        // A second image never replaces the first.
        QCOMPARE(burn(burner, AudioCdBurner::HighestSpeed, 1).events.last(), QStringLiteral("done"));
        // The second image is named audiocd-2 and has the same bytes as the first.
        QVERIFY(QFile::exists(folder + "audiocd-2.bin"));
        QCOMPARE(readFile(folder + "audiocd-2.bin"), bin);
    }

    void refusalsComeAsBurnErrorsAndLeaveNoImage_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // 81 minutes of audio is more than the disc holds, so the burn is refused and no image
        // file is left.
        QTest::newRow("longer than the disc") << 81 << false << int(AudioCdBurner::DoesNotFit)
                                              << "The tracks need 81 min 2 s but the disc holds 80 min 0 s.";
        QTest::newRow("folder cannot be written") << 1 << true << int(AudioCdBurner::NotWritable)
                                                  << "The folder %1 cannot be written.";
    }
    void refusalsComeAsBurnErrorsAndLeaveNoImage()
    {
        QFETCH(int, minutes);
        QFETCH(bool, folderIsAFile);
        QFETCH(int, code);
        QFETCH(QString, text);
        const QString folder = env.path(QStringLiteral("refused%1/").arg(minutes));
        // A plain file at the folder's path, minus its trailing slash, keeps the folder from being
        // created or written.
        if (folderIsAFile)
            QVERIFY(writeFile(folder.chopped(1), "a file where the folder should be"));
        else
            QVERIFY(QDir().mkpath(folder));
        // A long track costs no disk: its header claims the length, the file holds it sparse.
        const QString wav = env.path(QStringLiteral("long%1.wav").arg(minutes));
        {
            QByteArray bytes = wavBytes(0);
            // 81 minutes claim 81 · 60 · 44100 · 4 = 857304000 bytes, which still fits in 32 bits.
            // The value replaces the data chunk's size, the last 4 bytes of an empty WAV.
            const quint32 data = quint32(minutes) * 60 * 44100 * 4;
            qToLittleEndian(data, bytes.data() + bytes.size() - 4);
            QFile f(wav);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            // Growing the file to the claimed length lets AddTrack accept the track while the disk
            // holds almost nothing.
            QVERIFY(f.resize(bytes.size() + data));
        }
        AudioCdBurner burner(imageDrive(folder));
        QVERIFY(burner.AddTrack(wav));
        const Burn b = burn(burner, AudioCdBurner::HighestSpeed, 1);
        // A refused burn emits only BurnError, with none of the progress signals.
        QCOMPARE(b.events, QStringList{"error"});
        QCOMPARE(b.errorCode, code);
        // For the unwritable folder, the expected text gets the folder path filled in.
        QCOMPARE(b.errorText, text.contains("%1") ? text.arg(folder) : text);
        QVERIFY(!QFile::exists(folder + "audiocd.bin"));
        // Neither the image nor a .part file of it may be left behind.
        QVERIFY(!QFile::exists(folder + "audiocd.bin.part"));
    }

    void aFailedWriteLeavesNoImageUnderItsName()
    {
        // The track shrinks between AddTrack and the write: the image cannot be whole.
        const QString folder = env.path("failed/");
        const QString wav = env.path("shrinks.wav");
        QVERIFY(writeFile(wav, wavBytes(44100)));
        AudioCdBurner burner(imageDrive(folder));
        QVERIFY(burner.AddTrack(wav));
        // Cutting the WAV to 100 bytes after AddTrack accepted one second of PCM makes the write
        // run out of data.
        QVERIFY(QFile(wav).resize(100));
        const Burn b = burn(burner, AudioCdBurner::HighestSpeed, 1);
        QCOMPARE(b.events.last(), QStringLiteral("error"));
        QCOMPARE(b.errorText, wav + QStringLiteral(": the file ended early"));
        // The folder ends up with no files at all, whole or partial.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void aChosenSpeedPacesTheWrite()
    {
        // 1764 KB/s: one second of audio (176400 bytes) takes about a tenth of a second.
        const QString wav = env.path("paced.wav");
        // Three seconds are 529200 bytes. At 1764000 bytes a second that takes about 0.3 s, so at
        // least 250 ms must pass.
        QVERIFY(writeFile(wav, wavBytes(44100 * 3)));
        AudioCdBurner burner(imageDrive(env.path("paced/")));
        QVERIFY(burner.AddTrack(wav));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(burn(burner, 1764, 1).events.last(), QStringLiteral("done"));
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    }

    void libburnScanEndsEvenWithoutDrives()
    {
        // CI has no optical drive: finding none is fine, hanging or crashing is not.
        LibburnScan scan;
        QString failure;
        Worker scanner(nullptr);
        // The scan runs on a Worker thread. Its failure handler stores any message, which must
        // stay null.
        scanner.start([&scan](std::stop_token) { scan = ScanLibburnDrives(60000); },
                      [&failure](const QString &what) { failure = what; });
        scanner.waitProcessingEvents();
        QVERIFY2(failure.isNull(), qPrintable(failure));
        // Finding no drive is allowed, but only with a stated reason.
        if (scan.drives.empty())
            QVERIFY(!scan.whyNone.isEmpty());
        for (const auto &drive : scan.drives)
            QVERIFY(!drive->name().isEmpty());
        // The component lists the image drive after whatever was found.
        scan.drives.clear();
        // The drives the scan found were destroyed just before this, so ForThisMachine builds its
        // own list.
        auto burner = AudioCdBurner::ForThisMachine(env.path("machine/"));
        QCOMPARE(burner->DriveName(burner->DriveCount()), DiscImageDrive::driveName());
        // A missing-drive reason is given exactly when the image drive is the only one listed.
        QCOMPARE(burner->MissingDriveReason().isEmpty(), burner->DriveCount() > 1);
    }
};

QTEST_GUILESS_MAIN(tst_discimage)
#include "tst_discimage.moc"
