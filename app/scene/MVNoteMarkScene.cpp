// The scene update of a note's pause, arpeggio and slide marks and of its
// tremolo: each finds its node under the root through its link, makes it
// when missing and places it only while the entry is dirty. When the cell,
// score, pitches or container a mark needs are missing, the entry stays
// dirty for a later pass.

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/scene/MVTremoloNodes.h"

namespace {

// Stave height in scene units for a note without a score; it keeps the scale above zero.
constexpr float kMVNoteMarkSceneDefaultUnit = 8.0f;
constexpr float kMVNoteMarkSceneStrokeStep = 0.1875f;

// What the marks of a note need to be placed.
struct MVNoteMarkScenePlace {
    MVCell* cell = nullptr;
    const MVStave* stave = nullptr;
    float u = kMVNoteMarkSceneDefaultUnit;
    LPointTemplate<float> offset;
    MVSceneNode* noteNode = nullptr;
    const MVPitch* top = nullptr;
};

// Fills place in one go after the last check, so a false return leaves it as it was. The pitches
// run from low to high, which makes the last one the top pitch.
bool MVNoteMarkSceneFindPlace(MVBaseNote& note, MVSceneNode* root, MVNoteMarkScenePlace& place)
{
    MVCell* cell = note.GetCell();
    MVBar* bar = cell && cell->stave ? cell->bar : nullptr;
    MVSystem* system = bar ? bar->system : nullptr;
    const uint64_t count = note.pitches.GetCount();
    if (!system || !system->score || count == 0 || !note.pitches[count - 1])
        return false;
    // The mark's node hangs under the note's node for the same root, so the note itself has to be
    // in the scene first.
    const MVNodeLink::Item* own = note.links[MVBaseNote::kOwnLink].Find(root);
    if (!own || !own->GetNode())
        return false;
    place.cell = cell;
    place.stave = cell->stave;
    place.u = system->score->staveHeight;
    place.offset = MVScenePageOffset(*system->score, system->page);
    place.noteNode = own->GetNode();
    place.top = note.pitches[count - 1];
    return true;
}

// A user's offset or a stave value that is not a number would poison
// every transform.
float MVNoteMarkSceneSane(float v)
{
    // NaN and infinity become 0, which puts the mark at its default place.
    return std::isfinite(v) ? v : 0.0f;
}

// The fallback is 1 and not 0 because the distance is a factor; 0 would flatten the vertical
// offsets.
float MVNoteMarkSceneLineDistance(const MVStave& stave)
{
    return std::isfinite(stave.lineDistance) ? stave.lineDistance : 1.0f;
}

// The node of a note mark under the note's node; null while the note has
// no place or node.
template <class Node, class Mark>
Node* MVNoteMarkSceneEnsure(Mark& mark, MVSceneNode* root, MVNoteMarkScenePlace& place, bool& dirty)
{
    // Cleared first, so that a null return comes with dirty false.
    dirty = false;
    if (!mark.note || !MVNoteMarkSceneFindPlace(*mark.note, root, place))
        return nullptr;
    // The nothrow form turns a failed allocation into a null node instead of an exception.
    MVNodeLink::Item* item = MVSceneEnsure(mark.link, root, place.noteNode,
                                           [&mark]() -> MVSceneNode* { return new (std::nothrow) Node(&mark); });
    if (!item)
        return nullptr;
    dirty = item->IsDirty();
    // The cast relies on a mark's link holding nodes of this mark's own class.
    return static_cast<Node*>(item->GetNode());
}

// Repaints the old area, places and refreshes, repaints the new area.
template <class Node, class Refresh>
void MVNoteMarkSceneRefresh(MVNodeLink& link, MVSceneNode* root, Node* node, Refresh refresh)
{
    // Has to come before refresh, while the node still reports its old place and size; otherwise
    // the old picture would stay on screen. The entry is marked clean afterwards even when refresh
    // returned early, so such a mark is tried again only once something sets it dirty.
    node->Update();
    refresh(*node);
    node->Update();
    if (MVNodeLink::Item* item = link.Find(root))
        item->SetDirty(false);
}

// Stave heights between a stem's tip and the strokes through it, left for
// the beams or flags.
float MVNoteMarkSceneStrokeRoom(const MVBaseNote& note)
{
    const bool grace = note.GetNoteClassType() == MVNoteClassGraceNote;
    const int32_t type = note.noteType;
    if (note.beam) {
        if (grace)
            return 0.125f;
        // Beams are 0.125 thick with gaps of 0.0625. A sixteenth (type 4) gives 2 * 0.125 + 1 *
        // 0.0625 = 0.3125, an eighth 0.125.
        if (type >= MVNoteTypeEighth && type <= MVNoteTypeSixtyFourth)
            return static_cast<float>(type - 2) * 0.125f + static_cast<float>(type - 3) * 0.0625f;
        return 0;
    }
    if (grace)
        return 0.14875f;
    // Uses the 0.14875 by which MVStemNode spaces its flags: a quarter leaves 0, a sixteenth 2 *
    // 0.14875 = 0.2975.
    if (type >= MVNoteTypeQuarter && type <= MVNoteTypeSixtyFourth)
        return static_cast<float>(type - 2) * 0.14875f;
    return 0;
}

// The pitch a stem starts from: the lowest for a stem pointing down.
const MVPitch* MVNoteMarkSceneStemPitch(const MVBaseNote& note, bool down)
{
    const uint64_t count = note.pitches.GetCount();
    if (count == 0)
        return nullptr;
    return down ? note.pitches[0] : note.pitches[count - 1];
}

} // namespace

