// What a click on a connection's or a range mark's node starts, and the
// range marks' delete operations.

#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVVoltaNodes.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVRangeMarkOperations.h"

MVOperation* MVSlurCurveNode::EvClick() { return MVMakeSelectConnectionOperation(GetSlur()); }
MVOperation* MVGlissandoNode::EvClick() { return MVMakeSelectConnectionOperation(GetGlissando()); }
MVOperation* MVShiftSlideNode::EvClick() { return MVMakeSelectConnectionOperation(GetSlide()); }
MVOperation* MVStringArticulationNode::EvClick() { return MVMakeSelectConnectionOperation(GetArticulation()); }
MVOperation* MVVoltaBracketNode::EvClick() { return MVMakeSelectConnectionOperation(GetBracket()); }

MVOperation* MVHairpinNode::EvClick() { return MVMakeMoveRangeMarkOperation(GetHairpin()); }
MVOperation* MVHairpinNode::EvDelete() { return MVMakeDeleteRangeMarkOperation(GetHairpin()); }
