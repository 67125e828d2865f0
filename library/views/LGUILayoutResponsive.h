/*
 * Provides layout cells that choose their form while being measured and keep that choice for
 * layout. In the width pass the swap cell, the drawer and the auto-show cell compare the scale
 * with their limits, set a flag and put the next scale to try in nextScale; a value not below the
 * current scale ends the search. The plain wrapper passes on its child's measures instead. Height
 * pass, layout and visibility calls rely on those flags, so the width pass has to come first. A
 * top-level swap cell or drawer runs both passes from Layout, while the wrappers count on their
 * caller for that. Swap and wrapper cells own their children and delete them.
 */
#pragma once

// Cells that change their form with the scale or their owner's flag;
// included by LGUILayoutTable.h only.

// A wide and a narrow form of a piece of layout: the narrow one at scales
// at or below the switch scale. Only the active form is laid out; owners
// whose forms hold different controls hide the other form's after layout.
template <class W>
class LGUILayoutResponsiveSwapCellTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;
    using Table = LGUILayoutTableTemplate<W>;

    explicit LGUILayoutResponsiveSwapCellTemplate(double scale) : switchScale(scale) {}
    ~LGUILayoutResponsiveSwapCellTemplate() override
    {
        delete wideCell;
        delete narrowCell;
    }

    // A slot already taken keeps its child; the cell given is destroyed.
    virtual Cell* SetWideCell(Cell* cell) { return Take(wideCell, cell); }
    virtual Cell* SetNarrowCell(Cell* cell) { return Take(narrowCell, cell); }
    // If the allocation fails, a null goes through the same path: an empty slot stays empty, and a
    // taken one returns the cell it already holds.
    Cell* AddWideTable(W* window) { return SetWideCell(new (std::nothrow) Table(window)); }
    Cell* AddNarrowTable(W* window) { return SetNarrowCell(new (std::nothrow) Table(window)); }
    // The box the slot then holds; null when the slot holds something else.
    Table* AddWideHBox(W& window)
    {
        return dynamic_cast<Table*>(SetWideCell(new (std::nothrow) LGUILayoutHBoxTemplate<W>(&window)));
    }
    Table* AddNarrowHBox(W& window)
    {
        return dynamic_cast<Table*>(SetNarrowCell(new (std::nothrow) LGUILayoutHBoxTemplate<W>(&window)));
    }

    void MeasureMinWidthResponsive(double scale) override;
    void MeasureMinHeightForWidth(int width) override
    {
        // When the active form is hidden, the minHeight of 0 set by the width pass stands.
        Cell* active = Active();
        if (!active || !active->bVisible)
            return;
        active->MeasureMinHeightForWidth(width);
        this->attributes.minHeight = active->attributes.minHeight;
    }
    void Layout(W& window, int x, int y, int width, int height) override
    {
        // Without both forms there is nothing to measure or place, so the responsive passes are
        // not started either.
        if (!Active())
            return;
        if (this->bTopLevel)
            LGUILayoutDriveResponsive<W>(*this, window, width);
        // Fetched only after the passes above, because they can flip bNarrow and so change which
        // form is active.
        Cell* active = Active();
        if (active->bVisible)
            active->Layout(window, x, y, width, height);
    }
    void SetVisible(W& window, bool show) override
    {
        // Reaches the active form only; the controls of the other form keep their state.
        if (Cell* active = Active())
            active->SetVisible(window, show);
    }
    bool IsVisible(W& window) const override
    {
        const Cell* active = Active();
        return active && active->IsVisible(window);
    }
    // Searches the active form only, so the result for an id can change with the scale.
    // ChildCellsGetById searches both forms.
    Cell* ChildCellGetById(int id) override
    {
        Cell* active = Active();
        return active ? active->ChildCellGetById(id) : nullptr;
    }
    void ChildCellsGetById(int id, LVector<Cell*>& found) override
    {
        // Both forms are searched, whichever is active, and matches from the narrow form come
        // first. An id used in both forms yields a cell from each.
        if (narrowCell)
            narrowCell->ChildCellsGetById(id, found);
        if (wideCell)
            wideCell->ChildCellsGetById(id, found);
    }
    void GetAllControlIDs(LVector<int>& ids) override
    {
        if (narrowCell)
            narrowCell->GetAllControlIDs(ids);
        if (wideCell)
            wideCell->GetAllControlIDs(ids);
    }
    Cell* Duplicate() const override
    {
        auto* copy = this->FinishCopy(new (std::nothrow) LGUILayoutResponsiveSwapCellTemplate(switchScale));
        if (copy) {
            // The copied children can go straight into the slots without Take: a copy comes
            // unlinked and carries over the bTopLevel value of its source.
            copy->wideCell = wideCell ? wideCell->Duplicate() : nullptr;
            copy->narrowCell = narrowCell ? narrowCell->Duplicate() : nullptr;
        }
        return copy;
    }

    Cell* wideCell = nullptr;
    Cell* narrowCell = nullptr;
    // Inclusive for the narrow form: a scale equal to this value already selects it.
    double switchScale;
    // Set by the width pass; until then the wide form counts as active.
    bool bNarrow = false;
    bool bMeasured = false;

