/*
 * Places and moves the marks bound to a cell: texts, dynamics, chord symbols, tempo marks and
 * handbell marks. Two operation templates carry the shared mouse logic, and a traits struct per
 * kind supplies the score calls, undo commands and offsets; the text tool has a create operation
 * of its own because it asks for its content. Marks are edited live in the score, and the undo
 * command is added afterwards, on release or after a key nudge. A cell binding holds the position
 * in stave heights, and a two-point guide line in score units is recomputed from it for drawing
 * and hit tests.
 */
#include "app/tools/MVPlacedMarkOperations.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVCommand.h"
#include "app/commands/MVTextCommands.h"
#include "app/tools/MVToolAppHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVPickable.h"
#include "app/tools/MVToolHost.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LKeyHandler.h"

namespace {

constexpr int kMVTextToolCursor = 734;
// In stave heights. Serves both as the arrow key nudge and as the baseline window within which a
// new text takes over the font of an existing one.
constexpr float kMVPlacedMarkStep = 0.125f;
constexpr float kMVPlacedMarkLocationTolerance = 0.5f;
constexpr float kMVPlacedMarkSameBinding = 0.0001f;
// 2 to the power -23.
constexpr float kMVPlacedMarkSamePosition = 1.0f / 8388608.0f;
constexpr unsigned kMVPlacedKeyLeft = LKeyValueOfCode(kLKeyCodeLeft);
constexpr unsigned kMVPlacedKeyRight = LKeyValueOfCode(kLKeyCodeRight);
constexpr unsigned kMVPlacedKeyUp = LKeyValueOfCode(kLKeyCodeUp);
constexpr unsigned kMVPlacedKeyDown = LKeyValueOfCode(kLKeyCodeDown);

// What sets the kinds apart.
template <class T>
struct MVPlacedKind;

template <>
struct MVPlacedKind<MVCellText> {
    // Its create operation is the text tool of its own.
    static constexpr int kMove = kMVOperationMoveText;
    // kTempo limits the mark to the first cell of a bar, kHandbell turns off the anchor handle and
    // the arrow keys, and kRightOnRelease makes a move operation end when the right button is
    // released instead of when it is pressed.
    static constexpr bool kTempo = false, kHandbell = false, kRightOnRelease = false;
    static void Attach(MVScore& score, MVCellText* mark, MVCell* cell) { score.AttachCellText(mark, cell); }
    static void Detach(MVScore& score, MVCellText* mark) { score.DetachCellText(mark); }
    // Called when the mark already stands at its new place: cell and b describe where it was
    // before, which is what undo needs.
    static MVCommand* Moved(MVScore& score, MVCell* cell, MVCellText* mark, const MVCellBinding& b)
    {
        return new (std::nothrow) MVMoveTextCommand(&score, mark, cell, b);
    }
    // Lift is in score units, DragReference in stave heights. With an ascent of 20 and a stave
    // height of 40 they are 20 and 0.5.
    static float Lift(const MVScore&, const MVCellText& mark) { return mark.font.GetAscent(); }
    static float DragReference(const MVScore& score, const MVCellText& mark)
    {
        return Lift(score, mark) / score.staveHeight;
    }
};

template <>
struct MVPlacedKind<MVDynamics> {
    static constexpr int kCreate = kMVOperationCreateDynamics;
    static constexpr int kMove = kMVOperationMoveDynamics;
    static constexpr bool kTempo = false, kHandbell = false, kRightOnRelease = true;
    static void Attach(MVScore& score, MVDynamics* mark, MVCell* cell) { score.MoveDynamics(mark, cell, 0); }
    static void Detach(MVScore& score, MVDynamics* mark) { score.DetachDynamics(mark); }
    static MVCommand* Created(MVScore& score, MVDynamics* mark) { return MVCreateDynamicsUndo(&score, mark); }
    static MVCommand* Moved(MVScore& score, MVCell* cell, MVDynamics* mark, const MVCellBinding& b)
    {
        return new (std::nothrow) MVMoveDynamicsCommand(&score, cell, mark, b);
    }
    static float Lift(const MVScore&, const MVDynamics&) { return 0; }
    static float DragReference(const MVScore&, const MVDynamics&) { return 0; }
};

template <>
struct MVPlacedKind<MVChord> {
    static constexpr int kCreate = kMVOperationCreateChord;
    static constexpr int kMove = kMVOperationMoveChord;
    static constexpr bool kTempo = false, kHandbell = false, kRightOnRelease = false;
    static void Attach(MVScore& score, MVChord* mark, MVCell* cell) { score.MoveChord(mark, cell, 0); }
    static void Detach(MVScore& score, MVChord* mark) { score.DetachChord(mark); }
    static MVCommand* Created(MVScore& score, MVChord* mark) { return MVCreateChordUndo(&score, mark); }
    static MVCommand* Moved(MVScore& score, MVCell* cell, MVChord* mark, const MVCellBinding& b)
    {
        return new (std::nothrow) MVMoveChordCommand(&score, cell, mark, b);
    }
    static float Lift(const MVScore&, const MVChord&) { return 0; }
    static float DragReference(const MVScore&, const MVChord&) { return 0; }
};

template <>
struct MVPlacedKind<MVDynamicTempo> {
    static constexpr int kCreate = kMVOperationCreateDynamicTempo;
    static constexpr int kMove = kMVOperationMoveDynamicTempo;
    static constexpr bool kTempo = true, kHandbell = false, kRightOnRelease = false;
    static void Attach(MVScore& score, MVDynamicTempo* mark, MVCell* cell) { score.AttachDynamicTempo(mark, cell); }
    static void Detach(MVScore& score, MVDynamicTempo* mark) { score.DetachDynamicTempo(mark); }
    static MVCommand* Created(MVScore& score, MVDynamicTempo* mark) { return MVCreateDynamicTempoUndo(score, mark); }
    static MVCommand* Moved(MVScore& score, MVCell* cell, MVDynamicTempo* mark, const MVCellBinding& b)
    {
        return new (std::nothrow) MVMoveDynamicTempoCommand(score, cell, mark, b);
    }
    // Tempo fonts are in stave units.
    static float Lift(const MVScore& score, const MVDynamicTempo& mark)
    {
        // The ascent has to be scaled here, unlike that of a cell text: 0.5 at a stave height of
        // 40 gives a lift of 20 score units.
        return mark.properties.font.GetAscent() * score.staveHeight;
    }
    static float DragReference(const MVScore& score, const MVDynamicTempo& mark)
    {
        return -(Lift(score, mark) / score.staveHeight);
    }
};

template <>
struct MVPlacedKind<MVHandbellMark> {
    static constexpr int kCreate = kMVOperationCreateHandbellMark;
    static constexpr int kMove = kMVOperationMoveHandbellMark;
    static constexpr bool kTempo = false, kHandbell = true, kRightOnRelease = true;
    static void Attach(MVScore& score, MVHandbellMark* mark, MVCell* cell) { score.AttachHandbellMark(mark, cell); }
    static void Detach(MVScore& score, MVHandbellMark* mark) { score.DetachHandbellMark(mark); }
    static MVCommand* Created(MVScore& score, MVHandbellMark* mark) { return MVCreateHandbellMarkUndo(score, *mark); }
    // The old cell is not passed on. Handbell marks do not enter the anchor drag, the one mode
    // that can change cells, so the binding alone describes the move.
    static MVCommand* Moved(MVScore& score, MVCell*, MVHandbellMark* mark, const MVCellBinding& b)
    {
        return new (std::nothrow) MVMoveHandbellMarkCommand(score, *mark, b);
    }
    static float Lift(const MVScore&, const MVHandbellMark&) { return 0; }
    static float DragReference(const MVScore&, const MVHandbellMark&) { return 0; }
};

bool MVPlacedSameBinding(const MVCellBinding& a, const MVCellBinding& b)
{
    // Decides whether a drag deserves an undo step. The note must be the same object; the three
    // offsets may differ by less than the tolerance, which absorbs float noise from converting
    // between score units and stave heights.
    return a.note.Get() == b.note.Get() && std::fabs(a.xOffset - b.xOffset) < kMVPlacedMarkSameBinding &&
           std::fabs(a.x - b.x) < kMVPlacedMarkSameBinding && std::fabs(a.y - b.y) < kMVPlacedMarkSameBinding;
}

// Callers must expect null and treat it as the pointer being over no cell.
MVCell* MVPlacedCellUnderMouse(MVToolHost& view)
{
    MVScoreLocation where;
    view.GetScore()->ComputeLocation(view.GetCursor(), where, kMVPlacedMarkLocationTolerance);
    return where.cell;
}

// A note already carries a chord symbol of the cell other than skip.
bool MVPlacedNoteHasChord(const MVCell& cell, const MVBaseNote& note, const MVChord* skip)
{
    // Compares positions in the bar, not note pointers, so a chord symbol bound to a different
    // note at the same moment also counts. The tool passes its own preview as skip so that it
    // cannot block itself.
    const float at = note.GetBarPosition();
    for (const MVChord* chord = cell.chords.GetHead(); chord; chord = static_cast<const MVChord*>(chord->next))
        if (chord != skip && std::fabs(MVGetBindingBarPosition(chord->binding) - at) <= kMVPlacedMarkSamePosition)
            return true;
    return false;
}

// Whole decimal numbers only, with an optional sign.
bool MVPlacedParseWholeNumber(const char* text, long& out)
{
    if (!text)
        return false;
    while (*text == ' ')
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno != 0)
        return false;
    while (*end == ' ')
        ++end;
    // Anything left after the number and its trailing spaces rejects the text: " 3 " gives 3,
    // while "3.5" stops at the point and "3a" at the letter. On failure out keeps its value.
    if (*end)
        return false;
    out = value;
    return true;
}

