/*
 * Lets the user type, edit and move the syllables of a score. The typing tool follows the mouse
 * with a binding line until a click, a given lyric or a matching binding opens a text box in
 * place; the text and messages of that box go through the base template, while the lyric class
 * decides what is saved and where the next box opens. A box closes through FinishCurrentLyric,
 * which turns the text into an undoable command, and a new syllable belongs to the tool until that
 * command takes it. The moving tool changes the score live during a drag or a nudge and records
 * the command afterwards. Both mark the bars they touch, or commit and update the scene, so that
 * layout follows each change.
 */
#include "app/tools/MVLyricOperations.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/commands/MVLyricCommands.h"
#include "app/tools/MVToolAppHost.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVLyricNodes.h"
#include "app/tools/MVToolHost.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr unsigned kLyricOpKeyTab = LKeyValueOfCode(kLKeyCodeTab);
constexpr unsigned kLyricOpKeyReturn = LKeyValueOfCode(kLKeyCodeReturn);
constexpr unsigned kLyricOpKeyEscape = LKeyValueOfCode(kLKeyCodeEscape);
constexpr unsigned kLyricOpKeyLeft = LKeyValueOfCode(kLKeyCodeLeft);
constexpr unsigned kLyricOpKeyRight = LKeyValueOfCode(kLKeyCodeRight);
constexpr unsigned kLyricOpKeyUp = LKeyValueOfCode(kLKeyCodeUp);
constexpr unsigned kLyricOpKeyDown = LKeyValueOfCode(kLKeyCodeDown);
constexpr unsigned kLyricOpKeySpace = ' ';
constexpr unsigned kLyricOpKeyHyphen = '-';
// 25.4 / 72. Font sizes here are in millimetres and the text editor wants points, so 4.2333 mm
// divided by this gives 12 points.
constexpr float kLyricOpMillimetresPerPoint = 0.35277778f;
// An eighth of the stave height. It is the step of an arrow key, the gap added between two verses
// and the height tolerance when a click looks for the verse it belongs to.
constexpr float kLyricOpLyricStep = 0.125f;
// Where a syllable typed on to the next note stands before it.
constexpr float kLyricOpNewLyricNoteOffset = -0.1625f;

// Null for no note and for any note class other than the plain one, so callers can use it as both
// the cast and the test. The static_cast holds only because the class type is checked first.
MVNote* LyricOpPlainNote(MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassNote ? static_cast<MVNote*>(note) : nullptr;
}

MVPickable* LyricOpNodeUnderPointer(MVToolHost& view) { return view.GetLiveNode(view.GetFocusLink()); }

// Space and the hyphen key still move on with Shift or Option held (Shift
// makes the hyphen key the underscore); Control leaves them to the box and
// Command keeps them for the window's shortcuts.
unsigned LyricOpMoveKey(unsigned v)
{
    const unsigned base = v & ~kLKeyModifierMask;
    // Keys other than Space and hyphen, and those two with Control or Command, come back with
    // their modifiers untouched, so callers can still compare them with a modifier added.
    // Shift+Space gives plain Space, Option+hyphen gives the plain hyphen and Shift+Option+hyphen
    // gives Shift+hyphen.
    if ((v & (kLKeyControl | kLKeyCommand)) != 0 || (base != kLyricOpKeySpace && base != kLyricOpKeyHyphen))
        return v;
    if (base == kLyricOpKeySpace)
        return kLyricOpKeySpace;
    return (v & kLKeyShift) != 0 ? (kLyricOpKeyHyphen | kLKeyShift) : kLyricOpKeyHyphen;
}

// One layout and scene for a commit and the next box: the commit's command
// only runs, the next box's own layout takes it along.
class LyricOpBatch {
public:
    // The batch ends in the destructor, so every early return of a key handler closes it too. The
    // view must outlive this object.
    explicit LyricOpBatch(MVToolHost& view) : m_view(view) { m_view.BeginBatch(); }
    ~LyricOpBatch() { m_view.EndBatch(); }
    LyricOpBatch(const LyricOpBatch&) = delete;
    LyricOpBatch& operator=(const LyricOpBatch&) = delete;

private:
    MVToolHost& m_view;
};

// A lyric the tool changes inside a placed scope: its voice is laid out
// again and its bar visited by the scene update, and so are those of the
// syllable before it in the verse, whose hyphen or extender reaches it.
// Only those bars then, not the whole score.
void LyricOpMarkPlaced(MVScore& score, const MVLyric* lyric)
{
    // Marks the voice and bar of one note; false when the note is null or not placed in a bar,
    // which tells the caller that there was nothing to mark.
    auto mark = [](const MVNote* n) {
        MVVoice* voice = n ? const_cast<MVNote*>(n)->GetVoice() : nullptr;
        MVCell* cell = voice ? voice->cell : nullptr;
        if (!cell || !cell->bar)
            return false;
        voice->MarkChanged();
        cell->bar->MarkSceneChanged();
        return true;
    };
    // The bars are found through the lyric's binding, so this must run while the lyric is bound to
    // its note: after the binding is set for a new syllable and before a syllable is detached.
    const MVNote* note = lyric ? LyricOpPlainNote(lyric->binding.note) : nullptr;
    if (!mark(note)) {
        // Nowhere to place it: the next layout and scene update take all.
        score.sceneWholeStamp = MVNodeLink::Tick();
        score.bLayoutWhole = true;
        return;
    }
    // The note is not null here, since mark has returned true for it.
    if (const MVLyric* before = MVGetPreviousLyric(*note, lyric->verse))
        mark(LyricOpPlainNote(before->binding.note));
}

