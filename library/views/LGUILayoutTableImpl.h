/*
 * Turns rows of spanning cells into pixel positions in two stages. Measuring settles stacking and
 * column visibility for a scale, then builds running arrays in which entry i is where column or
 * row i starts and the last entry is the total. Layout spreads the spare size over those edges and
 * hands the cells their slots. Completed rows hang in the rows list; the row being built waits in
 * openRow, unseen by the walks until EndRow links it. The width must be measured before heights
 * for a width or a grid layout, since both read the stored edges.
 */
#pragma once

// The table's template bodies; included by LGUILayoutTable.h only.

namespace LGUILayoutDetail {

// Callers add in 64 bits and narrow here, so a long sum stops at the limit instead of wrapping
// round to the other sign.
inline int32_t Clamp(int64_t value)
{
    return value > kLGUILayoutUnlimited ? kLGUILayoutUnlimited : value < -kLGUILayoutUnlimited ? -kLGUILayoutUnlimited
                                                                                               : int32_t(value);
}

// A fresh array of n zeros; false when it could not be had.
inline bool Zeroed(LVector<int>& array, int64_t n)
{
    array = LVector<int>();
    // The count is the only sign of failure, so it is compared before an element is touched.
    array.SetSize(uint64_t(n));
    if (int64_t(array.GetCount()) != n)
        return false;
    for (int& value : array)
        value = 0;
    return true;
}

// Pushes every edge from first to last by d when d is positive and first
// lies within the edges.
inline void Push(LVector<int>& edges, int64_t d, int64_t first, int64_t last)
{
    // A d of zero or less means the slot is already large enough; edges never move back. Moving
    // the whole tail keeps the later slots at their size: edges 0, 50, 80 pushed by 20 from index
    // 1 become 0, 70, 100. The caller must keep last inside the array.
    if (d <= 0 || first > last || first < 0)
        return;
    for (int64_t k = first; k <= last; ++k)
        edges[uint64_t(k)] = Clamp(int64_t(edges[uint64_t(k)]) + d);
}

// The edges for a size: the minimum edges plus the spare size shared by
// the running weight sums, so rounding never accumulates.
inline void EdgesFor(LVector<int>& out, const LVector<int>& edges, const LVector<int>& sums, int count, int minimum,
                     int weight, int size)
{
    // On failure the result stays empty, and callers notice that by its count.
    out = LVector<int>();
    out.SetSize(uint64_t(count) + 1);
    if (int64_t(out.GetCount()) != int64_t(count) + 1 || int64_t(edges.GetCount()) < int64_t(count) + 1 ||
        int64_t(sums.GetCount()) < int64_t(count) + 1) {
        out = LVector<int>();
        return;
    }
    // Below the minimum size, or without weight, the minimum edges are used as they are, so the
    // content may reach past the given size.
    const bool share = minimum < size && weight > 0;
    // Each edge takes its part of the whole spare size, not of what the edge before left over.
    // With 10 spare pixels and sums 0, 1, 2, 3 the edges move by 0, 3, 6 and 10, so the slots gain
    // 3, 3 and 4 and nothing is lost.
    for (int i = 0; i <= count; ++i)
        out[uint64_t(i)] = share ? Clamp(edges[uint64_t(i)] + (int64_t(size) - minimum) * sums[uint64_t(i)] / weight)
                                 : edges[uint64_t(i)];
}

} // namespace LGUILayoutDetail

template <class W>
void LGUILayoutTableTemplate<W>::DeleteRows()
{
    // The row is unlinked before it is deleted, and its destructor deletes its cells. Cell
    // pointers handed out by AddCell or the lookups dangle after this.
    while (Row* row = rows) {
        rows = row->next;
        delete row;
    }
}

template <class W>
void LGUILayoutTableTemplate<W>::StartTable(W& tableWindow)
{
    window = &tableWindow;
    DeleteRows();
    rowCount = 0;
    columnCount = 0;
    // The old edges no longer describe the table; MeasureMinHeightForWidth does nothing until the
    // width is measured again. Column breakpoints and the stack scale survive a restart.
    bMeasured = false;
}

template <class W>
void LGUILayoutTableTemplate<W>::StartRow()
{
    // A row still open is completed first, otherwise its pointer would be overwritten and its
    // cells lost.
    EndRow();
    openRow = new (std::nothrow) Row(window);
}