void MVPlacedDirty(MVCellMark& mark)
{
    // The bar goes along with the link so the change is tied to one bar; a mark that is in no cell
    // passes null.
    MVCommandDirtyInBar(mark.link, mark.GetCell() ? mark.GetCell()->bar : nullptr);
}

} // namespace

// The placement rule shared by the create, text and move tools: no bars shown as a multi-measure
// rest, no cells under a simile mark, and for tempo marks only the first cell of the bar. A null
// cell is refused, so callers can pass the result of the mouse lookup directly.
bool MVCellTakesPlacedMark(const MVCell* cell, bool tempo)
{
    if (!cell || !cell->bar || cell->bar->multiRestCount > 0 || cell->simile)
        return false;
    return !tempo || cell->bar->GetCell(0) == cell;
}

bool MVChordInfoHasNoDiagram(const MVChordInfo& info)
{
    if (info.stringCount == 0)
        return true;
    // Clamped so that a larger string count cannot read past the frets array.
    const unsigned count = info.stringCount < MVChordInfo::kMaxStrings ? info.stringCount : MVChordInfo::kMaxStrings;
    for (unsigned i = 0; i < count; ++i)
        if (static_cast<int8_t>(info.frets[i]) >= 0)
            return false;
    return true;
}

uint8_t MVChordToolDisplayMode(const MVChordInfo& info)
{
    long setting = info.display;
    LStringLongTemplate<char> text;
    if (LUserSettingGetString("Settings", "ChordFlag", "", text)) {
        long parsed = 0;
        // Anything but a whole number leaves the description's own mode.
        if (MVPlacedParseWholeNumber(text.GetString(), parsed))
            setting = parsed;
    }
    // The low three bits are kept, so a setting of 14 becomes 6. A chord without a diagram keeps
    // only bit 4 of that and is forced to show its name, since it would otherwise have nothing to
    // draw.
    const uint8_t mode = static_cast<uint8_t>(setting & 7);
    if (MVChordInfoHasNoDiagram(info))
        return static_cast<uint8_t>(MVChordInfo::kDisplayName | (mode & 4));
    return mode;
}

