// What a click on a node starts: a connection's selection, a range mark's
// or a placed mark's move (the view starts it with the button still down,
// so the mark follows the mouse at once), the drags of pitches,
// accidentals, ornaments, note marks, bar lines, repeats and tempo marks,
// the radial menus of clefs and time signatures; the range marks' deletes;
// and the pointer over a bar line that can be dragged. A double click on a
// cell text, a title-area text, a chord symbol or a bend opens its dialog
// in the editor view that shows the node.

#include <cmath>
#include <new>

#include "app/editor/MVEditorView.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/model/MVBar.h"
#include "app/model/MVText.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVVoltaNodes.h"
#include "app/tools/MVBarLevelOperations.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVMovePitchOperation.h"
#include "app/tools/MVPlacedMarkOperations.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "app/tools/MVSymbolMoveOperations.h"
#include "mac/LGuiCursor.h"

MVOperation* MVSlurCurveNode::EvClick() { return MVMakeSelectConnectionOperation(GetSlur()); }
MVOperation* MVGlissandoNode::EvClick() { return MVMakeSelectConnectionOperation(GetGlissando()); }
MVOperation* MVShiftSlideNode::EvClick() { return MVMakeSelectConnectionOperation(GetSlide()); }
MVOperation* MVStringArticulationNode::EvClick() { return MVMakeSelectConnectionOperation(GetArticulation()); }
MVOperation* MVVoltaBracketNode::EvClick() { return MVMakeSelectConnectionOperation(GetBracket()); }
MVOperation* MVHairpinNode::EvClick() { return MVMakeMoveRangeMarkOperation(GetHairpin()); }
MVOperation* MVHairpinNode::EvDelete() { return MVMakeDeleteRangeMarkOperation(GetHairpin()); }

MVOperation* MVCellTextNode::EvClick() { return MVCreateMoveTextOperation(m_text); }

// The dialogs are modal and the node may be rebuilt by their previews, so
// nothing of it is read after them.
MVOperation* MVCellTextNode::EvDoubleClick()
{
    if (MVEditorView* view = MVGetNodeEditorView(*this); view && m_text)
        view->CmTextEdit(m_text);
    return nullptr;
}

MVOperation* MVTextNode::EvDoubleClick()
{
    MVEditorView* view = MVGetNodeEditorView(*this);
    MVText* text = GetText();
    if (!view || !text)
        return nullptr;
    // The title keeps its own command, which places the texts under a
    // title that was empty.
    if (text->type == MVTextTypeTitle)
        view->CmTitleEdit();
    else
        view->CmPlaceholderEdit(text);
    return nullptr;
}

MVOperation* MVChordNode::EvDoubleClick()
{
    if (MVEditorView* view = MVGetNodeEditorView(*this); view && m_chord)
        view->CmChordEdit(m_chord);
    return nullptr;
}

MVOperation* MVBendNode::EvDoubleClick()
{
    if (MVEditorView* view = MVGetNodeEditorView(*this); view && m_bend)
        view->EditGuitarBend(*m_bend);
    return nullptr;
}
MVOperation* MVChordNode::EvClick() { return MVCreateMoveChordOperation(m_chord); }
MVOperation* MVDynamicsNode::EvClick() { return MVCreateMoveDynamicsOperation(m_dynamics); }
MVOperation* MVHandbellMarkNode::EvClick() { return MVCreateMoveHandbellMarkOperation(m_mark); }
MVOperation* MVDynamicTempoNode::EvClick() { return MVCreateMoveDynamicTempoOperation(GetTempo()); }

MVOperation* MVNoteHeadNode::EvClick() { return m_pitch ? new (std::nothrow) MVMovePitchOperation(m_pitch) : nullptr; }
MVOperation* MVAccidentalNode::EvClick()
{
    return GetPitch() ? new (std::nothrow) MVMoveAccidentalOperation(GetPitch()) : nullptr;
}
MVOperation* MVOrnamentNode::EvClick() { return MVCreateMoveOrnamentOperation(GetNote()); }
template <class T>
MVOperation* MVNoteMarkNode<T>::EvClick()
{
    return MVCreateMoveNoteMarkOperation<T>(m_mark, true);
}

