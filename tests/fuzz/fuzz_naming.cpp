// The name templates: whatever the item name, a destination name stays one name inside the
// destination folder, and a tag text without placeholders stays as it is.
#include "FuzzDriver.h"
#include "jobs/JobNaming.h"
#include "scenarios/ScenarioLists.h"

int main(int argc, char **argv)
{
    // Every entry the Prefix field offers is checked on each input, so a new template entry joins
    // the check without a change here.
    const QStringList templates = scenarioFieldInfo(ScenarioField::Prefix).entries;
    // The ConvertTo entries; the second input byte picks one of them, modulo their count.
    const QStringList formats = scenarioFieldInfo(ScenarioField::ConvertTo).entries;
    FuzzHarness h;
    h.name = "fuzz_naming";
    // Each seed is two control bytes, then an item name up to the first NUL, then a tag text; the
    // first seed's bytes 0x01 and 0x02 give a row of 1 * 37 - 100 = -63 and the format at index 2
    // % formats.size().
    h.seeds = [] {
        return QList<QByteArray>{QByteArray("\x01\x02") + "clip.avi" + '\0' + "[file_name] by [123]",
                                 QByteArray("\x00\x05", 2) + "a.b.c.WAV" + '\0' + "no placeholders",
                                 QByteArray("\x03\x07") + "/etc/passwd" + '\0' + "[source_extension][convert_extension]"};
    };
    // Placeholders, path separators, dot names and the NUL separator give the mutator the pieces
    // most likely to break a name.
    h.tokens << "[123]" << "[file_name]" << "[source_extension]" << "[convert_extension]" << "." << "/" << ".."
             << QByteArray(1, '\0') << "[" << "]";
    h.maxSize = 4096;
    h.run = [&](const QByteArray &input) {
        if (input.size() < 2)
            return;
        NamingValues values;
        // A byte b gives 37 * b - 100, so rows run from -100 (b = 0) to 9335 (b = 255) and include
        // negative values; b = 3 gives 11.
        values.CurrentRow = int(uchar(input[0])) * 37 - 100;
        values.ConvertTo = formats.at(uchar(input[1]) % formats.size());
        const QByteArray rest = input.mid(2);
        // Without a NUL the whole rest is the item name and the tag text stays empty.
        const qsizetype split = rest.indexOf('\0');
        values.ItemName = QString::fromUtf8(rest.left(split < 0 ? rest.size() : split));
        const QString tagText = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));
        for (const QString &nameTemplate : templates) {
            const QString name = ExpandNameTemplate(nameTemplate, values);
            // A destination name must be non-empty, hold no '/' or NUL, and not be "." or "..", so
            // that it names one entry inside the destination folder.
            fuzzCheck(!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
                          && name != QLatin1String(".") && name != QLatin1String(".."),
                      "a destination name that is not one name in the folder");
        }
        const QString tag = ExpandTagText(tagText, values);
        // Any '[' exempts the text, since it may start a placeholder; a text without one must come
        // back unchanged.
        fuzzCheck(tagText.contains(QLatin1Char('[')) || tag == tagText, "a tag text without placeholders changed");
    };
    return runFuzzHarness(argc, argv, h);
}
