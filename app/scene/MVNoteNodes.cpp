/*
 * Draws the parts of a note as separate scene nodes: the head, the stem with its flags, the dots
 * and the ledger lines. The first three have an update method that reads the note and caches
 * geometry, while ledger lines are handed in through SetLines; bounds and painting use that cache,
 * so an update must follow a change to the note. Shapes are worked out in stave heights. Heads,
 * stems and dots are cached in scene units, ledger lines in stave heights until they are drawn.
 * The stave type picks between glyphs, fret numbers and numbered notation, and digit sizes are
 * cached in the score for its heads to share.
 */
#include "app/scene/MVNoteNodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVPainter.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LSettings.h"

namespace {

constexpr float kMVNoteNodesGraceScale = 0.6f;
constexpr float kMVNoteNodesDefaultUnit = 8.0f;
// No note carries more dots than this; a damaged count must not make the
// dots path grow for ages.
constexpr uint32_t kMVNoteNodesMaxDots = 16;

// Takes 8-bit channels and puts them in the high byte of the 16-bit ones, so 255 becomes 65280.
LGuiColor MVNoteNodesRGB(unsigned r, unsigned g, unsigned b)
{
    return LGuiColor{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8), static_cast<uint16_t>(b << 8)};
}

LGuiColorAlpha MVNoteNodesOpaque(const LGuiColor& c, uint8_t alpha = 255)
{
    return LGuiColorAlpha{c.red, c.green, c.blue, alpha};
}

// Compares the high bytes only, so a 16-bit channel of 200 still counts as black.
bool MVNoteNodesIsBlack(const LGuiColor& c)
{
    return (c.red >> 8) == 0 && (c.green >> 8) == 0 && (c.blue >> 8) == 0;
}

LBoundingBox2T<float> MVNoteNodesScaled(const LBoundingBox2T<float>& box, float s)
{
    return {box.left * s, box.top * s, box.right * s, box.bottom * s};
}

// The union rule of hierarchy bounds: empty boxes take no part.
void MVNoteNodesUnite(LBoundingBox2T<float>& into, const LBoundingBox2T<float>& box)
{
    if (box.IsEmpty())
        return;
    if (into.IsEmpty()) {
        into = box;
        return;
    }
    into.left = std::min(into.left, box.left);
    into.top = std::min(into.top, box.top);
    into.right = std::max(into.right, box.right);
    into.bottom = std::max(into.bottom, box.bottom);
}

LDrawTextFormat MVNoteNodesFormat(LAlignmentX x, LAlignmentY y)
{
    LDrawTextFormat format;
    format.alignmentX = x;
    format.alignmentY = y;
    format.wrapping = kTextWrappingNone;
    format.trimming = kTextTrimmingNone;
    return format;
}

MVCell* MVNoteNodesCell(MVBaseNote* note)
{
    return note ? note->GetCell() : nullptr;
}

const MVCell* MVNoteNodesCell(const MVBaseNote* note)
{
    return note ? note->GetCell() : nullptr;
}

float MVNoteNodesUnit(MVBaseNote* note)
{
    const MVScore* score = MVGetScore(note);
    return score ? score->staveHeight : kMVNoteNodesDefaultUnit;
}

// A rest kept for its time only: left out of print, grey on screen so
// that it can still be picked and replaced.
bool MVNoteNodesHiddenRest(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassNote && static_cast<const MVNote*>(note)->IsInvisibleRest();
}

// A note whose stave cannot be reached is drawn as on a standard stave.
MVStaffType MVNoteNodesStaffType(const MVBaseNote* note)
{
    const MVStave* stave = MVGetStave(note);
    return stave ? stave->staffType : MVStaffTypeStandard;
}

bool MVNoteNodesIsGrace(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassGraceNote;
}

// Guards tables indexed by note type, such as the seven rest widths in UpdateDots.
bool MVNoteNodesValidType(int32_t type)
{
    return type >= MVNoteTypeWhole && type <= MVNoteTypeSixtyFourth;
}

bool MVNoteNodesStemUp(const MVBaseNote& note)
{
    return note.GetStemOrientation() == MVOrientationUp;
}

const LBoundingBox2T<float>& MVNoteNodesGlyphBounds(uint32_t glyph)
{
    return MVPathManager::GetInstance().GetPath(glyph).bounds;
}

// The plain head of a note value; the empty glyph for a value past the table.
uint32_t MVNoteNodesHeadGlyph(int32_t group, int32_t type)
{
    if (!MVNoteNodesValidType(type) || group < 0 || group > 8)
        return MVPathManager::kEmptyPath;
    return MVNoteHeadPath(group, type);
}

// The drum kit of a percussion stave: user maps from id 256 (compared
// unsigned, so that -1 is among them), else and when missing the default.
const MVDrumKitMap& MVNoteNodesDrumKit(const MVScore* score, const MVStave& stave)
{
    if (score && stave.drumKitMapId >= 256)
        for (const MVDrumKitMap* map : score->drumKitMaps)
            if (map && static_cast<uint32_t>(map->id) == stave.drumKitMapId)
                return *map;
    return mapDefaultDrumKit;
}

int32_t MVNoteNodesDrumHeadGroup(const MVPitch& pitch, const MVScore* score, const MVStave& stave)
{
    // A pitch without an accidental is looked up as a natural. A key past the end of the kit's
    // table falls back to entry 0, so the lookup stays inside the array.
    const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    uint32_t key = MVNoteSemitone(pitch.step, accidental, 0);
    if (key >= MVDrumKitMap::kKeyCount)
        key = 0;
    return MVNoteNodesDrumKit(score, stave).instruments[key].noteheadGroup;
}

// The size of the decimal number n in the score's fret-number font, from
// the widths of its digits, measured once per score.
MVStringSize MVNoteNodesFretDimension(MVScore& score, uint32_t n)
{
    // A negative height means not measured yet. Code that changes fretNumberFont has to make it
    // negative again, or the old widths stay in use. The height kept is that of the tallest digit,
    // so numbers share one height.
    if (score.fretDigitHeight < 0) {
        float height = 0;
        for (int d = 0; d < 10; ++d) {
            char text[4];
            std::snprintf(text, sizeof text, "%d", d);
            const MVStringSize size = MVMeasureStringFloat(text, score.fretNumberFont, false, false);
            score.fretDigitWidths[d] = size.width;
            height = std::max(height, size.height);
        }
        score.fretDigitHeight = height;
    }
    MVStringSize out;
    out.height = score.fretDigitHeight;
    // The loop runs at least once, so 0 has the width of one digit; 12 adds the widths of 2 and
    // then 1.
    do {
        out.width += score.fretDigitWidths[n % 10];
        n /= 10;
    } while (n != 0);
    return out;
}

