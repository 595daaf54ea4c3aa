/*
 * Runs a harness's function over inputs, either by replaying files named on the command line or by
 * mutating a seed corpus with a seeded generator until a time or run limit is reached. Before each
 * run, the input's address goes into a global that the fatal-signal handlers, the sanitizer death
 * callback and a watchdog thread read, so they can write that input to a crash file. runOne sets
 * that global and a run counter and clears both afterwards, so the watchdog times an input only
 * while it is running. Mutants are drawn from a corpus that takes about one run in eight, capped
 * at 256 entries.
 */
#include "FuzzDriver.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {
// What the crash handlers write: set before each input, read only when dying.
const QByteArray *g_current = nullptr;
// This buffer is filled once, before any handler is installed, so the dying path only reads a
// fixed buffer and never allocates.
char g_crashPath[4096];

// Uses only open, write and close, so it can run inside a signal handler; it writes nothing when
// no input is running or no path was set.
void saveCurrentInput()
{
    if (!g_current || !g_crashPath[0])
        return;
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const char *data = g_current->constData();
    qsizetype left = g_current->size();
    // write may write fewer bytes than asked, so the loop advances until every byte is out or a
    // call fails.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
    static const char note[] = "fuzz: the input is kept in ";
    (void)!::write(2, note, sizeof note - 1);
    (void)!::write(2, g_crashPath, std::strlen(g_crashPath));
    (void)!::write(2, "\n", 1);
}

void onFatalSignal(int sig)
{
    saveCurrentInput();
    // Restoring the default action before raising again makes the process die of the same signal,
    // so whatever started it sees the real cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// xorshift64*: the same seed gives the same inputs on every machine.
struct Random {
    quint64 state;
    quint64 next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    // Returns a value in [0, n), or 0 for n <= 0, so callers can pass an empty size without a
    // modulo by zero.
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(next() % quint64(n)); }
};

