// The operation driver and the mouse routing of the editor view: an open
// radial menu sees the mouse first, then the running operation; only what
// neither takes reaches the selection, the clicked object, panning and the
// context menus.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVStaveCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVStringTuning.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTranspose.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "app/tools/MVMoveMultiplePitchOperation.h"
#include "app/tools/MVPanZoomOperations.h"
#include "library/core/LString.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMouse.h"

namespace {

bool MVModifierPressed(unsigned int code)
{
    return LKeyHandler::IsKeyPressed(LKey(code));
}

bool MVControlPressed() { return MVModifierPressed(kLKeyControl); }
bool MVOptionPressed() { return MVModifierPressed(kLKeyOption); }

// Adds the pitches of all voices of the cell to out without clearing it, so calls can be chained
// to gather several cells. A null cell adds nothing, which lets callers pass the result of GetCell
// unchecked.
void MVAppendNotePitches(LVector<MVPitch*>& out, MVCell* cell)
{
    if (!cell)
        return;
    for (MVVoice& voice : cell->voices)
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
            for (unsigned i = 0; i < note->pitches.GetCount(); ++i)
                out.Add(note->pitches[i]);
}

using MVNameText = LStringLongTemplate<char>;

// Characters below '!' (spaces, controls) off both ends of text[begin, end).
MVNameText MVTrimmed(const char* text, uint64_t begin, uint64_t end)
{
    // The cast matters where char is signed: a byte of 0x80 or above, as in UTF-8 text, would
    // compare as negative and be trimmed off like a space.
    while (begin < end && static_cast<unsigned char>(text[begin]) < '!')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) < '!')
        --end;
    return MVNameText(text, begin, end - begin);
}

} // namespace

// --- The driver -----------------------------------------------------------

void MVEditorView::ResetCursorPosition(int x, int y)
{
    ptCursorDevice = {static_cast<float>(x), static_cast<float>(y)};
    LMatrix<float> inverse = mTransform;
    if (inverse.Invert())
        ptCursor = inverse.TransformPoint(ptCursorDevice);
}

// Takes ownership of the operation and runs Init, then Start. The slot must be free on entry,
// since the old pointer is overwritten and not deleted; StartOperationDeferring sees to that. Null
// just empties the slot. Start may already report an end, in which case the operation is deleted
// before this returns, so callers must not use their pointer afterwards.
void MVEditorView::StartOperation(MVOperation* operation)
{
    pOperation = operation;
    if (!operation)
        return;
    operation->Init(this);
    MVScorePreview preview(pScore);
    CheckOperation(operation->Start());
}

// Starts an operation even while another runs, if the running one can be resumed and the waiting
// place is free. Otherwise the new operation is deleted and the running one goes on. Either way
// the caller has given up ownership.
void MVEditorView::StartOperationDeferring(MVOperation* operation)
{
    if (!pOperation) {
        StartOperation(operation);
        return;
    }
    if (!pOperation->IsResumable()) {
        delete operation;
        return;
    }
    // Only one operation waits; an older waiting one would be lost.
    if (pDeferredOperation) {
        delete operation;
        return;
    }
    // The running operation is told to step back before it moves to the waiting place, and
    // pOperation is cleared so that StartOperation finds the slot free. FinishOperation brings the
    // waiting one back; CancelOperation deletes it.
    pOperation->Defer();
    pDeferredOperation = pOperation;
    bVoiceOverride = false;
    pOperation = nullptr;
    StartOperation(operation);
}

// Acts on the state an operation's handler returns. Finishing or cancelling deletes the operation,
// so callers have to look at pOperation again before using it.
void MVEditorView::CheckOperation(int state)
{
    if (state == MVOperationContinue)
        return;
    if (state == MVOperationFinished)
        FinishOperation();
    else if (state == MVOperationCancelled)
        CancelOperation();
    else
        return;
    // Finishing may have resumed a waiting operation, which still needs its tool, so the selection
    // tool comes back only once the slot is really empty.
    if (!pOperation && pMainDialog)
        pMainDialog->SetTool(kMVToolSelection, 0);
}

