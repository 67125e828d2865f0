// The scene update of notes, grace notes, pitches and beams: the note's
// own node under its cell's node, and below it the stem, ledger lines,
// dots and one head per pitch with the pitch's marks.

#include <algorithm>
#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVBendNode.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVSceneUpdate.h"

namespace {

// Grace chains are short; the count guards against a damaged loop.
constexpr uint32_t kMVNoteSceneChainGuard = 1u << 20;

// Where a note's nodes are placed; everything set when found.
struct MVNoteScenePlace {
    MVCell* cell = nullptr;
    MVBar* bar = nullptr;
    MVScore* score = nullptr;
    LPointTemplate<float> offset;
};

bool MVNoteSceneFindPlace(MVBaseNote& note, MVNoteScenePlace& place)
{
    MVCell* cell = note.GetCell();
    MVBar* bar = cell && cell->stave ? cell->bar : nullptr;
    MVSystem* system = bar ? bar->system : nullptr;
    if (!system || !system->score)
        return false;
    place.cell = cell;
    place.bar = bar;
    place.score = system->score;
    place.offset = MVScenePageOffset(*system->score, system->page);
    return true;
}

float MVNoteSceneHeaders(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

bool MVNoteSceneSounding(const MVBaseNote& note)
{
    return note.pitches.GetCount() == 0 || note.pitches[0]->velocity != 0;
}

bool MVNoteSceneNumbered(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
}

float MVNoteSceneUnit(MVBaseNote* note)
{
    MVNoteScenePlace place;
    return note && MVNoteSceneFindPlace(*note, place) ? place.score->staveHeight : 8.0f;
}

// The protocol's refresh of a dirty entry: repaint the old area, let
// refresh place the node and recompute it, repaint the new area.
template <class Node, class Refresh>
void MVNoteSceneRefresh(MVNodeLink::Item* item, Refresh refresh)
{
    if (!item || !item->IsDirty())
        return;
    Node* node = static_cast<Node*>(item->GetNode());
    node->Update();
    refresh(*node);
    node->Update();
    item->SetDirty(false);
}

// The note's own links and its marks'; the pitches' go with them. The
// strokes between two notes hang under the cell, not the note.
void MVNoteSceneDetachOne(MVBaseNote& note)
{
    const MVNoteMarks& marks = note.Marks();
    if (marks.tremolo)
        marks.tremolo->link.Clear();
    if (marks.pauseMark)
        marks.pauseMark->link.Clear();
    if (marks.slideIn)
        marks.slideIn->link.Clear();
    if (marks.slideOut)
        marks.slideOut->link.Clear();
    if (marks.arpeggio)
        marks.arpeggio->link.Clear();
    note.MVBaseNote::DetachFromScene();
}

void MVNoteSceneDetachChain(MVGraceNote* grace)
{
    uint32_t guard = 0;
    for (MVGraceNote* g = grace; g && guard++ < kMVNoteSceneChainGuard; g = g->graceNotes)
        MVNoteSceneDetachOne(*g);
}

} // namespace

// --- Notes and grace notes ----------------------------------------------------------

void MVBaseNote::UpdateScene(MVSceneNode* root)
{
    MVNoteScenePlace place;
    if (!root || !MVNoteSceneFindPlace(*this, place))
        return;
    const float u = place.score->staveHeight;

    // 1. The note's own node: a container, placed without repaints.
    MVNodeLink::Item* own = MVSceneEnsure(links[kOwnLink], root, MVSceneContainer(place.cell->link, root),
                                          []() -> MVSceneNode* { return new (std::nothrow) MVSceneNode; });
    if (!own)
        return;
    MVSceneNode* noteNode = own->GetNode();
    if (own->IsDirty()) {
        noteNode->SetPositionAbsolute(place.offset.x + place.cell->pageX +
                                          (MVNoteSceneHeaders(*place.bar) + GetBarPosition()) * u,
                                      place.offset.y + place.cell->pageY);
        own->SetDirty(false);
    }
    const float nx = noteNode->GetPositionX();
    const float ny = noteNode->GetPositionY();
    const bool sounding = MVNoteSceneSounding(*this);
    const bool numbered = MVNoteSceneNumbered(*this);

    // 2. Ledger lines, for sounding notes.
    LVector<float> triples;
    const uint32_t lines = sounding ? ComputeLedgerLines(triples) : 0;
    if (lines == 0) {
        links[kLedgerLineLink].Clear();
    } else {
        MVNoteSceneRefresh<MVLedgerLineNode>(
            MVSceneEnsure(links[kLedgerLineLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVLedgerLineNode(this); }),
            [&](MVLedgerLineNode& node) {
                node.SetLines(triples, lines);
                node.SetPositionAbsolute(nx, ny);
            });
    }

    // 3. The stem: never on whole notes, on rests only in numbered notation.
    if (noteType > MVNoteTypeWhole && (sounding || numbered)) {
        MVNoteSceneRefresh<MVStemNode>(
            MVSceneEnsure(links[kStemLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVStemNode(this); }),
            [&](MVStemNode& node) {
                node.SetPositionAbsolute(nx, ny);
                node.UpdateStem();
            });
    } else {
        links[kStemLink].Clear();
    }

    // 4. Dots, and the dashes of long values in numbered notation.
    if (dots != 0 || (numbered && (noteType == MVNoteTypeWhole || noteType == MVNoteTypeHalf))) {
        MVNoteSceneRefresh<MVDotsNode>(
            MVSceneEnsure(links[kDotsLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVDotsNode(this); }),
            [&](MVDotsNode& node) {
                node.SetPositionAbsolute(nx, ny);
                node.UpdateDots();
            });
    } else {
        links[kDotsLink].Clear();
    }
    // 5. Articulation marks, in list order.
    uint32_t markGuard = 0;
    for (MVArticulationMark* mark = articulations.GetHead(); mark && markGuard++ < kMVNoteSceneChainGuard;
         mark = mark->next)
        mark->UpdateScene(root);

    // 6. The ornament over the top pitch, and over the stave at the least.
    if (ornament != MVOrnamentNone) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kOrnamentLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVOrnamentNode(this); });
        // Without pitches the entry stays dirty for a later pass.
        const uint64_t count = pitches.GetCount();
        if (item && count > 0 && pitches[count - 1]) {
            MVNoteSceneRefresh<MVOrnamentNode>(item, [&](MVOrnamentNode& node) {
                const LPointTemplate<float> top = pitches[count - 1]->ComputePosition();
                float y = std::min(place.offset.y + place.cell->pageY, top.y);
                if (ornament >= MVOrnamentTrill && ornament <= MVOrnamentInvertedTurn)
                    y -= 0.375f * u;
                node.SetPositionAbsolute(top.x, y);
                node.SetLength(ornamentOffset);
                node.UpdateOrnament();
            });
        }
    } else {
        links[kOrnamentLink].Clear();
    }
    // 7. The marks beside the note.
    const MVNoteMarks& marks = Marks();
    if (marks.pauseMark)
        marks.pauseMark->UpdateScene(root);
    if (marks.arpeggio)
        marks.arpeggio->UpdateScene(root);
    if (marks.slideIn)
        marks.slideIn->UpdateScene(root);
    if (marks.slideOut)
        marks.slideOut->UpdateScene(root);

    // 8. The note's own tremolo.
    if (MVTremolo* tremolo = marks.tremolo) {
        if (tremolo->type != MVTremoloNone && tremolo->note == this)
            tremolo->UpdateScene(root);
        else
            tremolo->link.Clear();
    }
}

