/*
 * Carries out the records that a split of overlapping marks produces, and undoes them by the same
 * route. Applying a record trades places between it and its mark, so the record afterwards holds
 * what is needed to go back, and a second application restores the first state. Which ends of the
 * record have a cell decides between detaching, attaching and moving one end. Merging folds
 * records of several splits into one per mark, and clearing deletes the marks that the records
 * still own, so exactly one side must hold that ownership at a time.
 */
#include "app/model/MVRangeMarkSplit.h"

#include "app/model/MVScore.h"

namespace {

bool MVRangeMarkSplitIsSet(const MVRangeMarkSplitPosition& p)
{
    return p.cell != nullptr;
}

// Swaps x, y, xOffset and note, but leaves the point's cell alone: a cell change must go through
// detaching and attaching, which keep the cells' lists in step.
void MVRangeMarkSplitExchange(MVRangeMarkSplitPosition& p, MVBindingPosition& point)
{
    const MVRangeMarkSplitPosition old{point.cell, point.binding.x, point.binding.y, point.binding.xOffset,
                                       point.binding.note};
    point.binding.x = p.x;
    point.binding.y = p.y;
    point.binding.xOffset = p.xOffset;
    point.binding.note = p.note;
    p = old;
}

void MVRangeMarkSplitCopy(const MVRangeMarkSplitPosition& p, MVBindingPosition& point)
{
    point.binding.x = p.x;
    point.binding.y = p.y;
    point.binding.xOffset = p.xOffset;
    point.binding.note = p.note;
}

MVRangeMarkSplitPosition MVRangeMarkSplitOf(const MVBindingPosition& point)
{
    return {point.cell, point.binding.x, point.binding.y, point.binding.xOffset, point.binding.note};
}

} // namespace

template <class T>
void MVApplySplitRangeMark(MVScore& score, LVector<MVRangeMarkSplitData<T>>& records)
{
    for (MVRangeMarkSplitData<T>& r : records) {
        T* mark = r.mark;
        if (!mark || mark->points.IsEmpty())
            continue;
        auto* start = mark->GetStart();
        auto* end = mark->GetEnd();
        const bool hasStart = MVRangeMarkSplitIsSet(r.start);
        const bool hasEnd = MVRangeMarkSplitIsSet(r.end);
        if (!hasStart && !hasEnd) {
            // A detached mark has nothing to give back.
            if (!start->cell || !end->cell)
                continue;
            // The ends are saved before the detach, which sets both cells to null. With both ends
            // filled, the next application takes the attach branch.
            r.start = MVRangeMarkSplitOf(*start);
            r.end = MVRangeMarkSplitOf(*end);
            score.DetachRangeMark(mark);
            r.bOwned = true;
        } else if (hasStart && hasEnd) {
            // Merged records can put back a mark that is still attached:
            // it must leave its present cells, or they would keep listing it.
            if (start->cell || end->cell)
                score.DetachRangeMark(mark);
            score.AttachRangeMark(mark, r.start.cell, r.end.cell);
            // Attaching keeps the pieces it had: only the ends count.
            start = mark->GetStart();
            end = mark->GetEnd();
            MVRangeMarkSplitCopy(r.start, *start);
            MVRangeMarkSplitCopy(r.end, *end);
            r.start = {};
            r.end = {};
            r.bOwned = false;
        } else {
            if (!start->cell || !end->cell)
                continue;
            // Read before any detach, which would clear both cells in the points.
            MVCell* s = start->cell;
            MVCell* e = end->cell;
            MVRangeMarkSplitPosition& p = hasEnd ? r.end : r.start;
            MVCell* cell = p.cell;
            // Within one cell only the place changes, so the cell's list stays valid and a new
            // layout is enough. With the end at x 30 and a record for x 12 in the same cell, the
            // mark then ends at 12 and the record holds 30.
            const bool moves = cell != (hasEnd ? e : s);
            if (moves)
                score.DetachRangeMark(mark);
            start = mark->GetStart();
            end = mark->GetEnd();
            // After a detach the point's cell is null, so the record would come out of the
            // exchange looking empty, and the next application would detach the mark instead of
            // moving the end back.
            MVRangeMarkSplitExchange(p, hasEnd ? *end : *start);
            // The exchange hands the old cell to the record.
            p.cell = hasEnd ? e : s;
            if (moves)
                score.AttachRangeMark(mark, hasEnd ? s : cell, hasEnd ? cell : e);
            else
                score.bLayoutDirty = true;
        }
    }
}

template <class T>
void MVClearSplitRangeMark(MVScore& score, LVector<MVRangeMarkSplitData<T>>& records)
{
    for (MVRangeMarkSplitData<T>& r : records) {
        if (!r.bOwned || !r.mark)
            continue;
        // Owned marks are detached; one that is not stays in the score.
        const auto* start = r.mark->GetStart();
        const auto* end = r.mark->GetEnd();
        if ((start && start->cell) || (end && end->cell))
            continue;
        // Takes the mark out of the score's vector as well as deleting it.
        score.DestroyRangeMark(r.mark);
        r.mark = nullptr;
    }
    records.SetCount(0);
}

template <class T>
void MVMergeUndoSplitRangeMark(LVector<MVRangeMarkSplitData<T>>& records, MVRangeMarkSplitData<T>& record)
{
    for (MVRangeMarkSplitData<T>& r : records) {
        if (r.mark != record.mark)
            continue;
        // On a created mark, two empty ends tell the next application to detach it. Filling them
        // in would make it attach instead.
        if (!r.bCreated) {
            if (!MVRangeMarkSplitIsSet(r.start))
                r.start = record.start;
            if (!MVRangeMarkSplitIsSet(r.end))
                r.end = record.end;
        }
        r.bOwned = r.bOwned || record.bOwned;
        record.bOwned = false;
        return;
    }
    MVRangeMarkSplitData<T> added;
    added.mark = record.mark;
    added.bCreated = record.bCreated;
    added.bOwned = record.bOwned;
    if (MVRangeMarkSplitIsSet(record.start))
        added.start = record.start;
    if (MVRangeMarkSplitIsSet(record.end))
        added.end = record.end;
    // One owner: the mark goes with the added record, and stays the
    // caller's when there was no room for it.
    if (records.Add(added))
        record.bOwned = false;
}

#define MV_RANGE_MARK_SPLIT_INSTANCES(T)                                                                     \
    template void MVApplySplitRangeMark<T>(MVScore&, LVector<MVRangeMarkSplitData<T>>&);                     \
    template void MVClearSplitRangeMark<T>(MVScore&, LVector<MVRangeMarkSplitData<T>>&);                     \
    template void MVMergeUndoSplitRangeMark<T>(LVector<MVRangeMarkSplitData<T>>&, MVRangeMarkSplitData<T>&);

MV_RANGE_MARK_SPLIT_INSTANCES(MVHairpin)
MV_RANGE_MARK_SPLIT_INSTANCES(MVOctaveMark)
MV_RANGE_MARK_SPLIT_INSTANCES(MVPedalLine)
MV_RANGE_MARK_SPLIT_INSTANCES(MVGuitarLine)
MV_RANGE_MARK_SPLIT_INSTANCES(MVVibrato)
#undef MV_RANGE_MARK_SPLIT_INSTANCES
