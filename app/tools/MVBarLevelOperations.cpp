/*
 * Mouse-driven editing of a score's bars: dragging bar lines, repeat marks and tempo marks, and
 * inserting bar lines, multi-measure rests and volta brackets. Dragging operations write straight
 * into the bar on each mouse move and keep the starting values, from which they later build an
 * undoable command or restore the bar. Inserting operations instead execute a real command as a
 * preview, take it back before building the next one, and hand the executed command to the view on
 * a click. A preview must therefore be undone in the reverse order of its making, and a pointer
 * must be cleared once the view has taken the command.
 */
#include "app/tools/MVBarLevelOperations.h"

#include <cmath>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVCommand.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "app/tools/MVToolHost.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr float kMVBarToolTolerance = 0.5f;
// This and the lengths below are in stave heights, the unit of bodyWidth and of note positions, so
// they do not depend on the size of the stave.
constexpr float kMVBarLineClick = 0.05f;
constexpr float kMVBarMinMove = 0.0001f;
constexpr float kMVLineNoteGap = 0.4f;
constexpr float kMVLineEndGap = 0.8f;
constexpr float kMVAppendedWidth = 5.2f;

// The room between the bar's left edge and its body, in stave heights. Note positions and
// bodyWidth count from the end of it, while repeatMarkX counts from the left edge.
float MVBarToolHeaders(const MVBar& bar) { return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin; }

// Bar positions are relative to their page and the cursor is not, so this origin is taken off the
// cursor or added to a bar position. A bar not yet on a page gets the zero point.
LPointTemplate<float> MVBarToolPageOrigin(const MVScore& score, const MVBar& bar)
{
    if (!bar.system || !bar.system->page)
        return {0, 0};
    return score.ComputePagePosition(bar.system->page->index);
}

// A null view gives a null score, so callers that check the score have checked pView as well.
MVScore* MVBarToolScore(MVToolHost* view) { return view ? view->GetScore() : nullptr; }

void MVBarToolRefresh(MVToolHost* view)
{
    if (MVScore* score = MVBarToolScore(view)) {
        score->CommitChange();
        view->UpdateScene();
    }
}

// Undoes and deletes; null is fine.
void MVBarToolTakeBack(MVCommand*& command)
{
    if (!command)
        return;
    command->Undo();
    delete command;
    // The parameter is a reference to the caller's own pointer, so clearing it keeps a later
    // destructor or a second call from deleting the command again.
    command = nullptr;
}

// Returns a new array with one layout per cell, in the order of bar.cells; the caller frees it
// with delete[]. Null means that memory ran out.
MVCellLayout* MVBarToolCapture(const MVScore& score, const MVBar& bar)
{
    // At least one element, so a bar without cells still gives a real array.
    MVCellLayout* layouts = new (std::nothrow) MVCellLayout[bar.cellCount ? bar.cellCount : 1];
    if (!layouts)
        return nullptr;
    for (uint32_t i = 0; i < bar.cellCount; ++i)
        if (bar.cells[i])
            score.CaptureCellLayout(*bar.cells[i], layouts[i]);
    return layouts;
}

// Pairs layouts and cells by index, so the bar must have the cells it had when the array was
// captured.
void MVBarToolRestore(MVScore& score, MVBar& bar, const MVCellLayout* layouts)
{
    if (!layouts)
        return;
    for (uint32_t i = 0; i < bar.cellCount; ++i)
        if (bar.cells[i])
            score.RestoreCellLayout(*bar.cells[i], layouts[i]);
}

// Rounds outwards so that partly covered pixels are included: 10.2 to 20.1 becomes 10 to 21.
LBoundingBox2T<int> MVBarToolPixelBox(float left, float top, float right, float bottom)
{
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)), static_cast<int>(std::ceil(right)),
            static_cast<int>(std::ceil(bottom))};
}

} // namespace

// --- Moving a bar line -----------------------------------------------------------

MVMoveBarLineOperation::~MVMoveBarLineOperation()
{
    // Still set only if Finish did not pass the arrays to a command, which clears both pointers.
    delete[] layouts;
    delete[] nextLayouts;
}

