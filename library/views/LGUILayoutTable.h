#pragma once

#include <cstdint>
#include <new>

#include "library/views/LGUILayoutCell.h"

// One row of a table: its cells linked through their next pointers, owned.
template <class W>
class LGUILayoutHorizontalTemplate : public LDebugObject {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    explicit LGUILayoutHorizontalTemplate(W* rowWindow) : window(rowWindow) {}
    LGUILayoutHorizontalTemplate(const LGUILayoutHorizontalTemplate&) = delete;
    LGUILayoutHorizontalTemplate& operator=(const LGUILayoutHorizontalTemplate&) = delete;
    virtual ~LGUILayoutHorizontalTemplate()
    {
        while (Cell* cell = firstCell) {
            firstCell = cell->next;
            delete cell;
        }
    }

    virtual void SetVisible(W& target, bool show)
    {
        for (Cell* cell = firstCell; cell; cell = cell->next)
            cell->SetVisible(target, show);
    }
    virtual bool IsVisible(W& target) const
    {
        for (Cell* cell = firstCell; cell; cell = cell->next)
            if (cell->IsVisible(target))
                return true;
        return false;
    }
    virtual void Measure()
    {
        for (Cell* cell = firstCell; cell; cell = cell->next)
            if (cell->bVisible)
                cell->Measure();
    }
    virtual void MeasureMinWidthResponsive(double scale)
    {
        for (Cell* cell = firstCell; cell; cell = cell->next)
            if (cell->bVisible)
                cell->MeasureMinWidthResponsive(scale);
    }
    // A cell whose copy fails is left out; null when out of memory.
    virtual LGUILayoutHorizontalTemplate* Duplicate() const
    {
        auto* copy = new (std::nothrow) LGUILayoutHorizontalTemplate(window);
        if (copy)
            for (const Cell* cell = firstCell; cell; cell = cell->next)
                if (Cell* cellCopy = cell->Duplicate())
                    copy->Append(cellCopy);
        return copy;
    }

    void Append(Cell* cell)
    {
        cell->next = nullptr;
        if (!firstCell) {
            firstCell = cell;
            return;
        }
        Cell* last = firstCell;
        while (last->next)
            last = last->next;
        last->next = cell;
    }

    LGUILayoutHorizontalTemplate* next = nullptr;
    Cell* firstCell = nullptr;
    W* window = nullptr;
};

template <class W>
class LGUILayoutHBoxTemplate;
template <class W>
class LGUILayoutVBoxTemplate;
template <class W>
class LGUILayoutAutoHVBoxTemplate;
template <class W>
class LGUILayoutWrappingBoxTemplate;
template <class W>
class LGUILayoutResponsiveSwapCellTemplate;
template <class W>
class LGUILayoutAutoShowHideCellTemplate;

struct LGUILayoutTableColumnAttributes {
    bool bVisible = true;
    bool bHasBreakpoint = false;
    double breakpoint = 2.0; // shown at or above this scale
    bool bPending = false;   // the visibility still has to reach the cells
};

