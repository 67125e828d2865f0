/*
 * Keeps the score's pools of systems and pages and computes the measures that place things on
 * them: stave spacing, heights, label columns, measure numbers, page positions and the title area.
 * Pool objects are made in batches, and a separate count tells how many are in use.
 * UpdateSystemStaveSpacing fills staveSpacing in stave heights, and the height and offset methods
 * add it up, so it has to run first. In the same way ComputePartLayout sets the indents that
 * ComputeLeft and ComputeWidth read, and ComputePlaceholderTextLayout sets the text heights that
 * the title area needs.
 */
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVTextMeasure.h"

namespace {

// Pools grow this many objects at a time.
constexpr uint32_t kMVSystemLayoutPoolStep = 10;
// No score reaches this many systems or pages; a larger index (from a
// damaged file) would otherwise allocate without end.
constexpr uint32_t kMVSystemLayoutPoolLimit = 1u << 20;

// Millimetres to stave heights; 0 when the stave height gives no finite
// answer (a stave height of 0).
float MVSystemLayoutPerUnit(float mm, float unit)
{
    if (unit == 0)
        return 0;
    const float v = mm / unit;
    // A tiny unit can overflow the division to infinity, which also becomes 0. Negative lengths
    // pass through, so callers clamp where they need to.
    return std::isfinite(v) ? v : 0;
}
// Grows a pool of pointers by step new objects made by make(index); false
// (pool unchanged) when memory ran out.
template <class T, class Make>
bool MVSystemLayoutGrowPool(LArray<T*>& pool, uint32_t& capacity, Make make)
{
    if (capacity > UINT32_MAX - kMVSystemLayoutPoolStep)
        return false;
    const uint32_t grown = capacity + kMVSystemLayoutPoolStep;
    T** block = new (std::nothrow) T*[grown];
    if (!block)
        return false;
    // Only the pointers are copied. The objects stay where they are, so a system or page handed
    // out earlier keeps its address when the pool grows.
    for (uint32_t i = 0; i < capacity; ++i)
        block[i] = pool[i];
    for (uint32_t i = capacity; i < grown; ++i) {
        block[i] = make(i);
        if (!block[i]) {
            // Deletes just the objects made in this call; those below capacity still belong to the
            // pool.
            for (uint32_t k = capacity; k < i; ++k)
                delete block[k];
            delete[] block;
            return false;
        }
    }
    // The pool and its capacity change only here, once every new slot is filled, which is what
    // lets a failure leave them as they were.
    pool.Adopt(block);
    capacity = grown;
    return true;
}

// New per-stave arrays of count entries, all zero; false (and no arrays)
// when memory ran out.
bool MVSystemLayoutResetStaves(MVSystem& system, uint32_t count)
{
    // Zero until the arrays are ready, so that after a failure loops over the staves do nothing
    // instead of reading freed arrays.
    system.perStaveCount = 0;
    if (count == 0) {
        system.staveSpacing.Free();
        system.extraSpacingMM.Free();
        system.hidden.Free();
        return true;
    }
    float* spacing = system.staveSpacing.SetArrayCapacity(count);
    float* extra = system.extraSpacingMM.SetArrayCapacity(count);
    bool* flags = system.hidden.SetArrayCapacity(count);
    if (!spacing || !extra || !flags) {
        system.staveSpacing.Free();
        system.extraSpacingMM.Free();
        system.hidden.Free();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        spacing[i] = 0;
        extra[i] = 0;
        flags[i] = false;
    }
    system.perStaveCount = count;
    return true;
}

} // namespace

MVSystem* MVScore::AllocateSystem(uint32_t index)
{
    // A system already in use keeps its extra spacings and hidden flags; just the spacing derived
    // from them is computed again.
    if (index < systemCount) {
        UpdateSystemStaveSpacing(systems[index]);
        return systems[index];
    }
    if (index >= kMVSystemLayoutPoolLimit)
        return nullptr;
    // Every system up to index is brought into use, not index alone. With an empty pool, index 12
    // grows it to 10, then 20, and leaves systemCount at 13. If memory runs out midway, the
    // systems counted so far stay in use.
    while (systemCount <= index) {
        if (systemCount >= systemCapacity) {
            const bool grown = MVSystemLayoutGrowPool(systems, systemCapacity, [this](uint32_t i) {
                MVSystem* system = new (std::nothrow) MVSystem(this, 0);
                if (system)
                    system->index = i;
                return system;
            });
            if (!grown)
                return nullptr;
        }
        MVSystem* system = systems[systemCount];
        // A pooled system whose arrays already fit keeps their contents; one with another stave
        // count starts again from zeros. It is counted only after this succeeds.
        if (system->perStaveCount != staveCount && !MVSystemLayoutResetStaves(*system, staveCount))
            return nullptr;
        ++systemCount;
    }
    UpdateSystemStaveSpacing(systems[index]);
    return systems[index];
}

