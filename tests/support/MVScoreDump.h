/*
 * Turns a score into text by walking it from the top: DumpScore writes score settings, parts,
 * staves, bars with their cells, then systems, and calls a helper for each deeper level. The
 * helpers return finished strings that are appended in place, and those that number objects share
 * the caller's ObjectIds. A number is given at the first mention of an object, so the order of the
 * walk is part of the result. Links back to an owner are either printed by number or checked, with
 * a marker such as "!cell" where they don't match. Two dumps are therefore compared as plain
 * strings.
 */
#pragma once

// The canonical dump of a score: a stable text of the whole model (parts,
// staves, tunings, bars, cells, voices with their notes, pitches and grace
// notes, systems, settings), free of addresses, for comparing scores in
// tests. Voices without notes add no lines.
//
// Object identity: every object gets a number (#n) at its first visit,
// through an ObjectIds that the caller may keep. Dumping a score before
// and after an operation with the same ObjectIds proves that the same
// objects came back: a new object at the same place gets a new number, so
// the texts differ. ids.Map() prints the address of each number for a
// failure message.
//
//   mvtest::ObjectIds ids;
//   std::string before = mvtest::DumpScore(*score, ids);
//   ... detach, re-attach ...
//   EXPECT_EQ(before, mvtest::DumpScore(*score, ids)) << ids.Map();
//
// Layout state (voices' changed flags, scene links) is left out: it
// changes with every commit and says nothing about the music.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <initializer_list>
#include <map>
#include <sstream>
#include <typeindex>
#include <typeinfo>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"

namespace mvtest {

// Gives out numbers from 1 upward and never takes one back: nothing is erased, so a number stays
// bound to its address and type as long as the ObjectIds lives. The map answers lookups, the
// vector keeps the order, and both grow together in Id().
class ObjectIds {
public:
    // Keyed by address and type: a score and its first member share an
    // address.
    template <class T>
    std::string Id(const T* object)
    {
        // A missing link takes no number, so it doesn't shift the numbers of the objects after it.
        if (!object)
            return "-";
        // The type is the static one of the pointer passed in, not that of the object behind it.
        // The same note passed once as MVNote* and once as MVBaseNote* would get two numbers,
        // which is why callers cast to the concrete class first.
        const Key key{object, std::type_index(typeid(T))};
        auto found = m_ids.find(key);
        if (found == m_ids.end()) {
            // The size is read before the push_back below, so the first object gets 0 + 1 = 1 and
            // the object with number n sits at m_order[n - 1].
            found = m_ids.emplace(key, static_cast<int>(m_order.size()) + 1).first;
            m_order.push_back(object);
        }
        return "#" + std::to_string(found->second);
    }
    // Rebuilds each number from its index, so m_order[0] prints as #1. The type isn't shown, so
    // two numbers may carry the same address where an object and its first member were both
    // numbered.
    std::string Map() const
    {
        std::string out;
        char line[64];
        for (size_t i = 0; i < m_order.size(); ++i) {
            std::snprintf(line, sizeof(line), "#%zu %p\n", i + 1, m_order[i]);
            out += line;
        }
        return out;
    }

private:
    using Key = std::pair<const void*, std::type_index>;
    // Sorted by address, which varies between runs; it serves only for lookup and must not be used
    // to order output.
    std::map<Key, int> m_ids;
    // In order of first visit; entry i belongs to number i + 1, so it may only be appended to.
    std::vector<const void*> m_order;
};

// Four significant digits hide rounding noise from recomputed positions, but also small real
// changes: 123.456 gives "123.5", while 1000.1 and 1000.4 both give "1000".
inline std::string DumpFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4g", static_cast<double>(value));
    return text;
}

// A null pointer can't be made into a std::string, so it is written as an empty text; null and ""
// look the same in the dump.
inline std::string DumpText(const char* text)
{
    return std::string("\"") + (text ? text : "") + "\"";
}

// DumpWatermarkAndLyricStyles also compares fonts through this text, so a field dropped here would
// stop counting as a difference there too.
inline std::string DumpFont(const LFontAttributes& font)
{
    return "font(" + DumpText(font.szFamily) + " " + DumpFloat(font.size) + " u" + std::to_string(font.sizeUnit) +
           " f" + DumpFloat(font.secondFactor) + " s" + std::to_string(font.style) + ")";
}

