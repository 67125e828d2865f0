// Hairpins, octave marks, pedal lines, guitar lines and vibratos in the
// score file: a rich round trip (marks over several bars and systems, two
// overlapping hairpins) by canonical dump and by the bytes of a second
// save, the fields of the records, the memory-buffer reader, and crafted
// records (cells and notes that do not resolve, unknown and short fields,
// overlapping lines) that must load without a crash or a leak (the ASan
// build runs LeakSanitizer).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/files/MVScoreRangeMarks.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

// Two staves, six bars, two to a system. Note indices in the file: 0 the
// note of bar 0 stave 0, 1 that of bar 2 stave 0, 2 that of bar 3 stave 1,
// 3 that of bar 5 stave 1 and 4 its grace note.
struct Base {
    Base()
    {
        score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(6).Systems(2).Build();
        a = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        b = mvtest::AddNote(*score, 2, 0, 0, 1.5f, MVNoteTypeQuarter, {37});
        c = mvtest::AddNote(*score, 3, 1, 0, 0.5f, MVNoteTypeHalf, {28});
        d = mvtest::AddNote(*score, 5, 1, 0, 1.0f, MVNoteTypeQuarter, {30});
        grace = mvtest::AddGraceNote(*score, d, {31});
        score->CommitChange();
    }
    MVCell* Cell(unsigned bar, unsigned stave) const { return score->GetCell(bar, stave); }

    template <class T, class Type>
    T* Add(Type type, unsigned stave, unsigned startBar, const MVCellBinding& start, unsigned endBar,
           const MVCellBinding& end)
    {
        T* mark = score->CreateRangeMark(type);
        mark->GetStart()->binding = start;
        mark->GetEnd()->binding = end;
        score->AttachRangeMark(mark, Cell(startBar, stave), Cell(endBar, stave));
        return mark;
    }

    std::unique_ptr<MVScore> score;
    MVNote* a = nullptr;
    MVNote* b = nullptr;
    MVNote* c = nullptr;
    MVNote* d = nullptr;
    MVGraceNote* grace = nullptr;
};

MVCellBinding At(float x, float y, float dx = 0, MVBaseNote* note = nullptr) { return {x, y, dx, note}; }

// Every kind with types, offsets and notes; marks over several bars and
// systems; two hairpins that overlap on stave 0.
std::unique_ptr<Base> MakeRich()
{
    auto f = std::make_unique<Base>();
    MVHairpin* h = f->Add<MVHairpin>(MVHairpinOpening, 0, 0, At(0.2f, 4.5f, 0.1f, f->a), 2, At(0, 4.5f, -0.2f, f->b));
    h->GetStart()->opening = 0.0f;
    h->GetEnd()->opening = 0.2f;
    h = f->Add<MVHairpin>(MVHairpinClosing, 0, 1, At(0.3f, 5.0f), 1, At(0.9f, 5.25f));
    h->GetStart()->opening = 0.25f;
    h->GetEnd()->opening = 0.05f;
    h = f->Add<MVHairpin>(MVHairpinOpening, 1, 4, At(0.1f, 3.5f), 4, At(0.8f, 3.5f, 0.125f));
    h->GetEnd()->opening = 0.3f;

    f->Add<MVOctaveMark>(MVOctaveMark8va, 0, 0, At(0.1f, -2.0f), 3, At(0.9f, -2.0f));
    f->Add<MVOctaveMark>(MVOctaveMark15mb, 1, 3, At(0, 6.0f, 0.05f, f->c), 5, At(0, 6.5f, 0, f->grace));

    f->Add<MVPedalLine>(MVPedalLineWithLine, 1, 0, At(0.2f, 7.0f), 1, At(0.7f, 7.0f));
    f->Add<MVPedalLine>(MVPedalLineLiftFinally, 1, 4, At(0.05f, 7.5f), 4, At(0.95f, 7.5f));

    f->Add<MVGuitarLine>(MVGuitarLinePalmMute, 0, 4, At(0.2f, -1.0f), 5, At(0.6f, -1.0f));
    f->Add<MVGuitarLine>(static_cast<MVGuitarLineType>(7), 1, 1, At(0.4f, -1.5f), 2, At(0.1f, -1.5f));

    f->Add<MVVibrato>(MVVibratoWave, 1, 3, At(0, -0.5f, 0, f->c), 3, At(0.9f, -0.5f));
    f->score->CommitChange();
    return f;
}