// The stave a click of the lyrics tool types under: lyrics hang below their
// stave, so a stave's band runs from its top line down to the next shown
// stave's top line, and a click in the gap between two staves belongs to
// the upper one. Above the first shown stave there is none.
MVCell* LyricOpCellAt(const MVScore& score, const MVScoreLocation& location)
{
    if (!location.cell || !location.bar || !location.system)
        return nullptr;
    // Page y grows downwards, so the wanted stave is the one with the greatest top line that is
    // not below the point. With top lines at 100 and 200, a click at 150 takes the first stave,
    // one at 200 the second and one at 90 none.
    MVCell* found = nullptr;
    for (uint32_t k = 0; k < score.staveCount; ++k) {
        if (!location.system->TakesStave(score, k))
            continue;
        MVCell* cell = location.bar->GetCell(k);
        if (!cell)
            return nullptr;
        if (cell->pageY <= location.point.y && (!found || cell->pageY > found->pageY))
            found = cell;
    }
    return found;
}

// Positions are compared with a small tolerance, so rounding during a drag that ends where it
// began does not count as a move. The note must be the same object.
bool LyricOpSameBinding(const MVCellBinding& a, const MVCellBinding& b)
{
    return static_cast<MVBaseNote*>(a.note) == static_cast<MVBaseNote*>(b.note) && std::fabs(a.x - b.x) < 1e-4f &&
           std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.xOffset - b.xOffset) < 1e-4f;
}

} // namespace

// ---------------------------------------------------------------------------
// The in-place box

template <class T>
MVEditTextOperation<T>::MVEditTextOperation() = default;

template <class T>
MVEditTextOperation<T>::~MVEditTextOperation() = default;

template <class T>
MVNote* MVEditTextOperation<T>::AnchorNote() const
{
    return LyricOpPlainNote(binding.note);
}

// Places the box so that its text baseline falls on the bound position, hence the top lies one
// font ascent above it. The box starts two blanks wide, which leaves room for the text cursor
// before anything is typed. Binding, pCell and font must be set before the call.
template <class T>
void MVEditTextOperation<T>::ComputeEditBox()
{
    if (!pView || !pView->GetScore())
        return;
    const LPointTemplate<float> p = _ComputeAbsolutionPositionFromCellBinding(binding, *pView->GetScore(), pCell);
    const MVStringSize two = MVMeasureStringFloat("  ", font, false, false);
    rcEditBox.left = p.x;
    rcEditBox.top = p.y - font.GetAscent();
    rcEditBox.right = rcEditBox.left + two.width;
    rcEditBox.bottom = rcEditBox.top + two.height;
}

template <class T>
void MVEditTextOperation<T>::UpdateScreenRect(const LBoundingBox2T<float>& box)
{
    if (!pView)
        return;
    const LPointTemplate<float> a = pView->GetViewTransform().TransformPoint(box.left, box.top);
    const LPointTemplate<float> b = pView->GetViewTransform().TransformPoint(box.right, box.bottom);
    // The lesser and greater of the two corners are taken, so a transform that flips an axis still
    // gives a proper rectangle. Rounding goes outwards: 10.3 to 20.6 becomes 10 to 21, and the
    // margin of one pixel below makes it 9 to 22.
    const float l = std::floor(a.x < b.x ? a.x : b.x), t = std::floor(a.y < b.y ? a.y : b.y);
    const float r = std::ceil(a.x < b.x ? b.x : a.x), bt = std::ceil(a.y < b.y ? b.y : a.y);
    // Converting an infinite or NaN float to int is undefined behaviour, so such a box is dropped
    // before the casts.
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(bt))
        return;
    pView->GetSceneView().Update(LBoundingBox2T<int>{int(l) - 1, int(t) - 1, int(r) + 1, int(bt) + 1});
}

