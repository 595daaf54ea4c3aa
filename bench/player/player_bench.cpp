// Our own player on one file, drawn into an off-screen picture of the source's size, ticked
// every millisecond as the main window's panel ticks it. Prints the pictures shown and
// dropped, the time from Play to the first picture, and the CPU seconds of the whole run.
#include "platform/player/PlayEngine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

namespace {
double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_bench FILE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    QImage canvas;
    int shown = 0;
    PlayEngine engine({}, [&](const PlayerFrame &f) {
        if (canvas.size() != QSize(f.width, f.height))
            canvas = QImage(f.width, f.height, QImage::Format_RGB32);
        const QImage picture(reinterpret_cast<const uchar *>(f.pixels.constData()), f.width, f.height, f.stride,
                             QImage::Format_RGB32);
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
        ++shown;
    });
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    engine.OpenAndPlay(QString::fromLocal8Bit(argv[1]));
    while (engine.State() == PreviewPlayer::Playing) {
        engine.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (engine.failed()) {
        std::fprintf(stderr, "player_bench: cannot play %s\n", argv[1]);
        return 1;
    }
    std::printf("shown %d dropped %d first_picture_ms %.1f cpu_s %.2f wall_s %.2f\n", shown, engine.droppedFrames(),
                engine.firstPictureDelay() * 1000, cpuSeconds() - cpuBefore, wall);
    return 0;
}