template <class W>
void LGUILayoutTableTemplate<W>::EndRow()
{
    // Harmless without an open row, which lets StartRow, EndTable and measuring call it freely.
    Row* row = openRow;
    if (!row)
        return;
    openRow = nullptr;
    row->next = nullptr;
    if (!rows) {
        rows = row;
        return;
    }
    // Rows are linked at the end because the position in the list is the row index.
    Row* last = rows;
    while (last->next)
        last = last->next;
    last->next = row;
}

template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddCell(Cell* cell)
{
    if (!openRow)
        StartRow();
    if (!cell)
        cell = LGUILayoutSpacerTemplate<W>::NewDefault();
    if (!openRow || !cell)
        return cell;
    openRow->Append(cell);
    // Layout drives the responsive measuring only for a top level table, so a table added as a
    // cell must lose the flag and follow the scale of the table around it.
    cell->bTopLevel = false;
    return cell;
}

template <class W>
void LGUILayoutTableTemplate<W>::SetColumnVisibleBreakpoint(uint64_t column, double scale)
{
    // The array only grows, so setting a low column later does not drop records of higher ones.
    // Nothing is shown or hidden here; the next width measurement evaluates the breakpoint.
    if (columns.GetCount() < column + 1)
        columns.SetSize(column + 1);
    if (columns.GetCount() < column + 1)
        return;
    columns[column].bHasBreakpoint = true;
    columns[column].breakpoint = scale;
}

// Sets rowCount and columnCount from the spans. A row span may reach below the last row in the
// list: a single row holding a cell of row span 3 gives a rowCount of 3. Columns covered by a row
// span from above are not skipped, as a cell's column is the sum of the spans before it in its own
// row. Hidden cells count too, so hiding one does not shift its neighbours.
template <class W>
void LGUILayoutTableTemplate<W>::Count()
{
    int64_t rowTotal = 0, columnTotal = 0;
    int64_t index = 0;
    for (Row* row = rows; row; row = row->next, ++index) {
        int64_t spans = 0, tallest = 0;
        for (Cell* cell = row->firstCell; cell; cell = cell->next) {
            spans += ColSpan(*cell);
            tallest = RowSpan(*cell) > tallest ? RowSpan(*cell) : tallest;
        }
        columnTotal = spans > columnTotal ? spans : columnTotal;
        if (row->firstCell)
            rowTotal = index + tallest > rowTotal ? index + tallest : rowTotal;
        else
            ++rowTotal;
    }
    rowCount = LGUILayoutDetail::Clamp(rowTotal);
    columnCount = LGUILayoutDetail::Clamp(columnTotal);
}

// Measures for one scale and leaves in nextScale the next lower scale at which the layout changes.
// A value equal to the scale itself means there is no further step. An enclosing table reads it
// the same way, so steps of nested tables travel upwards.
template <class W>
void LGUILayoutTableTemplate<W>::MeasureMinWidthResponsive(double scale)
{
    EndRow();
    if (bStackEnabled)
        bStacked = scale <= stackScale;

    // The largest step below this scale that any cell reports.
    double n = scale;
    // The row is measured before its cells are read, because measuring is what refreshes their
    // nextScale. With scale 2.0 and cells reporting 1.5 and 1.2, n becomes 1.5, so no step in
    // between is jumped over.
    for (Row* row = rows; row; row = row->next) {
        row->MeasureMinWidthResponsive(scale);
        for (Cell* cell = row->firstCell; cell; cell = cell->next)
            if (cell->nextScale < scale && (n == scale || cell->nextScale > n))
                n = cell->nextScale;
    }
    // Stacking begins at stackScale itself, so that exact value is the step, unless a cell changes
    // at a higher scale.
    if (bStackEnabled && !bStacked && (n == scale || n < stackScale))
        n = stackScale;

    Count();

    if (columns.GetCount() < uint64_t(columnCount))
        columns.SetSize(uint64_t(columnCount));
    // If the array could not grow, only the records that exist are evaluated; IsColumnShown takes
    // a column without a record as shown.
    const uint64_t known = columns.GetCount() < uint64_t(columnCount) ? columns.GetCount() : uint64_t(columnCount);
    double widest = 0;
    for (uint64_t c = 0; c < known; ++c) {
        LGUILayoutTableColumnAttributes& column = columns[c];
        if (!column.bHasBreakpoint)
            continue;
        // Must be settled before the measuring below, which leaves out the cells of hidden
        // columns.
        column.bVisible = scale >= column.breakpoint;
        if (column.bVisible && column.breakpoint > widest)
            widest = column.breakpoint;
    }
    // The next step hides the column that goes first.
    if (widest > 0 && (n == scale || n < widest))
        n = widest - 0.0001;

    if (bStacked) {
        MeasureStacked();
    } else if (!MeasureGrid()) {
        // Counts and edges are emptied together, so that later calls find no array of the expected
        // length and return early.
        rowCount = columnCount = 0;
        colEdges = colWeightSums = rowEdges = rowWeightSums = LVector<int>();
        this->attributes.minWidth = this->attributes.minHeight = 0;
    }
    this->nextScale = n;
    bMeasured = true;
}

