/*
 * Draws the fixed furniture of a score page: the sheet with its number, the lines, braces and part
 * labels of a system, the score texts, the measure numbers and the icons of layout breaks.
 * Geometry is worked out before drawing: ComputeBounds, UpdateData and UpdatePath leave a
 * rectangle, scale or path in the node, and the later bounds, hit tests and drawing read it, so
 * they must run again when the model changes. Drawing resets the painter to the matrix handed in
 * and works in millimetres, or in stave heights once the matrix is scaled by the stave height.
 * Measured number sizes are shared by the measure number nodes of one thread.
 */
#include "app/scene/MVFrameNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVWatermark.h"
#include "library/core/LVector.h"
#include "mac/drawing/LGuiPen.h"

namespace {

// A corrupt line count must not make one stave draw for ages; no real
// stave has more lines than a tablature has strings.
constexpr uint32_t kMVFrameNodesMaxLines = MVStringTuningProps::kMaxStrings;
constexpr uint32_t kMVFrameNodesBracePath = 20;

LGuiColorAlpha MVFrameNodesOpaque(const LGuiColor& c, uint8_t alpha = 255)
{
    return LGuiColorAlpha{c.red, c.green, c.blue, alpha};
}

// Channels are 16 bits wide with the 8-bit value in the high byte, so 200 becomes 51200 and 255
// becomes 65280. GetInvisibleColor shifts right by 8 to read them back.
LGuiColor MVFrameNodesRGB(unsigned r, unsigned g, unsigned b)
{
    return LGuiColor{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8), static_cast<uint16_t>(b << 8)};
}

LDrawTextFormat MVFrameNodesFormat(LAlignmentX x, LAlignmentY y, LTextTrimming trimming)
{
    LDrawTextFormat format;
    format.alignmentX = x;
    format.alignmentY = y;
    format.wrapping = kTextWrappingNone;
    format.trimming = trimming;
    return format;
}

// The per-stave arrays may lag behind the score's staves; a stave without
// an entry is treated as not shown in the system.
bool MVFrameNodesStaveShown(const MVSystem& system, uint32_t index)
{
    // The count is tested first, as hidden has no entry past it. Callers in this file also read
    // staveSpacing at the same index only after this test has passed.
    return index < system.perStaveCount && !system.hidden[index];
}

// The measure number as printed: the bar's own, else its index plus 1.
int MVFrameNodesMeasureText(const MVBar& bar, char (&out)[16])
{
    // -1 marks a bar without a number of its own: the bar with index 0 then prints "1". Sixteen
    // characters hold a 32-bit int with its sign and terminator.
    const int number = bar.measureNumber != -1 ? bar.measureNumber : static_cast<int>(bar.index + 1);
    std::snprintf(out, sizeof out, "%d", number);
    return number;
}

// Every measure number after a bar that came or went is measured again,
// and each measurement sets up a scratch context of its own: the sizes of
// the numbers measured in the font are kept, per thread, as scenes are
// also built on workers. Numbers past the cap are measured each time.
constexpr int kMVFrameNodesNumberSizesCap = 1 << 17;

// Sizes for one font at a time. The entries are indexed by the measure number itself, byLength by
// the count of digits; an entry's size means nothing until known is set.
struct MVFrameNodesNumberSizes {
    struct Entry {
        MVStringSize size;
        bool known = false;
    };
    LFontAttributes font;
    LVector<Entry> entries;
    // Whether the ten digits measure alike in the font (0 not asked yet,
    // 1 alike, -1 not): a number then measures as that many zeros, and an
    // insert early in a long score measures no new number at all.
    int evenDigits = 0;
    Entry byLength[16];
};

