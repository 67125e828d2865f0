/*
 * Turns a note's pitches into drawable geometry in steps that build on each other.
 * ComputePitchStaffPositions comes first, because stem direction, flipped heads and ledger lines
 * all read staffPosition; ComputeNoteLayout then settles the stem and after it the flips, and
 * AutoPlaceAccidentals needs both to keep clear of the heads. The remaining methods mostly read
 * these stored results and report widths, boxes or coordinates. On a standard stave positions
 * count half line distances upwards, 0 on the bottom line, 4 on the middle and 8 on the top one.
 * Pitches are taken to be sorted, lowest first.
 */
#include <cstdint>
#include <new>

#include "app/layout/MVPathManager.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"

// Geometry of one note: staff positions, stems, flipped heads, the room
// of heads, accidentals and dots, ledger lines, and the conversion of a
// pitch to system and page coordinates. Relative values are stave heights
// from the note's x and its stave's top line; page values are millimetres.

namespace {

// One staff position in stave heights: the eight positions from bottom to top line make up 1.0.
constexpr float kMVNoteGeometryStemStep = 0.125f;
// Seven steps of 0.125, the same length MVComputeStemLength starts from for ordinary notes.
constexpr float kMVNoteGeometryDefaultStem = 0.875f;
constexpr float kMVNoteGeometryGraceStem = 0.525f;
constexpr float kMVNoteGeometryGraceScale = 0.6f;
constexpr float kMVNoteGeometryAccidentalGap = 0.065f;
// Twice the 0.1525 by which a stem stands off the note's x, so a flipped head mirrors the plain
// one across the stem.
constexpr float kMVNoteGeometryFlipShift = 0.305f;
constexpr float kMVNoteGeometryLedgerWidth = 0.325f;
// A real stave needs about twenty ledger lines at most; the cap keeps a
// damaged staff position from asking for millions of them.
constexpr int64_t kMVNoteGeometryMaxLedgerLines = 64;
// Floats added to the ledger-line buffer at a time: five triples.
constexpr uint64_t kMVNoteGeometryLedgerBlock = 15;
// Grace chains are short; the walk count guards against a damaged loop.
constexpr uint32_t kMVNoteGeometryChainGuard = 1u << 20;
// A note whose stave cannot be reached is treated as standard.
MVStaffType MVNoteGeometryStaffType(const MVBaseNote* note)
{
    const MVStave* stave = MVGetStave(note);
    return stave ? stave->staffType : MVStaffTypeStandard;
}

// Callers compare the result with 2: from two sounding voices on, stems follow the voice instead
// of the pitch.
uint32_t MVNoteGeometryVoicesWithNotes(const MVCell* cell)
{
    uint32_t n = 0;
    if (cell)
        for (const MVVoice& v : cell->voices)
            if (!v.notes.IsEmpty())
                ++n;
    return n;
}

// Voices 1 and 3 stem up, 2 and 4 down; undecided without a voice.
MVOrientation MVNoteGeometryVoiceParity(const MVBaseNote* note)
{
    // The index counts from zero, so voice 1 has index 0 and goes up.
    const MVVoice* voice = note ? note->GetVoice() : nullptr;
    if (!voice)
        return MVOrientationAuto;
    return voice->index % 2 == 0 ? MVOrientationUp : MVOrientationDown;
}

// The glyphs are looked up once, on the first call. Types outside whole to sixty-fourth get the
// empty path.
uint32_t MVNoteGeometryHeadGlyph(int32_t noteType)
{
    static const uint32_t kWhole = MVPathManager::FindGlyph("note-head-whole.txt");
    static const uint32_t kHalf = MVPathManager::FindGlyph("note-head-half.txt");
    static const uint32_t kQuarter = MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt");
    if (noteType < MVNoteTypeWhole || noteType > MVNoteTypeSixtyFourth)
        return MVPathManager::kEmptyPath;
    if (noteType == MVNoteTypeWhole)
        return kWhole;
    return noteType == MVNoteTypeHalf ? kHalf : kQuarter;
}

uint32_t MVNoteGeometryAccidentalGlyph(MVAccidentalType accidental)
{
    // Indexed by the enum value, so the order of the table has to follow the enum; the slot
    // without a glyph holds the empty path.
    static const uint32_t kGlyphs[6] = {
        MVPathManager::FindGlyph("flat.txt"),        MVPathManager::FindGlyph("natural.txt"),
        MVPathManager::FindGlyph("sharp.txt"),       MVPathManager::kEmptyPath,
        MVPathManager::FindGlyph("doublesharp.txt"), MVPathManager::FindGlyph("doubleflat.txt"),
    };
    if (accidental < MVAccidentalFlat || accidental > MVAccidentalDoubleFlat)
        return MVPathManager::kEmptyPath;
    return kGlyphs[accidental];
}

const LBoundingBox2T<float>& MVNoteGeometryBounds(uint32_t glyph)
{
    return MVPathManager::GetInstance().GetPath(glyph).bounds;
}

float MVNoteGeometryGlyphWidth(uint32_t glyph)
{
    return MVNoteGeometryBounds(glyph).GetWidth();
}

float MVNoteGeometryHeadWidth(const MVBaseNote* note)
{
    return note ? MVNoteGeometryGlyphWidth(MVNoteGeometryHeadGlyph(note->noteType)) : 0.0f;
}

bool MVNoteGeometryIsGrace(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassGraceNote;
}

// Reads the stored orientation, not the actual one: an undecided stem counts as down here.
bool MVNoteGeometryStemUp(const MVBaseNote& note)
{
    return note.GetStemOrientation() == MVOrientationUp;
}

// The note's own tremolo type, else the one of the two-note tremolo that
// ends on it.
int32_t MVNoteGeometryTremoloType(const MVBaseNote& note)
{
    const MVNoteMarks& marks = note.Marks();
    if (marks.tremolo && marks.tremolo->type != 0)
        return marks.tremolo->type;
    return marks.partnerTremolo ? marks.partnerTremolo->type : 0;
}

bool MVNoteGeometryHasTremolo(const MVBaseNote& note)
{
    const MVNoteMarks& marks = note.Marks();
    return (marks.tremolo && marks.tremolo->type != 0) || (marks.partnerTremolo && marks.partnerTremolo->type != 0);
}

// Needs at least one pitch, since the index would wrap around at zero. The wide result lets
// callers subtract positions without overflow.
int64_t MVNoteGeometryHighest(const MVBaseNote& note)
{
    return note.pitches[note.pitches.GetCount() - 1]->staffPosition;
}

int64_t MVNoteGeometryLowest(const MVBaseNote& note)
{
    return note.pitches[0]->staffPosition;
}

// Flipped heads of a chord: going away from the stem end's far side, a
// head less than a line from the previous one takes the other side of
// the stem.
void MVNoteGeometryFlipHeads(MVBaseNote& note)
{
    // With the stem up the walk goes upwards from the lowest head, with the stem down downwards
    // from the highest, and the first head always stays plain. Stem up on positions 0, 1, 2 gives
    // plain, flipped, plain; a gap of two or more starts again with plain.
    const uint64_t n = note.pitches.GetCount();
    if (n == 0)
        return;
    if (MVNoteGeometryStaffType(&note) == MVStaffTypeNumbered || n == 1) {
        for (MVPitch* p : note.pitches)
            p->flipped = false;
        return;
    }
    if (!MVNoteGeometryStemUp(note)) {
        MVPitch* previous = note.pitches[n - 1];
        previous->flipped = false;
        // Runs from n - 2 down to 0; testing before the decrement keeps the unsigned index from
        // wrapping.
        for (uint64_t i = n - 1; i-- > 0;) {
            MVPitch* p = note.pitches[i];
            // Two heads on the same position differ by 0 and so are also put on opposite sides.
            const int64_t below = static_cast<int64_t>(previous->staffPosition) - p->staffPosition;
            p->flipped = below < 2 ? !previous->flipped : false;
            previous = p;
        }
    } else {
        MVPitch* previous = note.pitches[0];
        previous->flipped = false;
        for (uint64_t i = 1; i < n; ++i) {
            MVPitch* p = note.pitches[i];
            const int64_t above = static_cast<int64_t>(p->staffPosition) - previous->staffPosition;
            p->flipped = above < 2 ? !previous->flipped : false;
            previous = p;
        }
    }
}

// Grows the buffer by blocks of five triples until it holds floats
// values; the values written so far stay (the count covers them).
bool MVNoteGeometryReserveLedgerLineBuffer(LVector<float>& buffer, uint64_t floats)
{
    while (buffer.GetCapacity() < floats) {
        // A failed growth shows only as an unchanged capacity; without this check the loop would
        // never end.
        const uint64_t before = buffer.GetCapacity();
        buffer.SetArrayCapacity(before + kMVNoteGeometryLedgerBlock);
        if (buffer.GetCapacity() == before)
            return false;
    }
    return true;
}

// Appends one (left, right, y) triple after the count triples written.
bool MVNoteGeometryCreateLedgerLines(LVector<float>& buffer, uint32_t& count, float left, float right, float y)
{
    // The new size is secured before anything is written, so on failure buffer and count still
    // hold whole triples only.
    const uint64_t at = static_cast<uint64_t>(count) * 3;
    if (!MVNoteGeometryReserveLedgerLineBuffer(buffer, at + 3))
        return false;
    buffer.SetCount(at + 3);
    buffer[at] = left;
    buffer[at + 1] = right;
    buffer[at + 2] = y;
    ++count;
    return true;
}

// The extremes of the heads on one side of the stem. Both start on the middle line, so a side
// without heads asks for no ledger lines.
struct MVNoteGeometryColumn {
    int64_t highest = 4;
    int64_t lowest = 4;
};

// What the page conversion needs of a note: its cell, bar and score and
// the page offset; false when any is missing.
struct MVNoteGeometryPlace {
    const MVCell* cell = nullptr;
    const MVBar* bar = nullptr;
    const MVScore* score = nullptr;
    LPointTemplate<float> pageOffset;
};

// The place is filled in only once every link of the chain is there; after false it is unchanged.
bool MVNoteGeometryFindPlace(const MVBaseNote* note, MVNoteGeometryPlace& place)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    const MVPage* page = system ? system->page : nullptr;
    const MVScore* score = system ? system->score : nullptr;
    if (!page || !score)
        return false;
    place.cell = cell;
    place.bar = bar;
    place.score = score;
    place.pageOffset = score->ComputePagePosition(page->index);
    return true;
}

