/*
 * Builds a tuplet interactively between two noteheads of one voice on one staff. The first button
 * release stores the start note and creates a tuplet that is not yet in the score; each mouse move
 * after it detaches the tuplet and, over a suitable second note, binds it again with a fresh
 * count. The next release hands the bound tuplet to the command stack through TupletAdded, which
 * also makes tuplets on linked staves, and the operation is ready for another start note. Until
 * that hand-over pTuplet is owned here, so Cancel and the destructor detach it before deleting it.
 */
#include "app/tools/MVTupletOperation.h"

#include <new>

#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/tools/MVToolAppHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVTiesSlurs.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickable.h"
#include "app/tools/MVToolHost.h"
#include "mac/drawing/LGuiCursor.h"

namespace {

constexpr int kMVTupletCursor = 706;

// The note under the view's focus when the focus is a notehead.
MVBaseNote* TupletFocusedNote(MVToolHost& view, MVNodeLink*& link)
{
    link = nullptr;
    MVPickable* node = view.GetLiveNode(view.GetFocusLink());
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    MVPitch* pitch = static_cast<MVNoteHeadNode*>(node)->GetPitch();
    if (!pitch || !pitch->note)
        return nullptr;
    link = view.GetFocusLink();
    return pitch->note;
}

// A note without a voice yields ~0u, so two such notes compare as being in the same voice.
uint32_t TupletVoiceNumber(const MVBaseNote& note)
{
    const MVVoice* voice = note.GetVoice();
    return voice ? voice->index : ~0u;
}

bool TupletHasLinkedStave(const MVBaseNote& note)
{
    const MVStave* stave = MVGetStave(&note);
    return stave && stave->linkedStaves.GetCount() > 0;
}

// The numerator of the time signature of the note's bar; 0 without a bar.
uint32_t TupletBeats(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->bar ? cell->bar->timeSignature.beats : 0;
}

// Bar index first, then bar position.
bool TupletStartsLater(const MVBaseNote& a, const MVBaseNote& b)
{
    // Both notes need a cell with a bar, which EvMouseMove checks beforehand. Equal positions give
    // false, so the notes then keep their order.
    const MVBar* barA = a.GetCell()->bar;
    const MVBar* barB = b.GetCell()->bar;
    if (barA->index != barB->index)
        return barA->index > barB->index;
    return a.GetBarPosition() > b.GetBarPosition();
}

} // namespace

uint32_t MVTupletUnitValue(const MVBaseNote& note)
{
    const int type = static_cast<int>(note.noteType);
    if (type < -1 || type > 6)
        return 0;
    // Each step of the type halves the value and -1 doubles it: type 2 gives 64, or 96 when
    // dotted, and -1 gives 512. The range check above keeps the shift counts valid.
    const uint32_t plain = type >= 0 ? 256u >> type : 256u << -type;
    return note.dots > 0 ? plain + plain / 2 : plain;
}

uint32_t MVTupletCount(uint32_t totalFineTime, uint32_t unitValue)
{
    // The product and the doubled remainder are held in 64 bits so they cannot wrap. With an
    // eighth (32) as unit the divisor is 1,024: a span of 3,072 counts 3, and 2,560 counts 2
    // because an exact half rounds down.
    const uint64_t divisor = static_cast<uint64_t>(unitValue) * kMVFineTimePerUnit;
    if (divisor == 0)
        return 0;
    const uint64_t quotient = totalFineTime / divisor;
    const uint64_t remainder = totalFineTime % divisor;
    return static_cast<uint32_t>(quotient + (remainder * 2 > divisor ? 1 : 0));
}

MVCreateTupletOperation::~MVCreateTupletOperation()
{
    // A tuplet still in progress was never recorded: it is ours.
    if (pTuplet && pView && pView->GetScore() && pTuplet->first)
        pView->GetScore()->DetachTuplet(pTuplet);
    delete pTuplet;
    pTuplet = nullptr;
}

void MVCreateTupletOperation::SetLinkState(MVNodeLink* link, int state)
{
    if (!pView || !link)
        return;
    MVPickable* node = pView->GetLiveNode(link);
    if (!node || node->GetState() == state)
        return;
    node->SetState(static_cast<MVPickableState>(state));
    node->Update();
}

void MVCreateTupletOperation::ClearVoiceOverride()
{
    if (pView)
        pView->GetVoiceFilter().bVoiceOverride = false;
}

bool MVCreateTupletOperation::ChangeCursor()
{
    LGuiCursor::SetResource(kMVTupletCursor, -1, -1);
    return true;
}

