#pragma once
#include <QStringList>

struct AppOptions;
class SplashScreen;

// The desktop application from start to exit.
int runDesktop(int &argc, char **argv);
// The settings-root check of start-up; shows the refusal and returns false when missing.
bool checkSettingsRoot();
// True only for the single word "-st", in any case.
bool startsHidden(const QStringList &words);
// Shows the splash and fades it in when the options ask for it; nullptr when they do not.
SplashScreen *showSplash(const AppOptions &options);
