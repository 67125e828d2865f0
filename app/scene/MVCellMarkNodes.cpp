/*
 * Places, measures, hit-tests and paints the marks that belong to a cell: texts, chord symbols
 * with fret charts, dynamics and handbell marks. Each UpdateScene runs through one template that
 * finds or makes the node, puts it at the cell node's position plus the mark's binding, lets the
 * node refresh its own data and then marks it clean. Texts and chords keep the bounds computed in
 * that refresh, whereas glyph marks look theirs up on demand. A chord without a cell is measured
 * and drawn unscaled, a bound one in stave heights times the score's stave height.
 */
#include "app/scene/MVCellMarkNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVText.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/model/MVTextMeasure.h"
#include "library/graphics/LGraphicsPath.h"

namespace {

// Scale for a mark whose cell doesn't lead to a score, so that it still has a usable size.
constexpr float kMVCellMarkNodesDefaultUnit = 8.0f;
// The chart stands this far above the name's baseline.
constexpr float kMVCellMarkNodesChartLift = 1.3f;
constexpr float kMVCellMarkNodesLineWidth = 0.02f;
constexpr float kMVCellMarkNodesDotRadius = 0.065f;
constexpr float kMVCellMarkNodesRingInner = 0.045f;
constexpr int kMVCellMarkNodesFretRows = 5;

LBoundingBox2T<float> MVCellMarkNodesScale(const LBoundingBox2T<float>& b, float k)
{
    return {b.left * k, b.top * k, b.right * k, b.bottom * k};
}

// The box must be in the units that matrix takes, so callers working in stave heights scale it
// first.
MVPickable* MVCellMarkNodesBoxHit(MVPickable* node, const LBoundingBox2T<float>& box, float x, float y,
                                  const LMatrix<float>& matrix)
{
    return MVBoxContains(MVTransformCorners(matrix, box), x, y) ? node : nullptr;
}

// The score of a cell, through its bar, system and page; null when a link
// is missing.
const MVScore* MVCellMarkNodesScore(const MVCell* cell)
{
    return cell && cell->bar ? MVGetScore(cell->bar) : nullptr;
}

float MVCellMarkNodesUnit(const MVCell* cell)
{
    const MVScore* score = MVCellMarkNodesScore(cell);
    return score ? score->staveHeight : kMVCellMarkNodesDefaultUnit;
}

// The name of a chord as a terminated string: the field may fill all 32
// bytes.
struct MVCellMarkNodesName {
    explicit MVCellMarkNodesName(const MVChordInfo& info)
    {
        const size_t n = strnlen(info.name, sizeof info.name);
        std::memcpy(text, info.name, n);
        text[n] = '\0';
    }
    // One byte more than the field, so that a name filling all of it still gets its terminator.
    char text[sizeof(MVChordInfo::name) + 1];
};

// The string count the chart is drawn with: the chord has fret entries for
// at most six strings.
int MVCellMarkNodesStrings(const MVChordInfo& info)
{
    return std::min<int>(info.stringCount, static_cast<int>(MVChordInfo::kMaxStrings));
}

// Distance from the first to the last string.
float MVCellMarkNodesChartWidth(const MVChordInfo& info)
{
    // Counts the gaps, one fewer than the strings: six strings span five spacings. No strings
    // would give a negative width, a case GetChartBoundingRect handles separately.
    return static_cast<float>(MVCellMarkNodesStrings(info) - 1) * MVChordNode::kStringSpacing;
}

LFontAttributes MVCellMarkNodesNotationFont(float size)
{
    return LFontAttributes(MVGetDefaultFontName(), size, LFontAttributes::kUnitContext, 0, 1.0f);
}

// Bytes of the first UTF-8 character of text.
size_t MVCellMarkNodesFirstChar(const char* text)
{
    if (!text[0])
        return 0;
    size_t n = 1;
    // Continuation bytes have the top bits 10. For "é", stored as C3 A9, the loop takes the second
    // byte and returns 2, so a character is never cut in half.
    while (text[n] && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Bar headers plus the mark's place in the body, stave heights.
float MVCellMarkNodesBarX(const MVBar& bar, const MVCellMark& mark)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + mark.GetBarPosition() +
           mark.binding.xOffset;
}

// The cell node, when the cell reaches its score; null otherwise.
MVSceneNode* MVCellMarkNodesCellNode(const MVCell& cell, MVSceneNode* root, const MVScore*& score)
{
    // The score is written on every path, so the caller gets it even when the cell has no node
    // under this root.
    score = MVCellMarkNodesScore(&cell);
    if (!score)
        return nullptr;
    const MVNodeLink::Item* item = cell.link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// The shared steps of the cell marks: the node under the cell's node, and
// while dirty its place from the binding. refresh recomputes the node's
// own data.
template <class Node, class Mark, class Refresh>
void MVCellMarkNodesUpdate(Mark& mark, MVSceneNode* root, Refresh refresh)
{
    MVCell* cell = mark.cell;
    if (!cell || !root)
        return;
    // The node hangs in the container of the cell for this root, so a mark shown under several
    // roots has an entry for each.
    MVNodeLink::Item* item = MVSceneEnsure(mark.link, root, MVSceneContainer(cell->link, root),
                                           [&mark]() -> MVSceneNode* { return new (std::nothrow) Node(&mark); });
    if (!item || !item->IsDirty())
        return;
    // Without its cell's node or score the place is unknown: the entry
    // stays dirty for a later pass.
    const MVScore* score = nullptr;
    MVSceneNode* cellNode = MVCellMarkNodesCellNode(*cell, root, score);
    if (!cellNode)
        return;
    Node* node = static_cast<Node*>(item->GetNode());
    const float u = score->staveHeight;
    node->Update();
    // The cell node supplies the origin; the binding is in stave heights. With a stave height of
    // 8, a bar x of 2.5 puts the mark 20 units to the right of the cell node.
    node->SetPositionAbsolute(cellNode->GetPositionX() + MVCellMarkNodesBarX(*cell->bar, mark) * u,
                              cellNode->GetPositionY() + mark.binding.y * u);
    // Must follow the positioning: the refresh of a cell text reads the node's position and shifts
    // it from there.
    refresh(*node);
    node->Update();
    item->SetDirty(false);
}

} // namespace

uint32_t MVDynamicsGlyph(int32_t type)
{
    // The order is the numbering of the dynamics types, since type is used as the index. A new
    // type needs its file name at the matching place; an entry left out at the end would be a null
    // pointer.
    static const char* const kFiles[kMVDynamicsTypeCount] = {
        "ppp.txt", "pp.txt", "p.txt",      "mp.txt",    "mf.txt",   "f.txt",    "ff.txt",
        "fff.txt", "fp.txt", "rf.txt",     "sfz.txt",   "sf.txt",   "fz.txt",   "pppppp.txt",
        "ppppp.txt", "pppp.txt", "ffff.txt", "fffff.txt", "ffffff.txt"};
    // Types outside the table map to the empty path, so callers can look up bounds and fill it
    // without a check of their own.
    if (type < 0 || type >= kMVDynamicsTypeCount)
        return MVPathManager::kEmptyPath;
    return MVPathManager::FindGlyph(kFiles[type]);
}

// The inner arc runs against the outer one. Their windings cancel inside the smaller circle, which
// leaves a hole under either fill rule and so needs only one fill.
void AddHollowCircle(LGraphicsPath& path, float cx, float cy, float innerRadius, float outerRadius)
{
    path.AddArc(cx - outerRadius, cy - outerRadius, 2 * outerRadius, 2 * outerRadius, 0, 360);
    path.AddArc(cx - innerRadius, cy - innerRadius, 2 * innerRadius, 2 * innerRadius, 0, -360);
    if (path.IsFigureOpen())
        path.CloseFigure();
}

// --- Cell text ---------------------------------------------------------------

void MVCellTextNode::UpdateBounds()
{
    // Reset first, so a text that has become empty loses its old box and stops being a hit target.
    m_bounds = {};
    if (!m_text || m_text->text.GetLength() == 0)
        return;
    const MVStringSize size = MVMeasureStringFloat(m_text->text, m_text->font, true, true);
    // The box is one unit wider than the measured text. The margin check in
    // MVCellText::UpdateScene works with this padded width.
    m_bounds = {0, 0, size.width + 1, size.height};
}

MVPickable* MVCellTextNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // Without a text the box has no area, yet its corner could still count as a hit, so it is
    // turned away here.
    if (!(m_bounds.GetWidth() > 0) || !(m_bounds.GetHeight() > 0))
        return nullptr;
    return MVCellMarkNodesBoxHit(this, m_bounds, x, y, matrix);
}

void MVCellTextNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_text || m_text->text.GetLength() == 0)
        return;
    painter.TransformReset(matrix);
    painter.SetFont(m_text->font);
    painter.DrawText(MVOpaqueColour(GetColor()), m_text->text,
                     LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true),
                     m_bounds);
}

