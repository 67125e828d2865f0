#pragma once

#include <cstdint>

#include "app/layout/MVPathManager.h"
#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVTremolo;

// The strokes of a tremolo: through the stem of one note (types 1-4, the
// buzz roll 5) or between two notes (10-13). The tremolo's scene update
// makes the node of the right form and fills it; the nodes draw, hit-test
// and delete.
class MVTremoloNode : public MVPickable {
public:
    explicit MVTremoloNode(MVTremolo& tremolo) : m_tremolo(&tremolo) {}
    ~MVTremoloNode() override { m_tremolo = nullptr; }

    // The voice filter on the tremolo's note, then the rectangle.
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    bool CanSelect() const override { return true; }

    MVTremolo* GetTremolo() const { return m_tremolo; }

protected:
    // The note is drawn by the view the node hangs in.
    bool IsNoteDrawn() const;

    MVTremolo* m_tremolo;
    // The strokes of a two-note tremolo, page units.
    LGraphicsPath m_path;
    LBoundingBox2T<float> m_rect;
};

// Strokes through the stem, stacked 0.1875 stave heights apart downward.
class MVSingleNoteTremoloNode : public MVTremoloNode {
public:
    using MVTremoloNode::MVTremoloNode;

    // Scale, stroke count, glyph and rectangle from the tremolo's type.
    void UpdateData();
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeSingleNoteTremolo; }

    uint32_t GetStrokeCount() const { return m_strokes; }
    const LGraphicsPath* GetGlyph() const { return m_glyph; }

private:
    uint32_t m_strokes = 0;
    const LGraphicsPath* m_glyph = nullptr;
    float m_scale = 8.0f;
};

// Beam-like strokes between the stems of two notes, in page units.
class MVTwoNoteTremoloNode : public MVTremoloNode {
public:
    using MVTremoloNode::MVTremoloNode;

    void ResetPath();
    // One stroke from (x1, y1) to (x2, y2), 0.125 stave heights thick
    // (0.6 times that for grace notes).
    void AddLine(float x1, float y1, float x2, float y2);
    // The rectangle of the strokes.
    void UpdateBounds() { m_rect = m_path.GetBoundsFast(); }
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeTwoNoteTremolo; }

    const LGraphicsPath& GetPath() const { return m_path; }

private:
    LGraphicsPath m_second;
};