// The size of a numbered-notation digit 0-7; (0, 0) past 7.
MVStringSize MVNoteNodesNumberedDimension(MVScore& score, uint32_t digit)
{
    // Numbered notation uses 0 for a rest and 1 to 7 for the steps, and the width table ends
    // there.
    if (digit > 7)
        return {};
    // The same scheme as for fret digits: negative until measured, and to be reset when
    // numberedNotationFont changes.
    if (score.numberedDigitHeight < 0) {
        float height = 0;
        for (unsigned d = 0; d < 8; ++d) {
            char text[4];
            std::snprintf(text, sizeof text, "%u", d);
            const MVStringSize size = MVMeasureStringFloat(text, score.numberedNotationFont, false, false);
            score.numberedDigitWidths[d] = size.width;
            height = std::max(height, size.height);
        }
        score.numberedDigitHeight = height;
    }
    return {score.numberedDigitWidths[digit], score.numberedDigitHeight};
}

// Shared by UpdateNode, which measures the parentheses, and EvDraw, which paints them, so that the
// space reserved fits the text.
LFontAttributes MVNoteNodesParenthesesFont()
{
    return LFontAttributes(MVGetDefaultFontName(), 0.35f, LFontAttributes::kUnitContext, 0, 1.0f);
}

// Text rectangles are kept in scene units and drawn in stave heights.
LBoundingBox2T<float> MVNoteNodesTextRect(const LBoundingBox2T<float>& rect, float unit)
{
    // Zero, negative and NaN units give an empty box instead of a division that spoils the
    // rectangle.
    if (!(unit > 0))
        return {};
    return {rect.left / unit, rect.top / unit, rect.right / unit, rect.bottom / unit};
}

// The box of the simplified (numbered) form in stave heights.
LBoundingBox2T<float> MVNoteNodesSimplifiedBox(MVScore& score, int32_t digit, bool rest)
{
    // Digits below 1 are measured as 0. The box is centred across the origin; a digit is also
    // centred vertically, while a rest hangs from 0.06 below it. A digit 0.3 wide and 0.4 high
    // gives left -0.15 and top -0.2.
    const MVStringSize size = MVNoteNodesNumberedDimension(score, digit < 1 ? 0u : static_cast<uint32_t>(digit));
    const float left = -0.5f * size.width;
    const float top = rest ? 0.06f : -0.5f * size.height;
    return {left, top, left + size.width, top + size.height};
}

uint32_t MVNoteNodesFlagGlyph(bool last)
{
    // Looked up by name once, on the first call, and kept for the run. The flag nearest the head
    // has its own glyph; the ones before it use the stacked form.
    static const uint32_t kFlag = MVPathManager::FindGlyph("flag.txt");
    static const uint32_t kStacked = MVPathManager::FindGlyph("flag-stacked.txt");
    return last ? kFlag : kStacked;
}

} // namespace

// --- Note-head colour -----------------------------------------------------------

bool MVGetOutOfRangeColor(LGuiColor& colour)
{
    char show[260] = {};
    LUserSettingGetString("Settings", "InstOutOfRangeShow", "1", show);
    // A value that starts with 0 switches the warning off and leaves colour untouched.
    if (show[0] == '0')
        return false;
    LGuiColorRef ref(155 << 8, 2 << 8, 2 << 8);
    const int stored =
        LUserSettingGet<int>("Settings", "InstOutOfRangeColor", static_cast<int>(ref.GetBlueGreenRed()));
    // The mask drops what lies above the 24 colour bits, so a negative stored number still gives a
    // valid colour.
    ref.SetBlueGreenRed(static_cast<uint32_t>(stored) & 0xFFFFFF);
    colour = ref;
    return true;
}

// Later rules win over earlier ones: the pitch's own colour, then the out-of-range colour, then
// the sounding colour or the voice's colour, then focus or selection. The voice colour replaces
// black alone, so a head with a colour of its own, or with a warning colour that is not black,
// keeps it.
LGuiColor MVComputeNoteHeadColor(const MVNoteHeadColorInput& input)
{
    LGuiColor c = input.own;
    if (input.outOfRange)
        c = input.outOfRangeColor;
    if (input.sounding) {
        switch (input.voice) {
        case 1: c = MVNoteNodesRGB(51, 181, 0); break;
        case 2: c = MVNoteNodesRGB(255, 179, 0); break;
        case 3: c = MVNoteNodesRGB(255, 123, 219); break;
        default: c = MVNoteNodesRGB(0, 120, 255); break;
        }
    } else if (MVNoteNodesIsBlack(c) && input.voiceColors) {
        // A voice outside 0 to 3 uses entry 0, so voiceColors has to point to at least four
        // colours.
        c = input.voiceColors[input.voice >= 0 && input.voice <= 3 ? input.voice : 0];
    }
    switch (input.state) {
    case kMVPickableStateFocused: return MVNoteNodesRGB(255, 155, 0);
    case kMVPickableStateSelected: return MVNoteNodesRGB(0, 120, 255);
    default: return c;
    }
}

// --- Note head ---------------------------------------------------------------------

MVNoteHeadNode::MVNoteHeadNode(MVPitch* pitch) : m_pitch(pitch) {}

