#pragma once

#include "app/model/MVNodeLink.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/graphics/LSceneNode.h"

class MVPainter;
class MVPickable;

// A node of the notation scene: draws through a painter, keeps a cached
// bound of its whole subtree for culling and hit testing, and finds the
// selectable node under a point. Geometry is relative to the position.
// The node is its own entry in the link it is attached through.
class MVSceneNode : public LSceneNode, private MVNodeLink::Item {
public:
    static constexpr uint8_t kKindTag = 1;
    MVSceneNode() { SetKindTag(kKindTag); }
    ~MVSceneNode() override;
    // The node as a notation node; null for any other. Walks over children
    // use this instead of a cast per node.
    static MVSceneNode* From(LSceneNode* node)
    {
        return node && node->GetKindTag() == kKindTag ? static_cast<MVSceneNode*>(node) : nullptr;
    }

    // The selectable node under the point, which is in the matrix's target
    // coordinates. The base answers only through its children, and only
    // when the point lies within the hierarchy bounds.
    virtual MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix);
    // Black unless a class says otherwise.
    virtual LGuiColor GetColor();
    // The lighter variant hidden objects are drawn in on screen.
    static LGuiColor GetInvisibleColor(const LGuiColor& colour);
    // The node's own content; the base has none.
    virtual void EvDraw(MVPainter& painter, const LMatrix<float>& matrix);

    using LSceneNode::Draw;
    // Skips subtrees whose hierarchy bounds are empty or miss the clip;
    // draws the node's own content when its own rectangle meets the clip,
    // then the children first to last. Touching edges count as meeting.
    void Draw(MVPainter& painter, const LMatrix<float>& matrix, const LBoundingBox2T<float>& clip);
    // Refreshes the cache after the scene changed: along the paths from the
    // changed nodes up to this one; every other subtree keeps its cache.
    void UpdateHierarchyBounds();
    const LBoundingBox2T<float>& GetHierarchyBounds() const { return m_hierarchyBounds; }
    // A direct child about to change its own area or place while nothing
    // else below this node changed since the cache was taken: what it
    // added before. Given back after the change, the child's new box is
    // taken into this node's cache without a walk over the other children
    // when every edge of the union the old box reached is reached again;
    // otherwise the next update walks them as usual.
    struct ChildChange {
        MVSceneNode* child = nullptr;
        LBoundingBox2T<float> before;
        bool added = false;
    };
    ChildChange BeginChildChange(MVSceneNode& child) const;
    void EndChildChange(const ChildChange& change);

    // Whether the own rectangle, transformed, overlaps the rectangle
    // (touching edges count).
    bool IntersectRect(const LBoundingBox2T<float>& rect, const LMatrix<float>& matrix);
    // The same with the rectangle in scene coordinates.
    bool IntersectSceneRect(const LBoundingBox2T<float>& rect);

    // The link the node is attached through; null for none.
    MVNodeLink* GetNodeLink() const { return GetLink(); }

private:
    friend class MVNodeLink;
    friend class MVNodeLink::Item;
    friend class MVRootSceneNode;

    // A node of this class itself: it only holds others (a bar's or a
    // note's container) and draws nothing.
    bool IsPlainContainer() const;
    // The child's cached bounds in this node's coordinates; false when they
    // are empty and add nothing.
    bool GetChildContribution(const MVSceneNode& node, LBoundingBox2T<float>& r) const;

    LBoundingBox2T<float> m_hierarchyBounds;
};

// The root of a score's scene and the container of a cell's nodes; its own
// rectangle is stored. Deleting it drops its link entry and its children
// (the base destructors do both).
class MVRootSceneNode : public MVSceneNode {
public:
    MVRootSceneNode() = default;
    MVRootSceneNode(const MVRootSceneNode&) = delete;
    MVRootSceneNode& operator=(const MVRootSceneNode&) = delete;
    ~MVRootSceneNode() override;
    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    void SetBoundingRect(const LBoundingBox2T<float>& rect)
    {
        m_rect = rect;
        MarkBoundsChanged();
    }
    // A cell's node: the header width its notes and marks were placed
    // after, millimetres.
    float GetPlacedHeader() const { return m_placedHeader; }
    void SetPlacedHeader(float width) { m_placedHeader = width; }

private:
    friend class MVSceneNode;
    struct ChildBounds;
    // UpdateHierarchyBounds of a tree's top: the children's contributions
    // are kept in a list beside them, so that after an edit only the
    // children marked are looked into and the union is taken over the
    // list, instead of a walk over thousands of page nodes.
    void UpdateTopBounds();

    LBoundingBox2T<float> m_rect;
    float m_placedHeader = 0;
    LVector<ChildBounds>* m_children = nullptr;
};

// A colour at full opacity.
inline LGuiColorAlpha MVOpaqueColour(const LGuiColor& c)
{
    return LGuiColorAlpha{c.red, c.green, c.blue, 255};
}

// Whether the point lies in the box, edges included.
inline bool MVBoxContains(const LBoundingBox2T<float>& box, float x, float y)
{
    return box.left <= x && box.top <= y && box.right >= x && box.bottom >= y;
}

// The box spanned by the two transformed corners of a rectangle.
LBoundingBox2T<float> MVTransformCorners(const LMatrix<float>& matrix, const LBoundingBox2T<float>& box);
