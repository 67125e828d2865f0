/*
 * Drags a pitch with the mouse: vertically to another step, string or rest height, horizontally
 * along its bar and over bar lines while the neighbours in its voice give way. The score is edited
 * live. Start measures the grab and records the voice's notes across the system; once something
 * has moved, each further mouse move reverts to those records and works the drag out afresh from
 * the cursor, so nothing accumulates. Finish turns the records into commands and carries the
 * change to linked staves, while Cancel reverts. A pushed note must be marked in the records,
 * because Revert and Finish skip unmarked ones.
 */
#include "app/tools/MVMovePitchOperation.h"

#include <cmath>
#include <new>

#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTranspose.h"
#include "app/tools/MVToolHost.h"
#include "mac/windows/LKeyHandler.h"

namespace {

// Least distance between two neighbours of a voice when one pushes the other. Like all note
// positions here it is in stave heights, counted from the start of the bar's body.
constexpr float kMoveGap = 0.425f;
// Distance a note keeps from either end of the bar's body when it is pushed or handed to another
// bar.
constexpr float kMoveMargin = 0.4f;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain cast would
// cut towards zero.
int MoveRoundHalfAway(float value) { return static_cast<int>(value < 0 ? std::ceil(value - 0.5f) : std::floor(value + 0.5f)); }

// Fills two parallel vectors in list order. Callers push the copied positions about first and
// write them to the notes only once it is settled which notes stay in the bar.
void MoveCollect(MVVoice& voice, LVector<MVNote*>& notes, LVector<float>& positions)
{
    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next()) {
        notes.Add(it.Get());
        positions.Add(it.Get()->position);
    }
}

// A null pitch still gets an entry, so that index i here is index i in the note's pitches when the
// offsets are put back.
void MoveCaptureOffsets(const MVBaseNote& note, LVector<float>& out)
{
    out.SetCount(0);
    for (const MVPitch* p : note.pitches)
        out.Add(p ? p->accidentalOffset : 0.0f);
}

// Matches offsets to pitches by index, so it relies on the chord keeping its order since the
// capture. If the counts differ, only the common part is restored.
void MoveRestoreOffsets(MVScore& score, MVBaseNote& note, const LVector<float>& offsets)
{
    for (uint64_t i = 0; i < note.pitches.GetCount() && i < offsets.GetCount(); ++i) {
        MVPitch* p = note.pitches[i];
        if (!p)
            continue;
        p->accidentalOffset = offsets[i];
        MVCommandDirtyAtNote(p->link, p->note);
        if (p->note)
            score.bLayoutDirty = true;
    }
}

// Width of what stands before the body. Position 0 lies after it, so a note drawn over the header
// has a negative position.
float MoveHeaderWidth(const MVBar& bar) { return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin; }

bool MoveIsNumbered(const MVCell& cell) { return cell.stave && cell.stave->staffType == MVStaffTypeNumbered; }

} // namespace

MVMovePitchOperation::MVMovePitchOperation(MVPitch* p) : pitch(p)
{
    // The state before the drag is kept here because the pitch itself is changed while dragging;
    // Revert and the command made in Finish both need these values.
    if (pitch) {
        startStep = static_cast<int>(pitch->step);
        startStaffPosition = pitch->staffPosition;
        startStringPosition = pitch->tabPosition;
        lastStringPosition = pitch->tabPosition;
    }
}

// Horizontal place of position 0 of the cell's bar, in the units of the cursor. With pages side by
// side each page begins 1.01 page widths after the one before: page index 2 at width 800 starts at
// 1616.
float MVMoveBodyStartX(const MVScore& score, const MVCell& cell)
{
    float origin = 0;
    const MVPage* page = cell.bar && cell.bar->system ? cell.bar->system->page : nullptr;
    if (page && score.pageAlignment == MVPageAlignmentHorizontal)
        origin = static_cast<float>(page->index) * score.pageWidth * 1.01f;
    return origin + cell.pageX + (cell.bar ? MoveHeaderWidth(*cell.bar) : 0) * score.staveHeight;
}

// Vertical counterpart of MVMoveBodyStartX: the page origin counts only when pages are stacked,
// and there is no header to add.
float MVMoveCellY(const MVScore& score, const MVCell& cell)
{
    float origin = 0;
    const MVPage* page = cell.bar && cell.bar->system ? cell.bar->system->page : nullptr;
    if (page && score.pageAlignment == MVPageAlignmentVertical)
        origin = static_cast<float>(page->index) * score.pageHeight * 1.01f;
    return origin + cell.pageY;
}

