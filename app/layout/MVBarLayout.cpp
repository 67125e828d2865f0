/*
 * Works out the horizontal room a bar takes and keeps its contents inside it. ComputeBarLayout
 * compares a bar with the one before it, decides which header symbols it shows and stores their
 * widths in the bar. The body is handled apart from the header: its width is either measured from
 * where notes and marks now stand, or summed from the least room the notes need, and
 * ConstrainBarWidth moves notes and marks to fit a requested width. ComputeNoteSpace reads the
 * stored header and body widths, so distances across bar lines hold only once those bars have been
 * laid out.
 */
#include <cmath>
#include <cstdint>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"

// Bar headers (clef, key, time, start-repeat margin), body widths and the
// horizontal distance between notes. All widths are in stave heights.

namespace {

// Room after each shown header symbol.
constexpr float kMVBarLayoutHeaderGap = 0.2f;
// Room after the last mark of a body, and the start-repeat margin.
constexpr float kMVBarLayoutBodyEnd = 0.4f;
constexpr float kMVBarLayoutRepeatMargin = 0.4f;
// The narrowest body ConstrainBarWidth gives.
constexpr float kMVBarLayoutMinBody = 0.8f;
// Gap between notes squeezed together, and after a note.
constexpr float kMVBarLayoutNoteGap = 0.425f;
// Room of a slide into or out of a note, and of an arpeggio before it.
constexpr float kMVBarLayoutSlideRoom = 0.49f;
constexpr float kMVBarLayoutArpeggioRoom = 0.36f;

// Repetition settings.
constexpr int32_t kMVBarLayoutRepeatFirstSystem = 0;
// An unchanged symbol comes back at the first bar of a page's first system; a changed one is shown
// wherever it occurs.
constexpr int32_t kMVBarLayoutRepeatFirstOnPage = 1;
constexpr int32_t kMVBarLayoutRepeatEverySystem = 2;
// Hides the symbol everywhere, even in the first bar of the score and where it changes.
constexpr int32_t kMVBarLayoutRepeatNever = 3;

// Width of the outline itself, from the left to the right edge of its bounds; where the outline
// lies relative to its origin plays no part.
float MVBarLayoutGlyphWidth(const char* fileName)
{
    const MVPathManager::Path& path = MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(fileName));
    return path.bounds.right - path.bounds.left;
}

// The table is indexed by the clef's value, so its order is tied to the clef numbering. A value
// outside 0 to 8 takes no room.
float MVBarLayoutClefWidth(int32_t clef)
{
    static const float kWidths[9] = {0.7f, 0.8f, 0.75f, 0.75f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f};
    return clef >= 0 && clef < 9 ? kWidths[clef] : 0.0f;
}

// A missing stave, a stave without a part and a hidden part all count as not visible, so callers
// may dereference the stave once this has returned true.
bool MVBarLayoutStaveVisible(const MVStave* stave)
{
    return stave && stave->part && stave->part->visible;
}

// The clef the stave draws: its kind decides except on a standard stave.
int32_t MVBarLayoutEffectiveClef(const MVStave& stave, const MVCell& cell)
{
    switch (stave.staffType) {
    case MVStaffTypeTablature:
        return MVClefTablature;
    case MVStaffTypePercussion:
        return MVClefPercussion;
    case MVStaffTypeNumbered:
        return MVClefNumbered;
    default:
        // The stored clef counts only here: on the three kinds above, a different cell.clef is not
        // seen as a clef change by ComputeBarLayout.
        return cell.clef;
    }
}

// Whether an unchanged symbol is repeated under a repetition setting.
bool MVBarLayoutRepeats(int32_t setting, bool firstInSystem, bool firstSystemOnPage)
{
    if (setting == kMVBarLayoutRepeatEverySystem)
        return firstInSystem;
    if (setting == kMVBarLayoutRepeatFirstOnPage)
        return firstInSystem && firstSystemOnPage;
    // The remaining settings repeat nothing. The first bar of the score does not come through
    // here, as it has no previous bar to be unchanged from.
    return false;
}

