#pragma once

// The score's parts and staves: appending, inserting, deleting and moving
// them, their names, a stave's kind, string tuning, playback, instrument
// and transposition, and the string-tuning presets. Structural commands
// keep what they take out of the score, so that undo puts back the very
// same objects.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class MVCell;
class MVPart;
class MVScore;
class MVStave;

// A stave out of the score with what it took along: its cell of every bar
// and its spacing value in every system. Holds them only while detached.
struct MVDetachedStave {
    MVDetachedStave() = default;
    MVDetachedStave(const MVDetachedStave&) = delete;
    MVDetachedStave& operator=(const MVDetachedStave&) = delete;
    ~MVDetachedStave() { FreeArrays(); }

    // False, and the stave left in the score, when memory ran out.
    bool Detach(MVScore& score, MVStave* stave);
    // Puts the held stave back with its cells; false (still held) when the
    // score refused it.
    bool Attach(MVScore& score, MVPart* part, unsigned position);
    // Destroys the held stave and its cells; nothing when none is held.
    void Destroy(MVScore& score);
    bool IsHeld() const { return held; }

    MVStave* stave = nullptr;
    LArray<MVCell*> cells;
    LArray<float> spacings;
    unsigned cellCount = 0;
    unsigned spacingCount = 0;
    bool held = false;

private:
    void FreeArrays();
};

// A new stave of the given kind at position in the part (past the end
// appends). A stave that becomes the score's first takes the tempo
// changes' bindings, which undo gives back.
class MVInsertStaveCommand : public MVCommand {
public:
    MVInsertStaveCommand(MVScore* score, MVPart* part, int position, MVStaffType type);
    ~MVInsertStaveCommand() override;
    const char* GetName() const override { return "Insert Stave"; }
    void Execute() override;
    void Undo() override;

    // The stave made by the first execute; null before.
    MVStave* GetStave() const { return m_held.stave; }

private:
    MVScore* m_score;
    MVPart* m_part;
    unsigned m_position;
    MVStaffType m_type;
    MVDetachedStave m_held;
    LVector<MVDynamicTempoBindingNote> m_tempoBindings;
};
