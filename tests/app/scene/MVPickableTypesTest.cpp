/*
 * Runs one table-driven check over the pickable scene nodes: each row builds a node, and the test
 * compares the type it reports and whether it can be selected with the values in the row. The rows
 * hold factories instead of finished nodes, so a node exists just for its own turn of the loop.
 * The few model objects that some constructors take are locals of the test, shared by the rows
 * that use them. A further node class is covered by adding a row; the loop needs no change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTremoloNodes.h"
#include "app/scene/MVTupletNode.h"
#include "app/scene/MVVoltaNodes.h"

namespace {

// Every node class with its pickable type and whether a click may select
// it; the nodes hang from no model object, as the answers depend on none
// (the dots of a numbered staff are checked with their note).
TEST(MVPickableTypes, EachNodeClassAnswersItsTypeAndWhetherItCanBeSelected)
{
    // The bend and tremolo nodes are given an object, not a null pointer, so one default-built
    // object of each kind stands ready. These locals must outlive the calls to make, because the
    // lambdas in the table capture them by reference.
    MVBend bend;
    MVTremolo tremolo;
    // The range nodes, such as the octave line and the vibrato, get the address of this one object
    // for both ends, so start and end coincide. The address stays valid until the test ends, after
    // the last node is gone.
    const MVBindingPosition position;
    const struct Row {
        const char* name;
        // Returns a new node that the caller owns. Each lambda returns a pointer to its own class
        // and std::function converts it, so a class that does not derive from MVPickable fails to
        // compile here.
        std::function<MVPickable*()> make;
        // A type can belong to two classes: the chord and its editor both answer
        // kMVPickableTypeChord, and the tempo change and its tool both answer
        // kMVPickableTypeDynamicTempo. The type alone therefore does not tell which class to cast
        // to.
        MVPickableType type;
        // A node can have a type and still refuse selection: the clef row expects false, the bar
        // line row true.
        bool selectable;
    } rows[] = {
        {"text", [] { return new MVTextNode(nullptr); }, kMVPickableTypeText, false},
        {"accidental", [] { return new MVAccidentalNode(nullptr); }, kMVPickableTypeAccidental, true},
        {"bar line", [] { return new MVBarLineNode(nullptr, false); }, kMVPickableTypeBarLine, true},
        {"beam", [] { return new MVBeamNode(nullptr); }, kMVPickableTypeBeam, false},
        {"clef", [] { return new MVClefNode(nullptr); }, kMVPickableTypeClef, false},
        {"key signature", [] { return new MVKeySignatureNode(nullptr); }, kMVPickableTypeKeySignature, false},
        {"note head", [] { return new MVNoteHeadNode(nullptr); }, kMVPickableTypeNoteHead, true},
        {"slur", [] { return new MVSlurCurveNode(nullptr, 0); }, kMVPickableTypeSlurCurve, true},
        {"tie", [] { return new MVTieNode(nullptr); }, kMVPickableTypeTie, true},
        {"time signature", [] { return new MVTimeSignatureNode(nullptr); }, kMVPickableTypeTimeSignature, false},
        {"cell text", [] { return new MVCellTextNode(nullptr); }, kMVPickableTypeCellText, true},
        {"dynamics", [] { return new MVDynamicsNode(nullptr); }, kMVPickableTypeDynamics, true},
        {"hairpin", [] { return new MVHairpinNode(nullptr, nullptr, nullptr); }, kMVPickableTypeHairpin, true},
        {"tuplet", [] { return new MVTupletNode(nullptr); }, kMVPickableTypeTuplet, true},
        {"repeat", [] { return new MVBarLineRepeatNode(nullptr); }, kMVPickableTypeBarLineRepeat, true},
        {"multi-bar rest", [] { return new MVMultiMeasureRestNode(nullptr); }, kMVPickableTypeMultiMeasureRest,
         false},
        {"ornament", [] { return new MVOrnamentNode(nullptr); }, kMVPickableTypeOrnament, true},
        {"arpeggio", [] { return new MVArpeggioNode(nullptr); }, kMVPickableTypeArpeggio, true},
        {"volta", [] { return new MVVoltaBracketNode(nullptr, nullptr, nullptr); }, kMVPickableTypeVoltaBracket,
         true},
        {"metronome", [] { return new MVMetronomeNode(nullptr); }, kMVPickableTypeMetronome, true},
        {"chord", [] { return new MVChordNode(nullptr); }, kMVPickableTypeChord, true},
        {"chord editor", [] { return new MVChordEditorNode(nullptr); }, kMVPickableTypeChord, true},
        {"simile", [] { return new MVSimileMarkNode(nullptr, nullptr); }, kMVPickableTypeSimileMark, false},
        {"pause", [] { return new MVPauseMarkNode(nullptr); }, kMVPickableTypePauseMark, true},
        {"octave line", [&] { return new MVOctaveMarkNode(nullptr, &position, &position); },
         kMVPickableTypeOctaveMark, true},
        {"pedal line", [&] { return new MVPedalLineNode(nullptr, &position, &position); }, kMVPickableTypePedalLine,
         true},
        {"layout control", [] { return new MVLayoutControlNode(nullptr); }, kMVPickableTypeLayoutControl, true},
        {"glissando", [] { return new MVGlissandoNode(nullptr, 0); }, kMVPickableTypeGlissando, true},
        {"tremolo", [&] { return new MVSingleNoteTremoloNode(tremolo); }, kMVPickableTypeSingleNoteTremolo, true},
        {"two-note tremolo", [&] { return new MVTwoNoteTremoloNode(tremolo); }, kMVPickableTypeTwoNoteTremolo,
         true},
        {"tempo change", [] { return new MVDynamicTempoNode(nullptr); }, kMVPickableTypeDynamicTempo, true},
        {"tempo tool", [] { return new MVDynamicTempoToolNode(nullptr); }, kMVPickableTypeDynamicTempo, true},
        {"slide", [] { return new MVSlideNode(nullptr); }, kMVPickableTypeSlide, true},
        {"lyric", [&] { return new MVLyricNode(nullptr, position, position); }, kMVPickableTypeLyric, true},
        {"articulation", [] { return new MVArticulationMarkNode(nullptr); }, kMVPickableTypeArticulationMark, true},
        {"dots", [] { return new MVDotsNode(nullptr); }, kMVPickableTypeDots, true},
        {"shift slide", [] { return new MVShiftSlideNode(nullptr, 0); }, kMVPickableTypeShiftSlide, true},
        {"string articulation", [] { return new MVStringArticulationNode(nullptr, 0); },
         kMVPickableTypeStringArticulation, true},
        {"guitar line", [&] { return new MVGuitarLineNode(nullptr, &position, &position); },
         kMVPickableTypeGuitarLine, true},
        {"vibrato", [&] { return new MVVibratoNode(nullptr, &position, &position); }, kMVPickableTypeVibrato, true},
        {"finger picking", [] { return new MVFingerPickingNode(nullptr); }, kMVPickableTypeFingerPicking, true},
        {"bend", [&] { return new MVBendNode(bend); }, kMVPickableTypeBend, true},
        {"bar number", [] { return new MVMeasureNumberNode(nullptr); }, kMVPickableTypeMeasureNumber, true},
        {"octave dots", [] { return new MVOctaveDotsNode(nullptr); }, kMVPickableTypeOctaveDots, false},
        {"handbell mark", [] { return new MVHandbellMarkNode(nullptr); }, kMVPickableTypeHandbellMark, true},
    };
    for (const Row& row : rows) {
        // Owns the node for this turn and deletes it through the base pointer, which relies on
        // MVPickable having a virtual destructor.
        std::unique_ptr<MVPickable> node(row.make());
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
        // wrong row, and the name tells which one it was.
        EXPECT_EQ(node->GetPickableType(), row.type) << row.name;
        EXPECT_EQ(node->CanSelect(), row.selectable) << row.name;
    }
}

} // namespace
