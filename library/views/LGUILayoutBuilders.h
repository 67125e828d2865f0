/*
 * Creates cells and adds them to a table, up to whole margin frames and the standard button row.
 * The AddRow builders go through AddRowCell, which opens a row, appends the cell and ends the row;
 * the others hand their cell to AddNewCell and so leave rows to the caller. Allocation does not
 * throw here, so a builder that returns a cell returns null when it could not be made or added,
 * and callers must test for that. The button row combines most of these pieces: a margin frame
 * holding a swap cell with a wide and a narrow form.
 */
#pragma once

// The table's builders; included by LGUILayoutTable.h only.

// The command ids of the standard buttons, which the window system creates.
constexpr int kLGUILayoutOkId = 0x6F6B2020;     // "ok  "
constexpr int kLGUILayoutCancelId = 0x6E6F7421; // "not!"
constexpr int kLGUILayoutHelpId = 0x61686C70;   // "ahlp"

namespace LGUILayoutDetail {

// The alignments keep the defaults of LGUILayoutAttributes, which is the whole difference from
// Fixed.
inline LGUILayoutAttributes Elastic(int minWidth, int minHeight, int weightX, int weightY)
{
    LGUILayoutAttributes a;
    a.minWidth = minWidth;
    a.minHeight = minHeight;
    a.weightX = weightX;
    a.weightY = weightY;
    return a;
}

// Fixed refers to the alignments, set to 0; the weights are still passed on, so such a cell can
// take part in stretching.
inline LGUILayoutAttributes Fixed(int minWidth, int minHeight, int weightX, int weightY)
{
    LGUILayoutAttributes a = Elastic(minWidth, minHeight, weightX, weightY);
    a.alignX = a.alignY = 0;
    return a;
}

} // namespace LGUILayoutDetail

template <class W>
LGUILayoutSpacerTemplate<W>* LGUILayoutNewFixedSpacer(int minWidth, int minHeight, int weightX, int weightY)
{
    return new (std::nothrow) LGUILayoutSpacerTemplate<W>(LGUILayoutDetail::Fixed(minWidth, minHeight, weightX, weightY));
}

// Owns the cell from the call on and deletes it if no row could be opened. StartRow and EndRow are
// virtual: in a box of one row they keep that row open, so the same builders add to it instead of
// making new rows. The concrete type is returned, so a caller can go on filling the new box.
template <class W>
template <class C>
C* LGUILayoutTableTemplate<W>::AddRowCell(C* cell)
{
    StartRow();
    if (!cell)
        return nullptr;
    if (!openRow) {
        delete cell;
        return nullptr;
    }
    openRow->Append(cell);
    cell->bTopLevel = false;
    EndRow();
    return cell;
}

template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddRowControlElastic(int id, int minWidth,
                                                                                           int minHeight, int weightX,
                                                                                           int weightY)
{
    return AddRowControl(id, LGUILayoutDetail::Elastic(minWidth, minHeight, weightX, weightY));
}

template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddRowControl(int id,
                                                                                    const LGUILayoutAttributes& given)
{
    return AddRowCell(new (std::nothrow) LGUILayoutControlTemplate<W>(id, given));
}

template <class W>
template <class P>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddRowEmbeddedWindowElastic(
    P* embedded, int minWidth, int minHeight, int weightX, int weightY)
{
    return AddRowCell(new (std::nothrow) LGUILayoutEmbeddedWindowTemplate<W, P>(
        embedded, LGUILayoutDetail::Elastic(minWidth, minHeight, weightX, weightY)));
}

template <class W>
LGUILayoutWrappingBoxTemplate<W>* LGUILayoutTableTemplate<W>::AddRowWrappingBox(int gapX, int gapY)
{
    return AddRowCell(new (std::nothrow) LGUILayoutWrappingBoxTemplate<W>(gapX, gapY));
}

template <class W>
LGUILayoutAutoHVBoxTemplate<W>* LGUILayoutTableTemplate<W>::AddRowAutoHVBoxPDL(
    W& boxWindow, double switchScale, int labelId, const LGUILayoutAttributes& labelAttributes, int listId,
    const LGUILayoutAttributes& listAttributes, bool horizontalGap, bool verticalGap)
{
    auto* box = AddRowCell(new (std::nothrow) LGUILayoutAutoHVBoxTemplate<W>(&boxWindow, switchScale));
    // The box is filled after it has been added, so nothing has to be undone when adding it fails.
    if (box)
        box->FillPDL(labelId, labelAttributes, listId, listAttributes, horizontalGap, verticalGap);
    return box;
}

template <class W>
LGUILayoutHBoxTemplate<W>* LGUILayoutTableTemplate<W>::AddHBox(W& boxWindow)
{
    return AddNewCell(new (std::nothrow) LGUILayoutHBoxTemplate<W>(&boxWindow));
}

