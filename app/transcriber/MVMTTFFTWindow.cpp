/*
 * Draws the transcriber's scrolling view of pitch against time and handles the mouse and menu on
 * it. Most geometry is done in (u, v), u along pitch and v along time, and the UV helpers turn
 * that into view coordinates for either orientation. Painting reads the records of the engine and
 * the transcriber directly, but only up to the frame count last given to UpdateLoaded. Changes of
 * position or loop first update the members and invalidate the strips concerned, and the parent is
 * told by message. Menu choices arrive later as command ids, so the point of the click is kept for
 * them.
 */
#include "app/transcriber/MVMTTFFTWindow.h"

#include <cmath>
#include <cstdio>

#include "app/model/MVText.h"
#include "app/transcriber/MVMTKeyboardWindow.h"
#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTTFFTEngine.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LSettings.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/drawing/PGC.h"
#include "platform/menus/PMenu.h"

namespace {

const LGuiColor kNeuralColor = LGuiColor8(20, 80, 120);

LGuiColor ColorOf(const uint8_t* channels)
{
    return LGuiColor8(channels[0], channels[1], channels[2]);
}

// A pixel from a position that may lie far outside the view.
int ToPixel(double value)
{
    // The test is negated so that a NaN also ends at the lower limit. Both limits keep the
    // conversion to int in range, which would otherwise be undefined.
    if (!(value > -1.0e9))
        return -1000000000;
    return value < 1.0e9 ? int(value) : 1000000000;
}

long long MinLL(long long a, long long b)
{
    return a < b ? a : b;
}

// Round half away from zero, then at least 1 (anything below 2 is a line).
int BarWidth(float width)
{
    // A width of 1.4 rounds to 1 and is drawn as a line; 1.5 rounds to 2 and becomes a bar.
    const int w = int(std::lround(width));
    return w < 2 ? 1 : w;
}

// Uses the same section and decimal form as the settings page, which reads these keys when it
// opens.
void SaveColor(const char* name, LGuiColorRef colour)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", int(colour.GetBlueGreenRed()));
    LUserSettingSetString("Settings", name, text);
}

// An outline made of whole-pixel segments, each stopping 0.75 pixel short
// of its end along the axes it mostly runs on, so that corners are not
// painted twice; the next segment starts at the exact end.
class LIntegerOutline {
public:
    LIntegerOutline(LPaintContext& context, int x, int y) : m_context(context), m_x(x), m_y(y)
    {
        // Without exact coordinates half a pixel is added, which puts a stroke one pixel wide on
        // the middle of a pixel row and not across two.
        m_offset = context.exactCoordinates ? 0.0 : 0.5;
        LPaintSurface::MoveToPoint(context, x, y);
    }
    void LineTo(int x, int y)
    {
        // From (0, 0) to (10, 0) the line is drawn to 9.25 and the next segment begins at 10. An
        // axis is shortened when its distance is at least half of the other's, so a diagonal is
        // shortened on both.
        const int dx = x - m_x, dy = y - m_y;
        const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        double ex = x, ey = y;
        if (2 * ax >= ay && dx != 0)
            ex -= dx > 0 ? 0.75 : -0.75;
        if (2 * ay >= ax && dy != 0)
            ey -= dy > 0 ? 0.75 : -0.75;
        PGC* gc = m_context.graphicsContext;
        PGCAddLineToPoint(gc, ex + m_offset, ey + m_offset);
        PGCMoveToPoint(gc, x + m_offset, y + m_offset);
        m_x = x;
        m_y = y;
    }
    // LineTo only adds to the path; nothing shows until this call, which uses the pen set on the
    // context before.
    void Stroke() { PGCStrokePath(m_context.graphicsContext); }

private:
    LPaintContext& m_context;
    int m_x, m_y;
    double m_offset = 0.5;
};

} // namespace

MVMTTFFTWindow::MVMTTFFTWindow(MVMTTFFTEngine& engine, MVMTMLTranscriber& transcriber)
    : m_engine(engine), m_transcriber(transcriber)
{
    const LSoundSource& source = engine.source;
    // The view covers six seconds; without a source this is six seconds at 44,100. The rate is
    // read once here, so the engine needs its source before this window is built.
    span = source.IsErrorSource() || !source.Get() ? 264600 : (long long)source->GetSampleRate() * 6;
    visibleEnd = span;
    m_markerPen.colour = LGuiColor8(100, 100, 255);
    m_cursorPens[0].colour = LGuiColor8(255, 255, 255);
    m_cursorPens[1].colour = LGuiColor8(0, 0, 0);
    m_noteLinePen.colour = LGuiColor8(50, 50, 50);
    m_endPen.colour = LGuiColor8(128, 128, 128);
    m_endPen.width = 3;
    char name[16];
    std::snprintf(name, sizeof(name), "%d", kMVMTPlaceholderImage);
    if (m_placeholder.LoadFromResource(name))
        m_placeholder.GetSize(m_placeholderWidth, m_placeholderHeight);
}

MVMTTFFTWindow::~MVMTTFFTWindow()
{
    m_placeholder.Release();
}

// --- Geometry ---

bool MVMTTFFTWindow::IsKnownOrientation() const
{
    return orientation == MusicTranscriberHorizontal || orientation == MusicTranscriberVertical;
}

int MVMTTFFTWindow::PitchLength() const
{
    // An orientation that is neither of the two gives length 0, which the pixel mappings below
    // test for before they divide.
    if (orientation == MusicTranscriberHorizontal)
        return GetHeight();
    return orientation == MusicTranscriberVertical ? GetWidth() : 0;
}

int MVMTTFFTWindow::TimeLength() const
{
    if (orientation == MusicTranscriberHorizontal)
        return GetWidth();
    return orientation == MusicTranscriberVertical ? GetHeight() : 0;
}

