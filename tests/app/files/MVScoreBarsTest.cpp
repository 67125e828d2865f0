// The bars and systems chunks of the score file: a rich round trip, the
// field order of a bar record, every bar and system written whether laid
// out or not, crafted and hostile records, the older volta, layout and
// spacing fields, the clipboard's counting of cells, and the load that
// ends without bars.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreFile.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

// What the canonical dump leaves out of a bar and a system.
std::string BarDetails(const MVBar& bar)
{
    std::ostringstream o;
    o << "repeatX=" << bar.repeatMarkX << " tempoXY=" << bar.tempoMarkX << "," << bar.tempoMarkY
      << " numberXY=" << bar.measureNumberX << "," << bar.measureNumberY << " text=" << bar.bShowTempoText << "\""
      << bar.tempoText << "\" start=" << bar.startBarLine;
    return o.str();
}

std::string AllBarDetails(const MVScore& score)
{
    std::string out;
    for (uint32_t b = 0; b < score.barCount; ++b)
        out += BarDetails(*score.bars[b]) + "\n";
    for (uint32_t j = 0; j < score.systemCount; ++j)
        out += "system " + mvtest::DumpFloat(score.systems[j]->leftOffset) + "/" +
               mvtest::DumpFloat(score.systems[j]->rightOffset) + "\n";
    return out;
}

// A bar's settings without its identity, for comparing with a new bar's.
std::string BarSettings(const MVBar& bar)
{
    std::ostringstream o;
    o << "time=" << bar.timeSignature.form << ":" << bar.timeSignature.beats << "/" << bar.timeSignature.beatUnit
      << " tempo=" << bar.tempo << "/" << bar.tempoBeatUnit << bar.bTempoMark << bar.bShowTempoMark
      << " width=" << bar.bodyWidth << " lines=" << bar.startBarLine << "/" << bar.endBarLine
      << " repeat=" << bar.repeatMark << " rest=" << bar.multiRestCount << " break=" << bar.layoutBreak
      << " volta=" << bar.voltaNumber << "/" << bar.voltaType << " " << BarDetails(bar) << " cells";
    for (uint32_t c = 0; c < bar.cellCount; ++c)
        o << " " << bar.cells[c]->clef << "/" << bar.cells[c]->key;
    return o.str();
}

std::unique_ptr<MVScore> MakeRichScore()
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("Flute", {mvtest::Standard(73)})
                     .Bars(6)
                     .Time(1, MVTimeNumbers, 3, 4)
                     .Time(3, MVTimeCut, 2, 2)
                     .Time(4, MVTimeNumbers, 6, 8)
                     .Key(2, 3, 0)
                     .Key(4, 10, 2)
                     .Clef(0, 1, MVClefBass)
                     .Clef(3, 2, MVClefAlto)
                     .Tempo(2, 96, 32, "Andante con moto")
                     .MultiRest(5, 4)
                     .Systems(3)
                     .Build();
    score->staveHeight = 7.0f;
    MVBar* b1 = score->bars[1];
    b1->endBarLine = MVBarLineDouble;
    b1->measureNumberX = 0.25f;
    b1->measureNumberY = -0.5f;
    MVBar* b2 = score->bars[2];
    b2->startBarLine = MVBarLineBeginRepeat;
    b2->endBarLine = MVBarLineEndRepeat;
    b2->tempoMarkX = 0.75f;
    b2->tempoMarkY = -1.5f;
    b2->bShowTempoText = true;
    MVBar* b3 = score->bars[3];
    b3->repeatMark = MVBarRepeatSegno;
    b3->repeatMarkX = 0.5f;
    b3->endBarLine = MVBarLineEnd;
    score->bars[4]->layoutBreak = 3;
    score->bars[4]->startBarLine = MVBarLineDoubleRepeat;
    score->bars[0]->bodyWidth = 9.5f;
    score->bLayoutDirty = true;
    score->CommitChange();
    return score;
}

