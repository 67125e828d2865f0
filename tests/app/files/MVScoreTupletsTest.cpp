// The tuplet, simile and volta-bracket chunks of the score file: a round
// trip of every kind (nested and cross-bar tuplets, adjacent similes, open
// and closed brackets) by canonical dump and by the bytes of two saves, and
// crafted records that must be refused without a crash or a leak (the ASan
// build runs LeakSanitizer).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreTuplets.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

MVTuplet* AddTuplet(MVScore& s, MVNote* first, MVNote* last, uint32_t actual, uint32_t normal, uint32_t unit)
{
    MVTuplet* t = MVScore::CreateTuplet(unit);
    t->actual = actual;
    t->normal = normal;
    MVTuplet* parent = nullptr;
    EXPECT_TRUE(s.ComputeNewTuplet(first, last, parent));
    s.AttachTuplet(t, first, last, parent);
    return t;
}

MVSimile* AddSimile(MVScore& s, unsigned bar, unsigned stave, MVSimileMarkType type, float value)
{
    MVSimile* simile = MVScore::CreateSimileMark(type, value);
    s.AttachSimileMark(simile, s.GetCell(bar, stave));
    EXPECT_EQ(simile->cell, s.GetCell(bar, stave));
    return simile;
}

// Over bars first..last, the way the loaders put a bracket on its bars.
MVVoltaBracket* AddVolta(MVScore& s, unsigned first, unsigned last, unsigned passes, bool open)
{
    MVVoltaBracket* bracket = s.CreateVoltaBracket(passes, open);
    bracket->startBar = s.bars[first];
    bracket->endBar = s.bars[last];
    s.bars[first]->voltaBracket = bracket;
    s.bars[last]->voltaBracket = bracket;
    s.bLayoutDirty = true;
    return bracket;
}

// Every kind the three chunks carry, with the list orders a load must not
// turn round.
std::unique_ptr<MVScore> MakeSpanScore()
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(5).Build();
    MVScore& s = *score;
    // Six eighths: two triplets, then a 6:4 around both, so that the
    // voice lists the outer one first and the inner ones after it.
    MVNote* e[6];
    for (int i = 0; i < 6; ++i)
        e[i] = mvtest::AddNote(s, 0, 0, 0, 0.5f + 0.5f * i, MVNoteTypeEighth, {37u + i});
    MVTuplet* a = AddTuplet(s, e[0], e[2], 3, 2, 32);
    a->numberMode = MVTuplet::kNumberRatio;
    a->flags |= MVTuplet::kNumberModeSet;
    a->offsets[0] = 0.25f;
    a->offsets[1] = -0.5f;
    a->offsets[2] = 0.125f;
    a->offsets[3] = 1.0f;
    AddTuplet(s, e[3], e[5], 3, 2, 32);
    MVTuplet* outer = AddTuplet(s, e[0], e[5], 6, 4, 32);
    outer->bracketMode = MVTuplet::kBracketNone;
    outer->flags |= MVTuplet::kBracketModeSet;
    EXPECT_EQ(a->parent, outer);

    // Across a bar line, voice 1 of the lower stave, placed under.
    MVNote* c0 = mvtest::AddNote(s, 1, 1, 1, 3.0f, MVNoteTypeQuarter, {24});
    mvtest::AddNote(s, 1, 1, 1, 3.5f, MVNoteTypeQuarter, {25});
    MVNote* c2 = mvtest::AddNote(s, 2, 1, 1, 0.5f, MVNoteTypeQuarter, {26});
    MVTuplet* cross = AddTuplet(s, c0, c2, 3, 2, 64);
    cross->placement = MVTuplet::kPlacementUnder;
    cross->flags |= MVTuplet::kPlacementSet;

    // A quintuplet of sixteenths in voice 2, a rest among them.
    MVNote* q[5];
    for (int i = 0; i < 5; ++i)
        q[i] = i == 2 ? mvtest::AddRest(s, 3, 0, 2, 0.5f + 0.4f * i, MVNoteTypeSixteenth)
                      : mvtest::AddNote(s, 3, 0, 2, 0.5f + 0.4f * i, MVNoteTypeSixteenth, {30});
    AddTuplet(s, q[0], q[4], 5, 4, 16);

    // Similes put on later bars first: each one read after its right-hand
    // neighbour, which is what an overlap test on the bar after the mark
    // takes for an overlap.
    AddSimile(s, 2, 0, MVSimileRepeatOneBar, 0);
    AddSimile(s, 1, 0, MVSimileRepeatOneBar, 0);
    AddSimile(s, 3, 1, MVSimileRepeatTwoBars, 0.5f);
    AddSimile(s, 2, 1, MVSimileRepeatOneBar, -0.25f);

    // A closed first ending over two bars, then an open one over one bar;
    // the list holds the newest first.
    AddVolta(s, 1, 2, MVVoltaBracket::kPassSet | 1u, false);
    AddVolta(s, 3, 3, MVVoltaBracket::kPassSet | 6u, true);
    s.CommitChange();
    return score;
}

