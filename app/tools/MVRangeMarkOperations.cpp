/*
 * Lets the user draw, reshape and delete marks that span a range of notes: hairpins, octave marks,
 * pedal lines, guitar lines and vibratos. One set of templates serves all five, and a small traits
 * struct per kind supplies the score list, operation codes and cursor. Creating takes two clicks:
 * the first puts a zero-length mark in the score, mouse moves stretch it there live, and the
 * second records it for undo or throws it away. Moving also edits the live mark and records a
 * command only on release, from a copy of the state taken on the press. Staves with linked staves
 * get matching copies on create, and deleting looks those copies up again.
 */
#include "app/tools/MVRangeMarkOperations.h"

#include <cmath>
#include <type_traits>

#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVRangeMarkCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPart.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVPickable.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVToolHost.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// What sets the five kinds apart.
template <class Mark>
struct MVRMOpKind;

// Of names the score-wide list searched for overlaps, and Listed names the list of one cell,
// searched when a linked copy is to be deleted. A new kind needs its own specialisation here as
// well as the instantiations at the end.
template <>
struct MVRMOpKind<MVHairpin> {
    static LVector<MVHairpin*>& Of(MVScore& s) { return s.hairpins; }
    static const LVector<MVHairpin*>& Listed(const MVCellRangeMarks& m) { return m.hairpins; }
    static constexpr int kCreate = kMVOperationCreateHairpin;
    static constexpr int kMove = kMVOperationMoveHairpin;
    static constexpr int kDelete = kMVOperationDeleteHairpin;
    // Any negative value makes ChangeCursor return false and set no cursor.
    static constexpr int kCursor = -1;
    static constexpr bool kHairpin = true;
};

// Shared by the four kinds that are not hairpins. With kHairpin false they take part in overlap
// cutting, and their move operation is made with both of its switches off.
struct MVRMOpLineKind {
    static constexpr int kCreate = kMVOperationCreateRangeMark;
    static constexpr int kMove = kMVOperationMoveRangeMark;
    static constexpr int kDelete = kMVOperationDeleteRangeMark;
    static constexpr bool kHairpin = false;
};

template <>
struct MVRMOpKind<MVOctaveMark> : MVRMOpLineKind {
    static LVector<MVOctaveMark*>& Of(MVScore& s) { return s.octaveMarks; }
    static const LVector<MVOctaveMark*>& Listed(const MVCellRangeMarks& m) { return m.octaveMarks; }
    // The type's value is added to this base, so a type of value 2 shows cursor resource 737.
    static constexpr int kCursor = 735;
};

template <>
struct MVRMOpKind<MVPedalLine> : MVRMOpLineKind {
    static LVector<MVPedalLine*>& Of(MVScore& s) { return s.pedalLines; }
    static const LVector<MVPedalLine*>& Listed(const MVCellRangeMarks& m) { return m.pedalLines; }
    static constexpr int kCursor = 739;
};

template <>
struct MVRMOpKind<MVGuitarLine> : MVRMOpLineKind {
    static LVector<MVGuitarLine*>& Of(MVScore& s) { return s.guitarLines; }
    static const LVector<MVGuitarLine*>& Listed(const MVCellRangeMarks& m) { return m.guitarLines; }
    static constexpr int kCursor = -1;
};

template <>
struct MVRMOpKind<MVVibrato> : MVRMOpLineKind {
    static LVector<MVVibrato*>& Of(MVScore& s) { return s.vibratos; }
    static const LVector<MVVibrato*>& Listed(const MVCellRangeMarks& m) { return m.vibratos; }
    static constexpr int kCursor = -1;
};

// Tolerance in stave units. Positions closer than this count as equal, so rounding noise neither
// records a move nor keeps a mark without length.
constexpr float kMVRMOpEpsilon = 0.0001f;
// The shortest distance, in stave units, that a drag leaves between the two ends of one piece.
constexpr float kMVRMOpMinimumLength = 0.325f;

// Where the bound point of a binding stands along its bar (stave units).
float MVRMOpBoundX(const MVCellBinding& b) { return MVGetBindingBarPosition(b) + b.xOffset; }

// The stave's own height in stave units (0 its top line).
float MVRMOpStaveDepth(const MVStave& stave)
{
    // A collapsed stave counts as almost flat, whatever its staff type.
    if (stave.bCollapsed)
        return 0.1f;
    // Line distances count in quarters of a stave unit, so six tablature lines at distance 1 give
    // 5 * 1 * 0.25 = 1.25, while five such lines would give the usual 1.0.
    if (stave.staffType == MVStaffTypeTablature && stave.lineCount > 1)
        return static_cast<float>(stave.lineCount - 1) * stave.lineDistance * 0.25f;
    return 1.0f;
}

// Lowers y below the heads, and the stems that point down, of the notes of
// the cell from x0 to x1 (bar positions).
void MVRMOpClearBelow(const MVCell& cell, float x0, float x1, float& y)
{
    // The y axis points down, so clearing the notes means taking the largest value. The caller's y
    // is only ever raised, which lets several cells be run through one after the other.
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            const float x = n->GetBarPosition();
            if (x < x0 || x > x1 || n->IsRest() || n->pitches.IsEmpty())
                continue;
            // Starts far above the stave, so a note whose pitch entries are all null leaves y as
            // it was.
            float low = -1e9f;
            for (const MVPitch* p : n->pitches)
                if (p)
                    low = std::max(low, MVPitchStaveHeightFromPosition(p));
            // A stem pointing down starts at the lowest head and needs its length plus 0.125;
            // otherwise the head alone needs 0.25. A head at 1.0 with its stem up therefore pushes
            // y to at least 1.25.
            if (n->GetStemOrientation() == MVOrientationDown)
                y = std::max(y, low + n->GetStemLength() + 0.125f);
            else
                y = std::max(y, low + 0.25f);
        }
}

