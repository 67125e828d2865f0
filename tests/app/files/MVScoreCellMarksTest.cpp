// Cell texts, dynamics, chord symbols, tempo changes and handbell marks in
// the score file: a rich round trip by canonical dump and by the bytes of
// a second save, the fields of the records, the memory-buffer reader, and
// crafted records (cells and notes that do not resolve, unknown, short and
// mistyped fields) that must load without a crash or a leak (the ASan
// build runs LeakSanitizer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/files/MVScoreCellMarks.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFileFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;
using mvtest::FileColor;

// Two staves, four bars, two to a system. Note indices in the file: 0 the
// note of bar 0 stave 0, 1 that of bar 1 stave 1, 2 the voice-1 note of
// bar 2 stave 0 and 3 its grace note.
struct Base {
    Base()
    {
        score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(2).Build();
        a = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        b = mvtest::AddNote(*score, 1, 1, 0, 0.5f, MVNoteTypeQuarter, {28});
        c = mvtest::AddNote(*score, 2, 0, 1, 0.6f, MVNoteTypeHalf, {38});
        grace = mvtest::AddGraceNote(*score, c, {39});
        score->CommitChange();
    }
    MVCell* Cell(unsigned bar, unsigned stave) const { return score->GetCell(bar, stave); }

    std::unique_ptr<MVScore> score;
    MVNote* a = nullptr;
    MVNote* b = nullptr;
    MVNote* c = nullptr;
    MVGraceNote* grace = nullptr;
};

MVCellBinding At(float x, float y, float dx = 0, MVBaseNote* note = nullptr) { return {x, y, dx, note}; }

void AddText(Base& f, unsigned bar, unsigned stave, const char* content, const LFontAttributes& font,
             const LGuiColor& colour, const MVCellBinding& at)
{
    MVCellText* t = MVScore::CreateCellText();
    t->text = content;
    f.score->SetCellTextFont(t, font);
    t->colour = colour;
    t->binding = at;
    f.score->AttachCellText(t, f.Cell(bar, stave));
}

void AddDynamics(Base& f, unsigned bar, unsigned stave, MVDynamicsType type, const MVCellBinding& at)
{
    MVDynamics* d = MVScore::CreateDynamics(type);
    d->binding = at;
    f.score->MoveDynamics(d, f.Cell(bar, stave), 0.0f);
}

void AddChord(Base& f, unsigned bar, unsigned stave, const MVChordInfo& info, const LFontAttributes& font,
              const LGuiColor& colour, const MVCellBinding& at)
{
    MVChord* c = f.score->CreateChord(info);
    ASSERT_NE(c, nullptr);
    c->font = font;
    c->colour = colour;
    c->binding = at;
    f.score->MoveChord(c, f.Cell(bar, stave), 0.0f);
}

void AddTempo(Base& f, unsigned bar, MVDynamicTempoType type, const MVDynamicTempoProp* props, const MVCellBinding& at)
{
    MVDynamicTempo* t = MVScore::CreateDynamicTempo(type, props);
    t->binding = at;
    f.score->AttachDynamicTempo(t, f.Cell(bar, 0));
}

void AddHandbell(Base& f, unsigned bar, unsigned stave, MVHandbellMarkType type, const MVCellBinding& at)
{
    MVHandbellMark* h = MVScore::CreateHandbellMark(type);
    h->binding = at;
    f.score->AttachHandbellMark(h, f.Cell(bar, stave));
}

MVChordInfo Chart(const char* name, uint8_t strings, uint8_t baseFret, std::vector<uint8_t> frets, uint8_t barres,
                  uint8_t display, int32_t id)
{
    MVChordInfo info;
    std::strncpy(info.name, name, sizeof info.name - 1);
    info.stringCount = strings;
    info.baseFret = baseFret;
    for (size_t i = 0; i < frets.size() && i < MVChordInfo::kMaxStrings; ++i)
        info.frets[i] = frets[i];
    info.barres = barres;
    info.display = display;
    info.id = id;
    return info;
}