uint32_t CountTuplets(const MVScore& s)
{
    uint32_t n = 0;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                n += static_cast<uint32_t>(v.tuplets.GetCount());
    return n;
}

const MVTuplet* FirstTuplet(const MVScore& s)
{
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                if (v.tuplets.GetHead())
                    return v.tuplets.GetHead();
    return nullptr;
}

TEST(MVScoreTuplets, RoundTripKeepsEveryKindAndItsOrder)
{
    auto score = MakeSpanScore();
    const Bytes bytes = Save(*score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(bytes, 24, bytes.size() - 4, top, 0));
    // No linked staves: 24 chunks, the tuplets 14th, the similes 16th and
    // the brackets last, each record whole.
    ASSERT_EQ(top.size(), 24u);
    ASSERT_EQ(top[13].id, 0x2C00);
    ASSERT_EQ(top[15].id, 0x2E00);
    ASSERT_EQ(top[23].id, 0x3600);
    EXPECT_EQ(top[13].children.size(), 5u);
    EXPECT_EQ(top[15].children.size(), 4u);
    EXPECT_EQ(top[23].children.size(), 2u);
    for (const Walked* chunk : {&top[13], &top[15], &top[23]})
        for (const Walked& record : chunk->children)
            ExpectFieldLengths(bytes, record);
    std::vector<uint16_t> ids;
    for (const Walked& c : top[13].children[0].children)
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x2C02, 0x2C03, 0x2C04, 0x2C05, 0x2C06, 0x2C07, 0x2C08, 0x2C09, 0x2C0A,
                                          0x2C0B, 0x2C0C, 0x2C0D, 0x2C0E}));
    ids.clear();
    for (const Walked& c : top[15].children[0].children)
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x2E02, 0x2E04, 0x2E03, 0x2E06}));

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, bytes, loaded), 1);
    loaded.szFilePath[0] = 0;
    // Nothing left for the layout to decide differently: the same score.
    loaded.CommitChange();
    EXPECT_EQ(Dump(loaded), Dump(*score));
    EXPECT_EQ(CountTuplets(loaded), 5u);
    EXPECT_EQ(loaded.similes.GetCount(), 4u);
    EXPECT_EQ(loaded.voltaBrackets.GetCount(), 2u);
    const Bytes again = Save(loaded);
    EXPECT_TRUE(again == bytes) << FirstDifference(again, bytes);
}

TEST(MVScoreTuplets, DisplayValuesCountOnlyWhereTheFlagsSetThem)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
    for (int i = 0; i < 3; ++i)
        mvtest::AddNote(*score, 0, 0, 0, 0.5f + 0.5f * i, MVNoteTypeEighth, {35});
    const Bytes base = Save(*score);
    struct Case {
        const char* name;
        std::vector<Chunk> extra;
        int32_t numberMode, bracketMode, placement, flags;
    };
    const std::vector<Case> cases = {
        {"no flags field", {Int(0x2C04, 2), Int(0x2C05, 0), Int(0x2C06, 1)}, 1, 1, 0, 0},
        {"all flags", {Int(0x2C04, 0), Int(0x2C05, 0), Int(0x2C06, 1), Int(0x2C0A, 7)}, 0, 0, 1, 7},
        {"number mode only", {Int(0x2C04, 2), Int(0x2C05, 0), Int(0x2C0A, 2)}, 2, 1, 0, 2},
        // Out of its choices the value is no choice: the layout decides.
        {"modes out of range", {Int(0x2C04, 9), Int(0x2C05, -1), Int(0x2C06, 2), Int(0x2C0A, 0x7F)}, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Chunk> fields = {Int(0x2C02, 0), Int(0x2C03, 2)};
        fields.insert(fields.end(), c.extra.begin(), c.extra.end());
        Folder folder;
        MVScore loaded;
        ASSERT_EQ(LoadBytes(folder, ReplaceTopChunk(base, Container(0x2C00, {Record(0x2C01, fields)})), loaded),
                  1);
        const MVTuplet* t = FirstTuplet(loaded);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->numberMode, c.numberMode);
        EXPECT_EQ(t->bracketMode, c.bracketMode);
        EXPECT_EQ(t->placement, c.placement);
        EXPECT_EQ(t->flags, c.flags);
        EXPECT_EQ(t->actual, 3u);
        EXPECT_EQ(t->normal, 2u);
        EXPECT_EQ(t->unitTime, 0u);
    }
}

