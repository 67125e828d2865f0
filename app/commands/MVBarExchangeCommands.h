#pragma once

// Exchanging whole bars and clearing cells. One exchange of a range of
// the score's bars with bars the command holds inserts (nothing taken
// out), deletes (nothing put in) or replaces bars; running it again puts
// the score back exactly, so execute and undo are the same step. What
// points into the range from outside (similes, pitch connections, volta
// brackets) is cut off on the way out and joined again on the way back.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNoteCommands.h"
#include "app/model/MVScore.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVSwapBarsCommand : public MVCommand {
public:
    // No bar-line type saved.
    static constexpr int32_t kNoBarLine = 6;

    // Takes the bars over; the caller's vector is left empty. The bars are
    // detached, with one cell per stave.
    MVSwapBarsCommand(MVScore* score, uint32_t first, uint32_t count, LVector<MVBar*>& bars);
    // The held bars, similes, cut-off connections and placeholder bar.
    ~MVSwapBarsCommand() override;

    const char* GetName() const override { return "Swap Measures"; }
    void Execute() override { Swap(); }
    void Undo() override { Swap(); }

    // Takes the range out, puts the held bars in at its place and holds
    // what came out.
    void Swap();
    // For pasting over bars: the held similes of staves first to first +
    // count - 1 go back into the score, each onto the bar now standing
    // where its own bar stood when that bar is out.
    void RestoreSimileMarks(uint32_t firstStave, uint32_t staveCount);

    uint32_t GetFirst() const { return m_first; }
    uint32_t GetCount() const { return m_count; }
    const LVector<MVBar*>& GetHeldBars() const { return m_bars; }

protected:
    // Nothing to put in yet.
    MVSwapBarsCommand(MVScore* score, uint32_t first, uint32_t count);

    MVScore* m_score;
    LVector<MVBar*> m_bars;
    uint32_t m_first;
    uint32_t m_count;
    // Slots of detached similes; a slot a paste put back is null.
    LVector<MVSimile*> m_similes;
    // Each held simile's place in the score's list when it was detached.
    LVector<uint32_t> m_simileOrder;
    // Similes RestoreSimileMarks moved onto the bars put in, with the cells
    // they came from: the next exchange takes them back there.
    struct MovedSimile {
        MVSimile* simile = nullptr;
        MVCell* cell = nullptr;
        uint32_t place = 0;
    };
    LVector<MovedSimile> m_movedSimiles;
    // Only its three connection vectors are used.
    MVNoteDeletionRecord m_connections;
    LList<MVVoltaAttachment> m_voltas;
    // Stands in for the bars when every bar was taken out; made once.
    MVBar* m_placeholder = nullptr;
    int32_t m_savedBarLine = kNoBarLine;
};

// Null without score, when nothing would change, or for bars that are
// null, attached, given twice or without one cell per stave; the caller
// keeps them then.
MVSwapBarsCommand* MVSwapBarsExecution(MVScore* score, uint32_t first, uint32_t count, LVector<MVBar*>& bars);

// One bar replaced by a multi-measure rest bar, which takes over the cell
// texts of the bar it replaces.
class MVInsertMultiMeasureRestCommand : public MVSwapBarsCommand {
public:
    // Takes the detached rest bar over.
    MVInsertMultiMeasureRestCommand(MVScore* score, uint32_t index, MVBar* restBar);
    // Done, the texts in the rest bar let go of the notes of the replaced
    // bar, which goes with the command.
    ~MVInsertMultiMeasureRestCommand() override;

    const char* GetName() const override { return "Insert MultiMeasure Rest"; }
    void Execute() override;
    void Undo() override;

private:
    MVBar* m_restBar;
};

// Null without score, without a detached bar of one cell per stave, or
// for an index past the last bar; the caller keeps the bar then.
MVInsertMultiMeasureRestCommand* MVInsertMultiMeasureRestExecution(MVScore* score, uint32_t index, MVBar* bar);

// The number of measures a bar stands for; 0 makes it an ordinary bar.
class MVSetMultiMeasureRestCommand : public MVCommand {
public:
    MVSetMultiMeasureRestCommand(MVScore* score, MVBar* bar, uint32_t count);

    const char* GetName() const override { return "Set MultiMeasure Rest Duration"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore* m_score;
    MVBar* m_bar;
    uint32_t m_count;
};

// Empties one stave's cells over a run of bars; the old cells are held
// whole and come back on undo. Tempo changes of stave 0 stay in their
// bars, unbound from the notes that go.
class MVDeleteCellsCommand : public MVFlipCommand {
public:
    MVDeleteCellsCommand(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave);
    // The held cells and the cut-off connections.
    ~MVDeleteCellsCommand() override;

    const char* GetName() const override { return "Clear Cell"; }
    void Flip() override;

private:
    MVScore* m_score;
    uint32_t m_firstBar;
    uint32_t m_stave;
    // One slot per bar of the run; empty until the first flip.
    LVector<MVCell*> m_cells;
    MVNoteDeletionRecord m_connections;
    LVector<MVDynamicTempoBindingNote> m_tempos;
};

// Null without score, for a stave past the last or a run of no bar of the
// score.
MVDeleteCellsCommand* MVDeleteCellsExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave);
