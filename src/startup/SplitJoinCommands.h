#pragma once
#include "jobs/JobJournal.h"
#include "jobs/JoinJob.h"
#include "startup/CommandDriver.h"
#include <memory>

class ItemRowList;

// "tarvelo split ...": cuts one file into pieces with a scenario, the same job the video
// splitter window runs. "tarvelo join ...": bridges, joins and converts a list or files
// into one file, the same job the video joiner window runs. Both return the process exit
// status as "tarvelo convert" does: 0 when the job did all it was asked (pieces or a joined
// file whose destination existed are left alone without --overwrite), 1 when it failed,
// 2 for a command that cannot start, 128 + n when signal n stopped it.
int runSplitCommand(int argc, char **argv);
int runJoinCommand(int argc, char **argv);

// Runs a join as the command does, reporting on the terminal; a resumed join gives the
// journal it goes on in, a new one gets its own.
int runJoinJob(Command::Context &context, const JoinSetup &setup, ItemRowList &rows, std::unique_ptr<JobJournal> journal);
