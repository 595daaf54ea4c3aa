// Real conversions of a small clip into every destination format and with every codec
// entry, read back with libavformat.
#include "EngineTestSupport.h"
#include "platform/engine/EnginePresets.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace enginetest;

// Each test writes into its own subfolder of m_dir, so the leftover-file checks see only that
// run's files, and every conversion reads the one short clip that initTestCase made.
class tst_engine_formats : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the H.264/AAC clip from initTestCase; convert always reads it, while
    // sameAudioKeepsRate uses sources of its own.
    QString m_source;

    // Converts the clip; returns the probed output and checks nothing was left behind.
    Probed convert(const QString &name, int format, int video, int audio,
                   const std::function<void(const VideoEngine &, RunSettings &)> &tune = {}, RunResult *result = nullptr)
    {
        // The name picks the folder, so callers must give each conversion a different name, or a
        // leftover from an earlier case would fail the strayFiles check.
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        const QString destination = folder + QStringLiteral("/out.") + EnginePresets::ConvertToExtension(format);
        FFmpegVideoEngine engine;
        RunSettings settings;
        // Every failure path returns a default-constructed Probed; callers check p.ok and never
        // read the other fields after a failure.
        if (!prepare(engine, settings, m_source, destination, format, video, audio))
            return {};
        // tune runs after prepare and before the run, so the choices and numbers it sets override
        // the ones prepare made.
        if (tune)
            tune(engine, settings);
        // The result is copied out before any checks, so a caller that asked for it sees the
        // events and error text even when the checks below reject the run.
        const RunResult r = runEngine(engine, settings);
        if (result)
            *result = r;
        // A run counts only if it finished and its last event is "done"; refused runs are expected
        // to send "error" first and still end with "done".
        if (!r.finished || r.events.last() != QLatin1String("done"))
            return {};
        // A nonzero error code counts as a refusal only when the engine reports no written file
        // and the folder is empty; then the marker with format "refused" is returned, which
        // everyCodecEntry compares against.
        if (r.errorCode) {
            // A refused run leaves nothing and says so.
            if (!engine.writtenFile().isEmpty() || !strayFiles(folder, {}).isEmpty())
                return {};
            Probed refused;
            refused.format = QStringLiteral("refused");
            return refused;
        }
        // On success the engine must report exactly this destination, and the folder may hold
        // nothing but out.<extension>.
        if (engine.writtenFile() != destination || !strayFiles(folder, {QStringLiteral("out.") + EnginePresets::ConvertToExtension(format)}).isEmpty())
            return {};
        return probeFile(destination);
    }

