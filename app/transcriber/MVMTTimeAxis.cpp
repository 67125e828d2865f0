#include "app/transcriber/MVMTTimeAxis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/model/MVText.h"
#include "library/core/LFontAttributes.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace {

// Halves round away from zero.
int64_t RoundedDivide(int64_t x, int64_t d)
{
    return x >= 0 ? (x + d / 2) / d : (x - d / 2) / d;
}

// Truncated toward zero; values no 64-bit integer holds are held at its
// ends (a quarter of them, so that differences cannot overflow), NaN is 0.
int64_t Truncate(double value)
{
    constexpr double kLimit = 2.0e18;
    if (!(value == value))
        return 0;
    if (value >= kLimit)
        return int64_t(kLimit);
    if (value <= -kLimit)
        return -int64_t(kLimit);
    return int64_t(value);
}

// The pixel distance from a to b on a ruler of length pixels for span
// seconds; the span's whole seconds divide. A span under one second has
// no pixel mapping: everything falls on the start.
int64_t PixelDistance(double from, double to, int length, double span)
{
    const int64_t d = Truncate(span);
    if (d < 1)
        return 0;
    return RoundedDivide(Truncate(to * length), d) - RoundedDivide(Truncate(from * length), d);
}

// Pixels far outside any ruler are held a billion pixels out, where
// labels placed beside them still cannot overflow.
int ClampToInt(int64_t value)
{
    constexpr int64_t kFar = 1000000000;
    return int(value > kFar ? kFar : value < -kFar ? -kFar : value);
}

} // namespace

MVMTTimeAxis::MVMTTimeAxis() = default;

MVMTTimeAxis::~MVMTTimeAxis()
{
    DestroyPaintControl();
}

int MVMTTimeAxis::GetLength() const
{
    return orientation == MusicTranscriberVertical ? GetHeight() : GetWidth();
}

int MVMTTimeAxis::MapTimeToPixel(double seconds) const
{
    const int length = GetLength();
    const int64_t d = PixelDistance(start, seconds, length, span);
    if (orientation == MusicTranscriberVertical)
        return ClampToInt(length - 1 - d);
    return ClampToInt(d == length ? d - 1 : d);
}

void MVMTTimeAxis::SetFramePosition(double seconds)
{
    if (std::fabs(seconds - start) <= 2.220446049250313e-16)
        return;
    const int64_t d = PixelDistance(start, seconds, GetLength(), span);
    start = seconds;
    if (orientation == MusicTranscriberVertical)
        Scroll(0, ClampToInt(d));
    else
        Scroll(ClampToInt(-d), 0);
    Update();
}

void MVMTTimeAxis::EvMouseIn()
{
    SendParentInterWinMessage(kMessagePointerEntered, 0, 0);
}

void MVMTTimeAxis::EvMouseOut()
{
    SendParentInterWinMessage(kMessagePointerLeft, 0, 0);
}

void MVMTTimeAxis::EvMouseMove(int x, int y)
{
    if (!(span > 0))
        return;
    const int length = GetLength();
    if (length <= 0)
        return;
    const double c = orientation == MusicTranscriberVertical ? double(length - y) : double(x);
    double t = span * (c / length) + start;
    SendParentInterWinMessage(kMessageTimeUnderPointer, reinterpret_cast<long>(&t), 0);
}

void MVMTTimeAxis::EvRButtonDown(int, int)
{
    LPopupMenu popup;
    if (!popup.GetMenu())
        return;
    popup.GetMenu()->AddItem("Hide time axis", kCommandHide);
    DisplayPopupMenu(popup);
}

void MVMTTimeAxis::PaintControlCommand(int id, int)
{
    if (id == kCommandHide)
        SendParentInterWinMessage(kMessageHide, 0, 0);
}

void MVMTTimeAxis::Paint(LPaintContext& context)
{
    LPaintSurface::FillRect(context, backgroundBrush, float(context.paintX), float(context.paintY),
                            float(context.paintWidth), float(context.paintHeight));
    if (!(span > 0) || !(interval > 0))
        return;
    context.textColour = LGuiColorOpaque(labelColour);
    LPaintSurface::SetPen(context, tickPen);

    const int w = GetWidth(), h = GetHeight();
    const bool vertical = orientation == MusicTranscriberVertical;
    const bool small = (h > w && h < 1000) || (w > h && w < 1000);
    const float fontSize = small ? 0.65f : 1.0f;
    const float labelOffset = small ? 1.1f : 1.5f;
    LPaintSurface::SetFont(context, LFontAttributes(MVGetDefaultFontName(),
                                                    float(MapCharacterUnitsToPixelsY(fontSize)),
                                                    LFontAttributes::kUnitContext, 0, 1.0f));
    const int offset = MapCharacterUnitsToPixelsY(labelOffset);
    // Counted steps, so that a long ruler gathers no rounding; never more
    // ticks than the ruler has pixels, whatever span and interval say.
    const double first = std::floor(start / interval) * interval;
    const int64_t most = int64_t(vertical ? h : w) + 2;
    char label[64];
    for (int64_t i = 0; i < most; ++i) {
        const double t = first + double(i) * interval;
        if (!(t < start + span))
            break;
        const int p = MapTimeToPixel(t);
        std::snprintf(label, sizeof(label), "%.1f", t);
        if (vertical) {
            LPaintSurface::DrawLine(context, 0, p, w, p);
            LPaintSurface::DrawText(context, label, 0, p - offset, 2147483647, 2147483647,
                                    kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone);
        } else {
            LPaintSurface::DrawLine(context, p, 0, p, h);
            LPaintSurface::DrawText(context, label, p + 2, 0, 2147483647, 2147483647, kAlignmentXLeft,
                                    kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone);
        }
    }
}
