// Keeping imported lyrics and dynamics clear of each other: notes whose
// syllables would run into the next syllable of the same verse, or whose
// dynamics would run into the next note's, are spread wider, and dynamics
// under a stave that carries lyrics go below the lyrics.

#include <algorithm>
#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVPathManager.h"
#include "app/scene/MVTextMeasure.h"

namespace {

// The space kept between two syllables, and the most a bar is widened for
// them, in stave heights and times its width.
constexpr float kMVMusicXMLSyllableGap = 0.25f;
constexpr float kMVMusicXMLMostSpread = 4.0f;
// Where the first dynamic of a note starts, left of the note.
constexpr float kMVMusicXMLDynamicsGap = 0.325f;

// What one note carries on one row (a verse, or the dynamics above or
// below): from x + left to x + right.
struct MVMusicXMLSyllableSpan {
    uint32_t bar;
    uint32_t stave;
    int row;
    float x;
    float left;
    float right;
};

// Rows of dynamics, apart from the verses (1 and up).
constexpr int kMVMusicXMLRowDynamicsAbove = -2;
constexpr int kMVMusicXMLRowDynamicsBelow = -1;

} // namespace

void MVMusicXMLToScore::SpreadNotesForMarks(MVScore& s)
{
    const float mm = s.staveHeight;
    if (!(mm > 0) || (loadedLyrics.IsEmpty() && loadedDynamics.IsEmpty()))
        return;
    LVector<MVMusicXMLSyllableSpan> spans;
    for (const MVMusicXMLLoadedLyric* loaded = loadedLyrics.GetHead(); loaded; loaded = loaded->next) {
        const MVCell* cell = loaded->note ? loaded->note->GetCell() : nullptr;
        if (!cell || !cell->bar || !cell->stave)
            continue;
        for (const MVMusicXMLLyric* l = loaded->lyrics.GetHead(); l; l = l->next) {
            if (!l->text.GetLength())
                continue;
            const float width = MVMeasureStringFloat(l->text.GetString(), lyricFont, false, false).width / mm;
            const MVMusicXMLSyllableSpan span{cell->bar->index, cell->stave->index, l->verse, loaded->note->position,
                                              -0.5f * width, 0.5f * width};
            if (!spans.Add(span))
                return;
        }
    }
    // Dynamics stand left of their note side by side, as they will be
    // attached: the first from the gap before the note on.
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (const MVMusicXMLLoadedDynamics* loaded = loadedDynamics.GetHead(); loaded; loaded = loaded->next) {
        const MVCell* cell = loaded->note ? loaded->note->GetCell() : nullptr;
        if (!cell || !cell->bar || !cell->stave)
            continue;
        for (const int below : {0, 1}) {
            float x = kMVMusicXMLDynamicsGap;
            MVMusicXMLSyllableSpan span{cell->bar->index, cell->stave->index,
                                        below ? kMVMusicXMLRowDynamicsBelow : kMVMusicXMLRowDynamicsAbove,
                                        loaded->note->position, 1e9f, -1e9f};
            for (const MVMusicXMLDynamics* d = loaded->dynamics.GetHead(); d; d = d->next) {
                const float width = paths.GetPath(MVDynamicsGlyph(d->type)).bounds.GetWidth();
                if ((d->placement != 0) == (below != 0)) {
                    span.left = std::min(span.left, -x);
                    span.right = std::max(span.right, -x + width);
                }
                x += width;
            }
            if (span.left < span.right && !spans.Add(span))
                return;
        }
    }
    std::sort(spans.begin(), spans.end(), [](const MVMusicXMLSyllableSpan& a, const MVMusicXMLSyllableSpan& b) {
        if (a.bar != b.bar)
            return a.bar < b.bar;
        if (a.stave != b.stave)
            return a.stave < b.stave;
        if (a.row != b.row)
            return a.row < b.row;
        return a.x < b.x;
    });
    // Each bar is widened by the most its rows ask for: the right end of
    // one and the left end of the next keep the gap between them.
    LVector<float> factors;
    factors.SetSize(s.barCount);
    if (factors.GetCount() != s.barCount)
        return;
    for (uint64_t b = 0; b < factors.GetCount(); ++b)
        factors[b] = 1;
    for (uint64_t k = 1; k < spans.GetCount(); ++k) {
        const MVMusicXMLSyllableSpan& a = spans[k - 1];
        const MVMusicXMLSyllableSpan& b = spans[k];
        // Syllables at one time (two voices) cannot be spread apart.
        if (a.bar != b.bar || a.stave != b.stave || a.row != b.row || b.x - a.x < 0.01f || b.bar >= s.barCount)
            continue;
        const float needed = a.right - b.left + kMVMusicXMLSyllableGap;
        factors[b.bar] = std::min(kMVMusicXMLMostSpread, std::max(factors[b.bar], needed / (b.x - a.x)));
    }
    // The last of a row ends before the barline, where the next bar's
    // first begins.
    for (uint64_t k = 0; k < spans.GetCount(); ++k) {
        const MVMusicXMLSyllableSpan& a = spans[k];
        const bool last = k + 1 == spans.GetCount() || spans[k + 1].bar != a.bar || spans[k + 1].stave != a.stave ||
                          spans[k + 1].row != a.row;
        if (!last || a.bar >= s.barCount)
            continue;
        const float room = s.bars[a.bar]->bodyWidth - a.x;
        if (room > 0.01f && a.right + 0.5f * kMVMusicXMLSyllableGap > room)
            factors[a.bar] = std::min(kMVMusicXMLMostSpread,
                                      std::max(factors[a.bar], (a.right + 0.5f * kMVMusicXMLSyllableGap) / room));
    }
    // A bar is never widened past a system of its own: its notes would
    // then be pressed together again.
    const float system = (s.pageWidth - (s.systemLeftOffset + s.systemRightOffset) -
                          (std::max(s.fullLabelIndent, s.shortLabelIndent) + s.braceIndent)) / mm;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        // Opening a system, it takes a clef and key it may not show now.
        const float header = std::max(3.0f, bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin);
        const float room = 0.95f * system - header;
        if (factors[b] > 1 && bar->bodyWidth > 0)
            factors[b] = std::max(1.0f, std::min(factors[b], room / bar->bodyWidth));
    }
    uint32_t count = 0;
    for (uint32_t b = 0; b < s.barCount; ++b)
        if (factors[b] > 1.001f)
            for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
                if (const MVCell* cell = s.bars[b]->cells[c])
                    for (const MVVoice& voice : cell->voices)
                        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                            ++count;
    if (count == 0)
        return;
    LArray<MVNote*> notes;
    LArray<float> positions;
    MVNote** a = notes.SetArrayCapacityLarge(count);
    float* p = positions.SetArrayCapacityLarge(count);
    if (!a || !p)
        return;
    uint32_t i = 0;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        if (!(factors[b] > 1.001f))
            continue;
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            if (MVCell* cell = bar->cells[c])
                for (MVVoice& voice : cell->voices)
                    for (MVNote* n = voice.notes.GetHead(); n && i < count; n = static_cast<MVNote*>(n->next)) {
                        a[i] = n;
                        p[i++] = n->position * factors[b];
                    }
        s.SetBarBodyWidth(bar, bar->bodyWidth * factors[b]);
    }
    s.SetNotePosition(notes, positions, i);
}

