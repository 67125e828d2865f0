/*
 * Live dragging of the marks that hang on a note: accidentals, ornaments, articulations, pauses,
 * arpeggios and slides. A drag keeps the offset it started from, and a mouse move turns the cursor
 * into stave units, clamps the result, writes it straight into the model and has the scene
 * updated. The undo command is made only when the drag ends, from the starting offset, because the
 * model already holds the new one by then. Cancel writes the starting offset back and records
 * nothing. Start has to run before the first move, since it stores the cursor reference that later
 * moves are measured against.
 */
#include "app/tools/MVSymbolMoveOperations.h"

#include <cmath>
#include <new>

#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPickable.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVMovePitchOperation.h"
#include "app/tools/MVToolHost.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// In stave units. A smaller difference counts as no move, both for skipping a redraw and for
// deciding whether a command is recorded.
constexpr float kSymbolMoveEpsilon = 0.0001f;

// Expects low <= high, so callers raise their upper limit to the lower one beforehand.
float SymbolMoveClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

MVBar* SymbolMoveBarOf(MVBaseNote* note)
{
    MVCell* cell = note ? note->GetCell() : nullptr;
    return cell ? cell->bar : nullptr;
}

float SymbolMoveUnitOf(const MVToolHost* view)
{
    // The result is used as a divisor, so a missing view or score, or a stave height that is not
    // positive, falls back to 8 instead of zero.
    return view && view->GetScore() && view->GetScore()->staveHeight > 0 ? view->GetScore()->staveHeight : 8;
}

// The note's marks moved: its voice is laid out again.
void SymbolMoveNoteChanged(MVScore& score, MVBaseNote* note)
{
    if (MVVoice* voice = note ? note->GetVoice() : nullptr)
        voice->MarkChanged();
    score.bLayoutDirty = true;
}

// The overload is picked by pointer type alone. The template constructor passes a null pointer, so
// these must not look at the mark.
int SymbolMoveType(const MVArticulationMark*) { return kMVOperationMoveArticulation; }
int SymbolMoveType(const MVPauseMark*) { return kMVOperationMovePauseMark; }
int SymbolMoveType(const MVArpeggioMark*) { return kMVOperationMoveArpeggio; }
int SymbolMoveType(const MVSlideMark*) { return kMVOperationMoveSlide; }

void SymbolMoveCommit(MVToolHost* view)
{
    // View and score are used unchecked here; callers test both first.
    view->GetScore()->CommitChange();
    view->UpdateScene();
}

} // namespace

// --- Accidentals -------------------------------------------------------------------

MVMoveAccidentalOperation::MVMoveAccidentalOperation(MVPitch* p) : pitch(p)
{
    if (pitch)
        startOffset = pitch->accidentalOffset;
}

MVOperationState MVMoveAccidentalOperation::Start()
{
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!pView || !pView->GetScore() || !cell)
        return MVOperationCancelled;
    const float unit = SymbolMoveUnitOf(pView);
    const float r0 = (pView->GetCursor().x - MVMoveBodyStartX(*pView->GetScore(), *cell)) / unit;
    // The distance between the cursor and the accidental at the press, kept so that the accidental
    // does not jump to the cursor. With the note at 5, an offset of 1 and the cursor at 3.8, grab
    // is 0.2.
    grab = pitch->note->GetBarPosition() - r0 - startOffset;
    return MVOperationContinue;
}

MVOperationState MVMoveAccidentalOperation::EvMouseMove()
{
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!pView || !pView->GetScore() || !cell)
        return MVOperationCancelled;
    const float unit = SymbolMoveUnitOf(pView);
    const float position = pitch->note->GetBarPosition();
    const float r = (pView->GetCursor().x - MVMoveBodyStartX(*pView->GetScore(), *cell)) / unit;
    // t is the accidental's place in the bar: never past the notehead nor
    // in front of the bar body.
    const float t = SymbolMoveClamp(r + grab, 0, position > 0 ? position : 0);
    // The offset counts leftwards from the note, so a larger one lies further left. Continuing the
    // example from Start, a cursor at 3.3 gives t = 3.5 and an offset of 1.5.
    const float offset = position - t;
    if (std::fabs(offset - pitch->accidentalOffset) < kSymbolMoveEpsilon)
        return MVOperationContinue;
    pitch->accidentalOffset = offset;
    MVCommandDirtyAtNote(pitch->links[MVPitch::kAccidentalLink], pitch->note);
    pView->GetScore()->bLayoutDirty = true;
    SymbolMoveCommit(pView);
    return MVOperationContinue;
}

