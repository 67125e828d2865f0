#pragma once

// The clef of a stave from a cell on, the key signature of one or all
// staves from a bar on, and the time signature of a run of equal bars.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVSavedPitches.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;
class MVPitch;
class MVScore;
struct MVAutoFormatBarData;

// A clef of a special kind changes the stave's kind instead of its clef.
// A clef that widens a bar of a full system takes the room it lacks out of
// that bar's body, so that the system keeps its bars.
class MVSetClefCommand : public MVCommand {
public:
    MVSetClefCommand(MVScore* score, MVCell* cell, MVClefType clef, bool keepPositions);
    ~MVSetClefCommand() override;
    const char* GetName() const override { return "Set Clef"; }
    void Execute() override;
    void Undo() override;
    void NotifyEditor(MVEditorView* view) override;

private:
    void ExchangeClef();
    // The bars whose shown clef the change can widen: the cell's, the
    // system starts of its run and the bar after the run.
    void CollectShownClefs();
    void MakeRoom();
    void FreeSavedBars();

    MVScore* m_score;
    MVCell* m_cell;
    MVClefType m_clef;
    bool m_keepPositions;
    bool m_changesKind;
    bool m_done = false;
    LVector<MVSavedPitch> m_steps;
    MVCell* m_stop = nullptr;
    // Owned; none when the stave keeps its kind.
    MVCommand* m_staveType = nullptr;
    // The bars CollectShownClefs found and the clef width each showed.
    LVector<MVBar*> m_shownBars;
    LVector<float> m_shownWidths;
    // Owned: the bars whose bodies gave room, as they were.
    LVector<MVAutoFormatBarData*> m_savedBars;
};

// Null for a null cell or a clef out of range.
MVCommand* MVSetClefExecution(MVScore* score, MVCell* cell, MVClefType clef, bool keepPositions);

// The key of one stave from a cell on, optionally transposing its notes.
// A wider key signature takes its room out of the bar's body, so that the
// bar keeps its total width. A stop cell ends the run there, as a cell of
// another key would: a preview changes only the bars it shows.
class MVSetKeyCommand : public MVCommand {
public:
    MVSetKeyCommand(MVScore* score, MVCell* cell, MVKeyType key, bool transpose, int semitones,
                    MVCell* stop = nullptr);
    ~MVSetKeyCommand() override;
    const char* GetName() const override { return "Set Key Signature"; }
    void Execute() override;
    void Undo() override;
    void NotifyEditor(MVEditorView* view) override;

private:
    void ExchangeKey();
    // Marks what the change shows in: the run's signatures, and its notes
    // where they change.
    void MarkRun(bool transposing);
    void MakeRoom();
    void FreeSavedBars();
    // The widest key signature of the bar's standard staves.
    float WidestKeySignature(const MVBar& bar) const;

    MVScore* m_score;
    MVCell* m_cell;
    MVCell* m_continue = nullptr;
    MVKeyType m_key;
    bool m_transpose;
    int m_semitones;
    bool m_done = false;
    LVector<MVSavedPitch> m_spellings;
    LVector<MVAutoFormatBarData*> m_savedBars;
    // The header each saved bar had before its room was made: a key
    // changed again before the next layout makes the same room.
    LVector<float> m_savedKeyWidths;
};

// One command per stave that needs the key, in a group; direction > 0
// transposes up, < 0 down, 0 not at all (tablature staves always follow
// when a direction is given). Null when no stave needs a change or the
// key is out of range. With endBar the run of every stave stops before
// that bar.
MVCommand* MVSetKeyExecution(MVScore& score, MVBar& bar, MVKeyType key, bool transpose, int direction,
                             uint32_t endBar = kMVIndexNone);

// The time signature of a bar and of the bars directly after it that had
// the same one. A signature of an unknown kind, or whose beat unit is 0 or
// finer than the score's time, is refused: the command changes nothing.
// With endBar the run stops before that bar.
class MVSetTimeSignatureCommand : public MVFlipCommand {
public:
    MVSetTimeSignatureCommand(MVScore* score, MVBar* bar, const MVTimeSignature& signature,
                              uint32_t endBar = kMVIndexNone);
    const char* GetName() const override { return "Set Time Signature"; }
    void Flip() override;
    void NotifyEditor(MVEditorView* view) override;
    uint32_t GetRunLength() const { return m_run; }
    bool IsValid() const { return m_valid; }

    static bool IsValidSignature(const MVTimeSignature& signature);

private:
    MVScore* m_score;
    MVBar* m_bar;
    MVTimeSignature m_signature;
    uint32_t m_run = 1;
    bool m_valid;
};
