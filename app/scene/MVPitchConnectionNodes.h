#pragma once

#include <cstdint>

#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVGlissando;
class MVPitch;
class MVShiftSlide;
class MVStringArticulation;

// One system's piece of a pitch connection, hung on the system's node and
// placed at its position. A node keeps the index of its piece, not the
// layout's records: those may be freed before the scene makes the node
// again. Geometry is in scene units relative to the system.

// A glissando or portamento: a wavy or straight line labelled "gliss." or
// "port." when it is longer than the label.
class MVGlissandoNode : public MVPickable {
public:
    MVGlissandoNode(MVGlissando* glissando, uint32_t piece) : m_glissando(glissando), m_piece(piece) {}

    // Line, angle, label and bounds from the piece's two points.
    void UpdateNodeInfo();
    // Stave heights: 0.02 for a straight line, the wave glyph's height for
    // the wavy one.
    float GetLineThickness() const;
    // "port." for type 2, else "gliss.".
    const char* GetLabel() const;
    bool IsLabelShown() const { return m_showLabel; }
    float GetAngle() const { return m_angle; }
    MVGlissando* GetGlissando() const { return m_glissando; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeGlissando; }
    MVCell* GetCell() override;

private:
    MVGlissando* m_glissando;
    uint32_t m_piece;
    // Stave heights, offsets added.
    LPointTemplate<float> m_start;
    LPointTemplate<float> m_end;
    LBoundingBox2T<float> m_bounds;
    float m_angle = 0;
    float m_labelWidth = 0;
    float m_labelHeight = 0;
    bool m_showLabel = false;
    bool m_valid = false;
};

// A shift slide: a straight line between two fretted pitches, slanted
// from fret number to fret number on tablature, with "sl." over it.
class MVShiftSlideNode : public MVPickable {
public:
    MVShiftSlideNode(MVShiftSlide* slide, uint32_t piece);

    void UpdateNodeInfo();
    // The tablature slant of the start (end) y; scaled tells whether y is
    // already in scene units.
    void AdjustStartOffsetY(float& y, bool scaled) const;
    void AdjustEndOffsetY(float& y, bool scaled) const;
    float GetAngle() const { return m_angle; }
    MVShiftSlide* GetSlide() const { return m_slide; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeShiftSlide; }
    MVCell* GetCell() override;

private:
    // The piece's ends in stave heights; false without them.
    bool GetEnds(LPointTemplate<float>& start, LPointTemplate<float>& end) const;
    // The slant: 0, or +-1 for the start moving down (up).
    int Slant() const;

    MVShiftSlide* m_slide;
    uint32_t m_piece;
    float m_angle = 0;
    LBoundingBox2T<float> m_bounds;
    bool m_showText = false;
    float m_textWidth = 0;
    float m_textHeight = 0;
};

// A hammer-on or pull-off: a slur-like lens with "H" or "P" by it.
class MVStringArticulationNode : public MVPickable {
public:
    MVStringArticulationNode(MVStringArticulation* articulation, uint32_t piece);

    void UpdateCurve();
    // Start, control 1, control 2, end.
    const LPointTemplate<float>* GetCurve() const { return m_points; }
    MVStringArticulation* GetArticulation() const { return m_articulation; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeStringArticulation; }
    MVCell* GetCell() override;

private:
    // Where the letter stands, scene units.
    LPointTemplate<float> TextPosition(float s) const;

    MVStringArticulation* m_articulation;
    uint32_t m_piece;
    LBoundingBox2T<float> m_bounds;
    bool m_showText = true;
    float m_textWidth = 0;
    float m_textHeight = 0;
    LPointTemplate<float> m_points[4] = {};
};
