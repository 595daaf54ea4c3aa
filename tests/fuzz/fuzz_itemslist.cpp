// The items-list reader: a damaged ".flst" file loads what it can, never crashes or hangs.
#include "FuzzDriver.h"
#include "TestEnv.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "support/FileHelpers.h"
#include <QFile>

int main(int argc, char **argv)
{
    // seeds and run capture env's paths by reference, so env must outlive runFuzzHarness.
    TestEnv env;
    const QString source = env.path(QStringLiteral("clip.mp4"));
    const QString listPath = env.path(QStringLiteral("fuzz.flst"));
    FuzzHarness h;
    h.name = "fuzz_itemslist";
    h.seeds = [&] {
        // Creates an empty source file so the seed rows point at a file that exists.
        QFile(source).open(QIODevice::WriteOnly);
        ItemRow row;
        row.ItemName = QStringLiteral("clip.mp4");
        row.Source = source;
        row.Range = QStringLiteral("All");
        row.Info = ItemInfoText(row);
        row.COL_PERCENT = QStringLiteral("0.5");
        ItemRow other = row;
        other.Inc = 0;
        other.Type = 3;
        // A value holding a closing tag, which the round-trip check below exempts.
        other.TagTitle = QStringLiteral("a </TagTitle> b");
        return QList<QByteArray>{QByteArray("\r\n"), ItemsListText({row}).toUtf8() + "\r\n",
                                 ItemsListText({row, other, row}).toUtf8().replace("\r\n", "\n")};
    };
    // Adds the opening and closing tag of every column as tokens, so mutations can build new
    // records.
    for (int c = 0; c < ItemColumnCount; ++c) {
        const QByteArray tag(itemColumn(c).tag);
        h.tokens << "<" + tag + ">" << "</" + tag + ">";
    }
    h.tokens << "<ITEM>" << "</ITEM>" << source.toUtf8() << "\r\n" << "\xef\xbb\xbf" << "\xff\xfe";
    h.maxSize = 1 << 20;
    h.run = [&](const QByteArray &input) {
        // Each input overwrites the same file, because both the parser and the loader read from a
        // path.
        QFile f(listPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(input);
        f.close();
        const ParsedItemsList parsed = ParseItemsListText(ReadTextFile(listPath));
        // The parser's own record count must match the rows it returns.
        fuzzCheck(parsed.rows.size() == parsed.pieces, "a record without a row");
        ItemsList list;
        const int rows = list.LoadFromFile(listPath);
        // LoadFromFile may skip records, but never make up extra rows.
        fuzzCheck(rows <= parsed.pieces, "more rows than records");
        // What was loaded writes back and loads again as the same rows, unless a value
        // holds a tag, which the format cannot keep.
        bool plain = true;
        // The loops stop at the first '<' in any loaded value.
        for (int r = 0; r < rows && plain; ++r)
            for (int c = 0; c < ItemColumnCount && plain; ++c)
                plain = !itemText(list.row(r), c).contains(QLatin1Char('<'));
        list.setListPath(listPath);
        fuzzCheck(list.SaveGridToFile(), "the list does not save");
        ItemsList again;
        const int reloaded = again.LoadFromFile(listPath);
        // Rows are compared only when no value held '<'; for example, a title holding a closing
        // tag may split or lose its row after saving.
        fuzzCheck(!plain || reloaded == rows, "a saved list loads another number of rows");
        for (int r = 0; plain && r < reloaded; ++r)
            fuzzCheck(again.row(r).Source == list.row(r).Source, "a saved row loads another source");
    };
    return runFuzzHarness(argc, argv, h);
}
