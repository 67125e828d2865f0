// The scene update pass of the score: pages, score texts and systems, and
// the walk that visits every object in container-before-contents order.

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneUpdate.h"

namespace {

// Grace chains are short; the count guards against a damaged loop.
constexpr uint32_t kMVScoreSceneChainGuard = 1u << 20;

} // namespace

void MVPage::UpdateScene(MVSceneNode* root)
{
    if (!root || !score)
        return;
    MVNodeLink::Item* item =
        MVSceneEnsure(link, root, root, [this]() -> MVSceneNode* { return new (std::nothrow) MVPageNode(this); });
    if (!item || !item->IsDirty())
        return;
    MVPageNode* node = static_cast<MVPageNode*>(item->GetNode());
    node->Update();
    const LPointTemplate<float> offset = MVScenePageOffset(*score, this);
    node->SetPositionAbsolute(offset.x, offset.y);
    node->SetPageSize(score->pageWidth, score->pageHeight);
    node->Update();
    item->SetDirty(false);
}

void MVText::UpdateScene(MVSceneNode* root)
{
    const MVPage* first = score && score->pageCount && score->pageCapacity ? score->pages[0] : nullptr;
    if (!first) {
        link.Clear();
        return;
    }
    if (!root)
        return;
    MVNodeLink::Item* item = MVSceneEnsure(link, root, MVSceneContainer(first->link, root),
                                                [this]() -> MVSceneNode* { return new (std::nothrow) MVTextNode(this); });
    if (!item || !item->IsDirty())
        return;
    MVTextNode* node = static_cast<MVTextNode*>(item->GetNode());
    node->Update();
    const float w = width;
    const float h = height;
    float x = 0;
    float y = 0;
    switch (type) {
    case MVTextTypeTitle:
        x = (score->pageWidth - w) / 2;
        y = score->titleSpacing;
        break;
    case MVTextTypeComposer:
        x = score->pageWidth - (w + score->systemRightOffset);
        y = score->titleSpacing;
        break;
    case MVTextTypeLyricist:
        x = score->systemLeftOffset;
        y = score->titleSpacing;
        break;
    case MVTextTypeCopyright:
        x = (score->pageWidth - w) / 2;
        y = score->pageHeight - (h + 12.7f);
        break;
    }
    // Composer and lyricist stand below a title that takes room.
    if ((type == MVTextTypeComposer || type == MVTextTypeLyricist) && std::fabs(score->title.height) >= 0.0001f)
        y += score->title.height + 1;
    node->SetPositionAbsolute(x, y);
    node->SetTextRect(LBoundingBox2T<float>{0, 0, w, h});
    node->Update();
    item->SetDirty(false);
}

void MVSystem::UpdateScene(MVSceneNode* root)
{
    if (!root || !page)
        return;
    MVSceneNode* pageNode = MVSceneContainer(page->link, root);
    MVNodeLink::Item* item = MVSceneEnsure(
        link, root, pageNode, [this]() -> MVSceneNode* { return new (std::nothrow) MVSystemNode(this); });
    if (!item || !item->IsDirty())
        return;
    MVSystemNode* node = static_cast<MVSystemNode*>(item->GetNode());
    node->Update();
    // Made before its page had a node here, or the page changed: move
    // under the page's node. A node its container does not hold stays put.
    LSceneNode* container = node->GetParent();
    if (pageNode != container && container && container->DetachNode(node) == node)
        pageNode->AddNodeTop(node);
    if (page->score) {
        const LPointTemplate<float> offset = MVScenePageOffset(*page->score, page);
        node->SetPositionAbsolute(offset.x + ComputeLeft(), offset.y + top);
        node->ComputeBounds();
    }
    node->Update();
    item->SetDirty(false);
}