// Also used as the equality test for the watermark's colour, so it has to keep every component
// that should count.
inline std::string DumpColor(const LGuiColor& c)
{
    return "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// Written through "<<", which runs left to right, so that the numbers
// come in the order of the text.
inline std::string DumpPitches(const MVBaseNote& n, ObjectIds& ids)
{
    // Gives a bracketed list, "[]" for a note without pitches. The entries must not be null, as
    // they are read without a check. "!owner" marks a pitch whose link back leads to another note
    // than the one that lists it.
    std::ostringstream o;
    o << "[";
    for (uint64_t k = 0; k < n.pitches.GetCount(); ++k) {
        const MVPitch* p = n.pitches[k];
        o << (k ? " " : "") << ids.Id(p) << ":" << p->step << "/" << p->accidental << "/" << p->velocity
          << (p->note != &n ? "!owner" : "");
    }
    o << "]";
    return o.str();
}

// Shared by notes and grace notes.
inline std::string DumpNoteValue(const MVBaseNote& n, ObjectIds& ids)
{
    // Articulations enter by their count alone: adding or removing one shows, exchanging one for
    // another doesn't.
    std::ostringstream o;
    o << "type=" << n.noteType << " dots=" << n.dots << " stem=" << n.stemOrientation << (n.bStemFixed ? "f" : "")
      << " beamBreak=" << n.beamBreak << " ornament=" << n.ornament << " arts=" << n.articulations.GetCount()
      << " pitches=" << DumpPitches(n, ids);
    return o.str();
}

// The grace chain from the note leftward (latest first), as it is linked.
inline std::string DumpGraceNotes(const MVBaseNote& n, ObjectIds& ids)
{
    // Each grace note must name the element before it in the chain as its host. For a note N with
    // the chain A, B, A's host is N and B's host is A; anything else prints "!host".
    std::ostringstream o;
    const MVBaseNote* host = &n;
    // The step sets host before g moves on. The other way round, host would already be the next
    // grace note, and that note would be compared with itself.
    for (const MVGraceNote* g = n.graceNotes; g; host = g, g = g->graceNotes) {
        o << "    grace " << ids.Id(g) << " kind=" << g->graceType << " ";
        o << DumpNoteValue(*g, ids) << (g->host != host ? " !host" : "") << "\n";
    }
    return o.str();
}

inline std::string DumpVoiceNotes(const MVVoice& v, ObjectIds& ids)
{
    // A voice without notes returns an empty string. The voice and tuplet links are printed by
    // number, so a note moved to another voice or tuplet shows even if its own values are
    // unchanged. A tuplet usually gets its number here, before its own line in DumpSpanMarks.
    std::ostringstream o;
    for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        o << "   note " << ids.Id(n) << " voice=" << ids.Id(n->voice) << " pos=" << DumpFloat(n->position) << " ";
        o << DumpNoteValue(*n, ids);
        o << " tuplet=" << ids.Id(n->tuplet) << (n->bInvisible ? " invisible" : "") << "\n";
        o << DumpGraceNotes(*n, ids);
    }
    return o.str();
}

// Cell marks and range marks: every field the score file carries, the
// bound notes by their numbers. Range marks are listed in the cell they
// start in, by their first and last point (the pieces between are the
// layout's).
inline std::string DumpBoundNote(const MVBaseNote* n, ObjectIds& ids)
{
    // The cast finds the concrete class, so that the number is the one on the note's or grace
    // note's own line; the base pointer would be numbered as a separate object.
    if (const auto* note = dynamic_cast<const MVNote*>(n))
        return ids.Id(note);
    if (const auto* grace = dynamic_cast<const MVGraceNote*>(n))
        return ids.Id(grace);
    // Reached for a null note, since dynamic_cast of null gives null, and for one that is neither
    // class.
    return "-";
}

// Reads as x, y, offset and bound note: "at(1.5,-2+0 #12)" is x 1.5, y -2, offset 0, bound to
// object 12. Joining with "+" is fine because only one operand hands out a number; with two, their
// order would have to be fixed as in DumpPitches.
inline std::string DumpBinding(const MVCellBinding& b, ObjectIds& ids)
{
    return "at(" + DumpFloat(b.x) + "," + DumpFloat(b.y) + "+" + DumpFloat(b.xOffset) + " " +
           DumpBoundNote(b.note, ids) + ")";
}

