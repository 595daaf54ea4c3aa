// Scripts rendered by the frame server, checked on their pictures and sound.
#include "EngineTestSupport.h"
#include "TestEnv.h"
#include "platform/engine/EnginePresets.h"
#include "platform/media/MediaProbe.h"
#include "platform/framesrv/AvsScript.h"
#include "platform/framesrv/FrameServer.h"
#include "platform/framesrv/ScriptSource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

using enginetest::makeClip;

namespace {

// A script's output as the engine reads it: each picture's planes and all samples.
struct Rendered {
    // Negative when opening or reading fails. Reaching the end of the input counts as success.
    int error = 0;
    // Filled by the frame server only when it refuses to open the script.
    QString reason;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    // In seconds, converted from the container's duration.
    double duration = 0;
    QVector<QByteArray> pictures; // yuv420p, whole frames
    QVector<qint16> samples;      // interleaved

    // The luma plane is the first width*height bytes of each picture, with the row stride equal to
    // the width.
    int luma(int frame, int x, int y) const { return uchar(pictures[frame][y * width + x]); }
    // The mean over the half-open box from (x0, y0) up to but not including (x1, y1). For example,
    // (0, 0, W, 16) covers the top 16 rows.
    double meanLuma(int frame, int x0, int y0, int x1, int y1) const
    {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += luma(frame, x, y);
        return sum / double((x1 - x0) * (y1 - y0));
    }
    // The sum of squared luma steps between neighbours: what blurring lowers and sharpening raises.
    double edgeEnergy(int frame) const
    {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 1; x < width; ++x)
                sum += std::pow(luma(frame, x, y) - luma(frame, x - 1, y), 2);
        return sum;
    }
    // MD5 of a whole picture, used to test two frames for exact equality.
    QByteArray checksum(int frame) const { return QCryptographicHash::hash(pictures[frame], QCryptographicHash::Md5); }
};

// Opens a script through the frame server and keeps every packet's raw bytes. Video packets are
// taken as whole yuv420p pictures, and audio packets as little-endian 16-bit samples.
Rendered render(const QString &script)
{
    Rendered r;
    // This flag is never raised, so only the expiry given to expireIn can interrupt the open.
    std::atomic<bool> never{false};
    MediaProbe::Interrupt interrupt{&never};
    interrupt.expireIn(120);
    av::InputPtr in;
    r.error = FrameServer::openInput(script, in, interrupt, &r.reason);
    if (r.error < 0)
        return r;
    // AV_TIME_BASE counts microseconds, so dividing by it gives seconds.
    r.duration = double(in->duration) / AV_TIME_BASE;
    const int v = MediaProbe::bestVideoStream(in.get()), a = MediaProbe::bestAudioStream(in.get());
    r.width = in->streams[v]->codecpar->width;
    r.height = in->streams[v]->codecpar->height;
    // A script without sound has no audio stream, and its rate and channel count then stay 0.
    if (a >= 0) {
        r.sampleRate = in->streams[a]->codecpar->sample_rate;
        r.channels = in->streams[a]->codecpar->ch_layout.nb_channels;
    }
    av::PacketPtr p = av::makePacket();
    // Each packet's data is copied before the packet is unreferenced, because the next read reuses
    // the packet.
    while ((r.error = av_read_frame(in.get(), p.get())) >= 0) {
        const QByteArray data(reinterpret_cast<const char *>(p->data), p->size);
        // Samples are rebuilt low byte first. An odd byte left at the end of a packet is dropped.
        if (p->stream_index == v)
            r.pictures << data;
        else if (p->stream_index == a)
            for (int i = 0; i + 1 < data.size(); i += 2)
                r.samples << qint16(uchar(data[i]) | (uchar(data[i + 1]) << 8));
        av_packet_unref(p.get());
    }
    // Reading to the end leaves AVERROR_EOF, the normal finish, which becomes 0; any other
    // negative code stays.
    if (r.error == AVERROR_EOF)
        r.error = 0;
    return r;
}

// Root mean square over count values starting at from, with both stereo channels mixed together.
// For example, values 3 and -4 give sqrt(25/2), about 3.54.
double rms(const QVector<qint16> &samples, int from, int count)
{
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

} // namespace

class TestFrameServer : public QObject {
    Q_OBJECT

    TestEnv m_env;
    // Every clip and script made by the slots lives here and is removed along with the test
    // object.
    QTemporaryDir m_dir;
    // The four source files that initTestCase makes.
    QString m_clip, m_second, m_wav, m_adpcm;
    // Rendered once in initTestCase. Every effect and sound check compares against it.
    Rendered m_plain; // the clip through a script with no effects

