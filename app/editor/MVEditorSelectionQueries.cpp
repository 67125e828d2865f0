// What the selection holds, asked by the edit actions, menus, clipboard
// and keys; selecting all objects of a kind; deleting the selection.

#include <new>

#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickableIterator.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/tools/MVOperation.h"

namespace {

// Compares addresses, not contents, and scans from the front, so filling a list through
// MVQueryAddOnce costs more with the length of that list.
template <class T>
bool MVQueryContains(const LVector<T*>& items, const T* item)
{
    for (const T* i : items)
        if (i == item)
            return true;
    return false;
}

// Drops a null item as well as a repeated one, so callers can pass an optional object, such as a
// pitch's tie, without testing it first.
template <class T>
void MVQueryAddOnce(LVector<T*>& items, T* item)
{
    if (item && !MVQueryContains(items, item))
        items.Add(item);
}

// A rest is stored as a note whose first pitch has velocity 0; later pitches are not looked at. A
// note with no pitches, or with a null first pitch, does not count as a rest and so passes the
// filters that leave rests out.
bool MVQueryIsRest(const MVBaseNote& note)
{
    return !note.pitches.IsEmpty() && note.pitches[0] && note.pitches[0]->velocity == 0;
}

void MVQueryMarkSelected(MVPickable& node)
{
    // Leaving early spares a node that already shows the state a needless Update.
    if (node.GetState() == kMVPickableStateSelected)
        return;
    node.SetState(kMVPickableStateSelected);
    node.Update();
}

// Adds the object of a live node once. The node's state tells what is
// selected already, so that selecting all of a kind stays linear; only the
// node under the pointer shows its focus instead and needs the list.
// False when memory ran out.
bool MVQuerySelectLive(MVEditorView& view, MVNodeLink& link)
{
    MVPickable* node = view.GetLiveNode(&link);
    // An object with no live node in this view has nothing to select, which is no failure: false
    // is kept for lack of memory, because callers stop their walk on it.
    if (!node || node->GetState() == kMVPickableStateSelected)
        return true;
    // This object is in the list already and just shows its focus. Adding it again would give it
    // two entries and count it twice, so the node's state alone is changed.
    if (node->GetState() == kMVPickableStateFocused && view.IsSelected(&link)) {
        MVQueryMarkSelected(*node);
        return true;
    }
    // The entry is allocated before the list, the count or the node is touched, so a failure
    // leaves the selection as it was.
    MVListableNodeLink* entry = new (std::nothrow) MVListableNodeLink(&link, view.pRootNode);
    if (!entry)
        return false;
    // The list and nSelectionCount must change together, since GetSelectedNotes tests both. The
    // new entry becomes the head, which is the one GetSelectedPitch reads.
    view.lstSelection.AddHead(entry);
    ++view.nSelectionCount;
    MVQueryMarkSelected(*node);
    return true;
}

// Every bar's cell on the object's stave, or on every stave.
template <class Visit>
void MVQueryVisitCells(MVScore& score, const MVCell* objectCell, bool sameStave, Visit visit)
{
    uint32_t firstStave = 0;
    uint32_t endStave = score.staveCount;
    if (sameStave) {
        // Without a cell or stave there is no stave to match, so nothing is visited; falling
        // through would widen the request to the whole score.
        if (!objectCell || !objectCell->stave)
            return;
        firstStave = objectCell->stave->index;
        // The end is exclusive: an object on the stave with index 2 gives the range 2 to 3, which
        // is one pass of the inner loop.
        endStave = firstStave + 1;
    }
    // Goes bar by bar and, within a bar, from the first stave down. A missing cell is skipped,
    // while a visitor that returns false ends both loops at once.
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = firstStave; s < endStave; ++s)
            if (MVCell* cell = score.GetCell(b, s))
                if (!visit(*cell))
                    return;
}

// Works for a mark type that has a link member. False is passed up through the SelectAll methods
// of a cell to MVQueryVisitCells, which then stops.
template <class T>
bool MVQuerySelectMarks(MVEditorView& view, LList<T>& marks)
{
    for (LListIterator<T> it(marks.GetHead()); it.IsValid(); it.Next())
        if (!MVQuerySelectLive(view, it.Get()->link))
            return false;
    return true;
}

} // namespace

LListIterator<MVListableNodeLink> MVEditorView::GetSelectedList()
{
    // Sorts the selection itself, not a copy, so the head may be another entry afterwards. Code
    // that reads the head, such as GetSelectedPitch, then gets the first entry in this order
    // instead of the latest one added.
    lstSelection.Sort(&MVListableNodeLinkLessThan);
    return LListIterator<MVListableNodeLink>(lstSelection.GetHead());
}

