/*
 * Two mouse tools that join notes, plus the helpers they share for finding the focused head,
 * ordering notes in time and colouring nodes. In both tools the first button release over a
 * pitched head fixes the start, pointer moves change the score itself to show the candidate, and a
 * second release hands the result to the view. Until then the voice filter of the view is
 * overridden with the start note's voice. Each live change is followed by CommitChange and then
 * UpdateScene. The slur tool binds and unbinds one slur object, whereas the glissando tool
 * executes and undoes a whole command.
 */
#include "app/tools/MVConnectionOperations.h"

#include "app/commands/MVConnectionCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/scene/MVNoteNodes.h"
#include "app/tools/MVCellBindings.h"
#include "mac/drawing/LGuiCursor.h"

namespace {

// Fine time from the start of the voice to the note.
int64_t MVConnOpStartInVoice(const MVNote& note)
{
    // Adds up the durations of the notes that precede this one, so the third note of a voice gets
    // the first two durations. A note without a voice gives 0.
    const MVVoice* voice = note.GetVoice();
    int64_t t = 0;
    for (const MVNote* n = voice ? voice->notes.GetHead() : nullptr; n && n != &note;
         n = static_cast<const MVNote*>(n->next))
        t += MVComputeNoteDuration(n);
    return t;
}

// The main note a grace note leads to; null when the chain leads nowhere.
const MVNote* MVConnOpMainNote(const MVBaseNote& note)
{
    const MVBaseNote* n = &note;
    // The step limit ends the walk even if the host links form a loop; the result is then null, as
    // for a broken chain.
    for (int guard = 0; n && guard < 4096; ++guard) {
        if (n->GetNoteClassType() == MVNoteClassNote)
            return static_cast<const MVNote*>(n);
        if (n->GetNoteClassType() != MVNoteClassGraceNote)
            return nullptr;
        n = static_cast<const MVGraceNote*>(n)->host;
    }
    return nullptr;
}

// True when the note's stave has at least one linked stave; a missing note, cell or stave counts
// as not linked.
bool MVConnOpLinkedStave(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && cell->stave && cell->stave->linkedStaves.GetCount() > 0;
}

// The mouse lies over a bar cell.
bool MVConnOpOverCell(MVToolHost* view)
{
    if (!view || !view->GetScore())
        return false;
    MVScoreLocation location;
    view->GetScore()->ComputeLocation(view->GetCursor(), location, 0.5f);
    return location.cell != nullptr;
}

// The focus is refreshed before its link is read, so the answer fits the present pointer position.
// The type test has to come before the cast, since the focused node can be something other than a
// notehead.
MVPitch* MVConnOpFocusedPitch(MVToolHost* view)
{
    if (!view)
        return nullptr;
    view->UpdateFocus();
    MVPickable* node = view->GetLiveNode(view->GetFocusLink());
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    return static_cast<MVNoteHeadNode*>(node)->GetPitch();
}

// The tool keeps the press over a cell and over any head: a bar's first
// head reaches left of the cell's note area, and its own click would
// select the note instead.
bool MVConnOpTakesPress(MVToolHost* view)
{
    return MVConnOpOverCell(view) || MVConnOpFocusedPitch(view);
}

} // namespace

