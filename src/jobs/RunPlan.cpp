#include "jobs/RunPlan.h"
#include <QFileInfo>

namespace {
QString folded(const QString &path)
{
    return QFileInfo(path).absoluteFilePath().toCaseFolded();
}
}

RunPlanner::RunPlanner(const QStringList &sources)
{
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

PlannedOutput RunPlanner::keep(const QString &claimed)
{
    return plan(claimed);
}

PlannedOutput RunPlanner::plan(const QString &destination)
{
    m_claimed.insert(folded(destination));
    const FileIdentity existing = FileIdentity::of(destination);
    return {destination, existing, existing.exists() && m_sources.contains(existing)};
}

QString usableItemName(const QString &itemName, const QString &source)
{
    if (!itemName.trimmed().isEmpty() && itemName.count(QLatin1Char('.')) != itemName.size())
        return itemName;
    return QFileInfo(source).fileName();
}
