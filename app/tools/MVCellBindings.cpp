/*
 * Turns the pointer into a binding, which is an anchor position in the bar, an offset from it and
 * a height, and turns a binding back into page points. Both directions measure from the same body
 * origin and scale by the stave height, so a point survives the round trip. A binding is first
 * created from the cursor; after that either its anchor or its bound point moves while the other
 * stays. The two-point line computed from it feeds both drawing and repainting, which need the
 * same line and lift to cover the same pixels. The last text font is kept in the user settings,
 * with its size in whole points.
 */
#include "app/tools/MVCellBindings.h"

#include <climits>
#include <cmath>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/model/MVText.h"
#include "app/tools/MVToolHost.h"
#include "library/core/LSettings.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr const char* kMVBindingSettings = "Settings";
constexpr int kMVDefaultBarTextPoints = 11;

// The left end of the cell's bar body at its stave's top line, in the
// score plane of the view's page arrangement.
LPointTemplate<float> MVBindingBodyOrigin(const MVScore& score, const MVCell& cell)
{
    // The cell's own position is relative to its page, so the page's place in the arrangement is
    // added once the bar belongs to a system on a page. A cell without a bar yields just its own
    // corner.
    LPointTemplate<float> origin{cell.pageX, cell.pageY};
    const MVBar* bar = cell.bar;
    if (!bar)
        return origin;
    const MVSystem* system = bar->system;
    if (system && system->page)
        origin = origin + score.ComputePagePosition(system->page->index);
    // The widths are in stave units and the origin in millimetres, hence the factor. Widths adding
    // up to 1.25 at a stave height of 8 move the origin 10 mm to the right.
    origin.x += (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin) * score.staveHeight;
    return origin;
}

// The stave unit, or 0 when the score has none that can be divided by.
float MVBindingUnit(const MVScore* score)
{
    const float unit = score ? score->staveHeight : 0;
    // Callers divide by the result, so NaN, infinity, zero and negative heights all become 0, the
    // one value they test for.
    return std::isfinite(unit) && unit > 0 ? unit : 0;
}

// The mouse relative to the cell's body origin, in stave units; false when
// there is no score or cell to measure from.
bool MVBindingCursorInCell(MVToolHost* view, const MVCell* cell, LPointTemplate<float>& out)
{
    if (!view || !cell)
        return false;
    const float unit = MVBindingUnit(view->GetScore());
    if (unit == 0)
        return false;
    // With the cursor at 30, the origin at 22 and a unit of 8, x becomes 1. Negative x lies over
    // the clef, key or time signature, left of the body.
    out = (view->GetCursor() - MVBindingBodyOrigin(*view->GetScore(), *cell)) / unit;
    return true;
}

// Shift keeps the height as it is; otherwise height + reference (the
// baseline of a text) lands on an eighth of a stave unit.
float MVBindingSnapHeight(float y, float reference)
{
    if (LKeyHandler::IsKeyPressed(LKey(kLKeyShift)))
        return y;
    // With y 0.30 and reference 0.10 the sum 0.40 rounds to 0.375, so y becomes 0.275: the
    // baseline sits on the grid, not y itself.
    return std::round((y + reference) * 8) / 8 - reference;
}

bool MVBindingVoiceShown(const MVToolHost* view, unsigned voice)
{
    return view->GetVoiceFilter().bVoiceShown[voice];
}

// Half the stave's drawn height: where a binding without a note head is
// anchored.
float MVBindingStaveMiddle(const MVStave* stave)
{
    return stave ? stave->GetStaveHeight() * 0.5f : 0.5f;
}

