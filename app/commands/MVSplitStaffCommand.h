#pragma once

// Divides the music of a standard stave at a pitch: what sounds below the
// split point moves to a new standard stave right below it in the same
// part, the rest stays.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "library/core/LVector.h"

class MVNote;
class MVPitch;
class MVScore;
class MVStave;
class MVTuplet;
class MVVoice;

// One change of one note: the pitches to attach to it (added) or to take
// from it (removed), and the voice the whole note goes into (added) or
// leaves (removed; null when only some of its pitches leave).
struct MVSplitStaffData {
    void AddPitchData(MVPitch* pitch);

    MVNote* note = nullptr;
    LVector<MVPitch*> pitches;
    MVVoice* voice = nullptr;
};

class MVSplitStaffCommand : public MVCommand {
public:
    // splitPoint: a semitone number, middle C 60.
    MVSplitStaffCommand(MVScore* score, MVStave* stave, uint32_t splitPoint);
    ~MVSplitStaffCommand() override;
    const char* GetName() const override { return "Split staff"; }
    void Execute() override;
    void Undo() override;

private:
    // A tuplet's ends: applying one exchanges them with the tuplet's own.
    struct TupletBoundary {
        MVTuplet* tuplet = nullptr;
        MVNote* first = nullptr;
        MVNote* last = nullptr;
    };

    void SpliStaff(MVStave* stave, MVStave* newStave);
    void SplitNote(MVNote* note, MVVoice* voice, MVVoice* newVoice);
    MVSplitStaffData* AddRest(const MVNote& note, MVVoice* voice);
    void CheckTupletFirstNote(MVNote* note, MVNote* rest);
    void CheckTupletLastNote(MVNote* note, MVNote* rest);
    void AddSplitNotes(LVector<MVSplitStaffData*>& records);
    void RemoveSplitNotes(LVector<MVSplitStaffData*>& records);
    void UpdateTuplets();
    // The notes and pitches of records that are out of the score.
    void DestroyHeld(LVector<MVSplitStaffData*>& records);

    MVScore* m_score;
    MVStave* m_stave;
    uint32_t m_splitPoint;
    // Owned; made by the first execute.
    MVCommand* m_insert = nullptr;
    // Owned records.
    LVector<MVSplitStaffData*> m_added;
    LVector<MVSplitStaffData*> m_removed;
    LVector<TupletBoundary> m_tuplets;
    bool m_executed = false;
};

// Null without score or stave, or for a stave that is not a standard one
// of a part.
MVCommand* MVSplitStaffExecution(MVScore* score, MVStave* stave, uint32_t splitPoint);
