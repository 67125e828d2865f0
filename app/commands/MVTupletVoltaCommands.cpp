/*
 * Carries out and reverses edits of tuplets, volta brackets and simile marks. The factory
 * functions check that the objects belong to the score before they build a command, and answer
 * null otherwise. Commands that change values exchange them with stored ones, so one Flip serves
 * both directions. Commands that add or remove an object keep track of whether it is in the score,
 * and their destructors free what is left outside. Adding a simile mark combines appended bars,
 * displaced marks, pitch deletions and the mark itself; undo takes the mark out first and the bars
 * last.
 */
#include "app/commands/MVTupletVoltaCommands.h"

#include <new>

#include "app/commands/MVNoteCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVTuplet.h"

namespace {

// Bars a simile body width is appended with.
constexpr float kMVSimileAppendedBarWidth = 5.2f;

// The element's place in the list; the count when it is not there.
template <class T>
uint64_t MVTupletVoltaCmdIndexOf(const LList<T>& list, const T* element)
{
    // Callers take the index before they detach the element and later hand it to
    // MVTupletVoltaCmdMoveTo. The count, given for an element not found, means the end of the list
    // there.
    uint64_t i = 0;
    for (const T* e = list.GetHead(); e; e = static_cast<const T*>(e->next), ++i)
        if (e == element)
            return i;
    return i;
}

template <class T>
bool MVTupletVoltaCmdListed(const LList<T>& list, const T* element)
{
    for (const T* e = list.GetHead(); e; e = static_cast<const T*>(e->next))
        if (e == element)
            return true;
    return false;
}

// Moves an element of the list to index, or to the end of a shorter list:
// the attach operations put an element back at the head or the tail.
template <class T>
void MVTupletVoltaCmdMoveTo(LList<T>& list, T* element, uint64_t index)
{
    // The element must come out first, so that the index counts the other elements only. If it is
    // not detached the list is left as it was.
    LListIterator<T> it(element);
    if (!list.Detach(it))
        return;
    T* previous = list.GetHead();
    if (index == 0 || !previous) {
        list.AddHead(element);
        return;
    }
    // Stops at the future predecessor. With A, B, C in the list and index 2, one step leads to B
    // and the element goes in after it; an index of 9 stops at C and appends.
    for (uint64_t i = 1; i < index && previous->next; ++i)
        previous = static_cast<T*>(previous->next);
    element->next = static_cast<T*>(previous->next);
    previous->next = element;
}

bool MVTupletVoltaCmdBarInScore(const MVScore& score, const MVBar* bar)
{
    // The bar's own index is used as a lookup and then confirmed by pointer. A bar that was taken
    // out fails even if its old index now belongs to another bar. The pointer is read, so the bar
    // must still exist.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

bool MVTupletVoltaCmdCellInScore(const MVScore& score, const MVCell* cell)
{
    if (!cell || !cell->stave || !MVTupletVoltaCmdBarInScore(score, cell->bar))
        return false;
    const uint32_t stave = cell->stave->index;
    // Checked from both sides: the stave must be the score's at that index, and the bar must hold
    // this very cell for it. A cell that merely points to a valid bar and stave is not enough.
    return stave < score.staveCount && score.staves[stave] == cell->stave && cell->bar->GetCell(stave) == cell;
}

bool MVTupletVoltaCmdTupletInScore(const MVTuplet* tuplet)
{
    // A tuplet is listed in the voice of its first note, so that list decides whether it is in the
    // score.
    return tuplet && tuplet->first && tuplet->last && tuplet->first->voice &&
           MVTupletVoltaCmdListed(tuplet->first->voice->tuplets, tuplet);
}

// The voices over the span of the outermost tuplet around this one: a
// new ratio changes the note times of all of them.
void MVTupletVoltaCmdMarkSpan(MVScore& score, MVTuplet& tuplet)
{
    // For a triplet nested in a quintuplet the whole quintuplet is walked. If the outermost tuplet
    // lacks an end note, this tuplet's own one is used.
    MVTuplet* top = tuplet.GetTopParent();
    MVNote* first = top && top->first ? top->first : tuplet.first;
    const MVNote* last = top && top->last ? top->last : tuplet.last;
    MVVoice* marked = nullptr;
    for (MVScoreNoteVoiceIterator it(*first, &score); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        // Remembers the voice marked last, so a run of notes in one voice marks it once and not at
        // every note.
        if (note->voice && note->voice != marked) {
            marked = note->voice;
            marked->MarkChanged();
        }
        // Tested after marking, so the voice of the last note is included.
        if (note == last)
            break;
    }
    score.bLayoutDirty = true;
}

bool MVTupletVoltaCmdChoiceInRange(int32_t MVTuplet::*field, int32_t value)
{
    if (field == &MVTuplet::numberMode)
        return value >= MVTuplet::kNumberNone && value <= MVTuplet::kNumberRatio;
    if (field == &MVTuplet::bracketMode)
        return value >= MVTuplet::kBracketNone && value <= MVTuplet::kBracketSquare;
    // Any field other than the two above is taken to be the placement, so a new kind of choice
    // needs its own test before this line.
    return value >= MVTuplet::kPlacementAbove && value <= MVTuplet::kPlacementUnder;
}

MVCommand* MVTupletVoltaCmdChoiceExecution(MVScore& score, MVTuplet* tuplet, int32_t MVTuplet::*field,
                                           int32_t bit, int32_t value, bool set)
{
    if (!MVTupletVoltaCmdTupletInScore(tuplet))
        return nullptr;
    const bool fixed = (tuplet->flags & bit) != 0;
    // Setting is refused for a value out of range or one that is already fixed. An equal value
    // that is not yet fixed goes through, because the command still has the flag to set. Releasing
    // is refused when nothing is fixed, and the value is then not looked at.
    if (set ? !MVTupletVoltaCmdChoiceInRange(field, value) || (fixed && tuplet->*field == value) : !fixed)
        return nullptr;
    if (field == &MVTuplet::placement)
        return new (std::nothrow) MVSetTupletPlacementCommand(score, *tuplet, value, set);
    if (field == &MVTuplet::numberMode)
        return new (std::nothrow) MVSetTupletNumberModeCommand(score, *tuplet, value, set);
    return new (std::nothrow) MVSetTupletBracketModeCommand(score, *tuplet, value, set);
}

// Binds the bracket to both bars, which then point to it.
void MVTupletVoltaCmdBind(MVScore& score, MVVoltaBracket& bracket, MVBar* first, MVBar* last)
{
    // Former bars of the bracket are not cleared here; the callers bind brackets that have been
    // detached or never had bars.
    bracket.startBar = first;
    bracket.endBar = last;
    first->voltaBracket = &bracket;
    last->voltaBracket = &bracket;
    score.bLayoutDirty = true;
}

// Pitches of the cell, every voice: those of the grace notes before the
// pitches of their note, so that no pitch goes out with its note first.
void MVTupletVoltaCmdCollectPitches(MVCell& cell, LVector<MVPitch*>& out)
{
    for (MVVoice& voice : cell.voices)
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            // Grace notes hang on their note as a chain, so the walk follows graceNotes until it
            // ends.
            for (MVGraceNote* grace = note->graceNotes; grace; grace = grace->graceNotes)
                for (MVPitch* pitch : grace->pitches)
                    out.Add(pitch);
            for (MVPitch* pitch : note->pitches)
                out.Add(pitch);
        }
}

uint32_t MVTupletVoltaCmdSimileLength(MVSimileMarkType type)
{
    // The 0 for other types makes the factory refuse them and keeps Execute from doing anything.
    return type == MVSimileRepeatOneBar ? 1u : type == MVSimileRepeatTwoBars ? 2u : 0u;
}

} // namespace

