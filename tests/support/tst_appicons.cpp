#include "support/ui/AppIcons.h"
#include <QApplication>
#include <QImage>
#include <QtTest>

// The items toolbar's icons must look like buttons that work: drawn, and not in the pale
// grey a toolbar uses for disabled buttons.
class TestAppIcons : public QObject {
    Q_OBJECT

    // Mean lightness (0..255) of the icon's clearly opaque pixels; -1 when none are drawn.
    static int inkLightness(const QIcon &icon)
    {
        const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) {
                    sum += c.lightness();
                    ++count;
                }
            }
        return count ? int(sum / count) : -1;
    }

private slots:
    void itemsToolbarIconsLookEnabled_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Move Up") << 0;
        QTest::newRow("Move Down") << 1;
        QTest::newRow("Play") << 38;
        QTest::newRow("Move To First") << 80;
        QTest::newRow("Move To Last") << 81;
        QTest::newRow("Remove") << 3;
    }
    void itemsToolbarIconsLookEnabled()
    {
        QFETCH(int, index);
        const int lightness = inkLightness(menuIcon(index));
        QVERIFY2(lightness >= 0, "the icon draws nothing");
        QVERIFY2(lightness < 150, qPrintable(QStringLiteral("pale icon, lightness %1").arg(lightness)));
    }
};

QTEST_MAIN(TestAppIcons)
#include "tst_appicons.moc"
