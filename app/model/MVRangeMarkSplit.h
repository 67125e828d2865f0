#pragma once

// The undo records of range-mark splits: applied by exchange, so that
// applying the same records again restores what the first application
// changed.

#include "app/model/MVRangeMark.h"
#include "library/core/LVector.h"

class MVScore;

// Each record to its mark: both positions empty detaches the mark (the
// record keeps its ends and owns it); one position set exchanges that end
// with the mark's, attached again when the cell differs; both set attach
// the mark there and empty the record.
template <class T>
void MVApplySplitRangeMark(MVScore& score, LVector<MVRangeMarkSplitData<T>>& records);
// Deletes the marks the records own (out of the score's vector too) and
// empties the records.
template <class T>
void MVClearSplitRangeMark(MVScore& score, LVector<MVRangeMarkSplitData<T>>& records);
// Appends record, or completes the one of the same mark: the ends it lacks
// (not for a created mark) and the ownership. Either way the ownership
// leaves record.
template <class T>
void MVMergeUndoSplitRangeMark(LVector<MVRangeMarkSplitData<T>>& records, MVRangeMarkSplitData<T>& record);
