#include "app/scene/MVSceneNode.h"

#include <cmath>

#include "app/model/MVNodeLink.h"
#include "app/scene/MVPickable.h"

namespace {

// Touching edges meet; NaN never meets.
bool MVSceneNodeBoxesMeet(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

} // namespace

LBoundingBox2T<float> MVTransformCorners(const LMatrix<float>& matrix, const LBoundingBox2T<float>& box)
{
    const LPointTemplate<float> a = matrix.TransformPoint(box.left, box.top);
    const LPointTemplate<float> b = matrix.TransformPoint(box.right, box.bottom);
    // Ordered, so that mirroring transforms still give a proper box.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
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
    const LBoundingBox2T<float> own = GetBoundingRect();
    if (!own.IsEmpty() && MVSceneNodeBoxesMeet(MVTransformCorners(matrix, own), clip))
        EvDraw(painter, matrix);
    for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (MVSceneNode* node = MVSceneNode::From(child))
            node->Draw(painter, GetChildMatrix(*node, matrix), clip);
}

void MVSceneNode::UpdateHierarchyBounds()
{
    // A subtree nothing in which changed keeps its cache.
    if (!IsBoundsChanged() && !IsChildBoundsChanged())
        return;
    m_hierarchyBounds = GetBoundingRect();
    for (LSceneNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        MVSceneNode* node = MVSceneNode::From(child);
        if (!node)
            continue;
        node->UpdateHierarchyBounds();
        LBoundingBox2T<float> r = node->m_hierarchyBounds;
        if (r.IsEmpty())
            continue;
        const float dx = node->GetPositionX() - GetPositionX();
        const float dy = node->GetPositionY() - GetPositionY();
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        if (m_hierarchyBounds.IsEmpty()) {
            m_hierarchyBounds = r;
            continue;
        }
        m_hierarchyBounds.left = std::fmin(m_hierarchyBounds.left, r.left);
        m_hierarchyBounds.top = std::fmin(m_hierarchyBounds.top, r.top);
        m_hierarchyBounds.right = std::fmax(m_hierarchyBounds.right, r.right);
        m_hierarchyBounds.bottom = std::fmax(m_hierarchyBounds.bottom, r.bottom);
    }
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
