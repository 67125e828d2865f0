#pragma once

// Putting single pitches and notes into a voice, taking them out, and
// moving them. A deleted note loosens everything that refers to it (cell
// marks bound to it, tuplets ending on it, range-mark points bound to it,
// the connections of its pitches), keeps a record, and puts each back on
// undo. Insertions and moves are mostly recorded after a tool made them,
// so their first call is Undo.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVPitchCommands.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

// What a note deletion loosened, to be put back on undo.
struct MVNoteDeletionRecord {
    template <class T>
    struct RangeMarkEnds {
        LVector<T*> starts;
        LVector<T*> ends;
    };

    LVector<MVCellText*> cellTexts;
    LVector<MVDynamics*> dynamics;
    LVector<MVChord*> chords;
    LVector<MVTupletAttachment> tuplets;
    RangeMarkEnds<MVHairpin> hairpins;
    RangeMarkEnds<MVOctaveMark> octaveMarks;
    RangeMarkEnds<MVPedalLine> pedalLines;
    RangeMarkEnds<MVGuitarLine> guitarLines;
    RangeMarkEnds<MVVibrato> vibratos;
    LVector<MVDynamicTempo*> tempos;
    LVector<MVConnectionAttachment<MVGlissando, MVPitch>> glissandi;
    LVector<MVConnectionAttachment<MVShiftSlide, MVPitch>> shiftSlides;
    LVector<MVConnectionAttachment<MVStringArticulation, MVPitch>> stringArticulations;

    // Of a note still in its voice: unbinds the marks of its cell and its
    // range-mark points, moves the tuplets off it and unbinds the tempo
    // changes; the note itself stays.
    void LoosenNote(MVScore& score, MVNote& note);
    // After the note is back in its voice: every mark rebound, the tuplets
    // restored; the records emptied.
    void RebindNote(MVScore& score, MVNote& note);
    void DetachConnections(MVScore& score, MVPitch& pitch);
    // Joins the recorded connections whose ends are known; the records
    // emptied.
    void AttachConnections(MVScore& score);
    // For a command discarded while the deletion is done: the dissolved
    // tuplets and the cut-off connections are the command's.
    void DestroyDetached(MVScore& score);
};

class MVInsertPitchCommand : public MVCommand {
public:
    // Done state: the pitch (and its note, when new) is already in place.
    MVInsertPitchCommand(MVScore* score, MVPitch* pitch);
    ~MVInsertPitchCommand() override;

    const char* GetName() const override { return "Insert Pitch"; }
    void Execute() override;
    void Undo() override;
    // The scroll to the note's bar is the editor view's.
    void NotifyEditor(MVEditorView* view) override;

private:
    void ExchangeRelated();

    MVScore* m_score;
    MVPitch* m_pitch;
    MVPitch* m_heldPitch = nullptr;
    MVBaseNote* m_note;
    MVBaseNote* m_heldNote = nullptr;
    MVVoice* m_voice;
    // A grace note emptied by undo goes back after this element.
    MVBaseNote* m_graceAfter = nullptr;
    bool m_accidentalPending = true;
    MVPitch* m_relatedPitch = nullptr;
    MVAccidentalType m_relatedAccidental = MVAccidentalNone;
};

MVCommand* MVInsertPitchUndo(MVScore* score, MVPitch* pitch);

class MVDeletePitchCommand : public MVCommand {
public:
    MVDeletePitchCommand(MVScore* score, MVPitch* pitch);
    ~MVDeletePitchCommand() override;

    const char* GetName() const override { return "Delete Pitch"; }
    void Execute() override;
    void Undo() override;

private:
    void ExchangeRelated();

    MVScore* m_score;
    MVPitch* m_pitch;
    MVPitch* m_heldPitch = nullptr;
    MVBaseNote* m_note;
    MVBaseNote* m_heldNote = nullptr;
    MVVoice* m_voice;
    MVBaseNote* m_graceAfter = nullptr;
    bool m_accidentalPending = true;
    MVPitch* m_relatedPitch = nullptr;
    MVAccidentalType m_relatedAccidental = MVAccidentalNone;
    MVAutoPlaceAccidentalCommand* m_placement = nullptr;
    MVNoteDeletionRecord m_record;
};

MVCommand* MVDeletePitchExecution(MVScore* score, MVPitch* pitch);

class MVDeleteNoteCommand : public MVFlipCommand {
public:
    MVDeleteNoteCommand(MVScore& score, MVNote& note);
    ~MVDeleteNoteCommand() override;

    const char* GetName() const override { return "Delete note"; }
    void Flip() override;

private:
    void Delete();
    void Restore();

    MVScore& m_score;
    MVNote& m_note;
    MVVoice* m_voice;
    bool m_deleted = false;
    LVector<MVPitch*> m_pitches;
    MVNoteDeletionRecord m_record;
};

MVCommand* MVDeleteNoteExecution(MVScore& score, MVNote& note);

class MVMoveNoteCommand : public MVFlipCommand {
public:
    // position: the one the note does not have now.
    MVMoveNoteCommand(MVScore& score, MVNote& note, float position)
        : m_score(score), m_note(note), m_other(position)
    {
    }

    const char* GetName() const override { return "Change bar position"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVNote& m_note;
    float m_other;
};

// A note as a pitch move found it: the bars it moved by, its position and
// the accidental columns of its pitches in pitch order.
struct MVMovePitchCommandSnapshot {
    MVNote* note = nullptr;
    int32_t barShift = 0;
    float position = 0;
    LVector<float> accidentalOffsets;
};

// The other step, tablature string and staff position of a pitch.
struct MVPitchValueData {
    uint32_t step = 0;
    int32_t tabString = -1;
    int32_t staffPosition = kMVStaffPositionUnset;
};

class MVMovePitchCommand : public MVCommand {
public:
    // Takes the snapshots over; the caller's array is left empty.
    MVMovePitchCommand(MVScore* score, MVPitch* pitch, uint32_t otherStep, int32_t otherRestPosition,
                       int32_t otherString, LArray<MVMovePitchCommandSnapshot>& snapshots, unsigned count);
    ~MVMovePitchCommand() override { delete[] m_snapshots; }

    const char* GetName() const override { return "Move Pitch"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVPitch* m_pitch;
    uint32_t m_otherStep;
    int32_t m_otherRestPosition;
    int32_t m_otherString;
    MVMovePitchCommandSnapshot* m_snapshots = nullptr;
    unsigned m_count = 0;
};

class MVMovePitchGroupCommand : public MVFlipCommand {
public:
    MVMovePitchGroupCommand(MVScore& score, LList<MVPairListable<MVPitch*, MVPitchValueData>>& pitches,
                            LArray<MVMovePitchCommandSnapshot>& snapshots, unsigned count);
    ~MVMovePitchGroupCommand() override { delete[] m_snapshots; }

    const char* GetName() const override { return "Move pitch group"; }
    void Flip() override;

private:
    MVScore& m_score;
    LList<MVPairListable<MVPitch*, MVPitchValueData>> m_pitches;
    MVMovePitchCommandSnapshot* m_snapshots = nullptr;
    unsigned m_count = 0;
};

// Takes the list and the array over from the caller (left empty).
MVCommand* MVMovePitchGroupUndo(MVScore& score, LList<MVPairListable<MVPitch*, MVPitchValueData>>& pitches,
                                LArray<MVMovePitchCommandSnapshot>& snapshots, unsigned count);