// Measures the cells as one pile: the widest minimum width and the sum of the minimum heights.
// Cells of 80 by 20 and 120 by 30 give 120 by 50. The edge arrays are dropped, as LayoutStacked
// works from the cells alone.
template <class W>
void LGUILayoutTableTemplate<W>::MeasureStacked()
{
    colEdges = colWeightSums = colEdgesForWidth = LVector<int>();
    rowEdges = rowWeightSums = rowEdgesForHeight = LVector<int>();
    LGUILayoutAttributes& a = this->attributes;
    a.minWidth = 0;
    a.minHeight = 0;
    a.weightX = 100;
    // Without vertical weight the pile counts as fixed at its minimum height in an enclosing
    // table.
    a.weightY = 0;
    int64_t height = 0;
    int widest = 0;
    ForEachCell([&](Cell& cell, int column, int) {
        if (!cell.bVisible || !IsColumnShown(column))
            return;
        a.minWidth = cell.attributes.minWidth > a.minWidth ? cell.attributes.minWidth : a.minWidth;
        height += cell.attributes.minHeight;
        widest = LargestWidth(cell) > widest ? LargestWidth(cell) : widest;
    });
    a.minHeight = LGUILayoutDetail::Clamp(height);
    a.maxWidth = widest;
}

// Builds weights, largest sizes and minimum edges for the unstacked form. Working arrays are
// checked before use, and a false answer makes the caller reset the table to empty.
template <class W>
bool LGUILayoutTableTemplate<W>::MeasureGrid()
{
    using LGUILayoutDetail::Clamp;
    const int64_t columnsN = columnCount, rowsN = rowCount;
    LVector<int> rowWeight, rowLargest, columnWeight, columnLargest;
    rowWeight.SetSize(uint64_t(rowsN));
    rowLargest.SetSize(uint64_t(rowsN));
    columnWeight.SetSize(uint64_t(columnsN));
    columnLargest.SetSize(uint64_t(columnsN));
    if (int64_t(rowWeight.GetCount()) != rowsN || int64_t(rowLargest.GetCount()) != rowsN ||
        int64_t(columnWeight.GetCount()) != columnsN || int64_t(columnLargest.GetCount()) != columnsN)
        return false;
    for (int64_t r = 0; r < rowsN; ++r) {
        // The unlimited value marks a row or column in which no visible cell has been seen yet. It
        // also lets the first weight win the search for the smallest.
        rowWeight[uint64_t(r)] = kLGUILayoutUnlimited;
        rowLargest[uint64_t(r)] = 0;
    }
    for (int64_t c = 0; c < columnsN; ++c) {
        columnWeight[uint64_t(c)] = kLGUILayoutUnlimited;
        columnLargest[uint64_t(c)] = 0;
    }

    ForEachCell([&](Cell& cell, int c, int r) {
        if (c >= columnsN || r >= rowsN)
            return;
        // A hidden column gets weight 0 and so takes no spare width, and its cells have no say in
        // the weight or height of their rows.
        if (!IsColumnShown(c)) {
            columnWeight[uint64_t(c)] = 0;
            return;
        }
        if (!cell.bVisible)
            return;
        const LGUILayoutAttributes& a = cell.attributes;
        int& rw = rowWeight[uint64_t(r)];
        int& cw = columnWeight[uint64_t(c)];
        int& rl = rowLargest[uint64_t(r)];
        int& cl = columnLargest[uint64_t(c)];
        // The smallest weight wins, so one cell of weight 0 keeps its whole row or column from
        // stretching, while the largest size is the maximum over the cells. A spanning cell counts
        // only in its first row and column.
        rw = a.weightY < rw ? a.weightY : rw;
        cw = a.weightX < cw ? a.weightX : cw;
        rl = LargestHeight(cell) > rl ? LargestHeight(cell) : rl;
        cl = LargestWidth(cell) > cl ? LargestWidth(cell) : cl;
    });

    // Weights and largest sizes of the rows and columns that have cells.
    auto sum = [](const LVector<int>& weights, const LVector<int>& largest, int32_t& weight, int32_t& most) {
        int64_t weightTotal = 0, largestTotal = 0;
        bool unlimited = false;
        for (uint64_t i = 0; i < weights.GetCount(); ++i) {
            // Still marked, so it holds no visible cell and adds neither weight nor size.
            if (weights[i] == kLGUILayoutUnlimited)
                continue;
            weightTotal += weights[i];
            if (largest[i] == kLGUILayoutUnlimited)
                unlimited = true;
            largestTotal += largest[i];
        }
        weight = Clamp(weightTotal);
        most = unlimited ? kLGUILayoutUnlimited : Clamp(largestTotal);
    };
    LGUILayoutAttributes& a = this->attributes;
    sum(rowWeight, rowLargest, a.weightY, a.maxHeight);
    sum(columnWeight, columnLargest, a.weightX, a.maxWidth);

    // These were derived from the old edges and would be stale.
    colEdgesForWidth = rowEdgesForHeight = LVector<int>();
    if (!LGUILayoutDetail::Zeroed(colEdges, columnsN + 1) || !LGUILayoutDetail::Zeroed(colWeightSums, columnsN + 1) ||
        !LGUILayoutDetail::Zeroed(rowEdges, rowsN + 1) || !LGUILayoutDetail::Zeroed(rowWeightSums, rowsN + 1))
        return false;

    // Single spans first; spanning cells then widen only their last
    // column (or row) by what is still missing.
    for (int pass = 0; pass < 2; ++pass)
        ForEachCell([&](Cell& cell, int c, int r) {
            if (!cell.bVisible || !IsColumnShown(c))
                return;
            const int s = ColSpan(cell), t = RowSpan(cell);
            // The distance between edges c and c + s must be at least the cell's minimum; what is
            // missing pushes edge c + s and all after it. With edges 0, 50, 80 a cell over both
            // columns with minimum 100 lacks 20 and gives 0, 50, 100. Single cells visited again
            // in the second pass lack nothing, since the pushes never narrow a slot.
            if ((pass == 1 || s == 1) && int64_t(c) + s <= columnsN)
                LGUILayoutDetail::Push(colEdges,
                                       int64_t(colEdges[uint64_t(c)]) + cell.attributes.minWidth -
                                           colEdges[uint64_t(c + s)],
                                       c + s, columnsN);
            if ((pass == 1 || t == 1) && int64_t(r) + t <= rowsN)
                LGUILayoutDetail::Push(rowEdges,
                                       int64_t(rowEdges[uint64_t(r)]) + cell.attributes.minHeight -
                                           rowEdges[uint64_t(r + t)],
                                       r + t, rowsN);
        });

    // Unused columns repeat the previous sum and gain nothing when spare width is shared. The last
    // sum matches the total weight, so the last edge lands on the full size.
    for (int64_t c = 0; c < columnsN; ++c) {
        const int w = columnWeight[uint64_t(c)];
        colWeightSums[uint64_t(c + 1)] = Clamp(int64_t(colWeightSums[uint64_t(c)]) + (w == kLGUILayoutUnlimited ? 0 : w));
    }
    for (int64_t r = 0; r < rowsN; ++r) {
        const int w = rowWeight[uint64_t(r)];
        rowWeightSums[uint64_t(r + 1)] = Clamp(int64_t(rowWeightSums[uint64_t(r)]) + (w == kLGUILayoutUnlimited ? 0 : w));
    }
    a.minWidth = colEdges[uint64_t(columnsN)];
    a.minHeight = rowEdges[uint64_t(rowsN)];
    return true;
}

