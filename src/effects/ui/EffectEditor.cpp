/*
 * A dialog that shows one fixed page per effect key, fills it from an EffectForm and reads it back
 * into one. The constructor builds every page up front through buildPage and box, putting all
 * boxes in one map by name and the option buttons in one group per page. showPage (defaults) and
 * SetFunction (a parsed effect text) both fill the page through setForm. On OK, accept reads the
 * controls through form, checks them with EffectFormProblem and sends the built text through
 * effectConfirmed. A click on a colour box opens a colour dialog through the event filter.
 */
#include "effects/ui/EffectEditor.h"

#include "settings/AppPaths.h"
#include "support/Prompt.h"
#include "effects/ui/EffectIcons.h"
#include "support/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
enum BoxKind { TextBox, NumberBox, ColourBox };

// The option buttons of a page. A button's id in its group is its index, which is the form's
// choice.
struct Choice {
    const char *page;
    QStringList captions, names;
};
const Choice choices[] = {
    {"Rotates", {"Turn Left", "Turn Right", "Turn 180"}, {"ptnTurnLeft", "ptnTurnRight", "ptnTurn180"}},
    {"Flip", {"Flip Horizontal", "Flip Vertical "}, {"ptnFlipHorizontal", "ptnFlipVertical"}},
    {"Fade", {"Fade In", "Fade Out"}, {"ptnFadeIn", "ptnFadeOut"}},
};

// The boxes of each page: label, name, kind.
struct Field {
    const char *label, *name;
    BoxKind kind;
};
// Pages not listed here, Rotates among them, get no boxes.
QList<Field> fieldsOf(const QString &page)
{
    if (page == QLatin1String("SubTitle"))
        return {{"Text", "txtSubTitleText", TextBox}, {"X:", "txtSubTitleX", NumberBox}, {"Y:", "txtSubTitleY", NumberBox},
                {"Size:", "txtSubTitleSize", NumberBox}, {"First Frame:", "txtSubTitleFirstFrame", NumberBox},
                {"Last Frame:", "txtSubTitleLastFrame", NumberBox}, {"Font:", "txtSubTitleFont", TextBox},
                {"Color:", "txtSubTitleColor", ColourBox}};
    if (page == QLatin1String("Borders"))
        return {{"Left:", "txtBroderLeft", NumberBox}, {"Top:", "txtBroderTop", NumberBox}, {"Right:", "txtBroderRight", NumberBox},
                {"Bottom:", "txtBroderBottom", NumberBox}, {"Color:", "txtBroderColor", ColourBox}};
    if (page == QLatin1String("Crop"))
        return {{"Left:", "txtCropLeft", NumberBox}, {"Top:", "txtCropTop", NumberBox}, {"Width:", "txtCropWidth", NumberBox},
                {"Height:", "txtCropHeight", NumberBox}};
    if (page == QLatin1String("Letterbox"))
        return {{"Top:", "txtLetterboxTop", NumberBox}, {"Bottom:", "txtLetterboxBottom", NumberBox}, {"X1:", "txtLetterboxX1", NumberBox},
                {"X2:", "txtLetterboxX2", NumberBox}, {"Color:", "txtLetterboxColor", ColourBox}};
    if (page == QLatin1String("Blur"))
        return {{"Amount (-1 to 1.58) :", "txtBlurAmount", NumberBox}};
    if (page == QLatin1String("Sharpen"))
        return {{"Sharpen Amount (-1.58 to 1):", "txtSharpenAmount", NumberBox}};
    if (page == QLatin1String("Fade"))
        return {{"Frames :", "txtFadeFrames", NumberBox}, {"Color :", "txtFadeColor", ColourBox}, {"Fps:", "txtFadeFps", NumberBox}};
    if (page == QLatin1String("AudioDub"))
        return {{"WAV file (standard PCM format)", "txtAudioDubWavFile", TextBox}};
    return {};
}
} // namespace