namespace {

// The first bar of the system, or none.
uint32_t MVScoreSceneSystemBar(const MVSystem* system)
{
    return system && system->barCount ? system->firstBar : kMVIndexNone;
}

uint32_t MVScoreSceneCellBar(const MVCell* cell)
{
    return cell && cell->bar ? cell->bar->index : kMVIndexNone;
}

uint32_t MVScoreSceneNoteBar(const MVBaseNote* note)
{
    return note ? MVScoreSceneCellBar(note->GetCell()) : kMVIndexNone;
}

// The last bar any piece of the slurs starting on the note and of its
// pitches' ties and connections draws in, raised from reach.
void MVScoreSceneNoteReach(const MVBaseNote& note, uint32_t& reach)
{
    auto raise = [&reach](uint32_t bar) {
        if (bar != kMVIndexNone && bar > reach)
            reach = bar;
    };
    for (const MVSlur* slur : note.Marks().slurs) {
        if (slur->start != &note)
            continue;
        raise(MVScoreSceneNoteBar(slur->end));
        for (const MVSlurPoint* point : slur->curves)
            raise(point ? MVScoreSceneSystemBar(point->system) : kMVIndexNone);
    }
    for (const MVPitch* pitch : note.pitches) {
        if (!pitch)
            continue;
        const MVPitchMarks& marks = pitch->Marks();
        if (marks.tie) {
            raise(MVScoreSceneCellBar(marks.tie->secondCell));
            raise(marks.tie->to ? MVScoreSceneNoteBar(marks.tie->to->note) : kMVIndexNone);
        }
        for (const auto* connection : {static_cast<const MVConnection<MVPitch>*>(marks.glissando),
                                       static_cast<const MVConnection<MVPitch>*>(marks.shiftSlide)})
            if (connection)
                for (const MVSystemPoint* point : connection->points)
                    raise(point ? MVScoreSceneSystemBar(point->system) : kMVIndexNone);
        if (marks.stringArticulation)
            for (const MVSlurPoint* point : marks.stringArticulation->points)
                raise(point ? MVScoreSceneSystemBar(point->system) : kMVIndexNone);
    }
}

} // namespace

void MVScore::GetSceneBarReach(LVector<uint32_t>& reach) const
{
    reach.SetCount(0);
    reach.SetArrayCapacity(barCount);
    for (uint32_t b = 0; b < barCount; ++b) {
        uint32_t r = b;
        auto raise = [&r](uint32_t bar) {
            if (bar != kMVIndexNone && bar > r)
                r = bar;
        };
        const MVBar* bar = bars[b];
        for (uint32_t s = 0; bar && s < bar->cellCount; ++s) {
            const MVCell* cell = bar->cells[s];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices) {
                for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
                    uint32_t guard = 0;
                    for (const MVBaseNote* n = note; n && guard++ < kMVScoreSceneChainGuard; n = n->graceNotes)
                        MVScoreSceneNoteReach(*n, r);
                    guard = 0;
                    for (const MVLyric* lyric = note->lyrics.GetHead(); lyric && guard++ < kMVScoreSceneChainGuard;
                         lyric = lyric->next)
                        for (const MVBindingPosition& point : lyric->segments)
                            raise(MVScoreSceneCellBar(point.cell));
                }
                for (const MVBeam* beam = voice.beams.GetHead(); beam; beam = beam->next)
                    raise(MVScoreSceneNoteBar(beam->lastNote));
                for (const MVTuplet* tuplet = voice.tuplets.GetHead(); tuplet; tuplet = tuplet->next) {
                    raise(MVScoreSceneNoteBar(tuplet->last));
                    for (const MVTupletPoint& point : tuplet->points)
                        raise(MVScoreSceneCellBar(point.cell));
                }
            }
            if (cell->HasRangeMarks()) {
                const MVCellRangeMarks& marks = cell->Marks();
                auto points = [&](const auto& list) {
                    for (const auto* mark : list)
                        if (mark)
                            for (const auto* point : mark->points)
                                raise(point ? MVScoreSceneCellBar(point->cell) : kMVIndexNone);
                };
                points(marks.hairpins);
                points(marks.octaveMarks);
                points(marks.pedalLines);
                points(marks.guitarLines);
                points(marks.vibratos);
            }
        }
        reach.Add(r);
    }
    for (const MVVoltaBracket* bracket = voltaBrackets.GetHead(); bracket; bracket = bracket->next) {
        const uint32_t from = bracket->startBar ? bracket->startBar->index : kMVIndexNone;
        const uint32_t to = bracket->endBar ? bracket->endBar->index : kMVIndexNone;
        if (from < reach.GetCount() && to != kMVIndexNone && to > reach[from])
            reach[from] = to;
    }
}