// The distance from the bar's left edge to its body, where bar positions start.
float MVNoteGeometryHeaderWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// The strings of a tablature chord, one pitch to a string: a pitch keeps
// the string it asks for while it can be played there and no pitch before
// it holds that string; the others take the stave's choice when that
// string is free, else the free string with the lowest fret. Only a chord
// with more pitches than free strings for them shares one.
void MVNoteGeometryTabStrings(const MVStave& stave, MVBaseNote& note, int octaves)
{
    const uint64_t count = note.pitches.GetCount();
    const int32_t lines = static_cast<int32_t>(stave.lineCount);
    // One entry per pitch, with -1 for a pitch that has no string yet. The pitches themselves are
    // written only at the very end, so an early return for lack of memory leaves the chord as it
    // was.
    LVector<int32_t> strings;
    LVector<uint32_t> semitones;
    LVector<bool> taken;
    for (uint64_t i = 0; i < count; ++i)
        if (!strings.Add(-1) || !semitones.Add(MVComputePitchSemitone(note.pitches[i], octaves)))
            return;
    for (int32_t k = 0; k < lines; ++k)
        if (!taken.Add(false))
            return;
    const auto isFree = [&](int32_t string) { return string >= 0 && string < lines && !taken[string]; };
    // Pass 1: the strings asked for that can be played.
    for (uint64_t i = 0; i < count; ++i) {
        const MVPitch* pitch = note.pitches[i];
        if (!pitch || pitch->tabPosition < 0)
            continue;
        // Tab positions are twice the string index: position 6 means string 3.
        const int32_t asked = pitch->tabPosition / 2;
        int32_t string = asked;
        // The string is passed by reference and may come back changed. Only if it is still the one
        // asked for can the pitch be played there.
        stave.GetStringFretFromSemitone(semitones[i], string);
        if (string == asked && isFree(string)) {
            strings[i] = string;
            taken[string] = true;
        }
    }
    // Pass 2: the rest.
    for (uint64_t i = 0; i < count; ++i) {
        const MVPitch* pitch = note.pitches[i];
        if (!pitch || strings[i] >= 0)
            continue;
        // A pitch without a wish passes -1 and leaves the choice to the stave.
        int32_t string = pitch->tabPosition < 0 ? -1 : pitch->tabPosition / 2;
        stave.GetStringFretFromSemitone(semitones[i], string);
        if (!isFree(string)) {
            int32_t best = -1;
            int32_t bestFret = 0;
            for (int32_t k = 0; k < lines; ++k) {
                int32_t other = k;
                const int32_t fret = stave.GetStringFretFromSemitone(semitones[i], other);
                // The strict comparison keeps the string with the lower index when two frets are
                // equal.
                if (other == k && isFree(k) && (best < 0 || fret < bestFret)) {
                    best = k;
                    bestFret = fret;
                }
            }
            // With no free playable string left, the pitch keeps the stave's choice and shares it.
            if (best >= 0)
                string = best;
        }
        strings[i] = string;
        if (isFree(string))
            taken[string] = true;
    }
    for (uint64_t i = 0; i < count; ++i) {
        MVPitch* pitch = note.pitches[i];
        if (!pitch)
            continue;
        const int32_t string = strings[i];
        // A string outside the stave falls back to position 0, so the stored values stay within
        // its lines.
        const int32_t position = string < 0 || string >= lines ? 0 : 2 * string;
        pitch->staffPosition = position;
        pitch->tabPosition = position;
    }
}