// Picks the form of the head by velocity and stave type, as EvDraw does, and caches the rectangle,
// the fret and the digit. A change to one of the two methods needs the same change in the other,
// or the picking area no longer fits the picture.
void MVNoteHeadNode::UpdateNode()
{
    if (!m_pitch || !m_pitch->note)
        return;
    MVBaseNote* note = m_pitch->note;
    const MVStave* stave = MVGetStave(note);
    MVScore* score = MVGetScore(note);
    const MVStaffType type = stave ? stave->staffType : MVStaffTypeStandard;
    const float unit = score ? score->staveHeight : kMVNoteNodesDefaultUnit;
    LBoundingBox2T<float> box;

    // Velocity 0 marks a rest, which is tested before the stave type because most staves share the
    // rest glyphs.
    if (m_pitch->velocity == 0) {
        box = MVNoteNodesGlyphBounds(MVRestPath(note->noteType, m_pitch->staffPosition));
        m_fretNumber = -1;
        if (type == MVStaffTypeNumbered) {
            m_numberedDigit = 0;
            m_numberedText = 0;
            if (score)
                box = MVNoteNodesSimplifiedBox(*score, 0, true);
        }
    } else if (type == MVStaffTypeNumbered) {
        m_fretNumber = -1;
        // Step 0 is C, so C is shown as 1 and step 4, a G, as 5; the octave drops out in the
        // remainder.
        m_numberedDigit = static_cast<int8_t>(m_pitch->step % 7 + 1);
        m_numberedText = static_cast<int8_t>(m_numberedDigit);
        if (score)
            box = MVNoteNodesSimplifiedBox(*score, m_numberedDigit, false);
    } else if (type == MVStaffTypePercussion && stave) {
        m_fretNumber = -1;
        box = MVNoteNodesGlyphBounds(
            MVNoteNodesHeadGlyph(MVNoteNodesDrumHeadGroup(*m_pitch, score, *stave), note->noteType));
    } else if (type == MVStaffTypeTablature && stave) {
        // An octave mark over the note shifts the sounding pitch.
        const int octaves = score ? score->GetTransposingOctaves(note->GetCell(), note->GetBarPosition()) : 0;
        const uint32_t semitone = MVComputePitchSemitone(m_pitch, octaves);
        // There are two tab positions per string, so 4 and 5 both mean string 2. A negative
        // position is passed on as -1 instead of being rounded to string 0.
        int32_t string = m_pitch->tabPosition < 0 ? -1 : m_pitch->tabPosition / 2;
        m_fretNumber = stave->GetStringFretFromSemitone(semitone, string);
        if (score) {
            // A ghost note gets the width of one digit, since an X is drawn for it. Frets below 1
            // are measured as 0, which is also what EvDraw prints.
            const uint32_t shown = m_pitch->bGhostNote || m_fretNumber < 1 ? 0u : static_cast<uint32_t>(m_fretNumber);
            const MVStringSize size = MVNoteNodesFretDimension(*score, shown);
            float w = size.width * 1.1f;
            if (m_pitch->bParenthesized)
                w = MVMeasureStringFloat("()", score->fretNumberFont, false, false).width + w;
            box = {-w / 2, -size.height / 2, w / 2, size.height / 2};
        }
    } else {
        m_fretNumber = -1;
        box = MVNoteNodesGlyphBounds(MVNoteNodesHeadGlyph(0, note->noteType));
    }

    // Tablature is left out for parenthesized pitches because its text width above already
    // includes the parentheses.
    const bool parentheses = (m_pitch->bParenthesized && type != MVStaffTypeTablature) ||
                             (m_pitch->bGhostNote && type == MVStaffTypePercussion);
    if (parentheses) {
        const MVStringSize size = MVMeasureStringFloat("()", MVNoteNodesParenthesesFont(), false, false);
        const float w = size.width;
        const float h = size.height;
        const float H = box.bottom - box.top;
        // Grows the box by the width w of both parentheses and centres it again. For a box of
        // -0.2, -0.125, 0.2, 0.125 with w = 0.2 and h = 0.4, grown is -0.2, -0.275, 0.4, 0.125;
        // moving it left by w / 2 and down by dy = 0.075 gives -0.3, -0.2, 0.3, 0.2.
        LBoundingBox2T<float> grown{0, box.bottom - h, box.right + w, box.bottom};
        if (!box.IsEmpty()) {
            grown.left = std::min(box.left, 0.0f);
            grown.top = std::min(box.top, box.bottom - h);
        }
        const float dy = (h - H) / 2;
        box = {grown.left - w / 2, grown.top + dy, grown.right - w / 2, grown.bottom + dy};
    }
    m_rect = MVNoteNodesScaled(box, unit);
}

const char* MVNoteHeadNode::GetNumberedText() const
{
    static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    // A digit outside 0 to 7 gives an empty text instead of reading past the table.
    return m_numberedText >= 0 && m_numberedText <= 7 ? digits[m_numberedText] : "";
}

// Refreshes the text and rectangle of the numbered form from m_numberedDigit, which UpdateNode has
// to have set before. Without a score it keeps the old values.
void MVNoteHeadNode::UpdateSimplifiedNode()
{
    MVBaseNote* note = m_pitch ? m_pitch->note : nullptr;
    MVScore* score = MVGetScore(note);
    if (!score)
        return;
    m_numberedText = static_cast<int8_t>(m_numberedDigit < 1 ? 0 : m_numberedDigit);
    m_rect = MVNoteNodesScaled(MVNoteNodesSimplifiedBox(*score, m_numberedDigit, note->IsRest()), score->staveHeight);
}

// Sets no transform of its own: the caller must have scaled the painter to stave heights, as
// EvDraw does, because the rectangle is divided back to that unit here.
void MVNoteHeadNode::DrawSimplifiedIndex(MVPainter& painter)
{
    MVScore* score = MVGetScore(m_pitch ? m_pitch->note : nullptr);
    if (!score)
        return;
    painter.SetFont(score->numberedNotationFont);
    painter.DrawText(MVNoteNodesOpaque(ComputeColor(painter.IsOutput())), GetNumberedText(),
                     MVNoteNodesFormat(kAlignmentXCenter, kAlignmentYCenter),
                     MVNoteNodesTextRect(m_rect, score->staveHeight));
}

bool MVNoteHeadNode::IsVisible() const
{
    // Without a filter the head is visible even when it has no note; with one, a head without a
    // note is hidden because its voice cannot be told.
    const MVSceneVoiceFilter* filter = MVGetSceneVoiceFilter(*this);
    if (!filter)
        return true;
    if (!m_pitch || !m_pitch->note)
        return false;
    return filter->IsVoiceDrawn(MVSceneVoiceIndex(m_pitch->note));
}

MVPickable* MVNoteHeadNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_pitch || !m_pitch->note || !IsVisible() || !MVSceneVoiceHit(*this, m_pitch->note))
        return nullptr;
    // The rectangle is taken through the matrix and the point compared there, so x and y are in
    // the matrix's target space.
    return MVBoxContains(MVTransformCorners(matrix, m_rect), x, y) ? this : nullptr;
}