private:
    static Cell* Take(Cell*& slot, Cell* cell)
    {
        if (slot) {
            // Handing in the cell that already sits in the slot must not destroy it.
            if (cell != slot)
                delete cell;
            return slot;
        }
        slot = cell;
        if (cell) {
            cell->next = nullptr;
            // A child that still counted as top-level could start its own measuring in Layout and
            // override the scale chosen for the whole tree.
            cell->bTopLevel = false;
        }
        return cell;
    }
    // Nothing is active unless both forms are there.
    Cell* Active() const
    {
        if (!wideCell || !narrowCell)
            return nullptr;
        return bNarrow ? narrowCell : wideCell;
    }
};

template <class W>
void LGUILayoutResponsiveSwapCellTemplate<W>::MeasureMinWidthResponsive(double scale)
{
    // With a form missing, the attributes and nextScale keep their former values.
    if (!wideCell || !narrowCell)
        return;
    bNarrow = scale <= switchScale;
    Cell* active = Active();
    // The active form has to be measured before its attributes and nextScale are read below.
    active->MeasureMinWidthResponsive(scale);
    LGUILayoutAttributes& a = this->attributes;
    const LGUILayoutAttributes& c = active->attributes;
    const bool shown = active->bVisible;
    // A hidden form takes no room and claims no share of spare space, so sizes and weights all
    // become 0.
    a.minWidth = shown ? c.minWidth : 0;
    a.minHeight = shown ? c.minHeight : 0;
    a.weightX = shown ? c.weightX : 0;
    a.weightY = shown ? c.weightY : 0;
    // Above the switch scale the wide form's own steps come first.
    if (bNarrow)
        this->nextScale = active->nextScale < scale ? active->nextScale : scale;
    else
        this->nextScale = active->nextScale > switchScale && active->nextScale < scale ? active->nextScale : switchScale;
    // In the wide form the next step never skips the switch scale. With scale 1.0 and switch scale
    // 0.6, a wide form asking for 0.8 gets 0.8, but one asking for 0.3 gets 0.6, where the narrow
    // form takes over. In the narrow form a nextScale equal to the scale means that no smaller
    // step exists.
    bMeasured = true;
}

// A table that collapses to nothing unless its owner has opened it.
template <class W>
class LGUILayoutDrawerTemplate : public LGUILayoutTableTemplate<W> {
public:
    using Table = LGUILayoutTableTemplate<W>;
    using Cell = LGUILayoutCellTemplate<W>;

    explicit LGUILayoutDrawerTemplate(W& drawerWindow) : Table(&drawerWindow) { this->StartTable(drawerWindow); }