    // Overwrites the named file on each call, so slots that reuse a name such as effect.avs render
    // the latest text.
    QString writeScript(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    }
    QString clipScript(const QStringList &effects, const QString &result = QStringLiteral("return videoclip"))
    {
        QString text = QStringLiteral("#The files:\r\nFile1 = Directshowsource(\"%1\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\n").arg(m_clip);
        for (const QString &e : effects)
            text += e + QStringLiteral("\r\n");
        return text + QStringLiteral("\r\n#Return the results:\r\n") + result + QStringLiteral("\r\n");
    }

private slots:
    void initTestCase()
    {
        // Every slot needs the built-in frame server, so without it the whole run fails here.
        QVERIFY(kFrameServerBuiltIn && IsAviSynthInstalled());
        m_clip = m_dir.filePath("clip.mkv");
        m_second = m_dir.filePath("second.mp4");
        m_wav = m_dir.filePath("tone.wav");
        m_adpcm = m_dir.filePath("packed.wav");
        // Lossless pictures, so moved pixels can be compared exactly.
        QVERIFY(makeClip(m_clip, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100", "-t", "2", "-ac", "2", "-c:v", "ffv1",
                                  "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}));
        // A second source with a different size, rate and lossy codecs, so that a join can be seen
        // to take its format from the first file.
        QVERIFY(makeClip(m_second, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                                    "sine=frequency=880:sample_rate=48000", "-t", "1", "-c:v", "mpeg4", "-c:a", "aac"}));
        // A three-second mono tone, longer than the two-second clip, so that AudioDub's trimming
        // to the picture length shows. Half volume keeps the samples clear of clipping.
        QVERIFY(makeClip(m_wav, {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=3", "-ac", "1",
                                 "-af", "volume=0.5", "-c:a", "pcm_s16le"}));
        // ADPCM-coded, so that WavSource can refuse it as not plain PCM.
        QVERIFY(makeClip(m_adpcm, {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "adpcm_ms"}));
        m_plain = render(writeScript("plain.avs", clipScript({})));
        QVERIFY2(m_plain.error == 0, qPrintable(m_plain.reason));
        QCOMPARE(m_plain.width, 160);
        QCOMPARE(m_plain.height, 120);
        // Two seconds at 25 pictures per second gives 50 pictures.
        QCOMPARE(m_plain.pictures.size(), 50);
    }

    // Each effect on the clip's pictures: the size it gives and what it does to pixels.
    void effectsChangePictures()
    {
        const Rendered &in = m_plain;
        // last is the index of the 50th picture.
        const int W = 160, H = 120, last = 49;
        struct Row {
            const char *effect;
            int width, height;
            std::function<bool(const Rendered &)> holds;
        };
        // Builds a check that samples every fifth column of every seventh row of the output
        // instead of every pixel.
        const auto everyPixel = [&](int frame, const std::function<bool(const Rendered &, int, int)> &same) {
            return [=](const Rendered &out) {
                for (int y = 0; y < out.height; y += 7)
                    for (int x = 0; x < out.width; x += 5)
                        if (!same(out, x, y))
                            return false;
                Q_UNUSED(frame);
                return true;
            };
        };
        // Each row gives the effect call, the size its pictures must have and a check on the
        // output. For the turns, width and height swap: TurnLeft's output pixel (x, y) is source
        // pixel (W-1-y, x), so output (0, 0) comes from (159, 0), the top right corner. A negative
        // crop width or height counts back from the right or bottom edge, so (8, 4, -8, -4) gives
        // 144x112.
        const std::vector<Row> rows = {
            {"TurnLeft (videoclip)", H, W, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, W - 1 - y, x); })},
            {"TurnRight (videoclip)", H, W, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, y, H - 1 - x); })},
            {"Turn180 (videoclip)", W, H, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, W - 1 - x, H - 1 - y); })},
            {"FlipHorizontal (videoclip)", W, H, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, W - 1 - x, y); })},
            {"FlipVertical (videoclip)", W, H, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, x, H - 1 - y); })},
            {"Crop (videoclip, 10, 20, 64, 48)", 64, 48, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, x + 10, y + 20); })},
            {"Crop (videoclip, 0, 0, 0, 0)", W, H, [&](const Rendered &o) { return o.checksum(7) == in.checksum(7); }},
            {"Crop (videoclip, 8, 4, -8, -4)", W - 16, H - 8, everyPixel(0, [&](const Rendered &o, int x, int y) { return o.luma(0, x, y) == in.luma(0, x + 8, y + 4); })},
            {"AddBorders (videoclip, 10, 20, 30, 40)", W + 40, H + 60, [&](const Rendered &o) {
                 // Left, top, right and bottom borders of 10, 20, 30 and 40 give 200x180. The top
                 // 20 rows, the bottom 40 rows and the left 10 columns must all have black's luma
                 // of 16, and source pixel (33, 17) must reappear shifted by (10, 20).
                 return o.meanLuma(0, 0, 0, W + 40, 20) == 16 && o.meanLuma(0, 0, H + 20, W + 40, H + 60) == 16
                        && o.meanLuma(0, 0, 0, 10, H + 60) == 16 && o.luma(0, 10 + 33, 20 + 17) == in.luma(0, 33, 17);
             }},
            {"AddBorders (videoclip, 2, 2, 2, 2, color=16777215)", W + 4, H + 4, [&](const Rendered &o) { return o.luma(3, 0, 0) == 235; }},
            {"Letterbox (videoclip, 16, 24)", W, H, [&](const Rendered &o) {
                 // Letterbox blacks out 16 rows at the top and 24 at the bottom. Row 16, the first
                 // row below the top band, and the middle of the picture must stay as they were.
                 return o.meanLuma(5, 0, 0, W, 16) == 16 && o.meanLuma(5, 0, H - 24, W, H) == 16
                        && o.luma(5, 50, 60) == in.luma(5, 50, 60) && o.luma(5, 50, 16) == in.luma(5, 50, 16);
             }},
            {"Letterbox (videoclip, 0, 0, x1=20, x2=30)", W, H, [&](const Rendered &o) {
                 // The x1 and x2 arguments black out 20 columns on the left and 30 on the right
                 // instead of rows.
                 return o.meanLuma(5, 0, 0, 20, H) == 16 && o.meanLuma(5, W - 30, 0, W, H) == 16 && o.luma(5, 60, 60) == in.luma(5, 60, 60);
             }},
            {"FadeIn (videoclip, 10, color=0, fps=24.0)", W, H, [&](const Rendered &o) {
                 // The first picture is near black (mean luma at most 17), picture 5 is already
                 // brighter, and picture 20 lies past the fade, identical to the source.
                 return o.meanLuma(0, 0, 0, W, H) <= 17 && o.checksum(20) == in.checksum(20) && o.meanLuma(5, 0, 0, W, H) > 17;
             }},
            {"FadeOut (videoclip, 10, color=0, fps=24.0)", W, H, [&](const Rendered &o) {
                 // The last picture has faded to near black, while picture 20, far from the end,
                 // is untouched.
                 return o.meanLuma(last, 0, 0, W, H) <= 17 && o.checksum(20) == in.checksum(20);
             }},
            {"Reverse (videoclip)", W, H, [&](const Rendered &o) {
                 // Picture i must be identical to the source's picture 49-i.
                 for (int i = 0; i <= last; ++i)
                     if (o.checksum(i) != in.checksum(last - i))
                         return false;
                 return true;
             }},
            {"Blur (videoclip, 1)", W, H, [&](const Rendered &o) { return o.edgeEnergy(10) < 0.8 * in.edgeEnergy(10); }},
            {"Blur (videoclip, 0)", W, H, [&](const Rendered &o) { return o.checksum(10) == in.checksum(10); }},
            {"Sharpen (videoclip, 1)", W, H, [&](const Rendered &o) { return o.edgeEnergy(10) > 1.2 * in.edgeEnergy(10); }},
            {"Subtitle (videoclip, \"Hello\", x=16, y=32, size=20, text_color=16711680, first_frame=10, last_frame=19)", W, H,
             [&](const Rendered &o) {
                 // Every changed pixel must lie in pictures 10 to 19 and inside a box that starts
                 // one pixel left of and above (16, 32) and is up to 80 wide and 26 high. At least
                 // one pixel must change.
                 bool inside = false;
                 for (int f = 0; f <= last; ++f) {
                     for (int y = 0; y < H; ++y)
                         for (int x = 0; x < W; ++x) {
                             if (o.luma(f, x, y) == in.luma(f, x, y))
                                 continue;
                             const bool box = f >= 10 && f <= 19 && x >= 15 && x < 16 + 80 && y >= 31 && y < 32 + 26;
                             if (!box)
                                 return false; // a change outside the text's box or frames
                             inside = true;
                         }
                 }
                 return inside;
             }},
        };
        for (const Row &row : rows) {
            // Every row writes the same effect.avs, and each is rendered before the next row
            // overwrites it.
            const Rendered out = render(writeScript("effect.avs", clipScript({QStringLiteral("videoclip = ") + row.effect})));
            QVERIFY2(out.error == 0, qPrintable(QStringLiteral("%1: %2").arg(row.effect, out.reason)));
            QVERIFY2(out.width == row.width && out.height == row.height,
                     qPrintable(QStringLiteral("%1 gives %2x%3").arg(row.effect).arg(out.width).arg(out.height)));
            // None of these effects changes the number of pictures.
            QVERIFY2(out.pictures.size() == in.pictures.size(), row.effect);
            QVERIFY2(row.holds(out), row.effect);
        }
    }

    // Blur and Sharpen on a one-pixel line: the line's spread over the rows above and below
    // is the kernel's column, (w, 1 - 2w, w) with w = (1 - 2^-a) / 2 and Sharpen(a) = Blur(-a).
    void kernelsSpreadALine()
    {
        const QString lined = m_dir.filePath("line.mkv");
        // A 32x16 picture of luma 100 except for row 8, which is 160.
        const int Line = 8, Back = 100, Lit = 160;
        QVERIFY(makeClip(lined, {"-f", "lavfi", "-i",
                                 QStringLiteral("nullsrc=size=32x16:rate=25,format=yuv420p,geq=lum='if(eq(Y,%1),%2,%3)':cb=128:cr=128")
                                     .arg(Line).arg(Lit).arg(Back),
                                 "-t", "0.2", "-c:v", "ffv1"}));
        // Checks on the formula: Blur(1) gives w = (1 - 1/2) / 2 = 0.25. Blur(1.58) gives w of
        // about 0.333, since 2^-1.58 is about 0.334. Sharpen(0.5) is Blur(-0.5), giving w = (1 -
        // sqrt 2) / 2.
        const struct {
            const char *effect;
            double side; // w of the kernel's column
        } rows[] = {
            {"Blur (videoclip, 1.58)", 1.0 / 3.0}, // the plain 3x3 average
            {"Blur (videoclip, 1)", 0.25},
            {"Blur (videoclip, -1)", -0.5},
            {"Sharpen (videoclip, 1)", -0.5},      // centre 2, sides -1/2
            {"Sharpen (videoclip, 0.5)", (1.0 - std::sqrt(2.0)) / 2.0},
            {"Sharpen (videoclip, -1.58)", 1.0 / 3.0},
        };
        for (const auto &row : rows) {
            const QString text = QStringLiteral("File1 = Directshowsource(\"%1\")\r\nvideoclip = File1\r\nvideoclip = %2\r\n"
                                                "return videoclip\r\n").arg(lined, QLatin1String(row.effect));
            const Rendered out = render(writeScript("line.avs", text));
            QVERIFY2(out.error == 0, qPrintable(QStringLiteral("%1: %2").arg(row.effect, out.reason)));
            const double step = Lit - Back;
            // Worked for Blur(1): the step is 60, so rows 7 and 9 expect 100 + 15 = 115 and row 8
            // expects 100 + 30 = 130.
            const double want[] = {Back + step * row.side, Back + step * (1 - 2 * row.side), Back + step * row.side};
            for (int x = 0; x < out.width; ++x) {
                // One luma step of tolerance allows for rounding. The line is uniform along x, so
                // the kernel's horizontal part changes nothing and every column must match.
                for (int d = -1; d <= 1; ++d)
                    QVERIFY2(std::abs(out.luma(0, x, Line + d) - want[d + 1]) <= 1.0,
                             qPrintable(QStringLiteral("%1: row %2 column %3 is %4, not %5")
                                            .arg(row.effect).arg(Line + d).arg(x).arg(out.luma(0, x, Line + d)).arg(want[d + 1])));
                // Two rows away the three-row kernel no longer reaches, so the background stays
                // exact.
                QCOMPARE(out.luma(0, x, Line - 2), Back);
                QCOMPARE(out.luma(0, x, Line + 2), Back);
            }
        }
    }

    // Reverse plays the sound backwards as well; a fade lowers it at the start.
    void effectsChangeTheClipsSound()
    {
        const Rendered reversed = render(writeScript("rev.avs", clipScript({"videoclip = Reverse (videoclip)"})));
        QCOMPARE(reversed.samples.size(), m_plain.samples.size());
        const int n = m_plain.samples.size();
        // The samples are interleaved stereo, so the last sample frame's left value sits at n-2.
        // Reversing whole sample frames moves it to index 0 and keeps the channel order.
        QCOMPARE(reversed.samples[0], m_plain.samples[n - 2]);
        QCOMPARE(reversed.samples[n - 2], m_plain.samples[0]);
        const Rendered faded = render(writeScript("fade.avs", clipScript({"videoclip = FadeIn (videoclip, 25, color=0, fps=24.0)"})));
        // The first 2000 values are 1000 stereo frames, about 23 ms at 44100, well inside the
        // fade, where the level must be under a fifth of the plain clip's.
        QVERIFY(rms(faded.samples, 0, 2000) < 0.2 * rms(m_plain.samples, 0, 2000));
        // Index 88200 is one second into stereo at 44100, and from there the level must equal the
        // plain clip's exactly.
        QCOMPARE(rms(faded.samples, 88200, 2000), rms(m_plain.samples, 88200, 2000));
    }

    // Joined files take the first one's size and rate; their durations add up.
    void joinAddsDurations()
    {
        const QString text = QStringLiteral("File1 = Directshowsource(\"%1\")\r\nFile2 = Directshowsource(\"%2\")\r\n"
                                            "videoclip = File1 ++ File2\r\nreturn videoclip\r\n").arg(m_clip, m_second);
        const Rendered out = render(writeScript("join.avs", text));
        QVERIFY2(out.error == 0, qPrintable(out.reason));
        QCOMPARE(out.width, 160);
        QCOMPARE(out.height, 120);
        // The first file's 50 pictures plus the second file's one second, taken at the first
        // file's 25 per second, give 75.
        QCOMPARE(out.pictures.size(), 75);
        QCOMPARE(out.duration, 3.0);
        QCOMPARE(out.sampleRate, 44100);
        // Halving the interleaved count gives sample frames, which must be within 2048 of 3 x
        // 44100 = 132300.
        QVERIFY(std::abs(out.samples.size() / 2 - 3 * 44100) < 2048);
        // The join leaves the first picture identical to the plain clip's.
        QCOMPARE(out.checksum(0), m_plain.checksum(0));
    }

    // AudioDub puts the WAV's sound under the pictures, fitted to their length;
    // AudioDubEx keeps the whole WAV.
    void audioDubTakesTheWav_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("seconds");
        // AudioDub lasts as long as the pictures, 2 s, while AudioDubEx lasts as long as the WAV,
        // 3 s.
        QTest::newRow("AudioDub") << "return AudioDub(videoclip, audio)" << 2.0;
        QTest::newRow("AudioDubEx") << "return AudioDubEx(videoclip, audio)" << 3.0;
    }
    void audioDubTakesTheWav()
    {
        QFETCH(QString, result);
        QFETCH(double, seconds);
        const Rendered out = render(writeScript("dub.avs", clipScript({QStringLiteral("audio = WavSource (\"%1\")").arg(m_wav)}, result)));
        QVERIFY2(out.error == 0, qPrintable(out.reason));
        QCOMPARE(out.sampleRate, 22050);
        QCOMPARE(out.channels, 1);
        QCOMPARE(out.duration, seconds);
        QVERIFY(std::abs(out.samples.size() - int(seconds * 22050)) < 64);
        // The samples are the WAV's own.
        Rendered wav;
        QFile f(m_wav);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        // The PCM data starts after the "data" chunk id and its 4-byte size, hence the offset of
        // 8.
        const qsizetype data = bytes.indexOf("data");
        QVERIFY(data > 0);
        bytes = bytes.mid(data + 8);
        // The loop runs up to byte 44100, two bytes per sample, so it reads 22050 mono samples,
        // the first second.
        for (int i = 0; i + 1 < 2 * 22050; i += 2)
            wav.samples << qint16(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        // The 5000 samples from index 1000 onward must match the file's exactly.
        QCOMPARE(out.samples.mid(1000, 5000), wav.samples.mid(1000, 5000));
    }

    // What cannot be rendered is refused with the line and the reason, never half-done.
    void badScriptsAreRefused_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reason");
        const QString src = QStringLiteral("File1 = Directshowsource(\"%1\")\nvideoclip = File1\n").arg(m_clip);
        // "videoclip = Blur (videoclip, 1" is 30 characters long, so the error points at column
        // 31, just past its end.
        QTest::newRow("syntax") << src + "videoclip = Blur (videoclip, 1\nreturn videoclip" << "Line 3, column 31: \",\" or \")\" expected";
        QTest::newRow("unknown function") << src + "videoclip = Explode (videoclip)\nreturn videoclip" << "Line 3, column 13: unknown function \"Explode\"";
        QTest::newRow("empty argument") << src + "videoclip = AddBorders (videoclip, , 0, 0, 0)\nreturn videoclip" << "Line 3, column 36: argument 2 of AddBorders is empty";
        // Column 13 is the first column after "videoclip = ", where a value should start.
        QTest::newRow("no files") << "videoclip = \nreturn videoclip" << "Line 1, column 13: a value is missing";
        QTest::newRow("no return") << src << "the script has no return line";
        QTest::newRow("missing source") << "File1 = Directshowsource(\"/nowhere/x.avi\")\nvideoclip = File1\nreturn videoclip" << "File1 /nowhere/x.avi cannot be opened";
        // The source named here is a script itself, plain.avs from initTestCase.
        QTest::newRow("script in a script") << QStringLiteral("File1 = Directshowsource(\"%1\")\nreturn File1").arg(m_dir.filePath("plain.avs")) << "a script cannot open another script";
        QTest::newRow("wav not PCM") << src + QStringLiteral("audio = WavSource (\"%1\")\nreturn AudioDub(videoclip, audio)").arg(m_adpcm) << "Line 3: " + m_adpcm + " is not a standard PCM WAV file.";
        QTest::newRow("crop too large") << src + "videoclip = Crop (videoclip, 100, 0, 100, 50)\nreturn videoclip" << "Line 3: Crop (100, 0, 100, 50) does not fit in the 160x120 picture";
        QTest::newRow("negative border") << src + "videoclip = AddBorders (videoclip, -4, 0, 0, 0)\nreturn videoclip" << "Line 3: AddBorders takes no negative borders";
        QTest::newRow("blur range") << src + "videoclip = Blur (videoclip, 2)\nreturn videoclip" << "Line 3: The amount 2 is outside -1 to 1.58";
        QTest::newRow("sharpen range") << src + "videoclip = Sharpen (videoclip, -1.6)\nreturn videoclip" << "Line 3: The amount -1.6 is outside -1.58 to 1";
        QTest::newRow("frames reversed") << src + "videoclip = Subtitle (videoclip, \"a\", first_frame=9, last_frame=3)\nreturn videoclip" << "Line 3: the first frame 9 comes after the last frame 3";
        // The plain string closes before hi, so at column 40 the parser meets h where a comma or
        // bracket must come.
        QTest::newRow("quote in plain quotes") << src + "videoclip = Subtitle (videoclip, \"say \"hi\"\")\nreturn videoclip" << "Line 3, column 40: \",\" or \")\" expected";
        QTest::newRow("colour") << src + "videoclip = AddBorders (videoclip, 1, 1, 1, 1, color=99999999)\nreturn videoclip" << "Line 3: the colour 99999999";
        QTest::newRow("after return") << src + "return videoclip\nvideoclip = Reverse (videoclip)" << "Line 4, column 1: nothing may follow the return line";
        // Bytes that cannot start any token are refused at the first column.
        QTest::newRow("binary") << QString::fromLatin1("\x01\x02\xff garbage") << "Line 1, column 1: unexpected character";
    }
    void badScriptsAreRefused()
    {
        QFETCH(QString, body);
        QFETCH(QString, reason);
        const Rendered out = render(writeScript("bad.avs", body));
        // A refusal gives a negative error, and the reason must hold the expected text.
        QVERIFY(out.error < 0);
        QVERIFY2(out.reason.contains(reason), qPrintable(out.reason));
    }

    // Reverse holds every picture; a clip too large for that is refused before any work.
    void reverseIsBounded()
    {
        const QString big = m_dir.filePath("big.mkv");
        // Four seconds at 25 per second is 100 pictures. At 1.5 bytes per yuv420p pixel, 100
        // pictures of 3840x2160 come to 1,244,160,000 bytes, or 1186 MB in units of 2^20, the
        // figure in the message.
        QVERIFY(makeClip(big, {"-f", "lavfi", "-i", "color=black:size=3840x2160:rate=25", "-t", "4", "-c:v", "mpeg4", "-q:v", "31"}));
        const Rendered out = render(writeScript("bigrev.avs", QStringLiteral("File1 = Directshowsource(\"%1\")\nvideoclip = File1\n"
                                                                             "videoclip = Reverse (videoclip)\nreturn videoclip\n").arg(big)));
        QVERIFY(out.error < 0);
        QVERIFY2(out.reason.startsWith("Line 3: Reverse would hold 1186 MB of pictures"), qPrintable(out.reason));
    }

    // A subtitle is drawn as it stands: quotes, commas, colons, brackets, backslashes and
    // expansion marks never reach the graph as anything but the text.
    void subtitleTextIsLiteral()
    {
        const QString text = QStringLiteral("It's \"x\": [a,b] {c}; %{pts} \\n 100%");
        // canQuote tells whether the text can be written as a script string at all, and quoted
        // gives that written form.
        QVERIFY(AvsScript::canQuote(text));
        const QString call = QStringLiteral("Subtitle (videoclip, %1, x=4, y=60)").arg(AvsScript::quoted(text));
        AvsScript::Call parsed;
        QString error;
        QVERIFY2(AvsScript::parseCall(call, parsed, error), qPrintable(error));
        QCOMPARE(parsed.arguments.at(1).value, text);
        // Four arguments: the clip, the text, x and y. None of the commas inside the text split
        // it.
        QCOMPARE(parsed.arguments.size(), size_t(4));
        const Rendered out = render(writeScript("literal.avs", clipScript({"videoclip = " + call})));
        QVERIFY2(out.error == 0, qPrintable(out.reason));
        QCOMPARE(out.pictures.size(), 50);
        // Drawn on every frame, below y=60 only, and wider than a short text would be.
        int right = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                if (out.luma(0, x, y) != m_plain.luma(0, x, y)) {
                    // Changed pixels may start one row above y=60 but never higher.
                    QVERIFY(y >= 59);
                    right = std::max(right, x);
                }
        QVERIFY(right > 120);
        // The last picture is drawn on too, not just the first.
        QVERIFY(out.checksum(49) != m_plain.checksum(49));
    }

    // The engine opens, probes and converts a script like a file, effects applied.
    void engineConvertsAScript()
    {
        // TurnLeft makes the picture 120x160, and the crop from the top left leaves 100x140. The
        // WAV dubbed under it sets the 22050 rate, while the length stays the clip's two seconds.
        const QString script = writeScript("all.avs", clipScript({"videoclip = TurnLeft (videoclip)",
                                                                  "videoclip = Crop (videoclip, 0, 0, 100, 140)",
                                                                  "videoclip = FadeIn (videoclip, 25, color=0, fps=24.0)",
                                                                  "videoclip = Subtitle (videoclip, \"Hi, there: [1]\")",
                                                                  QStringLiteral("audio = WavSource (\"%1\")").arg(m_wav)},
                                                                 "return AudioDub(videoclip, audio)"));
        FFmpegVideoEngine engine;
        RunSettings settings;
        const QString out = m_dir.filePath("all.mp4");
        QVERIFY(enginetest::prepare(engine, settings, script, out, EnginePresets::FormatMP4));
        const MediaFacts &facts = engine.sourceInfo().facts;
        QVERIFY(facts.video && facts.audio);
        QCOMPARE(QSize(facts.video->width, facts.video->height), QSize(100, 140));
        QCOMPARE(facts.wholeSeconds(), 2);
        QCOMPARE(facts.audio->sampleRate, 22050);
        const enginetest::RunResult r = enginetest::runEngine(engine, settings);
        QVERIFY2(r.finished && r.errorCode == 0, qPrintable(r.errorText));
        const enginetest::Probed p = enginetest::probeFile(out);
        QVERIFY(p.ok);
        QCOMPARE(p.width, 100);
        QCOMPARE(p.height, 140);
        QVERIFY(std::abs(p.duration - 2.0) < 0.1);
        // The first picture is black below the subtitle (the fade), a later one is not.
        const Rendered first = decodeLuma(out);
        QCOMPARE(first.pictures.size(), 50);
        // Rows 40 to 139 lie below the subtitle. In picture 0 the fade leaves them dark, with a
        // mean luma under 20; by picture 40 their mean is above 40.
        QVERIFY(first.meanLuma(0, 0, 40, 100, 140) < 20);
        QVERIFY(first.meanLuma(40, 0, 40, 100, 140) > 40);
        // The subtitle is drawn near the top left of every picture.
        QVERIFY(first.meanLuma(0, 0, 0, 100, 30) > first.meanLuma(0, 0, 40, 100, 140) + 5);
    }

    // Every picture of the source comes out, whether its decoder hands pictures back at
    // once or holds them for reordering (B-frames), with sound or without; and the engine
    // converts each of them.
    void everyPictureIsServed_data()
    {
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("intra only") << QStringList{"-c:v", "ffv1", "-c:a", "pcm_s16le", "clip.mkv"};
        QTest::newRow("reordered pictures") << QStringList{"-c:v", "libx264", "-bf", "3", "-c:a", "aac", "clip.mp4"};
        QTest::newRow("reordered, no sound") << QStringList{"-c:v", "libx264", "-bf", "3", "-an", "mute.mp4"};
        QTest::newRow("no reordering") << QStringList{"-c:v", "libx264", "-bf", "0", "-c:a", "aac", "flat.mp4"};
    }
    void everyPictureIsServed()
    {
        QFETCH(QStringList, codecs);
        // The last item of each row is the file name. Taking it leaves only the codec options for
        // makeClip.
        const QString source = m_dir.filePath("served-" + codecs.takeLast());
        QVERIFY(makeClip(source, QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-f", "lavfi", "-i",
                                             "sine=sample_rate=48000", "-t", "2", "-pix_fmt", "yuv420p"} + codecs));
        const QString script = writeScript("served.avs", QStringLiteral("File1 = Directshowsource(\"%1\")\r\n"
                                                                        "videoclip = File1\r\nreturn videoclip\r\n").arg(source));
        const Rendered served = render(script);
        QVERIFY2(served.error == 0, qPrintable(served.reason));
        QCOMPARE(served.pictures.size(), 60);

        FFmpegVideoEngine engine;
        RunSettings settings;
        const QString out = m_dir.filePath("served.mp4");
        QVERIFY(enginetest::prepare(engine, settings, script, out, EnginePresets::FormatMP4));
        const enginetest::RunResult r = enginetest::runEngine(engine, settings);
        QVERIFY2(r.finished && r.errorCode == 0, qPrintable(r.errorText));
        QCOMPARE(decodeLuma(out).pictures.size(), 60);
    }

    // A refused script fails the run with its reason.
    void engineReportsTheReason()
    {
        const QString script = writeScript("broken.avs", clipScript({"videoclip = Crop (videoclip, 0, 0, 999, 0)"}));
        FFmpegVideoEngine engine;
        RunSettings settings;
        QVERIFY(!enginetest::prepare(engine, settings, script, m_dir.filePath("broken.mp4"), EnginePresets::FormatMP4));
        const enginetest::RunResult r = enginetest::runEngine(engine, settings);
        QVERIFY(r.finished);
        QVERIFY2(r.errorText.contains("Line 6: Crop (0, 0, 999, 0) does not fit in the 160x120 picture"), qPrintable(r.errorText));
    }

