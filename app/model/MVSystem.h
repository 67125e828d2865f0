#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreTypes.h"
#include "library/graphics/LGeometry.h"
#include "library/core/LVector.h"

class MVPart;
class MVScore;
class MVPage;
class MVSceneNode;

// One line of music. The layout allocates systems into the score's pool
// and fills them; the structure operations keep the per-stave arrays in
// step with the score's staves.
class MVSystem {
public:
    // Per-stave arrays for staveCount staves, spacings at their defaults;
    // IsValid is false when memory ran out.
    MVSystem(MVScore* owner, uint32_t staveCount);
    MVSystem(const MVSystem&) = delete;
    MVSystem& operator=(const MVSystem&) = delete;

    bool IsValid() const { return perStaveCount == 0 || (staveSpacing.Get() && extraSpacingMM.Get() && hidden.Get()); }

    // Stave heights from the system's top: the top line of the first
    // counted stave, and in bottom the bottom line of the last one.
    float GetStaveLinesYRange(float& bottom) const;
    // The part's visible staves with the spacings between them.
    float GetPartHeight(const MVPart& part, bool unused) const;
    // The label shown before the part in this system, or null.
    const char* GetDisplayPartName(const MVPart& part) const;
    // Millimetres: the drawn label's box, x from the music start (the box
    // lies left of it), y from the part's top; all zero without a label,
    // a page or a score.
    LBoundingBox2T<float> GetPartNameBBox(const MVPart& part) const;
    bool IsStaffEmpty(uint32_t staveIndex) const;
    bool IsSystemEmpty() const;

    // --- Geometry (the layout keeps these in step)
    // Millimetres: the system's height with the spacings above its staves.
    float ComputeHeight(const MVScore& owner) const;
    // Millimetres available to the music; 0 without page or score.
    float ComputeWidth() const;
    // Millimetres from the page's left edge to the music start.
    float ComputeLeft() const;
    // The system opens its page; false without page or score.
    bool IsFirstInPage() const;
    // Stave i takes room in the system: it is in a visible part and not
    // hidden here.
    bool TakesStave(const MVScore& score, uint32_t i) const;
    // Stave heights from the system's top to the stave's top line.
    float ComputeStaveOffset(uint32_t stave) const;
    // Spacing above the first counted stave; 0 when none counts.
    float GetTopStaveSpacing() const;
    // Hides the empty staves (the first stays when all are empty), or
    // shows every stave.
    void EmptyStaffHide(bool hide);
    // Creates or refreshes the system's node under the root.
    void UpdateScene(MVSceneNode* root);

    MVScore* score;
    MVPage* page = nullptr;
    float leftOffset = 0;
    float rightOffset = 0;
    float top = 0;
    uint32_t index = kMVIndexNone;
    // 0 no part labels, 1 full labels, 2 abbreviated labels.
    int32_t partLabelMode = 0;
    uint32_t firstBar = kMVIndexNone;
    uint32_t barCount = 0;
    // One entry per stave: the spacing above it in stave heights (set by
    // every layout from the extra spacing), the user's extra spacing in
    // millimetres, and whether the stave is hidden in this system.
    uint32_t perStaveCount = 0;
    LArray<float> staveSpacing;
    LArray<float> extraSpacingMM;
    LArray<bool> hidden;
    MVNodeLink link;
    // What the last layout left of the system's geometry, folded into one
    // number; a system whose value stays keeps its nodes.
    uint64_t layoutSignature = 0;
    // The same without the bars it holds: while it stays, the nodes below
    // the system's node keep their places.
    uint64_t frameSignature = 0;
    // Within one layout pass: the signature changed.
    bool bGeometryChanged = true;
};

class MVPage {
public:
    explicit MVPage(MVScore* owner) : score(owner) {}
    MVPage(const MVPage&) = delete;
    MVPage& operator=(const MVPage&) = delete;

    // No system of the page holds notes or marks.
    bool IsBlank() const;
    // Creates or refreshes the page's node under the root.
    void UpdateScene(MVSceneNode* root);

    MVScore* score;
    uint32_t index = kMVIndexNone;
    uint32_t firstSystem = kMVIndexNone;
    uint32_t systemCount = 0;
    MVNodeLink link;
};