bool MVScore::GetScenePageWindow(uint32_t firstPage, uint32_t lastPage, const LVector<uint32_t>& reach,
                                 SceneWindow& window) const
{
    uint32_t first = kMVIndexNone;
    uint32_t last = 0;
    const uint32_t count = systemCount < systemCapacity ? systemCount : systemCapacity;
    for (uint32_t i = 0; i < count; ++i) {
        const MVSystem* system = systems[i];
        if (!system || !system->page || system->page->index < firstPage || system->page->index > lastPage ||
            !system->barCount || system->firstBar >= barCount)
            continue;
        const uint32_t end = system->firstBar + (system->barCount - 1);
        if (system->firstBar < first)
            first = system->firstBar;
        if (end > last)
            last = end;
    }
    if (first == kMVIndexNone)
        return false;
    if (last >= barCount)
        last = barCount - 1;
    // Bars before that start a piece drawn here; a reach unknown is taken
    // as reaching.
    for (uint32_t b = 0; b < first; ++b)
        if (b >= reach.GetCount() || reach[b] >= first) {
            first = b;
            break;
        }
    // The systems the bars' pieces hang on, with their pages.
    uint32_t end = last;
    for (uint32_t b = first; b <= last; ++b)
        end = b >= reach.GetCount() ? barCount - 1 : (reach[b] > end ? reach[b] : end);
    if (end >= barCount)
        end = barCount - 1;
    const MVSystem* from = bars[first] ? bars[first]->system : nullptr;
    const MVSystem* to = bars[end] ? bars[end]->system : nullptr;
    window.firstBar = first;
    window.lastBar = last;
    window.firstSystem = from ? from->index : 0;
    window.lastSystem = to ? to->index : count - 1;
    window.firstPage = from && from->page ? from->page->index : 0;
    window.lastPage = to && to->page ? to->page->index : pageCount - 1;
    return true;
}