int MVMoveTargetPosition(const MVStave& stave, float v)
{
    // A stave without lines is treated like one with a single line, which keeps n from going
    // negative.
    const int n = stave.lineCount > 0 ? static_cast<int>(stave.lineCount) - 1 : 0;
    const int type = static_cast<int>(stave.staffType);
    if (type == MVStaffTypeStandard || type == MVStaffTypePercussion) {
        const int position = MoveRoundHalfAway(2.0f * static_cast<float>(n) * (1.0f - v));
        // Bounds how far beyond the lines a pitch can be dragged, whatever the cursor does.
        return position < -12 ? -12 : position > 24 ? 24 : position;
    }
    if (type == MVStaffTypeTablature || type == MVStaffTypeNumbered) {
        // The height the lines span. It stays 1 for a tablature with fewer than two lines, where n
        // is 0 and the product below would otherwise make the divisor zero.
        float h = 1.0f;
        if (stave.bCollapsed)
            h = 0.1f;
        else if (type == MVStaffTypeTablature && stave.lineCount >= 2)
            h = static_cast<float>(n) * stave.lineDistance * 0.25f;
        // q is the line counted from the top, held to 0..n, and the result is always even. With
        // six lines and h = 1.25, v = 0.5 gives 5 * 0.5 / 1.25 = 2, hence position 2 * (5 - 2) =
        // 6.
        int q = MoveRoundHalfAway(static_cast<float>(n) * v / h);
        q = q < 1 ? 0 : q > n ? n : q;
        return 2 * (n - q);
    }
    return 0;
}

float MVMovePitchOperation::BodyStartX(const MVCell& cell) const { return MVMoveBodyStartX(*pView->GetScore(), cell); }

float MVMovePitchOperation::CellY(const MVCell& cell) const { return MVMoveCellY(*pView->GetScore(), cell); }

// Returns the record count when the note has no record, so callers must compare the result with
// the count before using it as an index.
uint64_t MVMovePitchOperation::RecordOf(const MVNote* note) const
{
    for (uint64_t i = 0; i < records.GetCount(); ++i)
        if (records[i].note == note)
            return i;
    return records.GetCount();
}

// Notes without a record are passed over silently; they have no start state to return to.
void MVMovePitchOperation::MarkChanged(const MVNote* note)
{
    const uint64_t i = RecordOf(note);
    if (i < records.GetCount())
        records[i].changed = true;
}

// Refuses to begin unless the pitch hangs in a note, cell, bar and stave, as the measurements
// below need all of them.
MVOperationState MVMovePitchOperation::Start()
{
    if (!pView || !pView->GetScore() || !pitch || !pitch->note)
        return MVOperationCancelled;
    MVCell* cell = pitch->note->GetCell();
    if (!cell || !cell->bar || !cell->stave)
        return MVOperationCancelled;
    const float unit = pView->GetScore()->staveHeight;
    // The distance between note and cursor at the press is kept so that the note does not jump to
    // the pointer. A note at 2.0 grabbed at 2.1 gives -0.1, and a cursor at 3.1 then asks for 3.0.
    grabOffsetX = pitch->note->GetBarPosition() - (pView->GetCursor().x - BodyStartX(*cell)) / unit;
    grabOffsetY = MVPitchStaveHeightFromPosition(pitch) - (pView->GetCursor().y - CellY(*cell)) / unit;
    Restart();
    return MVOperationContinue;
}

// Takes the present score as the start state, so it may run only before the drag has changed
// anything or right after Revert. Old records are dropped first, which also clears their changed
// flags and bar shifts.
void MVMovePitchOperation::Restart()
{
    records.SetCount(0);
    dragRecord = 0;
    if (!pView || !pView->GetScore() || !pitch || !pitch->note)
        return;
    MVScore& score = *pView->GetScore();
    MVVoice* voice = pitch->note->GetVoice();
    MVCell* cell = voice ? voice->cell : nullptr;
    if (!cell || !cell->bar || !cell->stave)
        return;
    nStave = cell->stave->index;
    // The number is later used to index the voices of other cells, so one out of range falls back
    // to 0.
    nVoice = voice->index < MVCell::kVoiceCount ? voice->index : 0;
    const MVBar* bar = cell->bar;
    // Offsets of the system's first and last bar relative to the pitch's bar. In a system of bars
    // 4 to 7, a note in bar 5 gives -1 and 2.
    firstBarOffset = lastBarOffset = 0;
    while (bar->index + lastBarOffset + 1 < score.barCount &&
           score.bars[bar->index + lastBarOffset + 1]->system == bar->system)
        ++lastBarOffset;
    const uint32_t first = bar->system ? bar->system->firstBar : bar->index;
    // Compared as signed 64-bit values because the offset goes negative.
    while (static_cast<int64_t>(bar->index) + firstBarOffset > static_cast<int64_t>(first))
        --firstBarOffset;
    // A base note of another class gives null here, finds no record and therefore leaves all
    // records unmarked.
    const MVNote* dragged =
        pitch->note->GetNoteClassType() == MVNoteClassNote ? static_cast<const MVNote*>(pitch->note) : nullptr;
    for (int b = firstBarOffset; b <= lastBarOffset; ++b) {
        MVCell* c = score.GetCell(static_cast<uint32_t>(static_cast<int>(bar->index) + b), nStave);
        if (!c)
            continue;
        for (LListIterator<MVNote> it(c->voices[nVoice].notes.GetHead()); it.IsValid(); it.Next()) {
            NoteRecord record;
            record.note = it.Get();
            record.startX = it.Get()->GetBarPosition();
            MoveCaptureOffsets(*it.Get(), record.accidentalOffsets);
            records.Add(record);
        }
    }
    dragRecord = RecordOf(dragged);
    // The dragged note counts as changed from the start, since the pushing code marks only the
    // notes that give way to it.
    if (dragRecord < records.GetCount())
        records[dragRecord].changed = true;
}