// --- Create and delete tuplet ---------------------------------------------------

MVTupletPresenceCommand::MVTupletPresenceCommand(MVScore& score, MVTuplet& tuplet)
    : m_score(score), m_tuplet(&tuplet), m_parent(tuplet.parent == &tuplet ? nullptr : tuplet.parent),
      m_first(tuplet.first), m_last(tuplet.last)
{
}

MVTupletPresenceCommand::~MVTupletPresenceCommand()
{
    // Null while the tuplet is in the score; otherwise nothing else would free it.
    delete m_held;
}

void MVTupletPresenceCommand::Attach()
{
    if (!m_held || !m_first || !m_last || !m_first->voice || !m_last->voice)
        return;
    m_score.AttachTuplet(m_tuplet, m_first, m_last, m_parent);
    // The first note shows whether the model accepted the tuplet. If it did not, m_held stays set
    // and the destructor still frees the tuplet.
    if (m_tuplet->first != m_first)
        return;
    MVTupletVoltaCmdMoveTo(m_first->voice->tuplets, m_tuplet, m_listIndex);
    m_held = nullptr;
}

void MVTupletPresenceCommand::Detach()
{
    // Goes ahead only if the tuplet still begins at the recorded note, since Attach will put it
    // back on the recorded notes.
    if (m_held || !m_first || m_tuplet->first != m_first || !m_first->voice)
        return;
    // The place has to be read while the tuplet is still listed; Attach restores it, so the
    // voice's tuplets keep their order.
    m_listIndex = MVTupletVoltaCmdIndexOf(m_first->voice->tuplets, m_tuplet);
    m_score.DetachTuplet(m_tuplet);
    if (!m_tuplet->first)
        m_held = m_tuplet;
}