// Every kind with its settings, fonts, colours and texts, bound and
// unbound, two or more in some lists so that their order shows.
std::unique_ptr<Base> MakeRich()
{
    auto f = std::make_unique<Base>();
    const LFontAttributes serif("DejaVu Serif", 5.5f, LFontAttributes::kUnitContext, 1, 1.0f);
    const LFontAttributes sans("Liberation Sans", 3.0f, LFontAttributes::kUnitContext, 6, 1.0f);
    AddText(*f, 0, 0, "dolce", serif, FileColor(0x1200, 0x3400, 0x5600), At(0.3f, -1.5f));
    AddText(*f, 0, 0, "", sans, FileColor(0, 0, 0), At(0.1f, 5.25f, 0.125f, f->a));
    AddText(*f, 2, 1, "espr. \xC3\xA9", sans, FileColor(0xFF00, 0x0100, 0x8000), At(0.7f, 1.0f, -0.25f));
    AddText(*f, 2, 0, "to the grace", serif, FileColor(0, 0x4000, 0), At(0, -2.0f, 0.05f, f->grace));

    AddDynamics(*f, 0, 0, MVDynamicsPPP, At(0.2f, 5.0f));
    AddDynamics(*f, 0, 0, MVDynamicsFZ, At(0.4f, 5.5f, 0.1f, f->a));
    AddDynamics(*f, 1, 1, MVDynamicsFFFFFF, At(0.5f, 4.5f, 0, f->b));

    const LFontAttributes chordFont("DejaVu Sans", 0.45f, LFontAttributes::kUnitContext, 2, 1.0f);
    AddChord(*f, 0, 0, Chart("Am7", 6, 5, {0xFF, 0, 2, 0, 1, 0}, 1, 3, -1), chordFont, FileColor(0, 0, 0x9900),
             At(0.2f, -2.5f));
    AddChord(*f, 0, 0, Chart("C", 6, 1, {0xFF, 3, 2, 0, 1, 0}, 0, 1, 1), chordFont, FileColor(0, 0, 0),
             At(0.1f, -2.5f, 0.2f, f->a));
    AddChord(*f, 1, 1, Chart("G", 4, 2, {0, 2, 3, 2}, 0, 2, -1), chordFont, FileColor(0x3300, 0, 0), At(0.8f, -3.0f));

    MVDynamicTempoProp allegro(MVDynamicTempoCustom);
    std::strcpy(allegro.text, "Allegro");
    allegro.font = LFontAttributes("DejaVu Serif", 0.6f, LFontAttributes::kUnitContext, 1, 1.0f);
    allegro.bPercent = false;
    allegro.value = 132;
    MVDynamicTempoProp slower(MVDynamicTempoRit);
    slower.value = 60;
    AddTempo(*f, 0, MVDynamicTempoCustom, &allegro, At(0, -4.0f, 0, f->a));
    AddTempo(*f, 1, MVDynamicTempoRit, &slower, At(0.2f, -3.5f));
    AddTempo(*f, 1, MVDynamicTempoATempo, nullptr, At(0.6f, -3.5f, 0.1f));
    AddTempo(*f, 3, MVDynamicTempoMoltoAccel, nullptr, At(0.3f, -3.0f));

    AddHandbell(*f, 0, 0, MVHandbellDamp, At(0.25f, 6.0f));
    AddHandbell(*f, 0, 0, MVHandbellTowerSwing, At(0.2f, 6.5f, 0.05f, f->a));
    AddHandbell(*f, 3, 1, MVHandbellShake, At(0.4f, -1.0f));
    f->score->CommitChange();
    return f;
}

template <class T>
uint64_t Count(const LList<T>& list)
{
    return list.GetCount();
}

// Every mark of every kind in the score.
uint64_t CountMarks(const MVScore& s)
{
    uint64_t n = 0;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        n += Count(s.bars[b]->dynamicTempos);
        for (uint32_t i = 0; i < s.bars[b]->cellCount; ++i) {
            const MVCell* c = s.bars[b]->cells[i];
            n += Count(c->cellTexts) + Count(c->dynamics) + Count(c->chords) + Count(c->handbellMarks);
        }
    }
    return n;
}