// Collects the inputs for MVComputeNoteHeadColor. The range warning is left out on output and for
// rests. An invisible rest is recoloured last, from the finished colour.
LGuiColor MVNoteHeadNode::ComputeColor(bool output)
{
    if (!m_pitch || !m_pitch->note)
        return LGuiColor{};
    const MVScore* score = MVGetScore(m_pitch->note);
    MVNoteHeadColorInput input;
    input.own = m_pitch->color;
    // The range first: the settings are read from the file, and only a
    // head out of range needs them.
    if (!output && !m_pitch->IsRest() && !m_pitch->note->IsRest() && m_pitch->IsOutOfInstrumentRange())
        input.outOfRange = MVGetOutOfRangeColor(input.outOfRangeColor);
    input.sounding = m_pitch->bHot;
    input.voice = MVSceneVoiceIndex(m_pitch->note);
    input.voiceColors = score ? score->voiceColors : nullptr;
    input.state = GetState();
    const LGuiColor colour = MVComputeNoteHeadColor(input);
    return MVNoteNodesHiddenRest(m_pitch->note) ? GetInvisibleColor(colour) : colour;
}

void MVNoteHeadNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_pitch || !m_pitch->note || !IsVisible() || (painter.IsOutput() && MVNoteNodesHiddenRest(m_pitch->note)))
        return;
    MVBaseNote* note = m_pitch->note;
    const MVCell* cell = note->GetCell();
    // The chain is tested link by link because the score is reached through the page here, unlike
    // in UpdateNode, and is then used by reference.
    if (!cell || !cell->stave || !cell->bar || !cell->bar->system || !cell->bar->system->page ||
        !cell->bar->system->page->score)
        return;
    const MVStave& stave = *cell->stave;
    const MVScore& score = *cell->bar->system->page->score;
    const float H = score.staveHeight;
    const float s = (MVNoteNodesIsGrace(note) ? kMVNoteNodesGraceScale : 1.0f) * H;
    const LGuiColor c = ComputeColor(painter.IsOutput());
    const LGuiColorAlpha colour = MVNoteNodesOpaque(c);
    // Works on a copy scaled to stave heights, so glyphs, fonts and rectangles below share one
    // unit; grace notes shrink by 0.6 through the same matrix.
    LMatrix<float> scaled = matrix;
    scaled.Scale(s, s);
    painter.TransformReset(scaled);
    const MVPathManager& paths = MVPathManager::GetInstance();
    const LBoundingBox2T<float> rect = MVNoteNodesTextRect(m_rect, H);

    if (m_pitch->velocity == 0) {
        if (stave.staffType == MVStaffTypeNumbered)
            DrawSimplifiedIndex(painter);
        else
            painter.FillPath(colour, paths.GetPath(MVRestPath(note->noteType, m_pitch->staffPosition)));
        return;
    }

    switch (stave.staffType) {
    case MVStaffTypeNumbered: DrawSimplifiedIndex(painter); break;
    case MVStaffTypePercussion:
        painter.FillPath(colour, paths.GetPath(MVNoteNodesHeadGlyph(
                                     MVNoteNodesDrumHeadGroup(*m_pitch, &score, stave), note->noteType)));
        break;
    case MVStaffTypeTablature: {
        const LDrawTextFormat centred = MVNoteNodesFormat(kAlignmentXCenter, kAlignmentYCenter);
        painter.SetFont(score.fretNumberFont);
        const float w = rect.GetWidth();
        const float h = rect.bottom - rect.top;
        // White under the number, so staff lines do not cross it.
        painter.FillRect(MVNoteNodesOpaque(MVNoteNodesRGB(255, 255, 255)), rect.left, rect.top, w, 0.9f * h);
        // Without a tuning, 24 frets are assumed. A fret past the limit gets a half-transparent
        // red band in the lowest tenth of the box, which the white ground above leaves free.
        const int32_t frets = stave.tuning.Get() ? stave.tuning->highestFret : 24;
        if (m_fretNumber > frets)
            painter.FillRect(MVNoteNodesOpaque(MVNoteNodesRGB(255, 0, 0), 128), rect.left, rect.top + 0.9f * h, w,
                             0.1f * h);
        // The parentheses are drawn before the font changes, so they keep the fret font while the
        // X uses its own.
        if (m_pitch->bGhostNote) {
            if (m_pitch->bParenthesized) {
                painter.DrawText(colour, "(", MVNoteNodesFormat(kAlignmentXLeft, kAlignmentYCenter), rect);
                painter.DrawText(colour, ")", MVNoteNodesFormat(kAlignmentXRight, kAlignmentYCenter), rect);
            }
            painter.SetFont(LFontAttributes("Arial", 0.32f, LFontAttributes::kUnitContext, 0, 1.0f));
            painter.DrawText(colour, "X", centred, rect);
        } else {
            char text[24];
            const int fret = m_fretNumber < 1 ? 0 : m_fretNumber;
            std::snprintf(text, sizeof text, m_pitch->bParenthesized ? "(%d)" : "%d", fret);
            painter.DrawText(colour, text, centred, rect);
        }
        break;
    }
    default: {
        // A ghost note on these staves uses head group 1 whatever head the pitch asks for.
        const int32_t group = m_pitch->bGhostNote ? 1 : m_pitch->noteHead;
        painter.FillPath(colour, paths.GetPath(MVNoteNodesHeadGlyph(group, note->noteType)));
        if (!m_pitch->bShowName)
            break;
        const bool open = note->noteType == MVNoteTypeWhole || note->noteType == MVNoteTypeHalf;
        LGuiColorAlpha letter = colour;
        if (!open) {
            // On a filled head the letter takes the inverse of the head's colour: a black channel
            // of 0 becomes 255 << 8, so the letter is white on black. Open heads keep the head's
            // colour, as the letter stands on a white ground.
            letter.red = static_cast<uint16_t>((255 - (c.red >> 8)) << 8);
            letter.green = static_cast<uint16_t>((255 - (c.green >> 8)) << 8);
            letter.blue = static_cast<uint16_t>((255 - (c.blue >> 8)) << 8);
        }
        const float cx = (rect.left + rect.right) / 2;
        const float cy = (rect.top + rect.bottom) / 2;
        if (open) {
            // A white ground for the letter inside the open head, tilted
            // with the half note's head.
            LGraphicsPath ground;
            // The ellipse is made and turned around the origin and moved to the head afterwards;
            // moved first, the rotation would swing it away from the head.
            if (note->noteType == MVNoteTypeHalf) {
                ground.AddEllipse(0, 0, 0.16f, 0.085f);
                ground.Rotate(-30.0f);
            } else {
                ground.AddEllipse(0, 0, 0.13f, 0.08f);
            }
            ground.Translate(cx, cy);
            painter.FillPath(MVNoteNodesOpaque(MVNoteNodesRGB(255, 255, 255)), ground);
        }
        painter.SetFont(LFontAttributes("Arial", 0.21f, LFontAttributes::kUnitContext, LFontAttributes::kBold, 1.0f));
        static const char* const kLetters[7] = {"C", "D", "E", "F", "G", "A", "B"};
        painter.DrawText(letter, kLetters[m_pitch->step % 7], MVNoteNodesFormat(kAlignmentXCenter, kAlignmentYCenter),
                         rect);
        break;
    }
    }

    // The same condition as in UpdateNode, which widened the rectangle for these two characters;
    // aligned to its left and right edges, they stand clear of the head.
    const bool parentheses = (m_pitch->bParenthesized && stave.staffType != MVStaffTypeTablature) ||
                             (m_pitch->bGhostNote && stave.staffType == MVStaffTypePercussion);
    if (parentheses) {
        painter.SetFont(MVNoteNodesParenthesesFont());
        const LBoundingBox2T<float> raised{rect.left, rect.top - 0.05f, rect.right, rect.bottom - 0.05f};
        painter.DrawText(colour, "(", MVNoteNodesFormat(kAlignmentXLeft, kAlignmentYTop), raised);
        painter.DrawText(colour, ")", MVNoteNodesFormat(kAlignmentXRight, kAlignmentYTop), raised);
    }
}

