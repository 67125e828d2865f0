/*
 * Places and draws the articulation marks and ornaments of notes, with glyphs and distances
 * measured in stave heights. A mark's UpdateScene hangs a node under the note's own node, measures
 * from an outer pitch, moves the result past the other marks and the stave, and then lets the node
 * choose its glyph and box. That order matters, as the note's node must already exist under the
 * same parent. Ornament nodes look up their glyph on first need. For trills, bounds and drawing
 * share a segment count, which GetBoundingRect computes from the length.
 */
#include "app/scene/MVArticulationNodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneUpdate.h"

namespace {

// Stands in for the stave height when a note does not lead to a score, so boxes and drawing still
// get a usable scale.
constexpr float kMVArticulationNodesDefaultUnit = 8.0f;
// The last values bound the range checks and size the glyph tables. A type added after them needs
// the new bound and a table entry together.
constexpr int32_t kMVArticulationNodesLastAccent = MVAccentDownBow;
constexpr int32_t kMVArticulationNodesLastOrnament = MVOrnamentInvertedTurn;
constexpr float kMVArticulationNodesDotRadius = 1.0f / 24.0f;
// Room above the top line that staff marks never go below.
constexpr float kMVArticulationNodesStaffClearance = 0.25f;
// Each staff mark of a lower type lifts the next by this share of the stave height.
constexpr float kMVArticulationNodesStaffStack = 0.5f;
constexpr float kMVArticulationNodesOctaveRoom = 0.25f;
// Octaves are a pitch's step divided by 7, so steps 35 to 41 lie in this one.
constexpr int32_t kMVArticulationNodesMiddleOctave = 5;
// The trill of type 2: "tr", then wave segments.
constexpr float kMVArticulationNodesTrillMinLength = 0.65f;
constexpr float kMVArticulationNodesTrillGap = 0.15f;
constexpr float kMVArticulationNodesTrillWave = 0.225f;
// Far wider than any page: a damaged length must not draw for ages.
constexpr uint32_t kMVArticulationNodesMaxWaves = 1024;
// Mark lists are short; the count guards against a damaged loop.
constexpr uint32_t kMVArticulationNodesListGuard = 1u << 16;

bool MVArticulationNodesValidAccent(int32_t type)
{
    return type >= MVAccentStaccato && type <= kMVArticulationNodesLastAccent;
}

bool MVArticulationNodesValidOrnament(int32_t type)
{
    return type >= MVOrnamentTrillWave && type <= kMVArticulationNodesLastOrnament;
}

// These types are placed against the stave, while the other accents stack at the notehead. Stack
// height, stem clearance and the final lift all depend on this split.
bool MVArticulationNodesIsStaffMark(int32_t type)
{
    return type == MVAccentFermata || type == MVAccentUpBow || type == MVAccentDownBow;
}

// Room a note mark takes in the stack at the notehead; 0 for staff marks.
float MVArticulationNodesStackHeight(int32_t type)
{
    // Staff marks have an offset of 0.5 in MVAccentOffset, but that is their own distance from the
    // pitch. Counting it here would push note marks away from a sign that is not at the notehead.
    if (!MVArticulationNodesValidAccent(type) || MVArticulationNodesIsStaffMark(type))
        return 0.0f;
    return MVAccentOffset(static_cast<MVAccentType>(type));
}

// A user's offset that is not a number would poison every transform.
float MVArticulationNodesSane(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Glyph boxes come in stave heights; this brings them to scene units.
LBoundingBox2T<float> MVArticulationNodesScaled(const LBoundingBox2T<float>& box, float s)
{
    return {box.left * s, box.top * s, box.right * s, box.bottom * s};
}

LBoundingBox2T<float> MVArticulationNodesMoved(const LBoundingBox2T<float>& box, float dx)
{
    return {box.left + dx, box.top, box.right + dx, box.bottom};
}

// Empty boxes take no part, as in the hierarchy bounds.
LBoundingBox2T<float> MVArticulationNodesUnion(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    // An empty box still has coordinates, and taking them in would stretch the union towards a
    // place where nothing is drawn.
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

float MVArticulationNodesUnit(const MVBaseNote* note)
{
    const MVScore* score = MVGetScore(note);
    return score ? score->staveHeight : kMVArticulationNodesDefaultUnit;
}

// The glyph of articulation types 2-12; the empty glyph otherwise (type 1
// is drawn as a dot of its own).
const MVPathManager::Path& MVArticulationNodesAccentGlyph(int32_t type)
{
    struct Rows {
        uint32_t row[kMVArticulationNodesLastAccent + 1];
    };
    // The names are looked up once, on the first call, and later calls index the stored rows.
    static const Rows rows = [] {
        // The position in this table is the type's number: staccatissimo is 2, the down bow 12.
        // Types 0 and 1 have no file and map to the empty path.
        static const char* const kFiles[kMVArticulationNodesLastAccent + 1] = {
            nullptr,          nullptr,         "staccatissimo.txt", "accent.txt",    "accentstrong.txt",
            "tenuto.txt",     "fermata.txt",   "pizzileft.txt",     "pizzisnap.txt", "pizzinail.txt",
            "naturalopen.txt", "upbow.txt",    "downbow.txt"};
        Rows r{};
        for (int32_t t = 0; t <= kMVArticulationNodesLastAccent; ++t)
            r.row[t] = kFiles[t] ? MVPathManager::FindGlyph(kFiles[t]) : MVPathManager::kEmptyPath;
        return r;
    }();
    const uint32_t row = type >= MVAccentStaccatissimo && type <= kMVArticulationNodesLastAccent
                             ? rows.row[type]
                             : MVPathManager::kEmptyPath;
    return MVPathManager::GetInstance().GetPath(row);
}

// The glyph of ornament types 1-6; the empty glyph otherwise.
const MVPathManager::Path& MVArticulationNodesOrnamentGlyph(int32_t type)
{
    struct Rows {
        uint32_t row[kMVArticulationNodesLastOrnament + 1];
    };
    static const Rows rows = [] {
        // Indexed by ornament number like the accent table. Entry 1 is the wave segment, which
        // also builds the tail of the trill of type 2.
        static const char* const kFiles[kMVArticulationNodesLastOrnament + 1] = {
            nullptr, "trill-wave.txt", "trill-tr.txt", "mordentup.txt", "mordentlow.txt", "turn.txt", "turn-inv.txt"};
        Rows r{};
        for (int32_t t = 0; t <= kMVArticulationNodesLastOrnament; ++t)
            r.row[t] = kFiles[t] ? MVPathManager::FindGlyph(kFiles[t]) : MVPathManager::kEmptyPath;
        return r;
    }();
    const uint32_t row = MVArticulationNodesValidOrnament(type) ? rows.row[type] : MVPathManager::kEmptyPath;
    return MVPathManager::GetInstance().GetPath(row);
}

// Where the note's stave lies: the page y of its top line and the stave
// height. False when the cell does not reach its bar, system, page and score.
bool MVArticulationNodesStaveTop(const MVBaseNote* note, float& top, float& s)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    const MVPage* page = system ? system->page : nullptr;
    const MVScore* score = page ? page->score : nullptr;
    if (!score)
        return false;
    // Scene y grows downwards, so in the placement code subtracting lifts a mark and adding lowers
    // it.
    top = MVScenePageOffset(*score, page).y + cell->pageY;
    s = score->staveHeight;
    return true;
}

// Octaves above the middle one of the highest sounding pitch: numbered
// notation puts that many dots over the digit.
int32_t MVArticulationNodesOctavesAbove(const MVBaseNote& note)
{
    int32_t highest = kMVArticulationNodesMiddleOctave;
    // Silent pitches and steps beyond the limit are passed over. Starting from the middle octave
    // keeps the result from going negative: a highest step of 42 gives 42 / 7 = 6, so 1, while a
    // low note gives 0.
    for (const MVPitch* p : note.pitches)
        if (p && p->velocity != 0 && p->step <= kMVHighestPitchStep)
            highest = std::max(highest, static_cast<int32_t>(p->step / 7));
    return highest - kMVArticulationNodesMiddleOctave;
}

} // namespace

// --- The mark --------------------------------------------------------------------

float MVAccentOffset(MVAccentType type)
{
    // The value serves twice: as the mark's distance from its reference pitch, and as the room a
    // note mark takes in the stack. With a stave height of 8 the small signs get 2.5 and the
    // larger ones 4.
    switch (type) {
    case MVAccentStaccato:
    case MVAccentStaccatissimo:
    case MVAccentTenuto:
    case MVAccentNaturalOpen:
        return 0.3125f;
    case MVAccentAccent:
    case MVAccentStrong:
    case MVAccentFermata:
    case MVAccentPizzicatoLeft:
    case MVAccentPizzicatoSnap:
    case MVAccentPizzicatoNail:
    case MVAccentUpBow:
    case MVAccentDownBow:
        return 0.5f;
    default:
        return 0.0f;
    }
}

// Sums the room of the other note marks, in stave heights. With lowerOnly, only smaller type
// numbers count, so the type fixes the stacking order whatever the order of the list.
float MVArticulationMark::GetNoteOffsetY(MVAccentType t, const LList<MVArticulationMark>& marks, bool lowerOnly)
{
    float sum = 0;
    uint32_t guard = 0;
    for (const MVArticulationMark* m = marks.GetHead(); m && guard++ < kMVArticulationNodesListGuard; m = m->next) {
        // Marks of the same type are left out, which also keeps a mark from making room for
        // itself. With staccato, accent and tenuto on one note, the accent in lowerOnly mode
        // counts the staccato alone: 0.3125.
        if (m->type == t || (lowerOnly && m->type >= t))
            continue;
        sum += MVArticulationNodesStackHeight(m->type);
    }
    return sum;
}

float MVArticulationMark::GetStaffOffsetY(MVAccentType t, const LList<MVArticulationMark>& marks)
{
    float sum = 0;
    uint32_t guard = 0;
    // Staff marks stack by type number too. A down bow on a note that also has a fermata and an up
    // bow gets 0.5 + 0.5 = 1 stave height.
    for (const MVArticulationMark* m = marks.GetHead(); m && guard++ < kMVArticulationNodesListGuard; m = m->next)
        if (MVArticulationNodesIsStaffMark(m->type) && m->type < t)
            sum += kMVArticulationNodesStaffStack;
    return sum;
}

void MVArticulationMark::AdjustPositionY(float& y, MVAccentType t, bool above)
{
    if (above)
        AdjustPositionTop(y, t);
    else
        AdjustPositionBottom(y, t);
}

void MVArticulationMark::AdjustPositionTop(float& y, MVAccentType t)
{
    float top = 0;
    float s = 0;
    // Without a known stave, y keeps the distance from the pitch that the caller worked out.
    if (!MVArticulationNodesStaveTop(note, top, s))
        return;
    const LList<MVArticulationMark>& marks = note->articulations;
    if (!MVArticulationNodesIsStaffMark(t)) {
        y -= GetNoteOffsetY(t, marks, true) * s;
        return;
    }
    // Above the note marks, and never lower than a little above the stave.
    const float limit = top - kMVArticulationNodesStaffClearance * s;
    const float lifted = y - GetNoteOffsetY(t, marks, false) * s;
    // With the stave top at 100 and a height of 8 the limit is 98. A mark at 104 over one accent
    // lifts to 100, still too low, so it goes to 98; a mark at 96 lifts to 92 and stays there.
    y = lifted < limit ? lifted : std::min(limit, y);
    y -= GetStaffOffsetY(t, marks) * s;
}

void MVArticulationMark::AdjustPositionBottom(float& y, MVAccentType t)
{
    float top = 0;
    float s = 0;
    if (!MVArticulationNodesStaveTop(note, top, s))
        return;
    const LList<MVArticulationMark>& marks = note->articulations;
    if (!MVArticulationNodesIsStaffMark(t)) {
        // Note marks below the note stack downwards, so the sum is added here where the upper case
        // subtracts it.
        y += GetNoteOffsetY(t, marks, true) * s;
        return;
    }
    // Staff marks go above the stave even for a stem-up note.
    y = std::min(top - kMVArticulationNodesStaffClearance * s, y);
    // Unlike the upper case, the room of the note marks is left out, since these hang below the
    // notehead and not in the way of a sign above the stave.
    y -= GetStaffOffsetY(t, marks) * s;
}

void MVArticulationMark::UpdateScene(MVSceneNode* parent)
{
    // A mark without a note or with an unknown type gives up its scene entries, so a symbol it had
    // before does not linger.
    if (!note || !MVArticulationNodesValidAccent(type)) {
        link.Clear();
        return;
    }
    if (!parent)
        return;
    // The mark's node becomes a child of the note's node for this parent. Until the note has one,
    // nothing is created and a later call can try again.
    const MVNodeLink::Item* noteItem = note->links[MVBaseNote::kOwnLink].Find(parent);
    if (!noteItem || !noteItem->GetNode())
        return;
    MVNodeLink::Item* item =
        MVSceneEnsure(link, parent, noteItem->GetNode(),
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVArticulationMarkNode(this); });
    if (!item || !item->IsDirty())
        return;

