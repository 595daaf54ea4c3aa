#pragma once

// "tarvelo record ..." and "tarvelo capture ...": the command lines of the recorder and the
// camera capture, whose work the capture layer does. Return the process exit status: 0 when
// the file was written, 1 when recording failed, 2 for a command that cannot start, 128 + n
// when signal n stopped the recording (what was recorded until then is kept).
int runRecordCommand(int argc, char **argv);
int runCaptureCommand(int argc, char **argv);
