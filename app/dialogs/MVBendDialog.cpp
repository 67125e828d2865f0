/*
 * Shows and edits a bend curve that the dialog owns. The panel writes points straight into the
 * array reached through GetCurve, where -1 means no point at that index, and on button release
 * calls CurveEdited so that the pull-down can fall back to Custom. Control runs the other way when
 * a preset is chosen or Reset is pressed: ApplyPreset rewrites the points, and the panel must then
 * work out its end link again. CmOk checks the finished curve before the dialog accepts it.
 */
#include "app/dialogs/MVBendDialog.h"

#include <cmath>
#include <cstdio>

#include "app/dialogs/MVDialogImages.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "library/core/LList.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

namespace {

// The order must match MVBendPreset, because list positions are used directly as preset numbers.
// The null ends the list.
const char* const kMVBendPresetNames[] = {"Bend", "Bend/Release", "Pre-bend", "Pre-bend/Release", "Custom", nullptr};

// The labels of the even values, 0 to 12.
const char* const kMVBendLabels[7] = {"0", "1/2", "full", "1 1/2", "2", "2 1/2", "3"};

// Points 0 and 12 are the ends, which can be neither removed nor moved sideways; this is the test
// for the rest.
bool MVBendInner(int index)
{
    return index >= 1 && index <= 11;
}

// Takes channels of 0 to 255 and shifts them into the high byte of 16-bit ones, so 200 becomes
// 51200. Alpha stays on its 0 to 255 scale.
LGuiSolidBrush MVBendBrush(int r, int g, int b)
{
    return LGuiSolidBrush(LGuiColorAlpha{uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), 255});
}

} // namespace

// Compares just the number and the types of the segments, not their heights or positions, so a
// curve that bends to another height can still count as the same preset.
MVBendPreset MVGetBendPreset(const MVBendInfo& curve)
{
    LList<MVBendData> segments;
    curve.GetBendData(segments);
    const uint64_t count = segments.GetCount();
    const MVBendData* first = segments.GetHead();
    const MVBendData* last = first;
    // With no segments both pointers stay null. The tests below look at the count first, so
    // neither is then dereferenced.
    while (last && last->next)
        last = last->next;
    if (count == 1 && first->type == MVBendUp)
        return kMVBendPresetBend;
    if (count == 1 && first->type == MVPreBend)
        return kMVBendPresetPreBend;
    if (count == 2 && first->type == MVBendUp && last->type == MVBendRelease)
        return kMVBendPresetBendRelease;
    if (count == 2 && first->type == MVPreBend && last->type == MVBendRelease)
        return kMVBendPresetPreBendRelease;
    return kMVBendPresetCustom;
}

// A negative number, Custom or anything beyond it returns false before the curve is touched.
bool MVBendPresetCurve(int preset, MVBendInfo& curve)
{
    struct Point {
        int index, value;
    };
    // Pairs of index and value, ended by index -1. This one rises from 0 to value 4, labelled
    // "full", at index 3 and holds it to the end.
    static const Point bend[] = {{0, 0}, {3, 4}, {12, 4}, {-1, 0}};
    static const Point bendRelease[] = {{0, 0}, {3, 4}, {6, 0}, {12, 0}, {-1, 0}};
    static const Point preBend[] = {{0, 4}, {12, 4}, {-1, 0}};
    static const Point preBendRelease[] = {{0, 4}, {3, 0}, {12, 0}, {-1, 0}};
    static const Point* const curves[] = {bend, bendRelease, preBend, preBendRelease};
    if (preset < 0 || preset >= kMVBendPresetCustom)
        return false;
    // Old points must go first, or those at indexes the preset does not use would remain in the
    // curve.
    for (int8_t& v : curve.values)
        v = -1;
    for (const Point* p = curves[preset]; p->index >= 0; ++p)
        curve.values[p->index] = static_cast<int8_t>(p->value);
    return true;
}

// ---- Panel

void MVBendPanel::GetPanelRect(int& left, int& top, int& right, int& bottom) const
{
    const int w = GetWidth(), h = GetHeight();
    // The left margin has to hold the value labels, which Prepaint starts 6 character units left
    // of the grid.
    left = MapCharacterUnitsToPixelsX(8);
    right = left + static_cast<int>(std::floor(0.85 * w));
    const int height = static_cast<int>(std::floor(0.85 * h));
    top = static_cast<int>(std::floor((h - height) / 2.0));
    bottom = top + height;
}

