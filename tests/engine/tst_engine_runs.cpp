// Probing, presets, run data (range, size limit, tags), stream copy, abort, bad input and
// the order of the engine's events.
#include "EngineTestSupport.h"
#include "platform/engine/OutputCheck.h"
#include "platform/engine/EnginePresets.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

using namespace enginetest;

namespace {

// Returns true only when the file opens for writing and every byte of the text lands in it; strlen
// leaves out the terminating zero, so only the visible characters are written.
bool writeText(const QString &path, const char *text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(std::strlen(text));
}

// Counts the packets of the best video stream by reading the whole file; the result is -1 only
// when the file cannot be opened, and 0 when it has no video, since a negative stream index never
// matches a packet.
int videoPackets(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(ctx, nullptr);
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int count = 0;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        // The comparison adds 1 for a video packet and 0 for any other, so the count grows only
        // for the chosen stream.
        count += pkt->stream_index == video;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return count;
}

// Gives the raw extradata of the best video stream, which holds an H.264 encoder's parameter sets;
// streamCopy compares it between source and result to tell a copied stream from one encoded again.
// It is empty when the file cannot be opened or has no video.
QByteArray videoExtradata(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    avformat_find_stream_info(ctx, nullptr);
    QByteArray data;
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0)
        data = QByteArray(reinterpret_cast<const char *>(ctx->streams[video]->codecpar->extradata),
                          ctx->streams[video]->codecpar->extradata_size);
    avformat_close_input(&ctx);
    return data;
}

// The video of a file decoded to its end: every picture's time, whether all decoded, and
// where the audio ends.
struct DecodedTail {
    // Video packets read from the file; sizeLimitFlushesEncoders expects one decoded picture for
    // each.
    int packets = 0;
    QList<double> pictures; // seconds, in display order
    // Set when the file cannot be opened, no decoder can be set up, or the decoder refuses a
    // packet; reading stops at the first refusal.
    bool decodeFailed = false;
    // The latest end time, pts plus duration, over all audio packets in seconds; it stays 0 when
    // the file has no audio.
    double audioEnd = 0;
};

// Reads every packet once: video packets go to a decoder and each picture it gives back is timed,
// while audio packets only move the audio end forward. After the last packet the decoder is
// drained, so pictures it still holds are counted too.
DecodedTail decodeTail(const QString &path)
{
    DecodedTail t;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        t.decodeFailed = true;
        return t;
    }
    avformat_find_stream_info(ctx, nullptr);
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream *vs = video >= 0 ? ctx->streams[video] : nullptr;
    const AVCodec *codec = vs ? avcodec_find_decoder(vs->codecpar->codec_id) : nullptr;
    AVCodecContext *dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    // When there is no video stream, vs, codec and dec are all null and the || stops at !dec, so
    // vs is never dereferenced.
    t.decodeFailed = !dec || avcodec_parameters_to_context(dec, vs->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Takes every picture the decoder has ready, not only one, and turns its best effort timestamp
    // into seconds: with a time base of 1/12800, a timestamp of 512 gives 0.04 s.
    const auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            t.pictures << frame->best_effort_timestamp * av_q2d(vs->time_base);
            av_frame_unref(frame);
        }
    };
    while (!t.decodeFailed && av_read_frame(ctx, pkt) >= 0) {
        const AVStream *st = ctx->streams[pkt->stream_index];
        if (pkt->stream_index == video) {
            ++t.packets;
            t.decodeFailed = avcodec_send_packet(dec, pkt) < 0;
            receive();
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            // With a time base of 1/44100, a packet at pts 88200 with duration 1024 ends at about
            // 2.023 s; keeping the maximum gives the end of the last audio packet, whatever the
            // packet order.
            t.audioEnd = std::max(t.audioEnd, (pkt->pts + pkt->duration) * av_q2d(st->time_base));
        }
        av_packet_unref(pkt);
    }
    if (!t.decodeFailed) {
        // An empty packet puts the decoder into draining, so pictures held back for reordering
        // come out; without it the last pictures would be missing and would not match the packet
        // count.
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    // Sorted ascending so that neighbouring entries can be compared for the 0.04 s gap between
    // pictures.
    std::sort(t.pictures.begin(), t.pictures.end());
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return t;
}

