#pragma once

// Note names and directions that the transcriber's views share: the
// keyboard, the piano roll and the note window number the keys of their
// five-octave layout 0 to 59, key 0 being the C of 65.41 Hz.

enum MusicTranscriberOrientation : int {
    MusicTranscriberHorizontal = 0, // time rightward, pitch upward
    MusicTranscriberVertical = 1,   // pitch rightward, time upward
};

enum MusicTranscriberNote : int {
    MusicTranscriberNoteA = 0,
    MusicTranscriberNoteASharp = 1,
    MusicTranscriberNoteB = 2,
    MusicTranscriberNoteC = 3,
    MusicTranscriberNoteCSharp = 4,
    MusicTranscriberNoteD = 5,
    MusicTranscriberNoteDSharp = 6,
    MusicTranscriberNoteE = 7,
    MusicTranscriberNoteF = 8,
    MusicTranscriberNoteFSharp = 9,
    MusicTranscriberNoteG = 10,
    MusicTranscriberNoteGSharp = 11,
    MusicTranscriberNoteNone = 12,
};

// The note of a key of the layout; none for a negative key that is not a
// whole number of octaves below the first C.
MusicTranscriberNote GetNoteFromSemitone(int semitone);
// "A" ... "G#"; the empty text for none and anything out of range.
const char* GetNoteNameFromEnum(MusicTranscriberNote note);
