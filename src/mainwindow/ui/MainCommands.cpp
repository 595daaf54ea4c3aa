/*
 * Routes every main-window command through one dispatcher. Menu entries arrive as numbers, while
 * toolbar and bottom-panel buttons arrive as keys and are turned into menu numbers. runMenuEntry
 * maps the number back to its key, looks up the rule with CommandOfKey and switches on its action.
 * Tool windows are opened through m_toolWindows with openToolWindow, so a window whose part has
 * not set an opener is skipped. Job commands record the destination first, require rows (offering
 * the Add popup when there are none), open the job window with hooks into the main window, and
 * restore the title and destination box afterwards. resumeInterruptedJob offers each interrupted
 * convert job in turn.
 */
#include "mainwindow/ui/MainCommands.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/ItemsListTree.h"
#include "jobs/GridJobRows.h"
#include "jobs/JobJournal.h"
#include "settings/AppPaths.h"
#include "jobs/ui/ShowConverterWindow.h"
#include "app/DestinationFolder.h"
#include "mainwindow/MenuCommands.h"
#include "mainwindow/ui/BottomPanel.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainMenus.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "mainwindow/ui/MainToolbars.h"
#include "platform/system/ui/HelpViewer.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ui/ScenarioEditor.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>

namespace {
// The wait cursor for the span of one step.
class WaitCursor {
public:
    // Qt stacks override cursors, so every set needs one restore; the destructor restores at scope
    // end even on an early return. Copying is deleted so one cursor cannot be restored twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The tab index of "Range" in the item properties window.
constexpr int kRangeTab = 2;
}

MainCommands::MainCommands(QMainWindow *window, AppOptions &options, const FeatureFlags &features, ItemsList *items,
                           MainLayout *layout, MainMenus *menus, MainToolbars *toolbars, BottomPanel *bottom)
    : QObject(window), m_window(window), m_options(options), m_features(features), m_items(items), m_layout(layout), m_menus(menus), m_toolbars(toolbars),
      m_bottom(bottom)
{
    // Menus emit entry numbers, while toolbars and the bottom panel emit keys; both paths meet in
    // runMenuEntry.
    connect(menus, &MainMenus::triggered, this, &MainCommands::runMenuEntry);
    connect(toolbars, &MainToolbars::topClicked, this, &MainCommands::pressTopButton);
    connect(toolbars, &MainToolbars::topDropDown, this, &MainCommands::dropTopMenu);
    connect(toolbars, &MainToolbars::commandClicked, this, &MainCommands::runKey);
    connect(bottom, &BottomPanel::commandClicked, this, &MainCommands::runKey);
    connect(bottom, &BottomPanel::exitClicked, window, &QWidget::close);
    connect(layout->grid(), &ItemsGrid::contextMenuAt, this, &MainCommands::showItemsMenu);
    connect(layout->grid(), &ItemsGrid::cellDoubleClicked, this, &MainCommands::openItemProperties);
    connect(layout->grid(), &ItemsGrid::cellEntered, this, &MainCommands::openItemProperties);
    // The first hint waits 100 ms after startFirstHint; pressing any top button first stops it.
    m_firstHint.setSingleShot(true);
    m_firstHint.setInterval(100);
    connect(&m_firstHint, &QTimer::timeout, bottom, [bottom] { bottom->DisplayScenBaloon(7000); });
}

void MainCommands::setScenarioEditor(ScenarioEditor *editor) { m_editor = editor; }

void MainCommands::startFirstHint() { m_firstHint.start(); }

// Keys go through the menu tree, so a button and its menu entry share one dispatch. A key works
// here only when the tree holds an entry for it.
void MainCommands::runKey(const QString &key) { runMenuEntry(m_menus->tree().IndexOfKey(key)); }

void MainCommands::runMenuEntry(int itemNumber)
{
    // A separator or an unknown number gives an empty key, and nothing runs.
    const QString key = m_menus->tree().KeyOfIndex(itemNumber);
    if (key.isEmpty())
        return;
    const Dispatch command = CommandOfKey(key);
    ItemsGrid *grid = m_layout->grid();
    ItemsListTree *tree = m_layout->tree();
    // Row presence is read once, before any action can change it.
    const bool hasRows = m_items->rowCount() > 0;
    ToolWindows &windows = m_toolWindows;
    using A = MenuAction;
    switch (command.Action) {
    case A::None:
    case A::Nothing:
        break;
    case A::ItemProperties:
        itemProperties(grid->selectedRow(), command.Argument.toInt());
        break;
    case A::RemoveAll:
        m_items->RemoveAll();
        break;
    case A::AddFromLocal:
        m_layout->AddFromLocal();
        break;
    case A::RunOtherKey:
        // The argument goes through runKey again, so it must be a key the menu tree holds.
        runKey(command.Argument);
        break;
    case A::TopToolbar:
        pressTopButton(command.Argument);
        break;
    case A::RangeWhenRows:
        if (hasRows)
            itemProperties(grid->selectedRow(), 0);
        break;
    case A::Exit:
        m_window->close();
        break;
    case A::EffectsWindow:
        openToolWindow(windows.effects, QString());
        break;
    case A::RecorderWindow:
        openToolWindow(windows.recorder);
        break;
    case A::CameraWindow:
        openToolWindow(windows.camera);
        break;
    case A::WatchFolder:
        openToolWindow(windows.watchFolder);
        break;
    case A::JobWindow:
        jobCommand(command.Argument);
        break;
    case A::CdBurner:
        cdBurnerCommand();
        break;
    case A::Options:
        openToolWindow(windows.options, command.Argument);
        break;
    case A::About:
        openToolWindow(windows.about);
        break;
    case A::ItemPropertiesAsColumn4:
        // The column passed is COL_TIME, so openItemProperties opens tab 0.
        openItemProperties(grid->selectedRow(), COL_TIME);
        break;
    case A::EditEffects:
        if (hasRows)
            openToolWindow(windows.effects, selectedSource());
        break;
    case A::Notes:
        openToolWindow(windows.notes);
        break;
    case A::HelpTopic:
        ShowHelp(m_window);
        break;
    case A::Support:
        // The support page is opened through the layout's desktop opener.
        m_layout->desktopOpener()(appIdentity().SupportPage);
        break;
    case A::RemoveItemsList:
        tree->RemoveItemsList();
        break;
    case A::RenameItem:
        if (hasRows) {
            // A stay-on-top main window drops that state first, so the modal properties window is
            // not held beneath it.
            if (m_window->windowFlags() & Qt::WindowStaysOnTopHint)
                SetTopMost(m_window, false);
            openItemProperties(grid->selectedRow(), grid->selectedColumn());
        }
        break;
    case A::Play:
        if (hasRows)
            openToolWindow(windows.play, selectedSource());
        break;
    case A::MoveUp:
        // Each move returns the row the item ended on, or a negative number when nothing moved.
        // selectAfter follows it: MoveUp from row 3 returns 2, and the selection goes to row 2 in
        // the same column.
        selectAfter(m_items->MoveUp(grid->selectedRow()));
        break;
    case A::MoveDown:
        selectAfter(m_items->MoveDown(grid->selectedRow()));
        break;
    case A::MoveToFirst:
        selectAfter(m_items->MoveToFirst(grid->selectedRow()));
        break;
    case A::MoveToLast:
        selectAfter(m_items->MoveToLast(grid->selectedRow()));
        break;
    case A::MarkUnmarkAll:
        m_items->MarkUnmarkAll();
        break;
    case A::NewItemsList:
        tree->NewItemsList();
        break;
    case A::RenameItemsList:
        tree->RenameItemsList();
        break;
    case A::ItemsListProperties:
        tree->ItemsListProperties();
        break;
    case A::OpenDestinationFolder:
        // A list has no destination of its own; its folder is the one worth opening.
        if (!m_items->listPath().isEmpty())
            OpenFolderOfferingToCreate(QFileInfo(m_items->listPath()).absolutePath() + QLatin1Char('/'));
        break;
    }
}

void MainCommands::selectAfter(int row)
{
    // A negative row leaves the selection as it is.
    if (row < 0)
        return;
    ItemsGrid *grid = m_layout->grid();
    // The current column is kept, and column 0 is used when none is selected (-1).
    grid->selectCell(row, std::max(0, grid->selectedColumn()));
}

QString MainCommands::selectedSource() const
{
    const int row = m_layout->grid()->selectedRow();
    // No selection, or a row past the end, gives an empty source.
    return row >= 0 && row < m_items->rowCount() ? m_items->row(row).Source : QString();
}

void MainCommands::itemProperties(int row, int tab)
{
    // Rows outside the list are ignored, so a stale selection opens nothing.
    if (row < 0 || row >= m_items->rowCount())
        return;
    openToolWindow(m_toolWindows.itemProperties, row, tab);
}

void MainCommands::openItemProperties(int row, int column)
{
    // A double click on the range column opens tab 2; every other column opens tab 0.
    itemProperties(row, column == COL_RANGE ? kRangeTab : 0);
}

void MainCommands::showItemsMenu(const QPoint &globalPos)
{
    // The items popup is shown only when the list has rows; on an empty list a right click does
    // nothing.
    if (m_items->rowCount() > 0)
        m_menus->showPopup(QStringLiteral("mnuFilesList"), globalPos);
}

void MainCommands::showPopupAtButton(const QString &topKey, const QString &buttonKey)
{
    DropDownToolButton *button = m_toolbars->topButton(buttonKey);
    // When the button is missing or hidden, the popup opens at the mouse cursor instead.
    const QPoint at = button && button->isVisible() ? button->dropDownPosition() : QCursor::pos();
    m_menus->showPopup(topKey, at);
}

void MainCommands::updateEditEffectsEntries()
{
    const int row = m_layout->grid()->selectedRow();
    // Both entries are shown only with the Effects switch on and a selected item whose name ends
    // in ".avs". The comparison is case-sensitive: "intro.avs" shows them, while "intro.mp4" and
    // "INTRO.AVS" hide them.
    const bool script = FeatureFlags::on(m_features.Effects) && row >= 0 && row < m_items->rowCount()
                        && m_items->row(row).ItemName.endsWith(QLatin1String(".avs"));
    m_menus->setEntryVisible(QStringLiteral("Edit Effects Line"), script);
    m_menus->setEntryVisible(QStringLiteral("Edit Effects"), script);
}

void MainCommands::pressTopButton(const QString &key)
{
    m_firstHint.stop();
    if (key == QLatin1String("Add")) {
        ItemsListTree *tree = m_layout->tree();
        // With the tree's root selected, the first list is selected before the Add popup opens, so
        // the popup acts with a list selected.
        if (tree->rootSelected())
            tree->selectFirstList();
        showPopupAtButton(QStringLiteral("mnuAddMenu"), key);
    } else if (key == QLatin1String("Edit")) {
        if (m_items->rowCount() > 0) {
            updateEditEffectsEntries();
            showPopupAtButton(QStringLiteral("mnuItemEdit"), key);
        }
    } else if (key == QLatin1String("Remove")) {
        ItemsGrid *grid = m_layout->grid();
        // Remove takes all selected rows plus the current one and returns the row to select next;
        // status panel 3 goes back to "Ready.".
        selectAfter(m_items->Remove(grid->selectedRows(), grid->selectedRow()));
        m_layout->statusBar()->setPanelText(3, QStringLiteral("Ready."));
    } else if (key == QLatin1String("Tools")) {
        showPopupAtButton(QStringLiteral("mnuTools"), key);
    } else if (key == QLatin1String("Notes")) {
        openToolWindow(m_toolWindows.notes);
    } else if (key == QLatin1String("Options")) {
        {
            // The wait cursor covers only the options load; it is restored before the modal window
            // opens.
            WaitCursor wait;
            loadOptions(m_options);
        }
        openToolWindow(m_toolWindows.options, QStringLiteral("General"));
    } else if (key == QLatin1String("Help")) {
        showPopupAtButton(QStringLiteral("mnuHelpTop"), key);
    }
    // Whatever the button did, the empty-list message and the grid's status info are refreshed,
    // since Add and Remove can change the row count.
    m_layout->updateEmptyMessage();
    m_layout->DisplayGridInfoStatusBar();
}

void MainCommands::dropTopMenu(const QString &key)
{
    const QString popup = DropDownPopupOf(key);
    // Buttons with no drop-down popup do nothing here.
    if (popup.isEmpty())
        return;
    if (key == QLatin1String("Edit")) {
        // Edit's drop-down behaves like pressing Edit: nothing on an empty list, and the effects
        // entries are refreshed first.
        if (m_items->rowCount() == 0)
            return;
        updateEditEffectsEntries();
    }
    showPopupAtButton(popup, key);
}

bool MainCommands::offerAddingWhenEmpty()
{
    if (m_items->rowCount() == 0) {
        showMessage(QStringLiteral("The video files list is empty.") + QString(48, QLatin1Char(' ')));
        pressTopButton(QStringLiteral("Add"));
    }
    // The row count is read again after the Add popup, so rows added by then let the command go
    // on.
    return m_items->rowCount() > 0;
}

void MainCommands::jobCommand(const QString &which)
{
    {
        WaitCursor wait;
        // The destination is recorded before the empty check, so the folder typed in stays in the
        // history even when no job opens.
        m_bottom->recordDestination();
    }
    if (!offerAddingWhenEmpty())
        return;
    if (which == QLatin1String("Converter"))
        openConverter();
    else if (which == QLatin1String("Joiner"))
        openToolWindow(m_toolWindows.joiner);
    else if (which == QLatin1String("Splitter"))
        openToolWindow(m_toolWindows.splitter);
}

void MainCommands::cdBurnerCommand()
{
    // With no rows after the Add offer, the burner is not opened.
    if (!offerAddingWhenEmpty())
        return;
    // A job weighs and plans from the rows' facts: a list just loaded has them all first.
    m_items->finishProbing();
    GridJobRows all(*m_items);
    // Only marked rows count toward the total length passed to the burner.
    openToolWindow(m_toolWindows.cdBurner, TotalSeconds(MarkedRows(all)));
}

ConverterWindowHooks MainCommands::jobWindowHooks()
{
    // The hooks capture pointers into the main window, so the job window can change its title, the
    // Convert button and the scenario box.
    QComboBox *mainBox = m_bottom->cboScens();
    ConverterWindowHooks hooks;
    hooks.mainScenario = mainBox->currentText();
    hooks.setMainCaption = [this](const QString &caption) { m_window->setWindowTitle(caption); };
    // When the button is not found, setConvertEnabled is left unset.
    if (auto *convert = m_bottom->findChild<QPushButton *>(QStringLiteral("cmdConvert")))
        hooks.setConvertEnabled = [convert](bool enabled) { convert->setEnabled(enabled); };
    hooks.setMainScenario = [mainBox](const QString &name) {
        const int index = mainBox->findText(name);
        // A name the box does not list leaves its selection unchanged.
        if (index >= 0)
            mainBox->setCurrentIndex(index);
    };
    // A QPointer copy lets the hook find out whether the editor was deleted while the job window
    // was open.
    QPointer<ScenarioEditor> editor = m_editor;
    hooks.openScenarioEditor = [editor](const QString &name) {
        if (!editor)
            return;
        // The editor opens on the position a box has selected in the scenario folder's list.
        QComboBox caller;
        caller.addItems(ListScenarios());
        // A name missing from the folder's list gives index -1, so the temporary box has no
        // selection.
        caller.setCurrentIndex(caller.findText(name));
        editor->OpenEditor(&caller, true);
    };
    return hooks;
}

void MainCommands::afterJobWindow()
{
    // The title is reset because the setMainCaption hook may have changed it.
    m_window->setWindowTitle(appIdentity().title());
    // The folder the job window used last is the one the next opening offers.
    m_bottom->reloadDestinations();
}

void MainCommands::openConverter()
{
    // Probing is finished before the window opens, and afterJobWindow runs once
    // ShowConverterWindow returns.
    m_items->finishProbing();
    ShowConverterWindow(m_window, *m_items, m_options, jobWindowHooks());
    afterJobWindow();
}

void MainCommands::resumeInterruptedJob()
{
    // Each interrupted job of the home in turn, oldest first; one still running elsewhere
    // is not interrupted and is not offered.
    for (const QString &path : JobJournal::interrupted(AppPaths::home())) {
        // A journal that cannot be taken over gives null and is skipped.
        std::unique_ptr<JobJournal> journal = JobJournal::takeOver(path);
        if (!journal)
            continue;
        // Joins and discs are made again by "tarvelo convert --resume"; the converter
        // window goes on with converts (and splits, journaled as converts of their pieces).
        if (const std::optional<JobJournalState> peek = journal->read();
            peek && peek->JobKind != JobJournalState::Kind::Convert)
            continue;
        const std::optional<JobJournalState> state = AskToResumeJob(*journal);
        // A declined job gives no state, and the loop goes on to the next one.
        if (!state)
            continue;
        // The journal's ownership passes to the resumed window.
        ShowResumedConverterWindow(m_window, *state, std::move(journal), m_options, jobWindowHooks());
        afterJobWindow();
    }
}
