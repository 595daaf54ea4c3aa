// Loading and saving a 10,000-item list through the grid's model, and the cost of
// adding files beyond the engine's probe. Prints medians in milliseconds.
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "items/ui/ItemsGrid.h"
#include "platform/engine/VideoEngine.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Answers every probe at once, so only our own work is timed.
class InstantEngine final : public VideoEngine {
public:
    // Takes any path and gives the same facts, h264 video lasting 2 seconds, with success; the
    // file itself is never read.
    int openSource(const QString &) override
    {
        m_info.facts.video = VideoStreamFacts{QStringLiteral("h264")};
        m_info.facts.durationSeconds = 2;
        return 0;
    }
    void fillPresetNumbers(EngineChoice, int, EngineNumbers &) const override {}
    void start(const RunSettings &) override {}
    void abort() override {}
    void release() override {}
};
// A progress sink that shows nothing and never cancels, so AddFilesToList runs to the end each
// time.
struct NoWindow final : AddingProgress {
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setStatus(const QString &) override {}
    bool cancelled() override { return false; }
};

// Takes its argument by value, so sorting leaves the caller's vector as it was. The vector must
// not be empty. It returns the upper middle: with 7 values index 3, with 4 values index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("clip.mp4"));
    {
        // Gives the shared source a real file of 10 bytes, as every row and added file needs one
        // on disk.
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write("0123456789");
    }
    QVector<ItemRow> rows(10000);
    for (int i = 0; i < rows.size(); ++i) {
        ItemRow &r = rows[i];
        r.ItemName = QStringLiteral("clip %1.mp4").arg(i);
        r.Source = src;
        r.Time = QStringLiteral("0:01:40");
        r.VidCodec = QStringLiteral("h264");
        // Built after the other fields are set, since the info text is derived from the row.
        r.Info = ItemInfoText(r);
    }
    const QString listPath = dir.filePath(QStringLiteral("big.flst"));
    // Loading probes every source again, as the list file holds no facts.
    InstantEngine engine;
    ItemsList list(&engine);
    list.setListPath(listPath);
    // The grid is shown, so view updates count in the load time and not just the model's work.
    ItemsGrid grid(&list);
    grid.resize(900, 600);
    grid.show();
    list.model()->setRows(rows);
    // Writes the list once before timing, so the first timed load reads a complete file.
    list.SaveGridToFile();

    std::vector<double> load, save;
    // Seven runs of load then save; the medians are read from index 3 of each sorted list.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        list.LoadFromFile(listPath);
        // Queued view updates are handled inside the timed span.
        QApplication::processEvents();
        // Nanoseconds divided by 1e6 give milliseconds.
        load.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        list.SaveGridToFile();
        save.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("load 10000 items into the grid, beyond the probe: median %.1f ms (goal 500)\n", median(load));
    std::printf("save 10000 items: median %.1f ms (goal 200)\n", median(save));

    QStringList files;
    // A thousand one-byte files for AddFilesToList to take in.
    for (int i = 0; i < 1000; ++i) {
        const QString p = dir.filePath(QStringLiteral("f%1.avi").arg(i));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        files << p;
    }
    std::vector<double> add;
    for (int run = 0; run < 3; ++run) {
        // A fresh list each run, so every run adds all 1000 files to an empty list instead of one
        // already holding them.
        ItemsList target;
        target.setListPath(dir.filePath(QStringLiteral("add.flst")));
        ItemsGrid addGrid(&target);
        addGrid.show();
        NoWindow progress;
        QElapsedTimer t;
        t.start();
        AddFilesToList(files, target, &engine, progress);
        QApplication::processEvents();
        // Time per file: for example, 250 ms spread over 1000 files is 0.250 ms.
        add.push_back(t.nsecsElapsed() / 1e6 / files.size());
    }
    std::printf("add 1000 files, beyond the probe: median %.3f ms per file\n", median(add));

    // A damaged list of one 50 MB line holding one record: reading and parsing stay linear.
    const QString damaged = dir.filePath(QStringLiteral("oneline.flst"));
    {
        QFile f(damaged);
        f.open(QIODevice::WriteOnly);
        // A 1 MiB chunk of 'a' with "<ITEM>" put at offset 1000 and no line break; 50 copies make
        // a file of about 50 MB.
        QByteArray chunk(1 << 20, 'a');
        chunk.replace(1000, 6, "<ITEM>");
        for (int i = 0; i < 50; ++i)
            f.write(chunk);
    }
    std::vector<double> oneLine;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        // Built without an engine, so only reading and parsing are timed.
        ItemsList loaded;
        loaded.LoadFromFile(damaged);
        oneLine.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("load a 50 MB list without a line break: median %.1f ms (goal 1000)\n", median(oneLine));
    return 0;
}
