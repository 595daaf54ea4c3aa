#pragma once
#include <QString>

// The 25 columns of an items grid, in order. Columns 0-6 are shown; the rest hold data.
// Other parts address a few of them by number, so the order is fixed.
enum ItemColumn {
    COL_INC,
    COL_TYPE,
    COL_FILE,
    COL_TIME,
    COL_SIZE,
    COL_RANGE,
    COL_PROGRESS,
    COL_SOURCE,
    COL_RANGE_ALL,
    COL_RANGE_START_TIME,
    COL_RANGE_LENGTH_TIME,
    COL_RANGE_MB,
    COL_FILE_INFO,
    COL_TAG_TITLE,
    COL_TAG_AUTH,
    COL_TAG_COMMENT,
    COL_FILEPROP_VIDEO_CODEC,
    COL_FILEPROP_VIDEO_RESOLUTION,
    COL_FILEPROP_VIDEO_FPS,
    COL_FILEPROP_VIDEO_BITRATE,
    COL_FILEPROP_VIDEO_AUDIO_CODEC,
    COL_FILEPROP_VIDEO_AUDIO_SAMPLE,
    COL_FILEPROP_VIDEO_AUDIO_BITRATE,
    COL_FILEPROP_VIDEO_AUDIO_CHANNELS,
    COL_PERCENT_COLUMN,
};
inline constexpr int ItemColumnCount = 25;
inline constexpr int ShownItemColumns = 7;

struct ItemColumnInfo {
    const char *key;     // grid column key
    const char *tag;     // list-file tag
    const char *header;  // header of a shown column; data columns show their key
    int width;           // pixels; 0 for data columns
};

const ItemColumnInfo &itemColumn(int column);
// -1 when no column has that key.
int itemColumnByKey(const QString &key);
