#pragma once
#include "platform/burner/BurnerDrive.h"

// A drive that writes the session into a BIN file of raw disc sectors and a CUE sheet
// beside it, for burning later with any tool that reads CUE/BIN. It holds an 80-minute
// blank disc and simulates the speeds it lists by pacing the write.
class DiscImageDrive final : public BurnerDrive {
public:
    // The image goes into folder as "audiocd.bin"/"audiocd.cue", or the first free
    // "audiocd-N" pair: an earlier image is never replaced.
    explicit DiscImageDrive(QString folder);

    static QString driveName() { return QStringLiteral("Disc image (CUE/BIN)"); }
    static constexpr qint64 CapacityBytes = 80LL * 60 * CdSectorsPerSecond * CdDataBlockBytes;

    QString name() const override { return driveName(); }
    QString folder() const override { return m_folder; }
    // The folder the next image goes into.
    void setFolder(const QString &folder);
    void refresh() override {}
    QList<int> speeds() const override { return {1764, 3528, 7056}; }
    qint64 discSize() const override { return CapacityBytes / (1024 * 1024); }
    qint64 discCapacity() const override { return CapacityBytes; }
    QString discState() const override;
    QString openTray() override { return QString(); }
    QString closeTray() override { return QString(); }
    Failure write(const QVector<CdAudioTrack> &tracks, int speed, Reporter &reporter) override;

    // The BIN file of the last write that succeeded.
    QString lastImage() const { return m_lastImage; }
    // The CUE sheet of tracks laid out in a BIN file of that name.
    static QString CueSheetText(const QString &binName, const QVector<CdAudioTrack> &tracks);

private:
    QString freeBaseName() const;

    QString m_folder; // ends in "/"
    QString m_lastImage;
};
