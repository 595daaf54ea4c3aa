#include "TestEnv.h"
#include "WriterContents.h"
#include "items/ItemsListFile.h"
#include "settings/SettingsStore.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

// Each whole-file writer, killed with SIGKILL at random moments while it writes over and
// over, leaves the old or the new content under its name, never a torn file.
class TestKilledWriters : public QObject {
    Q_OBJECT

    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_WRITER_LOOP"))
            QSKIP("TARVELO_WRITER_LOOP names the writing helper");
    }

    void killedWriterLeavesAWholeFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("items list") << "list";
        QTest::newRow("scenario") << "scenario";
        QTest::newRow("settings") << "settings";
    }
    void killedWriterLeavesAWholeFile()
    {
        QFETCH(QString, kind);
        TestEnv env;
        env.writeSettings("[General]\nMainScen=A General\n[Events]\nchkPlaySound=1\n[IDv%20Tags]\ntxtIDvTitle=t\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        const QString source = env.path("clip.mp4");
        QVERIFY(SaveTextFile("x", source));
        QString file;
        QList<QByteArray> whole; // the two contents a file may hold
        if (kind == "list") {
            file = source + ".flst";
            for (int g : {0, 1})
                whole << ItemsListText(WriterContents::listRows(g, source)).toUtf8() + "\r\n";
        } else if (kind == "scenario") {
            file = ScenarioFilePath("Killed");
            for (int g : {0, 1})
                whole << (ScenarioFileText(WriterContents::scenario(g)) + "\r\n").toUtf8();
        } else {
            file = env.settingsFile();
        }

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(qEnvironmentVariable("TARVELO_WRITER_LOOP"), {kind, source});
            // A kill between creating the settings' lock file and writing its owner into it
            // leaves an empty lock, which Qt takes as stale only after 30 s.
            QVERIFY(writer.waitForReadyRead(60000));
            QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
            QTest::qSleep(int(random.bounded(40)));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const QString where = QStringLiteral("%1, round %2, seed %3").arg(kind).arg(round).arg(seed);
            if (kind == "settings") {
                // Every group is still there and the value is one of the two written.
                SettingsStore store;
                for (const char *group : {"General", "Events", "IDv Tags"}) {
                    store.Subkey = QString::fromLatin1(group);
                    QVERIFY2(store.KeyExists(), qPrintable(where));
                }
                const QString value = store.GetRegistryValue("txtIDvComment").toString();
                QVERIFY2(value == WriterContents::settingValue(0) || value == WriterContents::settingValue(1),
                         qPrintable(where));
                QCOMPARE(store.GetRegistryValue("txtIDvTitle").toString(), QString("t"));
            } else {
                QVERIFY2(whole.contains(readBytes(file)), qPrintable(where));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestKilledWriters)
#include "tst_killedwriters.moc"
