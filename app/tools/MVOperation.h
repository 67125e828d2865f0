#pragma once

// An operation is one interactive gesture or tool in progress. The editor
// view runs at most one at a time (and keeps at most one put aside), hands
// it the mouse and some key and command events first, and acts on the
// state each handler returns. Handlers take no coordinates: the view
// updates its cursor positions before every call.

#include <cstdint>

#include "library/graphics/LGeometry.h"
#include "mac/windows/LKey.h"

class LKeyIMEEventData;
class LPaintContext;
class MVToolHost;

// 1: the view calls Finish and deletes the operation; 2: Cancel and delete.
enum MVOperationState : int32_t {
    MVOperationContinue = 0,
    MVOperationFinished = 1,
    MVOperationCancelled = 2,
};

// What GetOperationType answers, one value per operation family; the values
// are stable, and 14, 41, 53, 62 and 66 belong to no class.
enum MVOperationType : int32_t {
    kMVOperationInsertPitch = 0,
    kMVOperationDeletePitch = 1,
    kMVOperationMovePitch = 2,
    kMVOperationInsertBarLine = 3,
    kMVOperationMoveBarLine = 4,
    kMVOperationDeleteBarLine = 5,
    kMVOperationMoveAccidental = 6,
    kMVOperationDeleteAccidental = 7, // and the finger-picking delete
    kMVOperationCreateSlur = 8,
    kMVOperationDeleteSlur = 9,
    kMVOperationCreateText = 10,
    kMVOperationMoveText = 11,
    kMVOperationDeleteText = 12,
    kMVOperationEditLyricText = 13,
    kMVOperationMoveLyric = 15,
    kMVOperationDeleteLyric = 16,
    kMVOperationCreateDynamics = 17,
    kMVOperationMoveDynamics = 18,
    kMVOperationDeleteDynamics = 19,
    kMVOperationCreateChord = 20,
    kMVOperationMoveChord = 21,
    kMVOperationDeleteChord = 22,
    kMVOperationPan = 23,
    kMVOperationZoom = 24,
    kMVOperationCreateHairpin = 25,
    kMVOperationMoveHairpin = 26,
    kMVOperationDeleteHairpin = 27,
    kMVOperationCreateTuplet = 28,
    kMVOperationDeleteTuplet = 29,
    kMVOperationMoveRepeat = 30,
    kMVOperationDeleteRepeat = 31,
    kMVOperationDeleteOrnament = 32,
    kMVOperationMoveOrnament = 33,
    kMVOperationInsertMultiMeasureRest = 34,
    kMVOperationInsertVolta = 35,
    kMVOperationDeleteVolta = 36,
    kMVOperationMoveMetronome = 37,
    kMVOperationDeleteMetronome = 38,
    kMVOperationSetCellProperty = 39,
    kMVOperationChangeCellProperty = 40,
    kMVOperationDeleteSimileMark = 42,
    kMVOperationDeleteArticulation = 43,
    kMVOperationMoveArticulation = 44,
    kMVOperationDeletePauseMark = 45,
    kMVOperationMovePauseMark = 46,
    kMVOperationDeleteArpeggio = 47,
    kMVOperationMoveArpeggio = 48,
    kMVOperationCreateRangeMark = 49, // octave, pedal, guitar and vibrato lines
    kMVOperationMoveRangeMark = 50,
    kMVOperationDeleteRangeMark = 51,
    kMVOperationCreateGlissando = 52,
    kMVOperationDeleteGlissando = 54,
    kMVOperationDeleteBarLayoutControl = 55,
    kMVOperationDeleteTremolo = 56,
    kMVOperationCreateDynamicTempo = 57,
    kMVOperationMoveDynamicTempo = 58,
    kMVOperationDeleteDynamicTempo = 59,
    kMVOperationDeleteSlide = 60,
    kMVOperationMoveSlide = 61,
    kMVOperationDeleteDots = 63,
    kMVOperationDeleteStringSlide = 64,
    kMVOperationDeleteStringArticulation = 65,
    kMVOperationMoveMultiplePitch = 67,
    kMVOperationDeleteBend = 68,
    kMVOperationSelectConnection = 69,
    kMVOperationMoveMeasureNumber = 70,
    kMVOperationCreateHandbellMark = 71,
    kMVOperationMoveHandbellMark = 72,
    kMVOperationDeleteHandbellMark = 73,
    kMVOperationDeleteTie = 74,
};

class MVOperation {
public:
    MVOperation() = default;
    MVOperation(const MVOperation&) = delete;
    MVOperation& operator=(const MVOperation&) = delete;
    virtual ~MVOperation() { pView = nullptr; }

    // An MVOperationType value; code that needs to know what runs
    // compares it.
    virtual int GetOperationType() = 0;
    // Whether the operation may be put aside for another one, and whether
    // an undo, redo or auto-save may just Cancel it in place.
    virtual bool IsResumable() { return true; }
    virtual MVOperationState EvMouseMove() { return MVOperationContinue; }
    // handled: the view stops processing the click. The base takes every
    // left click.
    virtual MVOperationState EvLButtonDown(bool& handled)
    {
        handled = true;
        return MVOperationContinue;
    }
    virtual MVOperationState EvLButtonUp() { return MVOperationContinue; }
    virtual MVOperationState EvRButtonDown() { return MVOperationContinue; }
    virtual MVOperationState EvRButtonUp() { return MVOperationContinue; }
    virtual MVOperationState EvMButtonDown() { return MVOperationContinue; }
    virtual MVOperationState EvMButtonUp() { return MVOperationContinue; }
    virtual MVOperationState EvMouseWheel(int delta)
    {
        (void)delta;
        return MVOperationContinue;
    }
    // handled: the key or text was used.
    virtual MVOperationState EvKeyDown(LKey key, bool& handled)
    {
        (void)key;
        handled = false;
        return MVOperationContinue;
    }
    virtual MVOperationState EvKeyUp(LKey key)
    {
        (void)key;
        return MVOperationContinue;
    }
    virtual MVOperationState EvChar(const char* text, bool& handled)
    {
        (void)text;
        handled = false;
        return MVOperationContinue;
    }
    // True: the main window skips its own key handling while this runs.
    virtual bool IsCapturingKeys() { return false; }
    // The score window's inter-window messages.
    virtual MVOperationState HandleCommand(int message, long a, long b)
    {
        (void)message;
        (void)a;
        (void)b;
        return MVOperationContinue;
    }
    virtual MVOperationState IMEChanged(const LKeyIMEEventData& data)
    {
        (void)data;
        return MVOperationContinue;
    }
    // Sets the operation's own cursor; false leaves the view's arrow.
    virtual bool ChangeCursor() { return false; }
    // 1 for an operation that does its whole job at once.
    virtual MVOperationState Start() { return MVOperationContinue; }
    // Takes back what the operation shows or changed live; it must be able
    // to go on afterwards, since the view also calls it in place.
    virtual void Cancel() {}
    virtual void Defer() { Cancel(); }
    virtual void Finish() {}
    // Asked before an undo or redo changes the score under the operation:
    // true lets the view switch to the selection tool.
    virtual bool EvScoreAction() { return true; }
    // Feedback over the scene; transform maps score units to device pixels.
    virtual void Draw(LPaintContext& context, const LMatrix<float>& transform)
    {
        (void)context;
        (void)transform;
    }
    // Before every Start, the first and each resumption.
    virtual void Init(MVToolHost* view) { pView = view; }

    MVToolHost* pView = nullptr; // not owned
};