    void MeasureMinWidthResponsive(double scale) override
    {
        // The limit is inclusive, and it is tested even for an open drawer, because Layout and
        // SetVisible read bCollapsed later.
        bCollapsed = scale <= collapseScale;
        if (IsClosed()) {
            LGUILayoutAttributes& a = this->attributes;
            a.minWidth = a.minHeight = 0;
            a.weightX = collapsedWeightX;
            a.weightY = collapsedWeightY;
            // A closed drawer has nothing left to shrink, so it offers no smaller step.
            this->nextScale = scale;
            return;
        }
        Table::MeasureMinWidthResponsive(scale);
        // Keeps the search from jumping over the collapse point: at scale 1.5 with collapseScale
        // 1.0, a table that asks for 0.6 next is tried at 1.0 first, where the drawer may close
        // and free its room.
        if (scale > collapseScale && collapseScale > this->nextScale)
            this->nextScale = collapseScale;
    }
    void MeasureMinHeightForWidth(int width) override
    {
        // A closed drawer keeps the zero height from the width pass.
        if (!IsClosed())
            Table::MeasureMinHeightForWidth(width);
    }
    // Every layout applies the drawer's visibility to all its controls.
    void Layout(W& window, int x, int y, int width, int height) override
    {
        if (this->bTopLevel)
            LGUILayoutDriveResponsive<W>(*this, window, width);
        const bool shown = bCollapsed ? bOpen : true;
        // Only a positive id names a backing control. It is given the drawer's whole box, even
        // while hidden.
        if (backingControlId > 0) {
            LGUILayoutControlMove(window, backingControlId, x, y, width, height);
            LGUILayoutControlShow(window, backingControlId, shown);
        }
        // Calls the table's version on purpose: the drawer's own SetVisible does nothing while
        // closed and would leave the controls on screen.
        Table::SetVisible(window, shown);
        if (shown) {
            // Measured above already when top-level.
            const bool topLevel = this->bTopLevel;
            // The flag is lowered just for the call, so that the table does not repeat the passes,
            // and is put back afterwards.
            this->bTopLevel = false;
            Table::Layout(window, x, y, width, height);
            this->bTopLevel = topLevel;
        }
    }
    void SetVisible(W& window, bool show) override
    {
        // Requests from an owner are ignored while closed, so that showing a whole layout does not
        // bring up the controls of a closed drawer.
        if (!IsClosed())
            Table::SetVisible(window, show);
    }
    Cell* Duplicate() const override
    {
        // The copy is built on the same window as the source; the table's content and then the
        // drawer's own state follow.
        auto* copy = new (std::nothrow) LGUILayoutDrawerTemplate(*this->window);
        if (!copy)
            return nullptr;
        this->CopyTableTo(*copy);
        copy->collapseScale = collapseScale;
        copy->bOpen = bOpen;
        copy->bCollapsed = bCollapsed;
        copy->collapsedWeightX = collapsedWeightX;
        copy->collapsedWeightY = collapsedWeightY;
        copy->backingControlId = backingControlId;
        return copy;
    }

    // With this default the drawer is collapsed at every scale LGUILayoutDefaultScale returns,
    // since the largest is 1.5.
    double collapseScale = 2.0;
    // Matters only while bCollapsed is set; above collapseScale the drawer is shown either way.
    bool bOpen = false;
    bool bCollapsed = false;
    // The weights reported while closed, in place of the table's own.
    int32_t collapsedWeightX = 0;
    int32_t collapsedWeightY = 0;
    int32_t backingControlId = 0;

private:
    bool IsClosed() const { return bCollapsed && !bOpen; }
};

