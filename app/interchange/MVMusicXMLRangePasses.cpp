// The last passes of the import: pedal lines, hairpins and octave marks
// between their cells, the lyric syllables under their notes, and the room
// between staves or systems that such a mark or a lyric line needs.

#include <cmath>
#include <new>
#include <type_traits>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/layout/MVPathManager.h"
#include "app/layout/MVSlurCurve.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVCellMarkNodes.h"

namespace {

constexpr float kMVMusicXMLRangeGap = 0.325f;
constexpr float kMVMusicXMLHairpinDrop = 0.35f;

float MVMusicXMLRangeStaveMM(const MVScore& s)
{
    return s.staveHeight > 0 ? s.staveHeight : 1.0f;
}

float MVMusicXMLRangeBarEnd(const MVCell& cell)
{
    return cell.bar ? cell.bar->bodyWidth + cell.bar->extraWidth : 0.0f;
}

// The notes' highest point (placement 0) or lowest point (1) over a range
// of a cell, starting from y.
float MVMusicXMLRangeExtent(const MVScore& s, const MVCell& cell, int placement, float y, float x1, float x2)
{
    return MVMusicXMLToScore::AdjustAttachmentPositionY(s, cell, placement, y, x1, x2);
}

const MVSystem* MVMusicXMLRangeSystem(const MVScore& s, uint32_t index)
{
    return index < s.systemCount ? s.systems[index] : nullptr;
}

// The bar of the system under a page x, and the cell of a stave in it.
const MVBar* MVMusicXMLRangeBarUnder(const MVScore& s, const MVSystem& system, float pageX)
{
    const MVBar* found = nullptr;
    for (uint32_t b = system.firstBar; b < system.firstBar + system.barCount && b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        if (!found || bar->pageX <= pageX)
            found = bar;
    }
    return found;
}

// Sets the spacing above a stave of the system to the overlap (never
// making it smaller).
void MVMusicXMLRangeMakeRoom(MVScore& s, MVSystem& system, uint32_t stave, float overlap)
{
    if (!(overlap > 0) || stave >= system.perStaveCount || !system.IsValid())
        return;
    if (system.extraSpacingMM[stave] >= overlap)
        return;
    system.extraSpacingMM[stave] = overlap;
    s.UpdateSystemStaveSpacing(&system);
    // Every system below moves: the next layout places every bar again.
    s.bLayoutWhole = true;
    s.bLayoutDirty = true;
}

// The highest point of the first stave of the next system on the page
// over the page x range (page millimetres), or the lowest point of the
// last stave of the previous one; false when there is no such system.
bool MVMusicXMLRangeNeighbourExtent(const MVScore& s, const MVSystem& system, bool next, float pageX1, float pageX2,
                                    float& out)
{
    const MVSystem* other =
        next ? MVMusicXMLRangeSystem(s, system.index + 1) : system.index > 0 ? MVMusicXMLRangeSystem(s, system.index - 1) : nullptr;
    if (!other || other->page != system.page || other->barCount == 0 || s.staveCount == 0)
        return false;
    const uint32_t stave = next ? 0 : s.staveCount - 1;
    const float mm = MVMusicXMLRangeStaveMM(s);
    bool found = false;
    const float xs[2] = {pageX1, pageX2};
    for (int k = 0; k < 2; ++k) {
        const MVBar* bar = MVMusicXMLRangeBarUnder(s, *other, xs[k]);
        const MVCell* cell = bar ? bar->GetCell(stave) : nullptr;
        if (!cell)
            continue;
        const float x = (xs[k] - bar->pageX) / mm;
        const float start = next ? 0.0f : (cell->stave ? cell->stave->GetStaveHeight() : 1.0f);
        const float extent = k == 0 ? MVMusicXMLRangeExtent(s, *cell, next ? 0 : 1, start, x, 1e9f)
                                    : MVMusicXMLRangeExtent(s, *cell, next ? 0 : 1, start, -1e9f, x);
        const float page = extent * mm + cell->pageY;
        if (!found || (next ? page < out : page > out))
            out = page;
        found = true;
    }
    return found;
}

// Makes room for a mark at page y over x1..x2 of a cell.
void MVMusicXMLRangeCheckCell(MVScore& s, MVCell& cell, int placement, float markPageY, float x1, float x2)
{
    if (!cell.bar || !cell.bar->system || !cell.stave)
        return;
    MVSystem& system = *cell.bar->system;
    const uint32_t i = cell.stave->index;
    const float mm = MVMusicXMLRangeStaveMM(s);
    if (placement != 0) {
        if (i + 1 < s.staveCount) {
            const MVCell* below = cell.bar->GetCell(i + 1);
            if (!below)
                return;
            const float top = MVMusicXMLRangeExtent(s, *below, 0, 0.0f, x1, x2) * mm + below->pageY;
            MVMusicXMLRangeMakeRoom(s, system, i + 1, markPageY - top);
            return;
        }
        float top = 0;
        if (!MVMusicXMLRangeNeighbourExtent(s, system, true, x1 * mm + cell.bar->pageX, x2 * mm + cell.bar->pageX, top))
            return;
        if (MVSystem* next = s.systems[system.index + 1])
            MVMusicXMLRangeMakeRoom(s, *next, 0, markPageY - top);
        return;
    }
    if (i > 0) {
        const MVCell* above = cell.bar->GetCell(i - 1);
        if (!above)
            return;
        const float start = above->stave ? above->stave->GetStaveHeight() : 1.0f;
        const float bottom = MVMusicXMLRangeExtent(s, *above, 1, start, x1, x2) * mm + above->pageY;
        MVMusicXMLRangeMakeRoom(s, system, i, bottom - markPageY);
        return;
    }
    float bottom = 0;
    if (MVMusicXMLRangeNeighbourExtent(s, system, false, x1 * mm + cell.bar->pageX, x2 * mm + cell.bar->pageX, bottom))
        MVMusicXMLRangeMakeRoom(s, system, 0, bottom - markPageY);
}

const MVPathManager::Path& MVMusicXMLRangeGlyph(const char* name)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(name));
}