// Marks in the score's vectors, and those of them in a cell.
uint64_t CountMarks(const MVScore& s)
{
    return s.hairpins.GetCount() + s.octaveMarks.GetCount() + s.pedalLines.GetCount() + s.guitarLines.GetCount() +
           s.vibratos.GetCount();
}

template <class T>
uint64_t CountAttached(const LVector<T*>& marks)
{
    uint64_t n = 0;
    for (const T* m : marks)
        n += m && m->GetStart() && m->GetStart()->cell ? 1 : 0;
    return n;
}

// The base score's file with the chunk of records in place of its own.
Bytes WithChunk(uint16_t id, const std::vector<Chunk>& records)
{
    Base f;
    return ReplaceTopChunk(Save(*f.score), Container(id, records));
}

Chunk Short(uint16_t id, uint16_t type) { return {id, type, Bytes{1, 2}}; }

// A binding position 0x1621; -2 leaves a field out.
Chunk Pos(int32_t bar, int32_t stave, int32_t note = -2, float x = 0.25f)
{
    std::vector<Chunk> binding = {Float(0x1602, x), Float(0x1603, -2.0f)};
    if (note != -2)
        binding.push_back(Int(0x1605, note));
    std::vector<Chunk> fields = {Record(0x1601, binding)};
    if (bar != -2)
        fields.push_back(Int(0x1622, bar));
    if (stave != -2)
        fields.push_back(Int(0x1623, stave));
    return Record(0x1621, fields);
}

Chunk Line(uint16_t record, uint16_t typeId, int32_t type, const std::vector<Chunk>& positions)
{
    return Record(record, {Int(typeId, type), Record(0x1620, positions)});
}

Chunk Octave(const std::vector<Chunk>& positions, int32_t type = 0) { return Line(0x2F01, 0x2F02, type, positions); }

// A hairpin point 0x2B11 with stave, bar and x, plus the fields given.
Chunk HPoint(int32_t stave, int32_t bar, float x, std::vector<Chunk> more = {})
{
    std::vector<Chunk> fields = {Int(0x2B12, stave), Int(0x2B13, bar), Float(0x2B15, x)};
    fields.insert(fields.end(), more.begin(), more.end());
    return Record(0x2B11, fields);
}

Chunk Hairpin(int32_t type, const std::vector<Chunk>& points)
{
    return Record(0x2B01, {Int(0x2B02, type), Record(0x2B10, points)});
}

TEST(MVScoreRangeMarks, RichRoundTrip)
{
    auto f = MakeRich();
    const Bytes first = Save(*f->score);
    const std::vector<Walked> top = TopChunks(first);
    const uint16_t kinds[] = {0x2B00, 0x2F00, 0x2F20, 0x3510, 0x3513};
    const size_t counts[] = {3, 2, 2, 2, 1};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const Walked* chunk = Top(top, kinds[k]);
        ASSERT_NE(chunk, nullptr) << std::hex << kinds[k];
        EXPECT_EQ(chunk->children.size(), counts[k]) << std::hex << kinds[k];
        ExpectFieldLengths(first, *chunk);
    }
    // The layout gave the marks over two systems a piece in each.
    EXPECT_GT(f->score->octaveMarks[0]->points.GetCount(), 2u);

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, first, loaded), 1);
    loaded.CommitChange();
    EXPECT_EQ(CountMarks(loaded), 10u);
    EXPECT_EQ(CountAttached(loaded.hairpins) + CountAttached(loaded.octaveMarks) + CountAttached(loaded.pedalLines) +
                  CountAttached(loaded.guitarLines) + CountAttached(loaded.vibratos),
              10u);
    // Both overlapping hairpins are kept: each covers the middle of bar 1.
    ASSERT_EQ(loaded.hairpins.GetCount(), 3u);
    EXPECT_TRUE(loaded.hairpins[0]->InRange(loaded.GetCell(1, 0), 0.5f));
    EXPECT_TRUE(loaded.hairpins[1]->InRange(loaded.GetCell(1, 0), 0.5f));
    loaded.szFilePath[0] = 0;
    EXPECT_EQ(Dump(loaded), Dump(*f->score));
    const Bytes second = Save(loaded);
    EXPECT_TRUE(second == first) << FirstDifference(second, first);
}