private:
    // The luma of every picture of a converted file.
    static Rendered decodeLuma(const QString &path)
    {
        Rendered r;
        AVFormatContext *ctx = nullptr;
        // A file that cannot be opened gives an empty result with zero size.
        if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            return r;
        avformat_find_stream_info(ctx, nullptr);
        const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec *codec = avcodec_find_decoder(ctx->streams[v]->codecpar->codec_id);
        AVCodecContext *dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, ctx->streams[v]->codecpar);
        avcodec_open2(dec, codec, nullptr);
        r.width = dec->width;
        r.height = dec->height;
        AVPacket *p = av_packet_alloc();
        AVFrame *f = av_frame_alloc();
        const auto take = [&] {
            while (avcodec_receive_frame(dec, f) >= 0) {
                // Copies only the luma plane, row by row, because the decoder's linesize may be
                // wider than the picture.
                QByteArray plane(r.width * r.height, 0);
                for (int y = 0; y < r.height; ++y)
                    memcpy(plane.data() + y * r.width, f->data[0] + y * f->linesize[0], size_t(r.width));
                r.pictures << plane;
            }
        };
        while (av_read_frame(ctx, p) >= 0) {
            if (p->stream_index == v && avcodec_send_packet(dec, p) >= 0)
                take();
            av_packet_unref(p);
        }
        // A null packet flushes the decoder, so pictures held back for reordering come out as
        // well.
        avcodec_send_packet(dec, nullptr);
        take();
        av_frame_free(&f);
        av_packet_free(&p);
        avcodec_free_context(&dec);
        avformat_close_input(&ctx);
        return r;
    }
};

// Expands to a main() with a QCoreApplication, since nothing here shows a window.
QTEST_GUILESS_MAIN(TestFrameServer)
#include "tst_frameserver.moc"