// How far a family's sign at its start reaches right of the start: the
// notes under it must be cleared even where the mark ends sooner.
float MVMusicXMLRangeFamilySign(const MVMusicXMLRangeMark<MVPedalLineType>&)
{
    return MVMusicXMLRangeGlyph("pedal-mark.txt").bounds.GetWidth() + kMVMusicXMLRangeGap;
}

float MVMusicXMLRangeFamilySign(const MVMusicXMLRangeMark<MVOctaveMarkType>&)
{
    return MVMusicXMLRangeGlyph("octave-mark-15mb.txt").bounds.GetWidth() + kMVMusicXMLRangeGap;
}

float MVMusicXMLRangeFamilySign(const MVMusicXMLRangeMark<MVHairpinType>&) { return 0; }

// Dashes start after their words, which clear the notes themselves.
float MVMusicXMLRangeFamilySign(const MVMusicXMLRangeMark<MVGuitarLineType>&) { return 0; }

// The vertical change of a family after the clearance rule, and the y
// that the stave room is measured at.
float MVMusicXMLRangeFamilyY(const MVMusicXMLRangeMark<MVPedalLineType>& record, float y, float& room)
{
    if (record.placement != 0)
        y += MVMusicXMLRangeGlyph("pedal-mark.txt").bounds.GetHeight();
    room = y;
    return y;
}

float MVMusicXMLRangeFamilyY(const MVMusicXMLRangeMark<MVHairpinType>& record, float y, float& room)
{
    const bool below = record.placement != 0;
    y += below ? kMVMusicXMLHairpinDrop : -kMVMusicXMLHairpinDrop;
    room = y + (below ? 0.5f : -0.5f) * kMVMusicXMLHairpinDrop;
    return y;
}

// An octave line's hook reaches this far towards the notes from its line,
// and its number stands on that side of the line too: above the stave down
// to the hook's end, below it up from the line.
constexpr float kMVMusicXMLOctaveHook = 0.5f;

