/*
 * Turns written pitches (a step and an accidental) into semitones and back, and manages the
 * pitches held by notes. An accidental holds for later pitches of the same step in the voice, so
 * the sounding value depends on a walk from the voice's start with an MVAccidentalState that
 * begins with the cell's key. The score methods below create, attach, move and detach pitches;
 * they keep each note's list sorted and mark the layout dirty after a change.
 */
#include "app/model/MVPitch.h"

#include <cstdio>
#include <new>

#include "app/model/MVScore.h"

const char* const arNoteName[7] = {"C", "D", "E", "F", "G", "A", "B"};
const char* const arAccidentalName[6] = {"Flat", "Natural", "Sharp", "Default", "Double Sharp", "Double Flat"};
const char* const arKeyName[15] = {
    "C Major/A Minor",  "G Major/E Minor",  "D Major/B Minor",   "A Major/F# Minor", "E Major/C# Minor",
    "B Major/G# Minor", "F# Major/D# Minor", "C# Major/A# Minor", "F Major/D Minor",  "Bb Major/G Minor",
    "Eb Major/C Minor", "Ab Major/F Minor", "Db Major/Bb Minor", "Gb Major/Eb Minor", "Cb Major/Ab Minor",
};
const uint8_t arNoteToSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// Black keys map to the white key below them, so a flat spelling has to add one step.
const uint8_t arSemitoneToNote[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
const uint8_t arKeyMajorTonicSemitone[15] = {0, 7, 2, 9, 4, 11, 6, 1, 5, 10, 3, 8, 1, 6, 11};
// Indexed by note name, these two give the place at which a key signature adds that note: F is the
// first sharp, B the first flat.
const uint8_t arNoteSharpKeyOrder[7] = {1, 3, 5, 0, 2, 4, 6};
const uint8_t arNoteFlatKeyOrder[7] = {5, 3, 1, 6, 4, 2, 0};

namespace {

// Bits 1, 3, 6, 8 and 10 are set: the black keys counted from C.
constexpr uint32_t kMVPitchBlackKeys = 0x54A;

bool MVPitchIsBlackKey(uint32_t semitone)
{
    return (kMVPitchBlackKeys >> (semitone % 12)) & 1;
}

bool MVPitchValidKey(MVKeyType key)
{
    return key >= MVKeyC && key <= MVKeyLastFlat;
}

bool MVPitchValidAccidental(MVAccidentalType accidental)
{
    return accidental >= MVAccidentalFlat && accidental <= MVAccidentalDoubleFlat;
}

uint32_t MVPitchClampStep(uint32_t step)
{
    // kMVRestStep is also the highest step a pitch can hold, so larger values end up there.
    return step > kMVRestStep ? kMVRestStep : step;
}

const MVStave* MVPitchStave(const MVPitch& pitch)
{
    const MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

// The MIDI key a percussion pitch plays; no accidental counts as natural.
uint32_t MVPitchKitKey(const MVPitch& pitch)
{
    const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    return MVNoteSemitone(pitch.step, accidental, 0);
}

// Calls visit for each pitch of the voice in order, grace notes of a note
// before it, rests skipped, until visit returns false.
template <class F>
void MVPitchWalkVoice(const MVVoice& voice, bool withGraceNotes, F visit)
{
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        if (n->IsRest())
            continue;
        // MVComputePitchSemitone asks for grace notes because their accidentals carry on to later
        // pitches; MVComputeAccidentals walks without them.
        if (withGraceNotes && n->graceNotes) {
            LSizedArray<const MVGraceNote*> graces;
            MVGetGraceNotes(n, graces);
            for (uint64_t g = 0; g < graces.GetSize(); ++g)
                for (MVPitch* q : graces[g]->pitches)
                    if (!visit(q))
                        return;
        }
        for (MVPitch* q : n->pitches)
            if (!visit(q))
                return;
    }
}

// Moves the last pitch of the note down to its sorted place; equal ones
// stay behind earlier ones.
void MVPitchSortLast(const MVScore& score, MVBaseNote& note)
{
    LVector<MVPitch*>& pitches = note.pitches;
    // Relies on all pitches but the last being in order already, so one pass down is enough. With
    // fewer than two pitches the loop does not run.
    for (uint64_t i = pitches.GetCount(); i-- > 1;) {
        if (!score.IsCurrentPitchLower(*pitches[i], *pitches[i - 1]))
            break;
        MVPitch* t = pitches[i];
        pitches[i] = pitches[i - 1];
        pitches[i - 1] = t;
    }
}

// Closes the gap so that the remaining pitches keep their order. The pitch itself is neither
// deleted nor changed.
void MVPitchRemove(LVector<MVPitch*>& pitches, const MVPitch* pitch)
{
    for (uint64_t i = 0; i < pitches.GetCount(); ++i)
        if (pitches[i] == pitch) {
            for (uint64_t k = i + 1; k < pitches.GetCount(); ++k)
                pitches[k - 1] = pitches[k];
            pitches.SetCount(pitches.GetCount() - 1);
            return;
        }
}

void MVPitchMarkVoice(MVBaseNote* note, MVScore& score)
{
    if (MVVoice* voice = note ? note->GetVoice() : nullptr)
        score.MarkVoiceLayoutDirty(voice);
}

} // namespace

// --- Key vocabulary -----------------------------------------------------------

uint32_t MVKeyAccidentalCount(MVKeyType key)
{
    if (key >= 1 && key <= MVKeyLastSharp)
        return static_cast<uint32_t>(key);
    // Flat keys follow the sharp ones in arKeyName: F Major, the first after C# Major, gives 1.
    if (key > MVKeyLastSharp && key <= MVKeyLastFlat)
        return static_cast<uint32_t>(key - MVKeyLastSharp);
    return 0;
}

MVAccidentalType MVKeyDefaultAccidental(MVKeyType key)
{
    // C Major and keys out of range count as sharp keys here, so black keys in them are spelled
    // with sharps by default.
    return key > MVKeyLastSharp && key <= MVKeyLastFlat ? MVAccidentalFlat : MVAccidentalSharp;
}

bool MVNoteIsAccidental(MVKeyType key, uint32_t step)
{
    if (key < 1 || key > MVKeyLastFlat)
        return false;
    const uint32_t name = step % 7;
    const uint32_t place = key <= MVKeyLastSharp ? arNoteSharpKeyOrder[name] : arNoteFlatKeyOrder[name];
    // In D Major (two sharps) F has place 0 and C place 1, both below 2, so they are altered; G
    // has place 2 and is not.
    return place < MVKeyAccidentalCount(key);
}

int MVAccidentalAlteration(MVAccidentalType accidental)
{
    switch (accidental) {
    case MVAccidentalFlat:
        return -1;
    case MVAccidentalSharp:
        return 1;
    case MVAccidentalDoubleSharp:
        return 2;
    case MVAccidentalDoubleFlat:
        return -2;
    default:
        return 0;
    }
}

void MVAccidentalState::Init(MVKeyType k)
{
    // Each step gets a definite accidental, never MVAccidentalNone, so a pitch without its own can
    // take its value from here. A key out of range is treated as C Major.
    key = MVPitchValidKey(k) ? k : MVKeyC;
    defaultAccidental = MVKeyDefaultAccidental(key);
    for (uint32_t step = 0; step < kMVStepCount; ++step)
        accidentals[step] = MVNoteIsAccidental(key, step) ? defaultAccidental : MVAccidentalNatural;
}

// Spells a semitone and returns the accidental that has to be written given what already holds on
// that step. Semitone 61 with a flat preferred starts at step 35, moves to 36 and needs a flat; if
// 36 is already flat in this state, the result is MVAccidentalNone. On false, step and accidental
// are left as they were.
bool MVAccidentalState::ComputeSemitonePitch(uint32_t semitone, uint32_t& step, MVAccidentalType& accidental,
                                             MVAccidentalType preferred, bool update)
{
    if (semitone > kMVHighestSemitone)
        return false;
    // After this block preferred is either flat or sharp. None takes the key's own kind, and
    // natural takes the opposite of it.
    if (preferred == MVAccidentalNone || !MVPitchValidAccidental(preferred))
        preferred = defaultAccidental;
    else if (preferred == MVAccidentalNatural)
        preferred = defaultAccidental == MVAccidentalSharp ? MVAccidentalFlat : MVAccidentalSharp;
    else if (preferred != MVAccidentalFlat && preferred != MVAccidentalSharp)
        // Double accidentals are never written when spelling anew.
        preferred = preferred == MVAccidentalDoubleFlat ? MVAccidentalFlat : MVAccidentalSharp;
    const bool black = MVPitchIsBlackKey(semitone);
    uint32_t s = 7 * (semitone / 12) + arSemitoneToNote[semitone % 12];
    if (black && preferred == MVAccidentalFlat)
        ++s;
    step = s > kMVRestStep ? kMVRestStep : s;
    const MVAccidentalType needed = black ? preferred : MVAccidentalNatural;
    // With update false the state stays as it was, so a caller can try a spelling without
    // affecting the pitches that follow.
    if (needed != Get(step)) {
        accidental = needed;
        if (update)
            Set(step, needed);
    } else {
        accidental = MVAccidentalNone;
    }
    return true;
}

// --- Semitones and spelling -------------------------------------------------------

uint32_t MVNoteSemitone(uint32_t step, MVAccidentalType accidental, int octaveShift)
{
    // Signed 64-bit arithmetic lets a downward shift go below zero and be clamped instead of
    // wrapping. Step 35 with a sharp gives 12 x 5 + 0 + 1 = 61; step 0 with a flat gives 0, not
    // -1.
    const int64_t value = 12 * (static_cast<int64_t>(step / 7) + octaveShift) + arNoteToSemitone[step % 7] +
                          MVAccidentalAlteration(accidental);
    if (value < 0)
        return 0;
    return value > kMVHighestSemitone ? kMVHighestSemitone : static_cast<uint32_t>(value);
}

// Replays the voice up to the pitch to find which accidental holds there. In C Major, step 38 with
// a sharp followed by step 38 without one gives 66 for both. The result is 0 when the pitch is in
// no cell.
uint32_t MVComputePitchSemitone(const MVPitch* pitch, int octaveShift)
{
    const MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    const MVVoice* voice = cell ? pitch->note->GetVoice() : nullptr;
    if (!cell)
        return 0;
    MVAccidentalState state(cell->key);
    const uint32_t step = pitch->step;
    // A pitch not met in the walk (its note is outside the list) follows
    // the key.
    uint32_t result = MVNoteSemitone(
        step, pitch->accidental == MVAccidentalNone ? state.Get(step) : pitch->accidental, 0);
    if (voice)
        MVPitchWalkVoice(*voice, true, [&](const MVPitch* q) {
            // An accidental holds for its own step alone, not for the same note name in other
            // octaves, so other steps cannot matter.
            if (q->step != step)
                return true;
            MVAccidentalType accidental = q->accidental;
            if (accidental == MVAccidentalNone)
                accidental = state.Get(step);
            else
                state.Set(step, accidental);
            result = MVNoteSemitone(step, accidental, 0);
            // Stops at the pitch itself, since accidentals after it must not change its value.
            return q != pitch;
        });
    // The shift comes after the accidental is resolved and is clamped at both ends: 66 shifted by
    // -6 octaves gives 0. A result of 0 is not shifted.
    if (octaveShift != 0 && result != 0) {
        const int64_t shifted = static_cast<int64_t>(result) + 12 * static_cast<int64_t>(octaveShift);
        result = shifted < 0 ? 0 : shifted > kMVHighestSemitone ? kMVHighestSemitone : static_cast<uint32_t>(shifted);
    }
    return result;
}

// One step of the walk: a written accidental is stored for later pitches, a missing one is read
// back. Callers must pass the pitches in voice order with the same state, or accidentals carry to
// the wrong places.
uint32_t MVHearPitch(MVAccidentalState& state, const MVPitch& pitch)
{
    MVAccidentalType accidental = pitch.accidental;
    if (accidental == MVAccidentalNone)
        accidental = state.Get(pitch.step);
    else
        state.Set(pitch.step, accidental);
    return MVNoteSemitone(pitch.step, accidental, 0);
}

// Adds to count without resetting it, so a caller can total several voices; the sum starts at 0 on
// each call.
uint64_t MVSumVoicePitchSemitones(const MVVoice& voice, uint64_t& count)
{
    // One walk gives every pitch what MVComputePitchSemitone would find by
    // walking from the voice's start to it; a pitch out of place (its note
    // in another voice or cell) takes that walk itself.
    bool linked = voice.cell != nullptr;
    bool pitched = false;
    for (const MVNote* n = voice.notes.GetHead(); n && linked; n = static_cast<const MVNote*>(n->next)) {
        if (n->IsRest())
            continue;
        linked = n->voice == &voice;
        for (const MVPitch* p : n->pitches) {
            // One pitch that is null or points to another note is enough to send the whole voice
            // down the slower path, which starts a walk per pitch.
            linked = linked && p && p->note == n;
            pitched = true;
        }
    }
    uint64_t sum = 0;
    // Rests and empty voices: no state to set up for nothing.
    if (linked && !pitched)
        return 0;
    if (!linked) {
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            if (n->IsRest())
                continue;
            for (const MVPitch* p : n->pitches) {
                sum += MVComputePitchSemitone(p, 0);
                ++count;
            }
        }
        return sum;
    }
    MVAccidentalState state(voice.cell->key);
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        if (n->IsRest())
            continue;
        // Grace notes enter neither the sum nor count, but they must still be heard first, because
        // their accidentals hold for the main notes after them.
        if (n->graceNotes) {
            LSizedArray<const MVGraceNote*> graces;
            MVGetGraceNotes(n, graces);
            for (uint64_t g = 0; g < graces.GetSize(); ++g)
                for (const MVPitch* q : graces[g]->pitches)
                    MVHearPitch(state, *q);
        }
        for (const MVPitch* p : n->pitches) {
            sum += MVHearPitch(state, *p);
            ++count;
        }
    }
    return sum;
}

