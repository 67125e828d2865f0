#pragma once

// The bar list of a score: one line per bar, as
//
//   <bar> <onset> <beats>/<beat unit> <fifths>[,<fifths>...]
//
// bar 0-based, onset in quarter notes ("%.4f") counted as the note list
// counts it (a bar lasts as long as its longest voice, or its time signature
// when it is empty), fifths the key of each stave's cell in stave order
// (sharps positive, flats negative).

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/model/MVScore.h"

namespace mvtest {

inline int BarListFifths(MVKeyType key)
{
    const int k = static_cast<int>(key);
    return k <= 7 ? k : 7 - k;
}

inline std::string BarListText(const MVScore& score)
{
    std::string out;
    char line[128];
    double onset = 0;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.bars[b];
        double longest = 0;
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices) {
                double t = 0;
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    t += (n->IsRest() ? MVComputeActualNoteTimeFloat(n) : score.ComputeNoteDuration(n)) / 64.0;
                longest = std::max(longest, t);
            }
        }
        if (longest <= 0 && bar->timeSignature.beatUnit > 0)
            longest = 4.0 * bar->timeSignature.beats / bar->timeSignature.beatUnit;
        std::snprintf(line, sizeof(line), "%u %.4f %u/%u ", b, onset, unsigned(bar->timeSignature.beats),
                      unsigned(bar->timeSignature.beatUnit));
        out += line;
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            std::snprintf(line, sizeof(line), "%s%d", c ? "," : "", cell ? BarListFifths(cell->key) : 0);
            out += line;
        }
        out += "\n";
        onset += longest;
    }
    return out;
}

} // namespace mvtest
