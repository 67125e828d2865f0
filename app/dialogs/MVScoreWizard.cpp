/*
 * Runs the new-score wizard and builds the chosen score into the one the caller passes in. One
 * MVScoreWizardData lives on the stack of MVOpenNewScoreWizard, and the pages write their choices
 * straight into it while the user works. The signature page shows the template's time and key
 * until the user chooses others, with negative values in the data standing for "not chosen". Both
 * pages here guard against taking their own filling of controls for user input, one with a flag,
 * the other by the order of its setup. The score is touched after the wizard closes with success,
 * not before.
 */
#include "app/dialogs/MVScoreWizard.h"

#include <cstdio>
#include <cstring>

#include "app/model/MVScore.h"
#include "library/images/LImage.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LImageSelectionList.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PView.h"

namespace {

// Called from EvWindowReady of each wizard that opens; null means no call.
MVScoreWizardHook gMVScoreWizardHook = nullptr;

struct MVSigTimeRow {
    int resource;
    const char* tip;
    int kind, beats, unit;
};

// A row's position is also the offset of its radio button and picture from their first ids.
// InitFromTemplate relies on rows 0 to 4 being the plain fractions and on rows 5, 6 and 7 being
// kinds 0, 1 and 3, so a reordering must be made there too.
const MVSigTimeRow kMVSigTimeRows[8] = {
    {597, "4/4", 2, 4, 4},         {598, "3/4", 2, 3, 4},      {599, "2/4", 2, 2, 4},
    {600, "2/2", 2, 2, 2},         {601, "6/8", 2, 6, 8},      {602, "Common Time", 0, 4, 4},
    {603, "Cut Time", 1, 2, 2},    {604, "Free Time", 3, 4, 4},
};

// The index is the key number kept in nKey and nTemplateKey, and 605 plus the index is the
// picture's resource.
const char* const kMVSigKeyNames[15] = {
    "C Major/A Minor",  "G Major/E Minor",   "D Major/B Minor",   "A Major/F# Minor", "E Major/C# Minor",
    "B Major/G# Minor", "F# Major/D# Minor", "C# Major/A# Minor", "F Major/D Minor",  "Bb Major/G Minor",
    "Eb Major/C Minor", "Ab Major/F Minor",  "Db Major/Bb Minor", "Gb Major/Eb Minor", "Cb Major/Ab Minor",
};

// Made once, re-attached to each new signature page; they live as long as
// the process.
MVStaticImageControl* MVSigImageControl(int i)
{
    static MVStaticImageControl* controls[8] = {};
    // An index outside the eight pictures gives null, which the callers test before use.
    if (i < 0 || i >= 8)
        return nullptr;
    if (!controls[i])
        controls[i] = new MVStaticImageControl(kMVSigTimeRows[i].resource);
    return controls[i];
}

void MVSigSetTip(PView* view, const char* text)
{
    if (view)
        view->SetToolTip(text);
}

// The field's text read whole: no clamping, no truncation.
bool MVSigReadField(const LMacWindow& window, int id, int& value)
{
    // The text of an up-down control is read at its id plus 1; CmOk points its bubble tip at the
    // same id. On failure value stays as the caller set it.
    char text[64];
    if (!window.GetText(id + 1, text, sizeof text))
        return false;
    return MVParseWizardCount(text, value);
}

} // namespace

void MVSetScoreWizardHook(MVScoreWizardHook hook)
{
    gMVScoreWizardHook = hook;
}

// ---- Builders

