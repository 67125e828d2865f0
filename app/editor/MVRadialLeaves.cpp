/*
 * Draws the notation symbols on the leaves of a radial menu, as filled glyphs from the shared path
 * manager, rectangles, circles and outlines built here. Constructors turn a score value into the
 * few fields or the path that drawing needs, and DrawSymbol then picks a colour from the highlight
 * flag and places its shapes under the matrix it is given. Nearly all drawing goes through the
 * small helpers at the top, which set a complete transform before each fill, so no shape depends
 * on the transform left by the one before. Values outside a symbol's table select the empty glyph
 * or return early, so they draw nothing.
 */
#include "app/editor/MVRadialLeaves.h"

#include <cstdio>

#include "app/layout/MVPathManager.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVText.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSignatureNodes.h"
#include "library/core/LFontAttributes.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"

namespace {

// Glyph slots the leaves draw.
enum : uint32_t {
    kGlyphFlag = 33,
    kGlyphStackedFlag = 34,
    kGlyphSharp = 35,
    kGlyphFlat = 36,
    kGlyphNatural = 37,
    kGlyphDoubleSharp = 38,
    kGlyphDoubleFlat = 39,
    kGlyphStaccatissimo = 40,
    kGlyphArpeggioWave = 132,
    kGlyphTremoloStroke = 134,
    kGlyphTremoloBuzzRoll = 135,
    kGlyphNone = MVPathManager::kEmptyPath,
};

// Dots further down are spaced 0.125 apart, which is three radii, so a gap of one radius stays
// between neighbours.
constexpr float kDotRadius = 1.0f / 24;
// More dots than any note carries are not drawn.
constexpr uint32_t kMaxDrawnDots = 8;

LGuiColorAlpha LeafInk(bool highlighted)
{
    // Colour channels are 16 bits wide with the 8-bit value in the high byte, so 0xFF00 is full
    // red; alpha is a plain 8-bit value.
    return highlighted ? LGuiColorAlpha{0xFF00, 0, 0, 255} : LGuiColorAlpha{0, 0, 0, 255};
}

const MVPathManager::Path& Glyph(uint32_t index) { return MVPathManager::GetInstance().GetPath(index); }

void FillGlyph(MVPainter& painter, const LMatrix<float>& matrix, uint32_t glyph, const LGuiColorAlpha& ink)
{
    painter.TransformReset(matrix);
    painter.FillPath(ink, Glyph(glyph));
}

// Centred horizontally, and vertically too when asked.
void FillGlyphCentred(MVPainter& painter, LMatrix<float> matrix, uint32_t glyph, bool vertically,
                      const LGuiColorAlpha& ink)
{
    // The matrix is a by-value copy, so the caller's stays as it was. The shift is in the glyph's
    // own units, after any scaling by the caller: bounds from 0.1 to 0.5 move left by 0.3, which
    // puts the middle on the origin.
    const LBoundingBox2T<float>& b = Glyph(glyph).bounds;
    matrix.Translate(-(b.left + b.right) / 2, vertically ? -(b.top + b.bottom) / 2 : 0.0f);
    FillGlyph(painter, matrix, glyph, ink);
}

void FillDot(MVPainter& painter, const LMatrix<float>& matrix, float x, float y, float radius,
             const LGuiColorAlpha& ink)
{
    LGraphicsPath dot;
    dot.AddCircle(x, y, radius);
    painter.TransformReset(matrix);
    painter.FillPath(ink, dot);
}

// The mapping is spelled out case by case, so it does not depend on the order of the accidental
// enum. No accidental and unknown values both give the empty glyph.
uint32_t AccidentalGlyph(int32_t accidental)
{
    switch (accidental) {
    case MVAccidentalFlat:
        return kGlyphFlat;
    case MVAccidentalNatural:
        return kGlyphNatural;
    case MVAccidentalSharp:
        return kGlyphSharp;
    case MVAccidentalDoubleSharp:
        return kGlyphDoubleSharp;
    case MVAccidentalDoubleFlat:
        return kGlyphDoubleFlat;
    default:
        return kGlyphNone;
    }
}

// This check guards the seven-entry tables indexed by note type, so it must pass before any of
// them is read.
bool IsNoteType(int32_t type) { return type >= MVNoteTypeWhole && type <= MVNoteTypeSixtyFourth; }

uint32_t RestGlyph(int32_t type)
{
    static const uint32_t kRests[7] = {25, 27, 28, 29, 30, 31, 32};
    return IsNoteType(type) ? kRests[type] : kGlyphNone;
}

// Where the stem meets the head, by head kind.
float StemHeadOffset(int32_t kind, int32_t type)
{
    // The result is a height with y down, so a negative value joins the stem above the head's
    // centre. For kinds 1 and 5 it also depends on the duration: types past a half note join 0.08
    // higher than whole and half notes.
    switch (kind) {
    case 1:
    case 5:
        return type > MVNoteTypeHalf ? -0.08f : 0.0f;
    case 2:
        return 0.0f;
    case 3:
        return 0.09375f;
    case 4:
        return -0.09375f;
    default:
        return -0.05f;
    }
}

} // namespace