// Ends the running operation with its result kept, then resumes the waiting one, if there is one,
// through a fresh Init and Start.
void MVEditorView::FinishOperation()
{
    if (MVOperation* operation = pOperation) {
        // The slot is emptied before Finish runs, so code reached from there finds no operation in
        // pOperation and can't end the same one twice.
        pOperation = nullptr;
        bVoiceOverride = false;
        operation->Finish();
        delete operation;
    }
    if (MVOperation* deferred = pDeferredOperation) {
        // The waiting place is cleared before Start, because Start may finish at once and come
        // back here through CheckOperation; the nested call must not find the same operation
        // waiting.
        pDeferredOperation = nullptr;
        pOperation = deferred;
        deferred->Init(this);
        MVScorePreview preview(pScore);
        CheckOperation(deferred->Start());
    }
}

// Drops the running operation and the waiting one as well. Unlike FinishOperation, nothing is
// resumed: the waiting operation is deleted without another call to it.
void MVEditorView::CancelOperation()
{
    if (MVOperation* operation = pOperation) {
        pOperation = nullptr;
        bVoiceOverride = false;
        {
            MVScorePreview preview(pScore);
            operation->Cancel();
        }
        MidiInputDisableCaret(true);
        delete operation;
    }
    if (MVOperation* deferred = pDeferredOperation) {
        pDeferredOperation = nullptr;
        delete deferred;
    }
}

// Lets the running operation choose the cursor and falls back to the arrow when it declines. With
// no operation the cursor is left as it is.
void MVEditorView::UseOperationCursor()
{
    if (pOperation && !pOperation->ChangeCursor())
        LGuiCursor::SetCursorTypeArrow();
}

// --- Mouse ------------------------------------------------------------------

void MVEditorView::EvMouseMove(int x, int y)
{
    // What the pointer shows over the score is no edit until a click.
    MVScorePreview preview(pScore);
    bPointerInside = true;
    ResetCursorPosition(x, y);
    if (MVRadialMenuView* menu = pRadialMenu) {
        // The menu has two zones. Over its content the move ends here; over the rest of its area
        // the menu sees the move and stays open, but the score below gets it too. The menu closes
        // on leaving only if the pointer has been over it before, so one that opens away from the
        // pointer survives the first moves.
        if (menu->IsOverMenu(ptCursorDevice, mTransform)) {
            bMouseOverRadialMenu = true;
            if (menu->IsOverMenuContent(ptCursorDevice, mTransform)) {
                // This is the operation's own Cancel, not CancelOperation: pOperation stays set,
                // and the operation gets moves again once the pointer leaves the menu's content.
                if (pOperation)
                    pOperation->Cancel();
                bVoiceOverride = false;
                menu->EvMouseMove(ptCursorDevice, mTransform);
                LGuiCursor::SetCursorTypeArrow();
                return;
            }
            menu->EvMouseMove(ptCursorDevice, mTransform);
        } else if (bMouseOverRadialMenu) {
            CloseRadialMenu();
        }
    }
    if (bPanning)
        LGuiCursor::SetResource(kMVCursorClosedHand, -1, -1);
    else
        UseOperationCursor();
    if (bPanning) {
        // The distance is last minus current: a drag from x 100 to x 110 pans by -10. Device
        // pixels are used because score coordinates shift with the pan itself.
        PanDevice(static_cast<int>(ptPanLast.x - ptCursorDevice.x), static_cast<int>(ptPanLast.y - ptCursorDevice.y));
        ptPanLast = ptCursorDevice;
        return;
    }
    if (pOperation) {
        // The operation may end during this move. If the slot is then empty, the move goes on to
        // the selection box or the focus, so the highlight is up to date at once.
        CheckOperation(pOperation->EvMouseMove());
        if (pOperation)
            return;
    }
    if (bSelectionBoxStartPending || bSelectionBoxActive) {
        bSelectionBoxStartPending = false;
        SelectionBox(x, y);
        SelectionBoxAutoScroll(y);
        return;
    }
    UpdateFocus();
}

void MVEditorView::EvMouseHover(int x, int y)
{
    ResetCursorPosition(x, y);
    MVScorePreview preview(pScore);
    if (pRadialMenu)
        pRadialMenu->EvMouseHover(ptCursorDevice, mTransform);
}

