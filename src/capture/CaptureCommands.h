#pragma once

// "tarvelo record ..." and "tarvelo capture ...": the recorder and the camera capture
// without windows, through the same devices. Exit status 0 when the file was written,
// 1 when recording failed, 2 for a command that cannot start.
int runRecordCommand(int argc, char **argv);
int runCaptureCommand(int argc, char **argv);
