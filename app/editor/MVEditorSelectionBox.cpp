// The rubber-band box dragged from empty paper: on every move it decides
// afresh whether it spans whole stave bands (bars are selected) or only
// touches objects (those are selected).

#include <algorithm>
#include <cmath>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVSceneUpdate.h"

namespace {

// Stave heights of a bar's ends that do not count when the box's sides are
// matched to bars, so that a side on the bar line's ink does not take the
// neighbour in.
constexpr float kMVBoxBarEndAllowance = 0.4f;
// Distance handed to PanDevice on each auto-scroll call; the sign gives the direction.
constexpr int kMVBoxAutoScrollStep = 20;

// Converting a double outside the range of int is undefined in C++, so the value is held within
// plus or minus 2^30 first. The comparisons are negated so that a NaN fails the first one and
// becomes the lower limit.
int MVBoxPixel(double v)
{
    constexpr double limit = 1 << 30;
    return !(v > -limit) ? -int(limit) : !(v < limit) ? int(limit) : int(v);
}

// Unlike GetLiveNode this returns the plain scene node, so it also serves nodes that are not
// pickable.
MVSceneNode* MVBoxLiveSceneNode(const MVNodeLink* link, MVSceneNode* root)
{
    if (!link || !root)
        return nullptr;
    const MVNodeLink::Item* item = link->Find(root);
    return item ? item->GetNode() : nullptr;
}

// Scene x of the bar's node; false without one.
bool MVBoxBarX(const MVBar& bar, MVSceneNode* root, float& x)
{
    const MVSceneNode* node = MVBoxLiveSceneNode(&bar.links[MVBar::kLinkOwn], root);
    if (!node)
        return false;
    x = node->GetPositionX();
    return true;
}

// In stave heights, like the other bar widths; callers multiply by staveHeight.
float MVBoxBarHeadWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// Negative indices are refused before the cast to unsigned. The slot itself may hold null, so
// callers test the result even for an index within the count.
const MVSystem* MVBoxSystem(const MVScore& score, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= score.systemCount ||
        static_cast<uint32_t>(index) >= score.systemCapacity)
        return nullptr;
    return score.systems[static_cast<uint32_t>(index)];
}

// A system's top is relative to its page, and the page offset turns it into a scene y that can be
// compared with the box.
float MVBoxSystemTop(const MVScore& score, const MVSystem& system)
{
    return MVScenePageOffset(score, system.page).y + system.top;
}

