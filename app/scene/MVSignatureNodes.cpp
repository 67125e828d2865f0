/*
 * Places, draws and hit-tests the clefs, key signatures and time signatures of a bar. A clef box
 * is worked out on request, while key and time nodes keep geometry derived from the model, so
 * their update methods have to run after a model or layout change. For a key, Update comes before
 * UpdateBounds, which reads the key, scale and glyph box it stored. Outlines come from the shared
 * MVPathManager in stave-height units and are scaled on the way to the painter.
 */
#include "app/scene/MVSignatureNodes.h"

#include "app/layout/MVPathManager.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"

namespace {

constexpr uint32_t kMVSignatureNodesSharpPath = 35;
constexpr uint32_t kMVSignatureNodesFlatPath = 36;
constexpr uint32_t kMVSignatureNodesNaturalPath = 37;
constexpr uint32_t kMVSignatureNodesCommonTimePath = 17;
constexpr uint32_t kMVSignatureNodesCutTimePath = 18;
constexpr uint32_t kMVSignatureNodesFreeTimePath = 19;

// Staff positions (half-line steps up from the bottom line) of the
// accidentals in writing order: rows treble, bass, alto, tenor; columns
// sharps, flats.
constexpr int kMVSignatureNodesKeyPosition[4][2][7] = {
    {{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}},
    {{6, 3, 7, 4, 1, 5, 2}, {2, 5, 1, 4, 0, 3, -1}},
    {{7, 4, 8, 5, 2, 6, 3}, {3, 6, 2, 5, 1, 4, 0}},
    {{2, 6, 3, 7, 4, 8, 5}, {5, 8, 4, 7, 3, 6, 2}},
};

// The box hit test; an empty box (nothing drawn) never hits.
bool MVSignatureNodesBoxHit(const LBoundingBox2T<float>& box, float x, float y, const LMatrix<float>& matrix)
{
    return !box.IsEmpty() && MVBoxContains(MVTransformCorners(matrix, box), x, y);
}

// Union that ignores empty boxes.
void MVSignatureNodesUnite(LBoundingBox2T<float>& into, const LBoundingBox2T<float>& box)
{
    // An empty box still holds some coordinates; taking them in would stretch the union towards a
    // place where nothing is drawn.
    if (box.IsEmpty())
        return;
    if (into.IsEmpty()) {
        into = box;
        return;
    }
    into.left = box.left < into.left ? box.left : into.left;
    into.top = box.top < into.top ? box.top : into.top;
    into.right = box.right > into.right ? box.right : into.right;
    into.bottom = box.bottom > into.bottom ? box.bottom : into.bottom;
}

LBoundingBox2T<float> MVSignatureNodesMoved(const LBoundingBox2T<float>& box, float dx, float dy)
{
    return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}
// The per-stave arrays may lag behind the score's staves; a stave without
// an entry counts as hidden in the system.
bool MVSignatureNodesSystemHides(const MVSystem& system, uint32_t index)
{
    // The range test has to come first, as hidden has entries only below perStaveCount. UpdateNode
    // also relies on it before reading the system's stave spacing.
    return index >= system.perStaveCount || system.hidden[index];
}

// The system-level half of the visibility test: the cell's bar reaches a
// laid-out score and the system shows the stave.
MVScore* MVSignatureNodesSystemShows(const MVCell* cell)
{
    if (!cell || !cell->stave)
        return nullptr;
    MVScore* score = MVGetScore(cell->bar);
    if (!score)
        return nullptr;
    const uint32_t index = cell->stave->index;
    // The stave index is checked against the score and then against the system, which can cover
    // fewer staves. The hidden test relies on a non-null score implying a bar with a system.
    if (index >= score->staveCount || MVSignatureNodesSystemHides(*cell->bar->system, index))
        return nullptr;
    return score;
}

// The whole visibility test: also an open stave of a shown part.
MVScore* MVSignatureNodesShown(const MVCell* cell)
{
    MVScore* score = MVSignatureNodesSystemShows(cell);
    if (!score)
        return nullptr;
    const MVStave& stave = *cell->stave;
    return !stave.bCollapsed && stave.part && stave.part->visible ? score : nullptr;
}

uint32_t MVSignatureNodesClefPath(MVClefType clef)
{
    switch (clef) {
    case MVClefTreble:
        return 0;
    case MVClefBass:
        return 1;
    case MVClefAlto:
    case MVClefTenor:
        return 2;
    case MVClefTreble8vb:
        return 3;
    case MVClefTablature:
        return 4;
    case MVClefPercussion:
        return 6;
    case MVClefSmallTablature:
        return 5;
    default:
        return MVPathManager::kEmptyPath;
    }
}

uint32_t MVSignatureNodesKeyPath(MVKeyType key)
{
    // Key values run from 1 through the sharps to MVKeyLastSharp, then through the flats to
    // MVKeyLastFlat. C and values outside that range fall through to the natural.
    if (key >= 1 && key <= MVKeyLastSharp)
        return kMVSignatureNodesSharpPath;
    if (key > MVKeyLastSharp && key <= MVKeyLastFlat)
        return kMVSignatureNodesFlatPath;
    return kMVSignatureNodesNaturalPath;
}

// The position table has rows for the pitched clefs only; a key on a
// stave with any other clef is placed as on a treble stave.
int MVSignatureNodesKeyRow(MVClefType clef)
{
    switch (clef) {
    case MVClefBass:
        return 1;
    case MVClefAlto:
        return 2;
    case MVClefTenor:
        return 3;
    default:
        return 0;
    }
}

// Offset below the stave's top line of accidental i of the key.
float MVSignatureNodesKeyY(const MVStave& stave, MVClefType clef, MVKeyType key, uint32_t i)
{
    // Flats follow the sharps in the key values, so one comparison picks the column. The remainder
    // keeps the index inside the seven entries of a row. The first flat on a treble stave reads
    // position 4, the middle line; the first sharp reads position 8, the top line.
    const int column = key > MVKeyLastSharp ? 1 : 0;
    return stave.GetStaveHeightFromPosition(kMVSignatureNodesKeyPosition[MVSignatureNodesKeyRow(clef)][column][i % 7]);
}

uint32_t MVSignatureNodesTimePath(int32_t form)
{
    switch (form) {
    case MVTimeCommon:
        return kMVSignatureNodesCommonTimePath;
    case MVTimeCut:
        return kMVSignatureNodesCutTimePath;
    case MVTimeFree:
        return kMVSignatureNodesFreeTimePath;
    default:
        return MVPathManager::kEmptyPath;
    }
}

} // namespace

