/*
 * Runs a window's bottom strip: text parts and two zoom buttons drawn by a painter, plus native
 * progress, pull-down, slider and volume controls placed over it. StatusBarInit must come first,
 * since layout and the adding of controls need the window or painter view it sets. Part widths are
 * the shared state: layout, painting and hit testing all sum them from the left. Zoom input from
 * slider, list or buttons updates the stored position and list entry, then sends the window one
 * command without a value. Drawn items use the bar's own pixels, native controls the window's.
 */
#include "mac/controls/LStatusBar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/core/LCompare.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPullDownList.h"
#include "mac/controls/LValueControls.h"
#include "platform/windows/PView.h"

namespace {

// Rounds halves up for the non-negative sizes used here: at scale 1.5 a unit of 8 points gives 12
// and the margin 1.25 * 12 gives 15. The cast truncates toward zero, so negative input would not
// round the same way.
int Rnd(double x)
{
    return int(x + 0.5);
}

// These texts double as identifiers: EvPullDownListMenuItemSelected compares the chosen entry with
// them to tell a fit command from a percentage.
const char kLStatusBarFitToView[] = "Fit to View";
const char kLStatusBarFitToPage[] = "Fit to Page";

} // namespace

// What the zoom slider and pull-down report, kept on the root view.
class LStatusBarTarget : public PObject, public LTrackBarStatusTarget, public LPullDownListStatusTarget {
public:
    explicit LStatusBarTarget(LStatusBar& bar) : m_bar(bar) {}
    void OnTrackBarValueChanged(LCocoaTrackBarImpl* trackBar) override { m_bar.OnTrackBarValueChanged(trackBar); }
    void EvPullDownListMenuItemSelected(PView* list) override { m_bar.EvPullDownListMenuItemSelected(list); }

private:
    // A plain reference, so the bar has to outlive the reports. StatusBarDestroy takes this object
    // off the root view and drops the bar's own reference.
    LStatusBar& m_bar;
};

// ---- Zoom buttons

namespace {

// The picture for the scale: "<n>@2x" from a scale of 1.5 on, else (or
// when that is missing) "<n>".
void LStatusBarLoadImage(LGuiJPG& image, int number, double scale)
{
    char name[24];
    if (scale >= 1.5) {
        std::snprintf(name, sizeof name, "%d@2x", number);
        if (image.LoadFromResource(name))
            return;
    }
    std::snprintf(name, sizeof name, "%d", number);
    image.LoadFromResource(name);
}

} // namespace

// The normal picture must load first: it sets the size and is the source of the disabled look.
// LayoutZoomPart later replaces width and height with sizes derived from the scale, and the
// pictures are then drawn to fit those.
LStatusBarZoomButton::LStatusBarZoomButton(int normal, int hover, int pressed, double scale)
{
    LStatusBarLoadImage(normalImage, normal, scale);
    LStatusBarLoadImage(hoverImage, hover ? hover : normal, scale);
    LStatusBarLoadImage(pressedImage, pressed ? pressed : normal, scale);
    normalImage.GetSize(width, height);
    LBitmapVariationHelper(width, height, normalImage.GetImage()).CreateVariationDisabled(disabledImage);
}

// The order of the tests is the precedence: disabled beats pressed, and pressed beats hovered. A
// button that is both hovered and pressed therefore shows the pressed look.
const LGuiImage& LStatusBarZoomButton::CurrentImage() const
{
    if (!enabled)
        return disabledImage;
    if (pressed)
        return pressedImage;
    if (hovered)
        return hoverImage;
    return normalImage;
}

// ---- The bar

LStatusBar::LStatusBar() : m_painter(*this) {}

// An earlier explicit StatusBarDestroy does no harm here, because it leaves the button, target,
// view and window pointers null.
LStatusBar::~LStatusBar()
{
    StatusBarDestroy();
}

// The strip is 30 points high, so a scale of 2 gives 60 pixels.
int LStatusBar::HeightPixels(double scale)
{
    return LPaintTruncate(LPaintControlSaneScale(scale) * 30);
}