// Works for any mark class whose GetStart() and GetEnd() give points with a cell and a binding,
// and which has a type.
template <class T>
std::string DumpRangeMarks(const char* kind, const LVector<T*>& marks, const MVCell& cell, ObjectIds& ids)
{
    std::ostringstream o;
    for (const T* m : marks) {
        // A mark that several cells list is written once, under the cell it starts in. Null
        // entries and marks without a start are skipped; a mark that has a start must have an end
        // too, as the loop below reads it unchecked.
        if (!m || !m->GetStart() || m->GetStart()->cell != &cell)
            continue;
        o << "  " << kind << " " << ids.Id(m) << " type=" << int32_t(m->type);
        for (const auto* p : {m->GetStart(), m->GetEnd()}) {
            o << " " << ids.Id(p->cell) << DumpBinding(p->binding, ids);
            // Has to be a compile-time test: with a plain if, the opening member would be needed
            // in the points of every mark class.
            if constexpr (std::is_same_v<T, MVHairpin>)
                o << "o" << DumpFloat(p->opening);
        }
        o << "\n";
    }
    return o.str();
}

inline std::string DumpCellMarks(const MVCell& cell, ObjectIds& ids)
{
    // The kinds come in a fixed order, and within a kind in list order, so a changed order within
    // a list shows as a difference. "!cell" marks an object whose link back names another cell
    // than the one that holds it.
    std::ostringstream o;
    for (const MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
        o << "  celltext " << ids.Id(t) << " " << DumpText(t->text.GetString()) << " " << DumpFont(t->font) << " "
          << DumpColor(t->colour) << " " << DumpBinding(t->binding, ids) << (t->cell != &cell ? " !cell" : "") << "\n";
    for (const MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next))
        o << "  dynamics " << ids.Id(d) << " type=" << d->type << " " << DumpBinding(d->binding, ids)
          << (d->cell != &cell ? " !cell" : "") << "\n";
    for (const MVChord* c = cell.chords.GetHead(); c; c = static_cast<const MVChord*>(c->next)) {
        const MVChordInfo& i = c->chordInfo;
        o << "  chord " << ids.Id(c) << " " << DumpText(i.name) << " strings=" << int(i.stringCount)
          << " base=" << int(i.baseFret) << " frets=";
        // Runs over the whole fret array and not just stringCount entries, so values left beyond
        // the chord's strings count in the comparison too.
        for (uint32_t k = 0; k < MVChordInfo::kMaxStrings; ++k)
            o << (k ? "," : "") << int(i.frets[k]);
        o << " barres=" << int(i.barres) << " display=" << int(i.display) << " id=" << i.id << " "
          << DumpFont(c->font) << " " << DumpColor(c->colour) << " " << DumpBinding(c->binding, ids)
          << (c->cell != &cell ? " !cell" : "") << "\n";
    }
    for (const MVHandbellMark* h = cell.handbellMarks.GetHead(); h; h = static_cast<const MVHandbellMark*>(h->next))
        o << "  handbell " << ids.Id(h) << " type=" << h->type << " " << DumpBinding(h->binding, ids)
          << (h->cell != &cell ? " !cell" : "") << "\n";
    // The five calls sit in one "<<" chain, which fixes their order and with it the numbers they
    // give out.
    const MVCellRangeMarks& r = cell.Marks();
    o << DumpRangeMarks("hairpin", r.hairpins, cell, ids) << DumpRangeMarks("octave", r.octaveMarks, cell, ids)
      << DumpRangeMarks("pedal", r.pedalLines, cell, ids) << DumpRangeMarks("guitar", r.guitarLines, cell, ids)
      << DumpRangeMarks("vibrato", r.vibratos, cell, ids);
    return o.str();
}