void MVEditorView::EvMouseOut()
{
    bPointerInside = false;
    LGuiCursor::SetCursorTypeArrow();
}

// Offers the press to the menu, the operation, the selection, the focused node and the bar
// selection in that order. A press that leaves nothing selected starts a selection box or a pan.
void MVEditorView::EvLButtonDown(int x, int y)
{
    if (LMacWindow* window = GetParentWindow())
        window->_SetFocus(GetView());
    bPointerInside = true;
    ResetCursorPosition(x, y);
    // The bar selection is noted before the operation and SelectOnClick run, as they may change
    // it; SelectBarOnClick needs it as it was when the button went down.
    const int previousStart = nBarSelectionStart;
    const unsigned previousCount = nBarSelectionCount;
    const int previousStave = nBarSelectionStave;

    if (MVRadialMenuView* menu = pRadialMenu) {
        if (menu->IsOverMenuContent(ptCursorDevice, mTransform)) {
            menu->EvLButtonDown();
            return;
        }
        // A press beside the menu's content closes the menu and still counts as a click on the
        // score.
        CloseRadialMenu();
    }
    if (pOperation) {
        bool handled = false;
        CheckOperation(pOperation->EvLButtonDown(handled));
        if (handled)
            return;
    }
    const bool control = MVControlPressed();
    const bool option = MVOptionPressed();
    if (SelectOnClick(control, option))
        return;
    // An operation that left the press unhandled may still be running here, hence the deferring
    // start, which sets it aside or refuses the new one.
    if (MVPickable* node = GetLiveNode(pFocusLink)) {
        if (MVOperation* operation = CreateClickOperation(*node)) {
            StartOperationDeferring(operation);
            return;
        }
    }
    if (!pOperation && !GetLiveNode(pFocusLink)) {
        SelectBarOnClick(ptCursor, option, previousStart, previousCount, previousStave);
        pMainDialog->UpdateControlsFromScore(this);
    }
    if (HasBarSelection() || nSelectionCount > 0)
        return;
    MVEditorView* focused = pMainDialog->GetFocusedView();
    // With the selection tool, or with no focused view, a drag on empty space draws a box; with
    // other tools it pans. The box begins at the first mouse move, while its origin is fixed here
    // in score coordinates, so it stays on the same spot of the score if the view scrolls.
    if (!focused || focused->nToolID == kMVToolSelection) {
        bSelectionBoxArmed = true;
        bSelectionBoxActive = false;
        bSelectionBoxStartPending = true;
        ptSelectionBoxOrigin = ptCursor;
        SetCapture();
    } else {
        StartPanning();
    }
}

// Chooses the operation for a press on a node. A note head that belongs to a selected group of at
// least two pitches drags the whole group; other nodes get their own click operation. Null means
// that the press starts nothing.
MVOperation* MVEditorView::CreateClickOperation(MVPickable& node)
{
    if (node.GetPickableType() != kMVPickableTypeNoteHead)
        return MVNodeClickOperation(node);
    MVPitch* pitch = static_cast<MVNoteHeadNode&>(node).GetPitch();
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    MVCell* cell = node.GetCell();
    if (!pitch || !note || !cell)
        return nullptr;
    // A rest moves up and down and along like a head.
    if (note->IsRest())
        return MVNodeClickOperation(node);

    LVector<MVPitch*> pitches;
    // The group comes from the bar selection if the clicked cell counts as part of it, otherwise
    // from the selected heads. Start 3 with count 2 covers bars 3 and 4; a negative stave index
    // stands for all staves.
    if (IsMoveBarSelection(*cell)) {
        const unsigned end = static_cast<unsigned>(nBarSelectionStart) + nBarSelectionCount;
        for (unsigned bar = static_cast<unsigned>(nBarSelectionStart); bar < end; ++bar) {
            if (nBarSelectionStave >= 0) {
                MVAppendNotePitches(pitches, pScore->GetCell(bar, static_cast<unsigned>(nBarSelectionStave)));
                continue;
            }
            for (unsigned stave = 0; stave < pScore->staveCount; ++stave)
                MVAppendNotePitches(pitches, pScore->GetCell(bar, stave));
        }
    } else {
        for (MVListableNodeLink* entry = lstSelection.GetHead(); entry; entry = entry->next) {
            MVPickable* selected = entry->GetNode();
            if (selected && selected->GetPickableType() == kMVPickableTypeNoteHead)
                if (MVPitch* p = static_cast<MVNoteHeadNode*>(selected)->GetPitch())
                    pitches.Add(p);
        }
    }
    bool inGroup = false;
    for (const MVPitch* p : pitches)
        inGroup = inGroup || p == pitch;
    // The clicked head alone, the one selected head, or a head outside the
    // group: its own drag.
    if (pitches.GetCount() <= 1 || !inGroup)
        return MVNodeClickOperation(node);
    return MVCreateMovePitchGroupOperation(pitches, pitch);
}