// Multiplies before dividing, so rounding does not add up across the grid and index 12 falls
// exactly on the right edge. Value 0 is at the bottom: with a height of 240, value 4 lies 80
// pixels above it.
void MVBendPanel::GetIntersection(int index, int value, int& x, int& y) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    GetPanelRect(left, top, right, bottom);
    x = left + index * (right - left) / kSteps;
    y = bottom - value * (bottom - top) / kSteps;
}

// Tests a square of 10 pixels, scaled for the display, around each intersection. Where squares
// overlap, the lowest index wins, then the lowest value. On a miss both results are -1.
bool MVBendPanel::GetPositionIndexValue(int x, int y, int& index, int& value) const
{
    const int reach = static_cast<int>(10 * LPaintControlSaneScale(GetBackingScaleFactor()));
    for (int i = 0; i <= kSteps; ++i)
        for (int v = 0; v <= kSteps; ++v) {
            int px = 0, py = 0;
            GetIntersection(i, v, px, py);
            if (x >= px - reach && x <= px + reach && y >= py - reach && y <= py + reach) {
                index = i;
                value = v;
                return true;
            }
        }
    index = value = -1;
    return false;
}

void MVBendPanel::ClearPoint(int index)
{
    // The ends stay on the curve: they go back to no bend.
    m_dialog.GetCurve().values[index] = MVBendInner(index) ? -1 : 0;
}

// Looks back from index 11 for the nearest point and links it if its value equals that of the end.
// The Bend preset has 4 at both 3 and 12, so the link is 3; with unequal values there is no link.
void MVBendPanel::SetEndLink()
{
    const int8_t* points = m_dialog.GetCurve().values;
    m_endLink = -1;
    for (int i = kSteps - 1; i >= 0; --i)
        if (points[i] >= 0) {
            if (points[i] == points[kSteps])
                m_endLink = i;
            return;
        }
}

// Keeps the link right after a click has set a point. A new value at the linked point is copied to
// the end, while setting the end itself breaks the link.
void MVBendPanel::UpdateEndIndex(int index, int value)
{
    int8_t* points = m_dialog.GetCurve().values;
    if (m_endLink < 0)
        return;
    if (index == m_endLink) {
        points[kSteps] = static_cast<int8_t>(value);
        return;
    }
    if (index == kSteps) {
        m_endLink = -1;
        return;
    }
    // Finds the next point to the right of the new one. With the link at 3, a new point at 7 meets
    // the end first and breaks the link, but one at 2 meets point 3 and leaves it alone.
    for (int k = index + 1; k <= kSteps; ++k)
        if (points[k] >= 0) {
            // The new point is now the last before the end.
            if (k == kSteps)
                m_endLink = -1;
            return;
        }
}

// A press on an existing point starts a drag. A press on an empty intersection is just remembered,
// and the point is set on release if the pointer is still there.
void MVBendPanel::EvLButtonDown(int x, int y)
{
    int i = 0, v = 0;
    if (!GetPositionIndexValue(x, y, i, v))
        return;
    if (m_dialog.GetCurve().values[i] == v) {
        m_dragIndex = i;
        m_dragValue = v;
        m_moved = false;
        Update();
    } else {
        m_pressedIndex = i;
        m_pressedValue = v;
    }
}

