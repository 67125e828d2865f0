#include "app/scene/MVSceneNode.h"

#include <cmath>
#include <typeinfo>

#include "app/model/MVNodeLink.h"
#include "app/scene/MVPickable.h"

namespace {

// Touching edges meet; NaN never meets.
bool MVSceneNodeBoxesMeet(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// std::fmin and std::fmax without the library call: a NaN operand gives
// the other.
float MVSceneNodeMin(float a, float b)
{
    return (b < a || a != a) ? b : a;
}

float MVSceneNodeMax(float a, float b)
{
    return (b > a || a != a) ? b : a;
}

void MVSceneNodeUnite(LBoundingBox2T<float>& u, const LBoundingBox2T<float>& r)
{
    if (u.IsEmpty()) {
        u = r;
        return;
    }
    u.left = MVSceneNodeMin(u.left, r.left);
    u.top = MVSceneNodeMin(u.top, r.top);
    u.right = MVSceneNodeMax(u.right, r.right);
    u.bottom = MVSceneNodeMax(u.bottom, r.bottom);
}

} // namespace

LBoundingBox2T<float> MVTransformCorners(const LMatrix<float>& matrix, const LBoundingBox2T<float>& box)
{
    const LPointTemplate<float> a = matrix.TransformPoint(box.left, box.top);
    const LPointTemplate<float> b = matrix.TransformPoint(box.right, box.bottom);
    // Ordered, so that mirroring transforms still give a proper box.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}

bool MVSceneNode::IsPlainContainer() const
{
    return typeid(*this) == typeid(MVSceneNode);
}

MVSceneNode::~MVSceneNode()
{
    // A node deleted by its tree (its parent or root going) takes its
    // entry with it, so the link never holds a freed node.
    if (MVNodeLink* link = GetNodeLink())
        link->Forget(this);
    MVNodeLink::ForgetKey(this);
    // While its children go, the rest of it is a plain node, as a cast
    // would see it.
    SetKindTag(0);
}

MVPickable* MVSceneNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LBoundingBox2T<float> bounds = MVTransformCorners(matrix, m_hierarchyBounds);
    if (!(bounds.left <= x && bounds.top <= y && bounds.right >= x && bounds.bottom >= y))
        return nullptr;
    MVPickable* result = nullptr;
    for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (MVSceneNode* node = MVSceneNode::From(child))
            if (MVPickable* hit = node->IntersectPoint(x, y, GetChildMatrix(*node, matrix)))
                result = hit;
    return result;
}

LGuiColor MVSceneNode::GetColor()
{
    return LGuiColor{0, 0, 0};
}

void MVSceneNode::EvDraw(MVPainter&, const LMatrix<float>&) {}

void MVSceneNode::Draw(MVPainter& painter, const LMatrix<float>& matrix, const LBoundingBox2T<float>& clip)
{
    if (m_hierarchyBounds.IsEmpty() || !MVSceneNodeBoxesMeet(MVTransformCorners(matrix, m_hierarchyBounds), clip))
        return;
    // A plain container draws nothing of its own.
    if (!IsPlainContainer()) {
        const LBoundingBox2T<float> own = GetBoundingRect();
        if (!own.IsEmpty() && MVSceneNodeBoxesMeet(MVTransformCorners(matrix, own), clip))
            EvDraw(painter, matrix);
    }
    for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (MVSceneNode* node = MVSceneNode::From(child))
            node->Draw(painter, GetChildMatrix(*node, matrix), clip);
}

bool MVSceneNode::GetChildContribution(const MVSceneNode& node, LBoundingBox2T<float>& r) const
{
    r = node.m_hierarchyBounds;
    if (r.IsEmpty())
        return false;
    const LPointTemplate<float> d = GetChildOffset(node);
    const float dx = d.x;
    const float dy = d.y;
    r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    return true;
}

void MVSceneNode::UpdateHierarchyBounds()
{
    // A subtree nothing in which changed keeps its cache.
    if (!IsBoundsChanged() && !IsChildBoundsChanged())
        return;
    if (!GetParent())
        if (MVRootSceneNode* top = dynamic_cast<MVRootSceneNode*>(this)) {
            top->UpdateTopBounds();
            return;
        }
    // A plain container's own rectangle is made of its children's, which
    // their cached bounds cover: it is not asked for, as that would walk
    // everything below it.
    m_hierarchyBounds = IsPlainContainer() ? LBoundingBox2T<float>{} : GetBoundingRect();
    for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        MVSceneNode* node = MVSceneNode::From(child);
        if (!node)
            continue;
        node->UpdateHierarchyBounds();
        LBoundingBox2T<float> r;
        if (GetChildContribution(*node, r))
            MVSceneNodeUnite(m_hierarchyBounds, r);
    }
    ClearBoundsChanged();
}

MVSceneNode::ChildChange MVSceneNode::BeginChildChange(MVSceneNode& child) const
{
    ChildChange change;
    // A tree's top, and the node right below it, are looked into through
    // the top's list of its children's marks: they keep the walk.
    const LSceneNode* parent = GetParent();
    if (!parent || !parent->GetParent() || child.GetParent() != this || IsBoundsChanged() ||
        IsChildBoundsChanged() || child.IsBoundsChanged() || child.IsChildBoundsChanged() ||
        m_hierarchyBounds.IsEmpty())
        return change;
    change.child = &child;
    change.added = GetChildContribution(child, change.before);
    return change;
}

