#pragma once

// The drag of one notehead: the pitch follows the pointer up and down, its
// note follows it along the bar, pushing the notes of its voice aside and,
// where they no longer fit, into the neighbouring bars of the system. The
// score is edited live on every move (each move starts again from the
// score as it was); the release leaves one "Move Pitch" step.

#include <cstdint>

#include "app/tools/MVOperation.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
class MVBaseNote;
class MVCell;
class MVNote;
class MVPitch;
class MVScore;
class MVStave;
class MVVoice;
template <class T>
struct MVLinked;

class MVMovePitchOperation : public MVOperation {
public:
    struct NoteRecord {
        bool changed = false;
        int barShift = 0;
        MVNote* note = nullptr;
        float startX = 0;
        LVector<float> accidentalOffsets;
    };
    struct NotePair {
        MVNote* source = nullptr;
        MVBaseNote* linked = nullptr;
    };

    explicit MVMovePitchOperation(MVPitch* pitch);
    ~MVMovePitchOperation() override = default;

    int GetOperationType() override { return kMVOperationMovePitch; }
    bool IsResumable() override { return !moved; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override;
    void Cancel() override;
    void Finish() override;

    void Restart();
    void Revert();
    // Bars moved by to make room (1 this bar, 2 the one after it ...); 0
    // when the bar cannot take the notes.
    int PrepareBar(MVBar* bar, unsigned stave, unsigned voice, bool forward, unsigned count);
    bool MoveLastForward(MVNote* note);
    bool MoveFirstBackward(MVNote* note);
    void MoveLinkedPitch(LList<MVLinked<MVPitch>>& linked, LVector<NotePair>& pairs);
    void MoveLinked(MVPitch& linked, LVector<NotePair>& pairs);
    void MoveLinkedGraceNote(MVBaseNote& grace);

    // Score units of the body start of the cell and its top.
    float BodyStartX(const MVCell& cell) const;
    float CellY(const MVCell& cell) const;
    // The record of the note; records.GetCount() for none.
    uint64_t RecordOf(const MVNote* note) const;
    void MarkChanged(const MVNote* note);

    MVPitch* pitch = nullptr;
    int startStep = 0;
    int startStaffPosition = 0;
    uint64_t dragRecord = 0;
    int lastStringPosition = -1;
    int startStringPosition = -1;
    LVector<NoteRecord> records;
    float grabOffsetX = 0;
    float grabOffsetY = 0;
    bool moved = false;
    int firstBarOffset = 0;
    int lastBarOffset = 0;
    // The stave and voice number of the dragged note.
    unsigned nStave = 0;
    unsigned nVoice = 0;
};

// Score units of the cell's bar body start and of the cell's top.
float MVMoveBodyStartX(const MVScore& score, const MVCell& cell);
float MVMoveCellY(const MVScore& score, const MVCell& cell);
// The staff position (or string line position) under the height v, in
// stave heights from the top line.
int MVMoveTargetPosition(const MVStave& stave, float v);