// Ends whatever the press began. The operation sees the release before panning ends, since
// EndPanning changes the tool.
void MVEditorView::EvLButtonUp(int x, int y)
{
    (void)x;
    (void)y;
    if (pOperation)
        CheckOperation(pOperation->EvLButtonUp());
    if (bPanning)
        EndPanning();
    SelectionBoxEnd();
}

// Turns the view into a hand tool until the button is released. The mouse is captured so that the
// drag goes on outside the view, and the current tool is noted before SetTool replaces it.
void MVEditorView::StartPanning()
{
    ResetFocus();
    bPanning = true;
    SetCapture();
    ptPanLast = ptCursorDevice;
    MVEditorView* focused = pMainDialog->GetFocusedView();
    nToolBeforePanning = static_cast<int>(focused ? focused->nToolID : kMVToolSelection);
    pMainDialog->SetTool(kMVToolPan, 0);
    LGuiCursor::SetResource(kMVCursorClosedHand, -1, -1);
}

// Undoes StartPanning: frees the mouse, restores the tool and finds the focus again, which
// StartPanning had reset.
void MVEditorView::EndPanning()
{
    if (IsCaptured())
        ReleaseCapture();
    bPanning = false;
    const MVToolID tool = static_cast<MVToolID>(nToolBeforePanning);
    // The chord and tempo tools need their data along with the tool number; SetTool takes it as a
    // pointer packed into a long. Other tools get 0.
    long extra = 0;
    if (tool == kMVToolChord)
        extra = reinterpret_cast<long>(pChordToolInfo);
    else if (tool >= kMVToolTempoFirst && tool <= kMVToolTempoLast)
        extra = reinterpret_cast<long>(pTempoToolProp);
    pMainDialog->SetTool(tool, extra);
    nToolBeforePanning = kMVToolSelection;
    UseOperationCursor();
    UpdateFocus();
}

void MVEditorView::EvMButtonDown(int x, int y)
{
    ResetCursorPosition(x, y);
    StartPanning();
    if (pOperation)
        CheckOperation(pOperation->EvMButtonDown());
}

void MVEditorView::EvMButtonUp(int x, int y)
{
    (void)x;
    (void)y;
    if (bPanning)
        EndPanning();
    if (pOperation)
        CheckOperation(pOperation->EvMButtonUp());
}

// Closes the menu and lets a running operation use the press. If none is left running, a selection
// box that is being drawn ends. Context menus wait for the release.
void MVEditorView::EvRButtonDown(int x, int y)
{
    (void)x;
    (void)y;
    CloseRadialMenu();
    if (pOperation) {
        CheckOperation(pOperation->EvRButtonDown());
        if (pOperation)
            return;
    }
    if (bSelectionBoxArmed)
        SelectionBoxEnd();
}