// Looks at the head entry alone. With several objects selected the answer is null if the head is
// of another kind, even when note heads follow it.
MVPitch* MVEditorView::GetSelectedPitch() const
{
    const MVListableNodeLink* head = lstSelection.GetHead();
    MVPickable* node = head ? head->GetNode() : nullptr;
    // The type must be tested before the static_cast below, which does no check of its own.
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    return static_cast<MVNoteHeadNode*>(node)->GetPitch();
}

// True means that there is a selection, not that notes were found: a bar range holding nothing but
// rests, asked with rests false, gives true and an empty list. A bar range takes precedence over
// selected objects.
bool MVEditorView::GetSelectedNotes(LVector<MVBaseNote*>& out, bool rests)
{
    out.SetCount(0);
    if (HasBarSelection()) {
        GetBarSelectedNotes(out, rests);
        return true;
    }
    if (nSelectionCount > 0 && !lstSelection.IsEmpty()) {
        GetListSelectedNotes(out, rests);
        return true;
    }
    return false;
}

// Adds to the list without emptying it; GetSelectedNotes does that first. Selected heads lead to
// their pitch and from there to its note, so a chord with three selected heads is listed once.
void MVEditorView::GetListSelectedNotes(LVector<MVBaseNote*>& out, bool rests)
{
    for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
        MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
        MVPitch* pitch = head ? head->GetPitch() : nullptr;
        MVBaseNote* note = pitch ? pitch->note : nullptr;
        if (note && (rests || !MVQueryIsRest(*note)))
            MVQueryAddOnce(out, note);
    }
}

void MVEditorView::GetBarSelectedNotes(LVector<MVBaseNote*>& out, bool rests)
{
    if (!pScore || !HasBarSelection())
        return;
    const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
    // The end is exclusive and is cut to the score, also when the sum wraps round and falls below
    // the start. With 10 bars, start 8 and count 5, the end is 13, is cut to 10, and bars 8 and 9
    // are read.
    uint32_t end = first + nBarSelectionCount;
    if (end > pScore->barCount || end < first)
        end = pScore->barCount;
    for (uint32_t b = first; b < end; ++b) {
        // A negative stave stands for a range across all staves; otherwise one cell per bar is
        // read.
        if (nBarSelectionStave >= 0) {
            if (MVCell* cell = pScore->GetCell(b, static_cast<uint32_t>(nBarSelectionStave)))
                GetNotesFromCell(*cell, out, rests);
            continue;
        }
        for (uint32_t s = 0; s < pScore->staveCount; ++s)
            if (MVCell* cell = pScore->GetCell(b, s))
                GetNotesFromCell(*cell, out, rests);
    }
}

// Reads the cell's voices whether or not they are shown, unlike SelectAllNotes. The type is named
// in the MVQueryAddOnce call because the list holds MVBaseNote pointers while the iterator gives
// MVNote, so it could not be deduced.
void MVEditorView::GetNotesFromCell(MVCell& cell, LVector<MVBaseNote*>& out, bool rests)
{
    for (MVVoice& voice : cell.voices)
        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
            if (rests || !MVQueryIsRest(*it.Get()))
                MVQueryAddOnce<MVBaseNote>(out, it.Get());
}

// Takes a slur at the note where it starts. A slur that merely ends in this cell is left to the
// cell it comes from, so going through neighbouring cells does not credit it to both.
void MVEditorView::GetSlursFromCell(MVCell& cell, LVector<MVSlur*>& out)
{
    for (MVVoice& voice : cell.voices)
        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
            for (MVSlur* slur : it.Get()->Marks().slurs)
                if (slur && slur->start == it.Get())
                    MVQueryAddOnce(out, slur);
}

// A pitch without a tie yields null, which MVQueryAddOnce drops; a tie reached from two pitches is
// listed once.
void MVEditorView::GetTiesFromCell(MVCell& cell, LVector<MVTie*>& out)
{
    for (MVVoice& voice : cell.voices)
        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
            for (MVPitch* pitch : it.Get()->pitches)
                if (pitch)
                    MVQueryAddOnce(out, pitch->Marks().tie);
}

void MVEditorView::GetListSelectedTies(LVector<MVTie*>& out)
{
    for (MVPickableIterator it(lstSelection, kMVPickableTypeTie, true); it.IsValid(); it.Next())
        if (MVTieNode* node = it.GetSpecializedPtr<MVTieNode>())
            MVQueryAddOnce(out, node->GetTie());
}