    // Without a place or pitches the entry stays dirty for a later pass.
    const MVScore* score = MVGetScore(note);
    const MVStave* stave = MVGetStave(note);
    const uint64_t count = note->pitches.GetCount();
    if (!score || !stave || count == 0 || !note->pitches[0] || !note->pitches[count - 1])
        return;
    MVArticulationMarkNode* node = static_cast<MVArticulationMarkNode*>(item->GetNode());
    // Update is called here with the old position and glyph, and again below once both have
    // changed.
    node->Update();

    const MVAccentType t = static_cast<MVAccentType>(type);
    const float s = score->staveHeight;
    const bool numbered = stave->staffType == MVStaffTypeNumbered;
    const bool staff = MVArticulationNodesIsStaffMark(t);
    // Marks go on the side away from the stem, except in numbered notation, where they go above
    // whatever the stem does.
    const bool above = numbered || note->GetStemOrientation() == MVOrientationDown;
    node->SetPlacement(above ? MVArticulationMarkNode::kPlacementAbove : MVArticulationMarkNode::kPlacementBelow);

    // The last pitch is the reference for marks going up and the first for marks going down, which
    // relies on the pitches running from low to high. Staff marks use the last one even with an up
    // stem, because they end above the stave anyway.
    const MVPitch* reference = above || staff ? note->pitches[count - 1] : note->pitches[0];
    const LPointTemplate<float> at = reference->ComputePosition();
    const float d = MVAccentOffset(t) * s;
    float y = at.y;
    if (above)
        y -= d;
    else if (!staff || note->IsRest())
        y += d;
    else
        y -= d + note->GetStemLength() * s; // over the tip of the up stem