TEST(MVScoreRangeMarks, RecordFields)
{
    auto f = MakeRich();
    const Bytes bytes = Save(*f->score);
    const std::vector<Walked> top = TopChunks(bytes);
    const Walked& hairpin = Top(top, 0x2B00)->children[0];
    ASSERT_EQ(Ids(hairpin), (std::vector<uint16_t>{0x2B02, 0x2B10}));
    ASSERT_EQ(hairpin.children[1].children.size(), 2u);
    const std::vector<uint16_t> point = {0x2B12, 0x2B13, 0x2B14, 0x2B15, 0x2B16, 0x2B17, 0x2B18};
    EXPECT_EQ(Ids(hairpin.children[1].children[0]), point);
    EXPECT_EQ(Ids(hairpin.children[1].children[1]), point);
    const Walked& unbound = Top(top, 0x2B00)->children[1].children[1].children[0];
    EXPECT_EQ(Ids(unbound), std::vector<uint16_t>(point.begin(), point.end() - 1));
    const struct {
        uint16_t chunk, record, type;
    } lines[] = {{0x2F00, 0x2F01, 0x2F02}, {0x2F20, 0x2F21, 0x2F22}, {0x3510, 0x3511, 0x3512}, {0x3513, 0x3514, 0x3515}};
    for (const auto& k : lines) {
        SCOPED_TRACE(testing::Message() << std::hex << k.chunk);
        const Walked& record = Top(top, k.chunk)->children[0];
        EXPECT_EQ(record.id, k.record);
        ASSERT_EQ(Ids(record), (std::vector<uint16_t>{k.type, 0x1620}));
        EXPECT_EQ(Ids(record.children[1]), (std::vector<uint16_t>{0x1621, 0x1621}));
    }
}

// The clipboard's instance reads the same records; the marks it makes are
// in the score's vector and in no cell.
TEST(MVScoreRangeMarks, MemoryReaderReadsTheRecords)
{
    auto f = MakeRich();
    const Bytes file = Save(*f->score);
    const std::vector<Walked> top = TopChunks(file);
    const Walked& octaves = *Top(top, 0x2F00);
    const Bytes one = File({{0x2F00, 0, Bytes(file.begin() + static_cast<long>(octaves.start),
                                              file.begin() + static_cast<long>(octaves.start + octaves.length))}});
    LInputStreamBuffer stream;
    stream.Open(one.data(), one.size());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    ASSERT_TRUE(it.IsValid());
    LVector<MVLoadedRangeMark<MVOctaveMark>> loaded;
    MVReadOctaveMarks(*f->score, reader, it.GetChunk(), loaded);
    ASSERT_EQ(loaded.GetCount(), 2u);
    const uint32_t none = kMVIndexNone;
    const uint32_t refs[2][6] = {{0, 0, none, 0, 3, none}, {1, 3, 2, 1, 5, 4}};
    for (uint64_t i = 0; i < 2; ++i) {
        const MVLoadedRangeMark<MVOctaveMark>& r = loaded[i];
        const uint32_t got[6] = {r.startStaveIndex, r.startBarIndex, r.startNoteIndex,
                                 r.endStaveIndex,   r.endBarIndex,   r.endNoteIndex};
        EXPECT_EQ(std::vector<uint32_t>(got, got + 6), std::vector<uint32_t>(refs[i], refs[i] + 6)) << i;
        ASSERT_NE(r.mark, nullptr);
        EXPECT_EQ(r.mark->GetStart()->cell, nullptr);
        EXPECT_EQ(r.mark->points.GetCount(), 2u);
    }
    EXPECT_EQ(loaded[1].mark->type, MVOctaveMark15mb);
    EXPECT_EQ(loaded[1].mark->GetStart()->binding.xOffset, 0.05f);
    EXPECT_EQ(loaded[1].mark->GetEnd()->binding.y, 6.5f);
    EXPECT_EQ(f->score->octaveMarks.GetCount(), 4u);
}