inline std::string DumpBarTempos(const MVBar& bar, ObjectIds& ids)
{
    // Empty for a bar without tempo changes. The cell is printed right before the binding, so a
    // tempo change moved to another cell of the same bar is seen.
    std::ostringstream o;
    for (const MVDynamicTempo* t = bar.dynamicTempos.GetHead(); t; t = static_cast<const MVDynamicTempo*>(t->next))
        o << " tempochange " << ids.Id(t) << " type=" << t->type << " " << DumpText(t->properties.text) << " "
          << DumpFont(t->properties.font) << " percent=" << t->properties.bPercent << " value=" << t->properties.value
          << " " << ids.Id(t->cell) << DumpBinding(t->binding, ids) << (t->bar != &bar ? " !bar" : "") << "\n";
    return o.str();
}

// Tuplets (by the voice that holds them, in list order), similes and volta
// brackets, each in its list order.
inline std::string DumpSpanMarks(const MVScore& s, ObjectIds& ids)
{
    // Tuplets are reached through the voices, so one that is no longer in a voice's list drops out
    // here even if notes still point to it. The three modes are written without separators:
    // "modes=102" is number mode 1, bracket mode 0, placement 2.
    std::ostringstream o;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVTuplet* t = v.tuplets.GetHead(); t; t = t->next)
                    o << "tuplet " << ids.Id(t) << " voice=" << ids.Id(&v) << " notes=" << ids.Id(t->first) << "-"
                      << ids.Id(t->last) << " parent=" << ids.Id(t->parent) << " " << t->actual << ":" << t->normal
                      << "/" << t->unitTime << " modes=" << t->numberMode << t->bracketMode << t->placement
                      << " flags=" << t->flags << " offsets=" << DumpFloat(t->offsets[0]) << ","
                      << DumpFloat(t->offsets[1]) << "," << DumpFloat(t->offsets[2]) << ","
                      << DumpFloat(t->offsets[3]) << "\n";
    // Similes and volta brackets hang on the score itself, so they are listed once after the
    // tuplets, with their cell or bars by number.
    for (const MVSimile* m = s.similes.GetHead(); m; m = m->next)
        o << "simile " << ids.Id(m) << " type=" << m->type << " cell=" << ids.Id(m->cell)
          << " value=" << DumpFloat(m->value) << "\n";
    for (const MVVoltaBracket* v = s.voltaBrackets.GetHead(); v; v = v->next)
        o << "volta " << ids.Id(v) << " bars=" << ids.Id(v->startBar) << "-" << ids.Id(v->endBar)
          << " passes=" << v->passes << (v->bOpen ? " open" : " closed") << "\n";
    return o.str();
}

