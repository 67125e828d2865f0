#pragma once

#include <cstdint>

#include "app/scene/MVPickable.h"

class LGraphicsPath;
class MVCellText;
class MVChord;
class MVDynamics;
class MVHandbellMark;

// The nodes of the marks bound to a place in a cell: free texts, chord
// symbols, dynamics and handbell marks. The cell-mark scene updates create
// them under the cell's node and position them; geometry is relative to
// the node.
// A click on one hands out the mark's move operation, a delete its
// deletion.

// A ring around (cx, cy) between the two radii, as one closed figure pair.
void AddHollowCircle(LGraphicsPath& path, float cx, float cy, float innerRadius, float outerRadius);

// A free text of a cell, in millimetres.
class MVCellTextNode : public MVPickable {
public:
    explicit MVCellTextNode(MVCellText* text) : m_text(text) {}

    // The measured text with its margin plus one millimetre of room; empty
    // for an empty text.
    void UpdateBounds();
    MVCellText* GetText() const { return m_text; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    // The text's own colour unless highlighted.
    LGuiColor GetColor() override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeCellText; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVCellText* m_text;
    LBoundingBox2T<float> m_bounds;
};

// A chord symbol: the name above a fretboard chart. In the score (bound to
// a cell) geometry is in stave heights and drawn scaled by the stave
// height; unbound (editor, palettes) it is drawn with the matrix given.
class MVChordNode : public MVPickable {
public:
    // Display bits beyond name and chart.
    static constexpr uint8_t kDisplayTall = 4;
    static constexpr uint8_t kDisplayPlaceholder = 0x80;
    // Chart units.
    static constexpr float kStringSpacing = 0.195f;
    static constexpr float kFretSpacing = 0.26f;

    explicit MVChordNode(MVChord* chord) : m_chord(chord) {}

    void UpdateBounds();
    LBoundingBox2T<float> GetNameBoundingRect();
    LBoundingBox2T<float> GetChartBoundingRect();
    // Unscaled, as UpdateBounds left them.
    const LBoundingBox2T<float>& GetBounds() const { return m_bounds; }
    MVChord* GetChord() const { return m_chord; }

    void DrawName(MVPainter& painter);
    // A grey chart is the hidden chart shown in the editor.
    void DrawChart(MVPainter& painter, bool grey);
    LGuiColor GetNameColor();

    // Millimetres for a chord in the score, else the unscaled bounds.
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeChord; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    void DrawPlaceholder(MVPainter& painter);

    MVChord* m_chord;
    LBoundingBox2T<float> m_bounds;
};

// The chord of the chord editor, which can show it as switched off.
class MVChordEditorNode : public MVChordNode {
public:
    explicit MVChordEditorNode(MVChord* chord) : MVChordNode(chord) {}

    LGuiColor GetColor() override;
    bool IsInvisible() const { return m_invisible; }
    void SetInvisible(bool invisible) { m_invisible = invisible; }

private:
    bool m_invisible = false;
};

// A dynamics glyph, drawn at the score's dynamics scale.
class MVDynamicsNode : public MVPickable {
public:
    explicit MVDynamicsNode(MVDynamics* dynamics) : m_dynamics(dynamics) {}

    MVDynamics* GetDynamics() const { return m_dynamics; }
    // Millimetres per glyph unit: the dynamics scale times the stave height.
    float GetScale() const;

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeDynamics; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVDynamics* m_dynamics;
};

// A handbell technique glyph, drawn at the score's dynamics scale.
class MVHandbellMarkNode : public MVPickable {
public:
    explicit MVHandbellMarkNode(MVHandbellMark* mark) : m_mark(mark) {}

    MVHandbellMark* GetMark() const { return m_mark; }

    // Empty while the mark does not reach its score.
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeHandbellMark; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVHandbellMark* m_mark;
};

// The glyph slot of a dynamics type; the empty slot for other values.
uint32_t MVDynamicsGlyph(int32_t type);
