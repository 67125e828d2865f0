// The clipboard data of Copy and Cut: the chunk list of each kind in its
// order with its record counts, bytes compared with the score file's own
// writers, the range rules of bar and staff copies, the relative staves and
// bars, the notes and free lyrics of a selection copy with their indices,
// and the Cut that deletes only what reached the pasteboard.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/editor/MVClipboardCut.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVClipboardPaste.h"
#include "app/files/MVLoadedData.h"
#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreCellMarks.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreNotes.h"
#include "app/files/MVScoreRangeMarks.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;
using Writer = LSDFWriter<LOutputStreamByteArray>;

Bytes ToBytes(const LSizedArray<unsigned char>& a) { return Bytes(a.Get(), a.Get() + a.GetSize()); }

// A clipboard container's top-level chunks.
std::vector<Walked> Top(const Bytes& b)
{
    std::vector<Walked> top;
    EXPECT_TRUE(b.size() >= 28 && Walk(b, 24, b.size() - 4, top, 0));
    return top;
}

std::vector<uint16_t> TopIds(const std::vector<Walked>& top)
{
    std::vector<uint16_t> ids;
    for (const Walked& c : top)
        ids.push_back(c.id);
    return ids;
}

Bytes ChunkOf(const Bytes& b, const Walked& c)
{
    return Bytes(b.begin() + static_cast<long>(c.start - 12), b.begin() + static_cast<long>(c.start + c.length));
}

size_t Count(const std::vector<Walked>& top, uint16_t id)
{
    const Walked* c = mvtest::sdf::Top(top, id);
    return c ? c->children.size() : 9999;
}

// What the score file's writers make of one record, as bytes.
Bytes Written(const std::function<void(Writer&)>& write)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    Writer writer;
    EXPECT_TRUE(writer.Open(stream, kMVClipboardFileType, kMVClipboardFileVersion));
    write(writer);
    EXPECT_TRUE(writer.Close());
    stream.Close();
    const Bytes b = ToBytes(array);
    const std::vector<Walked> top = Top(b);
    EXPECT_EQ(top.size(), 1u);
    return top.empty() ? Bytes() : ChunkOf(b, top[0]);
}

MVLyric* AddLyric(MVScore& s, MVNote* note, const char* text)
{
    MVLyric* lyric = s.CreateLyric(0);
    s.SetLyricString(*lyric, text);
    MVCellBinding binding;
    binding.y = 3.0f;
    binding.note = note;
    s.SetLyricBinding(*lyric, binding);
    s.AttachLyric(lyric, nullptr);
    return lyric;
}

// Two staves, five bars, something of every kind; the copy of bars 1 and
// 2 is the one the range tests look at.
struct Rich {
    std::unique_ptr<MVScore> score;
    MVNote* n00 = nullptr;
    MVNote* n10 = nullptr;
    MVGraceNote* g10 = nullptr;
    MVNote* n11 = nullptr;
    MVNote* n20 = nullptr;
    MVNote* n30 = nullptr;
    MVNote* m10 = nullptr;
    MVNote* m20 = nullptr;
    MVNote* m21 = nullptr;
    MVHairpin* inRange = nullptr;
    MVOctaveMark* octave = nullptr;
    MVDynamicTempo* tempo1 = nullptr;

    MVCell* Cell(unsigned bar, unsigned stave) const { return score->GetCell(bar, stave); }
    template <class T, class Type>
    T* Range(Type type, unsigned stave, unsigned from, unsigned to, float x0, float x1)
    {
        T* mark = score->CreateRangeMark(type);
        mark->GetStart()->binding.x = x0;
        mark->GetEnd()->binding.x = x1;
        score->AttachRangeMark(mark, Cell(from, stave), Cell(to, stave));
        return mark;
    }
};