// --- Clef -----------------------------------------------------------------

MVClefNode::MVClefNode(MVCell* cell) : m_cell(cell) {}

LBoundingBox2T<float> MVClefNode::GetBoundingRect()
{
    if (!MVSignatureNodesSystemShows(m_cell) || m_clef == MVClefNumbered)
        return {};
    // Scaling each side about the origin matches the Scale call in EvDraw; the two have to change
    // together or clicks miss the drawn clef.
    const LBoundingBox2T<float>& b = MVPathManager::GetInstance().GetPath(MVSignatureNodesClefPath(m_clef)).bounds;
    return {b.left * m_scale, b.top * m_scale, b.right * m_scale, b.bottom * m_scale};
}

MVPickable* MVClefNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    return MVSignatureNodesBoxHit(GetBoundingRect(), x, y, matrix) ? this : nullptr;
}

void MVClefNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!MVSignatureNodesShown(m_cell) || m_clef == MVClefNumbered)
        return;
    LMatrix<float> scaled = matrix;
    scaled.Scale(m_scale, m_scale);
    painter.TransformReset(scaled);
    painter.FillPath(MVOpaqueColour(GetColor()),
                     MVPathManager::GetInstance().GetPath(MVSignatureNodesClefPath(m_clef)));
}

// --- Key signature --------------------------------------------------------