QByteArray mutate(QByteArray data, const QList<QByteArray> &corpus, const FuzzHarness &h, Random &rnd)
{
    // Each input gets one to four mutations, each on the result of the one before.
    const int steps = 1 + int(rnd.below(4));
    for (int step = 0; step < steps; ++step) {
        const qsizetype size = data.size();
        // at ranges over 0..size inclusive, so inserts and splices can also land at the very end.
        const qsizetype at = rnd.below(size + 1);
        switch (rnd.below(10)) {
        case 0: // flip a bit
            if (size > 0) {
                const qsizetype i = rnd.below(size);
                data[i] = char(data[i] ^ (1 << rnd.below(8)));
            }
            break;
        case 1: // an interesting byte
            if (size > 0) {
                static const char bytes[] = {0, '\r', '\n', '<', '>', '/', '[', ']', '&', '"', '=', '\\', char(0xff), char(0x80), ' '};
                data[rnd.below(size)] = bytes[rnd.below(sizeof bytes)];
            }
            break;
        case 2: // random bytes inserted
            data.insert(at, QByteArray(1 + rnd.below(8), char(rnd.below(256))));
            break;
        case 3: // a range removed
            if (size > 0)
                data.remove(at, 1 + rnd.below(qMin<qsizetype>(size - at + 1, 64)));
            break;
        case 4: // a range duplicated
            if (size > 0) {
                const qsizetype from = rnd.below(size);
                // mid clamps the length, so near the end fewer bytes than drawn are copied.
                data.insert(at, data.mid(from, 1 + rnd.below(64)));
            }
            break;
        case 5: // cut short
            data.truncate(at);
            break;
        case 6: // a token
        case 7:
            if (!h.tokens.isEmpty())
                data.insert(at, h.tokens.at(rnd.below(h.tokens.size())));
            break;
        case 8: // spliced with another input
            if (!corpus.isEmpty()) {
                const QByteArray &other = corpus.at(rnd.below(corpus.size()));
                // Keeps this input up to at and appends a tail of the other input that starts at a
                // random offset.
                data = data.left(at) + other.mid(rnd.below(other.size() + 1));
            }
            break;
        case 9: // a chunk repeated many times: nesting and long lines
            if (size > 0) {
                const QByteArray chunk = data.mid(rnd.below(size), 1 + rnd.below(16));
                // The repeat count is scaled to the chunk: with maxSize 65536 and a 4-byte chunk,
                // below(1025) gives 1 to 1025 copies, at most 4100 bytes.
                data.insert(at, chunk.repeated(1 + rnd.below(h.maxSize / 16 / chunk.size() + 1)));
            }
            break;
        }
    }
    // A single truncate at the end bounds the growth of all the steps together.
    if (data.size() > h.maxSize)
        data.truncate(h.maxSize);
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

void fuzzCheck(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
    // abort raises SIGABRT, which onFatalSignal catches to keep the input.
    std::abort();
}

int runFuzzHarness(int argc, char **argv, const FuzzHarness &h)
{
    QCoreApplication app(argc, argv);
    double seconds = 10;
    qint64 maxRuns = -1;
    quint64 seed = 1;
    int timeout = 10;
    QString artifacts = QDir::currentPath();
    QStringList replay;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // value is the next word, or empty when there is none; a trailing numeric flag then reads
        // as zero.
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--seconds")) seconds = value.toDouble(), ++i;
        else if (a == QLatin1String("--runs")) maxRuns = value.toLongLong(), ++i;
        else if (a == QLatin1String("--seed")) seed = value.toULongLong(), ++i;
        else if (a == QLatin1String("--timeout")) timeout = value.toInt(), ++i;
        else if (a == QLatin1String("--artifacts")) artifacts = value, ++i;
        else replay << a;
    }
    QDir().mkpath(artifacts);
    const QByteArray crashPath = QFile::encodeName(QDir(artifacts).absoluteFilePath(
        QStringLiteral("crash-%1-seed%2").arg(QLatin1String(h.name)).arg(seed)));
    // qstrncpy always ends the copy with a null, cutting paths that are too long.
    qstrncpy(g_crashPath, crashPath.constData(), sizeof g_crashPath);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(sig, onFatalSignal);
    // Because the declaration is weak, the symbol is null when no sanitizer runtime is linked, so
    // the callback is set only under a sanitizer.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveCurrentInput);

    // A watchdog: an input that runs longer than the timeout is a hang, kept like a crash.
    std::atomic<quint64> started{0}; // run number being executed, 0 between runs
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        quint64 seen = 0;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const quint64 now = started.load();
            // The timer restarts whenever the run number changes or no run is active, so it
            // measures only one input; checked every 100 ms.
            if (now != seen || now == 0) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(timeout)) {
                std::fprintf(stderr, "fuzz: %s: one input ran longer than %d s (a hang)\n", h.name, timeout);
                saveCurrentInput();
                // _Exit skips destructors and exit handlers, because the main thread is still
                // stuck inside the input.
                std::_Exit(3);
            }
        }
    });

    qint64 runs = 0;
    auto runOne = [&](const QByteArray &input) {
        g_current = &input;
        // The pre-increment makes the first run number 1, so a running input never shows 0, the
        // idle value.
        started = quint64(++runs);
        h.run(input);
        started = 0;
        g_current = nullptr;
    };

    if (!replay.isEmpty()) {
        for (const QString &file : replay)
            runOne(readFile(file));
        std::printf("%s: replayed %lld inputs\n", h.name, static_cast<long long>(runs));
    } else {
        QList<QByteArray> corpus = h.seeds();
        for (const QByteArray &s : std::as_const(corpus))
            runOne(s);
        // The +1 keeps seed 0 from giving a zero state, from which xorshift returns only zero.
        Random rnd{seed * 0x9E3779B97F4A7C15ull + 1};
        QElapsedTimer clock;
        clock.start();
        // Stops at whichever limit comes first; a negative maxRuns means no run limit, and the
        // seed runs count toward runs.
        while ((maxRuns < 0 || runs < maxRuns) && clock.elapsed() < qint64(seconds * 1000)) {
            const QByteArray input = mutate(corpus.at(rnd.below(corpus.size())), corpus, h, rnd);
            runOne(input);
            // Without coverage feedback, a bounded pool of mutants lets mutations build on
            // each other while the seeds stay in reach.
            if (rnd.below(8) == 0) {
                // Once the corpus holds 256 entries, a random entry is replaced, and that entry
                // may be a seed.
                if (corpus.size() < 256)
                    corpus.append(input);
                else
                    corpus[rnd.below(corpus.size())] = input;
            }
        }
        std::printf("%s: %lld executions in %.1f s, seed %llu\n", h.name, static_cast<long long>(runs),
                    clock.elapsed() / 1000.0, static_cast<unsigned long long>(seed));
    }
    // done lets the watchdog leave within one 100 ms sleep; the join has to come before returning,
    // because its lambda refers to locals.
    done = true;
    watchdog.join();
    return 0;
}
