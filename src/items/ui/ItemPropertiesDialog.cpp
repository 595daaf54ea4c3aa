/*
 * Shows and edits one list item's properties in three tabs: file information, the range to convert
 * (with a preview, timeline and stream list), and tag texts. It can step to the previous or next
 * grid row. Loading an item runs GetFileInfo, SetIDvTags, UpdateRangeControls, GetRangeOptions,
 * updateMoveButtons and loadMedia in that order, from the constructor and from ShowItem. The time
 * pickers and the timeline range mirror each other through rangeFromPickers and rangeToPickers,
 * with m_syncing stopping the echo. form() gathers the controls for the free GetRangeOptions and
 * ApplyItemProperties functions.
 */
#include "items/ui/ItemPropertiesDialog.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/TimelineBar.h"
#include "platform/engine/RunSettings.h"
#include "platform/player/PlayEngine.h"
#include "platform/player/ui/VideoSurface.h"
#include "settings/AppIdentity.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include "support/ui/AppIcons.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Stored as tab data; selectTab finds tabs by these keys rather than by caption.
const char *const kTabKeys[] = {"Information", "Range", "IDv Tags"};

QLabel *named(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QTimeEdit *picker(const char *name, QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

// Seconds since midnight; 01:02:03 gives 3723.
int secondsOf(const QTimeEdit *edit) { return QTime(0, 0).secsTo(edit->time()); }

QString positionText(double seconds)
{
    // Rounds to whole milliseconds; 75.4567 seconds shows as 00:01:15.457.
    return QTime(0, 0).addMSecs(int(std::llround(seconds * 1000))).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// The largest time the pickers can show.
constexpr int kPickerDay = 24 * 3600;
} // namespace

ItemPropertiesDialog::ItemPropertiesDialog(ItemsGrid *grid, int row, std::function<void(const QString &)> openExternal,
                                     QWidget *parent)
    : QDialog(parent), m_grid(grid), m_openExternal(std::move(openExternal)), m_current(row), m_moveTo(row)
{
    setObjectName(QStringLiteral("frmItemProperties"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabProperties"));
    const QString captions[] = {QStringLiteral("Information"), QStringLiteral("Range To Convert"),
                                QStringLiteral("IDv Tags")};
    const int icons[] = {24, 23, 14};
    QWidget *pages[] = {buildInformationPage(), buildRangePage(), buildTagsPage()};
    for (int i = 0; i < 3; ++i) {
        m_tabs->addTab(pages[i], menuIcon(icons[i]), captions[i]);
        // The key is kept with each tab so it can be looked up independently of the caption.
        m_tabs->tabBar()->setTabData(i, QLatin1String(kTabKeys[i]));
    }

    auto makeButton = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // No button becomes default on focus, so Enter goes only to OK.
        b->setAutoDefault(false);
        return b;
    };
    m_ok = makeButton(QStringLiteral("OK"), "cmdOK");
    m_ok->setDefault(true);
    m_apply = makeButton(QStringLiteral("Apply"), "cmdApply");
    // Apply starts disabled and is enabled by edits on the range and tag pages.
    m_apply->setEnabled(false);
    m_cancel = makeButton(QStringLiteral("Cancel"), "cmdCancel");
    m_prev = makeButton(QStringLiteral("<<"), "cmdPrevious");
    m_prev->setToolTip(QStringLiteral("Previous item"));
    m_next = makeButton(QStringLiteral(">>"), "cmdNext");
    m_next->setToolTip(QStringLiteral("Next item"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // A true result means the row was not written, so the window stays open; false means written
    // and saved (or no row), so OK closes.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!ApplyItemProperties())
            accept();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (!ApplyItemProperties())
            m_apply->setEnabled(false);
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_prev, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { move(1); });
    // The keys of the timeline reach the window from wherever the range page's focus is
    // that does not take them itself.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Entering the range page gives the timeline bar the focus, so its keys work at once.
        if (m_tabs->widget(index) == m_timelineBar->parentWidget())
            m_timelineBar->setFocus();
    });
    // A still picture: the preview stands paused where the timeline is, without sound.
    m_player = std::make_unique<PlayEngine>(nullptr, [this](const PlayerFrame &frame) { m_preview->showFrame(frame); });
    // 40 ms between ticks, 25 per second.
    m_playerTick.setInterval(40);
    connect(&m_playerTick, &QTimer::timeout, this, [this] {
        // Pictures are made for the area as it is: once the window is shown or resized, the
        // picture where the timeline stands is made again at the new size.
        const QSize size = m_preview->pixelSize();
        // Only a change of size makes the picture again; otherwise the tick just advances the
        // player.
        if (size != m_fitted) {
            m_fitted = size;
            m_player->setTargetSize(size.width(), size.height());
            m_player->seekTo(m_timeline.position());
        }
        m_player->Tick();
    });

    // Load.
    ItemsList *items = m_grid->list();
    // The title is set only when the row number is valid.
    if (m_current >= 0 && m_current < items->rowCount())
        setWindowTitle(FileNameOfPath(items->row(m_current).ItemName));
    GetFileInfo();
    SetIDvTags();
    UpdateRangeControls();
    GetRangeOptions();
    updateMoveButtons();
    loadMedia();
    const QString back = appIdentity().BackColor;
    // An empty stored colour leaves the default background.
    if (!back.isEmpty()) {
        const QColor colour = colorFromNumber(back.toInt());
        SetBackground(this, colour);
        // The option buttons get the colour too, since they paint their own background.
        for (QWidget *w : std::initializer_list<QWidget *>{pages[0], pages[1], pages[2], m_all, m_byTime, m_bySize})
            SetBackground(w, colour);
    }
}

ItemPropertiesDialog::~ItemPropertiesDialog() = default;

QWidget *ItemPropertiesDialog::buildInformationPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("picInformation"));
    auto *grid = new QGridLayout(page);
    const char *captions[] = {"Video Codec:", "Video Resolution:", "Video FPS:", "Bitrate:",
                              "Audio Codec:", "Audio Sample:", "Audio Bitrate:"};
    const char *names[] = {"lblVideoCodec", "lblVideoResolution", "lblVideoFPS", "lblBitrate",
                           "lblAudioCodec", "lblAudioSample", "lblAudioBitrate"};
    grid->addWidget(new QLabel(QStringLiteral("File Name:"), page), 0, 0);
    m_fileName = named(QString(), "lblFileName", page);
    QFont linkFont = m_fileName->font();
    linkFont.setUnderline(true);
    m_fileName->setFont(linkFont);
    QPalette pal = m_fileName->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    m_fileName->setPalette(pal);
    m_fileName->setCursor(Qt::PointingHandCursor);
    m_fileName->setToolTip(QStringLiteral("Open file with the external player"));
    // Watched so that a press on the name opens the file in the external player.
    m_fileName->installEventFilter(this);
    grid->addWidget(m_fileName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total Time:"), page), 1, 0);
    m_totalTime = named(QString(), "lblTotalTime", page);
    grid->addWidget(m_totalTime, 1, 1);
    // Seven value rows fill grid rows 2 to 8; stretching row 9 keeps them packed at the top.
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QLatin1String(captions[i]), page), i + 2, 0);
        m_values[i] = named(QString(), names[i], page);
        grid->addWidget(m_values[i], i + 2, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(9, 1);
    return page;
}