LMacWindow* LStatusBar::StatusBarWindow() const
{
    return m_window;
}

// Does nothing when the view has no window object or the bar already exists. Id, window and
// painter have to be set before the closing StatusBarLayout, which returns early while
// HasStatusBar is false.
void LStatusBar::StatusBarInit(PView* view, int id)
{
    LMacWindow* window = LCocoaWindow::GetThisProperty(view);
    if (!window || HasStatusBar())
        return;
    m_id = id;
    m_window = window;
    // The painter is attached by id, so the control has to exist in the window before
    // m_painter.Init.
    window->AddPaintControl(id, LPaintControlFlags{});
    m_painter.Init(*window, id);
    m_painter.SetOpaque(true);
    int w = 0, h = 0;
    window->GetClientSizeMinusToolbarMinusStatusBar(w, h);
    // Until StatusBarSetParts is called, the single first part spans the whole width.
    m_parts[0].width = w;
    m_partCount = 1;
    // The target is made once and the bar keeps its creation reference, which StatusBarDestroy
    // releases.
    if (!m_target)
        m_target = new LStatusBarTarget(*this);
    view->SetAssociatedObject(kAssociatedStatusBarKey, m_target);
    m_view = view;
    // StatusBarLayout takes the bar's height off again, so the bar starts exactly at h: with h =
    // 570 at scale 1 it receives 600 and puts the bar at 570, 30 high. The reduced height it hands
    // back is not needed here.
    int height = h + HeightPixels(window->GetBackingScaleFactor());
    StatusBarLayout(view, w, height);
}

// Can run more than once, as the pointers are cleared on the way. Part texts, widths and part
// numbers stay as they were.
void LStatusBar::StatusBarDestroy()
{
    for (Part& part : m_parts) {
        delete part.zoomOut;
        delete part.zoomIn;
        part.zoomOut = part.zoomIn = nullptr;
    }
    // The root view goes before the window object when the window closes.
    PView* root = m_window ? m_window->GetRootView() : nullptr;
    // m_view is only compared, never followed, so it may point to a view that is already gone.
    // Checking the stored object as well keeps a target that someone else put under the same key.
    if (root && root == m_view && m_target && root->GetAssociatedObject(kAssociatedStatusBarKey) == m_target)
        root->RemoveAssociatedValue(kAssociatedStatusBarKey);
    if (m_target) {
        m_target->Release();
        m_target = nullptr;
    }
    m_painter.DestroyPaintControl();
    m_view = nullptr;
    m_window = nullptr;
}

// Only ever raises the count. Raising it from 1 to 4 for part 3 also brings in parts 1 and 2, with
// the default width of 2000 unless one was set.
void LStatusBar::RaisePartCount(int part)
{
    if (part >= 0 && part < kPartCount && m_partCount < part + 1)
        m_partCount = part + 1;
}

// Turns right edges into widths. With a content width of 800, the edges 100, 300, -1 become the
// widths 100, 200, 500. Parts beyond the count keep their text and width but are no longer painted
// or hit.
void LStatusBar::StatusBarSetParts(int count, const int* rightEdges)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || !HasStatusBar() || !rightEdges || count < 0)
        return;
    if (count > kPartCount)
        count = kPartCount;
    PView* content = window->GetRootView();
    // The frame is in points and the edges are in pixels, hence the scale.
    const int contentWidth = content ? LPaintTruncate(content->GetFrame().size.width * window->GetBackingScaleFactor()) : 0;
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        int width = rightEdges[i] == -1 ? contentWidth - sum : rightEdges[i] - sum;
        // An edge left of the previous one gives an empty part and leaves the sum alone: after
        // 200, an edge of 150 yields width 0 and the next part still starts at 200.
        if (width < 0)
            width = 0;
        m_parts[i].width = width;
        sum += width;
    }
    m_partCount = count;
    _StatusBarRelayoutControls();
    m_painter.Update();
}

// Needs no window, so a text can be stored before StatusBarInit and shows once the bar is painted.
void LStatusBar::StatusBarSetText(const char* text, int part)
{
    if (!text || part < 0 || part >= kPartCount)
        return;
    LMacCopyLimited(m_parts[part].text, sizeof m_parts[part].text, text);
    RaisePartCount(part);
    m_painter.Update();
}