// Spells a semitone from the key alone, ignoring accidentals earlier in the voice. Semitone 70
// becomes step 41 with a flat in F Major and step 40 with a sharp in C Major. Without a cell it
// returns 0 and leaves accidental untouched.
uint32_t MVComputePitchNoteValue(const MVPitch* pitch, uint32_t semitone, MVAccidentalType& accidental)
{
    const MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!cell)
        return 0;
    if (semitone > kMVHighestSemitone)
        semitone = kMVHighestSemitone;
    uint32_t step = 7 * (semitone / 12) + arSemitoneToNote[semitone % 12];
    if (!MVPitchIsBlackKey(semitone)) {
        accidental = MVAccidentalNatural;
        return step;
    }
    if (MVKeyDefaultAccidental(cell->key) == MVAccidentalFlat && MVPitchValidKey(cell->key)) {
        accidental = MVAccidentalFlat;
        return step + 1;
    }
    accidental = MVAccidentalSharp;
    return step;
}

// Finds the accidental to write when a pitch takes newStep, and which later pitches need a new one
// to keep their sound. It alters no pitch; changes for followers are handed back in related. In C
// Major, when a sharp step 38 moves to 39 as a natural, the result is MVAccidentalNone, and a
// following plain 38 is reported as needing the sharp it used to inherit.
MVAccidentalType MVComputeAccidentals(MVPitch* pitch, uint32_t newStep, MVAccidentalType requested,
                                      MVAccidentalRelatedPitches& related, bool simplify)
{
    if (!pitch || requested == MVAccidentalNone)
        return requested;
    const MVStave* stave = MVPitchStave(*pitch);
    // MVPitchKitKey reads a percussion pitch's accidental on its own, with none meaning natural,
    // so the requested one is returned unchanged.
    if (stave && stave->staffType == MVStaffTypePercussion)
        return requested;
    const MVCell* cell = pitch->note ? pitch->note->GetCell() : nullptr;
    const MVVoice* voice = pitch->note ? pitch->note->GetVoice() : nullptr;
    if (!cell || !voice)
        return requested;
    const uint32_t s = pitch->step;
    const MVAccidentalType t = pitch->accidental;
    const uint32_t v = newStep >= kMVNoNewStep ? kMVNoNewStep : newStep;
    const MVAccidentalState start(cell->key);
    // g and h are the accidentals in force on the old and the new step. Up to the pitch they
    // follow the walk, so on reaching it they tell what would hold without it.
    MVAccidentalType g = start.Get(s);
    MVAccidentalType h = start.Get(v);
    bool doneOld = s == v;
    bool doneNew = v == kMVNoNewStep;
    bool passed = false;
    MVAccidentalType result = requested;
    MVPitchWalkVoice(*voice, false, [&](MVPitch* q) {
        if (q == pitch) {
            // The requested accidental already holds on the new step, so none is written and later
            // pitches there are unaffected.
            if (result == h) {
                result = MVAccidentalNone;
                doneNew = true;
            }
            passed = true;
        } else {
            if (!doneOld && q->step == s) {
                if (passed) {
                    // A follower without an accidental inherited t from this pitch and must now
                    // show it. With simplify, a follower whose accidental equals g no longer needs
                    // it.
                    if (t != MVAccidentalNone) {
                        if (q->accidental == MVAccidentalNone) {
                            related.oldStepPitch = q;
                            related.oldStepAccidental = t;
                        } else if (simplify && q->accidental == g) {
                            related.oldStepPitch = q;
                            related.oldStepAccidental = MVAccidentalNone;
                        }
                    }
                    doneOld = true;
                }
                if (q->accidental != MVAccidentalNone)
                    g = q->accidental;
            }
            if (!doneNew && q->step == v) {
                if (passed) {
                    // A plain follower on the new step would pick up the requested accidental, so
                    // it is given h, which it had before. With simplify, one that repeats the
                    // requested accidental can drop its own.
                    if (q->accidental == MVAccidentalNone) {
                        related.newStepPitch = q;
                        related.newStepAccidental = h;
                    } else if (simplify && q->accidental == requested) {
                        related.newStepPitch = q;
                        related.newStepAccidental = MVAccidentalNone;
                    }
                    // Only the first later pitch on a step is examined: whatever it shows settles
                    // the step for those after it.
                    doneNew = true;
                }
                if (q->accidental != MVAccidentalNone)
                    h = q->accidental;
            }
        }
        return !(doneOld && doneNew);
    });
    return result;
}

