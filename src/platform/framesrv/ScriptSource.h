#pragma once
#include "platform/media/AvPtr.h"
#include "platform/media/MediaProbe.h"

#include <QString>

// A script opened as if it were a media file: the script's sources are decoded, made to
// agree in size, rate and sound, joined, passed through the effects and handed to the
// reader as plain pictures and PCM sound, rendered as they are read.
namespace FrameServer {

bool isScript(const QString &path);

// Opens a media file, or an effects script (".avs") as one: what every reader of sources
// calls. reason receives why a script was refused.
int openInput(const QString &path, av::InputPtr &input, MediaProbe::Interrupt &interrupt, QString *reason = nullptr);

// Opens a script like MediaProbe::openInput opens a file; 0 or an AVERROR code. reason
// receives why a script was refused ("Line 8, column 11: ..."). The interrupt must outlive
// the input, as for a file.
int openScript(const QString &path, av::InputPtr &input, MediaProbe::Interrupt &interrupt, QString *reason);

// Pictures a Reverse may hold at once.
inline constexpr int64_t ReverseLimitBytes = int64_t(1) << 30;

} // namespace FrameServer
