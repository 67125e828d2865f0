#pragma once

// The marks and display attributes of every note and pitch, in score
// order, beside the canonical dump (which counts articulations only):
// articulations in list order, pause marks, arpeggios, slides, the note's
// own tremolo, ornaments, stem and beam settings, and per pitch the
// note-head group, parentheses, ghost flag and colour; then the score's
// voice colours. A pause mark, arpeggio or tremolo of type 0 shows
// nothing and is left out. Dump with the ObjectIds of DumpScore to prove
// that the same marks came back.

#include <sstream>
#include <string>
#include <type_traits>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"

namespace mvtest {

inline std::string DumpMarkOffset(float x, float y)
{
    return "@" + DumpFloat(x) + "," + DumpFloat(y);
}

template <class N>
std::string DumpNoteMarksOf(const N& n, ObjectIds& ids)
{
    std::ostringstream o;
    o << " marks " << ids.Id(&n) << " ornament=" << n.ornament << "/" << DumpFloat(n.ornamentOffset)
      << " stemSet=" << n.fixedStemOrientation << " beamBreak=" << n.beamBreak;
    if constexpr (std::is_same_v<N, MVNote>)
        o << " beam=" << n.beamOrientation;
    o << " arts=[";
    bool first = true;
    for (const MVArticulationMark* m = n.articulations.GetHead(); m; m = m->next, first = false)
        o << (first ? "" : " ") << ids.Id(m) << ":" << m->type << DumpMarkOffset(m->xOffset, m->yOffset)
          << (m->note != &n ? "!note" : "");
    o << "]";
    const MVNoteMarks& k = n.Marks();
    if (k.pauseMark && k.pauseMark->type != MVPauseMarkNone)
        o << " pause=" << ids.Id(k.pauseMark) << ":" << k.pauseMark->type
          << DumpMarkOffset(k.pauseMark->xOffset, k.pauseMark->yOffset);
    if (k.arpeggio && k.arpeggio->type != MVArpeggioNone)
        o << " arpeggio=" << ids.Id(k.arpeggio) << ":" << k.arpeggio->type
          << DumpMarkOffset(k.arpeggio->xOffset, k.arpeggio->yOffset);
    for (const MVSlideMark* s : {k.slideIn, k.slideOut})
        if (s)
            o << " slide=" << ids.Id(s) << ":" << s->type << "/" << s->lineType << DumpMarkOffset(s->xOffset, s->yOffset)
              << (s->note != &n ? "!note" : "");
    if (k.tremolo && k.tremolo->note == &n && k.tremolo->type != MVTremoloNone)
        o << " tremolo=" << k.tremolo->type;
    o << " pitches=[";
    first = true;
    for (const MVPitch* p : n.pitches) {
        o << (first ? "" : " ") << ids.Id(p) << ":head" << p->noteHead << (p->bParenthesized ? "(p)" : "")
          << (p->bGhostNote ? "(g)" : "") << DumpColor(p->color);
        first = false;
    }
    o << "]\n";
    return o.str();
}

inline std::string DumpNoteMarks(const MVScore& s, ObjectIds& ids)
{
    std::ostringstream o;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    o << DumpNoteMarksOf(*n, ids);
                    for (const MVGraceNote* g = n->graceNotes; g; g = g->graceNotes)
                        o << DumpNoteMarksOf(*g, ids);
                }
    o << "voice colours";
    for (unsigned i = 0; s.voiceColors && i < 4; ++i)
        o << " " << DumpColor(s.voiceColors[i]);
    o << "\n";
    return o.str();
}

// The canonical dump with the marks.
inline std::string DumpScoreWithMarks(const MVScore& s, ObjectIds& ids)
{
    return DumpScore(s, ids) + DumpNoteMarks(s, ids);
}

} // namespace mvtest