MVOperationState MVMoveBarLineOperation::Start()
{
    MVScore* score = MVBarToolScore(pView);
    // The line is moved by trading width with the following bar, so the last bar is refused: with
    // 4 bars, index 3 gives 3 + 1 >= 4.
    if (!score || !bar || bar->index + 1 >= score->barCount)
        return MVOperationCancelled;
    if (layouts) // a resumption keeps what the first start saw
        return MVOperationContinue;
    nextBar = score->GetBar(bar->index + 1);
    if (!nextBar)
        return MVOperationCancelled;
    startWidth = bar->bodyWidth;
    nextStartWidth = nextBar->bodyWidth;
    layouts = MVBarToolCapture(*score, *bar);
    nextLayouts = MVBarToolCapture(*score, *nextBar);
    markerPlace = bar->repeatMarkX;
    nextMarkerPlace = nextBar->repeatMarkX;
    // If only one capture succeeded, the destructor frees it.
    if (!layouts || !nextLayouts)
        return MVOperationCancelled;
    return MVOperationContinue;
}

// Works out the body width that puts the line under the cursor, lets the score and the next bar
// limit it, and gives the difference to the next bar or takes it from there.
MVOperationState MVMoveBarLineOperation::EvMouseMove()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score || !bar || !bar->system || !bar->system->page || !nextBar)
        return MVOperationCancelled;
    const float unit = score->staveHeight;
    if (!(unit > 0))
        return MVOperationCancelled;
    const LPointTemplate<float> origin = MVBarToolPageOrigin(*score, *bar);
    // From cursor to body width: with the cursor 130 right of the bar's left edge, a stave height
    // of 10 and headers of 3, the result is 130 / 10 - 3 = 10.
    const float wanted = (pView->GetCursor().x - origin.x - bar->pageX) / unit - MVBarToolHeaders(*bar);
    const float t = wanted > 0 ? wanted : 0;
    const float current = bar->bodyWidth;
    // Skips the commit and the scene update when the line would not visibly move.
    if (std::fabs(t - current) < kMVBarMinMove)
        return MVOperationContinue;
    float width = score->ConstrainBarWidth(bar, t);
    const float growth = width - current;
    if (growth > 0) {
        // The next bar gives the room, never more than it has.
        const float nextWidth = nextBar->bodyWidth;
        const float nextExtra = nextBar->extraWidth;
        // The next bar's extraWidth also counts towards what it needs. Say this bar wants to grow
        // from 10 to 14 and the next has width 12, extra 1 and needs 10: it would be left with 8
        // but must keep 10 - 1 = 9, so the width drops by 1 to 13 and the next bar gives 3.
        const float needs = score->ConstrainBarWidth(nextBar, nextWidth - growth);
        if (needs - nextExtra > nextWidth - growth)
            width -= (needs - nextExtra) - (nextWidth - growth);
        // A next bar already short of room could push the result below the current width; growing
        // must not turn into shrinking, so the line then stays put.
        if (width < current)
            width = current;
        score->ReduceBarWidth(nextBar, width - current);
    } else {
        // Growth is zero or negative here, so subtracting it widens the next bar: shrinking from
        // 10 to 7 turns its 12 into 15 and the sum stays the same.
        score->SetBarBodyWidth(nextBar, nextBar->bodyWidth - growth);
    }
    bar->bodyWidth = width;
    score->bLayoutDirty = true;
    score->CommitChange();
    pView->UpdateScene();

    // Called twice: this one repaints where the dashed line was, the one after the new end points
    // repaints where it is now.
    Update();
    float bottom = 0;
    const float top = bar->system->GetStaveLinesYRange(bottom);
    // pageX and pageY are already in page units; only the widths and the stave range are scaled by
    // the stave height.
    const float x = origin.x + bar->pageX + (MVBarToolHeaders(*bar) + bar->bodyWidth) * unit;
    lineStart = {x, origin.y + bar->pageY + top * unit};
    lineEnd = {x, origin.y + bar->pageY + bottom * unit};
    Update();
    return MVOperationContinue;
}

// A release with the width changed by less than 0.05 counts as a click on the line and opens its
// menu. Finish applies its own, much smaller limit when it decides whether to record a change.
MVOperationState MVMoveBarLineOperation::EvLButtonUp()
{
    if (pView && bar && std::fabs(bar->bodyWidth - startWidth) < kMVBarLineClick)
        pView->OpenRadialMenu(bar);
    return MVOperationFinished;
}

