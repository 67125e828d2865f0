// MIDI step input: each group of keys that sound together becomes a note
// or chord quantized to the grid, appended after the last note of the
// input voice; long notes go on tied into the following bars.

#include <cmath>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LSettings.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"

namespace {

// One whole note is 3840 event ticks but 256 units of score time, so 15 ticks make one unit and a
// quarter is 960 ticks or 64 units. Values named ticks and values named time must not be mixed
// without MidiStepScoreTime.
constexpr int kMidiTicksPerWhole = 3840;
// Equals 2 units of score time. A release that comes sooner than this after the reference tick
// starts no entry, and MidiInputUpdateScoreNote drops a shorter length.
constexpr int kMidiShortestTicks = 30;
constexpr uint32_t kMidiVelocity = 78;

// Key bytes above 127 are clamped, and both the key comparisons and the pitch computation go
// through here, so they agree on which key an event means.
uint8_t MidiStepKey(uint8_t key) { return key > 127 ? 127 : key; }

// Channel and key together identify a press, so the same key on two channels counts as two held
// notes.
bool MidiStepSameKey(const LMidiEvent& a, const LMidiEvent& b)
{
    return a.GetChannel() == b.GetChannel() && MidiStepKey(a.data1) == MidiStepKey(b.data1);
}

// Rounds to the nearest grid line, with the midpoint going up: at grid 960, tick 1430 gives 960
// and tick 1440 gives 1920.
int MidiStepQuantize(int tick, int grid) { return grid * ((tick + grid / 2) / grid); }

// A held length lasts at least one grid unit.
int MidiStepLength(int ticks, int grid)
{
    // At grid 960 a tap of 200 ticks rounds to 0 units and is raised to 1, giving 960, while 1500
    // ticks round to 2 units, giving 1920.
    const int units = (ticks + grid / 2) / grid;
    return (units < 1 ? 1 : units) * grid;
}

unsigned MidiStepScoreTime(int ticks)
{
    // The result is unsigned, so zero and negative lengths must leave before the conversion.
    if (ticks <= 0)
        return 0;
    // 960 ticks * 256 / 3840 gives 64, a quarter in score time.
    return static_cast<unsigned>(std::floor(static_cast<double>(ticks) * 256.0 / kMidiTicksPerWhole + 0.5));
}

// The largest value of at most time, with the dots the rest earns.
void MidiStepNoteValue(unsigned time, MVNoteType& type, unsigned& dots)
{
    // The result has at most one whole note: a time of 256 or more gives an undotted whole,
    // whatever is left over.
    dots = 0;
    if (time >= 256) {
        type = MVNoteTypeWhole;
        return;
    }
    // Halves the value from the whole down, counting the steps in k, which doubles as the note
    // type's number. For time 96, c goes 256, 128, 64 and stops with k = 2, a quarter.
    unsigned c = 256;
    int k = 0;
    while (k < 6 && c > time) {
        c /= 2;
        ++k;
    }
    // Six halvings end at c = 4, so a time below 4 arrives here and gets type 7.
    if (c > time) {
        type = static_cast<MVNoteType>(7);
        return;
    }
    type = static_cast<MVNoteType>(k);
    // Each dot is worth half of the value before it. Time 96 leaves r = 32 after the quarter: one
    // dot, c becomes 32 and r becomes 0. Time 112 leaves 48: the first dot takes 32, the second
    // the remaining 16.
    if (c >= 2 && c < time) {
        int r = static_cast<int>(time - c);
        while (dots < 3 && r >= static_cast<int>(c / 4)) {
            ++dots;
            if (c <= 3)
                break;
            c /= 2;
            r -= static_cast<int>(c);
            if (r <= 0)
                break;
        }
    }
}

float MidiStepAdvance(const MVBaseNote& note)
{
    // Longer values get more room: a whole (type 0) takes 5.2 / 2 = 2.6, a quarter (type 2) about
    // 0.87. Type 7 comes to 0.325, the least distance allowed.
    const float byType = 5.2f / ((static_cast<float>(note.noteType) + 1.0f) * 2.0f);
    return byType > 0.325f ? byType : 0.325f;
}

// The bar widening and the caret placement both use this sum, so they agree on the room a note's
// attachments take.
float MidiStepTailSpace(const MVBaseNote& note)
{
    return note.GetGraceNoteSpace() + note.GetAccidentalSpace() + 0.325f + note.GetDotsSpace();
}

MVNote* MidiStepLastNote(MVVoice& voice)
{
    // Walks the list from its head, and gives null for an empty voice.
    MVNote* last = nullptr;
    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
        last = it.Get();
    return last;
}

int64_t MidiStepNowMs()
{
    // A monotonic clock keeps the measured tempo unaffected when the system time is changed during
    // play.
    const PClockTime now = PClockGetMonotonicTime();
    return now.seconds * 1000 + now.microseconds / 1000;
}

// A whole-bar rest alone stands for an empty bar: step input fills it.
bool MidiStepBarRest(const MVScore& score, const MVVoice* voice)
{
    return voice && voice->cell && voice->cell->bar && score.IsFullRest(voice);
}

// A bar holding just its whole-bar rest reports its full length as room, although the rest still
// stands there. Code that fills this room has to call MidiStepClearBarRest before it attaches a
// note.
unsigned MidiStepRoom(const MVScore& score, const MVVoice* voice)
{
    if (MidiStepBarRest(score, voice))
        return MVBarLength(*voice->cell->bar);
    return score.ComputeAvailableNoteTime(voice);
}

// The bar's whole-bar rest gives way to the first note or rest entered.
void MidiStepClearBarRest(MVEditorView& view, MVVoice* voice)
{
    if (view.pScore && MidiStepBarRest(*view.pScore, voice))
        view.DoCommand(MVDeleteNoteExecution(*view.pScore, *voice->notes.GetHead()));
}

} // namespace

