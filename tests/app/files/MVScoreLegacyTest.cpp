// The reader of score files of versions 1 and 2: fixtures written by the
// test's own writer of the older layout, loaded through the path entry
// point and through the memory-buffer reader.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreLegacy.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVLegacyScoreWriter.h"
#include "tests/support/MVScoreFileBytes.h"

namespace {

using namespace mvtest::legacy;
namespace sdf = mvtest::sdf;

// Each test gets a fresh fixture and so its own folder. A failed glyph load is fatal in SetUp,
// which keeps the test body from running on a score that could not be laid out; several tests
// compare positions and spacings that exist only after layout.
class MVScoreLegacy : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mvtest::LoadGlyphs()); }

    // Writes the bytes to the fixture's folder and loads them by path. The tests read 1 as loaded
    // and 0 as refused; LoadFromBuffer reports the same outcome as a bool.
    int Load(const Bytes& bytes, MVScore& score) { return sdf::LoadBytes(folder, bytes, score); }

    sdf::Folder folder;
};

// The memory-buffer instance of the reader on the same bytes.
bool LoadFromBuffer(const Bytes& bytes, MVScore& score)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, 5))
        return false;
    // Calls the legacy loader directly, without the path entry point that VersionPicksTheLayout
    // exercises, so the score gets no file path here.
    return MVIO2LoadScore(&score, reader);
}

// Collects the voice in list order. The pointers are borrowed from the score's own lists. A cell
// that does not exist gives an empty vector, the same as a voice without notes, so check the size
// before indexing.
std::vector<MVNote*> VoiceNotes(const MVScore& score, uint32_t bar, uint32_t stave, uint32_t voice)
{
    std::vector<MVNote*> notes;
    MVCell* cell = score.GetCell(bar, stave);
    if (!cell)
        return notes;
    for (MVNote* n = cell->voices[voice].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        notes.push_back(n);
    return notes;
}

// The width that loaded positions are fractions of. It is taken from the bar after layout and not
// from the file, because layout may make a bar wider than the width the file stored.
float LaidOutWidth(const MVScore& score, uint32_t bar)
{
    return score.bars[bar]->bodyWidth + score.bars[bar]->extraWidth;
}

// The pitches are cleared explicitly because a note record without pitches is what the loader
// turns into a rest.
Note Rest(double space)
{
    Note n;
    n.spaceBefore = space;
    n.pitches.clear();
    return n;
}

// The braces of Pitch are step, accidental in the file's numbering (0 is none) and whether a tie
// starts there.
Note Quarter(double space, int32_t step = 35)
{
    Note n;
    n.spaceBefore = space;
    n.pitches = {Pitch{step, 0, false}};
    return n;
}

} // namespace

TEST_F(MVScoreLegacy, PositionsAreFractionsOfTheLaidOutWidth)
{
    // Spaces 1 and 1 and a trailing 2: a quarter and a half of the bar.
    Score s = OneVoice({Quarter(1), Quarter(1)}, 2);
    // The stored width acts as a lower bound: the check below asks for at least 12, and the
    // expected positions use the width that was really laid out.
    s.bars[0].width = 12;
    CellText text;
    text.x = 0.75;
    text.y = 1.25;
    s.bars[0].cells[0].texts = {text};
    s.bars[0].cells[0].dynamics = {Dynamics{4, 0.5, -2}};
    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    ASSERT_EQ(score.barCount, 1u);
    ASSERT_EQ(score.staveCount, 1u);
    const float width = LaidOutWidth(score, 0);
    EXPECT_GE(width, 12.0f);
    const std::vector<MVNote*> notes = VoiceNotes(score, 0, 0, 0);
    ASSERT_EQ(notes.size(), 2u);
    // A note's place is the sum of the spaces up to and including its own, divided by the total
    // with the trailing space. Here the total is 1 + 1 + 2 = 4, so the notes stand at 1/4 and 2/4.
    EXPECT_FLOAT_EQ(notes[0]->position, 0.25f * width);
    EXPECT_FLOAT_EQ(notes[1]->position, 0.5f * width);
    MVCell* cell = score.GetCell(0, 0);
    ASSERT_NE(cell->cellTexts.GetHead(), nullptr);
    // The x of a text or dynamic is already a fraction of the bar and is only multiplied by the
    // width. Its y moves by half a unit: 1.25 becomes 1.75, and the dynamic's -2 becomes -1.5.
    EXPECT_FLOAT_EQ(cell->cellTexts.GetHead()->binding.x, 0.75f * width);
    EXPECT_FLOAT_EQ(cell->cellTexts.GetHead()->binding.y, 1.75f);
    EXPECT_EQ(cell->cellTexts.GetHead()->binding.note, nullptr);
    EXPECT_STREQ(cell->cellTexts.GetHead()->text.GetString(), "text");
    ASSERT_NE(cell->dynamics.GetHead(), nullptr);
    EXPECT_FLOAT_EQ(cell->dynamics.GetHead()->binding.x, 0.5f * width);
    EXPECT_FLOAT_EQ(cell->dynamics.GetHead()->binding.y, -1.5f);
    EXPECT_EQ(cell->dynamics.GetHead()->type, MVDynamicsMP);

    // The memory-buffer reader is the same algorithm.
    MVScore fromBuffer;
    ASSERT_TRUE(LoadFromBuffer(Write(s), fromBuffer));
    // Loading by path leaves that path in the score, while the memory load has none. It is cleared
    // so that the two dumps can differ only in what was read from the bytes.
    score.szFilePath[0] = 0;
    EXPECT_EQ(sdf::Dump(fromBuffer), sdf::Dump(score));
}

