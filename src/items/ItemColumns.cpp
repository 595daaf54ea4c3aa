/*
 * Holds the fixed table of item-list columns and looks columns up by index or by key. An entry's
 * position in the table is the column's index. Each entry gives three names and a width.
 */
#include "items/ItemColumns.h"

namespace {
// The first seven entries carry nonzero widths. Every entry from COL_SOURCE onward has width 0.
const ItemColumnInfo kColumns[ItemColumnCount] = {
    {"Inc", "Inc", "Inc", 26},
    {"Type", "Type", "Type", 40},
    {"File", "Item Name", "File Name", 120},
    {"Time", "Time", "Time", 60},
    {"Size", "Size", "Size", 60},
    {"Range", "Range", "Range", 120},
    {"Progress", "Progress", "Progress", 120},
    {"COL_SOURCE", "Source", "COL_SOURCE", 0},
    {"COL_RANGE_ALL", "RangeAll", "COL_RANGE_ALL", 0},
    {"COL_RANGE_START_TIME", "RangeStart", "COL_RANGE_START_TIME", 0},
    {"COL_RANGE_LENGTH_TIME", "RangeLen", "COL_RANGE_LENGTH_TIME", 0},
    {"COL_RANGE_MB", "RangeMB", "COL_RANGE_MB", 0},
    {"COL_FILE_INFO", "Info", "COL_FILE_INFO", 0},
    {"COL_TAG_TITLE", "TagTitle", "COL_TAG_TITLE", 0},
    {"COL_TAG_AUTH", "TagAuth", "COL_TAG_AUTH", 0},
    {"COL_TAG_COMMENT", "TagComment", "COL_TAG_COMMENT", 0},
    {"COL_FILEPROP_VIDEO_CODEC", "VidCodec", "COL_FILEPROP_VIDEO_CODEC", 0},
    {"COL_FILEPROP_VIDEO_RESOLUTION", "VidResolution", "COL_FILEPROP_VIDEO_RESOLUTION", 0},
    {"COL_FILEPROP_VIDEO_FPS", "VidFPS", "COL_FILEPROP_VIDEO_FPS", 0},
    {"COL_FILEPROP_VIDEO_BITRATE", "VidBitrate", "COL_FILEPROP_VIDEO_BITRATE", 0},
    {"COL_FILEPROP_VIDEO_AUDIO_CODEC", "AudCodec", "COL_FILEPROP_VIDEO_AUDIO_CODEC", 0},
    {"COL_FILEPROP_VIDEO_AUDIO_SAMPLE", "AudSamples", "COL_FILEPROP_VIDEO_AUDIO_SAMPLE", 0},
    {"COL_FILEPROP_VIDEO_AUDIO_BITRATE", "AudBitrate", "COL_FILEPROP_VIDEO_AUDIO_BITRATE", 0},
    {"COL_FILEPROP_VIDEO_AUDIO_CHANNELS", "AudChannels", "COL_FILEPROP_VIDEO_AUDIO_CHANNELS", 0},
    {"COL_PERCENT", "COL_PERCENT", "COL_PERCENT", 0},
};
}

// The column must be within 0 to ItemColumnCount - 1, since the index is not checked.
const ItemColumnInfo &itemColumn(int column) { return kColumns[column]; }

// Only the key, the first name of each entry, is compared, exactly and with case. For example,
// "Size" gives 4, while "File Name", which appears only as a third name, gives -1.
int itemColumnByKey(const QString &key)
{
    for (int i = 0; i < ItemColumnCount; ++i)
        if (key == QLatin1String(kColumns[i].key))
            return i;
    return -1;
}
