// What the editor view does with a key itself: digits on a single
// tablature, percussion or numbered pitch, Backspace during MIDI step
// input, Shift with the arrows, and Up and Down scrolling. Everything it
// leaves goes on to the main window's key map.

#include <new>

#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"
#include "app/model/MVTranspose.h"
#include "app/scene/MVNoteNodes.h"
#include "app/tools/MVMovePitchOperation.h"
#include "app/tools/MVOperation.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"

namespace {

// The note's place and its pitches' accidental columns, as a move pitch
// command keeps them for its undo.
void MVEditorKeysSnapshot(MVMovePitchCommandSnapshot& snapshot, MVNote& note)
{
    snapshot.note = &note;
    snapshot.position = note.position;
    // A null pitch still adds an entry, 0, so that each offset keeps the index of its pitch in the
    // note's list.
    for (const MVPitch* p : note.pitches)
        snapshot.accidentalOffsets.Add(p ? p->accidentalOffset : 0.0f);
}

// Key codes sit in the top byte, so modifier bits can be or'ed in below and the sum compared as a
// whole. The digits arrive as character values 48 to 57 and cannot collide with these.
constexpr unsigned kKeysLeft = 0x7Bu << 24;
constexpr unsigned kKeysRight = 0x7Cu << 24;
constexpr unsigned kKeysDown = 0x7Du << 24;
constexpr unsigned kKeysUp = 0x7Eu << 24;
constexpr unsigned kKeysBackspace = 0x33u << 24;
// Serves both as the distance one key press moves a note and as the least distance kept between
// neighbours while moving, in the units of a note's position.
constexpr float kKeysGap = 0.42499998f;

// The digit of a plain digit key, else -1.
int KeysDigit(unsigned value) { return value >= 48 && value <= 57 ? static_cast<int>(value - 48) : -1; }

// Walks the whole list and returns null for a voice without notes, which IsDeleteLastInputNote
// takes as the sign to look one bar further back.
MVNote* KeysLastNote(MVVoice& voice)
{
    MVNote* last = nullptr;
    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
        last = it.Get();
    return last;
}

} // namespace

// Gives a pitch a new step and accidental, and its linked pitches the same ones. An unlinked pitch
// takes one plain command; otherwise the linked pitches are gathered before the first command
// changes anything, and the group object spans the commands that follow.
void MVEditorView::SetLinkedPitchValue(MVPitch& pitch, uint32_t step, MVAccidentalType accidental)
{
    if (!pScore)
        return;
    if (!pitch.IsLinked()) {
        DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, &pitch, step, accidental));
        return;
    }
    LList<MVLinked<MVPitch>> linked;
    pScore->GetLinkedPitches(pitch, linked);
    MVLinkedGroup group(commandStack, "Set Pitch Value");
    DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, &pitch, step, accidental));
    for (MVLinked<MVPitch>* entry = linked.GetHead(); entry; entry = entry->next)
        if (entry->item)
            DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, entry->item, step, accidental));
}

