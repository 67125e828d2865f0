// Each pickable node's delete operation, for the object it shows.

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVBar.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTremoloNodes.h"
#include "app/scene/MVTupletNode.h"
#include "app/scene/MVVoltaNodes.h"
#include "app/tools/MVDeleteOperations.h"
#include "app/tools/MVRangeMarkOperations.h"

namespace {

// The first bar's start repeat goes back to a standard line at once,
// through the view; any other line is deleted by an operation.
MVOperation* MVNodeDeletesBarLine(MVBarLineNode& node)
{
    // The bar is the one the node draws its line for, which for a start repeat is the bar it
    // opens. IsStartRepeat tells the two cases apart below.
    MVBar* bar = node.GetBar();
    MVEditorView* view = MVGetNodeEditorView(node);
    // The view is required for ordinary lines too, though only the first bar's case uses it. A bar
    // line in a tree without an editor view therefore yields no operation.
    if (!bar || !view)
        return nullptr;
    // The first bar has no line before it to delete: its begin repeat
    // becomes a plain start.
    if (node.IsStartRepeat() && bar->index == 0) {
        // This runs the change at once instead of handing out an operation. A start repeat on bar
        // index 0 comes here, while one on index 3 goes on to the delete operation below with bar
        // 3 itself.
        view->DoCommand(new (std::nothrow) MVSetBarLineTypeCommand(view->pScore, bar, MVBarLineStandard, true));
        // Null here means the work is already handed to the view, so the caller can't tell it from
        // a node with nothing to delete.
        return nullptr;
    }
    return MVMakeDeleteOperation<MVDeleteBarLineOperation>(bar);
}

// Returns whether the node is a note mark of this kind, and leaves the operation in out. The two
// are separate, so that a matching node ends the caller's search even when out is null. On a
// mismatch out is untouched.
template <class Mark>
bool MVNodeDeletesNoteMark(MVPickable& node, MVOperation*& out)
{
    // The cast is to the template instance for Mark, so node classes derived from that instance
    // match as well.
    auto* n = dynamic_cast<MVNoteMarkNode<Mark>*>(&node);
    if (n)
        out = MVMakeDeleteOperation<MVDeleteNoteMarkOperation<Mark>>(n->GetMark());
    // The pointer converts to bool, true exactly when the cast succeeded.
    return n;
}

// The same contract as the note mark helper: true means the kind matched, and out is written only
// then.
template <class Mark>
bool MVNodeDeletesRangeLine(MVPickable& node, MVOperation*& out)
{
    auto* n = dynamic_cast<MVRangeMarkLineNode<Mark>*>(&node);
    if (n)
        out = MVMakeDeleteRangeMarkOperation(n->GetMark());
    return n;
}

} // namespace

// The first node type that matches decides the result. A new kind of node needs a test here, or
// its delete does nothing. Building an operation doesn't carry it out; only the first bar's start
// repeat is changed during this call.
MVOperation* MVNodeDeleteOperation(MVPickable& node)
{
    MVOperation* out = nullptr;
    // The || chain stops at the first match. For an arpeggio the pause test fails, the second test
    // fills out, and the other six are never run.
    if (MVNodeDeletesNoteMark<MVPauseMark>(node, out) || MVNodeDeletesNoteMark<MVArpeggioMark>(node, out) ||
        MVNodeDeletesNoteMark<MVSlideMark>(node, out) || MVNodeDeletesNoteMark<MVArticulationMark>(node, out) ||
        MVNodeDeletesRangeLine<MVOctaveMark>(node, out) || MVNodeDeletesRangeLine<MVPedalLine>(node, out) ||
        MVNodeDeletesRangeLine<MVGuitarLine>(node, out) || MVNodeDeletesRangeLine<MVVibrato>(node, out))
        return out;
    // A hairpin has a node class of its own, so the line helper isn't used for it, but it ends in
    // the same range mark operation.
    if (auto* n = dynamic_cast<MVHairpinNode*>(&node))
        return MVMakeDeleteRangeMarkOperation(n->GetHairpin());
    // A head and an accidental both hand over their pitch, and the operation type alone decides
    // what is taken away.
    if (auto* n = dynamic_cast<MVNoteHeadNode*>(&node))
        return MVMakeDeleteOperation<MVDeletePitchOperation>(n->GetPitch());
    // Takes the note's dots away.
    if (auto* n = dynamic_cast<MVDotsNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteDotsOperation>(n->GetNote());
    if (auto* n = dynamic_cast<MVAccidentalNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteAccidentalOperation>(n->GetPitch());
    // Clears the pitch's fingering.
    if (auto* n = dynamic_cast<MVFingerPickingNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteFingerPickingOperation>(n->GetPitch());
    if (auto* n = dynamic_cast<MVOrnamentNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteOrnamentOperation>(n->GetNote());
    // The whole node is passed on, since the bar alone wouldn't say whether the line opens or
    // closes it.
    if (auto* n = dynamic_cast<MVBarLineNode*>(&node))
        return MVNodeDeletesBarLine(*n);
    if (auto* n = dynamic_cast<MVBarLineRepeatNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteRepeatOperation>(n->GetBar());
    // A delete takes the break away.
    if (auto* n = dynamic_cast<MVLayoutControlNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteBarLayoutControlOperation>(n->GetBar());
    if (auto* n = dynamic_cast<MVMetronomeNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteMetronomeOperation>(n->GetBar());
    if (auto* n = dynamic_cast<MVDynamicTempoNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteDynamicTempoOperation>(n->GetTempo());
    if (auto* n = dynamic_cast<MVLyricNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteLyricOperation>(n->GetLyric());
    if (auto* n = dynamic_cast<MVTremoloNode*>(&node)) {
        // The operation works on the note carrying the tremolo, not on the tremolo. The check
        // keeps a node without a tremolo from being dereferenced, and a null note is passed on
        // instead.
        MVTremolo* tremolo = n->GetTremolo();
        return MVMakeDeleteOperation<MVDeleteTremoloOperation>(tremolo ? tremolo->note : nullptr);
    }
    if (auto* n = dynamic_cast<MVTupletNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteTupletOperation>(n->GetTuplet());
    if (auto* n = dynamic_cast<MVVoltaBracketNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteVoltaOperation>(n->GetBracket());
    if (auto* n = dynamic_cast<MVSimileMarkNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteSimileMarkOperation>(n->GetSimile());
    if (auto* n = dynamic_cast<MVTieNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteTieOperation>(n->GetTie());
    if (auto* n = dynamic_cast<MVSlurCurveNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteSlurOperation>(n->GetSlur());
    if (auto* n = dynamic_cast<MVCellTextNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteTextOperation>(n->GetText());
    if (auto* n = dynamic_cast<MVChordNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteChordOperation>(n->GetChord());
    if (auto* n = dynamic_cast<MVDynamicsNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteDynamicsOperation>(n->GetDynamics());
    if (auto* n = dynamic_cast<MVHandbellMarkNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteHandbellMarkOperation>(n->GetMark());
    if (auto* n = dynamic_cast<MVGlissandoNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteGlissandoOperation>(n->GetGlissando());
    if (auto* n = dynamic_cast<MVShiftSlideNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteStringSlideOperation>(n->GetSlide());
    if (auto* n = dynamic_cast<MVStringArticulationNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteStringArticulationOperation>(n->GetArticulation());
    if (auto* n = dynamic_cast<MVBendNode*>(&node))
        return MVMakeDeleteOperation<MVDeleteBendOperation>(n->GetBend());
    // Clefs, key and time signatures, beams and multi-measure rests have no test above, although
    // they do have a context menu.
    return nullptr;
}