LGuiColor MVCellTextNode::GetColor()
{
    // The text's own colour shows only in the normal state; any other state must stay visible as
    // such and takes the state colour.
    if (GetState() != kMVPickableStateNormal || !m_text)
        return GetStateColor(GetState());
    return m_text->colour;
}

MVCell* MVCellTextNode::GetCell()
{
    return m_text ? m_text->cell : nullptr;
}

int MVCellTextNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_text ? m_text->cell : nullptr);
}

float MVCellTextNode::GetBarOffset() const
{
    return m_text ? m_text->GetBarPosition() : 0.0f;
}

void MVCellText::UpdateScene(MVSceneNode* root)
{
    MVCellMarkNodesUpdate<MVCellTextNode>(*this, root, [this](MVCellTextNode& node) {
        node.UpdateBounds();
        // A text set at its note may run past the page's margin (a word at
        // a system's last note): it moves in, the note stays.
        const MVScore* score = MVCellMarkNodesScore(cell);
        const float width = node.GetBoundingRect().GetWidth();
        if (!score || !(width > 0))
            return;
        // The place on the page, rebuilt from the cell, because the margins below are relative to
        // the page. The node's own position may use another origin, so only the difference is
        // applied to it.
        const float left = cell->pageX + MVCellMarkNodesBarX(*cell->bar, *this) * score->staveHeight;
        // The furthest left edge at which the text still ends at the right margin. With a page
        // width of 600, a right offset of 40 and a width of 100 this is 460, so a text at 500
        // moves 40 to the left.
        const float most = score->pageWidth - score->systemRightOffset - width;
        float moved = std::fmin(left, most);
        // Also brings in a text that starts left of the left margin. If the text is too wide for
        // both margins, the inner minimum picks most, so it ends at the right margin and runs over
        // the left one.
        moved = std::fmax(moved, std::fmin(score->systemLeftOffset, most));
        if (moved != left)
            node.SetPositionAbsolute(node.GetPositionX() + (moved - left), node.GetPositionY());
    });
}