MVKeySignatureNode::MVKeySignatureNode(MVCell* cell) : m_cell(cell) {}

MVKeyType MVKeySignatureNode::GetPreviousCellKey() const
{
    if (!m_cell || !m_cell->bar || !m_cell->bar->system)
        return MVKeyC;
    const MVCell* previous = MVGetPreviousCell(m_cell->bar->system->score, *m_cell);
    return previous ? previous->key : MVKeyC;
}

// Splits what is shown into two facts: m_key gives the number and places of the accidentals,
// m_glyphMode the sign drawn there. For C after a key of two sharps, m_key becomes that two-sharp
// key and the mode 1, so two naturals stand at the places of its sharps. C after C leaves m_key at
// C, and EvDraw draws nothing.
void MVKeySignatureNode::Update()
{
    if (m_cell) {
        const MVKeyType current = m_cell->key;
        // C major after another key shows that key's naturals.
        m_key = current == MVKeyC ? GetPreviousCellKey() : current;
        if (current == MVKeyC)
            m_glyphMode = 1;
        else if (current >= 1 && current <= MVKeyLastSharp)
            m_glyphMode = 2;
        else if (current > MVKeyLastSharp && current <= MVKeyLastFlat)
            m_glyphMode = 0;
        else
            m_glyphMode = 1;
        // Cancelling naturals take the spacing of the key they cancel, as
        // the layout reserves.
        m_glyphBounds = MVPathManager::GetInstance().GetPath(MVSignatureNodesKeyPath(m_key)).bounds;
        const MVScore* score = MVGetScore(m_cell->bar);
        m_scale = score ? score->staveHeight : 0.0f;
    }
    LSceneNode::Update();
}

void MVKeySignatureNode::UpdateBounds()
{
    // Cleared before the test, so a stave that is no longer shown keeps no old box to click.
    m_bounds = {};
    if (!MVSignatureNodesShown(m_cell))
        return;
    const MVStave& stave = *m_cell->stave;
    const uint32_t n = MVKeyAccidentalCount(m_key);
    const LBoundingBox2T<float>& g = m_glyphBounds;
    // The glyph width is also the step between accidentals. With a width of 0.25 and a scale of 8,
    // accidental 2 starts at 0.5 stave heights, which puts its box 4 units to the right of the
    // first one's.
    const float w = g.right - g.left;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) * w;
        const float y = MVSignatureNodesKeyY(stave, m_cell->clef, m_key, i);
        MVSignatureNodesUnite(m_bounds, {(x + g.left) * m_scale, (y + g.top) * m_scale, (x + g.right) * m_scale,
                                         (y + g.bottom) * m_scale});
    }
}

LBoundingBox2T<float> MVKeySignatureNode::GetBoundingRect()
{
    // Tests the system again because m_bounds dates from the last UpdateBounds and the stave may
    // have been hidden since.
    return MVSignatureNodesSystemShows(m_cell) ? m_bounds : LBoundingBox2T<float>{};
}

MVPickable* MVKeySignatureNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    return MVSignatureNodesBoxHit(GetBoundingRect(), x, y, matrix) ? this : nullptr;
}

void MVKeySignatureNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!MVSignatureNodesSystemShows(m_cell) || m_key < 1 || m_key > MVKeyLastFlat)
        return;
    const MVStave& stave = *m_cell->stave;
    const uint32_t path = m_glyphMode == 0   ? kMVSignatureNodesFlatPath
                          : m_glyphMode == 2 ? kMVSignatureNodesSharpPath
                                             : kMVSignatureNodesNaturalPath;
    const MVPathManager::Path& glyph = MVPathManager::GetInstance().GetPath(path);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    // The step comes from the stored box, not from the glyph being drawn; for naturals it is the
    // width of the cancelled sharp or flat.
    const float w = m_glyphBounds.right - m_glyphBounds.left;
    const uint32_t n = MVKeyAccidentalCount(m_key);
    for (uint32_t i = 0; i < n; ++i) {
        // Each accidental starts from a fresh copy of the matrix, so shifts do not add up.
        // Translate comes after Scale and is therefore given in stave heights.
        LMatrix<float> m = matrix;
        m.Scale(m_scale, m_scale);
        m.Translate(static_cast<float>(i) * w, MVSignatureNodesKeyY(stave, m_cell->clef, m_key, i));
        painter.TransformReset(m);
        painter.FillPath(colour, glyph);
    }
}