void MVNote::UpdateScene(MVSceneNode* root)
{
    MVBaseNote::UpdateScene(root);
    uint32_t guard = 0;
    for (MVLyric* lyric = lyrics.GetHead(); lyric && guard++ < kMVNoteSceneChainGuard; lyric = lyric->next)
        lyric->UpdateScene(root);
}

void MVNote::DetachFromScene()
{
    uint32_t guard = 0;
    for (MVLyric* lyric = lyrics.GetHead(); lyric && guard++ < kMVNoteSceneChainGuard; lyric = lyric->next)
        lyric->DetachFromScene();
    MVNoteSceneDetachOne(*this);
    MVNoteSceneDetachChain(graceNotes);
}

void MVGraceNote::DetachFromScene()
{
    MVNoteSceneDetachChain(this);
}

// --- Pitches ---------------------------------------------------------------------------

void MVPitch::UpdateScene(MVSceneNode* root)
{
    if (!root || !note)
        return;
    // A pitch hangs under its note's node; without one nothing is made.
    const MVNodeLink::Item* noteItem = note->links[MVBaseNote::kOwnLink].Find(root);
    if (!noteItem || !noteItem->GetNode())
        return;
    MVSceneNode* noteNode = noteItem->GetNode();
    const float u = MVNoteSceneUnit(note);

    // 1. The note head, on top of the note's other nodes.
    MVNodeLink::Item* head =
        MVSceneEnsure(links[kNoteHeadLink], root, noteNode,
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVNoteHeadNode(this); }, true);
    MVNoteSceneRefresh<MVNoteHeadNode>(head, [&](MVNoteHeadNode& node) {
        node.UpdateNode();
        node.Update();
        const LPointTemplate<float> at = ComputePosition();
        node.SetPositionAbsolute(at.x, at.y);
    });
    const float hx = head ? head->GetNode()->GetPositionX() : 0.0f;
    const float hy = head ? head->GetNode()->GetPositionY() : 0.0f;

    // 2. The accidental.
    if (accidental != MVAccidentalNone && velocity != 0) {
        MVNoteSceneRefresh<MVAccidentalNode>(
            MVSceneEnsure(links[kAccidentalLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVAccidentalNode(this); }),
            [&](MVAccidentalNode& node) {
                node.UpdateNode();
                node.SetPositionAbsolute(hx + ComputeAccidentalPositionRelative() * u, hy);
            });
    } else {
        links[kAccidentalLink].Clear();
    }

    // 3. Fingering and picking: left-hand signs beside the head, right-hand
    // letters above and dots below the chord.
    if (fingering != MVFingerPickingNone && velocity != 0) {
        MVNoteSceneRefresh<MVFingerPickingNode>(
            MVSceneEnsure(links[kFingeringLink], root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVFingerPickingNode(this); }),
            [&](MVFingerPickingNode& node) {
                node.UpdateNode();
                LPointTemplate<float> at;
                if (fingering >= 1 && fingering <= 5) {
                    const LPointTemplate<float> left = ComputeLeftPickingPositionRelative();
                    at = {hx + left.x * u, hy + left.y * u};
                } else if (fingering >= 6 && fingering <= 10) {
                    at = GetSymbolPosition(1);
                } else if (fingering >= 11 && fingering <= 13) {
                    at = GetSymbolPosition(3);
                }
                node.SetPositionAbsolute(at.x, at.y);
            });
    } else {
        links[kFingeringLink].Clear();
    }

    // 4. The bend, right of the note.
    if (MVBend* bend = Marks().bend)
        bend->UpdateScene(root);

    // 5. Octave dots of a numbered digit outside the middle octave.
    const int32_t octave = static_cast<int32_t>(step / 7) - 5;
    if (MVNoteSceneNumbered(*note) && octave != 0 && velocity != 0) {
        MVNoteSceneRefresh<MVOctaveDotsNode>(
            MVSceneEnsure(link, root, noteNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVOctaveDotsNode(this); }),
            [&](MVOctaveDotsNode& node) {
                node.UpdateOctaveDots();
                node.SetPositionAbsolute(hx, ComputeOctaveDotsPositionY(octave));
            });
    } else {
        link.Clear();
    }
}

