#pragma once

// The operations on whole bars: a bar line dragged to share the room of two
// bars, a bar line inserted (bars appended past the end while the pointer is
// there), a two-bar multi-measure rest, a volta drawn over a range of bars,
// and a bar marker or tempo mark dragged.

#include "app/model/MVScoreTypes.h"
#include "app/tools/MVOperation.h"
#include "library/core/LVector.h"

class MVBar;
class MVCommand;
struct MVCellLayout;

class MVMoveBarLineOperation : public MVOperation {
public:
    explicit MVMoveBarLineOperation(MVBar* dragged) : bar(dragged) {}
    ~MVMoveBarLineOperation() override;

    int GetOperationType() override { return kMVOperationMoveBarLine; }
    MVOperationState Start() override;
    void Cancel() override;
    void Finish() override;
    bool ChangeCursor() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;
    // Repaints the feedback line.
    void Update();

    MVBar* bar;
    MVBar* nextBar = nullptr;
    float startWidth = 0;
    float nextStartWidth = 0;
    float markerPlace = 0;
    float nextMarkerPlace = 0;
    // One per cell of each bar, new[]; handed to the command on Finish.
    MVCellLayout* layouts = nullptr;
    MVCellLayout* nextLayouts = nullptr;
    LPointTemplate<float> lineStart{0, 0};
    LPointTemplate<float> lineEnd{0, 0};
};

class MVInsertBarLineOperation : public MVOperation {
public:
    static constexpr unsigned kMaxAppendedBars = 8;

    explicit MVInsertBarLineOperation(MVBarLineType type) : barLineType(type) {}
    ~MVInsertBarLineOperation() override;

    int GetOperationType() override { return kMVOperationInsertBarLine; }
    void Cancel() override;
    void Defer() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    // Takes the previewed insertion and simile deletions back.
    void ResetBar();
    // Takes the appended bars back (false) or hands them on (true).
    void ResetNewStaffBars(bool keep);
    void ResetSimileCommands(bool keep);
    // Deletions of the bar's simile marks that a line at x would cut.
    void CreateSimileCommands(MVBar* target, float x);
    // Where a line may go in the bar: x moved off the notes, false when no
    // place is left.
    static bool FindLinePlace(const MVBar& target, float& x);

    MVBarLineType barLineType;
    MVCommand* command = nullptr;
    MVCommand* appendedBars[kMaxAppendedBars] = {};
    unsigned appendedCount = 0;
    LVector<MVCommand*> simileCommands;
    MVBar* menuBar = nullptr;
};

class MVInsertMultiMeasureRest : public MVOperation {
public:
    ~MVInsertMultiMeasureRest() override;

    int GetOperationType() override { return kMVOperationInsertMultiMeasureRest; }
    void Cancel() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    bool EvScoreAction() override { return false; }

    MVCommand* command = nullptr;
    MVBar* restBar = nullptr;
};

class MVInsertVoltaOperation : public MVOperation {
public:
    MVInsertVoltaOperation(int32_t endingNumber, bool form) : number(endingNumber), open(form) {}
    ~MVInsertVoltaOperation() override;

    int GetOperationType() override { return kMVOperationInsertVolta; }
    void Cancel() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;

    MVCommand* command = nullptr;
    int32_t firstBar = -1;
    int32_t number;
    bool open;
};

class MVMoveRepeatOperation : public MVOperation {
public:
    explicit MVMoveRepeatOperation(MVBar* marked) : bar(marked) {}

    int GetOperationType() override { return kMVOperationMoveRepeat; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Cancel() override;

    MVBar* bar;
    float startPlace = 0;
    float startCursorX = 0;
};

class MVMoveMetronomeOperation : public MVOperation {
public:
    explicit MVMoveMetronomeOperation(MVBar* marked) : bar(marked) {}

    int GetOperationType() override { return kMVOperationMoveMetronome; }
    MVOperationState Start() override;
    void Cancel() override;
    void Finish() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override { return MVOperationFinished; }
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;
    void Update();

    MVBar* bar;
    float unit = 0;
    LPointTemplate<float> startOffset{0, 0};
    LPointTemplate<float> startCursor{0, 0};
    LPointTemplate<float> line[2] = {{0, 0}, {0, 0}};
};

// Null without a bar or a score.
MVOperation* MVCreateMoveMetronomeOperation(MVBar* bar);
// The bar line's click: a drag inside its system, else the bar-line menu;
// null without the chain of system, page and score.
MVOperation* MVCreateBarLineClickOperation(MVBar* bar);
