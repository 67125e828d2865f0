#pragma once

#include <cstdint>
#include <new>

#include "library/core/LDebugObject.h"
#include "library/core/LVector.h"

class LMacWindow;
class LPaintControlPrePaint;
template <class T>
class LViewContainerTemplate;

// The layout engine's window kinds: native windows address controls by
// id, drawn windows their child views by view id.
using LGUILayoutNativeWindow = LMacWindow;
using LGUILayoutDrawnWindow = LViewContainerTemplate<LPaintControlPrePaint>;

constexpr int32_t kLGUILayoutUnlimited = 2147483647;

// A size derived from a character size: the product in single precision,
// rounded half up in double.
inline int LGUILayoutRoundHalfUp(float product)
{
    return int(double(product) + 0.5);
}

// What a builder says about a cell. Sizes in pixels of the client area.
struct LGUILayoutAttributes {
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t weightX = 100;
    int32_t weightY = 100;
    int32_t alignX = 1; // 0 start, 1 centre, 2 end
    int32_t alignY = 1;
    int32_t colSpan = 1;
    int32_t rowSpan = 1;
    int32_t maxWidth = kLGUILayoutUnlimited;
    int32_t maxHeight = kLGUILayoutUnlimited;

    void SetMaxWidth(int width) { maxWidth = width; }
    void SetMaxHeight(int height) { maxHeight = height; }
    void ClearMaxWidth() { maxWidth = kLGUILayoutUnlimited; }
    void ClearMaxHeight() { maxHeight = kLGUILayoutUnlimited; }
};

// The starting responsive width scale for a width of n character widths.
double LGUILayoutDefaultScale(int charWidthPixels, int width);

// The window-kind operations of the cells.
int LGUILayoutCharWidthPixels(LGUILayoutNativeWindow& window);
int LGUILayoutCharWidthPixels(LGUILayoutDrawnWindow& window);
void LGUILayoutControlMove(LGUILayoutNativeWindow& window, int id, int x, int y, int width, int height);
void LGUILayoutControlMove(LGUILayoutDrawnWindow& window, int id, int x, int y, int width, int height);
void LGUILayoutControlShow(LGUILayoutNativeWindow& window, int id, bool show);
void LGUILayoutControlShow(LGUILayoutDrawnWindow& window, int id, bool show);
bool LGUILayoutControlIsVisible(LGUILayoutNativeWindow& window, int id);
bool LGUILayoutControlIsVisible(LGUILayoutDrawnWindow& window, int id);
// The character size of a native window in pixels, as the window keeps it.
float LGUILayoutCharWidth(LGUILayoutNativeWindow& window);
float LGUILayoutCharHeight(LGUILayoutNativeWindow& window);

// A cell of a layout tree over the window kind W. Only cells with
// bVisible take part in measuring and layout.
template <class W>
class LGUILayoutCellTemplate : public LDebugObject {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutCellTemplate() = default;
    explicit LGUILayoutCellTemplate(const LGUILayoutAttributes& given) : attributes(given) {}
    LGUILayoutCellTemplate(const LGUILayoutCellTemplate&) = delete;
    LGUILayoutCellTemplate& operator=(const LGUILayoutCellTemplate&) = delete;
    virtual ~LGUILayoutCellTemplate() = default;

    virtual void Measure() {}
    virtual void MeasureMinWidthResponsive(double) { Measure(); }
    virtual void MeasureMinHeightForWidth(int) {}
    virtual void Layout(W& window, int x, int y, int width, int height) = 0;
    virtual void SetVisible(W&, bool) {}
    virtual bool IsVisible(W&) const { return false; }
    virtual int GetCurrentWidthPixels() const { return 0; }
    virtual int GetCurrentHeightPixels() const { return 0; }
    virtual Cell* ChildCellGetById(int) { return nullptr; }
    virtual int IdGet() const { return -1; }
    virtual void ChildCellsGetById(int, LVector<Cell*>&) {}
    virtual void GetAllControlIDs(LVector<int>&) {}
    // A new, unlinked deep copy of the same class; null when out of memory.
    virtual Cell* Duplicate() const = 0;
    virtual double GetDefaultResponsiveWidthScale(W& window, int width)
    {
        return LGUILayoutDefaultScale(LGUILayoutCharWidthPixels(window), width);
    }