TEST_F(MVScoreLegacy, VoicesWithoutSpacingStayFiniteAndInOrder)
{
    struct Case {
        const char* what;
        std::vector<Note> notes;
        double after;
        // Expected position of each note divided by the laid-out bar width; it must have as many
        // entries as notes.
        std::vector<float> fractions;
    };
    // Traced by row: 0, 0, 0 and 0 are taken as four ones, giving 1/4, 2/4, 3/4. In the second, -3
    // counts as 0, so the total is 0 + 2 + 2 = 4 and the notes stand at 0/4 and 2/4. In the third
    // nothing positive remains, so three ones give 1/3 and 2/3. In the last the total is 2 and all
    // three notes stand at 1/2.
    const Case cases[] = {
        // No total: spread as if every space were 1.
        {"all zero", {Quarter(0, 30), Quarter(0, 31), Quarter(0, 32)}, 0, {0.25f, 0.5f, 0.75f}},
        // Negative spaces count as none.
        {"negative", {Quarter(-3, 30), Quarter(2, 31)}, 2, {0.0f, 0.5f}},
        {"negative total", {Quarter(-1, 30), Quarter(-1, 31)}, -4, {1 / 3.0f, 2 / 3.0f}},
        // Zero spaces among others keep the file's order at one place.
        {"equal places", {Quarter(1, 30), Quarter(0, 31), Quarter(0, 32)}, 1, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVScore score;
        ASSERT_EQ(Load(Write(OneVoice(c.notes, c.after)), score), 1);
        const float width = LaidOutWidth(score, 0);
        const std::vector<MVNote*> notes = VoiceNotes(score, 0, 0, 0);
        ASSERT_EQ(notes.size(), c.fractions.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_TRUE(std::isfinite(notes[i]->position));
            EXPECT_NEAR(notes[i]->position, c.fractions[i] * width, 1e-4f) << i;
            // The steps were numbered upwards from 30 in file order, so this shows the order even
            // where several notes share one position.
            EXPECT_EQ(notes[i]->pitches[0]->step, 30u + i) << i;
        }
    }
}

// One score carries all the tables so that a single load checks them: keys in bar 0, notes in
// voice 1 of bar 1, pitches in bar 2, dynamics and texts in bar 3, clefs on the six staves, and
// bar lines and time signatures on the six bars. Table rows are matched to staves or bars by
// index, so adding a row also means changing the sixes below.
TEST_F(MVScoreLegacy, ValuesAreMapped)
{
    Score s;
    s.parts = {Part{"Strings", {}}};
    // The first four numbers are known clefs; 0 and 99 are not and fall back to treble.
    const int32_t clefs[] = {2, 3, 4, 1, 0, 99};
    const MVClefType clefModel[] = {MVClefBass, MVClefAlto, MVClefTenor, MVClefTreble, MVClefTreble, MVClefTreble};
    for (int32_t c : clefs)
        s.parts[0].staves.push_back(Stave{"s", c});
    struct BarCase {
        int32_t barLine;
        MVBarLineType model;
        int32_t beats, unit;
        uint32_t modelBeats, modelUnit;
    };
    // A time signature is replaced as a whole when either half is unusable: 3/0 loads as 4/4 and
    // not as 3/4, and 5/3 also becomes 4/4 because 3 is no valid beat unit. The unknown bar line
    // numbers 4 and -1 become the standard line.
    const BarCase barCases[] = {{1, MVBarLineDouble, 3, 4, 3, 4},    {2, MVBarLineBeginRepeat, 6, 8, 6, 8},
                                {3, MVBarLineEndRepeat, 0, 4, 4, 4}, {4, MVBarLineStandard, 3, 0, 4, 4},
                                {-1, MVBarLineStandard, -3, 4, 4, 4}, {0, MVBarLineStandard, 5, 3, 4, 4}};
    for (const BarCase& c : barCases) {
        Bar bar;
        bar.barLine = c.barLine;
        bar.beats = c.beats;
        bar.beatUnit = c.unit;
        bar.cells.resize(6);
        s.bars.push_back(bar);
    }
    // Keys: sharps keep their count, flats add 7, none and too many are C.
    struct KeyCase {
        bool sharps;
        int32_t count;
        MVKeyType key;
    };
    // Two flats become 2 + 7 = 9. Seven sharps is the last count accepted, so eight falls back to
    // C, as does a negative count.
    const KeyCase keys[] = {{true, 3, MVKeyType(3)}, {false, 2, MVKeyType(9)}, {false, 0, MVKeyC},
                            {true, 7, MVKeyType(7)}, {true, 8, MVKeyC},        {false, -1, MVKeyC}};
    for (int j = 0; j < 6; ++j) {
        s.bars[0].cells[j].writeKey = true;
        s.bars[0].cells[j].sharps = keys[j].sharps;
        s.bars[0].cells[j].accidentals = keys[j].count;
    }
    // Note types 0-5 are taken, others are quarters; dots past 3 are none.
    struct NoteCase {
        int32_t type, dots;
        MVNoteType model;
        uint32_t modelDots;
    };
    // An out-of-range dot count is dropped and not cut down to the limit: 4 dots load as 0, not 3.
    const NoteCase noteCases[] = {{0, 1, MVNoteTypeWhole, 1}, {5, 3, MVNoteTypeThirtySecond, 3},
                                  {6, 4, MVNoteTypeQuarter, 0}, {-1, -1, MVNoteTypeQuarter, 0}};
    for (const NoteCase& c : noteCases) {
        Note n = Quarter(1);
        n.type = c.type;
        n.dots = c.dots;
        // Placed in voice 1 and not 0, so the check also shows that a voice's number survives the
        // load.
        s.bars[1].cells[0].voices[1].notes.push_back(n);
    }
    // Pitches: steps held within 0-74, the accidentals remapped.
    struct PitchCase {
        int32_t step, accidental;
        uint32_t modelStep;
        MVAccidentalType model;
    };
    // Steps are clamped, 80 to 74 and -5 to 0, whereas an unknown accidental such as 9 is dropped.
    // The file numbers natural, sharp and flat as 1, 2 and 3.
    const PitchCase pitchCases[] = {{80, 1, 74, MVAccidentalNatural}, {-5, 2, 0, MVAccidentalSharp},
                                    {40, 3, 40, MVAccidentalFlat},     {74, 0, 74, MVAccidentalNone},
                                    {0, 9, 0, MVAccidentalNone}};
    for (const PitchCase& c : pitchCases) {
        Note n = Quarter(1);
        n.pitches = {Pitch{c.step, c.accidental, false}};
        s.bars[2].cells[0].voices[0].notes.push_back(n);
    }
    // Dynamics 1-13 become 0-12, others mezzo forte; styles by the table.
    const int32_t dynamics[] = {1, 13, 0, 14};
    for (int32_t d : dynamics)
        s.bars[3].cells[0].dynamics.push_back(Dynamics{d, 0, 0});
    // The expected list further down is in reverse order, so it reads as 9 to 0, 6 to 5 and 5 to
    // 8.
    const int32_t styles[] = {5, 6, 9};
    for (int32_t st : styles) {
        CellText t;
        t.style = st;
        s.bars[3].cells[1].texts.push_back(t);
    }
    // The first four entries are in the order of the repetition checks at the end: 1 and 2 load as
    // 0 and 1, while 7 and 0 both come out as 2. The last is the style of the part labels, 8 read
    // as 7.
    s.globals = {sdf::Int(0x1400, 1), sdf::Int(0x1900, 2), sdf::Int(0x1A00, 7), sdf::Int(0x1B00, 0),
                 sdf::Int(0x1700, 8)};

    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    ASSERT_EQ(score.staveCount, 6u);
    for (uint32_t j = 0; j < 6; ++j) {
        // The file stores a clef once for the stave, but the model keeps it in the cells, so it
        // has to appear in later bars as well as in the first.
        EXPECT_EQ(score.GetCell(0, j)->clef, clefModel[j]) << j;
        EXPECT_EQ(score.GetCell(1, j)->clef, clefModel[j]) << j;
        EXPECT_EQ(score.GetCell(0, j)->key, keys[j].key) << j;
    }
    for (uint32_t b = 0; b < 6; ++b) {
        EXPECT_EQ(score.bars[b]->endBarLine, barCases[b].model) << b;
        EXPECT_EQ(score.bars[b]->timeSignature.beats, barCases[b].modelBeats) << b;
        EXPECT_EQ(score.bars[b]->timeSignature.beatUnit, barCases[b].modelUnit) << b;
        EXPECT_EQ(score.bars[b]->timeSignature.form, MVTimeNumbers) << b;
    }
    const std::vector<MVNote*> notes = VoiceNotes(score, 1, 0, 1);
    ASSERT_EQ(notes.size(), 4u);
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i]->noteType, noteCases[i].model) << i;
        EXPECT_EQ(notes[i]->dots, noteCases[i].modelDots) << i;
    }
    const std::vector<MVNote*> pitched = VoiceNotes(score, 2, 0, 0);
    ASSERT_EQ(pitched.size(), 5u);
    for (size_t i = 0; i < pitched.size(); ++i) {
        ASSERT_EQ(pitched[i]->pitches.GetCount(), 1u);
        EXPECT_EQ(pitched[i]->pitches[0]->step, pitchCases[i].modelStep) << i;
        EXPECT_EQ(pitched[i]->pitches[0]->accidental, pitchCases[i].model) << i;
        EXPECT_EQ(pitched[i]->pitches[0]->preferredAccidental, pitchCases[i].model) << i;
        EXPECT_EQ(pitched[i]->pitches[0]->velocity, kMVDefaultVelocity) << i;
    }
    // Marks go to the front of their list: the last record comes first.
    std::vector<MVDynamicsType> loaded;
    for (MVDynamics* d = score.GetCell(3, 0)->dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next))
        loaded.push_back(d->type);
    // Written as 1, 13, 0, 14 and met here backwards: 14 and 0 are out of range and give mezzo
    // forte, 13 gives the last type and 1 the first.
    EXPECT_EQ(loaded, (std::vector<MVDynamicsType>{MVDynamicsMF, MVDynamicsMF, MVDynamicsFZ, MVDynamicsPPP}));
    std::vector<int32_t> loadedStyles;
    for (MVCellText* t = score.GetCell(3, 1)->cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next))
        loadedStyles.push_back(t->font.style);
    EXPECT_EQ(loadedStyles, (std::vector<int32_t>{0, 5, 8}));
    EXPECT_EQ(score.partLabelRepetition, 0);
    EXPECT_EQ(score.clefRepetition, 1);
    EXPECT_EQ(score.keyRepetition, 2);
    EXPECT_EQ(score.timeRepetition, 2);
    EXPECT_EQ(score.partLabelFont.style, 7);
}