int64_t MVNoteGeometryFlagCount(int32_t noteType)
{
    // Types count up from whole at 0, so a quarter gives 0, an eighth 1 and a sixty-fourth 4;
    // longer notes are held at 0.
    const int64_t m = static_cast<int64_t>(noteType) - 2;
    return m > 0 ? m : 0;
}

bool MVNoteGeometryBoxesOverlap(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    // Touching edges count.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

LBoundingBox2T<float> MVNoteGeometryMovedBox(const LBoundingBox2T<float>& box, float scale, float dx, float dy)
{
    // Scaled about the glyph's origin first and moved afterwards, so dx and dy are taken at full
    // size even for grace notes.
    return {box.left * scale + dx, box.top * scale + dy, box.right * scale + dx, box.bottom * scale + dy};
}

} // namespace

// --- Stems -------------------------------------------------------------------------

MVOrientation MVBaseNote::GetStemOrientation() const
{
    if (MVNoteGeometryStaffType(this) == MVStaffTypeNumbered)
        return MVOrientationDown;
    return stemOrientation;
}

// A direction fixed by hand comes first, then the computed one, then the voice's. An undecided
// grace note stays undecided instead of asking its voice.
MVOrientation MVBaseNote::GetStemActualOrientation() const
{
    if (bStemFixed)
        return fixedStemOrientation;
    if (stemOrientation != MVOrientationAuto)
        return stemOrientation;
    if (GetNoteClassType() == MVNoteClassGraceNote)
        return MVOrientationAuto;
    return MVNoteGeometryVoiceParity(this);
}

MVOrientation MVNote::GetBeamOrientation() const
{
    if (MVNoteGeometryStaffType(this) == MVStaffTypeNumbered)
        return MVOrientationDown;
    return beamOrientation;
}

// Grace stems point up as long as one voice has the cell to itself; with several voices, or when
// the score asks for stems by voice, they follow the voice.
MVOrientation MVScore::ComputeGraceStemOrientation(const MVBaseNote* note) const
{
    if (MVNoteGeometryStaffType(note) == MVStaffTypeNumbered)
        return MVOrientationDown;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (MVNoteGeometryVoicesWithNotes(cell) < 2 && !bVoiceStemDirections)
        return MVOrientationUp;
    return MVNoteGeometryVoiceParity(note);
}

// The length in stave heights: a base in staff steps, stretched to the middle line for unbeamed
// notes and then for tremolo strokes. The base is 7 steps or 0.875, for a sixty-fourth 8 steps or
// 1.0, and 4 steps or 0.5 in numbered staves.
float MVComputeStemLength(const MVBaseNote* note, bool beamed)
{
    if (!note)
        return kMVNoteGeometryDefaultStem;
    const MVStaffType type = MVNoteGeometryStaffType(note);
    int64_t steps = 7;
    if (type == MVStaffTypeNumbered)
        steps = 4;
    else if (note->noteType == MVNoteTypeThirtySecond || note->noteType == MVNoteTypeSixtyFourth)
        steps = static_cast<int64_t>(note->noteType) + 2;
    if (!beamed && type != MVStaffTypeTablature && note->pitches.GetCount() > 0) {
        // A stem always reaches the middle line.
        const MVOrientation orientation = note->GetStemActualOrientation();
        if (orientation == MVOrientationDown) {
            // Measured from the head nearest the stem's free end. A lowest head at 13 is 9 steps
            // above the middle line, so the stem grows from 0.875 to 1.125.
            const int64_t reach = MVNoteGeometryLowest(*note) - 4;
            if (reach > steps)
                steps = reach;
        } else if (orientation == MVOrientationUp) {
            const int64_t reach = 4 - MVNoteGeometryHighest(*note);
            if (reach > steps)
                steps = reach;
        }
    }
    const float length = static_cast<float>(steps) * kMVNoteGeometryStemStep;

    const int32_t tremoloType = MVNoteGeometryTremoloType(*note);
    const uint32_t strokes = MVTremolo::GetStrokeNumber(tremoloType);
    const bool twoNote = tremoloType >= MVTremolo::kFirstTwoNoteType;
    // A two-note tremolo whose partner is not valid adds no strokes, so it must not lengthen the
    // stem.
    if (twoNote && !note->HasValidTwoNoteTremolo())
        return length;
    if (strokes == 0)
        return length;

    const bool grace = MVNoteGeometryIsGrace(note);
    // What beams or flags take up at the stem's end, where strokes cannot go. Under beams a
    // sixteenth needs two beams of 0.125 and one gap of 0.0625, together 0.3125.
    float room = 0;
    if (beamed) {
        if (grace)
            room = 0.125f;
        else if (note->noteType >= MVNoteTypeEighth)
            room = static_cast<float>(static_cast<int64_t>(note->noteType) - 2) * 0.125f +
                   static_cast<float>(static_cast<int64_t>(note->noteType) - 3) * 0.0625f;
    } else if (!twoNote) {
        // Each flag takes 0.14875; a grace note is given the room of one whatever its type.
        room = grace ? 0.14875f : static_cast<float>(MVNoteGeometryFlagCount(note->noteType)) * 0.14875f;
    }
    // An unbeamed sixteenth with three strokes needs 0.2975 + 0.5 + 2 * 0.1875 = 1.1725, more than
    // the usual 0.875, so its stem grows. The result is never shorter than the plain length.
    const float needed = room + 0.5f + static_cast<float>(strokes - 1) * 0.1875f;
    return length > needed ? length : needed;
}

