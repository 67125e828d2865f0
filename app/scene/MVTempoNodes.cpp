/*
 * Builds a bar's tempo marks: text for a tempo change, and a metronome mark made of a note, a
 * figure and an optional text. UpdateScene places the tempo-change node and has UpdateData measure
 * it; UpdateMark turns the beat unit into note parts, which ComputeBoundingRect then measures. Hit
 * tests and drawing rely on those stored results, so the updates come first. Stored geometry is
 * already multiplied by the stave height while glyphs and text are in stave heights, so the code
 * converts between the two. MVToolBorder fits content into a tool's box.
 */
#include "app/scene/MVTempoNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/model/MVTextMeasure.h"

namespace {

constexpr float kMVTempoNodesDefaultUnit = 8.0f;
constexpr float kMVTempoNodesDotRadius = 1.0f / 24.0f;
constexpr float kMVTempoNodesFlagStep = 0.14875f;
constexpr float kMVTempoNodesFlagScale = 0.7f;
// The whole-note head sits higher than the others.
constexpr float kMVTempoNodesWholeLift = 0.15f;
// cos 1 and sin 1 in single precision: the room after the tempo figure
// and the lift of its baseline.
constexpr float kMVTempoNodesTextPadX = 0.5403023f;
constexpr float kMVTempoNodesTextPadY = 0.84147096f;

LBoundingBox2T<float> MVTempoNodesUnite(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A text field of the model may lack its terminator; out takes what fits,
// cut at a character boundary.
template <size_t N>
void MVTempoNodesCopyText(const char (&text)[N], char (&out)[N])
{
    // Looks no further than the array, so a missing terminator shows as n == N. The cut then moves
    // back while the first dropped byte is a UTF-8 continuation byte. With N = 8 and a three-byte
    // character at 5 to 7, n goes 7, 6, 5 and the whole character is dropped.
    size_t n = strnlen(text, N);
    if (n == N) {
        n = N - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// The note of a beat unit in score time (256 a whole): its type (0 whole
// ... 6 sixty-fourth) and dots; valid is false when no note stands for it.
struct MVTempoNodesBeat {
    bool valid = false;
    int32_t type = 0;
    uint32_t dots = 0;
};

MVTempoNodesBeat MVTempoNodesDecompose(uint32_t unit)
{
    MVTempoNodesBeat beat;
    if (unit == 0)
        return beat;
    // Halves a whole note until it fits into the unit; the number of halvings is the note type. 96
    // gives p = 64 and type 2, a quarter, with 32 left over for dots.
    uint32_t p = 256;
    int32_t t = 0;
    while (p > unit) {
        p /= 2;
        ++t;
    }
    // Type 6 is p = 4, so units of 1 to 3 have no note here.
    if (t > 6)
        return beat;
    int64_t r = static_cast<int64_t>(unit) - p;
    if (p >= 2 && r > 0) {
        // Each dot adds half of the value before it, and one is granted once the remainder reaches
        // half of that dot. 96 leaves 32 and gets one dot; 112 leaves 48 and gets two, worth 32
        // and 16; 80 leaves 16, just enough for one, and so reads like 96.
        for (int i = 0; i < 3 && r >= static_cast<int64_t>(p / 4); ++i) {
            ++beat.dots;
            // At p = 2 the dot just counted is worth 1, the smallest unit, so the search ends: 7
            // is 4 with two dots, 2 and 1.
            if (p < 4)
                break;
            p /= 2;
            r -= p;
            if (r <= 0)
                break;
        }
    }
    beat.valid = true;
    beat.type = t;
    return beat;
}

uint32_t MVTempoNodesHeadGlyph(int32_t type)
{
    static const uint32_t kWhole = MVPathManager::FindGlyph("note-head-whole.txt");
    static const uint32_t kHalf = MVPathManager::FindGlyph("note-head-half.txt");
    static const uint32_t kBlack = MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt");
    return type == 0 ? kWhole : type == 1 ? kHalf : kBlack;
}

uint32_t MVTempoNodesFlagGlyph(bool last)
{
    static const uint32_t kFlag = MVPathManager::FindGlyph("flag.txt");
    static const uint32_t kStacked = MVPathManager::FindGlyph("flag-stacked.txt");
    return last ? kFlag : kStacked;
}

// Millimetres per stave height; 0 when the score's is unusable, which
// leaves the mark out rather than dividing by it.
float MVTempoNodesUnit(const MVBar* bar)
{
    const MVScore* score = MVGetScore(bar);
    if (!score)
        return kMVTempoNodesDefaultUnit;
    const float s = score->staveHeight;
    return std::isfinite(s) && s > 0 ? s : 0.0f;
}

// The head's bounds in stave heights, reaching out to the dot and down to
// the baseline when the note is dotted.
LBoundingBox2T<float> MVTempoNodesHeadBox(int32_t type, bool dotted, float dotX, float s)
{
    // dotX is already scaled and is divided by s to match the glyph, so s must not be 0. Measuring
    // and drawing both use this box, which keeps the figure at the same distance from the note.
    LBoundingBox2T<float> box = MVPathManager::GetInstance().GetPath(MVTempoNodesHeadGlyph(type)).bounds;
    if (dotted) {
        box.right = std::max(box.right, (dotX + kMVTempoNodesDotRadius) / s);
        box.top = std::min(box.top, 0.0f);
        box.bottom = std::max(box.bottom, 0.0f);
    }
    return box;
}

bool MVTempoNodesShowsText(const MVBar& bar)
{
    return bar.bShowTempoText && bar.tempoText[0] != '\0';
}

LDrawTextFormat MVTempoNodesFormat(LAlignmentY y)
{
    return LDrawTextFormat(kAlignmentXLeft, y, kTextWrappingNone, kTextTrimmingNone, true);
}

} // namespace

// --- Tempo change -------------------------------------------------------------

MVDynamicTempoNode::MVDynamicTempoNode(MVDynamicTempo* tempo) : m_tempo(tempo) {}

void MVDynamicTempoNode::UpdateData()
{
    // Emptied first, so a tempo without text leaves no box to hit.
    m_bounds = {};
    if (!m_tempo)
        return;
    char text[sizeof m_tempo->properties.text];
    MVTempoNodesCopyText(m_tempo->properties.text, text);
    if (!text[0])
        return;
    if (m_tempo->cell) {
        const MVScore* score = MVGetScore(m_tempo->cell->bar);
        m_scale = score ? score->staveHeight : kMVTempoNodesDefaultUnit;
    }
    const MVStringSize size = MVMeasureStringFloat(text, m_tempo->properties.font, true, true);
    m_bounds = {0, 0, size.width * m_scale + 0.1f, size.height * m_scale};
}

MVPickable* MVDynamicTempoNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (m_bounds.IsEmpty())
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y) ? this : nullptr;
}

void MVDynamicTempoNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_tempo)
        return;
    char text[sizeof m_tempo->properties.text];
    MVTempoNodesCopyText(m_tempo->properties.text, text);
    if (!text[0])
        return;
    LMatrix<float> scaled = matrix;
    scaled.Scale(m_scale, m_scale);
    painter.TransformReset(scaled);
    painter.SetFont(m_tempo->properties.font);
    painter.DrawText(MVOpaqueColour(GetColor()), text, MVTempoNodesFormat(kAlignmentYTop), m_bounds);
}