TEST(MVScoreTuplets, CraftedTupletsAreRefusedAndFreed)
{
    // Bar 0: four notes of voice 0 (a grace note before the second), one
    // of voice 1 and one on the lower stave; bar 1: two more of voice 0.
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(2).Build();
    MVScore& s = *score;
    MVNote* n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = mvtest::AddNote(s, 0, 0, 0, 0.5f + 0.75f * i, MVNoteTypeQuarter, {35});
    MVGraceNote* grace = mvtest::AddGraceNote(s, n[1], {36});
    MVNote* otherVoice = mvtest::AddNote(s, 0, 0, 1, 0.5f, MVNoteTypeHalf, {30});
    MVNote* otherStave = mvtest::AddNote(s, 0, 1, 0, 0.5f, MVNoteTypeHalf, {20});
    MVNote* next = mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {35});
    const Bytes base = Save(s);
    // Every entry of the notes chunk: the last in the walk is the last one.
    const int32_t count = next->fileIndex + 1;
    auto at = [](const MVBaseNote* note) { return note->fileIndex; };

    struct Case {
        const char* name;
        std::vector<Chunk> fields;
        uint32_t tuplets;
    };
    const std::vector<Case> cases = {
        {"a plain triplet", {Int(0x2C02, at(n[0])), Int(0x2C03, at(n[2]))}, 1},
        {"across the bar line", {Int(0x2C02, at(n[2])), Int(0x2C03, at(next))}, 1},
        {"actual count 0", {Int(0x2C02, at(n[0])), Int(0x2C03, at(n[2])), Int(0x2C08, 0)}, 0},
        {"normal count 0", {Int(0x2C02, at(n[0])), Int(0x2C03, at(n[2])), Int(0x2C09, 0)}, 0},
        {"negative count", {Int(0x2C02, at(n[0])), Int(0x2C03, at(n[2])), Int(0x2C08, -3)}, 0},
        {"no first note", {Int(0x2C03, at(n[2]))}, 0},
        {"last index past the notes", {Int(0x2C02, at(n[0])), Int(0x2C03, count)}, 0},
        {"negative index", {Int(0x2C02, -7), Int(0x2C03, at(n[2]))}, 0},
        {"reversed ends", {Int(0x2C02, at(n[2])), Int(0x2C03, at(n[0]))}, 0},
        {"one note", {Int(0x2C02, at(n[1])), Int(0x2C03, at(n[1]))}, 0},
        {"another voice", {Int(0x2C02, at(n[0])), Int(0x2C03, at(otherVoice))}, 0},
        {"another stave", {Int(0x2C02, at(n[0])), Int(0x2C03, at(otherStave))}, 0},
        {"a grace note", {Int(0x2C02, at(n[0])), Int(0x2C03, at(grace))}, 0},
        // Fields it does not know, or too short for their type, change
        // nothing: the counts stay 3:2.
        {"unknown and short fields",
         {Int(0x2C02, at(n[0])), Int(0x2C7F, 0), Chunk{0x2C08, 2, Bytes{0, 0}}, Float(0x2C09, 0.0f),
          Int(0x2C03, at(n[3])), Chunk{0x2C0B, 4, Bytes{0xFF, 0xFF, 0xFF, 0x7F}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        MVScore loaded;
        const Bytes chunk = Container(0x2C00, {Int(0x2C01, 5), Record(0x2C01, c.fields), Record(0x2C7E, {})});
        ASSERT_EQ(LoadBytes(folder, ReplaceTopChunk(base, chunk), loaded), 1);
        EXPECT_EQ(CountTuplets(loaded), c.tuplets);
        if (const MVTuplet* t = FirstTuplet(loaded)) {
            EXPECT_EQ(t->actual, 3u);
            EXPECT_EQ(t->normal, 2u);
            EXPECT_EQ(t->offsets[0], 0.0f);
        }
        loaded.CommitChange();
    }
}

TEST(MVScoreTuplets, AbsurdSpansAndNestingAreRefused)
{
    // Each attach walks its span and the chains of its notes: a file of
    // groups far longer or deeper than music has is damage, not a score.
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(40).Build();
    MVScore& s = *score;
    std::vector<MVNote*> notes;
    for (unsigned b = 0; b < 40; ++b)
        for (int i = 0; i < 16; ++i)
            notes.push_back(mvtest::AddNote(s, b, 0, 0, 0.25f + 0.2f * i, MVNoteTypeSixteenth, {35}));
    // Twenty groups nested one in the other, the innermost made last, so
    // that the file lists it first and the load widens outward.
    for (int k = 0; k < 20; ++k)
        AddTuplet(s, notes[static_cast<size_t>(k)], notes[static_cast<size_t>(60 - k)], 3, 2, 16);
    // One group over more notes than a bracket could ever mean.
    AddTuplet(s, notes[100], notes[notes.size() - 1], 3, 2, 16);
    s.CommitChange();
    ASSERT_EQ(CountTuplets(s), 21u);
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, Save(s), loaded), 1);
    EXPECT_EQ(CountTuplets(loaded), 16u);
    loaded.CommitChange();
}

