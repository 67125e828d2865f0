#pragma once

// The tools that join two notes by a line (slurs, glissandi) and the short
// operation a clicked connection starts to show all of its pieces as
// selected. The slur and glissando tools show the connection live while
// the pointer moves from the start note to an end note, record it on the
// second click and then wait for the next start note.

#include <cstdint>
#include <new>

#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVPickable.h"
#include "app/tools/MVOperation.h"
#include "app/tools/MVToolHost.h"

class MVBaseNote;
class MVCreateGlissandoCommand;
class MVNodeLink;
class MVPitch;
class MVSlur;

// -1 when a starts before b, 1 after, 0 at the same time (a grace note
// counts at the main note it leads to; a chain that leads nowhere gives 0).
int MVCompareNoteStartTime(const MVBaseNote& a, const MVBaseNote& b);

// The node's state when it differs, repainted; nothing for a dead link.
void MVSetConnectionNodeState(MVToolHost* view, const MVNodeLink* link, MVPickableState state);

class MVCreateSlurOperation : public MVOperation {
public:
    // kind: the stored kind of every slur drawn (the phrase-mark flag).
    explicit MVCreateSlurOperation(bool kind) : bKind(kind) {}
    ~MVCreateSlurOperation() override;

    int GetOperationType() override { return kMVOperationCreateSlur; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    void Cancel() override;

    // The slur being drawn. It enters the score's list only while it is
    // bound to two notes, so that nothing reading the score (saves,
    // copies, layout) ever meets a slur without ends.
    MVSlur* pSlur = nullptr;
    MVBaseNote* pStartNote = nullptr;
    MVBaseNote* pEndNote = nullptr;
    MVNodeLink* pStartNode = nullptr;
    MVNodeLink* pHoverNode = nullptr;
    bool bKind = false;

private:
    // The pitch of the focused notehead, or null.
    MVPitch* FocusedPitch();
    void Bind(MVBaseNote* end);
    // Detached and out of the score's list; the operation keeps it.
    void Unbind();
    void SetHover(MVNodeLink* link);
};

class MVCreateGlissandoOperation : public MVOperation {
public:
    explicit MVCreateGlissandoOperation(MVGlissandoType type) : nType(type) {}
    ~MVCreateGlissandoOperation() override;

    int GetOperationType() override { return kMVOperationCreateGlissando; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    bool ChangeCursor() override;
    void Cancel() override;

    // Whether a glissando may run from start to end.
    static bool IsValidEnd(const MVPitch* start, const MVPitch* end);

    MVPitch* pStartPitch = nullptr;
    MVPitch* pEndPitch = nullptr;
    MVNodeLink* pStartNode = nullptr;
    MVNodeLink* pHoverNode = nullptr;
    MVGlissandoType nType = MVGlissandoWavy;
    // Executed to show the glissando while the pointer moves; owned.
    MVCreateGlissandoCommand* pPreview = nullptr;

private:
    MVPitch* FocusedPitch();
    // Undoes and deletes the preview; true when there was one.
    bool DropPreview();
};

// Where each kind of connection keeps its pieces: one link per piece, two
// end points per piece.
inline uint64_t MVConnectionPointCount(const MVSlur& c) { return c.curves.GetCount(); }
template <class T>
uint64_t MVConnectionPointCount(const T& c)
{
    return c.points.GetCount();
}
template <class T>
uint64_t MVConnectionPieceCount(const T& c)
{
    return MVConnectionPointCount(c) / 2;
}

// Started by a click on a connection's node: every piece of it shows as
// selected until the next click.
template <class T>
class MVSelectConnectionOperation : public MVOperation {
public:
    explicit MVSelectConnectionOperation(T* connection) : pConnection(connection) {}

    int GetOperationType() override { return kMVOperationSelectConnection; }
    MVOperationState Start() override
    {
        if (!pView || !pConnection)
            return MVOperationCancelled;
        for (uint64_t i = 0; i < Pieces(); ++i)
            MVSetConnectionNodeState(pView, pConnection->links[i], kMVPickableStateSelected);
        return MVOperationContinue;
    }
    MVOperationState EvLButtonDown(bool& handled) override
    {
        handled = false;
        return MVOperationCancelled;
    }
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Cancel() override
    {
        if (!pView || !pConnection)
            return;
        for (uint64_t i = 0; i < Pieces(); ++i)
            if (!pView->IsSelected(pConnection->links[i]))
                MVSetConnectionNodeState(pView, pConnection->links[i], kMVPickableStateNormal);
    }

    T* pConnection = nullptr;

private:
    uint64_t Pieces() const
    {
        const uint64_t n = MVConnectionPieceCount(*pConnection);
        return n < pConnection->links.GetCount() ? n : pConnection->links.GetCount();
    }
};

template <class T>
MVOperation* MVMakeSelectConnectionOperation(T* connection)
{
    // Within one system the piece is the whole connection: the click's own
    // selection shows it, and an operation would only hold the pointer.
    if (!connection || MVConnectionPointCount(*connection) < 3)
        return nullptr;
    return new (std::nothrow) MVSelectConnectionOperation<T>(connection);
}