MVCell* MVNoteHeadNode::GetCell()
{
    return m_pitch ? MVNoteNodesCell(m_pitch->note) : nullptr;
}

int MVNoteHeadNode::GetBarIndex() const
{
    const MVCell* cell = m_pitch ? MVNoteNodesCell(static_cast<const MVBaseNote*>(m_pitch->note)) : nullptr;
    // An index that does not fit an int is reported as -1, like a missing bar, instead of turning
    // into a wrong negative number.
    if (!cell || !cell->bar || cell->bar->index > 0x7fffffffu)
        return -1;
    return static_cast<int>(cell->bar->index);
}

float MVNoteHeadNode::GetBarOffset() const
{
    return m_pitch && m_pitch->note ? m_pitch->note->GetBarPosition() : 0.0f;
}

// --- Stem ------------------------------------------------------------------------------

MVStemNode::MVStemNode(MVBaseNote* note) : m_note(note) {}

// Builds the stem as a thin box in stave heights: it spans the outer pitches, is lengthened on the
// stem's side, adjusted where it meets the head and scaled to scene units at the end. The tip also
// gives the anchor for the flags.
void MVStemNode::UpdateStem()
{
    // Cleared before the checks, so a note without pitches or a stave has an empty stem box.
    m_stem = {};
    MVBaseNote* note = m_note;
    const MVStave* stave = MVGetStave(note);
    if (!note || note->pitches.GetCount() == 0 || !stave)
        return;
    const MVScore* score = MVGetScore(note);
    const float unit = score ? score->staveHeight : kMVNoteNodesDefaultUnit;
    const bool grace = MVNoteNodesIsGrace(note);
    const MVStaffType type = stave->staffType;
    const MVPitch* lowest = note->pitches[0];
    const MVPitch* highest = note->pitches[note->pitches.GetCount() - 1];
    float yLow = MVPitchStaveHeightFromPosition(lowest);
    float yHigh = MVPitchStaveHeightFromPosition(highest);
    float L = note->GetStemLength();

    // Only real flagged values: a damaged type must not ask for thousands.
    m_flagCount = 0;
    if (!note->beam && note->noteType >= MVNoteTypeEighth && note->noteType <= MVNoteTypeSixtyFourth)
        m_flagCount = static_cast<uint32_t>(note->noteType - 2);

    if (grace && static_cast<const MVGraceNote*>(note)->graceType == MVGraceAcciaccatura) {
        // In a beamed group only the first note takes the slash, so the group shows one.
        if (note->beam)
            m_graceSlash = note->beam->firstNote == note;
        else if (m_flagCount == 0)
            m_graceSlash = true;
    }

    // Numbered notation ignores the note's own stem length. No stem is painted there; the length
    // only sets how far from the digit the bars are placed.
    if (type == MVStaffTypeNumbered) {
        L = grace ? 0.3f : 0.5f;
    } else {
        // A half note's stem is shortened in tablature, for example from 0.875 to 0.525.
        if (type == MVStaffTypeTablature && note->noteType == MVNoteTypeHalf)
            L *= 0.6f;
        // Flags on a grace note keep their full spacing, so the stem grows by 0.125 for each flag
        // after the first; three flags add 0.25.
        if (grace && m_flagCount >= 2)
            L += 0.125f * static_cast<float>(m_flagCount - 1);
    }

    const bool up = MVNoteNodesStemUp(*note);
    // Y grows downwards: a stem down extends below the lowest pitch, a stem up above the highest
    // one.
    if (!up)
        yLow += L;
    else
        yHigh -= L;

    // Moves the stem's start from the centre of the head towards its tip. One pitch at 0.5 with
    // stem up and L = 0.875 gives a tip at -0.375 and, with w = -0.05, a start at 0.45.
    float w = 0;
    const bool whole = note->noteType == MVNoteTypeWhole;
    if (type == MVStaffTypePercussion) {
        // The head at the stem's start decides: the lowest for a stem up, the highest for a stem
        // down. Its shape sets how far from the centre the line has to begin.
        const MVPitch& end = up ? *lowest : *highest;
        switch (MVNoteNodesDrumHeadGroup(end, score, *stave)) {
        case 0:
        case 6:
        case 7:
        case 8: w = whole ? 0.0f : note->GetStemOrientation() == MVOrientationDown ? 0.05f : -0.05f; break;
        case 1:
        case 5: w = whole || note->noteType == MVNoteTypeHalf ? 0.0f : up ? -0.08f : 0.08f; break;
        case 3: w = 0.09375f; break;
        case 4: w = -0.09375f; break;
        default: w = 0; break;
        }
    } else {
        w = whole ? 0.0f : note->GetStemOrientation() == MVOrientationDown ? 0.05f : -0.05f;
    }
    if (grace)
        w *= kMVNoteNodesGraceScale;
    if (!up)
        yHigh += w;
    else
        yLow += w;

    // The stem is 0.02 wide and centred on its position; flags are anchored at its right edge, x +
    // 0.02.
    const float x = note->GetStemPositionX() - 0.01f;
    m_stem = {x, yHigh, x + 0.02f, yLow};

    if (m_flagCount > 0 || m_graceSlash) {
        float fx = x + 0.02f;
        float fy = up ? yHigh : yLow;
        if (type == MVStaffTypeNumbered) {
            // A numbered bar is 0.325 wide, so moving back by 0.1625 centres it on the anchor.
            fx -= grace ? 0.02f : 0.1625f;
            fy -= 0.09375f;
        }
        if (m_graceSlash) {
            if (note->beam)
                fy += 0.075f;
            else if (m_flagCount == 0)
                fy += 0.15f;
        }
        m_flagX = fx * unit;
        m_flagY = fy * unit;
    }
    m_stem = MVNoteNodesScaled(m_stem, unit);
}

