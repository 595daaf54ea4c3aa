// The words of "tarvelo convert": whatever they are, the reader gives a usage error with a
// reason or a request that can start (either a list or files, never both rules for
// existing files), and never a crash.
#include "FuzzDriver.h"
#include "startup/ConvertArguments.h"

int main(int argc, char **argv)
{
    FuzzHarness h;
    h.name = "fuzz_commandline";
    h.seeds = [] {
        // Ends every word with a NUL, the same form run splits back into words.
        const auto words = [](std::initializer_list<const char *> list) {
            QByteArray joined;
            for (const char *w : list)
                joined += QByteArray(w) + '\0';
            return joined;
        };
        return QList<QByteArray>{words({"--scenario", "Audio MP3", "--to", "/tmp/out", "a.avi", "b b.mkv"}),
                                 words({"--list", "x.flst", "--overwrite", "--verbose", "--jobs", "2"}),
                                 words({"--skip-existing", "--to=/o", "--", "-a.avi"}), words({"--help"}),
                                 words({"--version"}), QByteArray()};
    };
    h.tokens << QByteArray(1, '\0') << "--scenario" << "--to" << "--list" << "--overwrite" << "--skip-existing" << "--verbose"
             << "--resume" << "--jobs" << "--jobs=" << "0" << "2" << "-1" << "--help" << "-h" << "--version" << "-v" << "--" << "-" << "=" << "--to=" << "--list=" << "-abc" << "\xff\xfe";
    h.maxSize = 4096;
    h.run = [](const QByteArray &input) {
        QStringList words;
        for (const QByteArray &word : input.split('\0'))
            words << QString::fromUtf8(word);
        // Splitting "a\0b\0" leaves an empty last piece; dropping it keeps a closing NUL from
        // adding an empty word.
        if (!input.isEmpty() && input.endsWith('\0'))
            words.removeLast();
        QCommandLineParser parser;
        // The program name goes first, in the place of argv[0], so the parser treats every fuzzed
        // word as an argument.
        if (!Command::parseWords(parser, convertCommandInfo(), QStringList{QStringLiteral("tarvelo")} + words)) {
            fuzzCheck(!parser.errorText().isEmpty(), "a refused command line without a reason");
            return;
        }
        // Help and version are accepted requests with nothing more to check.
        if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version")))
            return;
        QString error;
        const std::optional<ConvertArguments> a = readConvertArguments(parser, error);
        if (!a) {
            fuzzCheck(!error.isEmpty(), "a refused command line without a reason");
            return;
        }
        // A negative job count must be refused by the reader, never passed on.
        fuzzCheck(a->jobs >= 0, "a number of items side by side below one");
        // A resumed job takes its rows from elsewhere, so every other source of work must be
        // empty.
        if (a->resume) {
            fuzzCheck(a->listFile.isEmpty() && a->files.isEmpty() && a->scenario.isEmpty() && a->folder.isEmpty(),
                      "a resumed job given rows, a scenario or a folder of its own");
            return;
        }
        // Exactly one of a list file or explicit files must be set.
        fuzzCheck(a->listFile.isEmpty() != a->files.isEmpty(), "a request with both a list and files, or neither");
        // An empty file name may appear only when the input itself held an empty word, so the
        // reader must never invent one.
        fuzzCheck(!a->files.contains(QString()) || words.contains(QString()), "an empty file name that was not given");
    };
    return runFuzzHarness(argc, argv, h);
}
