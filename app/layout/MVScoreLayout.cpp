#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/layout/MVLayoutSignature.h"
#include "app/model/MVScore.h"

// The layout driver: one pass over the whole score in a fixed order of
// steps. Only the note geometry of a voice is gated by its changed flag.
// The scene is told only what changed: a bar or system whose view the
// pass leaves as it was keeps its nodes.

namespace {

// A bar wider than the room by less than this still fits (millimetres,
// and stave heights for the one-bar squeeze).
constexpr float kMVScoreLayoutFitTolerance = 0.0001f;

// Millimetres to stave heights; 0 when the stave height gives no finite
// answer (a stave height of 0 must not spread NaN through the layout).
float MVScoreLayoutPerUnit(float mm, float unit)
{
    if (unit == 0)
        return 0;
    const float v = mm / unit;
    return std::isfinite(v) ? v : 0;
}

float MVScoreLayoutHeaderWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// Stave heights.
float MVScoreLayoutBarWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

// The score settings the header of every bar depends on.
uint64_t MVScoreLayoutHeaderSettings(const MVScore& score)
{
    uint64_t h = kMVLayoutSignatureStart;
    const int64_t values[] = {score.clefRepetition,    score.keyRepetition, score.timeRepetition,
                              score.measureNumberMode, score.staveCount,
                              score.staveCount && score.staves[0] ? score.staves[0]->staffType : -1};
    for (int64_t v : values)
        h = MVLayoutMix(h, static_cast<uint64_t>(v));
    return h;
}

// ComputeBarLayout, or its last result when nothing it reads has changed:
// the cells of the bar and of the one before change only with their voices
// (or with a change that makes the whole layout run again).
void MVScoreLayoutBarHeader(MVScore& score, MVBar& bar, const MVBar* previous, bool firstInSystem,
                            bool firstSystemOnPage, uint64_t settings)
{
    MVBarHeaderMemo& m = bar.headerMemo;
    const bool same = !score.bLayoutWhole && m.valid && !bar.bVoicesChanged &&
                      !(previous && previous->bVoicesChanged) && m.previous == previous && m.settings == settings &&
                      m.time == bar.timeSignature && m.startBarLine == bar.startBarLine &&
                      (!previous || (m.previousTime == previous->timeSignature &&
                                     m.previousEndBarLine == previous->endBarLine));
    if (same)
        for (const MVBarHeaderMemo::Placed& p : m.placed)
            if (p.valid && p.firstInSystem == firstInSystem && p.firstSystemOnPage == firstSystemOnPage) {
                bar.showClef = p.showClef;
                bar.showKey = p.showKey;
                bar.showTime = p.showTime;
                bar.showStartRepeat = p.showStartRepeat;
                bar.showMeasureNumber = p.showMeasureNumber;
                bar.clefWidth = p.clefWidth;
                bar.keyWidth = p.keyWidth;
                bar.timeWidth = p.timeWidth;
                bar.repeatMargin = p.repeatMargin;
                bar.extraWidth = 0;
                return;
            }
    auto take = [&bar](MVBarHeaderMemo::Placed& p, bool first, bool firstOnPage) {
        p.firstInSystem = first;
        p.firstSystemOnPage = firstOnPage;
        p.showClef = bar.showClef;
        p.showKey = bar.showKey;
        p.showTime = bar.showTime;
        p.showStartRepeat = bar.showStartRepeat;
        p.showMeasureNumber = bar.showMeasureNumber;
        p.clefWidth = bar.clefWidth;
        p.keyWidth = bar.keyWidth;
        p.timeWidth = bar.timeWidth;
        p.repeatMargin = bar.repeatMargin;
        p.valid = true;
    };
    // The other placement kept stands only for what it was computed from.
    // Made new, it is computed at once: the first bar inserted early in a
    // long score moves thousands of bars into or out of a system's start.
    MVBarHeaderMemo::Placed other{};
    if (same) {
        other = m.placed[0];
    } else if (previous) {
        score.ComputeBarLayout(&bar, previous, !firstInSystem, firstSystemOnPage);
        take(other, !firstInSystem, firstSystemOnPage);
    }
    score.ComputeBarLayout(&bar, previous, firstInSystem, firstSystemOnPage);
    m.placed[1] = other;
    m.previous = previous;
    m.settings = settings;
    m.time = bar.timeSignature;
    m.previousTime = previous ? previous->timeSignature : MVTimeSignature{};
    m.startBarLine = bar.startBarLine;
    m.previousEndBarLine = previous ? previous->endBarLine : -1;
    take(m.placed[0], firstInSystem, firstSystemOnPage);
    m.valid = true;
}

// The state of the line and page breaking loop.
struct MVScoreLayoutBreaker {
    MVScore& score;
    float halfSpacing = 0;
    MVSystem* system = nullptr;
    MVPage* page = nullptr;
    float room = 0;
    float pageRoom = 0;
    float nextTop = 0;
    float usedX = 0;
    bool firstInSystem = true;
    bool firstSystemOnPage = true;
    // The current system was opened for the bar now being tried.
    bool fresh = false;
    MVBar* previous = nullptr;
    // Resuming after an edit: bars up to lastChanged differ from the last
    // layout; once a later bar opens the system it opened before, at the
    // same place, everything after is as it was and the run stops.
    bool resuming = false;
    uint32_t lastChanged = 0;
    uint32_t oldSystemCount = 0;
    uint32_t oldPageCount = 0;
    bool converged = false;
    uint32_t convergedBar = 0;
    // Pages as the last layout left them, saved when first touched.
    struct OldPage {
        MVPage* page;
        uint32_t firstSystem;
        uint32_t systemCount;
    };
    LVector<OldPage> oldPages;

    explicit MVScoreLayoutBreaker(MVScore& s) : score(s) {}

    void SavePage(MVPage* p)
    {
        if (!resuming || !p || p->index >= oldPageCount)
            return;
        for (const OldPage& o : oldPages)
            if (o.page == p)
                return;
        oldPages.Add(OldPage{p, p->firstSystem, p->systemCount});
    }

    // The state before the first bar of system s0 is tried, from the
    // systems before it.
    bool Resume(uint32_t s0, uint32_t changedUpTo)
    {
        resuming = true;
        lastChanged = changedUpTo;
        oldSystemCount = score.systemCount;
        oldPageCount = score.pageCount;
        if (s0 > 0) {
            MVSystem* before = score.systems[s0 - 1];
            if (!before->page || s0 - 1 >= score.layoutPageRooms.GetCount())
                return false;
            page = before->page;
            SavePage(page);
            nextTop = before->top + before->ComputeHeight(score);
            pageRoom = score.layoutPageRooms[s0 - 1];
            score.pageCount = page->index + 1;
            page->systemCount = s0 - page->firstSystem;
            const uint32_t first = score.systems[s0]->firstBar;
            previous = first > 0 && first <= score.barCount ? score.bars[first - 1] : nullptr;
        } else {
            score.pageCount = 0;
        }
        score.systemCount = s0;
        return true;
    }