void MVBendPanel::EvMouseMove(int x, int y)
{
    if (m_dragIndex < 0)
        return;
    int j = 0, w = 0;
    if (!GetPositionIndexValue(x, y, j, w))
        return;
    // Set as soon as the pointer is over an intersection during a drag, so that the release ends
    // the drag instead of clearing the point as a click would.
    m_moved = true;
    const bool valueChanged = w != m_dragValue;
    if (valueChanged)
        m_dragValue = w;
    const int old = m_dragIndex;
    // The ends cannot move sideways.
    const bool indexChanged = j != m_dragIndex && MVBendInner(m_dragIndex);
    if (!valueChanged && !indexChanged)
        return;
    const int now = indexChanged ? j : m_dragIndex;
    int8_t* points = m_dialog.GetCurve().values;
    // The old place is emptied before the new one is written. For an end this puts in 0 for a
    // moment, and the write below replaces it.
    ClearPoint(old);
    // Moving the end up or down frees it from the link. Moving the linked point takes the end
    // along: from index 3, value 4 to index 5, value 6, the end becomes 6 and the link 5.
    if (m_endLink >= 0) {
        if (old == kSteps) {
            if (valueChanged)
                m_endLink = -1;
        } else if (old == m_endLink) {
            points[kSteps] = static_cast<int8_t>(m_dragValue);
            m_endLink = now;
        }
    }
    m_dragIndex = now;
    points[m_dragIndex] = static_cast<int8_t>(m_dragValue);
    Update();
}

// After a drag the curve already holds the result, so the dialog just has to be told. Otherwise
// this is a click, which clears a point that is there or sets the one pressed.
void MVBendPanel::EvLButtonUp(int x, int y)
{
    if (m_dragIndex >= 0 && m_moved) {
        Update();
        m_dialog.CurveEdited();
    } else {
        int j = 0, w = 0;
        if (GetPositionIndexValue(x, y, j, w)) {
            int8_t* points = m_dialog.GetCurve().values;
            if (points[j] == w) {
                ClearPoint(j);
                if (j == m_endLink)
                    m_endLink = -1;
            } else if (j == m_pressedIndex && w == m_pressedValue) {
                points[j] = static_cast<int8_t>(w);
                UpdateEndIndex(j, w);
            }
            m_dialog.CurveEdited();
            Update();
        }
    }
    m_dragIndex = m_dragValue = -1;
    m_pressedIndex = m_pressedValue = -1;
    m_moved = false;
}

// Ends a drag that has moved; the point stays where the last move put it, since moves edit the
// curve directly. A drag that has not moved yet is kept.
void MVBendPanel::EvMouseOut()
{
    if (m_dragIndex >= 0 && m_moved) {
        m_dragIndex = m_dragValue = -1;
        m_moved = false;
        Update();
    }
}

