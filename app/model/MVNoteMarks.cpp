// Marks of one note: setting them by type, attaching and detaching ready
// records (undo, files), and the tremolo rules.

#include <new>

#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"

namespace {

// Types 6-9 have no meaning and every row past 13 is the "none" row.
constexpr int32_t kMVNoteMarksLastSingleTremolo = MVTremoloBuzzRoll;
constexpr int32_t kMVNoteMarksLastTwoNoteTremolo = MVTremoloTwoNote64th;
// The note-head glyph table has nine rows.
constexpr int32_t kMVNoteMarksLastNoteHeadGroup = 8;
// Lists are short; the count guards against a damaged loop.
constexpr uint32_t kMVNoteMarksListGuard = 1u << 16;

// What an edit of a note's marks owes the layout.
void MVNoteMarksChanged(MVScore& score, MVBaseNote* note)
{
    // A null note or a note without a voice has no layout to renew, so the call does nothing.
    // Otherwise the voice and the score are both flagged.
    if (MVVoice* voice = note ? note->GetVoice() : nullptr) {
        voice->MarkChanged();
        score.bLayoutDirty = true;
    }
}

// Compares addresses, not types: two marks of the same accent are different entries here, while
// GetArticulationMark goes by the type.
bool MVNoteMarksInList(const LList<MVArticulationMark>& list, const MVArticulationMark* mark)
{
    // A mark beyond the first 65,536 entries counts as absent; the limit ends the walk even when
    // the next pointers run in a circle.
    uint32_t guard = 0;
    for (const MVArticulationMark* m = list.GetHead(); m && guard++ < kMVNoteMarksListGuard; m = m->next)
        if (m == mark)
            return true;
    return false;
}

// The slot of a note that holds (or would hold) a mark.
MVPauseMark** MVNoteMarksSlot(MVNoteMarks& marks, const MVPauseMark*) { return &marks.pauseMark; }
MVArpeggioMark** MVNoteMarksSlot(MVNoteMarks& marks, const MVArpeggioMark*) { return &marks.arpeggio; }
// The overload is chosen by the kind of mark, but a slide must also be asked for its direction,
// since a note has one slot for each. The mark must therefore not be null.
MVSlideMark** MVNoteMarksSlot(MVNoteMarks& marks, const MVSlideMark* mark)
{
    return mark->IsSlideIn() ? &marks.slideIn : &marks.slideOut;
}

// None lies within the valid range of pause marks and arpeggios, so a record of type none passes
// and may occupy a slot.
bool MVNoteMarksValid(const MVPauseMark& m) { return MVIsValidPauseMarkType(m.type); }
bool MVNoteMarksValid(const MVArpeggioMark& m) { return MVIsValidArpeggioType(m.type); }
bool MVNoteMarksValid(const MVSlideMark& m) { return MVIsValidSlideType(m.type) && MVIsValidLineType(m.lineType); }

// A mark another note still holds cannot be given to a second one: both
// would delete it.
template <class M>
bool MVNoteMarksHeldElsewhere(const M* mark, const MVBaseNote* note)
{
    // The note pointer alone proves no ownership, because detaching leaves it set. The mark counts
    // as held when a slot of that note really points to it, so a detached mark can go to another
    // note.
    const MVBaseNote* owner = mark->note;
    if (!owner || owner == note)
        return false;
    const MVNoteMarks& marks = owner->Marks();
    // Compared as untyped addresses, so that one template body can test the four slots whichever
    // kind of mark M is.
    return marks.pauseMark == static_cast<const void*>(mark) || marks.arpeggio == static_cast<const void*>(mark) ||
           marks.slideIn == static_cast<const void*>(mark) || marks.slideOut == static_cast<const void*>(mark);
}

// On success the note owns the mark. On false the caller still does, and neither the mark nor the
// note's slots have changed.
template <class M>
bool MVNoteMarksAttachSlot(MVScore& score, MVBaseNote* note, M* mark)
{
    if (!note || !mark || !MVNoteMarksValid(*mark) || MVNoteMarksHeldElsewhere(mark, note))
        return false;
    MVNoteMarks* marks = note->EditMarks();
    if (!marks)
        return false;
    M** slot = MVNoteMarksSlot(*marks, mark);
    // Attaching the mark the slot already holds must stop here, or the delete below would free the
    // very mark being attached.
    if (*slot == mark)
        return true;
    // The replaced record is deleted, not handed back; a caller that wants to keep it has to
    // detach it first.
    delete *slot;
    *slot = mark;
    mark->note = note;
    mark->link.Dirty();
    MVNoteMarksChanged(score, note);
    return true;
}

// Deletes the note's mark of one kind (the null mark of an attach).
template <class M>
bool MVNoteMarksRemove(MVScore& score, MVBaseNote* note, M* MVNoteMarks::*slot)
{
    if (!note)
        return false;
    // Read through Marks(), so a plain note gets no MVNoteMarks made just to find the slot empty.
    // An empty slot counts as success.
    M* mark = note->Marks().*slot;
    if (!mark)
        return true;
    // A mark was found, so the note already has its own MVNoteMarks and the result needs no null
    // check. The slot is emptied before the delete so that the note does not point at a freed
    // mark.
    note->EditMarks()->*slot = nullptr;
    delete mark;
    MVNoteMarksChanged(score, note);
    return true;
}

} // namespace