// Walks the whole list, so the cost grows with the voice; an empty voice gives null.
const MVNote* MVBarLayoutLastNote(const MVVoice& voice)
{
    const MVNote* last = voice.notes.GetHead();
    while (last && last->next)
        last = static_cast<const MVNote*>(last->next);
    return last;
}

// The running maximum belongs on the left: (0, NaN) gives 0, but (NaN, 3) gives NaN.
float MVBarLayoutMax(float a, float b)
{
    // NaN on the right never wins.
    return b > a ? b : a;
}

// Marks past limit move to it; a mark bound to a note keeps the note's
// position, so only its own x changes.
template <class T>
void MVBarLayoutConstrainMarks(LList<T>& list, float limit, bool skipBound)
{
    for (T* mark = list.GetHead(); mark; mark = static_cast<T*>(mark->next)) {
        // Used for chords: one bound to a note follows that note, which ConstrainBarWidth has
        // already moved.
        if (skipBound && mark->binding.note)
            continue;
        if (mark->GetBarPosition() > limit)
            mark->binding.x = limit;
    }
}

// The full width of a bar, header and extra width included.
float MVBarLayoutFullWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

} // namespace

// Sharps are numbered from 1 and flats go on after MVKeyLastSharp. Key 3 is three sharps wide, and
// MVKeyLastSharp + 2 is two flats wide.
float MVKeySignatureWidth(MVKeyType key)
{
    if (key >= 1 && key <= MVKeyLastSharp)
        return MVBarLayoutGlyphWidth("sharp.txt") * static_cast<float>(key);
    if (key > MVKeyLastSharp && key <= MVKeyLastFlat)
        return MVBarLayoutGlyphWidth("flat.txt") * static_cast<float>(key - MVKeyLastSharp);
    // C major (or no key) draws no accidentals.
    return 0;
}

float MVTimeSignatureWidth(const MVTimeSignature& signature)
{
    switch (signature.form) {
    case MVTimeCommon:
        return MVBarLayoutGlyphWidth("commontime.txt");
    case MVTimeCut:
        return MVBarLayoutGlyphWidth("allabreve.txt");
    case MVTimeFree:
        return MVBarLayoutGlyphWidth("free_time.txt");
    // The wider of the two numbers decides, not their sum. The first width is read out before the
    // second lookup, so nothing relies on the first reference lasting across that call.
    case MVTimeNumbers: {
        MVPathManager& paths = MVPathManager::GetInstance();
        const LBoundingBox2T<float>& beats = paths.CheckNumberPath(signature.beats).bounds;
        const float beatsWidth = beats.right - beats.left;
        const LBoundingBox2T<float>& unit = paths.CheckNumberPath(signature.beatUnit).bounds;
        const float unitWidth = unit.right - unit.left;
        return unitWidth > beatsWidth ? unitWidth : beatsWidth;
    }
    // An unknown form measures 0, yet a shown signature still gets the header gap in
    // ComputeBarLayout.
    default:
        return 0;
    }
}

