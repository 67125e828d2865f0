#pragma once

// Pasting bars and staves: a bar exchange that puts bars built from
// clipboard data in place of a run of the score's bars. The staves the
// paste does not cover keep their music, which moves from the old bars
// into the new ones and back on undo. The first execution places the
// loaded notes and attachments of the command's collection in the new
// bars; later executions swap the same bars, which by then hold them.
//
// Ownership: before the first execution the collection owns every loaded
// object. Placing hands each object to the score or destroys it; after
// that the collection still names the slurs and range marks it placed
// (they live in score lists as well as in cells), and nothing else. A
// command deleted while not executed takes those out of the held bars and
// destroys them with everything else it holds.

#include <cstdint>

#include "app/commands/MVBarExchangeCommands.h"
#include "app/files/MVLoadedData.h"
#include "library/core/LVector.h"

class MVPasteStaffCommand : public MVSwapBarsCommand {
public:
    // Takes the detached bars (one cell per stave) and, by Assign, the
    // collection's objects over; both of the caller's are left empty.
    MVPasteStaffCommand(MVScore* score, uint32_t firstBar, uint32_t replacedCount, uint32_t targetStave,
                        LVector<MVBar*>& bars, MVLoadedDataBaseCollection& collection);
    ~MVPasteStaffCommand() override;

    const char* GetName() const override { return "Paste Staff"; }
    void Execute() override;
    void Undo() override;

    // Places the collection's objects in bars barOffset to barOffset +
    // barCount - 1 and staves staveOffset to staveOffset + staveCount - 1,
    // both cut at the score's end. Every index a record holds is checked
    // against those ranges and against the loaded notes: what does not
    // resolve is destroyed, never attached to a missing cell.
    static void AttachObjects(MVScore& score, MVLoadedDataBaseCollection& collection, uint32_t barOffset,
                              uint32_t barCount, uint32_t staveOffset, uint32_t staveCount);
    // Takes the placed slurs off their notes and the placed range marks
    // out of their cells.
    static void DetachObjects(MVScore& score, MVLoadedDataBaseCollection& collection);
    template <class T>
    static void DetachLoadedRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks);

private:
    // The contents of every stave but the target between the new bars and
    // the score's bars at their places.
    void MoveOtherStaves(bool intoNewBars);
    // The held similes of every stave but the target, onto the bars now
    // in place.
    void RestoreOtherSimileMarks();

    uint32_t m_targetStave;
    bool m_attachPending = true;
    bool m_executed = false;
    MVLoadedDataBaseCollection m_collection;
    uint32_t m_newCount;
};

class MVPasteBarsCommand : public MVSwapBarsCommand {
public:
    // copiedStaveCount: the staves the bar data covers, from stave 0; the
    // others keep their music.
    MVPasteBarsCommand(MVScore* score, uint32_t firstBar, uint32_t replacedCount, LVector<MVBar*>& bars,
                       MVLoadedDataBaseCollection& collection, uint32_t copiedStaveCount);
    ~MVPasteBarsCommand() override;

    const char* GetName() const override { return "Paste Measures"; }
    void Execute() override;
    void Undo() override;

private:
    void MoveUncoveredStaves(bool intoNewBars);

    bool m_attachPending = true;
    bool m_executed = false;
    MVLoadedDataBaseCollection m_collection;
    uint32_t m_copiedStaveCount;
    uint32_t m_newCount;
};

// Each record's range mark between the cells its start and end name,
// bound to its notes; a mark outside the usable bars (barCount) or staves
// (staveCount), bound to a note that was not placed, or without both
// cells on one stave leaves the score's list and is deleted.
template <class T>
void MVAttachLoadedRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks, LVector<MVLoadedNote>& notes,
                              uint32_t barOffset, uint32_t barCount, uint32_t staveOffset, uint32_t staveCount);

// Null, with the bars and the collection still the caller's, without
// score or bars, for a stave past the last, a run that reaches past the
// score's end, or bars that are attached, given twice or without one cell
// per stave.
MVPasteStaffCommand* MVPasteStaffExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave,
                                           LVector<MVBar*>& bars, MVLoadedDataBaseCollection& collection);
// The same refusals; a copied stave count past the score's staves counts
// as every stave.
MVPasteBarsCommand* MVPasteBarsExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, LVector<MVBar*>& bars,
                                         MVLoadedDataBaseCollection& collection, uint32_t copiedStaveCount);