std::string DumpLoaded(MVScore& s)
{
    s.szFilePath[0] = 0;
    return Dump(s);
}

// The base score's file with the chunk of records in place of its own.
Bytes WithChunk(uint16_t id, const std::vector<Chunk>& records)
{
    Base f;
    return ReplaceTopChunk(Save(*f.score), Container(id, records));
}

Chunk Short(uint16_t id, uint16_t type) { return {id, type, Bytes{1, 2}}; }

Chunk Position(int32_t bar, int32_t stave, int32_t note, float x = 0.25f)
{
    std::vector<Chunk> binding = {Float(0x1602, x), Float(0x1603, -2.0f)};
    if (note != -2)
        binding.push_back(Int(0x1605, note));
    std::vector<Chunk> fields = {Record(0x1601, binding)};
    if (bar != -2)
        fields.push_back(Int(0x1622, bar));
    if (stave != -2)
        fields.push_back(Int(0x1623, stave));
    return Record(0x1620, {Record(0x1621, fields)});
}

TEST(MVScoreCellMarks, RichRoundTrip)
{
    auto f = MakeRich();
    ASSERT_EQ(CountMarks(*f->score), 17u);
    const Bytes first = Save(*f->score);
    const std::vector<Walked> top = TopChunks(first);
    const uint16_t kinds[] = {0x2800, 0x2900, 0x2D10, 0x3200, 0x3520};
    const size_t counts[] = {4, 3, 3, 4, 3};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const Walked* chunk = Top(top, kinds[k]);
        ASSERT_NE(chunk, nullptr) << std::hex << kinds[k];
        EXPECT_EQ(chunk->children.size(), counts[k]) << std::hex << kinds[k];
        ExpectFieldLengths(first, *chunk);
    }

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, first, loaded), 1);
    loaded.CommitChange();
    EXPECT_EQ(CountMarks(loaded), 17u);
    EXPECT_EQ(DumpLoaded(loaded), Dump(*f->score));
    const Bytes second = Save(loaded);
    EXPECT_TRUE(second == first) << FirstDifference(second, first);

    // The bindings came back to the loaded notes, the grace note included.
    const MVCell* cell = loaded.GetCell(2, 0);
    ASSERT_NE(cell->cellTexts.GetHead(), nullptr);
    const MVBaseNote* bound = cell->cellTexts.GetHead()->binding.note;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetNoteClassType(), f->grace->GetNoteClassType());
}

TEST(MVScoreCellMarks, RecordFields)
{
    auto f = MakeRich();
    const Bytes bytes = Save(*f->score);
    const std::vector<Walked> top = TopChunks(bytes);
    // An unbound text has no note field; a bound one ends with it, after
    // the colour.
    const Walked& texts = *Top(top, 0x2800);
    const std::vector<uint16_t> unbound = {0x2802, 0x2803, 0x2804, 0x2805, 0x2806, 0x2807,
                                           0x2808, 0x2809, 0x280A, 0x280C};
    std::vector<uint16_t> bound = unbound;
    bound.push_back(0x280B);
    EXPECT_EQ(Ids(texts.children[0]), bound);
    EXPECT_EQ(Ids(texts.children[1]), unbound);
    // Base fret 1 is left out; the frets blob holds one byte per string.
    const Walked& chords = *Top(top, 0x2D10);
    const std::vector<uint16_t> info = {0x2D21, 0x2D25, 0x2D22, 0x2D23, 0x2D24, 0x2D27};
    std::vector<uint16_t> withBase = info;
    withBase.insert(withBase.begin() + 2, 0x2D26);
    EXPECT_EQ(Ids(*Child(chords.children[0], 0x2D20)), info);
    EXPECT_EQ(Ids(*Child(chords.children[1], 0x2D20)), withBase);
    EXPECT_EQ(Child(*Child(chords.children[2], 0x2D20), 0x2D22)->length, 4u);
    // Tempo changes and handbell marks anchor through one binding position.
    const Walked& tempo = Top(top, 0x3200)->children[0];
    EXPECT_EQ(Ids(tempo), (std::vector<uint16_t>{0x3202, 0x3204, 0x3207, 0x3208, 0x1340, 0x1620}));
    EXPECT_EQ(tempo.children[5].children.size(), 1u);
    const Walked& bell = Top(top, 0x3520)->children[0];
    EXPECT_EQ(Ids(bell), (std::vector<uint16_t>{0x3522, 0x1620}));
}