// The bar body widened as an already-done step: the entry's one layout at
// its end picks it up, instead of a layout of its own.
static void MidiStepWiden(MVEditorView& view, MVBar& bar, float width)
{
    // Failing to allocate the command skips the widening, and the entry goes on with the bar as
    // wide as it was.
    MVCommand* command = new (std::nothrow) MVSetBarBodyWidthCommand(view.pScore, &bar, width);
    if (!command)
        return;
    command->Execute();
    view.AddCommand(command);
}

int MVEditorView::MidiInputGrid() const
{
    // The setting is a power of two dividing the whole note: 0 gives 256 >> 0 = 256 units or 3840
    // ticks, 2 gives 64 units or 960 ticks, 6 gives 4 units or 60 ticks.
    long q = LUserSettingGet<long>("Settings", "MidiInputQuantization", 2);
    // The options page offers 0-6; anything else reads as its default.
    if (q < 0 || q > 6)
        q = 2;
    return static_cast<int>(std::floor((256 >> q) * 960.0 * 4.0 / 256.0 + 0.5));
}

// Gives null just for a null cell. An input voice beyond the cell's voices falls back to voice 0,
// so callers can test the result instead of the cell.
MVVoice* MVEditorView::MidiInputVoice(MVCell* cell) const
{
    if (!cell)
        return nullptr;
    const unsigned index = GetInputVoice();
    return &cell->voices[index < MVCell::kVoiceCount ? index : 0];
}

// Turns key events into entries. A key's length is unknown when it goes down, so the score is
// written when a later key or a release closes the span that began at nRefTick. vecHeldNotes holds
// the sounding keys in order of their presses, with one element for a channel and key.
void MVEditorView::MidiInputUpdateEvent(const LMidiEvent& event)
{
    if (!event.IsNoteEvent() || !pScore)
        return;
    // The first key of a group writes nothing; it sets the reference tick and starts the held list
    // afresh. A release arriving in this state has no press to end and is ignored.
    if (bWaitFirstNote) {
        if (!event.IsNoteOn())
            return;
        bWaitFirstNote = false;
        nRefTick = event.tick;
        vecHeldNotes.SetCount(0);
        vecHeldNotes.Add(event);
        if (pOperation)
            CancelOperation();
        if (pRadialMenu)
            CloseRadialMenu();
        if (!caretMidiInput)
            MidiInputEnableCaret();
        return;
    }
    if (event.IsNoteOn()) {
        // The new key joins the list before the entry is tried. It stays out of that entry, which
        // takes keys whose quantized tick is at or before the reference, while an entry needs the
        // new key to lie on a later grid line.
        vecHeldNotes.Add(event);
        if (MidiInputStartUpdate(nRefTick, event)) {
            // The reference moves after the entry has been written, because MidiInputUpdateVoice
            // compares key ticks with the old value to decide on ties.
            nRefTick = event.tick;
            bInChord = true;
        }
        // A key struck again while held replaces its earlier press, so
        // that its one release ends it.
        const uint64_t last = vecHeldNotes.GetCount() - 1;
        // Runs after the entry, so the earlier press is still written up to the moment of the new
        // strike. The bound leaves out the last element, which is the new press itself.
        for (uint64_t i = 0; i < last; ++i)
            if (MidiStepSameKey(vecHeldNotes[i], event)) {
                for (uint64_t j = i + 1; j < vecHeldNotes.GetCount(); ++j)
                    vecHeldNotes[j - 1] = vecHeldNotes[j];
                vecHeldNotes.SetCount(vecHeldNotes.GetCount() - 1);
                break;
            }
        return;
    }
    uint64_t found = vecHeldNotes.GetCount();
    for (uint64_t i = 0; i < vecHeldNotes.GetCount(); ++i)
        if (MidiStepSameKey(vecHeldNotes[i], event) && vecHeldNotes[i].tick <= event.tick) {
            found = i;
            break;
        }
    // A release without a held press, such as one whose key went down before input began, changes
    // nothing.
    if (found == vecHeldNotes.GetCount())
        return;
    // The released key must still be in the list here, since its press gives the length to enter.
    // It is taken out afterwards.
    if (MidiInputStartUpdate(nRefTick, event))
        nRefTick = event.tick;
    for (uint64_t j = found + 1; j < vecHeldNotes.GetCount(); ++j)
        vecHeldNotes[j - 1] = vecHeldNotes[j];
    vecHeldNotes.SetCount(vecHeldNotes.GetCount() - 1);
    // With the last key up, the next press starts a new group and will not be tied to this one.
    if (vecHeldNotes.IsEmpty()) {
        bWaitFirstNote = true;
        bInChord = false;
        nRefTick = -1;
        // The estimate is delivered between groups. Once bTempoReady is set, nTempoStartMs holds
        // the elapsed time of two bars, not a starting time.
        if (bTempoReady && pMainDialog && !pMainDialog->IsMidiInputMetronomeOn()) {
            pMainDialog->UpdateEstimatedMidiInputTempo(
                MidiInputEstimateTempo(2, static_cast<unsigned>(nTempoStartMs > 0 ? nTempoStartMs : 0)));
            bTempoReady = false;
            nTempoTime = 0;
            nTempoStartMs = 0;
        }
    }
}