// Rewrites the header flags and widths of the bar; the score itself is not changed. A null
// previous means the first bar of the score. Room handed out to the bar has to be set after this
// call, because extraWidth is zeroed at the end.
void MVScore::ComputeBarLayout(MVBar* bar, const MVBar* previous, bool firstInSystem, bool firstSystemOnPage) const
{
    if (!bar)
        return;
    bar->showClef = false;
    bar->showKey = false;
    bar->showTime = false;
    bar->showStartRepeat = false;
    bar->showMeasureNumber = false;

    const bool singleNumbered = staveCount == 1 && staves[0] && staves[0]->staffType == MVStaffTypeNumbered;

    // With nothing to compare against, the settings alone decide. This is also the one case where
    // the bar's own startBarLine is read.
    if (!previous) {
        bar->showStartRepeat = bar->startBarLine == MVBarLineBeginRepeat;
        bar->showTime = timeRepetition != kMVBarLayoutRepeatNever;
        bar->showKey = keyRepetition != kMVBarLayoutRepeatNever;
        bar->showClef = clefRepetition != kMVBarLayoutRepeatNever;
        bar->showMeasureNumber = measureNumberMode == 2;
    } else {
        // Later bars take their start repeat from the end line of the bar before, and only at the
        // start of a system, where that line stands at the end of the system above.
        bar->showStartRepeat = firstInSystem && (previous->endBarLine == MVBarLineBeginRepeat ||
                                                 previous->endBarLine == MVBarLineDoubleRepeat);

        // A change from 4/4 to 3/4 in mid-system is shown under every setting but the never one;
        // an unchanged signature depends on the bar's place in the system and on the page.
        if (bar->timeSignature == previous->timeSignature)
            bar->showTime = MVBarLayoutRepeats(timeRepetition, firstInSystem, firstSystemOnPage);
        else
            bar->showTime = timeRepetition != kMVBarLayoutRepeatNever;

        bool keyChanged = false;
        bool clefChanged = false;
        for (uint32_t s = 0; s < staveCount; ++s) {
            const MVStave* stave = staves[s];
            const MVCell* cell = bar->GetCell(s);
            const MVCell* before = previous->GetCell(s);
            // A cell missing from either bar is no evidence of a change, so the stave is passed
            // over.
            if (!MVBarLayoutStaveVisible(stave) || !cell || !before)
                continue;
            // One changed stave is enough, because the header is shared by all staves of the bar.
            keyChanged = keyChanged || cell->key != before->key;
            clefChanged = clefChanged || MVBarLayoutEffectiveClef(*stave, *cell) != MVBarLayoutEffectiveClef(*stave, *before);
        }
        if (keyChanged)
            bar->showKey = keyRepetition != kMVBarLayoutRepeatNever;
        else
            bar->showKey = MVBarLayoutRepeats(keyRepetition, firstInSystem, firstSystemOnPage);
        if (clefChanged)
            bar->showClef = clefRepetition != kMVBarLayoutRepeatNever;
        else if (clefRepetition == kMVBarLayoutRepeatEverySystem && singleNumbered)
            bar->showClef = false;
        else
            bar->showClef = MVBarLayoutRepeats(clefRepetition, firstInSystem, firstSystemOnPage);

        // Mode 2 numbers every bar. Mode 1 numbers the first bar of a system, but not the first
        // bar of the score, which is handled above.
        bar->showMeasureNumber = measureNumberMode == 2 || (measureNumberMode == 1 && firstInSystem);
    }

    // Clef.
    if (!previous && singleNumbered) {
        // A score of one numbered stave opens without a clef, so the flag set from the repetition
        // setting is taken back.
        bar->clefWidth = 0;
        bar->showClef = false;
    } else if (bar->showClef) {
        // The staves share one clef column, so the widest decides: clefs 0 and 1 measure 0.7 and
        // 0.8, which gives 0.8 + 0.2 = 1.0.
        float widest = 0;
        for (uint32_t s = 0; s < staveCount; ++s) {
            const MVCell* cell = bar->GetCell(s);
            // Measured as drawn: a tablature or percussion stave shows its
            // own clef whatever the cell stores.
            if (cell && MVBarLayoutStaveVisible(staves[s]))
                widest = MVBarLayoutMax(widest, MVBarLayoutClefWidth(MVBarLayoutEffectiveClef(*staves[s], *cell)));
        }
        bar->clefWidth = widest + kMVBarLayoutHeaderGap;
    } else {
        bar->clefWidth = 0;
    }

    // Key: a change to C major shows the cancelled key's width.
    bar->keyWidth = 0;
    if (bar->showKey && staveCount > 0) {
        float widest = 0;
        for (uint32_t s = 0; s < staveCount; ++s) {
            const MVStave* stave = staves[s];
            const MVCell* cell = bar->GetCell(s);
            if (!cell || !MVBarLayoutStaveVisible(stave) || stave->staffType != MVStaffTypeStandard)
                continue;
            MVKeyType key = cell->key;
            // Going from two sharps to C reserves the width of two sharps. If the bar before was
            // in C as well, the width stays 0.
            if (key == MVKeyC && previous) {
                const MVCell* before = previous->GetCell(s);
                key = before ? before->key : MVKeyC;
            }
            widest = MVBarLayoutMax(widest, MVKeySignatureWidth(key));
        }
        // The gap is added only when some accidental takes room, so a bar in C has no empty key
        // column.
        if (widest > 0)
            bar->keyWidth = widest + kMVBarLayoutHeaderGap;
    }

    bar->timeWidth = bar->showTime ? MVTimeSignatureWidth(bar->timeSignature) + kMVBarLayoutHeaderGap : 0.0f;
    bar->repeatMargin = bar->showStartRepeat ? kMVBarLayoutRepeatMargin : 0.0f;
    bar->extraWidth = 0;
}