int MVMTTFFTWindow::TimeCoordinate(int x, int y) const
{
    if (orientation == MusicTranscriberHorizontal)
        return x;
    return orientation == MusicTranscriberVertical ? y : 0;
}

int MVMTTFFTWindow::TabWidth() const
{
    return CharacterUnitsX(13.5f);
}

int MVMTTFFTWindow::TabHeight() const
{
    return CharacterUnitsY(1.5f);
}

int MVMTTFFTWindow::MapSampleToPixel(long long sample) const
{
    if (span <= 0)
        return 0;
    // The sample and the view start are rounded separately and then subtracted, so two marks keep
    // their distance in pixels while the view scrolls. With 600 pixels for 264,600 samples a pixel
    // is 441 samples: sample 88,200 in a view that starts at 44,100 lies at 200 - 100 = 100.
    // SetFramePosition rounds in the same way to find how far to scroll.
    const double t = TimeLength();
    return ToPixel(t * double(sample) / double(span) + 0.5) - ToPixel(t * double(m_viewStart) / double(span) + 0.5);
}

long long MVMTTFFTWindow::MapPixelToSample(int v) const
{
    const int t = TimeLength();
    if (t <= 0)
        return m_viewStart;
    return (long long)(double(m_viewStart) + (double(v) / double(t) * double(span) + 0.5));
}

long long MVMTTFFTWindow::MapPixelOffsetToSampleOffset(int dv) const
{
    const int t = TimeLength();
    if (t <= 0)
        return 0;
    // The sign follows the view axes: x grows with time, while y grows against it in the vertical
    // layout. Ten pixels to the right, at 441 samples each, give -4,410. Scrubbing adds this
    // value, so the picture follows the pointer; dragging a loop marker subtracts it, so the
    // marker does.
    const double offset = double(dv) / double(t) * double(visibleEnd - visibleStart) + 0.5;
    return (long long)(IsVertical() ? offset : -offset);
}

int MVMTTFFTWindow::MapFrequencyToPixel(float hz) const
{
    // Semitone 0 lies at 65.41 Hz; 130.82 Hz has the ratio 2 and so becomes semitone 12. A
    // frequency of 0 or less is treated as 1 Hz, because its logarithm does not exist.
    const float ratio = hz > 0.0f ? hz / 65.41f : 0.015288182f;
    const float semitone = std::log(ratio) / 0.057759386f + 0.0005f;
    return MVMTKeyboardWindow::MapSemitoneToPixel(semitone, PitchLength(), 0);
}

int MVMTTFFTWindow::MapPixelToSemitone(int u) const
{
    const int p = PitchLength();
    if (p <= 0)
        return 0;
    // Each white key is k wide, and about a quarter of it on either side belongs to the black key
    // there, if there is one. At 700 pixels k is 20 and q is 5: u = 47 falls in white key 2, which
    // starts at 40, and lies between 45 and 55, so it is the white key itself. At u = 42 it is the
    // black key below.
    const double k = p / 35.0;
    const int q = int(int(0.5 * k) / 2);
    const int n = int(double(u) / p * 5 * 7);
    const int left = int(n * k);
    const int octave = n / 7;
    const int g = n % 7;
    // A position below 0 can make the remainder negative, so 7 is added to keep the table index
    // within 0 to 6.
    const int white = 12 * octave + kMVMTWhiteSemitones[g < 0 ? g + 7 : g];
    if (left + q <= u && u <= int(k) - q + left)
        return white;
    const bool upper = u > int(k) - q + left;
    // White keys 2 and 6 of an octave have no black key above them, and keys 0 and 3 have none
    // below, so their outer parts still belong to the white key.
    if (upper)
        return (g == 2 || g == 6) ? white : white + 1;
    return (g == 0 || g == 3) ? white : white - 1;
}

LGuiColor MVMTTFFTWindow::MapLevelToColor(unsigned short level) const
{
    // The gain is added to the level, so it moves every level toward the high colour: level 0 with
    // a gain of 0.5 is already halfway. The sum can pass 1, which is why each channel is limited
    // before it is scaled.
    const float f = float(level) / 65535.0f + gainFactor;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        float c = m_lowLevelColor[i] + (highLevelColor[i] - m_lowLevelColor[i]) * f;
        c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
        channels[i] = int(255.0f * c);
    }
    return LGuiColor8(channels[0], channels[1], channels[2]);
}

// --- Drawing in (u, v) ---

void MVMTTFFTWindow::DrawLineUV(LPaintContext& context, int uA, int vA, int uB, int vB)
{
    // View y runs downward, so the height is used to turn over the axis that runs upward: time in
    // the vertical layout, pitch in the horizontal one.
    const int h = GetHeight();
    if (orientation == MusicTranscriberVertical)
        DrawLine(context, uA, h - vA, uB, h - vB);
    else if (orientation == MusicTranscriberHorizontal)
        DrawLine(context, vA, h - uA, vB, h - uB);
}

void MVMTTFFTWindow::FillRectUV(LPaintContext& context, LGuiColor colour, int u, int v, int du, int dv)
{
    // A rectangle's top edge is its far end in the flipped axis, so the extent is subtracted as
    // well. In a vertical view 400 high, v = 100 and dv = 20 cover y from 280 to 300.
    const int h = GetHeight();
    const LGuiSolidBrush brush(colour);
    if (orientation == MusicTranscriberVertical)
        FillRect(context, brush, float(u), float(h - v - dv), float(du), float(dv));
    else if (orientation == MusicTranscriberHorizontal)
        FillRect(context, brush, float(v), float(h - u - du), float(dv), float(du));
}

