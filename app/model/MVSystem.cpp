/*
 * Sets up a system's per-stave arrays and answers questions about its staves: their vertical
 * extent, the label of a part, and whether staves, systems or pages hold any music. The arrays are
 * indexed by the stave's index in the score, and their length can differ from the score's stave
 * count, so the methods check an index against both before reading. Emptiness builds up from cells
 * to staves to the whole system, while a page hands each system's bar range to
 * MVCheckStaveEmptyStatus.
 */
#include "app/model/MVSystem.h"

#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"

MVSystem::MVSystem(MVScore* owner, uint32_t staveCount) : score(owner)
{
    if (owner) {
        leftOffset = owner->systemLeftOffset;
        rightOffset = owner->systemRightOffset;
    }
    if (staveCount == 0)
        return;
    float* spacing = staveSpacing.SetArrayCapacity(staveCount);
    float* extra = extraSpacingMM.SetArrayCapacity(staveCount);
    bool* flags = hidden.SetArrayCapacity(staveCount);
    if (!spacing || !extra || !flags)
        return;
    for (uint32_t i = 0; i < staveCount; ++i) {
        // The first stave's spacing separates the system from what lies above, so it takes the
        // score's system spacing; the others take the stave spacing.
        spacing[i] = owner ? (i == 0 ? owner->systemSpacing : owner->staveSpacing) : 0;
        extra[i] = 0;
        flags[i] = false;
    }
    perStaveCount = staveCount;
}

namespace {

bool MVSystemCellHasContent(const MVCell& cell)
{
    for (const MVVoice& v : cell.voices)
        if (!v.notes.IsEmpty())
            return true;
    return cell.HasAttachment() || cell.simile;
}

} // namespace

float MVSystem::GetStaveLinesYRange(float& bottom) const
{
    bottom = 0;
    const MVScore* s = MVGetScore(this);
    if (!s)
        return 0;
    float topLine = 0;
    bool first = true;
    for (uint32_t i = 0; i < perStaveCount; ++i) {
        if (!TakesStave(*s, i))
            continue;
        if (first)
            topLine = staveSpacing[i];
        first = false;
        // With spacings 2 and 1 and two staves of height 1, bottom becomes 3, then 5, and the
        // returned top line is 2.
        bottom += staveSpacing[i] + s->staves[i]->GetStaveHeight();
    }
    return topLine;
}

float MVSystem::GetPartHeight(const MVPart& part, bool unused) const
{
    (void)unused;
    const MVScore* s = MVGetScore(this);
    if (!s || part.staveCount == 0)
        return 0;
    float height = 0;
    bool first = true;
    for (uint32_t k = 0; k < part.staveCount; ++k) {
        const MVStave* stave = part.staves[k];
        // The arrays go by the stave's index in the score, not by its place in the part. A null
        // stave gets kMVIndexNone, which the next test has to reject before stave is used.
        const uint32_t i = stave ? stave->index : kMVIndexNone;
        if (i >= s->staveCount || i >= perStaveCount || hidden[i])
            continue;
        // The spacing above the first visible stave lies outside the part. A hidden stave adds
        // neither its height nor its spacing.
        height += stave->GetStaveHeight() + (first ? 0 : staveSpacing[i]);
        first = false;
    }
    return height;
}

const char* MVSystem::GetDisplayPartName(const MVPart& part) const
{
    if (partLabelMode == 0 || part.name.GetLength() == 0)
        return nullptr;
    // An abbreviated label falls back to the full name when the part has no short one.
    if (partLabelMode == 2 && part.shortName.GetLength() > 0)
        return part.shortName.GetString();
    return part.name.GetString();
}

// Whatever can't be determined, such as a missing bar or cell, counts as not empty.
bool MVSystem::IsStaffEmpty(uint32_t staveIndex) const
{
    const MVScore* s = MVGetScore(this);
    if (!s || staveIndex >= s->staveCount || firstBar == kMVIndexNone)
        return false;
    // The sum is taken in 64 bits so that it can't wrap around.
    for (uint64_t b = firstBar; b < static_cast<uint64_t>(firstBar) + barCount && b < s->barCount; ++b) {
        const MVBar* bar = s->bars[b];
        if (!bar)
            return false;
        // Tempos belong to the bar, not to a cell, so they are charged to the first stave.
        if (staveIndex == 0 && !bar->dynamicTempos.IsEmpty())
            return false;
        const MVCell* cell = bar->GetCell(staveIndex);
        if (!cell || MVSystemCellHasContent(*cell))
            return false;
    }
    return true;
}

bool MVSystem::IsSystemEmpty() const
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return false;
    for (uint32_t i = 0; i < s->staveCount; ++i)
        if (!IsStaffEmpty(i))
            return false;
    return true;
}

bool MVPage::IsBlank() const
{
    if (!score || systemCount == 0 || firstSystem == kMVIndexNone)
        return true;
    for (uint64_t j = firstSystem; j < static_cast<uint64_t>(firstSystem) + systemCount && j < score->systemCount; ++j) {
        const MVSystem* system = score->systems[j];
        if (!system || system->firstBar == kMVIndexNone || system->barCount == 0)
            continue;
        // The last bar is inclusive: first bar 8 with 4 bars gives 8 to 11. The test for zero bars
        // above keeps the subtraction from going below the first bar.
        if (!MVCheckStaveEmptyStatus(*score, system->firstBar, system->firstBar + system->barCount - 1, nullptr, 0,
                                     score->staveCount, false, false))
            return false;
    }
    return true;
}

bool MVSystem::TakesStave(const MVScore& score, uint32_t i) const
{
    // The range tests must come before hidden[i] is read.
    return i < score.staveCount && i < perStaveCount && !hidden[i] && score.IsStaveShown(i);
}
