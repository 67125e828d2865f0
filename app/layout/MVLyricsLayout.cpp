#include <cstdint>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVSystem.h"

namespace {

void MVLyricsLayoutClear(MVLyric& lyric)
{
    lyric.segments.SetCount(0);
    lyric.bSegmentsChanged = true;
}

bool MVLyricsLayoutEmpty(const MVLyric& lyric)
{
    const char* t = lyric.text.GetBuffer();
    return !t || t[0] == '\0';
}

// A rest keeps its pitches; its lowest is silent.
bool MVLyricsLayoutIsRest(const MVNote& note)
{
    return note.pitches.GetCount() > 0 && note.pitches[0] && note.pitches[0]->velocity == 0;
}

bool MVLyricsLayoutSystemInUse(const MVScore& score, const MVSystem* system)
{
    return system && system->index < score.systemCount && score.systems[system->index] == system;
}

} // namespace

void MVScore::ComputeLyricsLayout()
{
    // Nothing to lay out: not even a walk over the notes.
    if (lyricCount == 0)
        return;
    for (MVScoreNoteIterator it(*this); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        for (MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next)
            if (!MVLyricsLayoutEmpty(*lyric))
                ComputeLyricLayout(*lyric, *note);
    }
}

void MVScore::ComputeLyricLayout(MVLyric& lyric, MVNote& note)
{
    MVCell* cell = lyric.GetCell();
    if (MVLyricsLayoutEmpty(lyric) || !cell || !cell->stave)
        return;
    if (!lyric.bHyphen && !lyric.bExtender) {
        MVLyricsLayoutClear(lyric);
        return;
    }
    MVScoreNoteVoiceIterator it(note, this);
    it.Next();
    if (!it.IsValid()) {
        MVLyricsLayoutClear(lyric);
        return;
    }
    MVNote* prev = nullptr;
    MVNote* end = nullptr;
    MVLyric* target = nullptr;
    while (it.IsValid()) {
        MVNote* n = it.Get();
        MVLyric* l = n->SearchLyric(lyric.verse, lyric.binding.y);
        if (lyric.bExtender && MVLyricsLayoutIsRest(*n)) {
            end = prev;
            break;
        }
        if (l && (l->bEditing || (lyric.bHyphen && !MVLyricsLayoutEmpty(*l)))) {
            end = n;
            target = l;
            break;
        }
        if (l && lyric.bExtender && !(MVLyricsLayoutEmpty(*l) && l->bExtender)) {
            end = prev;
            break;
        }
        prev = n;
        it.Next();
        if (!it.IsValid()) {
            end = n;
            target = l;
        }
    }
    if (!end) {
        MVLyricsLayoutClear(lyric);
        return;
    }
    MVCell* endCell = end->GetCell();
    const MVBar* bar0 = cell->bar;
    const MVBar* bar1 = endCell ? endCell->bar : nullptr;
    if (!bar0 || !bar1 || !MVLyricsLayoutSystemInUse(*this, bar0->system) ||
        !MVLyricsLayoutSystemInUse(*this, bar1->system) || bar1->system->index < bar0->system->index)
        return;
    const uint32_t staveIndex = cell->stave->index;
    const uint32_t k = bar1->system->index - bar0->system->index;
    const uint64_t count = 2ull * k + 1;
    lyric.segments.SetCount(0);
    for (uint64_t j = 0; j < count; ++j) {
        MVBindingPosition p;
        p.binding.y = lyric.binding.y;
        if (!lyric.segments.Add(p)) {
            MVLyricsLayoutClear(lyric);
            return;
        }
    }
    const MVSystem* system = bar0->system;
    for (uint64_t j = 0; j < count; ++j) {
        MVBindingPosition& p = lyric.segments[j];
        if (j == count - 1) {
            p.cell = bar1->GetCell(staveIndex);
            if (lyric.bExtender) {
                p.binding.x = end->GetBarPosition() + 0.325f;
            } else if (target) {
                p.binding = target->binding;
                if (k == 0)
                    p.binding.y = lyric.binding.y;
                else
                    lyric.segments[j - 1].binding.y = target->binding.y;
            } else {
                p.binding.x = end->GetBarPosition();
            }
        } else if (j % 2 == 0) {
            const uint32_t last = system->barCount ? system->firstBar + system->barCount - 1 : system->firstBar;
            const MVBar* lastBar = last < barCount ? bars[last] : nullptr;
            if (lastBar) {
                p.cell = lastBar->GetCell(staveIndex);
                p.binding.x = lastBar->bodyWidth + lastBar->extraWidth - 0.4f;
            }
            const uint32_t nextIndex = system->index + 1;
            if (nextIndex < systemCount && systems[nextIndex])
                system = systems[nextIndex];
        } else {
            const MVBar* firstBar = system->firstBar < barCount ? bars[system->firstBar] : nullptr;
            if (firstBar)
                p.cell = firstBar->GetCell(staveIndex);
            p.binding.x = 0;
        }
    }
    lyric.bSegmentsChanged = true;
}