MVOperationState MVCreateTupletOperation::EvLButtonDown(bool& handled)
{
    handled = false;
    if (pView && pView->GetScore()) {
        MVScoreLocation where;
        pView->GetScore()->ComputeLocation(pView->GetCursor(), where, 0.5f);
        handled = where.cell != nullptr;
    }
    return MVOperationContinue;
}

void MVCreateTupletOperation::FirstClick()
{
    pView->UpdateFocus();
    MVNodeLink* link = nullptr;
    pStartNote = TupletFocusedNote(*pView, link);
    if (!pStartNote)
        return;
    // Only this note class can start a tuplet, and EvMouseMove relies on that when it casts to
    // MVNote. pStartNote returns to null so that the next release is again a first click.
    if (pStartNote->GetNoteClassType() != MVNoteClassNote) {
        pStartNote = nullptr;
        ClearVoiceOverride();
        return;
    }
    pStartNode = link;
    SetLinkState(pStartNode, kMVPickableStateSelected);
    delete pTuplet;
    // The unit comes from the note clicked first, even if the end note turns out to lie earlier.
    pTuplet = MVScore::CreateTuplet(MVTupletUnitValue(*pStartNote));
    // The filter is switched to the start note's voice while the end note is sought;
    // ClearVoiceOverride ends this once the tuplet is recorded.
    pView->GetVoiceFilter().nVoiceOverride = static_cast<int>(TupletVoiceNumber(*pStartNote));
    pView->GetVoiceFilter().bVoiceOverride = true;
}

bool MVCreateTupletOperation::BindOver(MVTuplet& tuplet, MVNote* first, MVNote* last)
{
    MVScore& score = *pView->GetScore();
    MVTuplet* parent = nullptr;
    if (!score.ComputeNewTuplet(first, last, parent) || !first || !last)
        return false;
    // A unit of 0 or a bar of no beats gives no tuplet rather than a
    // division by zero.
    const uint32_t beats = TupletBeats(*first);
    if (tuplet.unitTime == 0 || beats == 0)
        return false;
    // Three eighths in a 4/4 bar give a count of 3, and CalculateRatio then derives the normal
    // count from 3 and 4. A span that rounds to fewer than two units gives no tuplet.
    const uint32_t count = MVTupletCount(MVGetNotesTotalTimeInRange(first, last, score), tuplet.unitTime);
    if (count < 2)
        return false;
    tuplet.actual = count;
    tuplet.normal = MVTuplet::CalculateRatio(count, beats);
    score.bLayoutDirty = true;
    score.AttachTuplet(&tuplet, first, last, parent);
    return tuplet.first != nullptr;
}

MVOperationState MVCreateTupletOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pStartNote)
        return MVOperationContinue;
    pView->UpdateFocus();
    pEndNote = nullptr;
    MVNodeLink* link = nullptr;
    MVBaseNote* candidate = TupletFocusedNote(*pView, link);
    if (candidate && candidate != pStartNote && candidate->GetNoteClassType() == MVNoteClassNote &&
        TupletVoiceNumber(*candidate) == TupletVoiceNumber(*pStartNote) && MVIsNoteOnSameStaff(*candidate, *pStartNote))
        pEndNote = candidate;

    SetLinkState(pStartNode, kMVPickableStateSelected);
    // The start head is skipped here and below so that hovering over it does not overwrite its
    // selected state.
    if (pHoverNode != pStartNode)
        SetLinkState(pHoverNode, kMVPickableStateNormal);
    pHoverNode = link;
    pView->Deselect(true);
    if (pHoverNode != pStartNode)
        SetLinkState(pHoverNode, kMVPickableStateFocused);

    if (!pTuplet)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    bool changed = false;
    // The old binding goes before a new span is computed. Noting the change here makes the scene
    // redraw even when no new tuplet follows, as when the pointer leaves the end note.
    if (pTuplet->first && pTuplet->last) {
        score.DetachTuplet(pTuplet);
        changed = true;
    }
    if (pEndNote) {
        if (!pStartNote->GetCell() || !pEndNote->GetCell() || !pStartNote->GetCell()->bar ||
            !pEndNote->GetCell()->bar)
            return MVOperationCancelled;
        MVNote* first = static_cast<MVNote*>(pStartNote);
        MVNote* last = static_cast<MVNote*>(pEndNote);
        // The span may be clicked backwards; BindOver gets the notes in score order.
        if (TupletStartsLater(*first, *last)) {
            MVNote* swap = first;
            first = last;
            last = swap;
        }
        // BindOver stands first so that it runs even when changed is already true; the other order
        // would short-circuit it.
        changed = BindOver(*pTuplet, first, last) || changed;
    }
    if (changed) {
        score.CommitChange();
        pView->UpdateScene();
    }
    return MVOperationContinue;
}

