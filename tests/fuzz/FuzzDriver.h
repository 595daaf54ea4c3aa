#pragma once
#include <QByteArray>
#include <QList>
#include <functional>

// A plain fuzz driver: each harness gives its seeds (made at run time) and a function that
// takes one input; the driver mutates the seeds with a deterministic generator for a time
// or a number of runs, keeps the inputs that crash or hang, and replays saved inputs.
//
//   fuzz_NAME [--seconds N] [--runs N] [--seed N] [--timeout N] [--artifacts DIR] [FILE...]
//
// With files it runs each of them once (a regression replay) instead of fuzzing.
struct FuzzHarness {
    const char *name;
    std::function<QList<QByteArray>()> seeds;
    std::function<void(const QByteArray &)> run;
    QList<QByteArray> tokens; // words the mutator inserts (tags, keywords)
    int maxSize = 1 << 16;    // mutated inputs grow no larger
};

int runFuzzHarness(int argc, char **argv, const FuzzHarness &harness);

// Aborts with the message (and so keeps the input as a crash) when a harness's invariant
// does not hold.
void fuzzCheck(bool condition, const char *what);