// Undoes the live edits from the records: bar, position and accidental offsets of each marked
// note, then the pitch's own step and string. The records stay usable, with their bar shifts back
// at 0.
void MVMovePitchOperation::Revert()
{
    if (!pView || !pView->GetScore() || !pitch)
        return;
    MVScore& score = *pView->GetScore();
    // Later bars first, so that every note finds its own bar as it was.
    for (uint64_t r = records.GetCount(); r-- > 0;) {
        NoteRecord& record = records[r];
        if (!record.changed || !record.note)
            continue;
        MVNote* note = record.note;
        if (record.barShift != 0) {
            MVCell* cell = note->GetCell();
            if (!cell || !cell->bar)
                continue;
            // barShift counts bars away from home, forwards positive, so home is the present index
            // minus the shift: bar 6 with shift 1 came from bar 5, bar 4 with shift -1 too.
            const int64_t index = static_cast<int64_t>(cell->bar->index) - record.barShift;
            if (index < 0 || index >= static_cast<int64_t>(score.barCount))
                continue;
            MVBar* home = score.bars[index];
            MVCell* homeCell = home->GetCell(nStave);
            if (!homeCell)
                continue;
            // The width is read before the note comes back and set again afterwards, so that the
            // return leaves the bar as wide as it was.
            const float width = home->bodyWidth;
            score.MoveNote(note, &homeCell->voices[nVoice], 0);
            score.SetNotePosition(note, record.startX);
            MoveRestoreOffsets(score, *note, record.accidentalOffsets);
            score.SetBarBodyWidth(home, width);
        } else {
            score.SetNotePosition(note, record.startX);
            MoveRestoreOffsets(score, *note, record.accidentalOffsets);
        }
        record.barShift = 0;
    }
    // Velocity 0 marks a rest, which is restored by its staff position and has no string.
    if (pitch->note && !pitch->note->pitches.IsEmpty() && pitch->note->pitches[0] &&
        pitch->note->pitches[0]->velocity == 0) {
        pitch->staffPosition = startStaffPosition;
        pitch->tabPosition = -1;
    } else {
        // The start string, whatever it was: 0 and automatic too.
        pitch->tabPosition = startStringPosition;
        lastStringPosition = startStringPosition;
    }
    score.bLayoutDirty = true;
    MVCommandDirtyAtNote(pitch->link, pitch->note);
    score.SetPitchValue(pitch, static_cast<uint32_t>(startStep));
}