    // False when the pools could not grow.
    bool OpenSystem(const MVBar& bar)
    {
        if (previous && system && previous->system == system)
            previous->extraWidth = std::fmax(0.0f, MVScoreLayoutPerUnit(room, score.staveHeight));
        MVSystem* next = score.AllocateSystem(score.systemCount);
        if (!next)
            return false;
        const float h = next->ComputeHeight(score);
        const bool newPage = !page || halfSpacing + h > pageRoom || bar.layoutBreak == 3 || bar.layoutBreak == 4;
        if (newPage) {
            MVPage* opened = score.AllocatePage(score.pageCount);
            if (!opened)
                return false;
            SavePage(opened);
            page = opened;
            pageRoom = score.pageHeight - score.bottomMargin;
            nextTop = 0;
            if (score.pageCount == 1) {
                nextTop = score.GetTopPlaceholderTextAreaHeight();
                pageRoom -= nextTop;
            }
            page->firstSystem = next->index;
            page->systemCount = 1;
        } else {
            ++page->systemCount;
        }
        next->partLabelMode = score.ComputePartLabelMode(newPage, score.pageCount == 1);
        // Leave the music at least three stave heights of the page.
        const float minimum = 3 * score.staveHeight;
        if (minimum > score.pageWidth - next->rightOffset)
            next->rightOffset = score.pageWidth - minimum;
        if (next->leftOffset > score.pageWidth - next->rightOffset - minimum)
            next->leftOffset = score.pageWidth - next->rightOffset - minimum;
        room = score.pageWidth - (next->rightOffset + next->leftOffset) -
               (score.GetPartLabelIndent(next->partLabelMode) + score.braceIndent);
        next->page = page;
        next->firstBar = kMVIndexNone;
        next->barCount = 0;
        next->top = nextTop;
        nextTop += h;
        pageRoom -= h;
        usedX = 0;
        system = next;
        fresh = true;
        firstInSystem = true;
        firstSystemOnPage = newPage;
        if (score.layoutPageRooms.GetCount() <= next->index)
            score.layoutPageRooms.SetSize(next->index + 1);
        if (score.layoutPageRooms.GetCount() > next->index)
            score.layoutPageRooms[next->index] = pageRoom;
        return true;
    }

    // Bar i opens a system again where it opened one last time, past the
    // change: the old layout from here on stands.
    bool Converge(const MVSystem& old, float top, const MVPage* oldPage, int32_t labelMode, uint32_t barCount,
                  uint32_t i, uint64_t settings, float extra)
    {
        if (system != &old || system->top != top || system->page != oldPage || system->partLabelMode != labelMode)
            return false;
        // The bar was tried at the end of the system before; it opens this
        // one as it did, with the header of a first bar, and keeps its
        // extra width.
        MVBar& bar = *score.bars[i];
        MVScoreLayoutBarHeader(score, bar, previous, true, firstSystemOnPage, settings);
        bar.extraWidth = extra;
        system->firstBar = i;
        system->barCount = barCount;
        for (const OldPage& o : oldPages)
            if (o.page == page)
                page->systemCount = (system->index - page->firstSystem) + (o.firstSystem + o.systemCount - system->index);
        score.systemCount = oldSystemCount;
        score.pageCount = oldPageCount;
        converged = true;
        convergedBar = i;
        return true;
    }

    void Place(MVBar& bar, float width)
    {
        // Its nodes stay under the old system's node until the scene
        // update moves them.
        bar.system = system;
        bar.systemX = MVScoreLayoutPerUnit(usedX, score.staveHeight);
        if (system->firstBar == kMVIndexNone)
            system->firstBar = bar.index;
        ++system->barCount;
        usedX += width;
        room -= width;
        previous = &bar;
        fresh = false;
        firstInSystem = false;
    }

    void Run(uint32_t i = 0)
    {
        halfSpacing = (score.systemSpacing * score.staveHeight + score.systemSpacingMM) * 0.5f;
        const uint64_t settings = MVScoreLayoutHeaderSettings(score);
        while (i < score.barCount) {
            MVBar& bar = *score.bars[i];
            // What the last layout left, should the run stop at this bar.
            const float extra = bar.extraWidth;
            MVScoreLayoutBarHeader(score, bar, previous, firstInSystem, firstSystemOnPage, settings);
            const float width = MVScoreLayoutBarWidth(bar) * score.staveHeight;
            // A fresh system takes its bar whatever its width or break:
            // every bar is placed after at most one retry.
            const bool open =
                !system || (!fresh && (width > room + kMVScoreLayoutFitTolerance || bar.layoutBreak != 0));
            if (open) {
                MVSystem* old = bar.system;
                const bool candidate = resuming && i > lastChanged && old && old->firstBar == i &&
                                       old->index == score.systemCount && old->index < oldSystemCount;
                const float oldTop = candidate ? old->top : 0;
                const MVPage* oldPage = candidate ? old->page : nullptr;
                const int32_t oldLabel = candidate ? old->partLabelMode : 0;
                const uint32_t oldBars = candidate ? old->barCount : 0;
                if (!OpenSystem(bar))
                    break;
                if (candidate && Converge(*old, oldTop, oldPage, oldLabel, oldBars, i, settings, extra))
                    return;
                continue;
            }
            Place(bar, width);
            ++i;
        }
        // Out of memory: the bars not placed are not laid out.
        for (; i < score.barCount; ++i) {
            score.bars[i]->DetachFromScene();
            score.bars[i]->system = nullptr;
        }
        if (previous && room > 0)
            previous->extraWidth = MVScoreLayoutPerUnit(room, score.staveHeight);
    }
};

// What the line breaking redid: systems first to end - 1 and bars first
// to end - 1; everything else stands as the last layout left it.
struct MVScoreLayoutRange {
    uint32_t firstSystem = 0;
    uint32_t endSystem = 0;
    uint32_t firstBar = 0;
    uint32_t endBar = 0;
};

MVScoreLayoutRange MVScoreLayoutBreakLines(MVScore& score)
{
    score.systemCount = 0;
    score.pageCount = 0;
    MVScoreLayoutBreaker breaker(score);
    if (score.barCount > 0)
        breaker.Run();
    return {0, score.systemCount, 0, score.barCount};
}

// Breaks again from system s0, whose first bar is the first to try; false
// when the state there cannot be had (then a whole breaking is due).
bool MVScoreLayoutResumeLines(MVScore& score, uint32_t s0, uint32_t lastChanged, MVScoreLayoutRange& range)
{
    MVScoreLayoutBreaker breaker(score);
    const uint32_t firstBar = score.systems[s0]->firstBar;
    const uint32_t systems = score.systemCount, pages = score.pageCount;
    if (!breaker.Resume(s0, lastChanged)) {
        score.systemCount = systems;
        score.pageCount = pages;
        return false;
    }
    breaker.Run(firstBar);
    range.firstSystem = s0;
    // Stopped: up to the system the run met again, which it reopened.
    range.endSystem = score.systemCount;
    if (breaker.converged && score.bars[breaker.convergedBar]->system)
        range.endSystem = score.bars[breaker.convergedBar]->system->index + 1;
    range.firstBar = firstBar;
    range.endBar = breaker.converged ? breaker.convergedBar : score.barCount;
    return true;
}

// A bar alone in a system that is too wide is squeezed as far as its
// notes allow.
void MVScoreLayoutSqueezeOneBarSystems(MVScore& score, const MVScoreLayoutRange& range)
{
    for (uint32_t j = range.firstSystem; j < range.endSystem && j < score.systemCount; ++j) {
        MVSystem* system = score.systems[j];
        if (system->barCount != 1 || system->firstBar >= score.barCount)
            continue;
        MVBar* bar = score.bars[system->firstBar];
        const float available = MVScoreLayoutPerUnit(system->ComputeWidth(), score.staveHeight);
        if (MVScoreLayoutBarWidth(*bar) > available + kMVScoreLayoutFitTolerance) {
            bar->bodyWidth = score.ConstrainBarWidth(bar, available - MVScoreLayoutHeaderWidth(*bar));
            bar->extraWidth = 0;
        }
    }
}

// The leftmost grace note in front of a note; null when it has none.
MVGraceNote* MVScoreLayoutLeftmostGrace(MVBaseNote* note)
{
    MVGraceNote* grace = note->graceNotes;
    while (grace && grace->graceNotes)
        grace = grace->graceNotes;
    return grace;
}

// The grace notes of the note from left to right, then the note itself.
template <class F>
void MVScoreLayoutForNoteAndGraces(MVNote* note, F f)
{
    for (MVBaseNote* g = MVScoreLayoutLeftmostGrace(note); g && g != note;) {
        MVBaseNote* right = static_cast<MVGraceNote*>(g)->host;
        f(g);
        g = right;
    }
    f(note);
}

// Everything drawn in the cell is refreshed; the bar is visited. Once for
// all the voices of the cell laid out, after the last of them.
void MVScoreLayoutMarkCellScenes(MVCell& cell)
{
    cell.link.Dirty();
    if (!cell.bar)
        return;
    cell.bar->MarkSceneChanged();
    // Tempo changes hang on the bar's node, out of the cell's reach: those
    // bound to a note of the cell follow it from here.
    for (MVDynamicTempo* tempo = cell.bar->dynamicTempos.GetHead(); tempo;
         tempo = static_cast<MVDynamicTempo*>(tempo->next))
        if (tempo->cell == &cell && tempo->binding.note)
            tempo->link.Dirty();
}

// Staff positions, beams, stems and heads of a voice's notes.
void MVScoreLayoutPlaceVoiceNotes(MVScore& score, MVVoice& voice)
{
    bool ties = false;
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
        MVScoreLayoutForNoteAndGraces(note, [&score](MVBaseNote* n) { score.ComputePitchStaffPositions(n); });
        bool tied = false;
        for (const MVPitch* p : note->pitches)
            tied = tied || (p && p->Marks().tie);
        note->bStartsTie = tied;
        ties = ties || tied;
    }
    voice.bMayStartTies = ties;
    score.ResetVoice(&voice);
    score.ComputeBeaming(&voice);
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        MVScoreLayoutForNoteAndGraces(note, [&score](MVBaseNote* n) {
            if (!n->beam)
                score.CorrectStemOrientationForTwoNoteTremolo(n);
            score.ComputeNoteLayout(n);
        });
}