// A hairpin's line under the stave, where its dynamics stand: from the
// stave's bottom line down, clear of the notes it spans, and 0.35 further,
// the height the import gives the hairpins it reads.
float MVRMOpDynamicLine(const MVScore& score, const MVCell& first, float x0, const MVCell& last, float x1)
{
    // The stave's own bottom is the least height. Over an empty standard stave the result is 1.0 +
    // 0.35 = 1.35, and a lowest head at 1.25 with its stem up gives 1.5 + 0.35 = 1.85.
    float y = first.stave ? MVRMOpStaveDepth(*first.stave) : 1.0f;
    if (&first == &last) {
        MVRMOpClearBelow(first, std::min(x0, x1), std::max(x0, x1), y);
    } else if (first.bar && last.bar && first.stave) {
        // Over several bars the first cell counts from x0 to its end, the cells between count
        // whole, and the last counts up to x1. Here the caller must pass the cells in bar order;
        // only the single-cell case sorts its two positions itself.
        MVRMOpClearBelow(first, x0, 1e9f, y);
        for (uint32_t b = first.bar->index + 1; b < last.bar->index && b < score.barCount; ++b)
            if (const MVCell* cell = score.GetCell(b, first.stave->index))
                MVRMOpClearBelow(*cell, -1e9f, 1e9f, y);
        MVRMOpClearBelow(last, -1e9f, x1, y);
    }
    return y + 0.35f;
}

// The page point of the cell's body origin.
LPointTemplate<float> MVRMOpBodyOrigin(const MVScore& score, const MVCell* cell)
{
    // An empty binding adds no position or offset of its own, so what comes back is the point that
    // bindings in this cell are measured from. Dividing a distance from it by the stave height
    // gives stave units.
    return _ComputeAbsolutionPositionFromCellBinding(MVCellBinding{}, score, cell);
}

bool MVRMOpSameBinding(const MVCellBinding& a, const MVCellBinding& b)
{
    // Notes are compared by identity, the three numbers within the tolerance. The drag code uses
    // this both to skip moves that change nothing and to decide whether a release needs a command.
    return a.note.Get() == b.note.Get() && std::fabs(a.x - b.x) < kMVRMOpEpsilon &&
           std::fabs(a.xOffset - b.xOffset) < kMVRMOpEpsilon && std::fabs(a.y - b.y) < kMVRMOpEpsilon;
}

bool MVRMOpHasLinkedStave(const MVCell* cell) { return cell && cell->stave && !cell->stave->linkedStaves.IsEmpty(); }

MVCell* MVRMOpCellUnderMouse(MVToolHost* view)
{
    if (!view || !view->GetScore())
        return nullptr;
    // The location's cell may come back null, so callers test the result before using it.
    MVScoreLocation location;
    view->GetScore()->ComputeLocation(view->GetCursor(), location, 0.5f);
    return location.cell;
}

// After a live change of the mark: the layout looks at it again and the
// scene finds its nodes through the bars it touches.
template <class Mark>
void MVRMOpTouched(MVScore& score, Mark& mark, MVCell* before)
{
    // The caller passes the start cell from before a reattachment as before, since the mark no
    // longer knows it and that bar would otherwise keep showing the old state. Null is fine when
    // the mark did not change cells.
    score.bLayoutDirty = true;
    MVNodeLink::PlacedScope placed;
    mark.DirtyLinks();
    for (MVCell* cell : {before, mark.GetStart() ? mark.GetStart()->cell : nullptr,
                         mark.GetEnd() ? mark.GetEnd()->cell : nullptr})
        if (cell && cell->bar) {
            score.TouchBarConnections(cell->bar);
            cell->bar->MarkSceneChanged();
        }
}

void MVRMOpRefresh(MVToolHost* view)
{
    view->GetScore()->CommitChange();
    view->UpdateScene();
}

// The marks of the kind that the mark overlaps are cut, in the score at
// once; records receives what was done. Hairpins are never cut.
template <class Mark>
void MVRMOpResolveOverlaps(MVToolHost* view, Mark& mark, LVector<MVRangeMarkSplitData<Mark>>& records)
{
    // The test is made at compile time, so for hairpins the splitting calls are not even
    // instantiated and records stays empty.
    if constexpr (!MVRMOpKind<Mark>::kHairpin) {
        MVScore& score = *view->GetScore();
        MVSplitRangeMark(score, MVRMOpKind<Mark>::Of(score), &mark, records);
        // Neighbouring marks are changed here at once, before any command exists. The records must
        // therefore reach the command that the caller adds, or undo could not bring the cut marks
        // back.
        if (!records.IsEmpty()) {
            MVApplySplitRangeMark(score, records);
            MVRMOpRefresh(view);
        }
    } else {
        (void)view;
        (void)mark;
        (void)records;
    }
}

template <class Mark>
void MVRMOpSetNodeStates(MVToolHost* view, Mark& mark, MVPickableState state)
{
    // Points come in pairs, one pair for each drawn piece. The smaller of the two counts is taken
    // because links and points may be out of step until the layout has run.
    const uint64_t pieces = std::min<uint64_t>(mark.links.GetCount(), mark.points.GetCount() / 2);
    for (uint64_t i = 0; i < pieces; ++i)
        MVSetConnectionNodeState(view, mark.links[i], state);
}