// Bars are compared first because the time in the voice says nothing across bars: a note in bar 3
// comes before any in bar 5, whatever their offsets. Only within the same bar do the summed
// durations decide.
int MVCompareNoteStartTime(const MVBaseNote& a, const MVBaseNote& b)
{
    const MVCell* ca = a.GetCell();
    const MVCell* cb = b.GetCell();
    const int barA = MVCellBarIndex(ca);
    const int barB = MVCellBarIndex(cb);
    if (barA != barB)
        return barA < barB ? -1 : 1;
    const MVNote* na = MVConnOpMainNote(a);
    const MVNote* nb = MVConnOpMainNote(b);
    if (!na || !nb)
        return 0;
    const int64_t ta = MVConnOpStartInVoice(*na);
    const int64_t tb = MVConnOpStartInVoice(*nb);
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

void MVSetConnectionNodeState(MVToolHost* view, const MVNodeLink* link, MVPickableState state)
{
    MVPickable* node = view ? view->GetLiveNode(link) : nullptr;
    if (!node || node->GetState() == state)
        return;
    node->SetState(state);
    node->Update();
}

// --- Slurs -------------------------------------------------------------------------------

MVCreateSlurOperation::~MVCreateSlurOperation()
{
    // Cancel took a listed slur out already; one never listed is ours.
    if (pSlur && !pSlur->start && !pSlur->end) {
        // A slur found in the score's list is left alone. Without a view or score there is no list
        // to search, and the slur is deleted.
        bool listed = false;
        if (pView && pView->GetScore())
            for (const MVSlur* s : pView->GetScore()->slurs)
                listed = listed || s == pSlur;
        if (!listed)
            delete pSlur;
    }
}

// Does nothing when a slur is already held, so the move and release handlers can call it again
// freely. If the allocation fails pSlur stays null, which the other methods test for.
MVOperationState MVCreateSlurOperation::Start()
{
    if (!pSlur) {
        pSlur = new (std::nothrow) MVSlur;
        if (pSlur)
            pSlur->bPhraseMark = bKind;
    }
    return MVOperationContinue;
}

MVPitch* MVCreateSlurOperation::FocusedPitch() { return MVConnOpFocusedPitch(pView); }

// The slur enters the list before it is attached. If attaching leaves it without a start, Unbind
// takes it out again, and pEndNote is set only once the binding holds.
void MVCreateSlurOperation::Bind(MVBaseNote* end)
{
    MVScore* score = pView ? pView->GetScore() : nullptr;
    if (!score || !pSlur || !pStartNote || !end)
        return;
    if (!score->slurs.Add(pSlur))
        return;
    score->AttachSlur(pSlur, pStartNote, end);
    if (!pSlur->start) {
        Unbind();
        return;
    }
    pEndNote = end;
}

void MVCreateSlurOperation::Unbind()
{
    MVScore* score = pView ? pView->GetScore() : nullptr;
    if (!score || !pSlur)
        return;
    if (pSlur->start || pSlur->end)
        score->DetachSlur(pSlur);
    pSlur->DetachFromScene();
    // In list order: the slur in progress is the last one listed.
    uint64_t kept = 0;
    // Closes the gap in place: with A, B and the slur listed, A and B keep their slots and the
    // count drops to 2. A slur that is not listed leaves the list as it was.
    for (uint64_t i = 0; i < score->slurs.GetCount(); ++i)
        if (score->slurs[i] != pSlur)
            score->slurs[kept++] = score->slurs[i];
    score->slurs.SetCount(kept);
    pEndNote = nullptr;
}

void MVCreateSlurOperation::SetHover(MVNodeLink* link)
{
    // The start node is marked selected again on every call, and the tests against pStartNode
    // below keep the hover states from overwriting it. The old hover node is reset before its link
    // is replaced.
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateSelected);
    if (pHoverNode != pStartNode)
        MVSetConnectionNodeState(pView, pHoverNode, kMVPickableStateNormal);
    pHoverNode = link;
    pView->Deselect(true);
    if (pHoverNode != pStartNode)
        MVSetConnectionNodeState(pView, pHoverNode, kMVPickableStateFocused);
}

MVOperationState MVCreateSlurOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pSlur)
        Start();
    MVPitch* focused = FocusedPitch();
    if (!pStartNote)
        return MVOperationContinue;
    // Hovering over the start note itself gives no candidate, so a slur shown before is taken
    // away.
    MVBaseNote* candidate = focused && focused->note != pStartNote ? focused->note : nullptr;
    SetHover(focused ? pView->GetFocusLink() : nullptr);
    bool changed = false;
    if (pSlur && pSlur->start && pSlur->end) {
        Unbind();
        changed = true;
    }
    // A note whose first pitch has velocity 0 is not accepted as an end; a note with no pitches
    // is.
    if (candidate && (candidate->pitches.GetCount() == 0 || candidate->pitches[0]->velocity != 0)) {
        Bind(candidate);
        changed = true;
    }
    // Removing the old slur and binding the new one share a single commit. Moving over empty space
    // with nothing bound skips it.
    if (changed) {
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
    return MVOperationContinue;
}

