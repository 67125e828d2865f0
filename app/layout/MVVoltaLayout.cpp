/*
 * Gives each volta bracket two points per system it crosses, one where its line begins there and
 * one where it stops, with y taken from the notes below the line. ComputeVoltaBracketsLayout walks
 * the bracket list, ComputeVoltaBracketLayout resizes one bracket's point array and fills it, and
 * ComputeVoltaBracketHeightInSystem finds the height over a range of bars. Bar widths, system
 * membership and note positions are read as they stand, so they must be laid out before this runs.
 */
#include <cmath>
#include <cstdint>
#include <new>

#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

namespace {

// Room left before the bar line that ends a segment, by its type.
float MVVoltaLayoutEndMargin(const MVBar* bar)
{
    if (!bar)
        return 0;
    switch (bar->endBarLine) {
    case MVBarLineStandard:
        return 0.03f;
    case MVBarLineDouble:
        return 0.15f;
    case MVBarLineEnd:
        return 0.24f;
    case MVBarLineBeginRepeat:
    case MVBarLineEndRepeat:
        return 0.3f;
    case MVBarLineDoubleRepeat:
        return 0.45f;
    }
    return 0;
}

// Where the bar's body starts: after its clef, key, time and repeat sign.
float MVVoltaLayoutHeaderWidth(const MVBar* bar)
{
    return bar ? bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin : 0.0f;
}

// A system of this score's current layout, not one left in the pool.
bool MVVoltaLayoutSystemInUse(const MVScore& score, const MVSystem* system)
{
    // The bound is tested before the slot is read, and the pointer comparison then catches a
    // system whose index now belongs to another one.
    return system && system->index < score.systemCount && score.systems[system->index] == system;
}

bool MVVoltaLayoutBarInScore(const MVScore& score, const MVBar* bar)
{
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

uint32_t MVVoltaLayoutLastBar(const MVSystem& system)
{
    // Inclusive: firstBar 8 with 4 bars gives 11. An empty system gives firstBar itself, since
    // subtracting 1 from a sum of 0 would wrap to the largest unsigned value.
    return system.barCount ? system.firstBar + system.barCount - 1 : system.firstBar;
}

} // namespace

void MVScore::ComputeVoltaBracketsLayout()
{
    for (MVVoltaBracket* bracket = voltaBrackets.GetHead(); bracket; bracket = bracket->next)
        if (bracket->startBar && bracket->endBar)
            ComputeVoltaBracketLayout(bracket);
}

void MVScore::ComputeVoltaBracketLayout(MVVoltaBracket* bracket)
{
    if (!bracket || !bracket->startBar || !bracket->endBar)
        return;
    // Bars removed from the score keep their old system pointer.
    if (!MVVoltaLayoutBarInScore(*this, bracket->startBar) || !MVVoltaLayoutBarInScore(*this, bracket->endBar))
        return;
    // A bracket may be stored with its ends swapped. Only the local view is put in order; the
    // bracket keeps its own startBar and endBar.
    const bool reversed = bracket->endBar->index < bracket->startBar->index;
    const MVBar* first = reversed ? bracket->endBar : bracket->startBar;
    const MVBar* last = reversed ? bracket->startBar : bracket->endBar;
    const uint32_t f = first->index;
    const uint32_t l = last->index;
    MVSystem* startSystem = first->system;
    MVSystem* endSystem = last->system;
    // Every early return leaves the old points in place. The order test also keeps the unsigned
    // subtraction below from wrapping.
    if (!MVVoltaLayoutSystemInUse(*this, startSystem) || !MVVoltaLayoutSystemInUse(*this, endSystem) ||
        endSystem->index < startSystem->index)
        return;
    const uint64_t k = endSystem->index - startSystem->index;
    // Slot 0 is the start and the last slot the end. In between, odd slots close a system and even
    // ones open the next: three systems give k = 2 and 6 slots, with 1 and 2 at the first break, 3
    // and 4 at the second.
    const uint64_t count = 2 * k + 2;

    LVector<MVVoltaPoint*> fresh;
    fresh.SetSize(count);
    if (fresh.GetCount() != count)
        return;
    for (uint64_t i = 0; i < count; ++i)
        fresh[i] = nullptr;
    const uint64_t oldCount = bracket->points.GetCount();
    uint64_t reused = 0;
    // Old records are reused by role: first stays first, last stays last, inner ones keep their
    // index. Shrinking from 6 to 4 takes old 0, 1, 2 and 5 and sets reused to 2, so old 3 and 4
    // are left to delete.
    if (oldCount >= 1)
        fresh[0] = bracket->points[0];
    if (oldCount >= 2)
        fresh[count - 1] = bracket->points[oldCount - 1];
    for (uint64_t i = 1; i + 1 < count && i + 1 < oldCount; ++i) {
        fresh[i] = bracket->points[i];
        reused = i;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (fresh[i])
            continue;
        fresh[i] = new (std::nothrow) MVVoltaPoint;
        if (!fresh[i]) {
            // Out of memory: keep the old points, drop only what was made.
            for (uint64_t j = 0; j < i; ++j) {
                const bool old = j == 0 ? oldCount >= 1 : j == count - 1 ? oldCount >= 2 : j <= reused;
                if (!old)
                    delete fresh[j];
            }
            return;
        }
    }
    // The old records between the reused ones and the last.
    for (uint64_t i = reused + 1; i + 1 < oldCount; ++i)
        delete bracket->points[i];

    // x in stave heights needs a stave height; 0 gives no finite answer.
    const float unit = staveHeight > 0 && std::isfinite(staveHeight) ? staveHeight : 0.0f;

    MVVoltaPoint* start = fresh[0];
    start->system = startSystem;
    start->x = first->systemX + MVVoltaLayoutHeaderWidth(first);
    const uint32_t startLast = MVVoltaLayoutLastBar(*startSystem);
    // The scan covers only the bracket's bars within this system: for bars 3 to 10 and a system of
    // bars 0 to 5 it runs from 3 to 5.
    start->y = ComputeVoltaBracketHeightInSystem(*startSystem, f, l < startLast ? l : startLast);

    MVVoltaPoint* end = fresh[count - 1];
    end->system = endSystem;
    // The full width of the last bar, less the margin of its bar line, so that the bracket stops
    // short of that line.
    end->x = last->systemX + last->clefWidth + last->keyWidth + last->timeWidth + last->bodyWidth +
             last->extraWidth + last->repeatMargin - MVVoltaLayoutEndMargin(last);
    end->y = ComputeVoltaBracketHeightInSystem(*endSystem, endSystem->firstBar > f ? endSystem->firstBar : f, l);

    MVSystem* system = startSystem;
    // Does nothing when both ends share a system, as k is then 0.
    for (uint64_t i = 1; i <= 2 * k; ++i) {
        MVVoltaPoint* point = fresh[i];
        point->system = system;
        const uint32_t lastBar = MVVoltaLayoutLastBar(*system);
        point->y = ComputeVoltaBracketHeightInSystem(*system, system->firstBar > f ? system->firstBar : f,
                                                     l < lastBar ? l : lastBar);
        // An odd slot ends the line at the system's right edge and then moves on to the next
        // system, which the following even slot opens. Both therefore get their y from their own
        // system.
        if (i % 2 == 1) {
            const float width = unit > 0 ? system->ComputeWidth() / unit : 0.0f;
            point->x = width - MVVoltaLayoutEndMargin(system->barCount ? GetBar(lastBar) : nullptr);
            if (system->index + 1 < systemCount)
                system = systems[system->index + 1];
        } else {
            point->x = MVVoltaLayoutHeaderWidth(GetBar(system->firstBar)) + 0.1f;
        }
    }

    bracket->points = static_cast<LVector<MVVoltaPoint*>&&>(fresh);
    // Reached only when the points were replaced; a skipped bracket keeps its flag as it was.
    bracket->bSegmentsChanged = true;
}

// Smaller y is higher, so the result is the minimum over the notes of the topmost visible stave.
// With no such stave it is 0.
float MVScore::ComputeVoltaBracketHeightInSystem(const MVSystem& system, unsigned first, unsigned last)
{
    uint32_t top = kMVIndexNone;
    for (uint32_t i = 0; i < staveCount && i < system.perStaveCount; ++i) {
        const MVStave* stave = staves[i];
        if (stave && stave->part && stave->part->visible && !system.hidden[i]) {
            top = i;
            break;
        }
    }
    if (top == kMVIndexNone)
        return 0;
    const float t = system.GetTopStaveSpacing();
    // The line lies at least 1 above the top stave's offset, and notes can only push it higher.
    float y = t - 1.0f;
    // The 64-bit counter lets the inclusive test end even if last is the largest 32-bit value.
    for (uint64_t b = first; b <= last && b < barCount; ++b) {
        const MVCell* cell = bars[b] ? bars[b]->GetCell(top) : nullptr;
        if (!cell)
            continue;
        for (const MVVoice& voice : cell->voices) {
            for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
                float o = ComputeNoteOffsetVInSystem(note);
                const bool stemUp = note->GetStemOrientation() == MVOrientationUp;
                for (uint64_t j = 0; j < note->pitches.GetCount(); ++j) {
                    const MVPitch* pitch = note->pitches[j];
                    if (!pitch)
                        continue;
                    float h = pitch->ComputeNoteheadPositionRelative().y - 0.25f;
                    // Only pitch 0 carries the stem, and only an upward stem can raise the
                    // bracket. With t = 2, a notehead at -0.5 and a stem of 0.875, h is -1.625 and
                    // reach 0.375, which is above the starting y of 1.
                    if (j == 0 && stemUp)
                        h -= note->GetStemLength();
                    const float reach = h + t;
                    if (reach < o)
                        o = reach;
                }
                if (o < y)
                    y = o;
            }
        }
    }
    return y;
}