// The bars already have their new widths, so the command is given the old ones, together with the
// captured layouts and marker places, to go back to.
void MVMoveBarLineOperation::Finish()
{
    MVScore* score = MVBarToolScore(pView);
    if (score && bar && nextBar && std::fabs(bar->bodyWidth - startWidth) >= kMVBarMinMove) {
        MVCommand* done = new (std::nothrow) MVResizeBarCommand(score, bar, startWidth, layouts, nextBar,
                                                                nextStartWidth, nextLayouts, markerPlace,
                                                                nextMarkerPlace);
        if (done) {
            // The command now owns both arrays; without clearing these the destructor would free
            // them too. If the allocation failed they stay here and are freed as usual.
            layouts = nullptr;
            nextLayouts = nullptr;
            pView->AddCommand(done);
        }
    }
    Update();
}

void MVMoveBarLineOperation::Cancel()
{
    MVScore* score = MVBarToolScore(pView);
    // Both captures exist only after a complete Start; without them there is nothing reliable to
    // go back to.
    if (score && bar && nextBar && layouts && nextLayouts) {
        bar->bodyWidth = startWidth;
        nextBar->bodyWidth = nextStartWidth;
        // The layouts go back after the widths, so that the cells return to the captured state and
        // not to one derived from the dragged widths.
        MVBarToolRestore(*score, *bar, layouts);
        MVBarToolRestore(*score, *nextBar, nextLayouts);
        bar->repeatMarkX = markerPlace;
        nextBar->repeatMarkX = nextMarkerPlace;
        bar->MarkChanged();
        nextBar->MarkChanged();
        MVBarToolRefresh(pView);
    }
    Update();
}

bool MVMoveBarLineOperation::ChangeCursor()
{
    LGuiCursor::SetCursorTypeResizeLeftRight();
    return true;
}

// Asks for a repaint of the area around the dashed line. End points that are all zero mean that no
// line has been placed yet.
void MVMoveBarLineOperation::Update()
{
    if (!pView || (lineStart.x == 0 && lineStart.y == 0 && lineEnd.x == 0 && lineEnd.y == 0))
        return;
    const LPointTemplate<float> a = pView->GetViewTransform().TransformPoint(lineStart);
    const LPointTemplate<float> b = pView->GetViewTransform().TransformPoint(lineEnd);
    // The minimum and maximum keep the box valid whichever way the view transform orders the
    // points, and the 1.5 margin leaves room for the width of the stroke.
    pView->GetSceneView().Update(MVBarToolPixelBox(std::fmin(a.x, b.x) - 1.5f, std::fmin(a.y, b.y) - 1.5f,
                                    std::fmax(a.x, b.x) + 1.5f, std::fmax(a.y, b.y) + 1.5f));
}

void MVMoveBarLineOperation::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (lineStart.x == 0 && lineStart.y == 0 && lineEnd.x == 0 && lineEnd.y == 0)
        return;
    LPaintSurfaceCTMRestoreScope restore(context);
    // The end points are transformed by hand and the context's own transform is reset, so the line
    // stays 1.5 wide at every zoom. The scope above puts the context's transform back.
    LPaintSurface::TransformReset(context);
    LLineStyle style;
    style.dashStyle = LLineStyle::kDashDash;
    const LGuiSolidBrush grey(LGuiColor8(127, 127, 127));
    LPaintSurface::DrawLine(context, transform.TransformPoint(lineStart), transform.TransformPoint(lineEnd), grey,
                            1.5f, &style);
}

// --- Dragging a bar marker ---------------------------------------------------------

MVOperationState MVMoveRepeatOperation::Start()
{
    if (!pView || !bar)
        return MVOperationCancelled;
    startCursorX = pView->GetCursor().x;
    startPlace = bar->repeatMarkX;
    return MVOperationContinue;
}

