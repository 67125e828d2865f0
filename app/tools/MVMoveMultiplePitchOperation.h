#pragma once

// The drag of a selected group of pitches by one of them: every pitch
// moves up or down by the clicked one's steps, only the clicked note moves
// in time, pushing its neighbours inside its bar. A click without a drag
// narrows the selection to the clicked head.

#include "app/commands/MVNoteCommands.h"
#include "app/model/MVLinkedStaves.h"
#include "app/tools/MVMovePitchOperation.h"
#include "app/tools/MVOperation.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVMoveMultiplePitchOperation : public MVOperation {
public:
    using PitchValues = LList<MVPairListable<MVPitch*, MVPitchValueData>>;

    // Takes the caller's pitches over, leaving its vector empty.
    MVMoveMultiplePitchOperation(LVector<MVPitch*>& selected, MVPitch* clicked);

    int GetOperationType() override { return kMVOperationMoveMultiplePitch; }
    bool IsResumable() override { return !moved; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override { return MVOperationFinished; }
    void Cancel() override;
    void Finish() override;

    void ChangeXPosition(MVBaseNote& note, float cursorX);
    void ChangeYPosition(int delta);
    void GetMovePitchPair(MVScore& score, LList<MVPairListable<MVPitch*, MVPitch*>>& pairs);
    void GetMoveNotePair(MVScore& score, LList<MVPairListable<MVNote*, MVNote*>>& pairs);
    void MoveLinkedPairs(LList<MVPairListable<MVPitch*, MVPitch*>>& pitchPairs,
                         LList<MVPairListable<MVNote*, MVNote*>>& notePairs);

    LVector<MVPitch*> pitches;
    MVPitch* clickedPitch = nullptr;
    uint64_t dragRecord = 0;
    float grabOffsetX = 0;
    float grabOffsetY = 0;
    PitchValues pitchValues;
    LVector<MVMovePitchOperation::NoteRecord> records;
    bool moved = false;
};

// The operation a press on a head of a multiple selection starts.
MVOperation* MVCreateMovePitchGroupOperation(LVector<MVPitch*>& pitches, MVPitch* clicked);