QWidget *ItemPropertiesDialog::buildRangePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("picRange"));
    m_all = new QRadioButton(QStringLiteral("Convert all the file range"), page);
    m_all->setObjectName(QStringLiteral("ptnRangeAll"));
    // All is checked until GetRangeOptions reads the item's choice.
    m_all->setChecked(true);
    m_byTime = new QRadioButton(QStringLiteral("Convert range by time"), page);
    m_byTime->setObjectName(QStringLiteral("ptnRangeByTime"));
    m_bySize = new QRadioButton(QStringLiteral("Convert range by size"), page);
    m_bySize->setObjectName(QStringLiteral("ptnRangeBySize"));
    m_lblStart = named(QStringLiteral("Start after:"), "lblStartAfter", page);
    m_lblUntil = named(QStringLiteral("Until:"), "lblUntil", page);
    m_start = picker("dtpStartAfter", page);
    m_until = picker("dtpUntil", page);
    m_goStart = new QPushButton(QStringLiteral("<<"), page);
    m_goStart->setObjectName(QStringLiteral("cmdGoStart"));
    m_goStart->setToolTip(QStringLiteral("Go to start"));
    m_goEnd = new QPushButton(QStringLiteral(">>"), page);
    m_goEnd->setObjectName(QStringLiteral("cmdGoEnd"));
    m_goEnd->setToolTip(QStringLiteral("Go to end"));
    for (QPushButton *b : {m_goStart, m_goEnd})
        b->setAutoDefault(false);
    m_lblSize = named(QStringLiteral("File size limit (MB):"), "lblSizeLimit", page);
    m_size = new QLineEdit(page);
    m_size->setObjectName(QStringLiteral("txtSizeLimit"));
    m_presets = new QComboBox(page);
    m_presets->setObjectName(QStringLiteral("cboSizePresets"));
    m_presets->addItems(SizePresetNames());
    // No preset is shown as chosen, so picking any entry fires activated.
    m_presets->setCurrentIndex(-1);

    m_preview = new VideoSurface(page);
    m_preview->setObjectName(QStringLiteral("picPreview"));
    m_preview->setMinimumSize(256, 144);
    m_timelineBar = new TimelineBar(&m_timeline, page);
    m_position = named(positionText(0), "lblPosition", page);
    m_streams = new QTreeWidget(page);
    m_streams->setObjectName(QStringLiteral("lstStreams"));
    m_streams->setRootIsDecorated(false);
    m_streams->setHeaderLabels({QStringLiteral("Stream"), QStringLiteral("Kind"), QStringLiteral("Codec"),
                                QStringLiteral("Language"), QStringLiteral("Title")});
    m_streams->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_streams->setToolTip(QStringLiteral("The ticked streams are carried into the converted file"));
    m_streams->setMinimumWidth(240);
    auto *view = new QVBoxLayout;
    view->addWidget(m_preview, 1);
    view->addWidget(m_timelineBar);
    view->addWidget(m_position);
    auto *top = new QHBoxLayout;
    top->addLayout(view, 3);
    top->addWidget(m_streams, 2);

    auto *grid = new QGridLayout;
    grid->addWidget(m_all, 0, 0, 1, 4);
    grid->addWidget(m_byTime, 1, 0, 1, 4);
    grid->addWidget(m_lblStart, 2, 1);
    grid->addWidget(m_start, 2, 2);
    grid->addWidget(m_goStart, 2, 3);
    grid->addWidget(m_lblUntil, 3, 1);
    grid->addWidget(m_until, 3, 2);
    grid->addWidget(m_goEnd, 3, 3);
    grid->addWidget(m_bySize, 4, 0, 1, 4);
    grid->addWidget(m_lblSize, 5, 1);
    grid->addWidget(m_size, 5, 2);
    grid->addWidget(m_presets, 6, 2);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(7, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(grid);

    for (QRadioButton *option : {m_all, m_byTime, m_bySize})
        connect(option, &QRadioButton::clicked, this, [this] {
            // The option changes which controls are enabled, sets the timeline range from the
            // pickers and counts as an edit.
            UpdateRangeControls();
            rangeFromPickers();
            m_apply->setEnabled(true);
        });
    for (QTimeEdit *edit : {m_start, m_until})
        connect(edit, &QTimeEdit::timeChanged, this, [this, edit] {
            // A time past the file's length is pulled back to it; with a length of 90 s, 00:02:00
            // becomes 00:01:30. That setTime fires this slot again, which then finds nothing to
            // clamp.
            clampToTotal(edit);
            rangeFromPickers();
        });
    // A click on the timeline moves the position and the preview.
    connect(m_timelineBar, &TimelineBar::positionPicked, this, &ItemPropertiesDialog::moveTo);
    connect(m_streams, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
        // itemChanged also fires for text; only a check-box change in column 0 counts as the
        // user's stream choice.
        if (column == 0) {
            m_streamsTouched = true;
            m_apply->setEnabled(true);
        }
    });
    // The timeChanged handler does the rest: clamping and updating the range.
    connect(m_goStart, &QPushButton::clicked, this, [this] { m_start->setTime(QTime(0, 0)); });
    connect(m_goEnd, &QPushButton::clicked, this, [this] {
        // Without a known length, Go to end does nothing.
        if (m_length)
            m_until->setTime(QTime(0, 0).addSecs(*m_length));
    });
    // The preset fills the size box with its value.
    connect(m_presets, &QComboBox::activated, this, [this](int index) { m_size->setText(SizePresetValue(index)); });
    return page;
}