MVOperationState MVCreateSlurOperation::EvLButtonDown(bool& handled)
{
    handled = MVConnOpTakesPress(pView);
    return MVOperationContinue;
}

MVOperationState MVCreateSlurOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pStartNote) {
        MVPitch* pitch = FocusedPitch();
        if (!pitch || pitch->IsRest() || !pitch->note)
            return MVOperationContinue;
        pStartNote = pitch->note;
        pStartNode = pView->GetFocusLink();
        MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateSelected);
        const MVVoice* voice = pStartNote->GetVoice();
        pView->GetVoiceFilter().nVoiceOverride = voice ? static_cast<int>(voice->index) : 0;
        pView->GetVoiceFilter().bVoiceOverride = true;
        return MVOperationContinue;
    }
    // A release with no bound slur keeps the start note, so the user can go on looking for an end.
    if (!pSlur || !pSlur->start || !pSlur->end)
        return MVOperationContinue;
    MVSlur* slur = pSlur;
    // Both ends must be on linked staves for the linked path; if only one is, the slur is recorded
    // as an ordinary command.
    const bool linked = MVConnOpLinkedStave(slur->start) && MVConnOpLinkedStave(slur->end);
    // The slur is the score's from here on: a fresh one waits for the next.
    pSlur = nullptr;
    pEndNote = nullptr;
    if (linked)
        pView->SetLinkedSlur(*slur);
    else
        pView->AddCommand(new (std::nothrow) MVCreateSlurCommand(pView->GetScore(), slur));
    pView->GetVoiceFilter().bVoiceOverride = false;
    // Makes the next slur at once, which works only because pSlur was cleared above.
    Start();
    pStartNote = nullptr;
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateNormal);
    pStartNode = nullptr;
    return MVOperationContinue;
}

bool MVCreateSlurOperation::ChangeCursor()
{
    LGuiCursor::SetResource(704, -1, -1);
    return true;
}

void MVCreateSlurOperation::Cancel()
{
    if (pView && pView->GetScore() && pSlur) {
        // Read before Unbind detaches the ends, because the score needs a new commit only if the
        // slur was showing.
        const bool bound = pSlur->start || pSlur->end;
        Unbind();
        if (bound) {
            pView->GetScore()->CommitChange();
            pView->UpdateScene();
        }
        delete pSlur;
        pSlur = nullptr;
    }
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateNormal);
}

// --- Glissandi ---------------------------------------------------------------------------

MVCreateGlissandoOperation::~MVCreateGlissandoOperation()
{
    // Still executed here only when the view went without a Cancel.
    delete pPreview;
}

MVPitch* MVCreateGlissandoOperation::FocusedPitch() { return MVConnOpFocusedPitch(pView); }

// The end must belong to another note of the same part and start strictly later. Two heads of one
// chord, notes starting together and backward pairs are all refused.
bool MVCreateGlissandoOperation::IsValidEnd(const MVPitch* start, const MVPitch* end)
{
    if (!start || !end || start == end || !start->note || !end->note || start->note == end->note)
        return false;
    const MVCell* a = start->note->GetCell();
    const MVCell* b = end->note->GetCell();
    if (!a || !b || !a->stave || !b->stave || a->stave->part != b->stave->part)
        return false;
    return MVCompareNoteStartTime(*start->note, *end->note) < 0;
}

// The command is undone before it is deleted, as the score would otherwise keep the previewed
// glissando. The caller commits the change when this returns true.
bool MVCreateGlissandoOperation::DropPreview()
{
    if (!pPreview)
        return false;
    pPreview->Undo();
    delete pPreview;
    pPreview = nullptr;
    return true;
}

