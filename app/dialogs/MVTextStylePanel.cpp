/*
 * Builds a panel that edits one font and one colour, converts between the millimetres of a font
 * request and the whole points on screen, and tells the owner of edits. Control events arrive in
 * Command: the style toggles and the font list report at once, while a size edit starts a timer
 * and is reported from EvTimer only if CheckFontSize accepts it. A colour is reported when it
 * differs from the one last given to SetColor. Embed has to come before the readers and setters,
 * since they work on controls that the layout creates.
 */
#include "app/dialogs/MVTextStylePanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/dialogs/MVStyleToggles.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "library/widgets/LFontList.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LPullDownList.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

// An inch is 72 points or 25.4 mm, so 10 points give about 3.528 mm and 12 give about 4.233 mm.
float MVTextPointsToMillimetres(double points)
{
    return static_cast<float>(points / 72.0 * 25.4);
}

// Rounds on the magnitude for both signs: 10.5 points give 11 and -10.5 give -11. A size that is
// not finite gives 0, and large ones stop at a million either way, because converting a double
// outside the range of int is undefined.
int MVTextMillimetresToPoints(float millimetres)
{
    const double points = static_cast<double>(millimetres) / 25.4 * 72.0;
    if (!std::isfinite(points))
        return 0;
    const double rounded = points >= 0 ? std::floor(points + 0.5) : std::ceil(points - 0.5);
    if (rounded > 1e6)
        return 1000000;
    if (rounded < -1e6)
        return -1000000;
    return static_cast<int>(rounded);
}

float MVTextSizeFromPoints(double points, const LFontAttributes& given)
{
    // Only a size already in the context unit can be returned unchanged; one in another unit is
    // worked out from the points even when the numbers match.
    if (points == MVTextMillimetresToPoints(given.size) && given.sizeUnit == LFontAttributes::kUnitContext)
        return given.size;
    return MVTextPointsToMillimetres(points);
}

int MVReadFontStyle(const LMacWindow& window, int boldId, int italicId, int underlineId)
{
    int style = 0;
    if (window.GetCheck(boldId))
        style |= LFontAttributes::kBold;
    if (window.GetCheck(italicId))
        style |= LFontAttributes::kItalic;
    if (window.GetCheck(underlineId))
        style |= LFontAttributes::kUnderline;
    return style;
}

void DlgGendlgTEXT_STYLE_EMBED(LDialog& dialog, int x, int y, bool isDialog)
{
    (void)isDialog;
    using P = MVTextStylePanel;
    LStaticFlags left;
    left.nAlign = 0;
    const int column = x + 18 + 128;
    dialog.AddStatic(P::kFontLabelId, "Font Name:", left, x + 18, y + 16, 128, 21);
    dialog.AddPullDownList(P::kFontId, column, y + 14, 310, 24);
    dialog.AddStatic(P::kStyleLabelId, "Font Style:", left, x + 18, y + 50, 128, 21);
    LButtonFlags toggle;
    toggle.flags = 1;
    dialog.AddButton(P::kBoldId, "B", toggle, column, y + 46, 32, 21, false);
    dialog.AddButton(P::kItalicId, "I", toggle, column + 38, y + 46, 32, 21, false);
    dialog.AddButton(P::kUnderlineId, "U", toggle, column + 76, y + 46, 32, 21, false);
    dialog.AddStatic(P::kSizeLabelId, "Font Size:", left, x + 18, y + 84, 128, 21);
    dialog.AddInputUpDown(P::kSizeId, LInputFlags{}, column, y + 80, 90);
    dialog.AddStatic(P::kColorLabelId, "Text Color:", left, x + 18, y + 120, 128, 21);
    dialog.AddPaintControl(P::kColorId, column, y + 112, 112, 34, LPaintControlFlags{});
}

MVTextStylePanel::MVTextStylePanel(bool clamp)
    : LEmbeddedWindow(false, false, false), m_clamp(clamp), m_swatch(LGuiColor{0, 0, 0})
{
}

MVTextStylePanel::~MVTextStylePanel()
{
    TimerDestroy();
}

void MVTextStylePanel::Embed(LWindow& owner)
{
    Init(owner, LDialogGenData(nullptr, kWidth, kHeight, &DlgGendlgTEXT_STYLE_EMBED, false));
}

void MVTextStylePanel::InitDialog()
{
    // Painted as the owner's background, not left to show black.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    LFontListControl list;
    list.Init(kFontId, this);
    HandlePDLSelChange(kFontId, kCmFont);
    UDInit(kSizeId, kMinSize, kMaxSize, 1);
    HandleUDChange(kSizeId, kCmSize);
    HandleCBEditTextFocusLost(kSizeId + 1, kCmSizeDone);
    m_swatch.Init(*this, kColorId);
    m_swatch.SetChangeListener(this);

    MVStyleTogglesDress(*this, kBoldId, m_styleFonts);
    char tip[128];
    std::snprintf(tip, sizeof tip, "Specify font size between %d and %d", kMinSize, kMaxSize);
    if (PView* view = GetControlHandle(kSizeId))
        view->SetToolTip(tip);
    m_ready = true;
}