void MVEditorView::GetListSelectedSlurs(LVector<MVSlur*>& out)
{
    // A slur reached through more than one selected curve node is still listed once.
    for (MVPickableIterator it(lstSelection, kMVPickableTypeSlurCurve, true); it.IsValid(); it.Next())
        if (MVSlurCurveNode* node = it.GetSpecializedPtr<MVSlurCurveNode>())
            MVQueryAddOnce(out, node->GetSlur());
}

bool MVEditorView::IsAnyPitchInMultiSelection(const MVBaseNote& note) const
{
    for (const MVPitch* pitch : note.pitches) {
        if (!pitch)
            continue;
        const MVPickable* node = GetLiveNode(&pitch->links[MVPitch::kNoteHeadLink]);
        // The state is compared first because it is cheap; the list is searched just for heads
        // that show as selected. A head in any other state does not count here.
        if (node && node->GetState() == kMVPickableStateSelected && IsSelected(&pitch->links[MVPitch::kNoteHeadLink]))
            return true;
    }
    return false;
}

// Asks whether the object's link is selected, not how many others are. The kind number decides
// what pContextItem points to, so each cast is valid under its own kind alone: 7 goes with a
// pitch, 5 with a lyric. Other kinds give false.
bool MVEditorView::IsContextItemInMultipleSelection() const
{
    if (!pContextItem)
        return false;
    if (nContextItemKind == 7)
        return IsSelected(&static_cast<const MVPitch*>(pContextItem)->links[MVPitch::kNoteHeadLink]);
    if (nContextItemKind == 5)
        return IsSelected(&static_cast<const MVLyric*>(pContextItem)->link);
    return false;
}

bool MVEditorView::CanCopy() const
{
    if (!pScore)
        return false;
    const MVScore& score = *pScore;
    if (HasBarSelection()) {
        const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
        // The last bar is inclusive here: start 4 and count 3 give 6.
        const uint32_t last = first + nBarSelectionCount - 1;
        // A range on one stave of several can be copied if that stave holds something in it. With
        // a single stave the range is treated as whole bars below.
        if (nBarSelectionStave >= 0 && score.staveCount >= 2)
            return !MVCheckStaveEmptyStatus(score, first, last, nullptr, static_cast<uint32_t>(nBarSelectionStave), 1,
                                            false, false);
        // Whole bars can be copied even when empty, except the one bar of a one-bar score. That
        // bar needs some content on a stave, a tempo or a repeat mark.
        if (score.barCount == 1) {
            const MVBar* bar = score.bars[0];
            const bool empty = MVCheckStaveEmptyStatus(score, 0, 0, nullptr, 0, score.staveCount, false, false);
            if (empty && bar->dynamicTempos.IsEmpty() && bar->repeatMark == MVBarRepeatNone)
                return false;
        }
        return true;
    }
    const MVListableNodeLink* head = lstSelection.GetHead();
    if (!head)
        return false;
    // A lone object is judged by its kind; two or more are accepted below without a look at their
    // kinds.
    if (!head->next) {
        MVPickable* node = head->GetNode();
        if (!node)
            return false;
        switch (node->GetPickableType()) {
        case kMVPickableTypeNoteHead: {
            const MVPitch* pitch = static_cast<MVNoteHeadNode*>(node)->GetPitch();
            // A grace note cannot be copied by itself, nor can a head whose pitch or note is
            // missing.
            return pitch && pitch->note && pitch->note->GetNoteClassType() != MVNoteClassGraceNote;
        }
        case kMVPickableTypeBarLine:
        case kMVPickableTypeSlurCurve:
        case kMVPickableTypeTie:
        case kMVPickableTypeTuplet:
        case kMVPickableTypeOrnament:
        case kMVPickableTypeVoltaBracket:
        case kMVPickableTypeMetronome:
        case kMVPickableTypePauseMark:
            return false;
        default:
            return true;
        }
    }
    return true;
}

bool MVEditorView::IsBarLineSelected()
{
    // The iterator starts on the first entry of the asked type, so being valid at once means that
    // a bar line was found.
    return MVPickableIterator(lstSelection, kMVPickableTypeBarLine, false).IsValid();
}