MVCommand* MVCreateTupletExecution(MVScore& score, MVTuplet* tuplet)
{
    // Creation too expects a tuplet that is already in the score, so the command is built after
    // the tuplet has been attached.
    if (!MVTupletVoltaCmdTupletInScore(tuplet))
        return nullptr;
    return new (std::nothrow) MVCreateTupletCommand(score, *tuplet);
}

MVCommand* MVDeleteTupletExecution(MVScore& score, MVTuplet* tuplet)
{
    if (!MVTupletVoltaCmdTupletInScore(tuplet))
        return nullptr;
    return new (std::nothrow) MVDeleteTupletCommand(score, *tuplet);
}

// --- Tuplet values and display choices -------------------------------------------

MVSetTupletValuesCommand::MVSetTupletValuesCommand(MVScore& score, MVTuplet& tuplet, uint32_t unitTime,
                                                   uint32_t actual, uint32_t normal)
    : m_score(score), m_tuplet(&tuplet), m_unitTime(unitTime), m_actual(actual), m_normal(normal)
{
}

void MVSetTupletValuesCommand::Flip()
{
    // A count of 0 would divide the group's durations by zero.
    if (!m_tuplet->first || m_actual < 1 || m_normal < 1 || m_unitTime < 1)
        return;
    // Saved before the new values go in and then kept in the command. Going from 3 in the time of
    // 2 to 5 in the time of 4 leaves 3 and 2 in the command, and the next Flip brings them back.
    const uint32_t unitTime = m_tuplet->unitTime;
    const uint32_t actual = m_tuplet->actual;
    const uint32_t normal = m_tuplet->normal;
    m_tuplet->unitTime = m_unitTime;
    m_tuplet->actual = m_actual;
    m_tuplet->normal = m_normal;
    m_unitTime = unitTime;
    m_actual = actual;
    m_normal = normal;
    MVTupletVoltaCmdMarkSpan(m_score, *m_tuplet);
}

MVCommand* MVSetTupletValuesExecution(MVScore& score, MVTuplet* tuplet, uint32_t unitTime, uint32_t actual,
                                      uint32_t normal)
{
    if (!MVTupletVoltaCmdTupletInScore(tuplet) || actual < 1 || normal < 1 || unitTime < 1)
        return nullptr;
    // Values equal to the present ones give no command, so no step without effect is recorded.
    if (tuplet->unitTime == unitTime && tuplet->actual == actual && tuplet->normal == normal)
        return nullptr;
    return new (std::nothrow) MVSetTupletValuesCommand(score, *tuplet, unitTime, actual, normal);
}

