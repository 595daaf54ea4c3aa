#pragma once

// "tarvelo convert ...": converts a list or files headless with a scenario into a
// folder, the same job the converter window runs. Returns the process exit status:
// 0 when every item converted or was skipped because its file exists, 1 when some failed,
// 2 for a command that cannot start, 128 + the signal's number when stopped by a signal.
int runConvertCommand(int argc, char **argv);
