/*
 * Keeps the geometry of three marks belonging to one pitch and uses it to paint and hit-test them.
 * The update methods read the pitch and store results already multiplied by the score's stave
 * height. Accidentals and fingering signs store only bounds, so their drawing looks up the glyph
 * or text again and scales the matrix instead. Octave dots store the finished path and draw it
 * under the plain matrix. An update therefore has to follow a change of the pitch or stave height,
 * or hit areas and dots stay as they were.
 */
#include "app/scene/MVPitchMarkNodes.h"

#include <cstdint>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"

namespace {

constexpr float kMVPitchMarkNodesDefaultStaveHeight = 8.0f;
constexpr float kMVPitchMarkNodesGraceScale = 0.6f;
constexpr float kMVPitchMarkNodesFingerDotRadius = 1.0f / 24.0f;
constexpr float kMVPitchMarkNodesFingerDotSpacing = 0.09375f;
constexpr float kMVPitchMarkNodesFingerFontSize = 0.32f;

// Falls back to 8 when no score can be reached from the note, so callers have a scale to multiply
// by in either case.
float MVPitchMarkNodesStaveHeight(const MVBaseNote* note)
{
    const MVScore* score = MVGetScore(note);
    return score ? score->staveHeight : kMVPitchMarkNodesDefaultStaveHeight;
}

bool MVPitchMarkNodesIsGrace(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassGraceNote;
}

// The staff type of the note's stave; standard when the note has none.
MVStaffType MVPitchMarkNodesStaffType(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && cell->stave ? cell->stave->staffType : MVStaffTypeStandard;
}

// Types outside the five cases, MVAccidentalNone among them, map to the empty path, so the result
// can go straight to GetPath without a check.
uint32_t MVPitchMarkNodesAccidentalGlyph(MVAccidentalType type)
{
    switch (type) {
    case MVAccidentalFlat:
        return MVPathManager::FindGlyph("flat.txt");
    case MVAccidentalNatural:
        return MVPathManager::FindGlyph("natural.txt");
    case MVAccidentalSharp:
        return MVPathManager::FindGlyph("sharp.txt");
    case MVAccidentalDoubleSharp:
        return MVPathManager::FindGlyph("doublesharp.txt");
    case MVAccidentalDoubleFlat:
        return MVPathManager::FindGlyph("doubleflat.txt");
    default:
        return MVPathManager::kEmptyPath;
    }
}

LBoundingBox2T<float> MVPitchMarkNodesScaled(const LBoundingBox2T<float>& box, float s)
{
    return {box.left * s, box.top * s, box.right * s, box.bottom * s};
}

// One to three dots 0.09375 apart, the first on the origin.
void MVPitchMarkNodesFingerDots(int32_t value, LGraphicsPath& path)
{
    // Values 11, 12 and 13 give 1, 2 and 3 dots. For 13 the centres lie at x = 0, 0.09375 and
    // 0.1875. A value of 10 or less would leave the path as it came in.
    const int32_t count = value - 10;
    for (int32_t i = 0; i < count; ++i)
        path.AddCircle(static_cast<float>(i) * kMVPitchMarkNodesFingerDotSpacing, 0,
                       kMVPitchMarkNodesFingerDotRadius);
}

// Measuring and drawing both take their font from here, so they agree on its size. The size is in
// stave heights: at a stave height of 8, 0.32 becomes 2.56 scene units.
LFontAttributes MVPitchMarkNodesFingerFont()
{
    return LFontAttributes(MVGetDefaultFontName(), kMVPitchMarkNodesFingerFontSize, LFontAttributes::kUnitContext,
                           0, 1.0f);
}

bool MVPitchMarkNodesIsFingerDots(int32_t value)
{
    return value >= 11 && value <= 13;
}

} // namespace

// --- Accidental -----------------------------------------------------------

MVAccidentalNode::MVAccidentalNode(MVPitch* pitch) : m_pitch(pitch) {}

void MVAccidentalNode::UpdateNode()
{
    if (!m_pitch || !m_pitch->note)
        return;
    const MVPathManager::Path& glyph =
        MVPathManager::GetInstance().GetPath(MVPitchMarkNodesAccidentalGlyph(m_pitch->accidental));
    // The glyph outline is measured in stave heights, and this turns its bounds into scene units.
    m_bounds = MVPitchMarkNodesScaled(glyph.bounds, MVPitchMarkNodesStaveHeight(m_pitch->note));
}

MVPickable* MVAccidentalNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // A pitch without a note counts as voice -1.
    if (!m_pitch || !MVSceneVoiceHit(*this, m_pitch->note))
        return nullptr;
    // m_bounds is in scene units already, so it goes through the matrix as passed, without the
    // extra scaling that EvDraw applies for the raw glyph.
    return MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y) ? this : nullptr;
}

void MVAccidentalNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_pitch || m_pitch->accidental == MVAccidentalNone || !m_pitch->note)
        return;
    const MVBaseNote* note = m_pitch->note;
    const MVStaffType staffType = MVPitchMarkNodesStaffType(note);
    // Staves of these two types show no accidental, whatever the pitch holds.
    if (staffType == MVStaffTypeTablature || staffType == MVStaffTypePercussion)
        return;
    if (!MVSceneVoiceDrawn(*this, note))
        return;
    float s = MVPitchMarkNodesStaveHeight(note);
    if (MVPitchMarkNodesIsGrace(note))
        s *= kMVPitchMarkNodesGraceScale;
    // Scaling a copy leaves the caller's matrix alone. With a stave height of 8 the factor is 8
    // for a normal note and 8 * 0.6 = 4.8 for a grace note.
    LMatrix<float> scaled = matrix;
    scaled.Scale(s, s);
    painter.TransformReset(scaled);
    painter.FillPath(MVOpaqueColour(GetColor()),
                     MVPathManager::GetInstance().GetPath(MVPitchMarkNodesAccidentalGlyph(m_pitch->accidental)));
}