void MVMTTFFTWindow::UpdateUV(int u, int v, int du, int dv)
{
    // The mapping must match FillRectUV, or the area marked for repainting would not be the area
    // that is drawn.
    const int h = GetHeight();
    if (orientation == MusicTranscriberVertical)
        Update(u, h - v - dv, du, dv);
    else if (orientation == MusicTranscriberHorizontal)
        Update(v, h - u - du, dv, du);
}

// --- Painting ---

void MVMTTFFTWindow::Prepaint(LPaintContext& context)
{
    const LSoundSource& source = m_engine.source;
    const float x = float(context.paintX), y = float(context.paintY);
    const float w = float(context.paintWidth), h = float(context.paintHeight);
    if (!source.IsErrorSource() && source.Get() && source->GetError() == 0) {
        // The layers go from back to front: background, note lines, peaks, loop markers, time
        // cursor.
        FillRect(context, LGuiSolidBrush(m_backgroundColor), x, y, w, h);
        DrawNoteLines(context, showNoteLines, m_highlightShown);
        // The font has to be set before DrawGraph measures its end text and before the loop labels
        // are drawn.
        SetFont(context, LFontAttributes(MVGetDefaultFontName(), float(CharacterUnitsY(1.0f)),
                                         LFontAttributes::kUnitPixels, 0, 1.0f));
        DrawGraph(context);
        DrawSelection(context);
        if (m_timeCursorShown)
            DrawTimeCursor(context);
        return;
    }
    FillRect(context, LGuiSolidBrush(m_placeholderColor), x, y, w, h);
    if (!m_placeholder.IsEmpty())
        DrawImage(context, m_placeholder.GetImage(), float(GetWidth() / 2 - m_placeholderWidth / 2),
                  float(GetHeight() / 2 - m_placeholderHeight / 2), float(m_placeholderWidth),
                  float(m_placeholderHeight), 1.0f);
}

void MVMTTFFTWindow::DrawNoteLines(LPaintContext& context, bool showLines, bool showHighlight)
{
    if (!IsKnownOrientation())
        return;
    const int p = PitchLength();
    // Lines and bands stop one pixel after the end of the recording.
    const int end = MapSampleToPixel(m_engine.frameCount ? (long long)m_engine.length : 0) + 1;
    SetPen(context, m_noteLinePen);
    const LGuiColor band = ColorOf(m_bandColor);
    const LGuiColor highlight = ColorOf(m_highlightColor);
    int u = m_tuneOffset;
    int remaining = p;
    for (int i = 0; i < kMVMTWhiteKeys; ++i) {
        // Dividing what is left by the keys still to come spreads the odd pixels: 10 pixels over 4
        // keys give widths 2, 2, 3 and 3, with nothing left over.
        const int width = remaining / (kMVMTWhiteKeys - i);
        remaining -= width;
        const int q = width / 4;
        const int g = i % 7;
        const int semitone = 12 * (i / 7) + kMVMTWhiteSemitones[g];
        const bool lit = showHighlight && semitone == m_highlightedSemitone;
        if (g == 0 || g == 3) {
            if (lit)
                FillRectUV(context, highlight, u, 0, width - q, end);
            if (showLines)
                DrawLineUV(context, u, 0, u, end);
        } else {
            // The band of the black key below this white key is centred on their shared edge, a
            // quarter of a key to each side. Its highlight takes the place of the band and also
            // shows while the lines are off.
            if (showHighlight && semitone - 1 == m_highlightedSemitone)
                FillRectUV(context, highlight, u - q, 0, 2 * q, end);
            else if (showLines)
                FillRectUV(context, band, u - q, 0, 2 * q, end);
            // The white key's own strip begins after that band and runs half a key, or three
            // quarters when no black key follows. With a width of 20 this is 10 or 15 pixels.
            if (lit)
                FillRectUV(context, highlight, u + q, 0, width / 2 + (g == 2 || g == 6 ? q : 0), end);
            if (showLines) {
                DrawLineUV(context, u - q, 0, u - q, end);
                DrawLineUV(context, u + q, 0, u + q, end);
            }
        }
        u += width;
    }
}