float MVMusicXMLRangeFamilyY(const MVMusicXMLRangeMark<MVOctaveMarkType>& record, float y, float& room)
{
    if (record.type >= 0 && record.type < kMVOctaveMarkTypeCount)
        y += record.placement == 0 ? -kMVMusicXMLOctaveHook : kMVMusicXMLOctaveHook;
    room = y;
    return y;
}

float MVMusicXMLRangeFamilyY(const MVMusicXMLRangeMark<MVGuitarLineType>& record, float y, float& room)
{
    // Without words the dashes keep off the notes as a text would.
    if (!record.lead)
        y += record.placement != 0 ? 0.75f : -0.5f;
    room = y;
    return y;
}

// Where a family's line starts and stands, before the clearance: the
// marks start at their note.
template <class T>
void MVMusicXMLRangeFamilyLead(const MVScore&, const MVMusicXMLRangeMark<T>&, float&, float&)
{
}

// Dashes run on from the end of their words, at the height of the words'
// small letters (the line node draws kMVMusicXMLDashLift above its y).
constexpr float kMVMusicXMLDashLift = 0.25f;

void MVMusicXMLRangeFamilyLead(const MVScore& s, const MVMusicXMLRangeMark<MVGuitarLineType>& record, float& x, float& y)
{
    const MVCellText* lead = record.lead;
    if (!lead || lead->cell != record.startCell || !(s.staveHeight > 0))
        return;
    const float mm = s.staveHeight;
    const float width = MVMeasureStringFloat(lead->text, lead->font, false, false).width / mm;
    x = lead->GetBarPosition() + lead->binding.xOffset + width + kMVMusicXMLRangeGap;
    const float baseline = lead->binding.y + lead->font.GetAscent() / mm;
    y = baseline - 0.25f * lead->font.size / mm + kMVMusicXMLDashLift;
}

// The lowest point of the range marks under the stave that start or end in
// the cell, when below y: lyrics go under pedal signs and octave lines.
float MVMusicXMLRangeMarksBelow(const MVCell& cell, float y)
{
    const MVCellRangeMarks& marks = cell.Marks();
    // A mark above the stave never reaches its bottom line.
    const auto lower = [&y](const MVBindingPosition* point, float depth) {
        if (point && point->binding.y >= 1.0f && point->binding.y + depth > y)
            y = point->binding.y + depth;
    };
    for (const MVPedalLine* pedal : marks.pedalLines)
        lower(pedal->GetStart(), 0.0f);
    // An octave line under the stave hangs its number below its y.
    for (const MVOctaveMark* octave : marks.octaveMarks)
        lower(octave->GetStart(), MVMusicXMLRangeGlyph("octave-mark-8vb.txt").bounds.GetHeight());
    for (const MVHairpin* hairpin : marks.hairpins)
        lower(hairpin->GetStart(), 0.5f * kMVMusicXMLHairpinDrop);
    return y;
}

// The lowest point, below y, of the slurs of one stave in a system that
// hang under the stave: a lyric line goes under them, as under the notes.
float MVMusicXMLSlursBelow(const MVScore& s, const MVSystem& system, uint32_t stave, float y)
{
    if (!system.IsValid() || stave >= system.perStaveCount)
        return y;
    const float top = system.ComputeStaveOffset(stave);
    for (const MVSlur* slur : s.slurs) {
        const MVCell* first = slur && slur->start ? slur->start->GetCell() : nullptr;
        const MVCell* last = slur && slur->end ? slur->end->GetCell() : nullptr;
        if (!first || !last || !first->stave || first->stave != last->stave || first->stave->index != stave)
            continue;
        for (uint64_t p = 0; p + 1 < slur->curves.GetCount(); p += 2) {
            const MVSlurPoint* a = slur->curves[p];
            const MVSlurPoint* e = slur->curves[p + 1];
            if (!a || !e || a->system != &system)
                continue;
            LPointTemplate<float> q[4];
            MVComputeSlurPieceCurve(*a, *e, 1.0f, q);
            constexpr int kSamples = 32;
            for (int i = 0; i <= kSamples; ++i) {
                const float py = LCubicPoint(q[0], q[1], q[2], q[3], static_cast<float>(i) / kSamples).y - top;
                // The lens is about 0.04 thick in its middle; a small gap
                // under it.
                if (std::isfinite(py) && py + 0.12f > y)
                    y = py + 0.12f;
            }
        }
    }
    return y;
}