// Chooses which held keys to write, for how many ticks (d) and from which quantized start (s),
// then passes them on. True tells the caller to move the reference tick to this event; false
// leaves the span open, so its time counts toward a later entry.
bool MVEditorView::MidiInputStartUpdate(int ref, const LMidiEvent& event)
{
    if (vecHeldNotes.IsEmpty())
        return false;
    const bool release = event.IsNoteOff();
    // Keys of a chord seldom rise at the same tick. The first release writes the chord and moves
    // the reference, and releases less than 30 ticks later end here instead of adding a tiny tied
    // chord.
    if (release && event.tick - ref < kMidiShortestTicks)
        return false;
    // With the metronome or tempo mode on, the place in time counts and gaps become rests.
    // Otherwise entries follow one another and just their lengths matter.
    const bool timed = pMainDialog && (pMainDialog->IsMidiInputMetronomeOn() || pMainDialog->IsMidiTempoModeOn());
    const int g = MidiInputGrid();
    const int tq = MidiStepQuantize(event.tick, g);
    const int rq = MidiStepQuantize(ref, g);
    LVector<LMidiEvent> events;
    int d = 0;
    int s = rq;
    auto missed = [&] {
        // Twice in a row the tempo-following mode could not place a key:
        // it has lost the player.
        if (++nTimedMisses >= 2 && pMainDialog) {
            pMainDialog->EndMidiTempoMode();
            nTimedMisses = 0;
        }
        return false;
    };

    const LMidiEvent& first = vecHeldNotes[0];
    // A lone key with nothing of it entered yet: its whole length comes from its own press, not
    // from the reference tick.
    if (vecHeldNotes.GetCount() == 1 && !bInChord && release) {
        if (!MidiStepSameKey(first, event) || first.tick > event.tick)
            return false;
        d = MidiStepLength(event.tick - first.tick, g);
        if (timed && nLastNoteEnd > 0) {
            // The release rounds to the point where the last entry already ended, so there is no
            // place left for this note.
            if (tq == nLastNoteEnd)
                return missed();
            const int pq = MidiStepQuantize(first.tick, g);
            // Press and release round to the same grid line, so the note is set to end there
            // instead of starting there. At grid 960, a press at 1900 and release at 2000 both
            // give 1920; d is 960 and s becomes 960.
            if (pq == tq && pq > nLastNoteEnd)
                s = rq - d;
        }
        events.Add(first);
    } else if (!release) {
        // A new key closes the span of the keys before it. If both round to the same grid line, d
        // is 0 and the key joins the chord: at grid 960 with reference 0, a key at 300 joins,
        // while one at 500 rounds to 960 and ends the chord with d = 960.
        d = tq - rq;
        if (d <= 0)
            return false;
        for (const LMidiEvent& held : vecHeldNotes)
            if (MidiStepQuantize(held.tick, g) <= rq)
                events.Add(held);
    } else {
        // One key of several is released, or the last one of a group already partly entered. The
        // span since the reference is written for the released key and for those still down, which
        // go on tied in the next entry.
        d = MidiStepLength(event.tick - ref, g);
        if (timed) {
            if (tq == nLastNoteEnd)
                return missed();
            if (nLastNoteEnd > 0 && tq == rq && nLastNoteEnd < tq)
                s = tq - d;
        }
        if (d <= 0)
            return false;
        const LMidiEvent* released = nullptr;
        for (const LMidiEvent& held : vecHeldNotes) {
            // The released key is set apart, because its remaining length is worked out on its own
            // below.
            if (MidiStepSameKey(held, event) && held.tick <= event.tick && !released)
                released = &held;
            else
                events.Add(held);
        }
        if (released) {
            // k starts as the key's full length and is cut to what is not in the score yet. At
            // grid 960, a press at 0 released at 2900 lasts 2880; with 1920 already entered, 0 +
            // 2880 - 1920 leaves 960.
            int k = MidiStepLength(event.tick - released->tick, g);
            const int p = MidiStepQuantize(released->tick, g);
            if (p < s)
                k = p + k - nLastNoteEnd; // only the part not entered yet
            else if (bInChord && p == s && IsPairOnEventInPreviousUpdate(event) && nLastNoteEnd > s)
                k -= nLastNoteEnd - s;
            if (k <= 0)
                return false;
            events.Add(*released);
            // The notes of one entry share a single length, so the longer of the two wins.
            if (k > d)
                d = k;
        }
    }
    if (events.IsEmpty())
        return false;
    // Reaching a real entry breaks the run of misses; just two in a row end the tempo mode.
    nTimedMisses = 0;
    if (timed) {
        // -1 means no input has been placed yet. Starting at s keeps the silence before the first
        // note from becoming a rest.
        if (nLastInputEnd == -1)
            nLastInputEnd = s;
        // The rest has to go in before the note, as both are appended at the end of the voice. No
        // rest is added while a chord is still sounding.
        if (!bInChord && s > nLastInputEnd)
            MidiInputUpdateScoreRest(s - nLastInputEnd);
        nLastInputEnd = s + d;
    }
    MidiInputUpdateScoreNote(events, d);
    nLastNoteEnd = s + d;
    // Kept for IsPairOnEventInPreviousUpdate, which asks whether a key was part of the last entry.
    vecLastUpdate = events;
    return true;
}