MVCell* MVDynamicTempoNode::GetCell()
{
    return m_tempo ? m_tempo->cell : nullptr;
}

int MVDynamicTempoNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_tempo ? m_tempo->cell : nullptr);
}

float MVDynamicTempoNode::GetBarOffset() const
{
    return m_tempo ? m_tempo->GetBarPosition() : 0.0f;
}

void MVDynamicTempo::UpdateScene(MVSceneNode* root)
{
    if (!root || !bar || !bar->system)
        return;
    // The bar's node under the same root has to exist first, as the tempo is placed relative to
    // it. Without it the method leaves before touching the dirty flag, and a later pass can try
    // again.
    const MVNodeLink::Item* own = bar->links[MVBar::kLinkOwn].Find(root);
    if (!own || !own->GetNode())
        return;
    MVSceneNode* barNode = own->GetNode();
    MVNodeLink::Item* item = MVSceneEnsure(
        link, root, barNode, [this]() -> MVSceneNode* { return new (std::nothrow) MVDynamicTempoNode(this); });
    if (!item || !item->IsDirty())
        return;
    MVDynamicTempoNode* node = static_cast<MVDynamicTempoNode*>(item->GetNode());
    node->Update();
    const MVScore* score = MVGetScore(bar);
    const float u = score ? score->staveHeight : kMVTempoNodesDefaultUnit;
    const float headers = bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    // Offsets are summed in stave heights and scaled once. Headers of 2, a bar position of 5 and
    // an offset of 0.5 at u = 8 put the node 60 to the right of the bar.
    node->SetPositionAbsolute(barNode->GetPositionX() + (headers + GetBarPosition() + binding.xOffset) * u,
                              barNode->GetPositionY() + (bar->system->GetTopStaveSpacing() + binding.y) * u);
    node->UpdateData();
    node->Update();
    item->SetDirty(false);
}