// Gives -1 for null and for a system that is not in the score's list.
int MVBoxSystemIndex(const MVScore& score, const MVSystem* system)
{
    if (!system)
        return -1;
    for (uint32_t i = 0; i < score.systemCount && i < score.systemCapacity; ++i)
        if (score.systems[i] == system)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// --- Scene geometry -----------------------------------------------------------

int MVEditorView::GetSystemTopIndexFromPosition(float y)
{
    if (!pScore)
        return -1;
    // Finds the first system whose lower edge is at or below y, so a y in the gap between two
    // systems belongs to the lower one. With systems at 0 to 100 and 150 to 250, y 120 gives 1 and
    // y 260 gives -1. The systems must be ordered from top to bottom.
    for (uint32_t i = 0; i < pScore->systemCount; ++i) {
        const MVSystem* system = MVBoxSystem(*pScore, static_cast<int>(i));
        if (system && MVBoxSystemTop(*pScore, *system) + system->ComputeHeight(*pScore) >= y)
            return static_cast<int>(i);
    }
    return -1;
}

// The counterpart for the box's lower side: searching from the end, it takes the last system that
// y has passed into by more than the system spacing. With tops at 0 and 150 and a spacing of 40, y
// 170 still gives 0 and y 200 gives 1.
int MVEditorView::GetSystemBottomIndexFromPosition(float y)
{
    if (!pScore)
        return -1;
    const float spacing = pScore->systemSpacing * pScore->staveHeight + pScore->systemSpacingMM;
    for (uint32_t i = pScore->systemCount; i-- > 0;) {
        const MVSystem* system = MVBoxSystem(*pScore, static_cast<int>(i));
        if (!system)
            continue;
        const float top = MVBoxSystemTop(*pScore, *system);
        if (top < y && y - top > spacing)
            return static_cast<int>(i);
    }
    return -1;
}

// Finds the first bar whose head, plus the allowance, reaches x, so a box may start anywhere over
// the clef, key or time and still include that bar. With the bar at 100, a head of 2 and
// staveHeight 10 the limit is 124: x 120 takes this bar, x 130 the next. The result is the bar's
// index in the score, not in the system.
int MVEditorView::GetLeftBarFromPosition(float x, unsigned int systemIndex) const
{
    const MVSystem* system = pScore ? MVBoxSystem(*pScore, static_cast<int>(systemIndex)) : nullptr;
    if (!system)
        return -1;
    const float u = pScore->staveHeight;
    for (uint32_t i = 0; i < system->barCount; ++i) {
        const MVBar* bar = pScore->GetBar(system->firstBar + i);
        float barX = 0;
        if (!bar || !MVBoxBarX(*bar, pRootNode, barX))
            continue;
        if (barX + (MVBoxBarHeadWidth(*bar) + kMVBoxBarEndAllowance) * u >= x)
            return static_cast<int>(bar->index);
    }
    return -1;
}

// Finds the last bar whose right end, less the allowance, lies at or before x. A bar at 100 with
// width 20 and staveHeight 10 ends at 300 and counts from 296 on. The loop does not stop at a
// match, as a later bar replaces an earlier one.
int MVEditorView::GetRightBarFromPosition(float x, unsigned int systemIndex) const
{
    const MVSystem* system = pScore ? MVBoxSystem(*pScore, static_cast<int>(systemIndex)) : nullptr;
    if (!system)
        return -1;
    const float u = pScore->staveHeight;
    int found = -1;
    for (uint32_t i = 0; i < system->barCount; ++i) {
        const MVBar* bar = pScore->GetBar(system->firstBar + i);
        float barX = 0;
        if (!bar || !MVBoxBarX(*bar, pRootNode, barX))
            continue;
        if (barX + (MVBarTotalWidth(*bar) - kMVBoxBarEndAllowance) * u <= x)
            found = static_cast<int>(bar->index);
    }
    return found;
}

// Refuses only a box that lies wholly to the left or wholly to the right of the first system,
// whose extent is used for every system. A box reaching past both margins passes.
bool MVEditorView::SelectionBoxValidLeftRightSides(float left, float right)
{
    const MVSystem* first = pScore ? MVBoxSystem(*pScore, 0) : nullptr;
    if (!first)
        return false;
    const float systemLeft = MVScenePageOffset(*pScore, first->page).x + first->ComputeLeft();
    const float systemRight = systemLeft + first->ComputeWidth();
    if (left < systemLeft && right < systemLeft)
        return false;
    return !(left > systemRight && right > systemRight);
}

// Counts the staves whose whole band lies inside top and bottom, measured at the system's first
// bar. No such stave gives 0; -1 is kept for a missing system or bar.
int MVEditorView::GetSelectedStaffCount(float top, float bottom, unsigned int systemIndex) const
{
    const MVSystem* system = pScore ? MVBoxSystem(*pScore, static_cast<int>(systemIndex)) : nullptr;
    const MVBar* bar = system ? pScore->GetBar(system->firstBar) : nullptr;
    if (!bar)
        return -1;
    int count = 0;
    for (uint32_t s = 0; s < pScore->staveCount; ++s) {
        if (!system->TakesStave(*pScore, s))
            continue;
        // The band starts with its top below its bottom, so a cell that ComputeCellRect cannot
        // measure is left out by the comparison that follows.
        LBoundingBox2T<float> band{0, 1, 0, 0};
        const_cast<MVEditorView*>(this)->ComputeCellRect(bar->GetCell(s), band);
        if (band.top <= band.bottom && band.top >= top && band.bottom <= bottom)
            ++count;
    }
    return count;
}

// Gives the first stave, in index order, whose band overlaps the box; full containment is the test
// of GetSelectedStaffCount. A score with one stave answers 0 without any geometry.
int MVEditorView::GetSelectedStaff(float top, float bottom, unsigned int systemIndex)
{
    if (pScore && pScore->staveCount == 1)
        return 0;
    const MVSystem* system = pScore ? MVBoxSystem(*pScore, static_cast<int>(systemIndex)) : nullptr;
    const MVBar* bar = system ? pScore->GetBar(system->firstBar) : nullptr;
    if (!bar)
        return -1;
    for (uint32_t s = 0; s < pScore->staveCount; ++s) {
        if (!system->TakesStave(*pScore, s))
            continue;
        LBoundingBox2T<float> band{0, 1, 0, 0};
        ComputeCellRect(bar->GetCell(s), band);
        if (band.top <= band.bottom && band.top <= bottom && band.bottom >= top)
            return static_cast<int>(s);
    }
    return -1;
}

// --- What the box touches -----------------------------------------------------

template <class T>
bool MVEditorView::IsRangeMarkIntersect(const T& mark, const LBoundingBox2T<float>& sceneBox)
{
    // Each piece of a mark has one link and two points, so 3 links with 4 points give 2 pieces.
    // The smaller number keeps the index within the links.
    const uint64_t pieces = std::min<uint64_t>(mark.links.GetCount(), mark.points.GetCount() / 2);
    for (uint64_t i = 0; i < pieces; ++i)
        if (MVSceneNode* node = MVBoxLiveSceneNode(mark.links[i], pRootNode))
            if (node->IntersectSceneRect(sceneBox))
                return true;
    return false;
}

// Selects all pieces of the mark, even if the box touched just one, so that a mark broken over
// several systems is highlighted as a whole.
template <class T>
void MVEditorView::RangeMarkSelect(const T& mark)
{
    const uint64_t pieces = std::min<uint64_t>(mark.links.GetCount(), mark.points.GetCount() / 2);
    for (uint64_t i = 0; i < pieces; ++i)
        Select(mark.links[i]);
}

namespace {

// Calls hit(link) for each object of the cell whose node touches the scene
// box, in the order the box visits them; hit returns false to stop.
template <class Hit, class RangeHit>
bool MVBoxVisitCell(const MVEditorView& view, MVCell& cell, const LBoundingBox2T<float>& sceneBox, Hit hit,
                    RangeHit rangeHit)
{
    auto touches = [&](const MVNodeLink* link) {
        MVSceneNode* node = MVBoxLiveSceneNode(link, view.pRootNode);
        return node && node->IntersectSceneRect(sceneBox);
    };
    // True means go on: an untouched object never stops the visit, and for a touched one the
    // caller's hit decides.
    auto test = [&](const MVNodeLink* link) { return !touches(link) || hit(link); };
    auto testAll = [&](const LVector<MVNodeLink*>& links) {
        for (uint64_t i = 0; i < links.GetCount(); ++i)
            if (!test(links[i]))
                return false;
        return true;
    };

    // In chord and lyric mode no voice is visited, so notes, slurs, tuplets and lyrics are all out
    // of the box's reach. Hidden voices are skipped in the same way.
    for (uint32_t v = 0; v < MVCell::kVoiceCount && !view.bChordLyricMode; ++v) {
        if (!view.bVoiceShown[v])
            continue;
        for (MVNote* note = cell.voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            for (uint64_t p = 0; p < note->pitches.GetCount(); ++p)
                if (note->pitches[p] && !test(&note->pitches[p]->links[MVPitch::kNoteHeadLink]))
                    return false;
            const LVector<MVSlur*>& slurs = note->Marks().slurs;
            for (uint64_t s = 0; s < slurs.GetCount(); ++s)
                if (slurs[s] && !testAll(slurs[s]->links))
                    return false;
            if (note->tuplet && !testAll(note->tuplet->links))
                return false;
            for (MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = static_cast<MVLyric*>(lyric->next))
                if (!test(&lyric->link))
                    return false;
        }
    }
    for (MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next))
        if (!test(&d->link))
            return false;
    for (MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next))
        if (!test(&t->link))
            return false;
    const MVCellRangeMarks& marks = cell.Marks();
    // Range marks go to rangeHit without a touch test here; the caller tests them piece by piece
    // with IsRangeMarkIntersect.
    auto ranges = [&](const auto& list) {
        for (uint64_t i = 0; i < list.GetCount(); ++i)
            if (list[i] && !rangeHit(*list[i]))
                return false;
        return true;
    };
    if (!ranges(marks.hairpins) || !ranges(marks.octaveMarks) || !ranges(marks.pedalLines))
        return false;
    for (MVChord* c = cell.chords.GetHead(); c; c = static_cast<MVChord*>(c->next))
        if (!test(&c->link))
            return false;
    if (!ranges(marks.guitarLines) || !ranges(marks.vibratos))
        return false;
    // Tempo marks belong to the bar and not to a cell, so they are visited with stave 0 only
    // instead of once for each stave.
    if (cell.bar && cell.stave && cell.stave->index == 0)
        for (MVDynamicTempo* m = cell.bar->dynamicTempos.GetHead(); m; m = static_cast<MVDynamicTempo*>(m->next))
            if (!test(&m->link))
                return false;
    return true;
}

} // namespace

