// Every call through which the atomic writer and a run's output commit reach the disk fails
// in turn, with a full disk and with an I/O error: after each, what was on the disk is
// there as it was, nothing half-written is left beside it, and the failure is reported.
#include "TestEnv.h"
#include "support/OutputFile.h"
#include <QDir>
#include <QFile>
#include <QtTest>
#include <cerrno>

namespace {
// The system's calls, but the n-th call of the chosen kind fails with the chosen errno.
class FailingCalls final : public FileSystemCalls {
public:
    enum Kind { Write, Fsync, Rename };
    FailingCalls(Kind kind, int failAt, int error) : m_kind(kind), m_failAt(failAt), m_error(error) {}

    ssize_t write(int fd, const void *data, size_t size) const override
    {
        // Short writes, so that a failure can come after some bytes reached the file.
        return fails(Write) ? -1 : FileSystemCalls::write(fd, data, qMin<size_t>(size, 7));
    }
    int fsync(int fd) const override { return fails(Fsync) ? -1 : FileSystemCalls::fsync(fd); }
    int rename(const char *from, const char *to) const override
    {
        return fails(Rename) ? -1 : FileSystemCalls::rename(from, to);
    }
    int renameNoReplace(const char *from, const char *to) const override
    {
        return fails(Rename) ? -1 : FileSystemCalls::renameNoReplace(from, to);
    }
    // How many calls of the chosen kind were made: the test goes on until none fails.
    int calls() const { return m_seen; }
    bool failed() const { return m_seen >= m_failAt; }

private:
    bool fails(Kind kind) const
    {
        if (kind != m_kind || ++m_seen != m_failAt)
            return false;
        errno = m_error;
        return true;
    }
    Kind m_kind;
    int m_failAt, m_error;
    mutable int m_seen = 0;
};

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void addKinds(bool withWrites)
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("error");
    const std::pair<const char *, int> kinds[] = {{"write", FailingCalls::Write}, {"fsync", FailingCalls::Fsync},
                                                  {"rename", FailingCalls::Rename}};
    for (const auto &[name, kind] : kinds) {
        // The bytes of a run's output are written by the encoder, not through its commit.
        if (kind == FailingCalls::Write && !withWrites)
            continue;
        for (const auto &[errorName, error] : {std::pair{"ENOSPC", ENOSPC}, std::pair{"EIO", EIO}})
            QTest::addRow("%s %s", name, errorName) << kind << error;
    }
}
}

class TestFaultInjection : public QObject {
    Q_OBJECT
private slots:
    void atomicWriterKeepsTheOldFile_data() { addKinds(true); }
    void atomicWriterKeepsTheOldFile()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        TestEnv env;
        const QString path = env.path("PathHistory");
        const QByteArray old("/home/user/videos/\r\n"), fresh = QByteArray(100, 'n');
        int failing = 0;
        for (int failAt = 1;; ++failAt) {
            QFile::remove(path);
            QFile seed(path);
            QVERIFY(seed.open(QIODevice::WriteOnly) && seed.write(old) == old.size());
            seed.close();
            const FailingCalls calls(FailingCalls::Kind(kind), failAt, error);
            QString why;
            const bool written = writeFileAtomically(path, fresh, &why, calls);
            if (!calls.failed()) {
                // No call of this kind was left to fail: the write went through whole.
                QVERIFY(written);
                QCOMPARE(readBytes(path), fresh);
                break;
            }
            ++failing;
            const bool folderFlush = kind == FailingCalls::Fsync && failAt == 2;
            if (folderFlush) {
                // The last flush is the folder's, after the new file is in place: it is whole.
                QVERIFY(written);
                QCOMPARE(readBytes(path), fresh);
            } else {
                QVERIFY2(!written, qPrintable(QStringLiteral("call %1").arg(failAt)));
                QCOMPARE(readBytes(path), old);
                QVERIFY2(why.contains(errnoText(error)), qPrintable(why));
            }
            QCOMPARE(entries(env.home()).filter(QStringLiteral("PathHistory")), QStringList{"PathHistory"});
        }
        QVERIFY(failing >= 1);
    }

    // A run's output, finished and committed over a user's file it may not replace, or over
    // the one it may: a failure at any call keeps the user's file and reports why.
    void outputCommitKeepsWhatWasThere_data() { addKinds(false); }
    void outputCommitKeepsWhatWasThere()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        TestEnv env;
        const QString destination = env.path("out/clip.mp4");
        QVERIFY(QDir().mkpath(env.path("out")));
        for (int failAt = 1;; ++failAt) {
            for (const QString &name : entries(env.path("out")))
                QFile::remove(env.path("out/") + name);
            QFile user(destination);
            QVERIFY(user.open(QIODevice::WriteOnly) && user.write("the user's file") > 0);
            user.close();
            const FailingCalls calls(FailingCalls::Kind(kind), failAt, error);
            QString why;
            int result = 0;
            {
                OutputFile output(destination, FileIdentity::of(destination), true, calls);
                QCOMPARE(output.create(why), 0);
                QFile temp(output.path());
                QVERIFY(temp.open(QIODevice::WriteOnly) && temp.write("converted") > 0);
                temp.close();
                result = output.commit(why);
            }
            if (!calls.failed()) {
                QCOMPARE(result, 0);
                QCOMPARE(readBytes(destination), QByteArray("converted"));
                break;
            }
            const bool folderFlush = kind == FailingCalls::Fsync && failAt == 2;
            QCOMPARE(result, error);
            QVERIFY2(why.contains(errnoText(error)), qPrintable(why));
            // Before the rename the user's file is untouched and the output is gone with its
            // object; a failed flush of the folder comes after the rename and says so.
            QCOMPARE(readBytes(destination), folderFlush ? QByteArray("converted") : QByteArray("the user's file"));
            QCOMPARE(entries(env.path("out")), QStringList{"clip.mp4"});
        }
    }
};

QTEST_GUILESS_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