MVOperationState MVMoveRepeatOperation::EvMouseMove()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score || !bar || !(score->staveHeight > 0))
        return MVOperationCancelled;
    const float end = MVBarToolHeaders(*bar) + bar->bodyWidth + bar->extraWidth;
    // Measured from the start of the drag, so rounding does not build up over many moves: place 2
    // with the cursor 15 to the right and a stave height of 10 gives 3.5.
    float place = startPlace + (pView->GetCursor().x - startCursorX) / score->staveHeight;
    // Keeps the mark between the bar's left edge and its right end, headers and extra width
    // included.
    place = place < 0 ? 0 : (place > end ? end : place);
    bar->repeatMarkX = place;
    bar->MarkChanged();
    MVBarToolRefresh(pView);
    return MVOperationContinue;
}

// The bar already shows the new place, so the command receives the old one; the kind of mark is
// unchanged. A mark that ended up where it started adds no command.
MVOperationState MVMoveRepeatOperation::EvLButtonUp()
{
    MVScore* score = MVBarToolScore(pView);
    if (score && bar && std::fabs(bar->repeatMarkX - startPlace) >= kMVBarMinMove)
        pView->AddCommand(new (std::nothrow) MVSetBarLineRepeatCommand(score, bar, bar->repeatMark, startPlace));
    return MVOperationFinished;
}

void MVMoveRepeatOperation::Cancel()
{
    if (!bar)
        return;
    bar->repeatMarkX = startPlace;
    bar->MarkChanged();
    MVBarToolRefresh(pView);
}

// --- Dragging a tempo mark -----------------------------------------------------------

MVOperation* MVCreateMoveMetronomeOperation(MVBar* bar)
{
    return bar ? new (std::nothrow) MVMoveMetronomeOperation(bar) : nullptr;
}

MVOperationState MVMoveMetronomeOperation::Start()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score || !bar || !(score->staveHeight > 0))
        return MVOperationCancelled;
    // A unit of zero marks an operation that has not started. A later start keeps the first
    // offset, so Finish and Cancel still refer to the place before any dragging.
    if (unit == 0) {
        unit = score->staveHeight;
        startOffset = {bar->tempoMarkX * unit, bar->tempoMarkY * unit};
    }
    startCursor = pView->GetCursor();
    Update();
    return MVOperationContinue;
}

MVOperationState MVMoveMetronomeOperation::EvMouseMove()
{
    if (!pView || !bar || !(unit > 0))
        return MVOperationCancelled;
    // The offset is kept in page units and divided back: a mark at 1.5 with unit 8 starts at 12,
    // and a cursor move of 4 gives 16 / 8 = 2.
    bar->tempoMarkX = (startOffset.x + pView->GetCursor().x - startCursor.x) / unit;
    bar->tempoMarkY = (startOffset.y + pView->GetCursor().y - startCursor.y) / unit;
    bar->MarkChanged();
    Update();
    MVBarToolRefresh(pView);
    return MVOperationContinue;
}

// Repaints the connecting line at its old ends, recomputes them from the bar and repaints the new
// ones. It must therefore run after the mark has been moved, while the line member still holds the
// old ends.
void MVMoveMetronomeOperation::Update()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score || !bar || bar->cellCount == 0 || !bar->cells[0])
        return;
    const float lift = unit * 0.125f;
    _UpdateBinding(line, pView, false, lift);
    const LPointTemplate<float> origin = MVBarToolPageOrigin(*score, *bar);
    const MVCell& first = *bar->cells[0];
    // Runs from the start of the first cell's body to the tempo mark, both in page units.
    line[0] = {origin.x + first.pageX + MVBarToolHeaders(*bar) * unit, origin.y + first.pageY};
    line[1] = {origin.x + bar->pageX + bar->tempoMarkX * unit, origin.y + bar->pageY + bar->tempoMarkY * unit};
    _UpdateBinding(line, pView, false, lift);
}

void MVMoveMetronomeOperation::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    _DrawBinding(context, transform, line, pView, MVHandleNone, unit * 0.125f);
}

void MVMoveMetronomeOperation::Finish()
{
    MVScore* score = MVBarToolScore(pView);
    // A move along either axis is enough to record a command, which gets the starting position in
    // stave heights.
    if (score && bar && unit > 0 &&
        (std::fabs(bar->tempoMarkX - startOffset.x / unit) >= kMVBarMinMove ||
         std::fabs(bar->tempoMarkY - startOffset.y / unit) >= kMVBarMinMove))
        pView->AddCommand(
            new (std::nothrow) MVMoveMetronomeCommand(score, bar, startOffset.x / unit, startOffset.y / unit));
    Update();
}