// Below the top line, of the note's lowest head; false when the note has
// no head with a computed place.
bool MVBindingLowestHead(const MVBaseNote& note, const MVStave* stave, float& out)
{
    bool found = false;
    int32_t lowest = 0;
    for (uint64_t i = 0; i < note.pitches.GetCount(); ++i) {
        const MVPitch* pitch = note.pitches[i];
        if (!pitch || pitch->staffPosition == kMVStaffPositionUnset)
            continue;
        // Positions count upwards, so the smallest is the lowest head. Without the test of found,
        // the initial 0 would win over heads at 3 and 5.
        if (!found || pitch->staffPosition < lowest)
            lowest = pitch->staffPosition;
        found = true;
    }
    if (!found)
        return false;
    if (stave) {
        out = stave->GetStaveHeightFromPosition(lowest);
    } else {
        // Without a stave, five lines are assumed: position 0 is the bottom line at 1.0, 4 the
        // middle at 0.5 and 8 the top line at 0.
        out = 1.0f - static_cast<float>(lowest) * 0.125f;
    }
    return true;
}

LBoundingBox2T<int> MVBindingPixelBox(float left, float top, float right, float bottom)
{
    // Rounds outwards so that partly covered pixels are included: 10.4 to 12.1 becomes 10 to 13.
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
            static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))};
}

} // namespace

int MVCellBarIndex(const MVCell* cell)
{
    // The unset marker is tested before the cast, so callers see -1 and not whatever the marker
    // would convert to.
    return cell && cell->bar && cell->bar->index != kMVIndexNone ? static_cast<int>(cell->bar->index) : -1;
}

int MVCellStaveIndex(const MVCell* cell)
{
    return cell && cell->stave && cell->stave->index != kMVIndexNone ? static_cast<int>(cell->stave->index) : -1;
}

MVBaseNote* _FindClosestNote(MVToolHost* view, MVCell* cell, float x, float maxDistance)
{
    if (!view || !cell || view->GetVoiceFilter().bChordLyricMode)
        return nullptr;
    // One running best over all voices: a later voice wins only when it
    // is strictly nearer, so ties stay with the lower voice.
    float best = maxDistance;
    MVBaseNote* found = nullptr;
    for (unsigned v = 0; v < MVCell::kVoiceCount; ++v) {
        if (!MVBindingVoiceShown(view, v))
            continue;
        for (MVNote* note = cell->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            const float d = std::fabs(note->GetBarPosition() - x);
            // As best starts at maxDistance, a note exactly that far away is refused. With a limit
            // of 0.325, a note 0.30 away is taken and then replaced by one 0.20 away.
            if (d < best) {
                best = d;
                found = note;
            }
        }
    }
    return found;
}

MVBaseNote* _FindNoteAfter(MVToolHost* view, MVCell* cell, float x)
{
    if (!view || !cell || view->GetVoiceFilter().bChordLyricMode)
        return nullptr;
    // A lower voice wins even when a higher one has a nearer note: for x = 1, voice 0 with a note
    // at 3 beats voice 1 with a note at 2.
    for (unsigned v = 0; v < MVCell::kVoiceCount; ++v) {
        if (!MVBindingVoiceShown(view, v))
            continue;
        for (MVNote* note = cell->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
            if (note->GetBarPosition() > x)
                return note;
    }
    return nullptr;
}

void _CreateBindingFromCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell, bool noteAfter,
                              float reference)
{
    // When the cursor cannot be measured the binding is left exactly as the caller passed it.
    LPointTemplate<float> m;
    if (!MVBindingCursorInCell(view, cell, m))
        return;
    binding.x = m.x;
    binding.y = m.y;
    binding.note = noteAfter ? _FindNoteAfter(view, cell, m.x) : _FindClosestNote(view, cell, m.x, kMVBindingNoteDistance);
    // The offset keeps the bound point under the mouse although x jumps to the note: a mouse at
    // 2.1 beside a note at 2.0 gives x 2.0 and offset 0.1.
    if (binding.note) {
        binding.x = binding.note->GetBarPosition();
        binding.xOffset = m.x - binding.x;
    } else {
        binding.xOffset = 0;
    }
    binding.y = MVBindingSnapHeight(binding.y, reference);
}

