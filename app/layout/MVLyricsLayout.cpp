/*
 * Works out the line that follows a sung syllable, a row of hyphens or an extender, as points
 * stored in the lyric's segments, and the default height of each verse. The score pass goes from
 * bars to voices to notes and hands every lyric with text to ComputeLyricLayout, which walks the
 * following notes of the voice to find where the line ends. Whenever segments are rewritten, a
 * signature is compared last, so a bar is marked for redrawing only if something visible differs.
 * Lyrics that run into later systems are collected in continuedLyrics; MarkLyricScenes reads that
 * list and empties it, so it belongs after the layout.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/layout/MVLayoutSignature.h"

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVSystem.h"

namespace {

void MVLyricsLayoutMarkScene(const MVScore& score, MVLyric& lyric);

// Clearing goes through the signature too: a lyric that had no segments before is left unmarked,
// one that loses them is redrawn.
void MVLyricsLayoutClear(const MVScore& score, MVLyric& lyric)
{
    lyric.segments.SetCount(0);
    MVLyricsLayoutMarkScene(score, lyric);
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

// The system's own index has to lead back to it in the score's table, so a system past systemCount
// or replaced in its slot does not count. The pointer is read through and must still be alive.
bool MVLyricsLayoutSystemInUse(const MVScore& score, const MVSystem* system)
{
    return system && system->index < score.systemCount && score.systems[system->index] == system;
}

// Where a point's cell starts in its system and which system that is.
uint64_t MVLyricsLayoutMixPoint(uint64_t h, const MVBindingPosition& p)
{
    const MVCell* cell = p.cell;
    const MVBar* bar = cell ? cell->bar : nullptr;
    const MVSystem* system = bar ? bar->system : nullptr;
    // Cell, system and note enter by address, so signatures compare only within one run of the
    // program.
    h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(cell));
    h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(system));
    if (bar) {
        // The x at which the bar's body starts. A wider clef or key moves the point on the page
        // though its binding is unchanged, and has to show here.
        h = MVLayoutMixFloat(h, bar->systemX + bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin);
        if (system && cell->stave)
            h = MVLayoutMixFloat(h, system->ComputeStaveOffset(cell->stave->index));
    }
    const MVCellBinding& b = p.binding;
    h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(b.note.Get()));
    h = MVLayoutMixFloat(h, b.note ? b.note->GetBarPosition() : b.x);
    h = MVLayoutMixFloat(h, b.x);
    h = MVLayoutMixFloat(h, b.y);
    return MVLayoutMixFloat(h, b.xOffset);
}

// Everything the lyric's nodes show: text, style, flags and where each of
// its points lands.
uint64_t MVLyricsLayoutSignature(const MVScore& score, MVLyric& lyric)
{
    uint64_t h = kMVLayoutSignatureStart;
    const char* text = lyric.text.GetBuffer() ? lyric.text.GetBuffer() : "";
    h = MVLayoutMixBytes(h, text, std::strlen(text));
    const LFontAttributes font = MVGetLyricFont(score, &lyric);
    h = MVLayoutMixBytes(h, font.szFamily, std::strlen(font.szFamily));
    const LGuiColor colour = MVGetLyricColor(score, &lyric);
    const int64_t ints[] = {font.sizeUnit, font.style, colour.red, colour.green, colour.blue, lyric.bHyphen,
                            lyric.bExtender, lyric.bEditing, static_cast<int64_t>(lyric.segments.GetCount())};
    for (int64_t v : ints)
        h = MVLayoutMix(h, static_cast<uint64_t>(v));
    for (float f : {font.size, font.secondFactor, score.staveHeight})
        h = MVLayoutMixFloat(h, f);
    // The lyric's own binding is wrapped as a position so that the start of the line is hashed by
    // the same rule as its segments.
    MVBindingPosition start;
    start.cell = lyric.GetCell();
    start.binding = lyric.binding;
    h = MVLyricsLayoutMixPoint(h, start);
    for (const MVBindingPosition& p : lyric.segments)
        h = MVLyricsLayoutMixPoint(h, p);
    return h;
}

// The nodes of a lyric whose look changed are built again; its note's bar,
// through which the scene update reaches it, is visited. A layout that
// leaves the lyric as it was touches nothing.
void MVLyricsLayoutMarkScene(const MVScore& score, MVLyric& lyric)
{
    const uint64_t signature = MVLyricsLayoutSignature(score, lyric);
    if (signature == lyric.sceneSignature)
        return;
    // Stored before the bar is marked, so a second call with the same inputs returns early.
    lyric.sceneSignature = signature;
    lyric.bSegmentsChanged = true;
    MVCell* cell = lyric.GetCell();
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

} // namespace

void MVScore::ComputeVoiceLyricsLayout(MVVoice& voice)
{
    if (lyricCount == 0)
        return;
    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        for (MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next)
            if (!MVLyricsLayoutEmpty(*lyric))
                ComputeLyricLayout(*lyric, *note);
}

void MVScore::ComputeLyricsLayout()
{
    // Nothing to lay out: not even a walk over the notes.
    if (lyricCount == 0)
        return;
    ForEachConnectionBar([this](MVBar& bar) {
        // The note pass laid out the lyrics of its voices already, or
        // nothing they read changed.
        if (bar.connectionSerial == connectionSerial || !BarConnectionsTouched(bar))
            return;
        for (uint32_t s = 0; s < bar.cellCount; ++s)
            if (MVCell* cell = bar.cells[s])
                for (MVVoice& voice : cell->voices)
                    if (voice.connectionSerial != connectionSerial)
                        ComputeVoiceLyricsLayout(voice);
    });
}

void MVScore::ComputeLyricLayout(MVLyric& lyric, MVNote& note)
{
    MVCell* cell = lyric.GetCell();
    if (MVLyricsLayoutEmpty(lyric) || !cell || !cell->stave)
        return;
    if (!lyric.bHyphen && !lyric.bExtender) {
        MVLyricsLayoutClear(*this, lyric);
        return;
    }
    // The iterator starts on the lyric's own note; the first step moves the search to the note
    // after it.
    MVScoreNoteVoiceIterator it(note, this);
    it.Next();
    // A walk that reaches the voice's end changes with a note added in any
    // later bar.
    if (!it.IsValid()) {
        if (barCount)
            ExtendConnectionReach(cell->bar, bars[barCount - 1]);
        MVLyricsLayoutClear(*this, lyric);
        return;
    }
    // Stays null until one following note has been passed. An extender stopped by the very first
    // one therefore has no end and is cleared below.
    MVNote* prev = nullptr;
    MVNote* end = nullptr;
    MVLyric* target = nullptr;
    MVNote* read = nullptr;
    while (it.IsValid()) {
        MVNote* n = it.Get();
        read = n;
        MVLyric* l = n->SearchLyric(lyric.verse, lyric.binding.y);
        if (lyric.bExtender && MVLyricsLayoutIsRest(*n)) {
            end = prev;
            break;
        }
        // A lyric being edited ends either kind of line; otherwise a hyphen runs on to the next
        // syllable that has text.
        if (l && (l->bEditing || (lyric.bHyphen && !MVLyricsLayoutEmpty(*l)))) {
            end = n;
            target = l;
            break;
        }
        // An extender passes only over lyrics that are empty and carry the extender flag
        // themselves; any other one stops it at the note before.
        if (l && lyric.bExtender && !(MVLyricsLayoutEmpty(*l) && l->bExtender)) {
            end = prev;
            break;
        }
        prev = n;
        it.Next();
        // The voice ran out: the line ends on its last note, and target is that note's lyric or
        // null.
        if (!it.IsValid()) {
            end = n;
            target = l;
        }
    }
    if (!it.IsValid() && barCount)
        ExtendConnectionReach(cell->bar, bars[barCount - 1]);
    else if (const MVCell* last = read ? read->GetCell() : nullptr)
        ExtendConnectionReach(cell->bar, last->bar);
    if (!end) {
        MVLyricsLayoutClear(*this, lyric);
        return;
    }
    MVCell* endCell = end->GetCell();
    const MVBar* bar0 = cell->bar;
    const MVBar* bar1 = endCell ? endCell->bar : nullptr;
    // Also keeps k below from wrapping around. On this return the old segments and signature stay
    // as they are.
    if (!bar0 || !bar1 || !MVLyricsLayoutSystemInUse(*this, bar0->system) ||
        !MVLyricsLayoutSystemInUse(*this, bar1->system) || bar1->system->index < bar0->system->index)
        return;
    const uint32_t staveIndex = cell->stave->index;
    const uint32_t k = bar1->system->index - bar0->system->index;
    // One point ends a line within its system; each further system adds two, a close and a
    // reopening. From system 2 to system 4, k is 2 and the five points are close, open, close,
    // open, end.
    const uint64_t count = 2ull * k + 1;
    lyric.segments.SetCount(0);
    // All points are added before any is filled in, so running out of memory cannot leave half a
    // line.
    for (uint64_t j = 0; j < count; ++j) {
        MVBindingPosition p;
        p.binding.y = lyric.binding.y;
        if (!lyric.segments.Add(p)) {
            MVLyricsLayoutClear(*this, lyric);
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
                // Within one system the line keeps the lyric's own height. Across systems the
                // target's height counts, and the point before, which reopens the line there,
                // takes it too to keep the last piece level.
                p.binding = target->binding;
                if (k == 0)
                    p.binding.y = lyric.binding.y;
                else
                    lyric.segments[j - 1].binding.y = target->binding.y;
            } else {
                p.binding.x = end->GetBarPosition();
            }
        } else if (j % 2 == 0) {
            // With firstBar 8 and barCount 4 this is bar 11; an empty system falls back to
            // firstBar.
            const uint32_t last = system->barCount ? system->firstBar + system->barCount - 1 : system->firstBar;
            const MVBar* lastBar = last < barCount ? bars[last] : nullptr;
            if (lastBar) {
                p.cell = lastBar->GetCell(staveIndex);
                p.binding.x = lastBar->bodyWidth + lastBar->extraWidth - 0.4f;
            }
            // Step on only after the line is closed here, so the odd point that follows reads the
            // next system's first bar.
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
    // Its later segments hang under systems the lyric's bar does not reach.
    if (k > 0 && !continuedLyrics.Add(&lyric))
        sceneWholeStamp = MVNodeLink::Tick();
    // Has to come last, since the signature reads the finished segments.
    MVLyricsLayoutMarkScene(*this, lyric);
}

void MVScore::MarkLyricScenes(uint64_t tick)
{
    for (MVLyric* lyric : continuedLyrics) {
        MVCell* cell = lyric ? lyric->GetCell() : nullptr;
        if (!cell || !cell->bar)
            continue;
        // A lyric's bar is marked when any system holding one of its points was stamped after
        // tick; one such system is enough.
        for (const MVBindingPosition& p : lyric->segments) {
            const MVSystem* s = p.cell && p.cell->bar ? p.cell->bar->system : nullptr;
            if (s && s->index < systemStamps.GetCount() && systemStamps[s->index] > tick) {
                cell->bar->MarkSceneChanged();
                break;
            }
        }
    }
    continuedLyrics.SetCount(0);
}

float MVScore::GetDefaultLyricYPos(const MVNote& note, unsigned char verse) const
{
    // Verses from the fifth on share one height.
    const unsigned char v = verse < 5 ? verse : 5;
    const MVCell* cell = note.GetCell();
    const MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave)
        return 1.5f;
    float y = 1.5f;
    // Six lines at distance 1 give 5 * 0.25 + 0.5 = 1.75, half a stave height below the lowest
    // line.
    if (stave->staffType == MVStaffTypeTablature) {
        if (stave->bCollapsed)
            y = 0.6f;
        else if (stave->lineCount >= 2)
            y = static_cast<float>(stave->lineCount - 1) * stave->lineDistance * 0.25f + 0.5f;
    }
    // Fonts are in millimetres; a stave without a height has no room to
    // give.
    if (!(staveHeight > 0) || !std::isfinite(staveHeight))
        return y;
    // Each verse above takes its font size plus 0.125. With staves of 7 and fonts of size 3.5,
    // verse 2 starts at 1.5 + 0.5 + 0.125 = 2.125, and the ascent then leads down to its baseline.
    for (unsigned char i = 1; i < v; ++i)
        y += GetLyricFont(i).size / staveHeight + 0.125f;
    return y + GetLyricFont(v).GetAscent() / staveHeight;
}
