/*
 * Arranges child cells in one row, in one column, in wrapping lines or on top of one another. The
 * row and column boxes keep the table's rows and change when a row is opened and closed; the
 * wrapping and overlapping boxes keep their children in a plain owned list. A cell passed to
 * AddCell belongs to the box, which deletes it when it cannot be stored. For the list-based boxes,
 * measuring writes minimum sizes into the attributes and has to come before Layout; the wrapping
 * box also records its lines then, and Layout places the items from that record.
 */
#pragma once

// Boxes and flowing cells; included by LGUILayoutTable.h only.

// A table of one row: every cell added, also by builders that start and
// end rows, joins its single row, which sits in the rows from the start.
template <class W>
class LGUILayoutHBoxTemplate : public LGUILayoutTableTemplate<W> {
public:
    using Table = LGUILayoutTableTemplate<W>;
    using Cell = LGUILayoutCellTemplate<W>;
    using Row = LGUILayoutHorizontalTemplate<W>;

    explicit LGUILayoutHBoxTemplate(W* boxWindow) : Table(boxWindow) {}
    // The open row is one of the rows: the table must not delete it twice.
    ~LGUILayoutHBoxTemplate() override { this->openRow = nullptr; }

    // openRow is a second pointer to a row that is already linked, so it is dropped before the
    // base works on the rows, here and in Clear. If it were kept, StartRow would return early on
    // it and make no fresh row.
    void StartTable(W& tableWindow) override
    {
        this->openRow = nullptr;
        Table::StartTable(tableWindow);
    }
    void Clear() override
    {
        this->openRow = nullptr;
        Table::Clear();
    }
    // Makes the row on the first call and returns at once while it is open. The base EndRow runs
    // right away to link the row into the table, and openRow is then set again because later cells
    // go into the same row. Table has to be named in that call, since this class's own EndRow does
    // nothing. When the row cannot be allocated openRow stays null, which callers must check.
    void StartRow() override
    {
        if (this->openRow)
            return;
        Row* row = new (std::nothrow) Row(this->window);
        if (!row)
            return;
        this->openRow = row;
        Table::EndRow();
        this->openRow = row;
    }
    // Builders such as AddRowCell end their row after appending; ignoring that keeps the row open
    // for the next cell.
    void EndRow() override {}
    Cell* Duplicate() const override { return CopyBox(new (std::nothrow) LGUILayoutHBoxTemplate(this->window)); }

protected:
    // The copy's open row is the copy of this box's open row.
    template <class B>
    Cell* CopyBox(B* copy) const
    {
        if (!copy)
            return nullptr;
        this->CopyTableTo(*copy);
        // Walks through the copied rows and leaves openRow on the last, which in a box of one row
        // is the one to go on filling. A box without an open row gives a copy without one, and
        // StartRow makes it when needed.
        if (this->openRow)
            for (Row* row = copy->rows; row; row = row->next)
                copy->openRow = row;
        return copy;
    }
};

// A table of one column: every cell gets a row of its own.
template <class W>
class LGUILayoutVerticalTemplate : public LGUILayoutTableTemplate<W> {
public:
    using Table = LGUILayoutTableTemplate<W>;
    using Cell = LGUILayoutCellTemplate<W>;
    using Row = LGUILayoutHorizontalTemplate<W>;

    explicit LGUILayoutVerticalTemplate(W* boxWindow) : Table(boxWindow) {}

    // Takes the cell over even on failure: if no row can be made, the cell is deleted and null
    // returned. A row left open by an earlier builder is ended first, so the cell cannot land in
    // it. The new row becomes openRow just so that the base EndRow links it.
    Cell* AddCell(Cell* cell) override
    {
        if (!cell)
            cell = LGUILayoutSpacerTemplate<W>::NewDefault();
        Table::EndRow();
        if (!cell)
            return nullptr;
        Row* row = new (std::nothrow) Row(this->window);
        if (!row) {
            delete cell;
            return nullptr;
        }
        row->Append(cell);
        cell->bTopLevel = false;
        this->openRow = row;
        Table::EndRow();
        return cell;
    }
    // A vertical gap row that may stretch.
    Cell* AddVSpaceRowElastic(int minHeight, int weightY)
    {
        LGUILayoutAttributes a;
        a.minHeight = minHeight;
        a.weightY = weightY;
        a.alignX = a.alignY = 0;
        return AddCell(new (std::nothrow) LGUILayoutSpacerTemplate<W>(a));
    }
    Cell* Duplicate() const override
    {
        auto* copy = new (std::nothrow) LGUILayoutVerticalTemplate(this->window);
        if (copy)
            this->CopyTableTo(*copy);
        return copy;
    }
};