void DlgGendlgSIG(LDialog& dialog, int x, int y, bool)
{
    dialog.AddStatic(kMVSigTextId,
                     "Set/Change time signature and key signature if you want. Note: Time signature or key signature "
                     "is not selected if there are multiple settings for them in the selected score template.",
                     LStaticFlags{}, x + 18, y + 14, 948, 55);
    dialog.AddGroup(kMVSigTimeGroupId, "Time", x + 18, y + 81, 948, 88);
    dialog.AddRadioButtonGroup();
    // The buttons have no text of their own, so the pictures and tool tips name them. They stand
    // 103 apart: the eighth starts at 30 + 721 = 751 and ends at 848, just before the custom
    // button at 854.
    for (int i = 0; i < 8; ++i)
        dialog.AddRadioButton(kMVSigFirstRadioId + i, "", x + 30 + 103 * i, y + 107, 97, 21);
    dialog.AddRadioButton(kMVSigCustomRadioId, "", x + 854, y + 107, 98, 21);
    dialog.AddInputUpDown(kMVSigBeatsId, LInputFlags{}, x + 30, y + 133, 458);
    dialog.AddInputUpDown(kMVSigUnitId, LInputFlags{}, x + 494, y + 133, 458);
    dialog.AddStatic(kMVSigKeyLabelId, "Key:", LStaticFlags{}, x + 18, y + 179, 948, 21);
    dialog.AddImageSelectionList(kMVSigKeyListId, x + 18, y + 205, 948, 204);
    dialog.AddButton(kMVSigResetId, "Reset", LButtonFlags{}, x + 18, y + 419, 948, 21, false);
}

void DlgGendlgScoreInfo(LDialog& dialog, int x, int y, bool)
{
    struct Row {
        int label;
        const char* text;
        int input;
        int y;
    } rows[] = {{41602, "Title:", kMVInfoTitleId, 16},
                {41604, "Lyricist:", kMVInfoLyricistId, 48},
                {41606, "Composer:", kMVInfoComposerId, 80},
                {41608, "Copyright:", kMVInfoCopyrightId, 112}};
    for (const Row& r : rows) {
        dialog.AddStatic(r.label, r.text, LStaticFlags{}, x + 18, y + r.y, 466, 21);
        dialog.AddInput(r.input, LInputFlags{}, x + 492, y + r.y - 2, 474);
    }
    dialog.AddGroup(kMVInfoMeasuresGroupId, "Measures", x + 18, y + 174, 948, 147);
    struct Count {
        int check;
        const char* text;
        int field;
        int y;
    } counts[] = {{kMVInfoCountCheckId, "The Number of Measures in Score:", kMVInfoCountId, 200},
                  {kMVInfoPerLineCheckId, "Maximum Measures per Line:", kMVInfoPerLineId, 239},
                  {kMVInfoPerPageCheckId, "Maximum Lines per Page:", kMVInfoPerPageId, 278}};
    for (const Count& c : counts) {
        dialog.AddCheckBox(c.check, c.text, x + 30, y + c.y, 458, 30);
        dialog.AddInputUpDown(c.field, LInputFlags{}, x + 494, y + c.y, 120);
    }
}

// ---- MVStaticImageControl

// The buffers free their pixels themselves.
MVStaticImageControl::~MVStaticImageControl() = default;

// The picture is loaded at the first paint, not at construction, and a failed load is tried again
// at the next paint. The scaled copy is kept between paints.
void MVStaticImageControl::Paint(LPaintContext& context)
{
    if (!m_image.IsValid() && !LImage::LoadResource(m_image, m_resource, LImage::kEncodingPNG))
        return;
    const int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0)
        return;
    // Scaling starts from the loaded picture each time the size changes, never from the earlier
    // scaled copy, so repeated resizing does not add up losses.
    if (!m_scaled.IsValid() || m_scaled.GetWidthPixels() != w || m_scaled.GetHeightPixels() != h)
        if (!LImage::Resize(m_image, m_scaled, w, h))
            return;
    LImage::AlphaDraw(context, m_scaled, 0, 0, 1.0f);
}

// ---- MVSignaturePage

MVSignaturePage::~MVSignaturePage()
{
    m_bubbleTip.Release();
}

