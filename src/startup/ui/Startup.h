#pragma once
#include <QStringList>

// The desktop application from start to exit.
int runDesktop(int &argc, char **argv);
// The settings-root check of start-up; shows the refusal and returns false when missing.
bool checkSettingsRoot();
// True only for the exact single word "-st".
bool startsHidden(const QStringList &words);