MVPage* MVScore::AllocatePage(uint32_t index)
{
    if (index >= kMVSystemLayoutPoolLimit)
        return nullptr;
    while (pageCapacity <= index) {
        const bool grown = MVSystemLayoutGrowPool(pages, pageCapacity, [this](uint32_t i) {
            MVPage* page = new (std::nothrow) MVPage(this);
            if (page)
                page->index = i;
            return page;
        });
        if (!grown)
            return nullptr;
    }
    // The count only rises here: asking for page 3 makes it at least 4, and asking for page 0
    // afterwards leaves it there.
    if (pageCount < index + 1)
        pageCount = index + 1;
    return pages[index];
}

void MVScore::UpdateSystemStaveSpacing(MVSystem* system)
{
    // Also guards the read of extraSpacingMM[0] below, which does not exist in a system without
    // staves.
    if (!system || system->perStaveCount == 0)
        return;
    uint32_t first = kMVIndexNone;
    for (uint32_t i = 0; i < system->perStaveCount && first == kMVIndexNone; ++i)
        if (system->TakesStave(*this, i))
            first = i;
    // The system's own extra top spacing lives in slot 0 whichever stave
    // comes first.
    const float top = MVSystemLayoutPerUnit(system->extraSpacingMM[0], staveHeight) + systemSpacing;
    // Slot 0 and the first stave taken both get the top spacing. If stave 0 is not taken and stave
    // 1 is, both hold top, and stave 2 gets the ordinary spacing between staves plus its own
    // extra.
    for (uint32_t i = 0; i < system->perStaveCount; ++i) {
        float spacing = top;
        if (i != first && i > 0)
            spacing = MVSystemLayoutPerUnit(system->extraSpacingMM[i], staveHeight) +
                      MVSystemLayoutPerUnit(staveSpacingMM, staveHeight) + staveSpacing;
        // Negative extra spacing may close a gap but not make staves overlap; the test also turns
        // NaN into 0.
        system->staveSpacing[i] = spacing > 0 ? spacing : 0;
    }
}

float MVSystem::ComputeHeight(const MVScore& owner) const
{
    float sum = 0;
    for (uint32_t i = 0; i < perStaveCount; ++i)
        if (TakesStave(owner, i))
            sum += owner.staves[i]->GetStaveHeight() + staveSpacing[i];
    // The sum is in stave heights, systemSpacingMM is not, so it is added after scaling. Two
    // staves of height 1 with spacings 0.5 and 2 at a staveHeight of 8 give 4.5 * 8 = 36, plus
    // systemSpacingMM.
    return sum * owner.staveHeight + owner.systemSpacingMM;
}

float MVSystem::ComputeLeft() const
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return 0;
    // The indent depends on partLabelMode, so the mode must be set before the left edge or the
    // width is asked for.
    return leftOffset + s->GetPartLabelIndent(partLabelMode) + s->braceIndent;
}

LBoundingBox2T<float> MVSystem::GetPartNameBBox(const MVPart& part) const
{
    LBoundingBox2T<float> box{0, 0, 0, 0};
    const MVScore* s = MVGetScore(this);
    const char* name = GetDisplayPartName(part);
    if (!s || !page || !name)
        return box;
    const float u = s->staveHeight;
    const MVStringSize size = MVMeasureStringFloat(name, s->partLabelFont, true, true);
    // Right-aligned before the brace, cut to the label column as drawn.
    const float indent = s->GetPartLabelIndent(partLabelMode);
    // The indent includes the 0.1 gap added by ComputePartLayout, so it is taken off again: an
    // indent of 12.1 leaves 12 for the name.
    const float column = indent > 0.1f ? indent - 0.1f : 0.0f;
    const float width = size.width * u < column ? size.width * u : column;
    box.right = -(s->braceIndent + 0.1f);
    // The right edge is fixed at the brace, so a name cut to the column loses width at its left
    // edge.
    box.left = box.right - width;
    const float height = size.height * u;
    // Centred on the part's height; a name taller than the part gets a negative top and sticks out
    // equally at both ends.
    box.top = (GetPartHeight(part, false) * u - height) * 0.5f;
    box.bottom = box.top + height;
    return box;
}