Rich MakeRich()
{
    Rich r;
    r.score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(5).Systems(2)
                  .Clef(0, 1, MVClefBass).Build();
    MVScore& s = *r.score;
    r.n00 = mvtest::AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    r.n10 = mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 39, 42});
    r.g10 = mvtest::AddGraceNote(s, r.n10, {33});
    r.n11 = mvtest::AddNote(s, 1, 0, 0, 2.0f, MVNoteTypeHalf, {36});
    r.n20 = mvtest::AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeWhole, {38});
    r.n30 = mvtest::AddNote(s, 3, 0, 0, 0.5f, MVNoteTypeWhole, {34});
    r.m10 = mvtest::AddNote(s, 1, 1, 1, 0.5f, MVNoteTypeWhole, {20});
    r.m20 = mvtest::AddNote(s, 2, 1, 0, 0.5f, MVNoteTypeHalf, {22});
    r.m21 = mvtest::AddNote(s, 2, 1, 0, 2.0f, MVNoteTypeHalf, {23});
    s.CommitChange();
    AddLyric(s, r.n10, "la");

    mvtest::AttachTestSlur(s, r.n00, r.n10);  // starts before the range
    mvtest::AttachTestSlur(s, r.n10, r.n20);
    mvtest::AttachTestSlur(s, r.g10, r.n11);  // from a grace note
    mvtest::AttachTestSlur(s, r.n11, r.n30);  // into the bar after the range
    mvtest::AttachTestTuplet(s, r.n10, r.n11, nullptr);

    MVCellText* text = MVScore::CreateCellText();
    text->text = LStringLongTemplate<char>("dolce");
    text->binding.note = r.n10;
    s.AttachCellText(text, r.Cell(1, 0));
    MVCellText* low = MVScore::CreateCellText();
    low->text = LStringLongTemplate<char>("espr.");
    s.AttachCellText(low, r.Cell(2, 1));
    MVDynamics* d = MVScore::CreateDynamics(MVDynamicsPP);
    d->binding.x = 0.3f;
    s.MoveDynamics(d, r.Cell(2, 0), 0.0f);
    MVChordInfo info;
    std::strcpy(info.name, "C");
    info.stringCount = 6;
    info.baseFret = 1;
    const uint8_t frets[6] = {0xFF, 3, 2, 0, 1, 0};
    std::memcpy(info.frets, frets, 6);
    s.MoveChord(s.CreateChord(info), r.Cell(1, 0), 0.0f);
    r.tempo1 = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    r.tempo1->binding.x = 0.4f;
    s.AttachDynamicTempo(r.tempo1, r.Cell(1, 0));
    MVDynamicTempo* late = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
    s.AttachDynamicTempo(late, r.Cell(4, 0));
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellDamp);
    bell->binding.x = 0.2f;
    s.AttachHandbellMark(bell, r.Cell(1, 1));

    r.inRange = r.Range<MVHairpin>(MVHairpinOpening, 0, 1, 2, 0.1f, 0.6f);
    r.Range<MVHairpin>(MVHairpinClosing, 0, 2, 3, 0.7f, 0.2f);  // from the last copied bar on
    r.Range<MVHairpin>(MVHairpinClosing, 1, 1, 1, 0.1f, 0.9f);
    r.octave = r.Range<MVOctaveMark>(MVOctaveMark8vb, 1, 1, 2, 0.1f, 0.5f);
    r.Range<MVPedalLine>(MVPedalLineWithLine, 1, 1, 1, 0.2f, 0.8f);
    r.Range<MVPedalLine>(MVPedalLineNoLine, 1, 2, 4, 0.2f, 0.8f);
    r.Range<MVGuitarLine>(MVGuitarLinePalmMute, 1, 2, 2, 0.1f, 0.7f);
    r.Range<MVVibrato>(MVVibratoWave, 0, 1, 1, 0.3f, 0.9f);

    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), r.n10->pitches[0], r.n11->pitches[0]);
    s.AttachShiftSlide(s.CreateShiftSlide(true), r.n10->pitches[1], r.n20->pitches[0]);
    s.AttachShiftSlide(s.CreateShiftSlide(false), r.n20->pitches[0], r.n30->pitches[0]);  // out of range
    s.AttachStringArticulation(s.CreateStringArticulation(MVStringArticulationHammerOn, true), r.m20->pitches[0],
                               r.m21->pitches[0]);

    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0), r.Cell(0, 1));  // before the copy
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0.5f), r.Cell(2, 1));
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), r.Cell(4, 1));  // after it
    s.CommitChange();
    return r;
}

const std::vector<uint16_t> kBarChunks = {
    kMVChunkBars,        kMVChunkNotes,       kMVChunkSlurs,        kMVChunkCellTexts,
    kMVChunkDynamics,    kMVChunkHairpins,    kMVChunkOctaveMarks,  kMVChunkPedalLines,
    kMVChunkTuplets,     kMVChunkChords,      kMVChunkTempoChanges, kMVChunkShiftSlides,
    kMVChunkStringArticulations, kMVChunkGlissandi, kMVChunkGuitarLines, kMVChunkVibratos,
    kMVChunkHandbellMarks};

TEST(MVClipboardCopy, BarCopyOfTheWholeScoreHasTheScoreFilesOwnChunksInItsOrder)
{
    Rich r = MakeRich();
    const Bytes file = Save(*r.score);
    PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
    ASSERT_TRUE(MVBarCopy(pasteboard.Get(), *r.score, {-1, 0, r.score->barCount}));

    // One item, one flavour: the container, header to trailer.
    ASSERT_EQ(pasteboard->GetItemCount(), 1u);
    ASSERT_EQ(pasteboard->GetItemFlavorCount(1), 1u);
    EXPECT_STREQ(pasteboard->GetItemFlavorType(1, 0), "DuvezizClipboardData");
    size_t length = 0;
    const unsigned char* data = pasteboard->GetItemFlavorData(1, "DuvezizClipboardData", &length);
    const Bytes b(data, data + length);
    ASSERT_GE(b.size(), 28u);
    EXPECT_EQ(LoadLE(b, 6, 4), 6u);  // file type
    EXPECT_EQ(LoadLE(b, 10, 2), 3u);  // version

    const std::vector<Walked> top = Top(b);
    EXPECT_EQ(TopIds(top), kBarChunks);
    // With every bar copied, relative and absolute places agree: each chunk
    // is the score file's, byte for byte.
    const std::vector<Walked> fileTop = TopChunks(file);
    for (const Walked& c : top) {
        SCOPED_TRACE(testing::Message() << "chunk 0x" << std::hex << c.id);
        const Walked* same = mvtest::sdf::Top(fileTop, c.id);
        ASSERT_NE(same, nullptr);
        EXPECT_FALSE(c.children.empty());
        EXPECT_EQ(ChunkOf(b, c), ChunkOf(file, *same));
    }
}

