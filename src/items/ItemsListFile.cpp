/*
 * Reads and writes the items list file. Each record starts with <ITEM> and holds the 25 column
 * fields in column order, each between tags made from itemColumn(c).tag, followed by an optional
 * UnchosenStreams field and </ITEM>. textField maps a column to its string field, while Inc and
 * Type are numbers converted here. ItemsListText writes rows through textField, and
 * ParseItemsListText reads them back through fieldsOf. The remaining functions give item names,
 * the Info text and the open dialog's filter of supported file kinds.
 */
#include "items/ItemsListFile.h"
#include <QDir>
#include "items/ItemColumns.h"
#include <QList>
#include <array>
#include <QPair>

namespace {
// These mark the records; ParseItemsListText splits the text on kItemTag.
const QString kItemTag = QStringLiteral("<ITEM>");
const QString kItemEnd = QStringLiteral("</ITEM>");
const QString kUnchosenOpen = QStringLiteral("<UnchosenStreams>");
const QString kUnchosenClose = QStringLiteral("</UnchosenStreams>");

QString *textField(ItemRow &r, int column)
{
    // Gives null for COL_INC and COL_TYPE, which are numbers, and for any value outside the
    // columns; callers handle those two columns first.
    switch (column) {
    case COL_FILE: return &r.ItemName;
    case COL_TIME: return &r.Time;
    case COL_SIZE: return &r.Size;
    case COL_RANGE: return &r.Range;
    case COL_PROGRESS: return &r.Progress;
    case COL_SOURCE: return &r.Source;
    case COL_RANGE_ALL: return &r.RangeAll;
    case COL_RANGE_START_TIME: return &r.RangeStart;
    case COL_RANGE_LENGTH_TIME: return &r.RangeLen;
    case COL_RANGE_MB: return &r.RangeMB;
    case COL_FILE_INFO: return &r.Info;
    case COL_TAG_TITLE: return &r.TagTitle;
    case COL_TAG_AUTH: return &r.TagAuth;
    case COL_TAG_COMMENT: return &r.TagComment;
    case COL_FILEPROP_VIDEO_CODEC: return &r.VidCodec;
    case COL_FILEPROP_VIDEO_RESOLUTION: return &r.VidResolution;
    case COL_FILEPROP_VIDEO_FPS: return &r.VidFPS;
    case COL_FILEPROP_VIDEO_BITRATE: return &r.VidBitrate;
    case COL_FILEPROP_VIDEO_AUDIO_CODEC: return &r.AudCodec;
    case COL_FILEPROP_VIDEO_AUDIO_SAMPLE: return &r.AudSamples;
    case COL_FILEPROP_VIDEO_AUDIO_BITRATE: return &r.AudBitrate;
    case COL_FILEPROP_VIDEO_AUDIO_CHANNELS: return &r.AudChannels;
    case COL_PERCENT_COLUMN: return &r.COL_PERCENT;
    default: return nullptr;
    }
}


// Tags as used in the file, built once.
struct Tags {
    QString open[ItemColumnCount], close[ItemColumnCount];
    Tags()
    {
        for (int c = 0; c < ItemColumnCount; ++c) {
            const QString tag = QLatin1String(itemColumn(c).tag);
            open[c] = QLatin1Char('<') + tag + QLatin1Char('>');
            close[c] = QStringLiteral("</") + tag + QLatin1Char('>');
        }
    }
};
const Tags &tags()
{
    // Built on the first call to tags(), as a function-local static.
    static const Tags t;
    return t;
}

// The fields of one record: for each, the text between the first opening tag and the
// first closing tag, both searched from the start of the record; empty when either is
// missing or they are out of order. All tags are found in one pass over the record, so a
// damaged record of one long line costs one scan, not one per tag.
std::array<QStringView, ItemColumnCount> fieldsOf(QStringView piece)
{
    const Tags &t = tags();
    std::array<qsizetype, ItemColumnCount> open, close;
    open.fill(-1);
    close.fill(-1);
    // Counts the 50 tags not yet found, so the scan stops once all of them are seen.
    int missing = 2 * ItemColumnCount;
    for (qsizetype at = piece.indexOf(QLatin1Char('<')); at >= 0 && missing > 0;
         at = piece.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringView rest = piece.mid(at);
        for (int c = 0; c < ItemColumnCount; ++c) {
            // Only the first occurrence of each tag is kept; a later copy is passed over.
            if (open[c] < 0 && rest.startsWith(t.open[c]))
                open[c] = at, --missing;
            else if (close[c] < 0 && rest.startsWith(t.close[c]))
                close[c] = at, --missing;
        }
    }
    std::array<QStringView, ItemColumnCount> fields;
    for (int c = 0; c < ItemColumnCount; ++c) {
        const qsizetype start = open[c] + t.open[c].size();
        // "<Time>1:00</Time>" gives open 0, start 6, close 10 and the field "1:00"; a close before
        // the end of the opening tag leaves the field empty.
        if (open[c] >= 0 && close[c] >= start)
            fields[c] = piece.mid(start, close[c] - start);
    }
    return fields;
}

int typeFromText(QStringView text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "2" and "2.7" both give 2; empty, non-numeric, negative or huge text gives -1, and the bound
    // keeps the int conversion in range.
    return ok && v >= 0 && v < 1e6 ? int(v) : -1;
}
}

