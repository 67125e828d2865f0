#include "app/scene/MVLyricNodes.h"

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneUpdate.h"
#include "library/graphics/LGraphicsPath.h"

namespace {

// Stave heights.
constexpr float kMVLyricNodesDash = 0.125f;
constexpr float kMVLyricNodesDashGap = 2.5f;
constexpr float kMVLyricNodesDashPeriod = kMVLyricNodesDash + kMVLyricNodesDashGap;
constexpr float kMVLyricNodesHyphenGap = 0.1f;
constexpr float kMVLyricNodesLineWidth = 0.02f;
constexpr float kMVLyricNodesShortestDash = 0.08f;
constexpr uint32_t kMVLyricNodesDashGuard = 1u << 16;

const char* MVLyricNodesText(const MVLyric& lyric)
{
    const char* text = lyric.text.GetBuffer();
    return text ? text : "";
}

// The score of a cell, only through a complete chain of bar, system and
// page.
const MVScore* MVLyricNodesScore(const MVCell* cell)
{
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    return system && system->page ? system->score : nullptr;
}

// Where the point's cell body starts in its system, stave heights.
LPointTemplate<float> MVLyricNodesCellPosition(const MVBindingPosition& p)
{
    const MVBar* bar = p.cell ? p.cell->bar : nullptr;
    if (!bar || !bar->system)
        return {};
    return {bar->systemX + bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin,
            p.cell->stave ? bar->system->ComputeStaveOffset(p.cell->stave->index) : 0.0f};
}

// A binding's place relative to its system, stave heights.
LPointTemplate<float> MVLyricNodesPoint(const MVBindingPosition& p)
{
    const LPointTemplate<float> cell = MVLyricNodesCellPosition(p);
    const MVCellBinding& b = p.binding;
    const float x = b.note ? b.note->GetBarPosition() : b.x;
    return {cell.x + x + b.xOffset, cell.y + b.y};
}

bool MVLyricNodesSamePlace(const MVBindingPosition& p, const MVCell* cell, const MVCellBinding& b)
{
    return p.cell == cell && p.binding.note == b.note && std::fabs(p.binding.x - b.x) < 0.0001f &&
           std::fabs(p.binding.y - b.y) < 0.0001f && std::fabs(p.binding.xOffset - b.xOffset) < 0.0001f;
}

} // namespace

MVLyricNode::MVLyricNode(MVLyric* lyric, const MVBindingPosition& start, const MVBindingPosition& end)
    : m_lyric(lyric),
      m_start(start),
      m_end(end),
      m_font(MVGetDefaultFontName(), 2.8224f, LFontAttributes::kUnitContext, 0, 1.0f)
{
}

MVLyricNode::~MVLyricNode()
{
    m_lyric = nullptr;
}

bool MVLyricNode::IsFirstSegment() const
{
    return m_lyric && m_lyric->IsStartPoint(m_start);
}

bool MVLyricNode::HasLine() const
{
    return m_lyric && (m_lyric->bHyphen || m_lyric->bExtender) && m_lineEnd.x > m_lineStart.x;
}