TEST(MVClipboardCopy, BarCopyKeepsWhatStartsAndEndsInTheRangeWithBarsCountedFromItsStart)
{
    Rich r = MakeRich();
    // A save numbers every note; the copy must not name those it leaves out.
    Save(*r.score);
    ASSERT_NE(r.n00->fileIndex, -1);
    LSizedArray<unsigned char> array;
    ASSERT_TRUE(MVWriteBarClipboard(*r.score, 1, 2, array));
    const Bytes b = ToBytes(array);
    const std::vector<Walked> top = Top(b);
    ASSERT_EQ(TopIds(top), kBarChunks);

    const struct {
        uint16_t id;
        size_t records;
    } counts[] = {
        {kMVChunkBars, 2},
        // n10 and its grace, n11, m10, n20, m20, m21.
        {kMVChunkNotes, 7},
        // n10 to n20 and the grace note's; not the one from bar 0, not the one into bar 3.
        {kMVChunkSlurs, 2},
        {kMVChunkCellTexts, 2},
        {kMVChunkDynamics, 1},
        // Not the hairpin from bar 2 into bar 3.
        {kMVChunkHairpins, 2},
        {kMVChunkOctaveMarks, 1},
        {kMVChunkPedalLines, 1},
        {kMVChunkTuplets, 1},
        {kMVChunkChords, 1},
        {kMVChunkTempoChanges, 1},
        {kMVChunkShiftSlides, 1},
        {kMVChunkStringArticulations, 1},
        {kMVChunkGlissandi, 1},
        {kMVChunkGuitarLines, 1},
        {kMVChunkVibratos, 1},
        {kMVChunkHandbellMarks, 1},
    };
    for (const auto& row : counts) {
        SCOPED_TRACE(testing::Message() << "chunk 0x" << std::hex << row.id);
        EXPECT_EQ(Count(top, row.id), row.records);
    }

    // The records are the file writers' own, with the bar counted from the
    // first copied bar and the notes numbered in the copy.
    const Walked& bars = *mvtest::sdf::Top(top, kMVChunkBars);
    EXPECT_EQ(ChunkOf(b, bars.children[1]),
              Written([&](Writer& w) { MVWriteBar(*r.score, *r.score->bars[2], w); }));
    const Walked& notes = *mvtest::sdf::Top(top, kMVChunkNotes);
    EXPECT_EQ(r.n10->fileIndex, 0);
    EXPECT_EQ(r.g10->fileIndex, 1);
    EXPECT_EQ(r.m21->fileIndex, 6);
    EXPECT_EQ(r.n00->fileIndex, -1);  // not in the copy
    EXPECT_EQ(ChunkOf(b, notes.children[0]), Written([&](Writer& w) { MVWriteNote(r.n10, w, 0, 0, 0); }));
    EXPECT_EQ(ChunkOf(b, notes.children[6]), Written([&](Writer& w) { MVWriteNote(r.m21, w, 0, 1, 1); }));
    EXPECT_EQ(IntField(b, notes.children[3], 0x2402), 1);  // m10: stave 1
    EXPECT_EQ(IntField(b, notes.children[3], 0x2403), 0);  // bar 1 is bar 0
    EXPECT_EQ(ChunkOf(b, mvtest::sdf::Top(top, kMVChunkHairpins)->children[0]),
              Written([&](Writer& w) { MVWriteHairpin(r.inRange, w, 1); }));
    EXPECT_EQ(ChunkOf(b, mvtest::sdf::Top(top, kMVChunkTempoChanges)->children[0]),
              Written([&](Writer& w) { MVWriteDynamicTempoMark(r.tempo1, w, 1); }));

    // A copy that holds no note still writes every chunk.
    auto empty = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
    ASSERT_TRUE(MVWriteBarClipboard(*empty, 0, 1, array));
    const std::vector<Walked> none = Top(ToBytes(array));
    EXPECT_EQ(TopIds(none), kBarChunks);
    EXPECT_EQ(Count(none, kMVChunkBars), 1u);
    EXPECT_EQ(Count(none, kMVChunkNotes), 0u);
}

