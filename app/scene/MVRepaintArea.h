#pragma once

// The area an edit asks to have repainted, kept as a few boxes rather than
// one union: a tie whose halves lie on two pages, or a note and the end of
// a slur a system away, would otherwise make one box over everything
// between them. A box joins another that it meets or that lies so near
// that their union is at most twice what both cover (one box is cheaper to
// draw than two small ones); when all are taken, the new box joins the one
// it grows least.

#include <cstdint>

#include "library/graphics/LGeometry.h"

template <class T>
class MVRepaintArea {
public:
    static constexpr unsigned kCapacity = 4;

    void Add(const LBoundingBox2T<T>& box)
    {
        if (!(box.right > box.left && box.bottom > box.top))
            return;
        unsigned into = m_count;
        for (unsigned i = 0; i < m_count && into == m_count; ++i)
            if (Near(m_boxes[i], box))
                into = i;
        if (into == m_count) {
            if (m_count < kCapacity) {
                m_boxes[m_count++] = box;
                return;
            }
            into = 0;
            double least = Growth(m_boxes[0], box);
            for (unsigned i = 1; i < m_count; ++i)
                if (const double g = Growth(m_boxes[i], box); g < least) {
                    least = g;
                    into = i;
                }
        }
        m_boxes[into] = Join(m_boxes[into], box);
        // The grown box may meet others now.
        for (bool joined = true; joined;) {
            joined = false;
            for (unsigned i = 0; i < m_count && !joined; ++i)
                if (i != into && Near(m_boxes[i], m_boxes[into])) {
                    m_boxes[into] = Join(m_boxes[into], m_boxes[i]);
                    m_boxes[i] = m_boxes[--m_count];
                    if (into == m_count)
                        into = i;
                    joined = true;
                }
        }
    }

    void Clear() { m_count = 0; }
    bool IsEmpty() const { return m_count == 0; }
    unsigned GetCount() const { return m_count; }
    const LBoundingBox2T<T>& operator[](unsigned i) const { return m_boxes[i]; }

private:
    static bool Meet(const LBoundingBox2T<T>& a, const LBoundingBox2T<T>& b)
    {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    }
    static bool Near(const LBoundingBox2T<T>& a, const LBoundingBox2T<T>& b)
    {
        return Meet(a, b) || Area(Join(a, b)) <= 2 * (Area(a) + Area(b));
    }
    static LBoundingBox2T<T> Join(const LBoundingBox2T<T>& a, const LBoundingBox2T<T>& b)
    {
        return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
    }
    static double Area(const LBoundingBox2T<T>& a)
    {
        return (static_cast<double>(a.right) - static_cast<double>(a.left)) *
               (static_cast<double>(a.bottom) - static_cast<double>(a.top));
    }
    static double Growth(const LBoundingBox2T<T>& a, const LBoundingBox2T<T>& b) { return Area(Join(a, b)) - Area(a); }

    LBoundingBox2T<T> m_boxes[kCapacity];
    unsigned m_count = 0;
};