// Converts the box from device to scene coordinates. If the view's matrix cannot be inverted, the
// result has its top below its bottom, and callers take that as no box.
LBoundingBox2T<float> MVEditorView::SelectionBoxSceneRect(const LBoundingBox2T<float>& box) const
{
    LMatrix<float> inverse = mTransform;
    if (!inverse.Invert())
        return LBoundingBox2T<float>{0, 1, 0, 0};
    return MVTransformCorners(inverse, box);
}

// Asks only whether anything is touched, so both callbacks return false at the first hit to end
// the visit.
bool MVEditorView::SelectionBoxIntersectCellNode(const LBoundingBox2T<float>& box, MVCell* cell)
{
    if (!cell || !pRootNode)
        return false;
    const LBoundingBox2T<float> sceneBox = SelectionBoxSceneRect(box);
    if (sceneBox.top > sceneBox.bottom)
        return false;
    bool found = false;
    MVBoxVisitCell(
        *this, *cell, sceneBox,
        [&](const MVNodeLink*) {
            found = true;
            return false;
        },
        [&](const auto& mark) {
            if (!IsRangeMarkIntersect(mark, sceneBox))
                return true;
            found = true;
            return false;
        });
    return found;
}

void MVEditorView::SelectionBoxHighlightCellNodes(const LBoundingBox2T<float>& box, MVCell* cell)
{
    if (!cell || !pRootNode)
        return;
    const LBoundingBox2T<float> sceneBox = SelectionBoxSceneRect(box);
    if (sceneBox.top > sceneBox.bottom)
        return;
    // Here the callbacks return true throughout, so that every touched object is reached. An
    // object met more than once is no problem, as Select ignores links already in the list.
    MVBoxVisitCell(
        *this, *cell, sceneBox,
        [&](const MVNodeLink* link) {
            Select(link);
            return true;
        },
        [&](const auto& mark) {
            if (IsRangeMarkIntersect(mark, sceneBox))
                RangeMarkSelect(mark);
            return true;
        });
}

