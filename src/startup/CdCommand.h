#pragma once

// "tarvelo cd ...": converts a list or files into WAV tracks and writes them to a drive
// or a disc image, the same job the CD burner window runs. Exit status: 0 when the disc
// or image was written with every item, 1 when some item is missing or the write failed,
// 2 for a command that cannot start.
int runCdCommand(int argc, char **argv);