// Joins the stem with the area of its flags, worked out afresh from the glyph bounds at each call.
// Without flags or a score the stem's box is the answer.
LBoundingBox2T<float> MVStemNode::GetBoundingRect()
{
    MVScore* score = MVGetScore(m_note);
    if (m_flagCount == 0 || !m_note || !score)
        return m_stem;
    const float H = score->staveHeight;
    LBoundingBox2T<float> box = m_stem;
    if (MVNoteNodesStaffType(m_note) == MVStaffTypeNumbered) {
        for (uint32_t i = 0; i < m_flagCount; ++i) {
            const float y = m_flagY + static_cast<float>(i) * 0.15625f * H;
            MVNoteNodesUnite(box, LBoundingBox2T<float>{m_flagX, y, m_flagX + 0.325f * H, y + 0.09375f * H});
        }
        return box;
    }
    const float g = MVNoteNodesIsGrace(m_note) ? kMVNoteNodesGraceScale : 1.0f;
    const float t = 0.7f * H * g;
    const bool up = MVNoteNodesStemUp(*m_note);
    // Flags follow one another from the tip towards the head, which is down the page for a stem up
    // and up the page for a stem down.
    const float step = (up ? 1.0f : -1.0f) * 0.14875f * H;
    for (uint32_t i = 0; i < m_flagCount; ++i) {
        const LBoundingBox2T<float>& glyph = MVNoteNodesGlyphBounds(MVNoteNodesFlagGlyph(i + 1 == m_flagCount));
        if (glyph.IsEmpty())
            continue;
        const float y0 = m_flagY + static_cast<float>(i) * step;
        // For a stem down the glyph is mirrored, so its top and bottom change places and min and
        // max put them in order. With t = 5.6, a glyph from 0 to 1 covers -5.6 to 0 relative to
        // y0.
        const float ya = y0 + (up ? glyph.top : -glyph.top) * t;
        const float yb = y0 + (up ? glyph.bottom : -glyph.bottom) * t;
        MVNoteNodesUnite(box, LBoundingBox2T<float>{m_flagX + glyph.left * t, std::min(ya, yb),
                                                    m_flagX + glyph.right * t, std::max(ya, yb)});
    }
    return box;
}

void MVStemNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const bool hidden = MVNoteNodesHiddenRest(m_note);
    if (!m_note || !MVSceneVoiceDrawn(*this, m_note) || (hidden && painter.IsOutput()))
        return;
    const LGuiColorAlpha black = MVNoteNodesOpaque(hidden ? GetInvisibleColor(LGuiColor{}) : LGuiColor{});
    const bool numbered = MVNoteNodesStaffType(m_note) == MVStaffTypeNumbered;
    // Numbered notation has no stem line; the flag count is shown as horizontal bars below.
    if (!numbered) {
        painter.TransformReset(matrix);
        painter.FillRect(black, m_stem.left, m_stem.top, m_stem.GetWidth(), m_stem.bottom - m_stem.top);
    }
    const float H = MVNoteNodesUnit(m_note);
    const bool grace = MVNoteNodesIsGrace(m_note);
    const float g = grace ? kMVNoteNodesGraceScale : 1.0f;
    if (m_flagCount > 0 && numbered) {
        const float m = g * H;
        float y = m_flagY;
        for (uint32_t i = 0; i < m_flagCount; ++i) {
            // Starts from the given matrix for every bar, so that offsets and scales do not add up
            // over the loop. The flags further down do the same.
            LMatrix<float> bar = matrix;
            bar.Translate(m_flagX, y);
            bar.Scale(m, m);
            painter.TransformReset(bar);
            painter.FillRect(black, 0, 0, 0.325f, 0.09375f);
            y += 0.15625f * m;
        }
        return;
    }
    const bool up = MVNoteNodesStemUp(*m_note);
    const float step = (up ? 1.0f : -1.0f) * 0.14875f * H;
    const float t = 0.7f * H * g;
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (uint32_t i = 0; i < m_flagCount; ++i) {
        LMatrix<float> flag = matrix;
        flag.Translate(m_flagX, m_flagY + static_cast<float>(i) * step);
        // The negative y scale turns the flag glyph upside down for a stem down, matching the
        // mirrored bounds in GetBoundingRect.
        flag.Scale(t, up ? t : -t);
        painter.TransformReset(flag);
        painter.FillPath(black, paths.GetPath(MVNoteNodesFlagGlyph(i + 1 == m_flagCount)));
    }
    const bool slashed = grace && static_cast<const MVGraceNote*>(m_note)->graceType == MVGraceAcciaccatura;
    if (slashed && (m_flagCount > 0 || m_graceSlash)) {
        LMatrix<float> slash = matrix;
        // The slash is centred one step past the last flag: with two flags, stem up and H = 8 it
        // lies 2 * 1.19 = 2.38 units below the anchor.
        slash.Translate(m_flagX, m_flagY + static_cast<float>(m_flagCount) * step);
        // The line is given falling to the right; the flip makes it rise to the right on a stem
        // up, so it crosses the flags' side.
        slash.Scale(1, up ? -1.0f : 1.0f);
        painter.TransformReset(slash);
        painter.DrawLine(-H / 8, -H / 8, H / 8, H / 8, black, 0.02f * H);
    }
}

// --- Dots -------------------------------------------------------------------------------

MVDotsNode::MVDotsNode(MVBaseNote* note) : m_note(note) {}

MVDotsNode::~MVDotsNode()
{
    m_note = nullptr;
    m_path.Clear();
}

