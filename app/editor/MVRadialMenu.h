#pragma once

// The item tree of a radial (pie) menu and what depends only on it: paths
// that address items, the ring layout, hit testing by angle and distance,
// and the drawing of rings, nested submenus and leaves. Angles are radians
// in device space with y down, so a growing angle turns clockwise.

#include <cstdint>

#include "library/core/LList.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"

class LPaintContext;
class MVPainter;

// One step of a path: the index counts the visible items of a menu from 0
// in list order; -1 is the centre (the hole) of the menu at that level.
struct MVRadialMenuPathBranch {
    MVRadialMenuPathBranch() = default;
    explicit MVRadialMenuPathBranch(int32_t i) : index(i) {}
    // A copy is not linked anywhere.
    MVRadialMenuPathBranch(const MVRadialMenuPathBranch& other) : index(other.index) {}
    MVRadialMenuPathBranch& operator=(const MVRadialMenuPathBranch&) = delete;

    MVRadialMenuPathBranch* next = nullptr;
    int32_t index = 0;
};

// Where a point is, relative to a menu M: invalid is outside M; valid
// without branches is over M but on none of its items (as an address: M
// itself); [k] is visible item k, [k, j] item j of submenu k, [-1] the hole
// of M and [k, -1] the centre of submenu k.
class MVRadialMenuPath {
public:
    MVRadialMenuPath() = default;
    MVRadialMenuPath(const MVRadialMenuPath& other);
    MVRadialMenuPath& operator=(const MVRadialMenuPath& other);

    static MVRadialMenuPath Invalid() { return MVRadialMenuPath(); }
    // Valid, without branches.
    static MVRadialMenuPath Empty();
    // Valid, with the one branch.
    static MVRadialMenuPath Single(int32_t index);

    bool IsEmpty() const { return branches.IsEmpty(); }
    uint64_t GetBranchCount() const { return branches.GetCount(); }
    // The first branch's index; -2 without branches, so that it matches no
    // item and no centre.
    int32_t GetFirst() const;
    int32_t GetLast() const;
    // The path starts with the index: valid, with branches, the first
    // being index.
    bool StartsWith(int32_t index) const { return valid && !IsEmpty() && GetFirst() == index; }

    void AddHead(int32_t index);
    void AddTail(int32_t index);

    // A copy without the first branch; invalid and empty for an invalid
    // path or one without branches. enlarged is kept.
    MVRadialMenuPath Enter() const;
    // A copy without the last branch, likewise.
    MVRadialMenuPath Exit() const;
    // Valid and any branch is -1: the pointer is on a centre.
    bool IsExpansion() const;

    bool valid = false;
    LList<MVRadialMenuPathBranch> branches;
    // Meaningful only in the highlight path: the submenu under the pointer
    // is drawn enlarged.
    bool enlarged = false;
};

// The start angle and sweep with which every item lays out its own items:
// a full anticlockwise circle from just left of straight up (260 degrees).
constexpr float kMVRadialItemStartAngle = 4.537856f;
constexpr float kMVRadialFullCircle = 6.2831855f;

// The ring quantities of a menu of count items drawn with radius and
// sweep.
struct MVRadialLayout {
    bool fullCircle = false;
    // Angle between neighbouring item centres.
    float step = 0;
    // Radius of each item circle.
    float itemRadius = 0;
};

// Neighbouring circles touch and none exceeds a quarter of the radius. On
// a full circle the items share it evenly; on an arc the first and last sit
// at its ends.
MVRadialLayout MVRadialComputeLayout(float radius, float sweep, int count);
// The centre of visible item k.
LPointTemplate<float> MVRadialItemCenter(const LPointTemplate<float>& centre, float radius,
                                         const MVRadialLayout& layout, float startAngle, int k);

// The disc colours, by an item's visible index in its parent mod 6.
extern const LGuiColor MVRadialMenuBackgroundColors[6];

