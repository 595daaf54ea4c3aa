/*
 * Drives the preview with two players: the framework's movie player, which lives elsewhere, and an
 * engine created on Play and destroyed on Stop. Every command reads mode() anew, so a mode change
 * between commands moves playback to the other player, and PlayStart stops whichever player the
 * mode does not use. Three timers feed the read-out: timer1 copies the engine position every 500
 * ms, timer2 ticks the engine every 1 ms, and timer3 copies the movie position every 300 ms.
 * Read-out changes end in readoutChanged through setSlider or seekTo.
 */
#include "items/PreviewPlayback.h"
#include "app/AppOptions.h"
#include "items/ItemsList.h"
#include "support/TextHelpers.h"

PreviewPlayback::PreviewPlayback(const AppOptions &options, ItemsList *items, std::function<int()> selectedRow,
                                 Players players, QObject *parent)
    : QObject(parent), m_options(options), m_items(items), m_selectedRow(std::move(selectedRow)),
      m_players(std::move(players)), m_pos(SecondsToTimeText(0)), m_total(SecondsToTimeText(0))
{
    m_timer1.setInterval(500);
    m_timer2.setInterval(1);
    m_timer3.setInterval(300);
    connect(&m_timer1, &QTimer::timeout, this, &PreviewPlayback::showPlayerPosition);
    connect(&m_timer2, &QTimer::timeout, this, &PreviewPlayback::tickPlayer);
    connect(&m_timer3, &QTimer::timeout, this, &PreviewPlayback::showMoviePosition);
    // Removing the item whose file is in the preview stops the preview.
    connect(items->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        // The signal comes before removal, so row(r) is still readable; the loop ends at once when
        // nothing is being previewed.
        for (int r = first; r <= last && !m_file.isEmpty(); ++r)
            if (m_items->row(r).Source == m_file) {
                PlayStop();
                return;
            }
    });
}

PreviewPlayback::~PreviewPlayback() { StopAll(); }

void PreviewPlayback::StopAll()
{
    releaseEngine();
    m_timer3.stop();
    if (m_players.movie)
        m_players.movie->Stop();
}

// Any VideoPlayerMode value other than 1 counts as mode 0.
int PreviewPlayback::mode() const { return m_options.VideoPlayerMode == 1 ? 1 : 0; }

int PreviewPlayback::selectedRowNumber() const
{
    const int row = m_selectedRow ? m_selectedRow() : -1;
    // A missing callback or a stale row number gives -1, so commands do nothing.
    return row >= 0 && row < m_items->rowCount() ? row : -1;
}

void PreviewPlayback::setSlider(int maximum, int value)
{
    // A negative maximum becomes 0, and the value is held inside 0..maximum; with maximum 120, a
    // value of 150 gives 120.
    m_sliderMax = std::max(0, maximum);
    m_sliderValue = std::clamp(value, 0, m_sliderMax);
    emit readoutChanged();
}

void PreviewPlayback::PlayStart()
{
    const int row = selectedRowNumber();
    if (row < 0)
        return;
    const QString source = m_items->row(row).Source;
    // A different source stops the current one first, so it opens fresh; the same source may be
    // resumed.
    if (source != m_file) {
        PlayStop();
        m_file = source;
    }
    if (mode() == 1) {
        // Two players never sound at once: our own goes when the mode changed under it.
        releaseEngine();
        emit screenChosen(1);
        PreviewPlayer *movie = m_players.movie;
        if (!movie)
            return;
        // A playing movie is left alone, and a paused one resumes instead of reopening from the
        // start.
        if (movie->State() == PreviewPlayer::Playing)
            return;
        if (movie->State() == PreviewPlayer::Paused) {
            movie->TogglePause();
            return;
        }
        OpenMediaFile(m_file);
        m_timer3.start();
        return;
    }
    // Any movie state other than Other is stopped, so the movie player does not keep playing under
    // the engine.
    if (m_players.movie && m_players.movie->State() != PreviewPlayer::Other) {
        m_players.movie->Stop();
        m_timer3.stop();
    }
    emit screenChosen(0);
    // The engine is made on the first Play in mode 0 and reused until Stop releases it.
    if (!m_engine && m_players.makeEngine)
        m_engine = m_players.makeEngine();
    if (!m_engine)
        return;
    if (m_engine->State() == PreviewPlayer::Paused) {
        m_engine->TogglePause();
        return;
    }
    if (m_engine->State() == PreviewPlayer::Playing)
        return;
    // The tick and position timers start only after the file is opened.
    m_engine->OpenAndPlay(m_file);
    m_timer2.start();
    m_timer1.start();
}

