// Keeping imported lyrics and dynamics clear of each other: notes whose
// syllables would run into the next syllable of the same verse, or whose
// dynamics would run into the next note's, are spread wider, and dynamics
// under a stave that carries lyrics go below the lyrics.

#include <algorithm>
#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"

namespace {

// The space kept between two syllables, and the most a bar is widened for
// them, in stave heights and times its width.
constexpr float kMVMusicXMLSyllableGap = 0.25f;
constexpr float kMVMusicXMLMostSpread = 4.0f;
// Where the first dynamic of a note starts, left of the note.
constexpr float kMVMusicXMLDynamicsGap = 0.325f;

// Rows of dynamics, apart from the verses (1 and up).
constexpr int kMVMusicXMLRowDynamicsAbove = -2;
constexpr int kMVMusicXMLRowDynamicsBelow = -1;

// The places of one bar's notes, stretched only where a mark asks for
// room: the body from 0 to its width, cut at every place a mark stands.
// Room asked between two places is shared by the stretches between them
// in proportion to their lengths; everything after moves along.
class MVMusicXMLBarStretch {
public:
    bool Start(const MVBar& bar, const LVector<MVMusicXMLMarkSpan>& spans, uint64_t first, uint64_t last)
    {
        m_from.SetCount(0);
        if (!m_from.Add(0.0f) || !m_from.Add(bar.bodyWidth))
            return false;
        for (uint64_t k = first; k < last; ++k)
            if (spans[k].x > 0 && spans[k].x < bar.bodyWidth && !m_from.Add(spans[k].x))
                return false;
        std::sort(m_from.begin(), m_from.end());
        uint64_t n = 0;
        for (uint64_t k = 0; k < m_from.GetCount(); ++k)
            if (n == 0 || m_from[k] - m_from[n - 1] > 1e-4f)
                m_from[n++] = m_from[k];
        m_from.SetCount(n);
        m_to.SetCount(0);
        for (float x : m_from)
            if (!m_to.Add(x))
                return false;
        return true;
    }

    // The places at a and b keep at least the distance apart.
    void Keep(float a, float b, float distance)
    {
        const uint64_t i = Index(a), j = Index(b);
        if (i >= j)
            return;
        const float now = m_to[j] - m_to[i];
        if (!(now > 0) || now >= distance)
            return;
        const float grow = (distance - now) / now;
        float shift = 0;
        float before = m_to[i];
        for (uint64_t k = i + 1; k < m_to.GetCount(); ++k) {
            const float old = m_to[k];
            if (k <= j)
                shift += (old - before) * grow;
            before = old;
            m_to[k] = old + shift;
        }
    }

    // The body grows at most to the width: what was asked is given in part.
    void Limit(float width)
    {
        const float from = m_from[m_from.GetCount() - 1];
        const float to = Width();
        if (!(to > width) || !(to > from))
            return;
        const float part = width > from ? (width - from) / (to - from) : 0.0f;
        for (uint64_t k = 0; k < m_to.GetCount(); ++k)
            m_to[k] = m_from[k] + (m_to[k] - m_from[k]) * part;
    }

    float Width() const { return m_to[m_to.GetCount() - 1]; }

    // Where a place of the old body goes.
    float Map(float x) const
    {
        const uint64_t n = m_from.GetCount();
        if (x <= m_from[0])
            return x;
        for (uint64_t k = 1; k < n; ++k)
            if (x <= m_from[k]) {
                const float t = (x - m_from[k - 1]) / (m_from[k] - m_from[k - 1]);
                return m_to[k - 1] + t * (m_to[k] - m_to[k - 1]);
            }
        return x + (m_to[n - 1] - m_from[n - 1]);
    }

private:
    uint64_t Index(float x) const
    {
        uint64_t best = 0;
        for (uint64_t k = 1; k < m_from.GetCount(); ++k)
            if (std::fabs(m_from[k] - x) < std::fabs(m_from[best] - x))
                best = k;
        return best;
    }

    LVector<float> m_from;
    LVector<float> m_to;
};

} // namespace

bool MVMusicXMLIsMelismaText(const char* text)
{
    if (!text)
        return true;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == '-' || *c == '_' || *c == ' ')
            continue;
        // En and em dashes.
        if (c[0] == 0xE2 && c[1] == 0x80 && (c[2] == 0x93 || c[2] == 0x94)) {
            c += 2;
            continue;
        }
        return false;
    }
    return true;
}