bool MVEditorView::IsEndBarlineSelected() const
{
    if (!pScore)
        return false;
    for (const MVListableNodeLink* e = lstSelection.GetHead(); e; e = e->next) {
        MVPickable* node = e->GetNode();
        if (!node || node->GetPickableType() != kMVPickableTypeBarLine)
            continue;
        const MVBarLineNode* line = static_cast<MVBarLineNode*>(node);
        const MVBar* bar = line->GetBar();
        if (!bar)
            return false;
        // A start repeat belongs to the beginning of its bar, so it counts when that bar opens a
        // system other than the score's first. With systems of bars 0 to 3 and 4 to 7, the start
        // repeat of bar 4 counts and that of bar 0 does not.
        if (line->IsStartRepeat()) {
            if (bar->system && bar->system->firstBar == bar->index && bar->index != 0)
                return true;
            continue;
        }
        // Other lines close their bar, so they count at the end of the score or where the next bar
        // is on another system: bar 3 in a system of bars 0 to 3, but not bar 2. The test against
        // barCount must come first, as it keeps the index into bars in range.
        if (bar->index + 1 >= pScore->barCount || pScore->bars[bar->index + 1]->system != bar->system)
            return true;
    }
    return false;
}

void MVEditorView::SelectAllNotes(MVVoice& voice, bool restsOnly)
{
    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        if (note->pitches.IsEmpty())
            continue;
        const bool rest = MVQueryIsRest(*note);
        // Takes one kind per call, either the rests or the sounding notes, to match the note the
        // user started from.
        if (rest != restsOnly)
            continue;
        for (MVPitch* pitch : note->pitches) {
            if (!pitch)
                continue;
            if (!MVQuerySelectLive(*this, pitch->links[MVPitch::kNoteHeadLink]))
                return;
            if (rest)
                break; // a rest is its first pitch
        }
    }
}

// The kind of the given pitch's note decides what is selected: starting from a rest selects rests,
// starting from a sounding note selects sounding notes. Nothing happens in chord lyric mode.
void MVEditorView::SelectAllNotes(MVPitch& pitch, bool sameStave)
{
    if (!pScore || bChordLyricMode || !pitch.note)
        return;
    const bool rests = MVQueryIsRest(*pitch.note);
    // Voices that are not shown are passed over. The visitor returns true each time because the
    // overload for a voice reports no result.
    MVQueryVisitCells(*pScore, pitch.note->GetCell(), sameStave, [&](MVCell& cell) {
        for (unsigned v = 0; v < MVCell::kVoiceCount; ++v)
            if (bVoiceShown[v])
                SelectAllNotes(cell.voices[v], rests);
        return true;
    });
}

bool MVEditorView::SelectAllChords(MVCell& cell)
{
    return MVQuerySelectMarks(*this, cell.chords);
}

bool MVEditorView::SelectAllDynamics(MVCell& cell)
{
    return MVQuerySelectMarks(*this, cell.dynamics);
}

bool MVEditorView::SelectAllCellText(MVCell& cell)
{
    return MVQuerySelectMarks(*this, cell.cellTexts);
}

// Lyrics hang on notes instead of on the cell, so each voice's notes are walked to reach them.
bool MVEditorView::SelectAllLyrics(MVCell& cell)
{
    for (MVVoice& voice : cell.voices)
        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
            if (!MVQuerySelectMarks(*this, it.Get()->lyrics))
                return false;
    return true;
}

// The chord's cell serves just to find its stave. With sameStave false it is ignored, so a chord
// without a cell can still select those on all staves. The overloads for dynamics, cell text and
// lyrics work the same way.
void MVEditorView::SelectAllChords(MVChord& chord, bool sameStave)
{
    if (pScore)
        MVQueryVisitCells(*pScore, chord.GetCell(), sameStave, [this](MVCell& cell) { return SelectAllChords(cell); });
}

void MVEditorView::SelectAllDynamics(MVDynamics& dynamics, bool sameStave)
{
    if (pScore)
        MVQueryVisitCells(*pScore, dynamics.GetCell(), sameStave,
                          [this](MVCell& cell) { return SelectAllDynamics(cell); });
}

void MVEditorView::SelectAllCellText(MVCellText& text, bool sameStave)
{
    if (pScore)
        MVQueryVisitCells(*pScore, text.GetCell(), sameStave, [this](MVCell& cell) { return SelectAllCellText(cell); });
}

void MVEditorView::SelectAllLyrics(MVLyric& lyric, bool sameStave)
{
    if (pScore)
        MVQueryVisitCells(*pScore, lyric.GetCell(), sameStave, [this](MVCell& cell) { return SelectAllLyrics(cell); });
}