// Works in three steps: the vertical target from the cursor, then the horizontal move bar by bar,
// with the vertical change applied once in the first pass. A cursor that leaves everything as it
// is does not set moved, so a click stays a click.
MVOperationState MVMovePitchOperation::EvMouseMove()
{
    if (!pitch)
        return MVOperationCancelled;
    if (!pView || !pView->GetScore() || !pitch->note)
        return MVOperationContinue;
    MVScore& score = *pView->GetScore();
    // Everything below assumes the start state. Without the revert, neighbours pushed aside
    // earlier would stay pushed when the cursor returns.
    if (moved) {
        Revert();
        Restart();
    }
    MVBaseNote* base = pitch->note;
    MVCell* cell = base->GetCell();
    if (!cell || !cell->bar || !cell->stave)
        return MVOperationContinue;
    const MVStave& stave = *cell->stave;
    const float unit = score.staveHeight;

    // 1. The vertical target.
    const float v = (pView->GetCursor().y - CellY(*cell)) / unit + grabOffsetY;
    int position = MVMoveTargetPosition(stave, v);
    const int type = static_cast<int>(stave.staffType);
    const int offset = MVClefStepOffset(cell->clef);
    int targetStep = static_cast<int>(pitch->step);
    if (type == MVStaffTypeStandard) {
        // Converts a staff position to a step through the clef's offset: position 4 with offset 0
        // gives 39. The lower clamp matters because the step is later cast to an unsigned type.
        targetStep = position - offset + 35;
        targetStep = targetStep < 0 ? 0 : targetStep > 74 ? 74 : targetStep;
    }
    unsigned holders = 0;
    for (const MVPitch* p : base->pitches)
        holders += p && static_cast<int>(p->step) == targetStep ? 1 : 0;
    if (holders >= 2)
        position = static_cast<int>(pitch->step) + offset - 35;
    // 2.
    const bool pushing = type != MVStaffTypeNumbered;
    // Only an ordinary note moves in time; for other classes note stays null and the horizontal
    // part is skipped.
    const bool normal = base->GetNoteClassType() == MVNoteClassNote;
    MVNote* note = normal ? static_cast<MVNote*>(base) : nullptr;

    // 3. Bar by bar while the note crosses bar lines.
    bool vertical = false;
    // One pass settles the note in one bar; if that hands it to another bar, the next pass
    // measures again there. The guard bounds the passes in case the note never settles.
    for (unsigned guard = 0; guard <= score.barCount; ++guard) {
        MVCell* here = base->GetCell();
        if (!here || !here->bar)
            break;
        bool horizontal = false;
        // Measured from the cell the note is in now, because the body of each bar starts elsewhere
        // on the page.
        float targetX = (pView->GetCursor().x - BodyStartX(*here)) / unit + grabOffsetX;
        // The small tolerance keeps rounding from turning a still cursor into a move.
        if (normal && std::fabs(targetX - note->position) >= 0.0001f) {
            horizontal = true;
            MVBar& bar = *here->bar;
            if (type == MVStaffTypeStandard) {
                const MVBaseNote* sharing = MVFindSharingNote(*here, *note, targetX - note->position,
                                                              static_cast<uint32_t>(targetStep), 0.1625f);
                // The target snaps to the found note's exact position, so the two line up instead
                // of nearly doing so.
                if (sharing)
                    targetX = sharing->GetBarPosition();
            }
            LVector<MVNote*> notes;
            LVector<float> positions;
            MoveCollect(*note->voice, notes, positions);
            const uint64_t count = notes.GetCount();
            uint64_t i = 0;
            while (i < count && notes[i] != note)
                ++i;
            // The note is not in its voice's list, so there is no index to push from.
            if (i == count)
                break;
            const bool numbered = MoveIsNumbered(*here);
            // The furthest position at which the last note may rest. On a numbered stave the dots
            // of that note need room as well.
            float rightLimit = bar.bodyWidth + bar.extraWidth - kMoveMargin;
            if (numbered)
                rightLimit -= notes[count - 1]->GetDotsSpace();
            uint64_t first = 0;
            uint64_t last = count; // the notes from first to last stay
            // To the right, each follower moves only as far as the gap demands. With the note at
            // 2.0 and followers at 2.2 and 3.0, the first goes to 2.425 and the second, needing
            // only 2.85, stays.
            if (targetX > positions[i]) {
                positions[i] = targetX;
                for (uint64_t k = i + 1; k < count; ++k) {
                    float minimum = positions[k - 1] + kMoveGap;
                    if (numbered)
                        minimum += notes[k - 1]->GetDotsSpace();
                    if (positions[k] < minimum) {
                        positions[k] = minimum;
                        MarkChanged(notes[k]);
                    }
                }
                // A note changes bars only when it is more than 0.8 past the limit. In a body of
                // width 4 without extra width the limit is 3.6: at 4.2 the note is held back, at
                // 4.5 it goes on. The last note leaves first, which keeps the order.
                while (pushing && last > 0 && positions[last - 1] > rightLimit + 0.8f) {
                    // The note's own position must be current for the move.
                    score.SetNotePosition(notes[last - 1], positions[last - 1]);
                    if (!MoveLastForward(notes[last - 1]))
                        break;
                    --last;
                }
                // What overruns without leaving is pulled back as one block, from the dragged note
                // to the last, so the gaps between them survive. The extra 0.0001 puts the last
                // note just inside the limit.
                if (last > 0 && positions[last - 1] > rightLimit && i < last) {
                    const float shift = positions[last - 1] - (rightLimit - 0.0001f);
                    for (uint64_t k = i; k < last; ++k) {
                        positions[k] -= shift;
                        MarkChanged(notes[k]);
                    }
                }
            } else {
                // To the left the same runs in mirror image: each earlier note gives way until the
                // gap to its successor is kept.
                positions[i] = targetX;
                for (uint64_t k = i; k-- > 0;) {
                    float maximum = positions[k + 1] - kMoveGap;
                    if (numbered)
                        maximum -= notes[k]->GetDotsSpace();
                    if (positions[k] > maximum) {
                        positions[k] = maximum;
                        MarkChanged(notes[k]);
                    }
                }
                // A note goes back a bar only after it has crossed the whole header and a margin.
                // With a header of 1.5 that is below -1.9; anything nearer is pushed back into the
                // body.
                const float leftLimit = -(MoveHeaderWidth(bar) + kMoveMargin);
                while (pushing && first < count && positions[first] < leftLimit) {
                    score.SetNotePosition(notes[first], positions[first]);
                    if (!MoveFirstBackward(notes[first]))
                        break;
                    ++first;
                }
                // The notes up to the dragged one shift right together, so that the first lands
                // just over the margin: from 0.1 the shift is 0.3001. Nothing shifts if the
                // dragged note has itself left the bar.
                if (first < count && positions[first] < kMoveMargin && first <= i) {
                    const float shift = 0.4001f - positions[first];
                    for (uint64_t k = first; k <= i; ++k) {
                        positions[k] += shift;
                        MarkChanged(notes[k]);
                    }
                }
                // An accidental's offset is cut to its note's position and never below 0: at
                // position 0.3 an offset of 0.5 becomes 0.3.
                for (uint64_t k = first; k < count; ++k)
                    for (MVPitch* p : notes[k]->pitches)
                        if (p && p->accidentalOffset > positions[k]) {
                            p->accidentalOffset = positions[k] > 0 ? positions[k] : 0;
                            MVCommandDirtyAtNote(p->link, p->note);
                            score.bLayoutDirty = true;
                        }
            }
            // Only notes still in this bar are written; those handed over got their position in
            // the bar that took them.
            for (uint64_t k = first; k < last; ++k)
                if (notes[k]->GetCell() == here)
                    score.SetNotePosition(notes[k], positions[k]);
            moved = true;
        }
        // h. The vertical change, once.
        if (!vertical) {
            // The target step was worked out from the cell where the pass began, so it is applied
            // once and not again for every bar crossed.
            vertical = true;
            // Shift holds the pitch at its height. Trying to change it still counts as a move.
            const bool shift = LKeyHandler::IsKeyPressed(LKey(kLKeyShift));
            // Only a tablature pitch has a string to compare: elsewhere the
            // string position is no staff position, and a click would count
            // as a move.
            const bool stringChanged = type == MVStaffTypeTablature && pitch->tabPosition != position;
            // A rest has no step of its own to follow: where it is drawn
            // tells whether it moved.
            const int restPosition = position >= 0 ? position / 2 * 2 : -((-position + 1) / 2 * 2);
            const bool changed = pitch->velocity == 0
                                     ? pitch->staffPosition != restPosition
                                     : static_cast<int>(pitch->step) != targetStep || stringChanged;
            if (changed) {
                if (!shift) {
                    if (pitch->velocity == 0) {
                        pitch->staffPosition = restPosition;
                        pitch->tabPosition = -1;
                        MVCommandDirtyAtNote(pitch->link, pitch->note);
                        score.bLayoutDirty = true;
                    } else {
                        score.SetPitchValue(pitch, static_cast<uint32_t>(targetStep));
                        // On a tablature targetStep is still the pitch's own step, so the drag
                        // changes the string alone, and only to one the check accepts.
                        if (type == MVStaffTypeTablature && MVIsPitchValidOnTabStavePosition(pitch, position)) {
                            pitch->tabPosition = position;
                            lastStringPosition = position;
                            score.bLayoutDirty = true;
                        }
                    }
                }
                moved = true;
            }
        }
        // The note stayed in its bar, or had no horizontal way to go, so it has settled.
        if (!horizontal || base->GetCell() == here)
            break;
    }
    // moved stays set from earlier mouse moves, so a return to the start place is committed and
    // drawn too.
    if (moved) {
        score.CommitChange();
        pView->UpdateScene();
    }
    return MVOperationContinue;
}

