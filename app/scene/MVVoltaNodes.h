#pragma once

#include <cstdint>

#include "app/scene/MVPickable.h"
#include "library/graphics/LGeometry.h"

class MVCell;
class MVSimile;
class MVVoltaBracket;
struct MVVoltaPoint;

// The nodes of volta brackets and simile marks. A bracket has one node per
// system it crosses, under that system's node; a simile hangs under its
// cell's node. The scene updates of both records create and place them.
// Each opens its menu in the editor view showing it.

// One system's piece of a volta bracket: the ending text, the line and the
// hooks. Geometry is in stave heights relative to the system node, drawn
// scaled by the score's stave height.
class MVVoltaBracketNode : public MVPickable {
public:
    static constexpr uint64_t kMaxPoints = 4;

    MVVoltaBracketNode(MVVoltaBracket* bracket, const MVVoltaPoint* start, const MVVoltaPoint* end)
        : m_bracket(bracket), m_start(start), m_end(end)
    {
    }

    // Scale, line points and text rectangle from the pair's records.
    void UpdateData();

    MVVoltaBracket* GetBracket() const { return m_bracket; }
    float GetScale() const { return m_scale; }
    uint64_t GetPointCount() const { return m_pointCount; }
    const LPointTemplate<float>* GetPoints() const { return m_points; }
    const LBoundingBox2T<float>& GetTextRect() const { return m_textRect; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeVoltaBracket; }

private:
    void AddPoint(float x, float y);

    MVVoltaBracket* m_bracket;
    const MVVoltaPoint* m_start;
    const MVVoltaPoint* m_end;
    float m_scale = 0;
    LPointTemplate<float> m_points[kMaxPoints] = {};
    uint64_t m_pointCount = 0;
    LBoundingBox2T<float> m_textRect;
};

// A repeat-bar sign, drawn as one glyph at the cell's stave.
class MVSimileMarkNode : public MVPickable {
public:
    MVSimileMarkNode(MVSimile* simile, MVCell* cell) : m_simile(simile), m_cell(cell) {}

    MVSimile* GetSimile() const { return m_simile; }
    // Stave heights below the stave's top: the stave's base plus the
    // mark's own offset.
    float GetOffsetY() const;

    // Millimetres; answers even while the mark is not drawn.
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeSimileMark; }

private:
    MVSimile* m_simile;
    MVCell* m_cell;
};

// The glyph slot of a simile type; the empty slot for other values.
uint32_t MVSimileGlyph(uint32_t type);
