/*
 * Draws a horizontal level meter, one coloured bar per channel, and a text read-out of a time. A
 * resize or a new range, warning level or margin only marks the scale as stale; the next paint
 * rebuilds the dB-to-pixel table, the column colours and the one-row level image, in that order,
 * and then draws from them. New levels are compared with the stored ones and cause a repaint of
 * just the span between old and new bar ends, or of the whole control when the channel count
 * changes. The read-out paints its gradient before the text.
 */
#include "library/sound/LDBDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "library/sound/LSoundSource.h"
#include "mac/drawing/LPaintContext.h"

namespace {

const LGuiColor kLow = LGuiColor8(7, 103, 0);
const LGuiColor kMiddle = LGuiColor8(234, 255, 0);
const LGuiColor kAboveWarning = LGuiColor8(255, 20, 37);
const LGuiColor kWarningMark = LGuiColor8(0, 0, 0);
const LGuiColor kMarking = LGuiColor8(80, 80, 80);

// Moves red and green by dr and dg times t and keeps blue; the shift by 8 brings each channel to
// the 0 to 255 range first. From kLow, 227 and 152 at t = 1 give 234 and 255, the red and green of
// kMiddle, so the two gradient halves meet without a step.
LGuiColor Mix(const LGuiColor& from, double dr, double dg, double t)
{
    const int r = static_cast<int>((from.red >> 8) + dr * t);
    const int g = static_cast<int>((from.green >> 8) + dg * t);
    return LGuiColor8(r < 0 ? 0 : r > 255 ? 255 : r, g < 0 ? 0 : g > 255 ? 255 : g, from.blue >> 8);
}

uint32_t PackBGRA(const LGuiColor& c)
{
    // Bytes blue, green, red, alpha.
    return static_cast<uint32_t>(c.blue >> 8) | (static_cast<uint32_t>(c.green >> 8) << 8) |
           (static_cast<uint32_t>(c.red >> 8) << 16) | 0xFF000000u;
}

} // namespace

// --- Scale ---

LDBDisplayBase::LDBDisplayBase()
{
    m_levels.channels = 1;
    for (int i = 0; i < kLDBMaxChannels; ++i)
        m_levels.levels[i] = LdB<signed char>(-127);
}

void LDBDisplayBase::Init(LWindow& window, int id)
{
    LPaintControl::Init(window, id);
    m_window = &window;
    m_id = id;
    SetOpaque(false);
}

void LDBDisplayBase::CalculateColours(int width, bool reversed)
{
    if (width <= 0)
        return;
    // Wider bars get closer ticks: 3 dB apart above 45 character units, 6 above 23.3, else 12.
    if (CharacterUnitsToPixels(45.0f) < width)
        m_tickStep = 3;
    else if (CharacterUnitsToPixels(23.3f) < width)
        m_tickStep = 6;
    else
        m_tickStep = 12;
    const int range = m_maximum - m_minimum;
    m_dbToPixel.SetCount(0);
    // One entry per whole dB, both ends included. With -48 to 0 and a width of 480, -24 dB gives
    // 24 / 48 * 480 = 240.
    for (int d = m_minimum; d <= m_maximum; ++d) {
        int x;
        if (range == 0)
            x = 0;
        else if (d - m_minimum >= range)
            x = width;
        else
            x = static_cast<int>(static_cast<double>(d - m_minimum) / range * width);
        // The maximum maps to the last column, 479 in that example, not one past it.
        if (d == m_maximum)
            x = width - 1;
        m_dbToPixel.Add(x);
    }
    m_pixelColours.SetCount(0);
    for (int i = 0; i < width; ++i)
        m_pixelColours.Add(MapPixelToColour(reversed ? width - 1 - i : i, width));
}

// Column f carries the warning mark: -6 dB on a scale of -48 to 0 and 480 wide gives 480 * 42 / 48
// = 420. Columns above it take kAboveWarning; those below run from kLow to kMiddle at f / 2 and
// then lose green up to the mark.
LGuiColor LDBDisplayBase::MapPixelToColour(int p, int w) const
{
    const int range = m_maximum - m_minimum;
    int f;
    if (range == 0)
        f = 0;
    else if (m_warning - m_minimum >= range)
        f = w;
    else
        f = static_cast<int>(static_cast<double>(w) * (m_warning - m_minimum > 0 ? m_warning - m_minimum : 0) /
                             range);
    if (p > f)
        return kAboveWarning;
    // A warning at or below the minimum gives f = 0, and returning here also keeps h from being 0
    // in the divisions below.
    if (p == f || (f > -1 && f < 1))
        return kWarningMark;
    double q = p;
    // The warning lies above the scale, so the gradient is cut short rather than squeezed: with
    // -48 to -12 and a warning of -6, the last column gets about 36 / 42 of the way.
    if (m_maximum < m_warning && m_warning != m_minimum)
        q = p * static_cast<double>(m_maximum - m_minimum) / (m_warning - m_minimum);
    const double h = f / 2.0;
    if (q <= h)
        return Mix(kLow, 227, 152, q / h);
    return Mix(kMiddle, 6, -135, (q - h) / h);
}