// Makes room for k notes at the edge of the bar where they will enter: the left when going
// forward, the right when going back. Returns 0 when that fails, otherwise how many bars on the
// notes land, 1 meaning this bar. It and MoveLastForward or MoveFirstBackward call each other, so
// a full bar passes its surplus on until the system ends.
int MVMovePitchOperation::PrepareBar(MVBar* bar, unsigned stave, unsigned voiceNumber, bool forward, unsigned k)
{
    MVScore& score = *pView->GetScore();
    MVCell* cell = bar ? bar->GetCell(stave) : nullptr;
    if (!cell)
        return 0;
    MVVoice& voice = cell->voices[voiceNumber];
    const float room = bar->bodyWidth + bar->extraWidth;
    if (!voice.notes.IsEmpty()) {
        LVector<MVNote*> notes;
        LVector<float> positions;
        MoveCollect(voice, notes, positions);
        const uint64_t count = notes.GetCount();
        uint64_t first = 0;
        uint64_t last = count;
        if (forward) {
            // The bar's own notes start behind the arrivals: for k = 1 the first may stand no
            // nearer than 0.425 + 0.4 = 0.825.
            float minimum = static_cast<float>(k) * kMoveGap + kMoveMargin;
            for (uint64_t j = 0; j < count; ++j) {
                if (positions[j] < minimum) {
                    positions[j] = minimum;
                    MarkChanged(notes[j]);
                }
                minimum = positions[j] + kMoveGap;
            }
            while (last > 0 && positions[last - 1] > room - kMoveMargin) {
                // The pushed position lives only in the vector so far; the note must carry it
                // before it is moved.
                score.SetNotePosition(notes[last - 1], positions[last - 1]);
                if (!MoveLastForward(notes[last - 1]))
                    return 0;
                --last;
            }
        } else {
            // Mirror of the forward case: with room for 4 and k = 1, the last own note may stand
            // no further than 3.175.
            float maximum = room - (static_cast<float>(k) * kMoveGap + kMoveMargin);
            for (uint64_t j = count; j-- > 0;) {
                if (positions[j] > maximum) {
                    positions[j] = maximum;
                    MarkChanged(notes[j]);
                }
                maximum = positions[j] - kMoveGap;
            }
            while (first < count && positions[first] < kMoveMargin) {
                score.SetNotePosition(notes[first], positions[first]);
                if (!MoveFirstBackward(notes[first]))
                    return 0;
                ++first;
            }
        }
        // Positions of the notes that stay are written last, when it is certain that the surplus
        // found a place.
        for (uint64_t j = first; j < last; ++j)
            score.SetNotePosition(notes[j], positions[j]);
        return 1;
    }
    // An empty bar takes a single note whatever its width. More need their gaps and both margins:
    // k = 3 takes 2 * 0.425 + 0.8 = 1.65. Otherwise the search goes on to the neighbouring bar.
    if (k <= 1 || static_cast<float>(k - 1) * kMoveGap + 0.8f <= room)
        return 1;
    const int64_t next = static_cast<int64_t>(bar->index) + (forward ? 1 : -1);
    // Notes never cross into another system, which is also as far as the records reach.
    if (next < 0 || next >= static_cast<int64_t>(score.barCount) || score.bars[next]->system != bar->system)
        return 0;
    const int result = PrepareBar(score.bars[next], stave, voiceNumber, forward, k);
    return result ? result + 1 : 0;
}

