/*
 * Shows a tree of scene nodes in a control and maps between scene points and pixels by pixel =
 * scale * (scene + offset). Drawing passes this mapping to the root as a matrix, UpdateNode uses
 * it to find the pixels to repaint, and mouse events go through its inverse to the node that is
 * hit. The root, scale and offset are the shared state behind all three.
 */
#include "library/views/LSceneView.h"

#include <cmath>
#include <cstdint>

namespace {

// Pixel edges far outside any control are held here, so that a node at an
// absurd place still gives a whole number.
constexpr double kLSceneViewPixelLimit = 1 << 30;

int LSceneViewPixel(double value)
{
    // Written as negated comparisons so that NaN is caught here too; converting NaN or an
    // oversized value to int is undefined.
    if (!(value > -kLSceneViewPixelLimit))
        return -int(kLSceneViewPixelLimit);
    if (!(value < kLSceneViewPixelLimit))
        return int(kLSceneViewPixelLimit);
    return int(value);
}

// The pixels from low to high, both included, as an int: a box held at
// both limits spans more than an int carries.
int LSceneViewExtent(int low, int high)
{
    // Both ends count: 10 to 14 gives 5.
    const int64_t extent = int64_t(high) - int64_t(low) + 1;
    return extent > INT32_MAX ? INT32_MAX : extent < INT32_MIN ? INT32_MIN : int(extent);
}

} // namespace

template <class P>
void LSceneView<P>::SetRootSceneNode(LSceneNode* node)
{
    // The old root is detached first, so setting the same node again still leaves it attached. The
    // old root is not deleted here.
    if (m_root)
        m_root->SetView(nullptr);
    m_root = node;
    if (m_root)
        m_root->SetView(this);
}

// Must stay in step with the formulas in UpdateNode and HitTestForMouseEvent, or nodes would be
// drawn in one place and hit in another.
template <class P>
LMatrix<float> LSceneView<P>::GetTransform() const
{
    LMatrix<float> matrix;
    matrix.Scale(m_scale, m_scale);
    matrix.Translate(m_tx, m_ty);
    return matrix;
}

template <class P>
void LSceneView<P>::Draw(LPaintContext& context)
{
    if (m_root)
        m_root->Draw(context, GetTransform());
}

template <class P>
void LSceneView<P>::Update()
{
    // The qualified name reaches the base control; a plain call would recurse.
    P::Update();
}

template <class P>
void LSceneView<P>::Update(const LBoundingBox2T<int>& box)
{
    P::Update(box.left, box.top, LSceneViewExtent(box.left, box.right), LSceneViewExtent(box.top, box.bottom));
}

template <class P>
void LSceneView<P>::UpdateNode(LSceneNode& node)
{
    const LBoundingBox2T<float> r = node.GetBoundingRect();
    const LPointTemplate<float> at = node.GetPosition();
    const double x = at.x, y = at.y, s = m_scale;
    LBoundingBox2T<int> box;
    // Rounding outwards takes in partly covered pixels: at scale 1.5 scene edges 3 and 5 map to
    // 4.5 and 7.5, so pixels 4 to 8 are repainted.
    box.left = LSceneViewPixel(std::floor(s * (r.left + x + m_tx)));
    box.top = LSceneViewPixel(std::floor(s * (r.top + y + m_ty)));
    box.right = LSceneViewPixel(std::ceil(s * (r.right + x + m_tx)));
    box.bottom = LSceneViewPixel(std::ceil(s * (r.bottom + y + m_ty)));
    Update(box);
}

template <class P>
LSceneNode* LSceneView<P>::HitTestForMouseEvent(int x, int y, float& localX, float& localY)
{
    localX = 0;
    localY = 0;
    // Without a usable scale no pixel stands for a scene point.
    if (!m_root || !(m_scale > 0) || !std::isfinite(m_scale))
        return nullptr;
    // The inverse mapping: with scale 2 and offset 10, pixel 30 is scene point 5.
    const float sceneX = float(x) / m_scale - m_tx;
    const float sceneY = float(y) / m_scale - m_ty;
    LSceneNode* node = m_root->HitTest(sceneX, sceneY);
    if (node) {
        localX = sceneX - node->GetPositionX();
        localY = sceneY - node->GetPositionY();
    }
    return node;
}

template <class P>
void LSceneView<P>::Route(int x, int y, NodeHandler handler)
{
    // Each event is tested afresh and nothing is captured, so a button release can reach another
    // node than its press. A miss is dropped.
    float localX = 0, localY = 0;
    if (LSceneNode* node = HitTestForMouseEvent(x, y, localX, localY))
        (node->*handler)(localX, localY);
}

template <class P>
void LSceneView<P>::EvMouseMove(int x, int y)
{
    Route(x, y, &LSceneNode::EvMouseMove);
}

template <class P>
void LSceneView<P>::EvLButtonDown(int x, int y)
{
    Route(x, y, &LSceneNode::EvLButtonDown);
}

template <class P>
void LSceneView<P>::EvLButtonUp(int x, int y)
{
    Route(x, y, &LSceneNode::EvLButtonUp);
}

template <class P>
void LSceneView<P>::EvRButtonDown(int x, int y)
{
    Route(x, y, &LSceneNode::EvRButtonDown);
}

template <class P>
void LSceneView<P>::EvRButtonUp(int x, int y)
{
    Route(x, y, &LSceneNode::EvRButtonUp);
}

template <class P>
void LSceneView<P>::EvMButtonDown(int x, int y)
{
    Route(x, y, &LSceneNode::EvMButtonDown);
}

template <class P>
void LSceneView<P>::EvMButtonUp(int x, int y)
{
    Route(x, y, &LSceneNode::EvMButtonUp);
}

// The bodies are visible only here, so another base class needs its own instantiation.
template class LSceneView<LPaintControlPrePaint>;