// Exactly one child, placed inside the slot by its own weights and
// alignment.
template <class W>
class LGUILayoutWrapperCellTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutWrapperCellTemplate() = default;
    ~LGUILayoutWrapperCellTemplate() override { delete child; }

    // A wrapper that has a child keeps it; the cell given is destroyed.
    virtual Cell* SetChild(Cell* cell)
    {
        if (child) {
            // Setting the same child again must not destroy it.
            if (cell != child)
                delete cell;
            return child;
        }
        child = cell;
        if (cell) {
            cell->next = nullptr;
            cell->bTopLevel = false;
        }
        return cell;
    }
    Cell* AddControl(int id, const LGUILayoutAttributes& given)
    {
        Cell* cell = new (std::nothrow) LGUILayoutControlTemplate<W>(id, given);
        // Returns the child the wrapper then holds, which is the earlier one if there was one; the
        // new control is then destroyed by SetChild. If the allocation fails, the wrapper stays
        // unchanged.
        return cell ? SetChild(cell) : child;
    }

    void Measure() override
    {
        if (child && child->bVisible)
            child->Measure();
        TakeChildMeasures();
    }
    void MeasureMinWidthResponsive(double scale) override
    {
        if (child && child->bVisible)
            child->MeasureMinWidthResponsive(scale);
        TakeChildMeasures();
    }
    void MeasureMinHeightForWidth(int width) override
    {
        // For a hidden child the zero height taken in the width pass stands.
        if (!child || !child->bVisible)
            return;
        child->MeasureMinHeightForWidth(width);
        this->attributes.minHeight = child->attributes.minHeight;
    }
    void Layout(W& window, int x, int y, int width, int height) override;
    void SetVisible(W& window, bool show) override
    {
        if (child)
            child->SetVisible(window, show);
    }
    bool IsVisible(W& window) const override { return child && child->IsVisible(window); }
    Cell* ChildCellGetById(int id) override { return child ? child->ChildCellGetById(id) : nullptr; }
    void ChildCellsGetById(int id, LVector<Cell*>& found) override
    {
        if (child)
            child->ChildCellsGetById(id, found);
    }
    void GetAllControlIDs(LVector<int>& ids) override
    {
        if (child)
            child->GetAllControlIDs(ids);
    }
    Cell* Duplicate() const override { return CopyWrapper(new (std::nothrow) LGUILayoutWrapperCellTemplate); }

    Cell* child = nullptr;
    // When set, the wrapper's own minWidth is used instead of that of a visible child.
    bool bKeepMinWidth = false;
    bool bKeepMinHeight = false;

protected:
    template <class C>
    C* CopyWrapper(C* copy) const
    {
        if (!this->FinishCopy(copy))
            return nullptr;
        // Assigned directly, since the child's copy is unlinked and has the same bTopLevel value
        // as its source.
        copy->child = child ? child->Duplicate() : nullptr;
        copy->bKeepMinWidth = bKeepMinWidth;
        copy->bKeepMinHeight = bKeepMinHeight;
        return copy;
    }

private:
    void TakeChildMeasures()
    {
        if (!child)
            return;
        LGUILayoutAttributes& a = this->attributes;
        if (child->bVisible) {
            if (!bKeepMinWidth)
                a.minWidth = child->attributes.minWidth;
            if (!bKeepMinHeight)
                a.minHeight = child->attributes.minHeight;
        } else {
            // A hidden child takes no room, whatever the two keep flags say.
            a.minWidth = a.minHeight = 0;
        }
        // The child's weights are not taken over here: Layout uses them to place the child in the
        // slot, while the wrapper's own weights are what its owner sees.
        this->nextScale = child->nextScale;
    }
};

namespace LGUILayoutDetail {

// Where a child of a fixed size sits in a larger slot; a child larger than
// the slot keeps its size and sticks out.
inline int64_t Offset(int64_t slot, int64_t size, int align)
{
    const int64_t spare = slot - size;
    // Halves are rounded down on both sides of zero: a spare of 5 gives 2 and a spare of -5 gives
    // -3, where plain division would give -2.
    if (align == 1)
        return spare >= 0 ? spare / 2 : -((-spare + 1) / 2);
    return align == 2 ? spare : 0;
}

} // namespace LGUILayoutDetail