// --- Tool border ---------------------------------------------------------------

void MVToolBorder::UpdateToolBoundingBox(const LBoundingBox2T<float>& tool, const LBoundingBox2T<float>& content,
                                         float scale)
{
    // A side that is no positive number is none: a box without it never
    // hits, and content without it does not bound the fit.
    auto side = [](float v) { return v > 0 && std::isfinite(v) ? v : 0.0f; };
    const float tw = side(tool.GetWidth());
    const float th = side(tool.GetHeight());
    const float cw = side(content.GetWidth());
    const float ch = side(content.GetHeight());
    // Margins wider than the box leave no room: the content shrinks to
    // nothing rather than turning over.
    auto room = [this](float v) {
        const float r = v - 2 * m_margin;
        return r > 0 ? r : 0.0f;
    };
    // Infinity means no side sets a limit; each usable content side can only lower it. A 40 by 20
    // tool with margin 2 and 30 by 10 content gives 36 / 30 = 1.2 and 16 / 10 = 1.6, so the fit is
    // 1.2. A requested scale of 1 is kept, one of 2 is cut to 1.2.
    float fit = HUGE_VALF;
    if (cw > 0)
        fit = std::min(fit, room(tw) / cw);
    if (ch > 0)
        fit = std::min(fit, room(th) / ch);
    const bool requested = scale > 0 && std::isfinite(scale);
    if (requested && scale < fit)
        m_scale = scale;
    else if (std::isfinite(fit))
        m_scale = fit;
    else
        // Nothing to fit: the content keeps the size it asked for.
        m_scale = requested ? scale : 1.0f;
    m_border = {0, 0, tw, th};
    // Centres in the full box, since the fit has already taken off the margins: scale 1.2 in the
    // case above gives (40 - 36) / 2 = 2, exactly the margin.
    m_offsetX = (tw - m_scale * cw) / 2;
    m_offsetY = (th - m_scale * ch) / 2;
}

void MVToolBorder::DrawBorder(MVPainter& painter, const LMatrix<float>& matrix, const LGuiColorAlpha* line,
                              const LGuiColorAlpha* fill) const
{
    if (!line && !fill)
        return;
    painter.TransformReset(matrix);
    // The fill goes first so that it does not cover the line; a null pointer leaves that part out.
    if (fill)
        painter.FillRect(*fill, m_border.left, m_border.top, m_border.GetWidth(), m_border.GetHeight());
    if (line) {
        LGraphicsPath outline;
        outline.AddRectangle(m_border.left, m_border.top, m_border.GetWidth(), m_border.GetHeight());
        painter.DrawPath(*line, outline, 1.0f, nullptr);
    }
}

void MVDynamicTempoToolNode::SetToolBoundingBox(const LBoundingBox2T<float>& box, float scale)
{
    SetPositionAbsolute(box.left, box.top);
    // The qualified call takes the base class's box even if this class overrides the method. The
    // text has to be measured by UpdateData before.
    UpdateToolBoundingBox(box, MVDynamicTempoNode::GetBoundingRect(), scale);
    MarkBoundsChanged();
}

MVPickable* MVDynamicTempoToolNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LBoundingBox2T<float>& box = GetBorderRect();
    if (box.IsEmpty())
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, box), x, y) ? this : nullptr;
}

void MVDynamicTempoToolNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (m_showBorder) {
        const LGuiColorAlpha line = MVOpaqueColour(GetColor());
        DrawBorder(painter, matrix, &line, nullptr);
    }
    LMatrix<float> content = matrix;
    const LPointTemplate<float> offset = GetContentOffset();
    // The offset is in the tool's units, so it comes before the scale. The base class then applies
    // its own m_scale on top.
    content.Translate(offset.x, offset.y);
    content.Scale(GetContentScale(), GetContentScale());
    MVDynamicTempoNode::EvDraw(painter, content);
}

// --- Metronome mark -------------------------------------------------------------

MVMetronomeNode::MVMetronomeNode(MVBar* bar)
    : m_bar(bar), m_font(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, 0, 1.0f)
{
    m_dotPath.AddCircle(0, 0, kMVTempoNodesDotRadius);
}

MVMetronomeNode::~MVMetronomeNode()
{
    m_bar = nullptr;
    m_dotPath.Clear();
}

