#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "library/core/LVector.h"

class MVCell;
class MVNote;
class MVSceneNode;

// One end of a tuplet bracket's piece in a system: the cell on the
// tuplet's stave in the system's first bar, and x (stave heights from the
// system's music start; 0 at the tuplet's own first or last note).
struct MVTupletPoint {
    MVCell* cell = nullptr;
    float x = 0;
    float y = 0;
};

// A run of notes played in the time of normal notes of unitTime each.
// Tuplets nest: every note points to its innermost tuplet, whose parent
// chain leads outward.
class MVTuplet {
public:
    // Bits of flags: what the user fixed, so that the layout leaves it.
    static constexpr int32_t kPlacementSet = 1;
    static constexpr int32_t kNumberModeSet = 2;
    static constexpr int32_t kBracketModeSet = 4;

    enum NumberMode : int32_t { kNumberNone = 0, kNumberCount = 1, kNumberRatio = 2 };
    enum BracketMode : int32_t { kBracketNone = 0, kBracketSquare = 1 };
    enum Placement : int32_t { kPlacementAbove = 0, kPlacementUnder = 1 };

    explicit MVTuplet(uint32_t unit = 32);
    MVTuplet(const MVTuplet&) = delete;
    MVTuplet& operator=(const MVTuplet&) = delete;
    // Forgets its notes and frees its points and scene links.
    virtual ~MVTuplet();

    // The first note's bar position; 0 without first note.
    virtual float GetBarPosition() const;
    // The first note's cell; null without first note.
    virtual MVCell* GetCell();
    virtual const MVCell* GetCell() const;

    // The normal count a tuplet of actual notes gets when drawn with the
    // mouse in a bar whose time signature has the numerator.
    static uint32_t CalculateRatio(uint32_t actual, uint32_t numerator);
    // The outermost tuplet of the parent chain; a tuplet met again ends
    // the walk.
    MVTuplet* GetTopParent();
    // Notes from first to last in score order, both counted; 0 without a
    // first note, 1 when the walk cannot start.
    uint32_t GetNoteCount() const;
    // Other strictly contains this tuplet's span.
    bool IsContained(const MVTuplet& other) const;

    // Creates, refreshes or removes the tuplet's nodes under the root: one
    // per pair of points, under the system node of the pair's cell.
    void UpdateScene(MVSceneNode* root);
    // The nodes leave every scene.
    void DetachFromScene();

    MVTuplet* next = nullptr;
    // A tuplet that is its own parent ends every walk outward.
    MVTuplet* parent = nullptr;
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    int32_t numberMode = kNumberCount;
    int32_t bracketMode = kBracketSquare;
    int32_t placement = kPlacementAbove;
    uint32_t unitTime = 32;
    uint32_t actual = 3;
    uint32_t normal = 2;
    int32_t nestingLevel = 0;
    int32_t flags = 0;
    // Start and end y of the bracket, stave heights below the top line.
    float bracketHeights[2] = {};
    // The user's offsets of the bracket's start and end heights and of the
    // number's x and y.
    float offsets[4] = {};
    // Two per system the tuplet crosses.
    LVector<MVTupletPoint> points;
    // One per pair of points; owned.
    LVector<MVNodeLink*> links;
    // The points were rebuilt: the nodes are made again.
    bool bRelink = false;
    // What the nodes showed when the layout last looked: a layout that
    // leaves it unchanged leaves the nodes alone.
    uint64_t sceneSignature = 0;
    // The layout that laid it out last (the score's connection serial).
    uint32_t layoutSerial = 0;
};

// A tuplet's former ends and parent, saved when a note leaves it.
struct MVTupletAttachment {
    MVTuplet* tuplet = nullptr;
    MVTuplet* parent = nullptr;
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    // The tuplet was detached as a whole.
    bool bDetached = false;
};
