#include "library/graphics/LSceneNode.h"

LSceneNode::~LSceneNode()
{
    while (LSceneNode* child = m_firstChild) {
        m_firstChild = child->m_next;
        child->m_next = nullptr;
        child->m_parent = nullptr;
        delete child;
    }
}

LMatrix<float> LSceneNode::GetChildMatrix(const LSceneNode& child, const LMatrix<float>& matrix) const
{
    const float dx = child.m_x - m_x;
    const float dy = child.m_y - m_y;
    LMatrix<float> result = matrix;
    // Only the point-carrying components move.
    result.m[12] = dx * matrix.m[0] + dy * matrix.m[4] + matrix.m[12];
    result.m[13] = dx * matrix.m[1] + dy * matrix.m[5] + matrix.m[13];
    return result;
}

void LSceneNode::Draw(LPaintContext& context, const LMatrix<float>& matrix)
{
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        child->Draw(context, GetChildMatrix(*child, matrix));
}

LSceneNode* LSceneNode::HitTest(float x, float y)
{
    LSceneNode* result = nullptr;
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        if (LSceneNode* hit = child->HitTest(x - (child->m_x - m_x), y - (child->m_y - m_y)))
            result = hit;
    return result;
}

LBoundingBox2T<float> LSceneNode::GetBoundingRect()
{
    LBoundingBox2T<float> result;
    for (LSceneNode* child = m_firstChild; child; child = child->m_next) {
        LBoundingBox2T<float> r = child->GetBoundingRect();
        if (r.IsEmpty())
            continue;
        // Into this node's coordinates, as every rectangle a node returns is.
        const float dx = child->m_x - m_x;
        const float dy = child->m_y - m_y;
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        if (result.IsEmpty()) {
            result = r;
        } else {
            if (r.left < result.left)
                result.left = r.left;
            if (r.top < result.top)
                result.top = r.top;
            if (r.right > result.right)
                result.right = r.right;
            if (r.bottom > result.bottom)
                result.bottom = r.bottom;
        }
    }
    return result;
}

void LSceneNode::MarkBoundsChanged()
{
    m_boundsChanged = true;
    // Every node above a changed one is marked, so the walk can stop at
    // the first that already is.
    for (LSceneNode* p = m_parent; p && !p->m_childBoundsChanged; p = p->m_parent)
        p->m_childBoundsChanged = true;
}

void LSceneNode::Update()
{
    MarkBoundsChanged();
    if (m_view)
        m_view->UpdateNode(*this);
}

void LSceneNode::SetPositionAbsolute(float x, float y)
{
    if (m_x == x && m_y == y)
        return;
    m_x = x;
    m_y = y;
    MarkBoundsChanged();
}

void LSceneNode::SetChildLocalPosition(LSceneNode* child, float x, float y)
{
    if (!child)
        return;
    child->SetPositionAbsolute(m_x + x, m_y + y);
}

void LSceneNode::SetView(LSceneViewRef* view)
{
    m_view = view;
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        child->SetView(view);
}

bool LSceneNode::CanAdopt(const LSceneNode* node) const
{
    if (!node || node == this || node->m_next || node->m_parent)
        return false;
    // Adopting a node whose subtree holds this one would close a cycle.
    for (const LSceneNode* p = m_parent; p; p = p->m_parent)
        if (p == node)
            return false;
    return true;
}

void LSceneNode::AdoptTail(LSceneNode* node)
{
    node->m_parent = this;
    node->SetView(m_view);
    node->m_x += m_x;
    node->m_y += m_y;
    node->MarkBoundsChanged();
    if (node->m_view)
        node->m_view->UpdateNode(*node);
}

void LSceneNode::AddNodeTop(LSceneNode* node)
{
    if (!CanAdopt(node))
        return;
    node->m_next = nullptr;
    if (!m_firstChild) {
        m_firstChild = node;
    } else {
        LSceneNode* last = m_firstChild;
        while (last->m_next)
            last = last->m_next;
        last->m_next = node;
    }
    AdoptTail(node);
}

void LSceneNode::AddNodeBottom(LSceneNode* node)
{
    if (!CanAdopt(node))
        return;
    node->m_next = m_firstChild;
    m_firstChild = node;
    AdoptTail(node);
}

bool LSceneNode::Unlink(LSceneNode* node)
{
    LSceneNode** link = &m_firstChild;
    while (*link && *link != node)
        link = &(*link)->m_next;
    if (!*link)
        return false;
    *link = node->m_next;
    node->m_next = nullptr;
    node->m_parent = nullptr;
    MarkBoundsChanged();
    return true;
}

void LSceneNode::DeleteNode(LSceneNode* node)
{
    if (!node)
        return;
    // The area it covered is repainted whether or not it is a child.
    if (node->m_view)
        node->m_view->UpdateNode(*node);
    if (Unlink(node))
        delete node;
}

LSceneNode* LSceneNode::DetachNode(LSceneNode* node)
{
    if (!node)
        return nullptr;
    if (node->m_view)
        node->m_view->UpdateNode(*node);
    return Unlink(node) ? node : nullptr;
}