// The clipboard's instance reads the same records as the file's.
TEST(MVScoreCellMarks, MemoryReaderReadsTheRecords)
{
    auto f = MakeRich();
    const Bytes file = Save(*f->score);
    const std::vector<Walked> top = TopChunks(file);
    const Walked& chords = *Top(top, 0x2D10);
    const Bytes one = File({{0x2D10, 0, Bytes(file.begin() + static_cast<long>(chords.start),
                                              file.begin() + static_cast<long>(chords.start + chords.length))}});
    LInputStreamBuffer stream;
    stream.Open(one.data(), one.size());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    ASSERT_TRUE(it.IsValid());
    LVector<MVLoadedChord> loaded;
    MVReadChord(*f->score, reader, it.GetChunk(), loaded);
    ASSERT_EQ(loaded.GetCount(), 3u);
    // The cell's list in order: the last attached first.
    const uint32_t where[][3] = {{0, 0, 0}, {0, 0, kMVIndexNone}, {1, 1, kMVIndexNone}};
    const MVChord* original = f->Cell(0, 0)->chords.GetHead();
    for (uint64_t i = 0; i < loaded.GetCount(); ++i) {
        EXPECT_EQ(loaded[i].staveIndex, where[i][0]) << i;
        EXPECT_EQ(loaded[i].barIndex, where[i][1]) << i;
        EXPECT_EQ(loaded[i].noteIndex, where[i][2]) << i;
        ASSERT_NE(loaded[i].mark, nullptr);
        EXPECT_EQ(loaded[i].mark->cell, nullptr);
        EXPECT_EQ(loaded[i].mark->binding.note, nullptr);
        if (i == 0) {
            EXPECT_TRUE(loaded[i].mark->chordInfo == original->chordInfo);
            EXPECT_EQ(loaded[i].mark->chordInfo.id, original->chordInfo.id);
            EXPECT_STREQ(loaded[i].mark->font.szFamily, original->font.szFamily);
            EXPECT_EQ(loaded[i].mark->font.style, original->font.style);
            EXPECT_EQ(loaded[i].mark->binding.xOffset, original->binding.xOffset);
        }
        delete loaded[i].mark;
    }
}

