/*
 * Shows a non-modal progress window while files are added to a grid's list and lets the adding
 * loop poll for cancellation. The adding code drives it through the AddingProgress methods;
 * cancelled() runs pending events so that Cancel, closing the window or Escape can set the flag
 * the loop reads. AddVideoFilesToList wraps one adding: it shows the window, pauses the grid's
 * repainting, adds the files, then selects the first row and closes the window.
 */
#include "items/ui/AddingWindow.h"
#include "settings/AppIdentity.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "support/ui/Dialogs.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

AddingWindow::AddingWindow(QWidget *owner, int barColor) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmStat"));
    setWindowTitle(QStringLiteral("Adding..."));
    setModal(false);
    SetWindowIcon(this, QStringLiteral("replace2"));
    auto *layout = new QVBoxLayout(this);
    m_lblStat = new QLabel(QStringLiteral("Adding"), this);
    m_lblStat->setObjectName(QStringLiteral("lblStat"));
    m_lblStat->setMinimumWidth(360);
    m_lblStat->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prgStat"));
    m_bar->setTextVisible(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(m_lblStat);
    layout->addWidget(m_bar);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    layout->addLayout(row);
    // Cancel only sets the flag; the adding loop stops when it next asks cancelled().
    connect(cancel, &QPushButton::clicked, this, [this] { m_cancel = true; });
    ApplyBackColor(this);
    QPalette barPal = m_bar->palette();
    // The bar's filled part takes the colour stored as a number.
    barPal.setColor(QPalette::Highlight, colorFromNumber(barColor));
    m_bar->setPalette(barPal);
}

void AddingWindow::setRange(int minimum, int maximum) { m_bar->setRange(minimum, maximum); }

void AddingWindow::setValue(int value) { m_bar->setValue(value); }

void AddingWindow::setStatus(const QString &text)
{
    // The label shows the text cut in the middle to fit its width, while the title holds it whole.
    const QString shown = m_lblStat->fontMetrics().elidedText(text, Qt::ElideMiddle, m_lblStat->width());
    m_lblStat->setText(shown);
    setWindowTitle(text);
}

bool AddingWindow::cancelled()
{
    // Handles pending events so clicks reach the window while the caller's loop runs.
    QCoreApplication::processEvents();
    return m_cancel;
}

void AddingWindow::closeEvent(QCloseEvent *event)
{
    m_cancel = true;
    event->accept();
}

// Escape only sets the flag; the window stays up until the adding ends.
void AddingWindow::reject() { m_cancel = true; }

void AddVideoFilesToList(const QStringList &files, ItemsGrid *grid, QWidget *owner, const AddingSetup &setup)
{
    AddingWindow window(owner, setup.barColor);
    window.show();
    // Repainting is held off during the adding and turned back on afterwards.
    grid->setUpdatesEnabled(false);
    AddFilesToList(files, *grid->list(), setup.engine, window, setup.tags);
    grid->setUpdatesEnabled(true);
    // The first row's file cell is selected only when the list has rows.
    if (grid->model()->rowCount() > 0)
        grid->selectCell(0, COL_FILE);
    if (owner)
        owner->setFocus();
    window.close();
}