void MVBendPanel::Prepaint(LPaintContext& context)
{
    const int W = GetWidth(), H = GetHeight();
    FillRect(context, MVBendBrush(255, 255, 255), 0.f, 0.f, float(W), float(H));
    int left = 0, top = 0, right = 0, bottom = 0;
    GetPanelRect(left, top, right, bottom);
    const float cw = float(MapCharacterUnitsToPixelsX(1));
    const float ch = float(MapCharacterUnitsToPixelsY(1));
    // Sizes below are for scale 1.
    const float s = float(LPaintControlSaneScale(GetBackingScaleFactor()));
    // Made on the first paint and kept for later ones, as it is derived from the control's view.
    if (!m_hasFont) {
        m_font.CreateFromDialog(GetView(), 1.f, nullptr, kFontStyleOff, kFontStyleOff, kFontStyleOff, kFontStyleOff);
        m_hasFont = true;
    }
    // The current font must be saved before it is replaced on the next line.
    context.previousFont.SetFont(context.font);
    context.font.SetFont(m_font);
    for (int i = 0; i <= kSteps; ++i) {
        int x = 0, y = 0;
        GetIntersection(i, 0, x, y);
        // Start, middle and end of the note get darker lines; so do the even values below, which
        // carry the labels. Value 4, for example, takes label 2, "full".
        const int grey = i == 0 || i == 6 || i == 12 ? 128 : 200;
        DrawLine(context, float(x), float(top), float(x), float(bottom), MVBendBrush(grey, grey, grey), 1.25f * s,
                 nullptr);
    }
    for (int v = 0; v <= kSteps; ++v) {
        int x = 0, y = 0;
        GetIntersection(0, v, x, y);
        const int grey = v % 2 ? 200 : 128;
        DrawLine(context, float(left), float(y), float(right), float(y), MVBendBrush(grey, grey, grey), s, nullptr);
        if (v % 2 == 0)
            DrawTextAA(context, LGuiColor8(0, 0, 0), kMVBendLabels[v / 2], float(left) - 6 * cw, float(y) - 0.6f * ch);
    }

    const int8_t* points = m_dialog.GetCurve().values;
    const float radius = 4.5f * s;
    const LGuiSolidBrush black = MVBendBrush(0, 0, 0);
    // The tip is at (x, y). Pixel y grows downward, so an upward arrow has its base at larger y
    // values.
    auto arrow = [&](float x, float y, bool up) {
        LGraphicsPath head;
        const float d = up ? s : -s;
        head.BeginFigure(x, y);
        head.LineTo(x - 4 * s, y + d * 8);
        head.LineTo(x + 4 * s, y + d * 8);
        head.CloseFigure();
        FillPath(context, black, head);
    };
    // Lines are drawn in this pass and the dots in a second one, so that the dots lie on top.
    int previous = -1;
    for (int i = 0; i <= kSteps; ++i) {
        if (points[i] < 0)
            continue;
        int x = 0, y = 0;
        // A value above 12 is drawn on the top line; the stored value is not changed.
        GetIntersection(i, points[i] > kSteps ? kSteps : points[i], x, y);
        if (previous < 0) {
            // A curve that starts above 0 is already bent at the start, shown by an upright arrow
            // from the baseline to the first point.
            if (i == 0 && points[0] > 0) {
                DrawLine(context, float(left), float(bottom), float(x), float(y) + radius, black, 1.5f * s, nullptr);
                arrow(float(x), float(y) + radius, true);
            }
        } else {
            int px = 0, py = 0;
            GetIntersection(previous, points[previous] > kSteps ? kSteps : points[previous], px, py);
            if (py == y) {
                DrawLine(context, float(px) + radius, float(y), float(x) - radius, float(y), black, 1.5f * s, nullptr);
            } else {
                const bool up = y < py;
                const float ty = up ? float(y) + radius : float(y) - radius;
                LGraphicsPath curve;
                // Both control points sit at the corner (x, py), so the curve leaves level and
                // arrives upright. It stops one radius short, which puts the arrow tip at the edge
                // of the dot.
                curve.AddBezier({float(px) + radius, float(py)}, {float(x), float(py)}, {float(x), float(py)},
                                {float(x), ty});
                DrawPath(context, black, curve, 1.5f * s, nullptr);
                arrow(float(x), ty, up);
            }
        }
        previous = i;
    }
    for (int i = 0; i <= kSteps; ++i) {
        if (points[i] < 0)
            continue;
        int x = 0, y = 0;
        GetIntersection(i, points[i] > kSteps ? kSteps : points[i], x, y);
        const bool dragged = i == m_dragIndex;
        FillEllipse(context, float(x) - radius, float(y) - radius, 2 * radius, 2 * radius,
                    dragged ? MVBendBrush(255, 155, 0) : MVBendBrush(0, 0, 255));
    }
}

// ---- Dialog

MVBendDialog::MVBendDialog(const MVBendInfo& curve) : m_curve(curve), m_panel(*this) {}

// DestroyDialog makes the same call, so this one matters when the object goes away without it.
MVBendDialog::~MVBendDialog()
{
    m_panel.DestroyPaintControl();
}

bool MVBendDialog::Open(PView* parent)
{
    // The size must agree with the 80 by 32 character units in LayoutControls.
    return OpenBlankNonResizable(parent, 80.0f, 32.0f);
}

void MVBendDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    SetCaption("Edit Bend");
    LStaticFlags left;
    left.nAlign = 0;
    AddStatic(kPresetLabelId, "Preset:", left);
    AddPullDownList(kPresetId);
    PDLFill(kPresetId, kMVBendPresetNames);
    PDLSetCurSel(kPresetId, MVGetBendPreset(m_curve));
    HandlePDLSelChange(kPresetId, kCmPresetChanged);
    AddCoolButtonBitmapOnly(kResetId);
    m_coolButtons.CoolButtonContainerInit(*this);
    m_coolButtons.CoolButtonInit(kResetId, true, false);
    MVSetButtonResourceImage(*this, kResetId, kResetImage, "Reset");
    if (PView* view = GetControlHandle(kResetId))
        view->SetToolTip("Reset values based on selected preset");
    AddPaintControl(kPanelId);
    m_panel.Init(*this, kPanelId);
    AddStatic(kHintId, "Click on an intersection to add or change bend values.", left);
    AddOkCancel();
    // The link is not stored in the curve, so it has to be derived from the given points before
    // the first edit.
    m_panel.SetEndLink();
    LayoutControls();
    EnableControls();
    CenterToParent();
}

