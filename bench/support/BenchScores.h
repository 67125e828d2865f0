#pragma once

// The generated scores that the layout and edit benchmarks share: ties,
// slurs and tuplets on notes in groups, range marks and lyrics on bars,
// and the generated MusicXML score imported.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "bench/support/BenchProgram.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVToolFixtures.h"

namespace bench {

// The notes of each voice in groups of three; every third group over the
// score gets, in turn, a tuplet over the three, a slur from the first to
// the last, or a tie from the first to the second (which takes the first
// one's step).
inline void ConnectGroups(MVScore& score)
{
    unsigned group = 0, kind = 0;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
            for (MVVoice& voice : score.bars[b]->cells[s]->voices) {
                for (MVNote* n = voice.notes.GetHead(); n; ++group) {
                    MVNote* second = static_cast<MVNote*>(n->next);
                    MVNote* third = second ? static_cast<MVNote*>(second->next) : nullptr;
                    if (!third)
                        break;
                    if (group % 3 == 0) {
                        switch (kind++ % 3) {
                        case 0:
                            mvtest::AttachTestTuplet(score, n, third, nullptr);
                            break;
                        case 1:
                            mvtest::AttachTestSlur(score, n, third);
                            break;
                        default:
                            if (!n->IsRest() && !second->IsRest() && n->pitches.GetCount() && second->pitches.GetCount()) {
                                second->pitches[0]->step = n->pitches[0]->step;
                                mvtest::GiveTestTie(score, n->pitches[0]);
                            }
                            break;
                        }
                    }
                    n = static_cast<MVNote*>(third->next);
                }
                voice.MarkChanged();
            }
    score.bLayoutDirty = true;
    score.CommitChange();
}

// Every fourth bar: on every stave a hairpin over the bar and a syllable
// under every note of the first voice, words of two syllables joined by a
// hyphen.
inline void SpanBars(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; b += 4)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s) {
            MVCell* cell = score.bars[b]->cells[s];
            if (MVHairpin* hairpin = score.CreateRangeMark(s % 2 ? MVHairpinClosing : MVHairpinOpening)) {
                hairpin->GetStart()->binding.x = 0.3f;
                hairpin->GetStart()->binding.y = 1.4f;
                hairpin->GetEnd()->binding.x = score.bars[b]->bodyWidth - 0.3f;
                hairpin->GetEnd()->binding.y = 1.4f;
                score.AttachRangeMark(hairpin, cell, cell);
            }
            // The bar's last syllable ends its word.
            bool hyphen = false;
            for (MVNote* n = cell->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
                hyphen = !hyphen && n->next;
                mvtest::AddTestLyric(score, n, 1, hyphen ? "la" : "lo", hyphen, false);
            }
            cell->MarkVoicesChanged();
        }
    score.bLayoutDirty = true;
    score.CommitChange();
}

// The MusicXML generator's score of bars x staves for the seed, written
// into a new private folder as "generated.musicxml"; the file's path, empty
// when the generator failed. RemoveGeneratedMusicXML takes both away.
inline std::string WriteGeneratedMusicXML(unsigned bars, unsigned staves, unsigned seed)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-musicxml-XXXXXX";
    if (!mkdtemp(folder.data()))
        return {};
    const std::string file = folder + "/generated.musicxml";
    const int status = RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars",
                                   std::to_string(bars), "--staves", std::to_string(staves), "--seed",
                                   std::to_string(seed), "-o", file});
    if (status == 0)
        return file;
    unlink(file.c_str());
    rmdir(folder.c_str());
    return {};
}

inline void RemoveGeneratedMusicXML(const std::string& file)
{
    if (file.empty())
        return;
    unlink(file.c_str());
    rmdir(file.substr(0, file.rfind('/')).c_str());
}

// The same score imported and laid out; null when the generator or the
// import failed.
inline std::unique_ptr<MVScore> ImportGeneratedMusicXML(unsigned bars, unsigned staves, unsigned seed)
{
    const std::string file = WriteGeneratedMusicXML(bars, staves, seed);
    std::unique_ptr<MVScore> score;
    if (!file.empty()) {
        score = std::make_unique<MVScore>();
        LProcessInterfaceVoid process;
        MVMusicXMLToScore importer(file.c_str(), *score);
        if (importer.ProcessScore(&process) != LProcessResultDone)
            score.reset();
    }
    RemoveGeneratedMusicXML(file);
    return score;
}

} // namespace bench
