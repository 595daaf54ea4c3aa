// Drives the converter engine from the command line for the benchmark scripts.
//   engine_bench probe FILE...        probes every file in one process
//   engine_bench convert SRC DST FORMAT VIDEOCODEC AUDIOCODEC VIDEOKBPS AUDIOKBPS
// FORMAT and the codecs are 1-based list positions; a rate of -1 keeps the default.
#include "platform/engine/FFmpegVideoEngine.h"

#include <QCoreApplication>
#include <QTextStream>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR); // as the application runs, and as the ffmpeg program is run beside it
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    FFmpegVideoEngine engine;
    if (args.size() >= 3 && args[1] == QLatin1String("probe")) {
        int failed = 0;
        for (int i = 2; i < args.size(); ++i)
            failed += engine.openSource(args[i]) != 0;
        err << (args.size() - 2) << " probed, " << failed << " failed\n";
        return failed ? 1 : 0;
    }
    if (args.size() == 9 && args[1] == QLatin1String("convert")) {
        RunSettings settings;
        settings.choices[int(EngineChoice::OutputFormat)] = args[4].toInt();
        settings.choices[int(EngineChoice::VideoCodec)] = args[5].toInt();
        settings.choices[int(EngineChoice::AudioCodec)] = args[6].toInt();
        if (args[7].toInt() > 0)
            settings.numbers.VideoBitrate = args[7].toInt();
        if (args[8].toInt() > 0)
            settings.numbers.AudioBitrate = args[8].toInt();
        if (engine.openSource(args[2]) != 0) {
            err << "cannot open " << args[2] << "\n";
            return 1;
        }
        settings.run.SourceFile = args[2];
        settings.run.DestinationFile = args[3];
        settings.run.OverwriteOutput = true;
        int code = 0;
        QObject::connect(&engine, &VideoEngine::ConvertError, [&](int c, const QString &text) {
            code = c;
            err << "error " << c << ": " << text << "\n";
        });
        QObject::connect(&engine, &VideoEngine::ConvertDone, &app, &QCoreApplication::quit);
        engine.start(settings);
        app.exec();
        return code ? 1 : 0;
    }
    err << "usage: engine_bench probe FILE... | convert SRC DST FORMAT VCODEC ACODEC VKBPS AKBPS\n";
    return 2;
}