// False when tuplets of the voice wait for the tuplet step. The caller
// marks the voice's cell for the scene.
bool MVScoreLayoutChangedVoice(MVScore& score, MVVoice& voice)
{
    // An empty voice (three of a new cell's four) has nothing to place:
    // what the full pass would leave is no beams and the pass's serial.
    if (voice.notes.IsEmpty() && voice.tuplets.IsEmpty()) {
        voice.bMayStartTies = false;
        voice.beams.Clear();
        voice.bChanged = false;
        voice.connectionSerial = score.connectionSerial;
        return true;
    }
    MVScoreLayoutPlaceVoiceNotes(score, voice);
    voice.bChanged = false;
    // While the voice is at hand.
    const bool done = score.ComputeVoiceConnections(voice);
    score.ComputeVoiceLyricsLayout(voice);
    return done;
}

// Note geometry of the changed voices, on every visible stave (staves
// hidden in a system included). Ties and range marks join here. Only bars
// told of a changed voice are looked into; a bar keeps the mark while a
// hidden stave still holds one.
bool MVScoreLayoutNotePassBar(MVScore& score, MVBar* bar)
{
    if (!bar->bVoicesChanged)
        return false;
    bool pending = false;
    // Every voice laid out here, connections and all.
    bool whole = true;
    for (uint32_t s = 0; s < score.staveCount; ++s) {
        MVCell* cell = bar->GetCell(s);
        if (!cell)
            continue;
        const bool visible = score.IsStaveShown(s);
        whole = whole && visible;
        bool laidOut = false;
        for (MVVoice& voice : cell->voices) {
            if (!voice.bChanged) {
                whole = false;
                continue;
            }
            if (visible) {
                whole = MVScoreLayoutChangedVoice(score, voice) && whole;
                bar->bContentsLaidOut = true;
                laidOut = true;
            } else {
                pending = true;
            }
        }
        if (laidOut) {
            MVScoreLayoutMarkCellScenes(*cell);
            score.ComputeCellRangeMarksLayout(*cell);
        }
    }
    if (whole)
        bar->connectionSerial = score.connectionSerial;
    bar->bVoicesChanged = pending;
    return pending;
}

// Over the bars told of a changed voice: all of them, or the list the
// planning found. Whether a bar kept changed voices.
bool MVScoreLayoutNotePass(MVScore& score, const LVector<uint32_t>* bars)
{
    bool pending = false;
    if (!bars) {
        for (uint32_t b = 0; b < score.barCount; ++b)
            pending = MVScoreLayoutNotePassBar(score, score.bars[b]) || pending;
        return pending;
    }
    for (uint32_t b : *bars)
        if (b < score.barCount)
            pending = MVScoreLayoutNotePassBar(score, score.bars[b]) || pending;
    return pending;
}

// Millimetres on the page of every bar and of its cells; cells of staves
// hidden in the system keep their old place. The cells of a bar that kept
// its place, its contents and its system's geometry keep theirs too.
void MVScoreLayoutPageCoordinates(MVScore& score, const MVScoreLayoutRange& range)
{
    const float unit = score.staveHeight;
    const MVSystem* current = nullptr;
    float x = 0;
    for (uint32_t b = range.firstBar; b < range.endBar && b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        MVSystem* system = bar->system;
        if (!system)
            continue;
        if (system != current)
            x = system->ComputeLeft();
        current = system;
        const bool kept = !score.bLayoutWhole && !system->bGeometryChanged && !bar->bContentsLaidOut &&
                          bar->layoutView.valid && bar->layoutView.system == system && bar->pageX == x &&
                          bar->pageY == system->top;
        bar->pageX = x;
        bar->pageY = system->top;
        x += MVScoreLayoutBarWidth(*bar) * unit;
        if (kept)
            continue;
        const MVScore* owner = system->page ? system->page->score : nullptr;
        const uint32_t staves = owner ? owner->staveCount : 0;
        float y = system->top;
        for (uint32_t j = 0; j < staves && j < system->perStaveCount; ++j) {
            MVCell* cell = bar->GetCell(j);
            if (!cell || system->hidden[j] || !score.IsStaveShown(j))
                continue;
            cell->pageX = bar->pageX;
            cell->pageY = y + system->staveSpacing[j] * unit;
            y = cell->pageY + score.staves[j]->GetStaveHeight() * unit;
        }
    }
}

// Which stave stands at each place, in which part, whether it shows, and
// its height and lines: what every system's cells are placed by besides
// its own spacings, and what its node and bar lines draw across the
// parts. A stave moved, added or taken away changes it even where the
// heights stay, so that no node keeps the place of the stave before.
uint64_t MVScoreLayoutStaveSignature(const MVScore& score)
{
    uint64_t h = kMVLayoutSignatureStart;
    for (uint32_t j = 0; j < score.staveCount; ++j) {
        const MVStave* stave = score.staves[j];
        h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(stave));
        h = MVLayoutMix(h, stave ? reinterpret_cast<uintptr_t>(stave->part) : 0);
        const bool visible = score.IsStaveShown(j);
        h = MVLayoutMix(h, visible ? 1 : 0);
        if (!visible)
            continue;
        h = MVLayoutMixFloat(h, stave->GetStaveHeight());
        h = MVLayoutMix(h, static_cast<uint64_t>(stave->staffType) << 32 | stave->lineCount);
        h = MVLayoutMixFloat(h, stave->lineDistance);
    }
    return h;
}

