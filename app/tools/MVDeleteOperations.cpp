/*
 * Removes a single notation object from the score by sending commands to the view, with one
 * MVRunDelete overload per kind of deletion. An overload checks its view, score and object before
 * anything changes, and answers cancelled when something it needs is missing. Where the object can
 * have counterparts on linked staves, the overload tests for that and takes one of two routes: a
 * linked method of the view, or a command group in which the object goes first and its matches are
 * looked up and deleted after it. Without links a single command does the work. Pointers needed
 * for the lookup are read from the object before its own deletion runs.
 */
#include "app/tools/MVDeleteOperations.h"

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLyricCommands.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "app/tools/MVToolHost.h"

namespace {

// A group opened only once something asks for it, and closed on every
// way out of the scope.
class MVDeleteGroup {
public:
    // Construction sends nothing to the stack. The name is kept as a bare pointer, so the text
    // must stay alive until Open has passed it on.
    MVDeleteGroup(MVCommandStack& stack, const char* name) : m_stack(stack), m_name(name) {}
    ~MVDeleteGroup()
    {
        // A group that was never opened, or that StartGroup did not accept, must not be ended
        // here, since EndGroup would then have no start of ours to match.
        if (m_open)
            m_stack.EndGroup();
    }
    // A copy would carry the same m_open flag and end the one group a second time.
    MVDeleteGroup(const MVDeleteGroup&) = delete;
    MVDeleteGroup& operator=(const MVDeleteGroup&) = delete;
    void Open()
    {
        // Calling Open again while the group is open does nothing, so callers can ask for it
        // before each command. If StartGroup answers 0 or less, m_open stays false and the next
        // Open tries again.
        if (!m_open)
            m_open = m_stack.StartGroup(m_name) > 0;
    }

private:
    MVCommandStack& m_stack;
    const char* m_name;
    bool m_open = false;
};

// Tells whether a note sits on a stave that has linked staves. The answer comes from the stave and
// not from the note, so it can be true even when no counterpart exists. A null note, or one
// without a cell or stave, counts as not linked.
bool MVDeleteNoteLinked(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && cell->stave && cell->stave->linkedStaves.GetCount() != 0;
}

// The shared precondition of the deletions: commands are built from the score and run through the
// view, so both must be there.
bool MVDeleteReady(const MVToolHost* view) { return view && view->GetScore(); }

using MVDeleteNotePairs = LList<MVPairListable<MVBaseNote*, MVBaseNote*>>;
using MVDeletePitchPairs = LList<MVPairListable<MVPitch*, MVPitch*>>;

} // namespace

// --- Single objects ---------------------------------------------------------------

MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeletePitchTag*)
{
    // The tag argument has no name and is never read. It is there to tell this overload from the
    // others that also take an MVPitch.
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // A pitch answers for its own links, unlike notes, which go through MVDeleteNoteLinked. The
    // linked route is left wholly to the view; the other one runs a single command here.
    if (object->IsLinked())
        pView->DeleteLinkedPitch(*object);
    else
        pView->DoCommand(MVDeletePitchKeepingTimeExecution(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeleteAccidentalTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // Deleting an accidental means setting it to none, so both routes are the ones that would also
    // set a real accidental.
    if (object->IsLinked())
        pView->SetLinkedAccidental(*object, MVAccidentalNone);
    else
        pView->DoCommand(MVSetAccidentalExecution(pView->GetScore(), object, MVAccidentalNone));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeleteFingerPickingTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // As with the accidental, the pitch itself stays and its finger picking is set to the none
    // value.
    if (object->IsLinked())
        pView->SetLinkedFingerPicking(*object, MVFingerPickingNone);
    else
        pView->DoCommand(new (std::nothrow) MVSetFingerPickingCommand(pView->GetScore(), object, MVFingerPickingNone));
    return MVOperationFinished;
}

// Joins a bar with the one after it. Multi-bar rests and simile marks that the join would run into
// are removed first, then the bar line itself, and the group makes one undo step of it when more
// than one command is needed.
MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteBarLineTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    // The index is checked before it is used: it must not be the none value, a following bar must
    // exist, and the score must hold this very bar at that place. With 4 bars, the bar at index 3
    // is refused because 3 + 1 is not below 4.
    const uint32_t index = object->index;
    // Only a bar line inside a system joins two bars.
    if (index == kMVIndexNone || index + 1 >= score.barCount || score.bars[index] != object ||
        score.bars[index + 1]->system != object->system)
        return MVOperationCancelled;
    MVBar* next = score.bars[index + 1];
    // The command is built before anything is removed. If it comes back null the method can still
    // cancel with the score untouched. It is run last.
    MVCommand* deletion = MVDeleteBarLineExecution(&score, object);
    if (!deletion)
        return MVOperationCancelled;
    // The group takes its name from the deletion command. That text is read in Open, which happens
    // before the command is handed to DoCommand. With no rest or simile to clear, the group is
    // never opened and the bar line goes as a plain command.
    MVDeleteGroup group(pView->GetCommandStack(), deletion->GetName());
    // A count other than 0 makes this bar a multi-bar rest, which is set back to 0 before the bars
    // are joined.
    if (object->multiRestCount) {
        group.Open();
        pView->DoCommand(new (std::nothrow) MVSetMultiMeasureRestCommand(&score, object, 0));
    }
    // In the left bar a cell's simile goes whichever cell the mark itself names as its own.
    for (uint32_t s = 0; s < object->cellCount; ++s)
        if (MVCell* cell = object->GetCell(s))
            if (cell->simile) {
                group.Open();
                pView->DoCommand(new (std::nothrow) MVDeleteSimileMarkCommand(score, *cell->simile));
            }
    // In the right bar a simile goes only if it belongs to that very cell. A mark that the cell
    // merely refers to, and that is held by another cell, is left alone here.
    for (uint32_t s = 0; s < next->cellCount; ++s)
        if (MVCell* cell = next->GetCell(s))
            if (cell->simile && cell->simile->cell == cell) {
                group.Open();
                pView->DoCommand(new (std::nothrow) MVDeleteSimileMarkCommand(score, *cell->simile));
            }
    // This has to follow the clean-up above, while the group is still open. The group closes when
    // the method returns.
    pView->DoCommand(deletion);
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteRepeatTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // Sets the repeat to none but passes the bar's present repeatMarkX along, so the command
    // receives the position unchanged.
    pView->DoCommand(
        new (std::nothrow) MVSetBarLineRepeatCommand(pView->GetScore(), object, MVBarRepeatNone, object->repeatMarkX));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteMetronomeTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(new (std::nothrow) MVDeleteMetronomeCommand(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteLayoutControlTag*)
{
    // A missing view answers finished here, while a missing score or object answers cancelled. The
    // volta deletion below makes the same distinction.
    if (!pView)
        return MVOperationFinished;
    if (!pView->GetScore() || !object)
        return MVOperationCancelled;
    // Writes 0 as the layout control, which is how this command expresses having none.
    pView->DoCommand(new (std::nothrow) MVSetBarLayoutControlCommand(pView->GetScore(), object, 0));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteOrnamentTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // The choice rests on the note's stave, so on a linked stave the view's method is used even if
    // this note has no counterpart.
    if (MVDeleteNoteLinked(object))
        pView->SetLinkedOrnament(*object, MVOrnamentNone);
    else
        pView->DoCommand(MVSetOrnamentExecution(pView->GetScore(), object, MVOrnamentNone));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteTremoloTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    if (MVDeleteNoteLinked(object))
        pView->SetLinkedTremolo(*object, MVTremoloNone);
    else
        pView->DoCommand(new (std::nothrow) MVSetTremoloCommand(pView->GetScore(), MVTremoloNone, object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteDotsTag*)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    // Zero dots is the deleted state on both routes; the note itself stays.
    if (MVDeleteNoteLinked(object))
        pView->SetLinkedDot(*object, 0);
    else
        pView->DoCommand(new (std::nothrow) MVSetDotsCommand(pView->GetScore(), object, 0));
    return MVOperationFinished;
}

// Deletes a slur and, when both of its ends are on linked staves, the slurs that join the matching
// notes there.
MVOperationState MVRunDelete(MVToolHost* pView, MVSlur* object)
{
    if (!MVDeleteReady(pView) || !object || !object->start || !object->end)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    // The two ends are read out now because the pairs are looked up from them after the slur's own
    // deletion has run, when the slur should no longer be relied on.
    MVBaseNote* start = object->start;
    MVBaseNote* end = object->end;
    // Counterparts are looked for as pairs of notes, so both ends need a linked stave. If either
    // lacks one, just this slur goes and no group is opened.
    if (!MVDeleteNoteLinked(start) || !MVDeleteNoteLinked(end)) {
        pView->DoCommand(new (std::nothrow) MVDeleteSlurCommand(&score, object));
        return MVOperationFinished;
    }
    MVDeleteGroup group(pView->GetCommandStack(), "Delete Slur");
    group.Open();
    pView->DoCommand(new (std::nothrow) MVDeleteSlurCommand(&score, object));
    MVDeleteNotePairs pairs;
    // Grace notes have their own pair lookup, and the class of the starting note alone decides
    // which one is used.
    if (start->GetNoteClassType() == MVNoteClassGraceNote)
        score.GetLinkedGraceNotePair(*start, *end, pairs);
    else
        score.GetLinkedNotePair(*start, *end, pairs);
    for (LListIterator<MVPairListable<MVBaseNote*, MVBaseNote*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* a = it.Get()->first;
        MVBaseNote* b = it.Get()->second;
        if (!a || !b)
            continue;
        // A slur is a match only if it begins at the first note of the pair and ends at the
        // second. Other slurs listed on the same note, such as one that arrives there from an
        // earlier note, stay.
        for (MVSlur* s : a->Marks().slurs)
            if (s && s->start == a && s->end == b) {
                pView->DoCommand(new (std::nothrow) MVDeleteSlurCommand(&score, s));
                // One slur is deleted per pair. Leaving the loop at once also matters because the
                // command may change the very list being walked.
                break;
            }
    }
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVCellText* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteTextExecution(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVLyric* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteLyricExecution(*pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVDynamics* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteDynamicsExecution(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVChord* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteChordExecution(pView->GetScore(), object));
    return MVOperationFinished;
}

// Deletes a tuplet and, if its first and last notes are both on linked staves, the tuplets that
// end on the matching notes.
MVOperationState MVRunDelete(MVToolHost* pView, MVTuplet* object)
{
    if (!MVDeleteReady(pView) || !object || !object->first || !object->last)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    // Kept apart from the tuplet for the same reason as a slur's ends: the pair lookup comes after
    // the tuplet's deletion.
    MVNote* first = object->first;
    MVNote* last = object->last;
    if (!MVDeleteNoteLinked(first) || !MVDeleteNoteLinked(last)) {
        pView->DoCommand(new (std::nothrow) MVDeleteTupletCommand(score, *object));
        return MVOperationFinished;
    }
    MVDeleteGroup group(pView->GetCommandStack(), "Delete Tuplet");
    group.Open();
    pView->DoCommand(new (std::nothrow) MVDeleteTupletCommand(score, *object));
    MVDeleteNotePairs pairs;
    score.GetLinkedNotePair(*first, *last, pairs);
    for (LListIterator<MVPairListable<MVBaseNote*, MVBaseNote*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* a = it.Get()->first;
        MVBaseNote* b = it.Get()->second;
        // The lookup hands back base notes, but tuplets are searched through MVNote. Testing the
        // class first is what makes the cast below valid; pairs with anything else are skipped.
        if (!a || !b || a->GetNoteClassType() != MVNoteClassNote || b->GetNoteClassType() != MVNoteClassNote)
            continue;
        // A note can lie in several tuplets, one inside another. The one to delete is picked by
        // its last note: if a is in an inner tuplet ending before b and an outer one ending on b,
        // the outer one goes.
        LVector<MVTuplet*> nesting;
        score.GetTupletHierarchy(*static_cast<MVNote*>(a), nesting, true);
        for (MVTuplet* t : nesting)
            if (t && t->last == b) {
                pView->DoCommand(new (std::nothrow) MVDeleteTupletCommand(score, *t));
                break;
            }
    }
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVVoltaBracket* object)
{
    if (!pView)
        return MVOperationFinished;
    // Both bars are passed on by reference below, so each must be known to exist before it is
    // dereferenced.
    if (!pView->GetScore() || !object || !object->startBar || !object->endBar)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    pView->DoCommand(new (std::nothrow) MVDeleteVoltaBracketCommand(score, *object, *object->startBar, *object->endBar));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVSimile* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(new (std::nothrow) MVDeleteSimileMarkCommand(*pView->GetScore(), *object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVGlissando* object)
{
    if (!MVDeleteReady(pView) || !object || !object->start || !object->end)
        return MVOperationCancelled;
    // The start pitch alone decides whether the linked route is taken, though both ends must exist
    // for the deletion to go ahead.
    if (object->start->IsLinked())
        pView->DeleteLinkedGlissando(*object->start, *object);
    else
        pView->DoCommand(new (std::nothrow) MVDeleteGlissandoCommand(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVDynamicTempo* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteDynamicTempoExecution(*pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVShiftSlide* object)
{
    if (!MVDeleteReady(pView) || !object || !object->start || !object->end)
        return MVOperationCancelled;
    // The linked route is given just the start pitch and not the slide, so the view has to find
    // the slide from that pitch.
    if (object->start->IsLinked())
        pView->DeleteLinkedShiftSlide(*object->start);
    else
        pView->DoCommand(new (std::nothrow) MVDeleteStringSlideCommand(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVStringArticulation* object)
{
    if (!MVDeleteReady(pView) || !object || !object->start || !object->end)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    MVPitch* start = object->start;
    MVPitch* end = object->end;
    // Both pitches must be linked before pairs are sought. Otherwise this one articulation is
    // deleted by itself.
    if (!start->IsLinked() || !end->IsLinked()) {
        pView->DoCommand(new (std::nothrow) MVDeleteStringArticulationCommand(&score, object));
        return MVOperationFinished;
    }
    MVDeletePitchPairs pairs;
    // Here the pairs are collected before the first deletion, so the lookup sees the score with
    // the articulation still in place.
    score.GetLinkedPitchPair(*start, *end, pairs);
    MVDeleteGroup group(pView->GetCommandStack(), "Delete string articulation");
    group.Open();
    pView->DoCommand(new (std::nothrow) MVDeleteStringArticulationCommand(&score, object));
    for (LListIterator<MVPairListable<MVPitch*, MVPitch*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVPitch* a = it.Get()->first;
        MVPitch* b = it.Get()->second;
        MVStringArticulation* own = a ? a->Marks().stringArticulation : nullptr;
        // A pitch has a single slot for this mark, so there is no list to search. The mark goes
        // only if it leads to the other pitch of the same pair; one that ends elsewhere is kept.
        if (own && b && own->end == b)
            pView->DoCommand(new (std::nothrow) MVDeleteStringArticulationCommand(&score, own));
    }
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVBend* object)
{
    if (!MVDeleteReady(pView) || !object || !object->pitch)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    // The pitch is what links the bends across staves, so it is kept before the bend's own
    // deletion.
    MVPitch* pitch = object->pitch;
    if (!pitch->IsLinked()) {
        pView->DoCommand(new (std::nothrow) MVDeleteBendCommand(&score, object));
        return MVOperationFinished;
    }
    MVDeleteGroup group(pView->GetCommandStack(), "Delete pitch bend");
    group.Open();
    pView->DoCommand(new (std::nothrow) MVDeleteBendCommand(&score, object));
    LList<MVLinked<MVPitch>> linked;
    score.GetLinkedPitches(*pitch, linked);
    // A linked pitch loses whatever bend it carries, without a comparison to the one deleted.
    // Pitches without a bend are passed over.
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVPitch* p = it.Get()->item)
            if (MVBend* own = p->Marks().bend)
                pView->DoCommand(new (std::nothrow) MVDeleteBendCommand(&score, own));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVHandbellMark* object)
{
    if (!MVDeleteReady(pView) || !object)
        return MVOperationCancelled;
    pView->DoCommand(MVDeleteHandbellMarkExecution(*pView->GetScore(), *object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVTie* object)
{
    if (!MVDeleteReady(pView) || !object || !object->from)
        return MVOperationCancelled;
    // A tie is removed by setting the target of its starting pitch to null. That is why the check
    // above needs the from pitch and does not look at the other end.
    pView->DoCommand(new (std::nothrow) MVSetTieCommand(pView->GetScore(), object->from, nullptr));
    return MVOperationFinished;
}

// --- Note marks -----------------------------------------------------------------------

int MVDeleteNoteMarkType(const MVArticulationMark*)
{
    // The argument is never read; its type alone picks the answer. A caller can therefore pass a
    // null pointer of the mark's type.
    return kMVOperationDeleteArticulation;
}
int MVDeleteNoteMarkType(const MVPauseMark*)
{
    return kMVOperationDeletePauseMark;
}
int MVDeleteNoteMarkType(const MVArpeggioMark*)
{
    return kMVOperationDeleteArpeggio;
}
int MVDeleteNoteMarkType(const MVSlideMark*)
{
    return kMVOperationDeleteSlide;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVArticulationMark* object)
{
    if (!MVDeleteReady(pView) || !object || !object->note)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    MVBaseNote* note = object->note;
    // The type is copied before the mark is deleted, because it is still needed to find the same
    // mark on the linked notes.
    const MVAccentType accent = object->type;
    if (!MVDeleteNoteLinked(note)) {
        pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVArticulationMark>(&score, object));
        return MVOperationFinished;
    }
    MVDeleteGroup group(pView->GetCommandStack(), "Delete Note Mark");
    group.Open();
    pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVArticulationMark>(&score, object));
    LList<MVLinked<MVBaseNote>> linked;
    score.GetLinkedNotes(*note, linked);
    // Each linked note is asked for an articulation of the copied type, so other articulations on
    // it stay. A note without that type is passed over.
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVBaseNote* n = it.Get()->item)
            if (MVArticulationMark* own = n->GetArticulationMark(accent))
                pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVArticulationMark>(&score, own));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVPauseMark* object)
{
    if (!MVDeleteReady(pView) || !object || !object->note)
        return MVOperationCancelled;
    // The linked route sets the mark to none through the note, while the other route deletes the
    // mark object itself. The arpeggio deletion works the same way.
    if (MVDeleteNoteLinked(object->note))
        pView->SetLinkedPauseMark(*object->note, MVPauseMarkNone);
    else
        pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVPauseMark>(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVArpeggioMark* object)
{
    if (!MVDeleteReady(pView) || !object || !object->note)
        return MVOperationCancelled;
    if (MVDeleteNoteLinked(object->note))
        pView->SetLinkedArpeggio(*object->note, MVArpeggioNone);
    else
        pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVArpeggioMark>(pView->GetScore(), object));
    return MVOperationFinished;
}

MVOperationState MVRunDelete(MVToolHost* pView, MVSlideMark* object)
{
    if (!MVDeleteReady(pView) || !object || !object->note)
        return MVOperationCancelled;
    // The same slide again takes it off the note and its counterparts.
    if (MVDeleteNoteLinked(object->note))
        pView->SetLinkedSlide(*object->note, object->type, object->lineType);
    else
        pView->DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVSlideMark>(pView->GetScore(), object));
    return MVOperationFinished;
}