    if (numbered) {
        // Leaves a fixed quarter of the stave height over the digit, then another for each octave
        // dot. With a height of 8, two octaves up give 2 + 4 = 6.
        y -= kMVArticulationNodesOctaveRoom * s;
        y -= kMVArticulationNodesOctaveRoom * s * static_cast<float>(MVArticulationNodesOctavesAbove(*note));
    }

    // Runs after the distance from the pitch is settled, because the stave limit is compared with
    // the finished y.
    AdjustPositionY(y, t, above);
    // The user's offsets are in stave heights and come last, so the stave limit does not override
    // them.
    node->SetPositionAbsolute(at.x + MVArticulationNodesSane(xOffset) * s, y + MVArticulationNodesSane(yOffset) * s);
    node->UpdateData();
    node->Update();
    item->SetDirty(false);
}

// --- Articulation node -------------------------------------------------------------

void MVArticulationMarkNode::UpdateData()
{
    if (!m_mark || !m_mark->note || m_mark->note->pitches.GetCount() == 0)
        return;
    // The glyph depends on the type alone; stave height enters through the box here and through
    // the matrix in EvDraw, so one path serves every size.
    const int32_t type = m_mark->type;
    // A type without a symbol draws nothing rather than a stale glyph.
    if (!MVArticulationNodesValidAccent(type)) {
        m_glyph = nullptr;
        m_rect = {};
        return;
    }
    if (type == MVAccentStaccato) {
        // The path belongs to the node and is refilled on each pass; without clearing, the circles
        // would pile up in it. Other types point at a path held by the path manager.
        m_dot.Clear();
        m_dot.AddCircle(0, 0, kMVArticulationNodesDotRadius);
        m_glyph = &m_dot;
    } else {
        m_glyph = &MVArticulationNodesAccentGlyph(type);
    }
    ComputeBoundingRect();
}