QString itemText(const ItemRow &row, int column)
{
    if (column == COL_INC)
        return QString::number(row.Inc);
    // A negative Type, such as the -1 read from a bad record, shows as empty text.
    if (column == COL_TYPE)
        return row.Type < 0 ? QString() : QString::number(row.Type);
    // The const_cast only lets textField be shared; the field is read here, not written.
    if (const QString *f = textField(const_cast<ItemRow &>(row), column))
        return *f;
    return {};
}

void setItemText(ItemRow &row, int column, const QString &text)
{
    // Only the exact text "1" marks the row.
    if (column == COL_INC)
        row.Inc = text == QLatin1String("1") ? 1 : 0;
    else if (column == COL_TYPE)
        row.Type = typeFromText(text);
    else if (QString *f = textField(row, column))
        *f = text;
}

QString ItemsListText(const QVector<ItemRow> &rows)
{
    const Tags &t = tags();
    QString out;
    qsizetype estimate = 0;
    // The estimate only sizes the buffer; the text written does not depend on it.
    for (const ItemRow &r : rows)
        estimate += 700 + r.Source.size() * 2 + r.Info.size();
    out.reserve(estimate);
    for (const ItemRow &r : rows) {
        // Records follow one another with no separator between them.
        out += kItemTag;
        for (int c = 0; c < ItemColumnCount; ++c) {
            out += t.open[c];
            // A row without a media-kind icon keeps its number so it reads back the same.
            out += c == COL_TYPE ? QString::number(r.Type) : itemText(r, c);
            out += t.close[c];
        }
        if (!r.UnchosenStreams.isEmpty())
            out += kUnchosenOpen + r.UnchosenStreams + kUnchosenClose;
        out += kItemEnd;
    }
    return out;
}

ParsedItemsList ParseItemsListText(const QString &text, const QString &folder)
{
    ParsedItemsList out;
    // The text before the first <ITEM> becomes a piece too; each piece keeps its </ITEM> tail,
    // which no field tag matches.
    const QList<QStringView> pieces = QStringView(text).split(kItemTag);
    for (QStringView piece : pieces) {
        if (piece.size() <= 4)
            continue;
        ++out.pieces;
        ItemRow r;
        const std::array<QStringView, ItemColumnCount> fields = fieldsOf(piece);
        // The else branch uses textField's result without a check: textField gives null only for
        // COL_INC and COL_TYPE, which are handled first.
        for (int c = 0; c < ItemColumnCount; ++c) {
            const QStringView v = fields[c];
            if (c == COL_INC)
                r.Inc = v == QLatin1String("1") ? 1 : 0;
            else if (c == COL_TYPE)
                r.Type = typeFromText(v);
            else
                *textField(r, c) = v.toString();
        }
        // Read by the same rule as the other fields; kept as written, so a damaged value
        // goes back to the file unchanged and the conversion refuses it with its reason.
        const qsizetype open = piece.indexOf(kUnchosenOpen);
        const qsizetype close = piece.indexOf(kUnchosenClose);
        if (open >= 0 && close >= open + kUnchosenOpen.size())
            r.UnchosenStreams = piece.mid(open + kUnchosenOpen.size(), close - open - kUnchosenOpen.size()).toString();
        // A list written by hand beside its media names them from where it lies, wherever
        // the command that reads it runs.
        if (!folder.isEmpty() && !r.Source.isEmpty() && QDir::isRelativePath(r.Source))
            r.Source = QDir::cleanPath(QDir(folder).absoluteFilePath(r.Source));
        out.rows.append(std::move(r));
    }
    return out;
}

QString ItemNameFromPath(const QString &path)
{
    // Takes the text after the last '/', or the whole path when there is no '/'.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (QChar c : {u':', u'?', u'<', u'>', u'\\', u'/', u'*', u'|'}) {
        const qsizetype at = name.indexOf(c);
        // Each listed character is removed at its first occurrence only.
        if (at >= 0)
            name.remove(at, 1);
    }
    return name;
}

