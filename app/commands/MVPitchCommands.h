#pragma once

// Commands that change what a pitch is and how it is shown: its accidental
// and the column the accidental stands in, its step, the transposition of
// a passage, and whether pitch names are written in the noteheads.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVSavedPitches.h"
#include "app/model/MVPitch.h"
#include "library/core/LVector.h"

class MVScore;
class MVBaseNote;

// Places a chord's accidentals in columns that do not overlap; later runs
// exchange the columns with the kept ones.
class MVAutoPlaceAccidentalCommand : public MVCommand {
public:
    MVAutoPlaceAccidentalCommand(MVScore& score, MVBaseNote& note) : m_score(score), m_note(note) {}

    const char* GetName() const override { return "Auto Place Accidentals"; }
    void Execute() override;
    // Nothing before the first placement.
    void Undo() override;

private:
    void Exchange();

    MVScore& m_score;
    MVBaseNote& m_note;
    // One per pitch of the note when it was placed.
    LArray<float> m_offsets;
    uint64_t m_count = 0;
    bool m_placed = false;
};

MVAutoPlaceAccidentalCommand* MVAutoPlaceAccidentalExecution(MVScore& score, MVBaseNote& note);

// A pitch's written accidental, with its chord's accidentals placed anew.
class MVSetAccidentalCommand : public MVCommand {
public:
    // Owns placement.
    MVSetAccidentalCommand(MVScore* score, MVPitch* pitch, MVAccidentalType accidental,
                           MVAutoPlaceAccidentalCommand* placement);
    ~MVSetAccidentalCommand() override;

    const char* GetName() const override { return "Set Accidental"; }
    void Execute() override;
    void Undo() override;

private:
    void Exchange();

    MVScore* m_score;
    MVPitch* m_pitch;
    MVAccidentalType m_accidental;
    // The spelling preference follows the written accidental.
    MVAccidentalType m_preferred;
    MVAutoPlaceAccidentalCommand* m_placement;
};

// Null for a pitch without note or an accidental outside the known ones.
MVSetAccidentalCommand* MVSetAccidentalExecution(MVScore* score, MVPitch* pitch, MVAccidentalType accidental);

// Recorded after the accidental-drag tool moved the accidental.
class MVMoveAccidentalCommand : public MVCommand {
public:
    MVMoveAccidentalCommand(MVScore* score, MVPitch* pitch, float otherOffset)
        : m_score(score), m_pitch(pitch), m_offset(otherOffset)
    {
    }

    const char* GetName() const override { return "Move Accidental"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVPitch* m_pitch;
    float m_offset;
};

// A new step and accidental; the later pitches of the bar whose written
// accidentals must change with it change too.
class MVSetPitchValueCommand : public MVFlipCommand {
public:
    // A step past the highest written one is taken as it, an unknown
    // accidental as none.
    MVSetPitchValueCommand(MVScore* score, MVPitch* pitch, uint32_t step, MVAccidentalType accidental);

    const char* GetName() const override { return "Set Pitch Value"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    uint32_t m_step;
    MVAccidentalType m_accidental;
    MVAccidentalType m_preferred;
    bool m_computePending = true;
    MVAccidentalRelatedPitches m_related;
    MVAccidentalType m_relatedPreferred[2] = {MVAccidentalNone, MVAccidentalNone};
    bool m_simplify = true;
};

// Transposes by semitones and back: the whole score, or a range of bars on
// one stave or on all of them.
class MVTransposeCommand : public MVCommand {
public:
    // firstBar -1: no range; stave -1: every stave.
    MVTransposeCommand(MVScore* score, int semitones, int32_t firstBar, uint32_t barCount, int32_t stave)
        : m_score(score), m_semitones(semitones), m_firstBar(firstBar), m_barCount(barCount), m_stave(stave)
    {
    }

    const char* GetName() const override { return "Transpose"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    int m_semitones;
    int32_t m_firstBar;
    uint32_t m_barCount;
    int32_t m_stave;
    bool m_done = false;
    // The spellings before the transposition: shifting back respells, and
    // a pitch held at the range's end would not come back by the shift.
    LVector<MVSavedPitch> m_saved;
};

class MVDisplayPitchNameCommand : public MVFlipCommand {
public:
    MVDisplayPitchNameCommand(MVScore* score, MVPitch* pitch, bool show) : m_score(score), m_pitch(pitch), m_show(show) {}

    const char* GetName() const override { return "Display pitch name"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVPitch* m_pitch;
    bool m_show;
};

class MVDefaultPitchNameDisplayCommand : public MVFlipCommand {
public:
    MVDefaultPitchNameDisplayCommand(MVScore* score, bool show) : m_score(score), m_show(show) {}

    const char* GetName() const override { return "Set default note name display"; }
    void Flip() override;

private:
    MVScore* m_score;
    bool m_show;
};