void MVSignaturePage::InitDialog()
{
    // Setting the fields and hooking up the handlers can raise change commands. With this flag up
    // Command drops them, so that opening the page does not count as choosing a time or key.
    m_updating = true;
    UDInit(kMVSigBeatsId, 1, 99, 1);
    UDInit(kMVSigUnitId, 1, 99, 1);
    // 7/8 is a starting value that none of the eight fixed buttons offers. Reset puts the same
    // pair back.
    UDSetInt(kMVSigBeatsId, 7);
    UDSetInt(kMVSigUnitId, 8);
    MVSigSetTip(GetControlHandle(kMVSigBeatsId), "The number of beats in a measure");
    MVSigSetTip(GetControlHandle(kMVSigUnitId), "Note value to constitute one beat");
    const int side = RoundCharWidth(5.5f);
    ISLInit(kMVSigKeyListId);
    ISLImages images[16] = {};
    for (int k = 0; k < 15; ++k)
        images[k] = ISLImages{&images[k], 605 + k};
    // The list is passed without a count, so the null entry after the 15 pictures marks its end.
    images[15] = ISLImages{nullptr, 0};
    ISLSetImages(kMVSigKeyListId, images, side, side);
    // Keys are added in number order because Command stores the selected position directly as
    // nKey.
    for (int k = 0; k < 15; ++k)
        ISLAdd(kMVSigKeyListId, kMVSigKeyNames[k], k, unsigned(k), -1);
    ISLSetIconSpacing(kMVSigKeyListId, 2 * side, 2 * side);
    for (int i = 0; i < 8; ++i) {
        const int id = kMVSigFirstImageId + i;
        AddPaintControl(id);
        if (MVStaticImageControl* control = MVSigImageControl(i))
            control->Init(*this, id);
        MVSigSetTip(GetControlHandle(id), kMVSigTimeRows[i].tip);
        MVSigSetTip(GetControlHandle(kMVSigFirstRadioId + i), kMVSigTimeRows[i].tip);
    }
    MVSigSetTip(GetControlHandle(kMVSigCustomRadioId), "Custom time signature");
    HandleUDChange(kMVSigBeatsId, kMVSigBeatsCmd);
    HandleUDChange(kMVSigUnitId, kMVSigUnitCmd);
    HandleISLSelChange(kMVSigKeyListId, kMVSigKeyCmd);
    m_updating = false;
}

// The picture controls outlive the page, so each is detached here; the next page's InitDialog
// attaches them again.
void MVSignaturePage::DestroyDialog()
{
    m_bubbleTip.Hide();
    m_tipId = 0;
    for (int i = 0; i < 8; ++i)
        if (MVStaticImageControl* control = MVSigImageControl(i))
            control->DestroyPaintControl();
}

void MVSignaturePage::LayoutControls(int x, int y, int w, int h)
{
    LWizardPage::LayoutControls(x, y, w, h);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    GetControlPixels(kMVSigTimeGroupId, gx, gy, gw, gh);
    // The radio buttons live in a group view of their own: it spans the page.
    if (PView* radio = GetControlHandle(kMVSigFirstRadioId))
        if (PView* group = radio->GetSuperview())
            if (group != m_rootView && m_rootView)
                group->SetFrame(m_rootView->GetBounds());
    const int r129 = RoundCharHeight(1.29f);
    // The middle line of the buttons, centred in what the group leaves below its title. With a
    // group at 100 of height 88, and rounded heights of 20 and 13, it is 100 + 20 + (88 - 13 - 20)
    // / 2 = 147.
    const int line = gy + r129 + (gh - RoundCharHeight(0.82f) - r129) / 2;
    const int radio = RoundCharHeight(1.23f);
    const int side = RoundCharWidth(5.5f);
    const int offset = RoundCharWidth(2.63f);
    for (int i = 0; i <= 8; ++i) {
        const int id = i < 8 ? kMVSigFirstRadioId + i : kMVSigCustomRadioId;
        int rx = 0, ry = 0, rw = 0, rh = 0;
        GetControlPixels(id, rx, ry, rw, rh);
        MoveControlPixels(id, rx, line - radio / 2, radio, radio);
        if (i < 8) {
            MoveControlPixels(kMVSigFirstImageId + i, rx + offset, line - side / 2, side, side);
        } else {
            // The custom time reads like a fraction: the beats field ends at the middle line and
            // the unit field starts there.
            const int fw = RoundCharWidth(8);
            MoveControlPixels(kMVSigBeatsId, rx + offset, line - r129, fw, r129);
            MoveControlPixels(kMVSigUnitId, rx + offset, line, fw, r129);
        }
    }
    int bx = 0, by = 0, bw = 0, bh = 0;
    GetControlPixels(kMVSigResetId, bx, by, bw, bh);
    const int reset = MeasureButtonWidthPixels(kMVSigResetId);
    if (reset > 0)
        MoveControlPixels(kMVSigResetId, bx, by, reset, bh);
}