bool _MoveBindingStartByCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell)
{
    LPointTemplate<float> m;
    if (!MVBindingCursorInCell(view, cell, m) || !cell->bar)
        return false;
    // Both ends of the body count as inside. Writing the test as a negated range also turns away a
    // NaN position.
    if (!(m.x >= 0 && m.x <= cell->bar->bodyWidth + cell->bar->extraWidth))
        return false;
    MVBaseNote* note = _FindClosestNote(view, cell, m.x, kMVBindingNoteDistance);
    // A bound point at 2.0 + 0.5 that is re-anchored to a note at 3.0 gets the offset -0.5 and so
    // stays at 2.5.
    const float p = note ? note->GetBarPosition() : m.x;
    // The bound point stays: only what it is measured from changes.
    binding.xOffset = MVGetBindingBarPosition(binding) + binding.xOffset - p;
    // The anchor is replaced only after the offset is computed, because that sum still needs the
    // old anchor's position.
    binding.note = note;
    binding.x = p;
    return true;
}

void _MoveBindingEndByCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell,
                             const MVVector2T<float>& grab, float reference)
{
    LPointTemplate<float> m;
    if (!MVBindingCursorInCell(view, cell, m))
        return;
    // The grab is the distance from mouse to bound point, so the object does not jump to the
    // pointer. Mouse 1.5, grab 0.2 and anchor 1.0 give the offset 0.7. There is no range test
    // here: the point may leave the bar.
    const float qx = m.x + grab.x;
    const float qy = MVBindingSnapHeight(m.y + grab.y, reference);
    binding.y = qy;
    binding.xOffset = qx - MVGetBindingBarPosition(binding);
}

LPointTemplate<float> _ComputeAbsolutionPositionFromCellBinding(const MVCellBinding& binding, const MVScore& score,
                                                               const MVCell* cell)
{
    if (!cell)
        return {0, 0};
    const float unit = score.staveHeight;
    const LPointTemplate<float> origin = MVBindingBodyOrigin(score, *cell);
    // The inverse of the cursor conversion: origin 22, unit 8, anchor 1.0 and offset 0.5 give 34
    // mm.
    return {origin.x + unit * (MVGetBindingBarPosition(binding) + binding.xOffset), origin.y + unit * binding.y};
}

void _ComputeLineFromCellBinding(LPointTemplate<float>* line, const MVCellBinding& binding, MVToolHost* view,
                                 const MVCell* cell)
{
    if (!line || !view || !cell || !view->GetScore())
        return;
    const MVScore& score = *view->GetScore();
    const float unit = score.staveHeight;
    line[0] = _ComputeAbsolutionPositionFromCellBinding(binding, score, cell);
    const LPointTemplate<float> origin = MVBindingBodyOrigin(score, *cell);
    float anchorX = binding.x;
    float anchorY = MVBindingStaveMiddle(cell->stave);
    // A note supplies the anchor's x even if none of its heads has a place; the height then stays
    // at the stave's middle.
    if (binding.note) {
        anchorX = binding.note->GetBarPosition();
        float head = 0;
        if (MVBindingLowestHead(*binding.note, cell->stave, head))
            anchorY = head;
    }
    line[1] = {origin.x + unit * anchorX, origin.y + unit * anchorY};
}