QWidget *ItemPropertiesDialog::buildTagsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("picIDvTags"));
    auto *grid = new QGridLayout(page);
    const char *captions[] = {"Tag Title:", "Tag Author:", "Tag Comment:"};
    const char *names[] = {"txtIDvTitle", "txtIDvAuthor", "txtIDvComment"};
    QLineEdit **boxes[] = {&m_title, &m_author, &m_comment};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QLatin1String(captions[i]), page), i, 0);
        *boxes[i] = new QLineEdit(page);
        (*boxes[i])->setObjectName(QLatin1String(names[i]));
        (*boxes[i])->installEventFilter(this);
        grid->addWidget(*boxes[i], i, 1);
    }
    grid->setRowStretch(3, 1);
    return page;
}

bool ItemPropertiesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_fileName) {
            ItemsList *items = m_grid->list();
            // The source is passed wrapped in double quotes.
            if (m_openExternal && m_current >= 0 && m_current < items->rowCount())
                m_openExternal(QLatin1Char('"') + items->row(m_current).Source + QLatin1Char('"'));
            // The press is consumed, so the label does nothing else with it.
            return true;
        }
        if (watched == m_title || watched == m_author || watched == m_comment) {
            UpdateRangeControls();
            m_apply->setEnabled(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ItemPropertiesDialog::selectTab(int position)
{
    // position is 1-based: 1 to 3 match the tabs in order.
    if (position < 1 || position > 3)
        return;
    const QString key = m_tabs->tabBar()->tabData(position - 1).toString();
    for (int i = 0; i < 3; ++i)
        if (m_tabs->tabBar()->tabData(i).toString() == key)
            m_tabs->setCurrentIndex(i);
}

void ItemPropertiesDialog::GetFileInfo()
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return;
    const ItemRow row = items->row(m_current);
    m_fileName->setText(FileInfoName(row.ItemName));
    m_totalTime->setText(row.Time);
    const QString values[] = {row.VidCodec, row.VidResolution, row.VidFPS, row.VidBitrate,
                              row.AudCodec, row.AudSamples, row.AudBitrate};
    for (int i = 0; i < 7; ++i)
        m_values[i]->setText(values[i]);
    // PickerLength may give no length; then Until keeps its time and the clamping is off.
    m_length = PickerLength(row);
    m_start->setTime(QTime(0, 0));
    if (m_length)
        m_until->setTime(QTime(0, 0).addSecs(*m_length));
}

void ItemPropertiesDialog::SetIDvTags()
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return;
    const ItemRow row = items->row(m_current);
    m_title->setText(row.TagTitle);
    m_author->setText(row.TagAuth);
    m_comment->setText(row.TagComment);
}