TEST(MVScoreTuplets, TupletRecordsReadFromMemory)
{
    // The clipboard's instance of the reader takes the same records.
    auto score = MakeSpanScore();
    const Bytes bytes = Save(*score);
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    LVector<MVLoadedTuplet> loaded;
    MVScore target;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == 0x2C00)
            MVReadTuplets(target, reader, it.GetChunk(), loaded);
        else
            it->Skip();
    }
    ASSERT_EQ(loaded.GetCount(), 5u);
    // The outer 6:4 first, as its voice lists it.
    EXPECT_EQ(loaded[0].tuplet->actual, 6u);
    EXPECT_EQ(loaded[0].firstNoteIndex, 0u);
    EXPECT_EQ(loaded[0].lastNoteIndex, 5u);
    EXPECT_EQ(loaded[0].tuplet->flags, MVTuplet::kBracketModeSet);
    // Attached to a score without those notes, each is freed.
    LVector<MVLoadedNote> none;
    MVAttachLoadedTuplets(target, loaded, none);
    for (const MVLoadedTuplet& r : loaded)
        EXPECT_EQ(r.tuplet, nullptr);
}

TEST(MVScoreTuplets, CraftedSimiles)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Build();
    const Bytes base = Save(*score);
    auto simile = [](int32_t type, int32_t bar, int32_t stave) {
        return Record(0x2E01, {Int(0x2E02, type), Int(0x2E04, stave), Int(0x2E03, bar)});
    };
    struct Case {
        const char* name;
        std::vector<Chunk> records;
        // Bar and stave of each kept simile, in list order.
        std::vector<std::pair<uint32_t, uint32_t>> kept;
    };
    const std::vector<Case> cases = {
        {"type 0", {simile(0, 1, 0)}, {}},
        {"type 3", {simile(3, 1, 0)}, {}},
        {"no bar", {Record(0x2E01, {Int(0x2E02, 1), Int(0x2E04, 0)})}, {}},
        {"no stave", {Record(0x2E01, {Int(0x2E02, 1), Int(0x2E03, 0)})}, {}},
        {"bar past the score", {simile(1, 4, 0)}, {}},
        {"stave past the score", {simile(1, 0, 2)}, {}},
        {"negative bar", {simile(1, -2, 0)}, {}},
        {"two bars from the last bar", {simile(2, 3, 0)}, {}},
        {"two on one bar", {simile(1, 1, 0), simile(1, 1, 0)}, {{1, 0}}},
        {"inside a two-bar mark", {simile(2, 1, 1), simile(1, 2, 1)}, {{1, 1}}},
        {"over the start of a later one", {simile(1, 2, 0), simile(2, 1, 0)}, {{2, 0}}},
        {"adjacent, the later bar first", {simile(1, 2, 0), simile(1, 1, 0)}, {{2, 0}, {1, 0}}},
        {"adjacent before a two-bar mark", {simile(2, 2, 1), simile(1, 1, 1)}, {{2, 1}, {1, 1}}},
        {"the same bar on two staves", {simile(1, 0, 0), simile(1, 0, 1)}, {{0, 0}, {0, 1}}},
        {"unknown and short fields",
         {Int(0x2E01, 1),
          Record(0x2E01, {Int(0x2E09, 7), Int(0x2E02, 1), Chunk{0x2E03, 2, Bytes{1, 0}}, Int(0x2E03, 3),
                          Int(0x2E04, 1), Chunk{0x2E06, 4, Bytes{0, 0, 0xC0, 0x7F}}})},
         {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        MVScore loaded;
        ASSERT_EQ(LoadBytes(folder, ReplaceTopChunk(base, Container(0x2E00, c.records)), loaded), 1);
        std::vector<std::pair<uint32_t, uint32_t>> kept;
        for (const MVSimile* m = loaded.similes.GetHead(); m; m = m->next) {
            kept.emplace_back(m->cell->bar->index, m->cell->stave->index);
            EXPECT_EQ(m->value, 0.0f);
            EXPECT_EQ(m->cell->simile, m);
        }
        EXPECT_EQ(kept, c.kept);
        loaded.CommitChange();
    }
}

TEST(MVScoreTuplets, CraftedVoltaBrackets)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(6).Build();
    const Bytes base = Save(*score);
    auto volta = [](int32_t first, int32_t last, int32_t passes) {
        return Record(0x3601, {Int(0x3602, first), Int(0x3603, last), Int(0x3604, passes)});
    };
    struct Case {
        const char* name;
        std::vector<Chunk> records;
        // First and last bar of each bracket, in list order.
        std::vector<std::pair<uint32_t, uint32_t>> kept;
    };
    const std::vector<Case> cases = {
        {"no ending numbers", {volta(1, 2, 0)}, {}},
        {"reversed bars", {volta(5, 3, 1)}, {}},
        {"last bar past the score", {volta(4, 6, 1)}, {}},
        {"negative first bar", {volta(-1, 2, 1)}, {}},
        {"no last bar", {Record(0x3601, {Int(0x3602, 1), Int(0x3604, 1)})}, {}},
        {"overlapping", {volta(1, 3, 1), volta(3, 4, 2), volta(0, 5, 3), volta(2, 2, 4)}, {{1, 3}}},
        {"in the order written", {volta(4, 5, 2), volta(0, 0, 1), volta(1, 2, 3)}, {{4, 5}, {0, 0}, {1, 2}}},
        {"other children and fields",
         {Record(0x3607, {Int(0x3602, 0), Int(0x3603, 0), Int(0x3604, 1)}), Int(0x3601, 3),
          Record(0x3601, {Int(0x3602, 2), Chunk{0x3603, 1, Bytes{4}}, Int(0x3603, 3), Int(0x3609, 0), Int(0x3604, 1),
                          Chunk{0x3605, 1, Bytes{}}})},
         {{2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        MVScore loaded;
        ASSERT_EQ(LoadBytes(folder, ReplaceTopChunk(base, Container(0x3600, c.records)), loaded), 1);
        std::vector<std::pair<uint32_t, uint32_t>> kept;
        for (const MVVoltaBracket* b = loaded.voltaBrackets.GetHead(); b; b = b->next) {
            ASSERT_TRUE(b->startBar && b->endBar);
            kept.emplace_back(b->startBar->index, b->endBar->index);
            EXPECT_EQ(b->startBar->voltaBracket, b);
            EXPECT_EQ(b->endBar->voltaBracket, b);
            EXPECT_FALSE(b->bOpen);
        }
        EXPECT_EQ(kept, c.kept);
        loaded.CommitChange();
    }
}

} // namespace
