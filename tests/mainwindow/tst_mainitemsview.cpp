/*
 * Walks the main window's items view through one scenario with a FakeEngine. The window starts on
 * an empty list with the empty-list message shown. Three files are dropped on the message, one of
 * them empty. The test then checks the status panels, unmarks a row with a click, and samples the
 * pixels of a progress bar. A second window is then loaded to read back the list the first one
 * saved. Message boxes go to ScriptedPrompt so their texts can be compared.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "mainwindow/ui/MainWindow.h"
#include "items/AddFiles.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/ProgressCellDelegate.h"
#include "mainwindow/ui/EmptyListMessage.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainStatusBar.h"
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

// The main window's items view as a user meets it: first start, dropping files, the
// status panels, the mark column, the progress cells, and the same list after a restart.
class TestMainItemsView : public QObject {
    Q_OBJECT
    TestEnv env;
    FakeEngine engine;

    static void drop(QWidget *target, const QStringList &paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
    }

private slots:
    void initTestCase()
    {
        env.writeSettings(QStringLiteral("[General]\nDisplayTitle=1\nDisplayPlayer=1\n[Events]\n[IDv%20Tags]\n"));
    }

    void dropShowAndRestart()
    {
        ScriptedPrompt prompt;
        // The numbers are file sizes. empty.avi is 0 bytes, which the adding rejects.
        QStringList files{makeFile(env.path(QStringLiteral("first.avi")), 3000),
                          makeFile(env.path(QStringLiteral("second audio.mp4")), 5000),
                          makeFile(env.path(QStringLiteral("empty.avi")), 0)};
        {
            MainWindow w(&engine);
            w.load();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            MainLayout *layout = w.mainLayout();
            auto *status = w.findChild<MainStatusBar *>(QStringLiteral("cStatusBar1"));
            QVERIFY(status);
            // Panel 1 counts items, panel 2 totals the time, and panel 3 holds the state.
            QCOMPARE(status->panelText(1), QStringLiteral("0 Items."));
            QCOMPARE(status->panelText(2), QStringLiteral("Total Time Length: 00:00:00"));
            QCOMPARE(status->panelText(3), QStringLiteral("Ready."));
            EmptyListMessage *message = layout->emptyMessage();
            QVERIFY(message->isVisible());
            QCOMPARE(message->hint(), QStringLiteral("Add or Drag and Drop audio items to here."));
            QVERIFY(!w.findChild<QWidget *>(QStringLiteral("cTreeView1"))->isVisible());

            drop(message, files);
            ItemsGrid *grid = layout->grid();
            // Only two of the three files become rows, and the first row is selected. Their
            // durations from the engine total 4 seconds.
            QCOMPARE(grid->model()->rowCount(), 2);
            QVERIFY(!message->isVisible());
            QCOMPARE(grid->selectedRow(), 0);
            QCOMPARE(status->panelText(1), QStringLiteral("2 Items."));
            QCOMPARE(status->panelText(2), QStringLiteral("Total Time Length: 00:00:04"));
            // The empty file dropped with them is not added, and is named.
            QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Cannot add: \r\n") + files.at(2)
                                                 + QStringLiteral(": the file is empty")});
            // Cleared so any later prompt would be the only one.
            prompt.shown.clear();

            // A click in the mark column unmarks the row and saves.
            const QRect markCell = grid->visualRect(grid->model()->index(1, COL_INC));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, markCell.center());
            // A click on the mark cell toggles Inc from 1 to 0.
            QCOMPARE(w.items()->row(1).Inc, 0);

            // A job's percentage draws a bar over that part of the cell.
            w.items()->setRowProgress(0, QStringLiteral("50"), true);
            grid->setLook({0x0000ff, true, false}); // red, as the options store it
            const QRect cell = grid->visualRect(grid->model()->index(0, COL_PROGRESS));
            const QImage shot = grid->viewport()->grab().toImage();
            // Three samples are taken from the grabbed viewport. Just inside the bar's right edge
            // must be red. Eight pixels past it must be light, with red and green both above 200.
            // The inner frame's top-left corner, three pixels down, must be black.
            const QRect bar = ProgressCellDelegate::barRect(cell, 0.5);
            const QColor nearEnd = shot.pixelColor(bar.right() - 1, bar.center().y() + 3);
            QVERIFY2(nearEnd.red() > 200 && nearEnd.green() < 120, qPrintable(nearEnd.name()));
            const QColor past = shot.pixelColor(bar.right() + 8, bar.center().y() + 3);
            QVERIFY2(past.red() > 200 && past.green() > 200, qPrintable(past.name()));
            const QColor frame = shot.pixelColor(ProgressCellDelegate::innerRect(cell).topLeft() + QPoint(0, 3));
            QCOMPARE(frame, QColor(Qt::black));

            // When TARVELO_SHOT names a file, a picture of the window is saved there.
            const QString shotPath = qEnvironmentVariable("TARVELO_SHOT");
            if (!shotPath.isEmpty())
                w.grab().save(shotPath);
            // The progress text is reset before saving, so the saved list does not carry the job's
            // 50%.
            w.items()->setRowProgress(0, QStringLiteral("Ready."), false);
            QVERIFY(w.items()->SaveGridToFile());
        }
        // The same list after a restart.
        MainWindow again(&engine);
        again.load();
        QCOMPARE(again.items()->rowCount(), 2);
        QCOMPARE(again.items()->row(0).Source, files.at(0));
        QCOMPARE(again.items()->row(1).Inc, 0);
        QCOMPARE(again.items()->row(1).Type, 3);
    }
};

QTEST_MAIN(TestMainItemsView)
#include "tst_mainitemsview.moc"