void ItemPropertiesDialog::GetRangeOptions()
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return;
    ItemPropertiesForm f = form();
    ::GetRangeOptions(items->row(m_current), f);
    switch (f.kind) {
    case RangeKind::All:
        m_all->setChecked(true);
        break;
    case RangeKind::ByTime:
        m_byTime->setChecked(true);
        m_start->setTime(QTime(0, 0).addSecs(f.startSeconds));
        m_until->setTime(QTime(0, 0).addSecs(f.untilSeconds));
        break;
    case RangeKind::BySize:
        m_bySize->setChecked(true);
        m_size->setText(f.sizeText);
        break;
    }
    // The option buttons enable the controls they stand for.
    UpdateRangeControls();
    rangeFromPickers();
}

void ItemPropertiesDialog::UpdateRangeControls()
{
    const bool byTime = m_byTime->isChecked(), bySize = m_bySize->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_start, m_until, m_goStart, m_goEnd, m_lblStart, m_lblUntil})
        w->setEnabled(byTime);
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblSize, m_size, m_presets})
        w->setEnabled(bySize);
}

void ItemPropertiesDialog::clampToTotal(QTimeEdit *edit)
{
    // Clamping needs a known length; otherwise any picker time stays.
    if (m_length && secondsOf(edit) > *m_length)
        edit->setTime(QTime(0, 0).addSecs(*m_length));
}

ItemPropertiesForm ItemPropertiesDialog::form() const
{
    ItemPropertiesForm f;
    f.kind = m_byTime->isChecked() ? RangeKind::ByTime : m_bySize->isChecked() ? RangeKind::BySize : RangeKind::All;
    f.startSeconds = secondsOf(m_start);
    f.untilSeconds = secondsOf(m_until);
    f.sizeText = m_size->text();
    f.tagTitle = m_title->text();
    f.tagAuth = m_author->text();
    f.tagComment = m_comment->text();
    // Streams go into the form only after the user ticked one, so an untouched list leaves the
    // stored choice alone.
    if (m_streamsTouched)
        f.unchosenStreams = unchosenStreams();
    return f;
}

