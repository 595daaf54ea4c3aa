#pragma once
#include "support/OutputFile.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One file a job will write, as planned before its first run starts.
struct PlannedOutput {
    QString destination;   // the name claimed for it
    FileIdentity existing; // the file found there at planning: the only one --overwrite may replace
    bool isSource = false; // it is a file the job reads: no run may write there
};

// Plans every output of one job before any of its runs starts, so that no run writes over
// what another run of the job reads or writes. Names made from templates can meet
// ("Clip.wav" and "clip.flac" both give "clip.mp4", two folders' "song.wav"): a later run
// then gets the first free "stem (n).ext" instead, whatever the rule for existing files.
// Names are compared without case, as users tell files apart. A destination that is a
// source of the job (by the same file, whatever the spelling: a link, "..") is refused.
class RunPlanner {
public:
    // Every file the job reads, and the outputs other running jobs have claimed: a file
    // there is another job's, never one --overwrite may replace.
    explicit RunPlanner(const QStringList &sources, const QStringList &othersOutputs = {});

    // The wanted name, or a free numbered one when an earlier run of the job claimed it.
    PlannedOutput claim(const QString &wanted);
    // A name claimed before by the same job, which it keeps when it resumes.
    PlannedOutput keep(const QString &claimed);

private:
    PlannedOutput plan(const QString &destination);

    QList<FileIdentity> m_sources;
    QSet<QString> m_othersOutputs; // absolute, case folded
    QSet<QString> m_claimed; // absolute, case folded
};

// An item name fit to make a file name of: an empty one, or one of dots only (which would
// name a hidden file, or the folder itself), gives way to the source's base name.
QString usableItemName(const QString &itemName, const QString &source);