// The size is read unclamped, so an owner that needs it in range has to call CheckFontSize first.
// With no family selected the request keeps the one it came with.
void MVTextStylePanel::UpdateFont(LFontAttributes& font) const
{
    if (PDLGetCurSel(kFontId) >= 0) {
        char family[kLPullDownTextBytes] = {};
        PDLGetText(kFontId, family);
        font.SetFamily(family);
    }
    font.style = MVReadFontStyle(*this, kBoldId, kItalicId, kUnderlineId);
    font.size = MVTextPointsToMillimetres(UDGetDoubleUnclamped(kSizeId));
    font.sizeUnit = LFontAttributes::kUnitContext;
}

void MVTextStylePanel::UpdateFontKeepingSize(LFontAttributes& font) const
{
    // Copied first because UpdateFont overwrites the size and the unit that MVTextSizeFromPoints
    // compares.
    const LFontAttributes given(font);
    UpdateFont(font);
    font.size = MVTextSizeFromPoints(UDGetDoubleUnclamped(kSizeId), given);
}

void MVTextStylePanel::UpdateFontControls(const LFontAttributes& font)
{
    // Command ignores toggle, font and size changes while this flag is set, so filling the
    // controls is not taken for an edit by the user.
    m_updating = true;
    TimerReset(kSizeTimer);
    PDLSetCurSel(kFontId, PDLFindString(kFontId, font.szFamily));
    UDSetInt(kSizeId, MVTextMillimetresToPoints(font.size));
    SetCheck(kBoldId, (font.style & LFontAttributes::kBold) != 0);
    SetCheck(kItalicId, (font.style & LFontAttributes::kItalic) != 0);
    SetCheck(kUnderlineId, (font.style & LFontAttributes::kUnderline) != 0);
    m_updating = false;
}

void MVTextStylePanel::SetColor(const LGuiColor& colour)
{
    TimerReset(kSizeTimer);
    // Moving the reference together with the swatch leaves EvColorPickerChanged no difference to
    // report for this colour.
    m_reference = colour;
    m_swatch.SetColor(colour);
    m_swatch.Update();
}

bool MVTextStylePanel::CheckFontSize()
{
    const double value = UDGetDoubleUnclamped(kSizeId);
    if (value >= kMinSize && value <= kMaxSize)
        return true;
    std::snprintf(m_lastTip, sizeof m_lastTip, "Please input value between %d and %d", kMinSize, kMaxSize);
    BubbleTipShow(GetBubbleTip(), kSizeId, m_lastTip, 0, nullptr);
    // The negated comparison also sends a value that is not a number to the minimum; 1 becomes 2
    // and 250 becomes 200. The result stays false after the correction, so EvTimer sends no report
    // for it.
    if (m_clamp)
        UDSetInt(kSizeId, !(value >= kMinSize) ? kMinSize : kMaxSize);
    return false;
}

// Gives 0 until InitDialog has finished and again after DestroyDialog, because m_ready brackets
// the life of the controls.
int MVTextStylePanel::GetSecondColumnX() const
{
    if (!m_ready)
        return 0;
    int x = 0, y = 0, w = 0, h = 0;
    GetControlPixels(kColorId, x, y, w, h);
    return x;
}

int MVTextStylePanel::GetSecondColumnWidth() const
{
    PView* view = GetControlHandle(kFontId);
    if (!view)
        return 0;
    // The frame is in points; the backing scale turns it into the pixels that owners lay out with.
    return static_cast<int>(view->GetFrame().size.width * GetBackingScaleFactor());
}

void MVTextStylePanel::PickColor(const LGuiColor& colour)
{
    m_swatch.SetColor(colour);
    m_swatch.Update();
    EvColorPickerChanged(m_swatch.GetView());
}

void MVTextStylePanel::Command(int id, int extra)
{
    switch (id) {
    case kBoldId:
    case kItalicId:
    case kUnderlineId:
    case kCmFont:
        if (!m_updating && m_notify)
            m_notify->EvFontChanged();
        break;
    case kCmSize:
        if (!m_updating)
            TimerSet(kSizeTimer, kSizeDelay);
        break;
    case kCmSizeDone:
        CheckFontSize();
        break;
    default:
        LEmbeddedWindow::Command(id, extra);
    }
}

void MVTextStylePanel::EvTimer(int id)
{
    if (id != kSizeTimer)
        return;
    // Stopped before the check, so one pause in typing leads to one check and not to a repeating
    // one.
    TimerReset(kSizeTimer);
    if (CheckFontSize() && m_notify)
        m_notify->EvFontChanged();
}

void MVTextStylePanel::EvColorPickerChanged(PView* view)
{
    if (!m_notify || view != m_swatch.GetView())
        return;
    if (MVSameColour(m_swatch.GetColor(), m_reference))
        return;
    m_notify->EvColorChanged();
}

void MVTextStylePanel::DestroyDialog()
{
    TimerDestroy();
    m_swatch.DestroyPaintControl();
    m_ready = false;
}
