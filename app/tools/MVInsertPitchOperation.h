#pragma once

// The note and rest tools: the note a click would enter shows under the
// mouse as a real insertion that each move takes back and makes anew; a
// click keeps it as one undoable step. Bars are appended while the mouse
// goes past the end of the score.

#include <cstdint>

#include "app/model/MVScoreTypes.h"
#include "app/tools/MVOperation.h"
#include "library/core/LList.h"

class MVCell;
class MVCommand;
class MVPitch;
class MVScore;
class MVBaseNote;
struct MVScoreLocation;
template <class T>
struct MVLinked;

class MVInsertPitchOperation : public MVOperation {
public:
    static constexpr unsigned kMaxAppendedBars = 8;

    MVInsertPitchOperation(MVNoteType type, bool rest) : nNoteType(type), bRest(rest) {}
    ~MVInsertPitchOperation() override;

    int GetOperationType() override { return kMVOperationInsertPitch; }
    bool IsResumable() override { return bResumable; }
    MVOperationState Start() override { return MVOperationContinue; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    MVOperationState EvKeyDown(LKey key, bool& handled) override
    {
        (void)key;
        handled = false;
        return MVOperationContinue;
    }
    MVOperationState EvKeyUp(LKey key) override
    {
        (void)key;
        return MVOperationContinue;
    }
    bool ChangeCursor() override;
    void Cancel() override;
    void Defer() override;
    bool EvScoreAction() override { return false; }

    // True when a preview was taken back.
    bool ResetPitch();
    // keep: the pending bars go to the history; else they are undone.
    // True when there were any.
    bool ResetBars(bool keep);
    bool IsFullBarAppend(const MVScore& score, const MVScoreLocation& location) const;
    // v: 0 at the top line, 1 at the bottom line. value -1: no pitch here.
    void GetNoteValue(const MVCell& cell, float v, int& value, MVAccidentalType& accidental) const;
    void PlaceNote(bool& placed);
    void InsertLinkedPitch(MVPitch& pitch, bool newNote);
    void InsertLinkedNote(MVPitch& pitch, LList<MVLinked<MVBaseNote>>* list);

    MVCommand* apAppendedBars[kMaxAppendedBars] = {};
    MVCommand* pPreviewCommand = nullptr;
    // The rests the preview's note made go (a whole-bar rest, the time it
    // takes), done, taken back before the preview's insertion.
    MVCommand* pPreviewRoom = nullptr;
    MVPitch* pPreviewPitch = nullptr;
    MVNoteType nNoteType;
    bool bRest;
    unsigned nAppendedBars = 0;
    bool bResumable = true;
    bool bNewNote = false;
};

// The staff position (half line spaces up from the bottom line) or, on
// tablature and numbered staves, the string position under the height v.
int MVInsertPitchStaffPosition(const MVCell& cell, float v);