// A DVD subtitle stream of two small pictures in Matroska, made with libavcodec: the ffmpeg
// program turns no text into pictures.
bool writeBitmapSubtitles(const QString &path)
{
    // If this libavcodec build has no DVD subtitle encoder, enc stays null, ok becomes false and
    // the function returns false without writing.
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext *enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFormatContext *out = nullptr;
    bool ok = enc != nullptr;
    if (ok) {
        // The encoder counts in microseconds (a time base of 1/1000000), matching the AV_TIME_BASE
        // units used for subtitle.pts below.
        enc->time_base = AV_TIME_BASE_Q;
        // The canvas is 160 by 120, the picture size of the test clips these subtitles are merged
        // with.
        enc->width = 160;
        enc->height = 120;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
             avformat_alloc_output_context2(&out, nullptr, "matroska", QFile::encodeName(path).constData()) >= 0;
    }
    AVStream *stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
    // The stream's parameters are copied from the opened encoder before the header is written,
    // since the Matroska header describes the stream from them.
    ok = stream && avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
         avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    // A 64 by 16 picture of palette indexes, each from 0 to 3, one byte per pixel.
    uint8_t pixels[64 * 16];
    for (int i = 0; i < int(sizeof pixels); ++i)
        pixels[i] = uint8_t((i / 4 + i / 64) % 4);
    // Four entries, one for each index a pixel can hold, matching nb_colors below.
    uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    // Two cues; a failure in the first leaves ok false and skips the second.
    for (int cue = 0; ok && cue < 2; ++cue) {
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        // The rectangle spans x 40 to 104 and y 90 to 106, inside the 160 by 120 canvas.
        rect.x = 40;
        rect.y = 90;
        rect.w = 64;
        rect.h = 16;
        rect.nb_colors = 4;
        rect.data[0] = pixels;
        rect.linesize[0] = 64;
        // For bitmap rectangles libavcodec takes the palette from the second data plane.
        rect.data[1] = reinterpret_cast<uint8_t *>(palette);
        AVSubtitleRect *rects[] = {&rect};
        AVSubtitle subtitle{};
        // Each cue shows for 1000 ms.
        subtitle.end_display_time = 1000;
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        // Cue 0 starts at 0.5 s (500000 µs) and cue 1 at 2.5 s (2500000 µs).
        subtitle.pts = int64_t((cue * 2 + 0.5) * AV_TIME_BASE);
        uint8_t buffer[65536];
        // The encoder writes into the stack buffer and returns the number of bytes, or a negative
        // error; 0 or less counts as failure below.
        const int size = avcodec_encode_subtitle(enc, buffer, sizeof buffer, &subtitle);
        AVPacket *packet = av_packet_alloc();
        ok = size > 0 && packet && av_new_packet(packet, size) >= 0;
        if (ok) {
            std::memcpy(packet->data, buffer, size_t(size));
            // The microsecond time is rescaled to the stream's time base: with Matroska's 1/1000,
            // 500000 µs becomes 500.
            packet->pts = packet->dts = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, stream->time_base);
            // The one second display time, given in milliseconds, is rescaled the same way.
            packet->duration = av_rescale_q(1000, {1, 1000}, stream->time_base);
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_free(&packet);
    }
    // The trailer is written only when every earlier step succeeded, so a failure anywhere makes
    // the function return false.
    ok = ok && av_write_trailer(out) >= 0;
    // out is null when the Matroska context could not be made, and pb is set only after avio_open,
    // so both are checked before closing.
    if (out && out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    avcodec_free_context(&enc);
    return ok;
}

// What a player is told of a file: each stream's kind, codec, language and default and
// forced marks, the count of cues that show something, and the chapters with their titles.
struct Layout {
    // streams holds one line per stream in stream order, and chapters one line per chapter.
    QStringList streams, chapters;
    QByteArray videoPackets; // a hash over every video packet's bytes and times
};

// Reads every packet to count the subtitle cues that show something and to hash the video, then
// describes each stream and chapter as text. withMarks adds the default and forced marks; a file
// that cannot be opened or probed gives an empty Layout.
Layout layoutOf(const QString &path, bool withMarks)
{
    Layout l;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0 || avformat_find_stream_info(ctx, nullptr) < 0)
        return l;
    // One counter per stream index; only subtitle streams' counters grow.
    QList<int> subtitlePackets(int(ctx->nb_streams), 0);
    QCryptographicHash video(QCryptographicHash::Sha1);
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        const AVStream *st = ctx->streams[pkt->stream_index];
        // MP4 fills the gaps between cues with empty ones.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && pkt->size > 2)
            ++subtitlePackets[pkt->stream_index];
        // Each video packet adds its bytes and its time in seconds with three decimals, so two
        // files with the same packets at the same times hash alike even in containers with
        // different time bases: pts 512 at 1/12800 and pts 40 at 1/1000 both give "0.040".
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video.addData(QByteArrayView(reinterpret_cast<const char *>(pkt->data), pkt->size));
            video.addData(QByteArray::number(av_q2d(st->time_base) * double(pkt->pts), 'f', 3));
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // The hex SHA-1 of all video packets; equal hashes show the video was copied byte for byte.
    l.videoPackets = video.result().toHex();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *st = ctx->streams[i];
        const AVDictionaryEntry *language = av_dict_get(st->metadata, "language", nullptr, 0);
        // Gives lines such as "audio aac eng"; a stream without a language tag shows "-".
        QString text = QStringLiteral("%1 %2 %3").arg(QLatin1String(av_get_media_type_string(st->codecpar->codec_type)),
                                                      QLatin1String(avcodec_get_name(st->codecpar->codec_id)),
                                                      language ? QString::fromUtf8(language->value) : QStringLiteral("-"));
        if (withMarks)
            text += QStringLiteral(" default=%1 forced=%2").arg(bool(st->disposition & AV_DISPOSITION_DEFAULT))
                        .arg(bool(st->disposition & AV_DISPOSITION_FORCED));
        // Only subtitle streams get a packet count, from the non-empty cues counted above.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            text += QStringLiteral(" packets=%1").arg(subtitlePackets[int(i)]);
        l.streams << text;
    }
    for (unsigned i = 0; i < ctx->nb_chapters; ++i) {
        const AVChapter *c = ctx->chapters[i];
        const AVDictionaryEntry *title = av_dict_get(c->metadata, "title", nullptr, 0);
        // Gives lines such as "0.00-1.00 One" from the chapter's start and end in seconds and its
        // title, or nothing after the times when it has no title.
        l.chapters << QStringLiteral("%1-%2 %3").arg(av_q2d(c->time_base) * double(c->start), 0, 'f', 2)
                          .arg(av_q2d(c->time_base) * double(c->end), 0, 'f', 2).arg(title ? QString::fromUtf8(title->value) : QString());
    }
    avformat_close_input(&ctx);
    return l;
}

// A run alone (its codecs on every core, decoding beside encoding) and a run held to one
// thread a codec, as items side by side are (all its work on one thread).
void addCodecThreadRows()
{
    // Adds the codecThreads column: the "two threads" row passes 0 and the "one thread" row passes
    // 1 to settings.run.CodecThreads in the tests that use it.
    QTest::addColumn<int>("codecThreads");
    QTest::newRow("two threads") << 0;
    QTest::newRow("one thread") << 1;
}

} // namespace