int LDBDisplayBase::DBToPixel(int dB) const
{
    // An empty table, before the first CalculateColours, gives 0; offsets past the end take the
    // last entry.
    if (dB <= 0 || m_dbToPixel.GetCount() == 0)
        return m_dbToPixel.GetCount() ? m_dbToPixel[0] : 0;
    const uint64_t i = static_cast<uint64_t>(dB) < m_dbToPixel.GetCount() ? dB : m_dbToPixel.GetCount() - 1;
    return m_dbToPixel[i];
}

// --- The horizontal meter ---

LDBDisplayHorizontal::LDBDisplayHorizontal()
{
    m_tipText[0] = 0;
}

// The numbers take half the control's height, rounded down: 41 pixels leave 41 - 20 = 21 for the
// bar, less the bottom margin.
int LDBDisplayHorizontal::BarHeight() const
{
    int h = GetHeight();
    if (m_numbers)
        h -= GetHeight() / 2;
    return h - m_bottom;
}

int LDBDisplayHorizontal::BarTop() const
{
    return m_numbers && !m_numbersBelow ? GetHeight() - BarHeight() - m_bottom : m_top;
}

void LDBDisplayHorizontal::EvSize()
{
    m_recompute = true;
}

void LDBDisplayHorizontal::Repaint(int x, int width)
{
    ++m_updates;
    m_lastUpdateX = x;
    m_lastUpdateWidth = width;
    if (width < 0)
        Update();
    else
        Update(x, BarTop(), width, BarHeight());
}

void LDBDisplayHorizontal::SetLevel(const LDBLevels& levels)
{
    const int count = levels.channels < kLDBMaxChannels ? levels.channels : kLDBMaxChannels;
    bool same = count == m_levels.channels;
    for (int i = 0; same && i < count; ++i)
        same = levels.levels[i].Get() == m_levels.levels[i].Get();
    if (same)
        return;
    const int width = BarWidth();
    const int range = m_maximum - m_minimum;
    auto endOf = [&](int level) {
        if (level > m_maximum)
            level = m_maximum;
        if (level <= m_minimum || range <= 0 || width <= 0)
            return 0;
        return static_cast<int>(static_cast<double>(level - m_minimum) / range * width);
    };
    // The two start at opposite ends so that the first bar end sets both. They then span the old
    // and new ends of all channels: at 480 wide, a move from -24 to -12 dB gives 240 and 360, so
    // 121 columns are repainted.
    int low = width, high = 0;
    const LDBLevels* sets[2] = {&m_levels, &levels};
    for (const LDBLevels* set : sets)
        for (int i = 0; i < set->channels && i < kLDBMaxChannels; ++i) {
            const int x = endOf(set->levels[i].Get());
            low = x < low ? x : low;
            high = x > high ? x : high;
        }
    // Stored only now, since the loop above needs the old levels.
    m_levels = levels;
    if (count == m_paintedChannels) {
        if (high < low)
            high = low;
        Repaint(m_left + low, high - low + 1);
    } else {
        // Another channel count changes how the bar is split into rows, so a partial repaint would
        // leave old rows behind. m_paintedChannels starts at -1, so the first change of level also
        // comes here.
        m_paintedChannels = count;
        Repaint(0, -1);
    }
}

