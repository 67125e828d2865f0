#pragma once

// What a layout leaves in a score, as text: systems, bars with their
// widths and places, cells, and every note's place, stem, beam and heads
// (flipped, accidental offset). Floats are written exactly (hex), so that
// two texts are equal only when the layouts are bit for bit the same.
// Pair with DumpScore (MVScoreDump.h) for the model itself.

#include <cstdio>
#include <sstream>
#include <string>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

namespace mvtest {

inline std::string DumpExactFloat(float value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

inline std::string DumpLayoutState(const MVScore& s)
{
    const auto f = DumpExactFloat;
    std::ostringstream o;
    o << "systems " << s.systemCount << " pages " << s.pageCount << "\n";
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const MVSystem* y = s.systems[j];
        o << "system " << j << " first " << y->firstBar << " bars " << y->barCount << " top " << f(y->top)
          << " width " << f(y->ComputeWidth()) << " left " << f(y->ComputeLeft()) << "\n";
    }
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        o << "bar " << b << " x " << f(bar->systemX) << " clef " << f(bar->clefWidth) << " key " << f(bar->keyWidth)
          << " time " << f(bar->timeWidth) << " repeat " << f(bar->repeatMargin) << " body " << f(bar->bodyWidth)
          << " extra " << f(bar->extraWidth) << " page " << f(bar->pageX) << "," << f(bar->pageY) << " show "
          << bar->showClef << bar->showKey << bar->showTime << bar->showStartRepeat << bar->showMeasureNumber << "\n";
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            if (!cell)
                continue;
            o << " cell " << c << " " << f(cell->pageX) << "," << f(cell->pageY) << "\n";
            for (const MVVoice& v : cell->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    o << "  note " << f(n->position) << " stem " << n->stemOrientation << " " << f(n->stemLength)
                      << " beam " << (n->beam != nullptr) << " " << n->beamOrientation;
                    for (const MVPitch* p : n->pitches)
                        o << " [" << p->step << " " << p->accidental << " flipped " << p->flipped << " offset "
                          << f(p->accidentalOffset) << "]";
                    o << "\n";
                }
        }
    }
    return o.str();
}

} // namespace mvtest