void MVMoveMetronomeOperation::Cancel()
{
    // Without a unit no start offset was recorded, and the division below would have no valid
    // divisor.
    if (!bar || !(unit > 0))
        return;
    bar->tempoMarkX = startOffset.x / unit;
    bar->tempoMarkY = startOffset.y / unit;
    bar->MarkChanged();
    Update();
    MVBarToolRefresh(pView);
}

// --- Inserting a bar line ------------------------------------------------------------

MVInsertBarLineOperation::~MVInsertBarLineOperation()
{
    // Only frees memory. Taking the changes out of the score is the work of ResetBar and
    // ResetNewStaffBars, which leave null pointers behind for what they undid or handed over.
    delete command;
    for (unsigned i = 0; i < appendedCount; ++i)
        delete appendedBars[i];
    for (MVCommand* simile : simileCommands)
        delete simile;
}

// Adjusts x, counted from the start of the body, to a place at least 0.8 from both ends and clear
// of the notes, and returns false if there is none. In a body of 10 without extra width the range
// is 0.8 to 9.2; a bar narrower than 1.6 has no place at all.
bool MVInsertBarLineOperation::FindLinePlace(const MVBar& target, float& x)
{
    const float end = target.bodyWidth + target.extraWidth - kMVLineEndGap;
    if (x < kMVLineEndGap)
        x = kMVLineEndGap;
    if (x > end)
        x = end;
    // The first note too close to x, if any.
    auto clash = [&target](float at, float& place) {
        for (uint32_t s = 0; s < target.cellCount; ++s) {
            const MVCell* cell = target.cells[s];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                for (const MVNote* note = voice.notes.GetHead(); note;
                     note = static_cast<const MVNote*>(note->next))
                    if (std::fabs(note->position - at) < kMVLineNoteGap) {
                        place = note->position;
                        return true;
                    }
        }
        return false;
    };
    float p = 0;
    if (clash(x, p)) {
        // Steps to the side of the note on which x already lies: for a note at 3.0, x = 2.8
        // becomes 2.5999 and x = 3.2 becomes 3.4001. The extra 0.0001 keeps rounding from making
        // the same note clash again.
        x = p >= x ? p - 0.4001f : p + 0.4001f;
        // One step aside only; a second clash leaves no place.
        if (clash(x, p))
            return false;
    }
    // The limits themselves do not count, so an x that was merely clamped to an end is refused.
    return x > kMVLineEndGap && x < end;
}

// With keep the executed deletions go to the view, otherwise they are undone and deleted. The walk
// runs backwards so that the last one executed is undone first.
void MVInsertBarLineOperation::ResetSimileCommands(bool keep)
{
    for (uint64_t i = simileCommands.GetCount(); i-- > 0;) {
        MVCommand* simile = simileCommands[i];
        if (keep && pView)
            pView->AddCommand(simile);
        else
            MVBarToolTakeBack(simile);
    }
    simileCommands.SetCount(0);
}

// Removes the previewed line and then brings back the simile marks. The marks were deleted before
// the line was inserted, so the undoing has to run in this order.
void MVInsertBarLineOperation::ResetBar()
{
    if (command) {
        MVBarToolTakeBack(command);
        if (MVScore* score = MVBarToolScore(pView))
            score->CommitChange();
    }
    ResetSimileCommands(false);
    menuBar = nullptr;
}

void MVInsertBarLineOperation::ResetNewStaffBars(bool keep)
{
    if (keep && pView && appendedCount > 0) {
        // Puts all the added bars into one linked group rather than a separate entry for each.
        MVLinkedGroup group(pView->GetCommandStack(), "Add Measures");
        for (unsigned i = 0; i < appendedCount; ++i)
            pView->AddCommand(appendedBars[i]);
    } else {
        // The last bar appended is the first to be taken back.
        for (unsigned i = appendedCount; i-- > 0;)
            MVBarToolTakeBack(appendedBars[i]);
    }
    // Those handed to the view are no longer owned here, and the destructor must not find them.
    for (unsigned i = 0; i < appendedCount; ++i)
        appendedBars[i] = nullptr;
    appendedCount = 0;
    if (MVScore* score = MVBarToolScore(pView))
        score->CommitChange();
}

