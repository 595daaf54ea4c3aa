#pragma once

// "tarvelo play FILE": the file in the separate player window on its own, for a file
// manager's "Open with" and for scripts. Closing the window ends the process. Returns the
// process exit status: 0 after the window closed, 2 when there is no file to play, 128 + n
// when signal n closed it.
int runPlayCommand(int &argc, char **argv);