// Records whose cell does not resolve are dropped and freed; the good
// record of each kind after them is attached.
TEST(MVScoreCellMarks, CellReferencesOutOfRange)
{
    const int32_t bad[][2] = {{2, 0}, {-1, 0}, {0, 4}, {0, -1}, {0x7FFFFFFF, 0}, {0, -2147483647 - 1}};
    std::vector<Chunk> texts, dynamics, chords, tempos, bells;
    const int32_t badBars[std::size(bad)] = {4, -1, 0x7FFFFFFF, -2147483647 - 1, 5, 1000};
    for (size_t i = 0; i < std::size(bad); ++i) {
        const int32_t* r = bad[i];
        texts.push_back(Record(0x2801, {Int(0x2802, r[0]), Int(0x2803, r[1]), Text(0x2804, "x")}));
        dynamics.push_back(Record(0x2901, {Int(0x2902, r[0]), Int(0x2903, r[1]), Int(0x2904, 3)}));
        chords.push_back(Record(0x2D11, {Int(0x2D12, r[0]), Int(0x2D13, r[1])}));
        // Tempo changes always go to the top stave: only their bar can fail.
        tempos.push_back(Record(0x3201, {Int(0x3202, 3), Position(badBars[i], 0, -2)}));
        bells.push_back(Record(0x3521, {Int(0x3522, 4), Position(r[1], r[0], -2)}));
    }
    texts.push_back(Record(0x2801, {Int(0x2802, 1), Int(0x2803, 3), Text(0x2804, "kept")}));
    dynamics.push_back(Record(0x2901, {Int(0x2902, 1), Int(0x2903, 3), Int(0x2904, 3)}));
    chords.push_back(Record(0x2D11, {Int(0x2D12, 1), Int(0x2D13, 3)}));
    tempos.push_back(Record(0x3201, {Int(0x3202, 3), Position(3, 0, -2)}));
    bells.push_back(Record(0x3521, {Int(0x3522, 4), Position(3, 1, -2)}));
    Bytes file = WithChunk(0x2800, texts);
    file = ReplaceTopChunk(file, Container(0x2900, dynamics));
    file = ReplaceTopChunk(file, Container(0x2D10, chords));
    file = ReplaceTopChunk(file, Container(0x3200, tempos));
    file = ReplaceTopChunk(file, Container(0x3520, bells));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    EXPECT_EQ(CountMarks(loaded), 5u);
    const MVCell* cell = loaded.GetCell(3, 1);
    ASSERT_EQ(cell->cellTexts.GetCount(), 1u);
    EXPECT_STREQ(cell->cellTexts.GetHead()->text.GetString(), "kept");
    EXPECT_EQ(cell->dynamics.GetCount(), 1u);
    EXPECT_EQ(cell->chords.GetCount(), 1u);
    EXPECT_EQ(cell->handbellMarks.GetCount(), 1u);
    EXPECT_EQ(loaded.bars[3]->dynamicTempos.GetCount(), 1u);
    loaded.CommitChange();
}

// Note references of -1, past the loaded notes, or to a note of another
// cell bind nothing; the mark is kept unbound. Index 0 binds the note.
TEST(MVScoreCellMarks, NoteReferences)
{
    const int32_t refs[] = {-1, 4, 1000000, 1, 0};
    std::vector<Chunk> texts, dynamics, chords, tempos, bells;
    for (int32_t n : refs) {
        texts.push_back(Record(0x2801, {Int(0x2802, 0), Int(0x2803, 0), Int(0x280B, n)}));
        dynamics.push_back(Record(0x2901, {Int(0x2902, 0), Int(0x2903, 0), Int(0x2904, 5), Int(0x2908, n)}));
        chords.push_back(Record(0x2D11, {Int(0x2D12, 0), Int(0x2D13, 0), Int(0x2D17, n)}));
        tempos.push_back(Record(0x3201, {Int(0x3202, 1), Position(0, 0, n)}));
        bells.push_back(Record(0x3521, {Int(0x3522, 2), Position(0, 0, n)}));
    }
    Bytes file = WithChunk(0x2800, texts);
    file = ReplaceTopChunk(file, Container(0x2900, dynamics));
    file = ReplaceTopChunk(file, Container(0x2D10, chords));
    file = ReplaceTopChunk(file, Container(0x3200, tempos));
    file = ReplaceTopChunk(file, Container(0x3520, bells));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    const MVCell* cell = loaded.GetCell(0, 0);
    const MVBaseNote* note = cell->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    // Each list is in written order: the last record binds the note.
    auto check = [&](const MVCellMark* m, const char* kind) {
        for (size_t i = 0; i < std::size(refs); ++i, m = m->next) {
            ASSERT_NE(m, nullptr) << kind << i;
            EXPECT_EQ(m->binding.note, i + 1 == std::size(refs) ? note : nullptr) << kind << i;
            EXPECT_EQ(m->cell, cell) << kind << i;
        }
        EXPECT_EQ(m, nullptr) << kind;
    };
    check(cell->cellTexts.GetHead(), "text");
    check(cell->dynamics.GetHead(), "dynamics");
    check(cell->chords.GetHead(), "chord");
    check(loaded.bars[0]->dynamicTempos.GetHead(), "tempo");
    check(cell->handbellMarks.GetHead(), "handbell");
    loaded.CommitChange();
}

