#pragma once

// Commands that change how long a note lasts: note type and dots, the
// shortening of a note into tied-free parts and rests, notes into rests
// and back, the ends of tuplets, and incomplete bars filled with rests.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNotePlaces.h"
#include "app/layout/MVAutoLayout.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class MVBar;
class MVBaseNote;
class MVNote;
class MVPitch;
class MVScore;
class MVSlideMark;
class MVTie;
class MVTuplet;
class MVCell;
class MVVoice;

// Notes and grace notes alike.
class MVSetDurationCommand : public MVFlipCommand {
public:
    MVSetDurationCommand(MVScore* score, MVBaseNote* note, MVNoteType type);
    const char* GetName() const override { return "Set Duration"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    MVNoteType m_other;
};

class MVSetDotsCommand : public MVFlipCommand {
public:
    MVSetDotsCommand(MVScore* score, MVBaseNote* note, uint32_t dots);
    const char* GetName() const override { return "Set Dots"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVBaseNote* m_note;
    uint32_t m_other;
};

// Shortens a note by a reduction: the note keeps the first part of what
// remains, the rest of it becomes further notes and, with the fill flag,
// the freed time becomes rests. Redo puts back the same objects.
class MVReduceDurationCommand : public MVCommand {
public:
    MVReduceDurationCommand(MVScore& score, MVNote& note, bool wholeBarRest, uint32_t reduction, bool fill);
    ~MVReduceDurationCommand() override;
    const char* GetName() const override { return "Reduce note duration"; }
    void Execute() override;
    void Undo() override;

private:
    // Puts a recorded or new note into the voice at x; false when memory ran out.
    bool Place(MVAutoFormatNoteData& record, float x);
    bool MakeNote(MVNoteType type, uint32_t dots, bool rest, float x, LVector<MVAutoFormatNoteData>& records);

    MVScore* m_score;
    MVNote* m_note;
    bool m_wholeBarRest;
    uint32_t m_reduction;
    bool m_fill;
    MVNoteType m_formerType;
    uint32_t m_formerDots;
    MVVoice* m_voice = nullptr;
    MVBar* m_bar = nullptr;
    bool m_done = false;
    // Made on the first execution; the same objects on every redo.
    bool m_made = false;
    LVector<MVTuplet*> m_tuplets;
    LVector<MVAutoFormatNoteData> m_splitNotes;
    LVector<MVAutoFormatNoteData> m_rests;
    // The bar's cell layouts and body width before the change.
    MVAutoFormatBarData* m_saved = nullptr;
    // Every note of the bar at its place before the change: the saved
    // layouts go back note by note in voice order, which the change may
    // have altered.
    LVector<MVNotePlace> m_places;
};

MVCommand* MVReduceDurationExecution(MVScore& score, MVNote& note, bool wholeBarRest, unsigned reduction, bool fill);

// A pitch deleted. In strict auto format a note's last pitch leaves a rest
// of the note's value in its place, so that the bar keeps its time; a rest,
// a grace note or a pitch of a chord goes as MVDeletePitchExecution has it.
MVCommand* MVDeletePitchKeepingTimeExecution(MVScore* score, MVPitch* pitch);

// Turns a note into a rest and back; with handle-attachments, its tie,
// arpeggio, slide marks and pitch connections go and come back with it.
class MVSetRestCommand : public MVFlipCommand {
public:
    MVSetRestCommand(MVScore* score, MVPitch* pitch, bool toRest, bool placeOrRestoreStep);
    ~MVSetRestCommand() override;
    const char* GetName() const override;
    void Flip() override;

private:
    void PlaceRest();