void MVMoveAccidentalOperation::Cancel()
{
    if (!pView || !pView->GetScore() || !pitch)
        return;
    pitch->accidentalOffset = startOffset;
    MVCommandDirtyAtNote(pitch->links[MVPitch::kAccidentalLink], pitch->note);
    if (pitch->note)
        pView->GetScore()->bLayoutDirty = true;
    SymbolMoveCommit(pView);
}

void MVMoveAccidentalOperation::Finish()
{
    if (!pView || !pView->GetScore() || !pitch || std::fabs(pitch->accidentalOffset - startOffset) < kSymbolMoveEpsilon)
        return;
    // The pitch already carries the new offset, so the command is handed the old one.
    pView->AddCommand(new (std::nothrow) MVMoveAccidentalCommand(pView->GetScore(), pitch, startOffset));
}

// --- Ornaments ---------------------------------------------------------------------

MVMoveOrnamentOperation::MVMoveOrnamentOperation(MVBaseNote* n) : note(n)
{
    bar = SymbolMoveBarOf(note);
    if (!note)
        return;
    startOffset = note->ornamentOffset;
    const float position = note->GetBarPosition();
    // A trill's offset is its length, at least 0.65; other ornaments may move left as far as the
    // start of the bar body.
    minOffset = note->ornament == MVOrnamentTrill ? 0.65f : -position;
    // For a note at 3 in a body 10 wide the limit is 7. At 9.5 it would be 0.5, below a trill's
    // minimum, so it is raised to 0.65 and the range shrinks to that one value.
    maxOffset = (bar ? bar->bodyWidth : 0) - position;
    // A trill that already reaches further than the bar allows keeps its
    // length rather than jumping back below its minimum.
    if (maxOffset < minOffset)
        maxOffset = minOffset;
}

// Gives the mouse capture back if the operation is destroyed in the middle of a drag.
MVMoveOrnamentOperation::~MVMoveOrnamentOperation() { ReleaseCursor(); }

MVOperation* MVCreateMoveOrnamentOperation(MVBaseNote* note)
{
    return note ? new (std::nothrow) MVMoveOrnamentOperation(note) : nullptr;
}

MVOperationState MVMoveOrnamentOperation::Start()
{
    if (!pView || !pView->GetScore() || !note || !bar)
        return MVOperationCancelled;
    startCursorX = pView->GetCursor().x;
    // Read again because the offset may have changed since construction; the limits stay those of
    // the constructor.
    startOffset = note->ornamentOffset;
    MVPickable* focused = pView->GetLiveNode(pView->GetFocusLink());
    // Only a trill grabbed by its own ornament node gets the resize cursor and the capture.
    // bCaptured keeps a repeated Start from capturing twice.
    if (!bCaptured && focused && focused->GetPickableType() == kMVPickableTypeOrnament &&
        note->ornament == MVOrnamentTrill) {
        LGuiCursor::SetCursorTypeResizeLeftRight();
        pView->GetSceneView().SetCapture();
        bCaptured = true;
    }
    return MVOperationContinue;
}

void MVMoveOrnamentOperation::SetOffset(float offset)
{
    note->ornamentOffset = offset;
    MVCommandDirtyAtNote(note->links[MVBaseNote::kOrnamentLink], note);
    SymbolMoveNoteChanged(*pView->GetScore(), note);
    SymbolMoveCommit(pView);
}

MVOperationState MVMoveOrnamentOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !note)
        return MVOperationCancelled;
    // Measured from the press point: at a stave height of 8, a cursor travel of 12 adds 1.5 to the
    // starting offset.
    float offset = (pView->GetCursor().x - startCursorX) / SymbolMoveUnitOf(pView) + startOffset;
    if (offset < minOffset)
        offset = minOffset;
    if (offset > maxOffset)
        offset = maxOffset;
    if (std::fabs(offset - note->ornamentOffset) >= kSymbolMoveEpsilon)
        SetOffset(offset);
    return MVOperationContinue;
}

