#pragma once

// The palette tools that set a clef, key, time signature, repeat bar line or
// bar marker: the value is tried out on the cell under the pointer (a real,
// executed command) and a click keeps it. And the click on an existing clef,
// time signature or system-end bar line, which opens its radial menu.

#include "app/model/MVScoreTypes.h"
#include "app/tools/MVOperation.h"

class MVCell;
class MVCommand;

// What every property tool shares: the hovered cell, its previewed command
// and whether the scene owes a rebuild.
class MVCellPropertyPreview : public MVOperation {
public:
    ~MVCellPropertyPreview() override;

    int GetOperationType() override { return kMVOperationSetCellProperty; }
    bool IsResumable() override { return true; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvRButtonDown() override { return MVOperationCancelled; }
    void Cancel() override;

    MVCell* cell = nullptr;
    MVCommand* command = nullptr; // owned until handed to the stack
    bool needsRefresh = false;
    // The key and time previews change the bars the view shows and a page
    // more; the rest of the run waits until the preview is kept.
    bool bCutShort = false;

protected:
    // Leaves command null when the cell already has the value.
    virtual void CreateCommand(MVCell* target) = 0;
    // Undoes the preview; without commit the caller lays out afterwards.
    void Revert(bool commit);
    // Takes the command over in place of the held one.
    void ReplaceCommand(MVCommand* replacement);
    // The held command goes to the stack as already done.
    void HandOver();
    // The bar before which a preview from the target's bar stops: the
    // first bar past the page after the last one shown; none for a full
    // run. Sets bCutShort when same(bar) holds from the target's bar to it.
    template <class F>
    uint32_t PreviewEnd(const MVCell& target, F same);
    // A preview cut short is made again over its whole run, as kept.
    void CompleteRun();

private:
    bool m_fullRun = false;
    uint32_t m_previewEnd = kMVIndexNone;
};

template <class T>
class MVSetCellPropertyOperation : public MVCellPropertyPreview {
public:
    explicit MVSetCellPropertyOperation(T v) : value(v), previousValue(v) {}

    MVOperationState EvLButtonUp() override;
    bool ChangeCursor() override;

    T value;
    // The key tool keeps -1 when the bar's staves had different keys.
    T previousValue;

protected:
    void CreateCommand(MVCell* target) override;
};

// Each instance has its own command, commit and cursor.
template <>
void MVSetCellPropertyOperation<MVClefType>::CreateCommand(MVCell* target);
template <>
MVOperationState MVSetCellPropertyOperation<MVClefType>::EvLButtonUp();
template <>
bool MVSetCellPropertyOperation<MVClefType>::ChangeCursor();
template <>
void MVSetCellPropertyOperation<MVKeyType>::CreateCommand(MVCell* target);
template <>
MVOperationState MVSetCellPropertyOperation<MVKeyType>::EvLButtonUp();
template <>
bool MVSetCellPropertyOperation<MVKeyType>::ChangeCursor();
template <>
void MVSetCellPropertyOperation<MVTimeSignature>::CreateCommand(MVCell* target);
template <>
MVOperationState MVSetCellPropertyOperation<MVTimeSignature>::EvLButtonUp();
template <>
bool MVSetCellPropertyOperation<MVTimeSignature>::ChangeCursor();
template <>
void MVSetCellPropertyOperation<MVBarLineType>::CreateCommand(MVCell* target);
template <>
MVOperationState MVSetCellPropertyOperation<MVBarLineType>::EvLButtonUp();
template <>
bool MVSetCellPropertyOperation<MVBarLineType>::ChangeCursor();
template <>
void MVSetCellPropertyOperation<MVBarLineRepeat>::CreateCommand(MVCell* target);
template <>
MVOperationState MVSetCellPropertyOperation<MVBarLineRepeat>::EvLButtonUp();
template <>
bool MVSetCellPropertyOperation<MVBarLineRepeat>::ChangeCursor();

// A click on what is there: the release opens the menu of the object.
template <class T>
class MVChangeCellPropertyOperation : public MVOperation {
public:
    MVChangeCellPropertyOperation(T v, MVCell* target) : value(v), cell(target) {}

    int GetOperationType() override { return kMVOperationChangeCellProperty; }
    bool IsResumable() override { return true; }
    bool ChangeCursor() override { return false; }
    MVOperationState EvLButtonUp() override;

    T value;
    MVCell* cell;
};

template <>
MVOperationState MVChangeCellPropertyOperation<MVClefType>::EvLButtonUp();
template <>
MVOperationState MVChangeCellPropertyOperation<MVTimeSignature>::EvLButtonUp();
template <>
MVOperationState MVChangeCellPropertyOperation<MVBarLineType>::EvLButtonUp();

// The alert's texts, shared with the tests.
extern const char* const kMVClefQuestionHeading;
extern const char* const kMVClefQuestionText;
extern const char* const kMVClefKeepPitch;
extern const char* const kMVClefKeepPositions;