void MVMTTFFTWindow::DrawGraph(LPaintContext& context)
{
    if (!IsKnownOrientation())
        return;
    const int h = GetHeight();
    const int px = int(context.paintX), py = int(context.paintY);
    const int pw = int(context.paintWidth), ph = int(context.paintHeight);
    // The area to paint is turned into a pitch range and a time range, so that only the frames and
    // peaks touching it are drawn.
    int uLo, uHi, v0, v1;
    if (IsVertical()) {
        uLo = px, uHi = px + pw;
        v0 = h - py - ph, v1 = h - py;
    } else {
        v0 = px, v1 = px + pw;
        uLo = h - py - ph, uHi = h - py;
    }
    const long long length = m_engine.length;
    const long long frames = (long long)m_engine.frameCount;
    const long long reported = spectralFramesReported;
    auto sampleOf = [&](long long g) -> long long {
        if (frames == 0)
            return 0;
        // UpdateLoaded uses the same arithmetic for its strip; if the two differed, new frames
        // could fall outside the area invalidated for them.
        return MinLL((long long)(double(g) * double(length) / double(frames)), length);
    };
    auto frameOf = [](long long s, long long l, long long f) -> long long {
        if (l == 0 || s < 0 || f == 0)
            return 0;
        return MinLL((long long)(double(s) * double(f) / double(l)), f - 1);
    };

    // One pass over a run of records: each kept peak a line or a bar.
    auto pass = [&](const MVMTTFFTBufferArray& records, long long first, long long last, bool spectral) {
        const long long count = (long long)records.GetCount();
        if (last > count - 1)
            last = count - 1;
        if (first >= reported || first > last)
            return;
        for (long long g = first; g <= last; ++g) {
            const int va = MapSampleToPixel(sampleOf(g));
            const int vb = MapSampleToPixel(sampleOf(g + 1));
            const MVMTTFFTBuffer& record = records[uint64_t(g)];
            const int peaks = record.peakCount < kMVMTTFFTMaxPeaks ? record.peakCount : kMVMTTFFTMaxPeaks;
            for (int j = 0; j < peaks; ++j) {
                const int bin = record.peakBins[j];
                // A record being filled may show a bin beyond its values.
                if (bin < 0 || bin >= record.binCount || !record.values)
                    continue;
                const float level = record.values[bin];
                // This also rejects a NaN, and it keeps the conversion to unsigned short below in
                // range.
                if (!(level >= 0.0f && level <= 65535.0f))
                    continue;
                const int u = MapFrequencyToPixel(record.peakFrequencies[j]);
                int width;
                LGuiColor colour = kNeuralColor;
                if (spectral) {
                    const unsigned short l16 = (unsigned short)level;
                    // The gain acts on the width by its square: level 32,767 is 4 pixels wide at a
                    // gain of 1 and 16 at a gain of 2.
                    width = BarWidth(float(l16) / 65535.0f * 8.0f * (gainFactor * gainFactor));
                    colour = MapLevelToColor(l16);
                } else {
                    width = BarWidth(level / 65535.0f * 8.0f);
                }
                const int start = u - int(unsigned(width) / 2u);
                if (start + width <= uLo || start >= uHi)
                    continue;
                if (width == 1) {
                    LGuiPen pen;
                    pen.colour = colour;
                    SetPen(context, pen);
                    // The extra pixel lets a line show even when the frame starts and ends on the
                    // same pixel.
                    DrawLineUV(context, u, va, u, vb + 1);
                } else {
                    FillRectUV(context, colour, start, va, width, vb - va);
                }
            }
        }
    };

    // The neural pass, then the spectral peaks over it.
    const long long first = frameOf(MapPixelToSample(v0), length, frames);
    // The transcriber has its own length and frame count, so its last frame is worked out from
    // those.
    const long long mlLength = m_transcriber.length;
    const long long mlFrames = (long long)m_transcriber.frameCount;
    long long lastML = frameOf(MinLL(MapPixelToSample(v1), mlLength), mlLength, mlFrames);
    // Both passes end at the last spectral frame reported, even if more records have been filled
    // since.
    lastML = MinLL(lastML, reported - 1);
    pass(m_transcriber.results, first, lastML, false);
    long long last = frameOf(MinLL(MapPixelToSample(v1), length), length, frames);
    last = MinLL(last, reported - 1);
    pass(m_engine.buffers, first, last, true);

    // The stretch not analysed yet, and what lies past the end.
    const int p = PitchLength();
    const int pEnd = MapSampleToPixel(length);
    const int pDone = MapSampleToPixel(frames ? MinLL(length, (long long)(double(reported) * double(length) /
                                                                            double(frames)))
                                              : 0);
    // Covers the stretch from the last reported frame to the end of the recording, or to the edge
    // of the painted area if that comes first. At a progress of 100 it is left out.
    if (m_engine.progress.load() <= 99 && v1 > pDone)
        FillRectUV(context, m_unanalysedColor, 0, pDone, p, (v1 < pEnd ? v1 : pEnd) - pDone);
    if (v1 <= pEnd)
        return;
    FillRectUV(context, m_afterEndColor, 0, pEnd, p, v1 - pEnd);
    SetPen(context, m_endPen);
    DrawLineUV(context, 0, pEnd, p, pEnd);
    context.textColour = LGuiColorOpaque(m_unanalysedColor);
    const char* text = "End of file";
    float tw = 0, th = 0;
    // The text is placed by its measured height, rounded up: centred above the end line in the
    // vertical layout and to the right of it in the horizontal one, 3 pixels away in both.
    MeasureText(context, tw, th, text, LBoundingBox2T<float>{}, LDrawTextFormat());
    const int ht = int(std::ceil(th));
    if (IsVertical())
        DrawText(context, text, 0, h - pEnd - ht - 3, GetWidth(), ht, kAlignmentXCenter, kAlignmentYTop,
                 kTextWrappingWrap, kTextTrimmingNone);
    else
        DrawText(context, text, pEnd + 3, (h - ht) / 2, 2147483647, 2147483647, kAlignmentXLeft, kAlignmentYTop,
                 kTextWrappingNone, kTextTrimmingNone);
}