MVOperationState MVMoveOrnamentOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore() || !note)
        return MVOperationCancelled;
    // A click without a move leaves no empty step to undo.
    if (std::fabs(note->ornamentOffset - startOffset) >= kSymbolMoveEpsilon)
        pView->AddCommand(new (std::nothrow) MVSetOrnamentOffsetCommand(pView->GetScore(), note, startOffset));
    ReleaseCursor();
    return MVOperationFinished;
}

void MVMoveOrnamentOperation::ReleaseCursor()
{
    // Button up, Cancel and the destructor all come through here, so the flag makes later calls do
    // nothing.
    if (!bCaptured)
        return;
    bCaptured = false;
    if (pView)
        pView->GetSceneView().ReleaseCapture();
    LGuiCursor::SetCursorTypeArrow();
}

void MVMoveOrnamentOperation::Cancel()
{
    // Done ahead of the checks, so a missing score or note does not leave the mouse captured.
    ReleaseCursor();
    if (!pView || !pView->GetScore() || !note)
        return;
    SetOffset(startOffset);
}

// --- Note marks --------------------------------------------------------------------

template <class T>
MVMoveNoteMarkOperation<T>::MVMoveNoteMarkOperation(T* m, bool onlyHorizontal) : mark(m), horizontalOnly(onlyHorizontal)
{
    nType = SymbolMoveType(static_cast<const T*>(nullptr));
    note = mark ? mark->note : nullptr;
    bar = SymbolMoveBarOf(note);
    if (!mark)
        return;
    startOffset = {mark->xOffset, mark->yOffset};
    const float position = note ? note->GetBarPosition() : 0;
    // The limits keep the mark 0.4 units inside both ends of the bar, extra width included. For a
    // note at 3, a body of 10 and an extra width of 1, x runs from -2.6 to 7.6.
    minX = 0.4f - position;
    maxX = (bar ? bar->bodyWidth + bar->extraWidth : 0) - (position + 0.4f);
    if (maxX < minX)
        maxX = minX;
}

template <class T>
MVOperationState MVMoveNoteMarkOperation<T>::Start()
{
    if (!pView || !pView->GetScore() || !mark || !note || !bar)
        return MVOperationCancelled;
    // Fixed for the whole drag; moves, the guide line and its repaint margin share this value.
    unit = SymbolMoveUnitOf(pView);
    startCursor = pView->GetCursor();
    startOffset = {mark->xOffset, mark->yOffset};
    // Shows the guide line at the press, before any movement.
    Update();
    return MVOperationContinue;
}

template <class T>
void MVMoveNoteMarkOperation<T>::SetOffset(float x, float y)
{
    mark->xOffset = x;
    mark->yOffset = y;
    MVCommandDirtyAtNote(mark->link, note);
    SymbolMoveNoteChanged(*pView->GetScore(), note);
    SymbolMoveCommit(pView);
}

template <class T>
MVOperationState MVMoveNoteMarkOperation<T>::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !mark)
        return MVOperationCancelled;
    const float x = SymbolMoveClamp((pView->GetCursor().x - startCursor.x) / unit + startOffset.x, minX, maxX);
    // Vertical movement has no limits; a horizontal-only mark keeps its starting height.
    const float y = horizontalOnly ? startOffset.y : (pView->GetCursor().y - startCursor.y) / unit + startOffset.y;
    if (std::fabs(x - mark->xOffset) < kSymbolMoveEpsilon && std::fabs(y - mark->yOffset) < kSymbolMoveEpsilon)
        return MVOperationContinue;
    SetOffset(x, y);
    // Comes after SetOffset because the guide line starts at the position of the mark's scene
    // node.
    Update();
    return MVOperationContinue;
}