// Writes one entry, splitting it at bar lines. With 64 units free and 192 to enter, 64 go into the
// current bar and 128 into the next, tied because bCrossedBar is set between the two calls.
void MVEditorView::MidiInputUpdateScoreNote(LVector<LMidiEvent>& events, int ticks)
{
    if (ticks < kMidiShortestTicks || events.IsEmpty() || !pScore)
        return;
    MVCell* cell = MidiInputGetStartCell();
    if (!cell || !cell->bar || !cell->stave)
        return;
    MVScore& score = *pScore;
    nInputStave = cell->stave->index;
    nInputBar = cell->bar->index;
    const unsigned x = MidiStepScoreTime(ticks);
    MVVoice* voice = MidiInputVoice(cell);
    {
        // The scope gathers all commands of the entry, including inserted bars, under one name on
        // the command stack.
        MVLinkedGroup group(commandStack, "Create MIDI Event note");
        const unsigned free = MidiStepRoom(score, voice);
        if (x <= free) {
            MidiInputUpdateVoice(voice, events, x);
            // Set once the note is written: keys still down will now be continued with ties.
            // MidiInputUpdateEvent clears it when the last key is up.
            bInChord = true;
        } else {
            unsigned remaining = x;
            // 4 units are the shortest piece worth writing, a 256 / 64 note. With less room than
            // that the bar is passed over and the whole length goes to the next one.
            if (free >= 4) {
                MidiInputUpdateVoice(voice, events, free);
                remaining -= free;
                bCrossedBar = bInChord = true;
            }
            while (remaining >= 4) {
                // A full next bar is not overwritten; a new one is put in front of it, so the
                // continuation stays adjacent to the bar it is tied from.
                if (nInputBar + 1 >= score.barCount || IsNextInputCellFull(nInputBar, nInputStave))
                    InsertBarAfterIndex(nInputBar);
                MVCell* next = score.GetCell(nInputBar + 1, nInputStave);
                MVVoice* nextVoice = MidiInputVoice(next);
                const unsigned room = nextVoice ? MidiStepRoom(score, nextVoice) : 0;
                if (!nextVoice || room == 0)
                    break; // no bar could be made: end the step here
                // The input position moves after the next bar is known to have room, so a failed
                // insertion leaves it on the last bar written.
                nInputBar = nInputBar + 1;
                voice = nextVoice;
                const unsigned part = remaining < room ? remaining : room;
                MidiInputUpdateVoice(voice, events, part);
                remaining -= part;
                if (remaining < 4)
                    bCrossedBar = false;
                else
                    bCrossedBar = bInChord = true;
            }
            bCrossedBar = false;
        }
        // Layout must be current before accidentals are placed and the note is scrolled into view,
        // as both work on the note just attached.
        score.CommitChange();
        UpdateScene();
        MVNote* last = voice ? MidiStepLastNote(*voice) : nullptr;
        if (last) {
            MidiInputUpdateAccidentals(last);
            ScrollShowNote(last);
            if (!last->IsRest() && pMainDialog && !last->pitches.IsEmpty())
                pMainDialog->PlayObject(*last);
        }
        // When the bar is full the caret needs a following bar to stand in, so one is made ahead
        // of the next key. The bar count is tested again below because the insertion can fail.
        if (caretMidiInput && voice && score.IsVoiceFull(voice)) {
            if (nInputBar + 1 >= score.barCount || IsNextInputCellFull(nInputBar, nInputStave))
                InsertBarAfterIndex(nInputBar);
            if (nInputBar + 1 < score.barCount) {
                nInputBar = nInputBar + 1;
                score.CommitChange();
                UpdateScene();
                MVBar* bar = score.GetBar(nInputBar);
                // Scrolling is needed just when the caret goes to a new system, which is when this
                // bar is the system's first.
                if (bar && bar->system && bar->system->firstBar == bar->index)
                    ScrollShowBar(*bar);
            }
        }
        // Inside the group: a bar the caret widens goes back with the entry.
        MidiInputUpdateCaret();
    }
}

// Appends one note or chord of at most the voice's free room. It attaches the objects directly and
// records an undo for each pitch with AddCommand, while the ties are executed first and then
// recorded.
void MVEditorView::MidiInputUpdateVoice(MVVoice* voice, LVector<LMidiEvent>& events, unsigned time)
{
    if (!voice || !pScore || time == 0)
        return;
    MVScore& score = *pScore;
    MVCell* cell = voice->cell;
    if (!cell || !cell->bar || !cell->stave || MidiStepRoom(score, voice) < time)
        return;
    MidiStepClearBarRest(*this, voice);

    // Without the metronome, the tempo is estimated from how long two bars of entered notes take.
    if (!bTempoReady && !(pMainDialog && pMainDialog->IsMidiInputMetronomeOn())) {
        if (nTempoTime == 0)
            nTempoStartMs = MidiStepNowMs();
        nTempoTime += time;
        const MVTimeSignature& signature = cell->bar->timeSignature;
        const unsigned unit = signature.beatUnit ? signature.beatUnit : 4;
        // In 4/4 the limit is 2 * 256 / 4 * 4 = 512 units. On reaching it, nTempoStartMs changes
        // from a starting time to an elapsed time, which bTempoReady marks.
        if (nTempoTime >= 2 * 256 / unit * signature.beats) {
            nTempoStartMs = MidiStepNowMs() - nTempoStartMs;
            bTempoReady = true;
        }
    }

    // Read after the bar rest is cleared, so a bar that held just that rest counts as empty.
    const bool wasEmpty = voice->notes.IsEmpty();
    // Both lookups must come before the new note is attached, or they would find it. previous may
    // lie in the bar before and serves the ties; before is limited to this bar and serves position
    // and accidentals.
    MVBaseNote* previous = MidiStepLastNote(*voice);
    if (!previous)
        previous = MidiInputPreviousVoiceLastNote(*voice);
    MVNote* before = wasEmpty ? nullptr : MidiStepLastNote(*voice);

    MVNoteType type = MVNoteTypeQuarter;
    unsigned dots = 0;
    MidiStepNoteValue(time, type, dots);
    MVNote* note = MVScore::CreateNote();
    if (!note)
        return;
    note->noteType = type;
    note->dots = dots;
    float position = before ? before->GetBarPosition() + MidiStepAdvance(*before) + 0.325f : 0.65f;
    score.SetNotePosition(note, position);
    if (!bAutoBeam)
        note->beamBreak = -1;
    score.AttachNote(note, voice);
    voice->MarkChanged();
    // Accidentals last for one bar, so the state restarts from the key signature at a bar's first
    // note, or when the input position has jumped.
    if (wasEmpty || bInitAccidentals) {
        midiAccidentals.Init(cell->key);
        bInitAccidentals = false;
    }

    bool keptAccidental = false;
    bool attached = false;
    for (const LMidiEvent& event : events) {
        const uint32_t key = MidiStepKey(event.data1);
        uint32_t step = 0;
        MVAccidentalType accidental = MVAccidentalNone;
        if (!midiAccidentals.ComputeSemitonePitch(key, step, accidental, MVAccidentalNone, true))
            continue;
        // An accidental is not written again when the note just before it in the bar already shows
        // it on the same step.
        if (before)
            for (const MVPitch* p : before->pitches)
                if (p && p->step == step && p->accidental == accidental)
                    accidental = MVAccidentalNone;
        MVPitch* pitch = MVScore::CreatePitch(step, accidental, kMidiVelocity);
        if (!pitch)
            continue;
        pitch->bShowName = score.bShowPitchNames;
        score.AttachPitch(pitch, note);
        attached = true;
        AddCommand(MVInsertPitchUndo(&score, pitch));
        // A key continues an earlier note if the entry was split at a bar line, or if it was
        // already down at the reference tick. Keys struck later get a fresh note even at the same
        // pitch.
        const bool sounding = bCrossedBar || (bInChord && event.tick <= nRefTick);
        if (previous && !previous->pitches.IsEmpty() && !previous->IsRest() && sounding) {
            for (MVPitch* p : previous->pitches) {
                // Step and semitone must both match, so differently spelled notes of the same
                // sound are not tied.
                if (!p || p->step != step || MVComputePitchSemitone(p, 0) != key)
                    continue;
                if (!p->Marks().tie)
                    if (MVCommand* tie = MVAddTieExecution(&score, p)) {
                        tie->Execute();
                        tie->NotifyEditor(this);
                        AddCommand(tie);
                    }
                MidiInputAddLinkedPitchTies(*p);
                // Tied over the bar line, the written accidental is the
                // previous bar's.
                if (wasEmpty)
                    pitch->accidental = MVAccidentalNone;
                break;
            }
        }
        if (pitch->accidental != MVAccidentalNone)
            keptAccidental = true;
    }
    if (!attached) {
        // Nothing playable: the empty note must not stay behind.
        score._DetachNote(note);
        // No undo was recorded in this case, since AddCommand runs just for attached pitches, so
        // nothing refers to the note when it is destroyed.
        score.DestroyNote(note);
        return;
    }
    // A bar's first note moves from 0.65 to 0.975 to leave room for its accidental. This waits
    // until the ties are settled, as a tie over the bar line can remove the accidental.
    if (wasEmpty && keptAccidental) {
        position += 0.325f;
        score.SetNotePosition(note, position);
    }
    float end = position + 0.325f + MidiStepTailSpace(*note);
    // The room the caret asks for after the note, taken at once.
    if (caretMidiInput) {
        // Uses the same sum as MidiInputUpdateCaret. If the two differ, the caret update finds the
        // bar too narrow and needs a second layout for each entry.
        const float caret = position + MidiStepAdvance(*note) + MidiStepTailSpace(*note) + 0.65f;
        end = caret > end ? caret : end;
    }
    if (cell->bar->bodyWidth < end)
        MidiStepWiden(*this, *cell->bar, end);
    // Comes last because the linked copies take over the note's final position, pitches and
    // accidentals.
    if (!cell->stave->linkedStaves.IsEmpty())
        MidiInputAddLinkedNote(*note);
}