// --- Time signature -------------------------------------------------------

MVTimeSignatureNode::MVTimeSignatureNode(MVBar* bar) : m_bar(bar) {}

MVTimeSignatureNode::~MVTimeSignatureNode() = default;

void MVTimeSignatureNode::AlignNumbers(MVTimeSignature signature, float& numeratorShift, float& denominatorShift)
{
    MVPathManager& paths = MVPathManager::GetInstance();
    const LBoundingBox2T<float>& beats = paths.CheckNumberPath(signature.beats).bounds;
    const LBoundingBox2T<float>& unit = paths.CheckNumberPath(signature.beatUnit).bounds;
    const float wN = beats.right - beats.left;
    const float wD = unit.right - unit.left;
    // The wider number stays at 0 and the other moves by half the difference: widths 1.0 and 0.5
    // give a denominator shift of 0.25. Equal widths take the second branch, where both shifts
    // come out 0.
    if (wN > wD) {
        numeratorShift = 0;
        denominatorShift = (wN - wD) / 2;
    } else {
        denominatorShift = 0;
        numeratorShift = (wD - wN) / 2;
    }
}

// Works out one signature box, m_rect, and one vertical offset per stave; boxes and hit tests
// combine the two, and drawing uses the offsets. It has to run again after a change of time
// signature, stave height or stave layout.
void MVTimeSignatureNode::UpdateNode()
{
    if (!m_bar)
        return;
    m_rect = {};
    const MVScore* score = MVGetScore(m_bar);
    // An empty offset list is what makes the other methods pass over this node.
    if (!score) {
        m_offsets.SetCount(0);
        return;
    }
    const MVTimeSignature signature = m_bar->timeSignature;
    MVPathManager& paths = MVPathManager::GetInstance();
    if (signature.form == MVTimeNumbers) {
        float xNum = 0;
        float xDen = 0;
        AlignNumbers(signature, xNum, xDen);
        // The numbers are united in stave heights, with the same shifts and 0.5 drop that Draw
        // uses, so box and drawing agree.
        MVSignatureNodesUnite(m_rect, MVSignatureNodesMoved(paths.CheckNumberPath(signature.beats).bounds, xNum, 0));
        // The denominator sits half a stave height lower.
        MVSignatureNodesUnite(m_rect,
                              MVSignatureNodesMoved(paths.CheckNumberPath(signature.beatUnit).bounds, xDen, 0.5f));
    } else {
        m_rect = paths.GetPath(MVSignatureNodesTimePath(signature.form)).bounds;
    }
    const float H = score->staveHeight;
    m_rect = {m_rect.left * H, m_rect.top * H, m_rect.right * H, m_rect.bottom * H};

    const MVSystem& system = *m_bar->system;
    m_offsets.SetCount(0);
    m_offsets.SetSize(score->staveCount);
    // Without memory for every stave the staves past the vector are left
    // out; drawing and hit tests stop at its count.
    const uint32_t count = m_offsets.GetCount() < score->staveCount ? static_cast<uint32_t>(m_offsets.GetCount())
                                                                    : score->staveCount;
    // Runs down the system in stave heights and holds the bottom of the last shown stave.
    float s = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || MVSignatureNodesSystemHides(system, i)) {
            m_offsets[i] = s;
            continue;
        }
        // The spacing is the gap above stave i, so it is added before the offset is taken. The
        // hidden test above has already shown that i is within the system's arrays.
        s += system.staveSpacing[i];
        const float k = stave->GetStaveHeight();
        // Centres a one-stave-high signature on taller staves.
        m_offsets[i] = ((k - 1) * 0.5f + s) * H;
        s += k;
    }
}