template <class T>
void MVMoveNoteMarkOperation<T>::Update()
{
    // The line ends at the note's first pitch, so a note without pitches gets none.
    if (!pView || !pView->GetScore() || !note || !bar || !mark || note->pitches.IsEmpty())
        return;
    MVCell* cell = note->GetCell();
    const MVSceneNode* node = nullptr;
    if (const MVNodeLink::Item* item = mark->link.Find(pView->GetRootNode()))
        node = item->GetNode();
    if (!cell || !node)
        return;
    // The old line is invalidated before its points are overwritten, otherwise its pixels could
    // stay behind; the new one follows below.
    if (bLineShown)
        _UpdateBinding(line, pView, false, unit * 0.125f);
    const MVScore& score = *pView->GetScore();
    line[0] = {node->GetPositionX(), node->GetPositionY()};
    line[1] = {MVMoveBodyStartX(score, *cell) + note->GetBarPosition() * unit,
               MVMoveCellY(score, *cell) + MVPitchStaveHeightFromPosition(note->pitches[0]) * unit};
    bLineShown = true;
    _UpdateBinding(line, pView, false, unit * 0.125f);
}

template <class T>
void MVMoveNoteMarkOperation<T>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (!bLineShown)
        return;
    LPaintSurfaceCTMRestoreScope restore(context);
    // The points go through the transform by hand, so the context's own is reset; otherwise it
    // would apply twice and scale the pen width.
    LPaintSurface::TransformReset(context);
    const LPointTemplate<float> p0 = transform.TransformPoint(line[0].x, line[0].y + unit * 0.125f);
    const LPointTemplate<float> p1 = transform.TransformPoint(line[1]);
    LLineStyle dashed;
    dashed.dashStyle = LLineStyle::kDashDash;
    const LGuiSolidBrush grey(LGuiColor8(127, 127, 127));
    LPaintSurface::DrawLine(context, p0, p1, grey, 1, &dashed);
}

template <class T>
MVOperationState MVMoveNoteMarkOperation<T>::EvLButtonUp()
{
    if (!pView || !pView->GetScore() || !mark)
        return MVOperationCancelled;
    // A click without a move leaves no empty step to undo.
    if (std::fabs(mark->xOffset - startOffset.x) >= kSymbolMoveEpsilon || std::fabs(mark->yOffset - startOffset.y) >= kSymbolMoveEpsilon)
        pView->AddCommand(
            new (std::nothrow) MVSetNoteMarkOffsetCommand<T>(pView->GetScore(), mark, startOffset.x, startOffset.y));
    // Invalidates the line a last time and clears the flag, so that the repaint finds nothing to
    // draw.
    if (bLineShown) {
        _UpdateBinding(line, pView, false, unit * 0.125f);
        bLineShown = false;
    }
    return MVOperationFinished;
}

template <class T>
void MVMoveNoteMarkOperation<T>::Cancel()
{
    if (!pView || !pView->GetScore() || !mark)
        return;
    if (bLineShown) {
        _UpdateBinding(line, pView, false, unit * 0.125f);
        bLineShown = false;
    }
    SetOffset(startOffset.x, startOffset.y);
}

template <class T>
MVOperation* MVCreateMoveNoteMarkOperation(T* mark, bool horizontalOnly)
{
    return mark ? new (std::nothrow) MVMoveNoteMarkOperation<T>(mark, horizontalOnly) : nullptr;
}

// The template bodies live in this source file, so other files can link only to the types
// instantiated here. A new mark type needs a class line, a factory line and a SymbolMoveType
// overload.
template class MVMoveNoteMarkOperation<MVPauseMark>;
template class MVMoveNoteMarkOperation<MVArpeggioMark>;
template class MVMoveNoteMarkOperation<MVSlideMark>;
template class MVMoveNoteMarkOperation<MVArticulationMark>;
template MVOperation* MVCreateMoveNoteMarkOperation<MVPauseMark>(MVPauseMark*, bool);
template MVOperation* MVCreateMoveNoteMarkOperation<MVArpeggioMark>(MVArpeggioMark*, bool);
template MVOperation* MVCreateMoveNoteMarkOperation<MVSlideMark>(MVSlideMark*, bool);
template MVOperation* MVCreateMoveNoteMarkOperation<MVArticulationMark>(MVArticulationMark*, bool);