// A dynamic's ink in bar positions and stave heights, and its note.
struct MVMusicXMLDynamicInk {
    float left, top, right, bottom;
    const MVBaseNote* note;
};

// The dynamics of a cell on one side of its stave, moved along the bar by
// shift: their glyphs, and the letters of those without one (sfp) in the
// box they are drawn in.
void MVMusicXMLCollectDynamicInk(const MVScore& s, const MVCell& cell, int placement, float shift,
                                 LVector<MVMusicXMLDynamicInk>& out)
{
    const MVPathManager& paths = MVPathManager::GetInstance();
    const float k = s.dynamicsScale;
    const float mm = MVMusicXMLRangeStaveMM(s);
    const float middle = 0.5f * (cell.stave ? cell.stave->GetStaveHeight() : 1.0f);
    for (const MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next)) {
        if ((d->binding.y > middle) != (placement != 0))
            continue;
        const LBoundingBox2T<float>& glyph = paths.GetPath(MVDynamicsGlyph(d->type)).bounds;
        const float x = MVGetBindingBarPosition(d->binding) + d->binding.xOffset + shift;
        if (!out.Add(MVMusicXMLDynamicInk{x + glyph.left * k, d->binding.y + glyph.top * k, x + glyph.right * k,
                      d->binding.y + glyph.bottom * k, d->binding.note}))
            return;
    }
    for (const MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next)) {
        if (!t->text.GetLength() || (t->binding.y > middle) != (placement != 0))
            continue;
        const MVStringSize size = MVMeasureStringFloat(t->text, t->font, true, true);
        const float x = t->GetBarPosition() + t->binding.xOffset + shift;
        if (!out.Add(MVMusicXMLDynamicInk{x, t->binding.y, x + (size.width + 1) / mm, t->binding.y + size.height / mm, t->binding.note}))
            return;
    }
}

// The cell of the same stave in the bar before (step -1) or after (1),
// when it stands in the same system, and how far its bar positions lie
// from the cell's.
const MVCell* MVMusicXMLSystemNeighbour(const MVScore& s, const MVCell& cell, int step, float& shift)
{
    if (!cell.bar || !cell.stave || (step < 0 && cell.bar->index == 0))
        return nullptr;
    const uint32_t index = cell.bar->index + step;
    const MVBar* bar = index < s.barCount ? s.bars[index] : nullptr;
    const MVCell* other = bar && bar->system == cell.bar->system ? bar->GetCell(cell.stave->index) : nullptr;
    if (!other)
        return nullptr;
    auto body = [](const MVBar& b) { return b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin; };
    shift = (other->pageX - cell.pageX) / MVMusicXMLRangeStaveMM(s) + body(*bar) - body(*cell.bar);
    return other;
}

// The dynamics at a hairpin's start note and at the note after its end, or
// reaching over its ends from the notes before and after, on its side of
// the stave, and what the hairpin does about them: its drawn ends move past
// them (their offsets; the bar positions, which time the crescendo in
// playback, stay at the notes), or, where that would leave it shorter than
// a gap, it moves off the stave past their ink.
constexpr float kMVMusicXMLHairpinAir = 0.15f;