MVOperationState MVCreateGlissandoOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    MVPitch* focused = FocusedPitch();
    if (!pStartPitch)
        return MVOperationContinue;
    MVPitch* candidate = IsValidEnd(pStartPitch, focused) ? focused : nullptr;
    // Moves that leave the candidate unchanged stop here, so the preview is not rebuilt while the
    // pointer stays on one head.
    if (candidate == pEndPitch)
        return MVOperationContinue;
    pEndPitch = candidate;
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateSelected);
    if (pHoverNode != pStartNode)
        MVSetConnectionNodeState(pView, pHoverNode, kMVPickableStateNormal);
    pHoverNode = focused ? pView->GetFocusLink() : nullptr;
    pView->Deselect(true);
    if (pHoverNode != pStartNode)
        MVSetConnectionNodeState(pView, pHoverNode, kMVPickableStateFocused);
    // The old preview goes before the next is made, so at most one is in the score at a time. A
    // rest as the end gets no preview, and a release there does nothing.
    bool changed = DropPreview();
    if (pEndPitch && pEndPitch->note && !pEndPitch->note->IsRest()) {
        pPreview = MVCreateGlissandoExecution(*pView->GetScore(), nType, pStartPitch, pEndPitch);
        if (pPreview) {
            pPreview->Execute();
            changed = true;
        }
    }
    if (changed) {
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
    return MVOperationContinue;
}

MVOperationState MVCreateGlissandoOperation::EvLButtonDown(bool& handled)
{
    handled = MVConnOpTakesPress(pView);
    return MVOperationContinue;
}

MVOperationState MVCreateGlissandoOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pStartPitch) {
        MVPitch* pitch = FocusedPitch();
        if (!pitch || pitch->IsRest() || !pitch->note)
            return MVOperationContinue;
        pStartPitch = pitch;
        pStartNode = pView->GetFocusLink();
        MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateSelected);
        const MVVoice* voice = pitch->note->GetVoice();
        pView->GetVoiceFilter().nVoiceOverride = voice ? static_cast<int>(voice->index) : 0;
        pView->GetVoiceFilter().bVoiceOverride = true;
        return MVOperationContinue;
    }
    if (!pPreview || !pEndPitch)
        return MVOperationContinue;
    // The linked path receives the pitches and the type rather than the command, so the preview is
    // undone first. Otherwise the command is passed on still executed, with pPreview cleared
    // beforehand so that the destructor cannot delete it.
    if (pStartPitch->IsLinked() && pEndPitch->IsLinked()) {
        DropPreview();
        pView->SetLinkedGlissando(*pStartPitch, *pEndPitch, nType);
    } else {
        MVCreateGlissandoCommand* done = pPreview;
        pPreview = nullptr;
        pView->AddCommand(done);
    }
    pView->GetVoiceFilter().bVoiceOverride = false;
    pStartPitch = nullptr;
    // Must be cleared too, since the next move compares its candidate with this pitch.
    pEndPitch = nullptr;
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateNormal);
    pStartNode = nullptr;
    return MVOperationContinue;
}

bool MVCreateGlissandoOperation::ChangeCursor()
{
    // Types 0, 1 and 2 select cursor resources 744, 745 and 746; any other value leaves the cursor
    // alone and returns false.
    if (nType < 0 || nType > 2)
        return false;
    LGuiCursor::SetResource(744 + nType, -1, -1);
    return true;
}

void MVCreateGlissandoOperation::Cancel()
{
    // DropPreview stands first in the condition so that it runs even without a view; the commit
    // follows only if a preview was removed.
    if (DropPreview() && pView && pView->GetScore()) {
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
    pEndPitch = nullptr;
    MVSetConnectionNodeState(pView, pHoverNode, kMVPickableStateNormal);
    MVSetConnectionNodeState(pView, pStartNode, kMVPickableStateNormal);
}
