#pragma once
#include "platform/engine/AvPtr.h"
#include "platform/engine/MediaProbe.h"

#include <QByteArray>
#include <QString>
#include <atomic>

struct SwsContext;

// The pictures of a media file or script, one after the other, as 32-bit RGB rows: what
// the player window shows. Opens through the engine, so a script is rendered as it is read.
class ScriptPictures {
public:
    ScriptPictures();
    ~ScriptPictures();
    ScriptPictures(const ScriptPictures &) = delete;
    ScriptPictures &operator=(const ScriptPictures &) = delete;

    // False with the reason when the file cannot be opened or holds no pictures.
    bool open(const QString &path, QString &reason);
    // The next picture into rgb (width × height × 4 bytes); false at the end or on failure.
    bool next(QByteArray &rgb);

    int width() const { return m_width; }
    int height() const { return m_height; }
    double frameSeconds() const { return m_frameSeconds; }

private:
    std::atomic<bool> m_never{false};
    MediaProbe::Interrupt m_interrupt;
    av::InputPtr m_in;
    av::CodecPtr m_decoder;
    av::PacketPtr m_packet = av::makePacket();
    av::FramePtr m_frame = av::makeFrame();
    SwsContext *m_scale = nullptr;
    int m_stream = -1, m_width = 0, m_height = 0;
    double m_frameSeconds = 0.04;
    bool m_draining = false;
};
