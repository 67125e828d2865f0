#pragma once

// Clipboard-like containers for the tests of the loaded-data collection
// and the paste commands: a small source score with every kind of loaded
// object, written by the score file's own element writers into a
// container of type 6, and read back the way a paste reads it (the bars
// chunk with MVReadBars, every other chunk through LoadBaseItem).

#include <memory>
#include <vector>

#include "app/files/MVLoadedData.h"
#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreCellMarks.h"
#include "app/files/MVScoreConnections.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreNotes.h"
#include "app/files/MVScoreRangeMarks.h"
#include "app/files/MVScoreTuplets.h"
#include "app/model/MVScore.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace mvtest::clip {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kClipboardType = 6;

template <class T, class Type>
T* AddRangeMark(MVScore& s, Type type, unsigned stave, unsigned startBar, MVBaseNote* startNote, unsigned endBar,
                MVBaseNote* endNote)
{
    T* mark = s.CreateRangeMark(type);
    mark->GetStart()->binding = {0.2f, 4.0f, 0, startNote};
    mark->GetEnd()->binding = {0.8f, 4.0f, 0, endNote};
    s.AttachRangeMark(mark, s.GetCell(startBar, stave), s.GetCell(endBar, stave));
    return mark;
}

// Two bars of the every-kind staves (0-1 piano, 2 guitar linked with the
// tablature 3, 4 drums, 5 numbered), two notes in every cell, a two-pitch
// chord on the drums; a slur, a glissando and a hairpin from bar 0 into
// bar 1 on stave 0, a shift slide on the tablature, a string articulation
// and a guitar line on stave 2, a tuplet, an octave mark and a pedal line
// on stave 1, a vibrato on the tablature, a grace note and a lyric, a text
// and a tempo change bound to notes, dynamics, a chord symbol and a
// handbell mark. The lyric only with withLyric: a score's lyric count
// stays an upper bound after the lyric leaves, so a dump after undo shows
// it.
inline std::unique_ptr<MVScore> MakeSource(bool withLyric = true)
{
    auto score = MakeEveryStaffTypeScore(2, 2);
    MVScore& s = *score;
    for (unsigned bar = 0; bar < 2; ++bar) {
        AddNote(s, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(s, bar, 0, 0, 4, MVNoteTypeQuarter, {{42}});
        AddNote(s, bar, 1, 0, 1, MVNoteTypeQuarter, {{28}});
        AddNote(s, bar, 1, 0, 3, MVNoteTypeQuarter, {{30}});
        for (unsigned stave = 2; stave < 6; ++stave) {
            if (stave == 4)
                AddNote(s, bar, stave, 0, 1, MVNoteTypeQuarter, {{37}, {41}});
            else
                AddNote(s, bar, stave, 0, 1, MVNoteTypeQuarter, {{37}});
            AddNote(s, bar, stave, 0, 4, MVNoteTypeQuarter, {{39}});
        }
    }
    AttachTestSlur(s, NoteAt(s, 0, 0, 0, 1), NoteAt(s, 1, 0, 0, 0));
    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), NoteAt(s, 0, 0, 0, 1)->pitches[0],
                      NoteAt(s, 1, 0, 0, 0)->pitches[0]);
    s.AttachShiftSlide(s.CreateShiftSlide(true), NoteAt(s, 0, 3, 0, 1)->pitches[0], NoteAt(s, 1, 3, 0, 0)->pitches[0]);
    s.AttachStringArticulation(s.CreateStringArticulation(MVStringArticulationHammerOn, true),
                               NoteAt(s, 0, 2, 0, 0)->pitches[0], NoteAt(s, 0, 2, 0, 1)->pitches[0]);
    AttachTestTuplet(s, NoteAt(s, 0, 1, 0, 0), NoteAt(s, 0, 1, 0, 1), nullptr);
    AddGraceNote(s, NoteAt(s, 1, 0, 0, 0), {{45}});
    if (withLyric) {
        MVLyric* lyric = s.CreateLyric(0);
        s.SetLyricString(*lyric, "la");
        MVCellBinding at;
        at.y = 7.0f;
        at.note = NoteAt(s, 0, 0, 0, 0);
        s.SetLyricBinding(*lyric, at);
        s.AttachLyric(lyric, nullptr);
    }
    AddRangeMark<MVHairpin>(s, MVHairpinOpening, 0, 0, NoteAt(s, 0, 0, 0, 0), 1, NoteAt(s, 1, 0, 0, 1));
    AddRangeMark<MVOctaveMark>(s, MVOctaveMark8vb, 1, 0, nullptr, 1, nullptr);
    AddRangeMark<MVPedalLine>(s, MVPedalLineWithLine, 1, 1, nullptr, 1, nullptr);
    AddRangeMark<MVGuitarLine>(s, MVGuitarLineLetRing, 2, 0, nullptr, 1, nullptr);
    AddRangeMark<MVVibrato>(s, MVVibratoWave, 3, 1, nullptr, 1, nullptr);
    MVCellText* text = MVScore::CreateCellText();
    text->text = "dolce";
    text->binding.note = NoteAt(s, 1, 0, 0, 1);
    s.AttachCellText(text, s.GetCell(1, 0));
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsP);
    dynamics->binding.x = 0.5f;
    s.MoveDynamics(dynamics, s.GetCell(0, 1), 0.0f);
    MVChordInfo info;
    std::snprintf(info.name, sizeof info.name, "%s", "Am");
    info.stringCount = 6;
    if (MVChord* chord = s.CreateChord(info)) {
        chord->binding.x = 1.0f;
        s.MoveChord(chord, s.GetCell(1, 2), 0.0f);
    }
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
    tempo->binding.note = NoteAt(s, 1, 0, 0, 0);
    s.AttachDynamicTempo(tempo, s.GetCell(1, 0));
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellEcho);
    bell->binding.x = 0.7f;
    s.AttachHandbellMark(bell, s.GetCell(0, 4));
    s.CommitChange();
    return score;
}

