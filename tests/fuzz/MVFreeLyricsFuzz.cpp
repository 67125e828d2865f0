// Reads arbitrary bytes as free lyrics from the clipboard and pastes what
// the checks let through onto a score with rests, two voices and a bar
// line to cross; the paste runs, is undone, redone and deleted. Nothing may
// crash or read past a chunk, and no lyric may land with a verse or a voice
// out of range.

#include <cstddef>
#include <cstdint>

#include "app/commands/MVLyricCommands.h"
#include "app/files/MVFreeLyricsClipboard.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckLyrics(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
            for (MVVoice& voice : score.bars[b]->cells[s]->voices)
                for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                    for (MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                        Check(l->verse <= 5 && static_cast<MVBaseNote*>(l->binding.note) == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Voice", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Rest(0, 0, 0, 1.5f, MVNoteTypeQuarter)
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {30})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {36})
                     .Build();
    const bool has = MVHasFreeLyrics(data, size);
    LVector<MVLoadedFreeLyric> loaded;
    if (!MVReadFreeLyricsClipboard(*score, data, size, loaded)) {
        Check(loaded.GetCount() == 0);
        return 0;
    }
    Check(has);
    for (const MVLoadedFreeLyric& l : loaded) {
        Check(l.voice >= 0 && l.voice <= 3);
        Check(!l.loaded.lyric || l.loaded.lyric->verse <= 5);
    }
    MVNote* anchor = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVCommand* paste = MVPasteLyricsExecution(*score, *anchor, loaded);
    MVDestroyLoadedLyrics(loaded);
    if (!paste)
        return 0;
    paste->Execute();
    score->CommitChange();
    CheckLyrics(*score);
    paste->Undo();
    score->CommitChange();
    paste->Execute();
    score->CommitChange();
    CheckLyrics(*score);
    delete paste;
    return 0;
}