void MVEditorView::EvRButtonUp(int x, int y)
{
    CloseRadialMenu();
    nToolAfterMenu = -1;
    const bool running = pOperation != nullptr;
    int toolBefore = -1;
    if (running) {
        // The tool is read before the operation sees the release, because CheckOperation switches
        // to the selection tool when the operation ends.
        toolBefore = static_cast<int>(nToolID);
        CheckOperation(pOperation->EvRButtonUp());
        if (pOperation)
            return;
    }
    ResetCursorPosition(x, y);
    UpdateFocus();
    if (MVPickable* node = GetLiveNode(pFocusLink)) {
        ShowNodePopupMenu(*node);
        // The earlier tool is noted for later only if the menu left a context item behind. With no
        // operation before the click, toolBefore is -1 and nothing is noted.
        if (pContextItem && nContextItemKind != 0)
            nToolAfterMenu = toolBefore;
        return;
    }
    // A right click that has just ended an operation may open a node's menu, but not the general
    // bar menu.
    if (running || !pScore)
        return;
    MVScoreLocation location;
    pScore->ComputeLocation(ptCursor, location, 0.5f);
    MVCell* cell = location.cell;
    const int bar = MVCellBarIndex(cell);
    const int stave = MVCellStaveIndex(cell);
    if (bar < 0 || stave < 0)
        return;
    // With start 3 and count 2 the last selected bar is 4. A click on bar 3 or 4 keeps the
    // selection, so the menu applies to all of it; a click elsewhere selects just the clicked bar
    // on its stave first.
    const int last = nBarSelectionStart + static_cast<int>(nBarSelectionCount) - 1;
    if (!HasBarSelection() || bar < nBarSelectionStart || bar > last)
        SetBarSelection(static_cast<unsigned>(bar), 1, static_cast<unsigned>(stave));
    pMainDialog->UpdateControlsFromScore(this);
    ShowDefaultMenu(cell);
}

namespace {

// A notch moves the page by pow(page, 2/3) points, as the toolkit's
// scrolled views do (about a tenth of a page); a smooth scroll's
// fraction of a notch moves by that fraction. Device pixels.
int MVWheelPanPixels(const MVEditorView& view, int delta, bool across = false)
{
    if (delta == 0)
        return 0;
    const LMacWindow* window = view.pMainDialog ? view.pMainDialog->GetHostWindow() : nullptr;
    const double backing = window ? window->GetBackingScaleFactor() : 1.0;
    // The view's size is turned from pixels into points for the power and the step back into
    // pixels. A view 2000 pixels high at scale 2 is 1000 points; 1000 to the 2/3 is 100 points, so
    // a full notch moves 200 pixels and half a notch 100.
    const double page = double(across ? view.GetWidth() : view.GetHeight()) / (backing > 0 ? backing : 1.0);
    // Written as a negated test so that it also catches a value that is not a number. A view
    // without size falls back to the raw delta.
    if (!(page > 0))
        return delta;
    const double step = std::pow(page, 2.0 / 3.0) * backing;
    const long pixels = std::lround(step * delta / LMouseHandler::kWheelNotchDelta);
    // A tiny scroll that rounds to 0 still moves one pixel in its direction, so slow touchpad
    // movement isn't lost.
    return pixels != 0 ? int(pixels) : (delta > 0 ? 1 : -1);
}

} // namespace

void MVEditorView::EvMouseWheel(int x, int y, int delta)
{
    // Ctrl (the Command bit here) zooms as a desktop's views do; a notch is
    // one step of the zoom commands, a smooth scroll's fraction of a notch
    // that fraction of a step.
    if (nToolID == kMVToolZoom || MVControlPressed() || MVModifierPressed(kLKeyCommand)) {
        ResetCursorPosition(x, y);
        const float notches = static_cast<float>(delta) / LMouseHandler::kWheelNotchDelta;
        // Because the step is a power, fractions multiply up properly: two half notches zoom as
        // much as one whole notch, and a notch back undoes a notch forward. The zoom is given the
        // score point under the pointer, which is why the position is refreshed first.
        Zoom(std::pow(kMVZoomStepFactor, notches), ptCursor.x, ptCursor.y);
        pMainDialog->UpdateScoreWindow();
    } else if (MouseWheelTablature(delta) || MouseWheelPercussion(delta) || MouseWheelSimplified(delta)) {
        return;
    } else {
        // The minus sign matches the drag in EvMouseMove: a positive delta moves the page as a
        // downward drag does.
        PanDevice(0, -MVWheelPanPixels(*this, delta));
        // Panning moves the score under a still pointer, so an open selection box has to be
        // stretched again to the point now below it.
        if (bSelectionBoxActive)
            SelectionBox(x, y);
    }
    if (pOperation) {
        MVScorePreview preview(pScore);
        CheckOperation(pOperation->EvMouseWheel(delta));
    }
}