// A mark whose cells do not resolve, or whose ends lie on two staves,
// leaves the score at once; the good mark after them is attached.
TEST(MVScoreRangeMarks, UnresolvedCells)
{
    const int32_t bad[][4] = {
        {6, 0, 6, 0}, {0, 2, 1, 2}, {0, -1, 1, -1}, {-1, 0, 1, 0}, {0, 0, 7, 0}, {0, 0, 1, 1}, {0, 0, -2, -2},
        {-2, -2, 1, 0}, {0x7FFFFFFF, 0, 1, 0},
    };
    std::vector<Chunk> hairpins, octaves, pedals, guitars, vibratos;
    for (const auto& r : bad) {
        std::vector<Chunk> start = {Float(0x2B15, 0.1f)};
        std::vector<Chunk> end = {Float(0x2B15, 0.1f)};
        if (r[0] != -2)
            start.push_back(Int(0x2B13, r[0]));
        if (r[1] != -2)
            start.push_back(Int(0x2B12, r[1]));
        if (r[2] != -2)
            end.push_back(Int(0x2B13, r[2]));
        if (r[3] != -2)
            end.push_back(Int(0x2B12, r[3]));
        hairpins.push_back(Hairpin(0, {Record(0x2B11, start), Record(0x2B11, end)}));
        const std::vector<Chunk> positions = {Pos(r[0], r[1]), Pos(r[2], r[3])};
        octaves.push_back(Octave(positions));
        pedals.push_back(Line(0x2F21, 0x2F22, 1, positions));
        guitars.push_back(Line(0x3511, 0x3512, 2, positions));
        vibratos.push_back(Line(0x3514, 0x3515, 1, positions));
    }
    hairpins.push_back(Hairpin(1, {HPoint(1, 5, 0.1f), HPoint(1, 5, 0.9f)}));
    const std::vector<Chunk> good = {Pos(4, 1), Pos(5, 1)};
    octaves.push_back(Octave(good));
    pedals.push_back(Line(0x2F21, 0x2F22, 1, good));
    guitars.push_back(Line(0x3511, 0x3512, 2, good));
    vibratos.push_back(Line(0x3514, 0x3515, 1, good));
    Bytes file = WithChunk(0x2B00, hairpins);
    file = ReplaceTopChunk(file, Container(0x2F00, octaves));
    file = ReplaceTopChunk(file, Container(0x2F20, pedals));
    file = ReplaceTopChunk(file, Container(0x3510, guitars));
    file = ReplaceTopChunk(file, Container(0x3513, vibratos));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    EXPECT_EQ(CountMarks(loaded), 5u);
    const MVCellRangeMarks& marks = loaded.GetCell(4, 1)->Marks();
    EXPECT_EQ(marks.octaveMarks.GetCount() + marks.pedalLines.GetCount() + marks.guitarLines.GetCount() +
                  marks.vibratos.GetCount(),
              4u);
    EXPECT_EQ(loaded.GetCell(5, 1)->Marks().hairpins.GetCount(), 1u);
    loaded.CommitChange();
}