// The result points into the part's own buffer, so the next StatusBarSetText for that part changes
// what the caller sees. An unknown part gives an empty string, not null.
const char* LStatusBar::StatusBarGetText(int part) const
{
    return part >= 0 && part < kPartCount ? m_parts[part].text : "";
}

// height goes in as the whole client height and comes out as what is left above the bar: 600
// becomes 570 at scale 1. Without a bar it stays untouched.
void LStatusBar::StatusBarLayout(PView* view, int width, int& height)
{
    LMacWindow* window = LCocoaWindow::GetThisProperty(view);
    if (!window || !HasStatusBar())
        return;
    const int barHeight = HeightPixels(window->GetBackingScaleFactor());
    // In a client area lower than the bar, the bar takes everything: a height of 20 puts it at 0,
    // 20 high, and leaves 0 for the content.
    const int top = height > barHeight ? height - barHeight : 0;
    window->MoveControlPixels(m_id, 0, top, width, height - top);
    height = top;
    // Has to follow the move, because the part layouts read the bar's new rectangle back from the
    // window.
    _StatusBarRelayoutControls();
}

int LStatusBar::PartX(int part) const
{
    int x = 0;
    for (int i = 0; i < part && i < kPartCount; ++i)
        x += m_parts[i].width;
    return x;
}

// Returns the first part whose right edge lies beyond x. With widths 100 and 200, x = 99 is part
// 0, 100 is part 1 and 300 is -1. Empty parts are never returned for an x inside the bar.
int LStatusBar::PartAt(int x) const
{
    int right = 0;
    for (int i = 0; i < m_partCount; ++i) {
        right += m_parts[i].width;
        if (right > x)
            return i;
    }
    return -1;
}

void LStatusBar::_StatusBarRelayoutControls()
{
    if (!StatusBarWindow() || !HasStatusBar())
        return;
    // The first part always holds plain text.
    if (m_progressPart > 0)
        LayoutProgressPart();
    if (m_zoomPart > 0)
        LayoutZoomPart();
    if (m_volumePart > 0)
        LayoutVolumePart();
}

// At scale 1 the margin is 10 and the bar 6 high: in a part 200 wide it gets 200 - 20 - 7 = 173
// pixels, centred vertically. Only y needs the bar's offset, since StatusBarLayout puts the bar at
// x = 0.
void LStatusBar::LayoutProgressPart()
{
    LMacWindow* window = StatusBarWindow();
    const double s = window->GetBackingScaleFactor();
    const int cw = Rnd(8 * s);
    const int m = Rnd(1.25 * cw);
    int bx = 0, by = 0, bw = 0, bh = 0;
    window->GetControlPixels(m_id, bx, by, bw, bh);
    const int x0 = PartX(m_progressPart);
    const int pw = m_parts[m_progressPart].width;
    const int h = LPaintTruncate(6 * s);
    window->MoveControlPixels(kLStatusBarProgressId, x0 + m, by + (bh - h) / 2, pw - 2 * m - 7, h);
}