// --- Pause, arpeggio and slide marks -----------------------------------------------------------

void MVPauseMark::UpdateScene(MVSceneNode* root)
{
    if (!note || !note->GetCell()) {
        link.Clear();
        return;
    }
    MVNoteMarkScenePlace place;
    bool dirty = false;
    MVPauseMarkNode* node = MVNoteMarkSceneEnsure<MVPauseMarkNode>(*this, root, place, dirty);
    if (!node || !dirty)
        return;
    MVNoteMarkSceneRefresh(link, root, node, [&](MVPauseMarkNode& n) {
        const LPointTemplate<float> top = place.top->ComputePosition();
        const float d = MVNoteMarkSceneLineDistance(*place.stave);
        const float x = top.x + (MVNoteMarkSceneSane(xOffset) + 0.195f) * place.u;
        // Y grows downwards, so fmin takes the higher of two places. With u = 8, d = 1 and the
        // cell at 90, a top pitch at 100 gives min(90, 104) = 90, while one at 80 gives 84 and
        // lifts the mark with the note. The user's offset is added after that choice.
        const float y = std::fmin(place.cell->pageY + place.offset.y, top.y + 0.5f * place.u * d) +
                        MVNoteMarkSceneSane(yOffset) * place.u * d;
        n.SetPositionAbsolute(x, y);
        n.UpdateData();
    });
}

void MVArpeggioMark::UpdateScene(MVSceneNode* root)
{
    // An arpeggio set back to type 0 keeps its record but shows nothing.
    if (!note || !note->GetCell() || type == MVArpeggioNone) {
        link.Clear();
        return;
    }
    MVNoteMarkScenePlace place;
    bool dirty = false;
    MVArpeggioNode* node = MVNoteMarkSceneEnsure<MVArpeggioNode>(*this, root, place, dirty);
    if (!node || !dirty)
        return;
    MVNoteMarkSceneRefresh(link, root, node, [&](MVArpeggioNode& n) {
        float right = 0;
        const float left = note->GetNoteHeadHorizontalSpace(right);
        // Starts at the left side of the heads and steps back over the accidentals and a gap of
        // 0.18. With u = 8, left = -0.16 and accidentals 0.25 wide, the shift is (-0.16 - 0.43) *
        // 8 = -4.72.
        const float x = place.noteNode->GetPositionX() +
                        (left + MVNoteMarkSceneSane(xOffset) - (note->GetAccidentalSpace() + 0.18f)) * place.u;
        const float y = place.top->ComputePosition().y +
                        MVNoteMarkSceneLineDistance(*place.stave) * place.u * (MVNoteMarkSceneSane(yOffset) - 0.125f);
        n.SetPositionAbsolute(x, y);
        n.UpdateData();
    });
}