template <class T>
bool MVEditTextOperation<T>::IsInsideTextEditor() const
{
    if (!pView)
        return false;
    const LPointTemplate<float>& p = pView->GetCursor();
    LBoundingBox2T<float> box = const_cast<LRichTextEditor&>(editor).GetBounds();
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

template <class T>
void MVEditTextOperation<T>::ShowTextEdit(const char* text)
{
    if (!pView)
        return;
    const LSceneView<LPaintControlPrePaint>& control = pView->GetSceneView();
    const float zoom = control.GetScale();
    // The view scrolls only for a box that can fit at this zoom. A box larger than the control
    // could not be made fully visible by any scrolling.
    if (rcEditBox.GetWidth() * zoom <= control.GetWidth() && rcEditBox.GetHeight() * zoom <= control.GetHeight() &&
        !pView->IsRectFullyVisible(rcEditBox))
        pView->ScrollShowRect(rcEditBox);
    // Must be set before the call of EvTextEditorChanged at the end, which does nothing while no
    // box is open.
    bEditing = true;
    editor.SetBounds(rcEditBox);
    // The area still holds the text of the box before, as one tool opens many boxes in turn; it is
    // emptied before the new text goes in.
    area.SetString("");
    editor.MoveCursor(uint64_t(0));
    editor.SetFont(font.GetFamily());
    editor.SetFontSize(font.size / kLyricOpMillimetresPerPoint);
    editor.SetBold((font.style & LFontAttributes::kBold) != 0);
    editor.SetItalic((font.style & LFontAttributes::kItalic) != 0);
    editor.SetUnderline((font.style & LFontAttributes::kUnderline) != 0);
    editor.AddString(text ? text : "");
    if (area.GetTextLength())
        editor.MoveCursorLast(false);
    area.FindSegments(rcEditBox.GetWidth(), rcEditBox.GetHeight());
    EvTextEditorChanged();
}

template <class T>
void MVEditTextOperation<T>::EvTextEditorUpdate()
{
    if (!bEditing)
        return;
    LBoundingBox2T<float> box = editor.GetBounds();
    box.left -= 0.5f;
    box.right += 0.5f;
    UpdateScreenRect(box);
}

// Fits the box to the text after each edit, with the top left corner fixed so that the syllable
// grows to the right. Text 6 wide with blanks 2 wide gives a box of 8; an empty text falls back to
// the size of the blanks.
template <class T>
void MVEditTextOperation<T>::EvTextEditorChanged()
{
    if (!bEditing || !pView)
        return;
    // The old bounds are repainted before they are replaced, and the new box at the end. Without
    // the first call a box that shrinks would leave its former edge on the screen.
    UpdateScreenRect(editor.GetBounds());
    const char* text = area.GetString();
    // As wide as the text and two blanks more: a box only as wide as the
    // text broke a short syllable over two lines as it was typed.
    const MVStringSize room = MVMeasureStringFloat("  ", font, false, false);
    const MVStringSize size = text && *text ? MVMeasureStringFloat(text, font, false, false) : MVStringSize{};
    rcEditBox.right = rcEditBox.left + size.width + room.width;
    rcEditBox.bottom = rcEditBox.top + (size.height > room.height ? size.height : room.height);
    editor.SetBounds(rcEditBox);
    area.FindSegments(rcEditBox.GetWidth(), rcEditBox.GetHeight());
    const LSceneView<LPaintControlPrePaint>& control = pView->GetSceneView();
    const float zoom = control.GetScale();
    if (rcEditBox.GetWidth() * zoom <= control.GetWidth() && rcEditBox.GetHeight() * zoom <= control.GetHeight() &&
        !pView->IsRectFullyVisible(rcEditBox))
        pView->ScrollShowRect(rcEditBox);
    UpdateScreenRect(rcEditBox);
}

template <class T>
MVOperationState MVEditTextOperation<T>::Start()
{
    if (!pView)
        return MVOperationCancelled;
    LGuiCursor::SetCursorTypeIBeam();
    font = MVGetLastTextFont();
    editor.SetWindow(pView->GetSceneView().GetParentWindow(), kMVTextEditRepaintMessage, kMVTextEditChangedMessage);
    return MVOperationContinue;
}

template <class T>
MVOperationState MVEditTextOperation<T>::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (bEditing) {
        editor.EvMouseMove(pView->GetCursor());
        return MVOperationContinue;
    }
    // The anchor is cleared first, so a move that ends over a node or away from any stave leaves
    // no note behind from the move before, and a click there starts no new syllable.
    binding.note = nullptr;
    // Called with the old line here and with the new one after it is computed, so both places are
    // refreshed.
    _UpdateBinding(line, pView, false, fLift);
    pView->UpdateFocus();
    if (LyricOpNodeUnderPointer(*pView))
        return MVOperationContinue;
    MVScoreLocation location;
    pView->GetScore()->ComputeLocation(pView->GetCursor(), location, fLocationTolerance);
    MVCell* cell = LyricOpCellAt(*pView->GetScore(), location);
    if (!cell)
        return MVOperationContinue;
    MVCellBinding found;
    // The lift is kept in page units and bindings in stave heights, hence the division.
    _CreateBindingFromCursor(found, pView, cell, false, fLift / pView->GetScore()->staveHeight);
    if (bAnchorRequired && !found.note) {
        _UpdateBinding(line, pView, false, fLift);
        return MVOperationContinue;
    }
    binding = found;
    pCell = cell;
    _ComputeLineFromCellBinding(line, binding, pView, pCell);
    _UpdateBinding(line, pView, false, fLift);
    return MVOperationContinue;
}

// With a box open, a press inside goes to the editor and a press outside ends the operation;
// saving the text is left to the derived class. With no box, the press is only claimed when a
// stave lies under it, and the box opens when the button goes up.
template <class T>
MVOperationState MVEditTextOperation<T>::EvLButtonDown(bool& handled)
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (bEditing) {
        if (!IsInsideTextEditor())
            return MVOperationFinished;
        editor.EvLButtonDown(pView->GetCursor());
        handled = true;
        return MVOperationContinue;
    }
    MVScoreLocation location;
    pView->GetScore()->ComputeLocation(pView->GetCursor(), location, fLocationTolerance);
    handled = LyricOpCellAt(*pView->GetScore(), location) != nullptr;
    return MVOperationContinue;
}

template <class T>
MVOperationState MVEditTextOperation<T>::EvKeyDown(LKey key, bool& handled)
{
    handled = false;
    if (!bEditing)
        return MVOperationContinue;
    const unsigned v = key.GetValue();
    // Pasting takes the plain text alone, since the box is read back as one string with one font.
    // It is tested here because the editor's own key handling comes last.
    if (v == (kLKeyCommand | 'V')) {
        editor.PastePlainText();
        handled = true;
        return MVOperationContinue;
    }
    if (v == kLyricOpKeyEscape) {
        handled = true;
        return MVOperationFinished;
    }
    handled = editor.EvKeyDown(key);
    return MVOperationContinue;
}

template <class T>
MVOperationState MVEditTextOperation<T>::EvChar(const char* text, bool& handled)
{
    if (bEditing)
        editor.EvChar(text);
    handled = true;
    return MVOperationContinue;
}

// The editor reports through the window messages given to it in SetWindow, and the window hands
// them back here: a repaint needs the old box drawn again, a change needs the box measured anew.
template <class T>
MVOperationState MVEditTextOperation<T>::HandleCommand(int message, long a, long b)
{
    (void)b;
    switch (message) {
    case kMVTextEditRepaintMessage:
        EvTextEditorUpdate();
        break;
    case kMVTextEditChangedMessage:
        EvTextEditorChanged();
        break;
    case kMVTextEditIMEMessage:
        if (a == 0 && pView && pView->GetMainDialog())
            pView->GetMainDialog()->MoveIMECompositionWindow(editor.GetIMEWindowPosition(), pView->GetSceneView().GetView());
        break;
    default:
        break;
    }
    return MVOperationContinue;
}

template <class T>
MVOperationState MVEditTextOperation<T>::IMEChanged(const LKeyIMEEventData& data)
{
    if (bEditing)
        editor.EvIMEChanged(data);
    return MVOperationContinue;
}

// Closes the box and repaints its place. It saves nothing, so the text has to be taken out before.
template <class T>
void MVEditTextOperation<T>::Finish()
{
    bEditing = false;
    UpdateScreenRect(rcEditBox);
}

