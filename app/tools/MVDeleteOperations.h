/*
 * Wraps each kind of deletion in an operation class whose Start forwards to a matching MVRunDelete
 * overload. Where one model type has one deletion, the object's type selects the overload; where a
 * type has several, such as pitches, bars and notes, a tag pointer makes the choice. Note marks
 * use a third template that gets its operation type from an overloaded function. Aliases bind the
 * templates to their model types, and MVMakeDeleteOperation creates the operation for an object.
 */
#pragma once

// Deleting one notation object: each operation does its whole job in Start
// and finishes at once. On a stave with linked staves the counterparts go
// in the same undo step.

#include <new>

#include "app/tools/MVOperation.h"

// Forward declarations are enough here, since the operations store and pass pointers and never
// look inside the objects.
class MVBar;
class MVBaseNote;
class MVBend;
class MVCellText;
class MVChord;
class MVDynamicTempo;
class MVDynamics;
class MVGlissando;
class MVHandbellMark;
class MVLyric;
class MVPitch;
class MVShiftSlide;
class MVSimile;
class MVSlur;
class MVStringArticulation;
class MVTie;
class MVTuplet;
class MVVoltaBracket;
class MVArticulationMark;
class MVPauseMark;
class MVArpeggioMark;
class MVSlideMark;
class MVToolHost;

// The tags are declared but never given a body. They serve as pointer types that keep overloads on
// the same model type apart, so a new deletion for a pitch, bar or note needs a tag of its own
// here.
struct MVDeletePitchTag;
struct MVDeleteAccidentalTag;
struct MVDeleteFingerPickingTag;
struct MVDeleteBarLineTag;
struct MVDeleteRepeatTag;
struct MVDeleteMetronomeTag;
struct MVDeleteLayoutControlTag;
struct MVDeleteOrnamentTag;
struct MVDeleteTremoloTag;
struct MVDeleteDotsTag;

// Each deletion's work, 1 done, 2 nothing to delete; the classes below
// call them from Start.
MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeletePitchTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeleteAccidentalTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVPitch* object, MVDeleteFingerPickingTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteBarLineTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteRepeatTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteMetronomeTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBar* object, MVDeleteLayoutControlTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteOrnamentTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteTremoloTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVBaseNote* object, MVDeleteDotsTag*);
MVOperationState MVRunDelete(MVToolHost* pView, MVSlur* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVCellText* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVLyric* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVDynamics* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVChord* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVTuplet* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVVoltaBracket* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVSimile* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVGlissando* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVDynamicTempo* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVShiftSlide* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVStringArticulation* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVBend* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVHandbellMark* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVTie* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVArticulationMark* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVPauseMark* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVArpeggioMark* object);
MVOperationState MVRunDelete(MVToolHost* pView, MVSlideMark* object);
// These functions map a mark's type to its operation type. A new kind of mark needs one of these
// and an MVRunDelete overload before MVDeleteNoteMarkOperation can be used with it.
int MVDeleteNoteMarkType(const MVArticulationMark*);
int MVDeleteNoteMarkType(const MVPauseMark*);
int MVDeleteNoteMarkType(const MVArpeggioMark*);
int MVDeleteNoteMarkType(const MVSlideMark*);

// Operation for model types that have a single deletion. T decides which MVRunDelete is called,
// and Type is a compile-time number that is only reported and has no effect on what is deleted.
template <class T, int Type>
class MVDeleteObjectOperation : public MVOperation {
public:
    // Stores the pointer without checking it. A null object is caught later, when MVRunDelete
    // answers cancelled.
    explicit MVDeleteObjectOperation(T* o) : object(o) {}
    int GetOperationType() override { return Type; }
    // The view comes from the base class and is read at this moment, so it must be set before
    // Start for the deletion to take place.
    MVOperationState Start() override { return MVRunDelete(pView, object); }

    // Not owned: the operation never deletes it. The object has to be alive when Start runs, and
    // the pointer should not be followed afterwards, because Start may have removed the object
    // from the score.
    T* object;
};

// One class per family; the object is the model object of the node that
// made it.

template <class Tag, class T, int Type>
class MVDeleteTaggedOperation : public MVOperation {
public:
    explicit MVDeleteTaggedOperation(T* o) : object(o) {}
    int GetOperationType() override { return Type; }
    // The null tag pointer carries no data. It makes overload resolution choose among the
    // deletions that share T, for example the accidental and not the whole pitch.
    MVOperationState Start() override { return MVRunDelete(pView, object, static_cast<Tag*>(nullptr)); }

    // Borrowed from the model under the same terms as in MVDeleteObjectOperation.
    T* object;
};