// Recomputes the row edges for a known width, for cells whose height depends on it. Does nothing
// before the width has been measured or while stacked, where there are no edges to work from.
template <class W>
void LGUILayoutTableTemplate<W>::MeasureMinHeightForWidth(int width)
{
    if (!bMeasured || bStacked)
        return;
    const LGUILayoutAttributes& a = this->attributes;
    LGUILayoutDetail::EdgesFor(colEdgesForWidth, colEdges, colWeightSums, columnCount, a.minWidth, a.weightX, width);
    if (int64_t(colEdgesForWidth.GetCount()) != int64_t(columnCount) + 1 ||
        int64_t(rowEdges.GetCount()) != int64_t(rowCount) + 1)
        return;
    // Starting from zero lets rows shrink again when a wider width needs less height. This comes
    // after the checks, so a failure keeps the edges measured earlier.
    for (int& edge : rowEdges)
        edge = 0;
    const int64_t rowsN = rowCount;
    ForEachCell([&](Cell& cell, int c, int r) {
        if (!cell.bVisible || !IsColumnShown(c))
            return;
        const int s = ColSpan(cell), t = RowSpan(cell);
        if (int64_t(c) + s > columnCount || r >= rowsN)
            return;
        // Updates the cell's own minimum height, which the push below reads; a nested table
        // repeats the whole step for its share of the width.
        cell.MeasureMinHeightForWidth(colEdgesForWidth[uint64_t(c + s)] - colEdgesForWidth[uint64_t(c)]);
        if (int64_t(r) + t <= rowsN)
            LGUILayoutDetail::Push(rowEdges,
                                   int64_t(rowEdges[uint64_t(r)]) + cell.attributes.minHeight - rowEdges[uint64_t(r + t)],
                                   r + t, rowsN);
    });
    this->attributes.minHeight = rowEdges[uint64_t(rowCount)];
}

