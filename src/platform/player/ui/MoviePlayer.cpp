/*
 * Wraps Qt Multimedia's QMediaPlayer behind the PreviewPlayer calls, with sound on a QAudioOutput
 * and pictures in a QVideoWidget created as a child of the given parent. Times cross the interface
 * in whole seconds and are converted to and from the player's milliseconds.
 */
#include "platform/player/ui/MoviePlayer.h"
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

MoviePlayer::MoviePlayer(QWidget *parent)
    : m_video(new QVideoWidget(parent)), m_player(std::make_unique<QMediaPlayer>()),
      m_audio(std::make_unique<QAudioOutput>())
{
    m_video->setObjectName(QStringLiteral("cMoviePlayer1"));
    m_player->setAudioOutput(m_audio.get());
    m_player->setVideoOutput(m_video);
}

MoviePlayer::~MoviePlayer()
{
    m_player->stop();
    // The widget belongs to its parent, not to this object, so the player lets go of it before
    // being destroyed.
    m_player->setVideoOutput(nullptr);
}

void MoviePlayer::OpenAndPlay(const QString &path)
{
    // Stopping first ends the current file before the source is swapped.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MoviePlayer::TogglePause()
{
    if (m_player->playbackState() == QMediaPlayer::PausedState)
        m_player->play();
    else
        m_player->pause();
}

void MoviePlayer::Stop() { m_player->stop(); }

void MoviePlayer::Close()
{
    m_player->stop();
    m_player->setSource(QUrl());
}

// Seconds are widened to qint64 before multiplying, so 90 seconds becomes 90000 ms with no int
// overflow.
void MoviePlayer::Seek(int seconds) { m_player->setPosition(qint64(seconds) * 1000); }

// Integer division truncates: 125999 ms reports 125 seconds.
int MoviePlayer::Length() const { return int(m_player->duration() / 1000); }

int MoviePlayer::Position() const { return int(m_player->position() / 1000); }

int MoviePlayer::State() const
{
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return Playing;
    case QMediaPlayer::PausedState:
        return Paused;
    // Stopped and any other state count as Other.
    default:
        return Other;
    }
}