// Lyrics, slurs and pitch connections, note by note in the walk of the
// score file (each note, then its grace chain); each connection from the
// element or pitch it starts on. Placements only where the user set them:
// the layout writes the others.
inline std::string DumpConnections(const MVScore& s, ObjectIds& ids)
{
    std::ostringstream o;
    // By their own classes, so that they carry the numbers of their lines.
    auto id = [&ids](const MVBaseNote* n) {
        // Null fails this test and falls through to the last line, where Id() gives "-". Whatever
        // isn't a grace note is taken for an MVNote.
        if (n && n->GetNoteClassType() == MVNoteClassGraceNote)
            return ids.Id(static_cast<const MVGraceNote*>(n));
        return ids.Id(static_cast<const MVNote*>(n));
    };
    // Writes the lines of one element, a note or a grace note. It is called below for both, so
    // what only a note has must be guarded by the class.
    auto element = [&](const MVBaseNote& n) {
        // The class is tested before the static_cast, which checks nothing itself; grace notes
        // skip the lyrics.
        if (n.GetNoteClassType() == MVNoteClassNote)
            for (const MVLyric* l = static_cast<const MVNote&>(n).lyrics.GetHead(); l; l = l->next) {
                o << "lyric " << ids.Id(l) << " on " << id(&n) << " verse=" << int(l->verse) << " "
                  << DumpText(l->text.GetString()) << (l->bHyphen ? " hyphen" : "") << (l->bExtender ? " extender" : "")
                  << " at=" << DumpFloat(l->binding.x) << "," << DumpFloat(l->binding.y) << "+"
                  << DumpFloat(l->binding.xOffset) << " note=" << id(l->binding.note) << " own=" << int(l->overrides);
                // The mask itself is always printed as "own="; a style value follows only if its
                // bit is set, so a change to a value that isn't in force stays out of the dump.
                if (l->overrides & MVLyric::kOverrideFamily)
                    o << " " << DumpText(l->font.szFamily);
                if (l->overrides & MVLyric::kOverrideSize)
                    o << " " << DumpFloat(l->font.size) << "u" << l->font.sizeUnit;
                if (l->overrides & MVLyric::kOverrideStyle)
                    o << " s" << l->font.style;
                if (l->overrides & MVLyric::kOverrideColor)
                    o << " " << DumpColor(l->color);
                o << "\n";
            }
        // The test on the start keeps a slur that is listed at both of its ends from being written
        // twice; the far end appears by number after the arrow.
        for (const MVSlur* slur : n.Marks().slurs)
            if (slur && slur->start == &n)
                o << "slur " << id(&n) << "->" << id(slur->end) << " phrase=" << slur->bPhraseMark
                  << " side=" << (slur->bPlacementSet ? std::to_string(slur->placement) : "auto") << "\n";
        for (const MVPitch* p : n.pitches) {
            const MVPitchMarks& m = p->Marks();
            // Ties, bends and finger picking: the tie's end is the layout's;
            // a bend without a point stands for none, as in the score file.
            if (const MVTie* t = m.tie)
                o << "tie " << ids.Id(t) << " " << ids.Id(p) << "->" << ids.Id(t->to)
                  << " side=" << (t->bOrientationSet ? std::to_string(t->orientation) : "auto")
                  << (t->from != p ? " !from" : "") << "\n";
            const MVBend* b = m.bend;
            // One point from 1 to kHighestStep is enough for a line, and then the whole curve is
            // printed, zeros included. A bend with only zeros gives none, so it compares equal to
            // no bend.
            if (b && std::any_of(std::begin(b->info.values), std::end(b->info.values),
                                 [](int8_t v) { return v >= 1 && v <= MVBendInfo::kHighestStep; })) {
                o << "bend " << ids.Id(b) << " on " << ids.Id(p) << " [";
                for (unsigned k = 0; k < MVBendInfo::kPointCount; ++k)
                    o << (k ? "," : "") << int(b->info.values[k]);
                o << "]" << (b->pitch != p ? " !pitch" : "") << "\n";
            }
            if (p->fingering != MVFingerPickingNone)
                o << "finger picking " << ids.Id(p) << " " << p->fingering << "\n";
            // This and the two blocks below write a connection only at the pitch it starts on, so
            // a pitch that merely ends one adds nothing.
            if (m.glissando && m.glissando->start == p)
                o << "glissando " << ids.Id(p) << "->" << ids.Id(m.glissando->end) << " type=" << m.glissando->type
                  << "\n";
            if (m.shiftSlide && m.shiftSlide->start == p)
                o << "shift slide " << ids.Id(p) << "->" << ids.Id(m.shiftSlide->end)
                  << " symbol=" << m.shiftSlide->bShowSymbol << "\n";
            if (const MVStringArticulation* a = m.stringArticulation; a && a->start == p)
                o << "string articulation " << ids.Id(p) << "->" << ids.Id(a->end) << " type=" << a->type
                  << " symbol=" << a->bShowSymbol
                  << " side=" << (a->bPlacementSet ? std::to_string(a->placement) : "auto") << "\n";
        }
    };
    // The inner loop begins with the note itself and then follows its grace chain, so each note
    // comes before its grace notes.
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    for (const MVBaseNote* e = n; e; e = e->graceNotes)
                        element(*e);
    // A score without any adds no line.
    if (s.lyricCount || !s.slurs.IsEmpty() || !s.glissandi.IsEmpty() || !s.shiftSlides.IsEmpty() ||
        !s.stringArticulations.IsEmpty())
        o << "lyrics=" << s.lyricCount << " slurs=" << s.slurs.GetCount() << " glissandi=" << s.glissandi.GetCount()
      << " shift slides=" << s.shiftSlides.GetCount() << " string articulations=" << s.stringArticulations.GetCount()
      << "\n";
    return o.str();
}

