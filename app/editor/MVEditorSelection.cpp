// What the user has selected in one score: the object list, the bar range
// with its highlight rectangles, the hover focus and the anchor of a
// modifier-click range, and the rules by which mouse clicks select.

#include <algorithm>
#include <new>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"

namespace {

// Repaints the node only when its state really changes.
void MVSetPickableState(MVPickable& node, MVPickableState state)
{
    if (node.GetState() == state)
        return;
    node.SetState(state);
    node.Update();
}

} // namespace

namespace {

// A bound point's place in its bar: the anchor note's, else its own.
float MVBindingBarPosition(const MVCellBinding& binding)
{
    return binding.note ? binding.note->GetBarPosition() : binding.x;
}

} // namespace

// Looks up the node that the link has under this view's root, so the result can change whenever
// the scene does. It is null without a link, a root or a node, and also when the node is not an
// MVPickable. Callers look it up again and test it each time rather than keep it.
MVPickable* MVEditorView::GetLiveNode(const MVNodeLink* link) const
{
    if (!link || !pRootNode)
        return nullptr;
    const MVNodeLink::Item* item = link->Find(pRootNode);
    MVSceneNode* node = item ? item->GetNode() : nullptr;
    return node ? dynamic_cast<MVPickable*>(node) : nullptr;
}

// Compares link pointers and not nodes, so an entry still counts as selected after its node has
// gone, until ValidateSelection drops it.
bool MVEditorView::IsSelected(const MVNodeLink* link) const
{
    if (!link)
        return false;
    for (const MVListableNodeLink* e = lstSelection.GetHead(); e; e = e->next)
        if (e->link == link)
            return true;
    return false;
}

// A link needs a live node and enters the list at most once, which lets callers select the same
// slur or tuplet from several notes and keeps nSelectionCount equal to the list's length.
// CanSelect is not asked here; SelectOnClick does that.
void MVEditorView::Select(const MVNodeLink* link)
{
    MVPickable* node = GetLiveNode(link);
    if (!node || IsSelected(link))
        return;
    MVListableNodeLink* entry = new (std::nothrow) MVListableNodeLink(const_cast<MVNodeLink*>(link), pRootNode);
    // The node is marked only after the entry exists, so a failed allocation leaves neither a
    // count nor a highlight behind.
    if (!entry)
        return;
    // New entries go to the head, so the oldest is at the tail; SelectOnClick depends on this when
    // it looks for an anchor.
    lstSelection.AddHead(entry);
    ++nSelectionCount;
    MVSetPickableState(*node, kMVPickableStateSelected);
}

// Takes one link out of the list; an unknown link changes nothing. The node's state is reset
// before the entry is deleted, because the node is reached through that entry. The anchor goes too
// if it was this link, so that a later range does not start from an unselected object.
void MVEditorView::Deselect(const MVNodeLink* link)
{
    if (!link)
        return;
    LListDeleteIterator<MVListableNodeLink> it(lstSelection);
    while (it.IsValid() && it.Get()->link != link)
        it.Next();
    if (!it.IsValid())
        return;
    if (MVPickable* node = it.Get()->GetNode())
        MVSetPickableState(*node, kMVPickableStateNormal);
    it.Delete();
    if (nSelectionCount)
        --nSelectionCount;
    if (pAnchorLink == link)
        pAnchorLink = nullptr;
}

// Clears in two strengths. With keepFocus only the object list and nTabStringInput are reset, and
// focus, anchor and bar range survive; without it those are cleared as well.
// ComputeMultipleSelection relies on the first form to keep its anchor.
void MVEditorView::Deselect(bool keepFocus)
{
    for (MVListableNodeLink* e = lstSelection.GetHead(); e; e = e->next)
        if (MVPickable* node = e->GetNode())
            if (node->GetState() > kMVPickableStateFocused)
                MVSetPickableState(*node, kMVPickableStateNormal);
    lstSelection.Clear();
    nSelectionCount = 0;
    nTabStringInput = -1;
    if (keepFocus)
        return;
    pAnchorLink = nullptr;
    if (MVPickable* focused = GetLiveNode(pFocusLink)) {
        MVSetPickableState(*focused, kMVPickableStateNormal);
        focused->EvLeaveFocus();
        if (bInfoTextShown) {
            pMainDialog->UpdateMidiStatus();
            bInfoTextShown = false;
        }
    }
    pFocusLink = nullptr;
    // Called while the old range and its rectangles are still in place, before they are cleared
    // below. SetBarSelection keeps the same order.
    UpdateBarHighlight();
    nBarSelectionStart = -1;
    nBarSelectionStave = -1;
    nBarSelectionCount = 0;
    vecBarSelectionRects.SetCount(0);
    vecCellSelectionRects.SetCount(0);
}