// Selects the touched objects in the bars first to last, both included. The bounds are checked
// before Deselect, so a refused call leaves the present selection alone.
bool MVEditorView::HighlightBarNodes(unsigned int first, unsigned int last)
{
    if (!pScore || first >= pScore->barCount || last >= pScore->barCount || !pScore->GetBar(last)->system)
        return false;
    Deselect(false);
    for (unsigned b = first; b <= last; ++b) {
        const MVBar* bar = pScore->GetBar(b);
        for (uint32_t s = 0; bar && s < pScore->staveCount; ++s)
            SelectionBoxHighlightCellNodes(rcSelectionBox, bar->GetCell(s));
    }
    return true;
}

// --- The decision ---------------------------------------------------------------

bool MVEditorView::GetNodeSelectBar(unsigned int& first, unsigned int& last)
{
    // Finds the lowest and highest bar with a touched object; bars between them need not have one.
    // The two outputs are written only when something is found.
    bool found = false;
    for (uint32_t b = 0; pScore && b < pScore->barCount; ++b) {
        const MVBar* bar = pScore->GetBar(b);
        for (uint32_t s = 0; bar && s < pScore->staveCount; ++s) {
            if (!SelectionBoxIntersectCellNode(rcSelectionBox, bar->GetCell(s)))
                continue;
            if (!found)
                first = b;
            last = b;
            found = true;
            // One touched cell is enough to count the bar.
            break;
        }
    }
    return found;
}