// Places, from left to right, the pull-down, the zoom-out button, the slider and the zoom-in
// button. At scale 1, for a part 400 wide starting at 200 with p = 120: list at 210, zoom-out at
// 340, slider from 368 to 565, zoom-in at 575.
void LStatusBar::LayoutZoomPart()
{
    LMacWindow* window = StatusBarWindow();
    const double s = window->GetBackingScaleFactor();
    const double cw = 8 * s, ch = 17 * s;
    const int m = Rnd(1.25 * cw);
    int bx = 0, by = 0, bw = 0, bh = 0;
    window->GetControlPixels(m_id, bx, by, bw, bh);
    const int x0 = PartX(m_zoomPart);
    const int pw = m_parts[m_zoomPart].width;
    const int x = (x0 > 0 ? x0 : 0) + m;
    // The list is as wide as a sample label with the automatic mark plus four units of 8 points,
    // but at most 15 units, which is 120 pixels at scale 1.
    int p = int(std::ceil(double(window->MeasureStaticTextWidthPixels("100% ()Auto")))) + Rnd(4 * cw);
    if (p > Rnd(15 * cw))
        p = Rnd(15 * cw);
    const int controlHeight = Rnd(1.23 * ch);
    window->MoveControlPixels(kLStatusBarZoomPullDownId, x, by + Rnd(0.235 * ch), p, controlHeight);
    const int buttonW = Rnd(2.25 * cw), buttonH = Rnd(1.06 * ch), buttonY = Rnd(0.36 * ch);
    Part& part = m_parts[m_zoomPart];
    // The buttons are painted, not native, so their y is relative to the bar and leaves out by,
    // unlike the two controls. They are missing if only StatusBarAddZoomControl was used.
    if (part.zoomOut) {
        part.zoomOut->x = x + p + m;
        part.zoomOut->y = buttonY;
        part.zoomOut->width = buttonW;
        part.zoomOut->height = buttonH;
    }
    if (part.zoomIn) {
        part.zoomIn->x = x0 + pw - 7 - buttonW;
        part.zoomIn->y = buttonY;
        part.zoomIn->width = buttonW;
        part.zoomIn->height = buttonH;
    }
    const int sliderX = x + p + m + buttonW + m;
    // Takes off the list, two buttons, four margins and the 7 pixels at the right end. In a narrow
    // part this goes below zero, so the move uses 0 instead.
    const int sliderW = pw - p - 4 * m - 2 * buttonW - 7;
    window->MoveControlPixels(kLStatusBarZoomSliderId, sliderX, by + Rnd(0.36 * ch), sliderW > 0 ? sliderW : 0,
                              controlHeight);
}

// Shows the slider only if its minimum width fits, and decides this anew at every relayout, so
// widening the window brings a hidden slider back.
void LStatusBar::LayoutVolumePart()
{
    LMacWindow* window = StatusBarWindow();
    const double s = window->GetBackingScaleFactor();
    const int m = Rnd(1.25 * 8 * s);
    int bx = 0, by = 0, bw = 0, bh = 0;
    window->GetControlPixels(m_id, bx, by, bw, bh);
    const int x0 = PartX(m_volumePart);
    int pw = m_parts[m_volumePart].width;
    // A part without width of its own takes the rest of the bar.
    if (pw < 1)
        pw = bw - x0;
    auto* slider = dynamic_cast<LCocoaVolumeSliderImpl*>(window->GetControlHandle(m_volumeId));
    if (!slider)
        return;
    // In points, to match MinimumWidthPoints. At scale 2 a part of 300 pixels leaves (300 - 14 -
    // 40) / 2 = 123 points, turned back into 246 pixels for the move.
    const double available = (pw - LPaintTruncate(7 * s) - 2 * m) / s;
    if (slider->MinimumWidthPoints() > available) {
        window->ShowControl(m_volumeId, false);
        return;
    }
    window->ShowControl(m_volumeId, true);
    const int h = Rnd(1.29 * 17 * s);
    window->MoveControlPixels(m_volumeId, x0 + 10, by + (bh - h) / 2, int(available * s), h);
}

// ---- Progress

void LStatusBar::StatusBarAddProgress(int part)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || part < 0 || part >= kPartCount)
        return;
    m_progressPart = part;
    RaisePartCount(part);
    // An existing control is reused, so a second call just moves the progress bar to another part.
    if (!window->GetControlHandle(kLStatusBarProgressId))
        window->AddProgressBar(kLStatusBarProgressId);
    _StatusBarRelayoutControls();
}

void LStatusBar::StatusBarSetProgressTipText(const char* text)
{
    if (LMacWindow* window = StatusBarWindow())
        if (PView* bar = window->GetControlHandle(kLStatusBarProgressId))
            bar->SetToolTip(text);
}

void LStatusBar::StatusBarShowProgressBar(bool show)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || !window->GetControlHandle(kLStatusBarProgressId))
        return;
    // Hiding uncovers a piece of the painted bar, which is why only that case asks for a repaint.
    window->ShowControl(kLStatusBarProgressId, show);
    if (!show)
        m_painter.Update();
}

