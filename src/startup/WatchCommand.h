#pragma once

// "tarvelo watch FOLDER --scenario NAME --to DIR ...": converts every complete file that is
// in or comes into a folder, once, until SIGINT, SIGTERM, SIGHUP or SIGQUIT stops it (its
// exit status is then 128 + the signal's number); 2 when it cannot start.
int runWatchCommand(int argc, char **argv);