// --- Chord symbol --------------------------------------------------------------

LBoundingBox2T<float> MVChordNode::GetNameBoundingRect()
{
    if (!m_chord)
        return {};
    const MVChordInfo& info = m_chord->chordInfo;
    const MVCellMarkNodesName name(info);
    const MVStringSize size = MVMeasureStringFloat(name.text, m_chord->font, true, true);
    float w = size.width;
    // A chord without a cell isn't given the full width of its name. DrawName trims the name to
    // the width chosen here.
    if (!m_chord->cell) {
        // Room for at least the first character and the ellipsis.
        char shortName[sizeof name.text + 3];
        const size_t n = MVCellMarkNodesFirstChar(name.text);
        std::memcpy(shortName, name.text, n);
        // Four bytes, so the terminator comes along with the dots; the three extra bytes of the
        // array leave room for this after a name of full length.
        std::memcpy(shortName + n, "...", 4);
        const MVStringSize shortSize = MVMeasureStringFloat(shortName, m_chord->font, true, true);
        w = std::max(MVCellMarkNodesChartWidth(info), shortSize.width);
    }
    // The origin is the baseline: the box reaches 0.065 below it and the rest of the text height
    // above.
    return {0, 0.065f - size.height, w, 0.065f};
}

LBoundingBox2T<float> MVChordNode::GetChartBoundingRect()
{
    if (!m_chord)
        return {};
    const MVChordInfo& info = m_chord->chordInfo;
    // The 0.065 is the radius of a dot on the last string, which sticks out by half its size. The
    // 0.02 added in the results is a margin of one line width.
    const float w = MVCellMarkNodesChartWidth(info) + 0.065f;
    const float h = (info.display & kDisplayTall) ? 1.56f : 1.3f;
    // At the first fret no number is drawn, so the left side needs only the dot radius and the
    // margin, 0.085 together.
    if (info.baseFret == 1)
        return {-0.085f, -0.33f, w + 0.02f, h + 0.02f};
    // Room for the fret number on the left.
    if (w + 0.065f > 0 && h + 0.31f > 0)
        return {-0.339f, -0.33f, std::max(w, -0.065f) + 0.02f, h + 0.02f};
    // With no chart area left, only the box of the fret number counts: the rectangle used in
    // DrawChart, widened by 0.02 on each side.
    return {-0.339f, 0, -0.045f, 0.28f};
}