bool MVEditorView::GetSystemSelectBar(unsigned int& first, unsigned int& last)
{
    // A bar range needs the box's upper and lower sides to match systems and its left and right
    // sides to match bars. The left bar is sought in the top system and the right bar in the
    // bottom one, so a box over several systems covers all bars in reading order between them.
    const LBoundingBox2T<float> box = SelectionBoxSceneRect(rcSelectionBox);
    if (box.top > box.bottom)
        return false;
    const int top = GetSystemTopIndexFromPosition(box.top);
    const int bottom = GetSystemBottomIndexFromPosition(box.bottom);
    if (top < 0 || bottom < 0 || !SelectionBoxValidLeftRightSides(box.left, box.right))
        return false;
    const int left = GetLeftBarFromPosition(box.left, static_cast<unsigned>(top));
    const int right = GetRightBarFromPosition(box.right, static_cast<unsigned>(bottom));
    // A box lying inside one bar ends here: drawn within bar 5 past its head and short of its end,
    // it gives left 6 and right 4.
    if (left < 0 || right < 0 || left > right)
        return false;
    // Within one system the box must also hold at least one complete stave band; otherwise it
    // counts as touching objects only.
    if (top == bottom && GetSelectedStaffCount(box.top, box.bottom, static_cast<unsigned>(top)) < 1)
        return false;
    first = static_cast<unsigned>(left);
    last = static_cast<unsigned>(right);
    return true;
}

// Runs afresh on every move. It returns true after making a selection and records its bars in
// nBoxBarFirst and nBoxBarLast, from which SelectionBox knows later that there is something to
// take back.
bool MVEditorView::SelectionBoxBarSelect()
{
    if (!pScore || !pRootNode || rcSelectionBox.GetWidth() <= 0 || rcSelectionBox.GetHeight() <= 0)
        return false;
    unsigned nodeFirst = 0, nodeLast = 0, first = 0, last = 0;
    const bool nodeHit = GetNodeSelectBar(nodeFirst, nodeLast);
    const bool systemHit = GetSystemSelectBar(first, last);
    // No whole bars are spanned, so the touched objects are selected one by one instead.
    if (!systemHit) {
        if (!nodeHit || !HighlightBarNodes(nodeFirst, nodeLast))
            return false;
        nBoxBarFirst = static_cast<int>(nodeFirst);
        nBoxBarLast = static_cast<int>(nodeLast);
        return true;
    }
    if (nodeHit) {
        // Touched objects can lie outside the spanned bars and widen the range: bars 3 to 5 with
        // objects touched in 2 and 6 become 2 to 6.
        first = std::min(first, nodeFirst);
        last = std::max(last, nodeLast);
    }
    const MVBar* firstBar = pScore->GetBar(first);
    const MVBar* lastBar = pScore->GetBar(last);
    if (!firstBar || !lastBar || !firstBar->system || !lastBar->system)
        return false;

    // All staves, unless the range stays in one system, exactly one stave is fully inside the box
    // and no object on another stave is touched.
    unsigned stave = static_cast<unsigned>(-1);
    if (firstBar->system == lastBar->system) {
        const LBoundingBox2T<float> box = SelectionBoxSceneRect(rcSelectionBox);
        const int system = MVBoxSystemIndex(*pScore, firstBar->system);
        const int count = system < 0 ? -1 : GetSelectedStaffCount(box.top, box.bottom, static_cast<unsigned>(system));
        const int t = count == 1 ? GetSelectedStaff(box.top, box.bottom, static_cast<unsigned>(system)) : -1;
        bool oneStave = t >= 0;
        // Without nodeHit no object was touched anywhere, so there is nothing to search for on the
        // other staves.
        for (unsigned b = first; oneStave && nodeHit && b <= last; ++b) {
            const MVBar* bar = pScore->GetBar(b);
            for (uint32_t s = 0; bar && s < pScore->staveCount; ++s)
                if (static_cast<int>(s) != t && SelectionBoxIntersectCellNode(rcSelectionBox, bar->GetCell(s))) {
                    oneStave = false;
                    break;
                }
        }
        if (oneStave)
            stave = static_cast<unsigned>(t);
    }
    // SetBarSelection replaces the bar range but not the object list, so objects selected on an
    // earlier move are cleared here.
    Deselect(false);
    SetBarSelection(first, last - first + 1, stave);
    nBoxBarFirst = static_cast<int>(first);
    nBoxBarLast = static_cast<int>(last);
    return true;
}