// The watermark and the lyric styles, each line only where it differs
// from a new score's, so that most scores add none.
inline std::string DumpWatermarkAndLyricStyles(const MVScore& s)
{
    std::ostringstream o;
    const MVWatermarkOption& w = s.watermark;
    // The line is built in full first and written only if something differs, so either the whole
    // watermark appears or nothing.
    std::ostringstream line;
    line << " watermark text=" << w.bShowText << " " << DumpText(w.szText) << " " << DumpColor(w.color) << " "
         << DumpFont(w.font) << " at=" << w.textHorizontalAlignment << "," << w.textVerticalAlignment
         << " opacity=" << w.textOpacity << " diagonal=" << w.bDiagonal << " alternative=" << w.bAlternativeLayout
         << " image=" << w.bShowImage << " " << DumpText(w.szImagePath) << " at=" << w.imageHorizontalAlignment << ","
         << w.imageVerticalAlignment << " opacity=" << w.imageOpacity << " size=" << w.imageSize
         << " editor=" << w.bShowInEditor << "\n";
    // A default-constructed option stands for a new score's, so changed defaults are followed
    // without an edit here.
    const MVWatermarkOption fresh;
    // This list must cover the same fields as the line above: one printed but not compared would
    // go unseen when it alone changed. Texts are compared as std::string, by content and not by
    // address. Fonts and colours are compared by their dumped form, so a font size is equal once
    // it rounds to the same four digits.
    const bool changed = w.bShowText != fresh.bShowText || std::string(w.szText) != fresh.szText ||
                         DumpColor(w.color) != DumpColor(fresh.color) || DumpFont(w.font) != DumpFont(fresh.font) ||
                         w.textHorizontalAlignment != fresh.textHorizontalAlignment ||
                         w.textVerticalAlignment != fresh.textVerticalAlignment || w.textOpacity != fresh.textOpacity ||
                         w.bDiagonal != fresh.bDiagonal || w.bAlternativeLayout != fresh.bAlternativeLayout ||
                         w.bShowImage != fresh.bShowImage || std::string(w.szImagePath) != fresh.szImagePath ||
                         w.imageHorizontalAlignment != fresh.imageHorizontalAlignment ||
                         w.imageVerticalAlignment != fresh.imageVerticalAlignment ||
                         w.imageOpacity != fresh.imageOpacity || w.imageSize != fresh.imageSize ||
                         w.bShowInEditor != fresh.bShowInEditor;
    if (changed)
        o << line.str();
    // A verse's own font and colour as the score resolves them: "-" where
    // it follows the default.
    auto inUse = [](const LFontAttributes& f) { return f.szFamily[0] != 0 && f.size > 0; };
    std::ostringstream verses;
    // Any colour component other than zero counts as a setting; black counts as the default.
    bool own = s.defaultLyricColor.red || s.defaultLyricColor.green || s.defaultLyricColor.blue;
    for (unsigned v = 0; v <= 5; ++v) {
        // Verse 0 has fields of its own, verses 1 to 5 sit at index v - 1 in arrays that may be
        // shorter: verse 3 reads index 2 and needs at least three entries, otherwise it has no
        // font. Zero must be handled first, as 0 - 1u would wrap to a huge index.
        const LFontAttributes* font = v == 0 ? &s.verse0LyricFont
                                             : (v - 1u < s.verseLyricFonts.GetCount() ? &s.verseLyricFonts[v - 1u] : nullptr);
        // Both arrays must reach the verse before the flag is read, since the colour is then taken
        // from the same index.
        const bool colourSet = v == 0 ? s.bVerse0ColorSet
                                      : v - 1u < s.verseLyricColors.GetCount() &&
                                            v - 1u < s.verseLyricColorSet.GetCount() && s.verseLyricColorSet[v - 1u];
        const LGuiColor colour = v == 0 ? s.verse0LyricColor : (colourSet ? s.verseLyricColors[v - 1u] : LGuiColor{});
        verses << " " << v << ":" << (font && inUse(*font) ? DumpFont(*font) : "-") << "/"
               << (colourSet ? DumpColor(colour) : "-");
        own = own || (font && inUse(*font)) || colourSet;
    }
    // One setting is enough to print the line, and it then lists all six verses, those without a
    // style as "-/-".
    if (own)
        o << " lyric styles " << DumpColor(s.defaultLyricColor) << verses.str() << "\n";
    return o.str();
}

