/*
 * Converts between an effect's form and the single script call that stands for it; a form is a
 * page key, a map of text box values and a choice index. The pages table holds each page's display
 * name, description and icon number. DefaultEffectForm seeds a page's boxes, and BuildEffectText
 * writes the call from a form. ReadEffectText recognises a call by its function name and fills the
 * boxes back from its arguments. EffectFormProblem checks the free-text boxes before writing.
 * Positional arguments come in a fixed order, while the named tables list optional arguments that
 * are written only when their box is filled.
 */
#include "effects/EffectForm.h"

#include "effects/EffectsScript.h"
#include "platform/framesrv/AvsScript.h"

namespace {

struct Page {
    const char *key, *name, *description;
    int icon;
};

// Page keys are matched exactly, and the icon number is returned as stored.
const Page pages[] = {
    {"Rotates", "Rotates", "Rotates the clip 90 degrees counter-clockwise / 90 degrees clockwise.", 21},
    {"SubTitle", "SubTitle", "Adds a single line of anti-aliased text to a range of frames. ", 22},
    {"Reverse", "Reverse", "This filter makes a clip play in reverse. ", 23},
    {"Flip", "Flip", "Flips the video from left to right/upside-down. ", 24},
    {"Borders", "AddBorders", "AddBorders adds black (or specified color) borders around the image, with the specified widths (in pixels). ", 25},
    {"Crop", "Crop", "Crops excess pixels off of each frame. ", 26},
    {"Letterbox", "Letterbox", "Letterbox simply blackens out the top and the bottom and optionally left and right side of each frame. ", 27},
    {"Blur", "Blur", "This a simple 3x3-kernel blurring filter", 28},
    {"Sharpen", "Sharpen", "This a simple 3x3-kernel sharpening filter", 29},
    {"Fade", "Fade", "Causes the video stream to fade linearly to black at the start or end.", 30},
    {"AudioDub", "Audio Dub", "AudioDub takes the video stream from the first argument and the audio stream from the second argument and combines them.", 17},
};

// A linear search that returns null for a key not in the table; the lookups below then give empty
// text or 0.
const Page *findPage(const QString &key)
{
    for (const Page &p : pages)
        if (key == QLatin1String(p.key))
            return &p;
    return nullptr;
}

// The optional named settings of the pages, in the order they are written.
struct Named {
    const char *key, *box;
    bool text;
};
const Named subtitleNamed[] = {
    {"x", "txtSubTitleX", false}, {"y", "txtSubTitleY", false}, {"font", "txtSubTitleFont", true},
    {"size", "txtSubTitleSize", false}, {"text_color", "txtSubTitleColor", false},
    {"first_frame", "txtSubTitleFirstFrame", false}, {"last_frame", "txtSubTitleLastFrame", false},
};
const Named bordersNamed[] = {{"color", "txtBroderColor", false}};
const Named letterboxNamed[] = {{"x1", "txtLetterboxX1", false}, {"x2", "txtLetterboxX2", false}, {"color", "txtLetterboxColor", false}};

template <size_t N>
QString namedText(const EffectForm &form, const Named (&named)[N])
{
    QString text;
    // Empty boxes are left out. With only x=10 and a font filled in, the result is ", x=10, font="
    // followed by the quoted font. Text settings are quoted and number settings are written as
    // typed.
    for (const Named &n : named) {
        const QString value = form.boxes.value(QLatin1String(n.box));
        if (!value.isEmpty())
            text += QStringLiteral(", %1=%2").arg(QLatin1String(n.key), n.text ? AvsScript::quoted(value) : value);
    }
    return text;
}

template <size_t N>
void readNamed(EffectForm &form, const QStringList &pieces, int from, const Named (&named)[N])
{
    // A piece counts only if it holds '=' after at least one character. Pieces without '=', or
    // starting with it, are skipped, unknown keys are ignored, and a repeated key keeps its last
    // value.
    for (int i = from; i < pieces.size(); ++i) {
        const qsizetype eq = pieces[i].indexOf(u'=');
        const QString key = pieces[i].left(eq).trimmed();
        for (const Named &n : named)
            if (eq > 0 && key == QLatin1String(n.key))
                form.boxes[QLatin1String(n.box)] = Unquoted(pieces[i].mid(eq + 1).trimmed());
    }
}

QString positional(const EffectForm &form, std::initializer_list<const char *> boxes)
{
    QString text;
    // Every box is written even when empty, so Crop defaults give Crop (videoclip, 0, 0, 0, 0).
    for (const char *box : boxes)
        text += QStringLiteral(", ") + form.boxes.value(QLatin1String(box));
    return text;
}

void readPositional(EffectForm &form, const QStringList &pieces, std::initializer_list<const char *> boxes)
{
    // Reading starts at piece 1, skipping the clip that BuildEffectText writes first; missing
    // pieces leave their boxes empty.
    int i = 1;
    for (const char *box : boxes)
        form.boxes[QLatin1String(box)] = pieces.value(i++);
}

} // namespace

QStringList EffectPages()
{
    QStringList keys;
    for (const Page &p : pages)
        keys << QLatin1String(p.key);
    return keys;
}