void MVMusicXMLHairpinClearDynamics(const MVScore& s, const MVCell& startCell, const MVCell& endCell,
                                    const MVBaseNote* startNote, const MVBaseNote* endNote, int placement, float x1,
                                    float x2, float& offset1, float& offset2, float& y)
{
    LVector<MVMusicXMLDynamicInk> before, after;
    float shift = 0;
    MVMusicXMLCollectDynamicInk(s, startCell, placement, 0, before);
    if (const MVCell* previous = MVMusicXMLSystemNeighbour(s, startCell, -1, shift))
        MVMusicXMLCollectDynamicInk(s, *previous, placement, shift, before);
    MVMusicXMLCollectDynamicInk(s, endCell, placement, 0, after);
    if (const MVCell* next = MVMusicXMLSystemNeighbour(s, endCell, 1, shift))
        MVMusicXMLCollectDynamicInk(s, *next, placement, shift, after);
    const MVBaseNote* next = endNote && endNote->GetCell() == &endCell
                                 ? MVGetNextNoteInCurrentBarVoice(*const_cast<MVBaseNote*>(endNote))
                                 : nullptr;
    float start = x1;
    float beyond = y;
    auto clear = [&](const MVMusicXMLDynamicInk& d) {
        beyond = placement ? std::fmax(beyond, d.bottom) : std::fmin(beyond, d.top);
    };
    for (const MVMusicXMLDynamicInk& d : before)
        if ((startNote && d.note == startNote) || (d.left <= x1 && d.right > x1)) {
            start = std::fmax(start, d.right + kMVMusicXMLHairpinAir);
            clear(d);
        }
    const bool sameCell = &startCell == &endCell;
    auto stopBefore = [&](float x) {
        float stop = x;
        for (const MVMusicXMLDynamicInk& d : after)
            if ((next && d.note == next) || (d.left < x && d.right >= x && (!sameCell || d.left > x1))) {
                stop = std::fmin(stop, d.left - kMVMusicXMLHairpinAir);
                clear(d);
            }
        return stop;
    };
    float end = stopBefore(x2);
    // On the bar's last note the hairpin may run on towards the bar line
    // where the dynamics before it leave no room.
    if (sameCell && end - start < kMVMusicXMLRangeGap && endNote && !next) {
        const float stop = stopBefore(std::fmax(x2, MVMusicXMLRangeBarEnd(endCell) - kMVMusicXMLHairpinAir));
        if (stop - start >= kMVMusicXMLRangeGap)
            end = stop;
    }
    if (!sameCell || end - start >= kMVMusicXMLRangeGap) {
        offset1 = start - x1;
        offset2 = end - x2;
    } else if (beyond != y) {
        // The hairpin's line is its middle: half its opening more.
        const float half = 0.0875f + kMVMusicXMLHairpinAir;
        y = placement ? std::fmax(y, beyond + half) : std::fmin(y, beyond - half);
    }
}

