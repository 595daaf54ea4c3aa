#pragma once
#include <QString>
#include <QStringList>

// A private folder a job keeps its intermediate files in (bridged items, a disc's sound
// tracks): a hidden name no user file can have, made beside the job's destination, locked
// while the job lives, and removed with all it holds when the job ends in any way. One
// that a killed job left is found by its free lock and removed by the next job.
class WorkArea {
public:
    WorkArea() = default;
    ~WorkArea();
    WorkArea(const WorkArea &) = delete;
    WorkArea &operator=(const WorkArea &) = delete;

    // Makes a new area in parent (which must exist); false with error set when it cannot.
    // An area made before is removed first.
    bool create(const QString &parent, QString &error);
    // Ends in "/"; empty while there is no area.
    const QString &path() const { return m_path; }
    // Removes the area and everything in it.
    void remove();

    // Removes the areas of jobs that no longer live from parent; areas still locked stay.
    // Returns the names removed.
    static QStringList removeStale(const QString &parent);

private:
    QString m_path;
    int m_lock = -1;
};