// The stave of every binding position below a record, at any depth.
void CollectPositionStaves(const Bytes& b, const Walked& c, std::vector<int32_t>& out)
{
    if (c.id == kMVChunkBindingPosition) {
        if (const Walked* s = Child(c, kMVBindingPositionStave))
            out.push_back(static_cast<int32_t>(LoadLE(b, s->start, 4)));
        return;
    }
    for (const Walked& child : c.children)
        CollectPositionStaves(b, child, out);
}

TEST(MVClipboardCopy, StaffCopyWritesItsStaveAsStaveZeroEverywhere)
{
    Rich r = MakeRich();
    PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
    ASSERT_TRUE(MVStaffCopy(pasteboard.Get(), *r.score, {1, 1, 2}));
    size_t length = 0;
    const unsigned char* data = PPasteboardGetFlavorData(pasteboard.Get(), "DuvezizClipboardStaffData", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(PPasteboardHasFlavor(pasteboard.Get(), "DuvezizClipboardData"));
    const Bytes b(data, data + length);
    const std::vector<Walked> top = Top(b);
    const std::vector<uint16_t> order = {
        kMVChunkClipboardStaffHeader, kMVChunkBars,     kMVChunkNotes,       kMVChunkSlurs,
        kMVChunkCellTexts,            kMVChunkDynamics, kMVChunkHairpins,    kMVChunkOctaveMarks,
        kMVChunkPedalLines,           kMVChunkTuplets,  kMVChunkChords,      kMVChunkSimiles,
        kMVChunkGlissandi,            kMVChunkShiftSlides, kMVChunkStringArticulations, kMVChunkGuitarLines,
        kMVChunkVibratos,             kMVChunkHandbellMarks, kMVChunkVoltaBrackets};
    ASSERT_EQ(TopIds(top), order);  // no tempo changes, though bar 1 has one

    EXPECT_EQ(IntField(b, top[0], kMVClipboardStaffHeaderStave), 1);
    const Walked& bars = *mvtest::sdf::Top(top, kMVChunkBars);
    ASSERT_EQ(bars.children.size(), 2u);
    // Whole bars, every cell.
    EXPECT_EQ(ChunkOf(b, bars.children[0]),
              Written([&](Writer& w) { MVWriteBar(*r.score, *r.score->bars[1], w); }));
    const Walked& notes = *mvtest::sdf::Top(top, kMVChunkNotes);
    ASSERT_EQ(notes.children.size(), 3u);  // m10, m20, m21
    for (const Walked& n : notes.children)
        EXPECT_EQ(IntField(b, n, 0x2402), 0);
    EXPECT_EQ(ChunkOf(b, notes.children[0]), Written([&](Writer& w) { MVWriteNote(r.m10, w, 1, 0, 0); }));

    const struct {
        uint16_t id;
        size_t records;
    } counts[] = {{kMVChunkSlurs, 0},       {kMVChunkCellTexts, 1},  {kMVChunkDynamics, 0},
                  {kMVChunkHairpins, 1},    {kMVChunkOctaveMarks, 1}, {kMVChunkPedalLines, 1},
                  {kMVChunkTuplets, 0},     {kMVChunkChords, 0},     {kMVChunkSimiles, 1},
                  {kMVChunkGlissandi, 0},   {kMVChunkShiftSlides, 0}, {kMVChunkStringArticulations, 1},
                  {kMVChunkGuitarLines, 1}, {kMVChunkVibratos, 0},   {kMVChunkHandbellMarks, 1}};
    for (const auto& row : counts) {
        SCOPED_TRACE(testing::Message() << "chunk 0x" << std::hex << row.id);
        EXPECT_EQ(Count(top, row.id), row.records);
    }
    EXPECT_EQ(IntField(b, mvtest::sdf::Top(top, kMVChunkCellTexts)->children[0], 0x2802), 0);
    // The simile of bar 2 only: the one before the copy and the one after
    // it repeat bars that were not copied.
    const Walked& simile = mvtest::sdf::Top(top, kMVChunkSimiles)->children[0];
    EXPECT_EQ(IntField(b, simile, 0x2E04), 0);  // stave
    EXPECT_EQ(IntField(b, simile, 0x2E03), 1);  // bar 2 is bar 1

    // Range marks, handbell marks: stave 0 in every position.
    const Walked& hairpin = mvtest::sdf::Top(top, kMVChunkHairpins)->children[0];
    for (const Walked& point : Child(hairpin, 0x2B10)->children)
        EXPECT_EQ(IntField(b, point, 0x2B12), 0);
    std::vector<int32_t> staves;
    for (uint16_t id : {kMVChunkOctaveMarks, kMVChunkPedalLines, kMVChunkGuitarLines, kMVChunkHandbellMarks})
        CollectPositionStaves(b, *mvtest::sdf::Top(top, id), staves);
    EXPECT_EQ(staves, std::vector<int32_t>(7, 0));  // two points each, one for the bell
    EXPECT_EQ(ChunkOf(b, mvtest::sdf::Top(top, kMVChunkOctaveMarks)->children[0]),
              Written([&](Writer& w) { MVWriteOctaveMark(r.octave, w, 1, 1); }));

    // A stave the score does not have copies nothing.
    EXPECT_FALSE(MVStaffCopy(pasteboard.Get(), *r.score, {2, 1, 2}));
    EXPECT_TRUE(PPasteboardHasFlavor(pasteboard.Get(), "DuvezizClipboardStaffData"));
}

TEST(MVClipboardCopy, CopiesReadBackThroughTheClipboardReadersAndAbsurdRangesStayInTheScore)
{
    Rich r = MakeRich();
    LSizedArray<unsigned char> array;
    ASSERT_TRUE(MVWriteStaffClipboard(*r.score, 1, 1, 2, array));
    const Bytes b = ToBytes(array);
    {
        LInputStreamBuffer stream(b.data(), b.size());
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(stream, kMVClipboardFileType));
        EXPECT_EQ(reader.GetFileVersion(), kMVClipboardFileVersion);
        LVector<MVBar*> bars;
        uint32_t cells = 0;
        for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
            if (it->GetID() == kMVChunkBars)
                cells = MVReadBars(*r.score, reader, it.GetChunk(), bars, false, &stream);
            else
                it->Skip();
        }
        EXPECT_TRUE(reader.Close());
        ASSERT_EQ(bars.GetCount(), 2u);
        EXPECT_EQ(cells, 2u);
        // The copied stave's cell stands at its index in the source.
        EXPECT_EQ(bars[0]->cells[1]->clef, MVClefBass);
        for (MVBar* bar : bars)
            r.score->DestroyBar(bar);
    }

    // Ranges past the end or counts that would wrap copy what the score
    // has of them and no more.
    const struct {
        uint32_t first;
        uint32_t count;
        size_t bars;
    } rows[] = {{3, UINT32_MAX, 2}, {99, 5, 0}, {UINT32_MAX - 1, 4, 0}, {4, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first << " + " << row.count);
        ASSERT_TRUE(MVWriteBarClipboard(*r.score, row.first, row.count, array));
        EXPECT_EQ(Count(Top(ToBytes(array)), kMVChunkBars), row.bars);
        ASSERT_TRUE(MVWriteStaffClipboard(*r.score, 0, row.first, row.count, array));
        EXPECT_EQ(Count(Top(ToBytes(array)), kMVChunkBars), row.bars);
    }
    // Without a pasteboard or a bar selection nothing is copied.
    EXPECT_FALSE(MVBarCopy(nullptr, *r.score, {-1, 0, 1}));
    PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
    EXPECT_FALSE(MVBarCopy(pasteboard.Get(), *r.score, {-1, -1, 1}));
    EXPECT_FALSE(MVStaffCopy(pasteboard.Get(), *r.score, {-1, 0, 1}));
    EXPECT_EQ(pasteboard->GetChangeCount(), 0u);
}