void ItemPropertiesDialog::loadMedia()
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return;
    const ItemRow row = items->row(m_current);
    // A freshly loaded item has no stream edits yet.
    m_streamsTouched = false;
    {
        // Blocked so that clearing the list is not taken for a user tick.
        const QSignalBlocker quiet(m_streams);
        m_streams->clear();
    }
    m_timeline.setKeyframes({});
    // A file without video gets a frame rate of 0.
    m_timeline.setMedia(row.facts.durationSeconds, row.facts.video ? row.facts.video->frameRate : 0);
    m_timeline.setPosition(0);
    m_position->setText(positionText(0));
    rangeFromPickers();

    m_preview->clear();
    m_playerTick.stop();
    m_player->Close();
    if (row.facts.video) {
        m_fitted = m_preview->pixelSize();
        m_player->setTargetSize(m_fitted.width(), m_fitted.height());
        // Opened, paused and sought to 0, so the preview shows the first picture standing still.
        m_player->OpenAndPlay(row.Source);
        m_player->TogglePause();
        m_player->seekTo(0);
        m_playerTick.start();
    }

    // A long file takes a while to scan: the window stays usable, and the ticks come
    // as the scan goes on.
    const int number = ++m_scanNumber;
    // Any scan still running is asked to stop before the new one starts.
    m_scan.requestStop();
    m_scan.start(
        [this, number, source = row.Source](std::stop_token stop) {
            StreamScan::scan(
                source, stop,
                [this, number](const StreamScan::Outline &outline) {
                    m_scan.post([this, number, outline] {
                        // Applies the outline only if it belongs to the item now shown.
                        if (number == m_scanNumber)
                            showOutline(outline);
                    });
                },
                [this, number](const QList<double> &times) {
                    m_scan.post([this, number, times] {
                        if (number == m_scanNumber)
                            addKeyframes(times);
                    });
                });
        },
        [](const QString &) {});
}

void ItemPropertiesDialog::showOutline(const StreamScan::Outline &outline)
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return;
    // The probe's facts go first; a file they tell nothing of is measured by the scan.
    if (m_timeline.length() <= 0 || outline.frameRate > 0)
        m_timeline.setMedia(m_timeline.length() > 0 ? m_timeline.length() : outline.duration,
                            outline.frameRate > 0 ? outline.frameRate : 0);
    // A choice that cannot be read shows every stream ticked and stays as it is unless
    // the user ticks anew.
    const QList<int> unchosen = ParseStreamChoice(items->row(m_current).UnchosenStreams).value_or(QList<int>{});
    const QSignalBlocker quiet(m_streams);
    m_streams->clear();
    for (const StreamScan::Stream &stream : outline.streams) {
        auto *item = new QTreeWidgetItem(m_streams, {QString::number(stream.index), stream.kind, stream.codec,
                                                     stream.language, stream.title});
        // The stream index is kept in the item, where unchosenStreams reads it back.
        item->setData(0, Qt::UserRole, stream.index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, unchosen.contains(stream.index) ? Qt::Unchecked : Qt::Checked);
    }
    m_timelineBar->update();
}

void ItemPropertiesDialog::addKeyframes(const QList<double> &times)
{
    // Keyframe times arrive in batches and are appended to those already held.
    m_timeline.setKeyframes(m_timeline.keyframes() + times);
    m_timelineBar->update();
}

QString ItemPropertiesDialog::unchosenStreams() const
{
    QList<int> unchosen;
    for (int i = 0; i < m_streams->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_streams->topLevelItem(i);
        // Any state other than Checked counts as unchosen.
        if (item->checkState(0) != Qt::Checked)
            unchosen << item->data(0, Qt::UserRole).toInt();
    }
    return StreamChoiceText(unchosen);
}

void ItemPropertiesDialog::moveTo(double seconds)
{
    m_timeline.setPosition(seconds);
    m_position->setText(positionText(m_timeline.position()));
    m_timelineBar->update();
    // Label and preview follow the position the timeline took, not the requested one.
    m_player->seekTo(m_timeline.position());
}