EffectEditor::EffectEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("gavs_frmFilters"));
    setWindowTitle(QStringLiteral("Effects"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    // The pages are chosen by the caller; their list exists for their icons only.
    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("lstPages"));
    m_pageList->hide();
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("picPages"));
    // Index 0 is the empty page, so the page at position i of EffectPages sits at index i + 1;
    // setForm relies on this.
    m_pages->addWidget(new QWidget(m_pages)); // no page
    for (const QString &key : EffectPages()) {
        m_pageList->addItem(new QListWidgetItem(effectIcon(EffectPageIcon(key)), key));
        m_pages->addWidget(buildPage(key));
    }
    layout->addWidget(m_pages);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &EffectEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EffectEditor::reject);
    layout->addWidget(buttons);
    setFixedWidth(420);
}

QLineEdit *EffectEditor::box(QWidget *page, QGridLayout *grid, int row, const QString &label, const char *name, int kind)
{
    grid->addWidget(new QLabel(label, page), row, 0);
    auto *edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(name));
    // Number boxes get the key filter. Colour boxes are read-only and pass their mouse events to
    // this dialog's eventFilter, which opens the colour dialog.
    if (kind == NumberBox)
        NumbersOnlyKeyFilter(edit);
    if (kind == ColourBox) {
        edit->setReadOnly(true);
        edit->setCursor(Qt::PointingHandCursor);
        edit->installEventFilter(this);
    }
    grid->addWidget(edit, row, 1);
    // All pages share this map, so each box name must be unique across pages; setForm and form
    // find boxes only by name.
    m_boxes.insert(QLatin1String(name), edit);
    return edit;
}

