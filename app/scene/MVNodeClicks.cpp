// A click on a placed mark starts its move operation; the view starts it
// with the button still down, so the mark follows the mouse at once.

#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/tools/MVPlacedMarkOperations.h"

MVOperation* MVCellTextNode::EvClick() { return MVCreateMoveTextOperation(m_text); }
MVOperation* MVChordNode::EvClick() { return MVCreateMoveChordOperation(m_chord); }
MVOperation* MVDynamicsNode::EvClick() { return MVCreateMoveDynamicsOperation(m_dynamics); }
MVOperation* MVHandbellMarkNode::EvClick() { return MVCreateMoveHandbellMarkOperation(m_mark); }
MVOperation* MVDynamicTempoNode::EvClick() { return MVCreateMoveDynamicTempoOperation(GetTempo()); }