// Finds the x of the first dot, gives each placed pitch a space on the staff, then adds the
// circles, or the dashes of numbered notation, to one path in scene units. An early return leaves
// path and bounds empty.
void MVDotsNode::UpdateDots()
{
    m_path.Clear();
    m_bounds = {};
    MVBaseNote* note = m_note;
    if (!note)
        return;
    const float s = MVNoteNodesUnit(note);
    const MVStave* stave = MVGetStave(note);
    const bool numbered = stave && stave->staffType == MVStaffTypeNumbered;
    const int32_t type = note->noteType;
    const bool rest = note->IsRest();

    float b = 0;
    if (!rest) {
        // An unbeamed flagged note with its stem up starts its dots at 0.5 instead of 0.35, to
        // clear the flag on the right of the stem.
        if (note->GetStemOrientation() == MVOrientationDown || note->beam)
            b = 0.35f;
        else if (type >= MVNoteTypeWhole && type <= MVNoteTypeQuarter)
            b = 0.35f;
        else if (type >= MVNoteTypeEighth && type <= MVNoteTypeSixtyFourth)
            b = 0.5f;
    } else {
        // Indexed by note type from whole to sixty-fourth; an invalid type uses 0 instead of
        // reading outside the table.
        static const float kRest[7] = {0.45f, 0.45f, 0.35f, 0.35f, 0.45f, 0.5f, 0.5f};
        b = MVNoteNodesValidType(type) ? kRest[type] : 0.0f;
    }
    if (!rest && MVNoteNodesStemUp(*note))
        for (const MVPitch* p : note->pitches)
            if (p->flipped) {
                // A flipped head stands on the far side of the stem, so the dots move right by its
                // width. One such head is enough, hence the break.
                b += 0.1625f;
                break;
            }

    // Dots stand in spaces: odd positions, highest pitch first.
    LVector<int64_t> positions;
    bool havePrevious = false;
    int64_t previous = 0;
    for (uint64_t i = note->pitches.GetCount(); i-- > 0;) {
        const MVPitch* p = note->pitches[i];
        // A pitch the layout has not placed has no space to put a dot in.
        if (p->staffPosition == kMVStaffPositionUnset)
            continue;
        int64_t position = p->staffPosition;
        if (rest)
            position += type >= MVNoteTypeThirtySecond ? 2 : 1;
        // Setting the lowest bit moves an even position, a line, to the next odd one and leaves
        // odd ones alone: 4 becomes 5 and -4 becomes -3. If the pitch before already took that
        // space, this one moves on by 2, so pitches at 5 and 4 get dots at 5 and 3.
        position |= 1;
        if (!numbered && havePrevious && position == previous)
            position -= 2;
        // Out of memory means no dots at all rather than dots for part of the chord.
        if (!positions.Add(position))
            return;
        previous = position;
        havePrevious = true;
    }
    // Sorting brings equal positions together for the duplicate test below. Pitches at 5, 4 and 4
    // give 5, 3 and 5, because the shift looks at the previous pitch alone; sorted to 3, 5, 5, one
    // of the fives is skipped.
    std::sort(positions.begin(), positions.end());

    const float radius = numbered ? 1.0f / 12.0f : 1.0f / 24.0f;
    const float spacing = numbered ? 0.25f : 0.125f;
    const uint32_t dots = std::min(note->dots, kMVNoteNodesMaxDots);
    for (uint64_t k = positions.GetCount(); k-- > 0;) {
        if (k + 1 < positions.GetCount() && positions[k] == positions[k + 1])
            continue;
        const int64_t p = positions[k];
        // The sums are kept in 64 bits and clamped here, because the stave's lookup takes an int.
        const int position = p > 0x7fffffff ? 0x7fffffff : p < -0x7fffffff ? -0x7fffffff : static_cast<int>(p);
        const float y = stave ? stave->GetStaveHeightFromPosition(position) : 0.0f;
        float x = b;
        if (!numbered) {
            for (uint32_t d = 0; d < dots; ++d) {
                m_path.AddCircle(x * s, y * s, radius * s);
                x += spacing;
            }
            continue;
        }
        uint32_t dashes = 0;
        uint32_t shown = dots;
        if (type == MVNoteTypeWhole) {
            // Dashes stand for the beats after the first: a whole note has 3, dotted (6 beats) 5,
            // double dotted (7 beats) 6, and with three dots (7.5 beats) 6 dashes and one dot.
            dashes = dots == 0 ? 3 : dots == 1 ? 5 : 6;
            shown = dots == 3 ? 1 : 0;
        } else if (type == MVNoteTypeHalf) {
            // A half note has 1 dash; dotted (3 beats) it has 2, and with two dots (3.5 beats) 2
            // dashes and one dot, since the first dot became a dash.
            dashes = dots == 0 ? 1 : 2;
            shown = dots > 0 ? dots - 1 : 0;
        }
        for (uint32_t d = 0; d < dashes; ++d) {
            m_path.AddRectangle(x * s, (y - 0.0625f) * s, 0.325f * s, 0.125f * s);
            x += 0.4875f;
        }
        // With more than three dots the numbered form shows the dashes alone.
        if (note->dots > 3)
            continue;
        for (uint32_t d = 0; d < shown; ++d) {
            m_path.AddCircle(x * s, y * s, radius * s);
            x += spacing;
        }
    }
    // Flattened once here: the bounds are asked at every draw.
    m_bounds = m_path.ToPath().GetBounds();
}

MVPickable* MVDotsNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_note || !MVSceneVoiceHit(*this, m_note))
        return nullptr;
    // The whole rectangle around the dots counts, gaps included, so small dots are easier to pick.
    return MVBoxContains(MVTransformCorners(matrix, GetBoundingRect()), x, y) ? this : nullptr;
}

void MVDotsNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    const bool hidden = MVNoteNodesHiddenRest(m_note);
    if (!m_note || !MVSceneVoiceDrawn(*this, m_note) || (hidden && painter.IsOutput()))
        return;
    // The path is already in scene units, so the matrix is used without the scaling that heads and
    // ledger lines need.
    painter.TransformReset(matrix);
    painter.FillPath(MVNoteNodesOpaque(hidden ? GetInvisibleColor(GetColor()) : GetColor()), m_path.ToPath());
}

// Dots of numbered notation cannot be selected; a note whose stave cannot be reached counts as
// selectable.
bool MVDotsNode::CanSelect() const
{
    const MVVoice* voice = m_note ? m_note->GetVoice() : nullptr;
    const MVCell* cell = voice ? voice->cell : nullptr;
    if (!cell || !cell->stave)
        return true;
    return cell->stave->staffType != MVStaffTypeNumbered;
}

// --- Ledger lines -----------------------------------------------------------------------

MVLedgerLineNode::MVLedgerLineNode(MVBaseNote* note) : m_note(note), m_ends{} {}

