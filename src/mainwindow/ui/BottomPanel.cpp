/*
 * Builds the bottom panel's widgets inside picButtom and keeps its scenario box and destination
 * box in step with the stored settings. The panel itself has no layout, so resizeEvent places the
 * visible row and the control toolbar host by hand. The visible row holds the items toolbar's
 * rebar, the scenario box, the job buttons and Exit. The job buttons and Exit only emit signals
 * for the main window's commands to handle. The destination controls stay hidden, but their slots
 * still run. recordDestination writes the destination box back to the path history, and
 * reloadDestinations refills the box from it.
 */
#include "mainwindow/ui/BottomPanel.h"
#include "settings/AppPaths.h"
#include "app/DestinationFolder.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ui/ScenarioEditor.h"
#include "support/ui/Dialogs.h"
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The object name is how other code finds a button again; MainCommands looks up "cmdConvert" by it
// with findChild.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}

BottomPanel::BottomPanel(QWidget *picButtom) : QWidget(picButtom)
{
    setObjectName(QStringLiteral("BottomPanel"));
    // The layout belongs to picButtom, not to the panel, and its zero margins make the panel fill
    // picButtom edge to edge.
    auto *fill = new QVBoxLayout(picButtom);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);

    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(4, 0, 4, 0);
    // The list band sits in a zero-margin rebar widget, and the stretch after it pushes the
    // scenario box and the buttons to the right.
    auto *rebar = new QWidget(m_row);
    rebar->setObjectName(QStringLiteral("rbrList"));
    m_listBand = new QWidget(rebar);
    m_listBand->setObjectName(QStringLiteral("Toolbar1"));
    (new QHBoxLayout(rebar))->addWidget(m_listBand);
    rebar->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(rebar);
    row->addStretch(1);

    m_cboScens = new QComboBox(m_row);
    m_cboScens->setObjectName(QStringLiteral("cboScens"));
    // The box is sized for 22 characters whatever the scenario names are, so a long name does not
    // widen the row; its stretch factor 2 outweighs the stretch of 1 before it.
    m_cboScens->setMinimumContentsLength(22);
    m_cboScens->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The panel filters the box's events only to catch focus-in, in eventFilter.
    m_cboScens->installEventFilter(this);
    // The box and the stored default are one choice: the job windows start on it.
    connect(m_cboScens, &QComboBox::activated, this, [this] {
        // activated fires only on a user's choice, not on setCurrentIndex, so fillScenarios
        // selecting the stored default does not store it again.
        SetDefaultScenarioName(m_cboScens->currentText());
        DisplayScenBaloon(5000);
    });
    row->addWidget(m_cboScens, 2);

    const QString tip = QStringLiteral("Convert the video list to selected scenario");
    QPushButton *convert = button("cmdConvert", QStringLiteral("Convert"), m_row);
    QPushButton *joiner = button("cmdJoiner", QStringLiteral("Joiner"), m_row);
    QPushButton *splitter = button("cmdSplitter", QStringLiteral("Splitter"), m_row);
    splitter->setDefault(true);
    // All three job buttons share one tooltip and are added in this order after the scenario box.
    for (QPushButton *b : {convert, joiner, splitter}) {
        b->setToolTip(tip);
        row->addWidget(b);
    }
    // Each button sends the argument that MainCommands::jobCommand compares against, so these
    // strings must match it exactly.
    connect(convert, &QPushButton::clicked, this, [this] { emit commandClicked(QStringLiteral("Converter")); });
    connect(joiner, &QPushButton::clicked, this, [this] { emit commandClicked(QStringLiteral("Joiner")); });
    connect(splitter, &QPushButton::clicked, this, [this] { emit commandClicked(QStringLiteral("Splitter")); });
    QPushButton *exit = button("cmdExit", QStringLiteral("Exit"), m_row);
    connect(exit, &QPushButton::clicked, this, &BottomPanel::exitClicked);
    row->addWidget(exit);

    m_controlHost = new QWidget(this);
    m_controlHost->setObjectName(QStringLiteral("cControlHost"));

    // Present for the commands that use them, not shown.
    m_txtToPath = new QComboBox(this);
    m_txtToPath->setObjectName(QStringLiteral("txtToPath"));
    m_txtToPath->setEditable(true);
    m_cmdSelectPath = button("cmdSelectPath", QStringLiteral("..."), this);
    m_cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    m_cmdEditScen = button("cmdEditScen", QStringLiteral("Edit"), this);
    m_lblScenInfo = MakeLinkLabel(QStringLiteral("lblScenInfo"), QStringLiteral("Scenario Properties"), this);
    m_lblOpenDestination = MakeLinkLabel(QStringLiteral("lblOpenDestinationFolder"), QStringLiteral("Open destination folder"), this);
    auto *lblScenario = new QLabel(QStringLiteral("Converting Scenario:"), this);
    lblScenario->setObjectName(QStringLiteral("lblScenario"));
    auto *lblDestination = new QLabel(QStringLiteral("Destination:"), this);
    lblDestination->setObjectName(QStringLiteral("lblDestination"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_txtToPath, m_cmdSelectPath, m_cmdEditScen, m_lblScenInfo,
                                                        m_lblOpenDestination, lblScenario, lblDestination})
        w->hide();
    connect(m_cmdSelectPath, &QPushButton::clicked, this, &BottomPanel::chooseDestination);
    connect(m_cmdEditScen, &QPushButton::clicked, this, &BottomPanel::editScenario);
    connect(m_lblScenInfo, &QLabel::linkActivated, this, &BottomPanel::showScenarioInfo);
    connect(m_lblOpenDestination, &QLabel::linkActivated, this, &BottomPanel::OpenDestinationFolder);

    // The destination box is filled once at construction; later refills come from
    // recordDestination or reloadDestinations.
    reloadDestinations();
}

