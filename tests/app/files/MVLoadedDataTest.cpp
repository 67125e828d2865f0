// The loaded-data collection: every kind read from a container the score
// file's writers made, ownership handed over by Assign, everything freed
// by DestroyMarks (LeakSanitizer watches), the score's lists left as they
// were, selection data with its bar marker, and damaged containers read
// without a crash or a leak.

#include <gtest/gtest.h>

#include <cstring>

#include "app/files/MVLoadedData.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVLoadedDataFixtures.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::clip::Bytes;

struct ScoreLists {
    explicit ScoreLists(const MVScore& s)
        : slurs(s.slurs.GetCount()), glissandi(s.glissandi.GetCount()), hairpins(s.hairpins.GetCount()),
          octaveMarks(s.octaveMarks.GetCount()), pedalLines(s.pedalLines.GetCount()),
          shiftSlides(s.shiftSlides.GetCount()), stringArticulations(s.stringArticulations.GetCount()),
          guitarLines(s.guitarLines.GetCount()), vibratos(s.vibratos.GetCount())
    {
    }
    bool operator==(const ScoreLists&) const = default;
    uint64_t slurs, glissandi, hairpins, octaveMarks, pedalLines, shiftSlides, stringArticulations, guitarLines,
        vibratos;
};

struct Fixture {
    Fixture()
    {
        EXPECT_TRUE(mvtest::LoadGlyphs());
        source = mvtest::clip::MakeSource();
        bytes = mvtest::clip::WriteBarCopy(*source);
        target = mvtest::MakeEveryStaffTypeScore(4, 2);
    }
    std::unique_ptr<MVScore> source;
    Bytes bytes;
    std::unique_ptr<MVScore> target;
};

} // namespace

TEST(MVLoadedData, ReadsEveryKindAndDestroysItAll)
{
    Fixture f;
    const ScoreLists before(*f.target);
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection data;
    EXPECT_EQ(mvtest::clip::Read(*f.target, f.bytes, bars, data), 6u);
    EXPECT_EQ(bars.GetCount(), 2u);
    // 2 bars: 2 notes on each of 6 staves, and one grace note.
    EXPECT_EQ(data.notes.GetCount(), 25u);
    const struct {
        const char* name;
        uint64_t count;
    } counts[] = {
        {"slurs", data.slurs.GetCount()},
        {"cell texts", data.cellTexts.GetCount()},
        {"dynamics", data.dynamics.GetCount()},
        {"hairpins", data.hairpins.GetCount()},
        {"octave marks", data.octaveMarks.GetCount()},
        {"pedal lines", data.pedalLines.GetCount()},
        {"tuplets", data.tuplets.GetCount()},
        {"chords", data.chords.GetCount()},
        {"glissandi", data.glissandi.GetCount()},
        {"tempo changes", data.dynamicTempos.GetCount()},
        {"lyrics", data.lyrics.GetCount()},
        {"shift slides", data.shiftSlides.GetCount()},
        {"string articulations", data.stringArticulations.GetCount()},
        {"guitar lines", data.guitarLines.GetCount()},
        {"vibratos", data.vibratos.GetCount()},
        {"handbell marks", data.handbellMarks.GetCount()},
    };
    for (const auto& c : counts)
        EXPECT_EQ(c.count, 1u) << c.name;
    EXPECT_TRUE(data.similes.IsEmpty());
    EXPECT_TRUE(data.freeLyrics.IsEmpty());

    // Nothing is attached: the notes are in no voice, the marks in no cell;
    // range marks and shift slides wait in the score's lists.
    for (const MVLoadedNote& n : data.notes) {
        ASSERT_NE(n.note, nullptr);
        EXPECT_EQ(n.note->GetCell(), nullptr);
    }
    EXPECT_EQ(data.notes[0].staveIndex, 0u);
    EXPECT_EQ(data.notes[0].barIndex, 0u);
    EXPECT_EQ(data.hairpins[0].mark->GetStart()->cell, nullptr);
    EXPECT_EQ(f.target->hairpins.GetCount(), before.hairpins + 1);
    EXPECT_EQ(f.target->vibratos.GetCount(), before.vibratos + 1);
    EXPECT_EQ(f.target->shiftSlides.GetCount(), before.shiftSlides + 1);
    EXPECT_EQ(data.dynamicTempos[0].mark->cell, nullptr);

    data.DestroyMarks(*f.target);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(ScoreLists(*f.target) == before);
    mvtest::clip::DestroyBars(*f.target, bars);
}