TEST_F(MVScoreLegacy, PaperSizeLookup)
{
    struct Case {
        double width, height;
        LPaperSizeID id;
    };
    // Either orientation finds the same size. A deviation of 0.00005 mm still matches and one of
    // 0.001 mm does not; 28 is the answer when nothing matches.
    const Case cases[] = {
        {210, 297, 5},          {297, 210, 5},    {210.00005, 296.99995, 5}, {210.001, 297, 28},
        {216, 279, 18},         {279, 216, 18},   {279, 432, 21},            {432, 279, 21},
        {176, 250, 28}, // B5: the B series is not looked at
        {127.54, 178.54, 28},   {100, 100, 28},   {841, 1189, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVIO2FindPaperSize(c.width, c.height), c.id) << c.width << " x " << c.height;

    // Through the globals: the page keeps its own millimetres.
    Score s = OneVoice({Quarter(1)});
    // The sides are given in landscape order. The lookup still finds size 5, but width and height
    // must not be swapped to the portrait order of that size.
    s.globals = {Double(0x1100, 297), Double(0x1200, 210)};
    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    EXPECT_EQ(score.paperSize, 5);
    EXPECT_FLOAT_EQ(score.pageWidth, 297.0f);
    EXPECT_FLOAT_EQ(score.pageHeight, 210.0f);
}

TEST_F(MVScoreLegacy, GlobalsDoublesAreConverted)
{
    Score s = OneVoice({Quarter(1)});
    s.globals = {sdf::Text(0x1010, "Old Tune"),  sdf::Text(0x1020, "DejaVu Serif"), Double(0x1030, 7.25),
                 Double(0x1040, 12.5),           Double(0x1100, 215.9),            Double(0x1200, 279.4),
                 Double(0x1300, 6.5),            sdf::Text(0x1600, "Liberation Sans"), Double(0x1800, 0.75),
                 sdf::Int(0x1700, 2)};
    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    EXPECT_STREQ(score.title.text.GetString(), "Old Tune");
    EXPECT_STREQ(score.title.font.szFamily, "DejaVu Serif");
    EXPECT_FLOAT_EQ(score.title.font.size, 7.25f);
    EXPECT_EQ(score.title.font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_EQ(score.title.font.style, 0);
    EXPECT_FLOAT_EQ(score.titleSpacing, 12.5f);
    EXPECT_FLOAT_EQ(score.pageWidth, 215.9f);
    EXPECT_FLOAT_EQ(score.pageHeight, 279.4f);
    // 215.9 x 279.4 is not within the tolerance of the 216 x 279 entry, so the lookup finds no
    // match although the page keeps its dimensions.
    EXPECT_EQ(score.paperSize, 28);
    EXPECT_FLOAT_EQ(score.staveHeight, 6.5f);
    EXPECT_STREQ(score.partLabelFont.szFamily, "Liberation Sans");
    EXPECT_FLOAT_EQ(score.partLabelFont.size, 0.75f);
    EXPECT_EQ(score.partLabelFont.style, 2);

    // Values that are no doubles, not finite or absurd keep the defaults.
    auto raw = [](uint16_t id, uint16_t type, Bytes payload) { return Chunk{id, type, payload}; };
    // Eight bytes of 0xFF read as a double have all exponent bits and a nonzero fraction, which is
    // a NaN.
    Bytes nan(8, 0xFF);
    Score bad = OneVoice({Quarter(1)});
    // Each entry is rejected for a different reason: NaN, infinity, a float in place of a double,
    // a negative size, a payload of nine bytes, and a finite value far beyond the range of a
    // float. The expected values below are therefore the defaults of a new score.
    bad.globals = {raw(0x1100, 5, nan), Double(0x1200, HUGE_VAL), sdf::Float(0x1300, 5.0f),
                   Double(0x1030, -1), raw(0x1800, 5, Bytes(9, 0)), Double(0x1040, 1e300)};
    // A negative bar width must not reach the layout; the bar still gets a usable body width.
    bad.bars[0].width = -4;
    MVScore defaults;
    ASSERT_EQ(Load(Write(bad), defaults), 1);
    EXPECT_FLOAT_EQ(defaults.pageWidth, 210.0f);
    EXPECT_FLOAT_EQ(defaults.pageHeight, 297.0f);
    EXPECT_EQ(defaults.paperSize, 5);
    EXPECT_FLOAT_EQ(defaults.staveHeight, 8.0f);
    EXPECT_FLOAT_EQ(defaults.title.font.size, 10.0f);
    EXPECT_FLOAT_EQ(defaults.partLabelFont.size, 0.5f);
    EXPECT_FLOAT_EQ(defaults.titleSpacing, 15.0f);
    EXPECT_GE(defaults.bars[0]->bodyWidth, 5.2f);
}

TEST_F(MVScoreLegacy, SlursNeedBothNotes)
{
    Score s = OneVoice({Quarter(1), Quarter(1)});
    // The second bar is a copy, so both bars have two notes and the kept slur can end on the
    // second note of bar 1.
    s.bars.push_back(s.bars[0]);
    // An end is given as bar, stave, voice and note index within the voice. Every row after the
    // first has one defect of its own, so a count of one shows that each of these checks works.
    s.slurs = {
        {{0, 0, 0, 0}, {1, 0, 0, 1}},  // kept
        {{0, 0, 0, 0}, {0, 0, 0, 2}},  // the third note of a voice of two
        {{0, 0, 0, 0}, {2, 0, 0, 0}},  // past the bars
        {{0, 0, 0, 0}, {0, 1, 0, 0}},  // past the staves
        {{0, 0, 0, 0}, {0, 0, 4, 0}},  // no voice 4
        {{0, 0, 1, 0}, {0, 0, 0, 1}},  // an empty voice
        {{-1, 0, 0, 0}, {0, 0, 0, 1}}, // negative
        {{0, 0, 0, 1}, {0, 0, 0, 1}},  // one note twice
    };
    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    ASSERT_EQ(score.slurs.GetCount(), 1u);
    MVSlur* slur = score.slurs[0];
    EXPECT_TRUE(slur->IsAttached());
    // Compared by pointer: the slur must refer to the very notes in the cells, not to equal ones.
    EXPECT_EQ(slur->start, VoiceNotes(score, 0, 0, 0)[0]);
    EXPECT_EQ(slur->end, VoiceNotes(score, 1, 0, 0)[1]);
    EXPECT_FALSE(slur->bPlacementSet);
    EXPECT_FALSE(slur->bPhraseMark);
}

TEST_F(MVScoreLegacy, MissingChunksReportTheFileDamaged)
{
    struct Case {
        const char* what;
        Score score;
    };
    std::vector<Case> cases;
    {
        Score s = OneVoice({Quarter(1)});
        s.writeParts = false;
        cases.push_back({"no parts chunk", s});
    }
    {
        Score s = OneVoice({Quarter(1)});
        s.parts[0].staves.clear();
        cases.push_back({"parts without staves", s});
    }
    {
        Score s = OneVoice({Quarter(1)});
        s.writeBars = false;
        cases.push_back({"no bars chunk", s});
    }
    {
        Score s = OneVoice({Quarter(1)});
        s.bars.clear();
        cases.push_back({"no bars", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVScore score;
        // Set before the load so that a refused file can be told from one that was partly applied:
        // a loader that wrote the globals before finding the damage would change this title.
        score.title.SetText("kept");
        EXPECT_EQ(Load(Write(c.score), score), 0);
        // Nothing of the file reached the score.
        EXPECT_EQ(score.staveCount, 0u);
        EXPECT_EQ(score.barCount, 0u);
        EXPECT_EQ(score.parts.GetHead(), nullptr);
        EXPECT_STREQ(score.title.text.GetString(), "kept");
    }
    // Without globals, slurs or systems the score has the defaults.
    Score plain = OneVoice({Quarter(1)});
    plain.writeGlobals = false;
    MVScore score;
    EXPECT_EQ(Load(Write(plain), score), 1);
    EXPECT_EQ(score.paperSize, 5);
}

TEST_F(MVScoreLegacy, PartsStavesCellsAndSystems)
{
    Score s;
    // Staves are numbered through all the parts, so the flute is stave 0 and the cello has 1 and
    // 2.
    s.parts = {Part{"Flute", {Stave{"Fl", 1}}}, Part{"Cello", {Stave{"Vc 1", 2}, Stave{"Vc 2", 3}}}};
    Bar bar;
    // Two cell records for three staves, then four: the missing one keeps
    // an empty cell, the extra one is passed over.
    bar.cells.resize(2);
    bar.cells[1].voices[2].notes = {Quarter(1, 20)};
    // Copied before bar 0 gets its chord and rest, so the second bar shares only the note in cell
    // 1.
    Bar second = bar;
    second.cells.resize(4);
    // This note belongs to a fourth stave that does not exist. The check on bar 1, stave 2 below
    // shows that it is not put on the last stave instead.
    second.cells[3].voices[0].notes = {Quarter(1, 50)};
    s.bars = {bar, second};
    Note tied = Quarter(1);
    // Written high to low on purpose. Loading sorts the pitches, so the tied 35 moves from index 0
    // to index 1 and its tie must move with it.
    tied.pitches = {Pitch{35, 0, true}, Pitch{30, 0, false}};
    s.bars[0].cells[0].voices[0].notes = {tied, Rest(1)};
    // The third number is the system's spacing and the list holds the spacings by stave. The 9 at
    // index 0 is there to be noticed if it were used, since stave 0 takes the 4 instead.
    s.systems = {System{2.5, 3.5, 4, {9, 2.5, 3}}, System{1, 1, 3, {}}};
    MVScore score;
    ASSERT_EQ(Load(Write(s), score), 1);
    ASSERT_EQ(score.GetPartCount(), 2u);
    EXPECT_STREQ(score.GetPart(0)->name.GetString(), "Flute");
    EXPECT_STREQ(score.GetPart(1)->name.GetString(), "Cello");
    ASSERT_EQ(score.staveCount, 3u);
    EXPECT_STREQ(score.staves[1]->name.GetString(), "Vc 1");
    EXPECT_EQ(score.staves[2]->part, score.GetPart(1));
    EXPECT_EQ(score.GetCell(0, 2)->clef, MVClefTreble);  // no record in bar 0
    EXPECT_EQ(score.GetCell(1, 2)->clef, MVClefAlto);
    EXPECT_EQ(VoiceNotes(score, 0, 1, 2).size(), 1u);
    EXPECT_TRUE(VoiceNotes(score, 1, 2, 0).empty());
    // A chord low to high, the tie on its pitch; a note without pitches is
    // a rest.
    const std::vector<MVNote*> notes = VoiceNotes(score, 0, 0, 0);
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_EQ(notes[0]->pitches.GetCount(), 2u);
    EXPECT_EQ(notes[0]->pitches[0]->step, 30u);
    EXPECT_EQ(notes[0]->pitches[1]->step, 35u);
    EXPECT_NE(notes[0]->pitches[1]->Marks().tie, nullptr);
    EXPECT_EQ(notes[0]->pitches[0]->Marks().tie, nullptr);
    EXPECT_TRUE(notes[1]->IsRest());
    // Margins as stored; spacings become the extra millimetres over the
    // defaults, value number 0 unused.
    ASSERT_GE(score.systemCount, 1u);
    MVSystem* system = score.systems[0];
    EXPECT_FLOAT_EQ(system->leftOffset, 2.5f);
    EXPECT_FLOAT_EQ(system->rightOffset, 3.5f);
    ASSERT_EQ(system->perStaveCount, 3u);
    // Stored spacings are in stave heights and the model keeps millimetres, hence the factor.
    // Stave 1, for example, gets 2.5 less the default stave spacing, times the stave height; the
    // result is negative if the default is larger.
    EXPECT_FLOAT_EQ(system->extraSpacingMM[0], (4 - score.systemSpacing) * score.staveHeight);
    EXPECT_FLOAT_EQ(system->extraSpacingMM[1], (2.5f - score.staveSpacing) * score.staveHeight);
    EXPECT_FLOAT_EQ(system->extraSpacingMM[2], (3 - score.staveSpacing) * score.staveHeight);
    // The layout then gives each stave the spacing the file stored.
    EXPECT_FLOAT_EQ(system->staveSpacing[0], 4.0f);
    EXPECT_FLOAT_EQ(system->staveSpacing[1], 2.5f);
    EXPECT_FLOAT_EQ(system->staveSpacing[2], 3.0f);
}

TEST_F(MVScoreLegacy, VersionPicksTheLayout)
{
    const Bytes legacy = Write(OneVoice({Quarter(1)}));
    for (uint16_t version : {0, 1, 2}) {
        Bytes b = legacy;
        // Byte 10 of the header is the low byte of the version. Changing it alone keeps the chunks
        // identical, so any difference in the result comes from the choice of reader.
        b[10] = static_cast<unsigned char>(version);
        MVScore score;
        EXPECT_EQ(Load(b, score), 1) << version;
        EXPECT_EQ(score.staveCount, 1u) << version;
    }
    // The same chunks in a file of version 3 mean nothing to its reader.
    Bytes b = legacy;
    b[10] = 3;
    MVScore score;
    // Unknown chunks are passed over and not treated as damage, so the load reports success and
    // only the empty score shows that the other reader was used.
    EXPECT_EQ(Load(b, score), 1);
    EXPECT_EQ(score.staveCount, 0u);
}

TEST_F(MVScoreLegacy, BoundsRefuseTheFile)
{
    Score many = OneVoice({});
    Note chord = Quarter(1);
    // 129 pitches in one chord refuse the whole file; the chord is not shortened.
    chord.pitches.assign(129, Pitch{});
    many.bars[0].cells[0].voices[0].notes = {chord};
    MVScore score;
    EXPECT_EQ(Load(Write(many), score), 0);
    EXPECT_EQ(score.barCount, 0u);

    Score marks = OneVoice({Quarter(1)});
    marks.bars[0].cells[0].dynamics.assign(257, Dynamics{});
    MVScore second;
    EXPECT_EQ(Load(Write(marks), second), 0);
    EXPECT_EQ(second.staveCount, 0u);

    // Empty bar records for more cells than a score holds.
    Score wide;
    wide.parts = {Part{"p", std::vector<Stave>(64, Stave{})}};
    // 64 staves by 4097 bars make 262208 cells. The bars contain no cell records, so the limit has
    // to be applied to the product of the two counts and not to the records read.
    wide.bars.assign(4097, Bar{});
    MVScore third;
    EXPECT_EQ(Load(Write(wide), third), 0);
    EXPECT_EQ(third.staveCount, 0u);
}

TEST_F(MVScoreLegacy, CraftedAndTruncatedInputs)
{
    Score s;
    s.parts = {Part{"A", {Stave{"a", 1}, Stave{"b", 2}}}};
    Bar bar;
    bar.cells.resize(2);
    bar.cells[0].writeKey = true;
    bar.cells[0].accidentals = 2;
    bar.cells[0].voices[0].notes = {Quarter(1), Quarter(1, 40), Rest(1)};
    bar.cells[1].voices[1].notes = {Quarter(2, 20)};
    bar.cells[0].texts = {CellText{}};
    bar.cells[1].dynamics = {Dynamics{}};
    s.bars = {bar, bar};
    s.slurs = {{{0, 0, 0, 0}, {1, 0, 0, 1}}};
    s.systems = {System{}};
    s.globals = {sdf::Text(0x1010, "T"), Double(0x1100, 210)};
    const Bytes whole = Write(s);
    {
        MVScore score;
        // The untouched bytes must load first; otherwise the failures expected below would prove
        // nothing.
        ASSERT_EQ(Load(whole, score), 1);
    }
    // Every cut inside the root is damage, never half a score (the
    // trailer is the caller's to read).
    for (size_t cut = 12; cut < whole.size() - 4; cut += 7) {
        const Bytes b(whole.begin(), whole.begin() + static_cast<long>(cut));
        MVScore score;
        EXPECT_FALSE(LoadFromBuffer(b, score)) << cut;
        EXPECT_EQ(score.barCount, 0u) << cut;
    }
    // Flipped bytes and lengths: whatever loads, nothing crashes or leaks.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        Bytes b = whole;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            b[12 + random() % (b.size() - 12)] ^= static_cast<unsigned char>(1u << (random() % 8));
        MVScore score;
        // The result is ignored because a flipped bit may leave a readable file. The flips start
        // at byte 12, so the header stays intact and the damage reaches the chunk reader.
        LoadFromBuffer(b, score);
    }
    // A root that claims more than the file holds, and a chunk length past
    // the root.
    Bytes longRoot = whole;
    longRoot[16] = 0xFF;
    MVScore a;
    EXPECT_EQ(Load(longRoot, a), 0);
    EXPECT_EQ(a.barCount, 0u);
    Bytes inner = whole;
    // The first chunk inside the root starts at 24. After four bytes of id and type comes its
    // eight-byte length, so this sets the highest byte and makes the length close to the largest
    // signed 64-bit value, where adding it to an offset could overflow.
    inner[24 + 4 + 7] = 0x7F;
    MVScore b;
    EXPECT_EQ(Load(inner, b), 0);
}