void MVLyricNode::UpdateData()
{
    if (!m_lyric || MVLyricNodesText(*m_lyric)[0] == '\0')
        return;
    const MVScore* score = MVLyricNodesScore(m_lyric->GetCell());
    if (!score)
        return;
    m_scale = score->staveHeight;
    m_font = MVGetLyricFont(*score, m_lyric);

    m_lineStart = MVLyricNodesPoint(m_start);
    m_lineEnd = MVLyricNodesPoint(m_end);
    m_textBox = {};
    const bool first = IsFirstSegment();
    const bool hyphen = m_lyric->bHyphen;
    // A later piece of a syllable that does not continue draws nothing;
    // its points are still in scene units, like every other node's.
    if (!first && !hyphen && !m_lyric->bExtender) {
        m_lineStart = m_lineStart * m_scale;
        m_lineEnd = m_lineEnd * m_scale;
        return;
    }

    const MVStringSize size = MVMeasureStringFloat(MVLyricNodesText(*m_lyric), m_font, true, true);
    const float w = size.width;
    const float h = size.height;
    const float a = m_font.GetAscent();
    // A zero stave height would turn every division below into NaN.
    const bool scaled = m_scale > 0 && std::isfinite(m_scale);

    if (first) {
        const float xs = m_lineStart.x;
        const float ys = m_lineStart.y;
        m_textBox = {xs * m_scale, ys * m_scale - a, xs * m_scale + 1 + w, ys * m_scale + h - a};
        float d = scaled ? xs + (w + 1 - m_font.size / 6) / m_scale : xs;
        if (!hyphen) {
            m_lineStart = {d, ys};
            m_lineStart = m_lineStart * m_scale;
            m_lineEnd = m_lineEnd * m_scale;
            return;
        }
        d += kMVLyricNodesHyphenGap;
        m_lineStart.x = d;
    } else {
        // A word broken at a system's end shows its hyphen there only: the
        // next system starts with the syllable itself.
        m_lineStart = m_lineStart * m_scale;
        m_lineEnd = hyphen ? m_lineStart : m_lineEnd * m_scale;
        return;
    }

    float len = m_lineEnd.x - m_lineStart.x;
    if (m_lyric->IsEndPoint(m_end))
        len -= kMVLyricNodesHyphenGap;
    if (len >= kMVLyricNodesDash) {
        const float r = std::fmod(len - kMVLyricNodesDash, kMVLyricNodesDashPeriod) / 2;
        m_lineStart.x += r;
        m_lineEnd.x -= r;
    } else if (m_lyric->IsStartPoint(m_end)) {
        // No next syllable was laid out: nothing to join.
        m_lineEnd.x = m_lineStart.x;
    } else {
        // Crowded syllables still show their hyphen ("hap-py"): a shorter
        // dash in the middle of the room between the two texts, never less
        // than a short stroke.
        const float textEnd = m_lineStart.x - kMVLyricNodesHyphenGap;
        const float room = m_lineEnd.x - textEnd;
        const float dash = std::fmax(std::fmin(kMVLyricNodesDash, 0.6f * room), kMVLyricNodesShortestDash);
        m_lineStart.x = textEnd + (room - dash) / 2;
        m_lineEnd.x = m_lineStart.x + dash;
    }
    if (scaled) {
        const float down = h / (2 * m_scale) - a / m_scale;
        m_lineStart.y += down;
        m_lineEnd.y += down;
    }
    m_lineStart = m_lineStart * m_scale;
    m_lineEnd = m_lineEnd * m_scale;
}

bool MVLyricNode::IsVisible() const
{
    if (!m_lyric)
        return false;
    if (!GetView())
        return true;
    const MVBaseNote* note = m_lyric->binding.note;
    if (!note || note->GetNoteClassType() == MVNoteClassGraceNote)
        return false;
    return MVSceneVoiceDrawn(*this, note);
}

LBoundingBox2T<float> MVLyricNode::GetBoundingRect()
{
    // A piece without text has an empty text box at the origin: only the
    // line counts, or the bounds would reach back to the system's start.
    LBoundingBox2T<float> box{m_lineStart.x, m_lineStart.y, m_lineStart.x, m_lineStart.y};
    if (!m_textBox.IsEmpty())
        box = m_textBox;
    box.left = std::fmin(std::fmin(box.left, m_lineStart.x), m_lineEnd.x);
    box.top = std::fmin(std::fmin(box.top, m_lineStart.y), m_lineEnd.y);
    box.right = std::fmax(std::fmax(box.right, m_lineStart.x), m_lineEnd.x);
    box.bottom = std::fmax(std::fmax(box.bottom, m_lineStart.y), m_lineEnd.y);
    const float grow = kMVLyricNodesLineWidth * m_scale;
    return {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
}

MVPickable* MVLyricNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!IsVisible())
        return nullptr;
    if (MVBoxContains(MVTransformCorners(matrix, m_textBox), x, y))
        return this;
    if (!HasLine())
        return nullptr;
    const float tolerance = kMVLyricNodesLineWidth * matrix.m[0] * m_scale;
    return MVIsPointCloseToSegment({x, y}, matrix.TransformPoint(m_lineStart), matrix.TransformPoint(m_lineEnd),
                                   tolerance)
               ? this
               : nullptr;
}

void MVLyricNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!IsVisible() || MVLyricNodesText(*m_lyric)[0] == '\0' || !MVLyricNodesScore(m_lyric->GetCell()))
        return;
    const LGuiColor c = GetState() != kMVPickableStateNormal ? GetStateColor(GetState()) : MVGetLyricColor(*MVLyricNodesScore(m_lyric->GetCell()), m_lyric);
    const LGuiColorAlpha colour{c.red, c.green, c.blue, 255};
    painter.TransformReset(matrix);

    if (IsFirstSegment() && !m_lyric->bEditing) {
        painter.SetFont(m_font);
        painter.DrawText(colour, MVLyricNodesText(*m_lyric),
                         LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true),
                         m_textBox);
    }
    if (!HasLine())
        return;
    LGraphicsPath path;
    if (m_lyric->bExtender && !m_lyric->bHyphen) {
        path.AddLine(m_lineStart, m_lineEnd);
    } else {
        const float g = kMVLyricNodesDash * m_scale;
        const float step = g + kMVLyricNodesDashGap * m_scale;
        if (g >= m_lineEnd.x - m_lineStart.x || !(step > 0)) {
            path.AddLine(m_lineStart, m_lineEnd);
        } else {
            // A damaged point far away must not stall drawing: the count is
            // bounded and x must advance.
            uint32_t count = 0;
            for (float x = m_lineStart.x; x < m_lineEnd.x && count < kMVLyricNodesDashGuard; x += step, ++count) {
                if (x + step <= x)
                    break;
                // Each dash is its own figure.
                path.BeginFigure(x, m_lineStart.y);
                path.LineTo(x + g, m_lineStart.y);
            }
        }
    }
    painter.DrawPath(colour, path, kMVLyricNodesLineWidth * m_scale, nullptr);
}