void PreviewPlayback::OpenMediaFile(const QString &path)
{
    PreviewPlayer *movie = m_players.movie;
    movie->Close();
    // The slider keeps its value under the new maximum; until the file is loaded, Length may still
    // be short, and timer3 corrects it.
    movie->OpenAndPlay(path);
    m_total = SecondsToTimeText(movie->Length());
    setSlider(movie->Length(), m_sliderValue);
}

void PreviewPlayback::PlayPause()
{
    if (mode() == 1) {
        if (m_players.movie)
            m_players.movie->TogglePause();
        return;
    }
    // Pause acts only while the engine plays; a paused engine is resumed by Play.
    if (m_engine && m_engine->State() == PreviewPlayer::Playing)
        m_engine->TogglePause();
}

void PreviewPlayback::PlayStop()
{
    if (mode() == 1) {
        if (PreviewPlayer *movie = m_players.movie) {
            // The movie goes back to 0 before stopping, and the read-out returns to 00:00 with the
            // slider at 0.
            movie->Seek(0);
            movie->Stop();
        }
        m_timer3.stop();
        m_pos = SecondsToTimeText(0);
        setSlider(m_sliderMax, 0);
        return;
    }
    if (!m_engine)
        return;
    // Our own player's stop leaves the position read-out as it was.
    setSlider(m_sliderMax, 0);
    // The engine is destroyed here, so the next Play creates a fresh one.
    releaseEngine();
}

void PreviewPlayback::releaseEngine()
{
    if (!m_engine)
        return;
    // Timers stop first; then the engine is stopped, closed and destroyed, in that order.
    m_timer1.stop();
    m_timer2.stop();
    m_engine->Stop();
    m_engine->Close();
    m_engine.reset();
}

void PreviewPlayback::OpenInExternalPlayer()
{
    const int row = selectedRowNumber();
    if (row >= 0 && m_players.openExternal)
        m_players.openExternal(m_items->row(row).Source);
}

void PreviewPlayback::pressPlayerButton(const QString &key)
{
    // With an empty grid every button is ignored; an unknown key does nothing.
    if (m_items->rowCount() == 0)
        return;
    if (key == QLatin1String("Play"))
        PlayStart();
    else if (key == QLatin1String("Pause"))
        PlayPause();
    else if (key == QLatin1String("Stop"))
        PlayStop();
    else if (key == QLatin1String("External Player"))
        OpenInExternalPlayer();
}

void PreviewPlayback::seekTo(int value)
{
    // The read-out takes the slider value directly, before the player seeks.
    m_pos = SecondsToTimeText(value);
    m_sliderValue = value;
    if (mode() == 1) {
        if (m_players.movie)
            m_players.movie->Seek(value);
    } else if (m_engine) {
        m_engine->Seek(value);
    }
    emit readoutChanged();
}

void PreviewPlayback::showPlayerPosition()
{
    // Nothing changes unless the engine is playing, so a paused engine keeps its last read-out.
    if (!m_engine || m_engine->State() != PreviewPlayer::Playing)
        return;
    const int position = m_engine->Position();
    m_pos = SecondsToTimeText(position);
    const int length = m_engine->Length();
    // The length text is rebuilt only when the length differs from the slider's maximum.
    if (m_sliderMax != length)
        m_total = SecondsToTimeText(length);
    setSlider(length, position);
}

void PreviewPlayback::tickPlayer()
{
    if (m_engine)
        m_engine->Tick();
}

void PreviewPlayback::showMoviePosition()
{
    PreviewPlayer *movie = m_players.movie;
    if (!movie)
        return;
    const int position = movie->Position();
    m_pos = SecondsToTimeText(position);
    // The framework learns the length only once the file is loaded, after Play.
    if (m_sliderMax != movie->Length()) {
        m_total = SecondsToTimeText(movie->Length());
        m_sliderMax = movie->Length();
    }
    setSlider(m_sliderMax, position);
}
