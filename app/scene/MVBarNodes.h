#pragma once

#include "app/model/MVScoreTypes.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVShapeOutline.h"
#include "library/core/LVector.h"
#include "library/graphics/LGraphicsPath.h"

class MVBar;
class MVPart;
class MVStave;

// What a bar draws once across its system: bar lines with their repeat
// dots, the repeat mark, and the multi-measure rest. The bar's scene update
// creates and positions them. Node coordinates are millimetres; a bar line
// sits at the x of its line with y = 0 at the top of its system.

// A bar's end line, or the begin-repeat line drawn after its header.
class MVBarLineNode : public MVPickable {
public:
    MVBarLineNode(MVBar* bar, bool startRepeat);
    ~MVBarLineNode() override;

    // Rebuilds the outline and the hit boxes for a line of the kind.
    void UpdatePath(MVBarLineType kind);
    // The repeat dots of one part; y is the part's top in millimetres.
    void AddDots(const MVPart& part, MVBarLineType kind, float x, float y, MVShapeOutline& outline);
    // Stave heights: the first dot below the stave's top, and the gap from
    // the first dot to the second.
    float GetFirstDotY(const MVStave& stave) const;
    float GetSecondDotY(const MVStave& stave) const;

    MVBar* GetBar() const { return m_bar; }
    bool IsStartRepeat() const { return m_startRepeat; }
    LGraphicsPath GetOutline() const { return m_outline.ToPath(); }
    // One box per drawn part, the newest (lowest part) first.
    uint64_t GetHitBoxCount() const { return m_hitBoxes.GetCount(); }
    const LBoundingBox2T<float>& GetHitBox(uint64_t i) const { return m_hitBoxes[m_hitBoxes.GetCount() - 1 - i]; }

    LBoundingBox2T<float> GetBoundingRect() override;
    // A thin line is widened to 5 units of the matrix's target, so that a
    // hairline stays easy to pick.
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    void EvLeaveFocus() override;
    // The resize pointer over a line that can be dragged.
    void EvOnFocused() override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeBarLine; }

private:
    MVBar* m_bar;
    bool m_startRepeat;
    MVShapeOutline m_outline;
    LBoundingBox2T<float> m_bounds;
    // In the order made; read newest first.
    LVector<LBoundingBox2T<float>> m_hitBoxes;
};

// A bar's coda, segno, D.C. or D.S. direction, fine or "To Coda".
class MVBarLineRepeatNode : public MVPickable {
public:
    explicit MVBarLineRepeatNode(MVBar* bar);

    MVBar* GetBar() const { return m_bar; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeBarLineRepeat; }
    // The bar's first cell.
    MVCell* GetCell() override;

private:
    MVBar* m_bar;
};

// The bar and count of a bar standing for several measures.
class MVMultiMeasureRestNode : public MVPickable {
public:
    explicit MVMultiMeasureRestNode(MVBar* bar);

    // The count's size and the figure's box from the bar and its system.
    void UpdateNodeInfo();
    // Stave heights: the figure's width and left edge in the bar.
    void ComputePosition(float& width, float& x);
    // Stave heights: the count as drawn.
    MVStringSize MeasureTextDimension() const;

    MVBar* GetBar() const { return m_bar; }
    // Stave heights.
    const LBoundingBox2T<float>& GetBox() const { return m_box; }
    float GetTextWidth() const { return m_textWidth; }
    float GetTextHeight() const { return m_textHeight; }

    LBoundingBox2T<float> GetBoundingRect() override;
    // Only the count answers, on every stave.
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeMultiMeasureRest; }

private:
    MVBar* m_bar;
    LBoundingBox2T<float> m_box;
    float m_textWidth = 0;
    float m_textHeight = 0;
};
