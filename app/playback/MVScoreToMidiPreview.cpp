// One-event tracks that sound a single pitch, note or chord symbol for the
// main window's previews: a program change for the object's stave, then
// note-ons only (the main window silences them itself).

#include "app/model/MVPart.h"
#include "app/playback/MVScoreToMidi.h"

namespace {

// Open-string keys of a guitar, lowest string first.
const uint8_t arDefaultStringOpenSemitones[6] = {40, 45, 50, 55, 59, 64};

// Null when the note is null or lies in no cell; the callers pass that null on to ApplyInstrument
// as the stave.
const MVStave* MVPreviewStaveOf(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

} // namespace

// Stops at the first null pitch and returns false, though events of earlier pitches stay in the
// track. A count of zero returns true with nothing appended, so callers test for an empty list
// themselves.
bool MVScoreToMidi::AppendePitchEventsNote(LMidiTrack& track, uint8_t channel, uint32_t onTick, uint32_t offTick,
                                           const MVPitch* const* pitches, uint64_t count) const
{
    // The channel shares a byte with the message kind. Channel 16 would turn the note-off status
    // 0x80 into 0x90, a note-on.
    if (channel > 15)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        const MVPitch* pitch = pitches ? pitches[i] : nullptr;
        if (!pitch)
            return false;
        const uint8_t key = static_cast<uint8_t>(GetPitchValue(*pitch) & 0x7F);
        // A velocity of 0 passes through, and MIDI reads a note-on at 0 as a note-off, so such a
        // pitch stays silent.
        const uint8_t velocity = static_cast<uint8_t>(pitch->velocity > 127 ? 127 : pitch->velocity);
        track.AppendEvent(LMidiEvent(static_cast<int32_t>(onTick), static_cast<uint8_t>(0x90 | channel), key, velocity));
        // The previews pass 0 for both ticks, so this test keeps note-offs out of their tracks.
        if (offTick > onTick)
            track.AppendEvent(
                LMidiEvent(static_cast<int32_t>(offTick), static_cast<uint8_t>(0x80 | channel), key, velocity));
    }
    return true;
}

// Returns true once at least one string sounds; a chord with no strings or with muted strings
// alone gives false.
bool MVScoreToMidi::AppendChordEventsNote(LMidiTrack& track, uint8_t channel, uint32_t onTick, uint32_t offTick,
                                          const MVChordInfo& chord, uint8_t velocity, int32_t keyOffset)
{
    if (channel > 15)
        return false;
    bool any = false;
    const uint32_t strings = chord.stringCount < MVChordInfo::kMaxStrings ? chord.stringCount : MVChordInfo::kMaxStrings;
    for (uint32_t i = 0; i < strings; ++i) {
        if (chord.frets[i] == MVChordInfo::kFretMuted)
            continue;
        const int32_t open = i < 6 ? arDefaultStringOpenSemitones[i] : 64 + 5 * static_cast<int32_t>(i - 6);
        // Frets count from the base fret, and base frets 0 and 1 add nothing. Fret 1 at base fret
        // 5 on the lowest string, with no offset, gives 1 + 40 + 4 = 45.
        int32_t key = keyOffset + chord.frets[i] + open + (chord.baseFret >= 2 ? chord.baseFret - 1 : 0);
        // A data byte keeps seven bits: a higher key would read as a status.
        key = key < 0 ? 0 : key > 127 ? 127 : key;
        const uint8_t k = static_cast<uint8_t>(key);
        track.AppendEvent(LMidiEvent(static_cast<int32_t>(onTick), static_cast<uint8_t>(0x90 | channel), k, velocity & 0x7F));
        if (offTick > onTick)
            track.AppendEvent(LMidiEvent(static_cast<int32_t>(offTick), static_cast<uint8_t>(0x80 | channel), k, 0));
        any = true;
    }
    return any;
}

bool MVScoreToMidi::MakeEventsNoteOn(LMidiTrack& track, const MVPitch& pitch)
{
    track.Clear();
    // The instrument goes first because it yields the channel that the note events need.
    const uint8_t channel = static_cast<uint8_t>(ApplyInstrument(track, MVPreviewStaveOf(pitch.note)));
    const MVPitch* one = &pitch;
    const bool made = AppendePitchEventsNote(track, channel, 0, 0, &one, 1);
    track.Sort();
    return made;
}

bool MVScoreToMidi::MakeEventsNoteOn(LMidiTrack& track, const MVBaseNote& note)
{
    track.Clear();
    const uint8_t channel = static_cast<uint8_t>(ApplyInstrument(track, MVPreviewStaveOf(&note)));
    bool made = false;
    // An empty note must report false, but the helper would return true for a count of zero.
    if (!note.pitches.IsEmpty())
        made = AppendePitchEventsNote(track, channel, 0, 0, note.pitches.GetItems(), note.pitches.GetCount());
    track.Sort();
    return made;
}

bool MVScoreToMidi::MakeEventsNoteOn(LMidiTrack& track, const MVChord& chord)
{
    track.Clear();
    const MVCell* cell = chord.GetCell();
    const uint8_t channel = static_cast<uint8_t>(ApplyInstrument(track, cell ? cell->stave : nullptr));
    // The transposition depends on the bar position. One octave down gives an offset of -12, so
    // the open lowest string sounds 28 instead of 40. A chord outside a cell is not shifted.
    const int octave = cell ? m_score.GetTransposingOctaves(cell, chord.GetBarPosition()) : 0;
    const bool made = AppendChordEventsNote(track, channel, 0, 0, chord.chordInfo, 78, 12 * octave);
    track.Sort();
    return made;
}