    LGUILayoutAttributes attributes;
    Cell* next = nullptr;
    double nextScale = 2.0;
    bool bTopLevel = true;
    bool bVisible = true;

protected:
    // The cell's own state into a copy; the copy stays unlinked.
    template <class C>
    C* FinishCopy(C* copy) const
    {
        if (copy) {
            copy->attributes = attributes;
            copy->nextScale = nextScale;
            copy->bTopLevel = bTopLevel;
            copy->bVisible = bVisible;
            copy->next = nullptr;
        }
        return copy;
    }
};

// One control (native) or child view (drawn) by its id.
template <class W>
class LGUILayoutControlTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutControlTemplate(int id, const LGUILayoutAttributes& given) : Cell(given), controlId(id) {}

    void Layout(W& window, int x, int y, int width, int height) override
    {
        LGUILayoutControlMove(window, controlId, x, y, width, height);
    }
    void SetVisible(W& window, bool show) override { LGUILayoutControlShow(window, controlId, show); }
    bool IsVisible(W& window) const override { return LGUILayoutControlIsVisible(window, controlId); }
    Cell* ChildCellGetById(int id) override { return IdGet() == id ? this : nullptr; }
    int IdGet() const override { return controlId; }
    void ChildCellsGetById(int id, LVector<Cell*>& found) override
    {
        if (IdGet() == id)
            found.Add(static_cast<Cell*>(this));
    }
    void GetAllControlIDs(LVector<int>& ids) override { ids.Add(controlId); }
    Cell* Duplicate() const override
    {
        return this->FinishCopy(new (std::nothrow) LGUILayoutControlTemplate(controlId, this->attributes));
    }

    int32_t controlId;
};

// A pull-down list of a native window: one pixel lower than its row and
// 1.23 character heights high whatever the row's height.
class LGUILayoutControlPDL : public LGUILayoutControlTemplate<LGUILayoutNativeWindow> {
public:
    using LGUILayoutControlTemplate<LGUILayoutNativeWindow>::LGUILayoutControlTemplate;

    void Layout(LGUILayoutNativeWindow& window, int x, int y, int width, int height) override;
    Cell* Duplicate() const override;
};

// Empty space: it takes room only through its attributes.
template <class W>
class LGUILayoutSpacerTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;
    using Cell::Cell;

    // What a container puts in place of a null cell: no size, no weight.
    static LGUILayoutSpacerTemplate* NewDefault()
    {
        LGUILayoutAttributes none;
        none.weightX = none.weightY = 0;
        none.alignX = none.alignY = 0;
        return new (std::nothrow) LGUILayoutSpacerTemplate(none);
    }

    void Layout(W&, int, int, int, int) override {}
    Cell* Duplicate() const override { return this->FinishCopy(new (std::nothrow) LGUILayoutSpacerTemplate); }
};

// An embedded window of class P, not owned: copies move the same window.
template <class W, class P>
class LGUILayoutEmbeddedWindowTemplate : public LGUILayoutCellTemplate<W> {
public:
    using Cell = LGUILayoutCellTemplate<W>;

    LGUILayoutEmbeddedWindowTemplate(P* embedded, const LGUILayoutAttributes& given) : Cell(given), window(embedded)
    {
    }

    void Layout(W&, int x, int y, int width, int height) override
    {
        if (window)
            window->MovePixels(x, y, width, height);
    }
    void SetVisible(W&, bool show) override
    {
        if (window && window->IsWindowValid())
            window->ShowWindow(show);
    }
    bool IsVisible(W&) const override { return window && window->IsWindowValid() && window->IsWindowVisible(); }
    Cell* Duplicate() const override
    {
        return this->FinishCopy(new (std::nothrow) LGUILayoutEmbeddedWindowTemplate(window, this->attributes));
    }

    P* window;
};

// What a top-level table or swap cell does before it lays out: measure at
// the window's starting scale and step down while the layout is too wide
// and a smaller step exists, then measure the height for the width.
template <class W>
void LGUILayoutDriveResponsive(LGUILayoutCellTemplate<W>& cell, W& window, int width)
{
    double s = cell.GetDefaultResponsiveWidthScale(window, width);
    for (;;) {
        cell.MeasureMinWidthResponsive(s);
        if (cell.attributes.minWidth <= width || !(cell.nextScale < s))
            break;
        s = cell.nextScale;
    }
    cell.MeasureMinHeightForWidth(width);
}
