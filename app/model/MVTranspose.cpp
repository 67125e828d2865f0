/*
 * Moves written music by semitones: a cell's pitches are heard under their old key, shifted and
 * spelled again under the cell's present key, and its chord symbols are renamed to match. The
 * passage and whole-score calls feed their cells to the one that handles a single cell. The range
 * queries hear the pitches in the same way to tell how far such a move may go. Separate helpers
 * test tab strings and instrument ranges and look for a note in another voice whose position can
 * be shared.
 */
#include "app/model/MVTranspose.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPredefinedChords.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"

// Indexed by the stave's instrument number; low and high are semitones and both belong to the
// range. Program 40 has {55, 103}: 54 is out, 55 is in.
const MVInstrumentRange arInstrumentRange[128] = {
    {21, 108}, {21, 108}, {21, 108}, {21, 108}, {21, 108}, {21, 108}, {21, 89}, {21, 89}, // 0-7
    {48, 113}, {76, 115}, {0, 127}, {48, 96}, {36, 96}, {60, 108}, {0, 127}, {48, 86}, // 8-15
    {0, 127}, {24, 120}, {0, 127}, {0, 127}, {29, 89}, {36, 93}, {60, 96}, {36, 93}, // 16-23
    {40, 84}, {40, 84}, {40, 84}, {40, 84}, {40, 84}, {40, 84}, {40, 84}, {40, 84}, // 24-31
    {28, 67}, {28, 67}, {28, 67}, {28, 67}, {28, 67}, {28, 67}, {28, 67}, {28, 67}, // 32-39
    {55, 103}, {48, 93}, {36, 90}, {28, 67}, {0, 127}, {0, 127}, {23, 104}, {36, 62}, // 40-47
    {21, 108}, {21, 108}, {21, 108}, {21, 108}, {34, 84}, {34, 84}, {34, 84}, {0, 127}, // 48-55
    {52, 85}, {36, 74}, {22, 72}, {0, 127}, {36, 84}, {0, 127}, {0, 127}, {0, 127}, // 56-63
    {56, 94}, {49, 87}, {44, 82}, {36, 75}, {58, 96}, {52, 83}, {34, 76}, {50, 94}, // 64-71
    {74, 108}, {59, 98}, {72, 98}, {60, 97}, {0, 127}, {0, 127}, {0, 127}, {72, 88}, // 72-79
    {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, // 80-87
    {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, // 88-95
    {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, {36, 96}, // 96-103
    {36, 84}, {48, 87}, {50, 83}, {43, 83}, {24, 127}, {65, 79}, {55, 103}, {0, 127}, // 104-111
    {0, 127}, {0, 127}, {36, 88}, {24, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, // 112-119
    {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, {0, 127}, // 120-127
};

namespace {

bool MVTransposeValidKey(MVKeyType key)
{
    return key >= MVKeyC && key <= MVKeyLastFlat;
}

uint32_t MVTransposeStepSemitone(uint32_t step)
{
    // Seven steps make an octave of twelve semitones: step 23 is 3 * 12 plus the table's entry for
    // 23 % 7 = 2.
    return 12 * (step / 7) + arNoteToSemitone[step % 7];
}

// The clef's reference step moved by the offset, kept on the written
// steps.
uint32_t MVTransposeClefStep(int base, MVClefType clef)
{
    // Signed, so that a result below zero can be seen and clamped. Base 23 gives 25 with offset -2
    // and 13 with offset 10.
    int step = base - MVTransposeClefOffset(clef);
    if (step > static_cast<int>(kMVHighestPitchStep))
        step = static_cast<int>(kMVHighestPitchStep);
    return step < 0 ? 0u : static_cast<uint32_t>(step);
}

uint32_t MVTransposeClampSemitone(int64_t s)
{
    return s < 0 ? 0u : s > kMVHighestSemitone ? kMVHighestSemitone : static_cast<uint32_t>(s);
}

// Calls visit for every pitch of the cell's sounding notes and then of
// their grace chains, nearest grace note first.
template <class F>
void MVTransposeWalkCell(MVCell& cell, F visit)
{
    for (MVVoice& voice : cell.voices) {
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            // A rest or a note without pitches is skipped together with its grace chain. The order
            // of visits matters to callers that carry an accidental state from pitch to pitch.
            if (note->pitches.IsEmpty() || note->IsRest())
                continue;
            for (MVPitch* pitch : note->pitches)
                if (pitch)
                    visit(*pitch);
            for (MVGraceNote* grace = note->graceNotes; grace; grace = grace->graceNotes)
                for (MVPitch* pitch : grace->pitches)
                    if (pitch)
                        visit(*pitch);
            voice.MarkChanged();
        }
    }
}

void MVTransposeStepRange(const MVBaseNote& note, uint32_t& lo, uint32_t& hi)
{
    lo = UINT32_MAX;
    hi = 0;
    for (const MVPitch* pitch : note.pitches) {
        if (!pitch)
            continue;
        if (pitch->step < lo)
            lo = pitch->step;
        if (pitch->step > hi)
            hi = pitch->step;
    }
}

} // namespace

int MVTransposeClefOffset(MVClefType clef)
{
    static const int kOffsets[5] = {-2, 10, 4, 6, 5};
    return clef >= 0 && clef < 5 ? kOffsets[clef] : 0;
}

int MVKeySignatureDiffSemitones(MVKeyType from, MVKeyType to, int& up, int& down)
{
    const int a = arKeyMajorTonicSemitone[MVTransposeValidKey(from) ? from : MVKeyC];
    const int b = arKeyMajorTonicSemitone[MVTransposeValidKey(to) ? to : MVKeyC];
    const int d = b - a;
    if (d == 0) {
        up = down = 0;
        return 0;
    }
    // With tonics 0 and 7, up is 7 and down is -5, and the shorter -5 is returned; with 0 and 5 it
    // is 5. Six either way goes up: d = 6 returns 6, and d = -6 returns up, also 6.
    if (d > 0) {
        up = d;
        down = d - 12;
        return d < 7 ? up : down;
    }
    down = d;
    up = d + 12;
    return d >= -5 ? down : up;
}

int MVGetTransposingOctaves(const MVBaseNote* note)
{
    const MVScore* score = note ? MVGetScore(note) : nullptr;
    if (!score)
        return 0;
    return score->GetTransposingOctaves(note->GetCell(), note->GetBarPosition());
}

bool MVIsPitchValidOnTabStavePosition(MVPitch* pitch, int position)
{
    const MVStave* stave = pitch && pitch->note ? MVGetStave(pitch->note) : nullptr;
    if (!stave)
        return false;
    // Two positions belong to one string, so 6 and 7 both ask for string 3. string is handed over
    // as the wish and may come back changed; only an unchanged one fits.
    const int32_t wanted = position / 2;
    int32_t string = wanted;
    stave->GetStringFretFromSemitone(MVComputePitchSemitone(pitch, 0), string);
    return string == wanted && !MVIsTabStringHeldInChord(pitch, position);
}

bool MVIsTabStringHeldInChord(const MVPitch* pitch, int position)
{
    if (!pitch || !pitch->note || position < 0)
        return false;
    for (const MVPitch* other : pitch->note->pitches)
        if (other && other != pitch && other->tabPosition >= 0 && other->tabPosition / 2 == position / 2)
            return true;
    return false;
}

MVBaseNote* MVFindSharingNote(const MVCell& cell, const MVBaseNote& note, float dx, uint32_t step,
                              float maxDistance)
{
    if (note.pitches.IsEmpty())
        return nullptr;
    const MVOrientation e = note.GetStemActualOrientation();
    uint32_t lo = 0;
    uint32_t hi = 0;
    MVTransposeStepRange(note, lo, hi);
    // A step below kMVRestStep is counted in as if the note already had it; other values leave the
    // range as its pitches give it.
    if (step < kMVRestStep) {
        lo = step < lo ? step : lo;
        hi = step > hi ? step : hi;
    }
    const float x = note.GetBarPosition() + dx;
    const MVVoice* own = note.GetVoice();
    MVBaseNote* best = nullptr;
    for (const MVVoice& voice : cell.voices) {
        if (&voice == own)
            continue;
        for (MVNote* m = voice.notes.GetHead(); m; m = static_cast<MVNote*>(m->next)) {
            const float distance = std::fabs(m->GetBarPosition() - x);
            // Written as a negated less-than so that a NaN distance is rejected too.
            if (!(distance < maxDistance) || m->pitches.IsEmpty())
                continue;
            const MVOrientation me = m->GetStemActualOrientation();
            // Equal stem directions qualify at once. Otherwise the two notes must lie clear of
            // each other: for a stem-down note whose highest step is 30, the other's lowest may be
            // 32 or more, not 31, and 30 only if the heads may share. The stem-up case mirrors
            // this downwards, with the one added to mhi so that nothing is subtracted from an
            // unsigned lo.
            bool qualifies = me == e;
            if (!qualifies) {
                uint32_t mlo = 0;
                uint32_t mhi = 0;
                MVTransposeStepRange(*m, mlo, mhi);
                if (e == MVOrientationDown)
                    qualifies = mlo > hi + 1 || (mlo == hi && MVMayShareNoteHeadPosition(&note, m));
                else if (e == MVOrientationUp)
                    qualifies = mhi + 1 < lo || (mhi == lo && MVMayShareNoteHeadPosition(&note, m));
            }
            if (!qualifies)
                continue;
            if (distance < 1e-4f)
                return m;
            best = m;
            // Narrowing the limit means a later candidate must be strictly closer; at equal
            // distance the first found stays.
            maxDistance = distance;
        }
    }
    return best;
}

bool MVPitch::IsOutOfInstrumentRange() const
{
    const MVStave* stave = note ? MVGetStave(note) : nullptr;
    if (!stave || stave->staffType == MVStaffTypePercussion)
        return false;
    const uint32_t s = MVComputePitchSemitone(this, 0);
    const uint32_t program = stave->instrument;
    if (s > kMVHighestSemitone || program > 127)
        return false;
    return s < arInstrumentRange[program].low || s > arInstrumentRange[program].high;
}

namespace {

// The root letter and accidental at text: its pitch class and length; -1
// when no root is there.
int MVChordRootAt(const char* text, unsigned& length, bool& signs)
{
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    length = 0;
    if (!text || *text < 'A' || *text > 'G')
        return -1;
    int semitone = letters[*text - 'A'];
    length = 1;
    // text[1] is readable even when it is the terminator, and strncmp stops there. signs is only
    // set here, not cleared, so the caller starts it at false.
    if (text[1] == '#') {
        ++semitone;
        ++length;
    } else if (text[1] == 'b') {
        --semitone;
        ++length;
    } else if (std::strncmp(text + 1, "\xE2\x99\xAF", 3) == 0) {
        ++semitone;
        length += 3;
        signs = true;
    } else if (std::strncmp(text + 1, "\xE2\x99\xAD", 3) == 0) {
        --semitone;
        length += 3;
        signs = true;
    }
    // The added 12 keeps C flat from going negative: -1 becomes 11, and B sharp, 12, becomes 0.
    return (semitone + 12) % 12;
}

const char* MVChordRootName(int semitone, MVKeyType key, bool signs)
{
    static const char* const sharps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static const char* const flats[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static const char* const plain[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    static const char* const sharpSigns[12] = {"C", "C\xE2\x99\xAF", "D", "D\xE2\x99\xAF", "E", "F", "F\xE2\x99\xAF",
                                               "G", "G\xE2\x99\xAF", "A", "A\xE2\x99\xAF", "B"};
    static const char* const flatSigns[12] = {"C", "D\xE2\x99\xAD", "D", "E\xE2\x99\xAD", "E", "F", "G\xE2\x99\xAD",
                                              "G", "A\xE2\x99\xAD", "A", "B\xE2\x99\xAD", "B"};
    static const char* const plainSigns[12] = {"C", "C\xE2\x99\xAF", "D", "E\xE2\x99\xAD", "E", "F", "F\xE2\x99\xAF",
                                               "G", "A\xE2\x99\xAD", "A", "B\xE2\x99\xAD", "B"};
    // Keys 8 to 14 spell with flats, 1 to 7 with sharps, the rest with a mix. Semitone 10 is Bb in
    // key 8, A# in key 1 and Bb in key 0. semitone must lie in 0 to 11.
    const int k = static_cast<int>(key);
    if (k >= 8 && k <= 14)
        return (signs ? flatSigns : flats)[semitone];
    if (k >= 1 && k <= 7)
        return (signs ? sharpSigns : sharps)[semitone];
    return (signs ? plainSigns : plain)[semitone];
}

// The cell's chord symbols moved with its notes; a chart of the program's
// own of the new name (and the same strings) comes along, else the
// fingering stays as it was.
void MVTransposeCellChords(MVCell& cell, int semitones)
{
    for (MVChord* chord = cell.chords.GetHead(); chord; chord = static_cast<MVChord*>(chord->next)) {
        char name[sizeof chord->chordInfo.name];
        if (!MVTransposeChordName(chord->chordInfo.name, semitones, cell.key, name, sizeof name))
            continue;
        if (std::strcmp(name, chord->chordInfo.name) == 0)
            continue;
        std::memcpy(chord->chordInfo.name, name, sizeof name);
        bool charted = false;
        for (MVPredefinedChordIterator it; it.IsValid() && !charted; it.Next()) {
            MVChordInfo chart;
            it.Get(chart);
            if (chart.stringCount == chord->chordInfo.stringCount && std::strcmp(chart.name, name) == 0) {
                // display and value belong to this chord, not to the chart, so they are saved
                // across the copy of the whole struct.
                const uint8_t display = chord->chordInfo.display;
                const int32_t value = chord->chordInfo.value;
                chord->chordInfo = chart;
                chord->chordInfo.display = display;
                chord->chordInfo.value = value;
                charted = true;
            }
        }
        // The old chart's id would name another chord now.
        if (!charted)
            chord->chordInfo.id = -1;
        MVNodeLink::PlacedScope placed;
        chord->link.Dirty();
        if (cell.bar)
            cell.bar->MarkSceneChanged();
    }
}

} // namespace

bool MVTransposeChordName(const char* name, int semitones, MVKeyType key, char* out, unsigned size)
{
    if (!name || !out || size == 0)
        return false;
    bool signs = false;
    unsigned length = 0;
    const int root = MVChordRootAt(name, length, signs);
    if (root < 0)
        return false;
    // C++ keeps the sign in a remainder, so the extra 12 is needed: -1 gives 11, -14 gives 10.
    const int shift = ((semitones % 12) + 12) % 12;
    LStringLongTemplate<char> text;
    text.Append(MVChordRootName((root + shift) % 12, key, signs));
    const char* rest = name + length;
    const char* slash = std::strchr(rest, '/');
    unsigned bassLength = 0;
    bool bassSigns = false;
    // A slash need not bring a bass: in C6/9 no root follows it, so the text after C is copied
    // unchanged. Am7/G moved by 2 in key 0 is built from B, m7/ and A: Bm7/A.
    const int bass = slash ? MVChordRootAt(slash + 1, bassLength, bassSigns) : -1;
    if (bass >= 0) {
        text.Append(rest, uint64_t(slash + 1 - rest));
        text.Append(MVChordRootName((bass + shift) % 12, key, bassSigns));
        text.Append(slash + 1 + bassLength);
    } else {
        text.Append(rest);
    }
    // The extra one is the terminator. out is written only here, after name has been read in full,
    // so both may be the same buffer, and a refusal leaves out untouched.
    if (text.GetLength() + 1 > size)
        return false;
    std::memcpy(out, text.GetString(), text.GetLength() + 1);
    return true;
}

void MVScore::TransposeCellSemitones(MVCell* cell, MVKeyType fromKey, int semitones)
{
    if (!cell || !cell->stave || cell->stave->staffType == MVStaffTypePercussion)
        return;
    // Two accidental states run side by side: reading hears the old notation under fromKey,
    // spelling writes the new one under cell->key. The caller must therefore have set the cell's
    // key before this call.
    MVAccidentalState reading(fromKey);
    MVAccidentalState spelling(cell->key);
    const uint32_t reference = MVTransposeStepSemitone(MVTransposeClefStep(23, cell->clef)) + 1;
    MVTransposeWalkCell(*cell, [&](MVPitch& pitch) {
        const uint32_t s =
            MVTransposeClampSemitone(static_cast<int64_t>(MVHearPitch(reading, pitch)) + semitones);
        uint32_t step = pitch.step;
        MVAccidentalType accidental = pitch.accidental;
        // A trial on copies, with false as last argument; only when the preference is settled does
        // the second call, with true, write into the pitch.
        spelling.ComputeSemitonePitch(s, step, accidental, pitch.preferredAccidental, false);
        // Low sharps read better as flats on this clef; the pitch keeps
        // the choice for later moves.
        if (accidental == MVAccidentalSharp && s < reference)
            pitch.preferredAccidental = MVAccidentalFlat;
        MVAccidentalType written = pitch.accidental;
        spelling.ComputeSemitonePitch(s, pitch.step, written, pitch.preferredAccidental, true);
        pitch.accidental = written;
    });
    MVTransposeCellChords(*cell, semitones);
    bLayoutDirty = true;
}

void MVScore::TransposePassageSemitones(MVCell* first, MVKeyType fromKey, int semitones, MVCell* end)
{
    if (!first || !first->bar || !first->stave)
        return;
    const uint32_t stave = first->stave->index;
    // The passage ends where the key changes, at a missing cell, or at end, which is itself left
    // out. A null end sets no limit.
    const MVKeyType key = first->key;
    for (uint32_t b = first->bar->index; b < barCount; ++b) {
        MVCell* cell = GetCell(b, stave);
        if (!cell || cell == end || cell->key != key)
            break;
        TransposeCellSemitones(cell, fromKey, semitones);
    }
}

uint32_t MVScore::TransposeSemitones(int semitones)
{
    for (uint32_t b = 0; b < barCount; ++b)
        for (uint32_t s = 0; s < staveCount; ++s) {
            // Each cell is read and spelled in its own key, so key signatures stay as they are.
            MVCell* cell = GetCell(b, s);
            if (cell)
                TransposeCellSemitones(cell, cell->key, semitones);
        }
    return barCount;
}

void MVScore::GetValidTranspositionRange(MVCell* cell, int& down, int& up) const
{
    if (!cell)
        return;
    const int ceiling = static_cast<int>(MVTransposeStepSemitone(MVTransposeClefStep(59, cell->clef))) + 1;
    int floor = static_cast<int>(MVTransposeStepSemitone(MVTransposeClefStep(23, cell->clef))) - 1;
    if (floor < 0)
        floor = 0;
    MVAccidentalState state(cell->key);
    // Started crosswise, low at the top and high at the bottom, so that low > high afterwards
    // means no pitch was met.
    int low = ceiling;
    int high = floor;
    for (MVVoice& voice : cell->voices)
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
            if (note->pitches.IsEmpty() || note->IsRest())
                continue;
            auto visit = [&](const MVBaseNote& n) {
                for (const MVPitch* pitch : n.pitches) {
                    if (!pitch)
                        continue;
                    const int s = static_cast<int>(MVHearPitch(state, *pitch));
                    low = s < low ? s : low;
                    high = s > high ? s : high;
                }
            };
            visit(*note);
            for (const MVGraceNote* grace = note->graceNotes; grace; grace = grace->graceNotes)
                visit(*grace);
        }
    if (low > high) {
        // No sounding note: the whole span either way.
        down = floor - ceiling;
        up = ceiling - floor;
        return;
    }
    // With floor 40 and ceiling 100, pitches from 60 to 72 give down -20 and up 28. A pitch
    // already below the floor makes down positive, one above the ceiling makes up negative.
    down = floor - low;
    up = ceiling - high;
}

void MVScore::GetValidTranspositionRange(int& down, int& up, uint32_t firstBar, uint32_t count,
                                         uint32_t stave) const
{
    // These bounds stand if no cell is met; a cell can only narrow them.
    down = -128;
    up = 128;
    uint64_t begin = firstBar;
    // Added in 64 bits, as firstBar + count could wrap in 32.
    uint64_t last = static_cast<uint64_t>(firstBar) + count;
    // UINT32_MAX as firstBar stands for the whole score, count then being ignored; as stave it
    // stands for all staves.
    if (firstBar == UINT32_MAX) {
        begin = 0;
        last = barCount;
    }
    if (last > barCount)
        last = barCount;
    for (uint64_t b = begin; b < last; ++b) {
        if (!GetBar(static_cast<uint32_t>(b)))
            continue;
        for (uint32_t s = 0; s < staveCount; ++s) {
            if (stave != UINT32_MAX && s != stave)
                continue;
            MVCell* cell = GetCell(static_cast<uint32_t>(b), s);
            if (!cell)
                continue;
            int d = down;
            int u = up;
            GetValidTranspositionRange(cell, d, u);
            // The tightest limits win: -20 to 28 and -12 to 30 together give -12 to 28.
            down = d > down ? d : down;
            up = u < up ? u : up;
        }
    }
}