template <class T, class Mark>
void MVMusicXMLAttachRangeMarks(MVMusicXMLToScore& importer, MVScore& s, LList<MVMusicXMLRangeMark<T>>& records,
                                LVector<MVMusicXMLRangeMark<T>*>& open)
{
    // The list runs newest first; the marks go in reading order.
    LVector<MVMusicXMLRangeMark<T>*> ordered;
    for (MVMusicXMLRangeMark<T>* r = records.GetHead(); r; r = r->next)
        if (!ordered.Add(r))
            break;
    for (uint64_t k = ordered.GetCount(); k-- > 0;) {
        const MVMusicXMLRangeMark<T>& record = *ordered[k];
        MVCell* startCell = record.startCell;
        MVCell* endCell = record.endCell;
        // A stop read before any note of its bar ends the mark at the bar
        // line: with the last note before it, in its own system, not at
        // the head of the next.
        if (MVCell* last = record.endNote ? record.endNote->GetCell() : nullptr;
            last && endCell && startCell && last != endCell && last->stave == endCell->stave && last->bar &&
            endCell->bar && startCell->bar && last->bar->index < endCell->bar->index &&
            last->bar->index >= startCell->bar->index)
            endCell = last;
        if (!startCell || !endCell || !startCell->bar || !endCell->bar || startCell->stave != endCell->stave ||
            startCell->bar->index > endCell->bar->index)
            continue;
        const bool sameCell = startCell == endCell;
        const MVBaseNote* startNote = record.startNote;
        const MVBaseNote* endNote = record.endNote;
        float x1 = MVMusicXMLRangeBarEnd(*startCell) - kMVMusicXMLRangeGap;
        if (startNote) {
            const MVCell* cell = startNote->GetCell();
            if (cell == startCell)
                x1 = startNote->GetBarPosition() - (startNote->GetLeadSpace() + kMVMusicXMLRangeGap);
            else if (!cell)
                x1 = 0;
        } else if (endNote && endNote->GetCell() == startCell) {
            x1 = endNote->GetBarPosition() + endNote->GetLeadSpace() + endNote->GetDotsSpace() +
                 endNote->GetSlideOutSpace() + kMVMusicXMLRangeGap;
        } else if (sameCell) {
            x1 = 0;
        }
        float x2 = 0;
        if (startNote && endNote && endNote->GetCell() == endCell) {
            MVBaseNote* after = MVGetNextNoteInCurrentBarVoice(*const_cast<MVBaseNote*>(endNote));
            x2 = after ? after->GetBarPosition() - kMVMusicXMLRangeGap
                       : endNote->GetBarPosition() + endNote->GetDotsSpace() + endNote->GetSlideOutSpace() +
                             kMVMusicXMLRangeGap;
        } else if (!startNote && !endNote && sameCell) {
            x2 = MVMusicXMLRangeBarEnd(*endCell) - kMVMusicXMLRangeGap;
        }
        if (x1 < 0)
            x1 = 0;
        if (sameCell && x2 < x1)
            x2 = x1;
        const int placement = record.placement != 0 ? 1 : 0;
        float y = placement ? 1.0f : 0.0f;
        if (sameCell) {
            y = MVMusicXMLRangeExtent(s, *startCell, placement, y, x1,
                                      std::fmax(x2, x1 + MVMusicXMLRangeFamilySign(record)));
        } else {
            y = MVMusicXMLToScore::AdjustAttachmentPositionY(s, *startCell, placement, true, y, x1);
            // The bars between hold notes under it too.
            const uint32_t stave = startCell->stave ? startCell->stave->index : 0;
            for (uint32_t b = startCell->bar->index + 1; b < endCell->bar->index && b < s.barCount; ++b)
                if (const MVCell* cell = s.bars[b]->GetCell(stave))
                    y = MVMusicXMLRangeExtent(s, *cell, placement, y, 0.0f, MVMusicXMLRangeBarEnd(*cell));
            y = MVMusicXMLToScore::AdjustAttachmentPositionY(s, *endCell, placement, false, y, x2);
        }
        MVMusicXMLRangeFamilyLead(s, record, x1, y);
        if (sameCell && x2 < x1)
            x2 = x1;
        float room = y;
        y = MVMusicXMLRangeFamilyY(record, y, room);
        float offset1 = 0, offset2 = 0;
        if (std::is_same<Mark, MVHairpin>::value) {
            const float was = y;
            MVMusicXMLHairpinClearDynamics(s, *startCell, *endCell, startNote, endNote, placement, x1, x2, offset1,
                                           offset2, y);
            room += y - was;
        }
        Mark* mark = s.CreateRangeMark(record.type);
        if (!mark)
            continue;
        mark->GetStart()->binding.x = x1;
        mark->GetStart()->binding.y = y;
        mark->GetStart()->binding.xOffset = offset1;
        mark->GetEnd()->binding.x = x2;
        mark->GetEnd()->binding.y = y;
        mark->GetEnd()->binding.xOffset = offset2;
        s.AttachRangeMark(mark, startCell, endCell);
        importer.AdjustRangemarkStaveSpacing(s, *startCell, *endCell, placement, room, x1, x2);
    }
    s.CommitChange();
    open.SetCount(0);
    records.Clear();
}

} // namespace

void MVMusicXMLToScore::AdjustRangemarkStaveSpacing(MVScore& s, MVCell& startCell, MVCell& endCell, int placement,
                                                    float y, float x1, float x2)
{
    const float markPageY = y * MVMusicXMLRangeStaveMM(s) + startCell.pageY;
    if (&startCell == &endCell) {
        MVMusicXMLRangeCheckCell(s, startCell, placement, markPageY, x1, x2);
        return;
    }
    MVMusicXMLRangeCheckCell(s, startCell, placement, markPageY, x1, MVMusicXMLRangeBarEnd(startCell));
    if (s.bLayoutDirty)
        s.CommitChange();
    // The end cell may stand in another system, at its own page y.
    const float endPageY = y * MVMusicXMLRangeStaveMM(s) + endCell.pageY;
    MVMusicXMLRangeCheckCell(s, endCell, placement, endPageY, 0.0f, x2);
}