MVSetTupletChoiceCommand::MVSetTupletChoiceCommand(MVScore& score, MVTuplet& tuplet, int32_t MVTuplet::*field,
                                                   int32_t bit, int32_t value, bool set)
    : m_score(score), m_tuplet(&tuplet), m_field(field), m_bit(bit), m_value(value), m_set(set)
{
}

void MVSetTupletChoiceCommand::Flip()
{
    // The range matters only when a value is about to be written; a release does not use m_value.
    if (!m_tuplet->first || !m_tuplet->first->voice || (m_set && !MVTupletVoltaCmdChoiceInRange(m_field, m_value)))
        return;
    int32_t& field = m_tuplet->*m_field;
    const int32_t value = field;
    const bool set = (m_tuplet->flags & m_bit) != 0;
    // Fixing writes both value and flag. Releasing clears the flag alone and leaves the number in
    // the field.
    if (m_set) {
        field = m_value;
        m_tuplet->flags |= m_bit;
    } else {
        m_tuplet->flags &= ~m_bit;
    }
    m_tuplet->first->voice->MarkChanged();
    m_score.bLayoutDirty = true;
    // Holds the number the field had and whether it was fixed. After a release of a fixed 1 the
    // command holds 1 and true, so the next Flip fixes 1 again.
    m_value = value;
    m_set = set;
}

MVCommand* MVSetTupletPlacementExecution(MVScore& score, MVTuplet* tuplet, int32_t placement, bool set)
{
    return MVTupletVoltaCmdChoiceExecution(score, tuplet, &MVTuplet::placement, MVTuplet::kPlacementSet, placement,
                                           set);
}

MVCommand* MVSetTupletNumberModeExecution(MVScore& score, MVTuplet* tuplet, int32_t mode, bool set)
{
    return MVTupletVoltaCmdChoiceExecution(score, tuplet, &MVTuplet::numberMode, MVTuplet::kNumberModeSet, mode,
                                           set);
}

MVCommand* MVSetTupletBracketModeExecution(MVScore& score, MVTuplet* tuplet, int32_t mode, bool set)
{
    return MVTupletVoltaCmdChoiceExecution(score, tuplet, &MVTuplet::bracketMode, MVTuplet::kBracketModeSet, mode,
                                           set);
}

// --- Create volta bracket --------------------------------------------------------

MVCreateVoltaBracketCommand::MVCreateVoltaBracketCommand(MVScore& score, MVVoltaBracket& bracket, MVBar& first,
                                                         MVBar& last, LList<MVVoltaAttachment>& attachments)
    : m_score(score), m_bracket(&bracket), m_held(&bracket), m_first(&first), m_last(&last)
{
    // Taken over in their order.
    MVVoltaAttachment* tail = nullptr;
    // Each pass takes the head away, so the loop ends with the caller's list empty and the records
    // owned by the command. Appending behind tail keeps their order, which AddHead alone would
    // reverse.
    while (MVVoltaAttachment* record = attachments.GetHead()) {
        LListIterator<MVVoltaAttachment> it(record);
        attachments.Detach(it);
        if (tail)
            tail->next = record;
        else
            m_attachments.AddHead(record);
        tail = record;
    }
}

MVCreateVoltaBracketCommand::~MVCreateVoltaBracketCommand()
{
    // With m_held set the new bracket is not in use, so it is destroyed together with the recorded
    // brackets that are detached and have no bar left.
    if (m_held) {
        m_score.DestroyVoltaBracket(m_bracket);
        for (MVVoltaAttachment* r = m_attachments.GetHead(); r; r = r->next) {
            MVVoltaBracket* bracket = r->bracket;
            if (r->bDetached && bracket && !bracket->startBar && !bracket->endBar) {
                // Cleared before the bracket is destroyed, so the record does not keep a pointer
                // to it.
                r->bracket = nullptr;
                m_score.DestroyVoltaBracket(bracket);
            }
        }
    }
}