// Offers the key in a fixed order: radial menu, running operation, the handler for the staff type
// of a single selected pitch, then the view's own keys. True means the key was used up; false
// passes it on, so a handler must return false for keys it has no use for.
bool MVEditorView::EvKeyDown(LKey key)
{
    const unsigned value = key.GetValue();
    if (pRadialMenu && RadialMenuKeyDown(key))
        return true;
    if (pOperation) {
        bool handled = false;
        // CheckOperation gets the operation's result whether or not the key was handled; the flag
        // alone decides if the search stops here. Later code tests pOperation again instead of
        // relying on this check.
        CheckOperation(pOperation->EvKeyDown(key, handled));
        if (handled)
            return true;
    }
    // Rests have velocity 0 and are left out below, so digits change sounding pitches and do
    // nothing to a rest here.
    MVPitch* single = nSelectionCount == 1 ? GetSelectedPitch() : nullptr;
    if (single && single->velocity != 0 && single->note && single->note->GetCell() &&
        single->note->GetCell()->stave) {
        switch (single->note->GetCell()->stave->staffType) {
        case MVStaffTypeNumbered:
            if (EvKeyDownSimplified(key, *single))
                return true;
            break;
        case MVStaffTypePercussion:
            if (EvKeyDownPercussion(key, single))
                return true;
            break;
        case MVStaffTypeTablature:
            if (EvKeyDownTablature(key, single))
                return true;
            break;
        default:
            break;
        }
    }
    // The comparison covers the modifier bits too, so Backspace with Shift does not match.
    if (value == kKeysBackspace && caretMidiInput && IsDeleteLastInputNote())
        return true;
    if ((value == (kKeysRight | kLKeyShift) || value == (kKeysLeft | kLKeyShift)) && nSelectionCount == 1) {
        if (MVPitch* pitch = GetSelectedPitch()) {
            if (pMainDialog)
                pMainDialog->HideArrowKeyHint();
            // An insert pitch operation still running is cancelled before the note moves;
            // operations of other types are left as they are.
            if (pOperation && pOperation->GetOperationType() == kMVOperationInsertPitch)
                pOperation->Cancel();
            return IsMoveSelectedPitch(*pitch, value == (kKeysRight | kLKeyShift));
        }
    }
    if ((value == (kKeysUp | kLKeyShift) || value == (kKeysDown | kLKeyShift)) && nSelectionCount == 1)
        return IsChangeStaffLine(value == (kKeysUp | kLKeyShift));
    // Plain Up and Down scroll when neither items nor bars are selected. With a selection they
    // return false, which leaves them to the key map.
    if (value == kKeysUp || value == kKeysDown) {
        if (nSelectionCount == 0 && !HasBarSelection()) {
            PanDevice(0, value == kKeysUp ? -50 : 50);
            return true;
        }
        return false;
    }
    return false;
}

bool MVEditorView::EvKeyUp(LKey key)
{
    if (pOperation)
        CheckOperation(pOperation->EvKeyUp(key));
    // The release is reported as unused even when an operation has seen it.
    return false;
}

bool MVEditorView::EvChar(const char* text)
{
    if (!pOperation)
        return false;
    bool handled = false;
    CheckOperation(pOperation->EvChar(text, handled));
    return handled;
}

// Turns typed digits into a fret on the pitch's string. nTabStringInput holds the digit typed
// before, negative for none. With 24 frets, 1 and then 2 gives fret 1 and then fret 12, since 10 *
// 1 + 2 is within range; 3 and then 0 would give 30, so the 0 stands alone as fret 0. A further
// digit on fret 12 starts afresh, because the present fret is above 9.
bool MVEditorView::EvKeyDownTablature(LKey key, MVPitch* pitch)
{
    const int d = KeysDigit(key.GetValue());
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (d < 0 || !cell || !cell->stave || cell->stave->staffType != MVStaffTypeTablature || !pScore)
        return false;
    const MVStave& stave = *cell->stave;
    const uint32_t semitone = MVComputePitchSemitone(pitch, MVGetTransposingOctaves(pitch->note));
    // Tablature positions count in twos, so position 6 is string 3. A negative position means that
    // no string is set and becomes -1.
    int32_t string = pitch->tabPosition < 0 ? -1 : pitch->tabPosition / 2;
    const int32_t fret = stave.GetStringFretFromSemitone(semitone, string);
    const MVStringTuningProps* tuning = stave.tuning.Get();
    const int frets = tuning ? tuning->highestFret : 24;
    int n = d;
    if (nTabStringInput >= 0 && fret <= 9) {
        const int combined = 10 * nTabStringInput + d;
        n = combined > frets ? d : combined;
    }
    // Remembered before the early returns below: typing 1 on a note already on fret 1 changes
    // nothing, yet a following 2 must still make 12.
    nTabStringInput = d;
    if (n == fret)
        return true;
    // The string must exist in the tuning before its open pitch is asked for. The key counts as
    // used even though nothing changes.
    if (string < 0 || (tuning && static_cast<unsigned>(string) >= tuning->stringCount))
        return true;
    const uint32_t open = tuning ? tuning->GetStringPitch(static_cast<unsigned>(string)) : 0;
    MVAccidentalType accidental = MVAccidentalNone;
    // Open string plus fret is the wanted semitone, for example 40 + 12 = 52. It is turned into a
    // step, and the accidental that goes with it is written to the last argument.
    const uint32_t step = MVComputePitchNoteValue(pitch, open + static_cast<uint32_t>(n), accidental);
    SetLinkedPitchValue(*pitch, step, accidental);
    return true;
}