// The target takes the objects over; the emptied source frees nothing of
// them when it goes.
TEST(MVLoadedData, AssignMovesEveryVector)
{
    Fixture f;
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection target;
    const MVBaseNote* firstNote = nullptr;
    const MVHairpin* hairpin = nullptr;
    {
        MVLoadedDataBaseCollection source;
        mvtest::clip::Read(*f.target, f.bytes, bars, source);
        firstNote = source.notes[0].note;
        hairpin = source.hairpins[0].mark;
        target.Assign(source);
        EXPECT_TRUE(source.IsEmpty());
        EXPECT_EQ(source.notes.GetCapacity(), 0u);
    }
    ASSERT_EQ(target.notes.GetCount(), 25u);
    EXPECT_EQ(target.notes[0].note, firstNote);
    EXPECT_EQ(target.hairpins[0].mark, hairpin);
    EXPECT_EQ(target.hairpins[0].mark->type, MVHairpinOpening);
    target.DestroyMarks(*f.target);
    mvtest::clip::DestroyBars(*f.target, bars);
}

// What already sits in the score is not freed under it: a handbell mark in
// a cell stays there, and range marks in cells leave their cells before
// they are deleted, so that no cell keeps a freed mark.
TEST(MVLoadedData, DestroyMarksLeavesTheScoreSound)
{
    Fixture f;
    MVScore& s = *f.target;
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection data;
    mvtest::clip::Read(s, f.bytes, bars, data);
    MVHandbellMark* bell = data.handbellMarks[0].mark;
    s.AttachHandbellMark(bell, s.GetCell(1, 4));
    ASSERT_EQ(bell->cell, s.GetCell(1, 4));
    MVCell* start = s.GetCell(2, 2);
    MVCell* end = s.GetCell(3, 2);
    s.AttachRangeMark(data.guitarLines[0].mark, start, end);
    s.AttachRangeMark(data.octaveMarks[0].mark, start, start);
    ASSERT_EQ(start->Marks().guitarLines.GetCount(), 1u);

    data.DestroyMarks(s);
    EXPECT_EQ(s.GetCell(1, 4)->handbellMarks.GetHead(), bell);
    EXPECT_TRUE(start->Marks().guitarLines.IsEmpty());
    EXPECT_TRUE(end->Marks().guitarLines.IsEmpty());
    EXPECT_TRUE(start->Marks().octaveMarks.IsEmpty());
    EXPECT_TRUE(s.guitarLines.IsEmpty());
    s.CommitChange();
    mvtest::clip::DestroyBars(s, bars);
}

TEST(MVLoadedData, AKindsChunkGivenTwiceKeepsTheMarksOfBoth)
{
    Fixture f;
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    ASSERT_TRUE(writer.Open(stream, mvtest::clip::kClipboardType, kMVScoreFileVersion));
    for (int twice = 0; twice < 2; ++twice) {
        MVWriteHairpins(*f.source, writer);
        MVWriteOctaveMarks(*f.source, writer);
        MVWritePedalLines(*f.source, writer);
        MVWriteGuitarLines(*f.source, writer);
        MVWriteVibratos(*f.source, writer);
    }
    ASSERT_TRUE(writer.Close());
    stream.Close();
    const Bytes bytes(array.Get(), array.Get() + array.GetSize());
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection data;
    mvtest::clip::Read(*f.target, bytes, bars, data);
    EXPECT_EQ(data.hairpins.GetCount(), 2u);
    EXPECT_EQ(data.octaveMarks.GetCount(), 2u);
    EXPECT_EQ(data.pedalLines.GetCount(), 2u);
    EXPECT_EQ(data.guitarLines.GetCount(), 2u);
    EXPECT_EQ(data.vibratos.GetCount(), 2u);
    // The first chunk's marks are the collection's to free, not lost
    // (LeakSanitizer watches).
    data.DestroyMarks(*f.target);
    mvtest::clip::DestroyBars(*f.target, bars);
}

namespace {

using mvtest::sdf::Chunk;
using mvtest::sdf::Float;
using mvtest::sdf::Int;
using mvtest::sdf::Record;

Bytes Clipboard(const std::vector<Chunk>& top) { return mvtest::sdf::File(top, mvtest::clip::kClipboardType); }

void LoadSelection(MVScore& score, const Bytes& bytes, MVLoadedSelectionData& data)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(stream, mvtest::clip::kClipboardType));
    data.Load(score, reader);
    reader.Close();
}