// Hands the last note of a bar to the start of a following one. Returns false with the note still
// in its bar if the next bar is absent, belongs to another system, shows a simile or a multi-bar
// rest, or cannot make room.
bool MVMovePitchOperation::MoveLastForward(MVNote* note)
{
    MVScore& score = *pView->GetScore();
    MVCell* cell = note ? note->GetCell() : nullptr;
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || bar->index + 1 >= score.barCount)
        return false;
    MVBar* next = score.bars[bar->index + 1];
    MVCell* nextCell = next->GetCell(nStave);
    if (next->system != bar->system || !nextCell || nextCell->simile || next->multiRestCount)
        return false;
    // Room is made before the note arrives; once in the voice, it would be pushed along with the
    // notes already there.
    const int shift = PrepareBar(next, nStave, nVoice, true, 1);
    if (shift == 0)
        return false;
    MVCell* target = score.GetCell(bar->index + static_cast<uint32_t>(shift), nStave);
    if (!target)
        return false;
    const uint64_t r = RecordOf(note);
    if (r < records.GetCount()) {
        // Shifts add up, since one drag can carry a note over several bar lines, and Revert needs
        // the whole distance.
        records[r].barShift += shift;
        records[r].changed = true;
    }
    score.MoveNote(note, &target->voices[nVoice], kMoveMargin - note->position);
    score.SetNotePosition(note, kMoveMargin);
    return true;
}

// Hands the first note of a bar to the end of an earlier one, under the same conditions as
// MoveLastForward. The system's first bar is where it stops.
bool MVMovePitchOperation::MoveFirstBackward(MVNote* note)
{
    MVScore& score = *pView->GetScore();
    MVCell* cell = note ? note->GetCell() : nullptr;
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || bar->index == 0 || (bar->system && bar->system->firstBar == bar->index))
        return false;
    MVBar* previous = score.bars[bar->index - 1];
    MVCell* previousCell = previous->GetCell(nStave);
    if (previous->system != bar->system || !previousCell || previousCell->simile || previous->multiRestCount)
        return false;
    const int shift = PrepareBar(previous, nStave, nVoice, false, 1);
    if (shift == 0)
        return false;
    MVBar* targetBar = score.GetBar(bar->index - static_cast<uint32_t>(shift));
    MVCell* target = targetBar ? targetBar->GetCell(nStave) : nullptr;
    if (!target)
        return false;
    const uint64_t r = RecordOf(note);
    if (r < records.GetCount()) {
        // Backward moves count negative, so a note that went one bar on and one back ends at 0.
        records[r].barShift -= shift;
        records[r].changed = true;
    }
    score.MoveNote(note, &target->voices[nVoice], 0);
    // The note enters at the far end, a margin before the body's end: 3.6 for a body of width 4.
    score.SetNotePosition(note, targetBar->bodyWidth - kMoveMargin);
    return true;
}