// Semitone 60 gives C4, and 61 gives C#4 or Db4; semitones below 12 are in octave -1. The buffer
// must have room for 260 characters.
void MVSemitoneScientificPitchNotation(char* buffer, uint32_t semitone, bool sharp)
{
    if (!buffer)
        return;
    const int octave = static_cast<int>(semitone / 12) - 1;
    const uint32_t name = arSemitoneToNote[semitone % 12];
    if (!MVPitchIsBlackKey(semitone))
        std::snprintf(buffer, 260, "%s%d", arNoteName[name], octave);
    else if (sharp)
        std::snprintf(buffer, 260, "%s#%d", arNoteName[name], octave);
    else
        std::snprintf(buffer, 260, "%sb%d", arNoteName[(name + 1) % 7], octave);
}

// --- Pitch records --------------------------------------------------------------

const MVPitchMarks kMVNoPitchMarks;

MVPitchMarks::~MVPitchMarks()
{
    delete tie;
    delete bend;
}

MVPitch::~MVPitch()
{
    // Ties and connections are detached while m_marks still exists, because deleting the marks
    // also deletes the tie.
    MVDetachPitchTies(*this);
    MVDetachPitchConnections(*this);
    delete m_marks;
}

// Marks are allocated on first use, so a pitch without any carries just a null pointer. Returns
// null when memory runs out, which callers must check.
MVPitchMarks* MVPitch::EditMarks()
{
    if (!m_marks)
        m_marks = new (std::nothrow) MVPitchMarks;
    return m_marks;
}