bool MVMusicXMLCollectMarkSpans(const MVScore& s, const LList<MVMusicXMLLoadedLyric>& loadedLyrics,
                                const LList<MVMusicXMLLoadedDynamics>& loadedDynamics, const LFontAttributes& lyricFont,
                                LVector<MVMusicXMLMarkSpan>& spans)
{
    const float mm = s.staveHeight;
    if (!(mm > 0))
        return true;
    for (const MVMusicXMLLoadedLyric* loaded = loadedLyrics.GetHead(); loaded; loaded = loaded->next) {
        const MVCell* cell = loaded->note ? loaded->note->GetCell() : nullptr;
        if (!cell || !cell->bar || !cell->stave)
            continue;
        for (const MVMusicXMLLyric* l = loaded->lyrics.GetHead(); l; l = l->next) {
            // A syllable of hyphens or underscores only continues a melisma:
            // it takes no room of its own.
            if (MVMusicXMLIsMelismaText(l->text.GetString()))
                continue;
            const float width = MVMeasureStringFloat(l->text.GetString(), lyricFont, false, false).width / mm;
            const MVMusicXMLMarkSpan span{cell->bar->index, cell->stave->index, l->verse, loaded->note->position,
                                              -0.5f * width, 0.5f * width};
            if (!spans.Add(span))
                return false;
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
            MVMusicXMLMarkSpan span{cell->bar->index, cell->stave->index,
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
                return false;
        }
    }
    std::sort(spans.begin(), spans.end(), [](const MVMusicXMLMarkSpan& a, const MVMusicXMLMarkSpan& b) {
        if (a.bar != b.bar)
            return a.bar < b.bar;
        if (a.stave != b.stave)
            return a.stave < b.stave;
        if (a.row != b.row)
            return a.row < b.row;
        return a.x < b.x;
    });
    return true;
}

void MVMusicXMLToScore::SpreadNotesForMarks(MVScore& s)
{
    const float mm = s.staveHeight;
    if (!(mm > 0) || (loadedLyrics.IsEmpty() && loadedDynamics.IsEmpty()))
        return;
    LVector<MVMusicXMLMarkSpan> spans;
    if (!MVMusicXMLCollectMarkSpans(s, loadedLyrics, loadedDynamics, lyricFont, spans))
        return;
    // A bar is never widened past a system of its own: its notes would
    // then be pressed together again.
    const float system = (s.pageWidth - (s.systemLeftOffset + s.systemRightOffset) -
                          (std::max(s.fullLabelIndent, s.shortLabelIndent) + s.braceIndent)) / mm;
    LVector<MVNote*> moved;
    LVector<float> places;
    MVMusicXMLBarStretch stretch;
    for (uint64_t first = 0; first < spans.GetCount();) {
        const uint32_t b = spans[first].bar;
        uint64_t last = first;
        while (last < spans.GetCount() && spans[last].bar == b)
            ++last;
        MVBar* bar = b < s.barCount ? s.bars[b] : nullptr;
        if (!bar || !(bar->bodyWidth > 0) || !stretch.Start(*bar, spans, first, last)) {
            first = last;
            continue;
        }
        // Neighbours on one row keep the gap between them; the last of a
        // row ends before the barline, where the next bar's first begins.
        for (uint64_t k = first; k < last; ++k) {
            const MVMusicXMLMarkSpan& a = spans[k];
            // The first of a row starts after the barline, where the last
            // of the bar before ends.
            const bool firstOfRow = k == first || spans[k - 1].stave != a.stave || spans[k - 1].row != a.row;
            if (firstOfRow && a.x > 0.01f)
                stretch.Keep(0, a.x, -a.left + 0.5f * kMVMusicXMLSyllableGap);
            const bool lastOfRow = k + 1 == last || spans[k + 1].stave != a.stave || spans[k + 1].row != a.row;
            if (!lastOfRow) {
                const MVMusicXMLMarkSpan& n = spans[k + 1];
                // Syllables at one time (two voices) cannot be spread apart.
                if (n.x - a.x >= 0.01f)
                    stretch.Keep(a.x, n.x, a.right - n.left + kMVMusicXMLSyllableGap);
            } else if (bar->bodyWidth - a.x > 0.01f) {
                stretch.Keep(a.x, bar->bodyWidth, a.right + 0.5f * kMVMusicXMLSyllableGap);
            }
        }
        // Opening a system, it takes a clef and key it may not show now.
        const float header = std::max(3.0f, bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin);
        stretch.Limit(std::min(kMVMusicXMLMostSpread * bar->bodyWidth, 0.95f * system - header));
        if (stretch.Width() > bar->bodyWidth + 0.001f) {
            for (uint32_t c = 0; c < bar->cellCount; ++c)
                if (MVCell* cell = bar->cells[c])
                    for (MVVoice& voice : cell->voices)
                        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                            if (!moved.Add(n) || !places.Add(stretch.Map(n->position)))
                                return;
            s.SetBarBodyWidth(bar, stretch.Width());
        }
        first = last;
    }
    const uint32_t count = static_cast<uint32_t>(moved.GetCount());
    if (count == 0)
        return;
    LArray<MVNote*> notes;
    LArray<float> positions;
    MVNote** a = notes.SetArrayCapacityLarge(count);
    float* p = positions.SetArrayCapacityLarge(count);
    if (!a || !p)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        a[i] = moved[i];
        p[i] = places[i];
    }
    s.SetNotePosition(notes, positions, count);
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