float MVBaseNote::GetStemPositionX() const
{
    const MVStaffType type = MVNoteGeometryStaffType(this);
    if (type == MVStaffTypeTablature || type == MVStaffTypeNumbered)
        return 0;
    // An upward stem stands at the right of the head, a downward one at the left.
    return MVNoteGeometryStemUp(*this) ? 0.1525f : -0.1525f;
}

float MVGraceNote::GetStemPositionX() const
{
    if (MVNoteGeometryStaffType(this) == MVStaffTypeTablature)
        return 0;
    return MVNoteGeometryStemUp(*this) ? 0.0875f : -0.0875f;
}

// --- Staff positions and note layout ------------------------------------------------

void MVScore::ComputePitchStaffPositions(MVBaseNote* note)
{
    // Rests are skipped and keep whatever position they have.
    if (!note || note->pitches.GetCount() == 0 || note->IsRest())
        return;
    const MVCell* cell = note->GetCell();
    if (!cell)
        return;
    const MVStave* stave = cell->stave;
    // Without a stave the type is standard, so the branches below that read through stave do not
    // run.
    const MVStaffType type = stave ? stave->staffType : MVStaffTypeStandard;
    if (type == MVStaffTypeTablature) {
        // An octave mark over the note shifts the sounding pitch.
        MVNoteGeometryTabStrings(*stave, *note, GetTransposingOctaves(cell, note->GetBarPosition()));
        return;
    }
    for (MVPitch* pitch : note->pitches) {
        switch (type) {
        case MVStaffTypeNumbered:
            pitch->staffPosition = 0;
            break;
        case MVStaffTypePercussion: {
            // A pitch without an accidental is matched as a natural, because the match works on
            // semitones and needs a definite one.
            const MVAccidentalType accidental =
                pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental;
            int32_t position = 0;
            stave->MatchPercussionStavePositionFromSemitone(this, MVNoteSemitone(pitch->step, accidental, 0),
                                                            position);
            pitch->staffPosition = position;
            break;
        }
        default: {
            // With a clef offset of 0, step 35 lies on the bottom line at 0 and step 39 on the
            // middle line at 4.
            const int64_t position =
                static_cast<int64_t>(pitch->step) - 35 + MVClefStepOffset(cell->clef);
            pitch->staffPosition = static_cast<int32_t>(position);
            break;
        }
        }
    }
}

// Expects staff positions to be up to date. A beamed note keeps the stem it already has and only
// gets its heads flipped again.
void MVScore::ComputeNoteLayout(MVBaseNote* note)
{
    if (!note || note->pitches.GetCount() == 0)
        return;
    if (!note->beam) {
        if (MVNoteGeometryIsGrace(note)) {
            // Grace stems have a fixed length and are not stretched towards the middle line.
            note->stemLength = kMVNoteGeometryGraceStem;
            note->stemOrientation = ComputeGraceStemOrientation(note);
        } else {
            // A valid two-note tremolo keeps the direction it was given; only a fixed direction or
            // the voice rule below can still change it.
            if (!note->HasValidTwoNoteTremolo()) {
                // Down when the chord reaches at least as far above the
                // middle line as below it.
                const bool down = MVNoteGeometryHighest(*note) - 4 >= 4 - MVNoteGeometryLowest(*note);
                // For heads at 3 and 9 the reach is 5 above against 1 below, so the stem goes
                // down. A single head on the middle line gives 0 against 0 and also goes down.
                note->stemOrientation = down ? MVOrientationDown : MVOrientationUp;
            }
            note->stemLength = kMVNoteGeometryDefaultStem;
            // A whole note has no stem to measure, unless tremolo strokes need the length to stand
            // on. Rests and plain whole notes keep the default set above.
            const bool plainWhole = note->noteType == MVNoteTypeWhole && !MVNoteGeometryHasTremolo(*note);
            if (!note->IsRest() && !plainWhole) {
                // A direction fixed by hand wins over the voice rule, which in turn replaces the
                // one found from the pitches.
                if (note->bStemFixed) {
                    if (note->fixedStemOrientation != note->GetStemOrientation())
                        note->stemOrientation = note->fixedStemOrientation;
                } else if (MVNoteGeometryVoicesWithNotes(note->GetCell()) >= 2 || bVoiceStemDirections) {
                    note->stemOrientation = MVNoteGeometryVoiceParity(note);
                }
                // Only now, because the stretch towards the middle line depends on the direction
                // just chosen.
                note->stemLength = MVComputeStemLength(note, false);
            }
        }
    }
    // Last, since the side a head is flipped to follows from the final direction.
    MVNoteGeometryFlipHeads(*note);
}

// --- Horizontal room ----------------------------------------------------------------