// Sounds the pitch and, for an ordinary note, opens the menu, after a click as well as after a
// drag. The commands are left to Finish.
MVOperationState MVMovePitchOperation::EvLButtonUp()
{
    if (!pView || !pitch)
        return MVOperationCancelled;
    pView->PlayPitch(*pitch);
    if (!pitch->note)
        return MVOperationCancelled;
    if (pitch->note->GetNoteClassType() == MVNoteClassNote)
        pView->OpenRadialMenu(pitch);
    return MVOperationFinished;
}

// After a real drag the pitch is dropped and moved cleared, so a Finish that follows does nothing.
void MVMovePitchOperation::Cancel()
{
    if (!pView || !pView->GetScore())
        return;
    Revert();
    pView->GetScore()->CommitChange();
    pView->UpdateScene();
    if (moved) {
        moved = false;
        pitch = nullptr;
    }
}

// Does nothing after a mere click. Otherwise it gathers the start state of all marked notes into a
// command, then adds the follow-up changes and the linked staves in the same group.
void MVMovePitchOperation::Finish()
{
    if (!moved || !pView || !pView->GetScore() || !pitch || !pitch->note)
        return;
    MVScore& score = *pView->GetScore();
    MVBaseNote& note = *pitch->note;
    unsigned changed = 0;
    for (const NoteRecord& record : records)
        changed += record.changed ? 1 : 0;
    LArray<MVMovePitchCommandSnapshot> snapshots;
    if (changed && !snapshots.SetArrayCapacity(changed))
        changed = 0;
    unsigned at = 0;
    for (NoteRecord& record : records) {
        if (!record.changed || at >= changed)
            continue;
        MVMovePitchCommandSnapshot& snapshot = snapshots.Get()[at++];
        // The snapshot holds the old position and offsets; the new ones are already in the score.
        snapshot.note = record.note;
        snapshot.barShift = record.barShift;
        snapshot.position = record.startX;
        snapshot.accidentalOffsets = static_cast<LVector<float>&&>(record.accidentalOffsets);
    }
    MVMovePitchCommand* command = new (std::nothrow)
        MVMovePitchCommand(&score, pitch, static_cast<uint32_t>(startStep), startStaffPosition, startStringPosition,
                           snapshots, at);
    if (!command) {
        // Without its record the drag cannot stay.
        Revert();
        score.CommitChange();
        pView->UpdateScene();
        moved = false;
        pitch = nullptr;
        return;
    }
    {
        MVLinkedGroup group(pView->GetCommandStack(), "Move Pitch");
        // The drag has already been carried out on the score, so its command is added, while the
        // follow-up commands are still to be done.
        pView->AddCommand(command);
        pView->DoCommand(MVAutoPlaceAccidentalExecution(score, note));
        // A note dragged into a bar takes the place of its whole-bar rest.
        for (const NoteRecord& record : records) {
            // Only a note that changed bars can have landed beside a whole-bar rest.
            MVCell* target = record.changed && record.barShift && record.note ? record.note->GetCell() : nullptr;
            if (target && MVCellHasBarRestBesideNotes(*target))
                pView->DoCommand(new (std::nothrow) MVBarRestsGiveWayCommand(score, *target));
        }
        MVCell* cell = note.GetCell();
        if (cell && cell->stave && !cell->stave->linkedStaves.IsEmpty()) {
            if (note.GetNoteClassType() != MVNoteClassNote) {
                MoveLinkedGraceNote(note);
            } else {
                // Linked notes are looked up with the drag undone, because the other staves still
                // show the old state. Nothing may leave the block between here and Execute, or the
                // score would stay undone.
                command->Undo();
                LList<MVLinked<MVPitch>> linked;
                score.GetLinkedPitches(*pitch, linked);
                LVector<NotePair> pairs;
                for (const NoteRecord& record : records) {
                    if (!record.changed || !record.note)
                        continue;
                    LList<MVLinked<MVBaseNote>> notes;
                    score.GetLinkedNotes(*record.note, notes);
                    for (MVLinked<MVBaseNote>* entry = notes.GetHead(); entry; entry = entry->next)
                        pairs.Add(NotePair{record.note, entry->item});
                }
                command->Execute();
                MoveLinkedPitch(linked, pairs);
            }
        }
        score.CommitChange();
        pView->UpdateScene();
    }
    moved = false;
    pitch = nullptr;
}