bool MVPitch::IsDisplayAccidental() const
{
    if (!note || note->IsRest())
        return false;
    const MVStave* stave = MVPitchStave(*this);
    // A pitch whose note is not yet on a stave counts as showing its accidental; on tablature and
    // percussion staves it does not.
    if (!stave)
        return true;
    return stave->staffType == MVStaffTypeStandard || stave->staffType == MVStaffTypeNumbered;
}

// Out-of-range values are corrected rather than refused, so null means that memory ran out. The
// new pitch belongs to the caller until AttachPitch puts it on a note.
MVPitch* MVScore::CreatePitch(uint32_t step, MVAccidentalType accidental, uint32_t velocity)
{
    MVPitch* pitch = new (std::nothrow) MVPitch;
    if (!pitch)
        return nullptr;
    pitch->step = MVPitchClampStep(step);
    pitch->accidental = MVPitchValidAccidental(accidental) ? accidental : MVAccidentalNone;
    pitch->velocity = velocity > kMVHighestSemitone ? kMVHighestSemitone : velocity;
    return pitch;
}

bool MVScore::IsCurrentPitchLower(const MVPitch& a, const MVPitch& b) const
{
    // The stave is looked up through a alone, so a must already be attached to its note; otherwise
    // the steps decide even on tablature.
    const MVStave* stave = MVPitchStave(a);
    if (stave && stave->staffType == MVStaffTypeTablature)
        return a.tabPosition < b.tabPosition;
    if (stave && stave->staffType == MVStaffTypePercussion) {
        // A drum's place on the stave comes from its key in the kit; keys
        // the kit does not know fall back to the step order.
        int32_t pa = 0;
        int32_t pb = 0;
        if (stave->MatchPercussionStavePositionFromSemitone(this, MVPitchKitKey(a), pa) &&
            stave->MatchPercussionStavePositionFromSemitone(this, MVPitchKitKey(b), pb))
            return pa < pb;
    }
    return a.step < b.step;
}

