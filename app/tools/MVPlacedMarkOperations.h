#pragma once

// The tools that place marks freely in a bar cell, anchored to the nearest
// note: bar texts, dynamics, chord symbols, tempo changes and handbell
// marks. A create operation follows the mouse with the mark in progress
// and records it on the click; a move operation, made when a placed mark
// is clicked, drags the mark or its anchor and nudges it by key.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVOperation.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGeometry.h"

class MVCell;
class MVCommand;
class MVScore;

// A cell may take a placed mark: its bar is no multi-measure rest and no
// simile mark covers it; tempo changes also need the first stave.
bool MVCellTakesPlacedMark(const MVCell* cell, bool tempo);
// The display bits of chords made from the description: the "ChordFlag"
// setting (the description's own bits when the setting is missing or no
// whole number) kept to its three low bits; a description without a chart
// shows its name, plus the setting's bit 4.
uint8_t MVChordToolDisplayMode(const MVChordInfo& info);
// The description draws no chart: no strings, or every string muted.
bool MVChordInfoHasNoDiagram(const MVChordInfo& info);
// Family, size unit and size (to float precision); style bits are not
// compared.
bool MVSameTextFontForMatch(const LFontAttributes& a, const LFontAttributes& b);

// Dynamics, chords, tempo changes and handbell marks share one create
// operation over their kind's few differences.
template <class T>
class MVCreateCellMarkOperation : public MVOperation {
public:
    ~MVCreateCellMarkOperation() override;

    int GetOperationType() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    MVOperationState Start() override;
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    T* pMark = nullptr; // owned while in no cell
    MVCell* pCell = nullptr;
    MVCellBinding binding;
    LPointTemplate<float> line[2];
    float fLift = 0;

protected:
    // A fresh detached mark of the tool's kind; null when none can be made.
    virtual T* NewMark() = 0;
    // Called after the placement was recorded.
    virtual void Placed(T& mark) { (void)mark; }
};

class MVCreateDynamicsOperation : public MVCreateCellMarkOperation<MVDynamics> {
public:
    explicit MVCreateDynamicsOperation(MVDynamicsType type) : nType(type) {}
    MVDynamicsType nType;

protected:
    MVDynamics* NewMark() override;
};

class MVCreateChordOperation : public MVCreateCellMarkOperation<MVChord> {
public:
    explicit MVCreateChordOperation(const MVChordInfo& info);
    MVChordInfo chordInfo;
    uint8_t nDisplayMode = 0;

protected:
    MVChord* NewMark() override;
    void Placed(MVChord& chord) override;
};

class MVCreateDynamicTempoOperation : public MVCreateCellMarkOperation<MVDynamicTempo> {
public:
    MVCreateDynamicTempoOperation(MVDynamicTempoType type, const MVDynamicTempoProp* props);
    MVDynamicTempoType nType;
    MVDynamicTempoProp properties;
    bool bHasProperties = false;

protected:
    MVDynamicTempo* NewMark() override;
};

class MVCreateHandbellMarkOperation : public MVCreateCellMarkOperation<MVHandbellMark> {
public:
    explicit MVCreateHandbellMarkOperation(MVHandbellMarkType type) : nType(type) {}
    MVHandbellMarkType nType;

protected:
    MVHandbellMark* NewMark() override;
};

// The text tool: a guide under the mouse, a new text with its dialog on
// the click, a click on a text opens that text.
class MVCreateTextOperation : public MVOperation {
public:
    int GetOperationType() override { return kMVOperationCreateText; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    MVOperationState Start() override;
    bool ChangeCursor() override;
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    // The font of the text nearest T (baseline) and X among those whose
    // baseline lies within an eighth of a stave unit; false when none.
    bool MatchFont(float baselineY, float x, LFontAttributes& out) const;

    MVCell* pCell = nullptr;
    MVCellBinding binding;
    LPointTemplate<float> line[2];
    float fLift = 0; // the last text font's ascent
};

// The move operations of the five kinds.
template <class T>
class MVMoveCellMarkOperation : public MVOperation {
public:
    explicit MVMoveCellMarkOperation(T* mark);

    int GetOperationType() override;
    // Not mid-drag: an auto-save waits for the release.
    bool IsResumable() override { return nDragMode == 0; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonDown() override;
    MVOperationState EvRButtonUp() override;
    MVOperationState EvKeyDown(LKey key, bool& handled) override;
    MVOperationState Start() override;
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;
    // 1 when the mouse is within 4 pixels of the anchor.
    int HitTest() const;

    T* pMark;
    MVCell* pStartCell = nullptr;
    MVCellBinding binding;
    MVCellBinding startBinding;
    MVVector2T<float> grab;
    LPointTemplate<float> line[2];
    int nHitHandle = 0;
    int nDragMode = 0; // 0 hover, 1 the anchor, 2 the mark
    float fLift = 0;

private:
    // The binding into the mark, shown.
    void Apply();
    void Invalidate();
};

using MVMoveTextOperation = MVMoveCellMarkOperation<MVCellText>;
using MVMoveDynamicsOperation = MVMoveCellMarkOperation<MVDynamics>;
using MVMoveChordOperation = MVMoveCellMarkOperation<MVChord>;
using MVMoveDynamicTempoOperation = MVMoveCellMarkOperation<MVDynamicTempo>;
using MVMoveHandbellMarkOperation = MVMoveCellMarkOperation<MVHandbellMark>;

extern template class MVCreateCellMarkOperation<MVDynamics>;
extern template class MVCreateCellMarkOperation<MVChord>;
extern template class MVCreateCellMarkOperation<MVDynamicTempo>;
extern template class MVCreateCellMarkOperation<MVHandbellMark>;
extern template class MVMoveCellMarkOperation<MVCellText>;
extern template class MVMoveCellMarkOperation<MVDynamics>;
extern template class MVMoveCellMarkOperation<MVChord>;
extern template class MVMoveCellMarkOperation<MVDynamicTempo>;
extern template class MVMoveCellMarkOperation<MVHandbellMark>;

MVOperation* MVCreateMoveTextOperation(MVCellText* text);
MVOperation* MVCreateMoveDynamicsOperation(MVDynamics* dynamics);
MVOperation* MVCreateMoveChordOperation(MVChord* chord);
MVOperation* MVCreateMoveDynamicTempoOperation(MVDynamicTempo* tempo);
MVOperation* MVCreateMoveHandbellMarkOperation(MVHandbellMark* mark);