// Picks among the drum instruments that share the pitch's staff position: digit 1 takes the first
// of the row, 2 the second. With three in the row, 0 and 4 to 9 return false, as does a row with
// fewer than two, where there is nothing to choose.
bool MVEditorView::EvKeyDownPercussion(LKey key, MVPitch* pitch)
{
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!cell || !cell->stave || !pScore)
        return false;
    const LVector<signed char>& row = cell->stave->GetDrumKitMap(*pScore).GetSharedInstruments(pitch->staffPosition);
    const int d = KeysDigit(key.GetValue());
    if (row.GetCount() < 2 || d < 1 || static_cast<uint64_t>(d) > row.GetCount())
        return false;
    // A pitch without an accidental is reckoned as a natural, so that its semitone can be compared
    // with the instrument numbers of the row.
    const uint32_t own =
        MVNoteSemitone(pitch->step, pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental, 0);
    bool found = false;
    for (signed char instrument : row)
        found = found || static_cast<uint32_t>(instrument) == own;
    // A pitch whose own semitone is not in the row is left alone, since the digit would not be a
    // choice among its alternatives.
    if (!found)
        return false;
    const uint32_t wanted = static_cast<uint32_t>(row[static_cast<uint64_t>(d - 1)]);
    if (wanted == own)
        return true;
    MVAccidentalType accidental = MVAccidentalNone;
    const uint32_t step = MVComputePitchNoteValue(pitch, wanted, accidental);
    DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, pitch, step, accidental));
    return true;
}

// Steps through the same row of instruments as the digit keys, but relative to the present one and
// round the ends. It relies on GetWheelPitch returning pitches that have a note, a cell and a
// stave, which are followed here without a test.
bool MVEditorView::MouseWheelPercussion(int delta)
{
    MVPitch* pitch = GetWheelPitch(delta);
    if (!pitch || !pScore)
        return false;
    const MVStave& stave = *pitch->note->GetCell()->stave;
    if (stave.staffType != MVStaffTypePercussion)
        return false;
    const LVector<signed char>& row = stave.GetDrumKitMap(*pScore).GetSharedInstruments(pitch->staffPosition);
    if (row.GetCount() < 2)
        return false;
    const uint32_t own =
        MVNoteSemitone(pitch->step, pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental, 0);
    int64_t index = -1;
    for (uint64_t i = 0; i < row.GetCount(); ++i)
        if (static_cast<uint32_t>(row[i]) == own) {
            index = static_cast<int64_t>(i);
            break;
        }
    if (index < 0)
        return false;
    // One wheel notch is 120. A delta of 240 makes two steps, while a small one such as 30 or -30
    // still makes one step in its direction.
    const int step = delta >= 120 || delta <= -120 ? delta / 120 : (delta > 0 ? 1 : -1);
    const int64_t count = static_cast<int64_t>(row.GetCount());
    // The remainder of a negative number is negative in C++, hence the added count. In a row of
    // three, one step back from index 0 gives -1, then 2, the last entry.
    const int64_t next = ((index + step) % count + count) % count;
    if (next == index)
        return true;
    MVAccidentalType accidental = MVAccidentalNone;
    const uint32_t value = MVComputePitchNoteValue(pitch, static_cast<uint32_t>(row[static_cast<uint64_t>(next)]), accidental);
    DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, pitch, value, accidental));
    return true;
}

// Digits 1 to 7 become steps 35 to 41, so 3 gives step 37. The pitch's former step plays no part
// in the result; its accidental is kept. The digits 0, 8 and 9 are not taken.
bool MVEditorView::EvKeyDownSimplified(LKey key, MVPitch& pitch)
{
    const int d = KeysDigit(key.GetValue());
    if (d < 1 || d > 7 || !pitch.note || !pitch.note->GetCell() || !pScore)
        return false;
    DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, &pitch, 35u + static_cast<uint32_t>(d - 1), pitch.accidental));
    return true;
}