void MVBendDialog::LayoutControls()
{
    const int W = RoundCharWidth(80), H = RoundCharHeight(32);
    const int m = RoundCharWidth(1.25f), n = RoundCharHeight(0.59f), L = RoundCharHeight(1.23f);
    const int labelWidth = RoundCharWidth(8);
    MoveControlPixels(kPresetLabelId, 2 * m, 2 * n, labelWidth, L);
    const int listX = 2 * m + labelWidth + m;
    const int listWidth = RoundCharWidth(20);
    MoveControlPixels(kPresetId, listX, 2 * n, listWidth, L);
    // The image button is square and centred on the list's line.
    const int button = RoundCharWidth(3.7f);
    // The offset is negative when the button is taller than the line, which still centres it.
    MoveControlPixels(kResetId, listX + listWidth + m, 2 * n + (L - button) / 2, button, button);
    const int panelTop = L + 3 * n;
    const int panelHeight = RoundCharHeight(23);
    MoveControlPixels(kPanelId, 2 * m, panelTop, W - 4 * m, panelHeight);
    MoveControlPixels(kHintId, 2 * m, panelTop + panelHeight + n, W - 4 * m, L);
    // Only the button sizes count here; LayoutOkCancelHelp is given the dialog's area to place
    // them.
    MoveControlPixels(kCmOk, 0, 0, RoundCharWidth(12.5f), L);
    MoveControlPixels(kCmCancel, 0, 0, RoundCharWidth(12.5f), L);
    LayoutOkCancelHelp(0, 0, W, H);
    SizeDialogPixels(W, H);
    m_panel.UpdateSize();
}

void MVBendDialog::DestroyDialog()
{
    m_coolButtons.CoolButtonContainerDestroy(*this);
    m_panel.DestroyPaintControl();
}

void MVBendDialog::EnableControls()
{
    // Custom has no curve of its own to go back to.
    EnableControl(kResetId, PDLGetCurSel(kPresetId) != kMVBendPresetCustom);
}

// For Custom the points stay as they are, so selecting it keeps what was drawn. The link is
// derived afterwards because it depends on the new points.
void MVBendDialog::ApplyPreset()
{
    MVBendPresetCurve(PDLGetCurSel(kPresetId), m_curve);
    m_panel.Update();
    m_panel.SetEndLink();
}

void MVBendDialog::Command(int id, int extra)
{
    // Reset simply applies the selected preset again, so both commands share one path.
    if (id == kCmPresetChanged || id == kResetId) {
        ApplyPreset();
        EnableControls();
        return;
    }
    LDialog::Command(id, extra);
}

// Works in one direction: an edit can turn a preset into Custom, but a Custom curve drawn into a
// preset's shape stays Custom.
void MVBendDialog::CurveEdited()
{
    const int selected = PDLGetCurSel(kPresetId);
    if (selected != kMVBendPresetCustom && MVGetBendPreset(m_curve) != selected) {
        PDLSetCurSel(kPresetId, kMVBendPresetCustom);
        EnableControls();
    }
}

// Needs at least one point from 1 to kHighestStep, so a flat curve of zeros is refused, and at
// most kMaxPoints points. Points at 0 count toward that limit: Bend/Release uses four of the six.
bool MVBendDialog::CmOk()
{
    int used = 0;
    bool raised = false;
    for (int8_t v : m_curve.values) {
        if (v < 0)
            continue;
        ++used;
        if (v >= 1 && v <= MVBendInfo::kHighestStep)
            raised = true;
    }
    if (!raised) {
        BubbleTipShow(GetBubbleTip(), kPanelId,
                      "Invalid bend values. Please select a preset or update values using the edit panel.", 0, nullptr);
        return false;
    }
    if (used > kMaxPoints) {
        char message[260];
        std::snprintf(message, sizeof message, "Bend point limit reached. Add up to %d points for bend values.",
                      kMaxPoints);
        BubbleTipShow(GetBubbleTip(), kPanelId, message, 0, nullptr);
        return false;
    }
    return true;
}