QString EffectPageName(const QString &page) { const Page *p = findPage(page); return p ? QLatin1String(p->name) : QString(); }
QString EffectPageDescription(const QString &page) { const Page *p = findPage(page); return p ? QLatin1String(p->description) : QString(); }
int EffectPageIcon(const QString &page) { const Page *p = findPage(page); return p ? p->icon : 0; }

EffectForm DefaultEffectForm(const QString &page)
{
    EffectForm form;
    // An unknown key leaves the page empty and adds no boxes. Rotates, Reverse and Flip have no
    // boxes at all.
    form.page = findPage(page) ? page : QString();
    const auto set = [&](std::initializer_list<const char *> boxes, const QString &value) {
        for (const char *box : boxes)
            form.boxes[QLatin1String(box)] = value;
    };
    if (page == QLatin1String("SubTitle")) {
        set({"txtSubTitleX", "txtSubTitleY", "txtSubTitleSize", "txtSubTitleFirstFrame", "txtSubTitleLastFrame",
             "txtSubTitleFont", "txtSubTitleColor"}, QString());
        set({"txtSubTitleText"}, QStringLiteral("Text"));
    } else if (page == QLatin1String("Borders")) {
        set({"txtBroderLeft", "txtBroderTop", "txtBroderRight", "txtBroderBottom"}, QStringLiteral("0"));
        set({"txtBroderColor"}, QString());
    } else if (page == QLatin1String("Crop")) {
        set({"txtCropLeft", "txtCropTop", "txtCropWidth", "txtCropHeight"}, QStringLiteral("0"));
    } else if (page == QLatin1String("Letterbox")) {
        set({"txtLetterboxTop", "txtLetterboxBottom"}, QStringLiteral("0"));
        set({"txtLetterboxX1", "txtLetterboxX2", "txtLetterboxColor"}, QString());
    } else if (page == QLatin1String("Blur")) {
        set({"txtBlurAmount"}, QStringLiteral("0"));
    } else if (page == QLatin1String("Sharpen")) {
        set({"txtSharpenAmount"}, QStringLiteral("0"));
    } else if (page == QLatin1String("Fade")) {
        set({"txtFadeFrames"}, QStringLiteral("100"));
        set({"txtFadeColor"}, QStringLiteral("0"));
        set({"txtFadeFps"}, QStringLiteral("24.0"));
    } else if (page == QLatin1String("AudioDub")) {
        set({"txtAudioDubWavFile"}, QString());
    }
    return form;
}

QString BuildEffectText(const EffectForm &form)
{
    const QString &page = form.page;
    const auto box = [&](const char *name) { return form.boxes.value(QLatin1String(name)); };
    // choice indexes TurnLeft, TurnRight and Turn180 in that order, so 1 gives TurnRight
    // (videoclip).
    if (page == QLatin1String("Rotates"))
        return QStringList{"TurnLeft", "TurnRight", "Turn180"}.value(form.choice) + QStringLiteral(" (videoclip)");
    if (page == QLatin1String("SubTitle"))
        return QStringLiteral("Subtitle (videoclip, ") + AvsScript::quoted(box("txtSubTitleText")) + namedText(form, subtitleNamed) + u')';
    if (page == QLatin1String("Reverse"))
        return QStringLiteral("Reverse (videoclip)");
    if (page == QLatin1String("Flip"))
        return QStringList{"FlipHorizontal", "FlipVertical"}.value(form.choice) + QStringLiteral(" (videoclip)");
    if (page == QLatin1String("Borders"))
        return QStringLiteral("AddBorders (videoclip") + positional(form, {"txtBroderLeft", "txtBroderTop", "txtBroderRight", "txtBroderBottom"})
               + namedText(form, bordersNamed) + u')';
    if (page == QLatin1String("Crop"))
        return QStringLiteral("Crop (videoclip") + positional(form, {"txtCropLeft", "txtCropTop", "txtCropWidth", "txtCropHeight"}) + u')';
    if (page == QLatin1String("Letterbox"))
        return QStringLiteral("Letterbox (videoclip") + positional(form, {"txtLetterboxTop", "txtLetterboxBottom"})
               + namedText(form, letterboxNamed) + u')';
    if (page == QLatin1String("Blur"))
        return QStringLiteral("Blur (videoclip") + positional(form, {"txtBlurAmount"}) + u')';
    if (page == QLatin1String("Sharpen"))
        return QStringLiteral("Sharpen (videoclip") + positional(form, {"txtSharpenAmount"}) + u')';
    // choice 0 gives FadeIn and any other value gives FadeOut. color and fps are always written,
    // so defaults give FadeIn (videoclip, 100, color=0, fps=24.0).
    if (page == QLatin1String("Fade"))
        return (form.choice == 0 ? QStringLiteral("FadeIn (videoclip") : QStringLiteral("FadeOut (videoclip"))
               + QStringLiteral(", ") + box("txtFadeFrames") + QStringLiteral(", color=") + box("txtFadeColor")
               + QStringLiteral(", fps=") + box("txtFadeFps") + u')';
    // WavSource takes no clip, only the quoted wave path; audioDubEx plays no part in the text.
    if (page == QLatin1String("AudioDub"))
        return QStringLiteral("WavSource (") + AvsScript::quoted(box("txtAudioDubWavFile")) + u')';
    // A form whose page matches none of the above, including an empty page, yields empty text.
    return {};
}