// Deletes the last note of the input voice at or before the caret's bar, on the caret's stave, and
// moves the input bar back to where that note was found.
bool MVEditorView::IsDeleteLastInputNote()
{
    if (!caretMidiInput || !pScore)
        return false;
    // Selection, radial menu and operation are ended before the note is looked up, so none of them
    // is still at work on it when it is deleted.
    Deselect(true);
    if (pRadialMenu)
        CloseRadialMenu();
    if (pOperation)
        CancelOperation();
    MVCell* cell = MidiInputGetStartCell();
    const unsigned voiceIndex = GetInputVoice();
    if (!cell || !cell->bar || !cell->stave || voiceIndex >= MVCell::kVoiceCount)
        return false;
    MVNote* note = KeysLastNote(cell->voices[voiceIndex]);
    unsigned bar = cell->bar->index;
    const unsigned stave = cell->stave->index;
    bool movedBack = false;
    while (!note) {
        // Reaching the first bar without a note still counts as handled, so Backspace does not go
        // on to the key map.
        if (bar == 0)
            return true; // nothing before the first bar
        --bar;
        MVCell* earlier = pScore->GetCell(bar, stave);
        if (!earlier)
            return false;
        note = KeysLastNote(earlier->voices[voiceIndex]);
        movedBack = true;
    }
    // Set after the search has found a note. If it runs out of bars instead, the input bar stays
    // where it was.
    if (movedBack)
        nInputBar = bar;
    MVCell* noteCell = note->GetCell();
    if (noteCell && noteCell->stave && !noteCell->stave->linkedStaves.IsEmpty()) {
        LList<MVLinked<MVBaseNote>> linked;
        pScore->GetLinkedNotes(*note, linked);
        MVLinkedGroup group(commandStack, "Delete note");
        // The linked notes go first and the note itself last, because the list was built from it.
        // The class is tested before the cast to MVNote.
        for (MVLinked<MVBaseNote>* entry = linked.GetHead(); entry; entry = entry->next)
            if (entry->item && entry->item->GetNoteClassType() == MVNoteClassNote)
                DoCommand(MVDeleteNoteExecution(*pScore, *static_cast<MVNote*>(entry->item)));
        DoCommand(MVDeleteNoteExecution(*pScore, *note));
    } else {
        DoCommand(MVDeleteNoteExecution(*pScore, *note));
    }
    if (movedBack)
        if (MVBar* shown = pScore->GetBar(bar))
            ScrollShowBar(*shown);
    MidiInputUpdateCaret();
    return true;
}