inline std::string DumpScore(const MVScore& s, ObjectIds& ids)
{
    // Numbers are handed out in the order of this text: "<<" evaluates
    // left to right.
    std::ostringstream o;
    // The score is numbered first, so with new ids it is #1. The capacities are printed with the
    // counts, so an undo that restores the number of systems or pages but leaves a larger capacity
    // still gives a different text.
    o << "score " << ids.Id(&s) << " bars=" << s.barCount << " staves=" << s.staveCount
      << " systems=" << s.systemCount << "/" << s.systemCapacity << " pages=" << s.pageCount << "/"
      << s.pageCapacity << "\n";
    o << " page " << DumpFloat(s.pageWidth) << "x" << DumpFloat(s.pageHeight) << " paper=" << s.paperSize
      << " align=" << s.pageAlignment << " staveHeight=" << DumpFloat(s.staveHeight)
      << " margins=" << DumpFloat(s.systemLeftOffset) << "/" << DumpFloat(s.systemRightOffset) << "/"
      << DumpFloat(s.bottomMargin) << " spacing=" << DumpFloat(s.systemSpacing) << "/"
      << DumpFloat(s.staveSpacing) << "+" << DumpFloat(s.systemSpacingMM) << "/" << DumpFloat(s.staveSpacingMM)
      << " titleSpacing=" << DumpFloat(s.titleSpacing) << "\n";
    // The five repetition settings run together without separators, in the order they are
    // streamed.
    o << " tempo=" << s.tempo << "/" << s.tempoBeatUnit << " repeat=" << s.clefRepetition << s.keyRepetition
      << s.timeRepetition << s.partLabelRepetition << s.fullLabelRepetition << " numbers=" << s.measureNumberMode
      << "/" << s.pageNumberMode << " strict=" << s.bStrictMode << " file=" << DumpText(s.szFilePath) << "\n";
    const MVText* texts[] = {&s.title, &s.composerText, &s.lyricistText, &s.copyrightText};
    for (const MVText* t : texts)
        o << " text " << ids.Id(t) << " type=" << t->type << " " << DumpText(t->text) << " " << DumpFont(t->font)
          << " " << DumpColor(t->color) << "\n";
    o << " fonts " << DumpFont(s.partLabelFont) << " " << DumpFont(s.tupletNumberFont) << " "
      << DumpFont(s.measureNumberFont) << " " << DumpFont(s.guitarLineFont) << " " << DumpFont(s.fretNumberFont)
      << " " << DumpFont(s.numberedNotationFont) << " " << DumpFont(s.chordNameFont) << " "
      << DumpFont(s.defaultLyricFont) << "\n";
    o << DumpWatermarkAndLyricStyles(s);
    // Counted along the list, so "at=" is a part's real place. Staves and bars print their stored
    // index instead, which shows when it hasn't been kept up to date.
    uint32_t partIndex = 0;
    for (const MVPart* p = s.parts.GetHead(); p; p = p->next, ++partIndex) {
        o << "part " << ids.Id(p) << " at=" << partIndex << " " << DumpText(p->name) << "/" << DumpText(p->shortName)
          << " visible=" << p->visible << " staves=[";
        // Staves get their numbers here, in the order of the parts, before their own lines below;
        // those lines therefore needn't run in ascending numbers.
        for (uint32_t i = 0; i < p->staveCount; ++i)
            o << (i ? "," : "") << ids.Id(p->staves[i]);
        o << "]\n";
    }
    for (uint32_t i = 0; i < s.staveCount; ++i) {
        const MVStave* st = s.staves[i];
        o << "stave " << ids.Id(st) << " index=" << st->index << " part=" << ids.Id(st->part)
          << " name=" << DumpText(st->name)
          << " type=" << st->staffType << " lines=" << st->lineCount << " dist=" << DumpFloat(st->lineDistance)
          << " instr=" << int(st->instrument) << " kit=" << int32_t(st->drumKitMapId)
          << " collapsed=" << st->bCollapsed << " play=" << st->bPlayback << " transpose=" << st->transposeOctaves
          << (st->bTransposeUp ? "u" : "d") << st->transposeKey << " linked=[";
        for (uint64_t k = 0; k < st->linkedStaves.GetCount(); ++k)
            o << (k ? "," : "") << ids.Id(st->linkedStaves[k]);
        o << "]";
        // Staves that hold the same tuning object print the same number, so a tuning that was
        // copied instead of shared shows even when its pitches are equal.
        if (st->tuning) {
            const MVStringTuningProps& t = *st->tuning;
            o << " tuning=" << ids.Id(st->tuning.Get()) << DumpText(st->tuningName) << "(";
            for (unsigned k = 0; k < t.stringCount; ++k)
                o << (k ? " " : "") << int(t.GetStringPitch(k));
            o << " frets " << int(t.lowestFret) << "-" << int(t.highestFret) << ")";
        }
        o << "\n";
    }
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVBar* bar = s.bars[b];
        o << "bar " << ids.Id(bar) << " index=" << bar->index << " measure=" << bar->measureNumber
          << " rest=" << bar->multiRestCount << " time=" << bar->timeSignature.form << ":"
          << bar->timeSignature.beats << "/" << bar->timeSignature.beatUnit << " tempo=" << bar->tempo << "/"
          << bar->tempoBeatUnit << (bar->bTempoMark ? " mark" : "") << (bar->bShowTempoMark ? " shown" : "")
          << (bar->bShowTempoText ? " text=" + DumpText(bar->tempoText) : "") << " width=" << DumpFloat(bar->bodyWidth)
          << " lines=" << bar->startBarLine << "/" << bar->endBarLine << " repeat=" << bar->repeatMark << "x"
          << bar->repeatPlayCount << " volta=" << bar->voltaNumber << "/" << bar->voltaType
          << " break=" << bar->layoutBreak << " system=" << ids.Id(bar->system) << "\n";
        // Written only for a number that has been moved, which keeps the other bars' text short.
        if (bar->measureNumberX != 0 || bar->measureNumberY != 0)
            o << " number offset=" << DumpFloat(bar->measureNumberX) << "," << DumpFloat(bar->measureNumberY) << "\n";
        o << DumpBarTempos(*bar, ids);
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            o << " cell " << ids.Id(cell) << " stave=" << ids.Id(cell->stave) << " bar=" << ids.Id(cell->bar)
              << " clef=" << cell->clef << " key=" << cell->key << " voices";
            // The voices are numbered on the cell's line, before their notes, so that "voice=" on
            // a note line refers back to it. Empty voices appear here too, as "(0)".
            for (const MVVoice& v : cell->voices)
                o << " " << ids.Id(&v) << "(" << v.notes.GetCount() << ")";
            o << " texts=" << cell->cellTexts.GetCount() << "\n";
            for (const MVVoice& v : cell->voices)
                o << DumpVoiceNotes(v, ids);
            o << DumpCellMarks(*cell, ids);
        }
    }
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const MVSystem* system = s.systems[j];
        o << "system " << ids.Id(system) << " first=" << int32_t(system->firstBar) << " bars=" << system->barCount
          << " page=" << ids.Id(system->page) << " staves=[";
        // One entry for each stave: "2+0h" is a spacing of 2, no extra millimetres, hidden.
        for (uint32_t i = 0; i < system->perStaveCount; ++i)
            o << (i ? "," : "") << DumpFloat(system->staveSpacing[i]) << "+" << DumpFloat(system->extraSpacingMM[i])
              << (system->hidden[i] ? "h" : "");
        o << "]";
        // The offsets are compared exactly but printed rounded; systems that follow the score's
        // margins add nothing.
        if (system->leftOffset != s.systemLeftOffset || system->rightOffset != s.systemRightOffset)
            o << " margins=" << DumpFloat(system->leftOffset) << "/" << DumpFloat(system->rightOffset);
        o << "\n";
    }
    // These come last because they refer to notes, cells and bars, which have had their numbers
    // from the lines above by now.
    o << DumpSpanMarks(s, ids);
    o << DumpConnections(s, ids);
    return o.str();
}

// Starts from fresh ids, so numbers depend only on the walk: two separate scores with equal
// content and links give equal texts. To prove that the same objects came back, the overload above
// is needed, with one ObjectIds for both dumps.
inline std::string DumpScore(const MVScore& score)
{
    ObjectIds ids;
    return DumpScore(score, ids);
}

} // namespace mvtest