// A damaged record late in the data (a field running past its record's
// end) stops the reader there; the readers refuse the data whole instead
// of handing out what came before it, which would differ with the parts
// asked for, and the score's lists are left as they were.
TEST(MVClipboardCopy, DamagedDataIsRefusedWholeByTheReaders)
{
    Rich r = MakeRich();
    MVScore& s = *r.score;
    const auto listed = [&s] { return s.slurs.GetCount() + s.hairpins.GetCount() + s.octaveMarks.GetCount(); };
    const uint64_t before = listed();
    const auto damaged = [](const Bytes& good) {
        Bytes b = good;
        const std::vector<Walked> top = Top(b);
        const Walked* last = nullptr;
        for (const Walked& c : top)
            if (!c.children.empty())
                last = &c;
        EXPECT_NE(last, nullptr);
        const Walked& field = last->children.back();
        const uint64_t past = last->start + last->length - field.start + 1;
        for (int i = 0; i < 8; ++i)
            b[field.start - 8 + i] = static_cast<unsigned char>(past >> (8 * i));
        return b;
    };
    LSizedArray<unsigned char> array;

    ASSERT_TRUE(MVWriteBarClipboard(s, 1, 2, array));
    const Bytes bars = damaged(ToBytes(array));
    LVector<MVBar*> read;
    MVLoadedDataBaseCollection loaded;
    uint32_t cells = 7;
    EXPECT_FALSE(MVReadBarClipboard(s, bars.data(), bars.size(), read, loaded, cells));
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(cells, 0u);

    ASSERT_TRUE(MVWriteStaffClipboard(s, 1, 1, 2, array));
    const Bytes staff = damaged(ToBytes(array));
    int32_t stave = 5;
    EXPECT_FALSE(MVReadStaffClipboard(s, staff.data(), staff.size(), &stave, &read, &loaded));
    EXPECT_EQ(stave, -1);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(listed(), before);
    // A read that passes over the damaged chunk whole is not stopped by it.
    EXPECT_TRUE(MVReadStaffClipboard(s, staff.data(), staff.size(), &stave, &read, nullptr));
    EXPECT_EQ(stave, 1);
    EXPECT_EQ(read.GetCount(), 2u);
    MVDestroyLoadedBars(s, read);
}