template <class T>
void MVEditTextOperation<T>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (!pCell || !pView)
        return;
    if (bEditing) {
        // The caller's transform comes back when this scope ends, at the return below. In between,
        // the fill and frame are drawn in whole pixels under a reset transform, and the text in
        // page units under the view's transform.
        LPaintSurfaceCTMRestoreScope restore(context);
        LPaintSurface::TransformReset(context);
        const LPointTemplate<float> a = transform.TransformPoint(rcEditBox.left, rcEditBox.top);
        const LPointTemplate<float> b = transform.TransformPoint(rcEditBox.right, rcEditBox.bottom);
        const LBoundingBox2T<float> pixels{std::floor(a.x), std::floor(a.y), std::ceil(b.x), std::ceil(b.y)};
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFFFF, 0xFFFF, 0xFFFF, 128}), pixels.left,
                                pixels.top, pixels.GetWidth(), pixels.GetHeight());
        // Half-pixel edges keep the one-pixel frame crisp.
        LPaintSurface::DrawRectangle(context, {pixels.left + 0.5f, pixels.top + 0.5f, pixels.right - 0.5f,
                                               pixels.bottom - 0.5f},
                                     LGuiSolidBrush(LGuiColor8(128, 128, 128)), 1, nullptr);
        LPaintSurface::TransformReset(context, transform);
        editor.Paint(context);
        LRichTextAreaPainter painter(context);
        area.Paint(painter, editor.GetBounds());
        return;
    }
    // The binding line shows where a click would open a box. Over a node there is none, as a click
    // there picks the node, and when an anchor is required there is none without a note.
    if (!LyricOpNodeUnderPointer(*pView) && (!bAnchorRequired || binding.note))
        _DrawBinding(context, transform, line, pView, MVHandleNone, fLift);
}

// The member definitions stand in this source file, so the one instantiation that other files link
// against has to be made here.
template class MVEditTextOperation<MVLyric>;

// ---------------------------------------------------------------------------
// The lyrics tool

MVLyricTextOperation::~MVLyricTextOperation() { DeletePendingLyric(); }

// Frees a syllable the tool still owns, that is, one no command has taken; bNewObject tells the
// two cases apart, and a lyric of the score is left alone. It commits nothing itself, so a caller
// that goes on must do so.
void MVLyricTextOperation::DeletePendingLyric()
{
    if (!bNewObject || !pObject)
        return;
    if (pView && pView->GetScore()) {
        MVNote* note = LyricOpPlainNote(pObject->binding.note);
        // A pending lyric may or may not hang on its note: StartNewLyric attaches it and
        // FinishCurrentLyric detaches it while keeping the object. Detaching is done only when the
        // note's list really holds it, and must come before the delete so the list keeps no
        // dangling pointer.
        bool listed = false;
        for (MVLyric* l = note ? note->lyrics.GetHead() : nullptr; l && !listed; l = l->next)
            listed = l == pObject;
        if (listed) {
            MVNodeLink::PlacedScope placed;
            LyricOpMarkPlaced(*pView->GetScore(), pObject);
            pView->GetScore()->DetachLyric(pObject);
        }
    }
    delete pObject;
    pObject = nullptr;
    bNewObject = false;
}

void MVLyricTextOperation::SaveIfAutoSavePending()
{
    if (pView)
        pView->SavePendingAutoSave();
}

MVOperationState MVLyricTextOperation::Start()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    LGuiCursor::SetCursorTypeIBeam();
    font = pView->GetScore()->GetLyricFont(nCurrentVerse);
    editor.SetWindow(pView->GetSceneView().GetParentWindow(), kMVTextEditRepaintMessage, kMVTextEditChangedMessage);
    editor.SetWindowIMEPositionHandler(kMVTextEditIMEMessage);
    editor.IMESetUnderlineThickness(float(pView->GetSceneView().MapCharacterUnitsToPixelsY(0.01f)));
    // Three ways to begin: a given lyric of the score is opened, a binding whose note lies in the
    // given cell opens an empty box there, and otherwise the tool waits for a click.
    if (pObject && !bNewObject) {
        StartEditLyric(pObject);
    } else {
        MVNote* note = AnchorNote();
        if (note && pCell && note->GetCell() == pCell)
            StartNewLyric(*pView, nCurrentVerse);
    }
    return MVOperationContinue;
}

// Opens the box on a lyric already in the score. The tool takes over its verse, binding and font,
// so moving on from it continues in the same verse and at the same height.
void MVLyricTextOperation::StartEditLyric(MVLyric* lyric)
{
    if (!pView || !pView->GetScore() || !lyric || !LyricOpPlainNote(lyric->binding.note))
        return;
    SaveIfAutoSavePending();
    nCurrentVerse = lyric->verse;
    pObject = lyric;
    binding = lyric->binding;
    pCell = lyric->GetCell();
    font = MVGetLyricFont(*pView->GetScore(), lyric);
    ComputeEditBox();
    // The mark is cleared again in FinishCurrentLyric. A lyric that already has it needs no second
    // layout.
    if (!lyric->bEditing) {
        MVNodeLink::PlacedScope placed;
        lyric->bEditing = true;
        lyric->Dirty();
        LyricOpMarkPlaced(*pView->GetScore(), lyric);
    }
    pView->GetScore()->CommitChange();
    pView->UpdateScene();
    ShowTextEdit(lyric->text.GetString());
}