// --- Notes and rests

MVRadialNoteLeaf::MVRadialNoteLeaf(int id, const MVPitch* pitch) : MVRadialLeaf(id)
{
    // Without a pitch the member initialisers stand, which gives the quarter note with its stem
    // up.
    if (!pitch)
        return;
    accidental = pitch->accidental;
    rest = pitch->IsRest();
    // When the pitch belongs to a note, the note's own answer on being a rest replaces the
    // pitch's.
    if (const MVBaseNote* note = pitch->note) {
        noteType = note->noteType;
        dotCount = note->dots;
        stemDown = note->GetStemOrientation() == MVOrientationDown;
        rest = note->IsRest();
    }
}

MVRadialNoteLeaf::MVRadialNoteLeaf(int id, MVNoteType type, bool isRest, int32_t headKind)
    : MVRadialLeaf(id), noteType(type), rest(isRest), noteHeadKind(headKind)
{
}

void MVRadialNoteLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    const LGuiColorAlpha ink = LeafInk(highlighted);
    const int32_t type = noteType;
    if (rest) {
        // Scaling comes before the shift, so the rest moves up by half a scaled unit, 0.375 of the
        // leaf's unit.
        LMatrix<float> m = matrix;
        m.Scale(0.75f, 0.75f);
        m.Translate(0, -0.5f);
        FillGlyph(painter, m, RestGlyph(type), ink);
    } else {
        FillGlyph(painter, matrix, MVNoteHeadPath(noteHeadKind, type), ink);
        if (type > MVNoteTypeWhole && type <= MVNoteTypeSixtyFourth) {
            // The stem runs from the head to one unit above or below the centre. With e at -0.05
            // an upward stem is 0.95 long and a downward one 1.05. The two x positions are left
            // edges of a bar 0.02 wide, which makes the two stems mirror images about the centre.
            const float e = StemHeadOffset(noteHeadKind, type);
            const float stemX = stemDown ? -0.1625f : 0.1425f;
            painter.TransformReset(matrix);
            if (stemDown)
                painter.FillRect(ink, stemX, e, 0.02f, 1.0f - e);
            else
                painter.FillRect(ink, stemX, -1.0f, 0.02f, e + 1.0f);
            // Flags from the stem's free end towards the head, the single
            // flag glyph nearest the head.
            const int flags = type - 2;
            // An eighth has type 3 and gets one flag; a sixteenth has type 4 and gets two, the
            // stacked glyph at -1 and the single one at -0.85125 when the stem is up. Half and
            // quarter notes give a count of zero or less, so the loop does not run.
            const float step = stemDown ? -0.14875f : 0.14875f;
            for (int i = 0; i < flags; ++i) {
                LMatrix<float> m = matrix;
                // The move to the stem's right edge must come before the scaling, or the offset
                // would shrink with the flag. The negative vertical scale then mirrors the flag
                // for a stem that points down.
                m.Translate(stemX + 0.02f, (stemDown ? 1.0f : -1.0f) + static_cast<float>(i) * step);
                m.Scale(0.7f, stemDown ? -0.7f : 0.7f);
                FillGlyph(painter, m, i + 1 == flags ? kGlyphFlag : kGlyphStackedFlag, ink);
            }
        }
    }
    if (accidental != MVAccidentalNone) {
        LMatrix<float> m = matrix;
        m.Translate(-0.455f, 0);
        FillGlyph(painter, m, AccidentalGlyph(accidental), ink);
    }
    // The type check also protects the two position tables below, which are indexed by it.
    if (dotCount == 0 || !IsNoteType(type))
        return;
    static const float kRestDotX[7] = {0.45f, 0.45f, 0.35f, 0.35f, 0.45f, 0.5f, 0.5f};
    static const float kNoteDotX[7] = {0.35f, 0.35f, 0.35f, 0.5f, 0.5f, 0.5f, 0.5f};
    // The first dot starts further right for stem-up notes with flags, at 0.5 instead of 0.35. A
    // quarter rest with two dots gets them at 0.35 and 0.475.
    const float x0 = rest ? kRestDotX[type] : (stemDown ? 0.35f : kNoteDotX[type]);
    const uint32_t n = dotCount < kMaxDrawnDots ? dotCount : kMaxDrawnDots;
    for (uint32_t i = 0; i < n; ++i)
        FillDot(painter, matrix, x0 + static_cast<float>(i) * 0.125f, 0, kDotRadius, ink);
}