namespace {

// Stave heights between a note's head and the marks beside it.
constexpr float kMVNodeClicksHeadRoom = 0.325f;

// The width of the bar body and what the layout added to it.
float MVNodeClicksBarRoom(const MVBar& bar) { return bar.bodyWidth + bar.extraWidth; }

// Sets the drag's limits for the mark's horizontal offset. Where there is
// no room, the lower limit keeps the way back to the note open.
template <class T>
MVOperation* MVNodeClicksLimitMove(MVMoveNoteMarkOperation<T>& move, float lower, float upper)
{
    if (lower > upper)
        lower = std::fmin(move.mark->xOffset, 0.0f);
    move.minX = lower;
    move.maxX = upper;
    return &move;
}

} // namespace

MVOperation* MVPauseMarkNode::EvClick()
{
    auto* move = m_mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVPauseMark>(m_mark, false) : nullptr;
    MVBaseNote* note = move ? m_mark->note : nullptr;
    MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->bar)
        return move;
    const float w = GetBoundingRect().GetWidth() / GetUnit();
    const float x = note->GetBarPosition();
    return MVNodeClicksLimitMove(*move, -x, MVNodeClicksBarRoom(*cell->bar) - (x + w + 0.4f));
}

MVOperation* MVArpeggioNode::EvClick()
{
    auto* move = m_mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVArpeggioMark>(m_mark, true) : nullptr;
    MVBaseNote* note = move ? m_mark->note : nullptr;
    if (!note)
        return move;
    const float w = GetBoundingRect().GetWidth() / GetUnit();
    const float lower = note->GetAccidentalSpace() + kMVNodeClicksHeadRoom + 0.1f + w - note->GetBarPosition();
    return MVNodeClicksLimitMove(*move, lower, 0);
}

MVOperation* MVSlideNode::EvClick()
{
    auto* move = m_mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVSlideMark>(m_mark, true) : nullptr;
    MVBaseNote* note = move ? m_mark->note : nullptr;
    if (!note)
        return move;
    const float w = GetBoundingRect().GetWidth() / GetUnit();
    const float x = note->GetBarPosition();
    switch (m_mark->type) {
    case MVSlideInAbove:
    case MVSlideInBelow:
        return MVNodeClicksLimitMove(*move, note->GetAccidentalSpace() + kMVNodeClicksHeadRoom + 0.05f + w - x, 0);
    case MVSlideOutUp:
    case MVSlideOutDown: {
        MVCell* cell = note->GetCell();
        if (!cell || !cell->bar)
            return move;
        const float used = x + note->GetDotsSpace() + kMVNodeClicksHeadRoom + 0.05f + w;
        return MVNodeClicksLimitMove(*move, 0, MVNodeClicksBarRoom(*cell->bar) - used);
    }
    default:
        return move;
    }
}
template MVOperation* MVNoteMarkNode<MVPauseMark>::EvClick();
template MVOperation* MVNoteMarkNode<MVArpeggioMark>::EvClick();
template MVOperation* MVNoteMarkNode<MVSlideMark>::EvClick();
template MVOperation* MVNoteMarkNode<MVArticulationMark>::EvClick();
MVOperation* MVClefNode::EvClick()
{
    return m_cell ? new (std::nothrow) MVChangeCellPropertyOperation<MVClefType>(m_clef, m_cell) : nullptr;
}
MVOperation* MVTimeSignatureNode::EvClick()
{
    // The first cell stands in until the release finds the stave clicked.
    MVCell* first = m_bar && m_bar->cellCount > 0 ? m_bar->cells[0] : nullptr;
    return first ? new (std::nothrow) MVChangeCellPropertyOperation<MVTimeSignature>(m_bar->timeSignature, first)
                 : nullptr;
}
MVOperation* MVBarLineNode::EvClick() { return m_startRepeat ? nullptr : MVCreateBarLineClickOperation(m_bar); }
void MVBarLineNode::EvOnFocused()
{
    if (!m_startRepeat && MVBarLineIsInsideSystem(m_bar))
        LGuiCursor::SetCursorTypeResizeLeftRight();
}
void MVBarLineNode::EvLeaveFocus() { LGuiCursor::SetCursorTypeArrow(); }
MVOperation* MVBarLineRepeatNode::EvClick() { return m_bar ? new (std::nothrow) MVMoveRepeatOperation(m_bar) : nullptr; }
MVOperation* MVMetronomeNode::EvClick() { return MVCreateMoveMetronomeOperation(m_bar); }