void MVMusicXMLToScore::AttachPedals(MVScore& s)
{
    MVMusicXMLAttachRangeMarks<MVPedalLineType, MVPedalLine>(*this, s, pedalLines, openPedalLines);
}

void MVMusicXMLToScore::AttachDashes(MVScore& s)
{
    MVMusicXMLAttachRangeMarks<MVGuitarLineType, MVGuitarLine>(*this, s, dashLines, openDashLines);
}

void MVMusicXMLToScore::AttachHairpins(MVScore& s)
{
    MVMusicXMLAttachRangeMarks<MVHairpinType, MVHairpin>(*this, s, hairpins, openHairpins);
}

void MVMusicXMLToScore::AttachOctaveMarks(MVScore& s)
{
    MVMusicXMLAttachRangeMarks<MVOctaveMarkType, MVOctaveMark>(*this, s, octaveMarks, openOctaveMarks);
}

void MVMusicXMLToScore::AttachLyrics(MVScore& s, MVNote& note, float base, float& lowest)
{
    const MVMusicXMLLoadedLyric* loaded = nullptr;
    for (const MVMusicXMLLoadedLyric* l = loadedLyrics.GetHead(); l && !loaded; l = l->next)
        if (l->note == &note)
            loaded = l;
    if (loaded)
        AttachLoadedLyric(s, *loaded, base, lowest);
}

void MVMusicXMLToScore::AttachLoadedLyric(MVScore& s, const MVMusicXMLLoadedLyric& loaded, float base, float& lowest)
{
    MVNote& note = *loaded.note;
    const float mm = MVMusicXMLRangeStaveMM(s);
    const float line = lyricFont.size / mm;
    // The record runs newest first; the note takes its syllables in
    // reading order.
    LVector<const MVMusicXMLLyric*> syllables;
    for (const MVMusicXMLLyric* l = loaded.lyrics.GetHead(); l; l = l->next)
        if (!syllables.Add(l))
            break;
    for (uint64_t k = syllables.GetCount(); k-- > 0;) {
        const MVMusicXMLLyric* syllable = syllables[k];
        // The model keeps six verses.
        if (syllable->verse < 1 || syllable->verse > 6)
            continue;
        MVLyric* lyric = s.CreateLyric(static_cast<unsigned char>(syllable->verse - 1));
        if (!lyric)
            continue;
        const char* text = syllable->text.GetString();
        const float width = MVMeasureStringFloat(text, lyricFont, false, false).width / mm;
        lyric->binding.note = &note;
        lyric->binding.x = note.position;
        lyric->binding.xOffset = -0.5f * width;
        lyric->binding.y = base + static_cast<float>(syllable->verse) * line;
        lyric->bHyphen = syllable->syllabic == MVMusicXMLSyllabicBegin || syllable->syllabic == MVMusicXMLSyllabicMiddle;
        // A syllable of only an extender (its continuation or its end)
        // carries the held syllable's line over its note.
        lyric->bExtender =
            syllable->extend == MVMusicXMLAttributeStart || syllable->extend == MVMusicXMLAttributeContinue ||
            (syllable->extend != MVMusicXMLAttributeNone && !(text && text[0]));
        if (text && text[0])
            s.SetLyricString(*lyric, text);
        s.SetLyricFont(*lyric, lyricFont.GetFamily(), lyricFont.size, lyricFont.style);
        s.AttachLyric(lyric, nullptr);
        if (lyric->binding.y > lowest)
            lowest = lyric->binding.y;
    }
}

