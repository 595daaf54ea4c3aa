/*
 * Prepares the application's home without replacing anything already there. runInstall makes the
 * home folder, creates or completes the settings INI, copies the shipped Scens and help trees and
 * the credits file, and generates a notify sound when none exists. Each file written is listed in
 * report.created. Each failure sets report.ok to false and records the path, and the install goes
 * on past failures unless the home folder itself cannot be made.
 */
#include "startup/Installer.h"
#include "app/OptionsTable.h"
#include "settings/AppPaths.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "support/OutputFile.h"
#include <QtEndian>
#include <cmath>

namespace {
// Each group starts with every value the options table gives a fresh store, so none of
// them is empty (an INI reader forgets empty groups); General also holds the main scenario.
QByteArray freshGroup(const char *group, const QByteArray &more = QByteArray())
{
    // Lines end in CRLF; only rows marked fresh for this group contribute a key=value line.
    QByteArray text = '[' + QByteArray(group) + "]\r\n";
    for (const OptionRow &row : optionRows())
        if (row.fresh && qstrcmp(row.group, group) == 0)
            text += QByteArray(row.key) + '=' + optionFreshText(row).toUtf8() + "\r\n";
    return text + more;
}

// Parent folders are made first so nested targets such as help subfolders can be written.
bool writeNew(const QString &path, const QByteArray &bytes, InstallReport &report)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFileAtomically(path, bytes)) {
        report.ok = false;
        report.errors << path;
        return false;
    }
    report.created << path;
    return true;
}

// A header matches after trimming, written raw or with spaces as %20, so "IDv Tags" is found as
// "[IDv Tags]" or "[IDv%20Tags]".
bool hasSection(const QByteArray &ini, const QByteArray &name)
{
    for (const QByteArray &line : ini.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t == '[' + name + ']' || t == '[' + QByteArray(name).replace(' ', "%20") + ']')
            return true;
    }
    return false;
}

// Creates the store, or appends the groups a store lacks; existing values stay as they are.
void installSettings(InstallReport &report)
{
    const QString path = AppPaths::settingsFile();
    const QList<QPair<QByteArray, QByteArray>> groups{{"General", freshGroup("General", "MainScen=A General\r\n")},
                                                      {"Events", freshGroup("Events")},
                                                      {"IDv Tags", freshGroup("IDv Tags")}};
    QFile file(path);
    // A new store gets all three groups, each followed by a blank line.
    if (!file.exists()) {
        QByteArray all;
        for (const auto &group : groups)
            all += group.second + "\r\n";
        writeNew(path, all, report);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        report.ok = false;
        report.errors << path;
        return;
    }
    const QByteArray existing = file.readAll();
    file.close();
    // Appending only the absent groups, each after a blank line, leaves existing values and their
    // order untouched.
    QByteArray missing;
    for (const auto &group : groups)
        if (!hasSection(existing, group.first))
            missing += "\r\n" + group.second;
    if (missing.isEmpty())
        return;
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::Append) || file.write(missing) != missing.size()) {
        report.ok = false;
        report.errors << path;
        return;
    }
    report.created << path;
}

void copyTree(const QString &from, const QString &to, InstallReport &report)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(from).relativeFilePath(source);
        // The destination ends in '/', so a shipped "Scens/x/y" lands at home + "Scens/x/y".
        const QString target = to + relative;
        if (QFileInfo::exists(target))
            continue; // never replace what may be the user's
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            report.ok = false;
            report.errors << source;
            continue;
        }
        writeNew(target, in.readAll(), report);
    }
}
}

// Builds a mono 16-bit PCM WAV in memory: a 44-byte RIFF header followed by the samples.
QByteArray makeNotifyWave()
{
    const int rate = 22050;
    // 22050 * 6 / 10 = 13230 samples, 0.6 s, giving 26460 bytes of PCM; the note changes at sample
    // 6615, 0.3 s in.
    const int samples = rate * 6 / 10;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double tone = i < samples / 2 ? 880.0 : 1318.5; // two notes, a fifth apart
        // fmod restarts the decay at each 0.3 s note, so each note falls from full level to
        // exp(-1.8), about 0.165, by its end.
        const double envelope = std::exp(-6.0 * std::fmod(t, 0.3));
        // A peak of 9000 stays well inside the qint16 range, so the cast never wraps.
        const auto value = qint16(9000 * envelope * std::sin(2 * M_PI * tone * t));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    // RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header, which makes 36, plus the PCM.
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    // fmt chunk: size 16, format 1 (PCM), 1 channel, sample rate, byte rate rate * 2, block align
    // 2, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    return wav + pcm;
}

InstallReport runInstall()
{
    InstallReport report;
    const QString home = AppPaths::home();
    // Without a home folder nothing else can be written, so the install stops here.
    if (!QDir().mkpath(home)) {
        report.ok = false;
        report.errors << home;
        return report;
    }
    installSettings(report);

    const QString data = AppPaths::shippedDataDir();
    for (const char *folder : {"Scens", "help"})
        copyTree(data + QLatin1String(folder), home + QLatin1String(folder) + QLatin1Char('/'), report);
    const QString credits = home + QStringLiteral("credits.txt");
    QFile shippedCredits(data + QStringLiteral("credits.txt"));
    // Credits are copied only when absent and the shipped file opens; an unopenable shipped file
    // is passed over without an error entry.
    if (!QFileInfo::exists(credits) && shippedCredits.open(QIODevice::ReadOnly))
        writeNew(credits, shippedCredits.readAll(), report);
    if (!QFileInfo::exists(home + QStringLiteral("sound/notify.wav")))
        writeNew(home + QStringLiteral("sound/notify.wav"), makeNotifyWave(), report);

    return report;
}