MVVoice* MVScore::AttachPitch(MVPitch* pitch, MVBaseNote* note)
{
    // A pitch on another note would be owned twice.
    if (!pitch || !note || pitch->note)
        return nullptr;
    if (!note->pitches.Add(pitch))
        return nullptr;
    // Must be set before sorting, since the comparison reaches the stave through the pitch's note.
    pitch->note = note;
    MVPitchSortLast(*this, *note);
    MVPitchMarkVoice(note, *this);
    // This is null for a note without a voice even though the pitch was attached; pitch->note
    // tells the two cases apart.
    return note->GetVoice();
}

// Takes the pitch off its note without deleting it; ownership passes to the caller. The voice is
// marked while the note is still known.
void MVScore::DetachPitch(MVPitch* pitch)
{
    if (!pitch || !pitch->note)
        return;
    MVBaseNote* note = pitch->note;
    MVPitchRemove(note->pitches, pitch);
    MVPitchMarkVoice(note, *this);
    pitch->link.Clear();
    for (MVNodeLink& link : pitch->links)
        link.Clear();
    pitch->note = nullptr;
    bLayoutDirty = true;
}

void MVScore::SetPitchValue(MVPitch* pitch, uint32_t step)
{
    if (!pitch)
        return;
    pitch->step = MVPitchClampStep(step);
    if (MVBaseNote* note = pitch->note) {
        // Taking the pitch out and adding it at the end leaves the others in order, which is what
        // MVPitchSortLast needs.
        MVPitchRemove(note->pitches, pitch);
        note->pitches.Add(pitch);
        MVPitchSortLast(*this, *note);
        MVPitchMarkVoice(note, *this);
        return;
    }
    bLayoutDirty = true;
}