// Selected objects go first; the bar range is used when the list is empty or its head has no node.
// Deleted records whether anything was done: if no node yields a delete operation, the final
// Deselect is skipped.
void MVEditorView::DeleteSelected()
{
    if (!pScore)
        return;
    bool deleted = false;
    const MVListableNodeLink* head = lstSelection.GetHead();
    if (head && head->GetNode()) {
        if (pRadialMenu)
            CloseRadialMenu();
        // An operation still under way is ended before StartOperation begins new ones below.
        if (pOperation)
            CancelOperation();
        pFocusLink = nullptr;
        // Called while the bar selection fields still hold the old range; the branch for bars
        // keeps the same order.
        UpdateBarHighlight();
        nBarSelectionStart = -1;
        nBarSelectionStave = -1;
        nBarSelectionCount = 0;
        // Settled before the deletes, because head may be freed by one of them, and the same
        // answer must both open and close the group.
        const bool several = head->next != nullptr;
        if (several)
            commandStack.StartGroup("Delete Selection");
        // A copy of the links: a delete's command may clear the selection
        // (and free its entries) while the walk goes on.
        LVector<MVNodeLink*> links;
        for (const MVListableNodeLink* e = lstSelection.GetHead(); e; e = e->next)
            links.Add(e->link);
        for (MVNodeLink* link : links) {
            if (lstSelection.IsEmpty())
                break;
            // Still selected: the node's state says so without a search,
            // the list only for a state the hover changed.
            MVPickable* node = GetLiveNode(link);
            // An earlier delete may have removed this object too or taken it out of the selection,
            // so each link is checked again just before use.
            if (!node || (node->GetState() != kMVPickableStateSelected && !IsSelected(link)))
                continue;
            MVOperation* operation = MVNodeDeleteOperation(*node);
            if (!operation)
                continue;
            StartOperation(operation);
            deleted = true;
        }
        if (several)
            commandStack.EndGroup();
    } else if (HasBarSelection()) {
        if (pRadialMenu)
            CloseRadialMenu();
        if (pOperation)
            CancelOperation();
        // The range is copied to locals because the fields are cleared before any command runs.
        const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
        uint32_t count = nBarSelectionCount;
        const int stave = nBarSelectionStave;
        UpdateBarHighlight();
        nBarSelectionStart = -1;
        nBarSelectionStave = -1;
        nBarSelectionCount = 0;
        vecBarSelectionRects.SetCount(0);
        if (first >= pScore->barCount)
            return;
        // The subtraction cannot wrap, since start is below barCount here. With 10 bars, start 8
        // and count 5, the count becomes 2.
        if (count > pScore->barCount - first)
            count = pScore->barCount - first;
        if (stave < 0 || pScore->staveCount == 1) {
            if (count < pScore->barCount) {
                // The empty list means that no bars take the place of the range, so the bars
                // themselves go and the score gets shorter.
                LVector<MVBar*> none;
                DoCommand(MVSwapBarsExecution(pScore, first, count, none));
            } else {
                // Every bar: a score keeps at least its bars, emptied.
                MVLinkedGroup group(commandStack, "Clear Cell");
                for (uint32_t s = 0; s < pScore->staveCount; ++s)
                    DoCommand(MVDeleteCellsExecution(pScore, first, count, s));
            }
        } else {
            MVStave* target = pScore->GetStave(static_cast<uint32_t>(stave));
            if (!target)
                return;
            // Linked staves are cleared along with the target, over the same bars. A group is
            // needed just for that case, where more than one command runs.
            if (target->linkedStaves.IsEmpty()) {
                DoCommand(MVDeleteCellsExecution(pScore, first, count, static_cast<uint32_t>(stave)));
            } else {
                MVLinkedGroup group(commandStack, "Clear Cell");
                DoCommand(MVDeleteCellsExecution(pScore, first, count, static_cast<uint32_t>(stave)));
                for (MVStave* linked : target->linkedStaves)
                    if (linked && linked != target)
                        DoCommand(MVDeleteCellsExecution(pScore, first, count, linked->index));
            }
        }
        deleted = true;
    }
    if (deleted) {
        Deselect(false);
        if (pMainDialog)
            pMainDialog->CmStop();
    }
    // Done even when nothing was deleted.
    if (caretMidiInput)
        MidiInputUpdateCaret();
    if (bInfoTextShown && pMainDialog) {
        pMainDialog->UpdateMidiStatus();
        bInfoTextShown = false;
    }
}
