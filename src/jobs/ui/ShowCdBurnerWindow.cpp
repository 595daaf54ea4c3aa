/*
 * Opens the CD burner window without blocking, or brings forward one that is already open as a
 * direct child of owner. A new window gets heap-allocated rows that outlive this call and are
 * freed when the window is destroyed.
 */
#include "jobs/ui/ShowCdBurnerWindow.h"
#include "jobs/CdBurnJob.h"
#include "jobs/GridJobRows.h"
#include "jobs/ui/CdBurnerWindow.h"
#include "platform/burner/AudioCdBurner.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include <QApplication>

void ShowCdBurnerWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options, qint64 totalSeconds,
                        const std::function<void(const QString &)> &setMainCaption)
{
    // Only direct children are searched; the open window takes the new total and is restored,
    // raised and activated.
    if (auto *open = owner->findChild<CdBurnerWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->setTotalSeconds(totalSeconds);
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // The wait cursor covers building the window and is restored once it is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The image is written into the folder that holds the temporary one.
    const QString imageFolder = CdBurnerFolder();
    // The rows are allocated on the heap because the window outlives this function; the marked
    // rows wrap all.
    auto *all = new GridJobRows(grid);
    auto *rows = new MarkedRows(*all);
    auto *window = new CdBurnerWindow(*rows, std::make_unique<FFmpegVideoEngine>(), AudioCdBurner::ForThisMachine(imageFolder),
                                          options, owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Deletes the wrapper first and the rows it wraps second.
    QObject::connect(window, &QObject::destroyed, [all, rows] {
        delete rows;
        delete all;
    });
    if (setMainCaption)
        QObject::connect(window, &CdBurnerWindow::mainCaptionChanged, setMainCaption);
    window->setTotalSeconds(totalSeconds);
    window->show();
    QApplication::restoreOverrideCursor();
}
