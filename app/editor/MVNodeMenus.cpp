// Each pickable node's context menu: the editor view showing the node
// shows the menu of its object. A tree outside an editor view (printing,
// export, a dialog's preview) and a node without its object show nothing.

#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTupletNode.h"
#include "app/scene/MVVoltaNodes.h"

namespace {

// The editor view the node's tree hangs in, when the object is there too.
MVEditorView* MVNodeMenusEditor(const LSceneNode& node, const void* object)
{
    // The object is only compared with null and never read, so void covers every model type. A
    // view returned from here proves that the object exists too, and the overloads below rely on
    // that one check before they use it.
    return object ? MVGetNodeEditorView(node) : nullptr;
}

// The grace-note menu for a grace note, else the pitch menu.
void MVNodeMenusShow(MVNoteHeadNode& node)
{
    // The pitch is held in a local because it is read several times below. It is known to be
    // non-null once the view is.
    MVPitch* pitch = node.GetPitch();
    MVEditorView* view = MVNodeMenusEditor(node, pitch);
    if (!view)
        return;
    // A pitch without a note can't be asked for its class, so it falls through to the pitch menu.
    if (pitch->note && pitch->note->GetNoteClassType() == MVNoteClassGraceNote)
        view->ShowGraceMenu(pitch);
    else
        view->ShowPitchMenu(pitch);
}

// The cell menu in clef mode.
void MVNodeMenusShow(MVClefNode& node)
{
    // The menu takes a reference, and dereferencing a null cell would be undefined. The condition
    // has already ruled that out, as no view comes back for a null cell.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetCell()))
        view->ShowClefMenu(*node.GetCell());
}

void MVNodeMenusShow(MVKeySignatureNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetCell()))
        view->ShowKeyMenu(*node.GetCell());
}

void MVNodeMenusShow(MVTimeSignatureNode& node)
{
    // The menu is opened for the bar as a whole; the node doesn't pass on which stave was clicked.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBar()))
        view->ShowTimeSignatureMenu(node.GetBar());
}

// A line ending a bar opens that bar's menu; the line opening the first
// bar the start bar-line menu; a start repeat of any other bar stands
// where the bar before ends, so it opens that bar's menu.
void MVNodeMenusShow(MVBarLineNode& node)
{
    MVBar* bar = node.GetBar();
    MVEditorView* view = MVNodeMenusEditor(node, bar);
    if (!view)
        return;
    // With a start repeat on bar index 4 the menu opened is that of bar 3. Index 0 has to be
    // tested before the last branch, because it would otherwise look up bar -1. Without a score, a
    // later start repeat shows nothing.
    if (!node.IsStartRepeat())
        view->ShowBarLineMenu(bar);
    else if (bar->index == 0)
        view->ShowStartBarLineMenu(*bar);
    else if (view->pScore)
        view->ShowBarLineMenu(view->pScore->GetBar(bar->index - 1));
}

void MVNodeMenusShow(MVMetronomeNode& node)
{
    // Metronome marks, break icons and multi-measure rests all hand over just their bar, so the
    // node's type is what picks the menu.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBar()))
        view->ShowMetronomeMarkMenu(node.GetBar());
}

void MVNodeMenusShow(MVLayoutControlNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBar()))
        view->ShowLayoutControlIconMenu(node.GetBar());
}

void MVNodeMenusShow(MVMultiMeasureRestNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBar()))
        view->ShowMultiMeasureRestMenu(node.GetBar());
}

void MVNodeMenusShow(MVTextNode& node)
{
    // MVTextNode and MVCellTextNode both offer GetText, but they lead to different menus, so the
    // two overloads must not be merged.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetText()))
        view->ShowPlaceholderTextMenu(node.GetText());
}

void MVNodeMenusShow(MVCellTextNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetText()))
        view->ShowTextMenu(node.GetText());
}

void MVNodeMenusShow(MVLyricNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetLyric()))
        view->ShowLyricMenu(node.GetLyric());
}

void MVNodeMenusShow(MVDynamicsNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetDynamics()))
        view->ShowDynamicsMenu(node.GetDynamics());
}

void MVNodeMenusShow(MVTupletNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetTuplet()))
        view->ShowTupletMenu(node.GetTuplet());
}

void MVNodeMenusShow(MVBeamNode& node)
{
    // Beams can be reached by a menu only; neither the click nor the delete dispatch tests for
    // them.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBeam()))
        view->ShowBeamMenu(node.GetBeam());
}

void MVNodeMenusShow(MVSimileMarkNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetSimile()))
        view->ShowSimileMenu(node.GetSimile());
}

void MVNodeMenusShow(MVChordNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetChord()))
        view->ShowChordMenu(node.GetChord());
}

void MVNodeMenusShow(MVShiftSlideNode& node)
{
    // Passed by reference, as are string articulations and bends, so the null check inside the
    // condition must stay ahead of the dereference.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetSlide()))
        view->ShowShiftSlideMenu(*node.GetSlide());
}

void MVNodeMenusShow(MVStringArticulationNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetArticulation()))
        view->ShowStringArticulationMenu(*node.GetArticulation());
}

void MVNodeMenusShow(MVBendNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBend()))
        view->ShowBendMenu(*node.GetBend());
}

void MVNodeMenusShow(MVVoltaBracketNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetBracket()))
        view->ShowVoltaMenu(node.GetBracket());
}

void MVNodeMenusShow(MVSlurCurveNode& node)
{
    // The menu gets the slur itself and not the piece of curve that was hit, so each piece of one
    // slur leads to the same menu.
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetSlur()))
        view->ShowSlurMenu(node.GetSlur());
}

void MVNodeMenusShow(MVTieNode& node)
{
    if (MVEditorView* view = MVNodeMenusEditor(node, node.GetTie()))
        view->ShowTieMenu(node.GetTie());
}

} // namespace

// Finds the node's real type at run time, then lets overload resolution choose the matching
// function above. A new kind of node with a menu needs both an overload and a test here; the
// overload alone would never be called.
void MVShowNodeMenu(MVPickable& node)
{
    // Returning the call's void result is legal in a void function and ends the search at the
    // first match, so at most one menu is shown.
    if (auto* n = dynamic_cast<MVNoteHeadNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVClefNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVKeySignatureNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVTimeSignatureNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVBarLineNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVMetronomeNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVLayoutControlNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVMultiMeasureRestNode*>(&node))
        return MVNodeMenusShow(*n);
    // Title-area texts are tested apart from cell texts, and only the cell texts also have a
    // delete operation.
    if (auto* n = dynamic_cast<MVTextNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVCellTextNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVLyricNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVDynamicsNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVTupletNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVBeamNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVSimileMarkNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVChordNode*>(&node))
        return MVNodeMenusShow(*n);
    // Glissandos have no test beside this one, so they can be selected and deleted but show no
    // menu.
    if (auto* n = dynamic_cast<MVShiftSlideNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVStringArticulationNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVBendNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVVoltaBracketNode*>(&node))
        return MVNodeMenusShow(*n);
    if (auto* n = dynamic_cast<MVSlurCurveNode*>(&node))
        return MVNodeMenusShow(*n);
    // A node that fails this last test too falls off the end without any menu. Accidentals, dots,
    // ornaments, hairpins and the other range lines have no test here.
    if (auto* n = dynamic_cast<MVTieNode*>(&node))
        return MVNodeMenusShow(*n);
}
