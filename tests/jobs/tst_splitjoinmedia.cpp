#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "jobs/JobRows.h"
#include "jobs/JoinJob.h"
#include "jobs/SplitJob.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QtTest>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

namespace {
const QString kBridge = QStringLiteral("A Joining Bridge - MPEG");
const QString kAvi = QStringLiteral("Video AVI - Audio Video Interleave (DIVX)");

// The shipped scenarios in the test's own home.
bool installScenarios()
{
    QDir().mkpath(ScenarioFolder());
    for (const QString &name : {kBridge, kAvi})
        if (!QFile::copy(QStringLiteral(TARVELO_SOURCE_DATA_DIR "/Scens/") + name + ".xml",
                         ScenarioFolder() + name + ".xml"))
            return false;
    return true;
}

// The packets of a file's first video stream, in file order.
QList<QByteArray> videoPackets(const QString &path)
{
    QList<QByteArray> packets;
    AVFormatContext *file = nullptr;
    if (avformat_open_input(&file, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return packets;
    const int video = avformat_find_stream_info(file, nullptr) >= 0
                          ? av_find_best_stream(file, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    AVPacket *packet = av_packet_alloc();
    while (video >= 0 && av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == video)
            packets << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return packets;
}

ItemRow itemOf(const QString &path)
{
    ItemRow row;
    row.ItemName = QFileInfo(path).fileName();
    row.Source = path;
    row.RangeAll = QStringLiteral("1");
    return row;
}

// The pictures of a file's video, each as its planes packed; empty when it cannot be read.
// rising: whether the video's decoding times and the pictures' times only ever rose.
struct Pictures {
    QList<QByteArray> frames;
    bool rising = true;
};

Pictures decodePictures(const QString &path)
{
    Pictures out;
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> closer(input, [](AVFormatContext *c) { avformat_close_input(&c); });
    const AVCodec *codec = nullptr;
    const int index = avformat_find_stream_info(input, nullptr) < 0 ? -1 : av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0)
        return out;
    AVCodecContext *raw = avcodec_alloc_context3(codec);
    const std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> decoder(raw, [](AVCodecContext *c) { avcodec_free_context(&c); });
    if (!raw || avcodec_parameters_to_context(raw, input->streams[index]->codecpar) < 0 || avcodec_open2(raw, codec, nullptr) < 0)
        return out;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int64_t lastDts = AV_NOPTS_VALUE, lastPts = AV_NOPTS_VALUE;
    const bool storesDecodingTimes = !QByteArray(input->iformat->name).contains("matroska");
    const auto receive = [&] {
        while (avcodec_receive_frame(raw, frame) >= 0) {
            const int64_t pts = frame->best_effort_timestamp;
            out.rising = out.rising && (lastPts == AV_NOPTS_VALUE || pts > lastPts);
            lastPts = pts;
            QByteArray bytes(av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width, frame->height, 1), Qt::Uninitialized);
            av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(bytes.data()), int(bytes.size()), frame->data, frame->linesize,
                                    AVPixelFormat(frame->format), frame->width, frame->height, 1);
            out.frames << bytes;
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index) {
            // Matroska keeps no decoding times: what its demuxer gives are guesses.
            if (storesDecodingTimes && packet->dts != AV_NOPTS_VALUE) {
                out.rising = out.rising && (lastDts == AV_NOPTS_VALUE || packet->dts > lastDts);
                lastDts = packet->dts;
            }
            avcodec_send_packet(raw, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(raw, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return out;
}

// The peak signal to noise ratio of the brightness of two pictures of w x h, in dB.
double lumaPsnr(const QByteArray &a, const QByteArray &b, int w, int h)
{
    double sum = 0;
    for (int i = 0; i < w * h; ++i) {
        const int d = int(uchar(a[i])) - int(uchar(b[i]));
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (w * h)));
}

// What `ffmpeg -v error` says while decoding the whole file; empty for a clean file.
QString decodeErrors(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-v", "error", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(60000))
        return QStringLiteral("ffmpeg did not finish");
    return QString::fromLocal8Bit(ffmpeg.readAllStandardError()) + (ffmpeg.exitCode() ? QStringLiteral("exit %1").arg(ffmpeg.exitCode()) : QString());
}
}

// Real conversions on short generated clips, probed back.
class TestSplitJoinMedia : public QObject {
    Q_OBJECT
private slots:
    // Every piece is cut from the one source, the parts are of equal length, and the
    // pieces add up to the source.
    void splitPiecesAddUp()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString source = env.path("trip.avi");
        QVERIFY(makeClip(source, 5));
        FFmpegVideoEngine engine;
        SplitJob job(engine, nullptr);
        SplitSetup setup;
        setup.DestinationFolder = env.path("pieces/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings = ReadScenario(kAvi, &engine).value();
        setup.BoxText = "3";
        job.start(setup, itemOf(source), 1);
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 120000));
        QVERIFY(!job.jobFailed());
        double total = 0;
        for (const char *name : {"1.AVI", "2.AVI", "3.AVI"}) {
            const auto probed = enginetest::probeFile(setup.DestinationFolder + QLatin1String(name));
            QVERIFY2(probed.ok, name);
            QCOMPARE(probed.format, QString("avi"));
            // 5 s in three: 1.67 s each, to a frame or two (whole seconds would give 2, 2 and 1).
            QVERIFY2(qAbs(probed.duration - 5.0 / 3) < 0.15, qPrintable(QStringLiteral("%1 lasts %2 s").arg(name).arg(probed.duration)));
            total += probed.duration;
        }
        QVERIFY2(qAbs(total - 5.0) <= 0.2, qPrintable(QString::number(total)));
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::Files).size(), 3);
    }

    // A split that keeps the codecs cuts each piece on its asked picture: the groups of
    // pictures inside a piece are copied as they are, the pictures between a cut and a
    // keyframe encoded again close to the source, and the pieces hold every picture of the
    // source once, each decoding cleanly with rising times.
    void splitSameCodecsCutsOnThePictures_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("convertTo");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<bool>("allCopied");
        const QString mp4 = "MP4 - MPEG4 Container", mkv = "MKV - Matroska Multimedia Container";
        QTest::newRow("MP4 in three parts, cut inside groups") << "mp4" << mp4 << int(SplitMode::Parts) << "3"
                                                               << QList<double>{0, 6.666, 13.332} << false;
        QTest::newRow("MKV every 7 s, cut inside groups") << "mkv" << mkv << int(SplitMode::Seconds) << "7"
                                                          << QList<double>{0, 7, 14} << false;
        QTest::newRow("MP4 every 4 s, cut on keyframes") << "mp4" << mp4 << int(SplitMode::Seconds) << "4"
                                                         << QList<double>{0, 4, 8, 12, 16} << true;
    }

    void splitSameCodecsCutsOnThePictures()
    {
        QFETCH(QString, container);
        QFETCH(QString, convertTo);
        QFETCH(int, mode);
        QFETCH(QString, box);
        QFETCH(QList<double>, starts);
        QFETCH(bool, allCopied);
        constexpr int W = 160, H = 120, Rate = 25, Seconds = 20, Group = 4 * Rate;
        TestEnv env;
        ScriptedPrompt prompt;
        const QString source = env.path("trip." + container);
        // Pictures that wait for later ones (B-frames, the encoder's default) and a keyframe
        // every 4 s exactly.
        QVERIFY(enginetest::makeClip(source, {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(W).arg(H).arg(Rate),
                                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(Seconds),
                                              "-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params",
                                              QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0").arg(Group), "-c:a", "aac", "-ac", "2"}));
        FFmpegVideoEngine engine;
        SplitJob job(engine, nullptr);
        QStringList notes;
        connect(&job, &SplitJob::logLine, [&](const QString &line) { notes << line; });
        SplitSetup setup;
        setup.DestinationFolder = env.path("pieces/");
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings.ConvertTo = convertTo;
        setup.Settings.VideoCodec = "Same Video Codec";
        setup.Settings.AudioCodec = "Same Audio Codec";
        setup.Mode = SplitMode(mode);
        setup.BoxText = box;
        job.start(setup, itemOf(source), 1);
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(prompt.texts().join('|') + notes.join('|')));

        const Pictures original = decodePictures(source);
        QCOMPARE(original.frames.size(), Seconds * Rate);
        QCOMPARE(job.plan().PieceCount, starts.size());
        int at = 0; // the source's picture the next piece starts on
        for (int piece = 1; piece <= starts.size(); ++piece) {
            const QString path = setup.DestinationFolder + SplitJob::PieceName(piece, convertTo);
            const QString name = QFileInfo(path).fileName();
            QCOMPARE(decodeErrors(path), QString());
            const auto probed = enginetest::probeFile(path);
            QCOMPARE(probed.video, QString("h264"));
            QCOMPARE(probed.audio, QString("aac"));
            const Pictures pictures = decodePictures(path);
            QVERIFY2(pictures.rising, qPrintable(name));
            // The piece starts on the first picture at or after its start and ends before
            // the next piece's.
            const double end = piece < starts.size() ? starts[piece] : Seconds;
            const int first = int(std::ceil(starts[piece - 1] * Rate - 1e-6)), last = int(std::ceil(end * Rate - 1e-6));
            QCOMPARE(at, first);
            QCOMPARE(pictures.frames.size(), last - first);
            for (int i = 0; i < pictures.frames.size(); ++i, ++at) {
                const int groupStart = at / Group * Group;
                const bool wholeGroupInside = groupStart >= first && groupStart + Group <= last;
                if (allCopied || wholeGroupInside) {
                    QVERIFY2(pictures.frames[i] == original.frames[at], qPrintable(QStringLiteral("%1: picture %2 differs").arg(name).arg(at)));
                } else {
                    const double psnr = lumaPsnr(pictures.frames[i], original.frames[at], W, H);
                    QVERIFY2(psnr >= 38, qPrintable(QStringLiteral("%1: picture %2 at %3 dB").arg(name).arg(at).arg(psnr)));
                }
            }
        }
        QCOMPARE(at, Seconds * Rate);
    }

    // Two clips bridged with the shipped bridge, joined byte by byte and converted: the
    // joined file lasts as long as both, with picture and sound to the end.
    void joinedFileLastsAsLongAsItsItems()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString a = env.path("clip.avi"), b = env.path("song.avi");
        QVERIFY(makeClip(a, 2));
        QVERIFY(makeClip(b, 3));
        FFmpegVideoEngine engine;
        ItemRowList rows({itemOf(a), itemOf(b)});
        JoinJob job(engine, rows, nullptr);
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        // The bridged files, looked at while the final run converts their join.
        QStringList bridgedOk;
        QObject::connect(&job, &JoinJob::phaseChanged, [&](JoinJob::Phase phase) {
            if (phase == JoinJob::Phase::Joining)
                for (const char *bridged : {"1.mpeg", "2.mpeg"})
                    if (enginetest::probeFile(job.workFolder() + QLatin1String(bridged)).ok)
                        bridgedOk << QLatin1String(bridged);
        });
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        setup.Destination = ReadScenario(kAvi, &engine).value();
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(job.joinedFile(), setup.DestinationFolder + "joined.avi");
        QCOMPARE(bridgedOk, (QStringList{"1.mpeg", "2.mpeg"}));
        const auto joined = enginetest::probeFile(job.joinedFile());
        QVERIFY(joined.ok);
        QVERIFY(!joined.video.isEmpty() && !joined.audio.isEmpty());
        QVERIFY2(qAbs(joined.duration - 5.0) <= 1.0, qPrintable(QString::number(joined.duration)));
        // The work folder went with the job: the destination holds the joined file alone.
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"joined.avi"});
    }

    // A destination scenario that keeps the codecs joins the items by copying their packets:
    // items whose streams agree with the first's go in as they are, byte for byte, with no
    // bridge; an item that differs (another picture size) is encoded alone to match, and
    // the joined file lasts as long as all of them.
    void sameCodecsJoinByPackets_data()
    {
        QTest::addColumn<QStringList>("sizes"); // one clip each, of 2, 3 and 1 seconds
        QTest::addColumn<int>("encoded");
        QTest::newRow("two that agree") << QStringList{"160x120", "160x120"} << 0;
        QTest::newRow("the third differs") << QStringList{"160x120", "160x120", "320x240"} << 1;
    }
    void sameCodecsJoinByPackets()
    {
        QFETCH(QStringList, sizes);
        QFETCH(int, encoded);
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const int seconds[] = {2, 3, 1};
        QList<ItemRow> items;
        QStringList clips;
        double total = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString clip = env.path(QStringLiteral("clip%1.avi").arg(i + 1));
            const QString d = QString::number(seconds[i]);
            QVERIFY(enginetest::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=size=" + sizes[i] + ":rate=25:duration=" + d, "-f",
                                                "lavfi", "-i", "sine=frequency=440:duration=" + d, "-c:v", "mpeg4", "-c:a",
                                                "mp3"}));
            items << itemOf(clip);
            clips << clip;
            total += enginetest::probeFile(clip).duration;
        }
        FFmpegVideoEngine engine;
        ItemRowList rows(items);
        JoinJob job(engine, rows, nullptr);
        QStringList log;
        QObject::connect(&job, &EngineJob::logLine, [&](const QString &line) { log << line; });
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        Scenario same;
        same.VideoCodec = "Same Video Codec";
        same.AudioCodec = "Same Audio Codec";
        setup.Destination = same;
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(log.join('\n')));
        QCOMPARE(job.joinedFile(), setup.DestinationFolder + "joined.avi");
        QCOMPARE(log.count(" - Start bridging..."), encoded);
        QVERIFY2(log.contains(" - The items keep their codecs: their packets are copied into the joined file."), qPrintable(log.join('\n')));
        if (encoded)
            QVERIFY2(log.contains(" - clip3.avi differs from the first item (its video stream 0 differs): it is encoded to match."),
                     qPrintable(log.join('\n')));

        // The agreeing items' pictures are the joined file's first packets, unchanged.
        const QList<QByteArray> joined = videoPackets(job.joinedFile());
        QList<QByteArray> copied;
        for (int i = 0; i < sizes.size() - encoded; ++i)
            copied += videoPackets(clips[i]);
        QVERIFY(!copied.isEmpty());
        QCOMPARE(joined.mid(0, copied.size()), copied);
        if (!encoded)
            QCOMPARE(joined.size(), copied.size());
        const auto probed = enginetest::probeFile(job.joinedFile());
        QVERIFY(probed.ok);
        QCOMPARE(QSize(probed.width, probed.height), QSize(160, 120));
        QVERIFY2(qAbs(probed.duration - total) <= 0.1, qPrintable(QStringLiteral("%1 s of %2 s").arg(probed.duration).arg(total)));
        // Every picture decodes, the encoded one too.
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-i", job.joinedFile(), "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(decode.readAllStandardError()), QString());
        QCOMPARE(QDir(setup.DestinationFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"joined.avi"});
    }

    // The shipped bridge keeps the first item's picture: a 1280x720 clip joined with a
    // 320x240 one is bridged, joined and converted at 1280x720, not at a bridge size of its own.
    void joinKeepsTheFirstItemsSize()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(installScenarios());
        const QString a = env.path("wide.avi"), b = env.path("small.avi");
        for (const auto &[path, size] : {std::pair{a, "1280x720"}, std::pair{b, "320x240"}})
            QVERIFY(enginetest::makeClip(path, {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=1").arg(QLatin1String(size)),
                                                "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "mp3"}));
        FFmpegVideoEngine engine;
        ItemRowList rows({itemOf(a), itemOf(b)});
        JoinJob job(engine, rows, nullptr);
        JoinSetup setup;
        setup.DestinationFolder = env.path("joined/");
        QList<QSize> bridged;
        QObject::connect(&job, &JoinJob::phaseChanged, [&](JoinJob::Phase phase) {
            if (phase == JoinJob::Phase::Joining)
                for (const char *name : {"1.mpeg", "2.mpeg"}) {
                    const auto probed = enginetest::probeFile(job.workFolder() + QLatin1String(name));
                    bridged << QSize(probed.width, probed.height);
                }
        });
        setup.Bridge = ReadScenario(kBridge, &engine).value();
        setup.Destination = ReadScenario(kAvi, &engine).value();
        setup.JoinedNameTemplate = "joined.[dest_extension]";
        QVERIFY(job.start(setup));
        QVERIFY(QTest::qWaitFor([&] { return !job.isRunning(); }, 180000));
        QVERIFY2(!job.jobFailed(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(bridged, (QList<QSize>{QSize(1280, 720), QSize(1280, 720)}));
        const auto joined = enginetest::probeFile(job.joinedFile());
        QVERIFY(joined.ok);
        QCOMPARE(QSize(joined.width, joined.height), QSize(1280, 720));
    }
};

QTEST_GUILESS_MAIN(TestSplitJoinMedia)
#include "tst_splitjoinmedia.moc"