// Drops the entries whose nodes no longer exist, and the anchor with them if it was one of those.
// Next is called only for entries that stay.
void MVEditorView::ValidateSelection()
{
    unsigned removed = 0;
    LListDeleteIterator<MVListableNodeLink> it(lstSelection);
    while (it.IsValid()) {
        if (it.Get()->GetNode()) {
            it.Next();
            continue;
        }
        if (pAnchorLink == it.Get()->link)
            pAnchorLink = nullptr;
        it.Delete();
        ++removed;
    }
    // The count is unsigned, so it is held at zero rather than allowed to wrap.
    nSelectionCount = removed > nSelectionCount ? 0 : nSelectionCount - removed;
}

// The arguments are unsigned, but the value -1 cast to unsigned comes back as -1 in the fields: as
// stave it means all staves, as first it means no bar. The highlight is updated once with the old
// rectangles and once with the new. The object list is not touched; callers that want it empty
// call Deselect first.
void MVEditorView::SetBarSelection(unsigned first, unsigned count, unsigned stave)
{
    UpdateBarHighlight();
    nBarSelectionStart = static_cast<int>(first);
    nBarSelectionCount = count;
    nBarSelectionStave = static_cast<int>(stave);
    if (!HasBarSelection()) {
        // No range: no rectangles of an old one are left to draw.
        vecBarSelectionRects.SetCount(0);
        vecCellSelectionRects.SetCount(0);
    }
    ComputeSelectionRect();
    UpdateBarHighlight();
}

// Selects the bar and stave of the pitch's note, together with the first pitch of the closest
// earlier note in that cell. The old object list is cleared even if the pitch turns out to have no
// usable note or cell.
void MVEditorView::SetBarSelection(MVPitch& pitch)
{
    Deselect(true);
    MVBaseNote* base = pitch.note;
    // A grace note stands for the note that owns its chain.
    for (unsigned guard = 0; base && base->GetNoteClassType() == MVNoteClassGraceNote && guard < 1024; ++guard)
        base = static_cast<MVGraceNote*>(base)->host;
    if (!base || base->GetNoteClassType() != MVNoteClassNote)
        return;
    MVCell* cell = base->GetCell();
    if (!cell || !cell->bar || !cell->stave)
        return;
    const float own = base->GetBarPosition();
    MVNote* before = nullptr;
    // Searches all voices for the greatest position above 0 and below the note's own. With notes
    // at 0, 1 and 2 and the pitch's note at 3, the one at 2 is taken; with only a note at 0, none
    // is. On equal positions the first voice wins.
    for (MVVoice& voice : cell->voices)
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
            if (note->position > 0 && note->position < own && (!before || note->position > before->position))
                before = note;
    if (before && before->pitches.GetCount() > 0)
        Select(&before->pitches[0]->links[MVPitch::kNoteHeadLink]);
    SetBarSelection(cell->bar->index, 1, cell->stave->index);
}

void MVEditorView::ComputeSelectionRect()
{
    if (!HasBarSelection())
        return;
    vecBarSelectionRects.SetCount(0);
    vecCellSelectionRects.SetCount(0);
    const unsigned start = static_cast<unsigned>(nBarSelectionStart);
    const unsigned bars = pScore ? pScore->barCount : 0;
    // Cuts the range to the bars the score has: start 6 with count 5 in a score of 8 bars gives 2.
    // A start past the end gives 0 first, so that bars - start cannot wrap.
    const unsigned count = start >= bars ? 0 : std::min(nBarSelectionCount, bars - start);
    for (unsigned i = 0; i < count; ++i) {
        const MVBar* bar = pScore->GetBar(start + i);
        LBoundingBox2T<float> rect;
        ComputeBarRect(bar, rect);
        // A rectangle is added even if ComputeBarRect could not fill it, so entry i belongs to bar
        // start + i.
        vecBarSelectionRects.Add(rect);
        if (nBarSelectionStave != -1) {
            LBoundingBox2T<float> cellRect;
            ComputeCellRect(bar ? bar->GetCell(static_cast<uint32_t>(nBarSelectionStave)) : nullptr, cellRect);
            vecCellSelectionRects.Add(cellRect);
        }
    }
}