// Prepares the deletion of each simile mark that covers the target bar, then decides for the bar
// as a whole: if a line at x leaves them all intact the deletions are dropped, otherwise all of
// them are executed.
void MVInsertBarLineOperation::CreateSimileCommands(MVBar* target, float x)
{
    MVScore* score = MVBarToolScore(pView);
    if (!score || !target)
        return;
    bool allEndHere = true;
    for (uint32_t s = 0; s < target->cellCount; ++s) {
        MVCell* cell = target->cells[s];
        if (!cell || !cell->simile)
            continue;
        MVSimile* simile = cell->simile;
        const bool one = simile->type == MVSimileRepeatOneBar && simile->cell == cell;
        // A two-bar mark belongs to the cell of its first bar, so this is the case where the
        // target is its second bar.
        const bool two = simile->type == MVSimileRepeatTwoBars && simile->cell && simile->cell->bar &&
                         simile->cell->bar->index + 1 == target->index;
        // A one-bar mark stands in the middle of the bar, and the line must come at least 0.4
        // after it: in a bar 8 wide, a line at 5 passes 4.4 and keeps the mark, one at 4 does not.
        // For a two-bar mark ending here 0.4 is enough, which a place from FindLinePlace always
        // exceeds.
        const float place = one ? (target->bodyWidth + target->extraWidth) * 0.5f + 0.4f : 0.4f;
        if (!(one || two) || !(x > place))
            allEndHere = false;
        if (MVCommand* deletion = new (std::nothrow) MVDeleteSimileMarkCommand(*score, *simile))
            if (!simileCommands.Add(deletion))
                delete deletion;
    }
    if (allEndHere) {
        // These were never executed, so they are deleted without an undo.
        for (MVCommand* simile : simileCommands)
            delete simile;
        simileCommands.SetCount(0);
        return;
    }
    for (MVCommand* simile : simileCommands)
        simile->Execute();
}

MVOperationState MVInsertBarLineOperation::EvMouseMove()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score)
        return MVOperationContinue;
    // Removes the previous preview first, so that the cursor is located in the score as it was
    // without that line.
    ResetBar();
    MVScoreLocation location;
    score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    // Takes appended bars back one at a time for as long as the cursor is in a bar before the last
    // one.
    while (appendedCount > 0 && location.bar && location.bar->index + 1 < score->barCount && !location.bBeyond) {
        MVBarToolTakeBack(appendedBars[--appendedCount]);
        score->CommitChange();
        // The old location may point into the bar just removed, so it is cleared and computed
        // anew.
        location = {};
        score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    }
    // Moving past the end of the score adds bars until the cursor falls within one or the limit is
    // reached.
    while (appendedCount < kMaxAppendedBars && location.bBeyond) {
        MVCommand* append = new (std::nothrow) MVAppendBarCommand(score, kMVAppendedWidth, true);
        if (!append)
            break;
        append->Execute();
        appendedBars[appendedCount++] = append;
        score->CommitChange();
        location = {};
        score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    }
    if (location.bar && location.cell && score->staveHeight > 0) {
        MVBar* bar = location.bar;
        const LPointTemplate<float> origin = MVBarToolPageOrigin(*score, *bar);
        float x = (pView->GetCursor().x - origin.x - bar->pageX) / score->staveHeight - MVBarToolHeaders(*bar);
        if (FindLinePlace(*bar, x)) {
            // The marks have to go before the line is built and executed; if no command can be
            // made they are put back below.
            CreateSimileCommands(bar, x);
            command = MVInsertBarLineExecution(score, bar, barLineType, x);
            if (command) {
                command->Execute();
                menuBar = bar;
            } else {
                ResetSimileCommands(false);
            }
        }
    }
    score->CommitChange();
    pView->UpdateScene();
    return MVOperationContinue;
}

MVOperationState MVInsertBarLineOperation::EvLButtonDown(bool& handled)
{
    // The press is claimed only while a line is previewed; the line itself is recorded on release.
    handled = command != nullptr;
    return MVOperationContinue;
}

