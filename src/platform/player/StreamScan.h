#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <stop_token>

// What the item properties window shows of a file beside its preview: its streams, and
// where its keyframes are, found from the packets alone (nothing is decoded).
namespace StreamScan {

struct Stream {
    int index = -1;  // in the file, as a stream choice names it
    QString kind;    // "video", "audio", "subtitle", "attachment", "data"; "cover" for an attached picture
    QString codec;   // FFmpeg's name for it
    QString language, title;
};

struct Outline {
    QList<Stream> streams;
    double frameRate = 0; // of the main picture, 0 when none or unknown
    double duration = 0;  // seconds, 0 when unknown
};

// Opens the file and hands its outline to opened, then reads the main picture's packets
// and hands the keyframe times (seconds from the file's start, ascending) to keyframes in
// batches as they come. Stops soon after stop is requested. Returns why the file could not
// be opened, or nothing; an effects script lists its streams but no keyframes, as reading
// one would render it.
QString scan(const QString &path, std::stop_token stop, const std::function<void(const Outline &)> &opened,
             const std::function<void(const QList<double> &)> &keyframes);

} // namespace StreamScan