float MVSystem::ComputeWidth() const
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return 0;
    return s->pageWidth - (ComputeLeft() + rightOffset);
}

// Distance in stave heights from the system's top to the stave's top. With heights of 1 and
// spacings 0.5 and 2, stave 1 lies at 0.5 + 1 + 2 = 3.5.
float MVSystem::ComputeStaveOffset(uint32_t stave) const
{
    const MVScore* s = MVGetScore(this);
    if (!s || stave >= perStaveCount || stave >= s->staveCount)
        return 0;
    float offset = 0;
    for (uint32_t i = 0; i <= stave; ++i)
        if (TakesStave(*s, i))
            offset += staveSpacing[i] + s->staves[i]->GetStaveHeight();
    // The loop added the stave's own height too. A stave that is not taken added nothing, so
    // nothing comes off and the result is the bottom of the last taken stave above it.
    if (TakesStave(*s, stave))
        offset -= s->staves[stave]->GetStaveHeight();
    return offset;
}

float MVSystem::GetTopStaveSpacing() const
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return 0;
    for (uint32_t i = 0; i < perStaveCount; ++i)
        if (TakesStave(*s, i))
            return staveSpacing[i];
    return 0;
}

void MVSystem::EmptyStaffHide(bool hide)
{
    const MVScore* s = MVGetScore(this);
    if (!s)
        return;
    uint32_t from = 0;
    if (hide && perStaveCount > 0 && IsSystemEmpty()) {
        // A system with nothing in it keeps one stave to show where it is.
        hidden[0] = false;
        from = 1;
    }
    // With hide false this clears the flags of all staves. The staveCount test keeps IsStaffEmpty
    // from being asked about a stave beyond the score's own.
    for (uint32_t i = from; i < perStaveCount; ++i)
        hidden[i] = hide && i < s->staveCount && IsStaffEmpty(i);
}

LPointTemplate<float> MVScore::ComputePagePosition(uint32_t page) const
{
    const float n = static_cast<float>(page);
    // Pages follow each other with a gap of one hundredth of their size: page 2 at a height of 300
    // starts at 606. Any other alignment puts every page at the origin.
    if (pageAlignment == MVPageAlignmentVertical)
        return {0, n * pageHeight * 1.01f};
    if (pageAlignment == MVPageAlignmentHorizontal)
        return {n * pageWidth * 1.01f, 0};
    return {0, 0};
}

// Numbers the bars from firstBar to the end, carrying on from the bar before it, so the numbers
// ahead of firstBar must already be right.
uint32_t MVScore::ComputeMeasureNumber(uint32_t firstBar)
{
    if (firstBar >= barCount)
        return barCount;
    // 64 bits and a ceiling: multi-measure rests of a damaged file could
    // run a 32-bit count past its end.
    int64_t number = 1;
    if (firstBar > 0) {
        const MVBar* previous = bars[firstBar - 1];
        // A previous bar still at -1 has no number, so its position stands in. A bar numbered 5
        // that counts as 3 measures makes the next one 8.
        number = previous->measureNumber == -1 ? static_cast<int64_t>(firstBar - 1) + 1 : previous->measureNumber;
        number += previous->GetMeasureCount();
    }
    for (uint32_t b = firstBar; b < barCount; ++b) {
        if (number > INT32_MAX)
            number = INT32_MAX;
        bars[b]->measureNumber = static_cast<int32_t>(number);
        number += bars[b]->GetMeasureCount();
    }
    return barCount;
}