MVOperationState MVInsertBarLineOperation::EvLButtonUp()
{
    if (!command || !pView)
        return MVOperationContinue;
    MVCommand* done = command;
    // Ownership moves to the local pointer, so the next mouse move will not undo a line that has
    // been accepted.
    command = nullptr;
    if (appendedCount > 0 || simileCommands.GetCount() > 0) {
        // Removed marks, added bars and the new line share one group under the line's own name, so
        // they belong together in the undo history.
        MVLinkedGroup group(pView->GetCommandStack(), done->GetName());
        ResetSimileCommands(true);
        for (unsigned i = appendedCount; i-- > 0;) {
            pView->AddCommand(appendedBars[i]);
            appendedBars[i] = nullptr;
        }
        appendedCount = 0;
        pView->AddCommand(done);
    } else {
        pView->AddCommand(done);
    }
    MVBar* bar = menuBar;
    menuBar = nullptr;
    if (bar)
        pView->OpenRadialMenu(bar);
    // The operation goes on, ready for another line.
    return MVOperationContinue;
}

void MVInsertBarLineOperation::Cancel()
{
    // The previewed line may stand in an appended bar, so it is undone before those bars are.
    ResetBar();
    ResetNewStaffBars(false);
    if (pView)
        pView->UpdateScene();
}

// Unlike Cancel, this keeps the appended bars, as commands of the view; only the previewed line is
// undone.
void MVInsertBarLineOperation::Defer()
{
    ResetBar();
    ResetNewStaffBars(true);
    if (pView)
        pView->UpdateScene();
}

bool MVInsertBarLineOperation::ChangeCursor()
{
    LGuiCursor::SetResource(700, -1, -1);
    return true;
}

// --- Inserting a multi-measure rest ----------------------------------------------------

MVInsertMultiMeasureRest::~MVInsertMultiMeasureRest() { delete command; }

MVOperationState MVInsertMultiMeasureRest::EvMouseMove()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score)
        return MVOperationContinue;
    MVScoreLocation location;
    score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    // The cursor is over the previewed rest itself, so rebuilding it would change nothing.
    if (location.bar == restBar && restBar)
        return MVOperationContinue;
    if (location.bar) {
        MVBar* hovered = location.bar;
        const uint32_t index = hovered->index;
        MVBar* made = score->CreateBar(hovered->bodyWidth);
        if (made) {
            // The new bar takes over the hovered bar's properties, end line, break and repeat
            // mark, and begins as a rest of two measures.
            score->CopyBarProperties(made, hovered);
            made->endBarLine = hovered->endBarLine;
            made->layoutBreak = hovered->layoutBreak;
            made->repeatMark = hovered->repeatMark;
            made->repeatMarkX = hovered->repeatMarkX;
            made->multiRestCount = 2;
        }
        MVBarToolTakeBack(command);
        restBar = nullptr;
        MVCommand* insertion = made ? MVInsertMultiMeasureRestExecution(score, index, made) : nullptr;
        if (insertion) {
            command = insertion;
            command->Execute();
            restBar = made;
        } else if (made) {
            // No command took the new bar, so it has to be destroyed here.
            score->DestroyBar(made);
        }
    } else {
        MVBarToolTakeBack(command);
        restBar = nullptr;
    }
    score->CommitChange();
    pView->UpdateScene();
    return MVOperationContinue;
}

MVOperationState MVInsertMultiMeasureRest::EvLButtonDown(bool& handled)
{
    handled = true;
    if (command && pView) {
        pView->AddCommand(command);
        // The view has the command now; clearing it keeps Cancel and the destructor away from it.
        command = nullptr;
        restBar = nullptr;
    }
    return MVOperationFinished;
}

void MVInsertMultiMeasureRest::Cancel()
{
    if (!command)
        return;
    MVBarToolTakeBack(command);
    restBar = nullptr;
    MVBarToolRefresh(pView);
}

bool MVInsertMultiMeasureRest::ChangeCursor()
{
    LGuiCursor::SetResource(701, -1, -1);
    return true;
}

// --- Inserting a volta bracket -----------------------------------------------------------

namespace {

// The highest pass of a set, or the single pass of older scores.
uint32_t MVBarToolVoltaNumber(const MVVoltaBracket& bracket)
{
    // Without the set flag the field is the pass number itself, not a set of bits.
    if (!(bracket.passes & MVVoltaBracket::kPassSet))
        return bracket.passes;
    // Bit i stands for pass i + 1 and the search runs down from bit 30: bits 0 and 2 give 3.
    for (uint32_t i = 31; i-- > 0;)
        if (bracket.passes & (1u << i))
            return i + 1;
    return 0;
}

} // namespace

