/*
 * Finds what lies under a point of the laid-out score, narrowing from page to system to bar to
 * cell. ComputeLocation records each level as it is found and returns at the first miss, so the
 * result tells how far the point got. ComputeLocationCell builds on that result and, when a system
 * but no cell was found, searches again with wider bar bounds. Both rely on positions left by a
 * layout, with bar widths counted in stave heights and scaled by staveHeight.
 */
#include "app/model/MVScoreLocation.h"

#include <cmath>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"

namespace {

// Millimetres: the spacing above the system's first stave.
float MVLocationTopSpacing(const MVSystem& system)
{
    const MVScore* score = MVGetScore(&system);
    if (!score || score->staveCount == 0 || system.perStaveCount == 0)
        return 0;
    return system.staveSpacing[0] * score->staveHeight;
}

MVSystem* MVLocationPageSystem(const MVScore& score, const MVPage& page, uint32_t k)
{
    if (k >= page.systemCount || page.firstSystem == kMVIndexNone)
        return nullptr;
    // Added in 64 bits so that a large first index plus k cannot wrap round to a valid slot.
    const uint64_t s = static_cast<uint64_t>(page.firstSystem) + k;
    return s < score.systemCount ? score.systems[s] : nullptr;
}

MVBar* MVLocationSystemBar(const MVScore& score, const MVSystem& system, uint32_t k)
{
    if (k >= system.barCount || system.firstBar == kMVIndexNone)
        return nullptr;
    const uint64_t b = static_cast<uint64_t>(system.firstBar) + k;
    return b < score.barCount ? score.bars[b] : nullptr;
}

// Distance of y from the middle of the cell's stave, positive below it.
float MVLocationCellDistance(const MVScore& score, const MVCell& cell, float y)
{
    return y - (cell.pageY + 0.5f * score.staveHeight);
}

} // namespace

void MVScore::ComputeLocation(const LPointTemplate<float>& point, MVScoreLocation& out, float split) const
{
    // This return comes before the reset, so out keeps whatever the caller had in it.
    if (staveCount == 0)
        return;
    out = MVScoreLocation();
    out.point = point;
    const bool sideBySide = pageAlignment == MVPageAlignmentHorizontal;
    if (!sideBySide && pageAlignment != MVPageAlignmentVertical) {
        out.bBeyond = true;
        return;
    }

    // Page.
    float& along = sideBySide ? out.point.x : out.point.y;
    // Pages stand 1.01 page sizes apart. With a height of 300 the pitch is 303, so 650 falls on
    // page 2 at 44, and 302 falls in the gap after page 0.
    const float pitch = 1.01f * (sideBySide ? pageWidth : pageHeight);
    const double q = std::trunc(static_cast<double>(along) / pitch);
    // A point or page size that is not a number lies on no page.
    if (std::isnan(q))
        return;
    // Compared as a double before the cast, since converting an out-of-range value to uint32_t is
    // undefined.
    if (q >= pageCount) {
        out.bBeyond = true;
        return;
    }
    // A point slightly before page 0 truncates to minus zero and passes here; the bounds check
    // below turns it away.
    if (q < 0)
        return;
    const uint32_t i = static_cast<uint32_t>(q);
    // along refers into out.point, so the caller gets the point relative to the page.
    along -= static_cast<float>(i) * pitch;
    const float x = out.point.x;
    const float y = out.point.y;
    // Written as a negated range so that a NaN in the other coordinate fails as well.
    if (!(x >= 0 && x <= pageWidth && y >= 0 && y <= pageHeight))
        return;
    MVPage* page = pages[i];
    if (!page)
        return;
    out.page = page;

    // System bands: each system's height, with the gap above it divided at
    // split between it and the system before.
    float top = i == 0 ? GetTopPlaceholderTextAreaHeight() : 0;
    MVSystem* found = nullptr;
    for (uint32_t k = 0; k < page->systemCount; ++k) {
        MVSystem* system = MVLocationPageSystem(*this, *page, k);
        if (!system)
            break;
        const MVScore* owner = MVGetScore(system);
        const float height = owner ? system->ComputeHeight(*owner) : 0;
        // With split 0.5, height 40, an own spacing of 10 and a next spacing of 12, the band is 40
        // - 5 + 6 = 41 high. The last system on the page uses its own spacing in place of the next
        // one's.
        const float cut =
            k == 0 ? systemSpacingMM * (1 - split) : MVLocationTopSpacing(*system) * (1 - split);
        const MVSystem* next = MVLocationPageSystem(*this, *page, k + 1);
        const float extension = MVLocationTopSpacing(next ? *next : *system) * split;
        const float bottom = top + height - cut + extension;
        // Neighbouring bands share a border, and a point exactly on it goes to the upper system,
        // which is tested first.
        if (top <= y && y <= bottom) {
            found = system;
            break;
        }
        top = bottom;
    }
    if (!found) {
        // By now top is the bottom of the last band. Only below the last page's systems does the
        // point count as beyond the score.
        if (i + 1 == pageCount && y > top)
            out.bBeyond = true;
        return;
    }
    out.system = found;
    if (found->firstBar == kMVIndexNone) {
        out.bBeyond = true;
        return;
    }

    // Bar: its body less a margin at each end.
    const float unit = staveHeight;
    const float left = found->ComputeLeft();
    MVBar* bar = nullptr;
    for (uint32_t k = 0; k < found->barCount; ++k) {
        MVBar* b = MVLocationSystemBar(*this, *found, k);
        if (!b)
            break;
        const float body =
            (b->clefWidth + b->keyWidth + b->timeWidth + b->repeatMargin + b->systemX) * unit + left;
        // With unit 8, body at 100, bodyWidth 10 and no extra width, x must lie from 103.2 to
        // 176.8. A point over the clef, key or time therefore finds no bar here.
        if (body + 0.4f * unit <= x && x <= body + (b->bodyWidth + b->extraWidth - 0.4f) * unit) {
            bar = b;
            break;
        }
    }
    if (!bar)
        return;
    out.bar = bar;

    // Cell: the shown stave nearest to y, the gaps divided at split. The
    // cells of staves not shown keep an older layout's place.
    uint32_t first = kMVIndexNone;
    for (uint32_t k = 0; k < staveCount; ++k)
        if (found->TakesStave(*this, k) && bar->GetCell(k)) {
            first = k;
            break;
        }
    if (first == kMVIndexNone)
        return;
    MVCell* best = bar->GetCell(first);
    if (staveCount > 1) {
        // Weighting the two sides differently puts the border at split of the way from the upper
        // stave's middle to the lower's. With split 0.25 and middles 40 apart, a point 10 below
        // the upper weighs 0.75 * 10 = 7.5 there and 0.25 * 30 = 7.5 for the lower.
        const auto weight = [&](const MVCell& cell) {
            const float d = MVLocationCellDistance(*this, cell, y);
            return d >= 0 ? (1 - split) * d : split * -d;
        };
        float bestWeight = weight(*best);
        for (uint32_t k = first + 1; k < staveCount; ++k) {
            if (!found->TakesStave(*this, k))
                continue;
            MVCell* cell = bar->GetCell(k);
            // A bar short of cells is damaged: no cell rather than a guess.
            if (!cell)
                return;
            const float w = weight(*cell);
            // Strictly less, so a tie stays with the upper stave.
            if (w < bestWeight) {
                best = cell;
                bestWeight = w;
            }
        }
    }
    out.cell = best;
}