// The size of the number's text, from the sizes of its length when the
// digits measure alike.
MVStringSize MVFrameNodesMeasureNumber(MVFrameNodesNumberSizes& sizes, const char* text)
{
    const LFontAttributes& font = sizes.font;
    // Asked once per font: the nine other digits are compared with "0" in width and height, and
    // the loop stops at the first that differs.
    if (sizes.evenDigits == 0) {
        const MVStringSize zero = MVMeasureStringFloat("0", font, true, true);
        sizes.evenDigits = 1;
        for (char digit = '1'; digit <= '9' && sizes.evenDigits == 1; ++digit) {
            const char one[2] = {digit, 0};
            const MVStringSize size = MVMeasureStringFloat(one, font, true, true);
            if (size.width != zero.width || size.height != zero.height)
                sizes.evenDigits = -1;
        }
    }
    const size_t length = std::strlen(text);
    // The shortcut holds for plain digits only, since a sign has a width of its own. The length
    // limit keeps the index inside byLength and leaves room for the terminator in the buffer of
    // zeros.
    if (sizes.evenDigits != 1 || length >= sizeof sizes.byLength / sizeof sizes.byLength[0] ||
        std::strspn(text, "0123456789") != length)
        return MVMeasureStringFloat(text, font, true, true);
    // With even digits "137" is measured as "000", and that one size then serves each number of
    // three digits.
    MVFrameNodesNumberSizes::Entry& entry = sizes.byLength[length];
    if (!entry.known) {
        char zeros[16] = {};
        std::memset(zeros, '0', length);
        entry.size = MVMeasureStringFloat(zeros, font, true, true);
        entry.known = true;
    }
    return entry.size;
}

MVStringSize MVFrameNodesNumberSize(int number, const char* text, const LFontAttributes& font)
{
    // Being per thread, the cache needs no lock, but each thread measures for itself.
    thread_local MVFrameNodesNumberSizes sizes;
    // A negative number would turn into a huge index below, and the cap bounds the memory that one
    // large number can claim.
    if (number < 0 || number >= kMVFrameNodesNumberSizesCap)
        return MVMeasureStringFloat(text, font, true, true);
    // Whatever was derived from the old font goes together: the sizes by number, the answer about
    // even digits and the sizes by length. Keeping one of them would mix the sizes of two fonts.
    if (sizes.font != font) {
        sizes.font = font;
        sizes.entries.SetCount(0);
        sizes.evenDigits = 0;
        for (MVFrameNodesNumberSizes::Entry& entry : sizes.byLength)
            entry = MVFrameNodesNumberSizes::Entry{};
    }
    const uint64_t at = static_cast<uint64_t>(number);
    const uint64_t had = sizes.entries.GetCount();
    if (at >= had) {
        // Growing keeps what the slots held before a font change.
        sizes.entries.SetSize(at + 1);
        // If the list could not grow, the number is measured directly and nothing is stored.
        if (sizes.entries.GetCount() <= at)
            return MVMeasureStringFloat(text, font, true, true);
        // Only the new slots are reset. With 3 entries and number 5, slots 3, 4 and 5 are marked
        // unknown while 0 to 2 keep their sizes.
        for (uint64_t i = had; i <= at; ++i)
            sizes.entries[i] = MVFrameNodesNumberSizes::Entry{};
    }
    MVFrameNodesNumberSizes::Entry& entry = sizes.entries[at];
    if (!entry.known) {
        entry.size = MVFrameNodesMeasureNumber(sizes, text);
        entry.known = true;
    }
    return entry.size;
}

float MVFrameNodesHueToChannel(float p, float q, float t)
{
    // Callers pass a hue between 0 and 1 shifted by at most a third, so a single step brings it
    // back into range.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    // Around the hue circle a channel climbs from p to q over the first sixth, stays at q up to
    // one half, falls back to p by two thirds and rests there.
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

uint16_t MVFrameNodesChannel(float v)
{
    // Clamped before rounding, so the byte stays within 0 to 255: 0.5 gives 128, stored as 32768.
    const long byte = std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f);
    return static_cast<uint16_t>(byte << 8);
}

} // namespace

// --- Colours of hidden objects -------------------------------------------