void MVEditorView::MidiInputUpdateScoreRest(int ticks)
{
    if (!pScore)
        return;
    const int g = MidiInputGrid();
    // The gap is rounded down to whole grid units: at grid 960, 2000 ticks become 1920.
    ticks = ticks / g * g;
    const unsigned x = MidiStepScoreTime(ticks);
    if (x < 4)
        return;
    MVCell* cell = MidiInputGetStartCell();
    MVVoice* voice = MidiInputVoice(cell);
    // The voice is null when the cell is, so testing it first makes the cell accesses that follow
    // valid.
    if (!voice || !cell->bar || !cell->stave)
        return;
    MVScore& score = *pScore;
    const MVTimeSignature& signature = cell->bar->timeSignature;
    const unsigned unit = signature.beatUnit ? signature.beatUnit : 4;
    // A pause of two bars is no rest but the player stopping.
    if (x >= 2 * 256 / unit * signature.beats)
        return;
    nInputStave = cell->stave->index;
    nInputBar = cell->bar->index;
    MVLinkedGroup group(commandStack, "MIDI input add rest");
    unsigned remaining = x;
    unsigned free = MidiStepRoom(score, voice);
    // Splits the rest at bar lines as the note entry does, but needs no ties: 192 units with 64
    // free become a rest of 64 and one of 128.
    if (remaining <= free) {
        MidiInputUpdateVoiceRest(voice, remaining);
        remaining = 0;
    } else if (free >= 4) {
        MidiInputUpdateVoiceRest(voice, free);
        remaining -= free;
    }
    while (remaining >= 4) {
        if (nInputBar + 1 >= score.barCount || IsNextInputCellFull(nInputBar, nInputStave))
            InsertBarAfterIndex(nInputBar);
        MVVoice* next = MidiInputVoice(score.GetCell(nInputBar + 1, nInputStave));
        free = next ? MidiStepRoom(score, next) : 0;
        if (!next || free == 0)
            break;
        nInputBar = nInputBar + 1;
        const unsigned part = remaining < free ? remaining : free;
        MidiInputUpdateVoiceRest(next, part);
        remaining -= part;
    }
    score.CommitChange();
    UpdateScene();
}

void MVEditorView::MidiInputUpdateVoiceRest(MVVoice* voice, unsigned time)
{
    if (!voice || !pScore || !voice->cell || !voice->cell->bar)
        return;
    MVScore& score = *pScore;
    // Must precede the emptiness test and the search for the last note, or the old whole-bar rest
    // would be taken for a neighbour.
    MidiStepClearBarRest(*this, voice);
    MVNoteType type = MVNoteTypeQuarter;
    unsigned dots = 0;
    MidiStepNoteValue(time, type, dots);
    MVNote* rest = MVScore::CreateRest();
    // A rest carries a pitch object of its own, and the undo below is built on it, so a rest
    // without one cannot be used.
    if (!rest || rest->pitches.IsEmpty()) {
        if (rest)
            score.DestroyNote(rest);
        return;
    }
    const bool wasEmpty = voice->notes.IsEmpty();
    MVNote* before = MidiStepLastNote(*voice);
    rest->noteType = type;
    rest->dots = dots;
    const float position = before ? before->GetBarPosition() + MidiStepAdvance(*before) + 0.35f : 0.35f;
    score.SetNotePosition(rest, position);
    score.AttachNote(rest, voice);
    voice->MarkChanged();
    AddCommand(MVInsertPitchUndo(&score, rest->pitches[0]));
    const float end = position + 0.325f + MidiStepTailSpace(*rest) + 0.35f;
    if (voice->cell->bar->bodyWidth < end)
        MidiStepWiden(*this, *voice->cell->bar, end);
    if (voice->cell->stave && !voice->cell->stave->linkedStaves.IsEmpty())
        MidiInputAddLinkedNote(*rest);
    if (wasEmpty)
        bInitAccidentals = true;
}