// Opens an empty box at the current binding, with a pending lyric attached to the note so that
// layout counts it while it is typed. False when there is no score or anchor note, the verse is
// above 5 or no lyric could be created.
bool MVLyricTextOperation::StartNewLyric(MVToolHost& view, unsigned char verse)
{
    MVScore* score = view.GetScore();
    MVNote* note = AnchorNote();
    if (!score || !note || verse > 5)
        return false;
    // A pending lyric is used again when its verse fits: after an empty box was left, the same
    // object moves on to the next note. One of another verse is dropped, since the verse is given
    // at creation.
    if (bNewObject && pObject && pObject->verse != verse)
        DeletePendingLyric();
    if (!bNewObject || !pObject) {
        pObject = score->CreateLyric(verse);
        if (!pObject)
            return false;
        bNewObject = true;
    }
    {
        MVNodeLink::PlacedScope placed;
        // The binding comes first, because both attaching and marking the bars depend on the note
        // it names.
        score->SetLyricBinding(*pObject, binding);
        score->AttachLyricAtFirst(pObject);
        pObject->bEditing = true;
        pObject->Dirty();
        LyricOpMarkPlaced(*score, pObject);
    }
    score->CommitChange();
    view.UpdateScene();
    pCell = note->GetCell();
    ComputeEditBox();
    SaveIfAutoSavePending();
    ShowTextEdit("");
    return true;
}

// Closes the box and settles its lyric. A new one with text goes to the score by a command, an
// existing one is changed by a command if anything differs, and an existing one left empty is
// deleted. A new one left empty stays pending and detached for the next box. An extender counts as
// content, so Shift+hyphen in an empty box keeps a syllable without text.
void MVLyricTextOperation::FinishCurrentLyric(bool hyphen, bool extender)
{
    // A second call after the box has closed does nothing, so Cancel may follow a finish by mouse
    // or key.
    if (!pView || !pView->GetScore() || !pObject || !bEditing)
        return;
    MVScore& score = *pView->GetScore();
    MVLyric* lyric = pObject;
    // What follows changes this lyric alone: its bars are marked first, while
    // it is still bound, and the changes are placed there.
    MVNodeLink::PlacedScope placed;
    LyricOpMarkPlaced(score, lyric);
    bool detached = false;
    // The attachment made for the preview is undone before the command adds the lyric itself;
    // otherwise the note would already hold it.
    if (bNewObject) {
        score.DetachLyric(lyric);
        detached = true;
    }
    if (lyric->bEditing) {
        lyric->bEditing = false;
        lyric->Dirty();
    }
    const char* text = area.GetString();
    const bool empty = !text || !*text;
    MVNote* note = AnchorNote();
    if ((extender || !empty) && note) {
        if (bNewObject) {
            score.SetLyricString(*lyric, text ? text : "");
            if (lyric->bHyphen != hyphen || lyric->bExtender != extender) {
                // These two flags are written directly, so the lyric and the layout have to be
                // marked by hand.
                lyric->bHyphen = hyphen;
                lyric->bExtender = extender;
                lyric->Dirty();
                score.bLayoutDirty = true;
            }
            score.SetLyricFont(*lyric, font);
            bNewObject = false;
            bEditing = false;
            UpdateScreenRect(rcEditBox);
            // The command owns the lyric from here.
            pView->DoCommand(new (std::nothrow) MVAttachLyricTextCommand(score, note, lyric, binding));
            return;
        }
        const char* old = lyric->text.GetString();
        if (std::strcmp(old ? old : "", text ? text : "") != 0 || lyric->bHyphen != hyphen || lyric->bExtender != extender)
            pView->DoCommand(MVSetLyricTextExecution(score, lyric, text, hyphen, extender));
        else {
            // The text and flags are as before, so no undo step is made, but the end of the
            // editing mark still has to reach the screen.
            score.CommitChange();
            pView->UpdateScene();
        }
    } else if (!bNewObject) {
        pView->DoCommand(MVDeleteLyricExecution(score, lyric));
        pObject = nullptr;
    }
    bEditing = false;
    UpdateScreenRect(rcEditBox);
    // The preview was taken off its note and no command followed, so the score is brought up to
    // date here.
    if (detached && bNewObject) {
        score.CommitChange();
        pView->UpdateScene();
    }
}

MVOperationState MVLyricTextOperation::EvLButtonDown(bool& handled)
{
    // Taken before the base call to know that the press closed an open box. That press saves the
    // text with the hyphen and extender the lyric already had, and is used up by doing so.
    const bool wasEditing = bEditing;
    const MVOperationState state = MVEditTextOperation<MVLyric>::EvLButtonDown(handled);
    if (wasEditing && state == MVOperationFinished) {
        FinishCurrentLyric(pObject && pObject->bHyphen, pObject && pObject->bExtender);
        handled = true;
    }
    return state;
}

// Picks the verse for a click below a note. Lyrics of the same stave anywhere in the system are
// compared, and the nearest one sideways at about the same height gives its verse, so a click in
// line with existing syllables continues them. Without such a lyric the note works the verse out
// from the height. The caller must have checked the view and score.
unsigned char MVLyricTextOperation::ChooseVerse(MVNote& note)
{
    MVCell* cell = pCell;
    MVBar* bar = cell ? cell->bar : nullptr;
    MVScore& score = *pView->GetScore();
    const float unit = score.staveHeight;
    if (bar && bar->system && cell->stave) {
        const LPointTemplate<float> bound = _ComputeAbsolutionPositionFromCellBinding(binding, score, cell);
        const float liftedY = bound.y + fLift;
        const MVLyric* best = nullptr;
        float bestDx = 0;
        const MVSystem& system = *bar->system;
        for (uint32_t b = system.firstBar; b < system.firstBar + system.barCount && b < score.barCount; ++b) {
            MVCell* c = score.bars[b]->GetCell(cell->stave->index);
            if (!c)
                continue;
            for (MVVoice& voice : c->voices)
                for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
                    const MVLyric* lyric = n->SearchLyric(binding.y);
                    if (!lyric || lyric == pObject)
                        continue;
                    const LPointTemplate<float> at =
                        _ComputeAbsolutionPositionFromCellBinding(lyric->binding, score, c);
                    // With a stave height of 8 a lyric may lie up to 1 above or below the clicked
                    // height. Of two that pass, 5 and 12 away sideways, the one at 5 wins; at
                    // equal distance the first found stays.
                    if (std::fabs(at.y - liftedY) > kLyricOpLyricStep * unit)
                        continue;
                    const float dx = std::fabs(at.x - bound.x);
                    if (!best || dx < bestDx) {
                        best = lyric;
                        bestDx = dx;
                    }
                }
        }
        if (best)
            return best->verse;
    }
    return note.CalculateLyricVerse(binding.y);
}