LGuiColor MVSceneNode::GetInvisibleColor(const LGuiColor& colour)
{
    // Goes through hue, saturation and lightness: hue and saturation are kept, while the lightness
    // is doubled and held between 0.5 and 0.8. Black becomes the grey 128, white the grey 204, and
    // pure red (255, 0, 0) the pink (255, 153, 153).
    const float r = static_cast<float>(colour.red >> 8) / 255.0f;
    const float g = static_cast<float>(colour.green >> 8) / 255.0f;
    const float b = static_cast<float>(colour.blue >> 8) / 255.0f;
    const float high = std::max(r, std::max(g, b));
    const float low = std::min(r, std::min(g, b));
    const float lightness = (high + low) / 2.0f;
    float hue = 0;
    float saturation = 0;
    // A grey has no hue, and the test also keeps the divisions below away from zero: with high
    // above low, neither denominator can be zero.
    if (high != low) {
        const float d = high - low;
        saturation = lightness <= 0.5f ? d / (high + low) : d / (2.0f - high - low);
        // The strongest channel picks the third of the circle. Between red and blue the difference
        // g - b is negative, and adding 6 keeps the hue from going below zero.
        if (high == r)
            hue = (g - b) / d + (g < b ? 6.0f : 0.0f);
        else if (high == g)
            hue = (b - r) / d + 2.0f;
        else
            hue = (r - g) / d + 4.0f;
        hue /= 6.0f;
    }

    float light = 2.0f * lightness;
    if (!(light > 0.5f))
        light = 0.5f;
    else if (light > 0.8f)
        light = 0.8f;

    if (saturation == 0)
        return LGuiColor{MVFrameNodesChannel(light), MVFrameNodesChannel(light), MVFrameNodesChannel(light)};
    const float q = light < 0.5f ? light * (1.0f + saturation) : light + saturation - light * saturation;
    const float p = 2.0f * light - q;
    return LGuiColor{MVFrameNodesChannel(MVFrameNodesHueToChannel(p, q, hue + 1.0f / 3.0f)),
                     MVFrameNodesChannel(MVFrameNodesHueToChannel(p, q, hue)),
                     MVFrameNodesChannel(MVFrameNodesHueToChannel(p, q, hue - 1.0f / 3.0f))};
}

// --- Page -----------------------------------------------------------------

MVPageNode::MVPageNode(MVPage* page) : m_page(page) {}

void MVPageNode::SetPageSize(float width, float height)
{
    m_width = width;
    m_height = height;
}

LBoundingBox2T<float> MVPageNode::GetBoundingRect()
{
    return {0, 0, m_width, m_height};
}

bool MVPageNode::IsPageNumberDraw(bool output) const
{
    // The index counts from zero, so mode 1 prints the odd page numbers 3, 5 and so on, mode 2 the
    // even ones 2, 4 and so on, and other modes except 0 print them all. The first page is decided
    // apart, below.
    if (!m_page || !m_page->score)
        return false;
    MVScore& score = *m_page->score;
    const int32_t mode = score.pageNumberMode;
    if (mode == 0)
        return false;
    const uint32_t index = m_page->index;
    if (index != 0) {
        if (mode == 1)
            return index % 2 == 0;
        if (mode == 2)
            return index % 2 == 1;
        return true;
    }
    // The first page carries the title; its number is printed only when
    // no rights notice takes the foot of the page.
    if (!output)
        return false;
    const MVText* rights = score.GetScoreText(MVTextTypeCopyright);
    return !rights || rights->text.GetLength() == 0;
}

void MVPageNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_page || !m_page->score)
        return;
    // The order is the stacking: the white sheet first, then the page number, then the watermark.
    // With a transparent background the sheet is left out and the rest still drawn.
    painter.TransformReset(matrix);
    if (!painter.IsTransparentBackground())
        painter.FillRect(MVFrameNodesOpaque(MVFrameNodesRGB(255, 255, 255)), 0, 0, m_width, m_height);
    if (IsPageNumberDraw(painter.IsOutput())) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", m_page->index + 1);
        const LFontAttributes font(MVGetDefaultFontName(), 4.23333f, LFontAttributes::kUnitContext, 0, 1.0f);
        painter.SetFont(font);
        // The box spans the page's width and ends 12.7 mm above its lower edge; the bottom
        // alignment sets the number on that line.
        painter.DrawText(MVFrameNodesOpaque(LGuiColor{}), text,
                         MVFrameNodesFormat(kAlignmentXCenter, kAlignmentYBottom, kTextTrimmingNone),
                         LBoundingBox2T<float>{0, 0, m_width, m_height - 12.7f});
    }
    // Over the sheet and under the music, which the children draw.
    const MVScore& score = *m_page->score;
    // In output the watermark is drawn whatever the flag says; the flag counts only on screen.
    if (painter.IsOutput() || score.watermark.bShowInEditor)
        MVDrawCustomWaterMark(painter, matrix, score.pageWidth, score.pageHeight, score.watermark);
}

// --- System ---------------------------------------------------------------

MVSystemNode::MVSystemNode(MVSystem* system) : m_system(system) {}

// Returns the lower edge below the system's origin and leaves the rectangle in m_rect; without a
// score it returns 0 and m_rect stays as it was. The staves are passed over by the same test as in
// EvDraw, so a change to which staves show has to reach both.
float MVSystemNode::ComputeBounds()
{
    MVScore* score = MVGetScore(m_system);
    if (!score)
        return 0;
    const MVSystem& system = *m_system;
    const float u = score->staveHeight;
    const float left = system.ComputeLeft();
    float top = -0.02f * u;
    // Spacing already above the top stave counts towards the half stave height of room. With a
    // stave height of 8 and a spacing of 0.2, top moves from -0.16 to -2.56.
    const float t = system.GetTopStaveSpacing();
    // Room above the top stave for the measure numbers.
    if (score->measureNumberMode != 0 && t < 0.5f)
        top -= (0.5f - t) * u;
    float bottom = 0.02f * u;
    for (uint32_t i = 0; i < score->staveCount; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || !MVFrameNodesStaveShown(system, i))
            continue;
        bottom += (stave->GetStaveHeight() + system.staveSpacing[i]) * u;
    }
    // The origin lies at the system's left edge, so going left by that much reaches the page's
    // edge: the rectangle covers the full page width, labels and indents included.
    m_rect = {-left, top, score->pageWidth - left, bottom};
    return bottom;
}

void MVSystemNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    MVScore* score = MVGetScore(m_system);
    if (!score)
        return;
    const MVSystem& system = *m_system;
    painter.TransformReset(matrix);
    const float H = score->staveHeight;
    const float lineWidth = 0.02f * H;
    const float W = system.ComputeWidth();
    if (score->staveCount == 0)
        return;

    const LGuiColorAlpha black = MVFrameNodesOpaque(LGuiColor{});
    float b = 0;
    uint32_t drawn = 0;
    float firstSpacing = 0;
    for (uint32_t i = 0; i < score->staveCount; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || !MVFrameNodesStaveShown(system, i))
            continue;
        // Here b is the bottom of the stave drawn before, in millimetres, and t the top of this
        // one. Skipped staves leave b alone, so the next shown stave closes up.
        const float t = system.staveSpacing[i] * H + b;
        const uint32_t n = stave->lineCount;
        float span = H;
        LGuiColorAlpha colour = black;
        bool lines = true;
        if (stave->staffType == MVStaffTypeTablature && n >= 2) {
            // A tablature's height follows from its lines: 6 lines at a lineDistance of 1.5 and a
            // stave height of 8 span 5 * 1.5 * 0.25 * 8 = 15 mm.
            span = static_cast<float>(n - 1) * stave->lineDistance * 0.25f * H;
        } else if (stave->staffType == MVStaffTypeNumbered) {
            // The lines of a numbered stave are a grey aid on screen and are left out of output;
            // the stave still takes up its full height.
            colour = MVFrameNodesOpaque(MVFrameNodesRGB(200, 200, 200));
            lines = !painter.IsOutput();
        }
        if (lines && n >= 2) {
            // The gap comes from the full line count, not the capped one, so the cap drops lines
            // at the bottom without spreading the others.
            const float gap = span / static_cast<float>(n - 1);
            const uint32_t count = std::min(n, kMVFrameNodesMaxLines);
            for (uint32_t k = 0; k < count; ++k) {
                const float y = t + static_cast<float>(k) * gap;
                painter.DrawLine(LPointTemplate<float>{0, y}, LPointTemplate<float>{W, y}, colour, lineWidth);
            }
        } else if (lines && n == 1) {
            // A single line runs through the middle of the space, which stays one stave height
            // tall.
            const float y = t + 0.5f * H;
            painter.DrawLine(LPointTemplate<float>{0, y}, LPointTemplate<float>{W, y}, colour, lineWidth);
        }
        b = t + span;
        if (drawn == 0)
            firstSpacing = system.staveSpacing[i];
        ++drawn;
    }

    // The line at the left edge joins the first shown stave's top to the last one's bottom; a lone
    // stave gets none.
    if (drawn >= 2)
        painter.DrawLine(LPointTemplate<float>{0, firstSpacing * H}, LPointTemplate<float>{0, b}, black, lineWidth);
    if (drawn == 0)
        return;

    // Unlike b above, v runs in stave heights: it is the bottom of the part before. Adding up this
    // way relies on the parts following one another in the order of their staves.
    float v = 0;
    for (MVPart* part = score->parts.GetHead(); part; part = part->next) {
        if (!part->visible || part->staveCount == 0)
            continue;
        uint32_t shown = 0;
        uint32_t first = 0;
        for (uint32_t k = 0; k < part->staveCount; ++k) {
            const MVStave* stave = part->staves[k];
            // The stave's own index is checked against the score before it is used for the
            // per-stave arrays.
            if (!stave || stave->index >= score->staveCount || !MVFrameNodesStaveShown(system, stave->index))
                continue;
            if (shown == 0)
                first = stave->index;
            ++shown;
        }
        if (shown == 0)
            continue;
        const float top = v + system.staveSpacing[first];
        const float bottom = top + system.GetPartHeight(*part, false);
        v = bottom;

        // Only a part with two or more shown staves gets a brace. The shape is stretched to the
        // part's extent, with the move before the scale so that the offset stays in millimetres.
        if (shown > 1) {
            LMatrix<float> brace = matrix;
            brace.Translate(0, top * H);
            brace.Scale(H, (bottom - top) * H);
            painter.TransformReset(brace);
            painter.FillPath(black, MVPathManager::GetInstance().GetPath(kMVFrameNodesBracePath));
        }

        const int32_t mode = system.partLabelMode;
        if (mode == 0 || part->name.GetLength() == 0)
            continue;
        const char* text = part->name.GetString();
        // Without a short name the full name is used, but still within the short label's indent.
        if (mode == 2 && part->shortName.GetLength() > 0)
            text = part->shortName.GetString();
        const float w = mode == 2 ? score->shortLabelIndent : score->fullLabelIndent;
        const float indent = score->braceIndent;
        // The indents are millimetres, the part's extent stave heights; the
        // text is drawn in stave heights.
        const float left = -(indent + w);
        // Ends the label 0.1 mm short of the brace's indent. With a brace indent of 2 and a label
        // indent of 20, the box runs from -22 to -2.1. An indent of 0.1 or less gives a box
        // without width.
        const float right = (w > 0.1f ? w - 0.1f : 0.0f) - (indent + w);
        // A zero stave height leaves no width to draw in.
        if (!(H > 0))
            continue;
        const LBoundingBox2T<float> rect{left / H, top, right / H, bottom};
        LMatrix<float> scaled = matrix;
        scaled.Scale(H, H);
        painter.TransformReset(scaled);
        painter.SetFont(score->partLabelFont);
        // After trimming, text points into this string, so it has to live until DrawText below.
        LStringLongTemplate<char> trimmed;
        if (MVTrimTextToWidth(trimmed, text, score->partLabelFont, rect.GetWidth()))
            text = trimmed.GetString();
        painter.DrawText(black, text, MVFrameNodesFormat(kAlignmentXRight, kAlignmentYCenter, kTextTrimmingCharacter),
                         rect);
    }
}

