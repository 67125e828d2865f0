// Cell bindings and binding positions written into memory and read back
// by both reader instances, crafted and damaged sub-chunks, and the attach
// step of loaded cell marks and range marks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/files/MVScoreBindings.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;
using Writer = LSDFWriter<LOutputStreamByteArray>;

// A chunk after the one under test: reading it back whole shows that the
// reader consumed exactly the bytes of the chunk before.
constexpr uint16_t kSentinel = 0x7E01;
constexpr int32_t kSentinelValue = 0x5A5A;

// The body gets an open writer and must end every container it starts, because the sentinel is
// written straight after it and has to land at the top level. The file is closed before its bytes
// are taken.
template <class Body>
Bytes WriteFile(Body body)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    Writer writer;
    EXPECT_TRUE(writer.Open(stream, 5, 3));
    body(writer);
    writer.WriteInt(kSentinel, kSentinelValue);
    EXPECT_TRUE(writer.Close());
    // The bytes are copied out because the array is local and dies on return.
    return Bytes(array.Get(), array.Get() + array.GetSize());
}

// The first top-level chunk given to body, then the sentinel after it.
template <class S, class Body>
void ReadFirst(LSDFReader<S>& reader, Body body)
{
    LSDFReaderChunkIterator<S> it(reader);
    // A failing ASSERT returns from this helper only. The body is then not run and the calling
    // test goes on with whatever values it started with.
    ASSERT_TRUE(it.IsValid());
    body(reader, it.GetChunk());
    ASSERT_TRUE(it.StartNextChunk());
    EXPECT_EQ(it->GetID(), kSentinel);
    int32_t v = 0;
    EXPECT_TRUE(it->ReadInt(v));
    EXPECT_EQ(v, kSentinelValue);
}

// The stream is opened on the caller's bytes by pointer and size, so they must stay alive for the
// whole call. A temporary passed as the argument does, since it lives until the end of the full
// expression.
template <class Body>
void ReadMemory(const Bytes& bytes, Body body)
{
    LInputStreamBuffer stream;
    stream.Open(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    // The same 5 that WriteFile passes when it opens the writer.
    ASSERT_TRUE(reader.Open(stream, 5));
    ReadFirst(reader, body);
}

// Does the same as ReadMemory through the file stream. ReadFirst and the body are templates, so
// one generic lambda serves both reader instances.
template <class Body>
void ReadFromFile(const Bytes& bytes, Body body)
{
    // Declared first and so destroyed last, after the stream and the reader that work on a file
    // inside it.
    Folder folder;
    const std::string path = folder.Path("bindings.mvd");
    WriteBytes(path, bytes);
    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 1000));
    LSDFReader<LInputStreamFile> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    ReadFirst(reader, body);
}

// Takes four little-endian bytes at the start of the payload. The cast makes FF FF FF FF come out
// as -1. The length is not looked at here, so the field has to be known to hold four bytes.
int32_t IntAt(const Bytes& b, const Walked& c) { return static_cast<int32_t>(LoadLE(b, c.start, 4)); }

// Starts from a default record, so a field that is absent or refused shows up as its default: 0
// for the coordinates and -1 for the note index.
MVLoadedCellBinding ReadBindingFromMemory(const Bytes& file)
{
    MVLoadedCellBinding loaded;
    ReadMemory(file, [&](auto& reader, auto& chunk) { MVReadCellBinding(reader, chunk, loaded); });
    return loaded;
}

// Two staves, four bars, two to a system; a quarter in bar 1 of each
// stave and one in bar 2 of stave 0.
struct Fixture {
    // AddNote takes the bar before the stave, while an MVLoadedNote starts with the stave and then
    // the bar. So b, c and the others look swapped between the two groups of lines: c is added
    // with 2, 0 and recorded as 0, 2.
    Fixture()
    {
        score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(2).Build();
        a = mvtest::AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        b = mvtest::AddNote(*score, 1, 1, 0, 1.0f, MVNoteTypeQuarter, {28});
        c = mvtest::AddNote(*score, 2, 0, 0, 0.5f, MVNoteTypeQuarter, {37});
        outside = MVScore::CreateNote();
        score->CommitChange();
        // The position in this vector is the note index the tests use: 0 is a, 1 is b, 2 is c, 3
        // is an entry without a note and 4 is the note outside the score. With five entries, 5 is
        // the first index out of range. Adding or moving an entry changes the meaning of the case
        // tables below.
        notes.Add(MVLoadedNote{0, 1, 0, a});
        notes.Add(MVLoadedNote{1, 1, 0, b});
        notes.Add(MVLoadedNote{0, 2, 0, c});
        notes.Add(MVLoadedNote{0, 0, 0, nullptr});
        notes.Add(MVLoadedNote{0, 3, 0, outside});
    }
    // This note sits in no cell, so the fixture destroys it itself. The destructor body runs
    // before the members go, so the score is still there to do it.
    ~Fixture() { score->DestroyNote(outside); }