MVOperationState MVLyricTextOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (bEditing) {
        editor.EvLButtonUp();
        return MVOperationContinue;
    }
    // An existing lyric under the pointer is opened for editing; otherwise the anchor found by the
    // last mouse move takes a new one. The type test has to come before the cast to the lyric
    // node.
    MVPickable* node = LyricOpNodeUnderPointer(*pView);
    if (node && node->GetPickableType() == kMVPickableTypeLyric) {
        MVLyric* lyric = static_cast<MVLyricNode*>(node)->GetLyric();
        DeletePendingLyric();
        pView->ResetFocus();
        StartEditLyric(lyric);
        return MVOperationContinue;
    }
    MVNote* note = AnchorNote();
    if (!note || !pCell)
        return MVOperationContinue;
    nCurrentVerse = ChooseVerse(*note);
    if (!StartNewLyric(*pView, nCurrentVerse))
        return MVOperationCancelled;
    return MVOperationContinue;
}

// Without a box the right button ends the tool. Inside an open box it is ignored, and outside the
// text is saved before the operation finishes.
MVOperationState MVLyricTextOperation::EvRButtonUp()
{
    if (!bEditing)
        return MVOperationCancelled;
    if (IsInsideTextEditor())
        return MVOperationContinue;
    FinishCurrentLyric(pObject && pObject->bHyphen, pObject && pObject->bExtender);
    return MVOperationFinished;
}

// Opens the syllable the note already has in this verse, or a new one. The binding keeps its
// height from the syllable before, so a row of typed syllables stays level; only the note and the
// sideways offset change. The caller must have a view.
bool MVLyricTextOperation::EditOrStartAt(MVNote& note)
{
    if (MVLyric* lyric = note.SearchLyric(nCurrentVerse, binding.y)) {
        DeletePendingLyric();
        StartEditLyric(lyric);
        return true;
    }
    binding.note = &note;
    binding.xOffset = kLyricOpNewLyricNoteOffset;
    pCell = note.GetCell();
    return StartNewLyric(*pView, nCurrentVerse);
}

void MVLyricTextOperation::StartNextLyric()
{
    MVNote* anchor = AnchorNote();
    if (!pView || !pView->GetScore() || !anchor)
        return;
    MVScoreNoteVoiceIterator it(*anchor, pView->GetScore());
    // The first step leaves the anchor itself. Rests are passed over unless they already carry a
    // syllable at this verse and height. If the voice ends first, no box opens.
    for (it.Next(); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        if (note->SearchLyric(nCurrentVerse, binding.y) || !note->IsRest()) {
            EditOrStartAt(*note);
            return;
        }
    }
}

// The last suitable note before the given one, or of the whole voice when note is null. Notes
// without pitches count; a note whose first pitch has velocity zero is passed over.
MVNote* MVLyricTextOperation::GetPreviousNote(MVVoice& voice, MVNote* note)
{
    MVNote* last = nullptr;
    for (MVNote* n = voice.notes.GetHead(); n && n != note; n = static_cast<MVNote*>(n->next))
        if (n->pitches.GetCount() == 0 || n->pitches[0]->velocity != 0)
            last = n;
    return last;
}

MVNote* MVLyricTextOperation::GetPreviousNote()
{
    MVNote* anchor = AnchorNote();
    if (!pView || !pView->GetScore() || !anchor)
        return nullptr;
    MVVoice* voice = anchor->GetVoice();
    MVCell* cell = anchor->GetCell();
    if (!voice || !cell || !cell->bar || !cell->stave)
        return nullptr;
    // The voice's place in its cell, found by pointer distance, picks the same voice in earlier
    // bars. A pointer below the array gives a negative distance, which as an unsigned number is
    // huge and fails the range test too.
    const uint64_t number = uint64_t(voice - &cell->voices[0]);
    if (number >= MVCell::kVoiceCount)
        return nullptr;
    if (MVNote* found = GetPreviousNote(*voice, anchor))
        return found;
    MVScore& score = *pView->GetScore();
    // The test lowers b before the body runs: from bar 3 the bars 2, 1 and 0 are searched, and
    // from bar 0 none.
    for (uint32_t b = cell->bar->index; b-- > 0 && b < score.barCount;) {
        MVCell* c = score.bars[b]->GetCell(cell->stave->index);
        if (!c)
            continue;
        if (MVNote* found = GetPreviousNote(c->voices[number], nullptr))
            return found;
    }
    return nullptr;
}

void MVLyricTextOperation::StartPreviousLyric()
{
    if (MVNote* note = GetPreviousNote())
        EditOrStartAt(*note);
}

// Moves to the same note one verse down. The caller lets only verses 1 to 4 in, so the new verse
// is at most 5, the highest StartNewLyric takes. False means that no box could be opened and the
// tool should end.
bool MVLyricTextOperation::StartNextVerse()
{
    MVScore& score = *pView->GetScore();
    const unsigned char old = nCurrentVerse;
    nCurrentVerse = static_cast<unsigned char>(old + 1);
    MVNote* note = AnchorNote();
    if (!note)
        return true;
    if (MVLyric* lyric = note->SearchLyricVerse(nCurrentVerse)) {
        DeletePendingLyric();
        StartEditLyric(lyric);
        return true;
    }
    const float unit = score.staveHeight;
    if (MVLyric* previous = MVGetPreviousLyric(*note, nCurrentVerse)) {
        // An earlier syllable of the new verse sets the height, so the verse keeps one line along
        // the stave.
        binding.y = previous->binding.y;
    } else {
        const LFontAttributes& was = score.GetLyricFont(old);
        const LFontAttributes& next = score.GetLyricFont(nCurrentVerse);
        // One line lower: the descent of the old font, a step of an eighth and the ascent of the
        // new font, all in stave heights. With both sizes 4, ascents 3 and a stave height of 8
        // this adds 0.125 + 0.125 + 0.375 = 0.625.
        binding.y = (was.size - was.GetAscent()) / unit + binding.y + kLyricOpLyricStep + next.GetAscent() / unit;
    }
    font = score.GetLyricFont(nCurrentVerse);
    return StartNewLyric(*pView, nCurrentVerse);
}