using MVDeletePitchOperation = MVDeleteTaggedOperation<MVDeletePitchTag, MVPitch, kMVOperationDeletePitch>;
using MVDeleteAccidentalOperation =
    MVDeleteTaggedOperation<MVDeleteAccidentalTag, MVPitch, kMVOperationDeleteAccidental>;
// The finger-picking deletion answers the accidental deletion's type.
using MVDeleteFingerPickingOperation =
    MVDeleteTaggedOperation<MVDeleteFingerPickingTag, MVPitch, kMVOperationDeleteAccidental>;
using MVDeleteBarLineOperation = MVDeleteTaggedOperation<MVDeleteBarLineTag, MVBar, kMVOperationDeleteBarLine>;
using MVDeleteRepeatOperation = MVDeleteTaggedOperation<MVDeleteRepeatTag, MVBar, kMVOperationDeleteRepeat>;
using MVDeleteMetronomeOperation =
    MVDeleteTaggedOperation<MVDeleteMetronomeTag, MVBar, kMVOperationDeleteMetronome>;
using MVDeleteBarLayoutControlOperation =
    MVDeleteTaggedOperation<MVDeleteLayoutControlTag, MVBar, kMVOperationDeleteBarLayoutControl>;
using MVDeleteOrnamentOperation =
    MVDeleteTaggedOperation<MVDeleteOrnamentTag, MVBaseNote, kMVOperationDeleteOrnament>;
using MVDeleteTremoloOperation = MVDeleteTaggedOperation<MVDeleteTremoloTag, MVBaseNote, kMVOperationDeleteTremolo>;
using MVDeleteDotsOperation = MVDeleteTaggedOperation<MVDeleteDotsTag, MVBaseNote, kMVOperationDeleteDots>;

using MVDeleteSlurOperation = MVDeleteObjectOperation<MVSlur, kMVOperationDeleteSlur>;
using MVDeleteTextOperation = MVDeleteObjectOperation<MVCellText, kMVOperationDeleteText>;
using MVDeleteLyricOperation = MVDeleteObjectOperation<MVLyric, kMVOperationDeleteLyric>;
using MVDeleteDynamicsOperation = MVDeleteObjectOperation<MVDynamics, kMVOperationDeleteDynamics>;
using MVDeleteChordOperation = MVDeleteObjectOperation<MVChord, kMVOperationDeleteChord>;
using MVDeleteTupletOperation = MVDeleteObjectOperation<MVTuplet, kMVOperationDeleteTuplet>;
using MVDeleteVoltaOperation = MVDeleteObjectOperation<MVVoltaBracket, kMVOperationDeleteVolta>;
using MVDeleteSimileMarkOperation = MVDeleteObjectOperation<MVSimile, kMVOperationDeleteSimileMark>;
using MVDeleteGlissandoOperation = MVDeleteObjectOperation<MVGlissando, kMVOperationDeleteGlissando>;
using MVDeleteDynamicTempoOperation = MVDeleteObjectOperation<MVDynamicTempo, kMVOperationDeleteDynamicTempo>;
using MVDeleteStringSlideOperation = MVDeleteObjectOperation<MVShiftSlide, kMVOperationDeleteStringSlide>;
using MVDeleteStringArticulationOperation =
    MVDeleteObjectOperation<MVStringArticulation, kMVOperationDeleteStringArticulation>;
using MVDeleteBendOperation = MVDeleteObjectOperation<MVBend, kMVOperationDeleteBend>;
using MVDeleteHandbellMarkOperation = MVDeleteObjectOperation<MVHandbellMark, kMVOperationDeleteHandbellMark>;
using MVDeleteTieOperation = MVDeleteObjectOperation<MVTie, kMVOperationDeleteTie>;

// Operation for marks attached to a note. It differs from MVDeleteObjectOperation in that the
// operation type is not a template argument but follows from T.
template <class T>
class MVDeleteNoteMarkOperation : public MVOperation {
public:
    explicit MVDeleteNoteMarkOperation(T* o) : object(o) {}
    // A null pointer of the mark's type is enough, since the called function looks at the type and
    // never at the pointer.
    int GetOperationType() override { return MVDeleteNoteMarkType(static_cast<const T*>(nullptr)); }
    MVOperationState Start() override { return MVRunDelete(pView, object); }

    T* object;
};

// What the editor's node deletes hand out (null for a null object).
template <class Op, class T>
MVOperation* MVMakeDeleteOperation(T* object)
{
    // Allocation does not throw, so null can mean a failed allocation as well as a null object,
    // and callers must check for it. Op has to be constructible from T*.
    return object ? new (std::nothrow) Op(object) : nullptr;
}