void MVChordNode::UpdateBounds()
{
    m_bounds = {};
    if (!m_chord)
        return;
    const uint8_t display = m_chord->chordInfo.display;
    LBoundingBox2T<float> name;
    if (display & MVChordInfo::kDisplayName)
        name = GetNameBoundingRect();
    // Only a bound chord can do without the chart's space. An unbound one is drawn with a chart or
    // placeholder whatever its display bits say, so its bounds must include it.
    if (!(display & MVChordInfo::kDisplayChart) && m_chord->cell) {
        m_bounds = name;
        return;
    }
    const LBoundingBox2T<float> chart = GetChartBoundingRect();
    // Stacks the name on the chart by moving its baseline to the chart's top edge at -0.33.
    name.top += chart.top;
    name.bottom += chart.top;
    LBoundingBox2T<float> box = chart;
    if (!name.IsEmpty())
        box = {std::min(name.left, chart.left), std::min(name.top, chart.top), std::max(name.right, chart.right),
               std::max(name.bottom, chart.bottom)};
    // The same lift that DrawChart and DrawPlaceholder apply with their translation; if one
    // changes, the others have to follow or hits and drawing drift apart.
    box.top -= kMVCellMarkNodesChartLift;
    box.bottom -= kMVCellMarkNodesChartLift;
    m_bounds = box;
}

LBoundingBox2T<float> MVChordNode::GetBoundingRect()
{
    // Bound chords keep their bounds in stave heights and are scaled on each call; unbound ones
    // are returned as stored.
    if (!m_chord || !m_chord->cell)
        return m_bounds;
    return MVCellMarkNodesScale(m_bounds, MVCellMarkNodesUnit(m_chord->cell));
}

MVPickable* MVChordNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    return MVCellMarkNodesBoxHit(this, GetBoundingRect(), x, y, matrix);
}

LGuiColor MVChordNode::GetNameColor()
{
    // The chord's own colour applies to the name of a bound chord in its normal state. The chart
    // always takes GetColor instead.
    if (m_chord && m_chord->cell && GetState() == kMVPickableStateNormal)
        return m_chord->colour;
    return GetColor();
}