// --- Octave dots ----------------------------------------------------------

MVOctaveDotsNode::MVOctaveDotsNode(MVPitch* pitch) : m_pitch(pitch) {}

void MVOctaveDotsNode::UpdateOctaveDots()
{
    if (!m_pitch || !m_pitch->note)
        return;
    const MVScore* score = MVGetScore(m_pitch->note);
    if (!score)
        return;
    float s = score->staveHeight;
    if (MVPitchMarkNodesIsGrace(m_pitch->note))
        s *= kMVPitchMarkNodesGraceScale;
    // Clearing comes before the checks on the step, so a step out of range or in octave 5 ends
    // with no dots instead of the previous ones. Without a note or score the old path stays.
    m_path.Clear();
    // A corrupt step would ask for millions of dots.
    if (m_pitch->step >= kMVStepCount)
        return;
    // Steps 35 to 41 form octave 5, which has no dots. Step 49 gives octave 7 and so two dots, and
    // step 28 gives octave 4 and one dot.
    const int32_t octave = static_cast<int32_t>(m_pitch->step / 7);
    if (octave == 5)
        return;
    const int32_t count = octave > 5 ? octave - 5 : 5 - octave;
    // Y grows downwards, so from step 42, the first of octave 6, the dots climb away from the
    // origin, and for lower octaves they descend. At s = 8, step 49 puts dots at y = 0 and -2.
    const float step = m_pitch->step >= 42 ? -0.25f * s : 0.25f * s;
    for (int32_t i = 0; i < count; ++i)
        m_path.AddCircle(0, static_cast<float>(i) * step, 0.0625f * s);
}

LBoundingBox2T<float> MVOctaveDotsNode::GetBoundingRect()
{
    return m_path.GetBoundsFast();
}

void MVOctaveDotsNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_pitch || !MVSceneVoiceDrawn(*this, m_pitch->note))
        return;
    // The path was built in scene units, so scaling the matrix here would enlarge the dots twice.
    painter.TransformReset(matrix);
    painter.FillPath(MVOpaqueColour(GetColor()), m_path);
}

// --- Fingering --------------------------------------------------------------

MVFingerPickingNode::MVFingerPickingNode(MVPitch* pitch) : m_pitch(pitch) {}

const char* MVFingerPickingNode::GetText() const
{
    static const char* const texts[10] = {"1", "2", "3", "4", "T", "p", "i", "m", "a", "c"};
    if (!m_pitch)
        return nullptr;
    const int32_t value = m_pitch->fingering;
    return value >= 1 && value <= 10 ? texts[value - 1] : nullptr;
}

void MVFingerPickingNode::UpdateNode()
{
    if (!m_pitch)
        return;
    const int32_t value = m_pitch->fingering;
    if (value == 0)
        return;
    if (MVPitchMarkNodesIsFingerDots(value)) {
        LGraphicsPath dots;
        MVPitchMarkNodesFingerDots(value, dots);
        m_bounds = dots.GetBounds();
    } else {
        const MVStringSize size = MVMeasureStringFloat(GetText(), MVPitchMarkNodesFingerFont(), false, false);
        // The text stands on the origin: its bottom edge is y = 0 and its top is negative.
        m_bounds = {0, -size.height, size.width, 0};
    }
    // Up to here the bounds are in stave heights, and they stay so for a pitch without a note.
    if (m_pitch->note)
        m_bounds = MVPitchMarkNodesScaled(m_bounds, MVPitchMarkNodesStaveHeight(m_pitch->note));
}

MVPickable* MVFingerPickingNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    // The sign is hit wherever it is shown.
    if (!m_pitch || !MVSceneVoiceDrawn(*this, m_pitch->note))
        return nullptr;
    return MVBoxContains(MVTransformCorners(matrix, m_bounds), x, y) ? this : nullptr;
}

void MVFingerPickingNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_pitch || !m_pitch->note || !MVSceneVoiceDrawn(*this, m_pitch->note))
        return;
    const float s = MVPitchMarkNodesStaveHeight(m_pitch->note);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    const int32_t value = m_pitch->fingering;
    LMatrix<float> scaled = matrix;
    scaled.Scale(s, s);
    if (MVPitchMarkNodesIsFingerDots(value)) {
        painter.TransformReset(scaled);
        LGraphicsPath dots;
        // The node keeps only the bounds of the dots, so their path is built anew for each
        // drawing.
        MVPitchMarkNodesFingerDots(value, dots);
        painter.FillPath(colour, dots);
        return;
    }
    const char* text = GetText();
    // Values outside 1 to 13 end here and paint nothing.
    if (!text)
        return;
    const LFontAttributes font = MVPitchMarkNodesFingerFont();
    // Measured afresh in stave heights because the matrix already carries the scale. Using
    // m_bounds, which is in scene units, would scale the rectangle twice.
    const MVStringSize size = MVMeasureStringFloat(text, font, true, false);
    painter.TransformReset(scaled);
    painter.SetFont(font);
    painter.DrawText(colour, text,
                     LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true),
                     LBoundingBox2T<float>{0, -size.height, size.width, 0});
}

MVCell* MVFingerPickingNode::GetCell()
{
    return m_pitch && m_pitch->note ? m_pitch->note->GetCell() : nullptr;
}
