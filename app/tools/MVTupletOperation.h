#pragma once

// The tuplet tool: a click on the first note, the tuplet shown live over
// the span while the mouse moves, a click on the last note records it. The
// number comes from the span's length in the first note's value, the normal
// count from the bar's time signature.

#include <cstdint>

#include "app/tools/MVOperation.h"

class MVBaseNote;
class MVNote;
class MVNodeLink;
class MVTuplet;

// A note value in score time (256 to the whole note) as a tuplet unit: a
// dotted value adds half once, a second dot adds nothing; 0 for a type
// outside the table, which then gives no tuplet.
uint32_t MVTupletUnitValue(const MVBaseNote& note);
// The tuplet number of a span of total fine time (8,192 to the whole) in
// units of unitValue: the rounded quotient, a remainder of more than half
// rounding up. 0 for a unit of 0.
uint32_t MVTupletCount(uint32_t totalFineTime, uint32_t unitValue);

class MVCreateTupletOperation : public MVOperation {
public:
    ~MVCreateTupletOperation() override;

    int GetOperationType() override { return kMVOperationCreateTuplet; }
    bool IsResumable() override { return !pTuplet; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    void Cancel() override;

    // Records the bound tuplet; false when there is none to record.
    bool TupletAdded();
    void AddLinkedTuplet(MVNote& first, MVNote& last);

    MVTuplet* pTuplet = nullptr; // owned until recorded
    MVBaseNote* pStartNote = nullptr;
    MVBaseNote* pEndNote = nullptr;
    MVNodeLink* pStartNode = nullptr;
    MVNodeLink* pHoverNode = nullptr;

private:
    void FirstClick();
    // Counts and binds the tuplet over first..last; false when it cannot.
    bool BindOver(MVTuplet& tuplet, MVNote* first, MVNote* last);
    void SetLinkState(MVNodeLink* link, int state);
    void ClearVoiceOverride();
};