void _DrawBinding(LPaintContext& context, const LMatrix<float>& transform, const LPointTemplate<float>* line,
                  MVToolHost* view, MVHandleState handle, float lift)
{
    if (!line)
        return;
    LPaintSurfaceCTMRestoreScope restore(context);
    // The points are transformed by hand and the context's own transform is dropped, so pen widths
    // and the handle keep their pixel size at any zoom. The lift is added before the transform and
    // therefore scales with the page.
    LPaintSurface::TransformReset(context);
    const LPointTemplate<float> p0 = transform.TransformPoint(line[0].x, line[0].y + lift);
    const LPointTemplate<float> p1 = transform.TransformPoint(line[1]);
    LLineStyle dashed;
    dashed.dashStyle = LLineStyle::kDashDash;
    const LGuiSolidBrush grey(LGuiColor8(127, 127, 127));
    const float width = view ? static_cast<float>(view->GetSceneView().GetWidth()) : 0;
    LPaintSurface::DrawLine(context, p0, p1, grey, 1, &dashed);
    LPaintSurface::DrawLine(context, LPointTemplate<float>{0, p0.y}, LPointTemplate<float>{width, p0.y}, grey, 1,
                            &dashed);
    if (handle == MVHandleNone)
        return;
    const LGuiSolidBrush outline(handle == MVHandleHighlighted ? LGuiColor8(255, 200, 0) : LGuiColor8(255, 0, 0));
    // Three pixels plus half of the two-pixel pen reach 4 pixels from the anchor, the margin
    // _UpdateBinding uses for the handle.
    LPaintSurface::DrawRectangle(context, {p1.x - 3, p1.y - 3, p1.x + 3, p1.y + 3}, outline, 2, nullptr);
}

void _UpdateBinding(const LPointTemplate<float>* line, MVToolHost* view, bool withHandle, float lift)
{
    if (!line || !view)
        return;
    const LPointTemplate<float> p0 = view->GetViewTransform().TransformPoint(line[0].x, line[0].y + lift);
    const LPointTemplate<float> p1 = view->GetViewTransform().TransformPoint(line[1]);
    LSceneView<LPaintControlPrePaint>& control = view->GetSceneView();
    if (withHandle)
        control.Update(MVBindingPixelBox(p1.x - 4, p1.y - 4, p1.x + 4, p1.y + 4));
    // The bound point may lie on either side of the anchor, hence the minimum and maximum. The
    // half pixel at each side allows for the pen and keeps a vertical connector from giving an
    // empty box.
    control.Update(MVBindingPixelBox(std::fmin(p0.x, p1.x) - 0.5f, std::fmin(p0.y, p1.y), std::fmax(p0.x, p1.x) + 0.5f,
                                     std::fmax(p0.y, p1.y)));
    control.Update(MVBindingPixelBox(0, p0.y - 0.5f, static_cast<float>(control.GetWidth()), p0.y + 0.5f));
}

LFontAttributes MVGetLastTextFont()
{
    LStringLongTemplate<char> family;
    LUserSettingGetString(kMVBindingSettings, "LastStaveBarTextFont", MVGetDefaultFontName(), family);
    const int style = LUserSettingGet<int>(kMVBindingSettings, "LastStaveBarTextFontStyle", 0);
    int points = LUserSettingGet<int>(kMVBindingSettings, "LastStaveBarTextFontSizePoints", kMVDefaultBarTextPoints);
    // Also catches the 0 that MVSaveLastTextFont stores for an unusable size.
    if (points <= 0)
        points = kMVDefaultBarTextPoints;
    // Points to millimetres: 11 points become about 3.88 mm. Saving reverses this and rounds, so
    // 3.88 returns to 11.
    const float size = static_cast<float>(points) / 72.0f * 25.4f;
    return LFontAttributes(family.GetString(), size, LFontAttributes::kUnitContext, style, 1.0f);
}

void MVSaveLastTextFont(const LFontAttributes& font)
{
    LUserSettingSetString(kMVBindingSettings, "LastStaveBarTextFont", font.GetFamily());
    LSettingSetInt(kMVBindingSettings, "LastStaveBarTextFontStyle", font.style);
    // A size that is no number or too large for a whole number is stored
    // as 0, which reads back as the default.
    const double points = std::round(static_cast<double>(font.size) / 25.4 * 72.0);
    // The range is tested before the cast because converting a double that does not fit into an
    // int is undefined.
    const int stored = std::isfinite(points) && points >= INT_MIN && points <= INT_MAX ? static_cast<int>(points) : 0;
    LSettingSetInt(kMVBindingSettings, "LastStaveBarTextFontSizePoints", stored);
}
