/*
 * Checks computeLayout, which turns a LayoutInput of window size and switches into a LayoutResult
 * of twip rectangles and visibility flags, against sums worked out by hand. Each test starts from
 * the design size of 14205 by 7935 twips and changes one input: the tree pane, the titles, the
 * player, the height or the width. It then checks how the grid, the tree, the bottom panel and the
 * information grid move or resize. Nothing is drawn, so the test runs without a display.
 */
#include "mainwindow/LayoutRule.h"
#include <QtTest>

class TestLayoutRule : public QObject {
    Q_OBJECT
    static LayoutInput design()
    {
        // Only W and H are set here, and every other field keeps its LayoutInput default. The
        // first test shows that these defaults leave the tree hidden and the titles and player
        // shown.
        LayoutInput in;
        in.W = 14205;
        in.H = 7935;
        return in;
    }

private slots:
    void designSizeWithoutTree()
    {
        const LayoutResult r = computeLayout(design());
        QVERIFY(!r.treeVisible);
        QCOMPARE(r.Hti, 375);
        // Worked numbers: the grid top is 900 + 375 + 160 = 1435, the width is 14205 - 3880 =
        // 10325, and the height is 7935 - 3725 = 4210.
        QCOMPARE(r.grid, (TwipsRect{20, 900 + 375 + 160, 14205 - (3480 + 400), 7935 - (900 + 375 + 1335 + 375 + 740)}));
        QCOMPARE(r.bottom.top, r.grid.top + r.grid.height + 20);
        QCOMPARE(r.bottom.left, 20);
        QCOMPARE(r.bottom.width, r.grid.width + 3480);
        QCOMPARE(r.title.width, r.bottom.width);
        QCOMPARE(r.title.top, 900);
        QCOMPARE(r.picControl, (TwipsRect{20 + r.grid.width + 40, r.grid.top, 3480, r.grid.height - 20}));
        QCOMPARE(r.controlHostWidth, r.bottom.width - 60);
        // The message box is centred on the grid with integer division: 20 + 10325 / 2 - 2000 +
        // 200 = 20 + 5162 - 2000 + 200 = 3382.
        QCOMPARE(r.messageLeft, 20 + r.grid.width / 2 - 4000 / 2 + 200);
        QVERIFY(r.messageVisibilityChanges && r.messageVisible);
        // Player shown: the information grid sits under the player toolbar.
        QCOMPARE(r.infoGrid.top, 2415 + 420 + 80);
        // The information grid top is 2915, and its height is 7935 - 6760 = 1175.
        QCOMPARE(r.infoGrid.height, 7935 - (2415 + 420 + 1335 + 375 + 900 + 940 + 375));
    }

    void withTreePane()
    {
        LayoutInput in = design();
        in.listTitle = true;
        const LayoutResult r = computeLayout(in);
        QVERIFY(r.treeVisible);
        // With the tree pane, the grid moves right by the tree width plus the splitter: 2535 + 100
        // + 20 = 2655. Its width is 14205 - 6515 = 7690.
        QCOMPARE(r.grid.left, 2535 + 100 + 20);
        QCOMPARE(r.grid.width, 14205 - (2535 + 3480 + 100 + 400));
        QCOMPARE(r.splitter.left, 2535 + 20);
        QCOMPARE(r.tree.top, r.grid.top);
        // The tree runs 1335 - 375 - 60 = 900 twips below the grid's bottom edge.
        QCOMPARE(r.tree.height, r.grid.height + 1335 - 375 - 60);
        QCOMPARE(r.treeToolbar.top, r.tree.top + r.tree.height - 40);
        QCOMPARE(r.titleProject.width, 2535);
        QCOMPARE(r.title.left, r.grid.left);
    }

    void titlesOffMovesGridUpAndGrowsIt()
    {
        LayoutInput in = design();
        const LayoutResult on = computeLayout(in);
        in.displayTitle = false;
        const LayoutResult off = computeLayout(in);
        // With the titles off, the grid moves up by exactly the title height (Hti, 375) and takes
        // that height.
        QCOMPARE(off.grid.top, on.grid.top - 375);
        QCOMPARE(off.grid.height, on.grid.height + 375);
        QVERIFY(!off.titlesVisible);
    }

    void playerOffGivesInfoGridTheWholePanel()
    {
        LayoutInput in = design();
        in.displayPlayer = false;
        const LayoutResult r = computeLayout(in);
        QCOMPARE(r.infoGrid.top, 0);
        // With no player, the information grid starts at 0 and is 7935 - 3885 = 4050 tall.
        QCOMPARE(r.infoGrid.height, 7935 - (375 + 1335 + 375 + 900 + 900));
    }

    void emptyMessage_data()
    {
        QTest::addColumn<int>("H");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("visible");
        // The threshold sits between 5999 and 6000. Below it the message is always set hidden. At
        // or above it, an empty grid shows the message, and a grid with rows reports no change at
        // all.
        QTest::newRow("low window, empty grid") << 5999 << false << true << false;
        QTest::newRow("low window, rows") << 5999 << true << true << false;
        QTest::newRow("tall, empty") << 6000 << false << true << true;
        QTest::newRow("tall, rows: left alone") << 6000 << true << false << false;
    }
    void emptyMessage()
    {
        QFETCH(int, H);
        QFETCH(bool, rows);
        QFETCH(bool, changes);
        QFETCH(bool, visible);
        LayoutInput in = design();
        in.H = H;
        in.gridHasRows = rows;
        const LayoutResult r = computeLayout(in);
        QCOMPARE(r.messageVisibilityChanges, changes);
        // messageVisible is only meaningful when messageVisibilityChanges is set, so it is not
        // compared otherwise.
        if (changes)
            QCOMPARE(r.messageVisible, visible);
    }

    void narrowWindowKeepsControlHostAndClampsSizes()
    {
        LayoutInput in = design();
        in.W = 6000;
        in.H = 3000;
        const LayoutResult r = computeLayout(in);
        // The width is 6000 - 3880 = 2120, so the bottom panel is narrower than the fixed
        // 8000-twip control host, which keeps its width anyway.
        QCOMPARE(r.grid.width, 6000 - (3480 + 400));
        QVERIFY(r.bottom.width < 8000);
        QCOMPARE(r.controlHostWidth, 8000);
        // The height works out below zero and is clamped to 0. The heights derived from it must
        // also stay non-negative.
        QCOMPARE(r.grid.height, 0); // would be negative
        QVERIFY(r.picControl.height >= 0 && r.infoGrid.height >= 0 && r.tree.height >= 0);
        in.W = 1000;
        // At W = 1000, the sum 1000 - 3880 is negative, so the width is clamped to 0 as well.
        QCOMPARE(computeLayout(in).grid.width, 0);
    }
};

QTEST_GUILESS_MAIN(TestLayoutRule)
#include "tst_layoutrule.moc"