// --- Dots, articulations, accidentals, ties

void MVRadialDotLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    // Returning on zero also keeps the unsigned n - 1 below from wrapping round to a huge number.
    if (dotCount == 0)
        return;
    const uint32_t n = dotCount < kMaxDrawnDots ? dotCount : kMaxDrawnDots;
    LMatrix<float> m = matrix;
    m.Scale(1.5f, 1.5f);
    const float first = -(static_cast<float>(n - 1) * 0.0625f + kDotRadius);
    for (uint32_t i = 0; i < n; ++i)
        FillDot(painter, m, first + static_cast<float>(i) * 0.125f, 0, kDotRadius, LeafInk(highlighted));
}

void MVRadialAccentLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    const LGuiColorAlpha ink = LeafInk(highlighted);
    LMatrix<float> doubled = matrix;
    doubled.Scale(2, 2);
    // The two small marks are drawn at double size and the others at the leaf's own. The last
    // branch adds a fixed offset to the enum value, so the types from MVAccentAccent to
    // MVAccentDownBow must stay in the same order as their glyph slots. A type outside these cases
    // draws nothing.
    if (accentType == MVAccentStaccato)
        FillDot(painter, doubled, 0, 0, kDotRadius, ink);
    else if (accentType == MVAccentStaccatissimo)
        FillGlyph(painter, doubled, kGlyphStaccatissimo, ink);
    else if (accentType >= MVAccentAccent && accentType <= MVAccentDownBow)
        FillGlyph(painter, matrix, static_cast<uint32_t>(accentType) + 38, ink);
}

void MVRadialAccidentalLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    // Centred only sideways, so each sign keeps the height its glyph has relative to the origin.
    FillGlyphCentred(painter, matrix, AccidentalGlyph(accidentalType), false, LeafInk(highlighted));
}

MVRadialTieLeaf::MVRadialTieLeaf(int id) : MVRadialLeaf(id)
{
    // Two curves share their end points at x = -0.375 and 0.375. A curve's middle reaches three
    // quarters of its control height, so the edges pass through -0.21 and -0.24: the crescent is
    // 0.03 thick in the middle and tapers to points.
    outline.BeginFigure(-0.375f, 0);
    outline.BezierTo({-0.1875f, -0.28f}, {0.1875f, -0.28f}, {0.375f, 0});
    outline.BezierTo({0.1875f, -0.32f}, {-0.1875f, -0.32f}, {-0.375f, 0});
    outline.CloseFigure();
}

void MVRadialTieLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    painter.TransformReset(matrix);
    painter.FillPath(LeafInk(highlighted), outline);
}

// --- Arpeggios and tremolos