void MVScore::UpdateScene(MVSceneNode* root, const SceneWindow* window)
{
    if (!root)
        return;
    // Dirty marks asked by the nodes while they refresh are their own.
    MVNodeLink::PlacedScope placed;
    SceneRootState* state = nullptr;
    for (SceneRootState& s : sceneRoots)
        if (s.root == root)
            state = &s;
    if (!state && sceneRoots.Add(SceneRootState{root, 0}))
        state = &sceneRoots[sceneRoots.GetCount() - 1];
    // A bar is visited when something in it changed since this root was
    // last updated, or when it has no node here yet (a new bar, a new
    // root, or one at the address of a root gone). A dirty mark outside a
    // layout can lie anywhere: then everything is visited.
    const uint64_t seen = state ? state->seen : 0;
    // A root without nodes is new, even at the address of one gone.
    const bool whole = seen == 0 || !root->GetFirstChild() || sceneWholeStamp > seen ||
                       MVNodeLink::GetLastUnplacedDirty() > seen;
    auto visit = [&](const MVBar* bar) {
        return bar && (whole || bar->sceneStamp > seen || !bar->links[MVBar::kLinkOwn].Find(root));
    };
    bool all = whole;
    LVector<uint32_t> visited;
    // Bars whose cells' clefs or keys alone changed.
    LVector<uint32_t> headers;
    // Bars only moved in their systems: their own nodes carry the rest.
    LVector<uint32_t> moved;
    auto pick = [&](uint32_t b) {
        if (visit(bars[b])) {
            if (!visited.Add(b))
                // Out of memory: a walk over everything needs no list.
                all = true;
        } else if (bars[b]) {
            if (bars[b]->cellHeaderStamp > seen && !headers.Add(b))
                all = true;
            if (bars[b]->sceneMoveStamp > seen && !moved.Add(b))
                all = true;
        }
    };
    // A bar not stamped since the root saw it kept its nodes there: only
    // the bars stamped since are looked at, while the score listed them.
    LVector<uint32_t> stamped;
    // A window's bars are visited whatever changed: pages and systems as
    // for any root, the bars' loops over the list.
    bool allBars = all;
    if (window) {
        allBars = false;
        for (uint64_t b = window->firstBar; b <= window->lastBar && b < barCount; ++b)
            if (!visited.Add(static_cast<uint32_t>(b)))
                break;
    } else if (!all && BarStampsListed(seen) && GetBarStampsSince(seen, stamped)) {
        for (uint32_t b : stamped)
            if (!all)
                pick(b);
    } else {
        for (uint32_t b = 0; b < barCount && !all; ++b)
            pick(b);
    }
    // Pages and systems the layout did not change since this root saw
    // them keep their nodes; a page or system without a stamp has never
    // been changed by a layout, which a root that saw nothing visits.
    auto changedSince = [&](const LVector<uint64_t>& stamps, uint32_t i) {
        return all || i >= stamps.GetCount() || stamps[i] > seen;
    };
    // Those stamped since, from the log while it holds them, and those
    // without a stamp; else a look at each.
    auto eachChanged = [&](const LVector<uint64_t>& stamps, const IndexStampLog& log, uint32_t count, auto f) {
        LVector<uint32_t> logged;
        if (!all && log.Listed(seen) && log.GetSince(seen, logged)) {
            for (uint32_t i : logged)
                if (i < count && i < stamps.GetCount() && stamps[i] > seen)
                    f(i);
            for (uint64_t i = stamps.GetCount(); i < count; ++i)
                f(static_cast<uint32_t>(i));
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            if (changedSince(stamps, i))
                f(i);
    };
    const uint32_t pagesHeld = pageCount < pageCapacity ? pageCount : pageCapacity;
    auto pageMade = [&](const MVPage* page) {
        return page && (!window || (page->index >= window->firstPage && page->index <= window->lastPage) ||
                        page->index == 0 || page->index + 1 == pagesHeld);
    };
    eachChanged(pageStamps, pageStampLog, pagesHeld, [&](uint32_t i) {
        if (pageMade(pages[i]))
            pages[i]->UpdateScene(root);
    });
    // Title first: the composer and lyricist read its height.
    title.UpdateScene(root);
    composerText.UpdateScene(root);
    lyricistText.UpdateScene(root);
    copyrightText.UpdateScene(root);
    eachChanged(systemStamps, systemStampLog, systemCount < systemCapacity ? systemCount : systemCapacity,
                [&](uint32_t i) {
                    if (systems[i] && (!window || (i >= window->firstSystem && i <= window->lastSystem) ||
                                       pageMade(systems[i]->page)))
                        systems[i]->UpdateScene(root);
                });
    if (!allBars)
        for (uint32_t b : moved)
            bars[b]->UpdateScene(root);
    const uint64_t count = allBars ? barCount : visited.GetCount();
    auto barAt = [&](uint64_t i) -> MVBar* { return allBars ? bars[i] : bars[visited[i]]; };
    for (uint64_t i = 0; i < count; ++i)
        if (MVBar* bar = barAt(i))
            bar->UpdateScene(root);
    for (uint64_t i = 0; i < count; ++i) {
        MVBar* bar = barAt(i);
        if (!bar)
            continue;
        for (uint32_t s = 0; s < staveCount; ++s)
            if (MVSceneStaveShown(staves[s]))
                if (MVCell* cell = bar->GetCell(s))
                    cell->UpdateScene(root);
    }
    for (uint64_t i = 0; !allBars && i < headers.GetCount(); ++i) {
        MVBar* bar = bars[headers[i]];
        for (uint32_t s = 0; s < staveCount; ++s)
            if (MVSceneStaveShown(staves[s]))
                if (MVCell* cell = bar->GetCell(s))
                    cell->UpdateScene(root);
    }
    for (uint64_t i = 0; i < count; ++i) {
        MVBar* barPointer = barAt(i);
        if (!barPointer)
            continue;
        MVBar& bar = *barPointer;
        for (uint32_t s = 0; s < staveCount; ++s) {
            MVCell* cell = MVSceneStaveShown(staves[s]) ? bar.GetCell(s) : nullptr;
            if (!cell)
                continue;
            for (MVVoice& voice : cell->voices) {
                for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                    note->UpdateScene(root);
                    uint32_t guard = 0;
                    for (MVGraceNote* grace = note->graceNotes; grace && guard++ < kMVScoreSceneChainGuard;
                         grace = grace->graceNotes) {
                        grace->UpdateScene(root);
                        for (MVPitch* pitch : grace->pitches)
                            if (pitch)
                                pitch->UpdateScene(root);
                    }
                    UpdatePitchScene(note, root);
                    // Slurs from their start: the note's, then its grace notes'.
                    guard = 0;
                    for (MVBaseNote* n = note; n && guard++ < kMVScoreSceneChainGuard; n = n->graceNotes)
                        for (MVSlur* slur : n->Marks().slurs)
                            if (slur->start == n)
                                slur->UpdateScene(root);
                }
                for (MVBeam* beam = voice.beams.GetHead(); beam; beam = beam->next)
                    beam->UpdateScene(root);
                for (MVTuplet* tuplet = voice.tuplets.GetHead(); tuplet; tuplet = tuplet->next)
                    tuplet->UpdateScene(root);
            }
            for (MVCellText* mark = cell->cellTexts.GetHead(); mark; mark = static_cast<MVCellText*>(mark->next))
                mark->UpdateScene(root);
            for (MVDynamics* mark = cell->dynamics.GetHead(); mark; mark = static_cast<MVDynamics*>(mark->next))
                mark->UpdateScene(root);
            if (cell->HasRangeMarks()) {
                const MVCellRangeMarks& marks = cell->Marks();
                for (MVHairpin* mark : marks.hairpins)
                    if (mark)
                        mark->UpdateScene(root);
                // Octave and pedal lines show on standard staves only.
                const bool standard = cell->stave && cell->stave->staffType == MVStaffTypeStandard;
                for (MVOctaveMark* mark : marks.octaveMarks)
                    if (mark && standard)
                        mark->UpdateScene(root);
                    else if (mark)
                        mark->ClearLinks();
                for (MVPedalLine* mark : marks.pedalLines)
                    if (mark && standard)
                        mark->UpdateScene(root);
                    else if (mark)
                        mark->ClearLinks();
                for (MVGuitarLine* mark : marks.guitarLines)
                    if (mark)
                        mark->UpdateScene(root);
                for (MVVibrato* mark : marks.vibratos)
                    if (mark)
                        mark->UpdateScene(root);
            }
            for (MVChord* mark = cell->chords.GetHead(); mark; mark = static_cast<MVChord*>(mark->next))
                mark->UpdateScene(root);
            for (MVHandbellMark* mark = cell->handbellMarks.GetHead(); mark;
                 mark = static_cast<MVHandbellMark*>(mark->next))
                mark->UpdateScene(root);
        }
        // Tempo changes are shown once per bar, on the top stave; one
        // bound elsewhere leaves every scene.
        MVCell* top = bar.GetCell(0);
        for (MVDynamicTempo* mark = bar.dynamicTempos.GetHead(); mark;
             mark = static_cast<MVDynamicTempo*>(mark->next)) {
            if (top && mark->cell == top)
                mark->UpdateScene(root);
            else
                mark->link.Clear();
        }
    }
    // Last: they hang on cell and system nodes made above.
    for (MVSimile* simile = similes.GetHead(); simile; simile = simile->next)
        simile->UpdateScene(root);
    // A window's endings start in it: the reach brought in those that
    // run into it.
    for (MVVoltaBracket* bracket = voltaBrackets.GetHead(); bracket; bracket = bracket->next)
        if (!window || (bracket->startBar && bracket->startBar->index >= window->firstBar &&
                        bracket->startBar->index <= window->lastBar))
            bracket->UpdateScene(root);
    if (state && window) {
        // Some bars are missing here: the next update of the root sees it
        // as new.
        uint64_t kept = 0;
        for (uint64_t i = 0; i < sceneRoots.GetCount(); ++i)
            if (&sceneRoots[i] != state)
                sceneRoots[kept++] = sceneRoots[i];
        sceneRoots.SetCount(kept);
        state = nullptr;
    } else if (state) {
        state->seen = MVNodeLink::Now();
    }
    // A root gone stays listed and would hold the logs back until they
    // fill: with the logs half full, the roots furthest behind are
    // forgotten (one that comes back is visited whole).
    const uint64_t logged = barStamps.GetCount() > systemStampLog.entries.GetCount() ? barStamps.GetCount()
                                                                                      : systemStampLog.entries.GetCount();
    if (logged > kBarStampLogLimit / 2 && sceneRoots.GetCount() > 1) {
        uint64_t behind = layoutTick;
        for (const SceneRootState& s : sceneRoots)
            if (&s != state && s.seen < behind)
                behind = s.seen;
        uint64_t kept = 0;
        for (uint64_t i = 0; i < sceneRoots.GetCount(); ++i)
            if (&sceneRoots[i] == state || sceneRoots[i].seen > behind)
                sceneRoots[kept++] = sceneRoots[i];
        sceneRoots.SetCount(kept);
    }
    // What every root has seen, and the layout has read, no scan asks for.
    uint64_t oldest = layoutTick;
    for (const SceneRootState& s : sceneRoots)
        if (s.seen < oldest)
            oldest = s.seen;
    TrimBarStamps(oldest);
    systemStampLog.Trim(oldest);
    pageStampLog.Trim(oldest);
}