void MVEditorView::EvMouseHWheel(int x, int y, int delta)
{
    // Sideways: the horizontal wheel, a touchpad's sideways swipe, and
    // Shift with the wheel.
    PanDevice(-MVWheelPanPixels(*this, delta, true), 0);
    if (bSelectionBoxActive)
        SelectionBox(x, y);
    if (pOperation) {
        MVScorePreview preview(pScore);
        CheckOperation(pOperation->EvMouseWheel(delta));
    }
}

// Returns the pitch that the wheel may change: Option is held and exactly one node, a note head
// that is no rest, is selected. A result that isn't null also has a note, a cell and a stave,
// which MouseWheelTablature follows without further checks.
MVPitch* MVEditorView::GetWheelPitch(int delta) const
{
    if (!delta || nSelectionCount != 1 || !MVOptionPressed())
        return nullptr;
    MVListableNodeLink* entry = lstSelection.GetHead();
    MVPickable* node = entry ? entry->GetNode() : nullptr;
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    MVPitch* pitch = static_cast<MVNoteHeadNode*>(node)->GetPitch();
    if (!pitch || pitch->IsRest() || !pitch->note || !pitch->note->GetCell() || !pitch->note->GetCell()->stave)
        return nullptr;
    return pitch;
}

bool MVEditorView::MouseWheelTablature(int delta)
{
    MVPitch* pitch = GetWheelPitch(delta);
    if (!pitch)
        return false;
    const MVStave& stave = *pitch->note->GetCell()->stave;
    if (stave.staffType != MVStaffTypeTablature)
        return false;
    // The fret drawn on the note: the octave marks' shift, as typed frets.
    const uint32_t semitone = MVComputePitchSemitone(pitch, MVGetTransposingOctaves(pitch->note));
    // Two tab positions share one string, so positions 4 and 5 both give string 2. A negative
    // position means that no string is set and is kept as -1, since -1 / 2 would become string 0.
    int32_t string = pitch->tabPosition < 0 ? -1 : pitch->tabPosition / 2;
    const int32_t fret = stave.GetStringFretFromSemitone(semitone, string);
    const MVStringTuningProps* tuning = stave.tuning.Get();
    const int32_t highest = tuning ? tuning->highestFret : 24;
    // One notch (8) is one fret; a smaller step still moves by one.
    const int32_t frets = delta / 8 != 0 ? delta / 8 : (delta > 0 ? 1 : -1);
    int32_t newFret = fret + frets;
    if (newFret < 0)
        newFret = 0;
    if (newFret > highest)
        newFret = highest;
    if (newFret == fret || string < 0)
        return false;
    const uint32_t open = tuning ? tuning->GetStringPitch(static_cast<unsigned>(string)) : 0;
    MVAccidentalType accidental = MVAccidentalNone;
    const uint32_t step = MVComputePitchNoteValue(pitch, open + static_cast<uint32_t>(newFret), accidental);
    SetLinkedPitchValue(*pitch, step, accidental);
    return true;
}

bool MVEditorView::MouseWheelSimplified(int delta)
{
    MVPitch* pitch = GetWheelPitch(delta);
    if (!pitch)
        return false;
    // The division drops the remainder, so unlike on tablature a delta of 5 changes nothing. Step
    // 70 with delta 48 would give 76 and is held at 74.
    int step = static_cast<int>(pitch->step) + delta / 8;
    step = std::clamp(step, 0, 74);
    // True although nothing changes: at the end of the range, or on a small scroll, the wheel
    // stays with the note and the page doesn't start to pan.
    if (static_cast<uint32_t>(step) == pitch->step)
        return true;
    const uint32_t semitone = pitch->accidental == MVAccidentalNone
                                  ? static_cast<uint32_t>(step)
                                  : MVNoteSemitone(static_cast<uint32_t>(step), pitch->accidental, 0);
    if (semitone == 0)
        return true;
    DoCommand(new (std::nothrow)
                  MVSetPitchValueCommand(pScore, pitch, static_cast<uint32_t>(step), pitch->accidental));
    return true;
}