// Note references of -1, past the loaded notes, or to a note of another
// cell bind nothing; the mark is kept. The last records bind both ends.
TEST(MVScoreRangeMarks, NoteReferences)
{
    const int32_t refs[] = {-1, 5, 1000000, 1};
    std::vector<Chunk> hairpins, vibratos;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(refs)); ++i) {
        const int32_t n = refs[i];
        hairpins.push_back(Hairpin(0, {HPoint(1, 3, 0.1f, {Int(0x2B18, n)}), HPoint(1, 5, 0.2f, {Int(0x2B18, n)})}));
        // One bar each: vibratos that overlapped would be cut.
        vibratos.push_back(Line(0x3514, 0x3515, 1, {Pos(i, 0, n), Pos(i, 0, n)}));
    }
    hairpins.push_back(Hairpin(0, {HPoint(1, 3, 0.1f, {Int(0x2B18, 2)}), HPoint(1, 5, 0.2f, {Int(0x2B18, 4)})}));
    vibratos.push_back(Line(0x3514, 0x3515, 1, {Pos(3, 1, 2), Pos(5, 1, 3)}));
    Bytes file = WithChunk(0x2B00, hairpins);
    file = ReplaceTopChunk(file, Container(0x3513, vibratos));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    const MVNote* c = loaded.GetCell(3, 1)->voices[0].notes.GetHead();
    const MVNote* d = loaded.GetCell(5, 1)->voices[0].notes.GetHead();
    ASSERT_TRUE(c && d && d->graceNotes);
    ASSERT_EQ(loaded.hairpins.GetCount(), std::size(refs) + 1);
    ASSERT_EQ(loaded.vibratos.GetCount(), std::size(refs) + 1);
    for (size_t i = 0; i < std::size(refs); ++i) {
        for (const MVBindingPosition* p : {static_cast<const MVBindingPosition*>(loaded.hairpins[i]->GetStart()),
                                           static_cast<const MVBindingPosition*>(loaded.hairpins[i]->GetEnd()),
                                           static_cast<const MVBindingPosition*>(loaded.vibratos[i]->GetStart()),
                                           static_cast<const MVBindingPosition*>(loaded.vibratos[i]->GetEnd())}) {
            EXPECT_NE(p->cell, nullptr) << i;
            EXPECT_EQ(p->binding.note, nullptr) << i;
        }
    }
    EXPECT_EQ(loaded.hairpins[std::size(refs)]->GetStart()->binding.note, c);
    EXPECT_EQ(loaded.hairpins[std::size(refs)]->GetEnd()->binding.note, d->graceNotes);
    EXPECT_EQ(loaded.vibratos[std::size(refs)]->GetStart()->binding.note, c);
    EXPECT_EQ(loaded.vibratos[std::size(refs)]->GetEnd()->binding.note, d);
    loaded.CommitChange();
}