template <class W>
LGUILayoutVBoxTemplate<W>* LGUILayoutTableTemplate<W>::AddVBox(W& boxWindow)
{
    return AddNewCell(new (std::nothrow) LGUILayoutVBoxTemplate<W>(&boxWindow));
}

template <class W>
LGUILayoutResponsiveSwapCellTemplate<W>* LGUILayoutTableTemplate<W>::AddSwapCell(double switchScale)
{
    return AddNewCell(new (std::nothrow) LGUILayoutResponsiveSwapCellTemplate<W>(switchScale));
}

template <class W>
LGUILayoutResponsiveSwapCellTemplate<W>* LGUILayoutTableTemplate<W>::AddSwappedControl(
    int id, double switchScale, const LGUILayoutAttributes& wide, const LGUILayoutAttributes& narrow)
{
    auto* swap = AddSwapCell(switchScale);
    if (!swap)
        return nullptr;
    // Both forms carry the same id, so one control is described by two cells with different
    // attributes, and a search by id may meet either.
    swap->SetWideCell(new (std::nothrow) LGUILayoutControlTemplate<W>(id, wide));
    swap->SetNarrowCell(new (std::nothrow) LGUILayoutControlTemplate<W>(id, narrow));
    return swap;
}

template <class W>
LGUILayoutAutoShowHideCellTemplate<W>* LGUILayoutTableTemplate<W>::AddAutoShowHideCell(double upperScale,
                                                                                      double lowerScale,
                                                                                      bool manageChild)
{
    return AddNewCell(new (std::nothrow) LGUILayoutAutoShowHideCellTemplate<W>(upperScale, lowerScale, manageChild));
}

template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddAutoShowHideSpacer(
    int minWidth, int minHeight, int weightX, int weightY, double upperScale, double lowerScale, bool manageChild)
{
    auto* cell = AddAutoShowHideCell(upperScale, lowerScale, manageChild);
    if (!cell)
        return nullptr;
    Cell* spacer = LGUILayoutNewFixedSpacer<W>(minWidth, minHeight, weightX, weightY);
    // Returns the spacer, not the cell around it, and null unless SetChild accepted it. The
    // surrounding cell stays in the table in either case.
    return spacer && cell->SetChild(spacer) == spacer ? spacer : nullptr;
}

template <class W>
LGUILayoutAutoHVBoxTemplate<W>* LGUILayoutTableTemplate<W>::AddAutoHVBox(W& boxWindow, double switchScale)
{
    return AddNewCell(new (std::nothrow) LGUILayoutAutoHVBoxTemplate<W>(&boxWindow, switchScale));
}

template <class W>
typename LGUILayoutTableTemplate<W>::Cell* LGUILayoutTableTemplate<W>::AddHSpaceVElastic(int minWidth, int weightY)
{
    return AddNewCell(LGUILayoutNewFixedSpacer<W>(minWidth, 0, 0, weightY));
}

// Builds three rows: a top spacer, then left spacer, inner table and right spacer, then a bottom
// spacer. The top and bottom spacers stretch across and the side ones stretch down, while their
// other dimension has weight 0, so the margins keep their thickness. The inner table is returned
// started but not ended: the caller fills it and calls its EndTable.
template <class W>
LGUILayoutTableTemplate<W>* LGUILayoutTableTemplate<W>::ApplyMargins(W& tableWindow, int left, int top, int right,
                                                                     int bottom)
{
    StartTable(tableWindow);
    StartRow();
    AddNewCell(LGUILayoutNewFixedSpacer<W>(0, top, 100, 0));
    StartRow();
    AddHSpaceVElastic(left, 100);
    auto* inner = new (std::nothrow) LGUILayoutTableTemplate(&tableWindow);
    if (inner)
        inner->StartTable(tableWindow);
    // The result replaces the pointer, so that a table that could not be added is neither filled
    // nor returned.
    inner = AddNewCell(inner);
    AddHSpaceVElastic(right, 100);
    StartRow();
    AddNewCell(LGUILayoutNewFixedSpacer<W>(0, bottom, 100, 0));
    EndTable(tableWindow);
    return inner;
}