// The tip shows the higher of the first two channels; further ones are not looked at. A value of
// -128 is shown as dashes instead of a number.
void LDBDisplayHorizontal::EvMouseHover(int, int y)
{
    const int top = BarTop();
    if (y < top || y >= top + BarHeight()) {
        m_tipText[0] = 0;
        return;
    }
    char level[16];
    const int count = m_levels.channels;
    int value = -127;
    if (count == 1)
        value = m_levels.levels[0].Get();
    else if (count >= 2)
        value = m_levels.levels[0].Get() > m_levels.levels[1].Get() ? m_levels.levels[0].Get() : m_levels.levels[1].Get();
    if (count > 0 && value == -128)
        std::snprintf(level, sizeof(level), "--dB");
    else
        std::snprintf(level, sizeof(level), "%ddB", value);
    std::snprintf(m_tipText, sizeof(m_tipText), "Current level: %s", level);
    if (m_window) {
        LMacWindow::LToolTip holder;
        LRectangle rect{0, 0, GetWidth(), GetHeight()};
        m_window->UpdateTool(holder, m_id, m_tipText, &rect, nullptr, 0);
    }
}

// Needs the colours of CalculateColours for at least this width. The sizes are zeroed first, so an
// early return leaves an image of no width and DrawLevelBar draws no columns.
void LDBDisplayHorizontal::CreateLevelBitmap(int width, int height)
{
    m_imageWidth = m_imageHeight = 0;
    m_levelImage.SetCount(0);
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(m_pixelColours.GetCount()) < static_cast<uint64_t>(width))
        return;
    m_levelImage.SetSize(static_cast<uint64_t>(width));
    if (m_levelImage.GetCount() != static_cast<uint64_t>(width))
        return;
    // Every row is the same: one row of the columns' colours.
    for (int i = 0; i < width; ++i)
        m_levelImage[i] = PackBGRA(m_pixelColours[i]);
    m_imageWidth = width;
    m_imageHeight = height;
}

void LDBDisplayHorizontal::Paint(LPaintContext& context)
{
    const int width = BarWidth();
    const int height = BarHeight();
    if (width < 1 || height < 1)
        return;
    // Width and height were checked first, so a control too small to draw keeps m_recompute set
    // for a later paint.
    if (m_recompute) {
        CalculateColours(width, false);
        CreateLevelBitmap(width, height);
        m_recompute = false;
    }
    if (m_framed) {
        LPaintSurface::_FillRectGradient(context, LGuiColorOpaque(m_gradientTop), LGuiColorOpaque(m_gradientBottom),
                                         true, 0, 0, GetWidth(), GetHeight());
        // A 1-pixel frame on the half-pixel grid: its edges fall on pixel centres.
        LPaintSurface::DrawRectangle(context,
                                     LBoundingBox2T<float>{0.5f, 0.5f, GetWidth() - 0.5f, GetHeight() - 0.5f},
                                     LGuiSolidBrush(m_frameColour), 1.0f, nullptr);
    } else {
        LPaintSurface::Clear(context, LGuiColorAlpha{0, 0, 0, 0});
    }
    if (m_numbers)
        DrawNumbersAndMarkings(context);
    DrawLevelBar(context);
}

void LDBDisplayHorizontal::DrawNumbersAndMarkings(LPaintContext& context)
{
    LPaintSurface::SetFont(context, LFontAttributes("", 0.8f, LFontAttributes::kUnitSystemRelative));
    context.textColour = LGuiColorOpaque(kMarking);
    const int half = GetHeight() / 2;
    const int top = m_numbersBelow ? GetHeight() - half : 0;
    const LGuiSolidBrush brush(kMarking);
    // Walks down from the maximum so that the top end has a label; the minimum gets none. With -48
    // to 0 and a step of 3 the labels run 0, -3 and so on to -45.
    for (int d = m_maximum; d > m_minimum; d -= m_tickStep) {
        const int x = m_left + DBToPixel(d - m_minimum);
        LPaintSurface::FillRect(context, brush, static_cast<float>(x), static_cast<float>(m_numbersBelow ? top : half - 2),
                                1.0f, 2.0f);
        char label[16];
        std::snprintf(label, sizeof(label), "%d", d);
        float w = 0, h = 0;
        LDrawTextFormat format;
        LPaintSurface::MeasureText(context, w, h, label, LBoundingBox2T<float>{0, 0, 0, 0}, format);
        const int labelWidth = static_cast<int>(std::ceil(w));
        // The label at the maximum ends at its mark, so it does not run past the bar's end; a
        // 12-pixel label elsewhere starts 8 pixels left of its mark.
        const int lx = d == m_maximum ? x - labelWidth : x - (2 * labelWidth) / 3;
        LPaintSurface::DrawTextAA(context, LGuiColorRef(kMarking), label, static_cast<float>(lx),
                                  static_cast<float>(top));
    }
}