void MVSlideMark::UpdateScene(MVSceneNode* root)
{
    // A note without a cell is not caught here but in MVNoteMarkSceneFindPlace, which leaves the
    // link alone.
    if (!note) {
        link.Clear();
        return;
    }
    MVNoteMarkScenePlace place;
    bool dirty = false;
    MVSlideNode* node = MVNoteMarkSceneEnsure<MVSlideNode>(*this, root, place, dirty);
    if (!node || !dirty)
        return;
    MVNoteMarkSceneRefresh(link, root, node, [&](MVSlideNode& n) {
        const float u = place.u;
        float x = place.noteNode->GetPositionX();
        float y = place.top->ComputePosition().y;
        if (IsSlideIn()) {
            // The gap of 0.065 is added only when there are accidentals to pass. With u = 8 and
            // accidentals 0.25 wide, x moves left by 1.7 + 2.52 = 4.22.
            x -= 0.2125f * u;
            const float accidentals = note->GetAccidentalSpace();
            if (accidentals > 0)
                x -= (0.065f + accidentals) * u;
            // Negative is up the page, so a slide from above starts higher than the note by 0.0625
            // stave heights, a quarter of a staff space.
            y += (type == MVSlideInAbove ? -0.0625f : 0.0625f) * u;
        } else {
            // A slide out begins behind the dots, so the stroke does not run through them.
            x += (note->GetDotsSpace() + 0.2125f) * u;
            y += (type == MVSlideOutUp ? -0.0625f : 0.0625f) * u;
        }
        n.SetPositionAbsolute(x + MVNoteMarkSceneSane(xOffset) * u, y + MVNoteMarkSceneSane(yOffset) * u);
        n.UpdateData();
    });
}

// --- Tremolo -------------------------------------------------------------------------------------

