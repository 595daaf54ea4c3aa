#pragma once
#include "items/ItemProperties.h"
#include "items/ItemTimeline.h"
#include "platform/player/StreamScan.h"
#include "support/Worker.h"
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ItemsGrid;
class PlayEngine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TimelineBar;
class VideoSurface;

// The item properties window: one row's file information, its range to convert and its
// tags. It works on the row in the items grid and saves the list after writing to it. The
// range page previews the item over a timeline the range can be marked on by eye, beside
// the item's streams, each ticked to be carried.
class ItemPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // row: the grid row shown first (0-based); openExternal opens a file in the separate
    // player window.
    ItemPropertiesDialog(ItemsGrid *grid, int row, std::function<void(const QString &)> openExternal,
                      QWidget *parent = nullptr);
    ~ItemPropertiesDialog() override;

    // Tab handling: 1 "Information", 2 "Range", 3 "IDv Tags".
    void selectTab(int position);

    void GetFileInfo();
    void SetIDvTags();
    void GetRangeOptions();
    void UpdateRangeControls();
    // True when a check refused the input; the window then stays open.
    bool ApplyItemProperties();
    // Moves to another grid row (1-based); 0 or beyond the last row does nothing.
    void ShowItem(int row);
    int currentRow() const { return m_current; } // 0-based
    const ItemTimeline &timeline() const { return m_timeline; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Left and Right step a frame, with Shift a keyframe; I and O mark the range.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildInformationPage();
    QWidget *buildRangePage();
    QWidget *buildTagsPage();
    void updateMoveButtons();
    void clampToTotal(QTimeEdit *picker);
    void move(int by);
    ItemPropertiesForm form() const;
    // The shown item's preview, timeline and streams, read afresh.
    void loadMedia();
    void showOutline(const StreamScan::Outline &outline);
    void addKeyframes(const QList<double> &times);
    void moveTo(double seconds);
    // The range pickers after the timeline's marks, and back.
    void rangeToPickers();
    void rangeFromPickers();
    QString unchosenStreams() const;

    ItemsGrid *m_grid;
    std::function<void(const QString &)> m_openExternal;
    int m_current = 0; // 0-based rows of the grid
    int m_moveTo = 0;
    std::optional<int> m_length; // the shown item's, in seconds; the pickers go no further
    QTabWidget *m_tabs;
    QLabel *m_fileName, *m_totalTime;
    QLabel *m_values[7];
    QRadioButton *m_all, *m_byTime, *m_bySize;
    QTimeEdit *m_start, *m_until;
    QPushButton *m_goStart, *m_goEnd;
    QLabel *m_lblStart, *m_lblUntil, *m_lblSize;
    QLineEdit *m_size;
    QComboBox *m_presets;
    QLineEdit *m_title, *m_author, *m_comment;
    QPushButton *m_ok, *m_apply, *m_cancel, *m_prev, *m_next;
    ItemTimeline m_timeline;
    VideoSurface *m_preview;
    TimelineBar *m_timelineBar;
    QLabel *m_position;
    QTreeWidget *m_streams;
    bool m_streamsTouched = false; // the user ticked or unticked a stream of the shown item
    bool m_syncing = false;        // the pickers are being set from the timeline
    std::unique_ptr<PlayEngine> m_player;
    QTimer m_playerTick;
    QSize m_fitted; // the preview's size its pictures are made for
    // The streams and keyframes of the shown item are read on a worker; what a scan of an
    // item no longer shown posts is dropped by its number.
    int m_scanNumber = 0;
    Worker m_scan{this};
};

// Opens the window modal on a row, on tab 0 (as it opens), 2 "Range" or 3 "IDv Tags".
void ShowItemProperties(ItemsGrid *grid, int row, int tab, std::function<void(const QString &)> openExternal,
                        QWidget *parent);