template <class W>
class LGUILayoutVBoxTemplate : public LGUILayoutVerticalTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    explicit LGUILayoutVBoxTemplate(W* boxWindow) : LGUILayoutVerticalTemplate<W>(boxWindow)
    {
        // Without a window the table is not started, which Duplicate makes use of.
        if (boxWindow)
            this->StartTable(*boxWindow);
    }
    Cell* Duplicate() const override
    {
        // The null window keeps the constructor from starting a table, as CopyTableTo fills the
        // copy from this box.
        auto* copy = new (std::nothrow) LGUILayoutVBoxTemplate(nullptr);
        if (copy)
            this->CopyTableTo(*copy);
        return copy;
    }
};

// A row of cells side by side while there is room, one below the other at
// or below its switch scale.
template <class W>
class LGUILayoutAutoHVBoxTemplate : public LGUILayoutHBoxTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutAutoHVBoxTemplate(W* boxWindow, double switchScale) : LGUILayoutHBoxTemplate<W>(boxWindow)
    {
        this->SetStackScale(switchScale);
    }

    // The entries up to the first null one, with a gap spacer between two
    // when either flag asks for one.
    void Fill(Cell** cells, int count, bool horizontalGap, bool verticalGap)
    {
        // Returning here takes nothing over: the cells still belong to the caller, which is why
        // FillPDL checks the window before it calls. Further down, AppendToRow owns what it is
        // given.
        if (!cells || !this->window || count <= 0)
            return;
        // One spacer carries both gaps, since the cells may stand side by side or one below the
        // other. With characters 8 wide and 16 high it is 1.25 * 8 = 10 wide and 0.59 * 16 = 9.44,
        // rounded to 9, high; a flag that is off gives 0 in its direction.
        const int gapWidth = horizontalGap ? LGUILayoutRoundHalfUp(1.25f * LGUILayoutCharWidth(*this->window)) : 0;
        const int gapHeight = verticalGap ? LGUILayoutRoundHalfUp(0.59f * LGUILayoutCharHeight(*this->window)) : 0;
        // The entry is tested before its gap is made, so a list cut short by a null entry has no
        // gap trailing behind the last cell.
        for (int i = 0; i < count && cells[i]; ++i) {
            if (i > 0 && (horizontalGap || verticalGap)) {
                LGUILayoutAttributes gap;
                gap.minWidth = gapWidth;
                gap.minHeight = gapHeight;
                gap.weightX = gap.weightY = 0;
                gap.alignX = gap.alignY = 0;
                AppendToRow(new (std::nothrow) LGUILayoutSpacerTemplate<W>(gap));
            }
            AppendToRow(cells[i]);
        }
    }
    // A label beside a pull-down list.
    void FillPDL(int labelId, const LGUILayoutAttributes& labelAttributes, int listId,
                 const LGUILayoutAttributes& listAttributes, bool horizontalGap, bool verticalGap)
    {
        // Either allocation may fail. Without the label, the list is deleted and the box stays as
        // it was; without the list, Fill stops at the null second entry and adds the label alone.
        Cell* cells[2] = {new (std::nothrow) LGUILayoutControlTemplate<W>(labelId, labelAttributes),
                          new (std::nothrow) LGUILayoutControlPDL(listId, listAttributes)};
        if (!cells[0]) {
            delete cells[1];
            return;
        }
        if (!this->window) {
            delete cells[0];
            delete cells[1];
            return;
        }
        Fill(cells, 2, horizontalGap, verticalGap);
    }
    Cell* Duplicate() const override
    {
        return this->CopyBox(new (std::nothrow) LGUILayoutAutoHVBoxTemplate(this->window, this->stackScale));
    }