void MVTimeSignatureNode::Draw(MVPainter& painter, const LMatrix<float>& matrix, const LGuiColorRef& colour,
                               MVTimeSignature signature)
{
    const LGuiColorAlpha c = MVOpaqueColour(colour);
    MVPathManager& paths = MVPathManager::GetInstance();
    if (signature.form != MVTimeNumbers) {
        painter.TransformReset(matrix);
        painter.FillPath(c, paths.GetPath(MVSignatureNodesTimePath(signature.form)));
        return;
    }
    const MVPathManager::Path& beats = paths.CheckNumberPath(signature.beats);
    const MVPathManager::Path& unit = paths.CheckNumberPath(signature.beatUnit);
    float xNum = 0;
    float xDen = 0;
    AlignNumbers(signature, xNum, xDen);
    LMatrix<float> m = matrix;
    m.Translate(xNum, 0);
    painter.TransformReset(m);
    painter.FillPath(c, beats);
    // Starts again from the caller's matrix, or the numerator's shift would carry over into the
    // denominator.
    m = matrix;
    m.Translate(xDen, 0.5f);
    painter.TransformReset(m);
    painter.FillPath(c, unit);
}

LBoundingBox2T<float> MVTimeSignatureNode::GetBoundingRect()
{
    const MVScore* score = MVGetScore(m_bar);
    if (m_offsets.IsEmpty() || !score)
        return {};
    const MVSystem& system = *m_bar->system;
    // Spans the gaps between shown staves as well; IntersectPoint tests stave by stave and does
    // not take in the whole span.
    LBoundingBox2T<float> out;
    // The score may have gained or lost staves since UpdateNode, so the smaller count bounds both
    // arrays.
    const uint32_t count = score->staveCount < m_offsets.GetCount() ? score->staveCount : static_cast<uint32_t>(m_offsets.GetCount());
    for (uint32_t i = 0; i < count; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || MVSignatureNodesSystemHides(system, i))
            continue;
        MVSignatureNodesUnite(out, MVSignatureNodesMoved(m_rect, 0, m_offsets[i]));
    }
    return out;
}

MVPickable* MVTimeSignatureNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score)
        return nullptr;
    // Hidden staves keep their place, so a click there still finds the bar.
    const uint32_t count = score->staveCount < m_offsets.GetCount() ? score->staveCount : static_cast<uint32_t>(m_offsets.GetCount());
    for (uint32_t i = 0; i < count; ++i)
        if (MVSignatureNodesBoxHit(MVSignatureNodesMoved(m_rect, 0, m_offsets[i]), x, y, matrix))
            return this;
    return nullptr;
}

void MVTimeSignatureNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const MVScore* score = MVGetScore(m_bar);
    if (!score || score->staveCount == 0)
        return;
    const MVSystem& system = *m_bar->system;
    const LGuiColor c = GetColor();
    const float H = score->staveHeight;
    const uint32_t count = score->staveCount < m_offsets.GetCount() ? score->staveCount : static_cast<uint32_t>(m_offsets.GetCount());
    for (uint32_t i = 0; i < count; ++i) {
        const MVStave* stave = score->staves[i];
        if (!stave || !stave->part || !stave->part->visible || MVSignatureNodesSystemHides(system, i))
            continue;
        LMatrix<float> m = matrix;
        // The offset already contains the stave height and so goes before Scale. After it, an
        // offset of 16 would be multiplied by H = 8 again and land at 128.
        m.Translate(0, m_offsets[i]);
        m.Scale(H, H);
        Draw(painter, m, c, m_bar->timeSignature);
    }
}
