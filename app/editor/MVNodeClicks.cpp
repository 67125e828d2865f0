// What a click on a node starts: a connection's selection, a range mark's
// or a placed mark's move (the view starts it with the button still down,
// so the mark follows the mouse at once), the drags of pitches,
// accidentals, ornaments, note marks, bar lines, repeats and tempo marks,
// the radial menus of clefs and time signatures. A double click on a cell
// text, a title-area text, a chord symbol or a bend opens its dialog in
// the editor view that shows the node; on a lyric it starts the lyric's
// text entry.

#include <cmath>
#include <new>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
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
#include "app/scene/MVLyricNodes.h"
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
#include "app/tools/MVLyricOperations.h"
#include "app/tools/MVMovePitchOperation.h"
#include "app/tools/MVPlacedMarkOperations.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "app/tools/MVSymbolMoveOperations.h"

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

// A pause mark moves freely within its note's bar.
MVOperation* MVNodeClicksPauseMark(MVPauseMarkNode& node)
{
    MVPauseMark* mark = node.GetMark();
    auto* move = mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVPauseMark>(mark, false) : nullptr;
    MVBaseNote* note = move ? mark->note : nullptr;
    MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->bar)
        return move;
    const float w = node.GetBoundingRect().GetWidth() / node.GetUnit();
    const float x = note->GetBarPosition();
    return MVNodeClicksLimitMove(*move, -x, MVNodeClicksBarRoom(*cell->bar) - (x + w + 0.4f));
}

// An arpeggio moves left only, and not past the bar's start.
MVOperation* MVNodeClicksArpeggio(MVArpeggioNode& node)
{
    MVArpeggioMark* mark = node.GetMark();
    auto* move = mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVArpeggioMark>(mark, true) : nullptr;
    MVBaseNote* note = move ? mark->note : nullptr;
    if (!note)
        return move;
    const float w = node.GetBoundingRect().GetWidth() / node.GetUnit();
    const float lower = note->GetAccidentalSpace() + kMVNodeClicksHeadRoom + 0.1f + w - note->GetBarPosition();
    return MVNodeClicksLimitMove(*move, lower, 0);
}