// Moves the whole note of the pitch by one gap. The new places are worked out in a separate list,
// pushing neighbours along where they come too close, and are written to the score once they are
// final. Moving right needs the cell's bar, as its width sets the limit.
bool MVEditorView::IsMoveSelectedPitch(MVPitch& pitch, bool right)
{
    if (!pScore || !pitch.note || pitch.note->GetNoteClassType() != MVNoteClassNote)
        return false;
    MVNote& note = static_cast<MVNote&>(*pitch.note);
    if (!note.voice)
        return false;
    MVCell* cell = note.GetCell();
    if (right && (!cell || !cell->bar))
        return false;
    LVector<MVNote*> notes;
    LVector<float> planned;
    for (LListIterator<MVNote> it(note.voice->notes.GetHead()); it.IsValid(); it.Next()) {
        notes.Add(it.Get());
        planned.Add(it.Get()->position);
    }
    const uint64_t count = notes.GetCount();
    uint64_t h = 0;
    while (h < count && notes[h] != &note)
        ++h;
    if (h == count)
        return false;
    uint64_t first = h;
    uint64_t last = h;
    if (right) {
        planned[h] += kKeysGap;
        // Pushes each following note until one is far enough away. With notes at 1.0, 1.5 and 3.0,
        // moving the first right plans 1.425, which pushes the second to 1.85; the third is more
        // than a gap away and stays.
        for (uint64_t k = h + 1; k < count && planned[k] - planned[k - 1] < kKeysGap; ++k) {
            planned[k] = planned[k - 1] + kKeysGap;
            last = k;
        }
        const float limit = cell->bar->bodyWidth + cell->bar->extraWidth - 0.4f;
        if (planned[last] > limit) {
            // The whole run shifts back by the same amount, which keeps its inner gaps, and its
            // last note ends 0.0001 inside the limit.
            const float shift = planned[last] - (limit - 0.0001f);
            for (uint64_t k = first; k <= last; ++k)
                planned[k] -= shift;
        }
    } else {
        planned[h] -= kKeysGap;
        // The decrement sits in the condition so that the unsigned index can reach 0 without
        // wrapping round.
        for (uint64_t k = h; k-- > 0 && planned[k + 1] - planned[k] < kKeysGap;) {
            planned[k] = planned[k + 1] - kKeysGap;
            first = k;
        }
        if (planned[first] < 0.4f) {
            const float shift = 0.4001f - planned[first];
            for (uint64_t k = first; k <= last; ++k)
                planned[k] += shift;
        }
    }
    const unsigned moving = static_cast<unsigned>(last - first + 1);
    LArray<MVMovePitchCommandSnapshot> snapshots;
    // No position has been written to the score yet, so a failed allocation leaves it unchanged.
    if (!snapshots.SetArrayCapacity(moving))
        return true;
    for (uint64_t k = first; k <= last; ++k) {
        // The snapshot must come before the new position is set; taken afterwards, it would hold
        // the moved place and undo would have nothing to return to.
        MVEditorKeysSnapshot(snapshots.Get()[k - first], *notes[k]);
        pScore->SetNotePosition(notes[k], planned[k]);
    }
    // Step, staff position and string are passed as they are, since this move changes horizontal
    // places alone. The notes have already been moved, so the command goes to AddCommand and not
    // to DoCommand.
    MVCommand* command = new (std::nothrow)
        MVMovePitchCommand(pScore, &pitch, pitch.step, pitch.staffPosition, pitch.tabPosition, snapshots, moving);
    if (cell && cell->stave && !cell->stave->linkedStaves.IsEmpty()) {
        MVLinkedGroup group(commandStack, "Move Pitch");
        AddCommand(command);
        // The linked notes follow to the same places.
        LVector<MVNote*> followers;
        LVector<float> targets;
        for (uint64_t k = first; k <= last; ++k) {
            LList<MVLinked<MVBaseNote>> linked;
            pScore->GetLinkedNotes(*notes[k], linked);
            for (MVLinked<MVBaseNote>* entry = linked.GetHead(); entry; entry = entry->next)
                if (entry->item && entry->item->GetNoteClassType() == MVNoteClassNote) {
                    followers.Add(static_cast<MVNote*>(entry->item));
                    targets.Add(planned[k]);
                }
        }
        LArray<MVMovePitchCommandSnapshot> linkedSnapshots;
        const unsigned n = static_cast<unsigned>(followers.GetCount());
        if (n && linkedSnapshots.SetArrayCapacity(n)) {
            for (unsigned i = 0; i < n; ++i) {
                MVEditorKeysSnapshot(linkedSnapshots.Get()[i], *followers[i]);
                pScore->SetNotePosition(followers[i], targets[i]);
            }
            // One command covers the linked notes together. It has no pitch of its own, as they
            // change in position and nothing else.
            AddCommand(new (std::nothrow) MVMovePitchCommand(pScore, nullptr, 0, 0, -1, linkedSnapshots, n));
        }
    } else {
        AddCommand(command);
    }
    pScore->CommitChange();
    UpdateScene();
    return true;
}

