// Each pickable node's context menu: the node asks the editor view showing
// it for the menu of its object. A tree outside an editor view (printing,
// export, a dialog's preview) and a node without its object show nothing.

#include "app/editor/MVEditorView.h"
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
    // The object is tested first, so a node without one never has its tree searched. Only its
    // presence counts, which is why a void pointer serves nodes of every type. A non-null result
    // promises both view and object, and the callers below dereference their member on the
    // strength of that.
    return object ? MVGetNodeEditorView(node) : nullptr;
}

} // namespace

void MVNoteHeadNode::EvPopupMenu()
{
    MVEditorView* view = MVNodeMenusEditor(*this, m_pitch);
    if (!view)
        return;
    // The note is tested before its type is asked for. A pitch with no note therefore falls
    // through to the ordinary pitch menu and does not go without one.
    if (m_pitch->note && m_pitch->note->GetNoteClassType() == MVNoteClassGraceNote)
        view->ShowGraceMenu(m_pitch);
    else
        view->ShowPitchMenu(m_pitch);
}

void MVClefNode::EvPopupMenu()
{
    // The menu takes a reference, and forming it is valid only because the helper returned a view,
    // which it does just when m_cell is set. Keep the member tested and the member dereferenced
    // the same if this pattern is copied.
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_cell))
        view->ShowClefMenu(*m_cell);
}

void MVKeySignatureNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_cell))
        view->ShowKeyMenu(*m_cell);
}

void MVTimeSignatureNode::EvPopupMenu()
{
    // The signature's menu is addressed by bar, where those of the clef and key are addressed by
    // cell.
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bar))
        view->ShowTimeSignatureMenu(m_bar);
}

void MVBarLineNode::EvPopupMenu()
{
    MVEditorView* view = MVNodeMenusEditor(*this, m_bar);
    if (!view)
        return;
    // A start repeat shares its place with the line that ends the bar before, so it opens that
    // bar's menu: at index 3 the menu is for GetBar(2). Index 0 has no bar before it and must be
    // caught first, as index - 1 would leave the range; it gets the separate start menu. Looking
    // up the previous bar needs the score, so without one no menu opens.
    if (!m_startRepeat)
        view->ShowBarLineMenu(m_bar);
    else if (m_bar->index == 0)
        view->ShowStartBarLineMenu(*m_bar);
    else if (view->pScore)
        view->ShowBarLineMenu(view->pScore->GetBar(m_bar->index - 1));
}

void MVMetronomeNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bar))
        view->ShowMetronomeMarkMenu(m_bar);
}

void MVLayoutControlNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bar))
        view->ShowLayoutControlIconMenu(m_bar);
}

void MVMultiMeasureRestNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bar))
        view->ShowMultiMeasureRestMenu(m_bar);
}

void MVTextNode::EvPopupMenu()
{
    // This node opens the placeholder menu, while MVCellTextNode below opens the ordinary text
    // menu. The two are not interchangeable although both members are called m_text.
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_text))
        view->ShowPlaceholderTextMenu(m_text);
}

void MVCellTextNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_text))
        view->ShowTextMenu(m_text);
}

void MVLyricNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_lyric))
        view->ShowLyricMenu(m_lyric);
}

void MVDynamicsNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_dynamics))
        view->ShowDynamicsMenu(m_dynamics);
}

void MVTupletNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_tuplet))
        view->ShowTupletMenu(m_tuplet);
}

void MVBeamNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_beam))
        view->ShowBeamMenu(m_beam);
}

void MVSimileMarkNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_simile))
        view->ShowSimileMenu(m_simile);
}

void MVChordNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_chord))
        view->ShowChordMenu(m_chord);
}

void MVShiftSlideNode::EvPopupMenu()
{
    // Slides, string articulations and bends are passed by reference, so the null test inside the
    // helper is what makes these calls valid.
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_slide))
        view->ShowShiftSlideMenu(*m_slide);
}

void MVStringArticulationNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_articulation))
        view->ShowStringArticulationMenu(*m_articulation);
}

void MVBendNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bend))
        view->ShowBendMenu(*m_bend);
}

void MVVoltaBracketNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_bracket))
        view->ShowVoltaMenu(m_bracket);
}

void MVSlurCurveNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_slur))
        view->ShowSlurMenu(m_slur);
}

void MVTieNode::EvPopupMenu()
{
    if (MVEditorView* view = MVNodeMenusEditor(*this, m_tie))
        view->ShowTieMenu(m_tie);
}