void LStatusBar::StatusBarSetProgress(double fraction)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || !window->GetControlHandle(kLStatusBarProgressId))
        return;
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // negative values.
    if (!(fraction >= 0))
        fraction = 0;
    window->PBSetProgress(kLStatusBarProgressId, fraction > 1 ? 1 : fraction);
    // Visibility is set on every call, so a value below 1 also brings back a bar that was hidden
    // by hand.
    StatusBarShowProgressBar(fraction < 1);
}

// ---- Zoom

void LStatusBar::StatusBarAddZoomControl(LWindow& window, int part, int zoomCommand, int minimum, int maximum)
{
    // Keeps the range for StatusBarSetZoomPosition to clamp to. The slider gets its place at the
    // next relayout, which StatusBarAddZoomControlAndPDL does itself at its end.
    if (!HasStatusBar() || part < 0 || part >= kPartCount)
        return;
    m_zoomPart = part;
    m_zoomMin = minimum;
    m_zoomMax = maximum;
    RaisePartCount(part);
    if (!window.GetControlHandle(kLStatusBarZoomSliderId))
        window.AddHTrackBar(kLStatusBarZoomSliderId);
    window.TBSetRange(kLStatusBarZoomSliderId, minimum, maximum);
    m_zoomCommand = zoomCommand;
}

void LStatusBar::StatusBarAddZoomControlAndPDL(LWindow& window, int part, int zoomCommand,
                                               const LSizedArray<int>* percents, int fitCommand, LKey fitKey)
{
    if (!HasStatusBar() || part < 0 || part >= kPartCount)
        return;
    static const int kDefaults[] = {100, 75, 50, 25, 5};
    int values[64];
    int count = 0;
    // An array without storage counts as no array and selects the defaults. At most 64 values are
    // taken, and the rest are ignored.
    if (percents && percents->Get()) {
        for (uint64_t i = 0; i < percents->GetSize() && count < 64; ++i)
            values[count++] = (*percents)[i];
    } else {
        for (int v : kDefaults)
            values[count++] = v;
    }
    // Descending, as the list shows them.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && LArrayDescendingCompare<int>(values[j - 1], values[j]) > 0; --j) {
            // Insertion sort by swapping neighbours: 50, 100, 75 becomes 100, 50, 75 and then 100,
            // 75, 50.
            const int t = values[j];
            values[j] = values[j - 1];
            values[j - 1] = t;
        }
    // The sorted ends are the slider's range, 5 to 100 for the defaults. With no values both are
    // -1, which makes StatusBarSetZoomPosition do nothing.
    const int minimum = count > 0 ? values[count - 1] : -1;
    const int maximum = count > 0 ? values[0] : -1;
    StatusBarAddZoomControl(window, part, zoomCommand, minimum, maximum);
    if (!window.GetControlHandle(kLStatusBarZoomPullDownId))
        window.AddPullDownList(kLStatusBarZoomPullDownId);
    Part& p = m_parts[part];
    // The part owns its buttons, so those of an earlier call go before new ones are stored.
    delete p.zoomOut;
    delete p.zoomIn;
    const double scale = window.GetBackingScaleFactor();
    p.zoomOut = new LStatusBarZoomButton(312, 313, 314, scale);
    p.zoomIn = new LStatusBarZoomButton(309, 310, 311, scale);
    LMacCopyLimited(p.zoomOut->tooltip, sizeof p.zoomOut->tooltip, "Zoom out");
    LMacCopyLimited(p.zoomIn->tooltip, sizeof p.zoomIn->tooltip, "Zoom in");
    for (int i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", values[i]);
        // The percentage travels as item data, so the selection handler need not parse the text.
        // The fit entry below stores its command in the same place.
        window.PDLAddString(kLStatusBarZoomPullDownId, text, (unsigned long)values[i]);
    }
    window.PDLSetCurSel(kLStatusBarZoomPullDownId, "100%");
    if (fitCommand != -1) {
        window.PDLAddSeparator(kLStatusBarZoomPullDownId);
        const int entry = window.PDLAddString(kLStatusBarZoomPullDownId, kLStatusBarFitToView, (unsigned long)fitCommand);
        if (fitKey.GetValue())
            window.PDLSetItemKey(kLStatusBarZoomPullDownId, entry, fitKey);
    }
    for (int id : {kLStatusBarZoomSliderId, kLStatusBarZoomPullDownId})
        if (PView* control = window.GetControlHandle(id))
            control->SetToolTip("Set zooming scale");
    // -1 means that the list has no entry for the current zoom yet, so the next
    // StatusBarSetZoomPDL starts with a separator.
    m_currentEntry = -1;
    _StatusBarRelayoutControls();
    m_painter.Update();
}

