#pragma once
#include "items/ItemRow.h"

class VideoEngine;

// Gives the row its facts and the texts made from them: the media kind, the time column
// and the stream columns with the Info text.
void SetItemFacts(ItemRow &row, const MediaFacts &facts);

// The facts of a row read back from a list file, which holds its texts alone: its source
// probed once. The texts stay as the file gave them; a source that does not open leaves
// the row without facts.
void ProbeItemFacts(ItemRow &row, VideoEngine &engine);
// The same for every row, as for rows a job journal gives back.
QVector<ItemRow> ProbedRows(QVector<ItemRow> rows, VideoEngine &engine);