void MVCreateVoltaBracketCommand::ApplyVoltaSplit()
{
    // What a record holds selects the step, and each step leaves in it what the reverse step
    // needs. A second run therefore undoes the first, and Execute and Undo both call this.
    for (MVVoltaAttachment* r = m_attachments.GetHead(); r; r = r->next) {
        MVVoltaBracket* bracket = r->bracket;
        if (!bracket)
            continue;
        // No bars in the record: the bracket is taken off entirely. Its bars are copied first
        // because the detach clears them, and with both stored the next run takes the branch that
        // binds it again.
        if (!r->startBar && !r->endBar) {
            r->startBar = bracket->startBar;
            r->endBar = bracket->endBar;
            m_score.DetachVoltaBracket(bracket);
            r->bDetached = true;
        } else if (r->startBar && r->endBar) {
            MVTupletVoltaCmdBind(m_score, *bracket, r->startBar, r->endBar);
            r->startBar = nullptr;
            r->endBar = nullptr;
            r->bDetached = false;
        } else if (r->endBar) {
            // Only the end changes. If a bracket over bars 4 to 8 has a record with bar 5, it ends
            // at 5 afterwards and the record holds 8; the next run swaps them back.
            MVBar* former = bracket->endBar;
            bracket->endBar = r->endBar;
            r->endBar->voltaBracket = bracket;
            // The former end may serve another bracket by now.
            if (former && former != bracket->startBar && former->voltaBracket == bracket)
                former->voltaBracket = nullptr;
            r->endBar = former;
            m_score.bLayoutDirty = true;
        } else {
            MVBar* former = bracket->startBar;
            bracket->startBar = r->startBar;
            r->startBar->voltaBracket = bracket;
            // The mirror case for the start. The pointer stays if the bar is also the bracket's
            // end or already names another bracket.
            if (former && former != bracket->endBar && former->voltaBracket == bracket)
                former->voltaBracket = nullptr;
            r->startBar = former;
            m_score.bLayoutDirty = true;
        }
    }
}

void MVCreateVoltaBracketCommand::Execute()
{
    if (!m_held || !MVTupletVoltaCmdBarInScore(m_score, m_first) || !MVTupletVoltaCmdBarInScore(m_score, m_last))
        return;
    // The new bracket takes its bars first. The split then clears a bar's pointer only where it
    // still names the bracket being changed, so the bars of the new one keep theirs.
    MVTupletVoltaCmdBind(m_score, *m_bracket, m_first, m_last);
    ApplyVoltaSplit();
    // From here on the bracket is in use and the destructor leaves it alone.
    m_held = nullptr;
}

void MVCreateVoltaBracketCommand::Undo()
{
    if (m_held)
        return;
    // Clears the bars' pointers only where they are still this bracket's.
    m_score.DetachVoltaBracket(m_bracket);
    ApplyVoltaSplit();
    m_held = m_bracket;
}

MVCommand* MVCreateVoltaBracketExecution(MVScore& score, MVVoltaBracket* bracket, MVBar* first, MVBar* last,
                                         LList<MVVoltaAttachment>& attachments)
{
    // The bracket must be known to the score but not yet bound to any bar, as Execute does the
    // binding.
    if (!bracket || bracket->startBar || bracket->endBar || !MVTupletVoltaCmdListed(score.voltaBrackets, bracket))
        return nullptr;
    if (!MVTupletVoltaCmdBarInScore(score, first) || !MVTupletVoltaCmdBarInScore(score, last) ||
        first->index > last->index)
        return nullptr;
    // The attachments are taken over by the constructor, so after a refusal above the caller's
    // list is untouched.
    return new (std::nothrow) MVCreateVoltaBracketCommand(score, *bracket, *first, *last, attachments);
}

// --- Volta values and deletion ---------------------------------------------------

void MVSetVoltaBracketDataCommand::Flip()
{
    const uint32_t passes = m_bracket->passes;
    const bool open = m_bracket->bOpen;
    m_bracket->passes = m_passes;
    m_bracket->bOpen = m_open;
    // The layout is marked only for a real difference, but the values are exchanged in either
    // case.
    if (passes != m_passes || open != m_open)
        m_score.bLayoutDirty = true;
    m_passes = passes;
    m_open = open;
}