// A slide in moves left of its place, a slide out right of it, each within
// the bar.
MVOperation* MVNodeClicksSlide(MVSlideNode& node)
{
    MVSlideMark* mark = node.GetMark();
    auto* move = mark ? new (std::nothrow) MVMoveNoteMarkOperation<MVSlideMark>(mark, true) : nullptr;
    MVBaseNote* note = move ? mark->note : nullptr;
    if (!note)
        return move;
    const float w = node.GetBoundingRect().GetWidth() / node.GetUnit();
    const float x = note->GetBarPosition();
    switch (mark->type) {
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

// The cell menu in time-signature mode; the first cell stands in until the
// release finds the stave clicked.
MVOperation* MVNodeClicksTimeSignature(const MVTimeSignatureNode& node)
{
    MVBar* bar = node.GetBar();
    MVCell* first = bar && bar->cellCount > 0 ? bar->cells[0] : nullptr;
    return first ? new (std::nothrow) MVChangeCellPropertyOperation<MVTimeSignature>(bar->timeSignature, first)
                 : nullptr;
}

} // namespace

MVOperation* MVNodeClickOperation(MVPickable& node)
{
    // Every piece of a connection shows as selected.
    if (auto* n = dynamic_cast<MVSlurCurveNode*>(&node))
        return MVMakeSelectConnectionOperation(n->GetSlur());
    if (auto* n = dynamic_cast<MVGlissandoNode*>(&node))
        return MVMakeSelectConnectionOperation(n->GetGlissando());
    if (auto* n = dynamic_cast<MVShiftSlideNode*>(&node))
        return MVMakeSelectConnectionOperation(n->GetSlide());
    if (auto* n = dynamic_cast<MVStringArticulationNode*>(&node))
        return MVMakeSelectConnectionOperation(n->GetArticulation());
    if (auto* n = dynamic_cast<MVVoltaBracketNode*>(&node))
        return MVMakeSelectConnectionOperation(n->GetBracket());
    if (auto* n = dynamic_cast<MVHairpinNode*>(&node))
        return MVMakeMoveRangeMarkOperation(n->GetHairpin());
    if (auto* n = dynamic_cast<MVRangeMarkLineNode<MVOctaveMark>*>(&node))
        return MVMakeMoveRangeMarkOperation(n->GetMark());
    if (auto* n = dynamic_cast<MVRangeMarkLineNode<MVPedalLine>*>(&node))
        return MVMakeMoveRangeMarkOperation(n->GetMark());
    if (auto* n = dynamic_cast<MVRangeMarkLineNode<MVGuitarLine>*>(&node))
        return MVMakeMoveRangeMarkOperation(n->GetMark());
    if (auto* n = dynamic_cast<MVRangeMarkLineNode<MVVibrato>*>(&node))
        return MVMakeMoveRangeMarkOperation(n->GetMark());
    if (auto* n = dynamic_cast<MVCellTextNode*>(&node))
        return MVCreateMoveTextOperation(n->GetText());
    if (auto* n = dynamic_cast<MVChordNode*>(&node))
        return MVCreateMoveChordOperation(n->GetChord());
    if (auto* n = dynamic_cast<MVDynamicsNode*>(&node))
        return MVCreateMoveDynamicsOperation(n->GetDynamics());
    if (auto* n = dynamic_cast<MVHandbellMarkNode*>(&node))
        return MVCreateMoveHandbellMarkOperation(n->GetMark());
    if (auto* n = dynamic_cast<MVDynamicTempoNode*>(&node))
        return MVCreateMoveDynamicTempoOperation(n->GetTempo());
    // The pitch's own drag; the view drags a selected group itself.
    if (auto* n = dynamic_cast<MVNoteHeadNode*>(&node))
        return n->GetPitch() ? new (std::nothrow) MVMovePitchOperation(n->GetPitch()) : nullptr;
    if (auto* n = dynamic_cast<MVAccidentalNode*>(&node))
        return n->GetPitch() ? new (std::nothrow) MVMoveAccidentalOperation(n->GetPitch()) : nullptr;
    // Moves the ornament, or stretches a trill.
    if (auto* n = dynamic_cast<MVOrnamentNode*>(&node))
        return MVCreateMoveOrnamentOperation(n->GetNote());
    if (auto* n = dynamic_cast<MVPauseMarkNode*>(&node))
        return MVNodeClicksPauseMark(*n);
    if (auto* n = dynamic_cast<MVArpeggioNode*>(&node))
        return MVNodeClicksArpeggio(*n);
    if (auto* n = dynamic_cast<MVSlideNode*>(&node))
        return MVNodeClicksSlide(*n);
    // An articulation mark moves sideways.
    if (auto* n = dynamic_cast<MVNoteMarkNode<MVArticulationMark>*>(&node))
        return MVCreateMoveNoteMarkOperation<MVArticulationMark>(n->GetMark(), true);
    // The cell menu in clef mode.
    if (auto* n = dynamic_cast<MVClefNode*>(&node))
        return n->GetCell() ? new (std::nothrow) MVChangeCellPropertyOperation<MVClefType>(n->GetClef(), n->GetCell())
                            : nullptr;
    if (auto* n = dynamic_cast<MVTimeSignatureNode*>(&node))
        return MVNodeClicksTimeSignature(*n);
    // Inside a system a drag of the width, at its end the bar-line menu;
    // nothing for the start-repeat line.
    if (auto* n = dynamic_cast<MVBarLineNode*>(&node))
        return n->IsStartRepeat() ? nullptr : MVCreateBarLineClickOperation(n->GetBar());
    // A drag along the bar.
    if (auto* n = dynamic_cast<MVBarLineRepeatNode*>(&node))
        return n->GetBar() ? new (std::nothrow) MVMoveRepeatOperation(n->GetBar()) : nullptr;
    if (auto* n = dynamic_cast<MVMetronomeNode*>(&node))
        return MVCreateMoveMetronomeOperation(n->GetBar());
    if (auto* n = dynamic_cast<MVLyricNode*>(&node))
        return n->GetLyric() ? MVCreateMoveLyricOperation(n->GetLyric()) : nullptr;
    return nullptr;
}

// The dialogs are modal and the node may be rebuilt by their previews, so
// nothing of it is read after them.
MVOperation* MVNodeDoubleClickOperation(MVPickable& node)
{
    if (auto* n = dynamic_cast<MVCellTextNode*>(&node)) {
        if (MVEditorView* view = MVGetNodeEditorView(node); view && n->GetText())
            view->CmTextEdit(n->GetText());
        return nullptr;
    }
    if (auto* n = dynamic_cast<MVTextNode*>(&node)) {
        MVEditorView* view = MVGetNodeEditorView(node);
        MVText* text = n->GetText();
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
    // The chord editor of the chord's menu.
    if (auto* n = dynamic_cast<MVChordNode*>(&node)) {
        if (MVEditorView* view = MVGetNodeEditorView(node); view && n->GetChord())
            view->CmChordEdit(n->GetChord());
        return nullptr;
    }
    if (auto* n = dynamic_cast<MVBendNode*>(&node)) {
        if (MVEditorView* view = MVGetNodeEditorView(node); view && n->GetBend())
            view->EditGuitarBend(*n->GetBend());
        return nullptr;
    }
    if (auto* n = dynamic_cast<MVLyricNode*>(&node))
        return n->GetLyric() ? MVCreateLyricTextOperation(n->GetLyric()) : nullptr;
    return nullptr;
}
