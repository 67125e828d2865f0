#pragma once

// Automatic bar formatting: every voice of a run of bars made to hold
// exactly its bar's time. Excess notes are carried into the following
// bars (cut at the bar line and continued by tied notes), bars are added
// where the content needs them, short voices take back their tied
// continuations and, on request, are filled with rests.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNotePlaces.h"
#include "app/layout/MVAutoLayout.h"
#include "app/model/MVNoteTime.h"
#include "library/core/LVector.h"

class MVBar;
class MVNote;
class MVPitch;
class MVScore;
class MVTie;
class MVVoice;

class MVAutoFormatCommand : public MVCommand {
public:
    MVAutoFormatCommand(MVScore& score, unsigned firstBar, unsigned barCount, bool fillWithRests);
    ~MVAutoFormatCommand() override;
    const char* GetName() const override { return "Auto format score"; }
    void Execute() override;
    void Undo() override;

private:
    struct NewBars {
        MVBar* bar = nullptr;
        LVector<MVBar*> bars;
    };
    struct AddedTie {
        MVPitch* pitch = nullptr;
        MVTie* tie = nullptr;
    };
    // A note being carried, and how much of it is placed already.
    struct Carried {
        MVNote* note = nullptr;
        int32_t nominal = 0;
        int32_t overlap = 0;
    };

    void AddBars();
    void ReduceVoice(MVVoice& voice, uint32_t barTime);
    void FillVoice(MVVoice& voice, uint32_t barTime, uint32_t total);
    void CutNote(MVNote* note, uint32_t time);
    void MoveNoteCut(MVNote* note, MVVoice& target, uint32_t time, float& x);
    void ContinueNote(MVNote* source, MVVoice& target, uint32_t time, bool tiedOn, float& x);
    void AddTies(MVNote* note, bool record);
    MVNote* NextTiedNote(MVNote* note) const;
    // A new note with copies of the source's pitches, or a new rest.
    MVNote* MakePart(const MVNote* source, MVNoteType type, uint32_t dots, bool copyPitches);
    void RecordAdded(MVNote* note);
    void RecordMoved(MVNote* note);
    // Returns every moved note to its recorded state and records the state
    // it leaves, so that the next call goes back again.
    void MoveNotes(bool backwards);
    void Respace();

    MVScore* m_score;
    unsigned m_firstBar;
    unsigned m_barCount;
    bool m_fill;
    bool m_formerStrict;
    bool m_done = false;
    bool m_made = false;
    LVector<NewBars> m_newBars;
    LVector<MVAutoFormatNoteData> m_addedNotes;
    LVector<MVAutoFormatNoteData> m_movedNotes;
    // Owned; every bar from the first of the run to the end of the score,
    // since the formatting re-spaces them all.
    LVector<MVAutoFormatBarData*> m_savedBars;
    LVector<AddedTie> m_addedTies;
    // Every note of the saved bars at its first place, so that undo can
    // put the voices back in their order before their layouts return.
    LVector<MVNotePlace> m_places;
    // The same after the first execution, every bar from the first on:
    // redo puts the notes and layouts back as they were then instead of
    // spacing the bars again, which would not give the same places.
    LVector<MVNotePlace> m_donePlaces;
    LVector<MVAutoFormatBarData*> m_doneBars;
    // Saves what the first execution left, and restores it on redo.
    void SaveDone();
    void RestoreDone();
};

MVCommand* MVAutoFormatExecution(MVScore& score, unsigned firstBar, unsigned barCount, bool fillWithRests);