void MVPitch::DetachFromScene()
{
    links[kNoteHeadLink].Clear();
    links[kAccidentalLink].Clear();
    if (MVTie* tie = Marks().tie)
        tie->DetachFromScene();
    links[kFingeringLink].Clear();
    if (MVBend* bend = Marks().bend)
        bend->link.Clear();
    link.Clear();
}

void MVScore::UpdatePitchScene(MVBaseNote* note, MVSceneNode* root)
{
    if (!note)
        return;
    // Numbered notation writes one digit per note.
    const bool numbered = MVNoteSceneNumbered(*note);
    for (uint64_t i = 0; i < note->pitches.GetCount(); ++i) {
        MVPitch* pitch = note->pitches[i];
        if (!pitch)
            continue;
        const bool shown = i == 0 || !numbered;
        if (shown)
            pitch->UpdateScene(root);
        else
            pitch->DetachFromScene();
        if (MVTie* tie = pitch->Marks().tie) {
            if (shown && tie->to)
                tie->UpdateScene(root);
            else
                tie->DetachFromScene();
        }
        const MVPitchMarks& marks = pitch->Marks();
        if (marks.glissando)
            shown ? marks.glissando->UpdateScene(root) : marks.glissando->ClearLinks();
        if (marks.shiftSlide)
            shown ? marks.shiftSlide->UpdateScene(root) : marks.shiftSlide->ClearLinks();
        if (marks.stringArticulation)
            shown ? marks.stringArticulation->UpdateScene(root) : marks.stringArticulation->ClearLinks();
    }
}