// --- Score text -------------------------------------------------------------

MVTextNode::MVTextNode(MVText* text) : m_text(text) {}

MVPickable* MVTextNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (m_rect.IsEmpty())
        return nullptr;
    // The point is given in the space the matrix maps to, so the rectangle is carried there
    // instead of the point being brought back.
    return MVBoxContains(MVTransformCorners(matrix, m_rect), x, y) ? this : nullptr;
}

LGuiColor MVTextNode::GetColor()
{
    // A highlight wins over the text's own colour.
    if (GetState() != kMVPickableStateNormal)
        return GetStateColor(GetState());
    return m_text ? m_text->color : LGuiColor{};
}

void MVTextNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_text || m_text->text.GetLength() == 0)
        return;
    painter.TransformReset(matrix);
    painter.SetFont(m_text->font);
    LAlignmentX alignment = kAlignmentXLeft;
    switch (m_text->type) {
    case MVTextTypeTitle:
    case MVTextTypeCopyright: alignment = kAlignmentXCenter; break;
    case MVTextTypeComposer: alignment = kAlignmentXRight; break;
    default: break;
    }
    painter.DrawText(MVFrameNodesOpaque(GetColor()), m_text->text.GetString(),
                     MVFrameNodesFormat(alignment, kAlignmentYTop, kTextTrimmingNone), m_rect);
}

// --- Measure number ---------------------------------------------------------

MVMeasureNumberNode::MVMeasureNumberNode(MVBar* bar)
    : m_bar(bar), m_font(MVGetDefaultFontName(), 3.528f, LFontAttributes::kUnitContext, 0, 1.0f)
{
}

// Takes the font and scale from the score and measures the number. Sizes come in stave heights: at
// a stave height of 8, a text of 0.5 by 0.3 gives a rectangle of 4.1 by 2.4 mm. Without a score
// the earlier values stay.
void MVMeasureNumberNode::UpdateData()
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score)
        return;
    const float u = score->staveHeight;
    m_rect = {};
    m_scale = u;
    m_font = score->measureNumberFont;
    char text[16];
    const int number = MVFrameNodesMeasureText(*m_bar, text);
    const MVStringSize size = MVFrameNodesNumberSize(number, text, m_font);
    m_rect = {0, 0, size.width * u + 0.1f, size.height * u};
}

MVPickable* MVMeasureNumberNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (m_rect.IsEmpty())
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, m_rect), x, y) ? this : nullptr;
}

void MVMeasureNumberNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_bar)
        return;
    const LGuiColorAlpha colour = MVFrameNodesOpaque(GetColor());
    LMatrix<float> scaled = matrix;
    scaled.Scale(m_scale, m_scale);
    painter.TransformReset(scaled);
    char text[16];
    // The digits are read from the bar at each drawing, while the font, scale and box date from
    // the last UpdateData. It has to run again after a renumbering, or the box belongs to the old
    // number.
    MVFrameNodesMeasureText(*m_bar, text);
    painter.SetFont(m_font);
    // The rectangle is kept in millimetres for culling and hits; the text
    // is drawn in the font's unit under the scale.
    if (!(m_scale > 0))
        return;
    const LBoundingBox2T<float> box{m_rect.left / m_scale, m_rect.top / m_scale, m_rect.right / m_scale,
                                    m_rect.bottom / m_scale};
    painter.DrawText(colour, text, MVFrameNodesFormat(kAlignmentXLeft, kAlignmentYTop, kTextTrimmingNone), box);
}

// --- Layout control ---------------------------------------------------------

MVLayoutControlNode::MVLayoutControlNode(MVBar* bar) : m_bar(bar) {}