bool MVSameTextFontForMatch(const LFontAttributes& a, const LFontAttributes& b)
{
    // Size unit, size and family are all that count here; fonts differing in some other attribute
    // are treated as the same. A missing family equals an empty one.
    if (a.sizeUnit != b.sizeUnit || std::fabs(a.size - b.size) > kMVPlacedMarkSamePosition)
        return false;
    const char* fa = a.GetFamily();
    const char* fb = b.GetFamily();
    return std::strcmp(fa ? fa : "", fb ? fb : "") == 0;
}

// --- create operations ---------------------------------------------------

template <class T>
MVCreateCellMarkOperation<T>::~MVCreateCellMarkOperation()
{
    // The mark left here is the unplaced preview, which the tool still owns; placed marks have
    // gone to their commands. It must leave the score before the delete, or its cell would keep a
    // dangling pointer. The base destructor clears pView only after this body has run.
    if (pMark && pMark->GetCell() && pView && pView->GetScore())
        MVPlacedKind<T>::Detach(*pView->GetScore(), pMark);
    delete pMark;
    pMark = nullptr;
}

template <class T>
int MVCreateCellMarkOperation<T>::GetOperationType()
{
    return MVPlacedKind<T>::kCreate;
}

template <class T>
MVOperationState MVCreateCellMarkOperation<T>::Start()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    // Start runs again on each resumption, so a preview kept from before is reused instead of
    // leaked.
    if (!pMark)
        pMark = NewMark();
    if (!pMark)
        return MVOperationCancelled;
    fLift = MVPlacedKind<T>::Lift(*pView->GetScore(), *pMark);
    return MVOperationContinue;
}

template <class T>
MVOperationState MVCreateCellMarkOperation<T>::EvLButtonDown(bool& handled)
{
    // Claims the click only over a cell; elsewhere the view goes on processing it. The mark itself
    // is placed on release.
    handled = pView && pView->GetScore() && MVPlacedCellUnderMouse(*pView);
    return MVOperationContinue;
}

