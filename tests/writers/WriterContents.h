#pragma once
#include "items/ItemsListFile.h"
#include "scenarios/ScenarioFiles.h"
#include <QString>
#include <QVector>

// The two contents the killed writers alternate between: a small one and a large one, so
// a kill often lands in the middle of a write.
namespace WriterContents {
inline QVector<ItemRow> listRows(int generation, const QString &source)
{
    QVector<ItemRow> rows(generation % 2 ? 400 : 2);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].ItemName = QStringLiteral("clip %1.mp4").arg(i);
        rows[i].Source = source;
        rows[i].TagComment = QString(200, QLatin1Char('a' + generation % 2));
    }
    return rows;
}
inline Scenario scenario(int generation)
{
    Scenario s;
    s.VideoBitrate = generation % 2 ? QString(300000, QLatin1Char('9')) : QStringLiteral("450");
    return s;
}
inline QString settingValue(int generation)
{
    return QString(generation % 2 ? 200000 : 10, QLatin1Char('a' + generation % 2));
}
}
