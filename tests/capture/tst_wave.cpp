/*
 * Tests the wave device's recording and playback against a test-tone microphone. The areas covered
 * are the device list, every format offered by the recorder's choice lists, a header that stays
 * correct while recording, a device ending on its own, pause, input levels, playback progress, a
 * full disk and failure codes. Headers are read byte by byte through RawHeader, separately from
 * the program's own reader, and FFmpeg probing checks that the files decode.
 */
#include "CaptureTestSupport.h"
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "capture/CaptureFiles.h"
#include "platform/devices/FFmpegWaveDevice.h"
#include <QtTest>

namespace {
// The header fields as the bytes on disk hold them, read apart from the program's reader.
struct RawHeader {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, rate = 0, avg = 0, dataSize = 0;
    // extra is the size field of the fmt chunk's extension. The reader below assumes an 18-byte
    // fmt chunk with the data chunk right after it.
    quint16 tag = 0, channels = 0, align = 0, bits = 0, extra = 0;
};
RawHeader rawHeader(const QString &path)
{
    QFile file(path);
    RawHeader h;
    // A file that cannot be opened gives a zeroed header with empty ids, so every check on it
    // fails.
    if (!file.open(QIODevice::ReadOnly))
        return h;
    QDataStream in(&file);
    // RIFF fields are little-endian.
    in.setByteOrder(QDataStream::LittleEndian);
    auto id = [&in] {
        char c[4];
        in.readRawData(c, 4);
        return QByteArray(c, 4);
    };
    h.riff = id();
    in >> h.riffSize;
    h.wave = id();
    h.fmt = id();
    in >> h.fmtSize >> h.tag >> h.channels >> h.rate >> h.avg >> h.align >> h.bits >> h.extra;
    h.data = id();
    in >> h.dataSize;
    return h;
}

// Returns false only when RecordStart fails. Otherwise it records for ms milliseconds, keeping the
// event loop running, then stops.
bool recordFor(FFmpegWaveDevice &wave, const QString &path, const WaveFormat &format, int ms, int device = 0)
{
    if (wave.RecordStart(device, path, format) != 0)
        return false;
    QTest::qWait(ms);
    wave.RecordStop();
    return true;
}
}

class TestWave : public QObject {
    Q_OBJECT
    TestEnv env;

private slots:
    void virtualDevicesAreListedLast()
    {
        const QList<CaptureDevice> devices = soundDevices();
        QVERIFY(!devices.isEmpty());
        // Only the name of the last device is checked here.
        QCOMPARE(devices.last().name, QStringLiteral("Test tone"));
        FFmpegWaveDevice wave({testToneMicrophone()});
        // A single-device list gives a single entry, which starts with index 0.
        QCOMPARE(RecorderDeviceEntries(wave), QStringList{QStringLiteral("0 - Test tone - 2")});
    }