// Runs at each visit, so a template picked since the last one shows its time and key.
void MVSignaturePage::Activate()
{
    InitFromTemplate();
}

// Shows the template's values without storing them as choices. Time and key are handled apart: a
// chosen time keeps its button while an unchosen key still follows the template, and the other way
// round.
void MVSignaturePage::InitFromTemplate()
{
    m_updating = true;
    if (m_data->nTimeKind < 0) {
        // All nine are cleared first, since a template without a single time signature must leave
        // no button checked.
        for (int id = kMVSigFirstRadioId; id <= kMVSigCustomRadioId; ++id)
            SetRadioCheck(id, false);
        int checked = -1;
        const int kind = m_data->nTemplateTimeKind, beats = m_data->nTemplateTimeBeats,
                  unit = m_data->nTemplateTimeUnit;
        if (kind == 0)
            checked = kMVSigFirstRadioId + 5;
        else if (kind == 1)
            checked = kMVSigFirstRadioId + 6;
        else if (kind == 3)
            checked = kMVSigFirstRadioId + 7;
        else if (kind == 2) {
            // Only the plain fractions are compared. A template in 3/4 checks the second button;
            // one in 5/4 matches no row, so the custom button is checked and the fields show 5 and
            // 4.
            for (int i = 0; i < 5 && checked < 0; ++i)
                if (kMVSigTimeRows[i].beats == beats && kMVSigTimeRows[i].unit == unit)
                    checked = kMVSigFirstRadioId + i;
            if (checked < 0) {
                checked = kMVSigCustomRadioId;
                UDSetInt(kMVSigBeatsId, beats);
                UDSetInt(kMVSigUnitId, unit);
            }
        }
        if (checked >= 0)
            SetRadioCheck(checked, true);
    }
    // A template key outside 0 to 14, including -1 for none, clears the selection.
    if (m_data->nKey < 0)
        ISLSetCurSel(kMVSigKeyListId, m_data->nTemplateKey >= 0 && m_data->nTemplateKey < 15 ? m_data->nTemplateKey : -1);
    m_updating = false;
    EnableControls();
}

void MVSignaturePage::Command(int id, int extra)
{
    // While the page fills its own controls, changes are ignored, but OK, Cancel, Help and
    // window-ready still reach the base class.
    if (m_updating && id != kCmOk && id != kCmCancel && id != kCmHelp && id != kCmWindowReady)
        return;
    if (id >= kMVSigFirstRadioId && id < kMVSigFirstRadioId + 8) {
        const MVSigTimeRow& row = kMVSigTimeRows[id - kMVSigFirstRadioId];
        m_data->nTimeKind = row.kind;
        m_data->nTimeBeats = row.beats;
        m_data->nTimeUnit = row.unit;
    } else if (id == kMVSigCustomRadioId || id == kMVSigBeatsCmd || id == kMVSigUnitCmd) {
        // Choosing the custom button or changing either field stores both numbers, so the pair in
        // the data always belongs together.
        m_data->nTimeKind = 2;
        m_data->nTimeBeats = UDGetInt(kMVSigBeatsId);
        m_data->nTimeUnit = UDGetInt(kMVSigUnitId);
    } else if (id == kMVSigKeyCmd) {
        // Losing the selection keeps the key chosen before.
        const int selected = ISLGetFirstSel(kMVSigKeyListId);
        if (selected >= 0)
            m_data->nKey = selected;
    } else if (id == kMVSigResetId) {
        // The flag keeps these two settings from coming back as a custom time choice. The choices
        // must be -1 before InitFromTemplate runs, because it skips whatever is already chosen.
        m_updating = true;
        UDSetInt(kMVSigBeatsId, 7);
        UDSetInt(kMVSigUnitId, 8);
        m_updating = false;
        m_data->nTimeKind = -1;
        m_data->nTimeBeats = 4;
        m_data->nTimeUnit = 4;
        m_data->nKey = -1;
        InitFromTemplate();
    } else {
        LWizardPage::Command(id, extra);
        return;
    }
    EnableControls();
}