// --- Vocabularies ------------------------------------------------------------------

const char* const arAccentName[13] = {"None",           "Staccato",       "Staccatissimo", "Accent", "Accent Strong",
                                      "Tenuto",         "Fermata",        "Pizzicato Left", "Pizzicato Snap",
                                      "Pizzicato Nail", "Natural Open",   "Up Bow",        "Down Bow"};
const char* const arPauseMarkName[3] = {"None", "Breath", "Caesura"};
const char* const arArpeggioName[4] = {"None", "No Arrow", "Up", "Down"};
const char* const arSlideStraightName[4] = {"Slide in above", "Slide in below", "Slide out up", "Slide out down"};
// Matches arSlideStraightName row by row: a plop comes in from above, a scoop from below, a doit
// leaves upward and a fall downward.
const char* const arSlideName[4] = {"Plop", "Scoop", "Doit", "Fall"};
const char* const arOrnamentName[7] = {"None", "Trill Wave", "Trill", "Mordent Upper", "Mordent Lower", "Turn",
                                       "Turn Inverted"};
// There is no row for none here, so row 0 is already the tremolo with one stroke.
const char* const arSingleNoteTremoloName[5] = {"Eighth through stem", "16th through stem", "32nd through stem",
                                                "64th through stem", "Buzz roll"};
const char* const arTwoNoteTremoloName[4] = {"Eighth between notes", "16th between notes", "32nd between notes",
                                             "64th between notes"};

// Takes a plain integer, so a number can be tested before it is used as the enum. None passes;
// SetNoteAccent and AttachNoteMark refuse it separately.
bool MVIsValidAccentType(int32_t type)
{
    return type >= MVAccentNone && type <= MVAccentDownBow;
}

bool MVIsValidPauseMarkType(int32_t type)
{
    return type >= MVPauseMarkNone && type <= MVPauseMarkCaesura;
}

bool MVIsValidArpeggioType(int32_t type)
{
    return type >= MVArpeggioNone && type <= MVArpeggioDown;
}

// None is not accepted for slides: a slide is taken away by detaching it, not by setting a type.
bool MVIsValidSlideType(int32_t type)
{
    return type >= MVSlideInAbove && type <= MVSlideOutDown;
}

bool MVIsValidLineType(int32_t type)
{
    return type >= MVLineStraight && type <= MVLineWavy;
}

// Two ranges with a gap between them: none up to the buzz roll, then the two-note types. Testing
// the outer bounds alone would let types 6 to 9 through.
bool MVIsValidTremoloType(int32_t type)
{
    return (type >= MVTremoloNone && type <= kMVNoteMarksLastSingleTremolo) ||
           (type >= MVTremolo::kFirstTwoNoteType && type <= kMVNoteMarksLastTwoNoteTremolo);
}

bool MVIsValidOrnamentType(int32_t type)
{
    return type >= MVOrnamentNone && type <= MVOrnamentInvertedTurn;
}

bool MVIsValidNoteHeadGroup(int32_t type)
{
    return type >= MVNoteHeadNormal && type <= kMVNoteMarksLastNoteHeadGroup;
}

// --- Note queries --------------------------------------------------------------------

MVArticulationMark* MVBaseNote::GetArticulationMark(MVAccentType type)
{
    return const_cast<MVArticulationMark*>(static_cast<const MVBaseNote*>(this)->GetArticulationMark(type));
}

// Walks from the head, where AttachNoteMark puts new marks, so of two marks of one type attached
// that way the later one is found.
const MVArticulationMark* MVBaseNote::GetArticulationMark(MVAccentType type) const
{
    uint32_t guard = 0;
    for (const MVArticulationMark* m = articulations.GetHead(); m && guard++ < kMVNoteMarksListGuard; m = m->next)
        if (m->type == type)
            return m;
    return nullptr;
}

// --- Tremolo tables -------------------------------------------------------------------

