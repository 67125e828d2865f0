#pragma once

#include "library/graphics/LGeometry.h"
#include "library/graphics/LSceneNode.h"
#include "mac/controls/LPaintControl.h"

class LPaintContext;

// A paint control that shows a scene-node tree: a scene point p is drawn
// at the pixel scale x (p + translation), and a node asking to be redrawn
// invalidates the pixels under it. The derived view owns the tree, paints
// through Prepaint and usually scrolls and zooms by changing the
// translation and the scale.
template <class P>
class LSceneView : public P, public LSceneViewRef {
public:
    LSceneView() = default;
    // The tree is the derived view's: it is gone, or detached, by now.
    ~LSceneView() override = default;
    LSceneView(const LSceneView&) = delete;
    LSceneView& operator=(const LSceneView&) = delete;

    // The old tree no longer reaches this view; the new one does.
    void SetRootSceneNode(LSceneNode* node);
    LSceneNode* GetRootSceneNode() const { return m_root; }

    // Scale, then translation by scale x (tx, ty).
    LMatrix<float> GetTransform() const override;
    virtual void Draw(LPaintContext& context);
    using P::Update;
    virtual void Update();
    // The box's right and bottom are inclusive.
    void Update(const LBoundingBox2T<int>& box) override;
    void UpdateNode(LSceneNode& node) override;

    // The node under a control pixel and the pixel in that node's
    // coordinates; null (and 0, 0) when there is none.
    LSceneNode* HitTestForMouseEvent(int x, int y, float& localX, float& localY);

    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvMButtonDown(int x, int y) override;
    void EvMButtonUp(int x, int y) override;

    using P::GetScale;
    float GetScale() const { return m_scale; }
    using P::SetScale;
    void SetScale(float scale) { m_scale = scale; }
    float GetTranslationX() const { return m_tx; }
    float GetTranslationY() const { return m_ty; }
    void SetTranslation(float tx, float ty)
    {
        m_tx = tx;
        m_ty = ty;
    }

protected:
    float m_tx = 0;
    float m_ty = 0;
    float m_scale = 1;
    LSceneNode* m_root = nullptr; // not owned

private:
    using NodeHandler = void (LSceneNode::*)(float, float);
    void Route(int x, int y, NodeHandler handler);
};

extern template class LSceneView<LPaintControlPrePaint>;
