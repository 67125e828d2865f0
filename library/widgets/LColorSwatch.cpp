/*
 * Paints a colour swatch with a double border and turns a press and release inside it into a click
 * callback. The picker variant installs itself as its own click handler, so the same mouse path
 * opens the system colour dialog. A changed choice is stored first, then repainted, then reported
 * to the listener. Colour channels are reduced to their high byte both for painting and for
 * comparison.
 */
#include "library/widgets/LColorSwatch.h"

#include <algorithm>

#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PGC.h"

namespace {

// The library's colour of a platform colour; black for one outside the
// RGB range.
LGuiColor LColorSwatchFromPlatform(PColor colour)
{
    return LGuiColor{LGuiColorChannelOrZero(colour.red), LGuiColorChannelOrZero(colour.green),
                     LGuiColorChannelOrZero(colour.blue)};
}

// Compares only the high byte of each channel, the part that Paint uses. 0x80FF and 0x8000 count
// as equal, so a difference that cannot be seen is not reported as a change.
bool LColorSwatchSameColour(const LGuiColor& a, const LGuiColor& b)
{
    return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
}

} // namespace

LColorSwatch::LColorSwatch(const LGuiColor& colour)
    : m_colour(colour), m_borderColour(LColorSwatchFromPlatform(PColorLightGray()))
{
    // A disabled swatch shows the control background, not a faded colour.
    SetDimWhenDisabled(false);
}

LColorSwatch::~LColorSwatch()
{
    DestroyPaintControl();
}

void LColorSwatch::EvMouseOut()
{
    LGuiCursor::SetCursorTypeArrow();
}

void LColorSwatch::EvMouseMove(int, int)
{
    LGuiCursor::SetCursorTypePointingHand();
}

void LColorSwatch::EvLButtonDown(int, int)
{
    // Capture brings the release here even when the pointer has left the swatch, which lets
    // EvLButtonUp cancel the click.
    SetCapture();
}

void LColorSwatch::EvLButtonUp(int x, int y)
{
    if (!IsCaptured())
        return;
    // Capture ends before the handler runs, because the handler may open a dialog that needs the
    // mouse. Releasing outside the bounds drops the click.
    ReleaseCapture();
    if (x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight() && m_clickHandler)
        m_clickHandler->EvColorSwatchClicked(GetView(), x, y);
}

bool LColorSwatch::EvFocusSet()
{
    // Paint draws the focus rectangle from the current focus, so gaining or losing it needs a
    // repaint.
    Update();
    return LPaintControl::EvFocusSet();
}

bool LColorSwatch::EvFocusLost()
{
    Update();
    return LPaintControl::EvFocusLost();
}

void LColorSwatch::GetBorderRects(int width, int height, PRect& outer, PRect& inner)
{
    const auto span = [](int from, int to, double& origin, double& size) {
        const double low = std::min(from, to) + 0.5, high = std::max(from, to) - 0.5;
        origin = low;
        size = high - low;
    };
    span(0, width, outer.origin.x, outer.size.width);
    span(0, height, outer.origin.y, outer.size.height);
    span(1, width - 1, inner.origin.x, inner.size.width);
    span(1, height - 1, inner.origin.y, inner.size.height);
}

void LColorSwatch::Paint(LPaintContext& context)
{
    PGC* gc = context.graphicsContext;
    if (!gc)
        return;
    const LGuiColor fill = IsEnabled() ? m_colour : LColorSwatchFromPlatform(PColorControlBackground());
    LRectangle region{};
    context.GetPaintRegion(region);
    PGCSetFillColor(gc, (fill.red >> 8) / 255.0, (fill.green >> 8) / 255.0, (fill.blue >> 8) / 255.0, 1.0);
    PGCFillRect(gc, PRectMake(region.left, region.top, region.right - region.left, region.bottom - region.top));

    PGCSetStrokeColor(gc, (m_borderColour.red >> 8) / 255.0, (m_borderColour.green >> 8) / 255.0,
                      (m_borderColour.blue >> 8) / 255.0, 1.0);
    PGCSetLineWidth(gc, 1);
    PRect outer{}, inner{};
    GetBorderRects(GetWidth(), GetHeight(), outer, inner);
    // Stroked after the fill, which would otherwise cover the border.
    PGCStrokeRect(gc, outer);
    PGCStrokeRect(gc, inner);

    LWindow* window = GetParentWindow();
    if (window && window->_IsControlFocus(GetView()))
        DrawFocusRect(context, region.left, region.top, region.right - region.left, region.bottom - region.top);
}

LColorPickerControl::LColorPickerControl(const LGuiColor& colour) : LColorSwatch(colour) {}

void LColorPickerControl::Init(LWindow& window, int id)
{
    LColorSwatch::Init(window, id);
    // Makes a click on the swatch arrive in EvColorSwatchClicked below. A later SetClickHandler
    // call would replace this and the picker would no longer open.
    m_clickHandler = this;
}

void LColorPickerControl::EvColorSwatchClicked(PView*, int, int)
{
    LWindow* window = GetParentWindow();
    if (!IsEnabled() || !window)
        return;
    // The dialog works on a copy, so m_colour still holds the old value for the comparison.
    LGuiColorRef choice(m_colour);
    choice.OpenColorPickerDialog(*window);
    // The panel has no cancel of its own: closing it unchanged leaves the
    // colour alone and tells nobody.
    if (LColorSwatchSameColour(choice, m_colour))
        return;
    // Stored before the listener is told, so GetColor already returns the new colour inside the
    // callback.
    m_colour = choice;
    Update();
    if (m_listener)
        m_listener->EvColorPickerChanged(GetView());
}