float MVBaseNote::GetAccidentalSpace() const
{
    // The room the chord needs to its left for accidentals, at full size; a caller placing grace
    // notes scales it. Tablature and percussion staves reserve none.
    const MVStaffType type = MVNoteGeometryStaffType(this);
    if (type == MVStaffTypeTablature || type == MVStaffTypePercussion)
        return 0;
    bool any = false;
    float widest = 0;
    for (const MVPitch* p : pitches) {
        if (p->accidental == MVAccidentalNone)
            continue;
        // The offset counts as well, so a narrow accidental pushed into an outer column can need
        // more room than a wide one beside the head.
        const float room = MVNoteGeometryGlyphWidth(MVNoteGeometryAccidentalGlyph(p->accidental)) + p->accidentalOffset;
        // The first accidental sets the value whatever its sign; later ones only widen it.
        if (!any || room > widest)
            widest = room;
        any = true;
    }
    return widest;
}

// Returns the left edge and hands back the right one, both relative to the note's x.
float MVBaseNote::GetNoteHeadHorizontalSpace(float& right) const
{
    if (MVNoteGeometryStaffType(this) == MVStaffTypeTablature) {
        right = 0.1625f;
        return -0.1625f;
    }
    const LBoundingBox2T<float>& head = MVNoteGeometryBounds(MVNoteGeometryHeadGlyph(noteType));
    float left = head.left;
    right = head.right;
    bool flipped = false;
    for (const MVPitch* p : pitches)
        flipped = flipped || p->flipped;
    if (flipped) {
        // One flipped head widens the whole chord by a head's width, less the 0.02 by which the
        // two sides overlap. An upward stem has it on the right, a downward one on the left.
        const float shift = head.GetWidth() - 0.02f;
        if (MVNoteGeometryStemUp(*this))
            right += shift;
        else
            left -= shift;
    }
    return left;
}

float MVBaseNote::GetDotsSpace() const
{
    if (MVNoteGeometryStaffType(this) == MVStaffTypeNumbered) {
        uint32_t dashes = 0;
        uint32_t shown = 0;
        if (noteType == MVNoteTypeWhole) {
            // Numbered notation writes a beat after the first as a dash. A whole note of 4 beats
            // has 3 dashes, with one dot 6 beats and 5 dashes, with two dots 7 beats and 6 dashes;
            // the third dot's half beat is shown as a real dot.
            dashes = dots == 0 ? 3 : dots == 1 ? 5 : 6;
            shown = dots == 3 ? 1 : 0;
        } else if (noteType == MVNoteTypeHalf) {
            // A half note of 2 beats has 1 dash and a dotted one of 3 beats has 2; further dots
            // stay dots.
            dashes = dots == 0 ? 1 : 2;
            // A plain half note has no dot to drop.
            shown = dots > 0 && dots <= 3 ? dots - 1 : 0;
        } else {
            // Shorter notes show their dots as such; a count above three takes no room.
            shown = dots <= 3 ? dots : 0;
        }
        return static_cast<float>(dashes) * 0.4875f + static_cast<float>(shown) * 0.325f;
    }
    if (dots == 0)
        return 0;
    static const float kRestBase[7] = {0.4125f, 0.4125f, 0.3125f, 0.3125f, 0.4125f, 0.4625f, 0.4625f};
    // Indexed by note type from whole to sixty-fourth. From the eighth on the room is larger, as
    // an upward stem has its flag on the right where the dots go; stem down or beamed notes use a
    // flat 0.3125 instead.
    static const float kNoteBase[7] = {0.3125f, 0.3125f, 0.3125f, 0.4625f, 0.4625f, 0.4625f, 0.4625f};
    // A double whole note takes a whole note's room.
    const int32_t index = noteType < MVNoteTypeWhole ? 0 : noteType;
    float base = 0;
    if (IsRest())
        base = index > MVNoteTypeSixtyFourth ? -0.0375f : kRestBase[index];
    else if (!MVNoteGeometryStemUp(*this) || beam)
        base = 0.3125f;
    else
        base = index > MVNoteTypeSixtyFourth ? -0.0375f : kNoteBase[index];
    // Every dot after the first adds 0.125: an unbeamed eighth with its stem up and two dots needs
    // 0.4625 + 0.125 = 0.5875.
    return static_cast<float>(dots - 1) * 0.125f + base;
}

// The height of the chord in staff positions, counting a head as two: heads at 0 and 7 give 9. The
// difference is made positive, so the order of the pitches does not matter, and the result is held
// within 32 bits.
uint32_t MVBaseNote::ComputeSpan() const
{
    const uint64_t n = pitches.GetCount();
    if (n == 0)
        return 0;
    if (n == 1)
        return 2;
    int64_t d = MVNoteGeometryHighest(*this) - MVNoteGeometryLowest(*this);
    if (d < 0)
        d = -d;
    d += 2;
    return d > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(d);
}

float MVBaseNote::GetGraceNoteSpace() const
{
    // Each element's room holds the room of the chain left of it, so the
    // sum runs from the leftmost grace note toward this element.
    uint64_t count = 0;
    // Each grace note links to the one on its left. The chain can be followed only in that
    // direction, hence the array that lets the sum run back.
    for (const MVGraceNote* g = graceNotes; g && count < kMVNoteGeometryChainGuard; g = g->graceNotes)
        ++count;
    if (count == 0)
        return 0;
    LArray<const MVGraceNote*> items;
    if (!items.SetArrayCapacity(count))
        return 0;
    uint64_t i = 0;
    for (const MVGraceNote* g = graceNotes; g && i < count; g = g->graceNotes)
        items[i++] = g;
    float space = 0;
    // Starts at the leftmost entry. Two grace notes without accidentals before a main note add up
    // to one chain gap plus one note gap.
    for (uint64_t k = count; k-- > 0;) {
        // The neighbour on the right: the previous entry, or this note for the entry nearest to
        // it. Its class decides which gap applies.
        const MVBaseNote* host = k == 0 ? this : items[k - 1];
        const float gap = host->GetNoteClassType() == MVNoteClassNote ? kMVGraceNoteGap : kMVGraceNoteChainGap;
        space = items[k]->GetAccidentalSpace() * kMVNoteGeometryGraceScale + space + gap;
    }
    return space;
}

// --- Ledger lines -------------------------------------------------------------------