// Shows the current zoom as one extra entry at the end of the list and selects it. The text is
// kept even without a window or list, for GetZoomText.
void LStatusBar::StatusBarSetZoomPDL(int percent, bool automatic)
{
    LMacWindow* window = StatusBarWindow();
    if (automatic)
        std::snprintf(m_zoomText, sizeof m_zoomText, "%d%% (Auto)", percent);
    else
        std::snprintf(m_zoomText, sizeof m_zoomText, "%d%%", percent);
    if (!window || !window->GetControlHandle(kLStatusBarZoomPullDownId))
        return;
    // The separator is added once. Later calls replace the previous entry, so the list does not
    // grow with each zoom step. This relies on m_currentEntry staying valid: adding or removing
    // items before it elsewhere would make the delete hit another entry.
    if (m_currentEntry < 0)
        window->PDLAddSeparator(kLStatusBarZoomPullDownId);
    else
        window->PDLDeleteItem(kLStatusBarZoomPullDownId, m_currentEntry);
    m_currentEntry = window->PDLAddString(kLStatusBarZoomPullDownId, m_zoomText, (unsigned long)percent);
    window->PDLSetCurSel(kLStatusBarZoomPullDownId, m_currentEntry);
}

// Moves slider and list together but sends no command; callers do that when the user made the
// change. In a range of 5 to 100, 130 becomes 100 and 0 becomes 5.
void LStatusBar::StatusBarSetZoomPosition(int percent, bool automatic)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || m_zoomMin < 1 || m_zoomMax <= 0)
        return;
    if (percent < m_zoomMin)
        percent = m_zoomMin;
    if (percent > m_zoomMax)
        percent = m_zoomMax;
    window->TBSetPosition(kLStatusBarZoomSliderId, percent);
    StatusBarSetZoomPDL(percent, automatic);
}

int LStatusBar::StatusBarGetZoomPosition() const
{
    LMacWindow* window = StatusBarWindow();
    return window ? window->TBGetPosition(kLStatusBarZoomSliderId) : 0;
}

void LStatusBar::StatusBarEnableZoomControl(bool enable)
{
    LMacWindow* window = StatusBarWindow();
    if (!window)
        return;
    window->EnableControl(kLStatusBarZoomSliderId, enable);
    window->EnableControl(kLStatusBarZoomPullDownId, enable);
    // The native controls are told each time, while the painted buttons cause a redraw only if one
    // of them really changed.
    bool changed = false;
    if (m_zoomPart >= 0)
        for (LStatusBarZoomButton* button : {m_parts[m_zoomPart].zoomOut, m_parts[m_zoomPart].zoomIn})
            if (button && button->enabled != enable) {
                button->enabled = enable;
                changed = true;
            }
    if (changed)
        m_painter.UpdateNow();
}

void LStatusBar::SendZoomCommand()
{
    if (LMacWindow* window = StatusBarWindow(); window && m_zoomCommand != -1)
        window->SendCommand(m_zoomCommand);
}

// Goes to the next multiple of ten: 37 becomes 40 and 40 becomes 50. The position is set before
// the command, which carries only its id, so the receiver can read the new value.
void LStatusBar::CmZoomIn()
{
    const int position = StatusBarGetZoomPosition();
    StatusBarSetZoomPosition(position / 10 * 10 + 10, false);
    SendZoomCommand();
}