// --- Selection copies ----------------------------------------------------------

// One stave, two bars, laid out and shown: voice 0 of bar 0 holds a0 and
// a1, the chord c of three heads with a grace note, x, d and e.
struct Shown {
    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
    LList<MVListableNodeLink> selection;
    MVNote* a0 = nullptr;
    MVNote* a1 = nullptr;
    MVNote* c = nullptr;
    MVGraceNote* grace = nullptr;
    MVNote* x = nullptr;
    MVNote* d = nullptr;
    MVNote* e = nullptr;
    MVLyric* lyric[6] = {};
    MVSlur* slur = nullptr;

    Shown()
    {
        score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Systems(2).Build();
        MVScore& s = *score;
        a0 = mvtest::AddNote(s, 0, 0, 0, 0.25f, MVNoteTypeEighth, {35});
        a1 = mvtest::AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeEighth, {36});
        c = mvtest::AddNote(s, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35, 39, 42});
        grace = mvtest::AddGraceNote(s, c, {33});
        x = mvtest::AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {37});
        d = mvtest::AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeEighth, {38});
        e = mvtest::AddNote(s, 0, 0, 0, 3.0f, MVNoteTypeQuarter, {40});
        s.CommitChange();
        MVNote* notes[6] = {a0, a1, c, x, d, e};
        const char* texts[6] = {"a", "b", "c", "x", "d", "e"};
        for (int i = 0; i < 6; ++i)
            lyric[i] = AddLyric(s, notes[i], texts[i]);
        slur = mvtest::AttachTestSlur(s, c, d);
        s.bars[0]->repeatMark = MVBarRepeatCoda;
        s.bars[0]->repeatMarkX = 0.75f;
        s.bars[1]->repeatMark = MVBarRepeatSegno;
        s.bars[1]->repeatMarkX = 0.25f;
        s.bars[0]->MarkChanged();
        s.bars[1]->MarkChanged();
        s.CommitChange();
        EXPECT_TRUE(mvtest::LoadGlyphs());
        s.UpdateScene(&root);
    }
    void Select(MVNodeLink& link)
    {
        EXPECT_NE(link.Find(&root), nullptr);
        selection.AddTail(new MVListableNodeLink(&link, &root));
    }
    void SelectHeads(MVNote* note)
    {
        for (MVPitch* p : note->pitches)
            Select(p->links[MVPitch::kNoteHeadLink]);
    }
    // Copies through the editor's choice of copy onto the pasteboard.
    Bytes Copy(PPasteboard* pasteboard)
    {
        bool put = false;
        EXPECT_EQ(MVClipboardCopy(pasteboard, *score, {}, selection, put), MVClipboardCopyKind::Selection);
        size_t length = 0;
        const unsigned char* data = PPasteboardGetFlavorData(pasteboard, "DuvezizSelectedClipboardData", &length);
        return put && data ? Bytes(data, data + length) : Bytes();
    }
};

struct FreeLyric {
    int32_t voice;
    int32_t note;
    bool operator==(const FreeLyric&) const = default;
};

std::vector<FreeLyric> FreeLyrics(const Bytes& b, const std::vector<Walked>& top)
{
    std::vector<FreeLyric> out;
    const Walked* chunk = mvtest::sdf::Top(top, kMVChunkLyrics);
    if (!chunk)
        return out;
    for (const Walked& record : chunk->children) {
        EXPECT_EQ(record.id, kMVChunkFreeLyric);
        const Walked* lyric = Child(record, kMVChunkLyric);
        const Walked* binding = lyric ? Child(*lyric, kMVChunkCellBinding) : nullptr;
        out.push_back({IntField(b, record, 0x2404), binding ? IntField(b, *binding, kMVCellBindingNote) : -99});
    }
    return out;
}

void PrintTo(const FreeLyric& l, std::ostream* os) { *os << "{voice " << l.voice << ", note " << l.note << "}"; }