// The grid container of the layout engine and the root of every layout:
// rows of cells that may span columns and rows. Measuring finds the
// minimum column and row edges at a responsive width scale; layout shares
// the spare size among columns and rows by their weights.
template <class W>
class LGUILayoutTableTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;
    using Row = LGUILayoutHorizontalTemplate<W>;

    LGUILayoutTableTemplate() = default;
    explicit LGUILayoutTableTemplate(W* tableWindow) : window(tableWindow) {}
    ~LGUILayoutTableTemplate() override
    {
        delete openRow;
        DeleteRows();
    }

    // Building.
    virtual void StartTable(W& tableWindow);
    virtual void EndTable(W&) { EndRow(); }
    virtual void Clear() { DeleteRows(); }
    virtual void StartRow();
    virtual void EndRow();
    // Opens a row when none is open; a null cell becomes a spacer without
    // size or weight. The table owns the cell. Answers the cell added.
    virtual Cell* AddCell(Cell* cell);
    // The column is shown while the scale is at least the breakpoint.
    void SetColumnVisibleBreakpoint(uint64_t column, double scale);
    void SetStackScale(double scale)
    {
        bStackEnabled = true;
        stackScale = scale;
    }
    // At least one completed row.
    bool HasRows() const { return rows != nullptr; }

    // Builders. A row builder starts a row, appends its one cell and ends
    // the row (on a horizontal box the cell joins the single row); a cell
    // builder adds its cell to the current row. Those that read the
    // character size work on native windows only.
    Cell* AddRowControlElastic(int id, int minWidth, int minHeight, int weightX, int weightY);
    Cell* AddRowControl(int id, const LGUILayoutAttributes& given);
    template <class P>
    Cell* AddRowEmbeddedWindowElastic(P* embedded, int minWidth, int minHeight, int weightX, int weightY);
    LGUILayoutWrappingBoxTemplate<W>* AddRowWrappingBox(int gapX, int gapY);
    LGUILayoutAutoHVBoxTemplate<W>* AddRowAutoHVBoxPDL(W& boxWindow, double switchScale, int labelId,
                                                       const LGUILayoutAttributes& labelAttributes, int listId,
                                                       const LGUILayoutAttributes& listAttributes, bool horizontalGap,
                                                       bool verticalGap);
    LGUILayoutHBoxTemplate<W>* AddHBox(W& boxWindow);
    LGUILayoutVBoxTemplate<W>* AddVBox(W& boxWindow);
    LGUILayoutResponsiveSwapCellTemplate<W>* AddSwapCell(double switchScale);
    // One control with other sizes and alignments at or below the scale.
    LGUILayoutResponsiveSwapCellTemplate<W>* AddSwappedControl(int id, double switchScale,
                                                               const LGUILayoutAttributes& wide,
                                                               const LGUILayoutAttributes& narrow);
    LGUILayoutAutoShowHideCellTemplate<W>* AddAutoShowHideCell(double upperScale, double lowerScale, bool manageChild);
    // Answers the spacer, not the cell that holds it.
    Cell* AddAutoShowHideSpacer(int minWidth, int minHeight, int weightX, int weightY, double upperScale,
                                double lowerScale, bool manageChild);
    LGUILayoutAutoHVBoxTemplate<W>* AddAutoHVBox(W& boxWindow, double switchScale);
    // A horizontal gap that stretches vertically.
    Cell* AddHSpaceVElastic(int minWidth, int weightY);
    // Rebuilds the table as a frame of fixed margins around an inner table,
    // which it answers; the content goes into the inner table.
    LGUILayoutTableTemplate* ApplyMargins(W& tableWindow, int left, int top, int right, int bottom);
    // The bottom row of a dialog: Help at the left, the special button,
    // Cancel and OK at the right. A width below 0 is the default button
    // width; a special id of 0 or less means none.
    void AddOkCancelHelpSpecial(bool ok, bool cancel, bool help, int specialId, int okWidth, int cancelWidth,
                                int specialWidth);

    // The cell interface.
    void Measure() override { MeasureMinWidthResponsive(2.0); }
    void MeasureMinWidthResponsive(double scale) override;
    void MeasureMinHeightForWidth(int width) override;
    void Layout(W& target, int x, int y, int width, int height) override;
    void SetVisible(W& target, bool show) override;
    bool IsVisible(W& target) const override;
    int GetCurrentWidthPixels() const override { return lastCellWidth; }
    int GetCurrentHeightPixels() const override { return lastCellHeight; }
    Cell* ChildCellGetById(int id) override;
    void ChildCellsGetById(int id, LVector<Cell*>& found) override;
    void GetAllControlIDs(LVector<int>& ids) override;
    Cell* Duplicate() const override;

    Row* openRow = nullptr;
    bool bMeasured = false;
    W* window = nullptr;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    LVector<int> colEdges;
    LVector<int> colWeightSums;
    LVector<int> colEdgesForWidth;
    LVector<int> rowEdges;
    LVector<int> rowWeightSums;
    LVector<int> rowEdgesForHeight;
    Row* rows = nullptr;
    int32_t lastCellWidth = 0;
    int32_t lastCellHeight = 0;
    LVector<LGUILayoutTableColumnAttributes> columns;
    bool bStackEnabled = false;
    double stackScale = 2.0;
    bool bStacked = false;

protected:
    // The walk over every cell with its column and row.
    template <class F>
    void ForEachCell(F&& visit) const
    {
        int row = 0;
        for (Row* r = rows; r; r = r->next, ++row) {
            int64_t column = 0;
            for (Cell* cell = r->firstCell; cell; cell = cell->next) {
                visit(*cell, int(column), row);
                column += ColSpan(*cell);
            }
        }
    }
    // Spans below one are read as one, so that no cell reaches before its
    // own column or row.
    static int ColSpan(const Cell& cell) { return cell.attributes.colSpan > 1 ? cell.attributes.colSpan : 1; }
    static int RowSpan(const Cell& cell) { return cell.attributes.rowSpan > 1 ? cell.attributes.rowSpan : 1; }
    static int LargestWidth(const Cell& cell)
    {
        return cell.attributes.weightX != 0 ? cell.attributes.maxWidth : cell.attributes.minWidth;
    }
    static int LargestHeight(const Cell& cell)
    {
        return cell.attributes.weightY != 0 ? cell.attributes.maxHeight : cell.attributes.minHeight;
    }
    bool IsColumnShown(int column) const
    {
        return uint64_t(column) >= columns.GetCount() || columns[uint64_t(column)].bVisible;
    }
    void CopyTableTo(LGUILayoutTableTemplate& copy) const;
    // Starts a row, appends the cell directly and ends the row.
    template <class C>
    C* AddRowCell(C* cell);
    // The cell through AddCell; null when it could not be made.
    template <class C>
    C* AddNewCell(C* cell)
    {
        return cell && AddCell(cell) == cell ? cell : nullptr;
    }

private:
    void DeleteRows();
    void Count();
    void MeasureStacked();
    // False when the arrays could not be had; the table then measures as
    // empty.
    bool MeasureGrid();
    void LayoutStacked(W& target, int x, int y, int width);
    void LayoutGrid(W& target, int x, int y, int width, int height);
    void ApplyColumnVisibility(W& target);
};

// The root table of a dialog: with responsive mode 1 it starts measuring at
// the scale its width calls for, else at the widest.
template <class W>
class LGUILayoutRootTableTemplate : public LGUILayoutTableTemplate<W> {
public:
    LGUILayoutRootTableTemplate() = default;
    explicit LGUILayoutRootTableTemplate(W* tableWindow, int mode = 0)
        : LGUILayoutTableTemplate<W>(tableWindow), responsiveMode(mode)
    {
    }

    double GetDefaultResponsiveWidthScale(W& target, int width) override
    {
        return responsiveMode != 1 ? 2.0 : LGUILayoutCellTemplate<W>::GetDefaultResponsiveWidthScale(target, width);
    }

    int32_t responsiveMode = 0;
};

#include "library/views/LGUILayoutTableImpl.h"
#include "library/views/LGUILayoutBoxes.h"
#include "library/views/LGUILayoutResponsive.h"
#include "library/views/LGUILayoutBuilders.h"
