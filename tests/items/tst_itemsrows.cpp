/*
 * Exercises the row operations of ItemsList: the four moves, marking all rows or one, removing
 * selected rows, removing all behind a Yes/No prompt, the total time and per-row progress. Every
 * list is built by fill, which points it at a fresh file in the test environment. Whether that
 * file exists afterwards therefore shows whether the operation saved the list. names() flattens
 * the row order into one string of letters so it can be compared.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "items/ItemColumns.h"
#include "items/ItemFacts.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "support/FileHelpers.h"
#include <QtTest>

// Rows are named by their item name: "a", "b", ... with alternating marks and kinds.
class TestItemsRows : public QObject {
    Q_OBJECT
    TestEnv env;

    // Rows are named a, b, c, and so on; Inc alternates 0, 1 and Type alternates 2, 3 by index, so
    // three rows give a(0,2), b(1,3), c(0,2), and any row's mark and kind can be worked out again
    // from its name.
    void fill(ItemsList &list, int count, const QString &file = QStringLiteral("rows.flst"))
    {
        list.setListPath(env.path(file));
        // The file is deleted before the rows go in, so a file found later was written during this
        // test and not left over from an earlier one.
        QFile::remove(list.listPath());
        QVector<ItemRow> rows;
        for (int i = 0; i < count; ++i) {
            ItemRow r;
            r.ItemName = QString(QChar('a' + i));
            r.Inc = i % 2;
            r.Type = 2 + i % 2;
            rows << r;
        }
        list.model()->setRows(rows);
    }
    static QString names(const ItemsList &list)
    {
        QString s;
        for (const ItemRow &r : list.model()->rows())
            s += r.ItemName;
        return s;
    }

private slots:
    void moves_data()
    {
        // Each row gives the command, the row count, the selected index (-1 when empty), the
        // expected order, the index returned as the new selection, and whether the file exists
        // afterwards. A move at a boundary leaves the order alone but still saves; an empty list
        // returns -1 and saves nothing.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected"); // from 0
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("written");
        QTest::newRow("up") << "Move Up" << 3 << 1 << "bac" << 0 << true;
        QTest::newRow("up on first") << "Move Up" << 3 << 0 << "abc" << 0 << true;
        QTest::newRow("up on empty") << "Move Up" << 0 << -1 << "" << -1 << false;
        QTest::newRow("down") << "Move Down" << 3 << 1 << "acb" << 2 << true;
        QTest::newRow("down on last") << "Move Down" << 3 << 2 << "abc" << 2 << true;
        // Move To First swaps the selected row with the first one rather than shifting the rest: d
        // at index 3 and a trade places, giving dbcae. Move To Last likewise swaps b with e,
        // giving aecdb.
        QTest::newRow("first from row 4 of 5") << "Move To First" << 5 << 3 << "dbcae" << 0 << true;
        QTest::newRow("first on one row") << "Move To First" << 1 << 0 << "a" << 0 << true;
        QTest::newRow("last") << "Move To Last" << 5 << 1 << "aecdb" << 4 << true;
        QTest::newRow("last on last") << "Move To Last" << 5 << 4 << "abcde" << 4 << true;
        QTest::newRow("last on empty") << "Move To Last" << 0 << -1 << "" << -1 << false;
    }
    void moves()
    {
        QFETCH(QString, command);
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(QString, order);
        QFETCH(int, selectedAfter);
        QFETCH(bool, written);
        ItemsList list;
        fill(list, rows);
        int after = -2;
        if (command == QLatin1String("Move Up"))
            after = list.MoveUp(selected);
        else if (command == QLatin1String("Move Down"))
            after = list.MoveDown(selected);
        else if (command == QLatin1String("Move To First"))
            after = list.MoveToFirst(selected);
        else
            after = list.MoveToLast(selected);
        QCOMPARE(names(list), order);
        QCOMPARE(after, selectedAfter);
        QCOMPARE(QFile::exists(list.listPath()), written);
        // A moved row carries its mark and kind with it.
        for (const ItemRow &r : list.model()->rows()) {
            // The starting index comes back from the letter; d gives 3, so Inc must be 1 and Type
            // 3. A move that carried only the names would fail here.
            const int i = r.ItemName.at(0).unicode() - 'a';
            QCOMPARE(r.Inc, i % 2);
            QCOMPARE(r.Type, 2 + i % 2);
        }
    }

    void markUnmarkAll()
    {
        ItemsList list;
        fill(list, 3); // b is marked
        // The user's selection and current row outlive the marks changing.
        QItemSelectionModel selection(list.model());
        const QModelIndex current = list.model()->index(2, COL_FILE);
        selection.select(list.model()->index(1, COL_FILE), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        // A row is marked, so this call clears every mark; with none marked, the next call marks
        // every row.
        list.MarkUnmarkAll();
        QVERIFY(!list.AnyMarked());
        list.MarkUnmarkAll();
        for (const ItemRow &r : list.model()->rows())
            QCOMPARE(r.Inc, 1);
        // The saved file holds one Inc tag per row, so finding no 0 shows every row was written
        // marked.
        QVERIFY(ReadTextFile(list.listPath()).contains(QStringLiteral("<Inc>1</Inc>")));
        QVERIFY(!ReadTextFile(list.listPath()).contains(QStringLiteral("<Inc>0</Inc>")));
        QCOMPARE(selection.currentIndex(), current);
        QVERIFY(selection.isRowSelected(1));
        QCOMPARE(selection.selectedRows().size(), 1);
    }

    void toggleMark()
    {
        ItemsList list;
        fill(list, 2);
        // Flips one row's mark from 0 to 1 and back, and saves the list.
        list.ToggleMark(0);
        QCOMPARE(list.row(0).Inc, 1);
        list.ToggleMark(0);
        QCOMPARE(list.row(0).Inc, 0);
        QVERIFY(QFile::exists(list.listPath()));
    }

    void removeSelectedRows()
    {
        ItemsList list;
        fill(list, 5);
        // The selection keeps its place; when the list got shorter than that, the last row.
        QCOMPARE(list.Remove({3, 1}, 3), 2);
        QCOMPARE(names(list), QStringLiteral("ace"));
        // Parsing the saved file back gives three rows, so the removal was written.
        QCOMPARE(ParseItemsListText(ReadTextFile(list.listPath())).rows.size(), 3);
        QCOMPARE(list.Remove({1}, 1), 1);
        QCOMPARE(names(list), QStringLiteral("ae"));
        // From ae, dropping a leaves e and index 0; dropping e empties the list and Remove returns
        // -1.
        QCOMPARE(list.Remove({0}, 0), 0);
        QCOMPARE(list.Remove({0}, 0), -1);
        QCOMPARE(list.rowCount(), 0);
    }

    void removeAllAsksFirst()
    {
        ItemsList list;
        fill(list, 2);
        list.SaveGridToFile();
        ScriptedPrompt prompt;
        // ScriptedPrompt hands out these answers in order: the first RemoveAll is refused and
        // keeps both rows, and the second is accepted.
        prompt.answers = {PromptAnswer::No, PromptAnswer::Yes};
        QVERIFY(!list.RemoveAll());
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(list.RemoveAll());
        QCOMPARE(list.rowCount(), 0);
        // The question is matched exactly, including its 43 trailing spaces.
        QCOMPARE(prompt.texts().at(0), QStringLiteral("Remove all the items from the list?") + QString(43, QLatin1Char(' ')));
        QCOMPARE(prompt.shown.at(0).buttons, PromptButtons::YesNo);
        QFile f(list.listPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Removing all rewrites the file to a single CRLF rather than deleting it.
        QCOMPARE(f.readAll(), QByteArray("\r\n"));
        // An empty list asks nothing.
        QVERIFY(!list.RemoveAll());
        QCOMPARE(prompt.shown.size(), 2);
    }

    // The total goes by the items' facts: a time column edited by hand or written in
    // another form counts for nothing.
    void totalTime_data()
    {
        // Worked cases: 3600 + 123 = 3723 s shows as 01:02:03; two 72000 s items give 144000 s,
        // shown as 40 hours with no wrap at a day; 1.6, 1.6 and 0.4 round to 2, 2 and 0, giving 4
        // s.
        QTest::addColumn<QList<double>>("lengths"); // seconds; a negative one: not probed
        QTest::addColumn<QString>("total");
        QTest::newRow("empty") << QList<double>{} << "00:00:00";
        QTest::newRow("sum") << QList<double>{3600, 123} << "01:02:03";
        QTest::newRow("two-digit hours") << QList<double>{45296} << "12:34:56";
        QTest::newRow("not probed counts 0") << QList<double>{-1, 10} << "00:00:10";
        QTest::newRow("over a day") << QList<double>{72000, 72000} << "40:00:00";
        QTest::newRow("each to the nearest second, as shown") << QList<double>{1.6, 1.6, 0.4} << "00:00:04";
    }
    void totalTime()
    {
        QFETCH(QList<double>, lengths);
        QFETCH(QString, total);
        ItemsList list;
        for (const double length : lengths) {
            ItemRow r;
            if (length >= 0) {
                MediaFacts facts;
                facts.durationSeconds = length;
                facts.audio = AudioStreamFacts{QStringLiteral("aac"), 44100, 2, 128000};
                SetItemFacts(r, facts);
            }
            // Every row claims one hour in Time, so any total other than a whole number of hours
            // must come from the facts; a row without facts adds nothing.
            r.Time = QStringLiteral("1:00:00");
            list.model()->appendRow(r);
        }
        QCOMPARE(list.TotalTimeText(), total);
    }

    void drowProgress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<double>("fraction");
        QTest::newRow("45 percent") << "45" << true << "45%" << 0.45;
        // Percent text is rounded for display, so 45.6 shows as 46%, while the fraction column
        // keeps 0.456 unrounded.
        QTest::newRow("fractional percent") << "45.6" << true << "46%" << 0.456;
        QTest::newRow("full") << "100" << true << "100%" << 1.0;
        QTest::newRow("zero") << "0" << true << "0%" << 0.0;
        QTest::newRow("text") << "Converting..." << false << "Converting..." << 0.0;
    }
    void drowProgress()
    {
        QFETCH(QString, text);
        QFETCH(bool, percent);
        QFETCH(QString, progress);
        QFETCH(double, fraction);
        ItemsList list;
        fill(list, 2);
        // 50 percent is set first so each case must overwrite it; in the plain-text case this
        // shows the fraction is reset to 0 and not left at 0.5.
        list.setRowProgress(1, QStringLiteral("50"), true);
        list.setRowProgress(1, text, percent);
        QCOMPARE(list.row(1).Progress, progress);
        QCOMPARE(list.row(1).COL_PERCENT.toDouble(), fraction);
        QCOMPARE(list.row(0).Progress, QStringLiteral("Ready."));
        list.setRowProgress(7, text, percent); // no such row: nothing happens
    }
};

QTEST_GUILESS_MAIN(TestItemsRows)
#include "tst_itemsrows.moc"