uint32_t MVBaseNote::ComputeLedgerLines(LVector<float>& triples) const
{
    // Old lines go first, so a stave or chord that needs none leaves an empty list.
    triples.SetCount(0);
    if (MVNoteGeometryStaffType(this) == MVStaffTypeTablature)
        return 0;
    // Heads are sorted by side of the stem because a ledger line is only as wide as the heads it
    // serves.
    MVNoteGeometryColumn flippedHeads;
    MVNoteGeometryColumn plainHeads;
    for (const MVPitch* p : pitches) {
        // A position not computed yet has no place to draw lines for.
        if (p->staffPosition == kMVStaffPositionUnset)
            continue;
        MVNoteGeometryColumn& c = p->flipped ? flippedHeads : plainHeads;
        if (p->staffPosition > c.highest)
            c.highest = p->staffPosition;
        if (p->staffPosition < c.lowest)
            c.lowest = p->staffPosition;
    }
    const bool up = MVNoteGeometryStemUp(*this);
    // From here a is the left column and b the right one. Plain heads stand left of an upward stem
    // and right of a downward one.
    const MVNoteGeometryColumn& a = up ? plainHeads : flippedHeads;
    const MVNoteGeometryColumn& b = up ? flippedHeads : plainHeads;
    const float s = MVNoteGeometryIsGrace(this) ? kMVNoteGeometryGraceScale : 1.0f;
    const float w = kMVNoteGeometryLedgerWidth * s;
    // Spans are measured from the left column's centre. With the stem down the plain heads are the
    // right column, so the whole pattern moves left by one width to keep them centred on the
    // note's x.
    const float o = (up ? 0.0f : -kMVNoteGeometryLedgerWidth) * s;

    uint32_t count = 0;
    const int64_t highest = a.highest > b.highest ? a.highest : b.highest;
    // Position 9 sits on the top line and needs nothing; the first ledger line is at 10. A head at
    // 13 gets (13 - 8) / 2 = 2 lines, at 10 and 12.
    if (highest >= 10) {
        int64_t lines = (highest - 8) / 2;
        if (lines > kMVNoteGeometryMaxLedgerLines)
            lines = kMVNoteGeometryMaxLedgerLines;
        for (int64_t k = 1; k <= lines; ++k) {
            const int64_t j = 8 + 2 * k;
            // The line reaches out to a side only if that side has a head at or beyond it. For a
            // full-size plain head alone it runs from -0.24375 to 0.24375.
            const float left = o + w * (a.highest >= j ? -0.75f : 0.25f);
            const float right = o + w * (b.highest >= j ? 1.75f : 0.75f);
            // The top line is y 0, so line k lies 0.25 * k above it. If the buffer cannot grow,
            // the lines written so far are returned.
            if (!MVNoteGeometryCreateLedgerLines(triples, count, left, right, -0.25f * static_cast<float>(k)))
                return count;
        }
    }
    const int64_t lowest = a.lowest < b.lowest ? a.lowest : b.lowest;
    if (lowest <= -2) {
        // Mirrors the upper side: a lowest head at -5 gives 2 lines, at -2 and -4, drawn at 1.25
        // and 1.5 below the stave's top line.
        int64_t lines = -lowest / 2;
        if (lines > kMVNoteGeometryMaxLedgerLines)
            lines = kMVNoteGeometryMaxLedgerLines;
        for (int64_t k = 1; k <= lines; ++k) {
            const int64_t j = -2 * k;
            const float left = o + w * (a.lowest <= j ? -0.75f : 0.25f);
            const float right = o + w * (b.lowest <= j ? 1.75f : 0.75f);
            if (!MVNoteGeometryCreateLedgerLines(triples, count, left, right, 1.0f + 0.25f * static_cast<float>(k)))
                return count;
        }
    }
    return count;
}

// --- Pitch geometry -------------------------------------------------------------------

float MVPitchStaveHeightFromPosition(const MVPitch* pitch)
{
    const MVStave* stave = pitch ? MVGetStave(pitch->note) : nullptr;
    if (!stave)
        return 0;
    return stave->GetStaveHeightFromPosition(pitch->staffPosition);
}

// The head's place relative to the note's x and the stave's top line, with the head's box on
// request. Without a note both come back empty; without a stave the place is zero but the box
// still has its size.
LPointTemplate<float> MVPitch::ComputeNoteheadPositionRelative(LBoundingBox2T<float>* box) const
{
    LPointTemplate<float> at;
    if (box)
        *box = {};
    if (!note)
        return at;
    const MVStave* stave = MVGetStave(note);
    if (stave) {
        // Tablature and numbered staves put nothing aside, whatever the flag says.
        if (flipped && (stave->staffType == MVStaffTypeStandard || stave->staffType == MVStaffTypePercussion))
            at.x = MVNoteGeometryStemUp(*note) ? kMVNoteGeometryFlipShift : -kMVNoteGeometryFlipShift;
        at.y = MVPitchStaveHeightFromPosition(this);
        // Rests are placed half a stave height above what their stored position gives.
        if (note->IsRest())
            at.y -= 0.5f;
    }
    if (box) {
        const float scale = MVNoteGeometryIsGrace(note) ? kMVNoteGeometryGraceScale : 1.0f;
        *box = MVNoteGeometryMovedBox(MVNoteGeometryBounds(MVNoteGeometryHeadGlyph(note->noteType)), scale, at.x,
                                      at.y);
    }
    return at;
}

float MVPitch::ComputeAccidentalPositionRelative(LBoundingBox2T<float>* box) const
{
    const uint32_t glyph = MVNoteGeometryAccidentalGlyph(accidental);
    const float scale = MVNoteGeometryIsGrace(note) ? kMVNoteGeometryGraceScale : 1.0f;
    const float x = -(MVNoteGeometryGlyphWidth(glyph) + accidentalOffset + kMVNoteGeometryAccidentalGap +
                      MVNoteGeometryHeadWidth(note) * 0.5f) *
                    scale;
    if (box)
        *box = MVNoteGeometryMovedBox(MVNoteGeometryBounds(glyph), scale, x, 0);
    return x;
}