void LStatusBar::CmZoomOut()
{
    const int position = StatusBarGetZoomPosition();
    // Goes down to the previous multiple of ten: 37 becomes 30 and 40 also becomes 30. From 5 it
    // reaches 0, which the clamp raises to the minimum; the command is sent even so.
    const int step = position % 10 ? position % 10 : 10;
    StatusBarSetZoomPosition(position - step, false);
    SendZoomCommand();
}

// Null without a zoom part, and also when the zoom control was added without its pull-down list.
LStatusBarZoomButton* LStatusBar::GetZoomButton(bool zoomIn) const
{
    if (m_zoomPart < 0)
        return nullptr;
    return zoomIn ? m_parts[m_zoomPart].zoomIn : m_parts[m_zoomPart].zoomOut;
}

// The slider already holds the new position, so only the list entry is updated before the command
// goes out. The tag check drops reports from other controls.
void LStatusBar::OnTrackBarValueChanged(PView* control)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || !control || control->GetTag() != kLStatusBarZoomSliderId)
        return;
    StatusBarSetZoomPDL(window->TBGetPosition(kLStatusBarZoomSliderId), false);
    SendZoomCommand();
}

void LStatusBar::EvPullDownListMenuItemSelected(PView* control)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || !control || control->GetTag() != kLStatusBarZoomPullDownId)
        return;
    const int selected = window->PDLGetCurSel(kLStatusBarZoomPullDownId);
    if (selected < 0)
        return;
    // Text and data are copied out first, because StatusBarSetZoomPosition below deletes and
    // re-adds the current-zoom entry, which may be the very one selected.
    char text[260] = {};
    window->PDLGetText(kLStatusBarZoomPullDownId, selected, text);
    const long data = long(window->PDLGetItemData(kLStatusBarZoomPullDownId, selected));
    // The text decides how to read the data: a fit entry holds a command, sent as it is, and
    // another entry holds a percentage.
    if (std::strcmp(text, kLStatusBarFitToView) == 0 || std::strcmp(text, kLStatusBarFitToPage) == 0) {
        if (int(data) != -1)
            window->SendCommand(int(data));
        return;
    }
    StatusBarSetZoomPosition(int(data), false);
    if (window->GetControlHandle(kLStatusBarZoomSliderId))
        SendZoomCommand();
}

// ---- Volume

void LStatusBar::StatusBarAddVolumeControl(int id, int part)
{
    LMacWindow* window = StatusBarWindow();
    if (!window || part < 0 || part >= kPartCount)
        return;
    // Id and part must be stored before the relayout, as LayoutVolumePart finds the slider through
    // them.
    m_volumeId = id;
    m_volumePart = part;
    RaisePartCount(part);
    if (!window->GetControlHandle(id))
        window->AddVolumeSlider(id);
    _StatusBarRelayoutControls();
}

// ---- Mouse

void LStatusBar::SetBarToolTip(const char* text)
{
    // The painted bar is a single view with one tooltip, so the text is swapped as the pointer
    // enters and leaves a button.
    if (PView* view = m_painter.GetView())
        view->SetToolTip(text);
}

void LStatusBar::OnPainterMouseMove(int x, int y)
{
    const int part = PartAt(x);
    if (part < 0)
        return;
    // Looks only at the buttons of the part under the pointer, and repaints just when a hover
    // state flips, not on every move.
    for (LStatusBarZoomButton* button : {m_parts[part].zoomOut, m_parts[part].zoomIn}) {
        if (!button)
            continue;
        const bool inside = button->Contains(x, y);
        if (inside && !button->hovered) {
            button->hovered = true;
            m_painter.UpdateNow();
            SetBarToolTip(button->tooltip);
        } else if (!inside && button->hovered) {
            // Sliding off a held button also drops its pressed look; the button-up handler only
            // resets a button under the pointer.
            button->hovered = false;
            button->pressed = false;
            m_painter.UpdateNow();
            SetBarToolTip("");
        }
    }
}