// Going to a rest keeps this pitch alone on the note and moves the others to saved, which holds
// them until the way back. Asking for the state the note already has changes nothing, so a
// repeated call leaves saved intact.
void MVScore::SetRest(MVPitch* pitch, LVector<MVPitch*>& saved, bool toRest)
{
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    if (!note)
        return;
    if (toRest) {
        if (note->IsRest())
            return;
        while (note->pitches.GetCount() > 1) {
            // Takes index 1 when the kept pitch is first and index 0 otherwise, so the kept pitch
            // is never detached.
            MVPitch* other = note->pitches[note->pitches[0] == pitch ? 1 : 0];
            DetachPitch(other);
            saved.Add(other);
        }
        pitch->velocity = 0;
    } else {
        if (!note->IsRest())
            return;
        // The kept pitch returns with the default velocity, not its former one; the saved pitches
        // still have their own.
        pitch->velocity = kMVDefaultVelocity;
        for (MVPitch* other : saved)
            AttachPitch(other, note);
        saved.SetCount(0);
    }
    MVPitchMarkVoice(note, *this);
    bLayoutDirty = true;
}

// Copies step, accidental and velocity only; tab positions, marks and links are not carried over.
// Adding a note to itself is refused, as the list would grow while being read.
void MVScore::AddPitch(MVNote* to, const MVNote* from)
{
    if (!to || !from || to == from)
        return;
    for (const MVPitch* pitch : from->pitches) {
        MVPitch* copy = CreatePitch(pitch->step, pitch->accidental, pitch->velocity);
        // A null result can also come from a note without a voice. The copy is deleted only if it
        // did not reach the note, which otherwise owns it.
        if (copy && !AttachPitch(copy, to) && copy->note != to)
            delete copy;
    }
}