template <class T>
MVOperationState MVCreateCellMarkOperation<T>::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pMark)
        return MVOperationContinue;
    MVScore& score = *pView->GetScore();
    if constexpr (MVPlacedKind<T>::kTempo) {
        // A tempo mark checks first what lies under the pointer. Its own preview may hold the
        // focus because it follows the pointer, so that focus is dropped and the move goes on.
        _UpdateBinding(line, pView, false, fLift);
        pView->UpdateFocus();
        MVPickable* focused = pView->GetLiveNode(pView->GetFocusLink());
        if (focused) {
            // Over another object the preview stays where it was.
            if (focused != pView->GetLiveNode(&pMark->link))
                return MVOperationContinue;
            pView->ResetFocus();
        }
    }
    pCell = MVPlacedCellUnderMouse(*pView);
    // The preview is taken out on each move and put back only where it is allowed. Over a refused
    // cell it stays detached, which hides it and makes a release there do nothing.
    if (pMark->GetCell())
        MVPlacedKind<T>::Detach(score, pMark);
    _UpdateBinding(line, pView, false, fLift);
    if (MVCellTakesPlacedMark(pCell, MVPlacedKind<T>::kTempo)) {
        const float reference = MVPlacedKind<T>::kTempo ? fLift / score.staveHeight : 0;
        _CreateBindingFromCursor(binding, pView, pCell, false, reference);
        bool refused = false;
        // One chord symbol per position in the cell: a note that already has one refuses the
        // preview.
        if constexpr (std::is_same_v<T, MVChord>)
            refused = binding.note && MVPlacedNoteHasChord(*pCell, *binding.note, pMark);
        if (!refused) {
            _ComputeLineFromCellBinding(line, binding, pView, pCell);
            pMark->binding = binding;
            MVPlacedKind<T>::Attach(score, pMark, pCell);
            _UpdateBinding(line, pView, false, fLift);
        }
    }
    // Runs for refused places too, because the detach above has changed the score as well.
    score.CommitChange();
    pView->UpdateScene();
    return MVOperationContinue;
}

template <class T>
MVOperationState MVCreateCellMarkOperation<T>::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    if (!pMark || !pMark->GetCell())
        return MVOperationContinue;
    MVCommand* command = MVPlacedKind<T>::Created(*pView->GetScore(), pMark);
    // Without a command nothing is recorded, and the mark stays the tool's own preview.
    if (!command)
        return MVOperationContinue;
    T* placed = pMark;
    // The command holds the mark from here on.
    pMark = nullptr;
    // pMark is cleared before this call, so the destructor and Cancel can no longer reach the
    // placed mark. A fresh preview follows below, which keeps the tool ready for the next click;
    // if none can be made, moves and releases do nothing until Start tries again.
    pView->AddCommand(command);
    Placed(*placed);
    pMark = NewMark();
    return MVOperationContinue;
}

template <class T>
void MVCreateCellMarkOperation<T>::Cancel()
{
    _UpdateBinding(line, pView, false, fLift);
    // The preview leaves the score: an auto-save or undo that cancels the
    // tool in place must not meet a mark nobody placed. The next mouse
    // move shows it again.
    if (pMark && pMark->GetCell() && pView && pView->GetScore()) {
        // Detached but not deleted: the tool keeps the mark and can go on after an in-place
        // cancel.
        MVPlacedKind<T>::Detach(*pView->GetScore(), pMark);
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
}

template <class T>
void MVCreateCellMarkOperation<T>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    // No guide without a preview in the score, so it vanishes together with the mark over refused
    // places.
    if (pMark && pMark->GetCell())
        _DrawBinding(context, transform, line, pView, MVHandleNone, fLift);
}

MVDynamics* MVCreateDynamicsOperation::NewMark() { return MVScore::CreateDynamics(nType); }

MVCreateChordOperation::MVCreateChordOperation(const MVChordInfo& info) : chordInfo(info)
{
    // The display mode is settled once, here. Marks made later by this tool share it, even if the
    // setting changes in between.
    nDisplayMode = MVChordToolDisplayMode(info);
}

MVChord* MVCreateChordOperation::NewMark()
{
    if (!pView || !pView->GetScore())
        return nullptr;
    // Works on a copy, so the description given to the tool keeps its own display mode.
    MVChordInfo info = chordInfo;
    info.display = nDisplayMode;
    return pView->GetScore()->CreateChord(info);
}