void MVSignaturePage::EnableControls()
{
    const bool custom = GetRadioCheck(kMVSigCustomRadioId);
    UDEnable(kMVSigBeatsId, custom);
    UDEnable(kMVSigUnitId, custom);
    EnableControl(kMVSigResetId, m_data->nTimeKind >= 0 || m_data->nKey >= 0);
}

// Checks the custom fields from their text, not through UDGetInt: "7x" fails to parse, while "0"
// and "100" parse but miss the range. A custom time that came from the template is stored as a
// choice here as well.
bool MVSignaturePage::CmOk()
{
    if (!GetRadioCheck(kMVSigCustomRadioId))
        return true;
    int beats = 0, unit = 0;
    // Both fields are checked before deciding, so the tip can go to the first bad one, beats
    // before unit.
    const bool beatsOk = MVSigReadField(*this, kMVSigBeatsId, beats) && beats >= 1 && beats <= 99;
    const bool unitOk = MVSigReadField(*this, kMVSigUnitId, unit) && unit >= 1 && unit <= 99;
    if (beatsOk && unitOk) {
        m_data->nTimeKind = 2;
        m_data->nTimeBeats = beats;
        m_data->nTimeUnit = unit;
        m_bubbleTip.Hide();
        m_tipId = 0;
        return true;
    }
    std::snprintf(m_tipText, sizeof m_tipText, "Please enter values from %d to %d.", 1, 99);
    m_tipId = beatsOk ? kMVSigUnitId + 1 : kMVSigBeatsId + 1;
    BubbleTipShow(m_bubbleTip, m_tipId, m_tipText, 0, nullptr);
    return false;
}

// Null while no tip is up; m_tipId of 0 is the mark for that.
const char* MVSignaturePage::GetTipText() const
{
    return m_tipId ? m_tipText : nullptr;
}

int MVSignaturePage::GetTipControlId() const
{
    return m_tipId;
}

void MVSignaturePage::CmHelp()
{
    LOpenHelpPage(m_rootView, "sigdlg");
}

// ---- MVScoreInfoPage

void MVScoreInfoPage::InitDialog()
{
    const int inputs[4] = {kMVInfoTitleId, kMVInfoLyricistId, kMVInfoComposerId, kMVInfoCopyrightId};
    const char* texts[4] = {m_data->szTitle, m_data->szLyricist, m_data->szComposer, m_data->szCopyright};
    for (int i = 0; i < 4; ++i) {
        SetTextLimit(inputs[i], 259);
        SetText(inputs[i], texts[i]);
        // The handler is attached after the field has its text. Command reads all four fields at
        // once, so an earlier change report could replace stored texts with those of fields not
        // yet filled.
        HandleCBTextChange(inputs[i], kMVInfoFirstTextCmd + i);
    }
    const int fields[3] = {kMVInfoCountId, kMVInfoPerLineId, kMVInfoPerPageId};
    // These are suggestions on display. The data keeps its counts of 0 until the matching box is
    // checked.
    const int values[3] = {32, 3, 8};
    for (int i = 0; i < 3; ++i) {
        UDInit(fields[i], 1, 99, 1);
        UDSetInt(fields[i], values[i]);
        HandleUDChange(fields[i], kMVInfoFirstCountCmd + i);
    }
}

void MVScoreInfoPage::DestroyDialog()
{
    const int inputs[4] = {kMVInfoTitleId, kMVInfoLyricistId, kMVInfoComposerId, kMVInfoCopyrightId};
    for (int id : inputs)
        HandleCBTextChange(id, -1);
}

// Reads all four texts whichever one changed. Without a valid window, or when a field cannot be
// read, the stored text stays.
void MVScoreInfoPage::ReadTexts()
{
    if (!IsWindowValid())
        return;
    char text[260];
    if (GetText(kMVInfoTitleId, text, sizeof text))
        m_data->SetTitle(text);
    if (GetText(kMVInfoLyricistId, text, sizeof text))
        m_data->SetLyricist(text);
    if (GetText(kMVInfoComposerId, text, sizeof text))
        m_data->SetComposer(text);
    if (GetText(kMVInfoCopyrightId, text, sizeof text))
        m_data->SetCopyright(text);
}