void LDBDisplayHorizontal::DrawLevelBar(LPaintContext& context)
{
    const int width = BarWidth();
    const int height = BarHeight();
    const int top = BarTop();
    const bool enabled = IsEnabled() || !GetView();
    LPaintSurface::FillRect(context, LGuiSolidBrush(enabled ? LGuiColor8(0, 0, 0) : LGuiColor8(128, 128, 128)),
                            static_cast<float>(m_left), static_cast<float>(top), static_cast<float>(width),
                            static_cast<float>(height));
    const int channels = m_levels.channels < kLDBMaxChannels ? m_levels.channels : kLDBMaxChannels;
    if (!enabled || channels == 0)
        return;
    // One or two channels have a 1-pixel line above, below and between the rows; more channels
    // keep only the outer two. 20 pixels and 2 channels leave 17: rows of 9 and 8, the spare pixel
    // going to the first.
    const int usable = height - (channels < 3 ? channels + 1 : 2);
    if (usable < channels)
        return;
    const int rowHeight = usable / channels;
    const int taller = usable % channels;
    int rowTop = top;
    for (int c = 0; c < channels; ++c) {
        const int rows = rowHeight + (c < taller ? 1 : 0);
        int level = m_levels.levels[c].Get();
        if (level > m_maximum)
            level = m_maximum;
        const int x = level <= m_minimum ? DBToPixel(0) : DBToPixel(level - m_minimum);
        // The level image's columns from 0 to x, a row high.
        for (int i = 0; i < x && i < m_imageWidth; ++i) {
            const uint32_t p = m_levelImage[i];
            const LGuiColor colour = LGuiColor8((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            LPaintSurface::FillRect(context, LGuiSolidBrush(colour), static_cast<float>(m_left + 1 + i),
                                    static_cast<float>(rowTop + 1), 1.0f, static_cast<float>(rows));
        }
        rowTop += rows + (channels < 3 ? 1 : 0);
    }
}

// --- LCD and time ---

void LLCDDisplay::DrawLCDScreen(LPaintContext& context)
{
    LPaintSurface::_FillRectGradient(context, LGuiColorOpaque(m_top), LGuiColorOpaque(m_bottom), true, 0, 0,
                                     GetWidth(), GetHeight());
    if (m_frameVisible)
        LPaintSurface::DrawRectangle(context, LBoundingBox2T<float>{0.5f, 0.5f, GetWidth() - 0.5f, GetHeight() - 0.5f},
                                     LGuiSolidBrush(m_frame), 1.0f, nullptr);
}

LSndTimeDisplay::LSndTimeDisplay()
{
    LSoundCopyText(m_time, "0:00:00.000", sizeof(m_time));
    m_total[0] = 0;
}

void LSndTimeDisplay::SetTime(const char* time)
{
    LSoundCopyText(m_time, time, sizeof(m_time));
    Update();
}

void LSndTimeDisplay::SetTotal(const char* total)
{
    LSoundCopyText(m_total, total, sizeof(m_total));
    Update();
}

// Hours are neither padded nor limited: 3723004 ms gives 1:02:03.004. Negative times count as 0.
void LSndTimeDisplay::FormatTime(char* out, unsigned long size, long long ms)
{
    if (ms < 0)
        ms = 0;
    std::snprintf(out, size, "%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

// The time is centred by itself and the total follows from its right edge, so setting a total does
// not move the time.
void LSndTimeDisplay::Prepaint(LPaintContext& context)
{
    DrawLCDScreen(context);
    LPaintSurface::SetFont(context, LFontAttributes("", 1.5f, LFontAttributes::kUnitSystemRelative, 2));
    LDrawTextFormat format;
    float w = 0, h = 0;
    LPaintSurface::MeasureText(context, w, h, m_time,
                               LBoundingBox2T<float>{0, 0, static_cast<float>(GetWidth()), 0}, format);
    const int tw = static_cast<int>(std::ceil(w));
    const int th = static_cast<int>(std::ceil(h));
    const float x = static_cast<float>((GetWidth() - tw) / 2);
    const float y = static_cast<float>((GetHeight() - th) / 2);
    LPaintSurface::DrawTextAA(context, LGuiColorRef(m_textColour), m_time, x, y);
    if (m_total[0]) {
        char total[280];
        std::snprintf(total, sizeof(total), " / %s", m_total);
        LPaintSurface::DrawTextAA(context, LGuiColorRef(m_textColour), total, x + tw, y);
    }
}