uint64_t MVScoreLayoutMixText(uint64_t h, const LStringLongTemplate<char>& text)
{
    const char* s = text.GetLength() ? text.GetString() : "";
    return MVLayoutMixBytes(h, s, std::strlen(s));
}

// The part names the system nodes draw.
uint64_t MVScoreLayoutLabelSignature(const MVScore& score)
{
    uint64_t h = kMVLayoutSignatureStart;
    for (const MVPart* part = score.parts.GetHead(); part; part = part->next) {
        h = MVLayoutMix(h, part->visible ? 1 : 0);
        h = MVScoreLayoutMixText(h, part->name);
        h = MVScoreLayoutMixText(h, part->shortName);
    }
    return h;
}

// A part renamed redraws every system's own node, where the names stand,
// and leaves the bars their nodes.
void MVScoreLayoutMarkLabels(MVScore& score)
{
    const uint64_t labels = MVScoreLayoutLabelSignature(score);
    if (labels == score.labelSignature)
        return;
    score.labelSignature = labels;
    const uint64_t tick = MVNodeLink::Tick();
    if (score.systemStamps.GetCount() < score.systemCount)
        score.systemStamps.SetSize(score.systemCount);
    if (score.systemStamps.GetCount() < score.systemCount)
        // Without memory every root visits every system.
        score.sceneWholeStamp = tick;
    for (uint32_t j = 0; j < score.systemCount && j < score.systemCapacity; ++j) {
        score.systems[j]->link.DirtyOwn();
        if (j < score.systemStamps.GetCount())
            score.StampSystem(j, tick);
    }
}

// Where a system stands (page, place, width, label): the start that both
// its signatures share, worked out once for the two.
uint64_t MVScoreLayoutSystemPlace(const MVSystem& system, uint64_t staves)
{
    uint64_t h = MVLayoutMix(kMVLayoutSignatureStart, staves);
    h = MVLayoutMix(h, system.page ? system.page->index : kMVIndexNone);
    h = MVLayoutMixFloat(h, system.top);
    h = MVLayoutMixFloat(h, system.leftOffset);
    h = MVLayoutMixFloat(h, system.rightOffset);
    h = MVLayoutMixFloat(h, system.ComputeLeft());
    h = MVLayoutMixFloat(h, system.ComputeWidth());
    return MVLayoutMix(h, static_cast<uint32_t>(system.partLabelMode));
}

uint64_t MVScoreLayoutSystemSignature(const MVSystem& system, uint64_t place, bool withBars = true)
{
    uint64_t h = place;
    if (withBars) {
        h = MVLayoutMix(h, system.firstBar);
        h = MVLayoutMix(h, system.barCount);
    }
    h = MVLayoutMix(h, system.perStaveCount);
    if (system.IsValid())
        for (uint32_t j = 0; j < system.perStaveCount; ++j) {
            h = MVLayoutMixFloat(h, system.staveSpacing[j]);
            h = MVLayoutMixFloat(h, system.extraSpacingMM[j]);
            h = MVLayoutMix(h, system.hidden[j] ? 1 : 0);
        }
    // Never 0, the value of a system not yet laid out.
    return h | 1;
}

uint64_t MVScoreLayoutSystemStaves(uint64_t staveSignature, const MVSystem& system)
{
    uint64_t h = MVLayoutMix(kMVLayoutSignatureStart, system.perStaveCount);
    if (system.IsValid())
        for (uint32_t j = 0; j < system.perStaveCount; ++j) {
            h = MVLayoutMixFloat(h, system.staveSpacing[j]);
            h = MVLayoutMix(h, system.hidden[j] ? 1 : 0);
        }
    h = MVLayoutMixFloat(h, system.GetTopStaveSpacing());
    return MVLayoutMix(h, staveSignature);
}

// Clefs and keys of the bar's own cells.
uint64_t MVScoreLayoutOwnCellSignature(const MVBar& bar)
{
    uint64_t h = kMVLayoutSignatureStart;
    for (uint32_t j = 0; j < bar.cellCount; ++j) {
        const MVCell* cell = bar.cells[j];
        h = MVLayoutMix(h, cell ? (static_cast<uint64_t>(cell->clef) << 8 | cell->key) : 0xFFFF);
    }
    return h;
}

// The stave signature of the last system asked for: the bars of a system
// are marked one after another, and each would walk every stave again.
struct MVScoreLayoutStavesMemo {
    const MVSystem* system = nullptr;
    uint64_t value = 0;
    // The score's staves, the same for every system of a pass.
    bool staved = false;
    uint64_t staves = 0;
    // The own cell signature of the bar whose view was taken last: the bar
    // after it reads it instead of every cell of both bars again.
    const MVBar* signedBar = nullptr;
    uint64_t ownCells = 0;

    // The clefs and keys of the bar's cells and of the bar before.
    uint64_t CellSignature(const MVBar& bar, const MVBar* previous)
    {
        uint64_t h = kMVLayoutSignatureStart;
        if (previous)
            h = MVLayoutMix(h, previous == signedBar ? ownCells : MVScoreLayoutOwnCellSignature(*previous));
        else
            h = MVLayoutMix(h, 0xFFFFFFFFull);
        signedBar = &bar;
        ownCells = MVScoreLayoutOwnCellSignature(bar);
        return MVLayoutMix(h, ownCells);
    }

    uint64_t Get(const MVScore& score, const MVSystem& s)
    {
        if (system != &s) {
            if (!staved) {
                staves = MVScoreLayoutStaveSignature(score);
                staved = true;
            }
            system = &s;
            value = MVScoreLayoutSystemStaves(staves, s);
        }
        return value;
    }
};

MVBarLayoutView MVScoreLayoutBarView(const MVScore& score, const MVBar& bar, uint32_t b, bool cellsChanged,
                                     MVScoreLayoutStavesMemo& staves)
{
    MVBarLayoutView view;
    view.system = bar.system;
    view.page = bar.system ? bar.system->page : nullptr;
    view.index = bar.index;
    view.measureNumber = bar.measureNumber;
    view.systemX = bar.systemX;
    view.clefWidth = bar.clefWidth;
    view.keyWidth = bar.keyWidth;
    view.timeWidth = bar.timeWidth;
    view.bodyWidth = bar.bodyWidth;
    view.extraWidth = bar.extraWidth;
    view.repeatMargin = bar.repeatMargin;
    view.pageX = bar.pageX;
    view.pageY = bar.pageY;
    // Clefs and keys change only with the voices of their cells, or with a
    // stave or bar coming or going, which moves the bar's index.
    view.cellSignature = cellsChanged || !bar.layoutView.valid || bar.layoutView.index != bar.index
                             ? staves.CellSignature(bar, b > 0 ? score.bars[b - 1] : nullptr)
                             : bar.layoutView.cellSignature;
    view.timeSignature = bar.timeSignature;
    view.endBarLine = bar.endBarLine;
    view.startBarLine = bar.startBarLine;
    view.repeatMark = bar.repeatMark;
    view.multiRestCount = bar.multiRestCount;
    view.layoutBreak = bar.layoutBreak;
    view.showClef = bar.showClef;
    view.showKey = bar.showKey;
    view.showTime = bar.showTime;
    view.showStartRepeat = bar.showStartRepeat;
    view.showMeasureNumber = bar.showMeasureNumber;
    const MVBar* next = b + 1 < score.barCount ? score.bars[b + 1] : nullptr;
    view.lastInSystem = !next || next->system != bar.system;
    view.firstInSystem = bar.system && bar.system->firstBar == bar.index;
    view.systemStaves = bar.system ? staves.Get(score, *bar.system) : 0;
    view.valid = true;
    return view;
}