MVLedgerLineNode::~MVLedgerLineNode()
{
    FreeLines();
}

// Leaves the node packed with no lines. While not packed, m_choices holds the number of lines, and
// the size handed back must match the one SetLines asked for, so the block is released before the
// count is cleared.
void MVLedgerLineNode::FreeLines()
{
    if (!m_packed && m_lines)
        LMemorySmallDelete(m_lines, sizeof(float) * 3 * m_choices);
    m_packed = true;
    m_ends[0] = m_ends[1] = m_ends[2] = m_ends[3] = 0;
    m_choices = 0;
    m_above = m_below = 0;
}

namespace {

bool MVLedgerLineSame(float a, float b)
{
    // Compares bits, so a packed line comes back exactly as it was given: 0 and -0 differ, and a
    // NaN matches itself.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float MVLedgerLineAbove(uint32_t k)
{
    // The top staff line is at 0 and k counts from 1, so the first line above is at -0.25.
    return -0.25f * static_cast<float>(k);
}

float MVLedgerLineBelow(uint32_t k)
{
    // The bottom staff line is at 1; the second line below is at 1.5.
    return 1.0f + 0.25f * static_cast<float>(k);
}

// Which of the two values of an end v is, taking a free one; false when
// both are taken by others.
bool MVLedgerLineChoose(float* values, uint32_t& used, float v, uint32_t& choice)
{
    for (uint32_t c = 0; c < used; ++c)
        if (MVLedgerLineSame(values[c], v)) {
            choice = c;
            return true;
        }
    if (used == 2)
        return false;
    values[used] = v;
    choice = used++;
    return true;
}

} // namespace

// Stores the lines without a heap block when they are regular: those above from the staff
// outwards, then those below, with at most two different left and two different right ends.
// Members are written only at the end, so false leaves them unchanged and SetLines makes a plain
// copy instead.
bool MVLedgerLineNode::Pack(const float* triples, uint32_t count)
{
    if (count > kPackedLines)
        return false;
    float lefts[2] = {0, 0}, rights[2] = {0, 0};
    uint32_t leftsUsed = 0, rightsUsed = 0, choices = 0, above = 0, below = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float* t = triples + 3 * i;
        // A line above that follows one below is refused, because GetLine works out y from the
        // index and the two counts.
        if (below == 0 && MVLedgerLineSame(t[2], MVLedgerLineAbove(above + 1)))
            ++above;
        else if (MVLedgerLineSame(t[2], MVLedgerLineBelow(below + 1)))
            ++below;
        else
            return false;
        uint32_t l = 0, r = 0;
        if (!MVLedgerLineChoose(lefts, leftsUsed, t[0], l) || !MVLedgerLineChoose(rights, rightsUsed, t[1], r))
            return false;
        choices |= (l | r << 1) << (2 * i);
    }
    m_ends[0] = lefts[0];
    m_ends[1] = lefts[1];
    m_ends[2] = rights[0];
    m_ends[3] = rights[1];
    m_choices = choices;
    m_above = static_cast<uint8_t>(above);
    m_below = static_cast<uint8_t>(below);
    m_packed = true;
    return true;
}

void MVLedgerLineNode::SetLines(const LVector<float>& triples, uint32_t count)
{
    FreeLines();
    // Only complete triples count: seven floats make two lines, whatever count says.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, triples.GetCount() / 3));
    if (n == 0 || Pack(triples.GetItems(), n))
        return;
    // If the block cannot be had, the node keeps the empty state from FreeLines and draws no
    // lines.
    float* lines = static_cast<float*>(LMemorySmallNew(sizeof(float) * 3 * n));
    if (!lines)
        return;
    std::memcpy(lines, triples.GetItems(), sizeof(float) * 3 * n);
    m_packed = false;
    m_lines = lines;
    // In this form m_choices is the line count, which FreeLines needs for the size of the block.
    m_choices = n;
}

// Expects i below the line count and does not check it. In packed form y comes from the index:
// with two lines above and one below, i = 2 gives the first line below, at 1.25.
void MVLedgerLineNode::GetLine(uint32_t i, float& left, float& right, float& y) const
{
    if (!m_packed) {
        left = m_lines[3 * i];
        right = m_lines[3 * i + 1];
        y = m_lines[3 * i + 2];
        return;
    }
    const uint32_t choice = m_choices >> (2 * i);
    left = m_ends[choice & 1];
    right = m_ends[2 + (choice >> 1 & 1)];
    y = i < m_above ? MVLedgerLineAbove(i + 1) : MVLedgerLineBelow(i - m_above + 1);
}

LBoundingBox2T<float> MVLedgerLineNode::GetBoundingRect()
{
    // Tablature shows no ledger lines, so the lines are kept but take up no area; EvDraw skips
    // them by the same test.
    if (MVNoteNodesStaffType(m_note) == MVStaffTypeTablature)
        return {};
    LBoundingBox2T<float> box;
    bool any = false;
    const uint32_t count = GetLineCount();
    for (uint32_t i = 0; i < count; ++i) {
        float left = 0, right = 0, y = 0;
        GetLine(i, left, right, y);
        // A line whose ends are reversed adds nothing to the bounds.
        if (left > right)
            continue;
        const LBoundingBox2T<float> line{left, y - 0.02f, right, y + 0.02f};
        if (!any) {
            box = line;
            any = true;
            continue;
        }
        box.left = std::min(box.left, line.left);
        box.top = std::min(box.top, line.top);
        box.right = std::max(box.right, line.right);
        box.bottom = std::max(box.bottom, line.bottom);
    }
    return MVNoteNodesScaled(box, MVNoteNodesUnit(m_note));
}

void MVLedgerLineNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_note || MVNoteNodesStaffType(m_note) == MVStaffTypeTablature || !MVSceneVoiceDrawn(*this, m_note))
        return;
    const float H = MVNoteNodesUnit(m_note);
    LMatrix<float> scaled = matrix;
    // The lines are kept in stave heights, so the matrix brings them to scene units and the 0.02
    // thickness scales along.
    scaled.Scale(H, H);
    painter.TransformReset(scaled);
    const LGuiColorAlpha black = MVNoteNodesOpaque(LGuiColor{});
    const uint32_t count = GetLineCount();
    for (uint32_t i = 0; i < count; ++i) {
        float left = 0, right = 0, y = 0;
        GetLine(i, left, right, y);
        painter.DrawLine(left, y, right, y, black, 0.02f);
    }
}