MVOperationState MVLyricTextOperation::EvKeyDown(LKey key, bool& handled)
{
    handled = false;
    if (!bEditing || !pView)
        return MVOperationContinue;
    const unsigned v = LyricOpMoveKey(key.GetValue());
    // Control with Space or hyphen types the character into the syllable instead of moving on, so
    // the key goes to the base class unchanged.
    if (v == (kLyricOpKeySpace | kLKeyControl) || v == (kLyricOpKeyHyphen | kLKeyControl))
        return MVEditTextOperation<MVLyric>::EvKeyDown(key, handled);
    handled = true;
    // Opened only after the keys that stay in the box are sorted out; it then covers both the
    // closing of one box and the opening of the next, whichever branch returns.
    LyricOpBatch batch(*pView);
    // Space, Tab and Command+Right end a word, so both flags are cleared. The hyphen sets the
    // hyphen flag, and Shift+hyphen the extender flag; Escape below keeps what the lyric had.
    if (v == kLyricOpKeySpace || v == kLyricOpKeyTab || v == (kLyricOpKeyRight | kLKeyCommand)) {
        FinishCurrentLyric(false, false);
        StartNextLyric();
    } else if (v == kLyricOpKeyHyphen) {
        FinishCurrentLyric(true, false);
        StartNextLyric();
    } else if (v == (kLyricOpKeyHyphen | kLKeyShift)) {
        FinishCurrentLyric(false, true);
        StartNextLyric();
    } else if (v == kLyricOpKeyReturn) {
        // Return has no further verse to go to from verse 5, so there it is used up and the box
        // stays open.
        if (nCurrentVerse >= 1 && nCurrentVerse <= 4) {
            FinishCurrentLyric(false, false);
            if (!StartNextVerse())
                return MVOperationCancelled;
        }
    } else if (v == kLyricOpKeyEscape) {
        FinishCurrentLyric(pObject && pObject->bHyphen, pObject && pObject->bExtender);
        return MVOperationFinished;
    } else if (v == (kLyricOpKeyLeft | kLKeyCommand)) {
        FinishCurrentLyric(false, false);
        StartPreviousLyric();
    } else {
        return MVEditTextOperation<MVLyric>::EvKeyDown(key, handled);
    }
    // No note to move to: the box closed with the syllable kept, and what
    // is typed next goes to the window as any key does.
    return MVOperationContinue;
}

MVOperationState MVLyricTextOperation::EvChar(const char* text, bool& handled)
{
    // An input method hands plain keys on as text: Space, the hyphen and
    // the underscore still move on when that is the key that made them.
    if (bEditing && text && text[0] && !text[1]) {
        // The character alone is not enough: it moves on only if the key last pressed is the one
        // that makes it, so a hyphen that arrives by other means goes into the text. The reduced
        // key passes through LyricOpMoveKey again in EvKeyDown and comes out the same.
        const unsigned down = LyricOpMoveKey(LKeyHandler::KeyDown.GetValue());
        const char c = text[0];
        if ((c == ' ' && down == kLyricOpKeySpace) || (c == '-' && down == kLyricOpKeyHyphen) ||
            (c == '_' && down == (kLyricOpKeyHyphen | kLKeyShift)))
            return EvKeyDown(LKey(down), handled);
    }
    return MVEditTextOperation<MVLyric>::EvChar(text, handled);
}

// Cancelling the tool keeps what was typed; the open syllable is finished with its present flags,
// not dropped.
void MVLyricTextOperation::Cancel()
{
    if (bEditing && pObject)
        FinishCurrentLyric(pObject->bHyphen, pObject->bExtender);
    bEditing = false;
    UpdateScreenRect(rcEditBox);
    LGuiCursor::SetCursorTypeArrow();
    _UpdateBinding(line, pView, false, fLift);
}

// ---------------------------------------------------------------------------
// Moving a lyric

MVMoveLyricOperation::MVMoveLyricOperation(MVLyric* lyric) : pLyric(lyric)
{
    if (lyric) {
        pStartNote = LyricOpPlainNote(lyric->binding.note);
        binding = lyric->binding;
        startBinding = lyric->binding;
    }
}

MVMoveLyricOperation::~MVMoveLyricOperation() = default;

// Begins a drag, or resumes after Defer with no drag, in which case only the arrow keys move the
// lyric. Drag state 2 means that mouse moves carry the lyric, 0 that they do not.
MVOperationState MVMoveLyricOperation::Start()
{
    if (!pView || !pView->GetScore() || !pLyric)
        return MVOperationCancelled;
    _ComputeLineFromCellBinding(line, pLyric->binding, pView, pLyric->GetCell());
    _UpdateBinding(line, pView, false, fLift);
    if (bDeferred) {
        nDragState = 0;
        bDeferred = false;
    } else {
        nDragState = 2;
        MVPickable* node = LyricOpNodeUnderPointer(*pView);
        if (node && node->GetPickableType() == kMVPickableTypeLyric) {
            pView->GetSceneView().SetCapture();
            bCaptured = true;
        }
    }
    const float unit = pView->GetScore()->staveHeight;
    const LPointTemplate<float> bound =
        _ComputeAbsolutionPositionFromCellBinding(pLyric->binding, *pView->GetScore(), pLyric->GetCell());
    // The distance from the pointer to the lyric in stave heights, kept so that the lyric does not
    // jump to the pointer on the first move. A lyric at x 50 grabbed at 46 with a stave height of
    // 8 gives 0.5.
    grab.x = (bound.x - pView->GetCursor().x) / unit;
    grab.y = (bound.y - pView->GetCursor().y) / unit;
    startBinding = pLyric->binding;
    binding = pLyric->binding;
    pStartNote = LyricOpPlainNote(pLyric->binding.note);
    return MVOperationContinue;
}