// Leaves rect untouched when the bar has no system or no node in this scene, so the caller's
// initial value is what remains. Heights are in stave heights and are scaled to scene units: with
// y 100, staveHeight 8 and a range of 0 to 10, the rectangle runs from 100 to 180.
void MVEditorView::ComputeBarRect(const MVBar* bar, LBoundingBox2T<float>& rect)
{
    if (!bar || !bar->system || !pScore || pScore->staveCount == 0)
        return;
    const MVNodeLink::Item* item = bar->links[MVBar::kLinkOwn].Find(pRootNode);
    const MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!node)
        return;
    const float u = pScore->staveHeight;
    float bottom = 0;
    const float top = bar->system->GetStaveLinesYRange(bottom);
    const float x = node->GetPositionX(), y = node->GetPositionY();
    rect = LBoundingBox2T<float>{x, y + top * u, x + MVBarTotalWidth(*bar) * u, y + bottom * u};
}

// Has the bar's horizontal extent but only the height of the cell's own stave. On failure rect
// stays as it was, and callers that must notice this pass in a band whose top lies below its
// bottom.
void MVEditorView::ComputeCellRect(const MVCell* cell, LBoundingBox2T<float>& rect)
{
    if (!cell || !cell->stave || !pScore || pScore->staveCount == 0)
        return;
    const MVBar* bar = cell->bar;
    if (!bar || !bar->system)
        return;
    const MVNodeLink::Item* item = bar->links[MVBar::kLinkOwn].Find(pRootNode);
    const MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!node)
        return;
    const float u = pScore->staveHeight;
    const float top = bar->system->ComputeStaveOffset(cell->stave->index);
    const float height = cell->stave->GetStaveHeight();
    const float x = node->GetPositionX(), y = node->GetPositionY();
    rect = LBoundingBox2T<float>{x, y + top * u, x + MVBarTotalWidth(*bar) * u, y + (top + height) * u};
}

void MVEditorView::UpdateFocus()
{
    if (!pRootNode || !bTrackFocus)
        return;
    // The flag is up only during this hit test.
    bFocusTest = true;
    MVPickable* hit = pRootNode->IntersectPoint(ptCursorDevice.x, ptCursorDevice.y, mTransform);
    bFocusTest = false;
    if (!hit) {
        if (pFocusLink)
            ResetFocus();
        return;
    }
    hit->EvOnFocused();
    MVNodeLink* link = hit->GetNodeLink();
    // The same object under the cursor needs no new enter event or info text. A hit without a link
    // never matches, so it is treated as new each time.
    if (link && link == pFocusLink)
        return;
    // The old focus is released first, because ResetFocus also clears pFocusLink, which is set
    // again at the end.
    ResetFocus();
    MVSetPickableState(*hit, kMVPickableStateFocused);
    hit->EvEnterFocus();
    PickableInfo(*hit);
    pFocusLink = link;
}

void MVEditorView::RefreshFocusInfo()
{
    if (!bInfoTextShown)
        return;
    if (MVPickable* focused = GetLiveNode(pFocusLink))
        PickableInfo(*focused);
}

// Gives the node back the look it had under the hover, selected or normal, as the focused state
// replaces the selected one while the cursor is on it.
void MVEditorView::ResetFocus()
{
    if (MVPickable* focused = GetLiveNode(pFocusLink)) {
        MVSetPickableState(*focused, IsSelected(pFocusLink) ? kMVPickableStateSelected : kMVPickableStateNormal);
        focused->EvLeaveFocus();
        if (bInfoTextShown) {
            pMainDialog->UpdateMidiStatus();
            bInfoTextShown = false;
        }
    }
    pFocusLink = nullptr;
}

// Tells whether a plain click should clear the selection. A click on an already selected object
// keeps it; a click on nothing or on another object clears it. keepFocus is set when a selectable
// object inside the selected bars is clicked, and then the bar range survives. With start 4 and
// count 3, bars 4 to 6 qualify.
bool MVEditorView::IsResetSelection(bool& keepFocus)
{
    keepFocus = false;
    if (nSelectionCount == 0 && !HasBarSelection())
        return false;
    UpdateFocus();
    MVPickable* node = GetLiveNode(pFocusLink);
    if (!node)
        return true;
    if (IsSelected(pFocusLink))
        return false;
    if (!HasBarSelection())
        return true;
    const int bar = MVCellBarIndex(node->GetCell());
    if (node->CanSelect() && bar >= nBarSelectionStart &&
        static_cast<int64_t>(bar) < static_cast<int64_t>(nBarSelectionStart) + nBarSelectionCount)
        keepFocus = true;
    return true;
}