template <class W>
void LGUILayoutWrapperCellTemplate<W>::Layout(W& window, int x, int y, int width, int height)
{
    if (!child || !child->bVisible)
        return;
    using LGUILayoutDetail::Clamp;
    using LGUILayoutDetail::Offset;
    const LGUILayoutAttributes& c = child->attributes;
    int64_t left = x, top = y, w = width, h = height;
    // A weight of 0 means the child does not stretch: it keeps its minimum width and is aligned in
    // the slot. With x 10, width 100 and a centred child of 40, the spare 60 puts it at 40. A
    // child with any other weight fills the slot.
    if (c.weightX == 0 && width != c.minWidth) {
        w = c.minWidth;
        left += Offset(width, c.minWidth, c.alignX);
    }
    if (c.weightY == 0 && height != c.minHeight) {
        h = c.minHeight;
        top += Offset(height, c.minHeight, c.alignY);
    }
    // Positions are summed in 64 bits and go through Clamp only here, so that a large offset
    // cannot overflow on the way.
    child->Layout(window, Clamp(left), Clamp(top), Clamp(w), Clamp(h));
}

// A wrapper whose child is shown only while lower < scale <= upper.
template <class W>
class LGUILayoutAutoShowHideCellTemplate : public LGUILayoutWrapperCellTemplate<W> {
public:
    using Wrapper = LGUILayoutWrapperCellTemplate<W>;
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutAutoShowHideCellTemplate(double upper, double lower, bool manageChild)
        : upperScale(upper), lowerScale(lower), bManageChild(manageChild)
    {
    }

    void MeasureMinWidthResponsive(double scale) override
    {
        // An empty band keeps whatever the cell measured before.
        if (!this->child || !(upperScale > lowerScale))
            return;
        // The band is open below and closed above: with upper 1.0 and lower 0.6 the child is shown
        // at 1.0 and hidden at 0.6.
        bShown = lowerScale < scale && scale <= upperScale;
        Wrapper::MeasureMinWidthResponsive(scale);
        LGUILayoutAttributes& a = this->attributes;
        if (bShown) {
            // Unlike the plain wrapper, this cell takes over its child's weights, because they
            // must give way to the hidden weights outside the band.
            a.weightX = this->child->attributes.weightX;
            a.weightY = this->child->attributes.weightY;
            // Does not step past the lower limit: with lower 0.6 and a child asking for 0.3, the
            // next scale is 0.6, at which the child is hidden.
            this->nextScale = lowerScale > this->child->nextScale ? lowerScale : this->child->nextScale;
        } else {
            a.minWidth = a.minHeight = 0;
            a.weightX = hiddenWeightX;
            a.weightY = hiddenWeightY;
            // Above the band the next step is the upper limit, where the child appears: scale 1.5
            // with upper 1.0 gives 1.0. Below the band a smaller scale changes nothing, so the
            // scale itself is returned to end the search.
            this->nextScale = upperScale < scale ? upperScale : scale;
        }
    }
    void MeasureMinHeightForWidth(int width) override
    {
        if (bShown)
            Wrapper::MeasureMinHeightForWidth(width);
    }
    void Layout(W& window, int x, int y, int width, int height) override
    {
        if (!this->child)
            return;
        // Applied to the child directly, because this cell's own SetVisible ignores calls while
        // hidden. Without bManageChild the visibility of the child's controls is left as it is.
        if (bManageChild)
            this->child->SetVisible(window, bShown);
        if (bShown)
            Wrapper::Layout(window, x, y, width, height);
    }
    void SetVisible(W& window, bool show) override
    {
        // An owner showing the whole layout must not reveal a child outside its band; requests to
        // hide are dropped then as well.
        if (bShown)
            Wrapper::SetVisible(window, show);
    }
    Cell* Duplicate() const override
    {
        auto* copy =
            this->CopyWrapper(new (std::nothrow) LGUILayoutAutoShowHideCellTemplate(upperScale, lowerScale, bManageChild));
        if (copy) {
            copy->bShown = bShown;
            copy->hiddenWeightX = hiddenWeightX;
            copy->hiddenWeightY = hiddenWeightY;
        }
        return copy;
    }

    double upperScale;
    double lowerScale;
    // False until a width pass finds the scale inside the band, so a cell that was never measured
    // lays out nothing.
    bool bShown = false;
    bool bManageChild;
    // The weights reported while the child is hidden; the default 0 claims no spare space.
    int32_t hiddenWeightX = 0;
    int32_t hiddenWeightY = 0;
};
