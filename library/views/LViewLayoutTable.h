/*
 * Extends the general layout table for drawn dialogs with a frame of fixed margins and with tables
 * nested as cells. The caller gets the inner table back and fills it with rows while the outer one
 * keeps the frame. Cells are allocated without exceptions, so a returned table can be null and has
 * to be tested.
 */
#pragma once

#include <new>

#include "library/views/LGUILayoutTable.h"

// The middle row of a drawn dialog's margin frame.
template <class W>
class LViewLayoutHorizontal : public LGUILayoutHorizontalTemplate<W> {
public:
    using LGUILayoutHorizontalTemplate<W>::LGUILayoutHorizontalTemplate;
    ~LViewLayoutHorizontal() override = default;
};

// The table nested inside a drawn dialog's margins.
template <class W>
class LViewLayoutSubTable : public LGUILayoutTableTemplate<W> {
public:
    using LGUILayoutTableTemplate<W>::LGUILayoutTableTemplate;

    // Overridden so that the copy is again of this class and not a plain table; null when there is
    // no memory.
    LGUILayoutCellTemplate<W>* Duplicate() const override
    {
        auto* copy = new (std::nothrow) LViewLayoutSubTable(this->window);
        if (copy)
            this->CopyTableTo(*copy);
        return copy;
    }
};

// The layout table of drawn dialogs and drawn control panels.
template <class W>
class LViewLayoutTable : public LGUILayoutTableTemplate<W> {
public:
    using Table = LGUILayoutTableTemplate<W>;
    using Cell = LGUILayoutCellTemplate<W>;

    using Table::Table;

    // Appends a frame of fixed margins after any rows there are and answers
    // the table inside it.
    LViewLayoutSubTable<W>* ApplyMargins(int left, int top, int right, int bottom)
    {
        this->StartRow();
        // Weight 100 across and 0 down: the spacer stretches sideways but keeps the height of the
        // margin.
        this->AddCell(LGUILayoutNewFixedSpacer<W>(0, top, 100, 0));
        this->EndRow();
        LViewLayoutSubTable<W>* inner = nullptr;
        // If this allocation fails, the top and bottom margins are still added and the result is
        // null.
        if (auto* middle = new (std::nothrow) LViewLayoutHorizontal<W>(this->window)) {
            Append(*middle, LGUILayoutNewFixedSpacer<W>(left, 0, 0, 100));
            inner = Append(*middle, new (std::nothrow) LViewLayoutSubTable<W>(this->window));
            Append(*middle, LGUILayoutNewFixedSpacer<W>(right, 0, 0, 100));
            // The row was built by hand and not by StartRow, so it is put in as the open row for
            // EndRow to close it like the others.
            this->openRow = middle;
            this->EndRow();
        }
        this->StartRow();
        this->AddCell(LGUILayoutNewFixedSpacer<W>(0, bottom, 100, 0));
        this->EndRow();
        return inner;
    }
    LViewLayoutSubTable<W>* AddSubTable()
    {
        return this->AddNewCell(new (std::nothrow) LViewLayoutSubTable<W>(this->window));
    }
    Cell* Duplicate() const override
    {
        auto* copy = new (std::nothrow) LViewLayoutTable(this->window);
        if (copy)
            this->CopyTableTo(*copy);
        return copy;
    }

private:
    template <class C>
    static C* Append(LGUILayoutHorizontalTemplate<W>& row, C* cell)
    {
        // A cell that could not be allocated is left out, and the null passes through to the
        // caller.
        if (!cell)
            return nullptr;
        row.Append(cell);
        // The cell now lies inside a row, so it no longer counts as top level.
        cell->bTopLevel = false;
        return cell;
    }
};