// Defaults of absent fields, unknown and short fields, records without
// points, types the model refuses, more than two points.
TEST(MVScoreRangeMarks, CraftedFields)
{
    const std::vector<Chunk> hairpins = {
        // No height and no opening: y 2.0, opening 0.
        Hairpin(0, {HPoint(0, 1, 0.1f, {Int(0x7777, 1)}), HPoint(0, 1, 0.8f, {Short(0x2B14, 4)})}),
        // One point: both ends in its cell, the end keeps its opening.
        Hairpin(1, {HPoint(0, 3, 0.4f, {Float(0x2B14, 0.3f), Float(0x2B16, 4.0f)})}),
        Hairpin(0, {}),                                             // no point
        Record(0x2B01, {Int(0x2B02, 0)}),                           // no points record
        Hairpin(2, {HPoint(0, 1, 0.1f), HPoint(0, 1, 0.2f)}),       // no such type
        Hairpin(-1, {HPoint(0, 1, 0.1f), HPoint(0, 1, 0.2f)}),
        Int(0x2B01, 3),                                             // not a record
        Record(0x2B01, {Record(0x2B10, {Int(0x2B11, 1), Record(0x2B19, {})})}),  // no point record in it
    };
    const std::vector<Chunk> octaves = {
        // No type: 8va; one position: both ends in its cell.
        Record(0x2F01, {Record(0x1620, {Pos(4, 1, -2, 0.3f)}), Short(0x2F02, 2)}),
        // Three positions: the first and the last.
        Octave({Pos(0, 0, -2, 0.1f), Pos(1, 0, -2, 0.5f), Pos(2, 0, -2, 0.6f)}, MVOctaveMark8vb),
        Octave({Pos(5, 0), Pos(5, 0)}, 4),   // no such type
        Octave({}),                          // no position
        Record(0x2F01, {Int(0x2F02, 1)}),    // no list
        Record(0x2F01, {Record(0x1620, {Int(0x1621, 0), Record(0x1699, {})})}),
    };
    const std::vector<Chunk> pedals = {Line(0x2F21, 0x2F22, 5, {Pos(5, 0), Pos(5, 0)})};
    const std::vector<Chunk> vibratos = {Record(0x3514, {Int(0x3515, 1)}), Int(0x3514, 1)};
    Bytes file = WithChunk(0x2B00, hairpins);
    file = ReplaceTopChunk(file, Container(0x2F00, octaves));
    file = ReplaceTopChunk(file, Container(0x2F20, pedals));
    file = ReplaceTopChunk(file, Container(0x3513, vibratos));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    ASSERT_EQ(loaded.hairpins.GetCount(), 2u);
    const MVHairpin* plain = loaded.hairpins[0];
    EXPECT_EQ(plain->type, MVHairpinOpening);
    EXPECT_EQ(plain->GetStart()->binding.y, 2.0f);
    EXPECT_EQ(plain->GetEnd()->binding.y, 2.0f);
    EXPECT_EQ(plain->GetStart()->opening, 0.0f);
    EXPECT_EQ(plain->GetEnd()->opening, 0.0f);
    EXPECT_EQ(plain->GetEnd()->binding.x, 0.8f);
    const MVHairpin* single = loaded.hairpins[1];
    EXPECT_EQ(single->GetStart()->cell, loaded.GetCell(3, 0));
    EXPECT_EQ(single->GetEnd()->cell, loaded.GetCell(3, 0));
    EXPECT_EQ(single->GetStart()->opening, 0.3f);
    EXPECT_EQ(single->GetEnd()->opening, 0.0f);
    EXPECT_EQ(single->GetEnd()->binding.y, 4.0f);

    ASSERT_EQ(loaded.octaveMarks.GetCount(), 2u);
    const MVOctaveMark* one = loaded.octaveMarks[0];
    EXPECT_EQ(one->type, MVOctaveMark8va);
    EXPECT_EQ(one->GetStart()->cell, loaded.GetCell(4, 1));
    EXPECT_EQ(one->GetEnd()->cell, loaded.GetCell(4, 1));
    EXPECT_EQ(one->GetStart()->binding.x, 0.3f);
    const MVOctaveMark* three = loaded.octaveMarks[1];
    EXPECT_EQ(three->type, MVOctaveMark8vb);
    EXPECT_EQ(three->GetStart()->cell, loaded.GetCell(0, 0));
    EXPECT_EQ(three->GetEnd()->cell, loaded.GetCell(2, 0));
    EXPECT_EQ(three->GetEnd()->binding.x, 0.6f);
    EXPECT_EQ(loaded.pedalLines.GetCount(), 0u);
    EXPECT_EQ(loaded.vibratos.GetCount(), 0u);
    loaded.CommitChange();
}

// Octave marks of a file that overlap on a stave go through the cut: no
// place is covered twice afterwards, and what the cut removed is freed.
TEST(MVScoreRangeMarks, OverlappingLinesAreCut)
{
    Bytes file = WithChunk(0x2F00, {Octave({Pos(0, 0, -2, 0.1f), Pos(2, 0, -2, 0.9f)}),
                                    Octave({Pos(1, 0, -2, 0.2f), Pos(3, 0, -2, 0.5f)}, MVOctaveMark15ma),
                                    Octave({Pos(1, 0, -2, 0.3f), Pos(1, 0, -2, 0.6f)}, MVOctaveMark8vb)});
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    loaded.CommitChange();
    ASSERT_GT(CountAttached(loaded.octaveMarks), 0u);
    for (uint32_t bar = 0; bar < 4; ++bar)
        for (float x : {0.15f, 0.25f, 0.45f, 0.55f, 0.85f}) {
            int covering = 0;
            for (const MVOctaveMark* m : loaded.octaveMarks)
                covering += m->InRange(loaded.GetCell(bar, 0), x) ? 1 : 0;
            EXPECT_LE(covering, 1) << bar << " " << x;
        }
}

} // namespace
