/*
 * Checks that the title joins name and version, and that a feature switch counts as on only for
 * the value 1, not for 0, -1 or 2.
 */
#include "settings/AppIdentity.h"
#include <QtTest>

class TestIdentity : public QObject {
    Q_OBJECT
private slots:
    void titleJoinsNameAndVersion() { QCOMPARE(appIdentity().title(), QStringLiteral("Tarvelo 1.0")); }
    void switchIsOnOnlyAtOne()
    {
        QVERIFY(FeatureFlags::on(1));
        QVERIFY(!FeatureFlags::on(0));
        QVERIFY(!FeatureFlags::on(-1));
        QVERIFY(!FeatureFlags::on(2));
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