void ItemPropertiesDialog::rangeToPickers()
{
    const std::optional<ItemTimeline::Range> range = m_timeline.range();
    // Nothing is done without both marks, or when Until would reach 24 h.
    if (!range || range->until >= kPickerDay)
        return;
    // Marking a range switches to the by-time option and its controls.
    m_byTime->setChecked(true);
    UpdateRangeControls();
    // A range marked by eye is a change of the item's, like choosing an option.
    m_apply->setEnabled(true);
    // Each setTime fires timeChanged; the flag stops a half-updated range (new start, old until)
    // from being written back to the timeline.
    m_syncing = true;
    m_start->setTime(QTime(0, 0).addSecs(range->start));
    m_until->setTime(QTime(0, 0).addSecs(range->until));
    m_syncing = false;
    // Once both pickers are set, the range is written back once from them.
    rangeFromPickers();
}

void ItemPropertiesDialog::rangeFromPickers()
{
    if (m_syncing)
        return;
    // Only the by-time option gives the timeline a range; the other options clear it.
    if (m_byTime->isChecked())
        m_timeline.setRange(ItemTimeline::Range{secondsOf(m_start), secondsOf(m_until)});
    else
        m_timeline.setRange(std::nullopt);
    m_timelineBar->update();
}

void ItemPropertiesDialog::keyPressEvent(QKeyEvent *event)
{
    // Shift and the keypad flag are ignored, so keypad arrows work; any other modifier leaves the
    // key to QDialog.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (others == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int direction = event->key() == Qt::Key_Left ? -1 : 1;
            // Shift steps between keyframes; a plain arrow steps one frame.
            if (shift)
                m_timeline.stepKeyframe(direction);
            else
                m_timeline.stepFrame(direction);
            moveTo(m_timeline.position());
            return;
        }
        case Qt::Key_I:
            m_timeline.markIn();
            rangeToPickers();
            return;
        case Qt::Key_O:
            m_timeline.markOut();
            rangeToPickers();
            return;
        default:
            break;
        }
    }
    // Other keys, Escape among them, go the dialog's usual way.
    QDialog::keyPressEvent(event);
}

bool ItemPropertiesDialog::ApplyItemProperties()
{
    ItemsList *items = m_grid->list();
    if (m_current < 0 || m_current >= items->rowCount())
        return false;
    ItemRow row = items->row(m_current);
    // A true result leaves the grid row and the file untouched.
    if (::ApplyItemProperties(row, form()))
        return true;
    items->setRow(m_current, row);
    // What the window writes reaches the list file at once, so closing the application
    // right after loses nothing.
    items->SaveGridToFile();
    return false;
}

void ItemPropertiesDialog::move(int by)
{
    // Pending changes are offered for saving before moving on; No leaves them unapplied.
    if (m_apply->isEnabled()) {
        if (askQuestion(QStringLiteral("Save changes?") + QString(27, QLatin1Char(' ')), PromptButtons::YesNo)
            == PromptAnswer::Yes) {
            ApplyItemProperties();
            m_apply->setEnabled(false);
        }
    }
    // m_moveTo is 0-based while ShowItem takes a 1-based row, hence the +1.
    m_moveTo += by;
    ShowItem(m_moveTo + 1);
}

void ItemPropertiesDialog::ShowItem(int row)
{
    ItemsList *items = m_grid->list();
    // A row outside 1..rowCount leaves the current item shown.
    if (row <= 0 || row > items->rowCount())
        return;
    // The grid keeps the selected column, or column 0 when none is selected.
    m_grid->selectCell(row - 1, std::max(0, m_grid->selectedColumn()));
    setWindowTitle(FileNameOfPath(items->row(row - 1).ItemName));
    m_current = row - 1;
    GetFileInfo();
    SetIDvTags();
    UpdateRangeControls();
    GetRangeOptions();
    updateMoveButtons();
    loadMedia();
}

void ItemPropertiesDialog::updateMoveButtons()
{
    const int last = m_grid->list()->rowCount() - 1;
    // With 5 rows, Next is disabled at row index 4 and Previous at 0.
    m_next->setEnabled(m_moveTo < last);
    m_prev->setEnabled(m_moveTo > 0);
}

void ShowItemProperties(ItemsGrid *grid, int row, int tab, std::function<void(const QString &)> openExternal,
                        QWidget *parent)
{
    // The wait cursor covers the constructor, which loads the item and starts its media.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ItemPropertiesDialog window(grid, row, std::move(openExternal), parent);
    // Tab 1 is already current, so only 2 and 3 need choosing.
    if (tab == 2 || tab == 3)
        window.selectTab(tab);
    QApplication::restoreOverrideCursor();
    window.exec();
}