// Writes the binding into the score and redraws at once, without an undo step; the callers add the
// command. View, score and lyric must be present.
void MVMoveLyricOperation::Apply()
{
    _ComputeLineFromCellBinding(line, binding, pView, pLyric->GetCell());
    _UpdateBinding(line, pView, false, fLift);
    pView->GetScore()->SetLyricBinding(*pLyric, binding);
    pView->GetScore()->CommitChange();
    pView->UpdateScene();
}

MVOperationState MVMoveLyricOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !pLyric)
        return MVOperationCancelled;
    if (nDragState != 2)
        return MVOperationContinue;
    _UpdateBinding(line, pView, false, fLift);
    MVCell* cell = pLyric->GetCell();
    if (!cell)
        return MVOperationContinue;
    _MoveBindingEndByCursor(binding, pView, cell, grab, fLift / pView->GetScore()->staveHeight);
    Apply();
    return MVOperationContinue;
}

// Ends the drag with one undo step for the whole way, from the binding held at Start. A click that
// moved nothing adds none. AddCommand is used instead of DoCommand because Apply has already made
// the change. The operation goes on, so the arrow keys can still nudge the lyric.
MVOperationState MVMoveLyricOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore() || !pLyric)
        return MVOperationCancelled;
    if (nDragState == 2 && !LyricOpSameBinding(pLyric->binding, startBinding))
        pView->AddCommand(new (std::nothrow) MVMoveLyricCommand(*pView->GetScore(), pStartNote, pLyric, startBinding));
    if (bCaptured) {
        LPaintControl::ReleaseCapture();
        bCaptured = false;
    }
    nDragState = 0;
    _UpdateBinding(line, pView, false, fLift);
    return MVOperationContinue;
}

// Only the four arrow keys without modifiers are taken; any other key is left unhandled for the
// caller.
MVOperationState MVMoveLyricOperation::EvKeyDown(LKey key, bool& handled)
{
    handled = false;
    if (!pView || !pView->GetScore() || !pLyric)
        return MVOperationCancelled;
    const unsigned v = key.GetValue();
    if (v != kLyricOpKeyLeft && v != kLyricOpKeyRight && v != kLyricOpKeyUp && v != kLyricOpKeyDown)
        return MVOperationContinue;
    // Each nudge undoes on its own: its command holds the binding just
    // before it, not the one the drag began with.
    const MVCellBinding before = pLyric->binding;
    MVNote* beforeNote = LyricOpPlainNote(before.note);
    binding = before;
    if (v == kLyricOpKeyLeft)
        binding.xOffset -= kLyricOpLyricStep;
    else if (v == kLyricOpKeyRight)
        binding.xOffset += kLyricOpLyricStep;
    else {
        binding.y += v == kLyricOpKeyDown ? kLyricOpLyricStep : -kLyricOpLyricStep;
        // Heights snap to whole steps, so nudged lyrics line up: from 0.30 a step down gives
        // 0.425, which is 3.4 steps and rounds to 0.375. Sideways nudges do not snap and keep the
        // offset the lyric had.
        binding.y = std::round(binding.y / kLyricOpLyricStep) * kLyricOpLyricStep;
    }
    Apply();
    if (beforeNote)
        pView->AddCommand(new (std::nothrow) MVMoveLyricCommand(*pView->GetScore(), beforeNote, pLyric, before));
    handled = true;
    return MVOperationContinue;
}

// A new press ends this move. The handled flag is left as the caller set it.
MVOperationState MVMoveLyricOperation::EvLButtonDown(bool& handled)
{
    (void)handled;
    return MVOperationCancelled;
}

MVOperationState MVMoveLyricOperation::EvRButtonDown()
{
    _UpdateBinding(line, pView, false, fLift);
    return MVOperationCancelled;
}

void MVMoveLyricOperation::Cancel()
{
    if (bCaptured) {
        LPaintControl::ReleaseCapture();
        bCaptured = false;
    }
    _UpdateBinding(line, pView, false, fLift);
    nDragState = 0;
}

// Stops the drag and gives up the mouse, then notes that the next Start is a resumption, which
// must not begin dragging by itself.
void MVMoveLyricOperation::Defer()
{
    Cancel();
    bDeferred = true;
}

void MVMoveLyricOperation::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    _DrawBinding(context, transform, line, pView, MVHandleNone, fLift);
}

// ---------------------------------------------------------------------------

MVOperation* MVCreateLyricTextOperation(MVLyric* lyric)
{
    auto* op = new (std::nothrow) MVLyricTextOperation;
    if (!op)
        return nullptr;
    op->pObject = lyric;
    op->nCurrentVerse = lyric ? lyric->verse : 1;
    op->bAnchorRequired = true;
    op->fLocationTolerance = 0.6f;
    return op;
}

MVOperation* MVCreateLyricTextOperation(unsigned char verse, MVCell* cell, const MVCellBinding& binding)
{
    // The cast is sound because the call with null makes exactly this type.
    auto* op = static_cast<MVLyricTextOperation*>(MVCreateLyricTextOperation(nullptr));
    if (!op)
        return nullptr;
    // Verses above 5 fall back to 1, so 7 gives 1, since StartNewLyric would refuse them. Start
    // then opens the box at once if the binding's note lies in the given cell.
    op->nCurrentVerse = verse <= 5 ? verse : 1;
    op->pCell = cell;
    op->binding = binding;
    return op;
}

MVOperation* MVCreateMoveLyricOperation(MVLyric* lyric)
{
    return new (std::nothrow) MVMoveLyricOperation(lyric);
}