namespace LGUILayoutDetail {

// The buttons of the standard row in one of its two forms, Help first.
template <class W>
int64_t AddButtons(LGUILayoutTableTemplate<W>& box, bool ok, bool cancel, bool help, int specialId, int okWidth,
                   int cancelWidth, int specialWidth, int height, int gap, bool narrow, LGUILayoutCellTemplate<W>*& spacer)
{
    // Adds up buttons and gaps but not the spacer, so that the caller can work out how wide the
    // spacer has to be. Two buttons of 96 with a gap of 10 give 202.
    int64_t used = 0;
    auto button = [&](int id, int width, int alignX) {
        LGUILayoutAttributes a = Elastic(width, height, 0, 0);
        a.alignX = alignX;
        box.AddCell(new (std::nothrow) LGUILayoutControlTemplate<W>(id, a));
        used += width;
    };
    // A gap is added just when another button follows, so the row does not end in one.
    auto gapAfter = [&](bool wanted) {
        if (!wanted)
            return;
        box.AddCell(LGUILayoutNewFixedSpacer<W>(gap, 0, 0, 0));
        used += gap;
    };
    // The Help button is as wide as it is high.
    if (help)
        button(kLGUILayoutHelpId, height, narrow ? 0 : 1);
    // The one cell with a horizontal weight: it takes the spare width and pushes the buttons after
    // it to the right, away from Help. In the narrow form it still keeps one gap of distance.
    spacer = box.AddCell(LGUILayoutNewFixedSpacer<W>(narrow ? gap : 0, 0, 100, 0));
    // An id of 0 or less means no special button.
    if (specialId > 0) {
        button(specialId, specialWidth, 1);
        gapAfter(ok || cancel);
    }
    if (cancel) {
        button(kLGUILayoutCancelId, cancelWidth, 1);
        gapAfter(ok);
    }
    if (ok)
        button(kLGUILayoutOkId, okWidth, 1);
    return used;
}

} // namespace LGUILayoutDetail

// Adds the buttons as one row of the table, in a wide and a narrow form with the same ids. Sizes
// follow the window's characters: at 8 by 16 a button is 96 wide and 20 high (19.68 rounded), the
// margins are 16 and 15 and the gap is 10. Without a window nothing is added.
template <class W>
void LGUILayoutTableTemplate<W>::AddOkCancelHelpSpecial(bool ok, bool cancel, bool help, int specialId, int okWidth,
                                                        int cancelWidth, int specialWidth)
{
    if (!window)
        return;
    W& target = *window;
    StartRow();
    const float cw = LGUILayoutCharWidth(target), ch = LGUILayoutCharHeight(target);
    const int buttonWidth = LGUILayoutRoundHalfUp(12 * cw);
    const int height = LGUILayoutRoundHalfUp(1.23f * ch);
    const int marginX = LGUILayoutRoundHalfUp(2 * cw);
    const int marginY = LGUILayoutRoundHalfUp(0.94f * ch);
    const int gap = LGUILayoutRoundHalfUp(1.25f * cw);
    // A negative width asks for the default of 12 characters; 0 is kept as given.
    okWidth = okWidth < 0 ? buttonWidth : okWidth;
    cancelWidth = cancelWidth < 0 ? buttonWidth : cancelWidth;
    specialWidth = specialWidth < 0 ? buttonWidth : specialWidth;

    // The row spans the table above it when its rows have a cell per column.
    int64_t widest = 0;
    // Counts cells, not the columns they span: rows of 1, 3 and 2 cells give a colSpan of 3. An
    // empty table gives 1.
    for (Row* row = rows; row; row = row->next) {
        int64_t count = 0;
        for (Cell* cell = row->firstCell; cell; cell = cell->next)
            ++count;
        widest = count > widest ? count : widest;
    }
    auto* outer = new (std::nothrow) LGUILayoutTableTemplate(&target);
    if (outer)
        outer->attributes.colSpan = widest < 2 ? 1 : LGUILayoutDetail::Clamp(widest);
    outer = AddNewCell(outer);
    if (!outer) {
        // Ends the row opened above, so that later cells do not join it.
        EndRow();
        return;
    }
    LGUILayoutTableTemplate* inner = outer->ApplyMargins(target, marginX, marginY, marginX, marginY);
    if (inner) {
        inner->StartRow();
        if (auto* swap = inner->AddSwapCell(0.3)) {
            Cell* spacer = nullptr;
            if (LGUILayoutTableTemplate* wide = swap->AddWideHBox(target)) {
                const int64_t used = LGUILayoutDetail::AddButtons(*wide, ok, cancel, help, specialId, okWidth,
                                                                  cancelWidth, specialWidth, height, gap, false, spacer);
                // The wide row is never narrower than 60 character widths.
                const int64_t rest = int64_t(LGUILayoutRoundHalfUp(60 * cw)) - 2 * int64_t(marginX) - used;
                // Has to happen before the narrow form is built, as that call overwrites spacer
                // with its own.
                if (spacer)
                    spacer->attributes.minWidth = rest > 0 ? LGUILayoutDetail::Clamp(rest) : 0;
            }
            if (LGUILayoutTableTemplate* narrow = swap->AddNarrowHBox(target))
                LGUILayoutDetail::AddButtons(*narrow, ok, cancel, help, specialId, okWidth, cancelWidth, specialWidth,
                                             height, gap, true, spacer);
        }
        // The inner table is ended before the outer one that contains it, and the row that holds
        // both comes last.
        inner->EndTable(target);
    }
    outer->EndTable(target);
    EndRow();
}
