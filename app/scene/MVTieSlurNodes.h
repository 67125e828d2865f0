#pragma once

#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "app/scene/MVPickable.h"
#include "library/core/LMemory.h"
#include "library/graphics/LGraphicsPath.h"

class MVSlur;
class MVTie;

// A tie or one system's piece of a slur, drawn as a thin closed lens
// around a cubic Bezier and hit along the flattened curve. The points are
// relative to the node, in scene units.

class MVTieNode : public MVPickable {
public:
    explicit MVTieNode(MVTie* tie) : m_tie(tie) {}

    // The curve from the node's origin, width long, bowing height below
    // for orientation 1 and above otherwise.
    void UpdateCurve(float width, float height, MVOrientation orientation);
    MVTie* GetTie() const { return m_tie; }
    // Start, first control, second control, end.
    const LPointTemplate<float>* GetCurve() const { return m_points; }
    // The lens as drawn; empty without a tie, pitch or note.
    LGraphicsPath GetLens() const;

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeTie; }
    // Where the tie starts: every piece sorts at its first note.
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVTie* m_tie;
    LPointTemplate<float> m_points[4] = {};
    LBoundingBox2T<float> m_rect;
};

class MVSlurCurveNode : public MVPickable {
public:
    // The piece between the slur's points 2 piece and 2 piece + 1.
    MVSlurCurveNode(MVSlur* slur, uint32_t piece) : m_slur(slur), m_piece(piece) {}

    // From the slur's points as the layout left them.
    void UpdateCurve();
    MVSlur* GetSlur() const { return m_slur; }
    uint32_t GetPiece() const { return m_piece; }
    const LPointTemplate<float>* GetCurve() const { return m_points; }
    LGraphicsPath GetLens() const;

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeSlurCurve; }
    // The start note's cell when the end note lies in it too.
    MVCell* GetCell() override;
    // Where the slur starts, for every piece.
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVSlur* m_slur;
    // An index, not the point records: the layout may free those before
    // the scene makes the node again.
    uint32_t m_piece;
    LPointTemplate<float> m_points[4] = {};
    LBoundingBox2T<float> m_rect;
};