void MVSceneNode::EndChildChange(const ChildChange& change)
{
    // Only the child's own marks may stand; anything else changed below
    // this node (or this node itself) needs the walk.
    MVSceneNode* child = change.child;
    if (!child || child->GetParent() != this || IsBoundsChanged())
        return;
    child->UpdateHierarchyBounds();
    LBoundingBox2T<float> r;
    const bool adds = GetChildContribution(*child, r);
    const LBoundingBox2T<float>& old = change.before;
    const LBoundingBox2T<float>& u = m_hierarchyBounds;
    // A NaN edge would make the union depend on the children's order.
    if (adds && !(r.left == r.left && r.top == r.top && r.right == r.right && r.bottom == r.bottom))
        return;
    if (change.added && (!(old.left > u.left || (adds && r.left <= old.left)) ||
                         !(old.top > u.top || (adds && r.top <= old.top)) ||
                         !(old.right < u.right || (adds && r.right >= old.right)) ||
                         !(old.bottom < u.bottom || (adds && r.bottom >= old.bottom))))
        return;
    if (adds)
        MVSceneNodeUnite(m_hierarchyBounds, r);
    // The nodes above stay marked by the child's change and take this
    // node's new cache.
    ClearBoundsChanged();
}

struct MVRootSceneNode::ChildBounds {
    LSceneNode* child = nullptr;
    // Null for a child that is no notation node.
    MVSceneNode* node = nullptr;
    LBoundingBox2T<float> r;
    bool adds = false;
};

MVRootSceneNode::~MVRootSceneNode()
{
    delete m_children;
}

void MVRootSceneNode::UpdateTopBounds()
{
    // The list stands for the children while none was taken away (that
    // marks this node) and none added at either end (the only places a
    // child goes in).
    LVector<ChildBounds>* kept = m_children;
    bool same = kept && !IsBoundsChanged();
    if (same) {
        const uint64_t n = kept->GetCount();
        same = n == 0 ? !GetFirstChild()
                      : (*kept)[0].child == GetFirstChild() && !(*kept)[n - 1].child->GetNextSibling();
    }
    if (same) {
        // The union grows by the new contributions while every edge of it
        // that a changed child's old one reached is reached again by the
        // new one; else it is taken over the list again.
        LBoundingBox2T<float> u = m_hierarchyBounds;
        bool grows = !u.IsEmpty();
        for (ChildBounds& c : *kept) {
            if (!c.node || (!c.node->IsBoundsChanged() && !c.node->IsChildBoundsChanged()))
                continue;
            const LBoundingBox2T<float> old = c.r;
            const bool added = c.adds;
            c.node->UpdateHierarchyBounds();
            c.adds = GetChildContribution(*c.node, c.r);
            if (!grows)
                continue;
            const LBoundingBox2T<float>& r = c.r;
            if (added && !(old.left > u.left || (c.adds && r.left <= old.left)))
                grows = false;
            else if (added && !(old.top > u.top || (c.adds && r.top <= old.top)))
                grows = false;
            else if (added && !(old.right < u.right || (c.adds && r.right >= old.right)))
                grows = false;
            else if (added && !(old.bottom < u.bottom || (c.adds && r.bottom >= old.bottom)))
                grows = false;
            else if (c.adds)
                MVSceneNodeUnite(u, r);
        }
        if (grows) {
            m_hierarchyBounds = u;
            ClearBoundsChanged();
            return;
        }
    } else {
        if (!kept)
            kept = m_children = new (std::nothrow) LVector<ChildBounds>;
        if (kept)
            kept->SetCount(0);
        for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
            ChildBounds c;
            c.child = child;
            c.node = MVSceneNode::From(child);
            if (c.node) {
                c.node->UpdateHierarchyBounds();
                c.adds = GetChildContribution(*c.node, c.r);
            }
            if (kept && !kept->Add(c)) {
                delete kept;
                kept = m_children = nullptr;
            }
        }
        if (!kept) {
            // Without memory: the walk of any node.
            m_hierarchyBounds = GetBoundingRect();
            for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling())
                if (MVSceneNode* node = MVSceneNode::From(child)) {
                    LBoundingBox2T<float> r;
                    if (GetChildContribution(*node, r))
                        MVSceneNodeUnite(m_hierarchyBounds, r);
                }
            ClearBoundsChanged();
            return;
        }
    }
    m_hierarchyBounds = GetBoundingRect();
    for (const ChildBounds& c : *kept)
        if (c.adds)
            MVSceneNodeUnite(m_hierarchyBounds, c.r);
    ClearBoundsChanged();
}

bool MVSceneNode::IntersectRect(const LBoundingBox2T<float>& rect, const LMatrix<float>& matrix)
{
    return MVSceneNodeBoxesMeet(MVTransformCorners(matrix, GetBoundingRect()), rect);
}

bool MVSceneNode::IntersectSceneRect(const LBoundingBox2T<float>& rect)
{
    LMatrix<float> matrix;
    matrix.Translate(GetPositionX(), GetPositionY());
    return IntersectRect(rect, matrix);
}