float FloatAt(const Bytes& b, size_t at)
{
    const uint32_t bits = static_cast<uint32_t>(LoadLE(b, at, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The first chunks of a crafted file: a part with the given staves.
std::vector<Chunk> Head(int staves, std::vector<Chunk> globals = {})
{
    std::vector<Chunk> records;
    for (int i = 0; i < staves; ++i)
        records.push_back(Record(0x2101, {Int(0x2103, 0)}));
    return {Record(0x1000, globals), Record(0x2000, {Record(0x2001, {Text(0x2002, "Part")})}),
            Record(0x2100, records)};
}

std::vector<Chunk> With(std::vector<Chunk> head, const std::vector<Chunk>& more)
{
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

Chunk Cell(int clef, int key) { return Record(0x2301, {Int(0x2302, clef), Int(0x2303, key)}); }

} // namespace

TEST(MVScoreBars, RichBarsRoundTrip)
{
    Folder folder;
    auto score = MakeRichScore();
    ASSERT_EQ(score->barCount, 6u);
    ASSERT_GE(score->systemCount, 2u);
    const std::string path = folder.Path("rich.mvd");
    LSizedArray<unsigned char> array;
    ASSERT_TRUE(MVSaveScoreToBytes(score.get(), array));
    const Bytes bytes(array.Get(), array.Get() + array.GetSize());
    WriteBytes(path, bytes);

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    // Read back unattached to any layout, as the file had them.
    ASSERT_EQ(loaded.barCount, 6u);
    EXPECT_EQ(loaded.systemCount, score->systemCount);
    EXPECT_EQ(AllBarDetails(loaded), AllBarDetails(*score));
    loaded.CommitChange();
    std::strcpy(loaded.szFilePath, score->szFilePath);
    EXPECT_EQ(Dump(loaded), Dump(*score));
    EXPECT_EQ(AllBarDetails(loaded), AllBarDetails(*score));
    // The bar and its cells as they were made.
    const MVBar& b3 = *loaded.bars[3];
    EXPECT_EQ(b3.timeSignature, (MVTimeSignature{MVTimeCut, 2, 2}));
    EXPECT_EQ(loaded.bars[5]->multiRestCount, 4u);
    EXPECT_STREQ(loaded.bars[2]->tempoText, "Andante con moto");
    EXPECT_EQ(loaded.bars[4]->layoutBreak, 3);
    EXPECT_EQ(loaded.GetCell(3, 2)->clef, MVClefAlto);
    EXPECT_EQ(loaded.GetCell(4, 2)->key, 10);
    EXPECT_EQ(loaded.GetCell(4, 0)->key, 3);
    // Saved again, the same bytes.
    EXPECT_EQ(Save(loaded), bytes);
}

TEST(MVScoreBars, RecordFieldsInOrder)
{
    auto score = MakeRichScore();
    const Bytes b = Save(*score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    const Walked& bars = top.at(4);
    ASSERT_EQ(bars.id, 0x2200);
    ASSERT_EQ(bars.children.size(), 6u);
    ExpectFieldLengths(b, bars);
    const std::vector<uint16_t> plain = {0x2202, 0x2203, 0x2204, 0x2205, 0x2206, 0x2214, 0x2208,
                                         0x2209, 0x220A, 0x220D, 0x220E, 0x220F, 0x2210, 0x2211,
                                         0x2212, 0x2215, 0x2216, 0x2217, 0x2218, 0x2300};
    std::vector<uint16_t> withText = plain;
    withText.insert(withText.begin() + 15, 0x2213);
    for (size_t i = 0; i < bars.children.size(); ++i) {
        const Walked& bar = bars.children[i];
        EXPECT_EQ(bar.id, 0x2201);
        EXPECT_EQ(Ids(bar), score->bars[i]->tempoText[0] ? withText : plain) << i;
        const Walked& cells = bar.children.back();
        ASSERT_EQ(cells.children.size(), 3u);
        for (const Walked& cell : cells.children) {
            EXPECT_EQ(cell.id, 0x2301);
            EXPECT_EQ(Ids(cell), (std::vector<uint16_t>{0x2302, 0x2303}));
        }
    }
    // Offsets in millimetres: the model's stave heights times 7.
    const Walked& b2 = bars.children[2];
    EXPECT_FLOAT_EQ(FloatAt(b, b2.children[12].start), 0.75f * 7);
    EXPECT_FLOAT_EQ(FloatAt(b, b2.children[13].start), -1.5f * 7);
    EXPECT_FLOAT_EQ(FloatAt(b, bars.children[1].children[17].start), 0.25f * 7);
    EXPECT_FLOAT_EQ(FloatAt(b, bars.children[1].children[18].start), -0.5f * 7);
    // A system record: margins, then a hidden flag and a spacing per stave.
    const Walked& systems = top.at(5);
    ASSERT_EQ(systems.id, 0x2A00);
    ASSERT_EQ(systems.children.size(), score->systemCount);
    ExpectFieldLengths(b, systems);
    EXPECT_EQ(Ids(systems.children[0]),
              (std::vector<uint16_t>{0x2A02, 0x2A03, 0x2A06, 0x2A05, 0x2A06, 0x2A05, 0x2A06, 0x2A05}));
}

// A bar that no system holds is written all the same: the notes of the
// bars after it name their bars by position.
TEST(MVScoreBars, EveryBarAndSystemIsWritten)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(5).Systems(2).Build();
    ASSERT_EQ(score->systemCount, 3u);
    score->bars[1]->system = nullptr;
    score->bars[3]->system = nullptr;
    score->bars[4]->endBarLine = MVBarLineEnd;
    score->systems[2]->page = nullptr;
    const Bytes b = Save(*score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    ASSERT_EQ(top.at(4).children.size(), 5u);
    ASSERT_EQ(top.at(5).children.size(), 3u);
    // The last record is the last bar's.
    const Walked& last = top.at(4).children[4];
    EXPECT_EQ(last.children[1].id, 0x2203);
    EXPECT_EQ(LoadLE(b, last.children[1].start, 4), static_cast<uint64_t>(MVBarLineEnd));

    // A score never laid out has its bars and no system.
    mvtest::ClearLayout(*score);
    const Bytes unplaced = Save(*score);
    top.clear();
    ASSERT_TRUE(Walk(unplaced, 24, unplaced.size() - 4, top, 0));
    EXPECT_EQ(top.at(4).children.size(), 5u);
    EXPECT_EQ(top.at(5).children.size(), 0u);
}

TEST(MVScoreBars, CraftedBars)
{
    Folder folder;
    const std::string longText(300, 'x');
    const Bytes bytes = File(With(
        Head(2, {Float(0x1101, 6.4f), Int(0x1401, 90), Int(0x1402, 32)}),
        {Record(0x2200,
                {
                    // 0: the cut-time symbol stands for 2/2 whatever the numbers.
                    Record(0x2201, {Int(0x2204, 1), Int(0x2205, 3), Int(0x2206, 4)}),
                    // 1: no beats: the bar keeps its time signature.
                    Record(0x2201, {Int(0x2204, 0), Int(0x2205, 0), Int(0x2206, 8)}),
                    // 2: three cell records for two staves, the last skipped.
                    Record(0x2201, {Record(0x2300, {Cell(1, 3), Cell(2, 9), Cell(3, 5)}),
                                    Float(0x2210, 3.2f), Float(0x2217, -1.6f)}),
                    // 3: a tempo text too long for the bar, cut.
                    Record(0x2201, {Text(0x2213, longText), Bool(0x2212, true)}),
                    // 4 and 5: the older per-bar volta, first and last bar.
                    Record(0x2201, {Int(0x220B, 1), Int(0x220C, 3)}),
                    Record(0x2201, {Int(0x220B, 1), Int(0x220C, 4 | 8 | 1)}),
                    // 6 and 7: the older layout control.
                    Record(0x2201, {Int(0x2207, 2)}),
                    Record(0x2201, {Int(0x2214, 1), Int(0x2207, 5)}),
                    // 8: every value out of range or of the wrong type.
                    Record(0x2201, {Int(0x2203, 9),  Int(0x2216, -1),     Int(0x2208, 11),
                                    Int(0x2214, 5),  Int(0x220A, -3),     Int(0x220A, 1000),
                                    Int(0x220D, 0),  Int(0x220E, -1),     Float(0x2202, NAN),
                                    Float(0x2209, INFINITY), Float(0x2210, NAN), Float(0x2211, 1e9f),
                                    Int(0x2205, 100), Int(0x2204, 7),     Float(0x2203, 1.0f),
                                    Int(0x220F, 1),  Int(0x220C, 16),     Int(0x2206, -4),
                                    Record(0x2300, {Cell(9, 15), Cell(-1, -1)})}),
                    // 9: nothing but the defaults.
                    Record(0x2201, {}),
                    // 10: known fields among unknown ones.
                    Record(0x2201, {Int(0x22FF, 7), Int(0x220A, 3), Text(0x22FE, "?"), Int(0x2203, 2)}),
                })}));
    MVScore score;
    ASSERT_EQ(LoadBytes(folder, bytes, score), 1);
    ASSERT_EQ(score.barCount, 11u);
    EXPECT_EQ(score.bars[0]->timeSignature, (MVTimeSignature{MVTimeCut, 2, 2}));
    EXPECT_EQ(score.bars[1]->timeSignature, MVTimeSignature{});
    EXPECT_EQ(score.GetCell(2, 0)->clef, MVClefBass);
    EXPECT_EQ(score.GetCell(2, 0)->key, 3);
    EXPECT_EQ(score.GetCell(2, 1)->clef, MVClefAlto);
    EXPECT_EQ(score.GetCell(2, 1)->key, 9);
    EXPECT_EQ(score.bars[2]->cellCount, 2u);
    // Millimetres back to stave heights of 6.4 mm; without the vertical
    // offset, 2 mm.
    EXPECT_FLOAT_EQ(score.bars[2]->tempoMarkX, 0.5f);
    EXPECT_FLOAT_EQ(score.bars[2]->measureNumberX, -0.25f);
    EXPECT_FLOAT_EQ(score.bars[2]->tempoMarkY, 2.0f / 6.4f);
    EXPECT_EQ(std::string(score.bars[3]->tempoText), std::string(259, 'x'));
    EXPECT_TRUE(score.bars[3]->bShowTempoText);
    // The first bar takes the globals' tempo, the others a new bar's.
    EXPECT_EQ(score.bars[0]->tempo, 90u);
    EXPECT_EQ(score.bars[0]->tempoBeatUnit, 32u);
    EXPECT_EQ(score.bars[1]->tempo, 120u);
    // One bracket over bars 4 and 5, with the flag of its last bar.
    ASSERT_EQ(score.voltaBrackets.GetCount(), 1u);
    const MVVoltaBracket* volta = score.voltaBrackets.GetHead();
    EXPECT_EQ(volta->passes, 1u);
    EXPECT_TRUE(volta->bOpen);
    EXPECT_EQ(volta->startBar, score.bars[4]);
    EXPECT_EQ(volta->endBar, score.bars[5]);
    EXPECT_EQ(score.bars[4]->voltaBracket, volta);
    EXPECT_EQ(score.bars[5]->voltaBracket, volta);
    EXPECT_EQ(score.bars[6]->layoutBreak, 1);
    EXPECT_EQ(score.bars[7]->layoutBreak, 0);
    // Damage keeps a new bar's values.
    EXPECT_EQ(BarSettings(*score.bars[8]), BarSettings(*score.bars[9]));
    EXPECT_EQ(score.bars[10]->multiRestCount, 3u);
    EXPECT_EQ(score.bars[10]->endBarLine, MVBarLineEnd);
    // The score lays out and lays out the same again.
    score.CommitChange();
    EXPECT_EQ(score.bars[10]->measureNumber, 11);
    EXPECT_GE(score.systemCount, 1u);
}

TEST(MVScoreBars, OlderVoltaFields)
{
    Folder folder;
    auto volta = [](int number, int type) { return Record(0x2201, {Int(0x220B, number), Int(0x220C, type)}); };
    struct Case {
        const char* name;
        std::vector<Chunk> bars;
        std::vector<std::pair<uint32_t, uint32_t>> spans;
    };
    const Case cases[] = {
        {"one bar", {volta(0, 0), volta(2, 1 | 2 | 4)}, {{1, 1}}},
        {"two runs", {volta(1, 3), volta(1, 1), volta(1, 5), volta(2, 7)}, {{0, 2}, {3, 3}}},
        {"no number", {volta(0, 3), volta(0, 5)}, {}},
        {"end before start", {volta(1, 5), volta(1, 3)}, {}},
        {"no end", {volta(1, 3), volta(1, 1)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, File(With(Head(1), {Record(0x2200, c.bars)})), score), 1);
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (const MVVoltaBracket* b = score.voltaBrackets.GetHead(); b; b = b->next)
            spans.insert(spans.begin(), {b->startBar->index, b->endBar->index});
        EXPECT_EQ(spans, c.spans);
    }
}

TEST(MVScoreBars, SystemsRoundTrip)
{
    Folder folder;
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(4)
                     .Systems(2)
                     .Build();
    ASSERT_EQ(score->systemCount, 2u);
    score->systems[0]->extraSpacingMM[0] = 3.0f;
    score->systems[1]->extraSpacingMM[1] = -2.0f;
    score->systems[1]->hidden[1] = true;
    score->systems[1]->leftOffset = 20.0f;
    score->systems[1]->rightOffset = 10.0f;
    // As the spacing commands leave a system.
    for (uint32_t j = 0; j < 2; ++j)
        score->UpdateSystemStaveSpacing(score->systems[j]);
    score->bLayoutDirty = true;
    score->CommitChange();
    const std::string path = folder.Path("systems.mvd");
    ASSERT_TRUE(MVSaveScoreFile(score.get(), path.c_str()));

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    ASSERT_EQ(loaded.systemCount, 2u);
    EXPECT_FLOAT_EQ(loaded.systems[0]->extraSpacingMM[0], 3.0f);
    EXPECT_FLOAT_EQ(loaded.systems[1]->extraSpacingMM[1], -2.0f);
    EXPECT_TRUE(loaded.systems[1]->hidden[1]);
    EXPECT_FALSE(loaded.systems[1]->hidden[0]);
    EXPECT_FALSE(loaded.systems[0]->hidden[1]);
    EXPECT_FLOAT_EQ(loaded.systems[1]->leftOffset, 20.0f);
    EXPECT_FLOAT_EQ(loaded.systems[1]->rightOffset, 10.0f);
    loaded.CommitChange();
    std::strcpy(loaded.szFilePath, score->szFilePath);
    EXPECT_EQ(Dump(loaded), Dump(*score));
    EXPECT_EQ(AllBarDetails(loaded), AllBarDetails(*score));
}

TEST(MVScoreBars, CraftedSystems)
{
    Folder folder;
    const std::vector<Chunk> globals = {Float(0x1101, 6.0f), Float(0x1203, 4.0f), Float(0x1204, 2.5f)};
    const Bytes bytes = File(With(
        Head(2, globals),
        {Record(0x2200, {Record(0x2201, {})}),
         Record(0x2A00,
                {
                    // The older spacing in stave heights, less the default.
                    Record(0x2A01, {Float(0x2A02, 12.0f), Float(0x2A04, 5.0f), Bool(0x2A06, true),
                                    Float(0x2A04, 3.0f), Bool(0x2A06, true), Float(0x2A05, 7.0f)}),
                    // Damage: each value keeps its default, and a spacing
                    // of the wrong type still takes its stave's turn.
                    Record(0x2A01, {Float(0x2A02, NAN), Float(0x2A03, INFINITY), Int(0x2A05, 4),
                                    Float(0x2A05, 1e30f), Int(0x2A06, 1)}),
                    Int(0x2A01, 5),
                    Record(0x2A01, {Float(0x2A03, 30.0f)}),
                })}));
    MVScore score;
    ASSERT_EQ(LoadBytes(folder, bytes, score), 1);
    ASSERT_EQ(score.systemCount, 4u);
    const MVSystem& first = *score.systems[0];
    EXPECT_FLOAT_EQ(first.leftOffset, 12.0f);
    EXPECT_FLOAT_EQ(first.extraSpacingMM[0], (5.0f - 4.0f) * 6.0f);
    EXPECT_FLOAT_EQ(first.extraSpacingMM[1], (3.0f - 2.5f) * 6.0f);
    EXPECT_FALSE(first.hidden[0]);
    EXPECT_TRUE(first.hidden[1]);
    const MVSystem& second = *score.systems[1];
    EXPECT_FLOAT_EQ(second.leftOffset, 14.0f);
    EXPECT_FLOAT_EQ(second.rightOffset, 14.0f);
    EXPECT_FLOAT_EQ(second.extraSpacingMM[0], 0.0f);
    EXPECT_FLOAT_EQ(second.extraSpacingMM[1], 0.0f);
    EXPECT_FALSE(second.hidden[0]);
    EXPECT_FALSE(second.hidden[1]);
    // Record 3 is system 3, after the one that was no record.
    EXPECT_FLOAT_EQ(score.systems[3]->rightOffset, 30.0f);
    score.CommitChange();
    EXPECT_GE(score.systemCount, 1u);
}

TEST(MVScoreBars, LoadEndsWithoutBarsOrStaves)
{
    Folder folder;
    const Chunk systems = Record(0x2A00, {Record(0x2A01, {Float(0x2A02, 12.0f)})});
    const Chunk links = Record(0x1800, {Int(0x1801, 0), Int(0x1802, 1)});
    // An empty bars chunk: what follows is passed over, the file is whole.
    {
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, File(With(Head(2), {Record(0x2200, {}), systems, links})), score), 1);
        EXPECT_EQ(score.staveCount, 2u);
        EXPECT_EQ(score.barCount, 0u);
        EXPECT_EQ(score.systemCount, 0u);
        EXPECT_EQ(score.GetStave(0)->linkedStaves.GetCount(), 0u);
    }
    // Bars without staves have nowhere to go.
    {
        MVScore score;
        const Bytes bytes =
            File(With(Head(0), {Record(0x2200, {Record(0x2201, {}), Record(0x2201, {})}), systems}));
        ASSERT_EQ(LoadBytes(folder, bytes, score), 1);
        EXPECT_EQ(score.barCount, 0u);
        EXPECT_EQ(score.systemCount, 0u);
    }
    // The skipped chunks are still checked: one cut short is damage.
    {
        Bytes bad = File(With(Head(1), {Record(0x2200, {}), systems}));
        // The low byte of the systems chunk's length, the file's last chunk.
        bad[bad.size() - 4 - 40 + 4] = 0xFF;
        MVScore score;
        EXPECT_EQ(LoadBytes(folder, bad, score), 0);
    }
}

// Empty bar records of three cells each: a few thousand load, a chunk
// that makes far more bars and cells than its bytes describe is refused
// whole, and the load then ends.
TEST(MVScoreBars, TooManyBarsForTheChunkAreRefused)
{
    Folder folder;
    struct Case {
        size_t bars;
        uint32_t loaded;
    };
    for (const Case& c : {Case{10000, 10000}, Case{30000, 0}}) {
        SCOPED_TRACE(c.bars);
        const std::vector<Chunk> records(c.bars, Record(0x2201, {}));
        const Chunk systems = Record(0x2A00, {Record(0x2A01, {})});
        MVScore score;
        ASSERT_EQ(LoadBytes(folder, File(With(Head(3), {Record(0x2200, records), systems})), score), 1);
        EXPECT_EQ(score.barCount, c.loaded);
        EXPECT_EQ(score.systemCount, c.loaded ? 1u : 0u);
    }
    // Empty system records: the ones past what the chunk describes are
    // passed over.
    const std::vector<Chunk> systems(30000, Record(0x2A01, {}));
    MVScore score;
    ASSERT_EQ(LoadBytes(folder, File(With(Head(3), {Record(0x2200, {Record(0x2201, {})}), Record(0x2A00, systems)})),
                        score),
              1);
    EXPECT_GT(score.systemCount, 0u);
    EXPECT_LT(score.systemCount, 30000u);
}

// Every cut of a file with bars and systems is reported, never read past.
TEST(MVScoreBars, TruncatedBarsAndSystems)
{
    Folder folder;
    auto score = MakeRichScore();
    const Bytes good = Save(*score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(good, 24, good.size() - 4, top, 0));
    const size_t from = top.at(4).start - 12;
    const size_t to = top.at(5).start + top.at(5).length;
    for (size_t n = from; n < to; n += 3) {
        MVScore loaded;
        ASSERT_EQ(LoadBytes(folder, Bytes(good.begin(), good.begin() + n), loaded), 0) << n;
    }
}

// The clipboard's bars of single staves: as many cells as the record has.
TEST(MVScoreBars, BufferReaderCountsCells)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
    const Bytes bytes = File({Record(0x2200, {Record(0x2201, {Record(0x2300, {Cell(1, 2), Cell(2, 3), Cell(3, 4)}),
                                                              Int(0x2203, 2)}),
                                              Record(0x2201, {Int(0x220A, 2)})})},
                             6);
    for (bool everyStave : {false, true}) {
        SCOPED_TRACE(everyStave);
        LInputStreamBuffer stream(bytes.data(), bytes.size());
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(stream, 6));
        LVector<MVBar*> bars;
        uint32_t most = 0;
        for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk())
            most = MVReadBars(*score, reader, it.GetChunk(), bars, everyStave, &stream);
        ASSERT_EQ(bars.GetCount(), 2u);
        EXPECT_EQ(most, everyStave ? 1u : 3u);
        EXPECT_EQ(bars[0]->cellCount, everyStave ? 1u : 3u);
        EXPECT_EQ(bars[0]->cells[0]->clef, MVClefBass);
        if (!everyStave) {
            EXPECT_EQ(bars[0]->cells[2]->clef, MVClefTenor);
            EXPECT_EQ(bars[0]->cells[2]->key, 4);
        }
        // The fields after the cells are read all the same.
        EXPECT_EQ(bars[0]->endBarLine, MVBarLineEnd);
        EXPECT_EQ(bars[1]->cellCount, 1u);
        EXPECT_EQ(bars[1]->multiRestCount, 2u);
        EXPECT_TRUE(reader.Close());
        for (MVBar* bar : bars)
            score->DestroyBar(bar);
    }
}
