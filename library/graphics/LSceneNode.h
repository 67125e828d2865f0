#pragma once

#include <cstdint>

#include "library/core/LMemory.h"
#include "library/graphics/LGeometry.h"

class LPaintContext;
class LSceneNode;

// How a node reaches the view that shows its tree.
class LSceneViewRef {
public:
    virtual ~LSceneViewRef() = default;
    // Repaints the device area under the node's bounding rectangle.
    virtual void UpdateNode(LSceneNode& node) = 0;
    virtual void Update(const LBoundingBox2T<int>& deviceRect) = 0;
    virtual LMatrix<float> GetTransform() const = 0;
};

// A node of a scene tree. Positions are in scene coordinates; a child's
// offset is its position minus its parent's. The child list runs from
// bottom (drawn first) to top. A node owns its children.
class LSceneNode {
public:
    // A score's scene holds millions of nodes.
    L_SMALL_OBJECT_ALLOCATION

    LSceneNode() = default;
    LSceneNode(const LSceneNode&) = delete;
    LSceneNode& operator=(const LSceneNode&) = delete;
    virtual ~LSceneNode();

    // The matrix maps this node's coordinates (origin at its position) to
    // the target's.
    virtual void Draw(LPaintContext& context, const LMatrix<float>& matrix);
    // The point is in this node's coordinates; the topmost answer wins.
    virtual LSceneNode* HitTest(float x, float y);
    // Relative to this node's position.
    virtual LBoundingBox2T<float> GetBoundingRect();

    virtual void EvMouseMove(float, float) {}
    virtual void EvLButtonDown(float, float) {}
    virtual void EvLButtonUp(float, float) {}
    virtual void EvRButtonDown(float, float) {}
    virtual void EvRButtonUp(float, float) {}
    virtual void EvMButtonDown(float, float) {}
    virtual void EvMButtonUp(float, float) {}

    // Asks the view, if any, to repaint this node's area.
    void Update();

    void SetPositionAbsolute(float x, float y);
    // The child's position becomes this node's position plus (x, y).
    void SetChildLocalPosition(LSceneNode* child, float x, float y);
    // This node and all its descendants; nodes added later take the view
    // of their new parent, and a detached subtree keeps the one it had.
    void SetView(LSceneViewRef* view);

    // Both refuse null, this node itself, a node that is already linked
    // into a list of siblings, and a node whose subtree holds this node.
    // The node's position is moved by this node's position.
    void AddNodeTop(LSceneNode* node);
    void AddNodeBottom(LSceneNode* node);
    // Takes a node from another parent to the bottom of this node's
    // children, where it stands, with everything below it and the views
    // set inside it; asks for no repaint. Refuses what AddNodeBottom
    // refuses, except that the node has a parent (a root is refused).
    void MoveNodeBottom(LSceneNode* node);
    // Moves the node and everything below it by (dx, dy) as one piece:
    // only its parent's bounds count as changed, the cached bounds of the
    // node and those below stay, being relative. Asks for no repaint.
    void TranslateSubtree(float dx, float dy);
    // The same without visiting the nodes below: the distance is kept with
    // this node and the positions below are read through it, until a
    // change of the tree here writes it into them. A long score moves the
    // systems after an inserted bar so, each at the cost of one node.
    void TranslateSubtreeLater(float dx, float dy);
    // Writes the distances kept with this node and its ancestors into the
    // nodes below them. The positions read stay the same.
    void SettleTranslations();
    // Removes and deletes a direct child; anything else is left alone.
    void DeleteNode(LSceneNode* node);
    // Removes a direct child and hands it back; null when it is not one.
    LSceneNode* DetachNode(LSceneNode* node);