LBoundingBox2T<int> MVRMOpSquare(const LPointTemplate<float>& p, float r)
{
    // Rounds outward so that no partly covered pixel is missed: centre 10.4 with radius 4 gives 6
    // to 15.
    return {static_cast<int>(std::floor(p.x - r)), static_cast<int>(std::floor(p.y - r)),
            static_cast<int>(std::ceil(p.x + r)), static_cast<int>(std::ceil(p.y + r))};
}

} // namespace

// --- Create ------------------------------------------------------------------------------

template <class Type, class Mark>
MVCreateRangeMarkOperation<Type, Mark>::~MVCreateRangeMarkOperation()
{
    // The view cancels before it deletes; a mark still here is the score's.
    pMark = nullptr;
}

template <class Type, class Mark>
int MVCreateRangeMarkOperation<Type, Mark>::GetOperationType()
{
    return MVRMOpKind<Mark>::kCreate;
}

template <class Type, class Mark>
bool MVCreateRangeMarkOperation<Type, Mark>::IsPlaceable(const MVCell* cell) const
{
    // Needs a cell with both bar and stave, since the rest of the operation reads them unchecked.
    // Multi-measure rests and bars covered by a one-bar or two-bar simile are refused because
    // their notes are not written out.
    if (!cell || !cell->bar || !cell->stave)
        return false;
    if (cell->bar->multiRestCount != 0)
        return false;
    if (cell->simile && (cell->simile->type == MVSimileRepeatOneBar || cell->simile->type == MVSimileRepeatTwoBars))
        return false;
    return !bStandardStavesOnly || cell->stave->staffType == MVStaffTypeStandard;
}

template <class Type, class Mark>
MVOperationState MVCreateRangeMarkOperation<Type, Mark>::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    _UpdateBinding(line, pView, false, 0);
    MVCell* cell = MVRMOpCellUnderMouse(pView);
    // Over a cell that takes no mark, everything stays as it last was: before the first click the
    // guide, afterwards the mark with its last good end.
    if (!IsPlaceable(cell))
        return MVOperationContinue;
    // Before the first click only the guide follows the mouse. The binding found here is the one
    // the first click uses as the start of the mark.
    if (!pMark) {
        pStartCell = cell;
        _CreateBindingFromCursor(startBinding, pView, cell, false, 0);
        _ComputeLineFromCellBinding(line, startBinding, pView, cell);
        _UpdateBinding(line, pView, false, 0);
        return MVOperationContinue;
    }
    // The end never leaves the start's stave. With the mouse over another stave, the last end cell
    // is kept and the binding is still computed from the cursor within that cell.
    if (pStartCell && cell->stave == pStartCell->stave)
        pEndCell = cell;
    if (!pEndCell || !pStartCell)
        return MVOperationContinue;
    _CreateBindingFromCursor(endBinding, pView, pEndCell, false, 0);
    // The user may draw from right to left. Within one cell the bound positions decide, between
    // cells the bar index does; the two ends are then swapped when written to the mark, while
    // startBinding keeps belonging to the first click.
    bool reversed = false;
    if (pEndCell == pStartCell)
        reversed = MVRMOpBoundX(startBinding) >= MVRMOpBoundX(endBinding);
    else
        reversed = MVCellBarIndex(pEndCell) < MVCellBarIndex(pStartCell);
    // Range marks run level: the end takes the start's height; a hairpin's
    // is its stave's dynamic line over the notes it spans.
    if constexpr (std::is_same_v<Mark, MVHairpin>) {
        const MVCell& from = reversed ? *pEndCell : *pStartCell;
        const MVCell& to = reversed ? *pStartCell : *pEndCell;
        const float x0 = MVRMOpBoundX(reversed ? endBinding : startBinding);
        const float x1 = MVRMOpBoundX(reversed ? startBinding : endBinding);
        startBinding.y = MVRMOpDynamicLine(score, from, x0, to, x1);
    }
    endBinding.y = startBinding.y;
    _ComputeLineFromCellBinding(line, endBinding, pView, pEndCell);
    _UpdateBinding(line, pView, false, 0);

    // Read before the detach, because the start may move to another cell and the bar it leaves
    // must be refreshed too.
    MVCell* before = pMark->GetStart()->cell;
    score.DetachRangeMark(pMark);
    MVCell* first = reversed ? pEndCell : pStartCell;
    MVCell* last = reversed ? pStartCell : pEndCell;
    // Attaching comes first and the bindings are written afterwards, onto the points the mark has
    // then. First and last are already in bar order here.
    score.AttachRangeMark(pMark, first, last);
    const MVCellBinding& a = reversed ? endBinding : startBinding;
    const MVCellBinding& b = reversed ? startBinding : endBinding;
    pMark->GetStart()->binding = a;
    pMark->GetEnd()->binding = b;
    MVRMOpTouched(score, *pMark, before);
    MVRMOpRefresh(pView);
    return MVOperationContinue;
}