TEST(MVClipboardCopy, SelectionCopyTakesEachNoteOnceAndNumbersTheFreeLyricsAroundIt)
{
    Shown f;
    PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
    // Picked in no particular order: the list is sorted into score order.
    f.Select(f.lyric[5]->link);  // e: after the copied notes
    f.SelectHeads(f.d);
    f.Select(f.lyric[3]->link);  // x: between c and d, itself not copied
    f.SelectHeads(f.c);          // three heads, one note
    f.Select(f.lyric[1]->link);  // a1 and a0: before them
    f.Select(f.lyric[0]->link);
    f.Select(f.lyric[2]->link);  // c's own lyric travels in its record
    f.Select(*f.slur->links[0]);
    f.Select(f.grace->pitches[0]->links[MVPitch::kNoteHeadLink]);  // no note of its own
    const Bytes b = f.Copy(pasteboard.Get());
    ASSERT_FALSE(b.empty());
    const std::vector<Walked> top = Top(b);
    const std::vector<uint16_t> order = {
        kMVChunkNotes,       kMVChunkLyrics,       kMVChunkSlurs,       kMVChunkCellTexts, kMVChunkDynamics,
        kMVChunkTuplets,     kMVChunkHairpins,     kMVChunkOctaveMarks, kMVChunkPedalLines,
        kMVChunkClipboardBarMarker, kMVChunkChords, kMVChunkTempoChanges, kMVChunkGuitarLines, kMVChunkVibratos};
    ASSERT_EQ(TopIds(top), order);

    // c, its grace note, d; stave 0 and bar 0 in each note record.
    const Walked& notes = *mvtest::sdf::Top(top, kMVChunkNotes);
    ASSERT_EQ(notes.children.size(), 3u);
    EXPECT_EQ(notes.children[1].id, 0x24A0);
    EXPECT_EQ(f.c->fileIndex, 0);
    EXPECT_EQ(f.grace->fileIndex, 1);
    EXPECT_EQ(f.d->fileIndex, 2);
    EXPECT_EQ(ChunkOf(b, notes.children[0]), Written([&](Writer& w) { MVWriteNote(f.c, w, 0, 0, 0); }));
    EXPECT_EQ(ChunkOf(b, notes.children[2]), Written([&](Writer& w) { MVWriteNote(f.d, w, 0, 0, 0); }));

    // Before the copied notes, in score order, up to -3; after them, the
    // next running index; between them, nothing.
    const std::vector<FreeLyric> expected = {{0, -4}, {0, -3}, {0, 3}};
    EXPECT_EQ(FreeLyrics(b, top), expected);
    EXPECT_EQ(f.a0->fileIndex, -4);
    EXPECT_EQ(f.a1->fileIndex, -3);
    EXPECT_EQ(f.e->fileIndex, 3);
    EXPECT_EQ(f.x->fileIndex, -1);
    EXPECT_EQ(ChunkOf(b, mvtest::sdf::Top(top, kMVChunkLyrics)->children[2]),
              Written([&](Writer& w) { MVWriteLyric(f.lyric[5], 0, w); }));

    // The slur's ends both have a selected head: written once.
    EXPECT_EQ(Count(top, kMVChunkSlurs), 1u);
    EXPECT_EQ(Count(top, kMVChunkClipboardBarMarker), 0u);
}

TEST(MVClipboardCopy, SelectionCopyRows)
{
    const struct {
        const char* name;
        std::function<void(Shown&)> select;
        // The bytes reach the pasteboard.
        bool put;
        std::vector<FreeLyric> lyrics;
        size_t slurs;
        int32_t markerKind;  // -1: the marker chunk is empty
    } rows[] = {
        {"one lyric left of the copied notes gets -3",
         [](Shown& f) {
             f.SelectHeads(f.x);
             f.Select(f.lyric[0]->link);
         },
         true, {{0, -3}}, 0, -1},
        {"only a lyric, no note: after the notes there are not",
         [](Shown& f) { f.Select(f.lyric[3]->link); }, true, {{0, 0}}, 0, -1},
        {"only a slur leaves the pasteboard as it was", [](Shown& f) { f.Select(*f.slur->links[0]); }, false,
         {}, 0, -1},
        {"a slur without its end's head is not written",
         [](Shown& f) {
             f.SelectHeads(f.c);
             f.Select(*f.slur->links[0]);
         },
         true, {}, 0, -1},
        {"of two selected bar markers the first",
         [](Shown& f) {
             f.Select(f.score->bars[0]->links[MVBar::kLinkRepeatMark]);
             f.Select(f.score->bars[1]->links[MVBar::kLinkRepeatMark]);
         },
         true, {}, 0, MVBarRepeatCoda},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Shown f;
        PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
        ASSERT_TRUE(pasteboard->PutItemFlavor(1, "earlier", "x", 1));
        row.select(f);
        const Bytes b = f.Copy(pasteboard.Get());
        EXPECT_EQ(!b.empty(), row.put);
        EXPECT_EQ(PPasteboardHasFlavor(pasteboard.Get(), "earlier"), !row.put);
        EXPECT_EQ(pasteboard->GetChangeCount(), row.put ? 1u : 0u);
        if (b.empty())
            continue;
        const std::vector<Walked> top = Top(b);
        EXPECT_EQ(FreeLyrics(b, top), row.lyrics);
        EXPECT_EQ(Count(top, kMVChunkSlurs), row.slurs);
        const Walked& marker = *mvtest::sdf::Top(top, kMVChunkClipboardBarMarker);
        if (row.markerKind < 0) {
            EXPECT_TRUE(marker.children.empty());
        } else {
            ASSERT_EQ(marker.children.size(), 2u);
            EXPECT_EQ(IntField(b, marker, kMVClipboardBarMarkerKind), row.markerKind);
            float x = 0;
            const uint32_t bits = static_cast<uint32_t>(LoadLE(b, Child(marker, kMVClipboardBarMarkerX)->start, 4));
            std::memcpy(&x, &bits, 4);
            EXPECT_EQ(x, 0.75f);
        }
    }
}