MVCell* MVEditorView::MidiInputGetStartCell()
{
    if (!pScore || pScore->barCount == 0 || pScore->staveCount == 0)
        return nullptr;
    MVScore& score = *pScore;
    // A single selected bar decides where input goes. Its numbers are copied before Deselect, and
    // the selection is dropped so that later entries follow nInputBar instead of returning to this
    // bar.
    if (HasBarSelection() && nBarSelectionCount == 1 && nBarSelectionStave >= 0) {
        MVCell* cell = score.GetCell(static_cast<uint32_t>(nBarSelectionStart), static_cast<uint32_t>(nBarSelectionStave));
        if (cell) {
            nInputBar = static_cast<unsigned>(nBarSelectionStart);
            nInputStave = static_cast<unsigned>(nBarSelectionStave);
            Deselect(false);
            bInitAccidentals = true;
            return cell;
        }
    }
    bool first = false;
    MVCell* cell = MidiInputPositionCell(first);
    // The old position no longer exists and the score has no notes, so input begins anew and the
    // earlier end must not produce a rest.
    if (first && (nInputBar != ~0u || nInputStave != ~0u))
        nLastInputEnd = -1;
    return cell;
}

// Finds the input cell without changing any state, so the caret can ask for it as freely as the
// entry does. The first flag reports that the start of an empty score was chosen.
MVCell* MVEditorView::MidiInputPositionCell(bool& first) const
{
    first = false;
    if (!pScore || pScore->barCount == 0 || pScore->staveCount == 0)
        return nullptr;
    const MVScore& score = *pScore;
    // The unset position ~0u fails these range tests as well, and falls through to the search.
    if (nInputBar < score.barCount && nInputStave < score.staveCount)
        return score.GetCell(nInputBar, nInputStave);
    bool hasNotes = false;
    for (uint32_t b = 0; b < score.barCount && !hasNotes; ++b) {
        const MVBar* bar = score.bars[b];
        for (uint32_t c = 0; bar && c < bar->cellCount && !hasNotes; ++c)
            for (const MVVoice& voice : bar->cells[c]->voices)
                if (!voice.notes.IsEmpty()) {
                    hasNotes = true;
                    break;
                }
    }
    // With notes present but no valid position, input goes on in the last bar, on the input stave
    // if that still exists.
    if (hasNotes) {
        const uint32_t stave = nInputStave < score.staveCount ? nInputStave : 0;
        return score.GetCell(score.barCount - 1, stave);
    }
    first = true;
    return score.GetCell(0, 0);
}

bool MVEditorView::IsNextInputCellFull(unsigned bar, unsigned stave) const
{
    // False here means there is no next bar, not that there is room, so callers test the bar count
    // first.
    if (!pScore || bar + 1 >= pScore->barCount)
        return false;
    MVCell* cell = pScore->GetCell(bar + 1, stave);
    if (!cell)
        return false;
    MVVoice* voice = MidiInputVoice(cell);
    // A bar with just its whole-bar rest counts as free, because entry replaces that rest.
    return pScore->IsVoiceFull(voice) && !MidiStepBarRest(*pScore, voice);
}

void MVEditorView::InsertBarAfterIndex(unsigned index)
{
    if (!pScore || index >= pScore->barCount)
        return;
    MVBar* bar = pScore->CreateBar(5.2f);
    if (!bar)
        return;
    // The new bar takes over the properties of the bar it follows, so the entry continues under
    // the same conditions.
    pScore->CopyBarProperties(bar, pScore->bars[index]);
    LVector<MVBar*> bars;
    bars.Add(bar);
    // Replacing zero bars at index + 1 amounts to a plain insertion.
    MVCommand* command = MVSwapBarsExecution(pScore, index + 1, 0, bars);
    if (!command) {
        // Without a command nothing has taken over the new bar, so it is destroyed here.
        pScore->DestroyBar(bar);
        return;
    }
    DoCommand(command);
}

void MVEditorView::MidiInputUpdateAccidentals(MVBaseNote* note)
{
    if (!note || !pScore)
        return;
    for (const MVPitch* pitch : note->pitches)
        if (pitch && pitch->accidental != MVAccidentalNone) {
            // One call handles the whole note, so the first pitch with an accidental is enough and
            // the loop ends.
            pScore->AutoPlaceAccidentals(note, nullptr);
            pScore->CommitChange();
            UpdateScene();
            return;
        }
}

// Copies the note or rest to the staves linked with its own, in the same bar, at the same position
// and with the same value.
void MVEditorView::MidiInputAddLinkedNote(MVNote& source)
{
    if (!pScore)
        return;
    MVScore& score = *pScore;
    MVVoice* sourceVoice = source.GetVoice();
    MVCell* sourceCell = sourceVoice ? sourceVoice->cell : nullptr;
    MVBar* bar = sourceCell ? sourceCell->bar : nullptr;
    if (!bar || !sourceCell->stave)
        return;
    const bool rest = source.IsRest();
    for (MVStave* linked : sourceCell->stave->linkedStaves) {
        if (!linked || linked == sourceCell->stave)
            continue;
        MVSystem* system = bar->system;
        // A linked stave hidden in this system is shown first, so that the copy can be seen.
        if (system && linked->index < system->perStaveCount && system->hidden.Get() && system->hidden[linked->index])
            DoCommand(new (std::nothrow) MVHideEmptyStaveCommand(&score, system->index, 1, false, linked->index));
        MVCell* cell = bar->GetCell(linked->index);
        if (!cell)
            continue;
        MVNote* note = rest ? MVScore::CreateRest() : MVScore::CreateNote();
        if (!note)
            continue;
        note->noteType = source.noteType;
        note->dots = source.dots;
        score.SetNotePosition(note, source.GetBarPosition());
        const uint32_t number = sourceVoice->index <= 3 ? sourceVoice->index : 0;
        score.AttachNote(note, &cell->voices[number]);
        cell->voices[number].MarkChanged();
        if (rest) {
            if (!note->pitches.IsEmpty())
                AddCommand(MVInsertPitchUndo(&score, note->pitches[0]));
            continue;
        }
        bool any = false;
        for (const MVPitch* pitch : source.pitches) {
            if (!pitch)
                continue;
            MVPitch* added = MVScore::CreatePitch(pitch->step, pitch->accidental, kMidiVelocity);
            if (!added)
                continue;
            score.AttachPitch(added, note);
            any = true;
            AddCommand(MVInsertPitchUndo(&score, added));
            // The accidental placement below works on the attached pitch, so the change is
            // committed before it.
            score.CommitChange();
            if (added->accidental != MVAccidentalNone)
                DoCommand(MVAutoPlaceAccidentalExecution(score, *note));
        }
        if (!any) {
            // As in the main entry, a copy that got no pitch is removed again, with no undo
            // recorded for it.
            score._DetachNote(note);
            score.DestroyNote(note);
        }
    }
}