void MVMusicXMLToScore::LowerDynamicsBelowLyrics(MVScore& s)
{
    const float mm = s.staveHeight;
    if (!(mm > 0))
        return;
    const float line = lyricFont.size / mm;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            MVCell* cell = bar->cells[c];
            if (cell && cell->stave) {
                SeparateSameTimeLyrics(s, *bar, *cell, line);
                LowerCellDynamics(s, *bar, *cell, line);
            }
        }
    }
}

void MVMusicXMLToScore::SeparateSameTimeLyrics(MVScore& s, MVBar& bar, MVCell& cell, float line)
{
    // Two voices singing one verse at one time: the later voice's syllable
    // goes a line lower instead of over the first one.
    LVector<MVLyric*> lyrics;
    LVector<float> xs;
    for (MVVoice& voice : cell.voices)
        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            for (MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                if (l->text.GetLength() && (!lyrics.Add(l) || !xs.Add(n->position)))
                    return;
    float lowest = -1e9f;
    for (uint64_t j = 1; j < lyrics.GetCount(); ++j)
        for (uint64_t i = 0; i < j; ++i) {
            MVLyric& a = *lyrics[i];
            MVLyric& b = *lyrics[j];
            if (a.binding.note == b.binding.note || std::fabs(xs[i] - xs[j]) > 0.01f ||
                std::fabs(a.binding.y - b.binding.y) > 0.01f)
                continue;
            b.binding.y += line;
            b.Dirty();
            lowest = std::max(lowest, b.binding.y);
        }
    if (lowest > -1e9f) {
        bar.MarkChanged();
        s.bLayoutDirty = true;
        if (bar.system && cell.stave)
            AdjustSystemStaveSpacing(s, *bar.system, cell.stave->index, lowest + 0.3f * line);
    }
}

void MVMusicXMLToScore::LowerCellDynamics(MVScore& s, MVBar& bar, MVCell& cell, float line)
{
    const float mm = s.staveHeight;
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next)) {
        if (!(d->binding.y > 1.0f))
            continue;
        const LBoundingBox2T<float>& glyph = paths.GetPath(MVDynamicsGlyph(d->type)).bounds;
        const float left = d->GetBarPosition() + d->binding.xOffset;
        const float right = left + glyph.GetWidth();
        const float top = d->binding.y - glyph.GetHeight();
        // Whether the mark touches a lyric of the cell, and the lowest
        // lyric line of them all.
        bool touches = false;
        float lowest = -1e9f;
        for (const MVVoice& voice : cell.voices)
            for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next) {
                    if (!l->text.GetLength())
                        continue;
                    const float width = MVMeasureStringFloat(l->text.GetString(), lyricFont, false, false).width / mm;
                    const float x0 = n->position + l->binding.xOffset;
                    const float y0 = l->binding.y - line;
                    const float y1 = l->binding.y + 0.3f * line;
                    lowest = std::max(lowest, y1);
                    if (x0 < right && x0 + width > left && y0 < d->binding.y && y1 > top)
                        touches = true;
                }
        if (!touches)
            continue;
        d->binding.y = lowest + 0.1f + glyph.GetHeight();
        d->link.Dirty();
        bar.MarkChanged();
        s.bLayoutDirty = true;
        if (bar.system)
            AdjustSystemStaveSpacing(s, *bar.system, cell.stave->index, d->binding.y);
    }
}
