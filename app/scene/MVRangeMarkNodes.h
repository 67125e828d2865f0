#pragma once

#include <cstdint>

#include "app/model/MVRangeMark.h"
#include "app/scene/MVPickable.h"
#include "library/core/LString.h"
#include "library/graphics/LGeometry.h"

// The nodes of range marks: one node per system piece of a mark, under
// that system's node, with its geometry in stave heights relative to the
// system (the hairpin node keeps its points already multiplied by the
// stave height). The mark's UpdateScene makes and places them.
// A click hands out the mark's move (its four handles), a delete the
// mark's delete.

// One piece of a cresc. or decresc. wedge.
class MVHairpinNode : public MVPickable {
public:
    static constexpr uint64_t kMaxPoints = 4;

    MVHairpinNode(MVHairpin* hairpin, const MVHairpinPoint* start, const MVHairpinPoint* end)
        : m_hairpin(hairpin), m_start(start), m_end(end)
    {
    }

    // The wedge's lines from the piece's two points: three points when
    // one end is closed, four (two lines) when both are open.
    void UpdateData();

    MVHairpin* GetHairpin() const { return m_hairpin; }
    uint64_t GetPointCount() const { return m_pointCount; }
    const LPointTemplate<float>* GetPoints() const { return m_points; }
    float GetScale() const { return m_scale; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeHairpin; }
    // The cell of a hairpin that starts and ends in one cell, else null.
    MVCell* GetCell() override;

private:
    MVHairpin* m_hairpin;
    const MVHairpinPoint* m_start;
    const MVHairpinPoint* m_end;
    LPointTemplate<float> m_points[kMaxPoints] = {};
    uint64_t m_pointCount = 0;
    float m_scale = 8.0f;
};

// What the four line nodes share: the mark, the piece's two points, their
// place in the system and the stave height.
template <class Mark>
class MVRangeMarkLineNode : public MVPickable {
public:
    MVRangeMarkLineNode(Mark* mark, const MVBindingPosition* start, const MVBindingPosition* end)
        : m_mark(mark), m_segmentStart(start), m_segmentEnd(end)
    {
    }

    Mark* GetMark() const { return m_mark; }
    const LPointTemplate<float>& GetStartPoint() const { return m_startPoint; }
    const LPointTemplate<float>& GetEndPoint() const { return m_endPoint; }
    float GetScale() const { return m_scale; }
    bool CanSelect() const override { return true; }

protected:
    // The points and the scale; false when the piece's start has no way
    // to its score (the rest of the update is skipped).
    bool UpdatePoints();
    // The mark, its piece and the chain of the piece's start to a score.
    bool CanDraw() const;
    // The scaling by the stave height, then matrix.
    LMatrix<float> DrawMatrix(const LMatrix<float>& matrix) const;
    bool AtMarkStart() const { return m_mark && m_segmentStart && m_mark->IsStartPoint(*m_segmentStart); }
    bool AtMarkEnd() const { return m_mark && m_segmentEnd && m_mark->IsEndPoint(*m_segmentEnd); }
    // The cell of a mark that starts and ends in one cell, else null.
    MVCell* MarkCell() const;

    Mark* m_mark;
    const MVBindingPosition* m_segmentStart;
    const MVBindingPosition* m_segmentEnd;
    LPointTemplate<float> m_startPoint{};
    LPointTemplate<float> m_endPoint{};
    float m_scale = 8.0f;
};

// One piece of an 8va, 8vb, 15ma or 15mb line.
class MVOctaveMarkNode : public MVRangeMarkLineNode<MVOctaveMark> {
public:
    using MVRangeMarkLineNode::MVRangeMarkLineNode;

    void UpdateData();
    // "(8va)" and the like; empty for another type or without a mark.
    void GetContinuedText(LStringShortTemplate<char>& out) const;
    const LBoundingBox2T<float>& GetLabelRect() const { return m_label; }
    bool IsBelow() const { return m_below; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeOctaveMark; }
    MVCell* GetCell() override { return MarkCell(); }

private:
    LBoundingBox2T<float> m_label;
    bool m_below = false;
};

// One piece of a pedal mark: its glyphs and its line.
class MVPedalLineNode : public MVRangeMarkLineNode<MVPedalLine> {
public:
    static constexpr uint64_t kMaxPoints = 4;

    using MVRangeMarkLineNode::MVRangeMarkLineNode;

    void UpdateData();
    const LBoundingBox2T<float>& GetStartRect() const { return m_startRect; }
    const LBoundingBox2T<float>& GetEndRect() const { return m_endRect; }
    uint64_t GetPointCount() const { return m_pointCount; }
    const LPointTemplate<float>* GetPoints() const { return m_points; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypePedalLine; }

private:
    void AddPoint(float x, float y);

    LBoundingBox2T<float> m_startRect;
    LBoundingBox2T<float> m_endRect;
    LPointTemplate<float> m_points[kMaxPoints] = {};
    uint64_t m_pointCount = 0;
};

// One piece of a palm-mute or let-ring line.
class MVGuitarLineNode : public MVRangeMarkLineNode<MVGuitarLine> {
public:
    using MVRangeMarkLineNode::MVRangeMarkLineNode;

    void UpdateData();
    // "(P.M.)", "(let ring)"; empty for another type or without a mark.
    void GetContinuedText(LStringShortTemplate<char>& out) const;
    const LBoundingBox2T<float>& GetTextRect() const { return m_textRect; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeGuitarLine; }
    MVCell* GetCell() override { return MarkCell(); }

private:
    // The text of the piece and the font it is drawn in.
    void GetText(LStringShortTemplate<char>& out, LFontAttributes& font) const;

    LBoundingBox2T<float> m_textRect;
};

// One piece of a vibrato: its wave glyph repeated along the piece.
class MVVibratoNode : public MVRangeMarkLineNode<MVVibrato> {
public:
    using MVRangeMarkLineNode::MVRangeMarkLineNode;

    void UpdateData();
    const LBoundingBox2T<float>& GetGlyphRect() const { return m_glyphRect; }
    // The number of wave glyphs drawn.
    uint64_t GetWaveCount() const;

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeVibrato; }
    MVCell* GetCell() override { return MarkCell(); }

private:
    LBoundingBox2T<float> m_glyphRect;
};
