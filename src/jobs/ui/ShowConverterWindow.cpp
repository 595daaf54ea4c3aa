#include "jobs/ui/ShowConverterWindow.h"
#include "jobs/GridJobRows.h"
#include "jobs/ui/g_frmVideoConverter.h"
#include "platform/engine/cVideo.h"

void ShowConverterWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options,
                         const ConverterWindowHooks &hooks)
{
    GridJobRows rows(grid);
    g_frmVideoConverter window(rows, std::make_unique<cVideo>(), options, owner);
    window.setMainScenario(hooks.mainScenario);
    if (hooks.openScenarioEditor)
        window.setScenarioEditor(hooks.openScenarioEditor);
    if (hooks.setMainCaption)
        QObject::connect(&window, &g_frmVideoConverter::mainCaptionChanged, hooks.setMainCaption);
    if (hooks.setConvertEnabled)
        QObject::connect(&window, &g_frmVideoConverter::convertEnabled, hooks.setConvertEnabled);
    if (hooks.setMainScenario)
        QObject::connect(&window, &g_frmVideoConverter::defaultScenarioChanged, hooks.setMainScenario);
    window.exec();
    if (hooks.setConvertEnabled)
        hooks.setConvertEnabled(true);
}