void MVMetronomeNode::UpdateMark()
{
    // The stored geometry is reset first, so a beat unit with no note leaves empty boxes and
    // m_hasMark false, which EvDraw tests.
    m_hasMark = false;
    m_stem = {};
    m_flagX = m_flagY = 0;
    m_dotX = m_dotY = 0;
    m_flagCount = 0;
    m_dotCount = 0;
    m_text[0] = '\0';
    m_markBounds = {};
    m_textBox = {};
    if (!m_bar)
        return;
    const MVTempoNodesBeat beat = MVTempoNodesDecompose(m_bar->tempoBeatUnit);
    const float s = MVTempoNodesUnit(m_bar);
    if (!beat.valid || s == 0)
        return;
    m_hasMark = true;
    const int32_t t = beat.type;
    m_noteType = t;
    m_dotCount = beat.dots;
    if (t >= 1) {
        // The stem grows by 0.125 for type 5 and again for type 6, which carry three and four
        // flags. y runs downwards, so with s = 8 an eighth's stem goes from -7 to -0.4, and its
        // flag hangs from the right edge at 1.3.
        const float f = t <= 4 ? 0.875f : t == 5 ? 1.0f : 1.125f;
        m_stem = {0.1425f * s, -f * s, 0.1625f * s, -0.05f * s};
        m_flagX = 0.1625f * s;
        m_flagY = -f * s;
    }
    m_flagCount = t >= 2 ? static_cast<uint32_t>(t - 2) : 0;
    if (m_dotCount > 0) {
        m_dotX = (t >= 3 ? 0.4875f : 0.325f) * s;
        m_dotY = 0;
    }
    std::snprintf(m_text, sizeof m_text, " = %u", m_bar->tempo);
    // Comes last because it reads the stem, flags, dot position and text set above.
    ComputeBoundingRect();
}

void MVMetronomeNode::ComputeBoundingRect()
{
    m_markBounds = {};
    m_textBox = {};
    if (!m_bar)
        return;
    const MVTempoNodesBeat beat = MVTempoNodesDecompose(m_bar->tempoBeatUnit);
    const float s = MVTempoNodesUnit(m_bar);
    if (!beat.valid || s == 0)
        return;
    const MVPathManager& paths = MVPathManager::GetInstance();

    LBoundingBox2T<float> box = MVTempoNodesHeadBox(beat.type, beat.dots > 0, m_dotX, s);
    // The figure is measured large and scaled down, for a finer measure at
    // the tiny size.
    LFontAttributes large = m_font;
    large.size *= 16.0f;
    const MVStringSize figure = MVMeasureStringFloat(m_text, large, true, true);
    box = MVTempoNodesUnite(box, {box.right, -figure.height / 16.0f, box.right + figure.width / 16.0f, 0.0f});
    // Up to here the box is in stave heights; stem and flags are stored scaled, so it is converted
    // before they join.
    box = {box.left * s, box.top * s, box.right * s, box.bottom * s};

    if (!m_stem.IsEmpty())
        box = MVTempoNodesUnite(box, m_stem);
    const float flagScale = kMVTempoNodesFlagScale * s;
    for (uint32_t i = 0; i < m_flagCount; ++i) {
        const LBoundingBox2T<float>& glyph = paths.GetPath(MVTempoNodesFlagGlyph(i + 1 == m_flagCount)).bounds;
        // Step, scale and glyph choice repeat those in EvDraw and must match them for the box to
        // fit.
        const float y = m_flagY + static_cast<float>(i) * kMVTempoNodesFlagStep * s;
        box = MVTempoNodesUnite(box, {m_flagX + glyph.left * flagScale, y + glyph.top * flagScale,
                                      m_flagX + glyph.right * flagScale, y + glyph.bottom * flagScale});
    }

    if (MVTempoNodesShowsText(*m_bar)) {
        char text[sizeof m_bar->tempoText];
        MVTempoNodesCopyText(m_bar->tempoText, text);
        const MVStringSize size = MVMeasureStringFloat(text, m_font, true, true);
        const float bottom = box.bottom;
        m_textBox = {0, bottom - size.height * s, size.width * s, bottom};
        // The note follows the text.
        const float shift = size.width * s - box.left;
        // Moves the left edge to the text's end: text 32 wide and a left edge at 0.4 give a shift
        // of 31.6. Stem, flag and dot positions stay unshifted; EvDraw adds the shift itself as h.
        box.left += shift;
        box.right += shift;
    }
    m_markBounds = box;
}