void MVTremolo::UpdateScene(MVSceneNode* root)
{
    if (!root)
        return;
    // The code below uses note without testing it, so ShowTremolo has to be false for a tremolo
    // without a note.
    if (!ShowTremolo()) {
        link.Clear();
        return;
    }
    const MVScore* score = MVGetScore(note);
    const float u = score ? score->staveHeight : kMVNoteMarkSceneDefaultUnit;
    const uint32_t n = GetStrokeNumber(type);
    const bool down = note->GetStemOrientation() != MVOrientationUp;
    const bool twoNote = type >= kFirstTwoNoteType;

    // 1. A node of the other form (or a stale single-note one) is made again.
    if (MVNodeLink::Item* item = link.Find(root)) {
        // The link can hold either form of tremolo node, so the type is asked at run time before
        // any static cast further down. A dirty two-note node is kept, because its refresh empties
        // the path itself.
        MVPickable* old = dynamic_cast<MVPickable*>(item->GetNode());
        if (item->IsDirty() && (!twoNote || !old || old->GetPickableType() != kMVPickableTypeTwoNoteTremolo))
            link.Clear();
    }

    if (!twoNote) {
        // 2. Strokes through the stem, under the note's node.
        const MVNodeLink::Item* own = note->links[MVBaseNote::kOwnLink].Find(root);
        if (!own || !own->GetNode())
            return;
        MVSceneNode* noteNode = own->GetNode();
        MVNodeLink::Item* item = MVSceneEnsure(link, root, noteNode, [this]() -> MVSceneNode* {
            return new (std::nothrow) MVSingleNoteTremoloNode(*this);
        });
        if (!item || !item->IsDirty())
            return;
        const MVPitch* pitch = MVNoteMarkSceneStemPitch(*note, down);
        if (!pitch)
            return;
        auto* node = static_cast<MVSingleNoteTremoloNode*>(item->GetNode());
        MVNoteMarkSceneRefresh(link, root, node, [&](MVSingleNoteTremoloNode& t) {
            const float y0 = pitch->ComputeNoteheadPositionRelative().y;
            const float length = note->GetStemLength();
            // A whole note has no stem, so its strokes are centred on the head.
            const float sx = note->noteType == MVNoteTypeWhole ? 0.0f : note->GetStemPositionX();
            const float k = MVNoteMarkSceneStrokeRoom(*note);
            float y;
            // In both branches y is the topmost stroke. For a stem down the last stroke keeps its
            // distance from the tip and the first one moves up by n - 1 steps: y0 = 0, length
            // 0.875, k = 0 and n = 3 give 0.875 - 0.25 - 0.375 = 0.25. The test of n keeps the
            // unsigned n - 1 from wrapping at 0.
            if (down) {
                y = y0 + length - k - 0.25f;
                if (n > 0)
                    y -= static_cast<float>(n - 1) * kMVNoteMarkSceneStrokeStep;
            } else {
                y = y0 + k - length + 0.25f;
            }
            t.SetPositionAbsolute(noteNode->GetPositionX() + sx * u, noteNode->GetPositionY() + y * u);
            t.UpdateData();
        });
        return;
    }

    // 3. Strokes between this note and its partner, under the cell's node.
    MVBaseNote* other = FindTwoNoteTremoloTarget(*note);
    // A partner that carries a live tremolo of its own takes precedence, and this one's strokes
    // are dropped.
    const MVTremolo* otherOwn = other ? other->Marks().tremolo : nullptr;
    if (!other || (otherOwn && otherOwn->type != MVTremoloNone && otherOwn->note == other)) {
        link.Clear();
        return;
    }
    MVCell* cell = note->GetCell();
    // Both x positions are measured in one cell, so a partner in another cell cannot be joined;
    // the entry is then left dirty.
    if (!cell || other->GetCell() != cell)
        return;
    const MVNodeLink::Item* cellItem = cell->link.Find(root);
    if (!cellItem || !cellItem->GetNode())
        return;
    MVSceneNode* cellNode = cellItem->GetNode();
    MVNodeLink::Item* item = MVSceneEnsure(
        link, root, cellNode, [this]() -> MVSceneNode* { return new (std::nothrow) MVTwoNoteTremoloNode(*this); },
        true);
    if (!item || !item->IsDirty())
        return;
    auto* node = static_cast<MVTwoNoteTremoloNode*>(item->GetNode());
    MVNoteMarkSceneRefresh(link, root, node, [&](MVTwoNoteTremoloNode& t) {
        // Emptied before the early returns below, so that a pair which cannot be drawn does not
        // keep its former strokes.
        t.ResetPath();
        t.SetPositionAbsolute(cellNode->GetPositionX(), cellNode->GetPositionY());
        const MVPitch* pa = MVNoteMarkSceneStemPitch(*note, down);
        const MVPitch* pb = MVNoteMarkSceneStemPitch(*other, down);
        if (!pa || !pb)
            return;
        // Room left for the beams, judged on the first note.
        float beamOffset = 0;
        // Here 0.0625 more is left below the beams than for a single note: a sixteenth gives
        // 0.3125 + 0.0625 = 0.375.
        if (note->beam) {
            const int32_t nt = note->noteType;
            if (note->GetNoteClassType() == MVNoteClassGraceNote)
                beamOffset = 0.1875f;
            else if (nt >= MVNoteTypeEighth && nt <= MVNoteTypeSixtyFourth)
                beamOffset = static_cast<float>(nt - 2) * 0.125f + static_cast<float>(nt - 3) * 0.0625f + 0.0625f;
            else
                beamOffset = 0.0625f;
        }
        // Distances from the head to just short of the tip, negated below for stems up because y
        // grows downwards.
        float ya = note->GetStemLength() - beamOffset - 0.0625f;
        float yb = other->GetStemLength() - beamOffset - 0.0625f;
        if (!down) {
            ya = -ya;
            yb = -yb;
        }
        // Stems on opposite sides give no line to draw between.
        if ((other->GetStemOrientation() != MVOrientationUp) != down)
            return;
        const float xa = (MVComputeNoteRelativeXInCell(*note) + note->GetStemPositionX()) * u;
        const float xb = (MVComputeNoteRelativeXInCell(*other) + other->GetStemPositionX()) * u;
        const float h = 0.25f * u;
        // The inset h is taken off both ends, so the stems must be more than 2 * h apart; with u =
        // 8 that is 4 units. The negated comparison also turns away NaN and keeps the division
        // below from zero.
        if (!(xb - xa > 2 * h) || n == 0)
            return;
        const float yA = (ya + pa->ComputeNoteheadPositionRelative().y) * u;
        const float yB = (yb + pb->ComputeNoteheadPositionRelative().y) * u;
        // The rise of the line over one inset, so the shortened stroke stays on the line between
        // the tips. With the stems 16 apart, a rise of 4 and h = 2, d is 0.5: the stroke runs from
        // yA + 0.5 to yB - 0.5.
        const float d = (yB - yA) / (xb - xa) * h;
        float shift = 0;
        // Strokes stack from the tips towards the heads. For n = 3 and stems down the steps are
        // -0.375, -0.1875 and 0 stave heights; for stems up they are 0, 0.1875 and 0.375.
        if (n >= 2 && down)
            shift = static_cast<float>(n - 1) * kMVNoteMarkSceneStrokeStep * u;
        for (uint32_t i = 0; i < n; ++i) {
            const float dy = static_cast<float>(i) * kMVNoteMarkSceneStrokeStep * u - shift;
            t.AddLine(xa + h, yA + d + dy, xb - h, yB - d + dy);
        }
        t.UpdateBounds();
    });
}