    MVScore* m_score;
    MVPitch* m_pitch;
    bool m_toRest;
    bool m_handleAttachments;
    // Held while the note is a rest.
    MVTie* m_tie = nullptr;
    bool m_tieHeld = false;
    MVArpeggioType m_arpeggio = MVArpeggioNone;
    MVSlideMark* m_slideIn = nullptr;
    MVSlideMark* m_slideOut = nullptr;
    LVector<MVPitch*> m_heldPitches;
    LVector<MVConnectionAttachment<MVGlissando, MVPitch>> m_glissandi;
    LVector<MVConnectionAttachment<MVShiftSlide, MVPitch>> m_shiftSlides;
    LVector<MVConnectionAttachment<MVStringArticulation, MVPitch>> m_stringArticulations;
    // 75 when none was recorded.
    uint32_t m_step = 75;
    bool m_placeOrRestoreStep;
};

// Moves the first or the last note of a tuplet to another note.
class MVSetTupletNoteCommand : public MVFlipCommand {
public:
    MVSetTupletNoteCommand(MVScore* score, MVTuplet* tuplet, MVNote* note, bool firstNote);
    const char* GetName() const override { return "Set tuplet note"; }
    void Flip() override;

private:
    MVScore* m_score;
    MVTuplet* m_tuplet;
    MVNote* m_note;
    bool m_firstNote;
};

// Fills every voice of a run of bars that has notes but is short of its
// bar with rests.
class MVFillWithRestsCommand : public MVCommand {
public:
    MVFillWithRestsCommand(MVScore& score, unsigned firstBar, unsigned barCount);
    ~MVFillWithRestsCommand() override;
    const char* GetName() const override { return "Fill measure with rests"; }
    void Execute() override;
    void Undo() override;

private:
    struct Rest {
        MVNote* rest = nullptr;
        MVPitch* pitch = nullptr;
        MVVoice* voice = nullptr;
    };

    MVScore* m_score;
    unsigned m_firstBar;
    unsigned m_barCount;
    bool m_done = false;
    bool m_made = false;
    LVector<Rest> m_rests;
};

MVCommand* MVFillWithRestsCommandExecution(MVScore& score, unsigned firstBar, unsigned barCount);

// After a note entered its voice: a whole-bar rest beside it goes and the
// bar's time left over becomes rests after the voice's last note; without
// one, when the voice now runs past its bar, the rests nearest the note
// (after it first, then before it) give up the time the note takes, and
// what they had over stays as rests. The change is made at once and the
// command returned done (Undo first), a group of note deletions and rest
// insertions; null when nothing had to change. A voice whose rests cannot
// make the room is left as it is.
MVCommand* MVRestsGiveWayExecution(MVScore& score, MVNote& note);

// Strict auto format, after a note entered its voice (and rests gave way):
// a voice that still runs past its bar is kept at its meter. The notes after
// the new note give up its time, nearest first (a note is shortened at its
// end, so nothing later moves); when the new note itself crosses the bar
// line it is cut there and continues, tied, at the start of the next bar
// (a bar is appended after the last), where the same happens. Done at once
// and returned done (Undo first); null when nothing had to change.
MVCommand* MVStrictEntryExecution(MVScore& score, MVNote& note);

// The note value of a note or rest as the duration menus change it: a
// whole-bar rest alone in its bar keeps the bar's time (the new value and
// rests after it), and a rest beside notes never becomes a whole rest,
// which would stand for the whole bar (null: no change offered).
MVCommand* MVChangeDurationExecution(MVScore* score, MVBaseNote* note, MVNoteType type);

// The same over the voices of a cell that hold a whole-bar rest beside
// notes, after notes arrived there (a paste, a drag): made on the first
// Execute, the same change on every redo.
class MVBarRestsGiveWayCommand : public MVCommand {
public:
    MVBarRestsGiveWayCommand(MVScore& score, MVCell& cell) : m_score(&score), m_cell(&cell) {}
    ~MVBarRestsGiveWayCommand() override { delete m_done; }
    const char* GetName() const override { return "Insert Pitch"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore* m_score;
    MVCell* m_cell;
    MVGroupCommand* m_done = nullptr;
    bool m_made = false;
};

// Whether a voice of the cell holds a whole-bar rest beside notes.
bool MVCellHasBarRestBesideNotes(const MVCell& cell);