void MVMTTFFTWindow::DrawSelection(LPaintContext& context)
{
    if (!IsKnownOrientation())
        return;
    const int w = GetWidth(), h = GetHeight();
    const int tw = TabWidth(), th = TabHeight();
    const bool vertical = IsVertical();
    auto label = [&](const char* text, int x, int y, int bw, int bh) {
        context.textColour = LGuiColorOpaque8(0, 0, 0);
        DrawText(context, text, x, y, bw, bh, kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap,
                 kTextTrimmingNone);
    };
    // The end marker is drawn first, so the start marker lies on top where they meet. Their tabs
    // sit at opposite edges of the view, which keeps both within reach when the loop is short.
    if (loopEndSet) {
        const int p = MapSampleToPixel(loopEnd);
        SetPen(context, m_markerPen);
        if (vertical) {
            const int ym = h - p;
            LIntegerOutline outline(context, 0, ym);
            outline.LineTo(w - 1, ym);
            outline.LineTo(w - 1, ym - th);
            outline.LineTo(w - tw, ym - th);
            outline.LineTo(w - tw, ym);
            outline.Stroke();
            // The fill is inset so that the outline just stroked stays visible around it.
            FillRect(context, LGuiSolidBrush(m_loopEndColor), float(w - tw + 1), float(ym - th + 1), float(tw - 2),
                     float(th - 1));
            label("Loop End", w - tw, ym - th + 1, tw, th - 1);
        } else {
            LIntegerOutline outline(context, p, 0);
            outline.LineTo(p, h - 1);
            outline.LineTo(p + tw, h - 1);
            outline.LineTo(p + tw, h - th);
            outline.LineTo(p, h - th);
            outline.Stroke();
            FillRect(context, LGuiSolidBrush(m_loopEndColor), float(p + 1), float(h - th + 1), float(tw - 1),
                     float(th - 2));
            label("Loop End", p + 1, h - th, tw - 1, th);
        }
    }
    if (loopStartSet) {
        const int p = MapSampleToPixel(loopStart);
        SetPen(context, m_markerPen);
        if (vertical) {
            const int ym = h - p;
            LIntegerOutline outline(context, w, ym);
            outline.LineTo(0, ym);
            outline.LineTo(0, ym - th);
            outline.LineTo(tw - 1, ym - th);
            outline.LineTo(tw - 1, ym);
            outline.Stroke();
            FillRect(context, LGuiSolidBrush(m_loopStartColor), 1.0f, float(ym - th + 1), float(tw - 2),
                     float(th - 1));
            label("Loop Start", 0, ym - th + 1, tw, th - 1);
        } else {
            LIntegerOutline outline(context, p, h);
            outline.LineTo(p, 0);
            outline.LineTo(p + tw - 1, 0);
            outline.LineTo(p + tw - 1, th - 1);
            outline.LineTo(p, th - 1);
            outline.Stroke();
            FillRect(context, LGuiSolidBrush(m_loopStartColor), float(p + 1), 1.0f, float(tw - 2), float(th - 2));
            label("Loop Start", p, 0, tw, th);
        }
    }
}

void MVMTTFFTWindow::DrawTimeCursor(LPaintContext& context)
{
    const int p = MapSampleToPixel(m_timeCursor);
    const int length = PitchLength();
    // A white line and a black line side by side keep the cursor visible on light and dark colours
    // alike.
    SetPen(context, m_cursorPens[0]);
    DrawLineUV(context, 0, p, length, p);
    SetPen(context, m_cursorPens[1]);
    DrawLineUV(context, 0, p + 1, length, p + 1);
}

// --- Hit tests ---

bool MVMTTFFTWindow::IsPointOverLoopStartTab(int x, int y) const
{
    // The tests do not look at loopStartSet or loopEndSet. A marker that is not set would be
    // tested at its stored sample, so callers check the flag first.
    const int p = MapSampleToPixel(loopStart);
    const int h = GetHeight(), tw = TabWidth(), th = TabHeight();
    if (orientation == MusicTranscriberVertical)
        return x < tw && h - p - th < y && y < h - p;
    if (orientation == MusicTranscriberHorizontal)
        return p < x && x < p + tw && y < th;
    return false;
}

bool MVMTTFFTWindow::IsPointOverLoopEndTab(int x, int y) const
{
    const int p = MapSampleToPixel(loopEnd);
    const int h = GetHeight(), tw = TabWidth(), th = TabHeight();
    if (orientation == MusicTranscriberVertical)
        return h - p - th < y && y < h - p && x > GetWidth() - tw;
    if (orientation == MusicTranscriberHorizontal)
        return p < x && x < p + tw && y > h - th;
    return false;
}

bool MVMTTFFTWindow::IsPointOverLoopStartLine(int x, int y) const
{
    if (!IsKnownOrientation())
        return false;
    const int p = MapSampleToPixel(loopStart);
    const int c = IsVertical() ? GetHeight() - y : x;
    // The line can be caught within 3 pixels on either side, since it is too thin to hit exactly.
    return p - 4 < c && c < p + 4;
}

bool MVMTTFFTWindow::IsPointOverLoopEndLine(int x, int y) const
{
    if (!IsKnownOrientation())
        return false;
    const int p = MapSampleToPixel(loopEnd);
    const int c = IsVertical() ? GetHeight() - y : x;
    return p - 4 < c && c < p + 4;
}

// --- Invalidation ---

void MVMTTFFTWindow::InvalidateLoopStart(long long sample)
{
    if (!IsKnownOrientation())
        return;
    // Covers the marker line and its tab, each with a small margin. The area comes from the sample
    // passed in, so moving a marker takes two calls, one for the old sample and one for the new.
    const int p = MapSampleToPixel(sample);
    const int tw = TabWidth(), th = TabHeight();
    UpdateUV(0, p - 2, PitchLength(), 4);
    if (IsVertical())
        Update(0, GetHeight() - p - th - 1, tw, th + 2);
    else
        Update(p - 1, 0, tw + 2, th);
}

void MVMTTFFTWindow::InvalidateLoopEnd(long long sample)
{
    if (!IsKnownOrientation())
        return;
    const int p = MapSampleToPixel(sample);
    const int tw = TabWidth(), th = TabHeight();
    // As for the start marker, except that the tab lies at the right or the bottom edge.
    UpdateUV(0, p - 2, PitchLength(), 4);
    if (IsVertical())
        Update(GetWidth() - tw, GetHeight() - p - th - 1, tw, th + 2);
    else
        Update(p - 1, GetHeight() - th, tw + 2, th);
}

// --- Owner calls ---

