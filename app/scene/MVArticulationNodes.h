#pragma once

#include <cstdint>

#include "app/layout/MVPathManager.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVArticulationMark;
class MVBaseNote;

// The marks drawn above or below a note: its articulation marks, one node
// each, and its ornament. The note's scene update makes them under the
// note's node; geometry is relative to the node, in scene units (stave
// heights times the score's stave height).

// One articulation mark of a note.
class MVArticulationMarkNode : public MVNoteMarkNode<MVArticulationMark> {
public:
    static constexpr int32_t kPlacementBelow = 0;
    static constexpr int32_t kPlacementAbove = 1;

    explicit MVArticulationMarkNode(MVArticulationMark* mark) : MVNoteMarkNode(mark) {}
    ~MVArticulationMarkNode() override = default;

    // The staccato dot or the glyph of the mark's type, then the bounds.
    void UpdateData() override;
    // The drawn path's bounds times the stave height; empty without one.
    void ComputeBoundingRect();

    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeArticulationMark; }

    // The path drawn, in stave heights; null before UpdateData or for a
    // type that draws nothing.
    const LGraphicsPath* GetPath() const { return m_glyph; }
    int32_t GetPlacement() const { return m_placement; }
    void SetPlacement(int32_t placement) { m_placement = placement; }

private:
    // The staccato's own path; other types draw a glyph of the store.
    LGraphicsPath m_dot;
    int32_t m_placement = kPlacementAbove;
};

// The ornament of a note: trill, trill with a wavy extension, mordents and
// turns.
class MVOrnamentNode : public MVPickable {
public:
    explicit MVOrnamentNode(MVBaseNote* note);

    // The glyph of the note's ornament type; left unset without pitches.
    void UpdateOrnament();

    MVBaseNote* GetNote() const { return m_note; }
    const MVPathManager::Path* GetGlyph() const { return m_glyph; }
    // The length of the wavy extension for a trill of type 2, else the
    // horizontal offset; stave heights.
    float GetLength() const { return m_length; }
    void SetLength(float length) { m_length = length; }
    // Wave segments after the "tr" of type 2, counted by GetBoundingRect.
    uint32_t GetSegmentCount() const { return m_segments; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVCell* GetCell() override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeOrnament; }

private:
    MVBaseNote* m_note;
    const MVPathManager::Path* m_glyph = nullptr;
    float m_length = 0;
    uint32_t m_segments = 0;
};