// --- Tracking -----------------------------------------------------------------

void MVEditorView::SelectionBox(int x, int y)
{
    bSelectionBoxActive = true;
    // The origin is kept in scene coordinates and converted on each move, so it stays at its place
    // on the paper when the view is panned during the drag.
    const LPointTemplate<float> origin = mTransform.TransformPoint(ptSelectionBoxOrigin);
    const float ox = std::ceil(origin.x), oy = std::ceil(origin.y);
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // Sorting the corners lets the box be dragged in any direction: origin (50, 80) and pointer
    // (20, 30) give left 20, top 30, right 50 and bottom 80.
    rcSelectionBox = LBoundingBox2T<float>{std::min(ox, px), std::min(oy, py), std::max(ox, px), std::max(oy, py)};
    if (pRootNode) {
        // The area repainted is the whole scene's extent, rounded outwards to full pixels.
        const LBoundingBox2T<float> r = MVTransformCorners(mTransform, pRootNode->GetHierarchyBounds());
        Update(LBoundingBox2T<int>{MVBoxPixel(std::floor(r.left)), MVBoxPixel(std::floor(r.top)),
                                   MVBoxPixel(std::ceil(r.right)), MVBoxPixel(std::ceil(r.bottom))});
    }
    // Clears only what the box itself had selected. If it has selected nothing so far, an existing
    // selection stays.
    if (!SelectionBoxBarSelect() && nBoxBarFirst != -1 && nBoxBarLast != -1) {
        Deselect(false);
        nBoxBarFirst = -1;
        nBoxBarLast = -1;
    }
}

// Pans one step per call while the mouse is captured and y is at or beyond the upper or lower edge
// of the view.
void MVEditorView::SelectionBoxAutoScroll(int y)
{
    if (!IsCaptured())
        return;
    if (y < 1)
        PanDevice(0, -kMVBoxAutoScrollStep);
    else if (y >= GetHeight())
        PanDevice(0, kMVBoxAutoScrollStep);
}

void MVEditorView::SelectionBoxEnd()
{
    // Only an armed box is ended, so a repeated call does nothing. The flag drops before the
    // capture is released, so a call arriving during the release returns here as well.
    if (!bSelectionBoxArmed)
        return;
    bSelectionBoxArmed = false;
    bSelectionBoxActive = false;
    bSelectionBoxStartPending = false;
    Update();
    // Forgets which bars the box had chosen but leaves the selection itself in place as the result
    // of the drag.
    nBoxBarFirst = -1;
    nBoxBarLast = -1;
    rcSelectionBox = LBoundingBox2T<float>{};
    if (IsCaptured())
        ReleaseCapture();
    if (pMainDialog)
        pMainDialog->UpdateControlsFromScore(this);
}