private:
    // Leaves the row open for the next cell. A cell that gets no row is deleted here, so callers
    // must not use the pointer afterwards.
    void AppendToRow(Cell* cell)
    {
        if (!cell)
            return;
        this->StartRow();
        if (!this->openRow) {
            delete cell;
            return;
        }
        this->openRow->Append(cell);
        cell->bTopLevel = false;
    }
};

// One line of a wrapping box.
struct LGUILayoutWrappingBoxRow {
    // An index into the box's items, hidden ones counted. No end is stored: a line runs up to the
    // firstItem of the next one, or to the end of the items.
    uint64_t firstItem = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t weightSum = 0;
    // Starts at the upper limit so that the first item's weight replaces it. The least stretchable
    // item decides for the line: one visible item of weight 0 keeps the line from growing.
    int32_t smallestWeightY = kLGUILayoutUnlimited;

    void Reset()
    {
        firstItem = 0;
        width = height = weightSum = 0;
        smallestWeightY = kLGUILayoutUnlimited;
    }
};

// Shared by the cells that own a plain list of children.
template <class W>
class LGUILayoutCellListTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutCellListTemplate() = default;
    ~LGUILayoutCellListTemplate() override
    {
        for (Cell* item : items)
            delete item;
    }

    // A null cell becomes a spacer without size or weight.
    virtual Cell* AddCell(Cell* cell)
    {
        if (!cell)
            cell = LGUILayoutSpacerTemplate<W>::NewDefault();
        if (!cell)
            return nullptr;
        // The count before and after tells whether Add stored the cell; one that was not stored is
        // deleted, as the caller has already given it up.
        const uint64_t count = items.GetCount();
        items.Add(cell);
        if (items.GetCount() != count + 1) {
            delete cell;
            return nullptr;
        }
        // The order is kept by the vector here, not by the next links that chain the cells of a
        // table row.
        cell->next = nullptr;
        cell->bTopLevel = false;
        return cell;
    }
    // AddCell turns a failed allocation into a spacer, so the cell returned need not be a box.
    Cell* AddHBox(W& boxWindow)
    {
        return AddCell(new (std::nothrow) LGUILayoutHBoxTemplate<W>(&boxWindow));
    }

    void SetVisible(W& window, bool show) override
    {
        for (Cell* item : items)
            item->SetVisible(window, show);
    }
    // One visible child is enough; an empty list counts as hidden.
    bool IsVisible(W& window) const override
    {
        for (Cell* item : items)
            if (item->IsVisible(window))
                return true;
        return false;
    }
    // Stops at the first child that finds the id, in list order, whereas ChildCellsGetById goes
    // through the whole list and collects the matches.
    Cell* ChildCellGetById(int id) override
    {
        for (Cell* item : items)
            if (Cell* found = item->ChildCellGetById(id))
                return found;
        return nullptr;
    }
    void ChildCellsGetById(int id, LVector<Cell*>& found) override
    {
        for (Cell* item : items)
            item->ChildCellsGetById(id, found);
    }
    void GetAllControlIDs(LVector<int>& ids) override
    {
        for (Cell* item : items)
            item->GetAllControlIDs(ids);
    }

    // Owning pointers, deleted by the destructor: a cell may stand here once and in no other
    // container.
    LVector<Cell*> items;

protected:
    // Deep copy: the children are duplicated, not shared. A child that cannot be duplicated or
    // stored is left out and the copy goes on with the next, so the copy can have fewer items.
    template <class C>
    C* CopyList(C* copy) const
    {
        if (!this->FinishCopy(copy))
            return nullptr;
        for (const Cell* item : items)
            if (Cell* itemCopy = item->Duplicate()) {
                const uint64_t count = copy->items.GetCount();
                copy->items.Add(itemCopy);
                if (copy->items.GetCount() != count + 1)
                    delete itemCopy;
            }
        return copy;
    }
};