// --- Cut ---------------------------------------------------------------------------

// The editor's side of a cut: commands run through the stack as the view
// runs them; a selection deletion is only counted, its command being the
// view's.
struct CutView : MVClipboardCutView {
    explicit CutView(MVScore& score) : editor(score) {}
    void DeleteSelected() override { ++deletions; }
    void Deselect() override { ++deselections; }
    void DoCommand(MVCommand* command) override { editor.Do(command); }
    MVCommandStack& GetCommandStack() override { return editor.stack; }

    mvtest::CommandDriver editor;
    int deletions = 0;
    int deselections = 0;
};

TEST(MVClipboardCut, CopiesThenDeletes)
{
    {
        // Only a slur selected: the copy puts nothing, and the slur still
        // goes.
        Shown f;
        PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
        CutView view(*f.score);
        f.Select(*f.slur->links[0]);
        EXPECT_TRUE(MVClipboardCut(pasteboard.Get(), *f.score, {}, f.selection, view));
        EXPECT_EQ(view.deletions, 1);
        EXPECT_EQ(pasteboard->GetItemCount(), 0u);
        view.deletions = 0;
        // A note head with it: copied, then deleted.
        f.SelectHeads(f.c);
        EXPECT_TRUE(MVClipboardCut(pasteboard.Get(), *f.score, {}, f.selection, view));
        EXPECT_EQ(view.deletions, 1);
        EXPECT_TRUE(PPasteboardHasFlavor(pasteboard.Get(), "DuvezizSelectedClipboardData"));
    }
    {
        // Bars on all staves go with a bar swap, which undo brings back.
        Rich r = MakeRich();
        PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
        CutView view(*r.score);
        LList<MVListableNodeLink> none;
        EXPECT_FALSE(MVClipboardCut(pasteboard.Get(), *r.score, {}, none, view));  // nothing selected
        ASSERT_TRUE(MVClipboardCut(pasteboard.Get(), *r.score, {-1, 1, 2}, none, view));
        EXPECT_TRUE(PPasteboardHasFlavor(pasteboard.Get(), "DuvezizClipboardData"));
        EXPECT_EQ(r.score->barCount, 3u);
        EXPECT_EQ(view.deselections, 1);
        EXPECT_EQ(r.n30->GetCell()->bar->index, 1u);
        EXPECT_TRUE(view.editor.Undo());
        EXPECT_EQ(r.score->barCount, 5u);
        EXPECT_EQ(r.n10->GetCell()->bar->index, 1u);
    }
    {
        // One stave of several: its cells are cleared, and those of its
        // linked stave, as one undo step.
        auto score = mvtest::ScoreBuilder()
                         .Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
                         .Part("Bass", {mvtest::Standard()})
                         .Link(0, 1)
                         .Bars(3)
                         .Note(1, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                         .Note(1, 1, 0, 0.5f, MVNoteTypeWhole, {35})
                         .Note(1, 2, 0, 0.5f, MVNoteTypeWhole, {20})
                         .Build();
        PRef<PPasteboard> pasteboard = PRef<PPasteboard>::Adopt(new PPasteboard("clipboard"));
        CutView view(*score);
        LList<MVListableNodeLink> none;
        ASSERT_TRUE(MVClipboardCut(pasteboard.Get(), *score, {0, 1, 1}, none, view));
        EXPECT_TRUE(PPasteboardHasFlavor(pasteboard.Get(), "DuvezizClipboardStaffData"));
        EXPECT_EQ(score->barCount, 3u);
        EXPECT_TRUE(score->GetCell(1, 0)->voices[0].notes.IsEmpty());
        EXPECT_TRUE(score->GetCell(1, 1)->voices[0].notes.IsEmpty());
        EXPECT_FALSE(score->GetCell(1, 2)->voices[0].notes.IsEmpty());
        ASSERT_EQ(view.editor.stack.count, 1u);
        EXPECT_STREQ(view.editor.stack.GetCurrent()->GetName(), "Clear Cell");
        EXPECT_TRUE(view.editor.Undo());
        EXPECT_FALSE(score->GetCell(1, 0)->voices[0].notes.IsEmpty());
        EXPECT_FALSE(score->GetCell(1, 1)->voices[0].notes.IsEmpty());
    }
}

}  // namespace