void MVScoreInfoPage::Deactivate()
{
    ReadTexts();
}

void MVScoreInfoPage::Command(int id, int extra)
{
    // The three arrays run in parallel: one index names a check box, its field and the count it
    // sets.
    const int checks[3] = {kMVInfoCountCheckId, kMVInfoPerLineCheckId, kMVInfoPerPageCheckId};
    const int fields[3] = {kMVInfoCountId, kMVInfoPerLineId, kMVInfoPerPageId};
    int* targets[3] = {&m_data->nMeasureCount, &m_data->nMeasuresPerLine, &m_data->nLinesPerPage};
    if (id >= kMVInfoFirstTextCmd && id < kMVInfoFirstTextCmd + 4) {
        ReadTexts();
    } else if (id >= kMVInfoFirstCountCmd && id < kMVInfoFirstCountCmd + 3) {
        const int i = id - kMVInfoFirstCountCmd;
        // A change in a field counts only while its box is checked.
        if (GetCheck(checks[i]))
            *targets[i] = UDGetInt(fields[i]);
    } else {
        // Checking a box stores the number in its field, and clearing it stores 0, which leaves
        // the score as it is. With 32 shown, checking gives 32, clearing gives 0, and checking
        // again gives 32. Ids that match no box go to the base class.
        int i = 0;
        while (i < 3 && checks[i] != id)
            ++i;
        if (i == 3) {
            LWizardPage::Command(id, extra);
            return;
        }
        *targets[i] = GetCheck(checks[i]) ? UDGetInt(fields[i]) : 0;
    }
    EnableControls();
}

void MVScoreInfoPage::EnableControls()
{
    UDEnable(kMVInfoCountId, GetCheck(kMVInfoCountCheckId));
    UDEnable(kMVInfoPerLineId, GetCheck(kMVInfoPerLineCheckId));
    UDEnable(kMVInfoPerPageId, GetCheck(kMVInfoPerPageCheckId));
}

// Takes the texts once more and accepts; the counts are already stored by Command.
bool MVScoreInfoPage::CmOk()
{
    ReadTexts();
    return true;
}

void MVScoreInfoPage::CmHelp()
{
    LOpenHelpPage(m_rootView, "scoreinfodlg");
}

// ---- The wizard

namespace {

class MVScoreWizard : public LWizard {
public:
    explicit MVScoreWizard(MVScoreWizardData& data) : m_data(data) {}
    void EvWindowReady() override
    {
        // The base class finishes its own work first, so the hook meets a wizard that is ready.
        LWizard::EvWindowReady();
        if (gMVScoreWizardHook)
            gMVScoreWizardHook(*this, m_data);
    }

private:
    MVScoreWizardData& m_data;
};

} // namespace

int MVOpenNewScoreWizard(PView* parentView, MVScore* score)
{
    if (!score)
        return 0;
    // The data is declared before the wizard and pages that use it, so it is destroyed after them.
    MVScoreWizardData data;
    MVScoreWizard wizard(data);
    MVTemplateDialog templates(data);
    MVSignaturePage signature(data);
    MVScoreInfoPage information(data);
    const LDialogGenData templateGen("Select Template", 960, 466, &DlgGendlgSELECTTEMPLATE, false);
    // The sizes fit the builders' coordinates: 18 + 948 + 18 gives the width of 984. A control
    // moved or added there may need a new size here.
    const LDialogGenData signatureGen("Signature", 984, 451, &DlgGendlgSIG, false);
    const LDialogGenData informationGen("Score Information", 984, 331, &DlgGendlgScoreInfo, false);
    wizard.AddPage(templates, templateGen, "Choose Template", "Select a template for a new score", true);
    wizard.AddPage(signature, signatureGen, "Choose Signature", "Set time signature and key", true);
    wizard.AddPage(information, informationGen, "Score Information", "Specify score information", true);
    // A wizard that does not end with success returns 0, as a null score does, and leaves the
    // score untouched. A 0 from the build below looks the same to the caller.
    if (!wizard.Open(parentView, "New Score Wizard"))
        return 0;
    return MVBuildWizardScore(*score, data);
}
