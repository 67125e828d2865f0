#pragma once

// Commands that create, move and delete a range mark of any of the five
// kinds (hairpins, octave, pedal and guitar lines, vibratos). The tools
// make the creation and the move themselves and record the command, so
// those two get Undo first; a line kind's creation or move also hands over
// the split records it applied to the other marks of its kind, which the
// command applies again on every undo and redo.
//
// A command holds its mark exactly while the mark is detached (it stays in
// the score's vector of its kind meanwhile); only then does its destructor
// delete it. A mark that is not attached in the command's score when the
// command is made is not the command's: the command leaves it alone.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LVector.h"

class MVCell;
class MVScore;

// The mark is attached in score, between two of its cells, listed in its
// start cell, and its type is inside its kind's table.
template <class T>
bool MVIsRangeMarkOfScore(const MVScore& score, const T* mark);

template <class T>
class MVCreateRangeMarkCommand : public MVCommand {
public:
    // The mark is attached and split already applied; the command takes
    // split's records and storage and leaves split empty.
    MVCreateRangeMarkCommand(MVScore* score, T* mark, LVector<MVRangeMarkSplitData<T>>* split);
    ~MVCreateRangeMarkCommand() override;

    const char* GetName() const override;
    // Attaches the mark again between its cells, then applies the split.
    void Execute() override;
    // Detaches and holds the mark, then applies the split back.
    void Undo() override;

    T* GetHeldMark() const { return m_held; }
    const LVector<MVRangeMarkSplitData<T>>& GetSplit() const { return m_split; }

private:
    MVScore* m_score;
    MVCell* m_startCell = nullptr;
    MVCell* m_endCell = nullptr;
    T* m_mark = nullptr;
    T* m_held = nullptr;
    LVector<MVRangeMarkSplitData<T>> m_split;
};

// The command for a mark a tool created and attached (split applied);
// null without a score or for a mark not attached in it. split is emptied
// whenever a command is made.
template <class T>
MVCommand* MVCreateRangeMarkUndo(MVScore* score, T* mark, LVector<MVRangeMarkSplitData<T>>* split);

// Execute and undo are one exchange of the mark's ends with the stored
// ones.
template <class T>
class MVMoveRangeMarkCommand : public MVCommand {
public:
    // start, end and their cells: the mark's before the drag; split: the
    // records the drag applied (taken over, left empty). Cells outside the
    // score, or a note outside its cell, make a command that does nothing.
    MVMoveRangeMarkCommand(MVScore* score, T* mark, const MVCellBinding& start, const MVCellBinding& end,
                           MVCell* startCell, MVCell* endCell, LVector<MVRangeMarkSplitData<T>>* split);
    ~MVMoveRangeMarkCommand() override;

    const char* GetName() const override;
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore* m_score;
    T* m_mark = nullptr;
    MVCellBinding m_start;
    MVCellBinding m_end;
    MVCell* m_startCell = nullptr;
    MVCell* m_endCell = nullptr;
    LVector<MVRangeMarkSplitData<T>> m_split;
};

template <class T>
class MVDeleteRangeMarkCommand : public MVCommand {
public:
    MVDeleteRangeMarkCommand(MVScore* score, T* mark);
    ~MVDeleteRangeMarkCommand() override;

    const char* GetName() const override;
    // Detaches and holds the mark.
    void Execute() override;
    // Attaches it again between its cells.
    void Undo() override;

    T* GetHeldMark() const { return m_held; }

private:
    MVScore* m_score;
    T* m_mark = nullptr;
    T* m_held = nullptr;
    MVCell* m_startCell = nullptr;
    MVCell* m_endCell = nullptr;
};