MVCommand* MVSetVoltaBracketDataExecution(MVScore& score, MVVoltaBracket* bracket, uint32_t passes, bool open)
{
    if (!bracket || !MVTupletVoltaCmdBarInScore(score, bracket->startBar) ||
        !MVTupletVoltaCmdBarInScore(score, bracket->endBar))
        return nullptr;
    if (bracket->passes == passes && bracket->bOpen == open)
        return nullptr;
    return new (std::nothrow) MVSetVoltaBracketDataCommand(score, *bracket, passes, open);
}

MVDeleteVoltaBracketCommand::~MVDeleteVoltaBracketCommand()
{
    // A held bracket is released through the score, not with a plain delete.
    if (m_held)
        m_score.DestroyVoltaBracket(m_held);
}

void MVDeleteVoltaBracketCommand::Execute()
{
    // The bracket must still span the recorded bars, because Undo binds it to exactly those.
    if (m_held || m_bracket->startBar != m_first || m_bracket->endBar != m_last)
        return;
    m_score.DetachVoltaBracket(m_bracket);
    m_held = m_bracket;
}

void MVDeleteVoltaBracketCommand::Undo()
{
    // The bars may have left the score in the meantime; the bracket then stays held and is not
    // bound to them.
    if (!m_held || !MVTupletVoltaCmdBarInScore(m_score, m_first) || !MVTupletVoltaCmdBarInScore(m_score, m_last))
        return;
    MVTupletVoltaCmdBind(m_score, *m_bracket, m_first, m_last);
    m_held = nullptr;
}

MVCommand* MVDeleteVoltaBracketExecution(MVScore& score, MVVoltaBracket* bracket)
{
    if (!bracket || !MVTupletVoltaCmdBarInScore(score, bracket->startBar) ||
        !MVTupletVoltaCmdBarInScore(score, bracket->endBar) || !MVTupletVoltaCmdListed(score.voltaBrackets, bracket))
        return nullptr;
    return new (std::nothrow) MVDeleteVoltaBracketCommand(score, *bracket, *bracket->startBar, *bracket->endBar);
}

// --- Add simile ------------------------------------------------------------------

MVAddSimileMarkCommand::MVAddSimileMarkCommand(MVScore& score, MVCell* cell, MVSimileMarkType type)
    : m_score(score), m_cell(cell), m_simile(MVScore::CreateSimileMark(type, 0)),
      m_covered(MVTupletVoltaCmdSimileLength(type))
{
}

MVAddSimileMarkCommand::~MVAddSimileMarkCommand()
{
    // The mark is made in the constructor and belongs to the command until Execute gives it to the
    // score, and again after Undo.
    if (m_owned)
        delete m_simile;
    // These marks are out of the score while the command is in effect. Undo empties the vector
    // after putting them back, so none of them is deleted here then.
    for (MVSimile* simile : m_displaced)
        delete simile;
    if (!m_appendedInScore)
        for (MVBar* bar : m_appended)
            m_score.DestroyBar(bar);
}