    std::unique_ptr<MVScore> score;
    MVNote* a = nullptr;
    MVNote* b = nullptr;
    MVNote* c = nullptr;
    // A note the load could not place: never bound.
    MVNote* outside = nullptr;
    LVector<MVLoadedNote> notes;
};

// Compares addresses, not contents, so an equal copy in the list does not count. The cast brings
// the link back to the mark's own type.
template <class T>
bool InList(const LList<T>& list, const T* mark)
{
    for (const T* m = list.GetHead(); m; m = static_cast<const T*>(m->next))
        if (m == mark)
            return true;
    return false;
}

template <class T>
bool InVector(const LVector<T*>& marks, const T* mark)
{
    for (const T* m : marks)
        if (m == mark)
            return true;
    return false;
}

} // namespace

// --- Cell bindings -----------------------------------------------------------

TEST(MVScoreBindings, CellBindingRoundTrip)
{
    Fixture f;
    // Differs from the position of a in the notes vector, which is 0, so a 7 read back can only
    // have come from fileIndex.
    f.a->fileIndex = 7;
    struct Case {
        float dx;
        MVBaseNote* note;
        bool dxWritten;
        float dxRead;
    };
    // A small offset is dropped by its magnitude, whatever its sign: 0.00005 and -0.00005 leave no
    // 0x1604 chunk and read back as 0, while 0.0001 is written and returns unchanged. The bound
    // and unbound cases are mixed in so that the offset and the note are seen to be written
    // independently of each other.
    const Case cases[] = {
        {0.0f, nullptr, false, 0.0f},
        {0.00005f, nullptr, false, 0.0f},
        {-0.00005f, f.a, false, 0.0f},
        {0.0001f, nullptr, true, 0.0001f},
        {-0.25f, f.a, true, -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << (c.note ? " bound" : ""));
        MVCellBinding binding;
        binding.x = 1.5f;
        binding.y = -0.75f;
        binding.xOffset = c.dx;
        binding.note = c.note;
        const Bytes file = WriteFile([&](Writer& w) { MVWriteCellBinding(w, binding, 0x1601); });

        const std::vector<Walked> top = TopChunks(file);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0].id, 0x1601);
        ExpectFieldLengths(file, top[0]);
        // The order is part of the check: x and y come first and are written even when the rest is
        // not, then the offset, then the note index.
        std::vector<uint16_t> expected = {0x1602, 0x1603};
        if (c.dxWritten)
            expected.push_back(0x1604);
        if (c.note)
            expected.push_back(0x1605);
        EXPECT_EQ(Ids(top[0]), expected);

        const MVLoadedCellBinding loaded = ReadBindingFromMemory(file);
        // Exact comparison is right here, because the same 32-bit float is stored and loaded with
        // no arithmetic in between.
        EXPECT_EQ(loaded.x, 1.5f);
        EXPECT_EQ(loaded.y, -0.75f);
        EXPECT_EQ(loaded.dx, c.dxRead);
        EXPECT_EQ(loaded.noteIndex, c.note ? 7 : -1);
        // Reading yields only the index. The pointer stays null even for a bound note.
        EXPECT_EQ(loaded.note, nullptr);
    }
}

