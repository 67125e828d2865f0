/*
 * Gives layout tests cells that record what is done to them, and ways to read a table's result. A
 * probe put into a layout gets its minimum size and weights at construction, then notes each
 * measuring, placing and showing call in public fields the test reads afterwards. Rectangles
 * compare with == and print through <<, so a failed check can show both. The free functions
 * flatten a cell's control ids and a table's linked rows into vectors to compare whole.
 */
#pragma once

#include <ostream>
#include <vector>

#include "library/views/LGUILayoutTable.h"
#include "mac/windows/LMacWindow.h"
#include "tests/support/LMacWindowFixture.h"

struct LLayoutRect {
    int x, y, w, h;
    bool operator==(const LLayoutRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
inline std::ostream& operator<<(std::ostream& out, const LLayoutRect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// A leaf of a given minimum size that remembers where it went, what it was
// told about its visibility and which scales it was measured at.
template <class W>
class LLayoutProbe : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LLayoutProbe(int w, int h, int weightX = 100, int weightY = 100, int id = -1) : id(id)
    {
        this->attributes.minWidth = w;
        this->attributes.minHeight = h;
        this->attributes.weightX = weightX;
        this->attributes.weightY = weightY;
    }
    void MeasureMinWidthResponsive(double scale) override
    {
        scales.push_back(scale);
        // The answer does not depend on the scale passed in: with step 2.0, measuring at 1.0 and
        // then at 3.0 reports 2.0 both times.
        this->nextScale = step;
    }
    void Layout(W&, int x, int y, int w, int h) override
    {
        // Overwritten by each call, so after two layouts only the second rectangle is left and
        // layouts is 2.
        placed = LLayoutRect{x, y, w, h};
        ++layouts;
    }
    void SetVisible(W&, bool show) override { shown.push_back(show); }
    // A probe that was never told its visibility counts as hidden.
    bool IsVisible(W&) const override { return !shown.empty() && shown.back(); }
    int IdGet() const override { return id; }
    // The default id -1 matches like any other, so a search for -1 finds a probe made without an
    // id.
    Cell* ChildCellGetById(int wanted) override { return id == wanted ? this : nullptr; }
    void GetAllControlIDs(LVector<int>& ids) override { ids.Add(id); }
    Cell* Duplicate() const override
    {
        // Only id and step are handed over here, not the record of calls, so the copy's counts
        // start afresh.
        auto* copy = new LLayoutProbe(0, 0, 0, 0, id);
        copy->step = step;
        return this->FinishCopy(copy);
    }

    int id;
    double step = 2.0; // the next scale it reports
    LLayoutRect placed{-1, -1, -1, -1};
    int layouts = 0;
    std::vector<bool> shown;
    std::vector<double> scales;
};

// A native window whose character size the test chooses.
class LLayoutCharWindow : public LRecordingWindow {
public:
    LLayoutCharWindow(float w = 8, float h = 16) { SetCharSize(w, h); }
    void SetCharSize(float w, float h)
    {
        m_charWidthPixels = w;
        m_charHeightPixels = h;
    }
};

inline std::vector<int> LLayoutIds(LGUILayoutCellTemplate<LWindow>& cell)
{
    LVector<int> ids;
    cell.GetAllControlIDs(ids);
    return std::vector<int>(ids.begin(), ids.end());
}

// The number of cells in each completed row.
template <class W>
std::vector<int> LLayoutRowSizes(const LGUILayoutTableTemplate<W>& table)
{
    std::vector<int> sizes;
    // Rows holding two and three cells give {2, 3}; a row without cells gives 0, a table without
    // rows an empty vector.
    for (auto* row = table.rows; row; row = row->next) {
        int n = 0;
        for (auto* cell = row->firstCell; cell; cell = cell->next)
            ++n;
        sizes.push_back(n);
    }
    return sizes;
}