void MVChordNode::DrawName(MVPainter& painter)
{
    if (!m_chord)
        return;
    const MVCellMarkNodesName name(m_chord->chordInfo);
    const char* text = name.text;
    painter.SetFont(m_chord->font);
    // Declared outside the branch because text may point into it until the name is drawn.
    LStringLongTemplate<char> trimmed;
    if (!m_chord->cell) {
        if (MVTrimTextToWidth(trimmed, name.text, m_chord->font, GetNameBoundingRect().GetWidth()))
            text = trimmed;
        painter.SetFont(MVCellMarkNodesNotationFont(0.3f));
    }
    // Centred at the top of the full bounds. As UpdateBounds puts the name above the chart, this
    // lands it in its own strip without a separate rectangle.
    painter.DrawText(MVOpaqueColour(GetNameColor()), text,
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                     m_bounds);
}

void MVChordNode::DrawChart(MVPainter& painter, bool grey)
{
    if (!m_chord)
        return;
    const MVChordInfo& info = m_chord->chordInfo;
    const LGuiColorAlpha colour = grey ? LGuiColorAlpha{0x8000, 0x8000, 0x8000, 255} : MVOpaqueColour(GetColor());
    const int strings = MVCellMarkNodesStrings(info);
    const float width = MVCellMarkNodesChartWidth(info);
    const float lw = kMVCellMarkNodesLineWidth;

    // The translation isn't undone here, so anything drawn afterwards with this painter is shifted
    // too until the transform is reset.
    painter.TransformTranslate(0, -kMVCellMarkNodesChartLift);
    for (int i = 0; i < strings; ++i) {
        const float x = kStringSpacing * static_cast<float>(i);
        painter.DrawLine(x, -0.01f, x, 1.31f, colour, lw);
    }
    // One line more than there are rows: five rows need six lines.
    for (int i = 0; i <= kMVCellMarkNodesFretRows; ++i) {
        const float y = kFretSpacing * static_cast<float>(i);
        painter.DrawLine(-0.01f, y, width + 0.01f, y, colour, lw);
    }
    // A chart starting at the first fret gets a second line just above the top one; any other
    // start is shown by its number on the left.
    if (info.baseFret == 1) {
        painter.DrawLine(-0.01f, -0.02f, width + 0.01f, -0.02f, colour, lw);
    } else {
        char number[8];
        // The remainder keeps the number to two digits, which the narrow box beside the chart is
        // made for.
        std::snprintf(number, sizeof number, "%d", info.baseFret % 100);
        painter.SetFont(MVCellMarkNodesNotationFont(0.192f));
        painter.DrawText(colour, number,
                         LDrawTextFormat(kAlignmentXRight, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                         LBoundingBox2T<float>{-0.319f, 0.02f, -0.065f, 0.26f});
    }
    for (int i = 0; i < strings; ++i) {
        const float x = kStringSpacing * static_cast<float>(i);
        const uint8_t fret = info.frets[i];
        // Open strings get a ring and muted ones a cross, both centred at -0.13 and so above the
        // top line; fretted strings get a dot inside the chart.
        if (fret == 0) {
            LGraphicsPath ring;
            AddHollowCircle(ring, x, -0.13f, kMVCellMarkNodesRingInner, kMVCellMarkNodesDotRadius);
            painter.FillPath(colour, ring);
        } else if (fret == MVChordInfo::kFretMuted) {
            painter.DrawLine(x - 0.065f, -0.195f, x + 0.065f, -0.065f, colour, lw);
            painter.DrawLine(x + 0.065f, -0.195f, x - 0.065f, -0.065f, colour, lw);
        } else {
            LGraphicsPath dot;
            // The half puts the dot in the middle of its row. With base fret 5, fret 7 lies at 2.5
            // spacings, in the third row.
            dot.AddCircle(x, (static_cast<float>(fret) - static_cast<float>(info.baseFret) + 0.5f) * kFretSpacing,
                          kMVCellMarkNodesDotRadius);
            painter.FillPath(colour, dot);
        }
    }
    for (int r = 0; r < kMVCellMarkNodesFretRows; ++r) {
        // Bit r of the mask stands for row r of the chart, so the fret it concerns depends on the
        // base fret.
        if (!(info.barres & (1u << r)))
            continue;
        const int fret = info.baseFret + r;
        int first = -1;
        int last = -1;
        // Finds the outermost strings held at this fret. If strings 0 and 5 are, the bar is five
        // spacings long and also crosses strings between them that are held higher up.
        for (int i = 0; i < strings; ++i)
            if (info.frets[i] == fret) {
                if (first < 0)
                    first = i;
                last = i;
            }
        // A bar needs two different strings; with one or none the dots already say it all.
        if (first < 0 || first == last)
            continue;
        painter.FillRect(colour, static_cast<float>(first) * kStringSpacing,
                         (static_cast<float>(r) + 0.5f) * kFretSpacing - 0.039f,
                         static_cast<float>(last - first) * kStringSpacing, 0.078f);
    }
}

// Reads m_chord without a check, so it relies on EvDraw having returned early for a null chord.
void MVChordNode::DrawPlaceholder(MVPainter& painter)
{
    const float width = MVCellMarkNodesChartWidth(m_chord->chordInfo);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    painter.TransformTranslate(0, -kMVCellMarkNodesChartLift);
    LGraphicsPath outline;
    outline.BeginFigure(0, 0);
    outline.LineTo(0, 1.3f);
    outline.LineTo(width, 1.3f);
    outline.LineTo(width, 0);
    outline.CloseFigure();
    painter.DrawPath(colour, outline, kMVCellMarkNodesLineWidth, nullptr);
    painter.DrawLine(0, -0.02f, width, -0.02f, colour, kMVCellMarkNodesLineWidth);
    // Works on a copy, so doubling the size for the plus sign doesn't touch the chord's own font.
    LFontAttributes font = m_chord->font;
    font.size *= 2;
    font.sizeUnit = LFontAttributes::kUnitContext;
    painter.SetFont(font);
    painter.DrawText(colour, "+",
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYCenter, kTextWrappingNone, kTextTrimmingNone, false),
                     LBoundingBox2T<float>{0, -0.65f, width, 1.3f});
}

void MVChordNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_chord)
        return;
    const bool bound = m_chord->cell != nullptr;
    LMatrix<float> m = matrix;
    if (bound) {
        const float u = MVCellMarkNodesUnit(m_chord->cell);
        m.Scale(u, u);
    }
    painter.TransformReset(m);
    const uint8_t display = m_chord->chordInfo.display;
    // The name has to come first: its rectangle already contains the lift, and the chart's
    // translation would move it a second time.
    if (display & MVChordInfo::kDisplayName)
        DrawName(painter);
    if (display & MVChordInfo::kDisplayChart) {
        // The placeholder is for unbound chords only; in a score the same display bits give the
        // real chart.
        if ((display & kDisplayPlaceholder) && !bound)
            DrawPlaceholder(painter);
        else
            DrawChart(painter, false);
    } else if (!bound) {
        // An unbound chord with its chart switched off still shows it, in grey. A bound one shows
        // nothing here, which matches the bounds from UpdateBounds.
        DrawChart(painter, true);
    }
}

MVCell* MVChordNode::GetCell()
{
    return m_chord ? m_chord->cell : nullptr;
}

int MVChordNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_chord ? m_chord->cell : nullptr);
}

float MVChordNode::GetBarOffset() const
{
    return m_chord ? m_chord->GetBarPosition() : 0.0f;
}

LGuiColor MVChordEditorNode::GetColor()
{
    // Starts from the state colour in every state, so a chord's own colour has no effect on this
    // node, and then changes it if the node is flagged invisible.
    const LGuiColor colour = GetStateColor(GetState());
    return m_invisible ? GetInvisibleColor(colour) : colour;
}

void MVChord::UpdateScene(MVSceneNode* root)
{
    MVCellMarkNodesUpdate<MVChordNode>(*this, root, [](MVChordNode& node) { node.UpdateBounds(); });
}

// --- Dynamics ----------------------------------------------------------------