LPointTemplate<float> MVPitch::ComputeLeftPickingPositionRelative() const
{
    const float accidentalWidth = MVNoteGeometryGlyphWidth(MVNoteGeometryAccidentalGlyph(accidental));
    // Starts a full head width further left than the accidental does, so the sign clears both
    // accidental and head.
    return {-(MVNoteGeometryHeadWidth(note) * 1.5f + accidentalOffset + kMVNoteGeometryAccidentalGap + accidentalWidth),
            0.1875f};
}

// The page position in millimetres. Distances inside the bar are summed in stave heights and
// scaled once: a header of 0.9, a bar position of 2.0 and a head shift of 0.1 on a 7 mm stave lie
// 21 mm right of the cell. An incomplete chain up to the page gives the origin.
LPointTemplate<float> MVPitch::ComputePosition() const
{
    MVNoteGeometryPlace place;
    if (!MVNoteGeometryFindPlace(note, place))
        return {};
    const LPointTemplate<float> head = ComputeNoteheadPositionRelative();
    const float u = place.score->staveHeight;
    return {place.pageOffset.x + place.cell->pageX +
                (MVNoteGeometryHeaderWidth(*place.bar) + note->GetBarPosition() + head.x) * u,
            place.pageOffset.y + place.cell->pageY + head.y * u};
}

// Placement 1 puts the symbol above the chord and 3 below it; anything else, like a rest, gives
// the origin.
LPointTemplate<float> MVPitch::GetSymbolPosition(int32_t placement) const
{
    MVNoteGeometryPlace place;
    if ((placement != 1 && placement != 3) || !note || note->IsRest() || note->pitches.GetCount() == 0 ||
        !MVNoteGeometryFindPlace(note, place))
        return {};
    const LVector<MVPitch*>& chord = note->pitches;
    const uint64_t n = chord.GetCount();
    // Stays n if this pitch is not in its note's chord; the loops below are bounded with that in
    // mind.
    uint64_t self = n;
    for (uint64_t i = 0; i < n; ++i)
        if (chord[i] == this)
            self = i;
    const float u = place.score->staveHeight;
    const float top = place.pageOffset.y + place.cell->pageY;
    const bool up = MVNoteGeometryStemUp(*note);
    const float stem = note->GetStemLength();
    if (placement == 1) {
        const LPointTemplate<float> chosen = chord[n - 1]->ComputePosition();
        // Starts at the stem's end if the stem points this way, else a quarter stave height off
        // the outermost head, and is then kept at least that far outside the stave.
        float y = up ? chosen.y - stem * u : chosen.y - 0.25f * u;
        if (y > top - 0.25f * u)
            y = top - 0.25f * u;
        // Symbols above are stacked with the lower pitches nearer to the chord. If two lower
        // pitches have such a fingering, this one moves up by 2 * 0.3125 stave heights.
        for (uint64_t i = 0; i < self && i < n; ++i)
            if (chord[i]->fingering >= 6 && chord[i]->fingering <= 10)
                y -= 0.3125f * u;
        return {chosen.x, y};
    }
    const LPointTemplate<float> chosen = chord[0]->ComputePosition();
    float y = up ? chosen.y + 0.25f * u : chosen.y + stem * u;
    if (y < top + 1.25f * u)
        y = top + 1.25f * u;
    // Below the chord the stack grows the other way, so here the pitches higher in the chord
    // count.
    for (uint64_t i = self + 1; i < n; ++i)
        if (chord[i]->fingering >= 11 && chord[i]->fingering <= 13)
            y += 0.3125f * u;
    return {chosen.x, y};
}

float MVPitch::ComputeOctaveDotsPositionY(int32_t side) const
{
    MVNoteGeometryPlace place;
    if (!MVNoteGeometryFindPlace(note, place))
        return 0;
    const float top = place.pageOffset.y + place.cell->pageY;
    const float u = place.score->staveHeight;
    const bool grace = MVNoteGeometryIsGrace(note);
    const float s = grace ? kMVNoteGeometryGraceScale : 1.0f;
    // A side of zero or more is measured from the stave's top. Only a grace note's upper dots are
    // lowered, by 0.3125 * 0.6 = 0.1875 stave heights, to sit closer to the smaller digit.
    if (side >= 0)
        return grace && side > 0 ? top + 0.3125f * s * u : top;
    float y = grace ? top + 0.75f * u : top + u;
    if (note->noteType >= MVNoteTypeEighth) {
        // The dots go below the underlines of the shortest note around.
        int64_t m = 0;
        if (grace) {
            // The chain hangs from its main note; a grace note without host
            // heads its own chain.
            const MVBaseNote* main = note;
            uint32_t guard = 0;
            // Climbs from host to host until a main note or a grace note without host is reached;
            // the guard ends a chain that loops.
            while (main->GetNoteClassType() == MVNoteClassGraceNote && guard++ < kMVNoteGeometryChainGuard) {
                const MVBaseNote* host = static_cast<const MVGraceNote*>(main)->host;
                if (!host)
                    break;
                main = host;
            }
            // Only a grace note at the head counts itself: the walk below starts with its
            // neighbour, and a real main note's underlines are not part of the grace group.
            if (main->GetNoteClassType() == MVNoteClassGraceNote)
                m = MVNoteGeometryFlagCount(main->noteType);
            guard = 0;
            for (const MVGraceNote* g = main->graceNotes; g && guard++ < kMVNoteGeometryChainGuard; g = g->graceNotes)
                if (MVNoteGeometryFlagCount(g->noteType) > m)
                    m = MVNoteGeometryFlagCount(g->noteType);
        } else if (const MVVoice* voice = note->GetVoice()) {
            // The whole voice is searched, not just this note, so that the lower dots of the voice
            // line up at one height.
            for (const MVNote* n = voice->notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                if (MVNoteGeometryFlagCount(n->noteType) > m)
                    m = MVNoteGeometryFlagCount(n->noteType);
        } else {
            m = MVNoteGeometryFlagCount(note->noteType);
        }
        // Each underline takes 0.15625: with a sixteenth as the shortest note, the dots move down
        // by 0.3125 stave heights.
        y += static_cast<float>(m) * 0.15625f * s * u;
    }
    return y;
}

// --- System coordinates -------------------------------------------------------------

float MVScore::ComputeNoteOffsetHInSystem(const MVBaseNote* note) const
{
    // The sum ComputePosition uses, but in stave heights from the system's left edge and without
    // the head's own shift.
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar)
        return 0;
    return bar->systemX + bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin + note->GetBarPosition();
}

