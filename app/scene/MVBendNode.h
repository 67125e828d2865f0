#pragma once

#include "app/model/MVPitchConnections.h"
#include "app/scene/MVPickable.h"
#include "library/core/LList.h"

// A guitar bend: curves up, releases down and pre-bend strokes, each
// ending in an arrow head, with the amount over each rising arrow. Made
// under the note's node by the bend's scene update; geometry in stave
// heights relative to the node.
class MVBendNode : public MVPickable {
public:
    explicit MVBendNode(MVBend& bend) : m_bend(&bend) {}
    MVBend* GetBend() const { return m_bend; }
    ~MVBendNode() override { m_segments.Clear(); }

    // Rebuilds the strokes and bounds; rise is the height of the first
    // bend up.
    void UpdateData(float rise);
    // "1/4" ... "3" for steps 1-12; null otherwise.
    static const char* GetText(int32_t steps);
    const LList<MVBendData>& GetSegments() const { return m_segments; }
    // Stave heights, unscaled.
    const LBoundingBox2T<float>& GetRect() const { return m_rect; }

    // Scene units: the rectangle times the stave height.
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVCell* GetCell() override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeBend; }

private:
    const MVBaseNote* GetNote() const;
    bool IsVisible() const;
    float GetUnit() const;

    MVBend* m_bend;
    float m_rise = 0.5f;
    LBoundingBox2T<float> m_rect;
    LList<MVBendData> m_segments;
};