bool MVAddSimileMarkCommand::AppendBars(uint32_t needed)
{
    // The caller makes sure that needed is above barCount; the unsigned difference would wrap
    // otherwise. With 8 bars and a two-bar mark on the last one, at index 7, needed is 9 and one
    // bar is missing.
    const uint32_t missing = needed - m_score.barCount;
    MVBar* before = m_score.barCount ? m_score.bars[m_score.barCount - 1] : nullptr;
    // Bars are created the first time only. A redo attaches the same ones, so later commands that
    // point to them stay valid.
    if (m_appended.IsEmpty()) {
        for (uint32_t k = 0; k < missing; ++k) {
            MVBar* bar = m_score.CreateBar(kMVSimileAppendedBarWidth);
            if (!bar || !m_appended.Add(bar)) {
                m_score.DestroyBar(bar);
                return false;
            }
            // The repeated music goes on in its metre, clefs and keys.
            if (!before)
                continue;
            bar->timeSignature = before->timeSignature;
            // Bounded by both counts, since the two bars need not have the same number of cells.
            for (uint32_t i = 0; i < bar->cellCount && i < before->cellCount; ++i) {
                bar->cells[i]->clef = before->cells[i]->clef;
                bar->cells[i]->key = before->cells[i]->key;
            }
        }
    }
    const uint32_t count = static_cast<uint32_t>(m_appended.GetCount());
    // On a redo the kept bars must fill the gap exactly. With any other count the method fails
    // before the score is touched.
    if (count != missing || !m_score.AttachBars(m_appended.GetItems(), count, m_score.barCount))
        return false;
    m_appendedInScore = true;
    MVBar* last = m_appended[count - 1];
    // The closing bar line moves to the new last bar and the former last one gets a standard line.
    // RemoveAppendedBars moves it back.
    if (before) {
        last->endBarLine = before->endBarLine;
        before->endBarLine = MVBarLineStandard;
    } else {
        last->endBarLine = MVBarLineEnd;
    }
    for (MVBar* bar : m_appended)
        m_score.UpdateBarTiming(bar);
    m_score.bLayoutDirty = true;
    return true;
}

void MVAddSimileMarkCommand::RemoveAppendedBars()
{
    if (!m_appendedInScore || m_appended.IsEmpty())
        return;
    const uint32_t count = static_cast<uint32_t>(m_appended.GetCount());
    MVBar* last = m_appended[count - 1];
    // If the bars cannot be detached the flag stays set, and so the destructor will not destroy
    // bars that are still in the score.
    if (!m_score.DetachBars(m_appended[0], count))
        return;
    m_appendedInScore = false;
    // The detach has already lowered barCount, so this is the bar that came before the appended
    // ones.
    if (m_score.barCount)
        m_score.bars[m_score.barCount - 1]->endBarLine = last->endBarLine;
    m_score.bLayoutDirty = true;
}

void MVAddSimileMarkCommand::DeleteCoveredPitches(uint32_t first, uint32_t end, uint32_t stave)
{
    // Undone deletions are done again, all of them: the cells then hold
    // nothing more to delete.
    if (m_deletions.count > 0) {
        // currentIndex names the last deletion carried out, hence the step forward before Execute
        // here and the step back after Undo in the undo loop.
        while (m_deletions.CanRedo())
            m_deletions.entries[++m_deletions.currentIndex]->Execute();
        return;
    }
    // All pitches are gathered before the first one is deleted, because a deletion changes the
    // very lists the collecting walks through.
    LVector<MVPitch*> pitches;
    for (uint32_t b = first; b < end; ++b)
        if (MVCell* cell = m_score.GetCell(b, stave))
            MVTupletVoltaCmdCollectPitches(*cell, pitches);
    for (MVPitch* pitch : pitches) {
        MVCommand* deletion = MVDeletePitchExecution(&m_score, pitch);
        if (!deletion)
            continue;
        // A deletion that could not be recorded is dropped without being run; run anyway, it could
        // not be undone.
        if (!m_deletions.Add(deletion)) {
            delete deletion;
            continue;
        }
        // Run at once, so that the command for the next pitch is built from the state this one
        // leaves.
        deletion->Execute();
    }
}