void MVArticulationMarkNode::ComputeBoundingRect()
{
    // Starts from an empty box, so an early return does not leave the size of an earlier glyph
    // behind.
    m_rect = {};
    if (!m_glyph || !m_mark || !m_mark->note)
        return;
    const int32_t type = m_mark->type;
    LBoundingBox2T<float> box;
    if (type == MVAccentStaccato)
        box = m_dot.GetBounds();
    else if (MVArticulationNodesValidAccent(type))
        box = MVArticulationNodesAccentGlyph(type).bounds;
    else
        return;
    // Must use the same unit as EvDraw, or the box and the drawn sign would differ in size.
    m_rect = MVArticulationNodesScaled(box, MVArticulationNodesUnit(m_mark->note));
}

void MVArticulationMarkNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_mark || !m_glyph || !m_mark->note || !MVSceneVoiceDrawn(*this, m_mark->note))
        return;
    const int32_t type = m_mark->type;
    if (!MVArticulationNodesValidAccent(type))
        return;
    const float s = MVArticulationNodesUnit(m_mark->note);
    LMatrix<float> m = matrix;
    m.Scale(s, s);
    // Below the note the asymmetric signs turn to face it.
    if (m_placement == kPlacementBelow) {
        // A negative y scale mirrors the sign top to bottom. The strong accent is mirrored on both
        // axes, which amounts to a half turn.
        if (type == MVAccentStaccatissimo || type == MVAccentPizzicatoSnap)
            m.Scale(1, -1);
        else if (type == MVAccentStrong)
            m.Scale(-1, -1);
    }
    painter.TransformReset(m);
    painter.FillPath(MVOpaqueColour(GetColor()), *m_glyph);
}