namespace {

// The body holds the ends of the range marks that lie in the cell, where
// they are drawn (bar position plus offset); the points the layout puts at
// system breaks follow the bar and are not counted.
template <class T>
float MVBarLayoutMaxRangeMarkEnd(const LVector<T*>& marks, const MVCell& cell)
{
    // Starting at 0 means that ends left of the body's start do not count.
    float m = 0;
    for (const T* mark : marks) {
        if (!mark || mark->points.IsEmpty())
            continue;
        // The two ends may lie in different cells. Each counts only for the cell that holds it, so
        // a mark running over a bar line does not stretch one bar by a position measured in the
        // other.
        for (const auto* p : {mark->GetStart(), mark->GetEnd()})
            if (p && p->cell == &cell)
                m = MVBarLayoutMax(m, MVGetBindingBarPosition(p->binding) + p->binding.xOffset);
    }
    return m;
}

float MVBarLayoutMaxRangeMarkPosition(const MVCell& cell)
{
    if (!cell.HasRangeMarks())
        return 0;
    const MVCellRangeMarks& marks = cell.Marks();
    float m = MVBarLayoutMaxRangeMarkEnd(marks.hairpins, cell);
    m = MVBarLayoutMax(m, MVBarLayoutMaxRangeMarkEnd(marks.octaveMarks, cell));
    m = MVBarLayoutMax(m, MVBarLayoutMaxRangeMarkEnd(marks.pedalLines, cell));
    m = MVBarLayoutMax(m, MVBarLayoutMaxRangeMarkEnd(marks.guitarLines, cell));
    return MVBarLayoutMax(m, MVBarLayoutMaxRangeMarkEnd(marks.vibratos, cell));
}

} // namespace

// Measures the bar as it stands, without moving anything: if the rightmost note or mark is at 3.0,
// the body is 3.4 wide.
float MVScore::ComputeBarBodyWidth(const MVBar* bar) const
{
    if (!bar)
        return 0;
    float m = GetMaxBarPosition(bar->dynamicTempos);
    for (uint32_t s = 0; s < staveCount; ++s) {
        const MVCell* cell = bar->GetCell(s);
        if (!cell)
            continue;
        // The last note stands for its whole voice, which relies on the notes running from left to
        // right.
        for (const MVVoice& voice : cell->voices)
            if (const MVNote* last = MVBarLayoutLastNote(voice))
                m = MVBarLayoutMax(m, last->GetBarPosition());
        m = MVBarLayoutMax(m, GetMaxBarPosition(cell->dynamics));
        m = MVBarLayoutMax(m, GetMaxBarPosition(cell->cellTexts));
        m = MVBarLayoutMax(m, GetMaxBarPosition(cell->chords));
        m = MVBarLayoutMax(m, MVBarLayoutMaxRangeMarkPosition(*cell));
    }
    return m + kMVBarLayoutBodyEnd;
}

// Gives the body the requested width or the width its contents reach, whichever is larger, and
// returns what was set.
float MVScore::SetBarBodyWidth(MVBar* bar, float width)
{
    if (!bar)
        return 0;
    const float c = MVBarLayoutMax(ComputeBarBodyWidth(bar), width);
    // The extra width absorbs the change so that the system keeps its width.
    if (bar->extraWidth > 0) {
        // Needs the old bodyWidth, so it comes before the assignment below. A body of 4 with 1
        // extra, set to 4.6, keeps 0.4 extra and still takes 5 in all. Set to 5.5 the extra would
        // be -0.5; it becomes 0 and the bar grows.
        const float extra = bar->extraWidth + bar->bodyWidth - c;
        bar->extraWidth = extra > 0 ? extra : 0.0f;
    }
    bar->bodyWidth = c;
    // A bar that is not yet placed in a system has no layout to redo.
    if (bar->system)
        bLayoutDirty = true;
    return c;
}

