#pragma once
#include <QString>
#include <QStringList>

// Identity values fixed at start-up and read-only afterwards.
struct AppIdentity {
    QString Name = QStringLiteral("Tarvelo");
    // The build's version: "major.minor" in titles, the full one where a version is asked.
    QString Version = QStringLiteral(TARVELO_VERSION_SHORT);
    QString DisplayVersion = QStringLiteral(TARVELO_VERSION_TEXT);
    QString CompanyKey = QStringLiteral("Quillbrook");
    QString WebSite = QStringLiteral("https://tarvelo.org");
    QString SupportPage = WebSite + QStringLiteral("/support");
    QString Description = QStringLiteral("Batch video and audio converter for the Linux desktop");
    QString BackColor = QStringLiteral("15395562");
    QString BackgroundPicture, BottomPanelPicture, ToolbarPicture, TitlePicture;

    QString title() const { return Name + QLatin1Char(' ') + Version; }
};

// Build-time switches: a switch is on only when it equals 1. The main window is built with
// the defaults; tests build it with other sets.
struct FeatureFlags {
    int Converter = 1;
    int Joiner = 1;
    int Splitter = 1;
    int Camera = 1;
    int MicRecorder = 1;
    int CdBurner = 1;
    int WebImport = 0;
    int Effects = 1;
    int Notes = 1;
    int ListTitle = 0;
    int CompactToolbar = 0;

    static bool on(int value) { return value == 1; }
};

const AppIdentity &appIdentity();
const QStringList &defaultFormats();