uint32_t MVTremolo::GetPlayTimes(int32_t type, MVNoteType& playedType)
{
    // The buzz roll has a fixed result, settled before the stroke count is asked for.
    if (type == MVTremoloBuzzRoll) {
        playedType = MVNoteTypeSixtyFourth;
        return 16;
    }
    const uint32_t strokes = GetStrokeNumber(type);
    if (strokes == 0) {
        playedType = kMVNoteTypeNone;
        return 1;
    }
    // One stroke plays eighths, each further stroke halves them.
    playedType = static_cast<MVNoteType>(MVNoteTypeQuarter + static_cast<int32_t>(strokes));
    // Count and value balance: three strokes give 2^3 = 8 thirty-seconds, which make one quarter,
    // just as the buzz roll's 16 sixty-fourths do.
    return 1u << strokes;
}

bool MVTremolo::ShowTremolo() const
{
    // SetTremolo keeps a record whose type was set to none, so having a record is not enough to
    // show one.
    if (type == MVTremoloNone || !note || note->IsRest())
        return false;
    const MVStave* stave = MVGetStave(note);
    // A note without a stave counts as shown; a numbered stave hides the tremolo.
    return !stave || stave->staffType != MVStaffTypeNumbered;
}

// --- Setting by type ---------------------------------------------------------------------

namespace {

// A note's one mark of a kind: its type changed in place, or a new mark
// made for a type other than none.
template <class Mark, class Type>
bool MVNoteMarksSetOne(MVScore& score, MVBaseNote* note, Type type, Type none, Mark* MVNoteMarks::*member)
{
    // The member pointer picks the slot, so pause marks and arpeggios share this code. Setting
    // none on an existing mark changes its type and keeps the record; AttachNoteMark with a null
    // mark is what deletes it.
    Mark* mark = note->Marks().*member;
    if (mark) {
        // An unchanged type returns before MVNoteMarksChanged, so repeating a setting does not
        // dirty the layout.
        if (mark->type == type)
            return true;
        mark->type = type;
        mark->link.Dirty();
    } else {
        if (type == none)
            return true;
        MVNoteMarks* marks = note->EditMarks();
        mark = marks ? new (std::nothrow) Mark(type, note) : nullptr;
        // Covers both allocations. If the second one failed, the MVNoteMarks stays behind empty,
        // which reads the same as having none.
        if (!mark)
            return false;
        marks->*member = mark;
    }
    MVNoteMarksChanged(score, note);
    return true;
}

} // namespace

template <>
bool MVScore::SetNoteMark<MVPauseMarkType>(MVBaseNote* note, const MVPauseMarkType& type)
{
    if (!note || !MVIsValidPauseMarkType(type))
        return false;
    return MVNoteMarksSetOne(*this, note, type, MVPauseMarkNone, &MVNoteMarks::pauseMark);
}

template <>
bool MVScore::SetNoteMark<MVArpeggioType>(MVBaseNote* note, const MVArpeggioType& type)
{
    if (!note || !MVIsValidArpeggioType(type))
        return false;
    return MVNoteMarksSetOne(*this, note, type, MVArpeggioNone, &MVNoteMarks::arpeggio);
}

bool MVScore::SetSlideMark(MVBaseNote* note, MVSlideType type, MVLineType line)
{
    if (!note || !MVIsValidSlideType(type) || !MVIsValidLineType(line))
        return false;
    MVNoteMarks* marks = note->EditMarks();
    if (!marks)
        return false;
    const bool in = type == MVSlideInAbove || type == MVSlideInBelow;
    // A reference to the pointer inside the note, so the assignment of a new record below lands in
    // the note. A slide in and a slide out can coexist, while changing from above to below reuses
    // the one record.
    MVSlideMark*& slot = in ? marks->slideIn : marks->slideOut;
    if (slot) {
        if (slot->type == type && slot->lineType == line)
            return true;
        slot->type = type;
        slot->lineType = line;
        slot->link.Dirty();
    } else {
        slot = new (std::nothrow) MVSlideMark(type, line, note);
        if (!slot)
            return false;
    }
    MVNoteMarksChanged(*this, note);
    return true;
}

bool MVScore::SetNoteAccent(MVBaseNote* note, MVAccentType type)
{
    if (!note || type == MVAccentNone || !MVIsValidAccentType(type))
        return false;
    // Accents add up, unlike the single-slot marks, but this way adds one mark per type at most;
    // asking again succeeds without a change.
    if (note->GetArticulationMark(type))
        return true;
    MVArticulationMark* mark = new (std::nothrow) MVArticulationMark(type, note);
    if (!mark)
        return false;
    // The mark is in no list yet and its type has passed, so none of the attach's refusals apply
    // and the note takes ownership.
    return AttachNoteMark(note, mark);
}

