/*
 * Manages the file a run writes. create makes a hidden ".<name>.XXXXXX.part" temporary beside the
 * destination and gives it ordinary permissions under the process umask. The run writes to path();
 * verify reopens it and checks its kinds of stream; commit renames it over the destination. The
 * destructor deletes the temporary unless commit succeeded. leftovers finds temporaries of the
 * same pattern that were left in the destination's folder.
 */
#include "platform/engine/OutputFile.h"

#include "platform/media/MediaProbe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// The temporary name's pattern beside the destination; X stands for one random character.
QString tempPattern(const QFileInfo &destination)
{
    return destination.absolutePath() + QStringLiteral("/.") + destination.fileName() + QStringLiteral(".XXXXXX.part");
}

// The process's umask as Qt permission bits, read without changing it.
int umaskPermissions()
{
    // Read from the Linux process status file; if it cannot be read, 022 is assumed.
    QFile status(QStringLiteral("/proc/self/status"));
    int mask = 022;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = line.mid(6).trimmed().toInt(nullptr, 8);
    // rwx for user, group, other -> Qt's owner, group, other nibbles (owner also as user)
    const int user = (mask >> 6) & 7, group = (mask >> 3) & 7, other = mask & 7;
    // With umask 022: user 0, group 2, other 2 give 0x0022. Then 0x6666 & ~0x0022 is 0x6644: read
    // and write for the owner, read for group and others.
    return (user << 12) | (user << 8) | (group << 4) | other;
}

} // namespace

OutputFile::~OutputFile()
{
    if (!m_committed && !m_temp.isEmpty())
        QFile::remove(m_temp);
}

bool OutputFile::create(QString &error)
{
    const QFileInfo destination(m_destination);
    if (!destination.absoluteDir().exists()) {
        error = QStringLiteral("The folder %1 does not exist.").arg(destination.absolutePath());
        return false;
    }
    QTemporaryFile temp(tempPattern(destination));
    // The temporary must outlive the QTemporaryFile object so the run can write it and commit can
    // rename it; OutputFile's destructor removes it instead.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        error = QStringLiteral("Cannot write in %1: %2").arg(destination.absolutePath(), temp.errorString());
        return false;
    }
    // The name is stored before the permission step, so a failure there still leaves the file for
    // the destructor to delete.
    m_temp = temp.fileName();
    // The finished file is an ordinary file of the user, not a private temporary one.
    if (!temp.setPermissions(QFileDevice::Permissions(0x6666 & ~umaskPermissions()))) {
        error = QStringLiteral("Cannot set the permissions of %1: %2").arg(m_temp, temp.errorString());
        return false;
    }
    return true;
}

QStringList OutputFile::leftovers(const QString &destination)
{
    const QFileInfo info(destination);
    const QString pattern = QFileInfo(tempPattern(info)).fileName();
    QStringList found;
    const QDir folder = info.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Each X stands for one character, so a match has exactly the pattern's length.
        if (name.size() != pattern.size())
            continue;
        const int x = int(pattern.indexOf(QLatin1String("XXXXXX")));
        // Only the text around the six Xs must match; those six characters may be anything.
        if (name.left(x) == pattern.left(x) && name.mid(x + 6) == pattern.mid(x + 6))
            found << folder.filePath(name);
    }
    return found;
}

bool OutputFile::verify(bool video, bool audio, QString &error) const
{
    // Nothing cancels this check; only the 15 s deadline ends a hanging read.
    std::atomic<bool> never{false};
    MediaProbe::Interrupt interrupt{&never};
    interrupt.expireIn(15.0);
    av::InputPtr check;
    const int err = MediaProbe::openInput(m_temp, check, interrupt);
    if (err < 0) {
        error = QStringLiteral("The converted file does not open: %1").arg(MediaProbe::errorText(err));
        return false;
    }
    const bool hasVideo = MediaProbe::bestVideoStream(check.get()) >= 0;
    const bool hasAudio = MediaProbe::bestAudioStream(check.get()) >= 0;
    // Both presence and absence must match, so an unexpected stream fails as well.
    if (video != hasVideo || audio != hasAudio) {
        error = QStringLiteral("The converted file lacks its %1 stream.").arg(video != hasVideo ? "video" : "audio");
        return false;
    }
    return true;
}

bool OutputFile::commit(QString &error)
{
    const QByteArray from = QFile::encodeName(m_temp), to = QFile::encodeName(m_destination);
    // rename() replaces an existing destination in one step.
    if (std::rename(from.constData(), to.constData()) != 0) {
        error = QStringLiteral("Cannot rename the finished file to %1: %2").arg(m_destination, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Once committed, the destructor leaves the renamed file alone.
    m_committed = true;
    return true;
}