float MVScore::ComputeNoteOffsetVInSystem(const MVBaseNote* note) const
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!cell || !cell->stave || !bar || !bar->system)
        return 0;
    return bar->system->ComputeStaveOffset(cell->stave->index);
}

float MVScore::ComputePitchYPositionInSystem(const MVPitch* pitch) const
{
    if (!pitch || !pitch->note)
        return 0;
    // The stave's offset within its system plus the pitch's height within the stave, both in stave
    // heights.
    return ComputeNoteOffsetVInSystem(pitch->note) + MVPitchStaveHeightFromPosition(pitch);
}

// --- Accidental columns -------------------------------------------------------------

void MVScore::AutoPlaceAccidentals(MVBaseNote* note, LArray<float>* previous)
{
    if (!note)
        return;
    const uint64_t n = note->pitches.GetCount();
    // The old offsets are copied out before they are reset below. If the array cannot be allocated
    // the copy is skipped and the placement goes on.
    if (previous) {
        previous->SetArrayCapacity(n);
        if (previous->Get())
            for (uint64_t i = 0; i < n; ++i)
                (*previous)[i] = note->pitches[i]->accidentalOffset;
    }
    for (MVPitch* p : note->pitches) {
        // Reset before measuring, because ComputeAccidentalPositionRelative adds the stored offset
        // and an old shift would be counted again.
        p->accidentalOffset = 0;
        p->links[MVPitch::kAccidentalLink].Dirty();
        if (p->note)
            bLayoutDirty = true;
    }
    // Without an accidental nothing is placed: no scratch arrays per note.
    bool any = false;
    for (const MVPitch* p : note->pitches)
        any = any || p->accidental != MVAccidentalNone;
    if (!any)
        return;

    // A chord of a few heads works on the stack; a larger one on the heap.
    constexpr uint64_t kSmall = 8;
    LPointTemplate<float> smallHeads[kSmall];
    LBoundingBox2T<float> smallHeadBoxes[kSmall];
    uint64_t smallMarked[kSmall];
    uint64_t smallOrder[kSmall];
    LBoundingBox2T<float> smallPlaced[kSmall];
    LArray<LPointTemplate<float>> largeHeads;
    LArray<LBoundingBox2T<float>> largeHeadBoxes;
    LArray<uint64_t> largeMarked;
    LArray<uint64_t> largeOrder;
    LArray<LBoundingBox2T<float>> largePlaced;
    LPointTemplate<float>* heads = smallHeads;
    LBoundingBox2T<float>* headBoxes = smallHeadBoxes;
    uint64_t* marked = smallMarked;
    uint64_t* order = smallOrder;
    LBoundingBox2T<float>* placed = smallPlaced;
    if (n > kSmall) {
        heads = largeHeads.SetArrayCapacity(n);
        headBoxes = largeHeadBoxes.SetArrayCapacity(n);
        marked = largeMarked.SetArrayCapacity(n);
        order = largeOrder.SetArrayCapacity(n);
        placed = largePlaced.SetArrayCapacity(n);
        // If memory runs out here, the accidentals keep the zero offsets just set.
        if (!heads || !headBoxes || !marked || !order || !placed)
            return;
    }
    // The marked list collects the pitches with accidentals by rising step. Taken from the outside
    // in, steps 35, 37, 39, 41 are placed as 41, 35, 39, 37, so the outer ones, which are least
    // likely to collide, stay closest to the heads.
    uint64_t count = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const MVPitch* p = note->pitches[i];
        // Boxes are needed for every head, with an accidental or not, since an accidental must
        // also avoid its neighbours.
        heads[i] = p->ComputeNoteheadPositionRelative(&headBoxes[i]);
        if (p->accidental == MVAccidentalNone)
            continue;
        // Insertion by step keeps equal steps in pitch order.
        uint64_t k = count++;
        while (k > 0 && note->pitches[marked[k - 1]]->step > p->step) {
            marked[k] = marked[k - 1];
            --k;
        }
        marked[k] = i;
    }
    // From the outside in: highest, lowest, second highest ...
    for (uint64_t lo = 0, hi = count, k = 0; lo < hi; ++k)
        order[k] = k % 2 == 0 ? marked[--hi] : marked[lo++];

    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t i = order[k];
        MVPitch* p = note->pitches[i];
        LBoundingBox2T<float> box;
        p->ComputeAccidentalPositionRelative(&box);
        // The box came back at the note's x and y 0; the head's own place, flip included, brings
        // it to its pitch.
        box = MVNoteGeometryMovedBox(box, 1.0f, heads[i].x, heads[i].y);
        float shift = 0;
        // One head in the way, such as one flipped to the left, moves the accidental by that
        // head's width; the search stops at the first.
        for (uint64_t h = 0; h < n; ++h)
            if (MVNoteGeometryBoxesOverlap(box, headBoxes[h])) {
                const float width = headBoxes[h].GetWidth();
                box.left -= width;
                box.right -= width;
                shift += width;
                break;
            }
        for (uint64_t q = 0; q < k; ++q)
            if (MVNoteGeometryBoxesOverlap(box, placed[q])) {
                // Brings the right edge to 0.065 left of the box already there. With a right edge
                // at -0.2 and the other's left edge at -0.45, d is 0.315 and the new right edge
                // -0.515.
                const float d = box.right - placed[q].left + kMVNoteGeometryAccidentalGap;
                box.left -= d;
                box.right -= d;
                shift += d;
            }
        // The box is stored after all its shifts, so the accidentals still to come are tested
        // against its final place.
        placed[k] = box;
        p->accidentalOffset = shift;
        p->links[MVPitch::kAccidentalLink].Dirty();
        bLayoutDirty = true;
    }
}
