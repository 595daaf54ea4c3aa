/*
 * Turns one item row into the property/value pairs of the file-information grid, in a fixed
 * display order.
 */
#include "items/FileInfoRows.h"

QList<QPair<QString, QString>> FileInfoGridRows(const ItemRow &row, int rowNumber)
{
    // Every value but the last is the row's stored text. The last is the caller's rowNumber in
    // decimal, and the row's audio channels are not listed.
    return {
        {QStringLiteral("File Name"), row.ItemName},
        {QStringLiteral("Total Time"), row.Time},
        {QStringLiteral("File Size"), row.Size},
        {QStringLiteral("Video Codec"), row.VidCodec},
        {QStringLiteral("Video Resolution"), row.VidResolution},
        {QStringLiteral("Video FPS"), row.VidFPS},
        {QStringLiteral("Bitrate"), row.VidBitrate},
        {QStringLiteral("Audio Codec"), row.AudCodec},
        {QStringLiteral("Audio Sample"), row.AudSamples},
        {QStringLiteral("Audio Bitrate"), row.AudBitrate},
        {QStringLiteral("Item"), QString::number(rowNumber)},
    };
}
