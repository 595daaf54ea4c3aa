/*
 * A dialog that edits one scenario at a time. The scenario box picks a stored file, whose values
 * are loaded into m_current, and every field control writes its text back into m_current as the
 * user edits. m_current's changed signal runs refresh, which puts all values back into the
 * controls and enables the video, audio and profile groups; it holds m_refreshing so the controls'
 * handlers do not write those values back again. m_loading silences the scenario box while it is
 * being filled. The toolbar saves, creates and erases scenario files, and the window is deleted
 * only after closeForGood.
 */
#include "scenarios/ui/ScenarioEditor.h"
#include "settings/AppIdentity.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/CurrentScenario.h"
#include "scenarios/ScenarioLists.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ui/ScenarioBoxes.h"
#include "scenarios/ui/NewScenarioDialog.h"
#include "support/ui/Dialogs.h"
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>

namespace {
// Prefers the desktop theme's icon of that name and falls back to the style's standard pixmap when
// the theme has none.
QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    const QIcon icon = QIcon::fromTheme(QLatin1String(name));
    return icon.isNull() ? style->standardIcon(fallback) : icon;
}

// The editor's panels take the back colour on their buttons' faces too.
void setBackground(QWidget *widget, const QColor &colour)
{
    SetBackground(widget, colour);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

QLabel *caption(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
}

ScenarioEditor::ScenarioEditor(VideoEngine *engine, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_current(engine)
{
    // m_loading stays true through building and the first reset, so index changes of the scenario
    // box raised during setup load no scenario before OpenEditor picks one.
    m_loading = true;
    setObjectName(QStringLiteral("frmConvertProperites"));
    setWindowTitle(QStringLiteral("Converting Scenarios Ediitor"));
    SetWindowIcon(this, QStringLiteral("AAA"));
    // Reparenting makes the engine a child of the editor, so it is deleted together with the
    // window.
    if (m_engine)
        m_engine->setParent(this);
    buildWindow();
    // m_backgrounds is filled only at the end of buildWindow, so this loop must run after it.
    const QColor back = colorFromNumber(appIdentity().BackColor.toInt());
    for (QWidget *w : std::as_const(m_backgrounds))
        setBackground(w, back);
    applyColours();

    // Connected before reset, so any changed signal from the reset fills the controls. refresh is
    // then called directly, so the controls show the reset values whether or not reset emitted
    // changed.
    connect(&m_current, &CurrentScenario::changed, this, &ScenarioEditor::refresh);
    m_current.reset();
    refresh();

    // Only these lists get the 30-row drop-down; Prefix, AudioChannels and AudioProfile keep the
    // default height. The casts rely on addList having created each of these controls as a combo
    // box.
    for (ScenarioField field : {ScenarioField::ConvertTo, ScenarioField::VideoCodec, ScenarioField::VideoAspect,
                                ScenarioField::VideoFPS, ScenarioField::VideoRate, ScenarioField::VideoResolution,
                                ScenarioField::AudioCodec, ScenarioField::AudioRate, ScenarioField::AudioSample})
        SetComboDropDownHeight(static_cast<QComboBox *>(m_controls.value(field)), 30);
    SetComboDropDownHeight(m_cboScens, 30);
    m_loading = false;
}

ScenarioEditor::~ScenarioEditor() = default;

// A close through this function makes closeEvent delete the window. Exit and OK use a plain close,
// which only hides the dialog so that OpenEditor can show it again.
void ScenarioEditor::closeForGood()
{
    m_closingForGood = true;
    close();
}

void ScenarioEditor::buildWindow()
{
    // No side margins here, so the title band spans the full width; the body below carries its own
    // margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    m_lblTitle = caption(QStringLiteral("Converting Scenarios Editor"), QStringLiteral("lblTitle"), this);
    m_lblTitle->setAutoFillBackground(true);
    m_lblTitle->setMargin(8);
    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_lblTitle->setFont(titleFont);
    layout->addWidget(m_lblTitle);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    layout->addLayout(body);

    // Scenario names and the toolbar.
    auto *picToolbarHost = new QWidget(this);
    picToolbarHost->setObjectName(QStringLiteral("picToolbarHost"));
    auto *top = new QGridLayout(picToolbarHost);
    top->setContentsMargins(0, 0, 0, 0);
    auto *lblScens = caption(QStringLiteral("Converting Scenarios:"), QStringLiteral("lblScens"), picToolbarHost);
    QFont bold = lblScens->font();
    bold.setBold(true);
    lblScens->setFont(bold);
    m_cboScens = new QComboBox(picToolbarHost);
    m_cboScens->setObjectName(QStringLiteral("cboScens"));
    m_cboScens->setFont(bold);
    m_cboScens->setMinimumWidth(320);
    m_toolbar = new QToolBar(picToolbarHost);
    m_toolbar->setObjectName(QStringLiteral("tlbrConvertButtons"));
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *save = m_toolbar->addAction(themeIcon("document-save", QStyle::SP_DialogSaveButton, style()),
                                         QStringLiteral("Save Scenario"));
    save->setObjectName(QStringLiteral("SaveScenario"));
    save->setToolTip(QStringLiteral("Save current values to current scenario"));
    m_toolbar->addSeparator();
    QAction *add = m_toolbar->addAction(themeIcon("document-new", QStyle::SP_FileIcon, style()),
                                        QStringLiteral("New Scenario"));
    add->setObjectName(QStringLiteral("NewScenario"));
    add->setToolTip(QStringLiteral("Save current values to a new scenario"));
    m_toolbar->addSeparator();
    m_eraseButton = m_toolbar->addAction(themeIcon("edit-delete", QStyle::SP_TrashIcon, style()),
                                         QStringLiteral("Erase Scenario"));
    m_eraseButton->setObjectName(QStringLiteral("EraseScenario"));
    m_eraseButton->setToolTip(QStringLiteral("Erase current scenario"));
    top->addWidget(lblScens, 0, 0);
    top->addWidget(m_cboScens, 1, 0);
    // The toolbar spans both rows of column 1, aligned to the bottom right, while column 0
    // stretches to give the scenario box the remaining width.
    top->addWidget(m_toolbar, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    top->setColumnStretch(0, 1);
    body->addWidget(picToolbarHost);
    connect(save, &QAction::triggered, this, &ScenarioEditor::saveScenario);
    connect(add, &QAction::triggered, this, &ScenarioEditor::newScenario);
    connect(m_eraseButton, &QAction::triggered, this, &ScenarioEditor::eraseScenario);
    // This also fires on every refill (clear, then addItems); scensChanged filters those calls out
    // through m_loading and the index test.
    connect(m_cboScens, &QComboBox::currentIndexChanged, this, &ScenarioEditor::scensChanged);

    // Destination format and file name.
    auto *picGeneral = new QWidget(this);
    picGeneral->setObjectName(QStringLiteral("picGeneral"));
    auto *general = new QGridLayout(picGeneral);
    general->setContentsMargins(0, 6, 0, 0);
    general->addWidget(caption(QStringLiteral("Destination Format:"), QStringLiteral("lblConvertTo"), picGeneral), 0, 0);
    general->addWidget(addList(ScenarioField::ConvertTo, QStringLiteral("cboConvertTo")), 1, 0);
    general->addWidget(caption(QStringLiteral("File Name:"), QStringLiteral("lblPrefix"), picGeneral), 0, 1);
    general->addWidget(addList(ScenarioField::Prefix, QStringLiteral("cboPrefix")), 1, 1);
    // Empty is no target; the engine reads 0 and anything not a positive number the same way.
    general->addWidget(caption(QStringLiteral("Target size (MB)"), QStringLiteral("lblTargetSize"), picGeneral), 0, 2);
    addNumber(ScenarioField::TargetSizeMB, QStringLiteral("txtTargetSize"));
    // addNumber starts the box as "-1", so "off" appears only once the text is empty, whether the
    // user cleared it or an empty stored value was loaded.
    auto *target = static_cast<QLineEdit *>(m_controls.value(ScenarioField::TargetSizeMB));
    target->setPlaceholderText(QStringLiteral("off"));
    general->addWidget(target, 1, 2);
    general->setColumnStretch(0, 1);
    general->setColumnStretch(1, 1);
    body->addWidget(picGeneral);

    auto *frames = new QHBoxLayout;
    body->addLayout(frames);

    // Video.
    auto *froVideo = new QGroupBox(QStringLiteral("Video"), this);
    froVideo->setObjectName(QStringLiteral("froVideo"));
    auto *video = new QGridLayout(froVideo);
    int row = 0;
    // Puts a caption in column 0 and a list spanning columns 1 to 3 on the current row, then
    // advances row. row is captured by reference, so the audio part reuses the counter after
    // resetting it to 0. The caption's name is "lbl" plus the box name without its first three
    // characters, e.g. cboVideoCodec gives lblVideoCodec.
    auto listRow = [&](QGridLayout *grid, ScenarioField field, const QString &text, const QString &name) {
        QLabel *label = caption(text, QStringLiteral("lbl") + name.mid(3), grid->parentWidget());
        QComboBox *box = addList(field, name);
        // m_captions maps each control to its label, so refresh can enable or disable the label
        // together with its control.
        m_captions.insert(box, label);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1, 1, 3);
        ++row;
        return box;
    };
    listRow(video, ScenarioField::VideoCodec, QStringLiteral("Video Codec:"), QStringLiteral("cboVideoCodec"));

    QLabel *lblResolution = caption(QStringLiteral("Video Resolution:"), QStringLiteral("lblVideoResolution"), froVideo);
    QComboBox *resolution = addList(ScenarioField::VideoResolution, QStringLiteral("cboVideoResolution"));
    m_captions.insert(resolution, lblResolution);
    // The X and Y boxes share one panel that occupies the same grid cell as the resolution list;
    // refresh shows one of the two according to manualResolution().
    m_picManualRes = new QWidget(froVideo);
    m_picManualRes->setObjectName(QStringLiteral("PicManualRes"));
    auto *manual = new QHBoxLayout(m_picManualRes);
    manual->setContentsMargins(0, 0, 0, 0);
    addNumber(ScenarioField::ManualResX, QStringLiteral("txtManualResX"));
    addNumber(ScenarioField::ManualResY, QStringLiteral("txtManualResY"));
    for (auto [field, text, name] : {std::tuple{ScenarioField::ManualResX, "X:", "lblManualResX"},
                                     std::tuple{ScenarioField::ManualResY, "Y:", "lblManualResY"}}) {
        QLabel *label = caption(QLatin1String(text), QLatin1String(name), m_picManualRes);
        QWidget *box = m_controls.value(field);
        // addNumber parented the boxes to the dialog; moving them into the panel makes hiding the
        // panel hide them too.
        box->setParent(m_picManualRes);
        m_captions.insert(box, label);
        manual->addWidget(label);
        manual->addWidget(box, 1);
    }
    // A checkable push button stands in for the Check field. It is not a QCheckBox, so refresh
    // handles it through the Check case of the field kind.
    auto *chkManualRes = new QPushButton(QStringLiteral("Manual"), froVideo);
    chkManualRes->setObjectName(QStringLiteral("chkManualRes"));
    chkManualRes->setCheckable(true);
    chkManualRes->setAutoDefault(false);
    m_controls.insert(ScenarioField::ManualRes, chkManualRes);
    // Added here because ManualRes is not in the field list of the loop further down; this way it
    // is greyed out with the other video controls.
    m_videoControls << chkManualRes;
    // Toggling stores "1" or "0". During refresh the write is skipped, because the state then came
    // from the scenario itself.
    connect(chkManualRes, &QPushButton::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_current.set(ScenarioField::ManualRes, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    video->addWidget(lblResolution, row, 0);
    video->addWidget(resolution, row, 1, 1, 2);
    // Same cell as the resolution list; refresh keeps exactly one of the two visible.
    video->addWidget(m_picManualRes, row, 1, 1, 2);
    video->addWidget(chkManualRes, row, 3);
    ++row;
    listRow(video, ScenarioField::VideoAspect, QStringLiteral("Video Aspect:"), QStringLiteral("cboVideoAspect"));
    listRow(video, ScenarioField::VideoRate, QStringLiteral("Video Rate:"), QStringLiteral("cboVideoRate"));
    listRow(video, ScenarioField::VideoFPS, QStringLiteral("Video FPS:"), QStringLiteral("cboVideoFPS"));

    // Two numbers per row: entry n has its label at row n/2, column (n%2)*2, and its box one
    // column to the right. For example TargetSSIM, with n = 8, ends up alone at row 4 in columns 0
    // and 1.
    auto *numbers = new QGridLayout;
    const std::tuple<ScenarioField, const char *, const char *, const char *> videoNumbers[] = {
        {ScenarioField::VideoBitrate, "Bitrate:", "txtVideoBitrate", "lblVideoBitrate"},
        {ScenarioField::VideoMinRate, "Minrate:", "txtVideoMinRate", "lblVideoMinRate"},
        {ScenarioField::VideoMaxRate, "Maxrate:", "txtVideoMaxRate", "lblVideoMaxRate"},
        {ScenarioField::VideoBufferSize, "Buffer:", "txtVideoBufferSize", "lblVideoBufferSize"},
        {ScenarioField::VideoQMin, "qMin:", "txtVideoQMin", "lblVideoQMin"},
        {ScenarioField::VideoQMax, "qMax:", "txtVideoQMax", "lblVideoQMax"},
        {ScenarioField::VideoFPSx, "FPS:", "txtVideoFPSx", "lblVideoFPSx"},
        {ScenarioField::VideoQuality, "Quality:", "txtVideoQuality", "lblVideoQuality"},
        {ScenarioField::TargetSSIM, "SSIM target:", "txtTargetSSIM", "lblTargetSSIM"},
    };
    int n = 0;
    for (const auto &[field, text, name, labelName] : videoNumbers) {
        // Only the quality and SSIM boxes pass decimals = true to the key filter.
        addNumber(field, QLatin1String(name), field == ScenarioField::VideoQuality || field == ScenarioField::TargetSSIM);
        QLabel *label = caption(QLatin1String(text), QLatin1String(labelName), froVideo);
        m_captions.insert(m_controls.value(field), label);
        numbers->addWidget(label, n / 2, (n % 2) * 2);
        numbers->addWidget(m_controls.value(field), n / 2, (n % 2) * 2 + 1);
        ++n;
    }
    // Both are off when empty, and take decimals: a rate factor of 23.5, a likeness of 0.985.
    const std::pair<ScenarioField, const char *> qualityHints[] = {
        {ScenarioField::VideoQuality, "The codec's quality setting instead of a bit rate: CRF for H.264, H.265, VP9 "
                                      "and AV1 (lower is better), the quantizer for MPEG codecs. Empty: off."},
        {ScenarioField::TargetSSIM, "The likeness to the source the video aims at, such as 0.985 (1 = identical): the "
                                    "quality setting is searched on short samples of each file. Empty: off."},
    };
    for (const auto &[field, hint] : qualityHints) {
        auto *box = static_cast<QLineEdit *>(m_controls.value(field));
        box->setPlaceholderText(QStringLiteral("off"));
        box->setToolTip(QLatin1String(hint));
    }
    video->addLayout(numbers, row, 0, 1, 4);
    ++row;
    // refresh fills and shows this label whenever QualityRefusal gives a reason, so the user sees
    // why the values would not be saved before trying to save them.
    m_lblQualityError = new QLabel(froVideo);
    m_lblQualityError->setObjectName(QStringLiteral("lblQualityError"));
    m_lblQualityError->setWordWrap(true);
    m_lblQualityError->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_lblQualityError->hide();
    video->addWidget(m_lblQualityError, row, 0, 1, 4);
    // Stretching the row below the last one keeps the rows packed at the top of the group.
    video->setRowStretch(row + 1, 1);
    // The stretch factors give video three parts of the width and audio two.
    frames->addWidget(froVideo, 3);

    // Audio.
    auto *froAudio = new QGroupBox(QStringLiteral("Audio"), this);
    froAudio->setObjectName(QStringLiteral("froAudio"));
    auto *audio = new QGridLayout(froAudio);
    row = 0;
    listRow(audio, ScenarioField::AudioCodec, QStringLiteral("Audio Codec:"), QStringLiteral("cboAudioCodec"));
    // Same pattern as listRow, but for a number box with a right-aligned caption, and always
    // placed in the audio grid.
    auto numberRow = [&](ScenarioField field, const QString &text, const QString &name, const QString &labelName) {
        addNumber(field, name);
        QLabel *label = caption(text, labelName, froAudio);
        m_captions.insert(m_controls.value(field), label);
        audio->addWidget(label, row, 0, Qt::AlignRight);
        audio->addWidget(m_controls.value(field), row, 1, 1, 3);
        ++row;
    };
    listRow(audio, ScenarioField::AudioRate, QStringLiteral("Audio Rate:"), QStringLiteral("cboAudioRate"));
    numberRow(ScenarioField::AudioBitrate, QStringLiteral("Bitrate:"), QStringLiteral("txtAudioBitrate"),
              QStringLiteral("lblAudioBitrate"));
    listRow(audio, ScenarioField::AudioSample, QStringLiteral("Audio Sample:"), QStringLiteral("cboAudioSample"));
    numberRow(ScenarioField::txtAudioSample, QStringLiteral("Sample:"), QStringLiteral("txtAudioSample"),
              QStringLiteral("lblAudioSample2"));
    listRow(audio, ScenarioField::AudioChannels, QStringLiteral("Audio Channels:"), QStringLiteral("cboAudioChannels"));
    listRow(audio, ScenarioField::AudioProfile, QStringLiteral("AAC Profile:"), QStringLiteral("cboAudioProfile"));
    // Even loudness: empty is off, as with the target size.
    numberRow(ScenarioField::LoudnessLUFS, QStringLiteral("Loudness (LUFS):"), QStringLiteral("txtLoudness"),
              QStringLiteral("lblLoudness"));
    static_cast<QLineEdit *>(m_controls.value(ScenarioField::LoudnessLUFS))->setPlaceholderText(QStringLiteral("off"));
    numberRow(ScenarioField::TruePeakDBTP, QStringLiteral("True peak (dBTP):"), QStringLiteral("txtTruePeak"),
              QStringLiteral("lblTruePeak"));
    // The placeholder shows the truePeak default of ScenarioLoudness when the box is empty.
    static_cast<QLineEdit *>(m_controls.value(ScenarioField::TruePeakDBTP))->setPlaceholderText(QStringLiteral("-1"));
    auto *chkLoudnessAlbum = new QCheckBox(QStringLiteral("One gain for the whole job (album)"), froAudio);
    chkLoudnessAlbum->setObjectName(QStringLiteral("chkLoudnessAlbum"));
    m_controls.insert(ScenarioField::LoudnessAlbum, chkLoudnessAlbum);
    connect(chkLoudnessAlbum, &QCheckBox::toggled, this, [this](bool on) {
        // Off is no element in the file, so a scenario that never had it saves as it was.
        if (!m_refreshing)
            m_current.set(ScenarioField::LoudnessAlbum, on ? QStringLiteral("1") : QString());
    });
    audio->addWidget(chkLoudnessAlbum, row, 1, 1, 3);
    ++row;
    audio->setRowStretch(row, 1);
    frames->addWidget(froAudio, 2);

    // Which controls follow the codecs.
    using F = ScenarioField;
    // Collected once every control exists. refresh enables each of these by videoEnabled(),
    // together with any caption that m_captions holds for it.
    for (F field : {F::VideoResolution, F::VideoRate, F::VideoAspect, F::VideoFPS, F::VideoBitrate, F::VideoMinRate,
                    F::VideoMaxRate, F::VideoBufferSize, F::VideoQMin, F::VideoQMax, F::VideoFPSx, F::ManualResX,
                    F::ManualResY, F::VideoQuality, F::TargetSSIM})
        m_videoControls << m_controls.value(field);
    // Only the caption of the video codec joins the group, not the list itself, so the codec can
    // still be changed while video is turned off.
    m_videoControls << m_captions.value(m_controls.value(F::VideoCodec));
    for (F field : {F::AudioRate, F::AudioSample, F::AudioChannels, F::AudioBitrate, F::txtAudioSample,
                    F::LoudnessLUFS, F::TruePeakDBTP, F::LoudnessAlbum})
        m_audioControls << m_controls.value(field);
    // The profile caption is added directly, because refresh looks up no captions for this group.
    m_profileControls << m_controls.value(F::AudioProfile) << m_captions.value(m_controls.value(F::AudioProfile));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(bold);
    // The other buttons here are not auto-default, so Enter in the editor presses OK.
    cmdOK->setDefault(true);
    auto *cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    body->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &ScenarioEditor::okClicked);
    // Exit closes without the unsaved-changes question that okClicked asks.
    connect(cmdExit, &QPushButton::clicked, this, &ScenarioEditor::close);

    m_backgrounds = {this, picToolbarHost, m_toolbar, froVideo, froAudio, picGeneral, m_picManualRes, chkManualRes,
                     chkLoudnessAlbum};
}

QComboBox *ScenarioEditor::addList(ScenarioField field, const QString &name)
{
    // Entries come from the field's list, and a selection writes that entry's exact text. A
    // cleared box (index -1) writes nothing.
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(scenarioFieldInfo(field).entries);
    m_controls.insert(field, box);
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, field](int index) {
        if (!m_refreshing && index >= 0)
            m_current.set(field, box->itemText(index));
    });
    return box;
}

void ScenarioEditor::addNumber(ScenarioField field, const QString &name, bool decimals)
{
    // Each box starts at "-1", the not-set value of Number fields, until refresh puts in the
    // scenario's text.
    auto *box = new QLineEdit(QStringLiteral("-1"), this);
    box->setObjectName(name);
    box->setMinimumWidth(60);
    NumbersOnlyKeyFilter(box, decimals);
    m_controls.insert(field, box);
    // Every edit writes the text exactly as typed, including an empty or partly typed value.
    connect(box, &QLineEdit::textChanged, this, [this, field](const QString &text) {
        if (!m_refreshing)
            m_current.set(field, text);
    });
}

// Puts each field's value into its control, then sets the enabled and visible states from
// m_current. m_refreshing is true for the whole pass, so the controls' change handlers do not
// write the values back.
void ScenarioEditor::refresh()
{
    const CurrentScenario &current = m_current;
    m_refreshing = true;
    for (const ScenarioFieldInfo &info : scenarioFields()) {
        QWidget *control = m_controls.value(info.field);
        const QString &value = current.value(info.field);
        // A QCheckBox (LoudnessAlbum, among the controls built here) is checked only by "1" after
        // trimming; any other value, including empty, leaves it unchecked.
        if (auto *check = qobject_cast<QCheckBox *>(control)) {
            check->setChecked(value.trimmed() == QLatin1String("1"));
            continue;
        }
        switch (info.kind) {
        case ScenarioFieldKind::List:
            // A value that matches no entry gives -1, which clears the box's selection; the box's
            // handler ignores -1, so nothing is written back.
            static_cast<QComboBox *>(control)->setCurrentIndex(ScenarioListIndex(info.field, value));
            break;
        case ScenarioFieldKind::Number:
            // Setting only a text that differs keeps the cursor of the box being typed in from
            // being reset by the refresh its own edit caused.
            if (auto *box = static_cast<QLineEdit *>(control); box->text() != value)
                box->setText(value);
            break;
        case ScenarioFieldKind::Check:
            // The button follows manualResolution() rather than the raw text, the same test that
            // decides which panel is shown below.
            static_cast<QPushButton *>(control)->setChecked(current.manualResolution());
            break;
        }
    }
    for (QWidget *w : std::as_const(m_videoControls)) {
        w->setEnabled(current.videoEnabled());
        if (QLabel *label = m_captions.value(w))
            label->setEnabled(current.videoEnabled());
    }
    for (QWidget *w : std::as_const(m_audioControls)) {
        w->setEnabled(current.audioEnabled());
        if (QLabel *label = m_captions.value(w))
            label->setEnabled(current.audioEnabled());
    }
    for (QWidget *w : std::as_const(m_profileControls))
        w->setEnabled(current.audioProfileEnabled());
    // The manual X/Y panel and the resolution list share one cell, and exactly one of them is
    // visible.
    m_picManualRes->setVisible(current.manualResolution());
    m_controls.value(ScenarioField::VideoResolution)->setVisible(!current.manualResolution());
    const QString refusal = QualityRefusal(current.values());
    m_lblQualityError->setText(refusal);
    m_lblQualityError->setVisible(!refusal.isEmpty());
    m_refreshing = false;
}

void ScenarioEditor::scensChanged()
{
    // Emptying the list (while it is refilled) selects nothing, so there is nothing to load.
    if (m_loading || m_cboScens->currentIndex() < 0)
        return;
    // Loads the file of the selected name into m_current, then refreshes the presets. The erase
    // action is disabled for built-in names, and okClicked also reads that state.
    LoadScenario(m_current, m_cboScens);
    m_current.refreshPresets();
    m_eraseButton->setEnabled(!IsBuiltInScenario(m_cboScens->currentText()));
}

void ScenarioEditor::OpenEditor(QComboBox *callerBox, bool modal)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps the refill from loading entry 0 before the caller's position has been set.
    m_loading = true;
    ListScenarios(m_cboScens, 0);
    m_loading = false;
    {
        // The handling runs once even when the position is the one already selected.
        const QSignalBlocker block(m_cboScens);
        // The caller's index is used as a position in this list, so it names the same scenario
        // only when both boxes were filled from the same listing. An index of -1 clears the
        // selection, and scensChanged then loads nothing.
        m_cboScens->setCurrentIndex(callerBox ? callerBox->currentIndex() : 0);
    }
    scensChanged();
    LoadScenario(m_current, m_cboScens);
    QApplication::restoreOverrideCursor();
    if (modal) {
        // exec returns only after the window closes; the modeless branch returns at once.
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
}

// With no main box set, erase and OK work on the editor's own box only.
void ScenarioEditor::setMainScenarioBox(QComboBox *box) { m_mainBox = box; }

void ScenarioEditor::saveScenario()
{
    // Without a selection there is no name to save under, so nothing is asked.
    if (m_cboScens->currentIndex() >= 0)
        SaveCurrentScenario(m_current, m_cboScens);
    m_cboScens->setFocus();
}

void ScenarioEditor::newScenario()
{
    // On success SaveScenarioAs refills and reselects m_cboScens, which runs scensChanged and
    // reloads m_current from the file just written.
    NewScenarioDialog dialog(m_current, m_cboScens, this);
    dialog.exec();
    m_cboScens->setFocus();
}

void ScenarioEditor::eraseScenario()
{
    // After a confirmed erase the editor's box is refilled, and scensChanged loads its new entry
    // 0.
    EraseScenario(m_cboScens);
    // An erased scenario leaves the main window's box too; when it was the box's choice,
    // the first scenario becomes the choice and the stored default with it.
    if (m_mainBox) {
        const QString kept = m_mainBox->currentText();
        m_mainBox->clear();
        m_mainBox->addItems(ListScenarios());
        const int index = m_mainBox->findText(kept);
        // For example, with "B" chosen in the main box: erasing "C" finds "B" again and keeps it,
        // while erasing "B" gives -1, so entry 0 is selected and stored as the default.
        m_mainBox->setCurrentIndex(index >= 0 ? index : 0);
        if (index < 0)
            SetDefaultScenarioName(m_mainBox->currentText());
    }
    m_cboScens->setFocus();
}

void ScenarioEditor::okClicked()
{
    // The question is asked only when the values differ from the stored file. Cancel keeps the
    // editor open; any other answer goes on to close it.
    if (IsScenarioChanged(m_current, m_cboScens) && SaveCurrentScenario(m_current, m_cboScens) == PromptAnswer::Cancel)
        return;
    // The main box is refilled only when the editor's choice is not built in, and then takes the
    // editor's position.
    if (m_eraseButton->isEnabled() && m_mainBox) {
        ListScenarios(m_mainBox, 0);
        m_mainBox->setCurrentIndex(m_cboScens->currentIndex());
    }
    close();
}

void ScenarioEditor::closeEvent(QCloseEvent *event)
{
    m_cboScens->setFocus();
    QDialog::closeEvent(event);
    // Deletion happens only for an accepted close that came through closeForGood, and deleteLater
    // waits until control returns to the event loop.
    if (m_closingForGood && event->isAccepted())
        deleteLater();
}

void ScenarioEditor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyColours();
}

// Kept as numbers, so applyColours can convert them again on every resize.
void ScenarioEditor::setTitleColours(int back, int text)
{
    m_titleBack = back;
    m_titleText = text;
    applyColours();
}

void ScenarioEditor::applyColours()
{
    // Only the title's Window and WindowText colours change; the autoFillBackground set in
    // buildWindow is what makes the Window colour visible.
    QPalette title = m_lblTitle->palette();
    title.setColor(QPalette::Window, colorFromNumber(m_titleBack));
    title.setColor(QPalette::WindowText, colorFromNumber(m_titleText));
    m_lblTitle->setPalette(title);
}