LBoundingBox2T<float> MVMetronomeNode::GetBoundingRect()
{
    // An empty box must not enter the union, or its coordinates would widen the result.
    if (m_markBounds.IsEmpty())
        return m_textBox;
    if (m_textBox.IsEmpty())
        return m_markBounds;
    return MVTempoNodesUnite(m_markBounds, m_textBox);
}

MVPickable* MVMetronomeNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const LBoundingBox2T<float> box = GetBoundingRect();
    if (box.IsEmpty())
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, box), x, y) ? this : nullptr;
}

void MVMetronomeNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_bar || !m_hasMark)
        return;
    const float s = MVTempoNodesUnit(m_bar);
    // Tested again since the stave height is read afresh and divides below.
    if (s == 0)
        return;
    LGuiColor c = GetColor();
    // A mark switched off is left out of output but drawn elsewhere in the invisible colour.
    if (!m_bar->bShowTempoMark) {
        if (painter.IsOutput())
            return;
        c = GetInvisibleColor(c);
    }
    const LGuiColorAlpha colour = MVOpaqueColour(c);
    const LDrawTextFormat format = MVTempoNodesFormat(kAlignmentYBottom);
    const MVPathManager& paths = MVPathManager::GetInstance();
    const MVPathManager::Path& head = paths.GetPath(MVTempoNodesHeadGlyph(m_noteType));

    LMatrix<float> scaled = matrix;
    scaled.Scale(s, s);
    painter.TransformReset(scaled);
    painter.SetFont(m_font);

    float h = 0;
    if (MVTempoNodesShowsText(*m_bar)) {
        char text[sizeof m_bar->tempoText];
        MVTempoNodesCopyText(m_bar->tempoText, text);
        // The painter is scaled by s here, so the stored box goes back to stave heights.
        LBoundingBox2T<float> box{m_textBox.left / s, m_textBox.top / s, m_textBox.right / s,
                                  m_textBox.bottom / s};
        const float half = box.GetHeight() / 2;
        box.top -= half;
        box.bottom -= half;
        painter.DrawText(colour, text, format, box);
        // Recovers the shift made in ComputeBoundingRect from the mark's left edge. With the
        // head's left edge at 0 and text 32 wide, h is 32, or 4 stave heights at s = 8. Without
        // text it stays 0.
        h = m_markBounds.left - head.bounds.left * s;
        painter.TransformTranslate(h / s, 0);
    }

    // The lift is taken back after the head, so the figure keeps the common baseline.
    if (m_noteType == 0)
        painter.TransformTranslate(0, -kMVTempoNodesWholeLift);
    painter.FillPath(colour, head);
    if (m_noteType == 0)
        painter.TransformTranslate(0, kMVTempoNodesWholeLift);

    const LBoundingBox2T<float> reach = MVTempoNodesHeadBox(m_noteType, m_dotCount > 0, m_dotX, s);
    const MVStringSize figure = MVMeasureStringFloat(m_text, m_font, true, true);
    const float o = (figure.height + kMVTempoNodesTextPadY) / 6.0f;
    // The figure stands on the box's bottom; the box reaches up at least
    // the figure's height, as text taller than its box is not drawn.
    const float bottom = reach.bottom - o;
    const float top = std::min(reach.top - o, bottom - figure.height);
    painter.DrawText(colour, m_text, format,
                     LBoundingBox2T<float>{reach.right, top, reach.right + figure.width + kMVTempoNodesTextPadX,
                                           bottom});

    if (!m_stem.IsEmpty()) {
        // Starts from the unscaled matrix, because stem and flag positions already include s.
        LMatrix<float> stem = matrix;
        stem.Translate(h, 0);
        painter.TransformReset(stem);
        painter.FillRect(colour, m_stem.left, m_stem.top, m_stem.GetWidth(), m_stem.GetHeight());
        const float flagScale = kMVTempoNodesFlagScale * s;
        for (uint32_t i = 0; i < m_flagCount; ++i) {
            LMatrix<float> flag = matrix;
            flag.Translate(m_flagX + h, m_flagY + static_cast<float>(i) * kMVTempoNodesFlagStep * s);
            flag.Scale(flagScale, flagScale);
            painter.TransformReset(flag);
            painter.FillPath(colour, paths.GetPath(MVTempoNodesFlagGlyph(i + 1 == m_flagCount)));
        }
    }

    // Outside the stem branch, so a dotted whole note, which has no stem, is covered too.
    if (m_dotCount > 0) {
        LMatrix<float> dot = matrix;
        dot.Translate(h + m_dotX, m_dotY);
        dot.Scale(s, s);
        painter.TransformReset(dot);
        painter.FillPath(colour, m_dotPath);
    }
}