private slots:
    // Makes the source clip once from avSource with H.264 video and AAC audio; every later
    // conversion depends on this step succeeding.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_source = m_dir.filePath("clip.mp4");
        QVERIFY(makeClip(m_source, avSource + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
    }

    // Expected container, codec names and picture width for each format number; an empty video
    // name with width 0 marks a format written with sound only.
    void everyFormatWithDefaults_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<int>("width");
        // libavformat reports one demuxer for the whole QuickTime family under this combined name,
        // so MOV, MP4, 3GP and 3GP2 all expect it.
        const QString mov = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
        QTest::newRow("AVI") << 1 << "avi" << "mpeg4" << "mp3" << 160;
        QTest::newRow("MPEG") << 2 << "mpeg" << "mpeg2video" << "mp2" << 160;
        QTest::newRow("WMV") << 3 << "asf" << "wmv2" << "wmav2" << 160;
        QTest::newRow("MOV") << 4 << mov << "h264" << "aac" << 160;
        QTest::newRow("FLV") << 5 << "flv" << "flv1" << "mp3" << 160;
        QTest::newRow("SWF") << 6 << "swf" << "flv1" << "mp3" << 160;
        QTest::newRow("MP4") << 7 << mov << "h264" << "aac" << 160;
        QTest::newRow("ASF") << 8 << "asf" << "wmv2" << "wmav2" << 160;
        QTest::newRow("3GP") << 9 << mov << "h263" << "aac" << 176;
        QTest::newRow("3GP2") << 10 << mov << "mpeg4" << "aac" << 176;
        QTest::newRow("OGM") << 11 << "ogg" << "theora" << "vorbis" << 160;
        QTest::newRow("MP3") << 12 << "mp3" << "" << "mp3" << 0;
        QTest::newRow("WAV") << 13 << "wav" << "" << "pcm_s16le" << 0;
        QTest::newRow("OGG") << 14 << "ogg" << "" << "vorbis" << 0;
        QTest::newRow("AAC") << 15 << "aac" << "" << "aac" << 0;
        QTest::newRow("AC3") << 16 << "ac3" << "" << "ac3" << 0;
        QTest::newRow("MP2") << 17 << "mp3" << "" << "mp2" << 0; // libavformat reads MPEG audio as "mp3"
        QTest::newRow("WMA") << 18 << "asf" << "" << "wmav2" << 0;
        QTest::newRow("MKV") << 19 << "matroska,webm" << "h264" << "opus" << 160;
        QTest::newRow("WEBM") << 20 << "matroska,webm" << "vp9" << "opus" << 160;
        QTest::newRow("FLAC") << 21 << "flac" << "" << "flac" << 0;
        QTest::newRow("OPUS") << 22 << "ogg" << "" << "opus" << 0;
    }

    // A sweep over every format number with entry 1 for both video and audio, the entry this test
    // treats as each format's default.
    void everyFormatWithDefaults()
    {
        QFETCH(int, format);
        QFETCH(QString, container);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(int, width);
        // The folder name carries the format number, e.g. "format7" for MP4, so each row writes
        // into a folder of its own.
        const Probed p = convert(QStringLiteral("format%1").arg(format), format, 1, 1);
        QVERIFY(p.ok);
        QCOMPARE(p.format, container);
        QCOMPARE(p.video, video);
        QCOMPARE(p.audio, audio);
        QCOMPARE(p.width, width);
        if (format != 6) // SWF stores no duration
            QVERIFY2(std::abs(p.duration - 2.0) < 0.25, qPrintable(QString::number(p.duration)));
    }

    // The QuickTime family's files hold their index ahead of the pictures and sound, so a
    // player can start before the whole file is there.
    void indexComesFirst_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("MOV") << 4;
        QTest::newRow("MP4") << 7;
        QTest::newRow("3GP") << 9;
        QTest::newRow("3GP2") << 10;
    }
    // Reads the written file as raw bytes, so the check does not depend on how libavformat itself
    // orders or reports boxes.
    void indexComesFirst()
    {
        QFETCH(int, format);
        QVERIFY(convert(QStringLiteral("index%1").arg(format), format, 1, 1).ok);
        QFile file(m_dir.filePath(QStringLiteral("index%1/out.").arg(format) + EnginePresets::ConvertToExtension(format)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The top-level boxes in file order: 32-bit size, then the four-letter type.
        QStringList boxes;
        // The walk stops once fewer than 8 bytes remain, the smallest header with a 32-bit size
        // and a type.
        for (qint64 at = 0; at + 8 <= file.size();) {
            QVERIFY(file.seek(at));
            const QByteArray head = file.read(8);
            // Box sizes include their own header, so adding the size to the start gives the next
            // box; e.g. a 32-byte box at 0 puts the next header at 32.
            quint64 size = qFromBigEndian<quint32>(head.constData());
            // A size of 1 means a 64-bit size follows the type, as large media boxes need; it
            // still counts from the box start, so the step below stays right.
            if (size == 1) {
                const QByteArray large = file.read(8);
                size = qFromBigEndian<quint64>(large.constData());
            }
            boxes << QString::fromLatin1(head.mid(4, 4));
            // A size below 8, such as 0 for "runs to end of file", would stall or step backwards,
            // so it fails and shows the boxes read so far.
            QVERIFY2(size >= 8, qPrintable(boxes.join(' ')));
            at += qint64(size);
        }
        // Both boxes must exist, and the index must come before the media data.
        QVERIFY2(boxes.contains("moov") && boxes.contains("mdat") && boxes.indexOf("moov") < boxes.indexOf("mdat"),
                 qPrintable(boxes.join(' ')));
    }

    // When the video column says "refused", the audio column holds text the error message must
    // contain instead of an expected codec name.
    void everyCodecEntry_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("audioCodec");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("DivX in AVI") << 1 << 4 << 1 << "mpeg4" << "mp3";
        QTest::newRow("XviD in AVI") << 1 << 5 << 1 << "mpeg4" << "mp3";
        QTest::newRow("MPEG-1 in MPEG") << 2 << 6 << 1 << "mpeg1video" << "mp2";
        QTest::newRow("MPEG-2 in MPEG") << 2 << 7 << 1 << "mpeg2video" << "mp2";
        QTest::newRow("H.263 in 3GP") << 9 << 8 << 1 << "h263" << "aac";
        QTest::newRow("H.263+ in AVI") << 1 << 9 << 1 << "h263" << "mp3";
        QTest::newRow("Sorenson in MOV") << 4 << 10 << 1 << "svq1" << "aac";
        QTest::newRow("Flash Video in FLV") << 5 << 11 << 1 << "flv1" << "mp3";
        QTest::newRow("MPEG-4 SP in MP4") << 7 << 12 << 1 << "mpeg4" << "aac";
        QTest::newRow("Theora in OGM") << 11 << 13 << 1 << "theora" << "vorbis";
        QTest::newRow("MS MPEG-4 v1 in AVI") << 1 << 14 << 1 << "msmpeg4v2" << "mp3";
        QTest::newRow("MS MPEG-4 v2 in AVI") << 1 << 15 << 1 << "msmpeg4v2" << "mp3";
        QTest::newRow("WMV1 in WMV") << 3 << 16 << 1 << "wmv1" << "wmav2";
        QTest::newRow("WMV2 in ASF") << 8 << 17 << 1 << "wmv2" << "wmav2";
        QTest::newRow("Snow in AVI") << 1 << 18 << 1 << "snow" << "mp3";
        QTest::newRow("A-law in WAV") << 13 << 2 << 4 << "" << "pcm_alaw";
        QTest::newRow("mu-law in WAV") << 13 << 2 << 5 << "" << "pcm_mulaw";
        QTest::newRow("AC3 in AVI") << 1 << 1 << 6 << "mpeg4" << "ac3";
        QTest::newRow("MP2 in MPEG") << 2 << 1 << 7 << "mpeg2video" << "mp2";
        QTest::newRow("MP3 in MP4") << 7 << 1 << 8 << "h264" << "mp3";
        QTest::newRow("AAC in MOV") << 4 << 1 << 9 << "h264" << "aac";
        QTest::newRow("WMA1 in WMA") << 18 << 1 << 10 << "" << "wmav1";
        QTest::newRow("WMA2 in ASF") << 8 << 1 << 11 << "wmv2" << "wmav2";
        QTest::newRow("Vorbis in OGG") << 14 << 1 << 12 << "" << "vorbis";
        QTest::newRow("s8 in MOV") << 4 << 1 << 13 << "h264" << "pcm_s8";
        QTest::newRow("s16be in MOV") << 4 << 1 << 14 << "h264" << "pcm_s16be";
        QTest::newRow("s16le in WAV") << 13 << 1 << 15 << "" << "pcm_s16le";
        QTest::newRow("u8 in WAV") << 13 << 1 << 16 << "" << "pcm_u8";
        QTest::newRow("H.265 in MKV") << 19 << 19 << 1 << "hevc" << "opus";
        QTest::newRow("H.265 in MP4") << 7 << 19 << 1 << "hevc" << "aac";
        QTest::newRow("VP9 in WebM") << 20 << 20 << 1 << "vp9" << "opus";
        QTest::newRow("AV1 in WebM") << 20 << 21 << 1 << "av1" << "opus";
        QTest::newRow("AV1 in MKV") << 19 << 21 << 1 << "av1" << "opus";
        QTest::newRow("H.264 in MKV") << 19 << 22 << 1 << "h264" << "opus";
        QTest::newRow("H.264 in AVI") << 1 << 22 << 1 << "h264" << "mp3";
        QTest::newRow("Opus in MKV") << 19 << 1 << 19 << "h264" << "opus";
        QTest::newRow("Vorbis in WebM") << 20 << 1 << 12 << "vp9" << "vorbis";
        QTest::newRow("FLAC in MKV") << 19 << 1 << 20 << "h264" << "flac";
        QTest::newRow("H.264 Main in MP4") << 7 << 23 << 1 << "h264" << "aac";
        QTest::newRow("FFV1 in MKV") << 19 << 24 << 1 << "ffv1" << "opus";
        QTest::newRow("MP3 VBR in MP3") << 12 << 2 << 21 << "" << "mp3";
        // Entry 2 gives no stream of that kind, so an empty expected name means the probe finds no
        // such stream.
        QTest::newRow("video Empty") << 1 << 2 << 1 << "" << "mp3";
        QTest::newRow("audio Empty") << 1 << 1 << 2 << "mpeg4" << "";
        // No destination format stores unsigned 16-bit PCM: the run is refused with a reason.
        QTest::newRow("u16be refused") << 4 << 1 << 17 << "refused" << "pcm_u16be";
        QTest::newRow("u16le refused") << 13 << 1 << 18 << "refused" << "pcm_u16le";
        QTest::newRow("MP3 in WebM refused") << 20 << 1 << 8 << "refused" << "libmp3lame";
        // Raw stream files name no codec: readers take what is in them for their own codec.
        QTest::newRow("PCM into AC3 refused") << 16 << 2 << 15 << "refused" << "raw ac3 file holds ac3 only";
        QTest::newRow("PCM into MP2 refused") << 17 << 2 << 15 << "refused" << "raw mp2 file holds mp2 only";
        QTest::newRow("MP3 into AC3 refused") << 16 << 2 << 8 << "refused" << "libmp3lame";
        QTest::newRow("AC3 into MP2 refused") << 17 << 2 << 6 << "refused" << "ac3";
        QTest::newRow("s16be into FLV refused") << 5 << 1 << 14 << "refused" << "little endian";
        // The source's AAC cannot go into raw AC3 or MP2 files: their own codec is used.
        QTest::newRow("same audio into AC3") << 16 << 2 << 3 << "" << "ac3";
        QTest::newRow("same audio into MP2") << 17 << 2 << 3 << "" << "mp2";
        QTest::newRow("same audio into WMV") << 3 << 1 << 3 << "wmv2" << "aac";
        QTest::newRow("same audio into ASF") << 8 << 1 << 3 << "wmv2" << "aac";
    }

    void everyCodecEntry()
    {
        QFETCH(int, format);
        QFETCH(int, videoCodec);
        QFETCH(int, audioCodec);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        RunResult r;
        // Spaces are removed from the tag for the folder name, and the run result is asked for so
        // that refused rows can check its events and text.
        const Probed p = convert(QString::fromLatin1(QTest::currentDataTag()).remove(' '), format, videoCodec, audioCodec, {}, &r);
        if (video == QLatin1String("refused")) {
            QCOMPARE(p.format, QStringLiteral("refused"));
            // A refused run must send exactly one "error" and then "done", with no progress or
            // written file between them.
            QCOMPARE(r.events, QStringList({"error", "done"}));
            QVERIFY2(r.errorText.contains(audio), qPrintable(r.errorText));
            return;
        }
        QVERIFY(p.ok);
        QCOMPARE(p.video, video);
        QCOMPARE(p.audio, audio);
        QVERIFY2(std::abs(p.duration - 2.0) < 0.25, qPrintable(QString::number(p.duration)));
    }

    // Values a codec or container cannot take are moved to the nearest legal one.
    void constraintsAdjusted_data()
    {
        // Choice indexes for resolution, frame rate and sample rate, plus a channel count, go in;
        // the probed width, height, rate, sample rate and channels that must come out follow.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("videoCodec");
        QTest::addColumn<int>("audioCodec");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("fpsPreset");
        QTest::addColumn<int>("samplePreset");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("outChannels");
        QTest::newRow("H.263 size") << 1 << 8 << 1 << 10 << 1 << 1 << 0 << 352 << 288 << 25.0 << 44100 << 2;
        QTest::newRow("preset size") << 1 << 4 << 1 << 6 << 1 << 1 << 0 << 240 << 104 << 25.0 << 44100 << 2;
        QTest::newRow("letterbox") << 7 << 1 << 1 << 5 << 1 << 1 << 0 << 176 << 144 << 25.0 << 44100 << 2;
        // MPEG-1 takes only fixed frame rates, so this row expects 24000/1001, about 23.976 frames
        // per second.
        QTest::newRow("MPEG-1 frame rate") << 2 << 6 << 1 << 1 << 3 << 1 << 0 << 160 << 120 << 24000.0 / 1001 << 44100 << 2;
        QTest::newRow("fps preset") << 7 << 1 << 1 << 1 << 7 << 1 << 0 << 160 << 120 << 25.0 << 44100 << 2;
        QTest::newRow("FLV sample rate") << 5 << 1 << 1 << 1 << 1 << 7 << 0 << 160 << 120 << 25.0 << 44100 << 2;
        QTest::newRow("AC3 sample rate") << 16 << 2 << 1 << 1 << 1 << 2 << 0 << 0 << 0 << 0.0 << 32000 << 2;
        // Sound-only rows expect width, height and frame rate of 0, since the probe finds no
        // picture.
        QTest::newRow("mono") << 12 << 2 << 1 << 1 << 1 << 4 << 1 << 0 << 0 << 0.0 << 22050 << 1;
    }

    void constraintsAdjusted()
    {
        QFETCH(int, format);
        QFETCH(int, videoCodec);
        QFETCH(int, audioCodec);
        QFETCH(int, resolution);
        QFETCH(int, fpsPreset);
        QFETCH(int, samplePreset);
        QFETCH(int, channels);
        // The choices go in through tune, after prepare, so they replace the defaults that prepare
        // picked.
        const Probed p = convert(QString::fromLatin1(QTest::currentDataTag()).remove(' '), format, videoCodec, audioCodec,
                                 [&](const VideoEngine &e, RunSettings &s) {
                                     choose(e, s, EngineChoice::VideoResolution, resolution);
                                     choose(e, s, EngineChoice::VideoFPSPreset, fpsPreset);
                                     choose(e, s, EngineChoice::AudioSamplePreset, samplePreset);
                                     // The channel count is set as a plain number, not a choice
                                     // index; 0 leaves it as prepare set it, and the rows then
                                     // expect two channels.
                                     s.numbers.AudioChannels = channels;
                                 });
        QVERIFY(p.ok);
        QTEST(p.width, "width");
        QTEST(p.height, "height");
        // The rate is compared within 0.01, since rates such as 24000/1001 do not compare equal as
        // doubles.
        QFETCH(double, fps);
        QVERIFY2(std::abs(p.fps - fps) < 0.01, qPrintable(QString::number(p.fps)));
        QTEST(p.sampleRate, "sampleRate");
        QTEST(p.channels, "outChannels");
    }

    // "Same Audio Codec" from sources whose AAC carries its setup in each frame (ADTS) or
    // in the file header: what is written reads back at the source's rate and channels.
    void sameAudioKeepsRate_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("format");
        QTest::newRow("ADTS into WMA") << "adts.aac" << 18;
        QTest::newRow("ADTS into ASF") << "adts.aac" << 8;
        QTest::newRow("ADTS into MP4") << "adts.aac" << 7;
        QTest::newRow("M4A into WMA") << "aac.m4a" << 18;
        QTest::newRow("ADTS 22 kHz into WMA") << "adts22.aac" << 18;
    }
    // The same-audio entry (3) carries the source's AAC unchanged into the destination, and the
    // probe must read back the source's sample rate and two channels.
    void sameAudioKeepsRate()
    {
        QFETCH(QString, source);
        QFETCH(int, format);
        const QString path = m_dir.filePath(source);
        // The rate comes from the file name: "adts22.aac" gives 22050, every other source 44100.
        const int rate = source.contains("22") ? 22050 : 44100;
        // A source is made only by the first row that needs it; FFmpeg writes ADTS for the .aac
        // extension and an MP4 header for .m4a.
        if (!QFileInfo::exists(path))
            QVERIFY(makeClip(path, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=%1").arg(rate), "-t", "2",
                                    "-ac", "2", "-c:a", "aac"}));
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).remove(' '));
        QDir().mkpath(folder);
        const QString destination = folder + "/out." + EnginePresets::ConvertToExtension(format);
        FFmpegVideoEngine engine;
        RunSettings settings;
        // Video entry 1 and audio entry 3, the same-audio entry, so only the source's audio
        // settings decide what is written.
        QVERIFY(prepare(engine, settings, path, destination, format, 1, 3));
        const RunResult r = runEngine(engine, settings);
        QVERIFY(r.finished);
        QVERIFY2(r.errorCode == 0, qPrintable(r.errorText));
        const Probed p = probeFile(destination);
        QVERIFY(p.ok);
        QCOMPARE(p.sampleRate, rate);
        QCOMPARE(p.channels, 2);
    }

    void audioBitrateSnapsToCodec()
    {
        // Format 12 (MP3) with video entry 2, so the file holds one audio stream and streams[0]
        // below is that stream.
        const Probed p = convert(QStringLiteral("mp3rate"), 12, 2, 1, [](const VideoEngine &e, RunSettings &s) {
            choose(e, s, EngineChoice::AudioRatePreset, 13); // 528 kb/s, above MP3's 320
        });
        QVERIFY(p.ok);
        AVFormatContext *ctx = nullptr;
        // The file is opened with libavformat directly, because the stream's bit rate is read from
        // codecpar.
        QVERIFY(avformat_open_input(&ctx, QFile::encodeName(m_dir.filePath("mp3rate/out.mp3")).constData(), nullptr, nullptr) == 0);
        avformat_find_stream_info(ctx, nullptr);
        const int64_t rate = ctx->streams[0]->codecpar->bit_rate;
        avformat_close_input(&ctx);
        // The 528 kb/s asked for must come out at 320000 bits per second, the highest rate MP3
        // takes.
        QCOMPARE(rate, int64_t(320000));
    }
};

// No GUI application is created, since these tests run conversions and read files only.
QTEST_GUILESS_MAIN(tst_engine_formats)
#include "tst_engine_formats.moc"
