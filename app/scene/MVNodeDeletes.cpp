// Each pickable node's delete operation, for the object it shows.

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVBar.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTremoloNodes.h"
#include "app/scene/MVTupletNode.h"
#include "app/scene/MVVoltaNodes.h"
#include "app/tools/MVDeleteOperations.h"

MVOperation* MVNoteHeadNode::EvDelete() { return MVMakeDeleteOperation<MVDeletePitchOperation>(GetPitch()); }
// Dots belong to the whole note, so the operation is given the note, while the head, accidental
// and finger picking operations are given the single pitch.
MVOperation* MVDotsNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteDotsOperation>(GetNote()); }
MVOperation* MVAccidentalNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteAccidentalOperation>(GetPitch()); }
MVOperation* MVFingerPickingNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteFingerPickingOperation>(GetPitch());
}
MVOperation* MVOrnamentNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteOrnamentOperation>(GetNote()); }
// A null result has two meanings: nothing could be deleted, or the change was already made here
// through the view. A caller must not read it as a failure.
MVOperation* MVBarLineNode::EvDelete()
{
    MVEditorView* view = MVGetNodeEditorView(*this);
    // The view is required for every bar line, even though only the first-bar case uses it. A bar
    // line in a tree with no editor view therefore yields no operation.
    if (!m_bar || !view)
        return nullptr;
    // The first bar has no line before it to delete: its begin repeat
    // becomes a plain start.
    if (m_startRepeat && m_bar->index == 0) {
        // The command goes straight to the view, because this case changes the type of a line and
        // removes nothing. With std::nothrow a failed allocation arrives as a null pointer and not
        // as an exception.
        view->DoCommand(new (std::nothrow) MVSetBarLineTypeCommand(view->pScore, m_bar, MVBarLineStandard, true));
        // The view has already been given the change, so no operation may be returned as well, or
        // the caller would have a second edit to run for the same click.
        return nullptr;
    }
    // A start repeat gets here only from bar index 1 upward, since index 0 was handled above.
    return MVMakeDeleteOperation<MVDeleteBarLineOperation>(m_bar);
}
// Repeats, layout controls and metronome marks are addressed through their bar, so their
// operations receive the bar and no object of their own.
MVOperation* MVBarLineRepeatNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteRepeatOperation>(GetBar()); }
MVOperation* MVLayoutControlNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteBarLayoutControlOperation>(GetBar());
}
MVOperation* MVMetronomeNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteMetronomeOperation>(GetBar()); }
MVOperation* MVDynamicTempoNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteDynamicTempoOperation>(GetTempo());
}
MVOperation* MVLyricNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteLyricOperation>(GetLyric()); }
MVOperation* MVTremoloNode::EvDelete()
{
    MVTremolo* tremolo = GetTremolo();
    // The operation works on the note that carries the tremolo. The tremolo has to be dereferenced
    // to reach it, hence the null test here that the one-line methods do without; a node with no
    // tremolo passes a null note.
    return MVMakeDeleteOperation<MVDeleteTremoloOperation>(tremolo ? tremolo->note : nullptr);
}
MVOperation* MVTupletNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteTupletOperation>(GetTuplet()); }
MVOperation* MVVoltaBracketNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteVoltaOperation>(GetBracket()); }
MVOperation* MVSimileMarkNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteSimileMarkOperation>(GetSimile());
}
MVOperation* MVTieNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteTieOperation>(GetTie()); }
MVOperation* MVSlurCurveNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteSlurOperation>(GetSlur()); }
MVOperation* MVCellTextNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteTextOperation>(GetText()); }
MVOperation* MVChordNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteChordOperation>(GetChord()); }
MVOperation* MVDynamicsNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteDynamicsOperation>(GetDynamics()); }
MVOperation* MVHandbellMarkNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteHandbellMarkOperation>(GetMark());
}
MVOperation* MVGlissandoNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteGlissandoOperation>(GetGlissando());
}
MVOperation* MVShiftSlideNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteStringSlideOperation>(GetSlide()); }
MVOperation* MVStringArticulationNode::EvDelete()
{
    return MVMakeDeleteOperation<MVDeleteStringArticulationOperation>(GetArticulation());
}
MVOperation* MVBendNode::EvDelete() { return MVMakeDeleteOperation<MVDeleteBendOperation>(GetBend()); }