void MVCreateChordOperation::Placed(MVChord& chord)
{
    MVToolAppHost* main = pView ? pView->GetMainDialog() : nullptr;
    if (!main)
        return;
    main->PlayObject(chord);
    if (MVChordInfoHasNoDiagram(chord.chordInfo))
        main->ShowInfoBarChordDisplayModeHideDiagram();
}

// The properties are copied, so the caller's object need not outlive this constructor. The flag
// remembers whether there were any: without them, NewMark passes null instead of the defaults held
// here.
MVCreateDynamicTempoOperation::MVCreateDynamicTempoOperation(MVDynamicTempoType type, const MVDynamicTempoProp* props)
    : nType(type), properties(type), bHasProperties(props != nullptr)
{
    if (props)
        properties = *props;
}

MVDynamicTempo* MVCreateDynamicTempoOperation::NewMark()
{
    return MVScore::CreateDynamicTempo(nType, bHasProperties ? &properties : nullptr);
}

MVHandbellMark* MVCreateHandbellMarkOperation::NewMark() { return MVScore::CreateHandbellMark(nType); }

// --- the text tool ---------------------------------------------------------

MVOperationState MVCreateTextOperation::Start()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    // No mark exists before the click, so the guide is sized by the font last used for a text.
    fLift = MVGetLastTextFont().GetAscent();
    LGuiCursor::SetCursorTypeIBeam();
    return MVOperationContinue;
}

bool MVCreateTextOperation::ChangeCursor()
{
    LGuiCursor::SetResource(kMVTextToolCursor, -1, -1);
    return true;
}

MVOperationState MVCreateTextOperation::EvLButtonDown(bool& handled)
{
    handled = pView && pView->GetScore() && MVPlacedCellUnderMouse(*pView);
    return MVOperationContinue;
}

MVOperationState MVCreateTextOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    binding.note = nullptr;
    _UpdateBinding(line, pView, false, fLift);
    pView->UpdateFocus();
    // Over an existing object the guide and cell keep their last values. That is harmless because
    // Draw and the release test the focus before they use them.
    if (pView->GetLiveNode(pView->GetFocusLink()))
        return MVOperationContinue;
    pCell = MVPlacedCellUnderMouse(*pView);
    if (!pCell)
        return MVOperationContinue;
    _CreateBindingFromCursor(binding, pView, pCell, false, fLift / pView->GetScore()->staveHeight);
    _ComputeLineFromCellBinding(line, binding, pView, pCell);
    _UpdateBinding(line, pView, false, fLift);
    return MVOperationContinue;
}

// Looks through the texts of the whole score for one on the same baseline and takes the font of
// the one nearest in x; the first found wins a tie. It returns false and leaves out alone when
// there is none. It must run before the new text is attached, or the text would match itself.
bool MVCreateTextOperation::MatchFont(float baselineY, float x, LFontAttributes& out) const
{
    const MVScore& score = *pView->GetScore();
    const float unit = score.staveHeight;
    bool found = false;
    float best = 0;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.GetBar(b);
        if (!bar)
            continue;
        for (uint32_t s = 0; s < bar->cellCount; ++s) {
            const MVCell* cell = bar->GetCell(s);
            if (!cell)
                continue;
            for (const MVCellText* text = cell->cellTexts.GetHead(); text;
                 text = static_cast<const MVCellText*>(text->next)) {
                const LPointTemplate<float> at = _ComputeAbsolutionPositionFromCellBinding(text->binding, score, cell);
                // The baseline is the top plus the ascent. At a stave height of 40 the window is 5
                // score units: a baseline 3 away matches, one exactly 5 away does not.
                if (!(std::fabs(at.y + text->font.GetAscent() - baselineY) < kMVPlacedMarkStep * unit))
                    continue;
                const float distance = std::fabs(at.x - x);
                if (!found || distance < best) {
                    found = true;
                    best = distance;
                    out = text->font;
                }
            }
        }
    }
    return found;
}