// The old view put where the new one stands, with the number it shows
// now (a shown number is refreshed on its own).
MVBarLayoutView MVScoreLayoutPlacedAs(const MVBarLayoutView& old, const MVBarLayoutView& view)
{
    MVBarLayoutView placed = old;
    placed.system = view.system;
    placed.page = view.page;
    placed.index = view.index;
    placed.systemX = view.systemX;
    placed.pageX = view.pageX;
    placed.pageY = view.pageY;
    placed.measureNumber = view.measureNumber;
    return placed;
}

// Whether the two views differ only in where the bar stands: its nodes are
// then moved as they are.
bool MVScoreLayoutMovedOnly(const MVBarLayoutView& old, const MVBarLayoutView& view)
{
    if (!old.valid || !view.valid)
        return false;
    MVBarLayoutView placed = MVScoreLayoutPlacedAs(old, view);
    // Only a repeat closing a system draws its end differently there.
    if (view.endBarLine != MVBarLineDoubleRepeat && view.endBarLine != MVBarLineBeginRepeat)
        placed.lastInSystem = view.lastInSystem;
    return placed == view;
}

// Whether the two views differ only in where the bar stands and in its
// header: a bar that comes to open a system or stops opening one. Its
// notes keep their shape; they only move by the change of the header.
bool MVScoreLayoutReheadedOnly(const MVBarLayoutView& old, const MVBarLayoutView& view)
{
    if (!old.valid || !view.valid)
        return false;
    MVBarLayoutView placed = MVScoreLayoutPlacedAs(old, view);
    placed.clefWidth = view.clefWidth;
    placed.keyWidth = view.keyWidth;
    placed.timeWidth = view.timeWidth;
    placed.extraWidth = view.extraWidth;
    placed.repeatMargin = view.repeatMargin;
    placed.showClef = view.showClef;
    placed.showKey = view.showKey;
    placed.showTime = view.showTime;
    placed.showStartRepeat = view.showStartRepeat;
    placed.showMeasureNumber = view.showMeasureNumber;
    placed.lastInSystem = view.lastInSystem;
    placed.firstInSystem = view.firstInSystem;
    return placed == view;
}

// Whether the bar's cells hold only notes and beams: no ties, slurs,
// lyrics, tuplets, range marks, pitch connections or cell marks, which
// other nodes draw from where the notes stand, and nothing drawn once per
// bar from the header.
bool MVScoreLayoutHeldByCells(const MVScore& score, const MVBar& bar)
{
    if (!bar.dynamicTempos.IsEmpty() || !score.similes.IsEmpty() || !score.voltaBrackets.IsEmpty())
        return false;
    for (uint32_t s = 0; s < bar.cellCount; ++s) {
        const MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        if (cell->HasRangeMarks() || !cell->chords.IsEmpty() || !cell->handbellMarks.IsEmpty() ||
            !cell->cellTexts.IsEmpty() || !cell->dynamics.IsEmpty())
            return false;
        for (const MVVoice& voice : cell->voices) {
            if (!voice.tuplets.IsEmpty())
                return false;
            for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
                if (&note->Marks() != &kMVNoNoteMarks || !note->lyrics.IsEmpty() || note->bStartsTie ||
                    note->graceNotes)
                    return false;
                for (const MVPitch* pitch : note->pitches)
                    if (pitch && &pitch->Marks() != &kMVNoPitchMarks)
                        return false;
            }
        }
    }
    return true;
}

// Systems whose geometry moved are marked dirty, their bars stamped for the
// next scene update.
void MVScoreLayoutMarkSystems(MVScore& score, const MVScoreLayoutRange& range)
{
    const uint64_t staves = MVScoreLayoutStaveSignature(score);
    for (uint32_t j = range.firstSystem; j < range.endSystem && j < score.systemCount && j < score.systemCapacity; ++j) {
        MVSystem* system = score.systems[j];
        const uint64_t place = MVScoreLayoutSystemPlace(*system, staves);
        const uint64_t signature = MVScoreLayoutSystemSignature(*system, place);
        system->bGeometryChanged = signature != system->layoutSignature;
        if (!system->bGeometryChanged)
            continue;
        system->layoutSignature = signature;
        // Bars coming and going leave the frame where it was: the nodes of
        // the bars that stay keep theirs, and moved bars are placed anew.
        const uint64_t frame = MVScoreLayoutSystemSignature(*system, place, false);
        const bool framed = frame == system->frameSignature;
        system->frameSignature = frame;
        if (framed)
            system->link.DirtyOwn();
        else
            system->link.Dirty();
        if (!score.StampSystem(j, MVNodeLink::Tick()))
            // Without memory every root visits every system.
            score.sceneWholeStamp = MVNodeLink::Tick();
        for (uint32_t b = system->firstBar;
             !framed && b < score.barCount && b - system->firstBar < system->barCount; ++b) {
            score.bars[b]->MarkSceneChanged();
            score.bars[b]->layoutStamp = score.bars[b]->sceneStamp;
        }
    }
}

void MVScoreLayoutMarkBar(MVScore& score, uint32_t b, bool cellsChanged, MVScoreLayoutStavesMemo& staves,
                          bool samePrevious = false)
{
    MVBar& bar = *score.bars[b];
    const MVBarLayoutView view = MVScoreLayoutBarView(score, bar, b, score.bLayoutWhole || cellsChanged, staves);
    if (view == bar.layoutView)
        return;
    // A bar that only moved keeps its nodes: the scene update carries them
    // to the new place, and into the new system's node.
    const bool moved = MVScoreLayoutMovedOnly(bar.layoutView, view);
    // One that opens a system now, or no longer does, draws its header and
    // bar lines again; what its cells hold is moved along by the header.
    // Its notes read the bar before (the accidentals it carries over).
    const bool reheaded = !moved && samePrevious && !cellsChanged && !score.bLayoutWhole &&
                          MVScoreLayoutReheadedOnly(bar.layoutView, view) && MVScoreLayoutHeldByCells(score, bar);
    // Into another system as well: the bar's own nodes are carried over to
    // its node, and the marks hung on the systems' nodes are marked by
    // their own passes, as their systems changed.
    const bool within = moved || reheaded;
    if (reheaded) {
        for (unsigned k = 0; k < MVBar::kLinkCount; ++k)
            if (k != MVBar::kLinkOwn)
                bar.links[k].Dirty();
        // A clef or key drawn at a system's start is drawn at full size and
        // cancels nothing, whatever the header's width.
        for (uint32_t s = 0; s < bar.cellCount; ++s)
            if (MVCell* cell = bar.GetCell(s)) {
                cell->clefLink.Dirty();
                cell->keyLink.Dirty();
            }
    } else if (!moved)
        bar.MarkChanged();
    else if (view.showMeasureNumber && view.measureNumber != bar.layoutView.measureNumber)
        bar.links[MVBar::kLinkMeasureNumber].Dirty();
    bar.layoutView = view;
    // Moved in its system, the bar's nodes go along as they are; one that
    // changed system has marks hung on the system's node to take along.
    if (within) {
        bar.sceneMoveStamp = MVNodeLink::Tick();
        bar.layoutStamp = bar.sceneMoveStamp;
        // Its cells place their clefs and keys again, logged once.
        if (reheaded)
            bar.cellHeaderStamp = bar.sceneMoveStamp;
        MVScore::LogBarStamp(&bar, bar.sceneMoveStamp);
        return;
    }
    bar.MarkSceneChanged();
    bar.layoutStamp = bar.sceneStamp;
}