MVRadialArpeggioLeaf::MVRadialArpeggioLeaf(int id, MVArpeggioType type) : MVRadialLeaf(id), arpeggioType(type)
{
    // An unknown type takes the empty glyph and falls into both else branches, so its outline is
    // put together from empty paths only.
    const bool known = type >= MVArpeggioNoArrow && type <= MVArpeggioDown;
    const MVPathManager::Path& wave = Glyph(known ? kGlyphArpeggioWave : kGlyphNone);
    const LBoundingBox2T<float>& b = wave.bounds;
    // Y grows downwards, so the tip of an up arrow lies 0.25 above the wave's top edge. A side
    // without an arrow gets a copy of the wave moved by the same 0.25, which keeps the symbol's
    // length similar for each type.
    if (type == MVArpeggioUp) {
        outline.BeginFigure(b.left, b.top);
        outline.LineTo(b.right, b.top);
        outline.LineTo(0, b.top - 0.25f);
        outline.CloseFigure();
    } else {
        LGraphicsPath above(wave);
        above.Translate(0, -0.25f);
        outline.AddPath(above, false);
    }
    outline.AddPath(wave, false);
    if (type == MVArpeggioDown) {
        outline.BeginFigure(b.left, b.bottom);
        outline.LineTo(b.right, b.bottom);
        outline.LineTo(0, b.bottom + 0.25f);
        outline.CloseFigure();
    } else {
        LGraphicsPath below(wave);
        below.Translate(0, 0.25f);
        outline.AddPath(below, false);
    }
}

void MVRadialArpeggioLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    // Only the width is stretched, so the pieces stay joined at the lengths they were built with.
    LMatrix<float> m = matrix;
    m.Scale(1.5f, 1.0f);
    painter.TransformReset(m);
    painter.FillPath(LeafInk(highlighted), outline);
}

MVRadialTremoloLeaf::MVRadialTremoloLeaf(int id, MVTremoloType type)
    : MVRadialLeaf(id), tremoloType(type), strokeCount(MVTremolo::GetStrokeNumber(type)), stemLength(0.875f),
      strokeGlyph(type == MVTremoloBuzzRoll ? kGlyphTremoloBuzzRoll : kGlyphTremoloStroke)
{
    // The 0.5 stands for 0.25 of bare stem at each end, and the strokes are 0.1875 apart. Three
    // strokes need exactly 0.875 and leave the length alone; four need 1.0625, so spare is -0.1875
    // and the stem grows to 1.0625. The test for at least one stroke keeps the unsigned
    // subtraction from wrapping.
    if (strokeCount > 0 && type < MVTremolo::kFirstTwoNoteType) {
        // Long enough for every stroke below the first.
        const float spare = 0.875f - (static_cast<float>(strokeCount - 1) * 0.1875f + 0.5f);
        if (spare < 0)
            stemLength = 0.875f - spare;
    }
}

void MVRadialTremoloLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    // Without strokes not even the stem is drawn, and the unsigned strokeCount - 1 below cannot
    // wrap.
    if (strokeCount == 0)
        return;
    const LGuiColorAlpha ink = LeafInk(highlighted);
    float y;
    if (tremoloType < MVTremolo::kFirstTwoNoteType) {
        // A line 0.02 wide, filled: strokes on screen are nudged by half a
        // unit, which at this scale would move the stem off the strokes.
        painter.TransformReset(matrix);
        // The top stays at -0.4375 whatever the length, so a longer stem grows downwards only. At
        // the usual 0.875 it is centred on the item.
        painter.FillRect(ink, -0.01f, -0.4375f, 0.02f, stemLength);
        y = -0.4375f + 0.25f;
    } else {
        // There is no stem here, so the strokes are centred as a group: two lie at -0.09375 and
        // 0.09375.
        y = -static_cast<float>(strokeCount - 1) * 0.1875f / 2;
    }
    for (uint32_t i = 0; i < strokeCount; ++i) {
        LMatrix<float> m = matrix;
        m.Translate(0, y);
        FillGlyph(painter, m, strokeGlyph, ink);
        y += 0.1875f;
    }
}

// --- Pause marks and ornaments

uint32_t MVRadialMarkGlyph(MVPauseMarkType type)
{
    switch (type) {
    case MVPauseMarkBreath:
        return 87;
    case MVPauseMarkCaesura:
        return 88;
    default:
        return kGlyphNone;
    }
}

uint32_t MVRadialMarkGlyph(MVOrnamentType type)
{
    // Adding 78 needs the ornament enum and the glyph slots to run in the same order from
    // MVOrnamentTrillWave to MVOrnamentInvertedTurn.
    return type >= MVOrnamentTrillWave && type <= MVOrnamentInvertedTurn ? static_cast<uint32_t>(type) + 78
                                                                         : kGlyphNone;
}

