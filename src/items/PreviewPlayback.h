#pragma once
#include "platform/player/PreviewPlayer.h"
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

struct AppOptions;
class ItemsList;

// The preview of the selected item: Play, Pause, Stop and the external player, with the
// player chosen by the options' VideoPlayerMode at every command (1 the system media
// framework's player, 0 our own, created on Play and released on Stop). It keeps the
// read-out (slider, position and length texts) the panel shows.
class PreviewPlayback : public QObject {
    Q_OBJECT
public:
    struct Players {
        // The system framework's player; it lives as long as the panel.
        PreviewPlayer *movie = nullptr;
        // Makes our own player, drawing into the panel's video area.
        std::function<std::unique_ptr<PreviewPlayer>()> makeEngine;
        // Opens a file in the separate player window.
        std::function<void(const QString &path)> openExternal;
    };

    // options: the main window's record, read at every command; selectedRow: the items
    // grid's selected row (0-based, -1 for none).
    PreviewPlayback(const AppOptions &options, ItemsList *items, std::function<int()> selectedRow, Players players,
                    QObject *parent = nullptr);
    ~PreviewPlayback() override;

    void PlayStart();
    void PlayPause();
    void PlayStop();
    void OpenInExternalPlayer();
    // Stops both players whatever the mode, for the window going away.
    void StopAll();
    // A player toolbar button by key; nothing while the grid has no rows.
    void pressPlayerButton(const QString &key);
    // The user moved the slider: the read-out follows and the player seeks there.
    void seekTo(int value);

    QString fileToPlay() const { return m_file; }
    bool hasPlayer() const { return bool(m_engine); }
    PreviewPlayer *engine() const { return m_engine.get(); }

    int sliderMaximum() const { return m_sliderMax; }
    int sliderValue() const { return m_sliderValue; }
    QString lblPos() const { return m_pos; }
    QString lblTotal() const { return m_total; }

    // The work of each timer's tick, public so that tests can step them.
    void showPlayerPosition();
    void tickPlayer();
    void showMoviePosition();
    QTimer &timer1() { return m_timer1; }
    QTimer &timer2() { return m_timer2; }
    QTimer &timer3() { return m_timer3; }

signals:
    // The player whose picture the area shows: 1 the framework's, 0 our own.
    void screenChosen(int mode);
    void readoutChanged();

private:
    int mode() const;
    int selectedRowNumber() const;
    void OpenMediaFile(const QString &path);
    void releaseEngine();
    void setSlider(int maximum, int value);

    const AppOptions &m_options;
    ItemsList *m_items;
    std::function<int()> m_selectedRow;
    Players m_players;
    std::unique_ptr<PreviewPlayer> m_engine;
    QString m_file;
    QTimer m_timer1, m_timer2, m_timer3;
    int m_sliderMax = 0, m_sliderValue = 0;
    QString m_pos, m_total;
};