void MVEditorView::MidiInputAddLinkedPitchTies(MVPitch& pitch)
{
    if (!pScore)
        return;
    MVBaseNote* note = pitch.note;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->stave || !cell->bar)
        return;
    const uint32_t semitone = MVComputePitchSemitone(&pitch, 0);
    const MVVoice* voice = note->GetVoice();
    for (MVStave* linked : cell->stave->linkedStaves) {
        MVCell* other = linked ? cell->bar->GetCell(linked->index) : nullptr;
        if (!other || !voice)
            continue;
        const uint32_t number = voice->index <= 3 ? voice->index : 0;
        // The counterpart stands at the same place in the same voice.
        for (LListIterator<MVNote> it(other->voices[number].notes.GetHead()); it.IsValid(); it.Next()) {
            MVNote* candidate = it.Get();
            // The copies were given the source note's position, so the counterpart matches within
            // a tiny tolerance for float error.
            if (std::fabs(candidate->GetBarPosition() - note->GetBarPosition()) > 0.0001f)
                continue;
            for (MVPitch* p : candidate->pitches)
                if (p && !p->Marks().tie && p->step == pitch.step && MVComputePitchSemitone(p, 0) == semitone)
                    DoCommand(MVAddTieExecution(pScore, p));
        }
    }
}

// Looks for the press that this release belongs to among the keys of the last entry. Controller
// 123 with value 0, all notes off in MIDI, matches any press on its channel.
bool MVEditorView::IsPairOnEventInPreviousUpdate(const LMidiEvent& event) const
{
    const bool allOff = event.IsController() && event.data1 == 123 && event.data2 == 0;
    for (const LMidiEvent& on : vecLastUpdate) {
        if (!on.IsNoteOn() || on.tick > event.tick || on.GetChannel() != event.GetChannel())
            continue;
        if (allOff || MidiStepKey(on.data1) == MidiStepKey(event.data1))
            return true;
    }
    return false;
}

float MVEditorView::MidiInputEstimateTempo(unsigned bars, unsigned ms)
{
    // No elapsed time measures no tempo.
    if (ms == 0 || !pScore || pScore->barCount == 0)
        return 0;
    const MVCell* cell = nullptr;
    if (nInputBar < pScore->barCount && nInputStave < pScore->staveCount)
        cell = pScore->GetCell(nInputBar, nInputStave);
    else
        cell = pScore->GetCell(0, 0);
    if (!cell || !cell->bar)
        return 0;
    const MVTimeSignature& signature = cell->bar->timeSignature;
    const unsigned unit = pScore->bars[0]->tempoBeatUnit;
    if (unit == 0 || signature.beatUnit == 0)
        return 0;
    // Counts the tempo beats in the given bars. For 4/4 with a beat of 64 units, 256 / 4 * 4 / 64
    // * 2 gives 8 beats; in 4000 ms that is 8 * 60000 / 4000 = 120 per minute.
    const unsigned beats = 256 / signature.beatUnit * signature.beats / unit * bars;
    return std::floor(static_cast<float>(beats) * 60000.0f / static_cast<float>(ms));
}

void MVEditorView::ScrollShowNote(MVBaseNote* note)
{
    if (!note || !pRootNode)
        return;
    // A note can have nodes in several scenes, so the one under this view's root is looked up.
    // Without one there is nothing to scroll to.
    const MVNodeLink::Item* item = note->links[0].Find(pRootNode);
    MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!node)
        return;
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    if (!IsRectFullyVisible(box))
        ScrollShowRect(box);
}

// Returns input to the state before the first key. The tick fields take -1 and the position ~0u as
// unset, values the range tests elsewhere reject. The caret object is left as it is.
void MVEditorView::MidiInputReset()
{
    vecHeldNotes.SetCount(0);
    vecLastUpdate.SetCount(0);
    bWaitFirstNote = true;
    bInChord = false;
    bCrossedBar = false;
    nRefTick = -1;
    nLastNoteEnd = -1;
    nLastInputEnd = -1;
    nInputBar = ~0u;
    nInputStave = ~0u;
    bInitAccidentals = true;
    nTempoTime = 0;
    nTempoStartMs = 0;
    bTempoReady = false;
    nTimedMisses = 0;
}

void MVEditorView::MidiInputEnableCaret()
{
    // An existing caret is kept and just moved, so calling this repeatedly is harmless.
    if (!caretMidiInput) {
        MVMidiInputCaret* caret = new (std::nothrow) MVMidiInputCaret(GetParentWindow(), kMVMidiInputCaretMessage);
        if (!caret)
            return;
        caretMidiInput.Assign(caret);
    }
    MidiInputUpdateCaret();
}

void MVEditorView::MidiInputDisableCaret(bool keep)
{
    // With keep set, the main dialog can hold on to the caret; without it the caret goes
    // regardless.
    if (keep && pMainDialog && pMainDialog->KeepsMidiCaret())
        return;
    if (!caretMidiInput)
        return;
    caretMidiInput.Assign(nullptr);
    Update();
    if (pMainDialog)
        pMainDialog->UpdateScoreWindow();
}