QWidget *EffectEditor::buildPage(const QString &key)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("page") + key);
    auto *layout = new QVBoxLayout(page);
    auto *name = new QLabel(EffectPageName(key), page);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto *description = new QLabel(EffectPageDescription(key), page);
    description->setWordWrap(true);
    layout->addWidget(name);
    layout->addWidget(description);
    auto *grid = new QGridLayout;
    int row = 0;
    // Option buttons take the first rows and the boxes follow.
    for (const Choice &c : choices) {
        if (key != QLatin1String(c.page))
            continue;
        auto *group = new QButtonGroup(page);
        for (int i = 0; i < c.captions.size(); ++i) {
            auto *button = new QRadioButton(c.captions[i], page);
            button->setObjectName(c.names[i]);
            group->addButton(button, i);
            grid->addWidget(button, row++, 0, 1, 2);
        }
        m_choices.insert(key, group);
    }
    for (const Field &f : fieldsOf(key))
        box(page, grid, row++, QLatin1String(f.label), f.name, f.kind);
    if (key == QLatin1String("AudioDub")) {
        auto *browse = new QPushButton(QStringLiteral("..."), page);
        browse->setObjectName(QStringLiteral("cmdAudioDubBrowse"));
        browse->setToolTip(QStringLiteral("Select WAV file destination."));
        connect(browse, &QPushButton::clicked, this, &EffectEditor::browseWav);
        // The browse button sits in the last box row, beside the WAV box, and the check box takes
        // the row after it. m_chkAudioDubEx exists only once this page is built.
        grid->addWidget(browse, row - 1, 2);
        m_chkAudioDubEx = new QCheckBox(QStringLiteral("AudioDubEx"), page);
        m_chkAudioDubEx->setObjectName(QStringLiteral("chkAudioDubEx"));
        grid->addWidget(m_chkAudioDubEx, row++, 0, 1, 2);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

void EffectEditor::setForm(const EffectForm &form)
{
    m_page = form.page;
    // A key not in the list gives -1: index 0 shows the empty page and the list has no current
    // row.
    const int index = int(EffectPages().indexOf(form.page));
    m_pages->setCurrentIndex(index + 1);
    m_pageList->setCurrentRow(index);
    setWindowTitle(form.page.isEmpty() ? QStringLiteral("Effects") : form.page);
    // Only the form's box names are written, so boxes it does not name keep their earlier texts.
    // Names without a box are skipped.
    for (auto it = form.boxes.begin(); it != form.boxes.end(); ++it)
        if (QLineEdit *edit = m_boxes.value(it.key()))
            edit->setText(it.value());
    // A choice with no button leaves the buttons as they were. The group is exclusive, so checking
    // one button clears the others.
    if (QButtonGroup *group = m_choices.value(form.page))
        if (QAbstractButton *button = group->button(form.choice))
            button->setChecked(true);
    if (m_chkAudioDubEx)
        m_chkAudioDubEx->setChecked(form.audioDubEx);
}

void EffectEditor::showPage(const QString &key)
{
    m_editing = false;
    setForm(DefaultEffectForm(key));
}

bool EffectEditor::SetFunction(const QString &text, bool audioDubEx)
{
    m_editing = true;
    const EffectForm form = ReadEffectText(text, audioDubEx);
    setForm(form);
    // A text that no page reads leaves the empty page showing and returns false.
    return !form.page.isEmpty();
}

EffectForm EffectEditor::form() const
{
    // Starting from the defaults limits the read to the current page's box names. Each of them
    // needs a box built in the constructor, since the lookup is used without a check. With no
    // button checked the id is -1, which is read as choice 0.
    EffectForm form = DefaultEffectForm(m_page);
    for (auto it = form.boxes.begin(); it != form.boxes.end(); ++it)
        it.value() = m_boxes.value(it.key())->text();
    if (QButtonGroup *group = m_choices.value(m_page))
        form.choice = std::max(0, group->checkedId());
    form.audioDubEx = m_chkAudioDubEx && m_chkAudioDubEx->isChecked();
    return form;
}

void EffectEditor::accept()
{
    const EffectForm current = form();
    // With no page there is nothing to store: the effect row stays as it was.
    if (current.page.isEmpty()) {
        QDialog::reject();
        return;
    }
    const QString problem = EffectFormProblem(current);
    if (!problem.isEmpty()) {
        // The dialog stays open and focus goes to the subtitle text box.
        showMessage(problem);
        m_boxes.value(QStringLiteral("txtSubTitleText"))->setFocus();
        return;
    }
    // The signal is sent before the dialog closes and carries the effect text, the page's icon and
    // the AudioDubEx flag.
    emit effectConfirmed(BuildEffectText(current), EffectPageIcon(current.page), current.audioDubEx);
    QDialog::accept();
}

bool EffectEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only colour boxes have this filter installed, so a released click on a line edit here means
    // a colour box. Returning true keeps the release from reaching the box itself.
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            pickColour(edit);
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

void EffectEditor::pickColour(QLineEdit *edit)
{
    const int colour = ShowColorDialog(this, false);
    // A negative value means the dialog was cancelled, and the box keeps its colour.
    if (colour < 0)
        return;
    // The dialog's value is read with red in the low byte, and the box stores red in the high
    // byte. For 0xFF8000: red 0, green 128, blue 255, and the text is 128 × 256 + 255 = 33023.
    const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    edit->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);").arg(red).arg(green).arg(blue));
    edit->setText(QString::number(red * 65536 + green * 256 + blue));
}

void EffectEditor::browseWav()
{
    FileDialogSettings settings;
    settings.Title = QStringLiteral("Add WAV file");
    settings.Filter = {{QStringLiteral("Audio Wav File (*.wav)"), QStringLiteral("*.wav")}};
    settings.DefaultExtension = QStringLiteral("wav");
    const FileDialogResult result = ShowOpenFileDialog(this, settings);
    if (result.Cancelled || result.Files.isEmpty())
        return;
    // The WAV box gets the dialog's folder, passed through WithSlash, joined to the first chosen
    // file name.
    m_boxes.value(QStringLiteral("txtAudioDubWavFile"))->setText(WithSlash(result.Folder) + result.Files.first());
}
