/*
 * Thin wrappers over POSIX open, read, write, lseek and fstat for a RawFile, whose Handle is -1
 * when the file is closed or failed to open. Each function checks for -1 first: size gives 0, seek
 * gives 0xFFFFFFFF, read and write give 0.
 */
#include "support/RawFile.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RawFile RawFileOpen(const QString &path, RawAccess access, RawDisposition disposition)
{
    int flags = access == RawAccess::Read ? O_RDONLY : O_WRONLY;
    // CreateAlways empties an existing file. OpenExisting has no O_CREAT, so a missing file leaves
    // Handle at -1.
    if (disposition == RawDisposition::CreateAlways)
        flags |= O_CREAT | O_TRUNC;
    flags |= O_CLOEXEC;
    RawFile file;
    // Path is stored even when open fails, so callers must test Handle, not Path.
    file.Handle = ::open(QFile::encodeName(path).constData(), flags, 0644);
    file.Path = path;
    return file;
}

void RawFileClose(RawFile &file)
{
    if (file.Handle != -1)
        ::close(file.Handle);
    file.Handle = -1;
    file.Path.clear();
}

std::uint32_t RawFileSize(const RawFile &file)
{
    struct stat st {};
    if (file.Handle == -1 || ::fstat(file.Handle, &st) != 0)
        return 0;
    // Only the low 32 bits are kept: a file of 4 GiB plus 10 bytes reports 10.
    return std::uint32_t(st.st_size & 0xFFFFFFFFu);
}

std::uint32_t RawFileSeek(const RawFile &file, std::int32_t distance, int origin)
{
    if (file.Handle == -1)
        return 0xFFFFFFFFu;
    // Origin 1 seeks from the current position and 2 from the end; any other value seeks from the
    // start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(file.Handle, distance, whence);
    return pos < 0 ? 0xFFFFFFFFu : std::uint32_t(pos & 0xFFFFFFFFu);
}

int RawFileRead(const RawFile &file, char *buffer, int count)
{
    if (file.Handle == -1)
        return 0;
    const ssize_t n = ::read(file.Handle, buffer, size_t(count));
    return n < 0 ? -1 : int(n);
}

int RawFileWrite(const RawFile &file, const char *buffer, int count)
{
    if (file.Handle == -1)
        return 0;
    int done = 0;
    // Loops through short writes. An error returns -1 even after some bytes were written.
    while (done < count) {
        const ssize_t n = ::write(file.Handle, buffer + done, size_t(count - done));
        if (n < 0)
            return -1;
        done += int(n);
    }
    return done;
}