void BottomPanel::setScenarioEditor(ScenarioEditor *editor) { m_editor = editor; }

void BottomPanel::reloadDestinations()
{
    // When the history leaves no current text, a proposed folder is put in its place, so the box
    // never starts blank.
    LoadPathHistory(m_txtToPath);
    if (m_txtToPath->currentText().isEmpty())
        m_txtToPath->setEditText(ProposedDestination());
}

void BottomPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row takes its preferred height and the full width at y 2, and the host goes 2 pixels
    // below it; with a row height of 30, the host moves to y 34. The host is only moved here,
    // never resized.
    const int rowHeight = m_row->sizeHint().height();
    m_row->setGeometry(0, 2, width(), rowHeight);
    m_controlHost->move(0, 2 + rowHeight + 2);
}

bool BottomPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing the scenario box asks for the hint for 7 seconds; the event is then handed to the
    // base class, so the box still gets its focus.
    if (watched == m_cboScens && event->type() == QEvent::FocusIn)
        DisplayScenBaloon(7000);
    return QWidget::eventFilter(watched, event);
}

void BottomPanel::fillScenarios()
{
    // The list is rebuilt from the scenario folder each time; when the stored default is not among
    // the names, findText gives -1 and the box keeps the selection that addItems left.
    m_cboScens->clear();
    m_cboScens->addItems(ListScenarios());
    const int index = m_cboScens->findText(DefaultScenarioName());
    if (index >= 0)
        m_cboScens->setCurrentIndex(index);
}

QString BottomPanel::recordDestination()
{
    // The text is normalised first, so the history stores the folder with its final "/". The box
    // is then reloaded so that its order follows the saved history.
    const QString folder = WithSlash(m_txtToPath->currentText());
    m_txtToPath->setEditText(folder);
    SavePathHistory(m_txtToPath);
    LoadPathHistory(m_txtToPath);
    return folder;
}

void BottomPanel::chooseDestination()
{
    const QString chosen = BrowseForFolder(QStringLiteral("Select a new directory"), m_txtToPath->currentText(), window());
    // An empty result means the folder dialog was cancelled, and the box keeps its old text.
    if (chosen.isEmpty())
        return;
    m_txtToPath->setEditText(WithSlash(chosen));
    recordDestination();
}

void BottomPanel::editScenario()
{
    // m_editor is a QPointer, so an editor that has been deleted reads as null and "Edit" does
    // nothing.
    if (m_editor)
        m_editor->OpenEditor(m_cboScens, false);
}

void BottomPanel::showScenarioInfo() { DisplayScenBaloon(7000); }

void BottomPanel::OpenDestinationFolder()
{
    // The normalised folder is written back to the box whatever the outcome.
    const QString folder = WithSlash(m_txtToPath->currentText());
    m_txtToPath->setEditText(folder);
    // Only a folder created just now is recorded in the history. The other outcomes leave the
    // history as it was, and Declined and the rest end the same way.
    switch (OpenFolderOfferingToCreate(folder)) {
    case FolderOpening::Created:
        recordDestination();
        break;
    case FolderOpening::Declined:
        return;
    case FolderOpening::Existing:
    case FolderOpening::NotCreated:
        break;
    }
}

// The scenario hint was retired; its callers stay so a hint can return in one place.
void BottomPanel::DisplayScenBaloon(int) {}

void BottomPanel::setBoxColours(int background, int text)
{
    // A drop-down list paints with the button roles, an editable box with the base roles.
    for (QComboBox *box : {m_cboScens, m_txtToPath}) {
        // Each box's own palette is copied, so only the four roles set here change.
        QPalette palette = box->palette();
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
            palette.setColor(role, colorFromNumber(background));
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, colorFromNumber(text));
        box->setPalette(palette);
    }
}