MVOperationState MVCreateTextOperation::EvLButtonUp()
{
    if (!pView || !pView->GetScore())
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    if (MVPickable* focused = pView->GetLiveNode(pView->GetFocusLink())) {
        if (focused->GetPickableType() == kMVPickableTypeCellText) {
            // Opening the dialog hands the text over; the guide goes first.
            _UpdateBinding(line, pView, false, fLift);
            pView->CmTextEdit(static_cast<MVCellTextNode*>(focused)->GetText());
        }
        // A click on some other object neither edits it nor puts a new text on top of it.
        return MVOperationContinue;
    }
    if (!pCell || !MVCellTakesPlacedMark(pCell, false))
        return MVOperationContinue;
    const float unit = score.staveHeight;
    LFontAttributes font = MVGetLastTextFont();
    // Called before the placeholder text joins the score, at a point where the score holds nothing
    // unconfirmed.
    pView->SavePendingAutoSave();
    MVCellText* text = MVScore::CreateCellText();
    if (!text)
        return MVOperationContinue;
    MVCellBinding placed = binding;
    const float baseline = line[0].y + font.GetAscent();
    LFontAttributes matched;
    if (MatchFont(baseline, line[0].x, matched) && !MVSameTextFontForMatch(matched, font)) {
        // Moves the top so that the baseline stays put under the new font. With ascents of 12
        // before and 20 after at a stave height of 40, y changes by -0.2, which is 8 units up, and
        // the taller ascent takes those 8 units back.
        placed.y += (font.GetAscent() - matched.GetAscent()) / unit;
        font = matched;
    }
    text->binding = placed;
    text->text = "TEXT";
    text->font = font;
    // The placeholder is attached and shown before the question, so the text being asked about
    // already has its place in the score.
    score.AttachCellText(text, pCell);
    score.CommitChange();
    pView->UpdateScene();

    LStringLongTemplate<char> answer;
    LFontAttributes answerFont;
    LGuiColor answerColour;
    const bool confirmed = pView->AskNewCellText(*text, answer, answerFont, answerColour);
    // Confirming an empty text counts as declining: the placeholder is removed again and no undo
    // step is left.
    if (confirmed && answer.GetLength() > 0) {
        text->text = answer.GetString();
        text->colour = answerColour;
        if (!MVSameTextFontForMatch(answerFont, font)) {
            MVCellBinding kept = text->binding;
            // The same baseline correction as above, now from the placeholder's font to the one
            // chosen in the dialog.
            kept.y += (font.GetAscent() - answerFont.GetAscent()) / unit;
            text->binding = kept;
        }
        {
            // Stamped with the text's bar below: an unplaced mark would
            // make the next scene update visit every bar of the score.
            MVNodeLink::PlacedScope placed;
            score.SetCellTextFont(text, answerFont);
        }
        MVPlacedDirty(*text);
        // Added only when content, font and position are final, so creating the text is a single
        // undo step.
        pView->AddCommand(MVCreateTextUndo(&score, text));
        MVSaveLastTextFont(answerFont);
        fLift = answerFont.GetAscent();
    } else {
        score.DetachCellText(text);
        // No command was made for this text, so it is still owned here and has to be deleted after
        // the detach.
        delete text;
    }
    score.CommitChange();
    pView->UpdateScene();
    return MVOperationContinue;
}

// There is no preview to detach: a text is in the score only during the release handler, which
// settles its fate before returning.
void MVCreateTextOperation::Cancel()
{
    _UpdateBinding(line, pView, false, fLift);
    LGuiCursor::SetCursorTypeArrow();
}

void MVCreateTextOperation::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (pCell && pView && !pView->GetLiveNode(pView->GetFocusLink()))
        _DrawBinding(context, transform, line, pView, MVHandleNone, fLift);
}

// --- move operations -------------------------------------------------------

template <class T>
MVMoveCellMarkOperation<T>::MVMoveCellMarkOperation(T* mark) : pMark(mark)
{
    // A null mark is tolerated here; Start then cancels the operation.
    if (mark) {
        pStartCell = mark->GetCell();
        binding = mark->binding;
        startBinding = mark->binding;
    }
}

template <class T>
int MVMoveCellMarkOperation<T>::GetOperationType()
{
    return MVPlacedKind<T>::kMove;
}

