/*
 * Plans a job's output paths against each other, its sources and other jobs' outputs, comparing
 * names as absolute, case folded paths and sources by file identity.
 */
#include "jobs/RunPlan.h"
#include <QFileInfo>

namespace {
QString folded(const QString &path)
{
    return QFileInfo(path).absoluteFilePath().toCaseFolded();
}
}

RunPlanner::RunPlanner(const QStringList &sources, const QStringList &othersOutputs)
{
    for (const QString &output : othersOutputs)
        m_othersOutputs.insert(folded(output));
    // Sources that do not exist are left out, so they can never mark a destination as a source.
    for (const QString &source : sources)
        if (const FileIdentity identity = FileIdentity::of(source); identity.exists())
            m_sources << identity;
}

PlannedOutput RunPlanner::claim(const QString &wanted)
{
    QString name = wanted;
    for (int n = 2; m_claimed.contains(folded(name)); ++n)
        name = numberedName(wanted, n);
    return plan(name);
}

// A kept name is not checked against earlier claims, but it is recorded so later claims avoid it.
PlannedOutput RunPlanner::keep(const QString &claimed)
{
    return plan(claimed);
}

PlannedOutput RunPlanner::plan(const QString &destination)
{
    m_claimed.insert(folded(destination));
    const FileIdentity there = FileIdentity::of(destination);
    // Identity, not spelling, decides isSource, so a link or a path through ".." to a source still
    // counts.
    const bool isSource = there.exists() && m_sources.contains(there);
    // Another running job's output is not the user's file to replace: the run keeps it and
    // takes a free name.
    const FileIdentity existing = m_othersOutputs.contains(folded(destination)) ? FileIdentity{} : there;
    return {destination, existing, isSource};
}

QString usableItemName(const QString &itemName, const QString &source)
{
    // "..", "." or "   " fall back to the source's file name, while "a.b" is kept.
    if (!itemName.trimmed().isEmpty() && itemName.count(QLatin1Char('.')) != itemName.size())
        return itemName;
    return QFileInfo(source).fileName();
}
