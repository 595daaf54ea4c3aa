/*
 * Resolves help page names to files on disk and windows to their pages. folders lists the
 * application home's help folder first and the shipped one second, leaving out the second when
 * both are the same path. fileOfPage tries each in that order, so a page in the home is used over
 * the shipped copy.
 */
#include "platform/system/HelpPages.h"
#include "settings/AppPaths.h"
#include <QFileInfo>
#include <QHash>
#include <QUrl>

QStringList HelpPages::folders()
{
    // home and shippedDataDir are joined to "help/" with no separator added, so each is expected
    // to end in one.
    QStringList out{AppPaths::home() + QStringLiteral("help/")};
    const QString shipped = AppPaths::shippedDataDir() + QStringLiteral("help/");
    if (!out.contains(shipped))
        out << shipped;
    return out;
}

QString HelpPages::fileOfPage(const QString &page)
{
    // Percent-decoding turns "Camera%20Capture.html" into "Camera Capture.html", the name on disk;
    // the check below runs after decoding, so an encoded slash is caught too.
    QString name = page.isEmpty() ? QStringLiteral("index.html") : QUrl::fromPercentEncoding(page.toUtf8());
    // A page name is a file in the help folder, never a path out of it.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    for (const QString &folder : folders()) {
        const QFileInfo file(folder + name);
        // isFile skips folders and missing names; the first folder holding the page wins.
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

QString HelpPages::pageOfWindow(const QString &objectName)
{
    // Built once, on the first call; several windows share a page, as frmTurnOff shares
    // Converter.html.
    static const QHash<QString, QString> pages{
        {QStringLiteral("frmMain"), QStringLiteral("Main Window.html")},
        {QStringLiteral("frmStat"), QStringLiteral("Main Window.html")},
        {QStringLiteral("ListPropertiesWindow"), QStringLiteral("Main Window.html")},
        {QStringLiteral("PlayerWindow"), QStringLiteral("Main Window.html")},
        {QStringLiteral("frmItemProperties"), QStringLiteral("Item Properties.html")},
        {QStringLiteral("frmConvertProperites"), QStringLiteral("Scenario Editor.html")},
        {QStringLiteral("frmNewScenario"), QStringLiteral("Scenario Editor.html")},
        {QStringLiteral("frmOptions"), QStringLiteral("Options.html")},
        {QStringLiteral("g_frmVideoConverter"), QStringLiteral("Converter.html")},
        {QStringLiteral("frmTurnOff"), QStringLiteral("Converter.html")},
        {QStringLiteral("g_frmVideoSplitter"), QStringLiteral("Splitter.html")},
        {QStringLiteral("g_frmVideoJoiner"), QStringLiteral("Joiner.html")},
        {QStringLiteral("g_frmVideoCDBurner"), QStringLiteral("CD Burner.html")},
        {QStringLiteral("gavs_frmMain"), QStringLiteral("About Video Effects.html")},
        {QStringLiteral("gavs_frmFilters"), QStringLiteral("About Video Effects.html")},
        {QStringLiteral("g_frmCamera"), QStringLiteral("Camera Capture.html")},
        {QStringLiteral("g_frmMicRecorder"), QStringLiteral("Audio Recorder.html")},
        {QStringLiteral("frmNotes"), QStringLiteral("Notes and About.html")},
        {QStringLiteral("frmAbout"), QStringLiteral("Notes and About.html")},
    };
    // An unknown objectName gives an empty text, meaning the window has no page of its own.
    return pages.value(objectName);
}
