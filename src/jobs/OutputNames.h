#pragma once
#include <QSet>
#include <QString>

// The destinations one job has given out. Names made from a template can meet ("Clip.wav"
// and "clip.flac" both give "clip.mp4"); a later item then gets the first free numbered
// name ("clip (2).mp4") instead of writing over an earlier item's output, whatever the
// rule for existing files. The same list gives the same names on every run.
class OutputNames {
public:
    void clear() { m_given.clear(); }
    // The destination for an item that wants this path: the path itself when no earlier
    // item of the job has it, else the first free "stem (n).ext" beside it.
    QString claim(const QString &wanted);

private:
    QSet<QString> m_given;
};