// --- Ornament node --------------------------------------------------------------------

MVOrnamentNode::MVOrnamentNode(MVBaseNote* note) : m_note(note) {}

// The glyph is kept once found, and drawing and bounds call this only while there is none. After
// the note's ornament changes, this has to run again or the earlier glyph stays in use.
void MVOrnamentNode::UpdateOrnament()
{
    // A note without pitches leaves the glyph as it was, so a new node stays without one and draws
    // nothing.
    if (!m_note || m_note->pitches.GetCount() == 0)
        return;
    m_glyph = &MVArticulationNodesOrnamentGlyph(m_note->ornament);
}

LBoundingBox2T<float> MVOrnamentNode::GetBoundingRect()
{
    if (!m_note || m_note->ornament == MVOrnamentNone)
        return {};
    if (!m_glyph)
        UpdateOrnament();
    const float s = MVArticulationNodesUnit(m_note);
    if (m_note->ornament == MVOrnamentTrill) {
        // The negated test also catches a length that is not a number. The corrected length is
        // stored, so asking for the bounds can change the node.
        if (!(m_length >= kMVArticulationNodesTrillMinLength))
            m_length = kMVArticulationNodesTrillMinLength;
        // A length of 1.6 leaves 0.95 beyond the minimum, and 0.95 / 0.225 rounds down to 4
        // segments. At the minimum length there are none.
        const float waves =
            std::floor((m_length - kMVArticulationNodesTrillMinLength) / kMVArticulationNodesTrillWave);
        // The comparison comes before the cast, because converting an infinite or huge float to an
        // integer is undefined. Such lengths get the maximum count.
        m_segments = waves < static_cast<float>(kMVArticulationNodesMaxWaves) ? static_cast<uint32_t>(waves)
                                                                               : kMVArticulationNodesMaxWaves;
        // The offset is that of the last segment EvDraw fills: with 4 segments, 0.15 + 4 * 0.225 =
        // 1.05. Joining it with the box of the opening sign covers the segments between them.
        const LBoundingBox2T<float> wave =
            MVArticulationNodesMoved(MVArticulationNodesOrnamentGlyph(MVOrnamentTrillWave).bounds,
                                     kMVArticulationNodesTrillGap +
                                         kMVArticulationNodesTrillWave * static_cast<float>(m_segments));
        return MVArticulationNodesScaled(
            MVArticulationNodesUnion(MVArticulationNodesOrnamentGlyph(MVOrnamentTrill).bounds, wave), s);
    }
    const LBoundingBox2T<float> glyph = m_glyph ? m_glyph->bounds : LBoundingBox2T<float>{};
    // For the other ornaments the length is no length but a sideways shift in stave heights, which
    // EvDraw applies in the same way.
    return MVArticulationNodesScaled(MVArticulationNodesMoved(glyph, MVArticulationNodesSane(m_length)), s);
}