bool MVScore::SetTremolo(MVBaseNote* note, MVTremoloType type)
{
    if (!note || !MVIsValidTremoloType(type))
        return false;
    // The note's own MVNoteMarks is asked for if there is something to store or clear; setting
    // none on a plain note must not create one.
    MVNoteMarks* marks = note->Marks().tremolo || type != MVTremoloNone || note->Marks().partnerTremolo
                             ? note->EditMarks()
                             : nullptr;
    // Null has two causes: nothing to do, which happens with none and is a success, or no memory
    // for a real type, which is a failure.
    if (!marks)
        return type == MVTremoloNone;
    // 1. The note no longer ends the previous note's pair; the layout links
    // the pairs again.
    marks->partnerTremolo = nullptr;
    MVTremolo* record = marks->tremolo;
    if (!record) {
        // 2. A new record.
        if (type == MVTremoloNone)
            return true;
        record = new (std::nothrow) MVTremolo(type, note);
        if (!record)
            return false;
        marks->tremolo = record;
    } else if (record->note == note) {
        // 3. The note's own record takes the type; 0 is kept as a record.
        if (record->type == type)
            return true;
        record->link.Clear();
        record->type = type;
        record->link.Dirty();
    } else {
        // 4. A record of another note: this note gets one of its own. The
        // other note keeps what it holds itself.
        record->link.Clear();
        // A record that the other note still holds is that note's to delete, and deleting it here
        // would free it twice. If the other note is null or holds something else, this slot was
        // the last one known to hold the record.
        const MVBaseNote* other = record->note;
        if (!other || other->Marks().tremolo != record)
            delete record;
        // Emptied before the allocation, so a failure leaves no pointer to a record that may just
        // have been deleted.
        marks->tremolo = nullptr;
        if (type != MVTremoloNone) {
            marks->tremolo = new (std::nothrow) MVTremolo(type, note);
            if (!marks->tremolo) {
                // The old record is gone even though the new one failed, so the layout must still
                // be told.
                MVNoteMarksChanged(*this, note);
                return false;
            }
        }
    }
    MVNoteMarksChanged(*this, note);
    return true;
}

MVSlideMark* MVScore::CreateSlideMark(MVSlideType type, MVLineType line)
{
    if (!MVIsValidSlideType(type) || !MVIsValidLineType(line))
        return nullptr;
    // Made without a note, so the caller owns it until an attach succeeds, and the check for
    // another holder lets it pass.
    return new (std::nothrow) MVSlideMark(type, line, nullptr);
}

// --- Attaching and detaching ready marks ------------------------------------------------------

template <>
bool MVScore::AttachNoteMark<MVPauseMark>(MVBaseNote* note, MVPauseMark* mark)
{
    // Null is a request to delete the note's mark, not an error.
    if (!mark)
        return MVNoteMarksRemove(*this, note, &MVNoteMarks::pauseMark);
    return MVNoteMarksAttachSlot(*this, note, mark);
}

template <>
bool MVScore::AttachNoteMark<MVArpeggioMark>(MVBaseNote* note, MVArpeggioMark* mark)
{
    if (!mark)
        return MVNoteMarksRemove(*this, note, &MVNoteMarks::arpeggio);
    return MVNoteMarksAttachSlot(*this, note, mark);
}

template <>
bool MVScore::AttachNoteMark<MVSlideMark>(MVBaseNote* note, MVSlideMark* mark)
{
    // A null slide is refused, because it could not say which of the two slots to empty;
    // DetachSlideInMark and DetachSlideOutMark name the slot instead.
    return MVNoteMarksAttachSlot(*this, note, mark);
}

template <>
bool MVScore::AttachNoteMark<MVArticulationMark>(MVBaseNote* note, MVArticulationMark* mark)
{
    if (!note || !mark || mark->type == MVAccentNone || !MVIsValidAccentType(mark->type))
        return false;
    // Marks are linked through their own next pointer, so adding one that is already in the list
    // would bend the list into a loop.
    if (MVNoteMarksInList(note->articulations, mark))
        return true;
    // A mark in another note's list would be deleted twice.
    if (mark->note && mark->note != note && MVNoteMarksInList(mark->note->articulations, mark))
        return false;
    // New marks go to the front; AttachArticulationMarkAt puts one back at a given place.
    note->articulations.AddHead(mark);
    mark->note = note;
    mark->link.Dirty();
    MVNoteMarksChanged(*this, note);
    return true;
}