float MVDynamicsNode::GetScale() const
{
    const MVScore* score = m_dynamics ? MVCellMarkNodesScore(m_dynamics->cell) : nullptr;
    // The fallback replaces the whole product, so the dynamics scale plays no part without a
    // score.
    return score ? score->dynamicsScale * score->staveHeight : kMVCellMarkNodesDefaultUnit;
}

LBoundingBox2T<float> MVDynamicsNode::GetBoundingRect()
{
    if (!m_dynamics)
        return {};
    // Looked up on each call with the glyph and scale that EvDraw uses, which keeps the hit box on
    // the drawn shape even after the type changes.
    return MVCellMarkNodesScale(MVPathManager::GetInstance().GetPath(MVDynamicsGlyph(m_dynamics->type)).bounds,
                                GetScale());
}

MVPickable* MVDynamicsNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    return MVCellMarkNodesBoxHit(this, GetBoundingRect(), x, y, matrix);
}

void MVDynamicsNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_dynamics)
        return;
    const float k = GetScale();
    LMatrix<float> m = matrix;
    m.Scale(k, k);
    painter.TransformReset(m);
    painter.FillPath(MVOpaqueColour(GetColor()),
                     MVPathManager::GetInstance().GetPath(MVDynamicsGlyph(m_dynamics->type)));
}

MVCell* MVDynamicsNode::GetCell()
{
    return m_dynamics ? m_dynamics->cell : nullptr;
}

int MVDynamicsNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_dynamics ? m_dynamics->cell : nullptr);
}

float MVDynamicsNode::GetBarOffset() const
{
    return m_dynamics ? m_dynamics->GetBarPosition() : 0.0f;
}

void MVDynamics::UpdateScene(MVSceneNode* root)
{
    // Nothing to refresh, because the node stores no bounds; the shared steps only create and
    // place it.
    MVCellMarkNodesUpdate<MVDynamicsNode>(*this, root, [](MVDynamicsNode&) {});
}

// --- Handbell mark -------------------------------------------------------------

LBoundingBox2T<float> MVHandbellMarkNode::GetBoundingRect()
{
    const MVScore* score = m_mark ? MVCellMarkNodesScore(m_mark->cell) : nullptr;
    // Unlike a dynamics mark, this one has no fallback size: off its score it has empty bounds,
    // and EvDraw skips it on the same condition.
    if (!score)
        return {};
    return MVCellMarkNodesScale(MVPathManager::GetInstance().GetPath(MVGetHandbellMarkPath(m_mark->type)).bounds,
                                score->dynamicsScale * score->staveHeight);
}

MVPickable* MVHandbellMarkNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // A mark that draws nothing (off its score, or a type without a glyph)
    // is no target, even at its origin.
    const LBoundingBox2T<float> box = GetBoundingRect();
    if (box.IsEmpty())
        return nullptr;
    return MVCellMarkNodesBoxHit(this, box, x, y, matrix);
}

void MVHandbellMarkNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const MVScore* score = m_mark ? MVCellMarkNodesScore(m_mark->cell) : nullptr;
    if (!score)
        return;
    // Has to stay the same factor as in GetBoundingRect, or the mark would be hit beside where it
    // is drawn.
    const float k = score->dynamicsScale * score->staveHeight;
    LMatrix<float> m = matrix;
    m.Scale(k, k);
    painter.TransformReset(m);
    painter.FillPath(MVOpaqueColour(GetColor()),
                     MVPathManager::GetInstance().GetPath(MVGetHandbellMarkPath(m_mark->type)));
}

MVCell* MVHandbellMarkNode::GetCell()
{
    return m_mark ? m_mark->cell : nullptr;
}

int MVHandbellMarkNode::GetBarIndex() const
{
    return MVPickableBarIndex(m_mark ? m_mark->cell : nullptr);
}

float MVHandbellMarkNode::GetBarOffset() const
{
    return m_mark ? m_mark->GetBarPosition() : 0.0f;
}

void MVHandbellMark::UpdateScene(MVSceneNode* root)
{
    MVCellMarkNodesUpdate<MVHandbellMarkNode>(*this, root, [](MVHandbellMarkNode&) {});
}