MVInsertVoltaOperation::~MVInsertVoltaOperation() { delete command; }

// Previews a bracket over the hovered bar, or over the range between the bar chosen by the first
// click and the hovered one.
MVOperationState MVInsertVoltaOperation::EvMouseMove()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score)
        return MVOperationContinue;
    MVScoreLocation location;
    score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    if (!location.bar)
        return MVOperationContinue;
    // Undone before the bars are examined, so the previewed bracket cannot influence its own
    // number.
    MVBarToolTakeBack(command);
    uint32_t first = location.bar->index;
    uint32_t last = first;
    if (firstBar >= 0) {
        const uint32_t chosen = static_cast<uint32_t>(firstBar);
        // The second bar may lie on either side of the first: bar 5 chosen and bar 3 hovered gives
        // 3 to 5.
        first = chosen < first ? chosen : first;
        last = chosen > last ? chosen : last;
    }
    uint32_t ending = number > 0 ? static_cast<uint32_t>(number) : 1;
    bool flag = open;
    // Without a fixed number, the ending follows the bar before the range: after ending 1 it
    // becomes 2. A numbered bracket already on the first bar takes precedence, and with neither
    // the ending is 1.
    if (number <= 0) {
        if (MVBar* previous = first > 0 ? score->GetBar(first - 1) : nullptr) {
            const MVVoltaBracket* bracket = previous->GetVoltaBracket();
            ending = (bracket ? MVBarToolVoltaNumber(*bracket) : previous->voltaNumber) + 1;
        }
        if (MVBar* start = score->GetBar(first))
            if (const MVVoltaBracket* bracket = start->GetVoltaBracket())
                if (const uint32_t n = MVBarToolVoltaNumber(*bracket))
                    ending = n;
        flag = ending >= 2;
    }
    command = pView->CreateVoltaBracketCommand(ending, flag, first, last);
    if (command)
        command->Execute();
    MVBarToolRefresh(pView);
    return MVOperationContinue;
}

MVOperationState MVInsertVoltaOperation::EvLButtonDown(bool& handled)
{
    handled = true;
    return MVOperationContinue;
}

// The first release only remembers the bar; the second records the previewed bracket and clears
// the choice, so that another bracket can follow.
MVOperationState MVInsertVoltaOperation::EvLButtonUp()
{
    MVScore* score = MVBarToolScore(pView);
    if (!score)
        return MVOperationCancelled;
    MVScoreLocation location;
    score->ComputeLocation(pView->GetCursor(), location, kMVBarToolTolerance);
    if (!location.bar)
        return MVOperationContinue;
    if (firstBar < 0) {
        firstBar = static_cast<int32_t>(location.bar->index);
        if (command)
            LGuiCursor::SetResource(703, -1, -1);
        return MVOperationContinue;
    }
    if (command) {
        pView->AddCommand(command);
        command = nullptr;
    }
    firstBar = -1;
    return MVOperationContinue;
}

void MVInsertVoltaOperation::Cancel()
{
    if (!command)
        return;
    MVBarToolTakeBack(command);
    MVBarToolRefresh(pView);
}

bool MVInsertVoltaOperation::ChangeCursor()
{
    LGuiCursor::SetResource(firstBar >= 0 ? 703 : 702, -1, -1);
    return true;
}

// --- The bar line's click ------------------------------------------------------------------

MVOperation* MVCreateBarLineClickOperation(MVBar* bar)
{
    if (!MVGetScore(bar))
        return nullptr;
    // A line inside a system has a neighbour to trade width with and can be dragged; any other
    // line gets an operation on its type instead.
    if (MVBarLineIsInsideSystem(bar))
        return new (std::nothrow) MVMoveBarLineOperation(bar);
    // A bar without cells passes null here.
    MVCell* first = bar->cellCount > 0 ? bar->cells[0] : nullptr;
    return new (std::nothrow) MVChangeCellPropertyOperation<MVBarLineType>(bar->endBarLine, first);
}