void MVMTTFFTWindow::SetFramePosition(long long sample)
{
    const long long old = m_viewStart;
    // The position is stored before the early returns, so a move of less than a pixel still counts
    // although nothing is redrawn.
    m_viewStart = sample;
    visibleStart = sample;
    visibleEnd = sample + span;
    if (span <= 0)
        return;
    const double t = TimeLength();
    // With 441 samples per pixel, a move from 0 to 4,410 gives a = 10 and b = 0: the picture goes
    // 10 pixels left, or 10 down in the vertical layout.
    const int a = ToPixel(t * double(sample) / double(span) + 0.5);
    const int b = ToPixel(t * double(old) / double(span) + 0.5);
    if (a == b)
        return;
    if (IsVertical())
        Scroll(0, a - b);
    else
        Scroll(b - a, 0);
    Update();
}

void MVMTTFFTWindow::UpdateLoaded(int frames)
{
    // The previous count is kept so that only the strip between the two counts is repainted, with
    // a pixel to spare on either side. The new count is stored even when that strip is out of
    // view, because DrawGraph uses it as its limit.
    spectralFramesPrevious = spectralFramesReported;
    spectralFramesReported = frames;
    const long long length = m_engine.length;
    const long long count = (long long)m_engine.frameCount;
    auto sampleOf = [&](long long n) -> long long {
        return count ? MinLL((long long)(double(n) * double(length) / double(count)), length) : 0;
    };
    const long long sNew = sampleOf(frames);
    const long long sOld = sampleOf(spectralFramesPrevious);
    if (sOld > visibleEnd || sNew < visibleStart)
        return;
    const int a = MapSampleToPixel(sOld);
    UpdateUV(0, a - 1, PitchLength(), MapSampleToPixel(sNew) - a + 2);
}

void MVMTTFFTWindow::UpdateLoadedML(int frames)
{
    // Has its own pair of counts, so that the strip covers just the neural frames added since the
    // last call.
    neuralFramesPrevious = neuralFramesReported;
    neuralFramesReported = frames;
    const long long length = m_engine.length;
    const long long count = (long long)m_engine.frameCount;
    auto sampleOf = [&](long long n) -> long long {
        return count ? MinLL((long long)(double(n) * double(length) / double(count)), length) : 0;
    };
    const long long sNew = sampleOf(frames);
    const long long sOld = sampleOf(neuralFramesPrevious);
    if (sOld > visibleEnd || sNew < visibleStart)
        return;
    const int a = MapSampleToPixel(sOld);
    UpdateUV(0, a - 1, PitchLength(), MapSampleToPixel(sNew) - a + 2);
}

void MVMTTFFTWindow::SetTimeCursor(long long sample)
{
    // A hidden cursor shows again even at the same sample.
    if (sample == m_timeCursor && m_timeCursorShown)
        return;
    // The old pixel is taken before the sample changes; otherwise the former cursor would stay on
    // the screen. The strip of 6 pixels holds both of its lines.
    const int old = MapSampleToPixel(m_timeCursor);
    m_timeCursor = sample;
    const int length = PitchLength();
    if (m_timeCursorShown)
        UpdateUV(0, old - 3, length, 6);
    m_timeCursorShown = true;
    UpdateUV(0, MapSampleToPixel(sample) - 3, length, 6);
}

void MVMTTFFTWindow::HideTimeCursor()
{
    m_timeCursorShown = false;
    UpdateUV(0, MapSampleToPixel(m_timeCursor) - 2, PitchLength(), 4);
}

void MVMTTFFTWindow::UpdateHighlightColumn(int semitone)
{
    const unsigned p = unsigned(PitchLength());
    // The column is as wide as a white key, rounded up, and begins half of that before the
    // semitone's pixel. A pitch length of 700 gives a width of 20 and a half of 10.
    const int e = int((p + 34u) / 35u);
    const int half = int(((p + 34u) / 2u) / 35u);
    const int start = MVMTKeyboardWindow::MapSemitoneToPixel(semitone, int(p), m_tuneOffset) - half;
    UpdateUV(start, 0, e, TimeLength());
}

void MVMTTFFTWindow::SetHighlight(int semitone)
{
    // The first highlight shows whatever semitone the field held before.
    if (m_highlightShown && semitone == m_highlightedSemitone)
        return;
    // The old column is repainted as well, so that the former highlight disappears.
    if (m_highlightShown)
        UpdateHighlightColumn(m_highlightedSemitone);
    else
        m_highlightShown = true;
    m_highlightedSemitone = semitone;
    UpdateHighlightColumn(semitone);
}

void MVMTTFFTWindow::HideHighlight()
{
    if (!m_highlightShown)
        return;
    m_highlightShown = false;
    UpdateHighlightColumn(m_highlightedSemitone);
}

void MVMTTFFTWindow::SetTuneOffset(int tuning)
{
    if (tuning < -17 || tuning > 17)
        return;
    m_tuning = tuning;
    // Eighteen steps would move the lines by one white key: a tuning of 9 at a pitch length of 700
    // gives 10 pixels. The offset is worked out for the length at the time of the call, while
    // m_tuning keeps the step itself.
    const int offset = int((tuning / 18.0) * (PitchLength() / 35.0));
    if (offset == m_tuneOffset)
        return;
    m_tuneOffset = offset;
    Update();
}

void MVMTTFFTWindow::SetBGColor(LGuiColor colour)
{
    m_backgroundColor = colour;
    const int channels[3] = {colour.red >> 8, colour.green >> 8, colour.blue >> 8};
    for (int i = 0; i < 3; ++i) {
        const int c = channels[i];
        // The background is also the low end of the level colours, so weak peaks fade into it.
        m_lowLevelColor[i] = float(c) / 255.0f;
        // The band is 30 lighter than the background, or 30 darker where that could run over 255:
        // 200 becomes 230, and 230 becomes 200. The highlight does the same with 50, so it stands
        // out more than the band.
        m_bandColor[i] = uint8_t(c < 225 ? c + 30 : c - 30);
        m_highlightColor[i] = uint8_t(c < 205 ? c + 50 : c - 50);
    }
    Update();
}