// Selects everything between the anchor and the focused object. Within one cell these are the
// objects placed between the two; across cells it becomes a range of whole bars on all staves.
// False means that nothing was selected.
bool MVEditorView::ComputeMultipleSelection()
{
    MVPickable* focused = GetLiveNode(pFocusLink);
    if (!focused || !pAnchorLink)
        return false;
    Deselect(true);
    MVPickable* anchor = GetLiveNode(pAnchorLink);
    if (!anchor)
        return false;
    MVCell* cell = focused->GetCell();
    MVCell* anchorCell = anchor->GetCell();
    if (!cell || !anchorCell) {
        Deselect(false);
        return false;
    }
    const int bar = MVCellBarIndex(cell), anchorBar = MVCellBarIndex(anchorCell);
    if (bar != anchorBar || MVCellStaveIndex(cell) != MVCellStaveIndex(anchorCell)) {
        Deselect(false);
        if (bar < 0 || anchorBar < 0)
            return false;
        // The click may lie on either side of the anchor: anchor in bar 7 and focus in bar 4 give
        // start 4 and count 4.
        const int lo = std::min(bar, anchorBar), hi = std::max(bar, anchorBar);
        SetBarSelection(static_cast<unsigned>(lo), static_cast<unsigned>(hi - lo + 1), static_cast<unsigned>(-1));
        return true;
    }
    const float lo = std::min(focused->GetBarOffset(), anchor->GetBarOffset());
    const float hi = std::max(focused->GetBarOffset(), anchor->GetBarOffset());
    auto inRange = [&](float x) { return x >= lo && x <= hi; };
    auto noteIn = [&](const MVBaseNote* n) { return n && n->GetCell() == cell && inRange(n->GetBarPosition()); };

    for (MVVoice& voice : cell->voices) {
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            // The early stop needs each voice's notes in ascending position.
            if (note->position > hi)
                break;
            if (!inRange(note->position))
                continue;
            for (uint64_t p = 0; p < note->pitches.GetCount(); ++p)
                Select(&note->pitches[p]->links[MVPitch::kNoteHeadLink]);
            const LVector<MVSlur*>& slurs = note->Marks().slurs;
            for (uint64_t s = 0; s < slurs.GetCount(); ++s) {
                MVSlur* slur = slurs[s];
                // A slur is taken only if both of its ends lie in this cell and range, and the
                // tuplet below follows the same rule.
                if (slur && noteIn(slur->start) && noteIn(slur->end) && !slur->links.IsEmpty())
                    Select(slur->links[0]);
            }
            MVTuplet* tuplet = note->tuplet;
            if (tuplet && noteIn(tuplet->first) && noteIn(tuplet->last) && !tuplet->links.IsEmpty())
                Select(tuplet->links[0]);
        }
    }
    for (MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next))
        if (inRange(d->GetBarPosition()))
            Select(&d->link);
    for (MVCellText* t = cell->cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next))
        if (inRange(t->GetBarPosition()))
            Select(&t->link);
    auto rangeMarks = [&](const auto& marks, bool exactlyTwo) {
        for (uint64_t i = 0; i < marks.GetCount(); ++i) {
            const auto* mark = marks[i];
            const uint64_t n = mark ? mark->points.GetCount() : 0;
            // Hairpins and octave marks with more than two points are passed over, while a pedal
            // line may have more as long as its first and last points are inside.
            if (n < 2 || (exactlyTwo && n != 2) || mark->links.IsEmpty())
                continue;
            const auto* first = mark->GetStart();
            const auto* last = mark->GetEnd();
            if (first->cell == cell && last->cell == cell && inRange(MVBindingBarPosition(first->binding)) &&
                inRange(MVBindingBarPosition(last->binding)))
                Select(mark->links[0]);
        }
    };
    const MVCellRangeMarks& marks = cell->Marks();
    rangeMarks(marks.hairpins, true);
    rangeMarks(marks.octaveMarks, true);
    rangeMarks(marks.pedalLines, false);
    for (MVChord* c = cell->chords.GetHead(); c; c = static_cast<MVChord*>(c->next))
        if (inRange(c->GetBarPosition()))
            Select(&c->link);
    return nSelectionCount > 0;
}

// Without a single chosen stave the cell is not looked at; otherwise it must be on that stave and
// within the bars.
bool MVEditorView::IsMoveBarSelection(const MVCell& cell) const
{
    if (!HasBarSelection())
        return false;
    if (nBarSelectionStave == -1)
        return true;
    const int bar = MVCellBarIndex(&cell);
    return MVCellStaveIndex(&cell) == nBarSelectionStave && bar >= nBarSelectionStart &&
           static_cast<int64_t>(bar) < static_cast<int64_t>(nBarSelectionStart) + nBarSelectionCount;
}