// A linked stave is moved once per linked pitch, with only the note pairs that lie on that stave,
// so each such pitch gets a command of its own.
void MVMovePitchOperation::MoveLinkedPitch(LList<MVLinked<MVPitch>>& linked, LVector<NotePair>& pairs)
{
    for (MVLinked<MVPitch>* entry = linked.GetHead(); entry; entry = entry->next) {
        MVPitch* other = entry->item;
        const MVCell* cell = other && other->note ? other->note->GetCell() : nullptr;
        if (!cell || !cell->stave)
            continue;
        LVector<NotePair> onStave;
        for (const NotePair& pair : pairs) {
            const MVCell* linkedCell = pair.linked ? pair.linked->GetCell() : nullptr;
            if (linkedCell && linkedCell->stave == cell->stave)
                onStave.Add(pair);
        }
        MoveLinked(*other, onStave);
    }
}

// Brings one linked pitch, and the notes of its stave, to where the source notes now are. Old
// values are read before each change, since the command needs them to go back.
void MVMovePitchOperation::MoveLinked(MVPitch& linked, LVector<NotePair>& pairs)
{
    MVScore& score = *pView->GetScore();
    LArray<MVMovePitchCommandSnapshot> snapshots;
    unsigned count = 0;
    // Room for every pair; count tells how many were really filled, as unsuitable pairs are
    // skipped.
    if (!pairs.IsEmpty() && !snapshots.SetArrayCapacity(pairs.GetCount()))
        return;
    for (const NotePair& pair : pairs) {
        if (!pair.source || !pair.linked || pair.linked->GetNoteClassType() != MVNoteClassNote)
            continue;
        MVNote* other = static_cast<MVNote*>(pair.linked);
        MVCell* sourceCell = pair.source->GetCell();
        MVCell* otherCell = other->GetCell();
        if (!sourceCell || !otherCell || !sourceCell->bar || !otherCell->bar || !otherCell->stave || !other->voice)
            continue;
        // The linked stave's cell in the bar where the source note has ended up.
        MVCell* target = sourceCell->bar->GetCell(otherCell->stave->index);
        if (!target)
            continue;
        MVMovePitchCommandSnapshot& snapshot = snapshots.Get()[count++];
        snapshot.note = other;
        // New bar minus old bar, the same sign as in the records: source in bar 6 and linked note
        // in bar 5 give 1. The signed casts make a backward move negative instead of wrapping.
        snapshot.barShift =
            static_cast<int32_t>(sourceCell->bar->index) - static_cast<int32_t>(otherCell->bar->index);
        snapshot.position = other->position;
        MoveCaptureOffsets(*other, snapshot.accidentalOffsets);
        // The linked note keeps its own voice number, which need not be the source's.
        const unsigned number = other->voice->index < MVCell::kVoiceCount ? other->voice->index : 0;
        if (target != otherCell)
            score.MoveNote(other, &target->voices[number], 0);
        score.SetNotePosition(other, pair.source->position);
    }
    const uint32_t oldStep = linked.step;
    const int32_t oldStaff = linked.staffPosition;
    const int32_t oldString = linked.tabPosition;
    score.SetPitchValue(&linked, pitch->step);
    if (linked.velocity == 0) {
        // Positions from 0 up are made even, so 5 becomes 4; negative ones are taken as they are.
        linked.staffPosition = pitch->staffPosition >= 0 ? pitch->staffPosition / 2 * 2 : pitch->staffPosition;
        linked.tabPosition = -1;
    } else {
        // A staff position is no string: the layout finds the string the
        // new pitch plays on.
        linked.tabPosition = -1;
    }
    MVCommandDirtyAtNote(linked.link, linked.note);
    score.bLayoutDirty = true;
    pView->AddCommand(new (std::nothrow) MVMovePitchCommand(&score, &linked, oldStep, oldStaff, oldString, snapshots,
                                                            count));
}

// Carries only the new step over, as a grace note does not move in time. The linked notes have not
// changed yet, so the pitch to follow is found by the step the drag started from.
void MVMovePitchOperation::MoveLinkedGraceNote(MVBaseNote& grace)
{
    MVScore& score = *pView->GetScore();
    LList<MVLinked<MVBaseNote>> linked;
    score.GetLinkedGraceNotes(grace, linked);
    for (MVLinked<MVBaseNote>* entry = linked.GetHead(); entry; entry = entry->next) {
        MVBaseNote* other = entry->item;
        if (!other)
            continue;
        for (MVPitch* p : other->pitches) {
            if (!p || static_cast<int>(p->step) != startStep)
                continue;
            const uint32_t oldStep = p->step;
            const int32_t oldString = p->tabPosition;
            score.SetPitchValue(p, pitch->step);
            p->tabPosition = -1;
            score.bLayoutDirty = true;
            // No note changes its place, so the command gets an empty list and a count of 0.
            LArray<MVMovePitchCommandSnapshot> none;
            pView->AddCommand(
                new (std::nothrow) MVMovePitchCommand(&score, p, oldStep, p->staffPosition, oldString, none, 0));
            // One pitch per linked note follows, even if the chord holds the start step twice.
            break;
        }
    }
}