template <class W>
void LGUILayoutTableTemplate<W>::Layout(W& target, int x, int y, int width, int height)
{
    // Has to come first, because the choice between stack and grid and the edges both come from
    // measuring.
    if (this->bTopLevel)
        LGUILayoutDriveResponsive<W>(*this, target, width);
    if (bStacked)
        LayoutStacked(target, x, y, width);
    else
        LayoutGrid(target, x, y, width, height);
    ApplyColumnVisibility(target);
}

template <class W>
void LGUILayoutTableTemplate<W>::LayoutStacked(W& target, int x, int y, int width)
{
    int64_t top = y;
    ForEachCell([&](Cell& cell, int c, int) {
        if (!cell.bVisible || !IsColumnShown(c))
            return;
        // A cell without horizontal weight keeps its minimum width. In a width of 300 a cell of
        // 100 starts at offset 0, 100 or 200 for start, centre and end.
        const int cw = LargestWidth(cell);
        int left = x, w = width;
        if (cw < width) {
            w = cw;
            if (cell.attributes.alignX == 1)
                left = int(x + (int64_t(width) - cw) / 2);
            else if (cell.attributes.alignX == 2)
                left = int(x + int64_t(width) - cw);
        }
        // The cells get exactly their minimum height, whatever height the table was given.
        cell.Layout(target, left, LGUILayoutDetail::Clamp(top), w, cell.attributes.minHeight);
        top += cell.attributes.minHeight;
    });
}

template <class W>
void LGUILayoutTableTemplate<W>::LayoutGrid(W& target, int x, int y, int width, int height)
{
    const LGUILayoutAttributes& a = this->attributes;
    LGUILayoutDetail::EdgesFor(colEdgesForWidth, colEdges, colWeightSums, columnCount, a.minWidth, a.weightX, width);
    LGUILayoutDetail::EdgesFor(rowEdgesForHeight, rowEdges, rowWeightSums, rowCount, a.minHeight, a.weightY, height);
    // Without edges no cell is moved.
    if (int64_t(colEdgesForWidth.GetCount()) != int64_t(columnCount) + 1 ||
        int64_t(rowEdgesForHeight.GetCount()) != int64_t(rowCount) + 1)
        return;
    const LVector<int>& e = colEdgesForWidth;
    const LVector<int>& f = rowEdgesForHeight;
    // Where a larger slot leaves room: start, centre (rounded down) or end.
    auto place = [](int slot, int largest, int align, int& offset, int& size) {
        // A cell that may grow past the slot is cut to the slot. A largest size of 50 in a slot of
        // 101 is centred at offset 25.
        offset = 0;
        size = slot;
        if (largest < slot) {
            size = largest;
            offset = align == 1 ? (slot - largest) / 2 : align == 2 ? slot - largest : 0;
        }
    };
    ForEachCell([&](Cell& cell, int c, int r) {
        // Cells of hidden columns are laid out as well; ApplyColumnVisibility hides them
        // afterwards.
        if (!cell.bVisible)
            return;
        const int s = ColSpan(cell), t = RowSpan(cell);
        if (int64_t(c) + s > columnCount || int64_t(r) + t > rowCount)
            return;
        int dx = 0, dy = 0, w = 0, h = 0;
        place(e[uint64_t(c + s)] - e[uint64_t(c)], LargestWidth(cell), cell.attributes.alignX, dx, w);
        place(f[uint64_t(r + t)] - f[uint64_t(r)], LargestHeight(cell), cell.attributes.alignY, dy, h);
        // Overwritten by each cell in turn, so after the walk these hold the size of the last cell
        // laid out, which GetCurrentWidthPixels and GetCurrentHeightPixels answer.
        lastCellWidth = w;
        lastCellHeight = h;
        cell.Layout(target, x + e[uint64_t(c)] + dx, y + f[uint64_t(r)] + dy, w, h);
    });
}

