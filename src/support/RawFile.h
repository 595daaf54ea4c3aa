/*
 * Declares a handle that pairs a POSIX file descriptor with the path it was opened with, and the
 * functions that open, size, seek, read, write and close it.
 */
#pragma once
#include <QFile>
#include <QString>
#include <cstdint>

// Raw file handles for byte copying.
struct RawFile {
    // -1 means not open; RawFileClose sets it back to -1.
    int Handle = -1;
    QString Path;
};

enum class RawAccess { Read, Write };
enum class RawDisposition { OpenExisting, CreateAlways };

RawFile RawFileOpen(const QString &path, RawAccess access, RawDisposition disposition);
void RawFileClose(RawFile &file);
std::uint32_t RawFileSize(const RawFile &file);
std::uint32_t RawFileSeek(const RawFile &file, std::int32_t distance, int origin);
int RawFileRead(const RawFile &file, char *buffer, int count);
int RawFileWrite(const RawFile &file, const char *buffer, int count);
