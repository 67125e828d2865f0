#pragma once

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"

#include "library/views/LGUILayoutCell.h"

// The least of the layout table that dialogs need: a table of rows of
// cells bound to a window. Rows stack top to bottom; the cells of a row
// stand left to right at their minimum widths, the last one taking what is
// left.
template <class W>
class LGUILayoutRowTemplate : public LDebugObject {
public:
    LList<LGUILayoutCellTemplate<W>> cells;
    LGUILayoutRowTemplate* next = nullptr;
};

template <class W>
class LGUILayoutTableTemplate : public LDebugObject {
public:
    using Cell = LGUILayoutCellTemplate<W>;
    using Row = LGUILayoutRowTemplate<W>;

    explicit LGUILayoutTableTemplate(W* window) : m_window(window) {}
    LGUILayoutTableTemplate(const LGUILayoutTableTemplate&) = delete;
    LGUILayoutTableTemplate& operator=(const LGUILayoutTableTemplate&) = delete;
    virtual ~LGUILayoutTableTemplate() = default;

    LList<Row>& GetRows() { return m_rows; }
    const LList<Row>& GetRows() const { return m_rows; }
    bool HasRows() const { return !m_rows.IsEmpty(); }
    void StartRow() { m_rows.AddTail(new Row); }
    // Into the last row, begun when there is none; the table owns it.
    void AddCell(Cell* cell)
    {
        if (!cell)
            return;
        if (m_rows.IsEmpty())
            StartRow();
        Row* last = m_rows.GetHead();
        while (last->next)
            last = last->next;
        last->cells.AddTail(cell);
    }
    void StartTable() { Clear(); }
    void Clear() { m_rows.Clear(); }

    virtual void MeasureMinWidthResponsive(double scale)
    {
        int width = 0;
        for (Row* row = m_rows.GetHead(); row; row = row->next) {
            int rowWidth = 0;
            for (Cell* cell = row->cells.GetHead(); cell; cell = cell->next) {
                cell->MeasureMinWidthResponsive(scale);
                rowWidth += cell->attributes.minWidth;
            }
            width = width > rowWidth ? width : rowWidth;
        }
        m_minWidth = m_currentWidth = width;
    }
    virtual void MeasureMinHeightForWidth(int width)
    {
        int height = 0;
        for (Row* row = m_rows.GetHead(); row; row = row->next) {
            int rowHeight = 0;
            for (Cell* cell = row->cells.GetHead(); cell; cell = cell->next) {
                cell->MeasureMinHeightForWidth(width);
                rowHeight = rowHeight > cell->attributes.minHeight ? rowHeight : cell->attributes.minHeight;
            }
            height += rowHeight;
        }
        m_minHeight = m_currentHeight = height;
    }
    // Leaves the size used in the current width and height: the
    // rectangle, or the table's minimum where that is larger.
    virtual void Layout(W& window, int x, int y, int w, int h)
    {
        MeasureMinWidthResponsive(2.0);
        MeasureMinHeightForWidth(w > m_minWidth ? w : m_minWidth);
        const int width = w > m_minWidth ? w : m_minWidth;
        int top = y;
        for (Row* row = m_rows.GetHead(); row; row = row->next) {
            int rowHeight = 0;
            for (Cell* cell = row->cells.GetHead(); cell; cell = cell->next)
                rowHeight = rowHeight > cell->attributes.minHeight ? rowHeight : cell->attributes.minHeight;
            int left = x;
            for (Cell* cell = row->cells.GetHead(); cell; cell = cell->next) {
                const int cw = cell->next ? cell->attributes.minWidth : (x + width - left > cell->attributes.minWidth ? x + width - left
                                                                                              : cell->attributes.minWidth);
                cell->Layout(window, left, top, cw, rowHeight);
                left += cw;
            }
            top += rowHeight;
        }
        m_currentWidth = width;
        m_currentHeight = h > m_minHeight ? h : m_minHeight;
    }

    int GetCurrentWidth() const { return m_currentWidth; }
    int GetCurrentHeight() const { return m_currentHeight; }
    W* GetWindow() const { return m_window; }

private:
    W* m_window;
    LList<Row> m_rows;
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_currentWidth = 0;
    int m_currentHeight = 0;
};

// The root table of a dialog.
template <class W>
class LGUILayoutRootTableTemplate : public LGUILayoutTableTemplate<W> {
public:
    explicit LGUILayoutRootTableTemplate(W* window) : LGUILayoutTableTemplate<W>(window) {}
};