template <class T>
void MVRadialMarkLeaf<T>::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    // The type of markType selects the overload at compile time, so each instantiation reads its
    // own glyph table.
    FillGlyphCentred(painter, matrix, MVRadialMarkGlyph(markType), true, LeafInk(highlighted));
}

// The template's body is visible only in this file and the header declares these two
// instantiations extern. Another mark type needs its own line here, as well as a MVRadialMarkGlyph
// overload.
template class MVRadialMarkLeaf<MVPauseMarkType>;
template class MVRadialMarkLeaf<MVOrnamentType>;

float MVRadialPauseMarkLeaf::GetExtraScale(int depth) const
{
    if (markType != MVPauseMarkCaesura)
        return 1.0f;
    return depth == 2 ? 0.8f : (depth > 2 ? 0.6f : 1.0f);
}

// --- Clefs, signatures, bar lines

void MVRadialClefLeaf::DrawLeaf(LPaintContext& context, const LMatrix<float>& matrix, bool highlighted)
{
    // Smoothing is held twice, in the context's field and in the platform graphics context, which
    // may be null. Both are switched off for the staff and put back before the clef, so that its
    // curves are drawn with the caller's setting.
    MVSurfacePainter painter(&context);
    const bool before = context.antiAliasing;
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, false);
    context.antiAliasing = false;
    DrawStaff(painter, matrix);
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, before);
    context.antiAliasing = before;
    DrawClef(painter, matrix, highlighted);
}

void MVRadialClefLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    DrawStaff(painter, matrix);
    DrawClef(painter, matrix, highlighted);
}

void MVRadialClefLeaf::DrawStaff(MVPainter& painter, const LMatrix<float>& matrix) const
{
    LMatrix<float> m = matrix;
    m.Scale(0.5f, 0.5f);
    painter.TransformReset(m);
    // Lines 0.002 wide, filled so that screen strokes' half-unit nudge does
    // not move them; never thinner than a device pixel, which without
    // smoothing would leave no line at all.
    const float pixel = m.m[5] > 0 ? 1.0f / m.m[5] : 0.0f;
    // With a vertical scale of 20 after the halving, a pixel is 0.05 units and wins over 0.002;
    // the thin width applies only from a scale of 500 up.
    const float width = 0.002f > pixel ? 0.002f : pixel;
    const int lines = clefType == MVClefTablature ? 6 : 5;
    const LGuiColorAlpha grey{128 << 8, 128 << 8, 128 << 8, 255};
    for (int i = 0; i < lines; ++i) {
        // The first and last lines always fall on -0.5 and 0.5, so five lines are 0.25 apart and
        // six are 0.2. Subtracting half the width centres the bar on its line.
        const float y = -0.5f + static_cast<float>(i) / static_cast<float>(lines - 1);
        painter.FillRect(grey, -0.5f, y - width / 2, 1.0f, width);
    }
}

void MVRadialClefLeaf::DrawClef(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) const
{
    uint32_t glyph = kGlyphNone;
    float dy = 0.5f;
    // At scale 0.5 the clef shares the staff's units, where a space is 0.25. The treble clef
    // therefore sits on the second line from the bottom, the bass clef on the second from the top,
    // and alto and tenor use one glyph at two heights. A type not listed keeps the empty glyph.
    switch (clefType) {
    case MVClefTreble:
        glyph = 0;
        dy = 0.25f;
        break;
    case MVClefBass:
        glyph = 1;
        dy = -0.25f;
        break;
    case MVClefAlto:
        glyph = 2;
        dy = 0;
        break;
    case MVClefTenor:
        glyph = 2;
        dy = -0.25f;
        break;
    case MVClefTreble8vb:
        glyph = 3;
        dy = 0.25f;
        break;
    case MVClefTablature:
        glyph = 4;
        dy = -0.5f;
        break;
    case MVClefPercussion:
        glyph = 6;
        dy = 0;
        break;
    case MVClefSmallTablature:
        glyph = 5;
        break;
    default:
        break;
    }
    LMatrix<float> m = matrix;
    const float s = clefType == MVClefTablature ? 0.3f : 0.5f;
    m.Scale(s, s);
    m.Translate(0, dy);
    FillGlyphCentred(painter, m, glyph, false, LeafInk(highlighted));
}

void MVRadialKeySignatureLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    const LGuiColorAlpha ink = LeafInk(highlighted);
    LMatrix<float> m = matrix;
    m.Scale(0.5f, 0.5f);
    // This key has no accidentals to count, so a natural sign stands alone.
    if (keyType == MVKeyC) {
        FillGlyphCentred(painter, m, kGlyphNatural, true, ink);
        return;
    }
    if (keyType < MVKeyC || keyType > MVKeyLastFlat)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(MVKeyAccidentalCount(keyType)));
    painter.TransformReset(m);
    painter.SetFont(LFontAttributes(MVGetDefaultFontName(), 0.8f, LFontAttributes::kUnitContext, 0, 1.0f));
    // The number is right-aligned to end at x = 0, and the accidental is moved by its left bound
    // to begin there, so the two meet whatever the number's width.
    painter.DrawText(ink, text, LDrawTextFormat(kAlignmentXRight, kAlignmentYCenter, kTextWrappingNone,
                                                kTextTrimmingNone, false),
                     LBoundingBox2T<float>{-1.1f, -0.9f, 0, 1.0f});
    // The comparison relies on the key enum listing the sharp keys before the flat ones.
    const uint32_t glyph = keyType <= MVKeyLastSharp ? kGlyphSharp : kGlyphFlat;
    const LBoundingBox2T<float>& b = Glyph(glyph).bounds;
    m.Translate(-b.left, -(b.top + b.bottom) / 2);
    FillGlyph(painter, m, glyph, ink);
}

void MVRadialTimeSignatureLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    const LGuiColorAlpha ink = LeafInk(highlighted);
    LMatrix<float> m = matrix;
    m.Scale(0.5f, 0.5f);
    // The offset is in halved units, so it moves the signature by -0.075 and -0.25 of the leaf's.
    // Only three channels are passed on, which loses nothing because both inks are opaque.
    m.Translate(-0.15f, -0.5f);
    MVTimeSignatureNode::Draw(painter, m, LGuiColorRef(ink.red, ink.green, ink.blue), timeSignature);
}

void MVRadialBarLineLeaf::DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted)
{
    struct Shape {
        int rectangles;
        float rect[3][2]; // left x, width
        int dots;
        float dotX[2];
        float dx;
    };
    // Rows are indexed directly by the bar line type, so they must follow the enum's order. Each
    // dx shifts a shape sideways: the third row spans -0.24 to 0, and 0.12 centres it.
    static const Shape kShapes[6] = {
        {1, {{-0.03f, 0.03f}}, 0, {}, 0.015f},
        {2, {{-0.03f, 0.03f}, {-0.15f, 0.03f}}, 0, {}, 0.09f},
        {2, {{-0.12f, 0.12f}, {-0.24f, 0.03f}}, 0, {}, 0.12f},
        {2, {{-0.24f, 0.12f}, {-0.03f, 0.03f}}, 1, {0.09f}, 0.12f},
        {2, {{-0.12f, 0.12f}, {-0.24f, 0.03f}}, 1, {-0.33f}, 0.18f},
        {3, {{-0.36f, 0.03f}, {-0.24f, 0.12f}, {-0.03f, 0.03f}}, 2, {-0.45f, 0.09f}, 0.195f},
    };
    if (barLineType < MVBarLineStandard || barLineType > MVBarLineDoubleRepeat)
        return;
    const Shape& shape = kShapes[barLineType];
    LGraphicsPath outline;
    for (int i = 0; i < shape.rectangles; ++i)
        outline.AddRectangle(shape.rect[i][0], 0, shape.rect[i][1], 0.85f);
    // Each entry is a pair of dots, 0.10625 above and below the bar's middle at 0.425. The final
    // shift by -0.425 brings that middle to the item's centre.
    for (int i = 0; i < shape.dots; ++i) {
        outline.AddCircle(shape.dotX[i], 0.31875f, 0.045f);
        outline.AddCircle(shape.dotX[i], 0.53125f, 0.045f);
    }
    LMatrix<float> m = matrix;
    m.Translate(shape.dx, -0.425f);
    painter.TransformReset(m);
    painter.FillPath(LeafInk(highlighted), outline);
}