// An item of a menu: a leaf or a submenu.
class MVRadialItem {
public:
    MVRadialItem() = default;
    MVRadialItem(const MVRadialItem&) = delete;
    MVRadialItem& operator=(const MVRadialItem&) = delete;
    virtual ~MVRadialItem() = default;

    // 0 for a leaf.
    virtual int GetItemCount() const = 0;
    // Draws the item in its circle; colourIndex is its visible index in its
    // parent, depth 1 for the items of the menu shown as the ring.
    virtual void Draw(LPaintContext& context, const LMatrix<float>& matrix, int colourIndex, float scale,
                      const LPointTemplate<float>& centre, float radius, float startAngle, float sweep,
                      const MVRadialMenuPath& highlight, int depth) = 0;
    virtual MVRadialItem* GetItemAtPath(const MVRadialMenuPath& path) = 0;
    virtual MVRadialMenuPath GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                            float radius, float startAngle, float sweep) = 0;
    // The command of the leaf the path reaches: -1 for a menu itself or a
    // centre, 0 for nothing.
    virtual int GetPathCommand(const MVRadialMenuPath& path) = 0;
    virtual bool IsOmissible() const { return omissible; }

    MVRadialItem* next = nullptr;
    // Left out of a submenu drawn small, inside another submenu.
    bool omissible = false;
    // Left by the last drawing, read by the next hit test.
    bool visible = true;
};

// One notation symbol and one command.
class MVRadialLeaf : public MVRadialItem {
public:
    explicit MVRadialLeaf(int id) : commandId(id) {}

    int GetItemCount() const override { return 0; }
    void Draw(LPaintContext& context, const LMatrix<float>& matrix, int colourIndex, float scale,
              const LPointTemplate<float>& centre, float radius, float startAngle, float sweep,
              const MVRadialMenuPath& highlight, int depth) override;
    MVRadialItem* GetItemAtPath(const MVRadialMenuPath& path) override;
    MVRadialMenuPath GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                    float radius, float startAngle, float sweep) override;
    int GetPathCommand(const MVRadialMenuPath&) override { return commandId; }

    // Enlarges or shrinks the symbol at a depth.
    virtual float GetExtraScale(int depth) const { return 1.0f; }
    // Draws the symbol centred on the origin of the matrix's unit space
    // (red when highlighted), through a surface painter on the context.
    virtual void DrawLeaf(LPaintContext& context, const LMatrix<float>& matrix, bool highlighted);
    // The symbol itself, through any painter.
    virtual void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) = 0;

    // A leaf whose id is 0 or less makes no preview.
    int commandId;
};

// A submenu, or the root of a menu tree. It owns its items.
class MVRadialMenu : public MVRadialItem {
public:
    MVRadialMenu() = default;

    int GetItemCount() const override;
    void Draw(LPaintContext& context, const LMatrix<float>& matrix, int colourIndex, float scale,
              const LPointTemplate<float>& centre, float radius, float startAngle, float sweep,
              const MVRadialMenuPath& highlight, int depth) override;
    MVRadialItem* GetItemAtPath(const MVRadialMenuPath& path) override;
    MVRadialMenuPath GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                    float radius, float startAngle, float sweep) override;
    int GetPathCommand(const MVRadialMenuPath& path) override;

    // Items that are not omissible.
    int GetRequiredItemCount() const;
    int GetVisibleItemCount() const;
    // The k-th visible item; null for k < 0 or past the end.
    MVRadialItem* GetItem(int k) const;
    // Appends the item and takes it over; a null item is ignored.
    void AddItem(MVRadialItem* item);

    LList<MVRadialItem> items;

private:
    void DrawBackground(LPaintContext& context, const LPointTemplate<float>& centre, float radius, float startAngle,
                        float sweep, const MVRadialLayout& layout, int colourIndex,
                        const MVRadialMenuPath& highlight, int depth) const;
};
