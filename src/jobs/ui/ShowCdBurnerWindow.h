#pragma once
#include <QString>
#include <functional>

class QWidget;
class ItemsGridRows;
struct AppOptions;

// Opens the CD burner window over the grid's rows, not modal and owned by owner, with an
// engine and a burner of its own (the machine's drives and the disc image drive); a
// window already open is brought to the front instead. Returns at once.
void ShowCdBurnerWindow(QWidget *owner, ItemsGridRows &grid, const AppOptions &options, qint64 totalSeconds,
                        const std::function<void(const QString &)> &setMainCaption);