// Bars whose view differs are marked dirty and stamped; everything else
// keeps its nodes. The bars the breaking redid, and those whose voices the
// note pass redid with the bar after each (it shows their clefs and keys).
void MVScoreLayoutMarkBars(MVScore& score, const MVScoreLayoutRange& range, const LVector<uint32_t>* laidOut)
{
    auto laid = [&score](uint32_t b) { return b < score.barCount && score.bars[b]->bContentsLaidOut; };
    // Systems and staves stand still while the bars are marked.
    MVScoreLayoutStavesMemo staves;
    // The index the bar before had in the last layout: a bar whose own
    // index moved by as much follows the same bar as before.
    uint32_t previousWas = range.firstBar > 0 ? score.bars[range.firstBar - 1]->layoutView.index : kMVIndexNone;
    for (uint32_t b = range.firstBar; b < range.endBar && b < score.barCount; ++b) {
        const MVBarLayoutView& old = score.bars[b]->layoutView;
        const uint32_t was = old.valid ? old.index : kMVIndexNone;
        const bool samePrevious = b > 0 && previousWas != kMVIndexNone && was == previousWas + 1;
        MVScoreLayoutMarkBar(score, b, laid(b) || (b > 0 && laid(b - 1)), staves, samePrevious);
        previousWas = was;
    }
    if (laidOut) {
        for (uint32_t b : *laidOut)
            for (uint32_t c = b; c <= b + 1 && c < score.barCount; ++c)
                if (c < range.firstBar || c >= range.endBar)
                    MVScoreLayoutMarkBar(score, c, true, staves);
        for (uint32_t b : *laidOut)
            if (b < score.barCount)
                score.bars[b]->bContentsLaidOut = false;
    }
    for (uint32_t b = range.firstBar; b < range.endBar && b < score.barCount; ++b)
        score.bars[b]->bContentsLaidOut = false;
}

// Pages and systems past the new counts leave the scene; their objects
// stay in the pools for the next layout.
void MVScoreLayoutRelease(MVScore& score, uint32_t oldPages, uint32_t oldSystems)
{
    // The nodes of bars below them go too, stamped or not.
    if (score.pageCount < oldPages || score.systemCount < oldSystems)
        MVScore::LogUnlistedBarStamp();
    for (uint32_t i = score.pageCount; i < oldPages && i < score.pageCapacity; ++i)
        score.pages[i]->link.Clear();
    for (uint32_t i = score.systemCount; i < oldSystems && i < score.systemCapacity; ++i) {
        score.systems[i]->link.Clear();
        score.systems[i]->layoutSignature = 0;
        score.systems[i]->frameSignature = 0;
    }
}

// New pages get their nodes.
void MVScoreLayoutStampNewPages(MVScore& score, uint32_t oldPages)
{
    if (score.pageCount <= oldPages)
        return;
    score.pageStamps.SetSize(score.pageCount);
    const uint64_t tick = MVNodeLink::Tick();
    if (score.pageStamps.GetCount() < score.pageCount)
        score.sceneWholeStamp = tick;
    for (uint32_t p = oldPages; p < score.pageCount && p < score.pageStamps.GetCount(); ++p)
        score.StampPage(p, tick);
}

// The settings the line breaking reads besides the bars themselves.
uint64_t MVScoreLayoutBreakSettings(const MVScore& score)
{
    uint64_t h = MVLayoutMix(MVScoreLayoutHeaderSettings(score), MVScoreLayoutStaveSignature(score));
    const float floats[] = {score.pageWidth,        score.pageHeight,       score.bottomMargin,
                            score.staveHeight,      score.systemSpacing,    score.systemSpacingMM,
                            score.staveSpacing,     score.staveSpacingMM,   score.fullLabelIndent,
                            score.shortLabelIndent, score.braceIndent,      score.systemLeftOffset,
                            score.systemRightOffset, score.GetTopPlaceholderTextAreaHeight()};
    for (float f : floats)
        h = MVLayoutMixFloat(h, f);
    const int64_t ints[] = {score.partLabelRepetition, score.fullLabelRepetition};
    for (int64_t v : ints)
        h = MVLayoutMix(h, static_cast<uint64_t>(v));
    return h;
}

uint8_t MVScoreLayoutShown(const MVBar& bar)
{
    return static_cast<uint8_t>(bar.showClef | bar.showKey << 1 | bar.showTime << 2 | bar.showStartRepeat << 3 |
                                bar.showMeasureNumber << 4);
}

bool MVScoreLayoutSameRecord(const MVScore::LayoutBarRecord& r, const MVBar& bar)
{
    return r.bar == &bar && r.bodyWidth == bar.bodyWidth && r.clefWidth == bar.clefWidth &&
           r.keyWidth == bar.keyWidth && r.timeWidth == bar.timeWidth && r.repeatMargin == bar.repeatMargin &&
           r.layoutBreak == bar.layoutBreak && r.shown == MVScoreLayoutShown(bar);
}

void MVScoreLayoutRecord(MVScore& score, uint32_t b)
{
    const MVBar& bar = *score.bars[b];
    MVScore::LayoutBarRecord& r = score.layoutBars[b];
    r.bar = &bar;
    r.bodyWidth = bar.bodyWidth;
    r.clefWidth = bar.clefWidth;
    r.keyWidth = bar.keyWidth;
    r.timeWidth = bar.timeWidth;
    r.repeatMargin = bar.repeatMargin;
    r.layoutBreak = bar.layoutBreak;
    r.shown = MVScoreLayoutShown(bar);
}

// What an edit changed for the line breaking: the bars whose header, body
// width or break differ from what the last layout took (the header worked
// out with the flags the bar had), and the bars with changed voices.
struct MVScoreLayoutPlan {
    bool changed = false;
    uint32_t firstChanged = 0;
    uint32_t lastChanged = 0;
    LVector<uint32_t> voiceBars;
};

// One bar of the plan; false when only a whole breaking will do.
bool MVScoreLayoutPlanBar(MVScore& score, uint32_t b, uint64_t headerSettings, MVScoreLayoutPlan& plan)
{
    MVBar* bar = score.bars[b];
    const MVSystem* system = bar->system;
    if (score.layoutBars[b].bar != bar || !system || system->index >= score.systemCount ||
        score.systems[system->index] != system || !system->page)
        return false;
    if (bar->bVoicesChanged && !plan.voiceBars.Add(b))
        return false;
    const float extra = bar->extraWidth;
    MVScoreLayoutBarHeader(score, *bar, b > 0 ? score.bars[b - 1] : nullptr, system->firstBar == b,
                           system->page->firstSystem == system->index, headerSettings);
    bar->extraWidth = extra;
    if (MVScoreLayoutSameRecord(score.layoutBars[b], *bar))
        return true;
    if (!plan.changed)
        plan.firstChanged = b;
    plan.changed = true;
    plan.lastChanged = b;
    return true;
}

