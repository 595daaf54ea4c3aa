// The scenario reader: a damaged scenario file is refused with the parser's message or
// read; whatever is read writes back into a file that reads again.
#include "FuzzDriver.h"
#include "QuietPrompt.h"
#include "TestEnv.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioLists.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QFile>

int main(int argc, char **argv)
{
    TestEnv env;
    QuietPrompt quiet;
    // ReadScenario and WriteScenarioFile are called with bare names, and the input is written as
    // Fuzz.xml inside ScenarioFolder(), so the folder must exist before the first run.
    QDir().mkpath(ScenarioFolder());
    // The engine is handed to each ReadScenario call as its presets argument.
    FFmpegVideoEngine presets;
    FuzzHarness h;
    h.name = "fuzz_scenario";
    h.seeds = [] {
        Scenario mp4;
        mp4.ConvertTo = QStringLiteral("MP4 - MPEG4 Container");
        mp4.VideoRate = QStringLiteral("300 kbps");
        mp4.VideoBitrate = QStringLiteral("450");
        mp4.AudioCodec = QStringLiteral("MP4-AAC");
        mp4.AudioProfile = QStringLiteral("AAC_MAIN");
        // An extreme number in a field that is read as a number.
        mp4.VideoFPSx = QStringLiteral("1e308");
        // The seeds are a default scenario with a trailing CRLF, the MP4 scenario, a bare CRLF and
        // an empty file.
        return QList<QByteArray>{ScenarioFileText(Scenario{}).toUtf8() + "\r\n", ScenarioFileText(mp4).toUtf8(),
                                 QByteArray("\r\n"), QByteArray()};
    };
    // For each field, its tag in opening, closing and self-closing form, together with each of its
    // listed entries, becomes a token.
    for (const ScenarioFieldInfo &info : scenarioFields()) {
        const QByteArray tag = info.tag.toUtf8();
        h.tokens << "<" + tag + ">" << "</" + tag + ">" << "<" + tag + " />";
        for (const QString &entry : info.entries)
            h.tokens << entry.toUtf8();
    }
    // XML constructs a reader may stumble on: an entity declaration with its reference, character
    // references, CDATA and processing instructions, plus numbers that overflow an int or are not
    // numbers at all.
    h.tokens << "<XML_DIZ_INFO>" << "<MASTER_PAD_VERSION_INFO>" << "<!DOCTYPE a [<!ENTITY e \"xxxxxxxx\">]>"
             << "&e;" << "&amp;" << "&#1;" << "<![CDATA[" << "]]>" << "<?xml version=\"1.0\"?>" << "1e308"
             << "-2147483649" << "nan";
    h.maxSize = 1 << 20;
    h.run = [&](const QByteArray &input) {
        QFile f(ScenarioFolder() + QStringLiteral("Fuzz.xml"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(input);
        f.close();
        QString message;
        const std::optional<Scenario> read = ReadScenario(QStringLiteral("Fuzz"), &presets, &message);
        // A read either yields a scenario with an empty message or fails with a non-empty one; any
        // other pairing is reported.
        fuzzCheck(read.has_value() == message.isEmpty(), "a refusal without a message, or a message with a value");
        // Called on the damaged file for its effect on the input only; its result is not checked.
        IsScenarioChanged(Scenario{}, QStringLiteral("Fuzz"));
        if (!read)
            return;
        // Whatever is read must write to "Again" and read back from there, so that every accepted
        // scenario survives a round trip.
        fuzzCheck(WriteScenarioFile(*read, QStringLiteral("Again")), "a read scenario does not write");
        fuzzCheck(ReadScenario(QStringLiteral("Again"), &presets).has_value(), "a written scenario does not read");
    };
    return runFuzzHarness(argc, argv, h);
}