MVCell* MVScore::ComputeLocationCell(const LPointTemplate<float>& point) const
{
    MVScoreLocation location;
    ComputeLocation(point, location, 0.5f);
    if (location.cell)
        return location.cell;
    const MVSystem* system = location.system;
    if (!system)
        return nullptr;
    // Already relative to the page, as ComputeLocation rewrote it.
    const float x = location.point.x;
    const float y = location.point.y;
    const float unit = staveHeight;
    const float left = system->ComputeLeft();
    MVBar* bar = nullptr;
    for (uint32_t k = 0; k < system->barCount; ++k) {
        MVBar* b = MVLocationSystemBar(*this, *system, k);
        if (!b)
            break;
        // Here the bar runs from its very start through clef, key, time and body with no margin
        // taken off, so points refused by the narrower test can still match.
        const float start = b->systemX * unit + left;
        const float end =
            start + (b->clefWidth + b->keyWidth + b->timeWidth + b->bodyWidth + b->extraWidth + b->repeatMargin) * unit;
        if (start <= x && x <= end) {
            bar = b;
            break;
        }
    }
    if (!bar)
        return nullptr;
    if (staveCount == 1)
        return bar->GetCell(0);
    MVCell* best = nullptr;
    float bestDistance = 0;
    // Picks the stave whose middle is nearest; a missing cell is passed over instead of ending the
    // search as in ComputeLocation.
    for (uint32_t k = 0; k < staveCount && k < bar->cellCount; ++k) {
        MVCell* cell = bar->cells[k];
        if (!cell || !system->TakesStave(*this, k))
            continue;
        const float d = std::fabs(MVLocationCellDistance(*this, *cell, y));
        if (!best || d < bestDistance) {
            best = cell;
            bestDistance = d;
        }
    }
    return best;
}

bool MVSystem::IsFirstInPage() const
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return false;
    if (index == 0)
        return true;
    // Guards the read of the previous slot; a system without an index is never first.
    if (index == kMVIndexNone || index - 1 >= s->systemCount)
        return false;
    const MVSystem* previous = s->systems[index - 1];
    // A system opens its page when the one before it in the score belongs to another page.
    return previous && previous->page != page;
}
