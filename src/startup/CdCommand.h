#pragma once
#include "jobs/JobJournal.h"
#include "scenarios/ScenarioFiles.h"
#include "startup/CommandDriver.h"
#include <QString>
#include <memory>

class ItemRowList;
class AudioCdBurner;

// "tarvelo cd ...": converts a list or files into WAV tracks and writes them to a drive
// or a disc image, the same job the CD burner window runs. Exit status: 0 when the disc
// or image was written with every item, 1 when some item is missing or the write failed,
// 2 for a command that cannot start, 128 + n when signal n stopped it.
int runCdCommand(int argc, char **argv);

// Converts the rows into tracks and writes them to the burner's drive, reporting on the
// terminal as the command does; the images and the job's work folder go in folder. A new
// job gets its own journal; a resumed one gives the journal it goes on in. With a loudness,
// the tracks are brought to it first.
int runCdJob(Command::Context &context, ItemRowList &rows, AudioCdBurner &burner, int drive, int speed, const QString &folder,
             std::unique_ptr<JobJournal> journal, const std::optional<ScenarioLoudness> &loudness = {});
// Makes an interrupted CD job again, on the drive (or into the image folder) it had.
int resumeCdJob(Command::Context &context, std::unique_ptr<JobJournal> journal, const JobJournalState &state);
