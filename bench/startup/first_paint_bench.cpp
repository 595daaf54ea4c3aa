// The main window of a user's start on an items list of 1,000 items of one clip: from
// main() to the window's first paint. Prints the milliseconds and the rows shown.
// Usage: first_paint_bench CLIP   (TARVELO_HOME and XDG_CONFIG_HOME name a fresh home)
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "mainwindow/ui/MainWindow.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/MessageBoxPrompt.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <cstdio>

namespace {
// Ends the event loop at the first paint of the watched window.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && ms < 0) {
            ms = m_clock.nsecsElapsed() / 1e6;
            // exit, not quit: quitting closes the window, and closing it asks the user.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};
}

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint_bench CLIP\n");
        return 2;
    }
    const QString clip = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // The home and its list are made before the clock starts again: they are the user's.
    {
        QCoreApplication setup(argc, argv);
        runInstall();
        QVector<ItemRow> rows(1000);
        for (int i = 0; i < rows.size(); ++i) {
            rows[i].ItemName = QStringLiteral("clip %1").arg(i);
            rows[i].Source = clip;
        }
        const QString folder = AppPaths::home() + QStringLiteral("/Main/");
        QDir().mkpath(folder);
        for (const QString &old : QDir(folder).entryList({QStringLiteral("*.flst")}))
            QFile::remove(folder + old);
        SaveTextFile(ItemsListText(rows), folder + QStringLiteral("Bench.flst"));
    }
    clock.restart();
    QApplication app(argc, argv);
    MessageBoxPrompt messageBoxes;
    setPromptService(&messageBoxes);
    FirstPaint spy(clock);
    MainWindow window;
    window.load();
    window.installEventFilter(&spy);
    window.show();
    app.exec();
    std::printf("first_paint_ms %.1f rows %d\n", spy.ms, window.items()->rowCount());
    setPromptService(nullptr);
    return spy.ms < 0 ? 1 : 0;
}