// A field cut short: its type says four bytes, it holds two.
Chunk Short(uint16_t id, uint16_t type) { return {id, type, Bytes{1, 2}}; }

} // namespace

TEST(MVLoadedSelectionData, ReadsTheMarkerAndPassesOverBars)
{
    Fixture f;
    MVScore& s = *f.target;
    const uint32_t barCount = s.barCount;
    const struct {
        const char* name;
        std::vector<Chunk> marker;
        int32_t kind;
        float position;
    } cases[] = {
        {"marker", {Int(0x2CF2, 2), Float(0x2CF3, 1.5f), Int(0x2CF4, 9)}, 2, 1.5f},
        {"short fields", {Short(0x2CF2, 2), Short(0x2CF3, 4)}, 0, 0},
        {"kind only", {Int(0x2CF2, 7)}, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bars = mvtest::sdf::Container(0x2200, {Record(0x2201, {})});
        std::vector<Chunk> top = {{0x2200, 0, Bytes(bars.begin() + 12, bars.end())},
                                  Record(0x2CF1, c.marker),
                                  Record(0x2400, {Record(0x2401, {Int(0x2402, 0), Int(0x2403, 0),
                                                                  Record(0x2500, {Record(0x2501, {Int(0x2503, 35)})})})}),
                                  Record(0x7777, {Int(1, 1)})};
        MVLoadedSelectionData data;
        LoadSelection(s, Clipboard(top), data);
        EXPECT_EQ(data.markerKind, c.kind);
        EXPECT_FLOAT_EQ(data.markerPosition, c.position);
        ASSERT_EQ(data.notes.GetCount(), 1u);
        EXPECT_EQ(data.notes[0].note->pitches.GetCount(), 1u);
        EXPECT_EQ(s.barCount, barCount);
        data.DestroyMarks(s);
    }
}

// Indices far outside anything loaded are kept as read, for the attach
// step to refuse; reading them, and freeing what they came with, is safe.
TEST(MVLoadedData, HostileIndicesAreReadAndFreed)
{
    Fixture f;
    MVScore& s = *f.target;
    const ScoreLists before(s);
    const Chunk pitch = Record(0x2500, {Record(0x2501, {Int(0x2503, 35)})});
    const std::vector<Chunk> top = {
        Record(0x2400, {Record(0x2401, {Int(0x2402, -5), Int(0x2403, 2000000000), Int(0x2404, 99), pitch}),
                        // A grace note naming itself, one naming a note far away.
                        Record(0x24A0, {pitch, Int(0x24A1, 1)}), Record(0x24A0, {pitch, Int(0x24A1, 100000)})}),
        Record(0x2700, {Record(0x2701, {Int(0x2702, 0), Int(0x2703, 1 << 30)})}),
        Record(0x3100, {Record(0x3101, {Int(0x3102, 0), Int(0x3103, 0), Int(0x3104, -1), Int(0x3105, -7),
                                        Int(0x3106, 1 << 20)})}),
        Record(0x2C00, {Record(0x2C01, {Int(0x2C02, 7), Int(0x2C03, -2)})}),
    };
    MVLoadedSelectionData data;
    LoadSelection(s, Clipboard(top), data);
    ASSERT_EQ(data.notes.GetCount(), 3u);
    EXPECT_EQ(data.notes[0].staveIndex, static_cast<uint32_t>(-5));
    EXPECT_EQ(data.notes[0].voice, 99u);
    ASSERT_EQ(data.slurs.GetCount(), 1u);
    EXPECT_EQ(MVResolveLoadedNote(data.notes, static_cast<uint32_t>(data.slurs[0].endNoteIndex)), nullptr);
    data.DestroyMarks(s);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(ScoreLists(s) == before);
}

// Every cut of a real container reads without a crash, and what was read
// is freed whole.
TEST(MVLoadedData, TruncatedContainers)
{
    Fixture f;
    MVScore& s = *f.target;
    const ScoreLists before(s);
    for (size_t length = 0; length < f.bytes.size(); length += 5) {
        Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        LVector<MVBar*> bars;
        MVLoadedDataBaseCollection data;
        mvtest::clip::Read(s, cut, bars, data);
        data.DestroyMarks(s);
        mvtest::clip::DestroyBars(s, bars);
        ASSERT_TRUE(ScoreLists(s) == before) << length;
    }
}