MVCell* MVLyricNode::GetCell()
{
    if (!m_lyric)
        return nullptr;
    const uint64_t n = m_lyric->segments.GetCount();
    MVCell* cell = m_lyric->GetCell();
    if (n == 0 || m_lyric->segments[n - 1].cell == cell)
        return cell;
    return nullptr;
}

int MVLyricNode::GetBarIndex() const
{
    // The largest unsigned value when the cell has no bar.
    const MVCell* cell = m_lyric ? m_lyric->GetCell() : nullptr;
    if (!cell || !cell->bar)
        return -1;
    return static_cast<int>(cell->bar->index);
}

float MVLyricNode::GetBarOffset() const
{
    if (!m_lyric)
        return 0;
    return m_lyric->binding.note ? m_lyric->binding.note->GetBarPosition() : m_lyric->binding.x;
}

// --- The lyric's scene update ----------------------------------------------------

void MVLyric::UpdateSegment(MVSceneNode* root, MVNodeLink& segmentLink, const MVBindingPosition& from,
                            const MVBindingPosition& to)
{
    MVCell* fromCell = from.cell;
    MVSystem* system = fromCell && fromCell->bar ? fromCell->bar->system : nullptr;
    if (!root || !system)
        return;
    const MVNodeLink::Item* systemItem = system->link.Find(root);
    MVSceneNode* systemNode = systemItem ? systemItem->GetNode() : nullptr;
    MVNodeLink::Item* item = MVSceneEnsureIn(
        segmentLink, root, systemNode ? systemNode : root,
        [this, &from, &to]() -> MVSceneNode* { return new (std::nothrow) MVLyricNode(this, from, to); }, true);
    if (!item || !item->IsDirty())
        return;
    MVLyricNode* node = static_cast<MVLyricNode*>(item->GetNode());
    // The old area and the new one are repainted.
    node->Update();
    if (systemNode)
        node->SetPositionAbsolute(systemNode->GetPositionX(), systemNode->GetPositionY());
    node->UpdateData();
    node->Update();
    item->SetDirty(false);
}

void MVLyric::UpdateScene(MVSceneNode* root)
{
    if (MVLyricNodesText(*this)[0] == '\0') {
        DetachFromScene();
        return;
    }
    // Lyric nodes are rebuilt only as a whole, and only when the layout or
    // an edit changed what they show. Otherwise a root without them (a new
    // one, or one whose system was cleared) gets them made, and nodes the
    // system dirtied when it moved are refreshed where they stand.
    if (bSegmentsChanged)
        DetachFromScene();
    MVBindingPosition start;
    start.cell = GetCell();
    start.binding = binding;
    const uint64_t n = segments.GetCount();
    if (n == 0) {
        UpdateSegment(root, link, start, start);
    } else {
        UpdateSegment(root, link, start, segments[0]);
        const uint64_t k = (n - 1) / 2;
        while (segmentLinks.GetCount() < k) {
            MVNodeLink* l = new (std::nothrow) MVNodeLink;
            if (!l || !segmentLinks.Add(l)) {
                delete l;
                break;
            }
        }
        for (uint64_t j = 0; j < k && j < segmentLinks.GetCount(); ++j) {
            if (segmentLinks[j])
                UpdateSegment(root, *segmentLinks[j], segments[2 * j + 1], segments[2 * j + 2]);
        }
    }
    bSegmentsChanged = false;
}

bool MVLyric::IsStartPoint(const MVBindingPosition& point) const
{
    return MVLyricNodesSamePlace(point, GetCell(), binding);
}

bool MVLyric::IsEndPoint(const MVBindingPosition& point) const
{
    const uint64_t n = segments.GetCount();
    if (n == 0)
        return IsStartPoint(point);
    const MVBindingPosition& last = segments[n - 1];
    return MVLyricNodesSamePlace(point, last.cell, last.binding);
}

void MVLyric::DetachFromScene()
{
    link.Clear();
    for (uint64_t i = 0; i < segmentLinks.GetCount(); ++i)
        delete segmentLinks[i];
    segmentLinks.SetCount(0);
}