QString ItemInfoText(const ItemRow &row)
{
    // For example "Video: h264, 1920x1080, 25\r\nAudio: aac, 48000 Hz, 128 kb/s, STEREO";
    // AudChannels "2" gives STEREO and any other text gives MONO, and the video bitrate is not
    // included.
    return QStringLiteral("Video: ") + row.VidCodec + QStringLiteral(", ") + row.VidResolution
           + QStringLiteral(", ") + row.VidFPS + QStringLiteral("\r\nAudio: ") + row.AudCodec
           + QStringLiteral(", ") + row.AudSamples + QStringLiteral(", ") + row.AudBitrate
           + QStringLiteral(", ")
           + (row.AudChannels == QLatin1String("2") ? QStringLiteral("STEREO") : QStringLiteral("MONO"));
}

QList<QPair<QString, QString>> SupportedInputFilterPairs()
{
    QList<QPair<QString, QString>> kinds{
        {QStringLiteral("AVI files (*.avi)"), QStringLiteral("*.avi")},
        {QStringLiteral("AviSynth script files (*.avs)"), QStringLiteral("*.avs")},
        {QStringLiteral("Flash Video files (*.flv)"), QStringLiteral("*.flv")},
        {QStringLiteral("HD QuickTime files (*.hdmov)"), QStringLiteral("*.hdmov")},
        {QStringLiteral("MPEG video files (*.mpg;*.m2v;*.mpeg;*.mpv)"), QStringLiteral("*.mpg;*.m2v;*.mpeg;*.mpv")},
        {QStringLiteral("MPEG-4 files (*.mp4;*.m4v)"), QStringLiteral("*.mp4;*.m4v")},
        {QStringLiteral("QuickTime files (*.*.qt;*.mov)"), QStringLiteral("*.*.qt;*.mov")},
        {QStringLiteral("Windows Media Video files (*.wmv;*.asf)"), QStringLiteral("*.wmv;*.asf")},
        {QStringLiteral("Audio files (*.mp3;*.wav;*.flac;*.ogg;*.opus;*.m4a;*.aac;*.ac3;*.wma;*.aiff)"),
         QStringLiteral("*.mp3;*.wav;*.flac;*.ogg;*.opus;*.m4a;*.aac;*.ac3;*.wma;*.aiff")},
        {QStringLiteral("Matroska and WebM files (*.mkv;*.webm)"), QStringLiteral("*.mkv;*.webm")},
        {QStringLiteral("MPEG transport streams (*.ts;*.m2ts;*.mts)"), QStringLiteral("*.ts;*.m2ts;*.mts")},
        {QStringLiteral("Phone and camera files (*.3gp;*.3g2;*.m4v;*.mov)"), QStringLiteral("*.3gp;*.3g2;*.m4v;*.mov")},
        {QStringLiteral("DV files (*.dv)"), QStringLiteral("*.dv")},
        {QStringLiteral("DVD video files (*.vob)"), QStringLiteral("*.vob")},
    };
    // The entry the dialog opens on takes every pattern of the kinds above, so that
    // every file the adding takes is shown at first, sound and scripts as well as video.
    QStringList every;
    // Patterns shared by several kinds, such as *.m4v and *.mov, go in once.
    for (const auto &kind : std::as_const(kinds))
        for (const QString &pattern : kind.second.split(QLatin1Char(';')))
            if (!every.contains(pattern))
                every << pattern;
    const QString all = every.join(QLatin1Char(';')) + QLatin1Char(';');
    // Prepended so that it is the first entry; "All files (*)" goes last.
    kinds.prepend({QStringLiteral("All supported audio files (") + all + QLatin1Char(')'), all});
    kinds.append({QStringLiteral("All files (*)"), QStringLiteral("*")});
    return kinds;
}

const QString &SupportedInputFilter()
{
    static const QString text = [] {
        QString s;
        // Each name and each pattern is followed by a NUL character, and the text is built once,
        // on first use.
        for (const auto &p : SupportedInputFilterPairs())
            s += p.first + QChar(0) + p.second + QChar(0);
        return s;
    }();
    return text;
}

bool CheckFormatSupported(const QString &path)
{
    // The extension is the text after the last '.', lower-cased: "Clip.MKV" looks for "*.mkv" in
    // the filter text.
    const QString ext = path.split(QLatin1Char('.')).last().toLower();
    return SupportedInputFilter().contains(QStringLiteral("*.") + ext);
}