    void formatOfTheChoices_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QList<int>>("fields"); // channels, rate, avg, align, bits, extra
        // 2 channels × 44100 × 2 bytes gives 176400 bytes a second, with a block of 4.
        QTest::newRow("defaults") << "16" << "44100" << "Stereo" << QList<int>{2, 44100, 176400, 4, 16, 0};
        QTest::newRow("8-bit 22050 mono") << "8" << "22050" << "Mono" << QList<int>{1, 22050, 22050, 1, 8, 0};
        // Every other combination of the three lists.
        for (const QString &bits : BitsPerSampleChoices())
            for (const QString &rate : SamplesPerSecChoices())
                for (const QString &channels : ChannelChoices()) {
                    // Any channel choice other than "Stereo" counts as one channel. The two rows
                    // added above are skipped so that no data tag repeats.
                    const int b = bits.toInt(), r = rate.toInt(), c = channels == QLatin1String("Stereo") ? 2 : 1;
                    if ((b == 16 && r == 44100 && c == 2) || (b == 8 && r == 22050 && c == 1))
                        continue;
                    // For instance, 16-bit 22050 mono gives 22050 × 1 × 16 / 8 = 44100 bytes a
                    // second, with a block of 2.
                    QTest::addRow("%s-bit %s %s", qPrintable(bits), qPrintable(rate), qPrintable(channels))
                        << bits << rate << channels << QList<int>{c, r, r * c * b / 8, c * b / 8, b, 0};
                }
    }
    // Each format of the lists records a file whose header reads back as chosen, and
    // whose samples FFmpeg decodes at the same rate and width.
    void formatOfTheChoices()
    {
        QFETCH(QString, bits);
        QFETCH(QString, rate);
        QFETCH(QString, channels);
        QFETCH(QList<int>, fields);
        const WaveFormat f = RecorderWaveFormat(bits, rate, channels);
        QCOMPARE((QList<int>{f.channels, int(f.samplesPerSec), int(f.avgBytesPerSec), f.blockAlign, f.bitsPerSample,
                             f.extraSize}),
                 fields);
        // Tag 1 is plain PCM.
        QCOMPARE(f.formatTag, quint16(1));

        FFmpegWaveDevice wave({testToneMicrophone()});
        const QString path = env.path(QStringLiteral("format-%1-%2-%3.wav").arg(bits, rate, channels));
        QVERIFY(recordFor(wave, path, f, 700));
        const RawHeader h = rawHeader(path);
        // The four ids concatenated must read exactly "RIFFWAVEfmt data", the space included.
        QCOMPARE(h.riff + h.wave + h.fmt + h.data, QByteArray("RIFFWAVEfmt data"));
        QCOMPARE((QList<int>{h.channels, int(h.rate), int(h.avg), h.align, h.bits, h.extra}), fields);
        QCOMPARE(h.tag, quint16(1));
        const qint64 size = QFileInfo(path).size();
        QCOMPARE(qint64(h.dataSize), size - 46);
        // The RIFF size leaves out the 8 bytes of its own id and size field.
        QCOMPARE(qint64(h.riffSize), size - 8);
        // The data holds whole frames only.
        QCOMPARE(h.dataSize % h.align, 0u);
        const double seconds = double(h.dataSize) / h.avg;
        // A 700 ms recording is accepted between 0.4 and 0.9 s.
        QVERIFY2(seconds > 0.4 && seconds < 0.9, qPrintable(QString::number(seconds)));

        const enginetest::Probed p = enginetest::probeFile(path);
        QVERIFY(p.ok);
        // Wave data is unsigned at 8 bits and signed little-endian at 16 bits.
        QCOMPARE(p.audio, bits == QLatin1String("8") ? QStringLiteral("pcm_u8") : QStringLiteral("pcm_s16le"));
        QCOMPARE(p.sampleRate, fields[1]);
        QCOMPARE(p.channels, fields[0]);

        WaveFileInfo info;
        QVERIFY(wave.WaveFileInfo(path, info));
        QCOMPARE(info.format, f);
        // The file name carries no folder.
        QCOMPARE(info.fileName, QFileInfo(path).fileName());
        QCOMPARE(info.dataBytes, qint64(h.dataSize));
    }

    // A crash can come at any moment: while the recording runs, the header on disk
    // already describes every sample written so far.
    void headerIsCompleteWhileRecording()
    {
        FFmpegWaveDevice wave({testToneMicrophone()});
        const QString path = env.path(QStringLiteral("running.wav"));
        QVERIFY(wave.RecordStart(0, path, WaveFormat::pcm(16, 44100, 2)) == 0);
        QTest::qWait(600);
        QVERIFY(wave.IsRecording());
        // The header and the size are read before RecordStop, while data is still being written.
        const RawHeader h = rawHeader(path);
        const qint64 size = QFileInfo(path).size();
        wave.RecordStop();
        // 600 ms at 176400 bytes a second is about 105840 bytes. More than 44100 means at least a
        // quarter of a second is already described on disk.
        QVERIFY(h.dataSize > 44100);
        QCOMPARE(qint64(h.dataSize), size - 46);
        QCOMPARE(qint64(h.riffSize), size - 8);
    }

    // A device that goes away ends the recording by itself: DoneRecord comes and the
    // file holds what was recorded.
    void vanishingDeviceLeavesACompleteFile()
    {
        // The recorded length is checked against 0.5 s, to within 50 ms.
        FFmpegWaveDevice wave({testToneMicrophone(0.5)});
        // The spy exists before recording starts, so a quick DoneRecord is not missed.
        QSignalSpy done(&wave, &WaveDevice::DoneRecord);
        const QString path = env.path(QStringLiteral("vanished.wav"));
        // At 16-bit 22050 mono the rate is 44100 bytes a second, so 0.5 s is about 22050 bytes.
        QCOMPARE(wave.RecordStart(0, path, WaveFormat::pcm(16, 22050, 1)), 0);
        QVERIFY(done.wait(5000));
        QVERIFY(!wave.IsRecording());
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        const double seconds = double(info.dataBytes) / info.format.avgBytesPerSec;
        QVERIFY2(qAbs(seconds - 0.5) < 0.05, qPrintable(QString::number(seconds)));
        QCOMPARE(enginetest::probeFile(path).audio, QStringLiteral("pcm_s16le"));
    }

    void pauseShortensTheFileByThePausedTime()
    {
        FFmpegWaveDevice wave({testToneMicrophone()});
        const QString path = env.path(QStringLiteral("paused.wav"));
        QCOMPARE(wave.RecordStart(0, path, WaveFormat::pcm(16, 44100, 2)), 0);
        QTest::qWait(500);
        // Pausing comes after 0.5 s of recording and unpausing 1 s later. The second 0.5 s then
        // brings the file to about 1 s.
        wave.RecordPause();
        QVERIFY(wave.RecordPaused());
        QTest::qWait(1000);
        wave.RecordUnPause();
        QVERIFY(!wave.RecordPaused());
        QTest::qWait(500);
        wave.RecordStop();
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        const double seconds = double(info.dataBytes) / info.format.avgBytesPerSec;
        // 2 s went by, 1 s of it paused.
        QVERIFY2(seconds > 0.8 && seconds < 1.25, qPrintable(QString::number(seconds)));
    }

    void levelsFollowTheInput()
    {
        FFmpegWaveDevice wave({testToneMicrophone()});
        QSignalSpy levels(&wave, &WaveDevice::InputLevel);
        // Metering is switched on before recording starts, so levels come from the start.
        wave.MeterIn(true);
        QVERIFY(recordFor(wave, env.path(QStringLiteral("levels.wav")), WaveFormat::pcm(16, 44100, 2), 1200));
        QVERIFY(levels.count() > 5);
        // low starts at the top of the range and high at the bottom, so each goes the other way as
        // soon as one level arrives.
        int low = 120, high = 0;
        for (const auto &args : levels) {
            low = qMin(low, args.at(0).toInt());
            high = qMax(high, args.at(0).toInt());
        }
        QVERIFY(low >= 0 && high <= 120);
        // The tone swells and fades, so the level moves.
        QVERIFY2(high - low > 20, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));

        levels.clear();
        // With metering off, the second recording must emit no levels at all.
        wave.MeterIn(false);
        QVERIFY(recordFor(wave, env.path(QStringLiteral("quiet.wav")), WaveFormat::pcm(16, 44100, 2), 300));
        QCOMPARE(levels.count(), 0);
    }

    void playbackReachesTheEnd()
    {
        FFmpegWaveDevice wave({testToneMicrophone()});
        const QString path = env.path(QStringLiteral("play.wav"));
        // A 1.3 s file, so that pausing after 300 ms lands well within it.
        QVERIFY(recordFor(wave, path, WaveFormat::pcm(16, 44100, 2), 1300));
        QSignalSpy done(&wave, &WaveDevice::DonePlay);
        QCOMPARE(wave.PlayFile(path, 0), 0);
        QVERIFY(wave.IsPlaying());
        // A second PlayFile while playing is refused with Busy and leaves the first playback
        // running.
        QCOMPARE(wave.PlayFile(path, 0), int(WaveDevice::Busy));
        QTest::qWait(300);
        wave.PausePlaying();
        // 300 ms into about 1.3 s is roughly 23 percent, inside the 5 to 60 accepted.
        const int held = wave.PlayPercent();
        QVERIFY(held > 5 && held < 60);
        QTest::qWait(400);
        // The percent must not move while paused.
        QCOMPARE(wave.PlayPercent(), held);
        wave.ResumePlaying();
        QVERIFY(done.wait(5000));
        QCOMPARE(done.count(), 1);
        QVERIFY(!wave.IsPlaying());
        // A playback that ends on its own reports 100 percent, and a position equal to the file's
        // length.
        QCOMPARE(wave.PlayPercent(), 100);
        WaveFileInfo info;
        QVERIFY(readWaveFileInfo(path, info));
        QCOMPARE(wave.PlayPositionSeconds(), info.lengthSeconds);
        QVERIFY(info.lengthSeconds >= 1);

        // Stopped on purpose: no done event, and it can start again.
        done.clear();
        QCOMPARE(wave.PlayFile(path, 0), 0);
        QCOMPARE(wave.StopPlaying(), 0);
        QVERIFY(!wave.IsPlaying());
        // The wait gives any queued DonePlay time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(done.count(), 0);
    }

    void diskFillsUpWhileRecording_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("channels");
        QTest::newRow("defaults") << "16" << "44100" << "Stereo";
        QTest::newRow("8-bit 22050 mono") << "8" << "22050" << "Mono";
    }
    // The recording ends by itself when the disk is full; the file holds whole
    // samples and its header describes exactly those.
    void diskFillsUpWhileRecording()
    {
        QFETCH(QString, bits);
        QFETCH(QString, rate);
        QFETCH(QString, channels);
        const WaveFormat f = RecorderWaveFormat(bits, rate, channels);
        const QString path = env.path(QStringLiteral("full-%1.wav").arg(QTest::currentDataTag()));
        FFmpegWaveDevice wave({testToneMicrophone()});
        QSignalSpy done(&wave, &WaveDevice::DoneRecord);
        // At 176400 bytes a second, 20001 bytes is about 0.11 s, and at 22050 it is about 0.9 s.
        // An odd amount after the 46-byte header does not end on a whole 16-bit frame.
        const qint64 room = 20001; // less than a second of each format, and odd
        {
            // DiskFullAt exists only inside these braces, so the checks after them run without it.
            capturetest::DiskFullAt full(room);
            QCOMPARE(wave.RecordStart(0, path, f), int(WaveDevice::NoError));
            QVERIFY(done.wait(5000));
        }
        QVERIFY(!wave.IsRecording());
        wave.RecordStop();
        const RawHeader h = rawHeader(path);
        const qint64 size = QFileInfo(path).size();
        // The file must not pass the room allowed.
        QVERIFY(size <= room);
        QCOMPARE(qint64(h.dataSize), size - 46);
        QCOMPARE(qint64(h.riffSize), size - 8);
        // The data must still end on a whole frame even though the room does not.
        QCOMPARE(h.dataSize % f.blockAlign, 0u);
        QVERIFY(h.dataSize > 0);
        QVERIFY(enginetest::probeFile(path).ok);
    }

    void failuresReturnCodes_data()
    {
        QTest::addColumn<bool>("play");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("code");
        // Device 3 is out of range, since the list holds one device.
        QTest::newRow("record: no such device") << false << 3 << "x.wav" << int(WaveDevice::BadDevice);
        QTest::newRow("record: no device at all") << false << -1 << "x.wav" << int(WaveDevice::BadDevice);
        QTest::newRow("record: folder missing") << false << 0 << "missing/x.wav" << int(WaveDevice::CannotWriteFile);
        QTest::newRow("play: not a wave file") << true << 0 << "text.wav" << int(WaveDevice::NotAWaveFile);
        // A missing file gives the same code as one that is not a wave file.
        QTest::newRow("play: missing file") << true << 0 << "none.wav" << int(WaveDevice::NotAWaveFile);
        // With a bad device and a bad file together, BadDevice must be the code returned.
        QTest::newRow("play: no such device") << true << 5 << "text.wav" << int(WaveDevice::BadDevice);
    }
    void failuresReturnCodes()
    {
        QFETCH(bool, play);
        QFETCH(int, device);
        QFETCH(QString, file);
        QFETCH(int, code);
        // Every row gets a fresh 200-byte text.wav of 'x' characters, which is not a wave file.
        QFile text(env.path(QStringLiteral("text.wav")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(200, 'x'));
        text.close();
        FFmpegWaveDevice wave({testToneMicrophone()});
        const QString path = env.path(file);
        const int rc = play ? wave.PlayFile(path, device) : wave.RecordStart(device, path, WaveFormat::pcm(16, 44100, 2));
        QCOMPARE(rc, code);
        // A failed call leaves the device neither recording nor playing.
        QVERIFY(!wave.IsRecording() && !wave.IsPlaying());
        // Every code checked here has some text to explain it.
        QVERIFY(!WaveDevice::ErrorText(rc).isEmpty());
    }
};

// Nothing here shows widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestWave)
#include "tst_wave.moc"
