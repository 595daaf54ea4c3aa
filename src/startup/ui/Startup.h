#pragma once
#include <QStringList>

struct AppOptions;
class SplashScreen;

// The desktop application from start to exit; files (media files or items lists) are
// added to the list once the window stands.
int runDesktop(int &argc, char **argv, const QStringList &files = {});
// The media files to add for the files the program was opened with: an items list
// gives its items' sources, any other file itself.
QStringList filesToAdd(const QStringList &files);
// A user's first start, without a settings file, sets the user up as "tarvelo --install"
// does; a settings file that exists is left to the settings-root check.
void setUpFirstStart();
// The settings-root check of start-up; shows the refusal and returns false when missing.
bool checkSettingsRoot();
// True only for the single word "-st", in any case.
bool startsHidden(const QStringList &words);
// Shows the splash and fades it in when the options ask for it; nullptr when they do not.
SplashScreen *showSplash(const AppOptions &options);
