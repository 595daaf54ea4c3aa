#pragma once

// "tarvelo convert ...": converts a list or files headless with a scenario into a
// folder, the same job the converter window runs. Returns the process exit status:
// 0 when every item converted, 1 when some did not, 2 for a command that cannot start.
int runConvertCommand(int argc, char **argv);