template <class W>
void LGUILayoutTableTemplate<W>::ApplyColumnVisibility(W& target)
{
    // Every cell of a pending column hears of it before the flag goes.
    ForEachCell([&](Cell& cell, int c, int) {
        if (!cell.bVisible || uint64_t(c) >= columns.GetCount())
            return;
        const LGUILayoutTableColumnAttributes& column = columns[uint64_t(c)];
        // Other columns are left alone, so a layout does not show again a control that was hidden
        // separately.
        if (column.bHasBreakpoint || column.bPending)
            cell.SetVisible(target, column.bVisible);
    });
    for (LGUILayoutTableColumnAttributes& column : columns)
        column.bPending = false;
}

template <class W>
void LGUILayoutTableTemplate<W>::SetVisible(W& target, bool show)
{
    ForEachCell([&](Cell& cell, int c, int) {
        // Showing the table must not bring back columns hidden by their breakpoint, so their cells
        // are told to hide either way.
        if (cell.bVisible)
            cell.SetVisible(target, IsColumnShown(c) ? show : false);
    });
}

template <class W>
bool LGUILayoutTableTemplate<W>::IsVisible(W& target) const
{
    for (Row* row = rows; row; row = row->next)
        if (row->IsVisible(target))
            return true;
    return false;
}

// Searches depth first in row order and answers the first match, a cell before its own children.
// The table does not compare its own id.
template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::ChildCellGetById(int id)
{
    for (Row* row = rows; row; row = row->next)
        for (Cell* cell = row->firstCell; cell; cell = cell->next) {
            if (cell->IdGet() == id)
                return cell;
            if (Cell* found = cell->ChildCellGetById(id))
                return found;
        }
    return nullptr;
}

// No id is compared here; matching is left to the cells, which add to the shared array.
template <class W>
void LGUILayoutTableTemplate<W>::ChildCellsGetById(int id, LVector<Cell*>& found)
{
    for (Row* row = rows; row; row = row->next)
        for (Cell* cell = row->firstCell; cell; cell = cell->next)
            cell->ChildCellsGetById(id, found);
}

template <class W>
void LGUILayoutTableTemplate<W>::GetAllControlIDs(LVector<int>& ids)
{
    for (Row* row = rows; row; row = row->next)
        for (Cell* cell = row->firstCell; cell; cell = cell->next)
            cell->GetAllControlIDs(ids);
}

// Copies the structure and settings but no counts, edges or stacked state, so the copy must be
// measured before layout. The target must have no rows yet, as its list head is overwritten. An
// open row is not copied.
template <class W>
void LGUILayoutTableTemplate<W>::CopyTableTo(LGUILayoutTableTemplate& copy) const
{
    this->FinishCopy(&copy);
    copy.window = window;
    copy.columns = columns;
    copy.bStackEnabled = bStackEnabled;
    copy.stackScale = stackScale;
    Row** tail = &copy.rows;
    // A row that cannot be copied is left out and the later ones move up; tail always points at
    // the link to fill next.
    for (Row* row = rows; row; row = row->next)
        if (Row* rowCopy = row->Duplicate()) {
            *tail = rowCopy;
            tail = &rowCopy->next;
        }
}

// Null when the table itself cannot be had; a copy that is answered may still lack rows or cells
// whose copying failed.
template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::Duplicate() const
{
    auto* copy = new (std::nothrow) LGUILayoutTableTemplate;
    if (copy)
        CopyTableTo(*copy);
    return copy;
}