// After a change to the voices and marks of named bars only: the bars
// named and the bar after each (its header reads the bar before), in score
// order. False when every bar must be looked at.
bool MVScoreLayoutPlanNarrow(MVScore& score, uint64_t headerSettings, MVScoreLayoutPlan& plan)
{
    LVector<uint32_t> bars;
    for (uint32_t b : score.layoutNarrowBars) {
        if (b >= score.barCount || !bars.Add(b))
            return false;
        if (b + 1 < score.barCount && !bars.Add(b + 1))
            return false;
    }
    for (uint64_t i = 1; i < bars.GetCount(); ++i)
        for (uint64_t j = i; j > 0 && bars[j - 1] > bars[j]; --j) {
            const uint32_t t = bars[j - 1];
            bars[j - 1] = bars[j];
            bars[j] = t;
        }
    for (uint64_t i = 0; i < bars.GetCount(); ++i)
        if ((i == 0 || bars[i] != bars[i - 1]) && !MVScoreLayoutPlanBar(score, bars[i], headerSettings, plan))
            return false;
    return true;
}

// False when only a whole breaking will do.
bool MVScoreLayoutPlanEdit(MVScore& score, uint64_t settings, MVScoreLayoutPlan& plan)
{
    if (score.bLayoutWhole || settings != score.layoutSettings || score.layoutBars.GetCount() != score.barCount ||
        score.systemCount == 0 || score.pageCount == 0)
        return false;
    const uint64_t headerSettings = MVScoreLayoutHeaderSettings(score);
    if (score.bLayoutDirty.IsNarrow() && !score.bLayoutVoicesPending) {
        if (MVScoreLayoutPlanNarrow(score, headerSettings, plan))
            return true;
        plan.changed = false;
        plan.voiceBars.SetCount(0);
    }
    for (uint32_t b = 0; b < score.barCount; ++b)
        if (!MVScoreLayoutPlanBar(score, b, headerSettings, plan))
            return false;
    return true;
}

// Which bars the connection passes look into: those the note pass laid
// out, with the bar after each (its clefs and keys follow them), and those
// the line breaking placed again. Every bar on a whole layout (which also
// forgets how far each bar's connections reached) and after a change that
// named no bar.
void MVScoreLayoutTouchedBarsScan(MVScore& score, const MVScoreLayoutRange& range);

void MVScoreLayoutTouchedBars(MVScore& score, const MVScoreLayoutRange& range, bool whole, bool bare,
                              const LVector<uint32_t>& laidBars)
{
    score.connectionTouched.SetCount(0);
    score.bConnectionTouchedListed = false;
    // Bars whose marks a command changed, told apart from those it laid
    // out; each layout answers them once. Listed, they keep their indices
    // up to a layout that is not whole.
    const bool listed = score.bConnectionMarkedListed && !whole;
    LVector<uint32_t> markedBars;
    bool marked = false;
    if (listed) {
        for (uint32_t b : score.connectionMarkedBars)
            if (b < score.barCount && score.bars[b]->bConnectionsTouched) {
                marked = true;
                if (!markedBars.Add(b)) {
                    MVScoreLayoutTouchedBarsScan(score, range);
                    return;
                }
            }
    } else {
        for (uint32_t b = 0; b < score.barCount; ++b)
            marked = marked || score.bars[b]->bConnectionsTouched;
    }
    score.connectionMarkedBars.SetCount(0);
    score.bConnectionMarkedListed = true;
    auto forget = [&score, marked, listed, &markedBars] {
        if (listed)
            for (uint32_t b : markedBars)
                score.bars[b]->bConnectionsTouched = false;
        else
            for (uint32_t b = 0; marked && b < score.barCount; ++b)
                score.bars[b]->bConnectionsTouched = false;
    };
    if (whole) {
        forget();
        return;
    }
    // A change that laid out no voice, moved no bar and named no bar is
    // one made to a connection or mark itself: all of them are looked at.
    bool laidOut = marked;
    if (bare)
        for (uint32_t b : laidBars)
            laidOut = laidOut || (b < score.barCount && score.bars[b]->bContentsLaidOut);
    if (bare && !laidOut) {
        forget();
        return;
    }
    if (!listed) {
        MVScoreLayoutTouchedBarsScan(score, range);
        return;
    }
    // The bars laid out, each with the bar after it, those marked and those
    // placed again, in score order.
    LVector<uint32_t>& touched = score.connectionTouched;
    bool memory = true;
    for (uint32_t b : laidBars)
        if (b < score.barCount && score.bars[b]->bContentsLaidOut)
            memory = memory && touched.Add(b) && (b + 1 >= score.barCount || touched.Add(b + 1));
    for (uint32_t b : markedBars)
        memory = memory && touched.Add(b);
    for (uint32_t b = range.firstBar; b < range.endBar && b < score.barCount; ++b)
        memory = memory && touched.Add(b);
    forget();
    if (!memory) {
        // Without memory every bar counts as touched.
        touched.SetCount(0);
        return;
    }
    std::sort(touched.begin(), touched.end());
    uint64_t kept = 0;
    for (uint64_t i = 0; i < touched.GetCount(); ++i)
        if (kept == 0 || touched[kept - 1] != touched[i])
            touched[kept++] = touched[i];
    touched.SetCount(kept);
    score.bConnectionTouchedListed = true;
}

// The same from a look at every bar, its marks forgotten.
void MVScoreLayoutTouchedBarsScan(MVScore& score, const MVScoreLayoutRange& range)
{
    score.connectionMarkedBars.SetCount(0);
    score.bConnectionMarkedListed = true;
    score.connectionTouched.SetCount(0);
    score.bConnectionTouchedListed = false;
    bool memory = true;
    bool previous = false;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar& bar = *score.bars[b];
        const bool laid = bar.bContentsLaidOut;
        if (laid || previous || bar.bConnectionsTouched || (b >= range.firstBar && b < range.endBar))
            memory = memory && score.connectionTouched.Add(b);
        previous = laid;
        bar.bConnectionsTouched = false;
    }
    // Without memory every bar counts as touched.
    if (!memory)
        score.connectionTouched.SetCount(0);
    score.bConnectionTouchedListed = memory;
}

// Every bar's connections tell anew how far they read.
void MVScoreLayoutForgetReach(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        score.bars[b]->connectionReach = b;
    score.connectionNearReach = 0;
    score.connectionFarBars.SetCount(0);
    score.bConnectionFarBarsListed = true;
}

// The bars whose connections reach a touched bar: those within the near
// reach before one, and those reaching further. Unlisted (every bar) when
// every bar counts as touched or without memory.
void MVScoreLayoutConnectionBars(MVScore& score)
{
    score.connectionBars.SetCount(0);
    score.bConnectionBarsListed = false;
    if (!score.bConnectionTouchedListed || !score.bConnectionFarBarsListed)
        return;
    LVector<uint32_t>& out = score.connectionBars;
    uint32_t next = 0;
    for (uint32_t b : score.connectionTouched) {
        if (b >= score.barCount)
            continue;
        uint32_t from = b > score.connectionNearReach ? b - score.connectionNearReach : 0;
        if (from < next)
            from = next;
        for (uint32_t c = from; c <= b; ++c)
            if (!out.Add(c))
                return;
        next = b + 1;
    }
    // Far bars not listed yet, put in their place.
    const uint64_t near = out.GetCount();
    for (uint32_t f : score.connectionFarBars) {
        if (f >= score.barCount)
            continue;
        uint64_t lo = 0, hi = near;
        while (lo < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if (out[mid] < f)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < near && out[lo] == f)
            continue;
        if (!out.Add(f))
            return;
    }
    for (uint64_t i = near; i < out.GetCount(); ++i)
        for (uint64_t j = i; j > 0 && out[j - 1] > out[j]; --j) {
            const uint32_t t = out[j - 1];
            out[j - 1] = out[j];
            out[j] = t;
        }
    // Far bars listed twice.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < out.GetCount(); ++i)
        if (kept == 0 || out[kept - 1] != out[i])
            out[kept++] = out[i];
    out.SetCount(kept);
    score.bConnectionBarsListed = true;
}

} // namespace