// A bar copy of every bar of the source: every chunk a bar paste reads.
inline Bytes WriteBarCopy(MVScore& source)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (!writer.Open(stream, kClipboardType, kMVScoreFileVersion))
        return {};
    MVWriteBars(source, writer);
    MVWriteNotes(source, writer);
    MVWriteSlurs(source, writer);
    MVWriteCellTexts(source, writer);
    MVWriteDynamicsChunk(source, writer);
    MVWriteHairpins(source, writer);
    MVWriteOctaveMarks(source, writer);
    MVWritePedalLines(source, writer);
    MVWriteTuplets(source, writer);
    MVWriteChords(source, writer);
    MVWriteGlissandos(source, writer);
    MVWriteDynamicTempos(source, writer);
    MVWriteShiftSlides(source, writer);
    MVWriteStringArticulations(source, writer);
    MVWriteGuitarLines(source, writer);
    MVWriteVibratos(source, writer);
    MVWriteHandbellMarks(source, writer);
    const bool closed = writer.Close();
    stream.Close();
    if (!closed)
        return {};
    return Bytes(array.Get(), array.Get() + array.GetSize());
}

// The container read into a target score: the bars (detached, the
// caller's) and the collection. everyStave gives each bar one cell per
// stave of the target. The number of cell records read per bar; 0 when
// the bytes are no container of type 6.
inline uint32_t Read(MVScore& target, const Bytes& bytes, LVector<MVBar*>& bars, MVLoadedDataBaseCollection& data,
                     bool everyStave = true)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kClipboardType))
        return 0;
    uint32_t cells = 0;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kMVChunkBars) {
            const uint32_t n = MVReadBars(target, reader, it.GetChunk(), bars, everyStave, &stream);
            cells = n > cells ? n : cells;
        } else if (!data.LoadBaseItem(target, reader, it.GetChunk())) {
            it->Skip();
        }
    }
    reader.Close();
    return cells;
}

inline void DestroyBars(MVScore& score, LVector<MVBar*>& bars)
{
    for (MVBar* bar : bars)
        score.DestroyBar(bar);
    bars.SetCount(0);
}

} // namespace mvtest::clip
