// Runs a batch job in the converter window and reports the longest time the UI thread
// did not get to a 5 ms probe timer while the job ran.
//   jobs_ui_stall SCENARIO OUTDIR FILE...
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/ConverterWindow.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: jobs_ui_stall SCENARIO OUTDIR FILE...\n");
        return 2;
    }
    ItemRowList rows;
    {
        FFmpegVideoEngine probe;
        for (int i = 3; i < args.size(); ++i)
            if (probe.openSource(args[i]) == 0)
                rows.append(NewItemRow(args[i], QFileInfo(args[i]).size(), probe.sourceInfo().facts));
    }
    // The options the desktop would hand the window, read from the settings.
    AppOptions options;
    loadOptions(options);
    ConverterWindow window(rows, std::make_unique<FFmpegVideoEngine>(), options);
    window.findChild<QComboBox *>(QStringLiteral("cboScens"))->setCurrentText(args[1]);
    window.findChild<QComboBox *>(QStringLiteral("txtToPath"))->setEditText(args[2]);
    window.show();

    QElapsedTimer clock;
    qint64 last = 0, worst = 0, ticks = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - last);
        last = now;
        ++ticks;
    });
    QObject::connect(&window.job(), &BatchJob::finished, &app, [&] {
        probe.stop();
        std::printf("items %d converted %d, probe ticks %lld, longest UI stall %.1f ms\n", rows.count(),
                    window.job().convertedCount(), ticks, worst / 1e6);
        app.quit();
    });
    // The window's first paint (fonts, styles) is over before the measuring starts.
    QTimer::singleShot(500, [&] {
        clock.start();
        probe.start();
        window.findChild<QPushButton *>(QStringLiteral("cmdStart"))->click();
    });
    app.exec();
    return window.job().convertedCount() == rows.count() ? 0 : 1;
}
