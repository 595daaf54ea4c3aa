// The timeline of the item properties window without a window: stepping by frame and by
// keyframe, and the range the I and O keys mark.
#include "items/ItemTimeline.h"
#include <QtTest>

using Range = ItemTimeline::Range;
Q_DECLARE_METATYPE(ItemTimeline::Range)
Q_DECLARE_METATYPE(std::optional<ItemTimeline::Range>)

namespace {
// A 10-second item at 25 frames a second with keyframes every 2 s (given out of order,
// as packets with B-frames come).
ItemTimeline tenSeconds(double position)
{
    ItemTimeline t;
    t.setMedia(10, 25);
    t.setKeyframes({4, 0, 2, 6, 8});
    t.setPosition(position);
    return t;
}
}

class TestItemTimeline : public QObject {
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<QString>("step"); // f+ f- k+ k-
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("moved"); // for keyframe steps
        QTest::newRow("frame on from the start") << 0.0 << "f+" << 0.04 << true;
        QTest::newRow("frame back at the start stays") << 0.0 << "f-" << 0.0 << true;
        QTest::newRow("frame on in the middle") << 5.0 << "f+" << 5.04 << true;
        QTest::newRow("frame back in the middle") << 5.0 << "f-" << 4.96 << true;
        QTest::newRow("frame on at the end stays") << 10.0 << "f+" << 10.0 << true;
        QTest::newRow("frame on near the end stops at it") << 9.99 << "f+" << 10.0 << true;
        QTest::newRow("keyframe on between two") << 3.0 << "k+" << 4.0 << true;
        QTest::newRow("keyframe on from one") << 4.0 << "k+" << 6.0 << true;
        QTest::newRow("keyframe on a frame's sum short of one") << 3.9996 << "k+" << 6.0 << true;
        QTest::newRow("keyframe on with none ahead stays") << 8.5 << "k+" << 8.5 << false;
        QTest::newRow("keyframe back between two") << 5.0 << "k-" << 4.0 << true;
        QTest::newRow("keyframe back from one") << 4.0 << "k-" << 2.0 << true;
        QTest::newRow("keyframe back at the start stays") << 0.0 << "k-" << 0.0 << false;
    }
    void steps()
    {
        QFETCH(double, from);
        QFETCH(QString, step);
        QFETCH(double, to);
        QFETCH(bool, moved);
        ItemTimeline t = tenSeconds(from);
        const int direction = step.endsWith('+') ? 1 : -1;
        if (step.startsWith('f'))
            t.stepFrame(direction);
        else
            QCOMPARE(t.stepKeyframe(direction), moved);
        QVERIFY2(qAbs(t.position() - to) < 1e-9, qPrintable(QString::number(t.position(), 'f', 6)));
    }

    void frameStepWithoutARateIsATwentyFifth()
    {
        ItemTimeline t;
        t.setMedia(3, 0);
        t.stepFrame(1);
        QCOMPARE(t.position(), 0.04);
        // Without keyframes there is nowhere to jump to.
        QVERIFY(!t.stepKeyframe(1));
        QCOMPARE(t.position(), 0.04);
    }

    // I and O in any order: the mark just set wins, the other end gives way to the item's
    // end (or start) rather than making a range that ends before it starts.
    void marks_data()
    {
        QTest::addColumn<std::optional<Range>>("before");
        QTest::addColumn<double>("position");
        QTest::addColumn<char>("key");
        QTest::addColumn<Range>("after");
        const std::optional<Range> none;
        QTest::newRow("I alone: to the end") << none << 2.5 << 'I' << Range{2, 10};
        QTest::newRow("O alone: from the start") << none << 7.2 << 'O' << Range{0, 8};
        QTest::newRow("O on a whole second") << none << 7.0 << 'O' << Range{0, 7};
        QTest::newRow("I before O keeps O") << std::optional(Range{0, 8}) << 3.0 << 'I' << Range{3, 8};
        QTest::newRow("O after I keeps I") << std::optional(Range{3, 10}) << 6.5 << 'O' << Range{3, 7};
        QTest::newRow("I after O: O goes to the end") << std::optional(Range{2, 5}) << 6.0 << 'I' << Range{6, 10};
        QTest::newRow("I on O: O goes to the end") << std::optional(Range{2, 5}) << 5.0 << 'I' << Range{5, 10};
        QTest::newRow("O before I: I goes to the start") << std::optional(Range{6, 9}) << 4.0 << 'O' << Range{0, 4};
        QTest::newRow("O on I: I goes to the start") << std::optional(Range{6, 9}) << 6.0 << 'O' << Range{0, 6};
        QTest::newRow("I at the very end") << none << 10.0 << 'I' << Range{10, 10};
    }
    void marks()
    {
        QFETCH(std::optional<Range>, before);
        QFETCH(double, position);
        QFETCH(char, key);
        QFETCH(Range, after);
        ItemTimeline t = tenSeconds(position);
        t.setRange(before);
        if (key == 'I')
            t.markIn();
        else
            t.markOut();
        QVERIFY(t.range());
        QCOMPARE(t.range()->start, after.start);
        QCOMPARE(t.range()->until, after.until);
    }
};

QTEST_GUILESS_MAIN(TestItemTimeline)
#include "tst_itemtimeline.moc"