// Room needed left of the note head. An offset to the right eats into the slide's room: 0.1 leaves
// 0.39, and from 0.49 on nothing is added, so an offset cannot make the sum smaller than the other
// parts.
float MVBaseNote::GetLeadSpace() const
{
    const MVNoteMarks& marks = Marks();
    float lead = 0;
    if (marks.slideIn)
        lead += MVBarLayoutMax(0, kMVBarLayoutSlideRoom - marks.slideIn->xOffset);
    if (marks.arpeggio && marks.arpeggio->type != MVArpeggioNone)
        lead += MVBarLayoutMax(0, kMVBarLayoutArpeggioRoom - marks.arpeggio->xOffset);
    return GetGraceNoteSpace() + lead + GetAccidentalSpace();
}

// Mirrors the slide into the note: here an offset to the right adds room, and one of -0.49 or less
// leaves none.
float MVBaseNote::GetSlideOutSpace() const
{
    const MVNoteMarks& marks = Marks();
    return marks.slideOut ? MVBarLayoutMax(0, marks.slideOut->xOffset + kMVBarLayoutSlideRoom) : 0.0f;
}

float MVBaseNote::GetNoteSpaceWithGap() const
{
    return GetLeadSpace() + GetDotsSpace() + GetSlideOutSpace() + kMVBarLayoutNoteGap;
}

// Adds up the least room of the notes in each voice and takes the widest voice; voices are not
// aligned with each other. Four notes needing just the gap give 4 * 0.425 + 0.4 = 2.1.
float MVScore::ComputeMinBarBodyWidth(const MVBar* bar) const
{
    if (!bar)
        return kMVBarLayoutBodyEnd;
    float widest = 0;
    for (uint32_t s = 0; s < staveCount; ++s) {
        const MVCell* cell = bar->GetCell(s);
        if (!cell)
            continue;
        for (const MVVoice& voice : cell->voices) {
            float sum = 0;
            for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next))
                sum += note->GetNoteSpaceWithGap();
            widest = MVBarLayoutMax(widest, sum);
        }
    }
    return widest + kMVBarLayoutBodyEnd;
}