    LSceneNode* GetNextSibling() const { return m_next; }
    // The node whose child list holds this one; null for a root.
    LSceneNode* GetParent() const { return m_parent; }
    LSceneNode* GetFirstChild() const { return m_firstChild; }
    float GetPositionX() const { return s_laterCount == 0 ? m_x : m_x + GetLaterShift().x; }
    float GetPositionY() const { return s_laterCount == 0 ? m_y : m_y + GetLaterShift().y; }
    // Both with one look at the ancestors.
    LPointTemplate<float> GetPosition() const
    {
        if (s_laterCount == 0)
            return {m_x, m_y};
        const LPointTemplate<float> d = GetLaterShift();
        return {m_x + d.x, m_y + d.y};
    }
    // Found through the ancestors: a tree of millions of nodes keeps its
    // view once, at the node it was set on.
    LSceneViewRef* GetView() const;

    // The node's own area or place changed (Update and the position and
    // child-list calls say so themselves): cached bounds of the subtrees
    // that hold it are recomputed, and only those.
    void MarkBoundsChanged();
    // The node moved with everything below it as one piece: its cached
    // bounds, relative to it, stay; only those of the nodes above are
    // recomputed (a root marks itself, having none above).
    void MarkPlaceChanged();
    bool IsBoundsChanged() const { return m_boundsChanged; }
    // Some node below changed.
    bool IsChildBoundsChanged() const { return m_childBoundsChanged; }
    // A small number a family of derived nodes sets to know its own among
    // children without a cast; 0 for a plain node.
    uint8_t GetKindTag() const { return m_kindTag; }

protected:
    // The matrix for a child: this node's matrix moved by the child's offset.
    LMatrix<float> GetChildMatrix(const LSceneNode& child, const LMatrix<float>& matrix) const;
    // A direct child's position minus this node's.
    LPointTemplate<float> GetChildOffset(const LSceneNode& child) const
    {
        if (!m_movedLater)
            return {child.m_x - m_x, child.m_y - m_y};
        const LPointTemplate<float> d = GetOwnLaterShift();
        return {child.m_x + d.x - m_x, child.m_y + d.y - m_y};
    }
    // Called once the cached bounds are recomputed.
    void SetKindTag(uint8_t tag) { m_kindTag = tag; }
    void ClearBoundsChanged()
    {
        m_boundsChanged = false;
        m_childBoundsChanged = false;
    }
    // A word a family of derived nodes keeps as it likes. It fills what
    // would be padding, so it costs a node nothing.
    uint32_t GetFamilyWord() const { return m_familyWord; }
    void SetFamilyWord(uint32_t word) { m_familyWord = word; }

private:
    bool CanAdopt(const LSceneNode* node) const;
    void AdoptTail(LSceneNode* node);
    // Unlinks a direct child; false when it is not one.
    bool Unlink(LSceneNode* node);
    // Drops the views set inside the subtree, so that it inherits.
    void ForgetOwnViews();
    void SetOwnView(LSceneViewRef* view);
    // The distance kept with this node for the nodes below it; the sum of
    // those kept with the ancestors.
    LPointTemplate<float> GetOwnLaterShift() const;
    LPointTemplate<float> GetLaterShift() const;
    // What a child's stored position is read with: the distances kept with
    // this node and its ancestors.
    LPointTemplate<float> GetChildLaterShift() const;
    // Writes the distance kept here into the nodes below.
    void SettleOwnTranslation();
    // Adds the distance to the stored positions of every node below.
    void ShiftBelow(float dx, float dy);

    // Nodes of this thread holding a distance for the nodes below them:
    // while there are none, a position is read as stored.
    static inline thread_local uint32_t s_laterCount = 0;

    LSceneNode* m_next = nullptr;
    LSceneNode* m_firstChild = nullptr;
    LSceneNode* m_parent = nullptr;
    float m_x = 0;
    float m_y = 0;
    bool m_boundsChanged = true;
    bool m_childBoundsChanged = false;
    uint8_t m_kindTag = 0;
    // The view of this subtree is recorded for this node (and may be null).
    bool m_hasOwnView : 1 = false;
    // A distance is kept for the nodes below (TranslateSubtreeLater).
    bool m_movedLater : 1 = false;
    uint32_t m_familyWord = 0;
};