// Fields of the wrong type, short, not finite or beyond any page keep the
// record's values; unknown children are passed over and the fields after
// them still count.
TEST(MVScoreBindings, CellBindingDamagedFields)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected record is initialised in the order x, y, dx, note, noteIndex, so {2, 3, 0.5,
    // nullptr, 4} means note index 4.
    struct Case {
        const char* name;
        std::vector<Chunk> fields;
        MVLoadedCellBinding expected;
    };
    // Each refused field leaves the default, and the reader still finds the next one. In "not
    // finite" the first 0x1602 is refused and the later one counts, so x is 1. In "beyond any
    // page" 1e20 and -20000 are refused but 9999 passes. In "unknown children" the 8.0 inside the
    // nested 0x1601 must not be taken for this record's x. In "longer payload" the first four
    // bytes, 9 0 0 0, give 9 and the two bytes left over are skipped, so the 2.0 after them still
    // arrives.
    const Case cases[] = {
        {"every field", {Float(0x1602, 2.0f), Float(0x1603, 3.0f), Float(0x1604, 0.5f), Int(0x1605, 4)},
         {2.0f, 3.0f, 0.5f, nullptr, 4}},
        {"wrong types", {Int(0x1602, 2), Float(0x1605, 4.0f), Text(0x1603, "3"), Float(0x1604, 0.5f)},
         {0, 0, 0.5f, nullptr, -1}},
        {"short payloads",
         {Chunk{0x1602, 4, Bytes{0, 0}}, Chunk{0x1605, 2, Bytes{1, 0, 0}}, Float(0x1603, 3.0f)},
         {0, 3.0f, 0, nullptr, -1}},
        {"not finite", {Float(0x1602, nan), Float(0x1603, inf), Float(0x1604, -inf), Float(0x1602, 1.0f)},
         {1.0f, 0, 0, nullptr, -1}},
        {"beyond any page", {Float(0x1602, 1e20f), Float(0x1603, -20000.0f), Float(0x1604, 9999.0f)},
         {0, 0, 9999.0f, nullptr, -1}},
        {"unknown children", {Int(0x1699, 1), Record(0x1601, {Float(0x1602, 8.0f)}), Float(0x1603, 3.0f)},
         {0, 3.0f, 0, nullptr, -1}},
        {"longer payload", {Chunk{0x1605, 2, Bytes{9, 0, 0, 0, 1, 1}}, Float(0x1602, 2.0f)},
         {2.0f, 0, 0, nullptr, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These files are put together by hand, so the sentinel that WriteFile would add has to be
        // given here. ReadFirst fails without it.
        const Bytes file = File({Record(0x1601, c.fields), Int(kSentinel, kSentinelValue)});
        const MVLoadedCellBinding loaded = ReadBindingFromMemory(file);
        EXPECT_EQ(loaded.x, c.expected.x);
        EXPECT_EQ(loaded.y, c.expected.y);
        EXPECT_EQ(loaded.dx, c.expected.dx);
        EXPECT_EQ(loaded.noteIndex, c.expected.noteIndex);
    }
    // A binding that is no container reads as nothing and keeps the values
    // the caller started with.
    MVLoadedCellBinding kept;
    // Values other than the defaults, so that a record left alone can be told from one reset to 0
    // and -1.
    kept.x = 4.0f;
    kept.noteIndex = 2;
    ReadMemory(File({Float(0x1601, 1.0f), Int(kSentinel, kSentinelValue)}),
               [&](auto& reader, auto& chunk) { MVReadCellBinding(reader, chunk, kept); });
    EXPECT_EQ(kept.x, 4.0f);
    EXPECT_EQ(kept.noteIndex, 2);
}

// --- Binding positions ---------------------------------------------------------

TEST(MVScoreBindings, BindingPositionCells)
{
    Fixture f;
    f.b->fileIndex = 1;
    // GetCell takes the bar first: this is bar 3 on stave 1.
    MVCell* cell = f.score->GetCell(3, 1);
    MVCellBinding free;
    free.x = 0.5f;
    MVCellBinding bound;
    bound.note = f.b; // bar 1, stave 1
    // The bar and stave expected here are relative to firstBar and staveOffset. Where no cell is
    // written they are the -1 a default position holds after reading.
    struct Case {
        const char* name;
        const MVCell* cell;
        MVCellBinding binding;
        uint32_t firstBar;
        uint32_t staveOffset;
        bool cellWritten;
        int32_t bar;
        int32_t stave;
    };
    // A cell passed in wins over the bound note's cell: the first case gives 3, 1 although b sits
    // in bar 1. Without a cell the note's own is used, and with neither no cell is written. With
    // first bar 2, bar 3 becomes 1, and bar 1 becomes 0 rather than wrapping below zero in
    // unsigned arithmetic. With first bar 3 and stave offset 1, bar 3 on stave 1 becomes 0, 0.
    const Case cases[] = {
        {"own cell", cell, bound, 0, 0, true, 3, 1},
        {"the note's cell", nullptr, bound, 0, 0, true, 1, 1},
        {"neither", nullptr, free, 0, 0, false, -1, -1},
        {"first bar of a copy", cell, free, 2, 0, true, 1, 1},
        {"bar below the first bar", f.score->GetCell(1, 0), free, 2, 0, true, 0, 0},
        {"staff copy", cell, free, 3, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = WriteFile([&](Writer& w) {
            // MVReadBindingPositions takes the chunk that holds the positions, not a position
            // itself, so the test supplies that outer container.
            w.StartContainer(0x1620);
            MVWriteBindingPosition(w, c.cell, c.binding, 0x1621, c.firstBar, c.staveOffset);
            w.EndContainer(0x1620);
        });
        const std::vector<Walked> top = TopChunks(file);
        ASSERT_EQ(top.size(), 2u);
        ASSERT_EQ(top[0].children.size(), 1u);
        const Walked& position = top[0].children[0];
        ExpectFieldLengths(file, position);
        EXPECT_EQ(Ids(position), c.cellWritten ? (std::vector<uint16_t>{0x1601, 0x1622, 0x1623})
                                               : (std::vector<uint16_t>{0x1601}));
        if (c.cellWritten) {
            EXPECT_EQ(IntAt(file, *Child(position, 0x1622)), c.bar);
            EXPECT_EQ(IntAt(file, *Child(position, 0x1623)), c.stave);
        }

        LVector<MVLoadedBindingPosition> positions;
        ReadMemory(file, [&](auto& reader, auto& chunk) { MVReadBindingPositions(reader, chunk, positions); });
        // A position is added even when its cell was not written.
        ASSERT_EQ(positions.GetCount(), 1u);
        EXPECT_EQ(positions[0].barIndex, c.bar);
        EXPECT_EQ(positions[0].staveIndex, c.stave);
        EXPECT_EQ(positions[0].binding.x, c.binding.x);
        EXPECT_EQ(positions[0].binding.noteIndex, c.binding.note ? 1 : -1);
    }
}

// Start and end in order, other children passed over, the vector kept;
// the file instance reads the same.
TEST(MVScoreBindings, BindingPositionListBothStreams)
{
    // Only the two 0x1621 containers yield entries; the 0x1621 holding an integer is passed over
    // like the unknown ids. In the second container the fields come in another order, and both
    // 0x1622 chunks are refused, one for being a float and one for holding a single byte. Its bar
    // therefore stays -1 while its stave 0 is read.
    const Bytes file =
        File({Record(0x1620,
                     {Record(0x1621, {Record(0x1601, {Float(0x1602, 1.0f), Int(0x1605, 3)}), Int(0x1622, 2),
                                      Int(0x1623, 1)}),
                      Int(0x1621, 5), Record(0x1630, {Int(0x1622, 9)}), Text(0x1699, "x"),
                      Record(0x1621, {Int(0x1623, 0), Record(0x1601, {Float(0x1603, -1.0f)}), Float(0x1622, 4.0f),
                                      Chunk{0x1622, 2, Bytes{4}}, Int(0x1624, 7)})}),
              Int(kSentinel, kSentinelValue)});
    // Three entries are the one put in beforehand plus the two read. The entry with bar 99 must
    // still come first, which shows that reading appends and does not clear.
    auto check = [](const LVector<MVLoadedBindingPosition>& p) {
        ASSERT_EQ(p.GetCount(), 3u);
        EXPECT_EQ(p[0].barIndex, 99);
        EXPECT_EQ(p[1].binding.x, 1.0f);
        EXPECT_EQ(p[1].binding.noteIndex, 3);
        EXPECT_EQ(p[1].barIndex, 2);
        EXPECT_EQ(p[1].staveIndex, 1);
        EXPECT_EQ(p[2].binding.y, -1.0f);
        EXPECT_EQ(p[2].binding.noteIndex, -1);
        EXPECT_EQ(p[2].barIndex, -1);
        EXPECT_EQ(p[2].staveIndex, 0);
    };
    LVector<MVLoadedBindingPosition> memory;
    MVLoadedBindingPosition earlier;
    earlier.barIndex = 99;
    memory.Add(earlier);
    ReadMemory(file, [&](auto& reader, auto& chunk) { MVReadBindingPositions(reader, chunk, memory); });
    check(memory);

    LVector<MVLoadedBindingPosition> disk;
    disk.Add(earlier);
    ReadFromFile(file, [&](auto& reader, auto& chunk) { MVReadBindingPositions(reader, chunk, disk); });
    check(disk);
}

// --- Cell marks ------------------------------------------------------------------

TEST(MVScoreBindings, AttachCellTextRefsAndNotes)
{
    Fixture f;
    const uint32_t none = kMVIndexNone;
    struct Case {
        const char* name;
        uint32_t stave;
        uint32_t bar;
        uint32_t note;
        bool attached;
        MVBaseNote* bound;
    };
    // A bad cell and a bad note are treated differently. When the stave or bar is out of range the
    // mark is refused; when only the note fails, the mark is attached unbound. Index 2 is c, which
    // sits in bar 2 and not in the text's bar 1. Index 4 names the very cell the text goes to, yet
    // the note itself is not in the score, so it is not bound either.
    const Case cases[] = {
        {"bound to its cell's note", 0, 1, 0, true, f.a},
        {"unbound", 1, 3, none, true, nullptr},
        {"note index equal to the count", 0, 1, 5, true, nullptr},
        {"entry without a note", 0, 1, 3, true, nullptr},
        {"note of another cell", 0, 1, 2, true, nullptr},
        {"note outside the score", 0, 3, 4, true, nullptr},
        {"stave equal to the stave count", 2, 1, 0, false, nullptr},
        {"bar equal to the bar count", 0, 4, none, false, nullptr},
        {"stave -1", none, 1, none, false, nullptr},
        {"bar -1", 0, none, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVCellText* text = MVScore::CreateCellText();
        text->binding.x = 0.25f;
        MVLoadedCellText loaded;
        loaded.staveIndex = c.stave;
        loaded.barIndex = c.bar;
        loaded.noteIndex = c.note;
        loaded.mark = text;
        const bool ok = MVAttachLoadedCellBindingMark(*f.score, loaded, text, f.notes);
        EXPECT_EQ(ok, c.attached);
        EXPECT_EQ(text->binding.note, c.bound);
        if (!ok) {
            // A refused text is in no list and still belongs to the caller, hence the delete. An
            // attached one belongs to the score and must not be deleted here.
            EXPECT_EQ(text->cell, nullptr);
            delete text;
            continue;
        }
        MVCell* cell = f.score->GetCell(c.bar, c.stave);
        EXPECT_EQ(text->cell, cell);
        // Four of the cases attach to bar 1 of stave 0, so this also shows that a newly attached
        // text goes to the head of the list.
        EXPECT_EQ(cell->cellTexts.GetHead(), text);
    }
    // A text in a cell already stays where it is and is the score's: a
    // false here would have the caller delete a text still listed.
    MVCellText* placed = f.score->GetCell(1, 0)->cellTexts.GetHead();
    MVLoadedCellText again;
    again.staveIndex = 1;
    again.barIndex = 3;
    // True means that the score holds the mark, not that the mark was moved to the cell asked for.
    EXPECT_TRUE(MVAttachLoadedCellBindingMark(*f.score, again, placed, f.notes));
    EXPECT_EQ(placed->cell, f.score->GetCell(1, 0));
    EXPECT_FALSE(InList(f.score->GetCell(3, 1)->cellTexts, placed));
}

// The other three kinds land in their own lists; a mark the model refuses
// comes back unchanged.
TEST(MVScoreBindings, AttachChordTempoAndHandbell)
{
    Fixture f;
    MVChordInfo info;
    std::strcpy(info.name, "C");
    MVLoadedChord chord;
    chord.staveIndex = 1;
    chord.barIndex = 1;
    chord.noteIndex = 1;
    chord.mark = f.score->CreateChord(info);
    ASSERT_TRUE(MVAttachLoadedCellBindingMark(*f.score, chord, chord.mark, f.notes));
    EXPECT_TRUE(InList(f.score->GetCell(1, 1)->chords, chord.mark));
    EXPECT_EQ(chord.mark->binding.note, f.b);

    MVLoadedDynamicTempo tempo;
    tempo.staveIndex = 0;
    tempo.barIndex = 2;
    tempo.noteIndex = 2;
    tempo.mark = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    ASSERT_TRUE(MVAttachLoadedCellBindingMark(*f.score, tempo, tempo.mark, f.notes));
    // Tempos are listed by the bar and not by the cell, though the mark still gets its cell, as
    // the next check shows.
    EXPECT_TRUE(InList(f.score->bars[2]->dynamicTempos, tempo.mark));
    EXPECT_EQ(tempo.mark->cell, f.score->GetCell(2, 0));
    EXPECT_EQ(tempo.mark->binding.note, f.c);

    MVLoadedHandbellMark bell;
    bell.staveIndex = 0;
    bell.barIndex = 0;
    bell.mark = MVScore::CreateHandbellMark(MVHandbellEcho);
    ASSERT_TRUE(MVAttachLoadedCellBindingMark(*f.score, bell, bell.mark, f.notes));
    EXPECT_TRUE(InList(f.score->GetCell(0, 0)->handbellMarks, bell.mark));

    // A handbell type past its table: refused, the note binding undone.
    MVLoadedHandbellMark odd;
    odd.staveIndex = 0;
    odd.barIndex = 1;
    // Note 0 is a, which lies in this same cell and could be bound. The null note below is
    // therefore due to the refused type and not to an unusable index.
    odd.noteIndex = 0;
    odd.mark = MVScore::CreateHandbellMark(MVHandbellEcho);
    // One past the last valid type, set directly because the creating call above is given a valid
    // one.
    odd.mark->type = static_cast<MVHandbellMarkType>(kMVHandbellMarkTypeCount);
    EXPECT_FALSE(MVAttachLoadedCellBindingMark(*f.score, odd, odd.mark, f.notes));
    EXPECT_EQ(odd.mark->cell, nullptr);
    EXPECT_EQ(odd.mark->binding.note, nullptr);
    EXPECT_FALSE(InList(f.score->GetCell(1, 0)->handbellMarks, odd.mark));
    // The refusal leaves the mark with the caller.
    delete odd.mark;

    // No mark: nothing to attach.
    MVLoadedChord empty;
    empty.staveIndex = 0;
    empty.barIndex = 0;
    // The template arguments are spelled out because the mark type cannot be deduced from nullptr.
    // The extra parentheses keep the macro from splitting its argument at the comma between them.
    EXPECT_FALSE((MVAttachLoadedCellBindingMark<MVLoadedChord, MVChord>(*f.score, empty, nullptr, f.notes)));
}

// --- Range marks -----------------------------------------------------------------

namespace {

// T has to be named by the caller, since it cannot be deduced from T::TypeEnum or from the score.
// Both ends get the same stave and the note indexes keep their defaults. The mark is on the
// score's list as soon as it is created, but its two points have no cell until it is attached.
template <class T>
MVLoadedRangeMark<T> LoadedMark(MVScore& score, typename T::TypeEnum type, uint32_t stave, uint32_t startBar,
                                float startX, uint32_t endBar, float endX)
{
    MVLoadedRangeMark<T> r;
    r.startStaveIndex = stave;
    r.endStaveIndex = stave;
    r.startBarIndex = startBar;
    r.endBarIndex = endBar;
    r.mark = score.CreateRangeMark(type);
    r.mark->GetStart()->binding.x = startX;
    r.mark->GetEnd()->binding.x = endX;
    return r;
}

// No two attached marks of the vector overlap on one stave.
template <class T>
bool NoOverlap(const LVector<T*>& marks)
{
    // Every pair is visited in both orders, so it is enough to ask whether n starts strictly
    // inside m. Touching is no overlap: a mark that ends at bar 1, x 0.5 may be followed by one
    // starting right there. Two marks with the same start are not reported either, as neither
    // start is less than the other.
    for (const T* m : marks)
        for (const T* n : marks) {
            // Points without a cell have no stave to compare, so this test must come before the
            // cells are dereferenced.
            if (m == n || !m->GetStart()->cell || !n->GetStart()->cell ||
                m->GetStart()->cell->stave != n->GetStart()->cell->stave)
                continue;
            if (*m->GetStart() < *n->GetStart() && *n->GetStart() < *m->GetEnd())
                return false;
        }
    return true;
}

} // namespace

TEST(MVScoreBindings, RangeMarkEndNote)
{
    Fixture f;
    struct Case {
        uint32_t note;
        MVBaseNote* bound;
    };
    // Index 0 is a in bar 1, while the mark's end is in bar 2, and it is bound all the same: this
    // step does not hold the note against the end bar of the record. An index out of range, an
    // entry without a note and a note outside the score all give null.
    const Case cases[] = {{0, f.a}, {2, f.c}, {kMVIndexNone, nullptr}, {5, nullptr}, {3, nullptr}, {4, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        MVLoadedRangeMark<MVPedalLine> r = LoadedMark<MVPedalLine>(*f.score, MVPedalLineWithLine, 0, 1, 0, 2, 1);
        r.endNoteIndex = c.note;
        // Cleared by hand so that the check below sees only what the call itself does.
        f.score->bLayoutDirty = false;
        EXPECT_EQ(MVRangeMarkApplyLastNote(*f.score, r, f.notes), c.bound);
        EXPECT_EQ(r.mark->GetEnd()->binding.note, c.bound);
        EXPECT_EQ(r.mark->GetStart()->binding.note, nullptr);
        // The point has no cell yet: nothing to lay out again.
        EXPECT_FALSE(f.score->bLayoutDirty);
        f.score->DestroyRangeMark(r.mark);
    }
}

// Marks whose cells resolve are attached with their notes; the others
// leave the score at once.
TEST(MVScoreBindings, AttachRangeMarksRefsAndNotes)
{
    Fixture f;
    LVector<MVLoadedRangeMark<MVVibrato>> loaded;
    loaded.Add(LoadedMark<MVVibrato>(*f.score, MVVibratoWave, 0, 1, 0, 2, 1));
    loaded[0].startNoteIndex = 0;
    loaded[0].endNoteIndex = 2;
    loaded.Add(LoadedMark<MVVibrato>(*f.score, MVVibratoWave, 1, 1, 0, 3, 1));
    loaded[1].startNoteIndex = 0; // a note of stave 0
    loaded[1].endNoteIndex = 4;   // outside the score
    const uint32_t none = kMVIndexNone;
    // Each row holds start stave, start bar, end stave and end bar, and breaks exactly one of
    // them. With two staves and four bars, 2 and 4 are the first values out of range. One bad end
    // is enough to refuse the whole mark.
    const uint32_t refused[][4] = {{2, 1, 0, 1}, {0, 4, 0, 1}, {0, 1, 0, 4}, {0, 1, 2, 1}, {none, 1, 0, 1}, {0, none, 0, 1}};
    for (const auto& r : refused) {
        MVLoadedRangeMark<MVVibrato> one = LoadedMark<MVVibrato>(*f.score, MVVibratoWave, 0, 0, 0, 0, 1);
        one.startStaveIndex = r[0];
        one.startBarIndex = r[1];
        one.endStaveIndex = r[2];
        one.endBarIndex = r[3];
        loaded.Add(one);
    }
    loaded.Add(MVLoadedRangeMark<MVVibrato>{}); // no mark
    // Created marks count before they are attached: two good ones and six to be refused make
    // eight. The record without a mark adds none.
    ASSERT_EQ(f.score->vibratos.GetCount(), 2u + std::size(refused));

    MVAttachRangeMarks(*f.score, loaded, f.notes, false);
    // The six refused marks are gone from the score, not merely left without cells. Their records
    // are set to null, checked below, so that no pointer to a removed mark remains.
    ASSERT_EQ(f.score->vibratos.GetCount(), 2u);
    MVVibrato* first = loaded[0].mark;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStart()->cell, f.score->GetCell(1, 0));
    EXPECT_EQ(first->GetEnd()->cell, f.score->GetCell(2, 0));
    EXPECT_EQ(first->GetStart()->binding.note, f.a);
    EXPECT_EQ(first->GetEnd()->binding.note, f.c);
    // A mark is listed by the cell of its start and by the cell of its end.
    EXPECT_TRUE(InVector(f.score->GetCell(1, 0)->Marks().vibratos, first));
    EXPECT_TRUE(InVector(f.score->GetCell(2, 0)->Marks().vibratos, first));
    MVVibrato* second = loaded[1].mark;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetStart()->cell, f.score->GetCell(1, 1));
    EXPECT_EQ(second->GetStart()->binding.note, nullptr);
    EXPECT_EQ(second->GetEnd()->binding.note, nullptr);
    for (uint64_t i = 2; i < loaded.GetCount(); ++i) {
        EXPECT_EQ(loaded[i].mark, nullptr) << i;
    }
    EXPECT_TRUE(f.score->bLayoutDirty);
    // The layout takes the attached marks as they are.
    f.score->CommitChange();
    EXPECT_EQ(first->GetStart()->cell, f.score->GetCell(1, 0));
}

// Overlapping hairpins both stay, with or without the flag; octave marks
// are cut so that none overlaps another, and a mark the cut takes out of
// the score leaves its record.
TEST(MVScoreBindings, AttachRangeMarksOverlaps)
{
    for (bool withoutOverlap : {true, false}) {
        SCOPED_TRACE(withoutOverlap);
        Fixture f;
        LVector<MVLoadedRangeMark<MVHairpin>> pins;
        // The first hairpin runs from bar 0 to bar 2 and the second from bar 1 to bar 3, so they
        // share the stretch from bar 1, x 0.5 to bar 2, x 1.0. Neither end may move.
        pins.Add(LoadedMark<MVHairpin>(*f.score, MVHairpinOpening, 0, 0, 0.5f, 2, 1.0f));
        pins.Add(LoadedMark<MVHairpin>(*f.score, MVHairpinClosing, 0, 1, 0.5f, 3, 1.0f));
        MVAttachRangeMarks(*f.score, pins, f.notes, withoutOverlap);
        ASSERT_EQ(f.score->hairpins.GetCount(), 2u);
        for (const auto& r : pins) {
            ASSERT_NE(r.mark, nullptr);
            EXPECT_EQ(r.mark->GetStart()->cell, f.score->GetCell(r.startBarIndex, 0));
            EXPECT_EQ(r.mark->GetEnd()->cell, f.score->GetCell(r.endBarIndex, 0));
            EXPECT_EQ(r.mark->GetEnd()->binding.x, 1.0f);
        }
    }

    Fixture f;
    LVector<MVLoadedRangeMark<MVOctaveMark>> marks;
    // Bars 0-2 on stave 0, then one over bars 1-3 that cuts its end.
    marks.Add(LoadedMark<MVOctaveMark>(*f.score, MVOctaveMark8va, 0, 0, 0.5f, 2, 1.0f));
    marks.Add(LoadedMark<MVOctaveMark>(*f.score, MVOctaveMark8vb, 0, 1, 0.5f, 3, 1.0f));
    // Inside bar 3 only, swallowed by the next one over bars 3-3.
    marks.Add(LoadedMark<MVOctaveMark>(*f.score, MVOctaveMark15ma, 1, 3, 1.0f, 3, 2.0f));
    // Spans x 0.5 to 3.0 and so covers the mark before it, which runs from 1.0 to 2.0. Nothing of
    // that one is left to keep.
    marks.Add(LoadedMark<MVOctaveMark>(*f.score, MVOctaveMark15mb, 1, 3, 0.5f, 3, 3.0f));
    // The same span on the other stave is no overlap.
    marks.Add(LoadedMark<MVOctaveMark>(*f.score, MVOctaveMark8va, 1, 0, 0.5f, 2, 1.0f));
    // The flag is false, and octave marks are cut all the same.
    MVAttachRangeMarks(*f.score, marks, f.notes, false);

    MVOctaveMark* cut = marks[0].mark;
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetStart()->cell, f.score->GetCell(0, 0));
    // The end moved back from bar 2, x 1.0 to the start of the next mark, bar 1, x 0.5. The later
    // mark in the vector keeps its full span and the earlier one gives way.
    EXPECT_EQ(cut->GetEnd()->cell, f.score->GetCell(1, 0));
    EXPECT_EQ(cut->GetEnd()->binding.x, 0.5f);
    EXPECT_EQ(marks[1].mark->GetEnd()->cell, f.score->GetCell(3, 0));
    EXPECT_EQ(marks[2].mark, nullptr);
    ASSERT_NE(marks[3].mark, nullptr);
    ASSERT_NE(marks[4].mark, nullptr);
    EXPECT_EQ(marks[4].mark->GetEnd()->cell, f.score->GetCell(2, 1));
    // Five were created and the swallowed one was removed.
    EXPECT_EQ(f.score->octaveMarks.GetCount(), 4u);
    EXPECT_TRUE(NoOverlap(f.score->octaveMarks));
    f.score->CommitChange();
    // Checked again because the layout run by CommitChange must not bring an overlap back.
    EXPECT_TRUE(NoOverlap(f.score->octaveMarks));
}
