/*
 * Builds and rearranges the parts and staves of a score and keeps the arrays that depend on them
 * in step. A stave's index is its column in the score's stave array and in the cells of each bar,
 * and staves lie grouped by part in the order of the part list, so a change of order must reach
 * those arrays together. Attaching and detaching a stave first prepare the new arrays in a plan
 * and swap them in once nothing can fail. Removal runs from the inside out: a stave is detached
 * before it is destroyed, and a part must have no staves before it can be detached and then
 * destroyed.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

unsigned MVScoreStavesDefaultLines(MVStaffType type)
{
    switch (type) {
    case MVStaffTypeStandard:
    case MVStaffTypePercussion:
        return 5;
    case MVStaffTypeTablature:
        return 6;
    case MVStaffTypeNumbered:
        return 1;
    }
    return 0;
}

// Spacings are floats that may come out of a calculation, so they are matched within a tolerance
// rather than exactly.
bool MVScoreStavesNear(float a, float b)
{
    return std::fabs(a - b) < kMVTolerance;
}

// The key whose tonic lies the semitones above the key's; seven fifths
// make a semitone, and of two spellings the one with fewer accidentals
// (F sharp of the two with six) is taken. No shift keeps the key as it is.
MVKeyType MVScoreStavesShiftKey(MVKeyType key, int semitones)
{
    // Brings negative shifts into 0 to 11 as well: -10 becomes 2.
    const int s = ((semitones % 12) + 12) % 12;
    if (s == 0 || key < MVKeyC || key > MVKeyLastFlat)
        return key;
    // Keys are stored as sharps counted upwards, followed by the flats; here flats become negative
    // fifths, so the first key after MVKeyLastSharp is -1.
    const int fifths = key <= MVKeyLastSharp ? key : MVKeyLastSharp - key;
    // From a key without accidentals, 2 semitones up give 14 mod 12 = 2, two sharps. 10 semitones
    // give 70 mod 12 = 10, which is above 6 and becomes -2, two flats.
    int shifted = ((fifths + 7 * s) % 12 + 12) % 12;
    if (shifted > 6)
        shifted -= 12;
    return static_cast<MVKeyType>(shifted >= 0 ? shifted : MVKeyLastSharp - shifted);
}

// A transposeKey of zero or outside the key range means no shift, which also keeps the table
// lookup within bounds.
int MVScoreStavesTransposeSemitones(const MVStave& stave)
{
    return stave.transposeKey > 0 && stave.transposeKey <= MVKeyLastFlat ? arKeyMajorTonicSemitone[stave.transposeKey]
                                                                          : 0;
}

// Blocks prepared before a stave is attached or detached, so that running
// out of memory half-way changes nothing.
struct MVScoreStavesPlan {
    // One block for each bar, in bar order; AttachStave and DetachStave read it back by bar index.
    LVector<MVCell**> cellBlocks;
    // Just the cells made during preparation. Cells handed in by the caller are not listed here,
    // so a failed attach does not delete them.
    LVector<MVCell*> newCells;
    // This list and the next two hold one entry for each system, in system order.
    LVector<float*> spacingBlocks;
    LVector<float*> extraBlocks;
    LVector<bool*> hiddenBlocks;
    MVStave** staveBlock = nullptr;
    MVStave** partBlock = nullptr;
    // Set once and not cleared again; the preparing loops stop on it.
    bool failed = false;

    // Frees the arrays of pointers but not what they point at, apart from the cells in newCells.
    ~MVScoreStavesPlan()
    {
        for (MVCell** block : cellBlocks)
            delete[] block;
        for (MVCell* cell : newCells)
            delete cell;
        for (float* block : spacingBlocks)
            delete[] block;
        for (float* block : extraBlocks)
            delete[] block;
        for (bool* block : hiddenBlocks)
            delete[] block;
        delete[] staveBlock;
        delete[] partBlock;
    }
    // Hands the blocks over; the destructor then frees nothing.
    void Release()
    {
        // Emptying the lists drops the pointers without freeing them, so this may run only after
        // the blocks have been adopted; before that they would leak, and without it they would be
        // freed twice.
        cellBlocks.SetCount(0);
        newCells.SetCount(0);
        spacingBlocks.SetCount(0);
        extraBlocks.SetCount(0);
        hiddenBlocks.SetCount(0);
        staveBlock = nullptr;
        partBlock = nullptr;
    }
    // A null block counts as a failed allocation unless mayBeEmpty says that an empty result was
    // expected.
    template <class T>
    void Keep(LVector<T*>& list, T* block, bool mayBeEmpty = false)
    {
        if (!block && !mayBeEmpty)
            failed = true;
        if (!list.Add(block)) {
            // The list could not take the block, so the destructor would not find it; it has to be
            // freed here.
            delete[] block;
            failed = true;
        }
    }
};

} // namespace

// --- Parts ------------------------------------------------------------

MVPart* MVScore::CreatePart()
{
    return new (std::nothrow) MVPart;
}

uint32_t MVScore::GetPartIndex(const MVPart* part) const
{
    uint32_t i = 0;
    for (MVPart* p = parts.GetHead(); p; p = p->next, ++i)
        if (p == part)
            return i;
    return kMVIndexNone;
}

MVPart* MVScore::GetPart(uint32_t index) const
{
    MVPart* p = parts.GetHead();
    for (uint32_t i = 0; p && i < index; ++i)
        p = p->next;
    return p;
}

uint32_t MVScore::GetPartCount() const
{
    return static_cast<uint32_t>(parts.GetCount());
}

// A null result means the last part is not known at the moment, not that the list is empty.
MVPart* MVScore::KnownPartTail() const
{
    // Valid while it ends the list; anything else forgets it.
    return partTail && !partTail->next && parts.GetHead() ? partTail : nullptr;
}

// Inserts the part at the index; an index past the end, kMVIndexNone included, appends it. Returns
// false for null and for a part already in the list.
bool MVScore::AttachPart(MVPart* part, unsigned index)
{
    if (!part)
        return false;
    // A part linked twice would make the list a cycle. Of the list's
    // members only the last has no next part.
    MVPart* tail = KnownPartTail();
    // With the tail known, another part without a successor cannot be in the list, which spares
    // the walk. In the other cases the list is searched.
    if (tail && part != tail && !part->next) {
        if (index == kMVIndexNone) {
            tail->next = part;
            partTail = part;
            return true;
        }
    } else if (GetPartIndex(part) != kMVIndexNone) {
        return false;
    }
    // Forgotten before the links change and set again below if the new part ends the list.
    partTail = nullptr;
    if (index == 0 || !parts.GetHead()) {
        parts.AddHead(part);
        if (!part->next)
            partTail = part;
        return true;
    }
    MVPart* before = parts.GetHead();
    // For index 2 in A, B, C the loop steps once, to B, and the part goes in between B and C.
    for (unsigned i = 1; i < index && before->next; ++i)
        before = before->next;
    part->next = before->next;
    before->next = part;
    if (!part->next)
        partTail = part;
    return true;
}

bool MVScore::DetachPart(MVPart* part)
{
    // A part that has staves must stay in the list, because AttachStave takes that as given when
    // it reads the first index from such a part.
    if (!part || part->staveCount > 0)
        return false;
    // The remembered tail may be the part that is leaving.
    partTail = nullptr;
    LListIterator<MVPart> it(parts.GetHead());
    while (it.IsValid() && it.Get() != part)
        it.Next();
    return parts.Detach(it) == part;
}

bool MVScore::DestroyPart(MVPart* part)
{
    if (!part)
        return true;
    if (GetPartIndex(part) != kMVIndexNone || part->staveCount > 0)
        return false;
    delete part;
    return true;
}

// Adds up the staves of the parts before this one: after parts with 2 and 1 staves the third
// begins at 3. For a part not in the list the sum runs over the whole list.
uint32_t MVScore::GetFirstStaveIndex(const MVPart* part) const
{
    uint32_t first = 0;
    for (MVPart* p = parts.GetHead(); p && p != part; p = p->next)
        first += p->staveCount;
    return first;
}

// Staves before from keep their numbers, so callers pass the first column that changed. The stave
// array and staveCount must already be up to date.
void MVScore::RenumberStaves(uint32_t from)
{
    for (uint32_t i = from; i < staveCount; ++i)
        staves[i]->index = i;
}

void MVScore::MarkSystemsDirty()
{
    for (uint32_t j = 0; j < systemCount; ++j)
        systems[j]->link.Dirty();
}

void MVScore::MarkStaveCellsChanged(const MVStave* stave)
{
    if (!stave || stave->index >= staveCount)
        return;
    for (uint32_t b = 0; b < barCount; ++b)
        if (MVCell* cell = bars[b]->GetCell(stave->index))
            cell->MarkVoicesChanged();
}

// Swaps the part with its neighbour, first in the list and then in the arrays with a column per
// stave. The part must be in the list, which MovePart checks; false means there is no neighbour on
// that side.
bool MVScore::MovePartOnePlace(MVPart* part, bool down)
{
    MVPart* before = nullptr; // the part before part
    MVPart* beforeBefore = nullptr;
    for (MVPart* p = parts.GetHead(); p && p != part; p = p->next) {
        beforeBefore = before;
        before = p;
    }
    MVPart* other = down ? part->next : before;
    if (!other)
        return false;
    partTail = nullptr;
    // Must be read before relinking, since it is counted along the list.
    const uint32_t first = GetFirstStaveIndex(part);
    const uint32_t n = part->staveCount;
    // The block jumps over the neighbour's staves: a part with 2 staves at column 0 moving below
    // one with 3 shifts by 3, to columns 3 and 4, and the neighbour's staves slide to 0 to 2.
    const int shift = down ? static_cast<int>(other->staveCount) : -static_cast<int>(other->staveCount);
    // Relink: swap part and other in the list; the list's head is part
    // or other, so AddHead links the new head to the other one.
    if (down) {
        // The link behind the neighbour is saved in part first, because the neighbour's next is
        // about to be overwritten.
        part->next = other->next;
        if (before) {
            other->next = part;
            before->next = other;
        } else {
            parts.AddHead(other);
        }
    } else {
        other->next = part->next;
        if (beforeBefore) {
            part->next = other;
            beforeBefore->next = part;
        } else {
            parts.AddHead(part);
        }
    }
    // The stave order, the cells and the hidden flags travel with the staves, while staveSpacing
    // and extraSpacingMM stay with their places in the system.
    MVArrayMove(staves, staveCount, first, n, shift);
    for (uint32_t b = 0; b < barCount; ++b)
        MVArrayMove(bars[b]->cells, bars[b]->cellCount, first, n, shift);
    for (uint32_t j = 0; j < systemCount; ++j)
        MVArrayMove(systems[j]->hidden, systems[j]->perStaveCount, first, n, shift);
    RenumberStaves(0);
    bLayoutDirty = true;
    return true;
}

void MVScore::MovePart(MVPart* part, int delta)
{
    if (!part || delta == 0 || GetPartIndex(part) == kMVIndexNone)
        return;
    const bool down = delta > 0;
    // Widened before negating, as the smallest int has no positive counterpart.
    int64_t steps = down ? delta : -static_cast<int64_t>(delta);
    // Stops at the end of the list, so a delta that is too large moves the part as far as it can
    // go.
    while (steps-- > 0)
        if (!MovePartOnePlace(part, down))
            break;
}

void MVScore::SetPartVisible(MVPart* part, bool visible)
{
    // Returning when nothing changes keeps the connections from being broken or restored twice.
    if (!part || part->visible == visible)
        return;
    // Shown again, the part's marks are listed in their other cells and
    // its slurs with their other ends once more.
    for (uint32_t s = 0; s < part->staveCount; ++s) {
        if (visible)
            RestoreConnections(part->staves[s]);
        else
            BreakConnections(part->staves[s]);
    }
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        // Marks the cells of the whole bar, not just those of this part.
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            bar->cells[c]->MarkVoicesChanged();
        bar->DetachFromScene();
    }
    MarkSystemsDirty();
    part->visible = visible;
    bLayoutDirty = true;
}

// --- Staves -----------------------------------------------------------

MVStave* MVScore::CreateStave(MVStaffType type, unsigned lineCount)
{
    MVStave* stave = new (std::nothrow) MVStave;
    if (!stave)
        return nullptr;
    stave->Set(type, lineCount ? lineCount : (type == MVStaffTypeTablature ? 6 : 5));
    return stave;
}

// Inserts the stave at a position within the part, with one column more in each bar and system.
// cells (one per bar) and spacings (one per system) may be null or come from DetachStave, which is
// how a removed stave returns with its contents. A position that is too large appends. On false
// nothing has changed, and the stave and the kept cells are still the caller's.
bool MVScore::AttachStave(MVStave* stave, MVPart* part, unsigned position, MVCell** cells, float* spacings)
{
    if (!stave || !part || stave->part || stave->index != kMVIndexNone || part->FindStave(stave) != kMVIndexNone)
        return false;
    // Where the part's staves begin, without walking the parts when it is
    // plain: a part with staves is in the list (a part is detached only
    // without them), and the last part's staves end the array.
    uint32_t first = kMVIndexNone;
    if (part->staveCount > 0 && part->staves[0] && part->staves[0]->index < staveCount &&
        staves[part->staves[0]->index] == part->staves[0])
        first = part->staves[0]->index;
    else if (part == KnownPartTail() && part->staveCount <= staveCount)
        first = staveCount - part->staveCount;
    else if (GetPartIndex(part) != kMVIndexNone)
        first = GetFirstStaveIndex(part);
    if (first == kMVIndexNone)
        return false;
    for (uint32_t i = 0; i < staveCount; ++i)
        if (staves[i] == stave)
            return false;
    if (position > part->staveCount)
        position = part->staveCount;
    // The column in the whole score, as opposed to position, which counts within the part.
    const uint32_t g = first + position;
    const bool hadStaves = staveCount > 0;

    MVScoreStavesPlan plan;
    for (uint32_t b = 0; b < barCount && !plan.failed; ++b) {
        MVCell* cell = cells ? cells[b] : nullptr;
        if (!cell || cell->bar) {
            // A kept cell that is missing or still in a bar is replaced by
            // an empty one rather than shared.
            cell = new (std::nothrow) MVCell;
            if (!cell || !plan.newCells.Add(cell)) {
                // The plan did not take the cell, so it has to be deleted here.
                delete cell;
                plan.failed = true;
                break;
            }
        }
        MVBar* bar = bars[b];
        plan.Keep(plan.cellBlocks, MVArrayBuildInserted<MVCell*>(bar->cells.Get(), bar->cellCount, g, &cell, 1));
    }
    for (uint32_t j = 0; j < systemCount && !plan.failed; ++j) {
        MVSystem* system = systems[j];
        // A system may hold fewer columns than the score has staves; the new one then goes at its
        // end.
        const uint32_t at = g <= system->perStaveCount ? g : system->perStaveCount;
        // The first stave of a system takes the system spacing, the others the stave spacing.
        float spacing = g == 0 ? systemSpacing : staveSpacing;
        float extra = 0;
        if (spacings) {
            // The extra is what the kept spacing has beyond the default, in millimetres. With
            // staveHeight 8, staveSpacingMM 4 and staveSpacing 1, the default below the top is 4 /
            // 8 + 1 = 1.5, so a kept spacing of 2 gives 0.5 * 8 = 4.
            const float d = g == 0 ? systemSpacing : (staveHeight > 0 ? staveSpacingMM / staveHeight : 0) + staveSpacing;
            extra = (spacings[j] - d) * staveHeight;
            spacing = spacings[j];
        }
        // This value goes into the hidden array, so false makes the new stave visible in each
        // system.
        const bool shown = false;
        plan.Keep(plan.spacingBlocks, MVArrayBuildInserted<float>(system->staveSpacing.Get(), system->perStaveCount, at, &spacing, 1));
        plan.Keep(plan.extraBlocks, MVArrayBuildInserted<float>(system->extraSpacingMM.Get(), system->perStaveCount, at, &extra, 1));
        plan.Keep(plan.hiddenBlocks, MVArrayBuildInserted<bool>(system->hidden.Get(), system->perStaveCount, at, &shown, 1));
    }
    if (!plan.failed) {
        plan.staveBlock = MVArrayBuildInserted<MVStave*>(staves.Get(), staveCount, g, &stave, 1);
        plan.partBlock = MVArrayBuildInserted<MVStave*>(part->staves.Get(), part->staveCount, position, &stave, 1);
        plan.failed = !plan.staveBlock || !plan.partBlock;
    }
    // The plan's destructor frees the blocks and the new cells.
    if (plan.failed)
        return false;

    // Nothing can fail from here on.
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        // Column g of the new block holds the inserted cell, kept or newly made.
        MVCell* cell = plan.cellBlocks[b][g];
        cell->bar = bar;
        cell->stave = stave;
        bar->cells.Adopt(plan.cellBlocks[b]);
        ++bar->cellCount;
        bar->bVoicesChanged = true;
    }
    // Kept cells bring their range marks back.
    ForgetRangeMarkSpan();
    for (uint32_t j = 0; j < systemCount; ++j) {
        MVSystem* system = systems[j];
        system->staveSpacing.Adopt(plan.spacingBlocks[j]);
        system->extraSpacingMM.Adopt(plan.extraBlocks[j]);
        system->hidden.Adopt(plan.hiddenBlocks[j]);
        ++system->perStaveCount;
        // The former top stave is now second. If it still has the system spacing it had as the top
        // one, it gets the stave spacing instead; a spacing that differs from the default is left
        // alone.
        if (g == 0 && hadStaves && system->perStaveCount > 1 &&
            MVScoreStavesNear(system->staveSpacing[1], systemSpacing)) {
            system->staveSpacing[1] = staveSpacing;
            if (!spacings)
                system->extraSpacingMM[1] = 0;
        }
    }
    staves.Adopt(plan.staveBlock);
    ++staveCount;
    part->staves.Adopt(plan.partBlock);
    ++part->staveCount;
    // The score owns the blocks from here, so the plan must let go of them before it is destroyed.
    plan.Release();
    RenumberStaves(g);
    MarkSystemsDirty();
    stave->part = part;
    bLayoutDirty = true;
    return true;
}

// Takes the stave out of its part, the bars and the systems. cells needs room for one pointer per
// bar and receives the removed cells, which the caller then owns; spacings may be null, otherwise
// it needs one place per system. On false nothing has changed.
bool MVScore::DetachStave(MVStave* stave, MVCell** cells, float* spacings)
{
    if (!stave || !cells || stave->index >= staveCount || staves[stave->index] != stave || !stave->part)
        return false;
    MVPart* part = stave->part;
    const uint32_t place = part->FindStave(stave);
    if (place == kMVIndexNone)
        return false;
    const uint32_t i = stave->index;

    MVScoreStavesPlan plan;
    // A removal that leaves nothing also yields a null block, so this flag tells an empty result
    // from a lack of memory.
    bool failed = false;
    for (uint32_t b = 0; b < barCount && !plan.failed; ++b) {
        MVBar* bar = bars[b];
        if (i >= bar->cellCount) {
            plan.failed = true;
            break;
        }
        MVCell** block = MVArrayBuildRemoved<MVCell*>(bar->cells.Get(), bar->cellCount, i, 1, failed);
        plan.Keep(plan.cellBlocks, block, !failed);
    }
    for (uint32_t j = 0; j < systemCount && !plan.failed; ++j) {
        MVSystem* system = systems[j];
        const uint32_t n = system->perStaveCount;
        if (i >= n) {
            // Null entries keep the lists in step with the system index for a system without this
            // column.
            plan.Keep<float>(plan.spacingBlocks, nullptr, true);
            plan.Keep<float>(plan.extraBlocks, nullptr, true);
            plan.Keep<bool>(plan.hiddenBlocks, nullptr, true);
            continue;
        }
        float* spacing = MVArrayBuildRemoved<float>(system->staveSpacing.Get(), n, i, 1, failed);
        plan.Keep(plan.spacingBlocks, spacing, !failed);
        float* extra = MVArrayBuildRemoved<float>(system->extraSpacingMM.Get(), n, i, 1, failed);
        plan.Keep(plan.extraBlocks, extra, !failed);
        bool* hidden = MVArrayBuildRemoved<bool>(system->hidden.Get(), n, i, 1, failed);
        plan.Keep(plan.hiddenBlocks, hidden, !failed);
    }
    if (!plan.failed) {
        plan.staveBlock = MVArrayBuildRemoved<MVStave*>(staves.Get(), staveCount, i, 1, failed);
        plan.failed = failed;
    }
    if (!plan.failed) {
        plan.partBlock = MVArrayBuildRemoved<MVStave*>(part->staves.Get(), part->staveCount, place, 1, failed);
        plan.failed = failed;
    }
    if (plan.failed)
        return false;

    // Left until nothing can fail any more, and done while the stave's cells are still in their
    // bars.
    BreakConnections(stave);
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        // Fetched before the bar's array is replaced below.
        MVCell* cell = bar->cells[i];
        cells[b] = cell;
        bar->DetachFromScene();
        // A cell without a bar counts as free: AttachStave may take it again and
        // DestroyDetachedCells may delete it.
        cell->bar = nullptr;
        // A null block (the last stave left) frees the old array.
        bar->cells.Adopt(plan.cellBlocks[b]);
        --bar->cellCount;
    }
    for (uint32_t j = 0; j < systemCount; ++j) {
        MVSystem* system = systems[j];
        if (i < system->perStaveCount) {
            if (spacings)
                spacings[j] = system->staveSpacing[i];
            system->staveSpacing.Adopt(plan.spacingBlocks[j]);
            system->extraSpacingMM.Adopt(plan.extraBlocks[j]);
            system->hidden.Adopt(plan.hiddenBlocks[j]);
            --system->perStaveCount;
            // The reverse of the step in AttachStave: the stave that moves up to the top swaps the
            // default stave spacing for the system spacing.
            if (i == 0 && system->perStaveCount > 0 && MVScoreStavesNear(system->staveSpacing[0], staveSpacing))
                system->staveSpacing[0] = systemSpacing;
        }
        system->link.Dirty();
    }
    staves.Adopt(plan.staveBlock);
    --staveCount;
    part->staves.Adopt(plan.partBlock);
    --part->staveCount;
    plan.Release();
    RenumberStaves(i);
    // Having neither part nor index is what marks a stave as detached; AttachStave and
    // DestroyStave refuse it otherwise.
    stave->part = nullptr;
    stave->index = kMVIndexNone;
    bLayoutDirty = true;
    return true;
}

// Copies the key of each bar from the first other stave that is not percussion, shifted by the
// difference between the two transpositions. Without such a stave the keys stay as they are.
void MVScore::SetStaveKeysFromScore(MVStave* stave)
{
    if (!stave || stave->staffType == MVStaffTypePercussion || stave->index >= staveCount ||
        staves[stave->index] != stave)
        return;
    const MVStave* source = nullptr;
    for (uint32_t i = 0; i < staveCount && !source; ++i)
        if (staves[i] && staves[i] != stave && staves[i]->staffType != MVStaffTypePercussion)
            source = staves[i];
    if (!source)
        return;
    // Written = sounding - the stave's shift, for the source and this one.
    const int shift = MVScoreStavesTransposeSemitones(*source) - MVScoreStavesTransposeSemitones(*stave);
    for (uint32_t b = 0; b < barCount; ++b) {
        MVCell* cell = bars[b]->GetCell(stave->index);
        const MVCell* from = bars[b]->GetCell(source->index);
        if (!cell || !from)
            continue;
        const MVKeyType key = MVScoreStavesShiftKey(from->key, shift);
        // Cells that already have the right key are not marked as changed.
        if (cell->key == key)
            continue;
        cell->key = key;
        cell->keyLink.Dirty();
        cell->MarkVoicesChanged();
    }
    bLayoutDirty = true;
}

bool MVScore::DestroyStave(MVStave* stave)
{
    if (!stave)
        return true;
    if (stave->part || stave->index != kMVIndexNone)
        return false;
    // Links into this stave from the staves it is linked with would dangle,
    // and so would a link made one way only from a stave of the score.
    const auto unlink = [stave](MVStave* other) {
        if (!other || other == stave)
            return;
        LVector<MVStave*>& back = other->linkedStaves;
        // Closes the gaps in place and keeps the order: A, S, B, S without S becomes A, B.
        uint64_t kept = 0;
        for (uint64_t k = 0; k < back.GetCount(); ++k)
            if (back[k] != stave)
                back[kept++] = back[k];
        back.SetCount(kept);
    };
    for (MVStave* other : stave->linkedStaves)
        unlink(other);
    // This pass finds the links that stave->linkedStaves does not know of.
    for (uint32_t i = 0; i < staveCount; ++i)
        unlink(staves[i]);
    stave->linkedStaves.SetCount(0);
    delete stave;
    return true;
}

void MVScore::DestroyDetachedCells(MVCell** cells, unsigned count)
{
    if (!cells)
        return;
    for (unsigned i = 0; i < count; ++i) {
        // A cell that went back into a bar belongs to that bar.
        if (cells[i] && !cells[i]->bar)
            delete cells[i];
        // The slot is cleared either way, so a second call on the same array deletes nothing.
        cells[i] = nullptr;
    }
}

// Moves the stave among those of its own part; a delta that would leave the part is cut to its
// edge. With 4 staves and the stave at place 1, a delta of 5 becomes 2 and one of -5 becomes -1.
void MVScore::MoveStaveInPart(MVStave* stave, int delta)
{
    if (!stave || !stave->part || stave->index >= staveCount || staves[stave->index] != stave)
        return;
    MVPart* part = stave->part;
    const uint32_t p = part->FindStave(stave);
    if (p == kMVIndexNone)
        return;
    const int64_t up = -static_cast<int64_t>(p);
    const int64_t down = static_cast<int64_t>(part->staveCount) - 1 - p;
    int64_t clamped = delta;
    if (clamped < up)
        clamped = up;
    if (clamped > down)
        clamped = down;
    if (clamped == 0)
        return;
    const int d = static_cast<int>(clamped);
    const uint32_t g = stave->index;
    // The staves of a part lie next to each other in the score's array, so the same distance holds
    // for the part and for the score.
    MVArrayMove(part->staves, part->staveCount, p, 1, d);
    MVArrayMove(staves, staveCount, g, 1, d);
    for (uint32_t j = 0; j < systemCount; ++j)
        MVArrayMove(systems[j]->hidden, systems[j]->perStaveCount, g, 1, d);
    for (uint32_t b = 0; b < barCount; ++b)
        MVArrayMove(bars[b]->cells, bars[b]->cellCount, g, 1, d);
    RenumberStaves(0);
    bLayoutDirty = true;
}

void MVScore::MarkStaveVoiceChanged(const unsigned* staveIndices, size_t count)
{
    if (!staveIndices || count == 0)
        return;
    for (size_t k = 0; k < count; ++k)
        for (uint32_t b = 0; b < barCount; ++b)
            if (MVCell* cell = bars[b]->GetCell(staveIndices[k]))
                cell->MarkVoicesChanged();
    bLayoutDirty = true;
}

namespace {

template <class T>
void MVScoreStavesDirtyMarks(LList<T>& marks)
{
    for (T* mark = marks.GetHead(); mark; mark = static_cast<T*>(mark->next))
        mark->link.Dirty();
}

// The points below the stave's top of every mark that starts on it.
template <class T>
void MVScoreStavesShiftRangeMarks(LVector<T*>& marks, unsigned staveIndex, float delta)
{
    // The stave a mark starts on decides for the whole mark: its points below the top move
    // together, even if it ends on another stave.
    for (T* mark : marks) {
        const auto* start = mark ? mark->GetStart() : nullptr;
        if (!start || !start->cell || !start->cell->stave || start->cell->stave->index != staveIndex)
            continue;
        for (auto* point : mark->points)
            if (point && point->binding.y > 0)
                point->binding.y += delta;
        mark->DirtyLinks();
    }
}

} // namespace

void MVScore::AdjustStaveAttachedObjects(unsigned staveIndex, float delta)
{
    // What hangs below a stave keeps its distance from the stave's foot
    // when the stave grows or shrinks; what stands above stays.
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        MVCell* cell = bar ? bar->GetCell(staveIndex) : nullptr;
        if (!cell)
            continue;
        // These calls move the positions; the dirtying of the links that follows is a separate
        // step for the same three lists.
        AdjustCellAttachedObjectsBindingPositionY(cell->cellTexts, delta);
        AdjustCellAttachedObjectsBindingPositionY(cell->dynamics, delta);
        AdjustCellAttachedObjectsBindingPositionY(cell->chords, delta);
        MVScoreStavesDirtyMarks(cell->cellTexts);
        MVScoreStavesDirtyMarks(cell->dynamics);
        MVScoreStavesDirtyMarks(cell->chords);
        for (MVVoice& voice : cell->voices)
            for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                for (MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next) {
                    if (!(lyric->binding.y > 0))
                        continue;
                    lyric->binding.y += delta;
                    // The segments follow the lyric's own position and are not tested one by one,
                    // so the pieces stay aligned.
                    for (MVBindingPosition& point : lyric->segments)
                        point.binding.y += delta;
                    lyric->Dirty();
                }
        // A bar's tempo changes: those on this stave's cell.
        for (MVDynamicTempo* tempo = bar->dynamicTempos.GetHead(); tempo;
             tempo = static_cast<MVDynamicTempo*>(tempo->next))
            if ((!tempo->cell || tempo->cell == cell) && tempo->binding.y > 0) {
                tempo->binding.y += delta;
                tempo->link.Dirty();
            }
        bar->MarkChanged();
    }
    // These marks are reached through the score's own lists, outside the loop over the bars, so
    // one that spans several bars is shifted once.
    MVScoreStavesShiftRangeMarks(hairpins, staveIndex, delta);
    MVScoreStavesShiftRangeMarks(octaveMarks, staveIndex, delta);
    MVScoreStavesShiftRangeMarks(pedalLines, staveIndex, delta);
    bLayoutDirty = true;
}

// A lineCount of 0 picks the type's usual number of lines. Nothing happens for an unknown type, or
// when type and line count are already as asked.
void MVScore::SetStaveType(MVStave* stave, MVStaffType type, unsigned lineCount, bool adjustMarks)
{
    if (!stave || type < MVStaffTypeStandard || type > MVStaffTypeNumbered)
        return;
    if (lineCount == 0)
        lineCount = MVScoreStavesDefaultLines(type);
    if (stave->staffType == type && stave->lineCount == lineCount)
        return;
    // Read before Set replaces the type and the lines, as the marks move by the difference between
    // the two heights.
    const float oldHeight = stave->GetStaveHeight();
    stave->Set(type, lineCount);
    bLayoutDirty = true;
    MarkStaveCellsChanged(stave);
    const float newHeight = stave->GetStaveHeight();
    // A detached stave has no valid index and so no cells in the score whose marks could be moved.
    if (adjustMarks && std::fabs(newHeight - oldHeight) >= kMVTolerance && stave->index < staveCount)
        AdjustStaveAttachedObjects(stave->index, newHeight - oldHeight);
}

void MVScore::SetTabStaveTuning(MVStave& stave, const MVStringTuningProps& props, const char* presetName)
{
    stave.tuningName[0] = 0;
    if (presetName)
        utf8strlcpy(stave.tuningName, presetName, sizeof(stave.tuningName));
    // Only the valid strings of props, from place 0.
    MVStringTuningProps normal = props;
    uint8_t strings[MVStringTuningProps::kMaxStrings] = {};
    unsigned count = props.stringCount;
    // Keeps the loop below within the strings array when the count in props is larger.
    if (count > MVStringTuningProps::kMaxStrings)
        count = MVStringTuningProps::kMaxStrings;
    for (unsigned i = 0; i < count; ++i)
        strings[i] = props.GetStringPitch(i);
    normal.stringCount = 0;
    if (count)
        normal.SetTuning(count, strings);
    else
        normal.firstString = 0;
    if (stave.tuning) {
        // Compared before the old tuning is overwritten; an equal tuning leaves the layout and the
        // cells unmarked.
        const bool same = *stave.tuning == normal;
        *stave.tuning = normal;
        if (same)
            return;
    } else {
        MVStringTuningProps* created = new (std::nothrow) MVStringTuningProps(normal);
        if (!created)
            return;
        stave.tuning.Assign(created);
    }
    // Other stave types store the tuning, but their lines and layout do not depend on it here.
    if (stave.IsTablature()) {
        bLayoutDirty = true;
        MarkStaveCellsChanged(&stave);
        // A tablature stave has one line per string; a tuning without strings leaves the line
        // count as it was.
        if (count)
            stave.lineCount = count;
    }
}

void MVScore::ResetTabStaveTuning(MVStave& stave)
{
    stave.tuningName[0] = 0;
    if (!stave.tuning)
        return;
    stave.tuning.Assign(nullptr);
    if (stave.IsTablature()) {
        // Without a tuning to follow, the stave returns to the six lines that are the default for
        // tablature.
        stave.lineCount = 6;
        bLayoutDirty = true;
        MarkStaveCellsChanged(&stave);
    }
}