// Moves notes and marks to fit the width and returns the body width they then need, which may
// exceed the request. bodyWidth is not written here.
float MVScore::ConstrainBarWidth(MVBar* bar, float width)
{
    // A width that is no number squeezes as far as possible.
    const float w = std::isfinite(width) ? width : kMVBarLayoutMinBody;
    float result = MVBarLayoutMax(kMVBarLayoutMinBody, w);
    if (!bar)
        return result;
    const float limit = result - kMVBarLayoutBodyEnd;

    MVBarLayoutConstrainMarks(bar->dynamicTempos, limit, false);

    // Gathered into an array so that the voice can be walked from its last note backwards.
    LVector<MVNote*> notes;
    for (uint32_t s = 0; s < staveCount && s < bar->cellCount; ++s) {
        MVCell* cell = bar->cells[s];
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices) {
            notes.SetCount(0);
            for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                if (!notes.Add(note))
                    break;
            const uint64_t n = notes.GetCount();
            if (n == 0)
                continue;
            // The requested width, not the clamped one: a tiny width leaves
            // the notes to be pushed right of the start below.
            float c = w - kMVBarLayoutBodyEnd;
            bool moved = false;
            // Packs notes from the right until one already fits. With width 2.0 the limit is 1.6:
            // notes at 1.0, 1.5 and 1.9 go to 0.75, 1.175 and 1.6.
            for (uint64_t i = n; i-- > 0;) {
                if (!(notes[i]->position > c))
                    break;
                notes[i]->position = c;
                c -= kMVBarLayoutNoteGap;
                moved = true;
            }
            const float first = notes[0]->position;
            // Shifts the whole voice, keeping its spacing. With width 0.8, notes at 1, 2 and 3 are
            // first packed to -0.45, -0.025 and 0.4, then moved by 0.85 to 0.4, 0.825 and 1.25, so
            // the result becomes 1.65. A voice that was not packed is shifted too if it starts
            // left of 0.4.
            if (first < kMVBarLayoutBodyEnd) {
                const float shift = kMVBarLayoutBodyEnd - first;
                for (uint64_t i = 0; i < n; ++i)
                    notes[i]->position += shift;
                moved = true;
            }
            if (moved)
                voice.MarkChanged();
            result = MVBarLayoutMax(result, notes[n - 1]->position + kMVBarLayoutBodyEnd);
        }

        // The limit was fixed before the notes moved, so marks keep to it even when the notes have
        // pushed the result further out.
        MVBarLayoutConstrainMarks(cell->cellTexts, limit, false);
        MVBarLayoutConstrainMarks(cell->dynamics, limit, false);
        ConstrainBarPosition(cell->chords, limit);
        if (cell->HasRangeMarks()) {
            const MVCellRangeMarks& marks = cell->Marks();
            for (MVHairpin* mark : marks.hairpins)
                ConstrainRangeMarkPosition(mark, cell, limit);
            for (MVOctaveMark* mark : marks.octaveMarks)
                ConstrainRangeMarkPosition(mark, cell, limit);
            for (MVPedalLine* mark : marks.pedalLines)
                ConstrainRangeMarkPosition(mark, cell, limit);
            for (MVGuitarLine* mark : marks.guitarLines)
                ConstrainRangeMarkPosition(mark, cell, limit);
            for (MVVibrato* mark : marks.vibratos)
                ConstrainRangeMarkPosition(mark, cell, limit);
        }
    }
    return result;
}

void MVScore::ConstrainBarPosition(LList<MVChord>& chords, float limit)
{
    MVBarLayoutConstrainMarks(chords, limit, true);
}

// Signed distance from a to b along the music, negative when b comes first. Notes of differently
// numbered voices, or notes without a voice or an indexed bar, give 0. System breaks play no part.
float MVScore::ComputeNoteSpace(const MVBaseNote* a, const MVBaseNote* b) const
{
    if (!a || !b)
        return 0;
    const MVVoice* va = a->GetVoice();
    const MVVoice* vb = b->GetVoice();
    if (!va || !vb)
        return 0;
    if (va == vb)
        return b->GetBarPosition() - a->GetBarPosition();
    if (va->index != vb->index)
        return 0;
    const MVCell* ca = a->GetCell();
    const MVCell* cb = b->GetCell();
    const MVBar* ba = ca ? ca->bar : nullptr;
    const MVBar* bb = cb ? cb->bar : nullptr;
    if (!ba || !bb || ba->index == kMVIndexNone || bb->index == kMVIndexNone)
        return 0;
    // Voices of the same number on other staves of the same bar share the
    // bar's positions.
    if (ba->index == bb->index)
        return b->GetBarPosition() - a->GetBarPosition();

    const bool bEarlier = bb->index < ba->index;
    const MVBaseNote* e = bEarlier ? b : a;
    const MVBaseNote* l = bEarlier ? a : b;
    const MVBar* eb = bEarlier ? bb : ba;
    const MVBar* lb = bEarlier ? ba : bb;
    // Rest of the earlier body, full bars between, then the later bar's header and position. Body
    // 4 with the note at 3, a bar of 5 between, header 1 and position 0.5 make 1 + 5 + 1 + 0.5 =
    // 7.5, or -7.5 with the notes swapped.
    float distance = eb->bodyWidth - e->GetBarPosition();
    for (uint32_t i = eb->index + 1; i < lb->index && i < barCount; ++i)
        if (const MVBar* between = bars[i])
            distance += MVBarLayoutFullWidth(*between);
    distance += lb->clefWidth + lb->keyWidth + lb->timeWidth + lb->repeatMargin + l->GetBarPosition();
    return bEarlier ? -distance : distance;
}
