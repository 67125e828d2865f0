#pragma once

#include <cstdint>

#include "app/layout/MVPathManager.h"
#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVArpeggioMark;
class MVArticulationMark;
class MVBaseNote;
class MVPauseMark;
class MVSlideMark;

// Marks that sit at a fixed place beside one note: pause marks, arpeggios,
// slides and (in MVArticulationNodes.h) articulation marks. The mark's
// scene update makes the node under the note's node, places it and calls
// UpdateData while its link is dirty. Geometry is relative to the node, in
// scene units (stave heights times the score's stave height).
template <class T>
class MVNoteMarkNode : public MVPickable {
public:
    explicit MVNoteMarkNode(T* mark) : m_mark(mark) {}
    ~MVNoteMarkNode() override
    {
        m_mark = nullptr;
        m_glyph = nullptr;
    }

    // Refreshes the data first while there is no glyph yet.
    LBoundingBox2T<float> GetBoundingRect() override;
    // The view's voice filter on the mark's note, then the rectangle.
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;
    // The glyph of a pause mark and its rectangle.
    virtual void UpdateData();
    // Fills the glyph at the node's origin.
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;

    T* GetMark() const { return m_mark; }
    // The glyph drawn, in stave heights; null before UpdateData.
    const LGraphicsPath* GetGlyph() const { return m_glyph; }
    // Stave height of the mark's note's score; 8 without one.
    float GetUnit() const;

protected:
    // The mark's note is drawn by the view the node hangs in.
    bool IsNoteDrawn() const;

    T* m_mark;
    const LGraphicsPath* m_glyph = nullptr;
    LBoundingBox2T<float> m_rect;
};

// A breath mark or caesura.
class MVPauseMarkNode : public MVNoteMarkNode<MVPauseMark> {
public:
    using MVNoteMarkNode::MVNoteMarkNode;
    MVPickableType GetPickableType() override { return kMVPickableTypePauseMark; }
};

// The wavy line in front of a chord, with an arrow head for types 2 and 3.
class MVArpeggioNode : public MVNoteMarkNode<MVArpeggioMark> {
public:
    using MVNoteMarkNode::MVNoteMarkNode;

    void UpdateData() override;
    LBoundingBox2T<float> ComputeBoundingRect() const;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeArpeggio; }

    // Wave glyphs drawn one below the other.
    uint32_t GetWaveCount() const { return m_waves; }

private:
    uint32_t m_waves = 0;
};

// A short stroke into or out of a note: straight, curved or wavy.
class MVSlideNode : public MVNoteMarkNode<MVSlideMark> {
public:
    using MVNoteMarkNode::MVNoteMarkNode;

    void UpdateData() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeSlide; }

    // Stave heights from the node's origin.
    const LGraphicsPath& GetPath() const { return m_path; }
    float GetAngle() const { return m_angle; }
    uint32_t GetWaveCount() const { return m_waves; }

private:
    LGraphicsPath m_path;
    float m_angle = 0;
    uint32_t m_waves = 0;
};

extern template class MVNoteMarkNode<MVPauseMark>;
extern template class MVNoteMarkNode<MVArpeggioMark>;
extern template class MVNoteMarkNode<MVSlideMark>;
extern template class MVNoteMarkNode<MVArticulationMark>;