class tst_engine_runs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths of the source clips made once in initTestCase and read by the tests; tests that damage
    // a source work on a copy.
    QString m_av, m_long, m_audio, m_video, m_still, m_tone, m_slow, m_slowAv;

    // Each test writes into its own named folder under m_dir, so strayFiles sees only that test's
    // files.
    QString folder(const QString &name) { return folderIn(m_dir, name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // H.264 in 4:2:0, the layout the MP4 sources below share.
        const QStringList x264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        m_av = m_dir.filePath("clip.mp4");
        // probeInfo expects this clip to hold 160x120 H.264 at 25 fps with stereo 44.1 kHz AAC for
        // 2 s, and everyPictureKept and streamCopy expect its 50 video packets.
        QVERIFY(makeClip(m_av, avSource + x264 + QStringList{"-c:a", "aac"}));
        m_long = m_dir.filePath("long.mp4");
        // A group of 250 pictures is 10 s at 25 fps, longer than the 6 s clip, so only the first
        // picture is a key frame and range must cut between key frames.
        QVERIFY(makeClip(m_long, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                                  "-t", "6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "250", "-c:a", "aac"}));
        // Audio with a cover picture: the picture is not video.
        m_audio = m_dir.filePath("song.mp3");
        // The red picture is written as a single MJPEG frame marked as attached picture, so
        // probing must report this file as audio only; the sine source is mono, so one channel.
        QVERIFY(makeClip(m_audio, {"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=2", "-f", "lavfi", "-i",
                                   "color=red:size=64x64:duration=1", "-map", "0", "-map", "1", "-frames:v", "1", "-c:v", "mjpeg",
                                   "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-b:a", "128k"}));
        m_still = m_dir.filePath("still.mp4");
        // A single picture, for the one picture rows of everyPictureKept.
        QVERIFY(makeClip(m_still, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "1", "-c:v", "libx264",
                                   "-pix_fmt", "yuv420p"}));
        m_video = m_dir.filePath("silent.avi");
        // Two seconds of MPEG-4 video in AVI with no audio at all.
        QVERIFY(makeClip(m_video, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "2", "-c:v", "mpeg4"}));
        m_tone = m_dir.filePath("tone.wav");
        // Eight seconds of stereo 48 kHz sound; sizeLimit cuts it and outputCheck reads it back as
        // a finished file.
        QVERIFY(makeClip(m_tone, {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=8", "-ac", "2"}));
        // Large enough that a Snow encode runs for a few seconds: time to abort.
        m_slow = m_dir.filePath("slow.mp4");
        // Twenty seconds at 640x480 encoded fast; converting it again takes long enough to abort,
        // pause or shrink the source mid-run.
        QVERIFY(makeClip(m_slow, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "20", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
        m_slowAv = m_dir.filePath("slow_av.mp4");
        // Ten seconds of video and sound, so sizeLimitFlushesEncoders can compare where the video
        // and the audio of a cut file end.
        QVERIFY(makeClip(m_slowAv, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                                    "-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
    }

    void probeInfo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("videoCodec"); // empty: no video
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("audioCodec"); // empty: no audio
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::newRow("video and audio") << "clip.mp4" << "h264" << QSize(160, 120) << 25.0 << "aac" << 44100 << 2;
        // The cover picture counts as no video, so the expected size and frame rate are the empty
        // ones.
        QTest::newRow("audio with cover") << "song.mp3" << "" << QSize(0, 0) << 0.0 << "mp3" << 44100 << 1;
        QTest::newRow("video only") << "silent.avi" << "mpeg4" << QSize(160, 120) << 25.0 << "" << 0 << 0;
    }

    void probeInfo()
    {
        QFETCH(QString, file);
        QFETCH(QString, videoCodec);
        QFETCH(QSize, size);
        QFETCH(double, fps);
        QFETCH(QString, audioCodec);
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        FFmpegVideoEngine engine;
        // openSource returns 0 when the file could be read.
        QCOMPARE(engine.openSource(m_dir.filePath(file)), 0);
        const MediaFacts &f = engine.sourceInfo().facts;
        QCOMPARE(bool(f.video), !videoCodec.isEmpty());
        QCOMPARE(bool(f.audio), !audioCodec.isEmpty());
        // An absent stream falls back to default facts, so the comparisons below still run and
        // expect an empty codec, a 0x0 size and a frame rate and sample rate of 0.
        const VideoStreamFacts video = f.video.value_or(VideoStreamFacts{});
        const AudioStreamFacts audio = f.audio.value_or(AudioStreamFacts{});
        QCOMPARE(video.codec, videoCodec);
        QCOMPARE(QSize(video.width, video.height), size);
        QCOMPARE(video.frameRate, fps);
        QCOMPARE(audio.codec, audioCodec);
        QCOMPARE(audio.sampleRate, sampleRate);
        QCOMPARE(audio.channels, channels);
        // Every source in these rows lasts 2 s.
        QCOMPARE(f.wholeSeconds(), 2);
        // A bit rate above 0 is expected exactly when the stream exists.
        QCOMPARE(video.bitRate > 0, bool(f.video));
        QCOMPARE(audio.bitRate > 0, bool(f.audio));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty with a name: missing or special
        QTest::addColumn<QString>("name");
        // The good clip is the base for the truncated and scrambled rows.
        QFile clip(m_av);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray whole = clip.readAll();
        QByteArray scrambled = whole;
        // Every seventh byte, starting at the first, is overwritten with i * 31 cut to a char: i =
        // 7 gives 217, i = 14 gives 434, which wraps to 178.
        for (int i = 0; i < scrambled.size(); i += 7)
            scrambled[i] = char(i * 31);
        QTest::newRow("zero length") << QByteArray() << "empty.mp4";
        // An empty name means badInput creates no file, so the source is missing.
        QTest::newRow("missing") << QByteArray() << "";
        // badInput makes a folder of this name instead of a file.
        QTest::newRow("folder") << QByteArray() << "dir.avi";
        QTest::newRow("text") << QByteArray("this is a shopping list, not a film\n").repeated(50) << "list.avi";
        // The first third of the clip: the header may survive while the rest is gone.
        QTest::newRow("truncated") << whole.left(whole.size() / 3) << "cut.mp4";
        QTest::newRow("scrambled") << scrambled << "noise.mp4";
        // A YUV4MPEG2 header declaring 300000 by 300000 pictures, followed by far fewer bytes than
        // one such picture would take.
        QTest::newRow("absurd size") << QByteArray("YUV4MPEG2 W300000 H300000 F25:1 Ip A1:1 C420jpeg\nFRAME\n") + QByteArray(4096, 'x') << "huge.y4m";
    }

    // Bad sources give a clean refusal, and a run started anyway ends with a reason and
    // leaves nothing behind.
    void badInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        // Each row gets its own folder, named from its tag without spaces: "zero length" becomes
        // "bad_zerolength".
        const QString out = folder(QStringLiteral("bad_") + QString::fromLatin1(QTest::currentDataTag()).remove(' '));
        // For the missing row the name gone.mp4 is never created.
        QString source = out + QStringLiteral("/") + (name.isEmpty() ? QStringLiteral("gone.mp4") : name);
        if (name == QLatin1String("dir.avi")) {
            QVERIFY(QDir().mkpath(source));
        } else if (!name.isEmpty()) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        FFmpegVideoEngine engine;
        RunSettings settings;
        // prepare's answer is kept but the run starts anyway, to check that a refused source still
        // ends with an error and done.
        const bool opened = prepare(engine, settings, source, out + QStringLiteral("/result.avi"), 1);
        const RunResult r = runEngine(engine, settings);
        QVERIFY(r.finished);
        // Every path, refused or converted, ends with done.
        QCOMPARE(r.events.last(), QStringLiteral("done"));
        // Refused at prepare or failed in the run: an error event with a reason is required, and
        // nothing may be written.
        if (!opened || r.events.contains(QLatin1String("error"))) {
            QVERIFY(r.events.contains(QLatin1String("error")));
            QVERIFY(!r.errorText.isEmpty());
            QVERIFY(engine.writtenFile().isEmpty());
            QVERIFY(!QFile::exists(out + QStringLiteral("/result.avi")));
        } else {
            // A damaged but readable file may convert; then the result must be real.
            QVERIFY(probeFile(engine.writtenFile()).ok);
        }
        // Only the source and a possible result may remain in the folder.
        const QStringList left = strayFiles(out, {QFileInfo(source).fileName(), QStringLiteral("result.avi")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    void presetsFillNumbers()
    {
        FFmpegVideoEngine engine;
        RunSettings settings;
        // choose picks a preset and fills the numbers it stands for.
        choose(engine, settings, EngineChoice::VideoRatePreset, 12); // Avg/Max 700/1400 kbps (VCD Compliant)
        QCOMPARE(settings.numbers.VideoBitrate, 700);
        // The preset gives no minimum rate and leaves -1.
        QCOMPARE(settings.numbers.VideoMinRate, -1);
        QCOMPARE(settings.numbers.VideoMaxRate, 1400);
        QCOMPARE(settings.numbers.VideoBufferSize, 1835);
        choose(engine, settings, EngineChoice::VideoRatePreset, 17); // Insane Quality
        QCOMPARE(settings.numbers.VideoBitrate, -1);
        QCOMPARE(settings.numbers.VideoQMax, 2);
        choose(engine, settings, EngineChoice::AudioRatePreset, 8); // "288  kbps"
        QCOMPARE(settings.numbers.AudioBitrate, 288);
        choose(engine, settings, EngineChoice::AudioSamplePreset, 3); // 11.025 KHz
        QCOMPARE(settings.numbers.AudioSampleRate, 11025);
        choose(engine, settings, EngineChoice::VideoFPSPreset, 9); // 29.97
        QVERIFY(std::abs(settings.numbers.VideoFrameRate - 29.97) < 0.001);
        // Preset 1 of both rate lists brings the bitrates and QMax back to -1.
        choose(engine, settings, EngineChoice::VideoRatePreset, 1);
        choose(engine, settings, EngineChoice::AudioRatePreset, 1);
        QCOMPARE(settings.numbers.VideoBitrate, -1);
        QCOMPARE(settings.numbers.VideoQMax, -1);
        QCOMPARE(settings.numbers.AudioBitrate, -1);
        // The chosen index itself is kept in the settings.
        QCOMPARE(settings.choice(EngineChoice::AudioRatePreset), 1);
        QCOMPARE(EnginePresets::ConvertToExtension(10), QStringLiteral("3gp2"));
        QCOMPARE(EnginePresets::ConvertToExtension(2), QStringLiteral("mpeg"));
    }

    // A number set after its preset wins, and reaches the encoder.
    void numberOverridesPreset()
    {
        // Two runs of the same source with the same preset; only the second sets a bitrate after
        // choosing it.
        const QString dir = folder("override");
        qint64 sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString out = dir + QStringLiteral("/o%1.avi").arg(i);
            FFmpegVideoEngine engine;
            RunSettings settings;
            QVERIFY(prepare(engine, settings, m_slow, out, EnginePresets::FormatAVI));
            choose(engine, settings, EngineChoice::VideoRatePreset, 3); // 300 kbps
            if (i == 1)
                settings.numbers.VideoBitrate = 1500;
            // Four seconds keep each run short while giving enough data to compare sizes.
            settings.run.RangeLength = 4;
            QCOMPARE(runEngine(engine, settings).errorCode, 0);
            sizes[i] = QFileInfo(out).size();
        }
        // 1500 kbps against 300 kbps is five times the bitrate; requiring only twice the size
        // leaves room for encoder overhead.
        QVERIFY2(sizes[1] > 2 * sizes[0], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    void everyPictureKept_data()
    {
        QTest::addColumn<bool>("still");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("codecThreads");
        // 50 pictures are the 2 s of clip.mp4 at 25 fps.
        QTest::newRow("MP4") << false << int(EnginePresets::FormatMP4) << "all.mp4" << 50 << 0;
        QTest::newRow("AVI") << false << int(EnginePresets::FormatAVI) << "all.avi" << 50 << 0;
        QTest::newRow("MPEG") << false << int(EnginePresets::FormatMPEG) << "all.mpeg" << 50 << 0;
        // The still source holds a single picture, which must survive on its own.
        QTest::newRow("one picture") << true << int(EnginePresets::FormatAVI) << "one.avi" << 1 << 0;
        // A run held to one thread a codec decodes and encodes on one thread.
        QTest::newRow("MP4, one thread") << false << int(EnginePresets::FormatMP4) << "one-thread.mp4" << 50 << 1;
        QTest::newRow("one picture, one thread") << true << int(EnginePresets::FormatAVI) << "one-thread.avi" << 1 << 1;
    }

    // Encoding again must not lose the source's last picture.
    void everyPictureKept()
    {
        QFETCH(bool, still);
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(int, pictures);
        QFETCH(int, codecThreads);
        const QString out = folder("pictures") + QLatin1Char('/') + name;
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, still ? m_still : m_av, out, format));
        // 0 or 1, from the row.
        settings.run.CodecThreads = codecThreads;
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        // One video packet per picture, so a missing last picture shows as one packet less.
        QCOMPARE(videoPackets(out), pictures);
        // A one picture file has no meaningful length, so only the full clip's 2 s is checked.
        if (!still)
            QVERIFY(std::abs(probeFile(out).duration - 2.0) < 0.25);
    }

    void streamCopy()
    {
        const QString out = folder("copy");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_av, out + QStringLiteral("/same.mp4"), EnginePresets::FormatMP4, EnginePresets::VideoSame,
                        EnginePresets::AudioSame));
        // Same video and audio into MP4: both streams can be copied.
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        const Probed p = probeFile(out + QStringLiteral("/same.mp4"));
        QCOMPARE(p.video, QStringLiteral("h264"));
        QCOMPARE(p.audio, QStringLiteral("aac"));
        // Copied, not encoded again: the encoder's parameter sets are the source's.
        QCOMPARE(videoExtradata(out + QStringLiteral("/same.mp4")), videoExtradata(m_av));
        // Every one of the source's 50 pictures was copied.
        QCOMPARE(videoPackets(out + QStringLiteral("/same.mp4")), 50);

        // AVI cannot take MP4's H.264 as it is: still H.264, encoded again.
        QVERIFY(prepare(engine, settings, m_av, out + QStringLiteral("/same.avi"), EnginePresets::FormatAVI, EnginePresets::VideoSame,
                        EnginePresets::AudioSame));
        // The same engine and settings are prepared again for a second run.
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        // Only the codec is checked here; the packets are not required to match the source's.
        QCOMPARE(probeFile(out + QStringLiteral("/same.avi")).video, QStringLiteral("h264"));
    }

    // Two sound tracks in two languages, text and picture subtitles and three chapters:
    // MKV with the same codecs takes everything as it is; MP4 takes the text as its own
    // and names the picture subtitles it cannot hold before the run and when it is done.
    void carriesEveryStream()
    {
        const QString dir = folder("every");
        const QString srt = dir + QStringLiteral("/cues.srt"), chapters = dir + QStringLiteral("/chapters.txt");
        // Two cues, 0.5 to 1.5 s and 2 to 3 s, in SRT form.
        QVERIFY(writeText(srt, "1\n00:00:00,500 --> 00:00:01,500\nFirst\n\n2\n00:00:02,000 --> 00:00:03,000\nSecond\n\n"));
        // Chapters in FFmetadata form with a 1/1000 time base: One from 0 to 1 s, Two from 1 to
        // 2.5 s, Three from 2.5 to 4 s.
        QVERIFY(writeText(chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\n"
                                   "START=1000\nEND=2500\ntitle=Two\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=4000\ntitle=Three\n"));
        const QString base = dir + QStringLiteral("/base.mkv"), pictures = dir + QStringLiteral("/pictures.mkv");
        // A 4 s base with video, two sound tracks at different rates tagged eng and deu, the text
        // subtitles tagged eng and the three chapters.
        QVERIFY(makeClip(base, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100", "-i", srt, "-i", chapters, "-map", "0:v", "-map",
                                "1:a", "-map", "2:a", "-map", "3:s", "-map_chapters", "4", "-t", "4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", "-ac", "2", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu",
                                "-metadata:s:s:0", "language=eng"}));
        QVERIFY(writeBitmapSubtitles(pictures));
        const QString source = dir + QStringLiteral("/every.mkv");
        // The base and the picture subtitles are merged by copying; the second subtitle stream is
        // tagged deu, the first audio is made the default, the other audio and the text subtitles
        // lose their marks, and the picture subtitles are forced.
        QVERIFY(makeClip(source, {"-i", base, "-i", pictures, "-map", "0", "-map", "1", "-c", "copy", "-metadata:s:s:1", "language=deu",
                                  "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:s:0", "0", "-disposition:s:1", "forced"}));
        // The source's layout with marks, the reference both results are compared with.
        const Layout in = layoutOf(source, true);
        // The video is untagged, so it shows "-"; both subtitle streams hold 2 cues.
        QCOMPARE(in.streams.join(QStringLiteral(" | ")), QStringList({"video h264 - default=0 forced=0", "audio aac eng default=1 forced=0", "audio aac deu default=0 forced=0",
                                          "subtitle subrip eng default=0 forced=0 packets=2",
                                          "subtitle dvd_subtitle deu default=0 forced=1 packets=2"}).join(QStringLiteral(" | ")));
        QCOMPARE(in.chapters.size(), 3);

        // One output format with the layout it must produce and the note it must give about
        // streams left out.
        struct Target {
            const char *name;
            int format;
            QStringList streams; // empty: the source's
            QString leftOut;
        };
        // MKV must repeat the source as it is; MP4 turns the SRT into mov_text, adds a data track
        // and drops the picture subtitles.
        const Target targets[] = {
            {"every.mkv", EnginePresets::FormatMKV, {}, QString()},
            {"every.mp4", EnginePresets::FormatMP4,
             // MP4 marks an untagged stream "und" and keeps its chapters' titles in a text track of its own.
             {"video h264 und", "audio aac eng", "audio aac deu", "subtitle mov_text eng packets=2", "data bin_data eng"},
             "stream 4 (subtitle dvd_subtitle, deu) left out: MP4 files hold text subtitles only"},
        };
        for (const Target &target : targets) {
            // Both results share one folder and differ by extension.
            const QString out = folder(QStringLiteral("every_out")) + QLatin1Char('/') + QLatin1String(target.name);
            FFmpegVideoEngine engine;
            RunSettings settings;
            QVERIFY(prepare(engine, settings, source, out, target.format, EnginePresets::VideoSame, EnginePresets::AudioSame));
            QStringList notes, warnings;
            connect(&engine, &VideoEngine::ConvertNote, this, [&notes](const QString &text) { notes << text; });
            connect(&engine, &VideoEngine::ConvertWarning, this, [&warnings](const QString &text) { warnings << text; });
            const RunResult r = runEngine(engine, settings);
            QVERIFY2(r.errorCode == 0, qPrintable(r.errorText));
            // MKV is compared with marks against the source's layout; MP4 against its own list
            // without marks.
            const bool sameLayout = target.streams.isEmpty();
            const Layout got = layoutOf(out, sameLayout);
            QCOMPARE(got.streams.join(QStringLiteral(" | ")), (sameLayout ? in.streams : target.streams).join(QStringLiteral(" | ")));
            // Chapters keep their times and titles in both formats.
            QCOMPARE(got.chapters.join(QStringLiteral(" | ")), in.chapters.join(QStringLiteral(" | ")));
            // The video hash must match the source's: copied packets at the same times in both
            // formats.
            QCOMPARE(got.videoPackets, in.videoPackets);
            // The stream left out must be named exactly once as a note and once as a warning; MKV
            // leaves nothing out, so neither appears.
            QCOMPARE(notes, target.leftOut.isEmpty() ? QStringList() : QStringList{target.leftOut});
            QCOMPARE(warnings, target.leftOut.isEmpty() ? QStringList() : QStringList{target.leftOut});
        }
    }

    void oneKindSources_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("audio only") << "song.mp3" << "" << "mp3";
        QTest::newRow("video only") << "silent.avi" << "mpeg4" << "";
    }

    void oneKindSources()
    {
        QFETCH(QString, file);
        const QString out = folder(QStringLiteral("kind_") + file) + QStringLiteral("/r.avi");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_dir.filePath(file), out, EnginePresets::FormatAVI));
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        const Probed p = probeFile(out);
        // QTEST compares with the value in the row's column of that name.
        QTEST(p.video, "video");
        QTEST(p.audio, "audio");
        // The result keeps the 2 s of the one-kind source.
        QVERIFY(std::abs(p.duration - 2.0) < 0.25);
    }

    void range()
    {
        const QString out = folder("range") + QStringLiteral("/part.mp4");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_long, out, EnginePresets::FormatMP4));
        settings.run.RangeStart = 3; // between key frames: the cut must still be exact
        // Two seconds from 3 s, so the result covers 3 to 5 s of the source.
        settings.run.RangeLength = 2;
        QList<int> positions;
        // Only the position argument of each progress event is kept.
        connect(&engine, &VideoEngine::ConvertProgress, this, [&](int, int position, double) { positions << position; });
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        // 50 packets: 2 s at 25 fps, with nothing added before the cut though it is not at a key
        // frame.
        QCOMPARE(videoPackets(out), 50);
        QVERIFY(std::abs(probeFile(out).duration - 2.0) < 0.1);
        // Progress reports source positions inside the range, from 3 s up to 5 s.
        QVERIFY(!positions.isEmpty() && positions.first() >= 3 && positions.last() <= 5);
    }

    // An MPEG program stream's mux rate must carry the video at its peak rate, not only its
    // average, or the muxer falls behind at every peak and its clock stops matching the pictures.
    void mpegMuxRateCoversPeakRate()
    {
        const QString out = folder("muxrate") + QStringLiteral("/dvd.mpeg");
        FFmpegVideoEngine engine;
        RunSettings settings;
        // The codec number is given as the comment states it.
        QVERIFY(prepare(engine, settings, m_av, out, EnginePresets::FormatMPEG, 7)); // MPEG-2 (DVD)
        settings.numbers.VideoBitrate = 1200;
        // The peak video rate the mux rate must carry, twice the average.
        settings.numbers.VideoMaxRate = 2400;
        settings.numbers.VideoBufferSize = 1835;
        settings.numbers.AudioBitrate = 192;
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(12);
        // 00 00 01 BA is the start code of an MPEG program stream pack header.
        QVERIFY(head.startsWith(QByteArray::fromHex("000001ba")));
        const auto byte = [&head](int i) { return int(uchar(head[i])); };
        // The first pack header: MPEG-1 keeps the rate in bits 1..22 of bytes 9 to 11,
        // MPEG-2 in the top 22 bits of bytes 10 to 12; either way in units of 50 bytes/s.
        const bool mpeg2 = (byte(4) & 0xc0) == 0x40;
        const qint64 units = mpeg2 ? (qint64(byte(10)) << 14 | byte(11) << 6 | byte(12) >> 2)
                                   : (qint64(byte(9) & 0x7f) << 15 | byte(10) << 7 | byte(11) >> 1);
        const qint64 bitsPerSecond = units * 50 * 8;
        // Peak video plus audio is (2400 + 192) * 1000 = 2592000 bits/s, 324000 bytes/s, so at
        // least 6480 units of 50 bytes/s.
        QVERIFY2(bitsPerSecond >= (2400 + 192) * 1000, qPrintable(QString::number(bitsPerSecond)));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("fullSeconds");
        // The last column is the source's full length, which the cut file must stay well under.
        QTest::newRow("WAV") << EnginePresets::FormatWAV << "tone.wav" << 8.0;
        QTest::newRow("MP4") << EnginePresets::FormatMP4 << "slow.mp4" << 20.0;
    }

    // The file stops near the limit and is still complete and playable.
    void sizeLimit()
    {
        QFETCH(int, format);
        QFETCH(QString, source);
        QFETCH(double, fullSeconds);
        // One folder per format, named from its number.
        const QString out = folder(QStringLiteral("size") + QString::number(format)) + QStringLiteral("/limited.") +
                            EnginePresets::ConvertToExtension(format);
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_dir.filePath(source), out, format));
        // At 3000 kbps of video, 375 kB/s, 1 MB of MP4 is reached after under 3 s of its 20.
        settings.numbers.VideoBitrate = 3000;
        settings.run.RangeSizeMB = 1;
        QCOMPARE(runEngine(engine, settings, 120000).errorCode, 0);
        const qint64 size = QFileInfo(out).size();
        // 900 to 1100 KiB around 1 MiB: the file may end a little before or after the limit.
        QVERIFY2(size >= 900 * 1024 && size <= 1100 * 1024, qPrintable(QString::number(size)));
        const Probed p = probeFile(out);
        QVERIFY(p.ok);
        // More than 1 s and at least 1 s shorter than the source, so the cut happened inside the
        // file.
        QVERIFY2(p.duration > 1 && p.duration < fullSeconds - 1, qPrintable(QString::number(p.duration)));
    }

    void sizeLimitFlushesEncoders_data()
    {
        addCodecThreadRows();
    }

    // At the limit the encoders give up the pictures they still hold: the file ends on a
    // whole run of pictures that all decode, with the video ending where the sound ends.
    void sizeLimitFlushesEncoders()
    {
        QFETCH(int, codecThreads);
        const QString out = folder(QStringLiteral("sizeflush%1").arg(codecThreads)) + QStringLiteral("/limited.mp4");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_slowAv, out, EnginePresets::FormatMP4));
        settings.run.CodecThreads = codecThreads;
        settings.numbers.VideoBitrate = 3000;
        // The limit that makes the run stop early.
        settings.run.RangeSizeMB = 1;
        QCOMPARE(runEngine(engine, settings, 120000).errorCode, 0);
        const DecodedTail t = decodeTail(out);
        QVERIFY(!t.decodeFailed);
        // More than 25 pictures, over one second at 25 fps, so the check below covers real
        // content.
        QVERIFY2(t.pictures.size() > 25, qPrintable(QString::number(t.pictures.size())));
        // Every video packet decoded into a picture: nothing was cut from the middle of a group.
        QCOMPARE(t.pictures.size(), t.packets);
        // Neighbouring pictures must be 0.04 s apart within 1 ms; a lost picture would show a 0.08
        // s gap.
        for (int i = 1; i < t.pictures.size(); ++i)
            QVERIFY2(std::abs(t.pictures[i] - t.pictures[i - 1] - 0.04) < 0.001,
                     qPrintable(QStringLiteral("gap between %1 and %2 s").arg(t.pictures[i - 1]).arg(t.pictures[i])));
        // The last picture shows for one frame, 0.04 s, after its time.
        const double videoEnd = t.pictures.last() + 0.04;
        // Video and audio end within half a second of each other.
        QVERIFY2(std::abs(videoEnd - t.audioEnd) < 0.5, qPrintable(QStringLiteral("video ends at %1 s, audio at %2 s").arg(videoEnd).arg(t.audioEnd)));
    }

    void tags_data()
    {
        QTest::addColumn<int>("format");
        // The numbers are format indexes passed to prepare and ConvertToExtension.
        QTest::newRow("MP4") << 7;
        QTest::newRow("AVI") << 1;
        QTest::newRow("MP3") << 12;
        QTest::newRow("OGG") << 14;
        QTest::newRow("WMA") << 18;
    }

    void tags()
    {
        QFETCH(int, format);
        const QString out = folder(QStringLiteral("tags") + QString::number(format)) + QStringLiteral("/t.") +
                            EnginePresets::ConvertToExtension(format);
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_av, out, format));
        settings.run.MetaTitle = QStringLiteral("Part 2 of Trip");
        // A name with a non-ASCII letter, so the tag must survive as UTF-8.
        settings.run.MetaAuthor = QStringLiteral("Zoë Example");
        settings.run.MetaComment = QStringLiteral("made in a test");
        QCOMPARE(runEngine(engine, settings).errorCode, 0);
        const Probed p = probeFile(out);
        // The engine's title, author and comment must read back under title, artist and comment.
        QCOMPARE(p.tags.value("title"), settings.run.MetaTitle);
        QCOMPARE(p.tags.value("artist"), settings.run.MetaAuthor);
        QCOMPARE(p.tags.value("comment"), settings.run.MetaComment);
    }

    void successEvents()
    {
        const QString out = folder("events") + QStringLiteral("/e.avi");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_long, out, EnginePresets::FormatAVI));
        const RunResult r = runEngine(engine, settings);
        // The events as runEngine records them: progress and done, no error.
        QCOMPARE(r.events, QStringList({"progress", "done"}));
        QCOMPARE(r.lastPercent, 100);
        QCOMPARE(engine.writtenFile(), out);
        // The result is an ordinary file of the user, not a private temporary one.
        QFile reference(folder("events") + QStringLiteral("/reference"));
        QVERIFY(reference.open(QIODevice::WriteOnly));
        QCOMPARE(QFileInfo(out).permissions(), reference.permissions());
    }

    void existingDestination()
    {
        const QString out = folder("exists") + QStringLiteral("/x.mp3");
        // The "old contents" are 12 bytes, the size checked after both refusals.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_av, out, EnginePresets::FormatMP3));
        // With overwriting off the run stops with an error and the old file keeps its 12 bytes.
        settings.run.OverwriteOutput = false;
        RunResult r = runEngine(engine, settings);
        QCOMPARE(r.events, QStringList({"error", "done"}));
        QCOMPARE(QFileInfo(out).size(), qint64(12));
        // Agreeing to replace is not enough: only the very file the user agreed to replace
        // is replaced; another one found there is kept and the output takes a free name.
        settings.run.DestinationFile = out;
        // Overwriting is on but no identity of a replaceable file is given, so the existing file
        // stays and the result goes to "x (2).mp3".
        settings.run.OverwriteOutput = true;
        r = runEngine(engine, settings);
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(QFileInfo(out).size(), qint64(12));
        const QString freeName = folder("exists") + QStringLiteral("/x (2).mp3");
        QCOMPARE(engine.writtenFile(), freeName);
        QCOMPARE(probeFile(freeName).audio, QStringLiteral("mp3"));
        settings.run.DestinationFile = out;
        // The identity of the file now at the destination is given, so this run may replace it.
        settings.run.ReplaceableFile = FileIdentity::of(out);
        r = runEngine(engine, settings);
        QCOMPARE(r.errorCode, 0);
        QCOMPARE(probeFile(out).audio, QStringLiteral("mp3"));
    }

    void abortRun_data()
    {
        addCodecThreadRows();
    }

    void abortRun()
    {
        QFETCH(int, codecThreads);
        const QString dir = folder(QStringLiteral("abort%1").arg(codecThreads));
        FFmpegVideoEngine engine;
        RunSettings settings;
        // The codec number is given as it stands.
        QVERIFY(prepare(engine, settings, m_slow, dir + QStringLiteral("/a.avi"), EnginePresets::FormatAVI, 18));
        settings.run.CodecThreads = codecThreads;
        QElapsedTimer sinceAbort;
        // The first progress event starts the clock and aborts; later events see a valid clock and
        // do nothing.
        connect(&engine, &VideoEngine::ConvertProgress, &engine, [&] {
            if (!sinceAbort.isValid()) {
                sinceAbort.start();
                engine.abort();
            }
        });
        const RunResult r = runEngine(engine, settings, 60000);
        QVERIFY(r.finished);
        QVERIFY(sinceAbort.isValid());
        // The run must end within 2 s of the abort, measured on each codec thread setting.
        QVERIFY2(sinceAbort.elapsed() < 2000, qPrintable(QString::number(sinceAbort.elapsed())));
        // An abort is not reported as an error.
        QVERIFY(!r.events.contains(QLatin1String("error")));
        QCOMPARE(r.events.last(), QStringLiteral("done"));
        QVERIFY(engine.writtenFile().isEmpty());
        // The aborted run leaves no file at all in its folder.
        QCOMPARE(strayFiles(dir, {}), QStringList());
    }

    // A paused run holds from its start without a single progress event, its threads
    // asleep; resumed it writes a whole file; aborted while paused it ends at once,
    // nothing written. On one thread and on two.
    void pausedRunHolds_data()
    {
        addCodecThreadRows();
    }

    void pausedRunHolds()
    {
        QFETCH(int, codecThreads);
        const QString dir = folder(QStringLiteral("pause%1").arg(codecThreads));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_long, dir + QStringLiteral("/p.avi"), EnginePresets::FormatAVI));
        settings.run.CodecThreads = codecThreads;
        QSignalSpy progress(&engine, &VideoEngine::ConvertProgress);
        QSignalSpy done(&engine, &VideoEngine::ConvertDone);
        // Paused before start, so the run holds from its very beginning.
        engine.pause();
        engine.start(settings);
        // 700 ms with no done and, below, no progress.
        QVERIFY(!done.wait(700));
        QCOMPARE(progress.count(), 0);
        engine.resume();
        QVERIFY(done.wait(60000));
        QVERIFY(progress.count() > 0);
        QCOMPARE(engine.writtenFile(), dir + QStringLiteral("/p.avi"));
        // The whole 6 s source was converted after resuming.
        QVERIFY(std::abs(probeFile(engine.writtenFile()).duration - 6.0) < 0.5);

        // Paused, then aborted: the abort wakes the run, which ends without its file.
        QVERIFY(prepare(engine, settings, m_long, dir + QStringLiteral("/q.avi"), EnginePresets::FormatAVI));
        // The second run starts paused as well.
        engine.pause();
        engine.start(settings);
        QVERIFY(!done.wait(300));
        // The abort must wake the paused run.
        engine.abort();
        // Ten seconds are enough for done to follow the abort.
        QVERIFY(done.wait(10000));
        QVERIFY(engine.writtenFile().isEmpty());
        // Only the first run's p.avi may remain.
        QCOMPARE(strayFiles(dir, {QStringLiteral("p.avi")}), QStringList());
        // Resumed before the next run, which then must run to its end.
        engine.resume();
        QVERIFY(prepare(engine, settings, m_av, dir + QStringLiteral("/r.avi"), EnginePresets::FormatAVI));
        const RunResult r = runEngine(engine, settings);
        QCOMPARE(r.events.last(), QStringLiteral("done"));
        QCOMPARE(engine.writtenFile(), dir + QStringLiteral("/r.avi"));
    }

    // A source cut in the middle keeps its declared length: what is there is converted,
    // the run succeeds and warns where the source ended.
    void truncatedSourceWarns()
    {
        const QString dir = folder("truncated");
        // The index at the front: it still tells six seconds after the cut.
        const QString source = dir + QStringLiteral("/cut.mp4");
        QVERIFY(makeClip(source, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                                  "-t", "6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"}));
        // Half the file: with the index at the front the source still reports 6 s.
        QVERIFY(QFile::resize(source, QFileInfo(source).size() / 2));
        FFmpegVideoEngine engine;
        RunSettings settings;
        // MP3 output with the numbers 2 and 1 for video and audio choice, so only the sound is
        // converted.
        QVERIFY(prepare(engine, settings, source, dir + QStringLiteral("/out.mp3"), EnginePresets::FormatMP3, 2, 1));
        // The declared length is the index's 6 s, not what remains.
        QCOMPARE(engine.sourceInfo().facts.wholeSeconds(), 6);
        QStringList warnings;
        connect(&engine, &VideoEngine::ConvertWarning, &engine, [&](const QString &text) { warnings << text; });
        const RunResult r = runEngine(engine, settings);
        QVERIFY(r.finished);
        QVERIFY2(r.errorCode == 0, qPrintable(r.errorText));
        // Exactly one warning for the cut source.
        QCOMPARE(warnings.size(), 1);
        // The remaining half ends at 2 or 3 s of the declared 6.
        QVERIFY2(QRegularExpression("^source ended at 0:00:0[23] of 0:00:06$").match(warnings[0]).hasMatch(), qPrintable(warnings[0]));
        const Probed p = probeFile(dir + QStringLiteral("/out.mp3"));
        // The MP3 holds what was there: between 2 and 4 s.
        QVERIFY(p.ok && p.duration > 2 && p.duration < 4);

        // The whole source: no warning.
        warnings.clear();
        // The whole 8 s tone gives no warning at all.
        QVERIFY(prepare(engine, settings, m_tone, dir + QStringLiteral("/tone.mp3"), EnginePresets::FormatMP3, 2, 1));
        QVERIFY(runEngine(engine, settings).errorCode == 0);
        QCOMPARE(warnings, QStringList());
    }

    // The check of a finished file: each way it can differ from what was asked gives its
    // reason; the file as asked passes. Tolerance: 0.5 s and 5 % of the length.
    void outputCheck_data()
    {
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("reason");
        // The codec of tone.wav, 16-bit little-endian PCM, the default of WAV files written by
        // ffmpeg.
        const int pcm = AV_CODEC_ID_PCM_S16LE;
        QTest::newRow("as asked") << "wav" << pcm << 48000 << 2 << 8.0 << "";
        // 0.8 s off, more than 0.5 s, yet within the tolerance the check allows for a file of this
        // length.
        QTest::newRow("within tolerance") << "wav" << pcm << 48000 << 2 << 8.8 << "";
        // The same file asked for as ac3 must fail on its container.
        QTest::newRow("container") << "ac3" << pcm << 48000 << 2 << 8.0 << "it reads back as wav instead of ac3";
        QTest::newRow("codec") << "wav" << int(AV_CODEC_ID_PCM_S16BE) << 48000 << 2 << 8.0
                               << "its audio reads back as pcm_s16le instead of pcm_s16be";
        // 7350 Hz stands for any rate other than the 48000 Hz the file has.
        QTest::newRow("sample rate") << "wav" << pcm << 7350 << 2 << 8.0 << "its audio reads back at 48000 Hz instead of 7350 Hz";
        QTest::newRow("channels") << "wav" << pcm << 48000 << 1 << 8.0 << "its audio reads back with 2 channels instead of 1";
        // 4 s short and, in the next row, 4 s long: both outside the tolerance.
        QTest::newRow("too short") << "wav" << pcm << 48000 << 2 << 12.0 << "it lasts 8.00 s instead of 12.00 s";
        QTest::newRow("too long") << "wav" << pcm << 48000 << 2 << 4.0 << "it lasts 8.00 s instead of 4.00 s";
    }
    void outputCheck()
    {
        QFETCH(QString, muxer);
        QFETCH(int, codec);
        QFETCH(double, seconds);
        QFETCH(QString, reason);
        // e.muxer points into this array, so it must outlive the check below.
        const QByteArray muxerName = muxer.toLatin1();
        ExpectedOutput e;
        e.muxer = muxerName.constData();
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        e.audio = ExpectedStream{AVCodecID(codec), sampleRate, channels};
        e.seconds = seconds;
        // A fresh interrupt that is never triggered, so the check reads the whole file.
        MediaProbe::Interrupt interrupt;
        // The 8 s tone itself is checked against each expectation; no run takes place.
        const QString found = checkOutput(m_tone, e, interrupt);
        // An empty reason means the check returns an empty string; any other gets the common
        // opening.
        QCOMPARE(found, reason.isEmpty() ? QString() : "The converted file is not what was asked: " + reason);
    }

    // The source loses its data in the middle of a run: a clean end either way.
    void sourceShrinksDuringRun()
    {
        const QString dir = folder("shrink");
        const QString source = dir + QStringLiteral("/src.mp4");
        // A copy, so cutting it does not harm the m_slow the other tests read.
        QVERIFY(QFile::copy(m_slow, source));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, source, dir + QStringLiteral("/s.avi"), EnginePresets::FormatAVI, 18));
        bool cut = false;
        // At the first progress the copy is cut to 4096 bytes; cut stays true after the first
        // success, so it happens once.
        connect(&engine, &VideoEngine::ConvertProgress, &engine, [&] {
            if (!cut)
                cut = QFile::resize(source, 4096);
        });
        const RunResult r = runEngine(engine, settings, 60000);
        // The run ended and the source really was cut during it.
        QVERIFY(r.finished && cut);
        QCOMPARE(r.events.last(), QStringLiteral("done"));
        // Failed: nothing but the source may remain; succeeded: the result must be readable.
        if (r.errorCode)
            QCOMPARE(strayFiles(dir, {"src.mp4"}), QStringList());
        else
            QVERIFY(probeFile(engine.writtenFile()).ok);
    }

    // Events belong to their run: after ConvertDone nothing of that run arrives, not even
    // progress the busy UI thread had not yet taken in, and none of it reaches the next run.
    void noProgressAfterDone()
    {
        const QString dir = folder("late");
        // An empty file at the next run's destination, so that run refuses at once with
        // overwriting off.
        const QString blocker = dir + QStringLiteral("/exists.avi");
        QFile existing(blocker);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_slow, dir + QStringLiteral("/l.avi"), EnginePresets::FormatAVI, 18));
        QStringList events;
        connect(&engine, &VideoEngine::ConvertProgress, &engine, [&] { events << QStringLiteral("progress"); });
        connect(&engine, &VideoEngine::ConvertError, &engine, [&] { events << QStringLiteral("error"); });
        // Every done is logged; only the first starts the next run from inside the handler.
        connect(&engine, &VideoEngine::ConvertDone, &engine, [&] {
            events << QStringLiteral("done");
            if (events.count(QStringLiteral("done")) == 1) {
                // The next run, started from the handler as the job windows do, ends at once.
                RunSettings next = settings;
                next.run.DestinationFile = blocker;
                next.run.OverwriteOutput = false;
                engine.start(next);
            }
        });
        engine.start(settings);
        // The first progress shows the run is under way.
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QLatin1String("progress")), 30000);
        // Blocking the event loop lets progress from the run queue up unprocessed.
        QThread::msleep(800); // the UI thread is busy while the run goes on reporting
        // Ends the running conversion; the queued progress must not reach the handlers afterwards.
        engine.release();
        // The first run's done and the blocked run's done.
        QTRY_COMPARE_WITH_TIMEOUT(events.count(QStringLiteral("done")), 2, 30000);
        // A further pause gives late events a chance to arrive and fail the check below.
        QTest::qWait(300);
        // After the first done only the second run's error and done may follow, with no progress
        // between them.
        QCOMPARE(events.mid(events.indexOf(QStringLiteral("done"))), QStringList({"done", "error", "done"}));
    }

    void releaseDuringRun()
    {
        const QString dir = folder("release");
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(prepare(engine, settings, m_slow, dir + QStringLiteral("/r.avi"), EnginePresets::FormatAVI, 18));
        QSignalSpy done(&engine, &VideoEngine::ConvertDone);
        engine.start(settings);
        // start returns with the run already going.
        QVERIFY(engine.isConverting());
        // Releasing ends the run before it returns: done has been emitted once and converting has
        // stopped.
        engine.release();
        QCOMPARE(done.count(), 1);
        QVERIFY(!engine.isConverting());
        // Waiting shows no second done arrives later.
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
        // The released run leaves no file behind.
        QCOMPARE(strayFiles(dir, {}), QStringList());
    }
};

// A test main without a GUI, running the slots of tst_engine_runs.
QTEST_GUILESS_MAIN(tst_engine_runs)
#include "tst_engine_runs.moc"