// Unknown, short and mistyped fields keep the defaults; records that
// lack what makes their mark create nothing.
TEST(MVScoreCellMarks, CraftedFields)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Chunk> texts = {
        Record(0x2801, {Int(0x7777, 9), Int(0x2802, 0), Int(0x2803, 1), Short(0x2806, 4), Float(0x2808, nan),
                        Float(0x2809, 1e30f), Int(0x2807, 99), Float(0x2805, 1.0f), Short(0x280C, 11),
                        Text(0x2804, "hi")}),
        // A record that is no container is a text with every default: no
        // cell, so it is dropped.
        Int(0x2801, 5),
        Record(0x2801, {Short(0x2802, 2), Int(0x2803, 1)}),
    };
    const std::vector<Chunk> dynamics = {
        Record(0x2901, {Int(0x2902, 0), Int(0x2903, 1)}),                   // no type
        Record(0x2901, {Int(0x2902, 0), Int(0x2903, 1), Int(0x2904, 19)}),  // "none"
        Record(0x2901, {Int(0x2902, 0), Int(0x2903, 1), Int(0x2904, 40)}),  // outside the table
        Record(0x2901, {Int(0x2902, 0), Int(0x2903, 1), Int(0x2904, -3)}),
        Record(0x2901, {Int(0x2903, 1), Int(0x2904, 2)}),                   // no stave
        Record(0x2901, {Int(0x2902, 0), Int(0x2903, 1), Short(0x2904, 2), Int(0x2904, 4), Float(0x2905, 0.75f)}),
    };
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<Chunk> chords = {
        // The frets before the string count: at most six bytes.
        Record(0x2D11, {Int(0x2D12, 0), Int(0x2D13, 1),
                        Record(0x2D20, {Text(0x2D21, "E"), Chunk{0x2D22, 7, eight}, Int(0x2D25, 0x104),
                                        Short(0x2D26, 2), Int(0x7777, 1)})}),
        Record(0x2D11, {Int(0x2D12, 0), Int(0x2D13, 1), Record(0x2D20, {Int(0x2D25, 0)})}),      // no strings
        Record(0x2D11, {Int(0x2D12, 0), Int(0x2D13, 1), Record(0x2D20, {Int(0x2D25, 7)})}),      // too many
        Record(0x2D11, {Int(0x2D12, 0), Int(0x2D13, 1), Record(0x2D20, {Int(0x2D27, 5000)})}),   // no such chart
    };
    const std::vector<Chunk> tempos = {
        // Stored on stave 1 and bound: it goes to stave 0, unbound.
        Record(0x3201, {Int(0x3202, 0), Text(0x3204, "Presto"), Int(0x3208, 180), Bool(0x3207, false),
                        Position(1, 1, 1)}),
        // A text without a value takes the type's own properties.
        Record(0x3201, {Int(0x3202, 4), Text(0x3204, "slower"), Int(0x3208, 0), Position(1, 0, -2, 0.5f)}),
        Record(0x3201, {Int(0x3202, 12), Position(1, 0, -2)}),   // no such type
        Record(0x3201, {Int(0x3202, -1), Position(1, 0, -2)}),
        Record(0x3201, {Int(0x3202, 3)}),                        // no position
        Record(0x3201, {Int(0x3202, 3), Position(-2, 0, -2)}),   // a position without a bar
    };
    const std::vector<Chunk> bells = {
        Record(0x3521, {Int(0x3522, 15), Position(1, 0, -2)}),
        Record(0x3529, {Int(0x3522, 3), Position(1, 0, -2)}),   // another id
        Record(0x3521, {Position(1, 0, -2)}),                     // no type
        Record(0x3521, {Int(0x3522, 14), Int(0x7777, 1), Position(1, 0, -2)}),
    };
    Bytes file = WithChunk(0x2800, texts);
    file = ReplaceTopChunk(file, Container(0x2900, dynamics));
    file = ReplaceTopChunk(file, Container(0x2D10, chords));
    file = ReplaceTopChunk(file, Container(0x3200, tempos));
    file = ReplaceTopChunk(file, Container(0x3520, bells));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    const MVCell* cell = loaded.GetCell(1, 0);
    EXPECT_EQ(CountMarks(loaded), 6u);

    ASSERT_EQ(cell->cellTexts.GetCount(), 1u);
    const MVCellText* text = cell->cellTexts.GetHead();
    EXPECT_STREQ(text->text.GetString(), "hi");
    EXPECT_STREQ(text->font.szFamily, MVGetDefaultFontName());
    EXPECT_EQ(text->font.size, loaded.defaultCellTextSize);
    EXPECT_EQ(text->font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_EQ(text->font.style, 2);
    EXPECT_EQ(text->binding.x, 0.0f);
    EXPECT_EQ(text->binding.y, 0.0f);
    EXPECT_EQ(text->colour.red | text->colour.green | text->colour.blue, 0);

    ASSERT_EQ(cell->dynamics.GetCount(), 1u);
    EXPECT_EQ(cell->dynamics.GetHead()->type, MVDynamicsMF);
    EXPECT_EQ(cell->dynamics.GetHead()->binding.x, 0.75f);

    ASSERT_EQ(cell->chords.GetCount(), 1u);
    const MVChordInfo& info = cell->chords.GetHead()->chordInfo;
    EXPECT_STREQ(info.name, "E");
    EXPECT_EQ(info.stringCount, 4);
    EXPECT_EQ(info.baseFret, 1);
    EXPECT_EQ(std::vector<int>(info.frets, info.frets + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(info.id, -1);

    const MVDynamicTempo* presto = loaded.bars[1]->dynamicTempos.GetHead();
    ASSERT_NE(presto, nullptr);
    ASSERT_EQ(loaded.bars[1]->dynamicTempos.GetCount(), 2u);
    EXPECT_EQ(presto->cell, cell);
    EXPECT_EQ(presto->binding.note, nullptr);
    EXPECT_STREQ(presto->properties.text, "Presto");
    EXPECT_EQ(presto->properties.value, 180);
    EXPECT_FALSE(presto->properties.bPercent);
    const MVDynamicTempo* slower = static_cast<const MVDynamicTempo*>(presto->next);
    const MVDynamicTempoProp rall(MVDynamicTempoRall);
    EXPECT_STREQ(slower->properties.text, rall.text);
    EXPECT_EQ(slower->properties.value, rall.value);
    EXPECT_EQ(slower->binding.x, 0.5f);

    ASSERT_EQ(cell->handbellMarks.GetCount(), 1u);
    EXPECT_EQ(cell->handbellMarks.GetHead()->type, MVHandbellTowerSwing);
    loaded.CommitChange();
}

// A chunk that is no container, and records cut short inside a file whose
// root still ends where it says, load as far as they go.
TEST(MVScoreCellMarks, DamagedChunks)
{
    Base f;
    const Bytes base = Save(*f.score);
    const uint16_t kinds[] = {0x2800, 0x2900, 0x2D10, 0x3200, 0x3520};
    Folder folder;
    for (uint16_t id : kinds) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        MVScore flat;
        EXPECT_EQ(LoadBytes(folder, ReplaceTopChunk(base, ChunkBytes(Int(id, 7))), flat), 1);
        EXPECT_EQ(CountMarks(flat), 0u);
        // A record whose declared length runs past its chunk.
        Bytes cut = Container(id, {Record(static_cast<uint16_t>(id + 1), {Int(static_cast<uint16_t>(id + 2), 0)})});
        cut[12 + 4] = 0xF0;
        MVScore damaged;
        LoadBytes(folder, ReplaceTopChunk(base, cut), damaged);
        EXPECT_EQ(CountMarks(damaged), 0u);
    }
}

} // namespace