// --- Loop ---

long long MVMTTFFTWindow::MenuPointSample() const
{
    // Uses the point that ShowMenu stored, and a click past the end of the recording counts as its
    // end.
    const int c = IsVertical() ? GetHeight() - m_menuY : m_menuX;
    return MinLL(MapPixelToSample(c), (long long)m_engine.length);
}

void MVMTTFFTWindow::SetLoopStart()
{
    const long long s = MenuPointSample();
    // A start beyond the present end removes that end, so a loop cannot run backward. With no end
    // set the limit is 0, so any later start also passes through here and sends the changed
    // message.
    if (s > (loopEndSet ? loopEnd : 0)) {
        InvalidateLoopEnd(loopEnd);
        loopEnd = 0;
        loopEndSet = false;
        SendParentInterWinMessage(kMVMTMessageLoopChanged, 0, 0);
    }
    if (loopStartSet)
        InvalidateLoopStart(loopStart);
    loopStart = s;
    loopStartSet = true;
    InvalidateLoopStart(s);
    // The loop is announced only once both of its ends exist, whichever was set last.
    if (loopEndSet)
        SendParentInterWinMessage(kMVMTMessageLoopSet, 0, 0);
}

void MVMTTFFTWindow::SetLoopEnd()
{
    const long long s = MenuPointSample();
    // An end before the start is ignored, while one at the same sample is accepted.
    if (s < loopStart)
        return;
    if (loopEndSet)
        InvalidateLoopEnd(loopEnd);
    loopEnd = s;
    loopEndSet = true;
    InvalidateLoopEnd(s);
    if (loopStartSet)
        SendParentInterWinMessage(kMVMTMessageLoopSet, 0, 0);
}

void MVMTTFFTWindow::ClearLoopStart()
{
    // Invalidated while loopStart still holds the old sample; after the reset the marker's area
    // could no longer be found.
    if (loopStartSet)
        InvalidateLoopStart(loopStart);
    loopStart = 0;
    loopStartSet = false;
    SendParentInterWinMessage(kMVMTMessageLoopChanged, 0, 0);
}

void MVMTTFFTWindow::ClearLoopEnd()
{
    if (loopEndSet)
        InvalidateLoopEnd(loopEnd);
    loopEnd = 0;
    loopEndSet = false;
    SendParentInterWinMessage(kMVMTMessageLoopChanged, 0, 0);
}

void MVMTTFFTWindow::ClearLoop()
{
    // Each of the two calls sends the changed message itself, so the parent receives it three
    // times in all.
    ClearLoopStart();
    ClearLoopEnd();
    SendParentInterWinMessage(kMVMTMessageLoopChanged, 0, 0);
}

// --- Mouse and menu ---

void MVMTTFFTWindow::EvLButtonDown(int x, int y)
{
    // Where the markers overlap, the start is caught before the end. A press that hits neither
    // begins a scrub.
    if (loopStartSet && (IsPointOverLoopStartTab(x, y) || IsPointOverLoopStartLine(x, y))) {
        m_draggingLoopStart = true;
        m_dragOrigin = loopStart;
    } else if (loopEndSet && (IsPointOverLoopEndTab(x, y) || IsPointOverLoopEndLine(x, y))) {
        m_draggingLoopEnd = true;
        m_dragOrigin = loopEnd;
    } else if (!m_draggingLoopStart && !m_draggingLoopEnd) {
        m_scrubbing = true;
        m_scrubOrigin = m_viewStart;
    }
    // The press position and the value at that moment are kept, and each move is worked out from
    // them, so rounding does not add up during a long drag.
    m_pressPosition = IsVertical() ? y : x;
    // With the mouse captured, a drag goes on when the pointer leaves the view.
    SetCapture();
}

void MVMTTFFTWindow::EvMouseMove(int x, int y)
{
    if (!dataLoaded)
        return;
    // The pitch axis runs upward in the horizontal layout.
    const int u = IsVertical() ? x : GetHeight() - y;
    // The note is reported on every move once data is loaded, also during a drag.
    SendParentInterWinMessage(kMVMTMessageNoteInfo, GetNoteFromSemitone(MapPixelToSemitone(u)), 0);
    const int c = TimeCoordinate(x, y);
    const long long length = m_engine.length;
    if (m_draggingLoopStart) {
        InvalidateLoopStart(loopStart);
        // Dragging 10 pixels to the right at 441 samples each gives an offset of -4,410, so the
        // marker moves 4,410 samples later. It is then held between 0 and the loop end, or the end
        // of the recording if no loop end is set.
        long long s = m_dragOrigin - MapPixelOffsetToSampleOffset(c - m_pressPosition);
        if (loopEndSet && s > loopEnd)
            s = loopEnd;
        else if (s > length)
            s = length;
        else if (s < 0)
            s = 0;
        loopStart = s;
        InvalidateLoopStart(s);
    } else if (m_draggingLoopEnd) {
        InvalidateLoopEnd(loopEnd);
        long long s = m_dragOrigin - MapPixelOffsetToSampleOffset(c - m_pressPosition);
        // The end marker is held between the loop start, or 0 without one, and the end of the
        // recording.
        if (s > length)
            s = length;
        else if (loopStartSet && s < loopStart)
            s = loopStart;
        else if (s < 0)
            s = 0;
        loopEnd = s;
        InvalidateLoopEnd(s);
    } else if (m_scrubbing) {
        // The offset is added here, so dragging right brings earlier sound into view, as if the
        // picture were pulled along.
        long long s = m_scrubOrigin + MapPixelOffsetToSampleOffset(c - m_pressPosition);
        if (s < 0)
            s = 0;
        if (s > length)
            s = length;
        SetFramePosition(s);
        SendParentInterWinMessage(kMVMTMessageScrub, long(s), 0);
    }
    UpdatePointer(x, y);
}