template <>
void MVScore::DetachNoteMark<MVSlideMark>(MVSlideMark* mark)
{
    if (!mark)
        return;
    mark->link.Clear();
    MVBaseNote* note = mark->note;
    if (!note)
        return;
    // The slot is touched if the note really holds this mark there; a leftover note pointer must
    // not empty a slot that has since been given to another slide.
    MVNoteMarks* marks = note->Marks().slideIn == mark || note->Marks().slideOut == mark ? note->EditMarks() : nullptr;
    if (marks) {
        if (marks->slideIn == mark)
            marks->slideIn = nullptr;
        else
            marks->slideOut = nullptr;
    }
    MVNoteMarksChanged(*this, note);
}

template <>
void MVScore::DetachNoteMark<MVArticulationMark>(MVArticulationMark* mark)
{
    MVBaseNote* note = mark ? mark->note : nullptr;
    if (!note)
        return;
    LListIterator<MVArticulationMark> it(note->articulations.GetHead());
    uint32_t guard = 0;
    while (it.IsValid() && it.Get() != mark && guard++ < kMVNoteMarksListGuard)
        it.Next();
    // A mark that its note's list does not contain is left as it is, with its link uncleared and
    // the layout not flagged.
    if (it.Get() != mark)
        return;
    mark->link.Clear();
    note->articulations.Detach(it);
    MVNoteMarksChanged(*this, note);
}

namespace {

// Out of its slot when the note holds it there; the mark keeps its note.
template <class M>
void MVNoteMarksDetachSlot(MVScore& score, M* mark, M* MVNoteMarks::*slot)
{
    if (!mark)
        return;
    mark->link.Clear();
    MVBaseNote* note = mark->note;
    // The link is cleared above in either case, but a mark whose note no longer holds it changes
    // nothing on that note.
    if (!note || note->Marks().*slot != mark)
        return;
    // Nothing is deleted: from here on the caller owns the mark.
    note->EditMarks()->*slot = nullptr;
    MVNoteMarksChanged(score, note);
}

} // namespace

template <>
void MVScore::DetachNoteMark<MVPauseMark>(MVPauseMark* mark)
{
    MVNoteMarksDetachSlot(*this, mark, &MVNoteMarks::pauseMark);
}

template <>
void MVScore::DetachNoteMark<MVArpeggioMark>(MVArpeggioMark* mark)
{
    MVNoteMarksDetachSlot(*this, mark, &MVNoteMarks::arpeggio);
}

bool MVScore::AttachArticulationMarkAt(MVBaseNote* note, MVArticulationMark* mark, uint32_t index)
{
    // The index is the number of marks that should stand before the new one. Index 0, a null note
    // and an empty list all go to AttachNoteMark, which adds at the front or refuses.
    MVArticulationMark* before = note && index > 0 ? note->articulations.GetHead() : nullptr;
    if (!before || MVNoteMarksInList(note->articulations, mark))
        return AttachNoteMark(note, mark);
    if (!mark || mark->type == MVAccentNone || !MVIsValidAccentType(mark->type))
        return false;
    if (mark->note && mark->note != note && MVNoteMarksInList(mark->note->articulations, mark))
        return false;
    // Steps to the entry at index - 1 or to the last one. With A, B, C and index 2, one step
    // reaches B and the mark goes between B and C; index 9 ends at C and appends.
    for (uint32_t i = 1; i < index && before->next && i < kMVNoteMarksListGuard; ++i)
        before = before->next;
    // The new mark must take over the rest of the list before the entry in front is redirected, or
    // that rest would be lost.
    mark->next = before->next;
    before->next = mark;
    mark->note = note;
    mark->link.Dirty();
    MVNoteMarksChanged(*this, note);
    return true;
}

MVSlideMark* MVScore::DetachSlideInMark(MVBaseNote* note)
{
    MVSlideMark* mark = note ? note->Marks().slideIn : nullptr;
    if (!mark)
        return nullptr;
    // The mark passes to the caller and keeps its note pointer; with the slot empty, any note can
    // take it again.
    note->EditMarks()->slideIn = nullptr;
    mark->link.Clear();
    MVNoteMarksChanged(*this, note);
    return mark;
}

MVSlideMark* MVScore::DetachSlideOutMark(MVBaseNote* note)
{
    MVSlideMark* mark = note ? note->Marks().slideOut : nullptr;
    if (!mark)
        return nullptr;
    // Emptying the slot is what frees the mark for a new attach, as for a slide in; the slide in
    // of the same note is not touched.
    note->EditMarks()->slideOut = nullptr;
    mark->link.Clear();
    MVNoteMarksChanged(*this, note);
    return mark;
}