MVOperationState MVCreateTupletOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationContinue;
    if (!pStartNote) {
        FirstClick();
        return MVOperationContinue;
    }
    if (!TupletAdded())
        return MVOperationContinue;
    ClearVoiceOverride();
    // The recorded tuplet is no longer owned here, so the pointer is dropped without a delete.
    // With pStartNote null again, the next release starts another tuplet.
    pTuplet = nullptr;
    pStartNote = nullptr;
    pEndNote = nullptr;
    SetLinkState(pStartNode, kMVPickableStateNormal);
    pStartNode = nullptr;
    return MVOperationContinue;
}

bool MVCreateTupletOperation::TupletAdded()
{
    if (!pView || !pView->GetScore() || !pTuplet || !pTuplet->first || !pTuplet->last)
        return false;
    MVScore& score = *pView->GetScore();
    MVNote* first = pTuplet->first;
    MVNote* last = pTuplet->last;
    MVCommand* layout = nullptr;
    if (pView->GetMainDialog() && pView->GetMainDialog()->IsAutoFormatNewNotesOn()) {
        MVCell* cell = first->GetCell();
        if (!cell)
            return false;
        layout = pView->CreateAutoLayoutCommand(cell->bar);
    }
    // A group is named only when more than one command may follow: a layout, or tuplets on linked
    // staves. It lives to the end of the function, so AddLinkedTuplet's commands fall within its
    // lifetime.
    const bool grouped = layout || (TupletHasLinkedStave(*first) && TupletHasLinkedStave(*last));
    MVLinkedGroup group(pView->GetCommandStack(), grouped ? "Create Tuplet" : nullptr);
    MVCommand* create = new (std::nothrow) MVCreateTupletCommand(score, *pTuplet);
    if (!create) {
        // Nothing records it: take it back rather than leave it unowned.
        delete layout;
        return false;
    }
    // EvMouseMove has already bound the tuplet, so its command is added as done, while the layout
    // is still to be carried out and goes through DoCommand.
    pView->AddCommand(create);
    if (layout)
        pView->DoCommand(layout);
    AddLinkedTuplet(*first, *last);
    return true;
}

void MVCreateTupletOperation::AddLinkedTuplet(MVNote& first, MVNote& last)
{
    if (!pView || !pView->GetScore() || !TupletHasLinkedStave(first) || !TupletHasLinkedStave(last))
        return;
    MVScore& score = *pView->GetScore();
    LList<MVPairListable<MVBaseNote*, MVBaseNote*>> pairs;
    score.GetLinkedNotePair(first, last, pairs);
    bool added = false;
    for (LListIterator<MVPairListable<MVBaseNote*, MVBaseNote*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* a = it.Get()->first;
        MVBaseNote* b = it.Get()->second;
        if (!a || !b || a->GetNoteClassType() != MVNoteClassNote || b->GetNoteClassType() != MVNoteClassNote)
            continue;
        // Each copy takes its unit and count from its own staff's notes, not from the original
        // tuplet.
        MVTuplet* copy = MVScore::CreateTuplet(MVTupletUnitValue(*a));
        if (!copy)
            break;
        if (!BindOver(*copy, static_cast<MVNote*>(a), static_cast<MVNote*>(b))) {
            delete copy;
            continue;
        }
        MVCommand* create = new (std::nothrow) MVCreateTupletCommand(score, *copy);
        if (!create) {
            score.DetachTuplet(copy);
            delete copy;
            continue;
        }
        pView->AddCommand(create);
        added = true;
    }
    if (added) {
        score.CommitChange();
        pView->UpdateScene();
    }
}

void MVCreateTupletOperation::Cancel()
{
    if (pTuplet) {
        // Only a tuplet that was bound has changed the score, so an unbound one is deleted without
        // a commit or a redraw.
        if (pTuplet->first && pView && pView->GetScore()) {
            pView->GetScore()->DetachTuplet(pTuplet);
            pView->GetScore()->CommitChange();
            pView->UpdateScene();
        }
        delete pTuplet;
        pTuplet = nullptr;
    }
    SetLinkState(pStartNode, kMVPickableStateNormal);
    pStartNode = nullptr;
    pStartNote = nullptr;
    pEndNote = nullptr;
}