MVLayoutControlNode::~MVLayoutControlNode()
{
    m_bar = nullptr;
    m_path.Clear();
}

// Rebuilds the icon from nothing, so it can be called again after the break or the spacing
// changes. A value without a case below leaves just the frame.
void MVLayoutControlNode::UpdatePath()
{
    m_path.Clear();
    if (!m_bar)
        return;
    // Drawn in a unit square, then scaled to a 3 mm icon.
    const LPointTemplate<float> frame[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m_path.AddLines(frame, 4);
    m_path.CloseFigure();
    switch (m_bar->layoutBreak) {
    case 1:
        // A return arrow: the system break.
        m_path.AddLine(0.25f, 0.3f, 0.25f, 0.6f);
        m_path.LineTo(0.6f, 0.6f);
        m_path.LineTo(0.6f, 0.4f);
        m_path.LineTo(0.85f, 0.6f);
        m_path.LineTo(0.6f, 0.8f);
        m_path.LineTo(0.6f, 0.6f);
        break;
    case 2:
        m_path.AddRectangle(0.5f, 0.2f, 0.3f, 0.2f);
        m_path.AddRectangle(0.2f, 0.6f, 0.6f, 0.2f);
        m_path.AddCircle(0.27f, 0.3f, 0.07f);
        break;
    case 3: {
        // A turned page: the page break.
        const LPointTemplate<float> page[8] = {{0.2f, 0.15f}, {0.65f, 0.3f}, {0.65f, 0.85f}, {0.2f, 0.7f},
                                               {0.2f, 0.15f}, {0.8f, 0.15f}, {0.8f, 0.7f},  {0.65f, 0.7f}};
        m_path.AddLines(page, 8);
        break;
    }
    default: break;
    }
    const MVScore* score = MVGetScore(m_bar);
    // A bar that does not reach its score gets a stand-by stave height of 8 mm, so the icon still
    // has a place.
    const float u = score ? score->staveHeight : 8.0f;
    const float t = m_bar->system ? m_bar->system->GetTopStaveSpacing() : 0.0f;
    // Scaling comes first, else the offset would be tripled as well. With a stave height of 8 and
    // a top spacing of 0.5, the icon covers 2 to 5 mm across and -8 to -5 mm down.
    m_path.Scale(3, 3);
    m_path.Translate(2, (t - 1.5f) * u);
}

LBoundingBox2T<float> MVLayoutControlNode::GetBoundingRect()
{
    const LBoundingBox2T<float> box = m_path.GetBoundsFast();
    // Half of the 0.3 mm pen that EvDraw uses lies outside the path; a change of the pen width has
    // to be made here too.
    return {box.left - 0.15f, box.top - 0.15f, box.right + 0.15f, box.bottom + 0.15f};
}

LGuiColor MVLayoutControlNode::GetStateColor(MVPickableState state)
{
    switch (state) {
    case kMVPickableStateSelected: return MVFrameNodesRGB(0, 135, 255);
    case kMVPickableStateFocused: return MVFrameNodesRGB(255, 155, 0);
    default: return LGuiColor{};
    }
}

MVPickable* MVLayoutControlNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // The whole box takes the click, including the gaps between the strokes.
    return MVBoxContains(MVTransformCorners(matrix, GetBoundingRect()), x, y) ? this : nullptr;
}

void MVLayoutControlNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    // An editing aid: never printed or exported.
    if (painter.IsOutput())
        return;
    painter.TransformReset(matrix);
    LLineStyle style;
    style.cap = LLineStyle::kCapRound;
    style.cap2 = LLineStyle::kCapRound;
    style.dashCap = 0;
    style.lineJoin = LLineStyle::kJoinRound;
    style.dashStyle = LLineStyle::kDashSolid;
    style.miterLimit = 10.0f;
    style.dashOffset = 0;
    // An alpha of 127 draws the icon at about half strength, so what lies under it shows through.
    painter.DrawPath(MVFrameNodesOpaque(GetColor(), 127), m_path, 0.3f, &style);
}