void MVMusicXMLToScore::AttachLyrics(MVScore& s)
{
    // One line of lyrics per system and stave that some loaded note
    // stands on, with the lowest point of that stave's notes as its base.
    struct Line {
        MVSystem* system;
        uint32_t stave;
        float base;
        float lowest;
        bool placed;
    };
    LVector<Line> lines;
    for (const MVMusicXMLLoadedLyric* l = loadedLyrics.GetHead(); l; l = l->next) {
        const MVCell* cell = l->note ? l->note->GetCell() : nullptr;
        if (!cell || !cell->bar || !cell->bar->system || !cell->stave)
            continue;
        bool known = false;
        for (const Line& line : lines)
            known = known || (line.system == cell->bar->system && line.stave == cell->stave->index);
        if (known)
            continue;
        MVSystem& system = *cell->bar->system;
        float base = cell->stave->GetStaveHeight();
        for (uint32_t b = system.firstBar; b < system.firstBar + system.barCount && b < s.barCount; ++b)
            if (const MVCell* c = s.bars[b]->GetCell(cell->stave->index)) {
                base = AdjustAttachmentPositionY(s, *c, 1, base, -1e9f, 1e9f);
                base = MVMusicXMLRangeMarksBelow(*c, base);
            }
        base = MVMusicXMLSlursBelow(s, system, cell->stave->index, base);
        if (!lines.Add(Line{&system, cell->stave->index, base, base, false}))
            break;
    }
    // Reading order: the list runs newest first.
    LVector<const MVMusicXMLLoadedLyric*> ordered;
    for (const MVMusicXMLLoadedLyric* l = loadedLyrics.GetHead(); l; l = l->next)
        if (!ordered.Add(l))
            break;
    for (uint64_t k = ordered.GetCount(); k-- > 0;) {
        const MVMusicXMLLoadedLyric& loaded = *ordered[k];
        const MVCell* cell = loaded.note ? loaded.note->GetCell() : nullptr;
        if (!cell || !cell->bar || !cell->stave)
            continue;
        for (Line& line : lines)
            if (line.system == cell->bar->system && line.stave == cell->stave->index) {
                AttachLoadedLyric(s, loaded, line.base, line.lowest);
                line.placed = true;
                break;
            }
    }
    for (const Line& line : lines)
        if (line.placed)
            AdjustSystemStaveSpacing(s, *line.system, line.stave, line.lowest);
    s.CommitChange();
    loadedLyrics.Clear();
}

void MVMusicXMLToScore::AdjustSystemStaveSpacing(MVScore& s, MVSystem& system, uint32_t stave, float lowest)
{
    if (system.barCount == 0 || system.firstBar >= s.barCount)
        return;
    const MVBar* first = s.bars[system.firstBar];
    const MVCell* cell = first->GetCell(stave);
    if (!cell)
        return;
    const float mm = MVMusicXMLRangeStaveMM(s);
    const float lowestPage = lowest * mm + cell->pageY;
    // The page y of the highest note over a stave of a system; false when
    // the system holds no cell of it.
    const auto highest = [&s, mm](const MVSystem& in, uint32_t index, float& top) {
        bool any = false;
        for (uint32_t b = in.firstBar; b < in.firstBar + in.barCount && b < s.barCount; ++b) {
            const MVCell* below = s.bars[b]->GetCell(index);
            if (!below)
                continue;
            const float page = AdjustAttachmentPositionY(s, *below, 0, 0.0f, -1e9f, 1e9f) * mm + below->pageY;
            if (!any || page < top)
                top = page;
            any = true;
        }
        return any;
    };
    float top = 0;
    if (stave + 1 < s.staveCount) {
        if (highest(system, stave + 1, top))
            MVMusicXMLRangeMakeRoom(s, system, stave + 1, lowestPage - top);
        return;
    }
    const MVSystem* nextSystem = MVMusicXMLRangeSystem(s, system.index + 1);
    if (!nextSystem || nextSystem->page != system.page)
        return;
    MVSystem& next = *s.systems[system.index + 1];
    if (highest(next, 0, top))
        MVMusicXMLRangeMakeRoom(s, next, 0, lowestPage - top);
}