MVPickable* MVOrnamentNode::IntersectPoint(float x, float y, const LMatrix<float>& matrix)
{
    if (!m_note || !MVSceneVoiceHit(*this, m_note))
        return nullptr;
    // Tests the transformed bounding box and not the outline, so a point in a gap of the glyph
    // still picks the ornament.
    return MVBoxContains(MVTransformCorners(matrix, GetBoundingRect()), x, y) ? this : nullptr;
}

void MVOrnamentNode::EvDraw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_note || !MVSceneVoiceDrawn(*this, m_note))
        return;
    if (!m_glyph)
        UpdateOrnament();
    // No glyph yet, or a type without one: nothing to fill.
    const int32_t type = m_note->ornament;
    if (!m_glyph || !MVArticulationNodesValidOrnament(type))
        return;
    const float s = MVArticulationNodesUnit(m_note);
    const LGuiColorAlpha colour = MVOpaqueColour(GetColor());
    LMatrix<float> m = matrix;
    m.Scale(s, s);
    // Comes after the scaling, so the shift is in stave heights: 0.5 moves the sign by 4 when the
    // height is 8. A trill skips it because its length sets the number of waves.
    if (type != MVOrnamentTrill)
        m.Translate(MVArticulationNodesSane(m_length), 0);
    painter.TransformReset(m);
    painter.FillPath(colour, *m_glyph);
    if (type != MVOrnamentTrill)
        return;
    // The segment count is the one the bounds last settled on.
    GetBoundingRect();
    const MVPathManager::Path& wave = MVArticulationNodesOrnamentGlyph(MVOrnamentTrillWave);
    painter.TransformTranslate(kMVArticulationNodesTrillGap, 0);
    for (uint32_t i = 0; i < m_segments; ++i) {
        // The moves add up, so each wave starts 0.225 after the one before, and the first lies at
        // 0.15 + 0.225 = 0.375. Resetting the transform inside the loop would lose the running
        // position.
        painter.TransformTranslate(kMVArticulationNodesTrillWave, 0);
        painter.FillPath(colour, wave);
    }
}

MVCell* MVOrnamentNode::GetCell()
{
    return m_note ? m_note->GetCell() : nullptr;
}
