/*
 * Collects a watched folder, a subfolder flag, a scenario, a destination and what happens to each
 * converted source, then runs a FolderWatcher with them and writes what it reports into the log.
 * startOrStop does both jobs. When nothing is watching, it checks the boxes, loads the scenario,
 * builds a new watcher, connects its signals and starts it. While watching, it asks the watcher to
 * stop, and the watcher's stopped signal unlocks the form again through showWatching(false). The
 * dialog owns the engine and m_files and lends them to each watcher by reference; m_watcher is
 * declared after them, so it is destroyed first. closeEvent blocks in a local event loop until a
 * running watcher has stopped.
 */
#include "jobs/ui/WatchFolderDialog.h"
#include "app/DestinationFolder.h"
#include "jobs/FolderWatcher.h"
#include "jobs/EngineJob.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Sets the object name and hands back the same pointer, so a widget can be built, named and stored
// in one expression. findChild and the "Browse" suffix test in showWatching look widgets up by
// these names.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
}

WatchFolderDialog::WatchFolderDialog(std::unique_ptr<VideoEngine> engine, const AppOptions &options, QWidget *parent)
    : QDialog(parent), m_engine(std::move(engine)), m_options(options)
{
    setObjectName(QStringLiteral("frmWatchFolder"));
    setWindowTitle(QStringLiteral("Watch Folder"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    root->addLayout(grid);
    int row = 0;
    // Each call fills one grid row and advances the shared row counter through row++ at the end.
    // The box must already be named, because the browse button's name is derived from it.
    const auto folderRow = [&](const QString &label, QLineEdit *box, const QString &browseTitle) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(box, row, 1);
        auto *browseButton = new QPushButton(QStringLiteral("..."), this);
        // For example, "txtMoveTo" gives "txtMoveToBrowse", the name that followThen and
        // showWatching look up.
        browseButton->setObjectName(box->objectName() + QStringLiteral("Browse"));
        browseButton->setMaximumWidth(32);
        connect(browseButton, &QPushButton::clicked, this, [this, box, browseTitle] { browse(box, browseTitle); });
        grid->addWidget(browseButton, row++, 2);
    };
    txtWatchFolder = named(new QLineEdit(this), "txtWatchFolder");
    folderRow(QStringLiteral("Watched Folder:"), txtWatchFolder, QStringLiteral("Folder to watch"));
    chkRecursive = named(new QCheckBox(QStringLiteral("Watch its subfolders too"), this), "chkRecursive");
    grid->addWidget(chkRecursive, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Converting Scenario:"), this), row, 0);
    cboScens = named(new QComboBox(this), "cboScens");
    cboScens->addItems(ListScenarios());
    cboScens->setCurrentText(DefaultScenarioName());
    grid->addWidget(cboScens, row++, 1, 1, 2);
    txtToPath = named(new QLineEdit(ProposedDestination(), this), "txtToPath");
    folderRow(QStringLiteral("Destination Path:"), txtToPath, QStringLiteral("Destination folder"));
    grid->addWidget(new QLabel(QStringLiteral("Then the source:"), this), row, 0);
    cboThen = named(new QComboBox(this), "cboThen");
    // The item order must match the WatchThen values, because the index is cast to WatchThen in
    // startOrStop and compared with int(WatchThen::Move).
    cboThen->addItems({QStringLiteral("Stays where it is"), QStringLiteral("Is moved to a folder"),
                       QStringLiteral("Goes to the trash")});
    grid->addWidget(cboThen, row++, 1, 1, 2);
    txtMoveTo = named(new QLineEdit(this), "txtMoveTo");
    folderRow(QStringLiteral("Move To:"), txtMoveTo, QStringLiteral("Folder for converted sources"));
    // The move-to box and its browse button are usable only while "Is moved to a folder" is chosen
    // and nothing is being watched.
    const auto followThen = [this] {
        const bool move = cboThen->currentIndex() == int(WatchThen::Move);
        txtMoveTo->setEnabled(move && !isWatching());
        findChild<QPushButton *>(QStringLiteral("txtMoveToBrowse"))->setEnabled(move && !isWatching());
    };
    connect(cboThen, &QComboBox::currentIndexChanged, this, followThen);
    // currentIndexChanged fires only on later changes, so this call sets the starting state.
    followThen();

    txtLog = named(new QPlainTextEdit(this), "txtLog");
    txtLog->setReadOnly(true);
    txtLog->setMinimumSize(560, 200);
    // Stretch factor 1 gives any extra height to the log.
    root->addWidget(txtLog, 1);
    auto *buttons = new QHBoxLayout;
    cmdStart = named(new QPushButton(QStringLiteral("Start Watching"), this), "cmdStart");
    cmdStart->setDefault(true);
    cmdExit = named(new QPushButton(QStringLiteral("Exit"), this), "cmdExit");
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    connect(cmdStart, &QPushButton::clicked, this, &WatchFolderDialog::startOrStop);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
}

WatchFolderDialog::~WatchFolderDialog() = default;

bool WatchFolderDialog::isWatching() const
{
    // m_watcher is null before the first start and after a failed one, and it stays set after a
    // watcher stops, so isRunning decides.
    return m_watcher && m_watcher->isRunning();
}

void WatchFolderDialog::browse(QLineEdit *box, const QString &title)
{
    // An empty result means the folder picker was cancelled, and the box keeps its text.
    const QString folder = BrowseForFolder(title, box->text(), this);
    if (!folder.isEmpty())
        box->setText(folder);
}

void WatchFolderDialog::appendLine(const QString &text)
{
    txtLog->appendPlainText(EngineJob::LogLineText(text));
}

void WatchFolderDialog::showWatching(bool watching)
{
    cmdStart->setText(watching ? QStringLiteral("Stop Watching") : QStringLiteral("Start Watching"));
    for (QWidget *box : std::initializer_list<QWidget *>{txtWatchFolder, txtToPath, chkRecursive, cboScens, cboThen})
        box->setEnabled(!watching);
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->objectName().endsWith(QLatin1String("Browse")))
            button->setEnabled(!watching);
    // Uses the watching flag passed in rather than isWatching(), so the caller alone decides the
    // state shown.
    const bool move = cboThen->currentIndex() == int(WatchThen::Move);
    txtMoveTo->setEnabled(move && !watching);
    findChild<QPushButton *>(QStringLiteral("txtMoveToBrowse"))->setEnabled(move && !watching);
}

void WatchFolderDialog::startOrStop()
{
    if (isWatching()) {
        // The button stays disabled until the stopped handler enables it again.
        cmdStart->setEnabled(false);
        m_watcher->stop();
        return;
    }
    // Trims the text, resolves it against the current working directory through QFileInfo, and
    // passes the absolute path to WithSlash.
    const auto absolute = [](const QString &text) { return WithSlash(QFileInfo(text.trimmed()).absoluteFilePath()); };
    // The test uses trimmed text, so a box holding only spaces counts as empty.
    if (txtWatchFolder->text().trimmed().isEmpty() || txtToPath->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Choose the folder to watch and the destination folder."));
        return;
    }
    FolderWatchSetup setup;
    setup.Watch.folder = absolute(txtWatchFolder->text());
    setup.Watch.destination = absolute(txtToPath->text());
    setup.Watch.recursive = chkRecursive->isChecked();
    setup.Watch.then = WatchThen(cboThen->currentIndex());
    if (setup.Watch.then == WatchThen::Move) {
        if (txtMoveTo->text().trimmed().isEmpty()) {
            showMessage(QStringLiteral("Choose the folder the converted sources are moved to."));
            return;
        }
        setup.Watch.moveTo = absolute(txtMoveTo->text());
    }
    setup.ScenarioName = cboScens->currentText();
    // A scenario that does not load has shown the parser's box; nothing starts.
    const std::optional<Scenario> settings = ReadScenario(setup.ScenarioName, m_engine.get());
    if (!settings)
        return;
    setup.Settings = *settings;
    setup.Tags = ItemTags{m_options.TagTitle, m_options.TagAuth, m_options.TagComment};

    // A new watcher replaces any earlier stopped one, and destroying the old one drops its
    // connections too.
    m_watcher = std::make_unique<FolderWatcher>(*m_engine, m_files);
    // Copied into the lambdas so that log lines show source paths relative to the watched folder:
    // a 4-character folder "/in/" and the source "/in/a/b.mp4" give "a/b.mp4".
    const QString folder = setup.Watch.folder;
    connect(m_watcher.get(), &FolderWatcher::fileStarted, this,
            [this, folder](const QString &source) { appendLine(QStringLiteral("Converting ") + source.mid(folder.size())); });
    connect(m_watcher.get(), &FolderWatcher::fileEnded, this,
            [this, folder](const QString &source, const QString &destination, WatchEnding ending, const QString &text) {
                appendLine(WatchEndingLine(source.mid(folder.size()), destination, ending, text));
            });
    connect(m_watcher.get(), &FolderWatcher::problem, this, &WatchFolderDialog::appendLine);
    connect(m_watcher.get(), &FolderWatcher::stopped, this, [this] {
        appendLine(QStringLiteral("Stopped watching."));
        showWatching(false);
        cmdStart->setEnabled(true);
    });
    QString error;
    // On failure the watcher is discarded, so isWatching() stays false and the form remains
    // editable.
    if (!m_watcher->start(setup, &error)) {
        m_watcher.reset();
        showMessage(QStringLiteral("The folder cannot be watched: ") + error);
        return;
    }
    // The destination enters the path history only once watching has actually begun.
    SavePathHistory(setup.Watch.destination);
    appendLine(QStringLiteral("Watching %1 into %2 with \"%3\".").arg(folder, setup.Watch.destination, setup.ScenarioName));
    showWatching(true);
}

void WatchFolderDialog::closeEvent(QCloseEvent *event)
{
    // The conversion in work is aborted and its temporary file removed before the dialog goes.
    if (isWatching()) {
        QEventLoop wait;
        // Connected before stop() is called. The isWatching() check then skips exec when stop()
        // has already finished; otherwise quit would have come before exec and the loop would
        // never return.
        connect(m_watcher.get(), &FolderWatcher::stopped, &wait, &QEventLoop::quit);
        m_watcher->stop();
        if (isWatching())
            wait.exec();
    }
    // Always accepted: by this point any watcher has stopped.
    event->accept();
}

void ShowWatchFolderDialog(QWidget *owner, const AppOptions &options)
{
    // Each call builds a new dialog with its own FFmpegVideoEngine. WA_DeleteOnClose frees it
    // after closing, and show() returns at once.
    auto *dialog = new WatchFolderDialog(std::make_unique<FFmpegVideoEngine>(), options, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