template <class T>
void MVMoveCellMarkOperation<T>::Invalidate()
{
    // Called before and after the guide changes, so that both its old and its new place are
    // refreshed. The flag is true for the kinds that draw an anchor handle, in line with Draw.
    _UpdateBinding(line, pView, !MVPlacedKind<T>::kHandbell, fLift);
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::Start()
{
    if (!pView || !pView->GetScore() || !pMark || !pMark->GetCell())
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    fLift = MVPlacedKind<T>::Lift(score, *pMark);
    binding = pMark->binding;
    _ComputeLineFromCellBinding(line, binding, pView, pMark->GetCell());
    Invalidate();
    // Drag modes: 0 waits with the handle shown, 1 drags the anchor, 2 drags the mark itself. The
    // operation begins in the middle of a drag, so it starts in 2, and the release takes it to 0.
    nDragMode = 2;
    const float unit = score.staveHeight;
    // Where the mark was grabbed, in stave heights, so it does not jump to the pointer. With
    // line[0].x at 120, the pointer at 100 and a stave height of 40, grab.x is 0.5.
    grab.x = (line[0].x - pView->GetCursor().x) / unit;
    grab.y = (line[0].y - pView->GetCursor().y) / unit;
    startBinding = pMark->binding;
    pStartCell = pMark->GetCell();
    return MVOperationContinue;
}

template <class T>
int MVMoveCellMarkOperation<T>::HitTest() const
{
    if (!pView)
        return 0;
    // Measured in device pixels, so the anchor is equally easy to hit at any zoom: up to 4 pixels
    // away on each axis, the edge included.
    const LPointTemplate<float> anchor = pView->GetViewTransform().TransformPoint(line[1]);
    const LPointTemplate<float>& cursor = pView->GetCursorDevice();
    return std::fabs(cursor.x - anchor.x) <= 4 && std::fabs(cursor.y - anchor.y) <= 4 ? 1 : 0;
}

template <class T>
void MVMoveCellMarkOperation<T>::Apply()
{
    // Moves the working binding into the mark, then marks it changed, commits and redraws, so the
    // score shows each step of a drag at once.
    pMark->binding = binding;
    MVPlacedDirty(*pMark);
    pView->GetScore()->CommitChange();
    pView->UpdateScene();
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !pMark)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    MVCell* cell = pMark->GetCell();
    if (!cell)
        return MVOperationContinue;
    if (nDragMode == 0) {
        nHitHandle = HitTest();
        Invalidate();
        return MVOperationContinue;
    }
    if (nDragMode == 2) {
        _MoveBindingEndByCursor(binding, pView, cell, grab, MVPlacedKind<T>::DragReference(score, *pMark));
        Invalidate();
        _ComputeLineFromCellBinding(line, binding, pView, cell);
        Invalidate();
        Apply();
        return MVOperationContinue;
    }
    // The anchor: with Super held the mark may change cells.
    Invalidate();
    if (LKeyHandler::IsKeyPressed(LKey(kLKeyControl))) {
        MVCell* target = MVPlacedCellUnderMouse(*pView);
        if (target && target != cell && MVCellTakesPlacedMark(target, MVPlacedKind<T>::kTempo)) {
            MVPlacedKind<T>::Detach(score, pMark);
            MVPlacedKind<T>::Attach(score, pMark, target);
            // If the mark did not end up in the target, it goes back to its old cell. The cell is
            // then read from the mark again, since the binding below has to be worked out against
            // the one that really holds it.
            if (pMark->GetCell() != target)
                MVPlacedKind<T>::Attach(score, pMark, cell);
            cell = pMark->GetCell();
            if (!cell)
                return MVOperationContinue;
        }
    }
    if (!_MoveBindingStartByCursor(binding, pView, cell))
        return MVOperationContinue;
    _ComputeLineFromCellBinding(line, binding, pView, cell);
    Invalidate();
    Apply();
    return MVOperationContinue;
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvLButtonDown(bool& handled)
{
    handled = false;
    if (!pView || !pMark)
        return MVOperationCancelled;
    nHitHandle = HitTest();
    // A press away from the anchor ends the operation with handled still false, so the view can
    // use the same click for whatever lies there.
    if (nHitHandle == 0)
        return MVOperationCancelled;
    handled = true;
    if constexpr (MVPlacedKind<T>::kHandbell)
        return MVOperationContinue;
    nDragMode = 1;
    // The drag of the anchor gets an undo step of its own, so its starting place is recorded
    // afresh.
    startBinding = pMark->binding;
    pStartCell = pMark->GetCell();
    pView->Deselect(true);
    return MVOperationContinue;
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvLButtonUp()
{
    if (!pView || !pView->GetScore() || !pMark)
        return MVOperationCancelled;
    // A click without movement leaves no undo step. The cell is compared as well, because a mark
    // can change cells while its offsets stay equal.
    if (nDragMode != 0 && (!MVPlacedSameBinding(pMark->binding, startBinding) || pMark->GetCell() != pStartCell))
        pView->AddCommand(MVPlacedKind<T>::Moved(*pView->GetScore(), pStartCell, pMark, startBinding));
    nDragMode = 0;
    _ComputeLineFromCellBinding(line, pMark->binding, pView, pMark->GetCell());
    Invalidate();
    return MVOperationContinue;
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvKeyDown(LKey key, bool& handled)
{
    handled = false;
    if constexpr (MVPlacedKind<T>::kHandbell) {
        (void)key;
        return MVOperationContinue;
    } else {
        if (!pView || !pView->GetScore() || !pMark || !pMark->GetCell())
            return MVOperationContinue;
        const unsigned v = key.GetValue();
        float step = 0;
        bool vertical = false;
        if (v == kMVPlacedKeyLeft)
            step = -kMVPlacedMarkStep;
        else if (v == kMVPlacedKeyRight)
            step = kMVPlacedMarkStep;
        else if (v == kMVPlacedKeyDown)
            step = kMVPlacedMarkStep, vertical = true;
        else if (v == kMVPlacedKeyUp)
            step = -kMVPlacedMarkStep, vertical = true;
        else
            return MVOperationContinue;
        // Each nudge undoes on its own: its command holds the place just
        // before it, not where the last drag began.
        const MVCellBinding before = pMark->binding;
        MVCell* beforeCell = pMark->GetCell();
        binding = before;
        if (vertical) {
            const float r = MVPlacedKind<T>::DragReference(*pView->GetScore(), *pMark);
            // Snaps y plus the reference to eighths of a stave height, so marks with different
            // ascents line up by the same edge. With a reference of 0, one step down from 0.3
            // gives 0.425 * 8 = 3.4, rounded to 3, so y becomes 0.375; the next step gives 0.5.
            const float n = std::round((binding.y + step + r) * 8);
            binding.y = n / 8 - r;
        } else {
            // Sideways steps are added as they are, without snapping to a grid.
            binding.xOffset += step;
        }
        Invalidate();
        _ComputeLineFromCellBinding(line, binding, pView, beforeCell);
        Invalidate();
        Apply();
        pView->AddCommand(MVPlacedKind<T>::Moved(*pView->GetScore(), beforeCell, pMark, before));
        handled = true;
        return MVOperationContinue;
    }
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvRButtonDown()
{
    // Kinds that end on the release ignore the press, so one right click does not end the
    // operation at both events.
    if (MVPlacedKind<T>::kRightOnRelease)
        return MVOperationContinue;
    Invalidate();
    return MVOperationCancelled;
}

template <class T>
MVOperationState MVMoveCellMarkOperation<T>::EvRButtonUp()
{
    if (!MVPlacedKind<T>::kRightOnRelease)
        return MVOperationContinue;
    Invalidate();
    if (pView)
        pView->Deselect(true);
    return MVOperationCancelled;
}

template <class T>
void MVMoveCellMarkOperation<T>::Cancel()
{
    Invalidate();
}

template <class T>
void MVMoveCellMarkOperation<T>::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    // The anchor lights up when the last hit test found the pointer on it. Handbell marks get the
    // guide without a handle, as their anchor cannot be dragged.
    MVHandleState handle = nHitHandle == 1 ? MVHandleHighlighted : MVHandleShown;
    if (MVPlacedKind<T>::kHandbell)
        handle = MVHandleNone;
    _DrawBinding(context, transform, line, pView, handle, fLift);
}

// The template bodies live in this .cpp, so each kind used elsewhere has to be instantiated here.
// MVCellText has no create line: its traits lack kCreate and Created, and the text tool takes that
// part.
template class MVCreateCellMarkOperation<MVDynamics>;
template class MVCreateCellMarkOperation<MVChord>;
template class MVCreateCellMarkOperation<MVDynamicTempo>;
template class MVCreateCellMarkOperation<MVHandbellMark>;
template class MVMoveCellMarkOperation<MVCellText>;
template class MVMoveCellMarkOperation<MVDynamics>;
template class MVMoveCellMarkOperation<MVChord>;
template class MVMoveCellMarkOperation<MVDynamicTempo>;
template class MVMoveCellMarkOperation<MVHandbellMark>;

// Like the four factories below, returns null for a null mark and when memory runs out, so the
// caller has to check the result. The operation refers to the mark without owning it.
MVOperation* MVCreateMoveTextOperation(MVCellText* text)
{
    return text ? new (std::nothrow) MVMoveTextOperation(text) : nullptr;
}

MVOperation* MVCreateMoveDynamicsOperation(MVDynamics* dynamics)
{
    return dynamics ? new (std::nothrow) MVMoveDynamicsOperation(dynamics) : nullptr;
}

MVOperation* MVCreateMoveChordOperation(MVChord* chord)
{
    return chord ? new (std::nothrow) MVMoveChordOperation(chord) : nullptr;
}

MVOperation* MVCreateMoveDynamicTempoOperation(MVDynamicTempo* tempo)
{
    return tempo ? new (std::nothrow) MVMoveDynamicTempoOperation(tempo) : nullptr;
}

MVOperation* MVCreateMoveHandbellMarkOperation(MVHandbellMark* mark)
{
    return mark ? new (std::nothrow) MVMoveHandbellMarkOperation(mark) : nullptr;
}