void MVScore::ComputePartLayout()
{
    fullLabelIndent = 0;
    shortLabelIndent = 0;
    braceIndent = 0;
    for (MVPart* part = parts.GetHead(); part; part = part->next) {
        // Widths are measured again only when this flag is set, so a change to the name, the label
        // font or staveHeight has no effect here without it.
        if (part->labelWidthChanged) {
            if (part->name.GetLength() == 0) {
                part->labelWidth = 0;
                part->shortLabelWidth = 0;
            } else {
                part->labelWidth = MVMeasureStringFloat(part->name.GetString(), partLabelFont, true, true).width *
                                   staveHeight;
                // Without a short name the full label's width is used, so short-label systems
                // still reserve room.
                part->shortLabelWidth =
                    part->shortName.GetLength() == 0
                        ? part->labelWidth
                        : MVMeasureStringFloat(part->shortName.GetString(), partLabelFont, true, true).width *
                              staveHeight;
            }
            part->labelWidthChanged = false;
        }
        if (part->labelWidth > fullLabelIndent)
            fullLabelIndent = part->labelWidth;
        if (part->shortLabelWidth > shortLabelIndent)
            shortLabelIndent = part->shortLabelWidth;
        if (part->staveCount > 1)
            braceIndent = 0.25f;
    }
    // The cap never goes below 0: a page narrower than its offsets must
    // not give the labels negative room.
    float cap = (pageWidth - (systemLeftOffset + systemRightOffset)) * 0.5f;
    // Written as a negated test so that a NaN cap becomes 0 as well.
    if (!(cap > 0))
        cap = 0;
    for (float* indent : {&fullLabelIndent, &shortLabelIndent, &braceIndent}) {
        // The gap is added before capping, so the result stays within the cap. A brace indent of
        // 0.25 becomes 0.35, while an indent of 0 gets no gap.
        if (*indent > 0.0001f)
            *indent += 0.1f;
        if (*indent > cap)
            *indent = cap;
    }
}

int32_t MVScore::ComputePartLabelMode(bool newPage, bool firstPage) const
{
    // Columns: first system of the score, first system of a later page,
    // other systems of the first page, other systems.
    const int column = newPage ? (firstPage ? 0 : 1) : (firstPage ? 2 : 3);
    // Values are the modes GetPartLabelIndent takes: 1 full, 2 short, 0 none. Repetition 2 with
    // full labels 0 picks row 3, giving full names on the score's first system and short ones on
    // the rest.
    static const int32_t kRows[][4] = {
        {1, 0, 0, 0}, // repetition 0
        {1, 2, 0, 0}, // 1, full labels 0
        {1, 1, 0, 0}, // 1, full labels other
        {1, 2, 2, 2}, // 2, full labels 0
        {1, 1, 2, 2}, // 2, full labels 1
        {1, 1, 1, 1}, // 2, full labels 2
    };
    int row = -1;
    if (partLabelRepetition == 0)
        row = 0;
    else if (partLabelRepetition == 1)
        row = fullLabelRepetition == 0 ? 1 : 2;
    else if (partLabelRepetition == 2 && fullLabelRepetition >= 0 && fullLabelRepetition <= 2)
        row = 3 + fullLabelRepetition;
    // Settings outside the known ranges leave row at -1 and show no labels.
    return row < 0 ? 0 : kRows[row][column];
}

float MVScore::GetPartLabelIndent(int32_t mode) const
{
    if (mode == 1)
        return fullLabelIndent;
    if (mode == 2)
        return shortLabelIndent;
    return 0;
}

void MVText::UpdateDimension()
{
    // Zero size is how GetTopPlaceholderTextAreaHeight recognises an absent text.
    if (text.GetLength() == 0) {
        width = 0;
        height = 0;
        return;
    }
    const MVStringSize size = MVMeasureStringFloat(text.GetString(), font, true, true);
    width = size.width + 0.0001f;
    height = size.height;
}

void MVScore::ComputePlaceholderTextLayout()
{
    title.UpdateDimension();
    composerText.UpdateDimension();
    lyricistText.UpdateDimension();
    copyrightText.UpdateDimension();
}

float MVScore::GetTopPlaceholderTextAreaHeight() const
{
    const float t = title.height;
    // The copyright stands at the foot of the page and takes no room here.
    const float s = composerText.height > lyricistText.height ? composerText.height : lyricistText.height;
    const bool hasScoreTexts = std::fabs(s) >= 0.0001f;
    if (std::fabs(t) < 0.0001f)
        return hasScoreTexts ? s + titleSpacing : 0;
    // Composer and lyricist count as one row, by the taller. With title 3, spacing 2 and composer
    // 1 the area is 3 + 2 + 1 + 1 = 7; without the title it is 1 + 2 = 3.
    return t + titleSpacing + (hasScoreTexts ? 1 + s : 0);
}