// Selects the bar under the pointer, then gives the focused node its double-click operation. Part
// names can be edited only when no operation is running after that.
void MVEditorView::EvDoubleClick(int x, int y)
{
    ResetCursorPosition(x, y);
    if (pScore) {
        MVScoreLocation location;
        pScore->ComputeLocation(ptCursor, location, 0.5f);
        const int bar = MVCellBarIndex(location.cell);
        const int stave = MVCellStaveIndex(location.cell);
        if (location.system && bar >= 0 && stave >= 0) {
            // The system's top is in millimetres, the stave offset in stave
            // heights.
            const float staveTop = location.system->top +
                                   location.system->ComputeStaveOffset(static_cast<unsigned>(stave)) *
                                       pScore->staveHeight;
            const float below = location.point.y - staveTop;
            // Only a click on the stave itself counts, not one in the gap between staves. With a
            // system top of 50, an offset of 2 and a stave height of 7 the stave starts at 64: a
            // click at 68 is 4 below and selects, one at 72 is 8 below and doesn't.
            if (below >= 0 && below <= pScore->staveHeight) {
                // The -1 asks for all staves of the bar, as CreateClickOperation reads a negative
                // stave index; a right click selects a single stave instead.
                SetBarSelection(static_cast<unsigned>(bar), 1, static_cast<unsigned>(-1));
                pMainDialog->UpdateControlsFromScore(this);
            }
        }
    }
    if (MVPickable* node = GetLiveNode(pFocusLink))
        if (MVOperation* operation = MVNodeDoubleClickOperation(*node))
            StartOperationDeferring(operation);
    if (!pOperation && pScore)
        EditPartNameAt(ptCursor);
}

// Finds the part whose height in the system holds the point, then checks the point against the box
// of the drawn name. The first part that matches decides: a miss of its name ends the search
// without a dialog.
void MVEditorView::EditPartNameAt(const LPointTemplate<float>& point)
{
    MVScoreLocation location;
    pScore->ComputeLocation(point, location, 0.5f);
    const MVSystem* system = location.system;
    if (!system)
        return;
    const float unit = pScore->staveHeight;
    for (MVPart* part = pScore->parts.GetHead(); part; part = part->next) {
        if (part->staveCount == 0 || !part->staves[0])
            continue;
        const float top = system->top + system->ComputeStaveOffset(part->staves[0]->index) * unit;
        const float height = system->GetPartHeight(*part, false) * unit;
        if (location.point.y < top || location.point.y > top + height)
            continue;
        const char* name = system->GetDisplayPartName(*part);
        const LBoundingBox2T<float> box = system->GetPartNameBBox(*part);
        // The name's box is measured from the system's left edge and the top of the part's first
        // stave, so the point is moved into that frame before the comparison.
        const float x = location.point.x - system->ComputeLeft(), y = location.point.y - top;
        if (!name || x < box.left || x > box.right || y < box.top || y > box.bottom)
            return;
        MVLongTextEditDlg dialog;
        dialog.caption = "Enter Part Name";
        dialog.label = "Part Name:";
        // The copy is cut to the size of the dialog's buffer and always ends with a zero.
        std::snprintf(dialog.text, sizeof(dialog.text), "%s", name);
        if (dialog.Open(pPresenter))
            SetPartName(part, dialog.text);
        return;
    }
}

void MVEditorView::SetPartName(MVPart* part, const char* text)
{
    if (!text || !part)
        return;
    const uint64_t length = std::strlen(text);
    const char* slash = std::strrchr(text, '\\');
    const uint64_t split = slash ? static_cast<uint64_t>(slash - text) : length;
    // Both strings are held in locals so that the pointers from GetString stay valid until
    // DoCommand has returned.
    const MVNameText name = MVTrimmed(text, 0, split);
    const MVNameText abbreviation = slash ? MVTrimmed(text, split + 1, length) : MVNameText();
    DoCommand(MVSetPartNameExecution(pScore, part, name.GetString(), abbreviation.GetString()));
}