// Cells that flow into as many lines as the width needs.
template <class W>
class LGUILayoutWrappingBoxTemplate : public LGUILayoutCellListTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    // With weightY 0 Layout gives the lines no spare height; for them to grow, a weight must be
    // set on the box as well as on the items.
    LGUILayoutWrappingBoxTemplate(int gapX, int gapY) : horizontalGap(gapX), verticalGap(gapY)
    {
        this->attributes.weightY = 0;
    }

    Cell* AddControl(int id, const LGUILayoutAttributes& given)
    {
        Cell* cell = new (std::nothrow) LGUILayoutControlTemplate<W>(id, given);
        // Tested before AddCell, which would put a spacer in place of null.
        return cell ? this->AddCell(cell) : nullptr;
    }

    // The steps of the items do not reach the table.
    void MeasureMinWidthResponsive(double scale) override
    {
        // Any visible item may end up alone on a line, so the box needs no more than its widest
        // one: items 40, 70 and 30 wide give 70. The height is provisional, that of the tallest
        // item, until the width is known and the lines are counted.
        LGUILayoutAttributes& a = this->attributes;
        a.minWidth = a.minHeight = 0;
        for (Cell* item : this->items) {
            if (!item->bVisible)
                continue;
            item->MeasureMinWidthResponsive(scale);
            a.minWidth = item->attributes.minWidth > a.minWidth ? item->attributes.minWidth : a.minWidth;
            a.minHeight = item->attributes.minHeight > a.minHeight ? item->attributes.minHeight : a.minHeight;
        }
    }
    void MeasureMinHeightForWidth(int width) override;
    void Layout(W& window, int x, int y, int width, int height) override;
    Cell* Duplicate() const override
    {
        auto* copy = this->CopyList(new (std::nothrow) LGUILayoutWrappingBoxTemplate(horizontalGap, verticalGap));
        if (copy)
            copy->lines = lines;
        return copy;
    }

    // Written by MeasureMinHeightForWidth and read by Layout, which places nothing while it is
    // empty. It holds item indexes and sums over visible items, so the box must be measured again
    // after items are added, shown or hidden.
    LVector<LGUILayoutWrappingBoxRow> lines;
    int32_t horizontalGap;
    int32_t verticalGap;

private:
    void CloseLine(LGUILayoutWrappingBoxRow& line, int64_t& height)
    {
        height += line.height;
        lines.Add(line);
    }
};

template <class W>
void LGUILayoutWrappingBoxTemplate<W>::MeasureMinHeightForWidth(int width)
{
    lines = LVector<LGUILayoutWrappingBoxRow>();
    int64_t height = 0;
    LGUILayoutWrappingBoxRow line;
    line.Reset();
    bool any = false;
    for (uint64_t i = 0; i < this->items.GetCount(); ++i) {
        Cell* item = this->items[i];
        if (!item->bVisible)
            continue;
        item->MeasureMinHeightForWidth(width);
        const LGUILayoutAttributes& a = item->attributes;
        int64_t w = int64_t(line.width) + a.minWidth;
        if (any) {
            w += horizontalGap;
            // The first item of the box never moves to a second line.
            if (w > width) {
                CloseLine(line, height);
                line.Reset();
                // Hidden items between two lines fall into the range of the earlier one, where
                // Layout skips them.
                line.firstItem = i;
                w = a.minWidth;
            }
        }
        any = true;
        line.width = LGUILayoutDetail::Clamp(w);
        line.height = a.minHeight > line.height ? a.minHeight : line.height;
        line.weightSum = LGUILayoutDetail::Clamp(int64_t(line.weightSum) + a.weightX);
        line.smallestWeightY = a.weightY < line.smallestWeightY ? a.weightY : line.smallestWeightY;
    }
    if (any)
        CloseLine(line, height);
    // The count is unsigned, so the test also keeps an empty box from wrapping around at 0 - 1.
    if (lines.GetCount() >= 2)
        height += int64_t(lines.GetCount() - 1) * verticalGap;
    int widest = 0;
    for (const LGUILayoutWrappingBoxRow& l : lines)
        widest = l.width > widest ? l.width : widest;
    // The widest line replaces the minWidth measured before; it exceeds the given width when a
    // single item does not fit.
    this->attributes.minHeight = LGUILayoutDetail::Clamp(height);
    this->attributes.minWidth = widest;
}

