/*
 * Maps keys of the layout to note values and those to their printed names.
 */
#include "app/transcriber/MVMTNote.h"

MusicTranscriberNote GetNoteFromSemitone(int semitone)
{
    // Division truncates toward zero: -12 leaves 0, a C, but -1 leaves -1.
    const int r = semitone - 12 * (semitone / 12);
    if (r < 0)
        return MusicTranscriberNoteNone;
    // The layout starts on C; the names start on A.
    return static_cast<MusicTranscriberNote>((r + 3) % 12);
}

const char* GetNoteNameFromEnum(MusicTranscriberNote note)
{
    static const char* const names[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    const int n = static_cast<int>(note);
    return n >= 0 && n < 12 ? names[n] : "";
}
