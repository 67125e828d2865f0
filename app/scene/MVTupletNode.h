#pragma once

#include "app/scene/MVPickable.h"

class MVScore;
class MVTuplet;

// One system's piece of a tuplet: its bracket and, on the first piece, the
// number. The tuplet's scene update places the node at its system's music
// start on the top line of the tuplet's stave and calls UpdateTuplet;
// geometry is kept in scene units relative to that place.
class MVTupletNode : public MVPickable {
public:
    // The bracket's points in order.
    enum Point : int {
        kStartHook = 0,
        kStart = 1,
        kGapStart = 2,
        kGapEnd = 3,
        kEnd = 4,
        kEndHook = 5,
        kPointCount = 6,
    };

    explicit MVTupletNode(MVTuplet* tuplet);

    // The piece from startX to endX (stave heights from the system's music
    // start); 0 stands for the tuplet's own first or last note.
    void UpdateTuplet(float startX, float endX);

    MVTuplet* GetTuplet() const { return m_tuplet; }
    // Null until laid out, and once the tuplet lost its system or page.
    MVScore* GetScore() const { return m_score; }
    const LPointTemplate<float>& GetPoint(Point p) const { return m_points[p]; }
    const LBoundingBox2T<float>& GetNumberRect() const { return m_numberRect; }
    const char* GetText() const { return m_text; }
    bool IsFirstSegment() const { return m_first; }
    bool IsLastSegment() const { return m_last; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeTuplet; }
    // The cell of a tuplet within one voice; null for one across bars.
    MVCell* GetCell() override;
    // Where the tuplet starts, for every piece.
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    // The number shows on this piece.
    bool ShowsNumber() const;

    MVTuplet* m_tuplet;
    MVScore* m_score = nullptr;
    LBoundingBox2T<float> m_rect;
    LBoundingBox2T<float> m_numberRect;
    LPointTemplate<float> m_points[kPointCount] = {};
    char m_text[10] = {};
    bool m_first = false;
    bool m_last = false;
};