void LStatusBar::OnPainterLButtonDown(int x, int y)
{
    LMacWindow* window = StatusBarWindow();
    PView* slider = window ? window->GetControlHandle(kLStatusBarZoomSliderId) : nullptr;
    // The slider's enabled state stands for the whole zoom control, so a disabled slider blocks
    // the painted buttons too.
    if (slider && !slider->IsEnabled())
        return;
    LStatusBarZoomButton* out = GetZoomButton(false);
    LStatusBarZoomButton* in = GetZoomButton(true);
    if (out && !out->hidden && out->enabled && out->Contains(x, y)) {
        out->pressed = true;
        // The zoom step happens on press, not on release. The pressed look is drawn at once,
        // before the command sets off the window's own work.
        m_painter.UpdateNow();
        CmZoomOut();
    } else if (in && !in->hidden && in->enabled && in->Contains(x, y)) {
        in->pressed = true;
        m_painter.UpdateNow();
        CmZoomIn();
    }
}

void LStatusBar::OnPainterLButtonUp(int x, int y)
{
    LMacWindow* window = StatusBarWindow();
    PView* slider = window ? window->GetControlHandle(kLStatusBarZoomSliderId) : nullptr;
    if (slider && !slider->IsEnabled())
        return;
    for (LStatusBarZoomButton* button : {GetZoomButton(true), GetZoomButton(false)})
        if (button && button->Contains(x, y)) {
            button->pressed = false;
            m_painter.Update();
            return;
        }
}

void LStatusBar::OnPainterMouseOut()
{
    SetBarToolTip("");
    for (LStatusBarZoomButton* button : {GetZoomButton(true), GetZoomButton(false)})
        if (button)
            button->hovered = button->pressed = false;
    m_painter.Update();
}

// ---- Painting

void LStatusBar::Painter::Paint(LPaintContext& context)
{
    // Paints back to front: background, top line, then for each part its buttons and its text.
    const int w = GetWidth(), h = GetHeight();
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xC800, 0xC800, 0xC800, 255}), 0.f, 0.f, float(w), float(h));
    LMacWindow* window = m_bar.StatusBarWindow();
    const bool enabled = window && window->IsWindowEnabled();
    const uint16_t line = enabled ? 0x8C00 : 0xD300;
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{line, line, line, 255}), 0.f, 0.f, float(w), 1.f);
    // The font is made on first use and again after a scale change, when
    // EvDisplayScaleFactorChanged clears the flag.
    if (!m_hasFont) {
        // The dialog font in the view's backing pixels.
        m_font.CreateFromDialog(GetView(), 1.f, nullptr, kFontStyleOff, kFontStyleOff, kFontStyleOff, kFontStyleOff);
        m_hasFont = true;
    }
    // The context's font is saved here and put back at the end, so the caller gets it unchanged.
    context.previousFont.SetFont(context.font);
    context.font.SetFont(m_font);
    const double s = GetBackingScaleFactor() > 0 ? GetBackingScaleFactor() : 1;
    const int m = Rnd(1.25 * 8 * s);
    // At scale 1 the text starts 7 pixels down and 10 in from the part's left edge; at scale 2 it
    // is 14 and 20.
    const int textY = Rnd(0.42 * 17 * s);
    int x0 = 0;
    // Stops at the first part that starts beyond the right edge, as default widths of 2000 soon
    // do.
    for (int i = 0; i < m_bar.m_partCount && x0 < w; ++i) {
        const Part& part = m_bar.m_parts[i];
        for (const LStatusBarZoomButton* button : {part.zoomOut, part.zoomIn}) {
            if (!button || button->hidden)
                continue;
            DrawImage(context, button->CurrentImage().GetImage(), float(button->x), float(button->y),
                      float(button->width), float(button->height), 1.f);
        }
        // A part no wider than the margin has no room for text. Longer texts end in an ellipsis
        // within their own part.
        if (part.width - m > 0 && part.text[0])
            _DrawText(context, part.text, x0 + m, textY, part.width - m, h, kAlignmentXLeft, kAlignmentYTop,
                      kTextWrappingNone, kTextTrimmingEllipsis, true);
        x0 += part.width;
    }
    context.font.SetFont(context.previousFont);
}