template <class W>
void LGUILayoutWrappingBoxTemplate<W>::Layout(W& window, int x, int y, int width, int height)
{
    const LGUILayoutAttributes& box = this->attributes;
    const int64_t spare = int64_t(height) - box.minHeight > 0 ? int64_t(height) - box.minHeight : 0;
    int64_t top = y;
    for (uint64_t n = 0; n < lines.GetCount(); ++n) {
        const LGUILayoutWrappingBoxRow& line = lines[n];
        int64_t h = line.height;
        // The line's share of the spare height is its smallest weight over the box's own weight:
        // weight 50 in a box of 100 with 60 pixels to spare adds 30.
        if (line.smallestWeightY > 0 && box.weightY > 0)
            h += int64_t(float(line.smallestWeightY) / float(box.weightY) * float(spare));
        const uint64_t end = n + 1 < lines.GetCount() ? lines[n + 1].firstItem : this->items.GetCount();
        const int64_t extra = int64_t(width) - line.width > 0 ? int64_t(width) - line.width : 0;
        int64_t left = x;
        for (uint64_t i = line.firstItem; i < end && i < this->items.GetCount(); ++i) {
            Cell* item = this->items[i];
            if (!item->bVisible)
                continue;
            const LGUILayoutAttributes& a = item->attributes;
            int64_t iw = a.minWidth;
            // Spare width goes to the items by weight: 60 pixels over weights 1 and 2 add 20 and
            // 40. Fractions are cut off, so weights 1, 1 and 1 sharing 10 pixels get 3 each and
            // one pixel stays unused.
            if (a.weightX > 0 && line.weightSum > 0)
                iw += int64_t(float(a.weightX) / float(line.weightSum) * float(extra));
            int64_t itemTop = top, ih = a.minHeight;
            // An item lower than its line fills it if it has a vertical weight; otherwise alignY 1
            // centres it, 2 puts it at the bottom and other values leave it at the top.
            if (a.minHeight < h) {
                if (a.weightY > 0)
                    ih = h;
                else if (a.alignY == 1)
                    itemTop = top + (h - a.minHeight) / 2;
                else if (a.alignY == 2)
                    itemTop = top + h - a.minHeight;
            }
            using LGUILayoutDetail::Clamp;
            item->Layout(window, Clamp(left), Clamp(itemTop), Clamp(iw), Clamp(ih));
            left += iw + horizontalGap;
        }
        top += h + verticalGap;
    }
}

// Cells laid over one another in the same rectangle.
template <class W>
class LGUILayoutOverlapCellTemplate : public LGUILayoutCellListTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    void Measure() override
    {
        Take([](Cell& child) { child.Measure(); });
    }
    void MeasureMinWidthResponsive(double scale) override
    {
        Take([scale](Cell& child) { child.MeasureMinWidthResponsive(scale); });
    }
    // Sets the height alone and keeps the minWidth found by the earlier width pass.
    void MeasureMinHeightForWidth(int width) override
    {
        int tallest = 0;
        for (Cell* child : this->items)
            if (child->bVisible) {
                child->MeasureMinHeightForWidth(width);
                tallest = child->attributes.minHeight > tallest ? child->attributes.minHeight : tallest;
            }
        this->attributes.minHeight = tallest;
    }
    void Layout(W& window, int x, int y, int width, int height) override
    {
        for (Cell* child : this->items)
            if (child->bVisible)
                child->Layout(window, x, y, width, height);
    }
    Cell* Duplicate() const override { return this->CopyList(new (std::nothrow) LGUILayoutOverlapCellTemplate); }

private:
    // Runs the given measuring step on the visible children, then keeps the largest width and the
    // largest height, which may come from different children: 50 by 10 and 20 by 30 give 50 by 30.
    template <class F>
    void Take(F&& measure)
    {
        LGUILayoutAttributes& a = this->attributes;
        a.minWidth = a.minHeight = 0;
        for (Cell* child : this->items) {
            if (!child->bVisible)
                continue;
            measure(*child);
            a.minWidth = child->attributes.minWidth > a.minWidth ? child->attributes.minWidth : a.minWidth;
            a.minHeight = child->attributes.minHeight > a.minHeight ? child->attributes.minHeight : a.minHeight;
        }
    }
};