// A plain click replaces the selection, control toggles one object or spans bars, and option spans
// from the anchor. It returns true for an option range and for a control click in a cell other
// than the anchor's, and false otherwise.
bool MVEditorView::SelectOnClick(bool control, bool option)
{
    if (!control && !option) {
        bool keepFocus = false;
        if (IsResetSelection(keepFocus))
            Deselect(keepFocus);
    }
    if ((control || option) && !pAnchorLink) {
        MVListableNodeLink* oldest = lstSelection.GetHead();
        // Without an anchor, the object selected first takes that role; it is at the tail of the
        // list.
        while (oldest && oldest->next)
            oldest = oldest->next;
        if (oldest)
            pAnchorLink = oldest->link;
    }
    // Needed again because Deselect may just have cleared pFocusLink.
    UpdateFocus();
    if (option && nSelectionCount > 0) {
        if (ComputeMultipleSelection())
            return true;
        Deselect(true);
    }
    MVPickable* node = GetLiveNode(pFocusLink);
    if (!node)
        return false;
    if (!IsSelected(pFocusLink)) {
        if (!node->CanSelect())
            return false;
        if (!pAnchorLink)
            pAnchorLink = pFocusLink;
        MVPickable* anchor = GetLiveNode(pAnchorLink);
        MVCell* anchorCell = anchor ? anchor->GetCell() : nullptr;
        MVCell* cell = node->GetCell();
        if (control && nSelectionCount > 0 && (!anchorCell || !cell || anchorCell != cell)) {
            // Both bar indices are read before Deselect, which forgets the anchor. Objects of
            // different cells are not collected one by one: the bars between them are selected on
            // all staves instead.
            const int a = MVCellBarIndex(anchorCell), b = MVCellBarIndex(cell);
            if (anchorCell && cell && a >= 0 && b >= 0) {
                Deselect(false);
                const int lo = std::min(a, b), hi = std::max(a, b);
                SetBarSelection(static_cast<unsigned>(lo), static_cast<unsigned>(hi - lo + 1),
                                static_cast<unsigned>(-1));
            }
            return true;
        }
        Select(pFocusLink);
        pMainDialog->UpdateControlsFromScore(this);
    } else if (control) {
        Deselect(pFocusLink);
    }
    return false;
}

void MVEditorView::SelectBarOnClick(const LPointTemplate<float>& point, bool option, int previousStart,
                                    unsigned previousCount, int previousStave)
{
    // Bars are chosen only when no operation is active and no object has the focus.
    if (pOperation || GetLiveNode(pFocusLink) || !pScore)
        return;
    MVScoreLocation location;
    pScore->ComputeLocation(point, location, 0.5f);
    MVCell* cell = location.cell;
    if (cell) {
        LBoundingBox2T<float> band;
        // Top 1 and bottom 0 form a band that no y can satisfy, so a cell whose rectangle cannot
        // be computed counts as missed.
        band.top = 1;
        band.bottom = 0;
        ComputeCellRect(cell, band);
        if (!(point.y >= band.top && point.y <= band.bottom))
            cell = nullptr;
    }
    const int b = MVCellBarIndex(cell);
    const int s = cell ? MVCellStaveIndex(cell) : -1;
    const bool previous = previousStart != -1 && previousCount != 0;
    int start = b;
    unsigned count = 1;
    // The range's start is the fixed end. With bars 5 to 8 selected, a click on bar 6 leaves 5 to
    // 6 and a click on bar 2 gives 2 to 5.
    if (option && HasBarSelection() && b != -1) {
        const int lo = std::min(nBarSelectionStart, b), hi = std::max(nBarSelectionStart, b);
        start = lo;
        count = static_cast<unsigned>(hi - lo + 1);
    }
    if (start == nBarSelectionStart && count == nBarSelectionCount) {
        // Option on an unchanged range widens it from one stave to all.
        if (option && previous && previousStave != -1)
            SetBarSelection(static_cast<unsigned>(start), count, static_cast<unsigned>(-1));
        return;
    }
    int stave;
    if (option)
        stave = previousStart == b && previousCount == 1 ? -1 : (!previous || previousStave == s) ? s : -1;
    else
        stave = previous && previousStave == s && previousStart == b ? -1 : s;
    SetBarSelection(static_cast<unsigned>(start), count, static_cast<unsigned>(stave));
}

void MVEditorView::SetInsertSettings(MVNoteType type, bool rest)
{
    if (pOperation && pOperation->GetOperationType() == 0)
        pMainDialog->SetNoteTool(type, rest);
}