// --- Beams -------------------------------------------------------------------------------

void MVBeam::UpdateScene(MVSceneNode* root)
{
    if (!firstNote || !lastNote) {
        link.Clear();
        return;
    }
    MVNoteScenePlace first;
    MVNoteScenePlace last;
    if (!root || !MVNoteSceneFindPlace(*firstNote, first) || !MVNoteSceneFindPlace(*lastNote, last))
        return;
    MVNodeLink::Item* item =
        MVSceneEnsure(link, root, MVSceneContainer(first.cell->link, root),
                      [this]() -> MVSceneNode* { return new (std::nothrow) MVBeamNode(this); }, true);
    MVNoteSceneRefresh<MVBeamNode>(item, [&](MVBeamNode& node) {
        const float u = first.score->staveHeight;
        node.SetPositionAbsolute(first.offset.x + first.cell->pageX, first.offset.y + first.cell->pageY);
        float s = firstNote->GetStemPositionX();
        float e = lastNote->GetStemPositionX();
        const bool grace = firstNote->GetNoteClassType() == MVNoteClassGraceNote;
        if (MVNoteSceneNumbered(*firstNote)) {
            if (grace) {
                e += 0.195f;
            } else {
                s -= 0.1625f;
                e += 0.1625f;
            }
        }
        LPointTemplate<float> a{MVNoteSceneHeaders(*first.bar) + firstNote->GetBarPosition() + s, firstY};
        LPointTemplate<float> b{MVNoteSceneHeaders(*last.bar) + lastNote->GetBarPosition() + e, lastY};
        // Beams stay inside one voice; should a beam ever reach another
        // cell, its end is carried over by the distance between the cells.
        if (last.cell != first.cell && u > 0) {
            b.x += (last.offset.x + last.cell->pageX - first.offset.x - first.cell->pageX) / u;
            b.y += (last.offset.y + last.cell->pageY - first.offset.y - first.cell->pageY) / u;
        }
        const float h = grace ? 0.195f : 0.45f;
        const float dx = b.x - a.x;
        const float span = dx < 0 ? -dx : dx;
        // Two stems at the same x give no slope to follow: the hook is level.
        const float rise = span > 0 ? (b.y - a.y) * h / span : 0.0f;
        if (kind == MVBeamPartialRight)
            b = {a.x + h, a.y + rise};
        else if (kind == MVBeamPartialLeft)
            a = {b.x - h, b.y - rise};
        node.SetLine(a * u, b * u);
    });
}