bool MVScore::ConnectionSpanTouched(uint32_t first, uint32_t last) const
{
    if (!bConnectionTouchedListed)
        return true;
    if (last < first) {
        const uint32_t t = first;
        first = last;
        last = t;
    }
    if (first >= barCount)
        return true;
    if (last >= barCount)
        last = barCount - 1;
    // The first touched bar from first on.
    uint64_t lo = 0, hi = connectionTouched.GetCount();
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (connectionTouched[mid] < first)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < connectionTouched.GetCount() && connectionTouched[lo] <= last;
}

void MVScore::ExtendConnectionReach(MVBar* bar, const MVBar* reach)
{
    if (!bar || !reach || reach->index >= barCount || bars[reach->index] != reach ||
        reach->index <= bar->connectionReach)
        return;
    const uint32_t before = bar->connectionReach > bar->index ? bar->connectionReach - bar->index : 0;
    bar->connectionReach = reach->index;
    const uint32_t after = reach->index > bar->index ? reach->index - bar->index : 0;
    if (after <= kConnectionNearReach) {
        if (after > connectionNearReach)
            connectionNearReach = after;
    } else if (before <= kConnectionNearReach && !connectionFarBars.Add(bar->index)) {
        bConnectionFarBarsListed = false;
    }
}

void MVScore::TouchBarConnections(MVBar* bar)
{
    if (!bar)
        return;
    if (!bar->bConnectionsTouched && bConnectionMarkedListed && !connectionMarkedBars.Add(bar->index))
        bConnectionMarkedListed = false;
    bar->bConnectionsTouched = true;
}

bool MVScore::BarConnectionsTouched(const MVBar& bar) const
{
    if (bar.index >= barCount || bars[bar.index] != &bar)
        return true;
    return ConnectionSpanTouched(bar.index, bar.connectionReach > bar.index ? bar.connectionReach : bar.index);
}

void MVScore::ComputeLayout()
{
    if (MVNodeLink::GetLastUnplacedDirty() > layoutTick)
        bLayoutWhole = true;
    // The pass stamps what it marks dirty itself.
    MVNodeLink::PlacedScope placed;
    const uint64_t startTick = MVNodeLink::Now();
    ComputePlaceholderTextLayout();
    ComputePartLayout();
    const uint32_t oldSystems = systemCount;
    const uint32_t oldPages = pageCount;
    const uint64_t settings = MVScoreLayoutBreakSettings(*this);
    MVScoreLayoutPlan plan;
    MVScoreLayoutRange range;
    bool whole = !MVScoreLayoutPlanEdit(*this, settings, plan);
    if (!whole && plan.changed) {
        // The system before the first change can take bars from it.
        const uint32_t s = bars[plan.firstChanged]->system->index;
        whole = !MVScoreLayoutResumeLines(*this, s > 0 ? s - 1 : 0, plan.lastChanged, range);
    }
    if (whole)
        range = MVScoreLayoutBreakLines(*this);
    MVScoreLayoutSqueezeOneBarSystems(*this, range);
    ++connectionSerial;
    continuedTies.SetCount(0);
    continuedLyrics.SetCount(0);
    slurRelinkBarsBefore.SetCount(0);
    for (uint32_t b : slurRelinkBars)
        if (!slurRelinkBarsBefore.Add(b))
            bSlursAttached = true;
    slurRelinkBars.SetCount(0);
    // Every bar's connections are laid out again: they tell anew how far
    // they read.
    if (whole)
        MVScoreLayoutForgetReach(*this);
    connectionTouched.SetCount(0);
    bConnectionTouchedListed = false;
    bConnectionBarsListed = false;
    // The plan listed every bar with changed voices (a narrow one only
    // while none was left pending).
    bLayoutVoicesPending = MVScoreLayoutNotePass(*this, whole ? nullptr : &plan.voiceBars);
    MVScoreLayoutTouchedBars(*this, range, whole, !plan.changed, plan.voiceBars);
    MVScoreLayoutConnectionBars(*this);
    ComputeTiesLayout();
    ComputePitchConnectionsLayout();
    ComputeTupletsLayout();
    ComputeSlursLayout();
    ComputeLyricsLayout();
    ComputeVoltaBracketsLayout();
    ComputeRangeMarksLayout();
    MVScoreLayoutMarkSystems(*this, range);
    MVScoreLayoutMarkLabels(*this);
    if (systemCount > 0 && barCount > 0)
        MVScoreLayoutPageCoordinates(*this, range);
    MVScoreLayoutRelease(*this, oldPages, oldSystems);
    MVScoreLayoutStampNewPages(*this, oldPages);
    MVScoreLayoutMarkBars(*this, range, whole ? nullptr : &plan.voiceBars);
    // Ties and slurs reach into bars and systems marked just now.
    MarkTieSlurScenes(startTick);
    MarkPitchConnectionScenes(startTick);
    // Range marks hang on system nodes, out of their cells' reach.
    MarkRangeMarkScenes(startTick);
    MarkLyricScenes(startTick);
    if (whole) {
        layoutBars.SetSize(barCount);
        // Without memory the next layout is whole again.
        if (layoutBars.GetCount() != barCount)
            layoutBars.SetCount(0);
    }
    if (layoutBars.GetCount() == barCount)
        for (uint32_t b = range.firstBar; b < range.endBar && b < barCount; ++b)
            MVScoreLayoutRecord(*this, b);
    // Outside a layout every bar counts as touched.
    connectionTouched.SetCount(0);
    bConnectionTouchedListed = false;
    bConnectionBarsListed = false;
    layoutSettings = settings;
    bLayoutWhole = false;
    layoutNarrowBars.SetCount(0);
    layoutTick = MVNodeLink::Now();
}

void MVScore::ComputeSpacingLayout()
{
    if (bPartsDirty) {
        for (MVPart* part = parts.GetHead(); part; part = part->next)
            part->labelWidthChanged = true;
        bPartsDirty = false;
        sceneWholeStamp = MVNodeLink::Tick();
    }
    MVNodeLink::PlacedScope placed;
    ComputePlaceholderTextLayout();
    ComputePartLayout();
    const uint32_t oldSystems = systemCount;
    const uint32_t oldPages = pageCount;
    const MVScoreLayoutRange range = MVScoreLayoutBreakLines(*this);
    MVScoreLayoutSqueezeOneBarSystems(*this, range);
    ++connectionSerial;
    continuedTies.SetCount(0);
    continuedLyrics.SetCount(0);
    MVScoreLayoutForgetReach(*this);
    connectionTouched.SetCount(0);
    bConnectionTouchedListed = false;
    bConnectionBarsListed = false;
    // Head positions, stems and beams only; every voice stays changed, so
    // the whole layout after the spacing lays it out again with its
    // connections, lyrics and range marks.
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        if (!bar->bVoicesChanged)
            continue;
        for (uint32_t s = 0; s < staveCount; ++s) {
            MVCell* cell = bar->GetCell(s);
            if (!cell || !IsStaveShown(s))
                continue;
            for (MVVoice& voice : cell->voices)
                if (voice.bChanged && !voice.notes.IsEmpty())
                    MVScoreLayoutPlaceVoiceNotes(*this, voice);
        }
    }
    MVScoreLayoutRelease(*this, oldPages, oldSystems);
    MVScoreLayoutStampNewPages(*this, oldPages);
    // The layout that follows is whole.
    layoutBars.SetCount(0);
    bLayoutWhole = true;
    bLayoutDirty = true;
}
