#pragma once

// The tools of range marks (hairpins, octave, pedal, guitar and vibrato
// lines): the two-click tool that draws a new mark, the move that a
// clicked mark starts (four handles: either end's point and anchor), and
// the delete a deleted mark's node hands out. Marks are edited live; the
// already-done change is recorded once, at the click or release that ends
// it.

#include <cstdint>
#include <new>

#include "app/model/MVRangeMark.h"
#include "app/model/MVScoreElements.h"
#include "app/tools/MVOperation.h"
#include "library/core/LVector.h"

class MVCell;
class MVScore;

template <class Type, class Mark>
class MVCreateRangeMarkOperation : public MVOperation {
public:
    MVCreateRangeMarkOperation(Type type, bool standardOnly, bool noOverlap)
        : nType(type), bStandardStavesOnly(standardOnly), bNoOverlapResolution(noOverlap)
    {
    }
    ~MVCreateRangeMarkOperation() override;

    int GetOperationType() override;
    bool IsResumable() override { return pMark == nullptr; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    bool IsPlaceable(const MVCell* cell) const;
    void SetLinkedRangeMark();

    Type nType;
    Mark* pMark = nullptr;
    MVCell* pStartCell = nullptr;
    MVCell* pEndCell = nullptr;
    MVCellBinding startBinding;
    MVCellBinding endBinding;
    LPointTemplate<float> line[2] = {};
    bool bStandardStavesOnly = false;
    bool bNoOverlapResolution = false;

private:
    // The mark in progress out of the score and deleted.
    void Discard();
    // Waiting again, the start following the mouse.
    void RestartAtMouse();
    // Overlap resolution applied and the create command recorded.
    void RecordCreate(Mark* mark);
};

template <class Mark>
class MVMoveRangeMarkOperation : public MVOperation {
public:
    MVMoveRangeMarkOperation(Mark* mark, bool freeOffset, bool noOverlap)
        : pMark(mark), bFreeHorizontalOffset(freeOffset), bNoOverlapResolution(noOverlap)
    {
    }

    int GetOperationType() override;
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    // Invalidates both lines, their handles and the point squares.
    void Update();
    // 1 start anchor, 2 start point, 3 end anchor, 4 end point, 0 none.
    int HitTest();
    // Keeps the piece of position e at least 0.325 stave units long.
    void ApplyConstraint(MVCellBinding& binding, unsigned int e);

    Mark* pMark = nullptr;
    LPointTemplate<float> startLine[2] = {};
    LPointTemplate<float> endLine[2] = {};
    int nHitHandle = 0;
    int nDragMode = 0;
    MVCell* pDragStartCell = nullptr;
    MVCell* pDragEndCell = nullptr;
    MVCellBinding dragStartBinding;
    MVCellBinding dragEndBinding;
    bool bFreeHorizontalOffset = false;
    bool bNoOverlapResolution = false;

private:
    void ComputeLines();
    void Commit();
};

template <class Mark>
class MVDeleteRangeMarkOperation : public MVOperation {
public:
    explicit MVDeleteRangeMarkOperation(Mark* mark) : pMark(mark) {}

    int GetOperationType() override;
    MVOperationState Start() override;

    void DeleteLinkedRangeMark();
    Mark* GetLinkedMark(MVCell& cellA, MVCell& cellB, const Mark& mark);
    bool CellBindingLinked(const MVScore& score, const MVCellBinding& a, const MVCellBinding& b) const;

    Mark* pMark = nullptr;
};

// What the marks' nodes hand out: the move on a click (a hairpin moves
// freely and is never cut by others), the delete on a delete.
template <class Mark>
MVOperation* MVMakeMoveRangeMarkOperation(Mark* mark);
template <class Mark>
MVOperation* MVMakeDeleteRangeMarkOperation(Mark* mark)
{
    return mark ? new (std::nothrow) MVDeleteRangeMarkOperation<Mark>(mark) : nullptr;
}

// The create tool of a kind with the flags of its kind; null for a type
// outside the kind's table.
MVOperation* MVCreateHairpinTool(int32_t type);
MVOperation* MVCreateOctaveMarkTool(int32_t type);
MVOperation* MVCreatePedalLineTool(int32_t type);
MVOperation* MVCreateGuitarLineTool(int32_t type);
MVOperation* MVCreateVibratoTool(int32_t type);
