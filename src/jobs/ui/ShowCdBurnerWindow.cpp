#include "jobs/ui/ShowCdBurnerWindow.h"
#include "jobs/CdBurnJob.h"
#include "jobs/GridJobRows.h"
#include "jobs/ui/g_frmVideoCDBurner.h"
#include "platform/burner/cAudioBurner.h"
#include "platform/engine/cVideo.h"
#include <QApplication>

void ShowCdBurnerWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options, const QString &totalTime,
                        const std::function<void(const QString &)> &setMainCaption)
{
    if (auto *open = owner->findChild<g_frmVideoCDBurner *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->setTotalTime(totalTime);
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The image is written into the folder that holds the temporary one.
    const QString imageFolder = CdBurnerFolder();
    auto *rows = new GridJobRows(grid);
    auto *window = new g_frmVideoCDBurner(*rows, std::make_unique<cVideo>(), cAudioBurner::ForThisMachine(imageFolder),
                                          options, owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, [rows] { delete rows; });
    if (setMainCaption)
        QObject::connect(window, &g_frmVideoCDBurner::mainCaptionChanged, setMainCaption);
    window->setTotalTime(totalTime);
    window->show();
    QApplication::restoreOverrideCursor();
}