void MVEditorView::MidiInputRepaintCaret()
{
    // Repaints the caret's own rectangle instead of the whole view.
    if (caretMidiInput)
        Update(caretMidiInput->GetDeviceBounds(mTransform));
}

// Moves the input position to the note's bar and stave. The caret then stands after the last note
// of the input voice there, which need not be the note given.
void MVEditorView::MidiInputUpdateCaret(MVNote& note)
{
    const MVCell* cell = note.GetCell();
    if (cell && cell->bar && cell->stave) {
        nInputBar = cell->bar->index;
        nInputStave = cell->stave->index;
    }
    MidiInputUpdateCaret();
}

void MVEditorView::MidiInputUpdateCaret()
{
    if (!caretMidiInput || !pScore)
        return;
    // Where the next note goes, as the entry will find it.
    bool first = false;
    MVCell* cell = MidiInputPositionCell(first);
    if (!cell || !cell->bar || !cell->stave || !cell->bar->system)
        return;
    LBoundingBox2T<float> rect{0, 0, 0, 0};
    ComputeCellRect(cell, rect);
    const float u = pScore->staveHeight;
    const MVStave& stave = *cell->stave;
    float h = 1.0f;
    if (stave.bCollapsed)
        h = 0.1f;
    else if (stave.IsTablature() && stave.lineCount >= 2)
        h = static_cast<float>(stave.lineCount - 1) * stave.lineDistance * 0.25f;
    // The caret reaches a quarter of the stave's height beyond it at the top and at the bottom:
    // 0.25 + 1 + 0.25 = 1.5.
    const float height = 1.5f * h * u;
    const float top = rect.top - 0.25f * h * u;
    MVBar& bar = *cell->bar;
    // The body starts after a begin repeat's dots too.
    const float header = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    float x = rect.left + (header + 0.4f) * u;
    MVNote* last = MidiStepLastNote(*MidiInputVoice(cell));
    if (last) {
        const float end = last->GetBarPosition() + MidiStepAdvance(*last) + MidiStepTailSpace(*last) + 0.65f;
        if (bar.bodyWidth < end) {
            MidiStepWiden(*this, bar, end);
            pScore->CommitChange();
            UpdateScene();
            // The new layout can move the cell, so its rectangle is read again before x is
            // computed from it.
            ComputeCellRect(cell, rect);
        }
        x = rect.left + (header + end) * u;
        // If the caret would still fall outside the cell, the 0.65 margin is given back to bring
        // it nearer the last note.
        if (x > rect.right)
            x -= 0.65f * u;
    }
    caretMidiInput->Move(x, top, height);
    Update();
}

// Finds the note that a tie over the bar line would start from. An empty voice in the bar before
// gives null, so nothing is tied across a silent bar.
MVBaseNote* MVEditorView::MidiInputPreviousVoiceLastNote(MVVoice& voice)
{
    const MVCell* cell = voice.cell;
    if (!pScore || !cell || !cell->bar || !cell->stave)
        return nullptr;
    const uint32_t number = voice.index < MVCell::kVoiceCount ? voice.index : 0;
    for (uint32_t b = cell->bar->index; b-- > 0;) {
        MVCell* earlier = pScore->GetCell(b, cell->stave->index);
        if (!earlier)
            continue;
        MVNote* last = MidiStepLastNote(earlier->voices[number]);
        if (last)
            return last;
        break; // only the bar just before
    }
    return nullptr;
}

// Unlike the lookup for ties, this goes back over as many empty bars as needed, and rests count as
// notes.
MVBaseNote* MVEditorView::MidiInputGetCaretPreviousNote()
{
    if (!caretMidiInput || !pScore)
        return nullptr;
    MVVoice* voice = MidiInputVoice(pScore->GetCell(nInputBar, nInputStave));
    if (!voice)
        return nullptr;
    MVNote* last = MidiStepLastNote(*voice);
    if (last)
        return last;
    const uint32_t number = voice->index;
    for (uint32_t b = nInputBar; b-- > 0;) {
        MVCell* cell = pScore->GetCell(b, nInputStave);
        MVNote* note = cell ? MidiStepLastNote(cell->voices[number]) : nullptr;
        if (note)
            return note;
    }
    return nullptr;
}

MVBaseNote* MVEditorView::MidiInputGetCaretNextNote()
{
    if (!caretMidiInput || !pScore)
        return nullptr;
    MVVoice* voice = MidiInputVoice(pScore->GetCell(nInputBar, nInputStave));
    if (!voice)
        return nullptr;
    // The caret stands behind the last note of its bar, so the next note can lie no earlier than
    // the following bar.
    for (uint32_t b = nInputBar + 1; b < pScore->barCount; ++b) {
        MVCell* cell = pScore->GetCell(b, nInputStave);
        MVNote* first = cell ? cell->voices[voice->index].notes.GetHead() : nullptr;
        if (first)
            return first;
    }
    return nullptr;
}

// Steps to the note that repitching takes next. With any set, rests count too; otherwise they are
// skipped, within the bar and in later bars of the same voice and stave. Null means the end was
// reached.
MVBaseNote* MVEditorView::MidiInputRepitchGetNextNote(MVBaseNote* note, bool any)
{
    if (!note || !pScore)
        return nullptr;
    // A grace note is followed by the note it belongs to.
    if (note->GetNoteClassType() == MVNoteClassGraceNote)
        return static_cast<MVGraceNote*>(note)->host;
    MVVoice* voice = note->GetVoice();
    const MVCell* cell = voice ? voice->cell : nullptr;
    if (!cell || !cell->bar || !cell->stave)
        return nullptr;
    for (MVBaseNote* next = note->next; next; next = next->next)
        if (any || !next->IsRest())
            return next;
    for (uint32_t b = cell->bar->index + 1; b < pScore->barCount; ++b) {
        MVCell* later = pScore->GetCell(b, cell->stave->index);
        if (!later)
            continue;
        for (LListIterator<MVNote> it(later->voices[voice->index].notes.GetHead()); it.IsValid(); it.Next())
            if (any || !it.Get()->IsRest())
                return it.Get();
    }
    return nullptr;
}
