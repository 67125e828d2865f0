#include <cmath>
#include <cstdint>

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

bool MVScoreLayoutStaveVisible(const MVScore& score, uint32_t i)
{
    const MVStave* stave = i < score.staveCount ? score.staves[i] : nullptr;
    return stave && stave->part && stave->part->visible;
}

// The score settings the header of every bar depends on.
uint64_t MVScoreLayoutHeaderSettings(const MVScore& score)
{
    uint64_t h = 14695981039346656037ull;
    const int64_t values[] = {score.clefRepetition,    score.keyRepetition, score.timeRepetition,
                              score.measureNumberMode, score.staveCount,
                              score.staveCount && score.staves[0] ? score.staves[0]->staffType : -1};
    for (int64_t v : values) {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
    }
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
                      m.firstInSystem == firstInSystem && m.firstSystemOnPage == firstSystemOnPage &&
                      m.time == bar.timeSignature && m.startBarLine == bar.startBarLine &&
                      (!previous || (m.previousTime == previous->timeSignature &&
                                     m.previousEndBarLine == previous->endBarLine));
    if (same) {
        bar.showClef = m.showClef;
        bar.showKey = m.showKey;
        bar.showTime = m.showTime;
        bar.showStartRepeat = m.showStartRepeat;
        bar.showMeasureNumber = m.showMeasureNumber;
        bar.clefWidth = m.clefWidth;
        bar.keyWidth = m.keyWidth;
        bar.timeWidth = m.timeWidth;
        bar.repeatMargin = m.repeatMargin;
        bar.extraWidth = 0;
        return;
    }
    score.ComputeBarLayout(&bar, previous, firstInSystem, firstSystemOnPage);
    m.previous = previous;
    m.settings = settings;
    m.time = bar.timeSignature;
    m.previousTime = previous ? previous->timeSignature : MVTimeSignature{};
    m.startBarLine = bar.startBarLine;
    m.previousEndBarLine = previous ? previous->endBarLine : -1;
    m.firstInSystem = firstInSystem;
    m.firstSystemOnPage = firstSystemOnPage;
    m.showClef = bar.showClef;
    m.showKey = bar.showKey;
    m.showTime = bar.showTime;
    m.showStartRepeat = bar.showStartRepeat;
    m.showMeasureNumber = bar.showMeasureNumber;
    m.clefWidth = bar.clefWidth;
    m.keyWidth = bar.keyWidth;
    m.timeWidth = bar.timeWidth;
    m.repeatMargin = bar.repeatMargin;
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

    explicit MVScoreLayoutBreaker(MVScore& s) : score(s) {}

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
        return true;
    }

    void Place(MVBar& bar, float width)
    {
        // Its nodes hang under the old system's node.
        if (bar.system && bar.system != system)
            bar.DetachFromScene();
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

    void Run()
    {
        halfSpacing = (score.systemSpacing * score.staveHeight + score.systemSpacingMM) * 0.5f;
        const uint64_t settings = MVScoreLayoutHeaderSettings(score);
        uint32_t i = 0;
        while (i < score.barCount) {
            MVBar& bar = *score.bars[i];
            MVScoreLayoutBarHeader(score, bar, previous, firstInSystem, firstSystemOnPage, settings);
            const float width = MVScoreLayoutBarWidth(bar) * score.staveHeight;
            // A fresh system takes its bar whatever its width or break:
            // every bar is placed after at most one retry.
            const bool open =
                !system || (!fresh && (width > room + kMVScoreLayoutFitTolerance || bar.layoutBreak != 0));
            if (open) {
                if (!OpenSystem(bar))
                    break;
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

void MVScoreLayoutBreakLines(MVScore& score)
{
    MVScoreLayoutBreaker breaker(score);
    breaker.Run();
}

// A bar alone in a system that is too wide is squeezed as far as its
// notes allow.
void MVScoreLayoutSqueezeOneBarSystems(MVScore& score)
{
    for (uint32_t j = 0; j < score.systemCount; ++j) {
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

void MVScoreLayoutChangedVoice(MVScore& score, MVVoice& voice)
{
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        MVScoreLayoutForNoteAndGraces(note, [&score](MVBaseNote* n) { score.ComputePitchStaffPositions(n); });
    score.ResetVoice(&voice);
    score.ComputeBeaming(&voice);
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        MVScoreLayoutForNoteAndGraces(note, [&score](MVBaseNote* n) {
            if (!n->beam)
                score.CorrectStemOrientationForTwoNoteTremolo(n);
            score.ComputeNoteLayout(n);
        });
    voice.bChanged = false;
    // Everything drawn in the cell is refreshed; the bar is visited.
    if (MVCell* cell = voice.cell) {
        cell->link.Dirty();
        if (cell->bar)
            cell->bar->MarkSceneChanged();
    }
}

// Note geometry of the changed voices, on every visible stave (staves
// hidden in a system included). Ties and range marks join here. Only bars
// told of a changed voice are looked into; a bar keeps the mark while a
// hidden stave still holds one.
void MVScoreLayoutNotePass(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        if (!bar->bVoicesChanged)
            continue;
        bool pending = false;
        for (uint32_t s = 0; s < score.staveCount; ++s) {
            MVCell* cell = bar->GetCell(s);
            if (!cell)
                continue;
            const bool visible = MVScoreLayoutStaveVisible(score, s);
            for (MVVoice& voice : cell->voices) {
                if (!voice.bChanged)
                    continue;
                if (visible) {
                    MVScoreLayoutChangedVoice(score, voice);
                    bar->bContentsLaidOut = true;
                } else {
                    pending = true;
                }
            }
        }
        bar->bVoicesChanged = pending;
    }
}

// Millimetres on the page of every bar and of its cells; cells of staves
// hidden in the system keep their old place. The cells of a bar that kept
// its place, its contents and its system's geometry keep theirs too.
void MVScoreLayoutPageCoordinates(MVScore& score)
{
    const float unit = score.staveHeight;
    const MVSystem* current = nullptr;
    float x = 0;
    for (uint32_t b = 0; b < score.barCount; ++b) {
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
            if (!cell || system->hidden[j] || !MVScoreLayoutStaveVisible(score, j))
                continue;
            cell->pageX = bar->pageX;
            cell->pageY = y + system->staveSpacing[j] * unit;
            y = cell->pageY + score.staves[j]->GetStaveHeight() * unit;
        }
    }
}

uint64_t MVScoreLayoutMix(uint64_t h, uint64_t v)
{
    // FNV-1a over the value's bytes, eight at a time.
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t MVScoreLayoutMixFloat(uint64_t h, float f)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, sizeof bits);
    return MVScoreLayoutMix(h, bits);
}

// Which staves show and how tall they are: what every system's cells are
// placed by besides its own spacings.
uint64_t MVScoreLayoutStaveSignature(const MVScore& score)
{
    uint64_t h = 14695981039346656037ull;
    for (uint32_t j = 0; j < score.staveCount; ++j) {
        const bool visible = MVScoreLayoutStaveVisible(score, j);
        h = MVScoreLayoutMix(h, visible ? 1 : 0);
        if (visible)
            h = MVScoreLayoutMixFloat(h, score.staves[j]->GetStaveHeight());
    }
    return h;
}

uint64_t MVScoreLayoutSystemSignature(const MVSystem& system, uint64_t staves)
{
    uint64_t h = MVScoreLayoutMix(14695981039346656037ull, staves);
    h = MVScoreLayoutMix(h, system.page ? system.page->index : kMVIndexNone);
    h = MVScoreLayoutMixFloat(h, system.top);
    h = MVScoreLayoutMixFloat(h, system.leftOffset);
    h = MVScoreLayoutMixFloat(h, system.rightOffset);
    h = MVScoreLayoutMixFloat(h, system.ComputeLeft());
    h = MVScoreLayoutMixFloat(h, system.ComputeWidth());
    h = MVScoreLayoutMix(h, static_cast<uint32_t>(system.partLabelMode));
    h = MVScoreLayoutMix(h, system.firstBar);
    h = MVScoreLayoutMix(h, system.barCount);
    h = MVScoreLayoutMix(h, system.perStaveCount);
    if (system.IsValid())
        for (uint32_t j = 0; j < system.perStaveCount; ++j) {
            h = MVScoreLayoutMixFloat(h, system.staveSpacing[j]);
            h = MVScoreLayoutMixFloat(h, system.extraSpacingMM[j]);
            h = MVScoreLayoutMix(h, system.hidden[j] ? 1 : 0);
        }
    // Never 0, the value of a system not yet laid out.
    return h | 1;
}

uint64_t MVScoreLayoutCellSignature(const MVBar& bar, const MVBar* previous)
{
    uint64_t h = 14695981039346656037ull;
    const MVBar* both[2] = {previous, &bar};
    for (const MVBar* b : both) {
        if (!b)
            continue;
        for (uint32_t j = 0; j < b->cellCount; ++j) {
            const MVCell* cell = b->cells[j];
            h = MVScoreLayoutMix(h, cell ? (static_cast<uint64_t>(cell->clef) << 8 | cell->key) : 0xFFFF);
        }
    }
    return h;
}

MVBarLayoutView MVScoreLayoutBarView(const MVScore& score, const MVBar& bar, uint32_t b, bool cellsChanged)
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
                             ? MVScoreLayoutCellSignature(bar, b > 0 ? score.bars[b - 1] : nullptr)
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
    view.valid = true;
    return view;
}

// Systems whose geometry moved are marked dirty, their bars stamped for the
// next scene update.
void MVScoreLayoutMarkSystems(MVScore& score)
{
    const uint64_t staves = MVScoreLayoutStaveSignature(score);
    for (uint32_t j = 0; j < score.systemCount && j < score.systemCapacity; ++j) {
        MVSystem* system = score.systems[j];
        const uint64_t signature = MVScoreLayoutSystemSignature(*system, staves);
        system->bGeometryChanged = signature != system->layoutSignature;
        if (!system->bGeometryChanged)
            continue;
        system->layoutSignature = signature;
        system->link.Dirty();
        for (uint32_t b = system->firstBar; b < score.barCount && b - system->firstBar < system->barCount; ++b)
            score.bars[b]->MarkSceneChanged();
    }
}

// Bars whose view differs are marked dirty and stamped; everything else
// keeps its nodes.
void MVScoreLayoutMarkBars(MVScore& score)
{
    bool previousLaidOut = false;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar& bar = *score.bars[b];
        const bool laidOut = bar.bContentsLaidOut;
        bar.bContentsLaidOut = false;
        const MVBarLayoutView view =
            MVScoreLayoutBarView(score, bar, b, score.bLayoutWhole || laidOut || previousLaidOut);
        previousLaidOut = laidOut;
        if (view == bar.layoutView)
            continue;
        // A bar that changed system left the scene when it was placed.
        if (!bar.layoutView.valid || bar.layoutView.system == view.system)
            bar.MarkChanged();
        bar.layoutView = view;
        bar.MarkSceneChanged();
    }
}

// Pages and systems past the new counts leave the scene; their objects
// stay in the pools for the next layout.
void MVScoreLayoutRelease(MVScore& score, uint32_t oldPages, uint32_t oldSystems)
{
    for (uint32_t i = score.pageCount; i < oldPages && i < score.pageCapacity; ++i)
        score.pages[i]->link.Clear();
    for (uint32_t i = score.systemCount; i < oldSystems && i < score.systemCapacity; ++i) {
        score.systems[i]->link.Clear();
        score.systems[i]->layoutSignature = 0;
    }
}

} // namespace

void MVScore::ComputeLayout()
{
    if (MVNodeLink::GetLastUnplacedDirty() > layoutTick)
        bLayoutWhole = true;
    // The pass stamps what it marks dirty itself.
    MVNodeLink::PlacedScope placed;
    ComputePlaceholderTextLayout();
    ComputePartLayout();
    const uint32_t oldSystems = systemCount;
    const uint32_t oldPages = pageCount;
    systemCount = 0;
    pageCount = 0;
    if (barCount > 0)
        MVScoreLayoutBreakLines(*this);
    MVScoreLayoutSqueezeOneBarSystems(*this);
    MVScoreLayoutNotePass(*this);
    // Pitch connections, tuplets, slurs, lyrics and volta brackets join
    // here, in that order, before the page coordinates.
    ComputeLyricsLayout();
    ComputeVoltaBracketsLayout();
    MVScoreLayoutMarkSystems(*this);
    if (systemCount > 0 && barCount > 0)
        MVScoreLayoutPageCoordinates(*this);
    MVScoreLayoutRelease(*this, oldPages, oldSystems);
    MVScoreLayoutMarkBars(*this);
    bLayoutWhole = false;
    layoutTick = MVNodeLink::Now();
}