EffectForm ReadEffectText(const QString &text, bool audioDubEx)
{
    // The function name picks the page, and the pieces are the call's arguments in order.
    const QString name = EffectFunctionName(text);
    const QStringList pieces = EffectArguments(text);
    const auto choiceOf = [&](const QStringList &names) { return int(names.indexOf(name)); };
    QString page;
    int choice = 0;
    // Each choiceOf test stores its index in choice even when it fails. For Reverse, the failed
    // Turn test leaves choice at -1, and FadeOut sets it to 1.
    if (name == QLatin1String("Subtitle")) page = QStringLiteral("SubTitle");
    else if ((choice = choiceOf({"TurnLeft", "TurnRight", "Turn180"})) >= 0) page = QStringLiteral("Rotates");
    else if (name == QLatin1String("Reverse")) page = QStringLiteral("Reverse");
    else if ((choice = choiceOf({"FlipHorizontal", "FlipVertical"})) >= 0) page = QStringLiteral("Flip");
    else if (name == QLatin1String("AddBorders")) page = QStringLiteral("Borders");
    else if (name == QLatin1String("Crop")) page = QStringLiteral("Crop");
    else if (name == QLatin1String("Letterbox")) page = QStringLiteral("Letterbox");
    else if (name == QLatin1String("Blur")) page = QStringLiteral("Blur");
    else if (name == QLatin1String("Sharpen")) page = QStringLiteral("Sharpen");
    else if ((choice = choiceOf({"FadeIn", "FadeOut"})) >= 0) page = QStringLiteral("Fade");
    else if (name == QLatin1String("WavSource")) page = QStringLiteral("AudioDub");
    // Starting from the defaults gives any box the arguments leave out its default value; an
    // unrecognised name gives an empty form.
    EffectForm form = DefaultEffectForm(page);
    // Clamping turns the -1 left by a failed choiceOf back into 0.
    form.choice = std::max(0, choice);
    if (page == QLatin1String("SubTitle")) {
        form.boxes[QStringLiteral("txtSubTitleText")] = Unquoted(pieces.value(1));
        readNamed(form, pieces, 2, subtitleNamed);
    } else if (page == QLatin1String("Borders")) {
        readPositional(form, pieces, {"txtBroderLeft", "txtBroderTop", "txtBroderRight", "txtBroderBottom"});
        // Named settings begin after the clip and the four widths, at piece 5. Letterbox's begin
        // at piece 3, and Subtitle's at piece 2, after the text.
        readNamed(form, pieces, 5, bordersNamed);
    } else if (page == QLatin1String("Crop")) {
        readPositional(form, pieces, {"txtCropLeft", "txtCropTop", "txtCropWidth", "txtCropHeight"});
    } else if (page == QLatin1String("Letterbox")) {
        readPositional(form, pieces, {"txtLetterboxTop", "txtLetterboxBottom"});
        readNamed(form, pieces, 3, letterboxNamed);
    } else if (page == QLatin1String("Blur")) {
        readPositional(form, pieces, {"txtBlurAmount"});
    } else if (page == QLatin1String("Sharpen")) {
        readPositional(form, pieces, {"txtSharpenAmount"});
    } else if (page == QLatin1String("Fade")) {
        form.boxes[QStringLiteral("txtFadeFrames")] = pieces.value(1);
        static const Named fadeNamed[] = {{"color", "txtFadeColor", false}, {"fps", "txtFadeFps", false}};
        // Fade's named settings are cleared first, so a call without color or fps reads back with
        // those boxes empty rather than 0 and 24.0.
        form.boxes[QStringLiteral("txtFadeColor")].clear();
        form.boxes[QStringLiteral("txtFadeFps")].clear();
        readNamed(form, pieces, 2, fadeNamed);
    } else if (page == QLatin1String("AudioDub")) {
        // WavSource has no clip argument, so the path is piece 0.
        form.boxes[QStringLiteral("txtAudioDubWavFile")] = Unquoted(pieces.value(0));
        form.audioDubEx = audioDubEx;
    }
    return form;
}

QString EffectFormProblem(const EffectForm &form)
{
    // Only the SubTitle page requires its text. The quoting check below reads these three boxes on
    // every page and fails on whatever AvsScript::canQuote rejects.
    const QString text = form.boxes.value(QStringLiteral("txtSubTitleText"));
    if (form.page == QLatin1String("SubTitle") && text.isEmpty())
        return QStringLiteral("SubTitle text must be specified.");
    for (const char *box : {"txtSubTitleText", "txtSubTitleFont", "txtAudioDubWavFile"})
        if (!AvsScript::canQuote(form.boxes.value(QLatin1String(box))))
            return QStringLiteral("The text cannot hold three quotes in a row, end in a quote or hold a line break.");
    return {};
}