void MVAddSimileMarkCommand::Execute()
{
    // m_owned doubles as the test that the mark is not in the score yet, so a repeated Execute has
    // no effect.
    if (!m_owned || !m_simile || m_covered == 0 || !MVTupletVoltaCmdCellInScore(m_score, m_cell))
        return;
    const uint32_t stave = m_cell->stave->index;
    const uint32_t first = m_cell->bar->index;
    const uint32_t needed = first + m_covered;
    // Taken before bars are appended, since the search for displaced marks below needs to visit
    // only the bars that were there already.
    const uint32_t existing = m_score.barCount;
    if (needed > existing && !AppendBars(needed))
        return;
    for (uint32_t b = first; b < existing && b < needed; ++b) {
        MVCell* covered = m_score.GetCell(b, stave);
        MVSimile* other = covered ? covered->simile : nullptr;
        if (!other || other == m_simile)
            continue;
        // The index counts the list as it is now, with the marks displaced earlier already gone;
        // Undo depends on this.
        const uint64_t index = MVTupletVoltaCmdIndexOf(m_score.similes, other);
        if (!m_displaced.Add(other))
            continue;
        // The two vectors must stay in step. If the index cannot be stored, the mark is removed
        // from the first vector again and stays in the score.
        if (!m_displacedIndex.Add(index)) {
            m_displaced.SetCount(m_displaced.GetCount() - 1);
            continue;
        }
        m_score.DetachSimileMark(other);
    }
    DeleteCoveredPitches(first, needed, stave);
    m_score.AttachSimileMark(m_simile, m_cell);
    // Ownership follows the list: if the score did not take the mark, the command keeps it and
    // will free it.
    m_owned = !MVTupletVoltaCmdListed(m_score.similes, m_simile);
}

void MVAddSimileMarkCommand::Undo()
{
    if (m_owned)
        return;
    m_score.DetachSimileMark(m_simile);
    m_owned = true;
    // Newest first, so that each goes back to the place it left.
    for (uint64_t k = m_displaced.GetCount(); k-- > 0;) {
        MVSimile* simile = m_displaced[k];
        m_score.AttachSimileMark(simile, simile->cell);
        MVTupletVoltaCmdMoveTo(m_score.similes, simile, m_displacedIndex[k]);
    }
    // The marks belong to the score again, so the destructor must not find them here. It also lets
    // a later Execute record them afresh.
    m_displaced.SetCount(0);
    m_displacedIndex.SetCount(0);
    // The last deletion is undone first, so each Undo finds the state its own Execute left. This
    // comes before the appended bars are taken away.
    while (m_deletions.CanUndo())
        m_deletions.entries[m_deletions.currentIndex--]->Undo();
    RemoveAppendedBars();
}

MVCommand* MVAddSimileMarkExecution(MVScore& score, MVCell* cell, MVSimileMarkType type)
{
    if (MVTupletVoltaCmdSimileLength(type) == 0 || !MVTupletVoltaCmdCellInScore(score, cell))
        return nullptr;
    MVAddSimileMarkCommand* command = new (std::nothrow) MVAddSimileMarkCommand(score, cell, type);
    // The constructor cannot report that no mark was made, so it is tested here and a command
    // without one is thrown away.
    if (command && !command->GetSimile()) {
        delete command;
        return nullptr;
    }
    return command;
}

// --- Delete simile ---------------------------------------------------------------

MVDeleteSimileMarkCommand::~MVDeleteSimileMarkCommand()
{
    // The mark belongs to the command only between Execute and Undo.
    if (m_owned)
        delete m_simile;
}

void MVDeleteSimileMarkCommand::Execute()
{
    if (m_owned || !MVTupletVoltaCmdListed(m_score.similes, m_simile))
        return;
    // The index is taken while the mark is still listed, for Undo to restore the order of the
    // marks.
    m_listIndex = MVTupletVoltaCmdIndexOf(m_score.similes, m_simile);
    m_score.DetachSimileMark(m_simile);
    m_owned = true;
}

void MVDeleteSimileMarkCommand::Undo()
{
    if (!m_owned)
        return;
    m_score.AttachSimileMark(m_simile, m_simile->cell);
    // Without the mark in the list there is nothing to move, and the command stays its owner.
    if (!MVTupletVoltaCmdListed(m_score.similes, m_simile))
        return;
    MVTupletVoltaCmdMoveTo(m_score.similes, m_simile, m_listIndex);
    m_owned = false;
}

MVCommand* MVDeleteSimileMarkExecution(MVScore& score, MVSimile* simile)
{
    // The mark's cell must be in the score too, because Undo attaches the mark to that cell again.
    if (!simile || !MVTupletVoltaCmdListed(score.similes, simile) || !MVTupletVoltaCmdCellInScore(score, simile->cell))
        return nullptr;
    return new (std::nothrow) MVDeleteSimileMarkCommand(score, *simile);
}