template <class Type, class Mark>
MVOperationState MVCreateRangeMarkOperation<Type, Mark>::EvLButtonDown(bool& handled)
{
    // The press only claims the click when a cell lies under the mouse; placing happens on the
    // release.
    handled = MVRMOpCellUnderMouse(pView) != nullptr;
    return MVOperationContinue;
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::RecordCreate(Mark* mark)
{
    // The mark already stands in the score at this point, so its command goes in through
    // AddCommand, where deleting uses DoCommand. Overlaps are resolved first because the command
    // needs the finished records.
    MVScore& score = *pView->GetScore();
    LVector<MVRangeMarkSplitData<Mark>> split;
    if (!bNoOverlapResolution)
        MVRMOpResolveOverlaps(pView, *mark, split);
    pView->AddCommand(MVCreateRangeMarkUndo(&score, mark, &split));
    // Records no command took over.
    if (!split.IsEmpty())
        MVClearSplitRangeMark(score, split);
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::RestartAtMouse()
{
    _UpdateBinding(line, pView, false, 0);
    // Makes the tool ready for the next mark without choosing it again. If the mouse is over no
    // suitable cell, the start stays null and a click does nothing until the mouse has moved over
    // one.
    pEndCell = nullptr;
    MVCell* cell = MVRMOpCellUnderMouse(pView);
    pStartCell = IsPlaceable(cell) ? cell : nullptr;
    if (pStartCell) {
        startBinding = MVCellBinding{};
        _CreateBindingFromCursor(startBinding, pView, pStartCell, false, 0);
        _ComputeLineFromCellBinding(line, startBinding, pView, pStartCell);
        _UpdateBinding(line, pView, false, 0);
    }
    pView->SetTrackFocus(true);
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::Discard()
{
    // Does nothing without a mark in progress, so Cancel may call it at any time. A recorded mark
    // is out of its reach because EvLButtonUp clears pMark after the second click.
    if (!pMark)
        return;
    MVScore& score = *pView->GetScore();
    // The cell must be fetched before the mark is destroyed, since its bar is refreshed
    // afterwards. A mark that was in no cell leaves nothing on screen to refresh.
    MVCell* cell = pMark->GetStart() ? pMark->GetStart()->cell : nullptr;
    if (cell)
        score.DetachRangeMark(pMark);
    score.DestroyRangeMark(pMark);
    pMark = nullptr;
    if (cell) {
        if (cell->bar) {
            score.TouchBarConnections(cell->bar);
            cell->bar->MarkSceneChanged();
        }
        MVRMOpRefresh(pView);
    }
}

template <class Type, class Mark>
MVOperationState MVCreateRangeMarkOperation<Type, Mark>::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    // First click: the mark enters the score with both ends on the same binding, so it has no
    // length until the mouse moves. No command is recorded yet, and track focus stays off until
    // the second click or Cancel.
    if (!pMark) {
        if (!pStartCell)
            return MVOperationContinue;
        pMark = score.CreateRangeMark(nType);
        if (!pMark)
            return MVOperationContinue;
        if constexpr (std::is_same_v<Mark, MVHairpin>) {
            // With both limits at x, only notes standing exactly at x can push the line down; the
            // next mouse move works it out again over the real span.
            const float x = MVRMOpBoundX(startBinding);
            startBinding.y = MVRMOpDynamicLine(score, *pStartCell, x, *pStartCell, x);
        }
        score.AttachRangeMark(pMark, pStartCell, pStartCell);
        pMark->GetStart()->binding = startBinding;
        pMark->GetEnd()->binding = startBinding;
        pEndCell = nullptr;
        MVRMOpTouched(score, *pMark, nullptr);
        MVRMOpRefresh(pView);
        pView->SetTrackFocus(false);
        return MVOperationContinue;
    }
    auto* s = pMark->GetStart();
    auto* e = pMark->GetEnd();
    if (!s || !e || !s->cell || !e->cell)
        return MVOperationCancelled;
    // Compares the bound points, offsets included, so ends at 1.0 and 1.00005 in one cell count as
    // the same place and the mark is dropped.
    if (s->cell == e->cell && std::fabs(MVRMOpBoundX(s->binding) - MVRMOpBoundX(e->binding)) < kMVRMOpEpsilon) {
        // Two clicks at one place make no mark.
        Discard();
    } else if (MVRMOpHasLinkedStave(s->cell) && MVRMOpHasLinkedStave(e->cell)) {
        SetLinkedRangeMark();
    } else {
        RecordCreate(pMark);
    }
    // The score keeps the mark from here on. Leaving the pointer set would let a later Cancel
    // destroy a mark that the undo stack refers to.
    pMark = nullptr;
    RestartAtMouse();
    return MVOperationContinue;
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::SetLinkedRangeMark()
{
    MVScore& score = *pView->GetScore();
    MVCell* s = pMark ? pMark->GetStart()->cell : nullptr;
    MVCell* e = pMark ? pMark->GetEnd()->cell : nullptr;
    if (!s || !e || !s->stave || s->stave != e->stave || !s->bar || !e->bar || !s->bar->system || !e->bar->system)
        return;
    MVStave& source = *s->stave;
    // Copied before RecordCreate, which may cut other marks and refresh the score; the copies
    // below are built from these values.
    const MVCellBinding from = pMark->GetStart()->binding;
    const MVCellBinding to = pMark->GetEnd()->binding;
    // Stays open until the method returns, so the source mark, the staves brought back and the
    // copies all fall into one group on the command stack.
    MVLinkedGroup group(pView->GetCommandStack(), "Create Range Mark");
    RecordCreate(pMark);
    for (MVStave* linked : source.linkedStaves) {
        if (!linked || linked->index == kMVIndexNone)
            continue;
        // A copy never lands on a stave the system keeps hidden.
        for (MVSystem* system : {s->bar->system, e->bar->system}) {
            // The index is checked against the system's stave count before the hidden array is
            // read, and that array may be absent. When both ends lie in one system, the second
            // round looks at the state the first one left.
            if (linked->index < system->perStaveCount && system->hidden.Get() && system->hidden[linked->index])
                pView->DoCommand(new (std::nothrow) MVHideEmptyStaveCommand(&score, system->index, 1, false,
                                                                            linked->index));
        }
        MVCell* ls = score.GetCell(s->bar->index, linked->index);
        MVCell* le = score.GetCell(e->bar->index, linked->index);
        if (!ls || !le)
            continue;
        float y0 = from.y;
        float y1 = to.y;
        // Heights above the stave hold on any stave, but those below its top line shift by the
        // difference in stave height. With a source of 1.0 and a linked stave of 1.25, a mark at
        // 1.35 lands at 1.6. Testing y0 is enough because both ends run level.
        if (y0 > 0) {
            const float shift = linked->GetStaveHeight() - source.GetStaveHeight();
            y0 += shift;
            y1 += shift;
        }
        Mark* copy = score.CreateRangeMark(nType);
        if (!copy)
            continue;
        score.AttachRangeMark(copy, ls, le);
        // Only x, height and the linked note are carried over; xOffset keeps its default. Where
        // the source has no note, x alone places the copy, which is also how the delete operation
        // recognises it.
        MVCellBinding a;
        a.x = from.x;
        a.y = y0;
        a.note = from.note ? score.GetLinkedNote(*from.note.Get(), *ls) : nullptr;
        MVCellBinding b;
        b.x = to.x;
        b.y = y1;
        b.note = to.note ? score.GetLinkedNote(*to.note.Get(), *le) : nullptr;
        copy->GetStart()->binding = a;
        copy->GetEnd()->binding = b;
        MVRMOpTouched(score, *copy, nullptr);
        RecordCreate(copy);
    }
    MVRMOpRefresh(pView);
}

template <class Type, class Mark>
bool MVCreateRangeMarkOperation<Type, Mark>::ChangeCursor()
{
    const int base = MVRMOpKind<Mark>::kCursor;
    if (base < 0)
        return false;
    LGuiCursor::SetResource(base + static_cast<int>(nType), -1, -1);
    return true;
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::Cancel()
{
    if (!pView || !pView->GetScore())
        return;
    // The cells are cleared before Discard refreshes the view, so Draw finds no guide to paint.
    // Marks finished earlier in the same session stay.
    pStartCell = nullptr;
    pEndCell = nullptr;
    _UpdateBinding(line, pView, false, 0);
    Discard();
    pView->SetTrackFocus(true);
}

template <class Type, class Mark>
void MVCreateRangeMarkOperation<Type, Mark>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    // The guide stands at the start before the first click and at the end afterwards. Between that
    // click and the next move there is no end cell, so nothing is drawn.
    if ((!pMark && pStartCell) || (pMark && pEndCell))
        _DrawBinding(context, transform, line, pView, MVHandleNone, 0);
}

// --- Move --------------------------------------------------------------------------------

template <class Mark>
int MVMoveRangeMarkOperation<Mark>::GetOperationType()
{
    return MVRMOpKind<Mark>::kMove;
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::ComputeLines()
{
    _ComputeLineFromCellBinding(startLine, pMark->GetStart()->binding, pView, pMark->GetStart()->cell);
    _ComputeLineFromCellBinding(endLine, pMark->GetEnd()->binding, pView, pMark->GetEnd()->cell);
}

template <class Mark>
MVOperationState MVMoveRangeMarkOperation<Mark>::Start()
{
    // Every later step reads a first and a last point, so a mark with fewer than two is refused.
    // The selected look set here lasts until Cancel puts it back.
    if (!pView || !pView->GetScore() || !pMark || pMark->points.GetCount() < 2)
        return MVOperationCancelled;
    MVRMOpSetNodeStates(pView, *pMark, kMVPickableStateSelected);
    ComputeLines();
    Update();
    return MVOperationContinue;
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::Update()
{
    if (!pView)
        return;
    _UpdateBinding(startLine, pView, true, 0);
    _UpdateBinding(endLine, pView, true, 0);
    // Radius 4 covers the handle squares, which Draw puts 3 pixels to each side of the point. The
    // squares are in device pixels, hence the transform.
    pView->GetSceneView().Update(MVRMOpSquare(pView->GetViewTransform().TransformPoint(startLine[0]), 4));
    pView->GetSceneView().Update(MVRMOpSquare(pView->GetViewTransform().TransformPoint(endLine[0]), 4));
}

template <class Mark>
int MVMoveRangeMarkOperation<Mark>::HitTest()
{
    if (!pView)
        return 0;
    const LPointTemplate<float> m = pView->GetCursorDevice();
    // Handles 1 and 2 belong to the start, 3 and 4 to the end; odd ones are the anchors, even ones
    // the square on the mark itself. The squares are tested first, so where a square covers an
    // anchor, the square is grabbed.
    const struct {
        const LPointTemplate<float>* point;
        int handle;
    } order[] = {{&startLine[0], 2}, {&endLine[0], 4}, {&startLine[1], 1}, {&endLine[1], 3}};
    for (const auto& h : order) {
        const LPointTemplate<float> p = pView->GetViewTransform().TransformPoint(*h.point);
        if (std::fabs(m.x - p.x) <= 4 && std::fabs(m.y - p.y) <= 4)
            return h.handle;
    }
    return 0;
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (!pMark)
        return;
    _DrawBinding(context, transform, startLine, pView, nHitHandle == 1 ? MVHandleHighlighted : MVHandleShown, 0);
    _DrawBinding(context, transform, endLine, pView, nHitHandle == 3 ? MVHandleHighlighted : MVHandleShown, 0);
    LPaintSurfaceCTMRestoreScope restore(context);
    // With the transform reset and the points transformed by hand, the squares keep the same pixel
    // size at any zoom. The restore scope above gives the caller its transform back.
    LPaintSurface::TransformReset(context);
    const struct {
        const LPointTemplate<float>* point;
        int handle;
    } squares[] = {{&startLine[0], 2}, {&endLine[0], 4}};
    for (const auto& s : squares) {
        const LPointTemplate<float> p = transform.TransformPoint(*s.point);
        const LGuiSolidBrush brush(nHitHandle == s.handle ? LGuiColor8(255, 200, 0) : LGuiColor8(255, 0, 0));
        LPaintSurface::DrawRectangle(context, {p.x - 3, p.y - 3, p.x + 3, p.y + 3}, brush, 2, nullptr);
    }
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::ApplyConstraint(MVCellBinding& binding, unsigned int e)
{
    const uint64_t n = pMark->points.GetCount();
    // Finds the other end of the same piece: 0 pairs with 1, 2 with 3. On a mark of several
    // pieces, only the piece holding the dragged end limits it.
    const uint64_t p = (e % 2 == 0) ? e + 1 : e - 1;
    if (e >= n || p >= n)
        return;
    const MVScore& score = *pView->GetScore();
    const float unit = score.staveHeight;
    if (!(unit > 0))
        return;
    const auto* self = pMark->points[e];
    const auto* partner = pMark->points[p];
    // Both ends are put on a common page scale in stave units, because they may lie in different
    // cells. The position comes from the binding passed in, not from the one still stored in the
    // point.
    const float xe = MVRMOpBodyOrigin(score, self->cell).x / unit + MVRMOpBoundX(binding);
    const float xp = MVRMOpBodyOrigin(score, partner->cell).x / unit + MVRMOpBoundX(partner->binding);
    // A left end is pushed left, a right end pushed right, through xOffset alone. With the partner
    // at 5.0 and the left end dragged to 4.9, the offset gains 4.675 - 4.9 = -0.225, leaving
    // exactly 0.325 between them.
    if (e % 2 == 0) {
        if (xp - xe < kMVRMOpMinimumLength)
            binding.xOffset += (xp - kMVRMOpMinimumLength) - xe;
    } else if (xe - xp < kMVRMOpMinimumLength) {
        binding.xOffset += (xp + kMVRMOpMinimumLength) - xe;
    }
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::Commit()
{
    // The handle lines follow the bindings, so they are rebuilt after each change and before the
    // view is refreshed.
    ComputeLines();
    Update();
    MVRMOpRefresh(pView);
}

template <class Mark>
MVOperationState MVMoveRangeMarkOperation<Mark>::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !pMark || pMark->points.GetCount() < 2)
        return MVOperationContinue;
    MVScore& score = *pView->GetScore();
    // No drag is under way: only the highlighted handle is tracked, and it decides what the next
    // press grabs.
    if (nDragMode < 1 || nDragMode > 4) {
        const int hit = HitTest();
        if (hit != nHitHandle) {
            nHitHandle = hit;
            Update();
        }
        return MVOperationContinue;
    }
    const bool atStart = nDragMode <= 2;
    const unsigned e = atStart ? 0u : static_cast<unsigned>(pMark->points.GetCount() - 1);
    auto* point = pMark->points[e];
    const float unit = score.staveHeight;
    if (!point->cell || !(unit > 0))
        return MVOperationContinue;
    if (nDragMode == 2 || nDragMode == 4) {
        Update();
        // The cursor in stave units from the cell's body origin. Unless Shift is held, the height
        // snaps to eighths: 0.43 * 8 = 3.44 rounds to 3 and gives 0.375.
        LPointTemplate<float> m = (pView->GetCursor() - MVRMOpBodyOrigin(score, point->cell)) / unit;
        if (!LKeyHandler::IsKeyPressed(LKey(kLKeyShift)))
            m.y = std::round(m.y * 8) / 8;
        MVCellBinding b = point->binding;
        // The anchor stays where it is and the offset takes up the distance. Without this freedom
        // a square drag changes the height only, apart from what the minimum length asks for.
        if (bFreeHorizontalOffset)
            b.xOffset = m.x - MVGetBindingBarPosition(b);
        b.y = m.y;
        if (MVRMOpSameBinding(b, point->binding))
            return MVOperationContinue;
        ApplyConstraint(b, e);
        point->binding = b;
        // One height for the whole mark: dragging a point up or down moves
        // all of it.
        for (auto* each : pMark->points)
            each->binding.y = b.y;
        MVRMOpTouched(score, *pMark, nullptr);
        Commit();
        return MVOperationContinue;
    }
    MVCell* cell = point->cell;
    MVCell* before = pMark->GetStart()->cell;
    // With Control held the anchor may go to another cell; without it, it moves within its own
    // cell.
    if (LKeyHandler::IsKeyPressed(LKey(kLKeyControl))) {
        MVCell* mouse = MVRMOpCellUnderMouse(pView);
        if (!mouse)
            return MVOperationContinue;
        if (mouse != cell) {
            MVCell* first = atStart ? mouse : pMark->GetStart()->cell;
            MVCell* last = atStart ? pMark->GetEnd()->cell : mouse;
            // The mark must stay on one stave and may not end in a bar before its start; such a
            // target is ignored and the drag goes on.
            if (!first || !last || first->stave != last->stave || MVCellBarIndex(last) < MVCellBarIndex(first))
                return MVOperationContinue;
            // Both bindings are saved over the detach and attach and written back, so the end that
            // is not being dragged keeps its place. The point is fetched again below for the same
            // reason, as the earlier pointer is not relied on after this.
            const MVCellBinding a = pMark->GetStart()->binding;
            const MVCellBinding z = pMark->GetEnd()->binding;
            score.DetachRangeMark(pMark);
            score.AttachRangeMark(pMark, first, last);
            pMark->GetStart()->binding = a;
            pMark->GetEnd()->binding = z;
            cell = mouse;
        }
    }
    point = atStart ? pMark->GetStart() : pMark->GetEnd();
    MVCellBinding b = point->binding;
    if (!_MoveBindingStartByCursor(b, pView, cell))
        return MVOperationContinue;
    const unsigned index = atStart ? 0u : static_cast<unsigned>(pMark->points.GetCount() - 1);
    ApplyConstraint(b, index);
    if (!bFreeHorizontalOffset)
        b.xOffset = 0;
    if (MVRMOpSameBinding(b, point->binding) && cell == point->cell && before == pMark->GetStart()->cell)
        return MVOperationContinue;
    point->binding = b;
    MVRMOpTouched(score, *pMark, before);
    Update();
    Commit();
    return MVOperationContinue;
}

template <class Mark>
MVOperationState MVMoveRangeMarkOperation<Mark>::EvLButtonDown(bool& handled)
{
    // A press away from every handle ends the operation and leaves the click unhandled. Otherwise
    // the cells and bindings are copied now, since the drag overwrites them and the command on
    // release needs the old ones.
    if (!pView || !pMark || nHitHandle == 0 || pMark->points.GetCount() < 2) {
        handled = false;
        return MVOperationCancelled;
    }
    nDragMode = nHitHandle;
    pDragStartCell = pMark->GetStart()->cell;
    pDragEndCell = pMark->GetEnd()->cell;
    dragStartBinding = pMark->GetStart()->binding;
    dragEndBinding = pMark->GetEnd()->binding;
    pView->Deselect(true);
    handled = true;
    return MVOperationContinue;
}

template <class Mark>
MVOperationState MVMoveRangeMarkOperation<Mark>::EvLButtonUp()
{
    nDragMode = 0;
    if (!pView || !pView->GetScore() || !pMark || pMark->points.GetCount() < 2)
        return MVOperationContinue;
    if (!pDragStartCell || !pDragEndCell)
        return MVOperationContinue;
    const auto* s = pMark->GetStart();
    const auto* e = pMark->GetEnd();
    // A press and release without a real change records nothing, so no empty step lands on the
    // undo stack.
    if (s->cell == pDragStartCell && e->cell == pDragEndCell && MVRMOpSameBinding(s->binding, dragStartBinding) &&
        MVRMOpSameBinding(e->binding, dragEndBinding))
        return MVOperationContinue;
    MVScore& score = *pView->GetScore();
    LVector<MVRangeMarkSplitData<Mark>> split;
    if (!bNoOverlapResolution)
        MVRMOpResolveOverlaps(pView, *pMark, split);
    // The mark already holds its new place, so the command is given the old bindings and cells.
    pView->AddCommand(new (std::nothrow) MVMoveRangeMarkCommand<Mark>(
        &score, pMark, dragStartBinding, dragEndBinding, pDragStartCell, pDragEndCell, &split));
    if (!split.IsEmpty())
        MVClearSplitRangeMark(score, split);
    // Cleared so that a release without a new press finds no drag to record.
    pDragStartCell = nullptr;
    pDragEndCell = nullptr;
    return MVOperationContinue;
}

template <class Mark>
void MVMoveRangeMarkOperation<Mark>::Cancel()
{
    if (!pView || !pMark)
        return;
    MVRMOpSetNodeStates(pView, *pMark, kMVPickableStateNormal);
    Update();
}

template <class Mark>
MVOperation* MVMakeMoveRangeMarkOperation(Mark* mark)
{
    if (!mark)
        return nullptr;
    // Hairpins turn both switches on and the other four kinds leave both off.
    constexpr bool hairpin = MVRMOpKind<Mark>::kHairpin;
    return new (std::nothrow) MVMoveRangeMarkOperation<Mark>(mark, hairpin, hairpin);
}

// --- Delete ------------------------------------------------------------------------------

template <class Mark>
int MVDeleteRangeMarkOperation<Mark>::GetOperationType()
{
    return MVRMOpKind<Mark>::kDelete;
}

template <class Mark>
MVOperationState MVDeleteRangeMarkOperation<Mark>::Start()
{
    // All the work is done as the operation starts; it answers no mouse events and reports itself
    // finished at once.
    if (!pMark || !pView || !pView->GetScore() || pMark->points.GetCount() < 2 || !pMark->GetStart()->cell ||
        !pMark->GetEnd()->cell)
        return MVOperationCancelled;
    if (MVRMOpHasLinkedStave(pMark->GetStart()->cell) && MVRMOpHasLinkedStave(pMark->GetEnd()->cell))
        DeleteLinkedRangeMark();
    else
        pView->DoCommand(new (std::nothrow) MVDeleteRangeMarkCommand<Mark>(pView->GetScore(), pMark));
    return MVOperationFinished;
}

template <class Mark>
void MVDeleteRangeMarkOperation<Mark>::DeleteLinkedRangeMark()
{
    MVScore& score = *pView->GetScore();
    MVLinkedGroup group(pView->GetCommandStack(), "Delete Range Mark");
    LList<MVPairListable<MVCell*, MVCell*>> pairs;
    // The copies are looked up and deleted while the source still stands, because the search
    // compares against its cells and bindings. The source goes last, within the same command
    // group.
    score.GetLinkedCellPairs(*pMark->GetStart()->cell, *pMark->GetEnd()->cell, pairs);
    for (auto* pair = pairs.GetHead(); pair; pair = pair->next)
        if (pair->first && pair->second)
            if (Mark* linked = GetLinkedMark(*pair->first, *pair->second, *pMark))
                pView->DoCommand(new (std::nothrow) MVDeleteRangeMarkCommand<Mark>(&score, linked));
    pView->DoCommand(new (std::nothrow) MVDeleteRangeMarkCommand<Mark>(&score, pMark));
}

template <class Mark>
Mark* MVDeleteRangeMarkOperation<Mark>::GetLinkedMark(MVCell& cellA, MVCell& cellB, const Mark& mark)
{
    const MVScore& score = *pView->GetScore();
    for (Mark* m : MVRMOpKind<Mark>::Listed(cellA.Marks())) {
        // A cell can list marks that only pass through it, so both end cells are checked as well
        // as the type. The first mark whose two ends both match is taken.
        if (!m || m == &mark || m->points.GetCount() < 2 || m->GetStart()->cell != &cellA ||
            m->GetEnd()->cell != &cellB || m->type != mark.type)
            continue;
        if (CellBindingLinked(score, mark.GetStart()->binding, m->GetStart()->binding) &&
            CellBindingLinked(score, mark.GetEnd()->binding, m->GetEnd()->binding))
            return m;
    }
    return nullptr;
}

template <class Mark>
bool MVDeleteRangeMarkOperation<Mark>::CellBindingLinked(const MVScore& score, const MVCellBinding& a,
                                                         const MVCellBinding& b) const
{
    // When either end has no note, the bar position decides. Height and offset are left out
    // because the linked copy is made with a shifted height and without the offset.
    if (!a.note || !b.note)
        return std::fabs(a.x - b.x) < kMVRMOpEpsilon;
    const MVCell* cell = b.note->GetCell();
    return cell && score.GetLinkedNote(*a.note.Get(), *cell) == b.note.Get();
}

// --- The tools ---------------------------------------------------------------------------

MVOperation* MVCreateHairpinTool(int32_t type)
{
    // Numbers outside the enumeration are refused before the cast, so the caller gets null instead
    // of a tool.
    if (type < 0 || type >= kMVHairpinTypeCount)
        return nullptr;
    return new (std::nothrow)
        MVCreateRangeMarkOperation<MVHairpinType, MVHairpin>(static_cast<MVHairpinType>(type), false, true);
}

MVOperation* MVCreateOctaveMarkTool(int32_t type)
{
    if (type < 0 || type >= kMVOctaveMarkTypeCount)
        return nullptr;
    return new (std::nothrow)
        MVCreateRangeMarkOperation<MVOctaveMarkType, MVOctaveMark>(static_cast<MVOctaveMarkType>(type), true, false);
}

MVOperation* MVCreatePedalLineTool(int32_t type)
{
    if (type < 0 || type >= kMVPedalLineTypeCount)
        return nullptr;
    return new (std::nothrow)
        MVCreateRangeMarkOperation<MVPedalLineType, MVPedalLine>(static_cast<MVPedalLineType>(type), true, false);
}

MVOperation* MVCreateGuitarLineTool(int32_t type)
{
    return new (std::nothrow)
        MVCreateRangeMarkOperation<MVGuitarLineType, MVGuitarLine>(static_cast<MVGuitarLineType>(type), false, false);
}

MVOperation* MVCreateVibratoTool(int32_t type)
{
    return new (std::nothrow)
        MVCreateRangeMarkOperation<MVVibratoType, MVVibrato>(static_cast<MVVibratoType>(type), false, false);
}

// The template bodies stand in this source file alone, so other files can link only against the
// combinations instantiated here.
template class MVCreateRangeMarkOperation<MVHairpinType, MVHairpin>;
template class MVCreateRangeMarkOperation<MVOctaveMarkType, MVOctaveMark>;
template class MVCreateRangeMarkOperation<MVPedalLineType, MVPedalLine>;
template class MVCreateRangeMarkOperation<MVGuitarLineType, MVGuitarLine>;
template class MVCreateRangeMarkOperation<MVVibratoType, MVVibrato>;
template class MVMoveRangeMarkOperation<MVHairpin>;
template class MVMoveRangeMarkOperation<MVOctaveMark>;
template class MVMoveRangeMarkOperation<MVPedalLine>;
template class MVMoveRangeMarkOperation<MVGuitarLine>;
template class MVMoveRangeMarkOperation<MVVibrato>;
template class MVDeleteRangeMarkOperation<MVHairpin>;
template class MVDeleteRangeMarkOperation<MVOctaveMark>;
template class MVDeleteRangeMarkOperation<MVPedalLine>;
template class MVDeleteRangeMarkOperation<MVGuitarLine>;
template class MVDeleteRangeMarkOperation<MVVibrato>;
template MVOperation* MVMakeMoveRangeMarkOperation(MVHairpin*);
template MVOperation* MVMakeMoveRangeMarkOperation(MVOctaveMark*);
template MVOperation* MVMakeMoveRangeMarkOperation(MVPedalLine*);
template MVOperation* MVMakeMoveRangeMarkOperation(MVGuitarLine*);
template MVOperation* MVMakeMoveRangeMarkOperation(MVVibrato*);
