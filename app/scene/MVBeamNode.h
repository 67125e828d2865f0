#pragma once

#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVBeam;

// One beam of a beam group, drawn as a filled band under (stems up) or
// over (stems down) its line. The beam's scene update creates it under
// the first note's cell node, positions it at the cell, then calls
// SetLine with the beam line relative to the node in scene units.
class MVBeamNode : public MVPickable {
public:
    explicit MVBeamNode(MVBeam* beam);

    // Rebuilds the band from the line a-b; empty without a first note or
    // a score.
    void SetLine(const LPointTemplate<float>& a, const LPointTemplate<float>& b);
    MVBeam* GetBeam() const { return m_beam; }
    // The band as a closed figure of four lines; empty without one.
    LGraphicsPath GetPath() const;

    LBoundingBox2T<float> GetBoundingRect() override;
    // A beam is reached through its notes.
    MVPickable* IntersectPoint(float, float, const LMatrix<float>&) override { return nullptr; }
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeBeam; }

private:
    // Beside the pickable state byte, where it costs nothing.
    bool m_hasBand = false;
    MVBeam* m_beam;
    // The band's corners in drawing order (a, a moved, b moved, b): a path
    // of segments would cost five blocks per beam, and scores hold beams
    // by the hundred thousand.
    LPointTemplate<float> m_band[4] = {};
};