void MVMTTFFTWindow::UpdatePointer(int x, int y)
{
    const bool overLine =
        (loopStartSet && IsPointOverLoopStartLine(x, y)) || (loopEndSet && IsPointOverLoopEndLine(x, y));
    if (!overLine)
        LGuiCursor::SetCursorTypePointingHand();
    else if (IsVertical())
        LGuiCursor::SetCursorTypeResizeUpDown();
    else
        LGuiCursor::SetCursorTypeResizeLeftRight();
}

void MVMTTFFTWindow::EvLButtonUp(int, int)
{
    // The flag is remembered because the state is cleared and the capture released before the
    // parent is told that the scrub has ended.
    const bool scrubbed = m_scrubbing;
    m_draggingLoopStart = false;
    m_draggingLoopEnd = false;
    m_scrubbing = false;
    ReleaseCapture();
    if (scrubbed)
        SendParentInterWinMessage(kMVMTMessageScrubEnd, 0, 0);
}

void MVMTTFFTWindow::EvMouseOut()
{
    SendParentInterWinMessage(kMVMTMessageNoteInfo, MusicTranscriberNoteNone, 0);
}

void MVMTTFFTWindow::EvRButtonDown(int x, int y)
{
    ShowMenu(x, y);
    Update();
}

void MVMTTFFTWindow::ShowMenu(int x, int y)
{
    LPopupMenu popup;
    PMenu* menu = popup.GetMenu();
    if (!menu)
        return;
    if (loopStartSet && IsPointOverLoopStartTab(x, y)) {
        menu->AddItem("Clear loop start", kMVMTCommandClearLoopStart);
    } else if (loopEndSet && IsPointOverLoopEndTab(x, y)) {
        menu->AddItem("Clear loop end", kMVMTCommandClearLoopEnd);
    } else {
        menu->AddItem("Set loop start", kMVMTCommandSetLoopStart);
        // Items are enabled by their position in the menu, so an item added above these three
        // would shift the numbers 0, 1 and 2.
        menu->SetItemEnabled(0, dataLoaded);
        menu->AddItem("Set loop end", kMVMTCommandSetLoopEnd);
        menu->SetItemEnabled(1, dataLoaded);
        menu->AddItem("Clear loop", kMVMTCommandClearLoop);
        menu->SetItemEnabled(2, dataLoaded && (loopStartSet || loopEndSet));
        menu->AddSeparatorItem();
        menu->AddItem("Set background color", kMVMTCommandBackgroundColor);
        menu->AddItem("Set foreground color", kMVMTCommandForegroundColor);
        menu->AddSeparatorItem();
        menu->AddItem(showNoteLines ? "Hide note lines" : "Show note lines", kMVMTCommandToggleNoteLines);
        menu->AddItem("Switch orientation", kMVMTCommandSwitchOrientation);
        // SetLoopStart and SetLoopEnd run later from a command that carries no position, so the
        // point is kept for MenuPointSample.
        m_menuX = x;
        m_menuY = y;
    }
    DisplayPopupMenu(popup);
}

bool MVMTTFFTWindow::PickColor(LGuiColorRef& colour)
{
    // The colour dialog needs a window to belong to; without one the pick counts as cancelled.
    LWindow* window = GetParentWindow();
    if (!window)
        return false;
    return colour.OpenColorPickerDialog(*window);
}

void MVMTTFFTWindow::PaintControlCommand(int id, int)
{
    switch (id) {
    case kMVMTCommandSetLoopStart:
        SetLoopStart();
        break;
    case kMVMTCommandSetLoopEnd:
        SetLoopEnd();
        break;
    case kMVMTCommandClearLoop:
        ClearLoop();
        break;
    case kMVMTCommandClearLoopStart:
        ClearLoopStart();
        break;
    case kMVMTCommandClearLoopEnd:
        ClearLoopEnd();
        break;
    case kMVMTCommandBackgroundColor: {
        LGuiColorRef colour(LGuiColor8(0, 0, 0));
        // A cancelled dialog changes and saves nothing.
        if (!PickColor(colour))
            break;
        SetBGColor(colour);
        SaveColor("TranscriberBGColor", colour);
        break;
    }
    case kMVMTCommandForegroundColor: {
        LGuiColorRef colour(LGuiColor8(0, 0, 0));
        if (!PickColor(colour))
            break;
        foregroundColor = colour;
        // The picked colour becomes the high end of the level colours. The channels hold 16 bits,
        // so they are cut to 8 and then scaled to 0 to 1.
        highLevelColor[0] = float(colour.red >> 8) / 255.0f;
        highLevelColor[1] = float(colour.green >> 8) / 255.0f;
        highLevelColor[2] = float(colour.blue >> 8) / 255.0f;
        Update();
        SaveColor("TranscriberFGColor", colour);
        break;
    }
    case kMVMTCommandSwitchOrientation:
        // The view does not turn itself; it leaves the change of orientation to the parent.
        PostParentInterWinMessage(kMVMTMessageSwitchOrientation, 0, 0);
        break;
    case kMVMTCommandToggleNoteLines:
        showNoteLines = !showNoteLines;
        Update();
        // Stored as 1 or 0 under the key that the settings page uses for its note lines check box.
        LUserSettingSetString("Settings", "bShowNoteLines", showNoteLines ? "1" : "0");
        break;
    default:
        break;
    }
}