// Moves the selected pitch one step, or one string on tablature, and its linked pitches with it.
// It returns false when the limit is reached or the move is refused, which leaves the key to
// others.
bool MVEditorView::IsChangeStaffLine(bool up)
{
    MVPitch* pitch = GetSelectedPitch();
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!cell || !cell->stave || !pScore)
        return false;
    const MVStave& stave = *cell->stave;
    if (stave.staffType == MVStaffTypePercussion)
        return false;
    if (stave.staffType == MVStaffTypeNumbered) {
        int step = static_cast<int>(pitch->step) + (up ? 1 : -1);
        step = step < 0 ? 0 : step > 74 ? 74 : step;
        if (static_cast<uint32_t>(step) == pitch->step)
            return false;
        // A change that would end on semitone 0 is refused, both here for step 0 without an
        // accidental and below for a step whose accidental brings it there.
        if (step == 0 && pitch->accidental == MVAccidentalNone)
            return false;
        if (pitch->accidental != MVAccidentalNone &&
            MVNoteSemitone(static_cast<uint32_t>(step), pitch->accidental, 0) == 0)
            return false;
        DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, pitch, static_cast<uint32_t>(step), pitch->accidental));
        return true;
    }
    const bool tablature = stave.staffType == MVStaffTypeTablature;
    uint32_t step = pitch->step;
    int position = 0; // the string on tablature, else the staff position
    if (tablature) {
        // The highest string position, in steps of two per line: six lines give 0 to 10. Up raises
        // the position, and a pitch without a string counts from 0.
        const int top = 2 * (static_cast<int>(stave.lineCount) - 1);
        position = (pitch->tabPosition < 0 ? 0 : pitch->tabPosition) + (up ? 2 : -2);
        position = position < 0 ? 0 : position > top ? top : position;
        // One string holds one pitch of a chord.
        if (pitch->velocity != 0 && MVIsTabStringHeldInChord(pitch, position))
            return false;
    } else {
        position = pitch->staffPosition + (up ? 1 : -1);
        position = position < -12 ? -12 : position > 24 ? 24 : position;
        // Converts the clamped staff position to a step. With a clef offset of 2, position 4 gives
        // 4 - 2 + 35 = 37. The step has its own limits, 0 to 74.
        int value = position - MVClefStepOffset(cell->clef) + 35;
        value = value < 0 ? 0 : value > 74 ? 74 : value;
        step = static_cast<uint32_t>(value);
    }
    const bool rest = pitch->velocity == 0;
    // A rest has no pitch to compare, so its position decides. A sounding pitch is unchanged when
    // its step is the same and, on tablature, its string too.
    if (rest ? position == (tablature ? pitch->tabPosition : pitch->staffPosition)
             : step == pitch->step && (!tablature || position == pitch->tabPosition))
        return false;
    MVLinkedGroup group(commandStack, "Move Pitch");
    LList<MVLinked<MVPitch>> linked;
    if (pitch->IsLinked())
        pScore->GetLinkedPitches(*pitch, linked);
    for (MVLinked<MVPitch>* entry = linked.GetHead(); entry; entry = entry->next)
        if (entry->item)
            ChangeStaffLine(*entry->item, step, position, tablature);
    ChangeStaffLine(*pitch, step, position, tablature);
    pScore->CommitChange();
    UpdateScene();
    return true;
}

// Applies the move to one pitch directly and then records a command built from the values saved
// beforehand. The caller passes fromTablature because a linked pitch may stand on another kind of
// stave, where the position given has a different meaning.
void MVEditorView::ChangeStaffLine(MVPitch& pitch, uint32_t step, int position, bool fromTablature)
{
    MVBaseNote* note = pitch.note;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !pScore)
        return;
    const uint32_t oldStep = pitch.step;
    const int32_t oldRestPosition = pitch.staffPosition;
    const int32_t oldString = pitch.tabPosition;
    // The note's place and accidental columns, for the undo.
    LArray<MVMovePitchCommandSnapshot> snapshot;
    unsigned count = 0;
    // Other classes of note go on with a count of 0 and an empty snapshot.
    if (note->GetNoteClassType() == MVNoteClassNote && snapshot.SetArrayCapacity(1)) {
        MVEditorKeysSnapshot(snapshot.Get()[0], *static_cast<MVNote*>(note));
        count = 1;
    }
    const bool tablature = cell->stave && cell->stave->IsTablature();
    if (pitch.velocity != 0) {
        pScore->SetPitchValue(&pitch, step);
        // The string is taken over if it can hold the pitch on this stave. That is tested after
        // SetPitchValue, so that the new pitch is the one checked.
        if (tablature && fromTablature && MVIsPitchValidOnTabStavePosition(&pitch, position))
            pitch.tabPosition = position;
        else if (tablature && !fromTablature)
            pitch.tabPosition = -1; // its own stave picks the string
    } else {
        // A rest stands where it is put; the layout never moves it.
        pitch.staffPosition = position;
        pitch.tabPosition = -1;
        // The rest's position is written straight to its fields, not through the score, so the
        // voice has to be marked as changed by hand.
        if (MVVoice* voice = note->GetVoice())
            voice->MarkChanged();
    }
    pitch.link.Dirty();
    pScore->bLayoutDirty = true;
    AddCommand(new (std::nothrow)
                   MVMovePitchCommand(pScore, &pitch, oldStep, oldRestPosition, oldString, snapshot, count));
    pScore->CommitChange();
    // Accidentals are placed after the pitch has its new step and its own command is recorded,
    // since their places depend on the pitches as they now stand.
    DoCommand(MVAutoPlaceAccidentalExecution(*pScore, *note));
}
