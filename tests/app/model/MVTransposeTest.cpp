/*
 * Checks transposition, along with the range, tablature and stem-sharing helpers around it, by
 * building small scores and comparing the outcome with fixed values, mostly held in tables that a
 * loop walks through. Steps count letter names, seven to an octave, with 35 as middle C, while
 * ranges and string pitches count semitones, with 60 as middle C. Step 38 is therefore F4,
 * semitone 65, before a key or accidental alters it. The test of cells, voices, grace notes and
 * rests transposes one score several times, so its later expectations depend on the earlier calls
 * and their order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVTranspose.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::PitchSpec;

// The cell must exist, because the result of GetCell is used unchecked. The loops below treat a
// null note as the end of the voice.
MVNote* FirstNote(MVScore& score, unsigned bar, unsigned stave = 0, unsigned voice = 0)
{
    return score.GetCell(bar, stave)->voices[voice].notes.GetHead();
}

MVNote* NextNote(MVNote* note) { return static_cast<MVNote*>(note->next); }

} // namespace

TEST(MVTranspose, KeyIntervals)
{
    // up and down are the two ways to reach the new tonic, and result is the shorter one. C to G
    // is 7 up or 5 down, so the result is -5. C to F# is 6 either way, and the tie goes up. Tonics
    // that sound the same, such as C# and Db (7 to 12), give 0 in both directions instead of a
    // full octave in one.
    struct Case {
        int from;
        int to;
        int result;
        int up;
        int down;
    };
    // Tonics: C G D A E B F# C# F Bb Eb Ab Db Gb Cb.
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {0, 1, -5, 7, -5},   {0, 2, 2, 2, -10},   {0, 3, -3, 9, -3},
        {0, 4, 4, 4, -8},    {0, 5, -1, 11, -1},  {0, 6, 6, 6, -6},    {0, 7, 1, 1, -11},
        {0, 8, 5, 5, -7},    {0, 9, -2, 10, -2},  {0, 10, 3, 3, -9},   {0, 11, -4, 8, -4},
        {0, 12, 1, 1, -11},  {0, 13, 6, 6, -6},   {0, 14, -1, 11, -1}, {1, 0, 5, 5, -7},
        {2, 0, -2, 10, -2},  {5, 0, 1, 1, -11},   {6, 0, 6, 6, -6},    {7, 12, 0, 0, 0},
        {3, 1, -2, 10, -2},  {99, 1, -5, 7, -5},  {-1, 6, 6, 6, -6},   {6, 15, 6, 6, -6},
    };
    // Key numbers outside 0 to 14 count as C on either side: 99 to 1 gives the same -5 as 0 to 1,
    // and 6 to 15 the same 6 as 6 to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // No row expects 99, so an output that the call leaves unwritten fails.
        int up = 99;
        int down = 99;
        EXPECT_EQ(MVKeySignatureDiffSemitones(static_cast<MVKeyType>(c.from), static_cast<MVKeyType>(c.to), up, down),
                  c.result);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
    }
}

TEST(MVTranspose, Respelling)
{
    struct Expect {
        uint32_t step;
        MVAccidentalType accidental;
        MVAccidentalType preferred;
    };
    // key is the signature in the score, used to spell the result; fromKey is the one in which the
    // written steps are heard before the move.
    struct Case {
        const char* what;
        int key;
        int fromKey;
        MVClefType clef;
        std::vector<PitchSpec> notes; // one single-pitch note each, in order
        MVAccidentalType preferred;   // of every pitch before
        int semitones;
        std::vector<Expect> expected;
    };
    const MVAccidentalType N = MVAccidentalNone;
    const MVAccidentalType S = MVAccidentalSharp;
    const MVAccidentalType F = MVAccidentalFlat;
    const MVAccidentalType Nat = MVAccidentalNatural;
    // Two rows traced: step 38 heard in G is F#, semitone 66, and since C has no sharps it needs a
    // written one even with a move of 0. Step 24 is F2, semitone 41; up one it is 42, which stays
    // on step 24 with a sharp in bass clef but becomes step 25 with a flat in treble clef, where
    // the flat is also stored as the preference. Steps 0 and 74 are semitones 0 and 127, and a
    // move beyond either leaves the pitch as it was.
    const Case cases[] = {
        {"C up one, the second C follows the first", 0, 0, MVClefTreble, {{35}, {35}}, N, 1, {{35, S, N}, {35, N, N}}},
        {"low sharp on treble becomes a flat", 0, 0, MVClefTreble, {{24}}, N, 1, {{25, F, F}}},
        {"the same sharp stays on bass", 0, 0, MVClefBass, {{24}}, N, 1, {{24, S, N}}},
        {"flat key spells flats", 8, 8, MVClefTreble, {{40}}, N, 1, {{41, N, N}}},
        {"preference kept in a flat key", 8, 8, MVClefTreble, {{35}}, S, 1, {{35, S, S}}},
        {"heard in the old key, spelled in the new", 0, 1, MVClefTreble, {{38}}, N, 0, {{38, S, N}}},
        {"down to a natural", 0, 0, MVClefTreble, {{37}}, N, -2, {{36, N, N}}},
        {"a written flat carries to the next E", 0, 0, MVClefTreble, {{37, F}, {37}}, N, 0, {{36, S, N}, {36, N, N}}},
        {"a natural cancels the key", 0, 1, MVClefTreble, {{38, Nat}, {38}}, N, 0, {{38, N, N}, {38, N, N}}},
        {"top of the range holds", 0, 0, MVClefTreble, {{74}}, N, 5, {{74, N, N}}},
        {"bottom of the range holds", 0, 0, MVClefBass, {{0}}, N, -5, {{0, N, N}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("A", {mvtest::Standard()}).Bars(1).Key(0, c.key).Clef(0, 0, c.clef);
        float x = 0.1f;
        for (const PitchSpec& p : c.notes) {
            // Each note stands further right than the one before, so the rows about carried
            // accidentals have a clear earlier and later note in the same bar.
            builder.Note(0, 0, 0, x, MVNoteTypeQuarter, {p});
            x += 0.2f;
        }
        auto score = builder.Build();
        MVCell* cell = score->GetCell(0, 0);
        for (MVNote* n = FirstNote(*score, 0); n; n = NextNote(n))
            n->pitches[0]->preferredAccidental = c.preferred;
        // Both flags are cleared after the setup, so that finding them set below is the work of
        // the transposition. They are expected even in rows where no pitch moves.
        score->bLayoutDirty = false;
        cell->voices[0].bChanged = false;
        score->TransposeCellSemitones(cell, static_cast<MVKeyType>(c.fromKey), c.semitones);
        EXPECT_TRUE(score->bLayoutDirty);
        EXPECT_TRUE(cell->voices[0].bChanged);
        size_t i = 0;
        for (MVNote* n = FirstNote(*score, 0); n; n = NextNote(n), ++i) {
            // Guards the indexing below against surplus notes; the size check after the loop
            // catches missing ones.
            ASSERT_LT(i, c.expected.size());
            EXPECT_EQ(n->pitches[0]->step, c.expected[i].step) << "note " << i;
            EXPECT_EQ(n->pitches[0]->accidental, c.expected[i].accidental) << "note " << i;
            EXPECT_EQ(n->pitches[0]->preferredAccidental, c.expected[i].preferred) << "note " << i;
        }
        EXPECT_EQ(i, c.expected.size());
    }
}

TEST(MVTranspose, CellsVoicesGraceNotesAndRests)
{
    // The change to G in bar 2 splits the stave into bars 0-1 and bars 2-3 for the passage calls.
    // In bar 0 a rest sits in voice 1, between two voices that have to move.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Percussion()})
                     .Bars(4)
                     .Key(2, 1)
                     .Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {35, 37})
                     .Note(0, 0, 2, 0.5f, MVNoteTypeQuarter, {39})
                     .Rest(0, 0, 1, 0.1f, MVNoteTypeQuarter)
                     .Note(1, 0, 0, 0.1f, MVNoteTypeQuarter, {35})
                     .Note(2, 0, 0, 0.1f, MVNoteTypeQuarter, {35})
                     .Note(3, 0, 0, 0.1f, MVNoteTypeQuarter, {35})
                     .Note(0, 1, 0, 0.1f, MVNoteTypeQuarter, {38})
                     .Build();
    MVNote* chord = FirstNote(*score, 0);
    // Grace notes form a chain that starts at the main note and runs outwards, so the second one
    // hangs from the first, not from the chord.
    MVGraceNote* near = mvtest::AddGraceNote(*score, chord, {{36}});
    MVGraceNote* far = mvtest::AddGraceNote(*score, chord, {{40}});
    ASSERT_EQ(chord->graceNotes, near) << "a grace note added later stands further left";
    ASSERT_EQ(near->graceNotes, far);
    MVNote* rest = FirstNote(*score, 0, 0, 1);
    // A rest has a pitch entry too, whose step must survive the transposition unchanged.
    const uint32_t restStep = rest->pitches[0]->step;

    // Up a whole tone: C E -> D F#, A -> B, grace D -> E and A -> B.
    score->TransposeCellSemitones(score->GetCell(0, 0), MVKeyC, 2);
    EXPECT_EQ(chord->pitches[0]->step, 36u);
    EXPECT_EQ(chord->pitches[1]->step, 38u);
    EXPECT_EQ(chord->pitches[1]->accidental, MVAccidentalSharp);
    EXPECT_EQ(FirstNote(*score, 0, 0, 2)->pitches[0]->step, 40u);
    EXPECT_EQ(near->pitches[0]->step, 37u);
    EXPECT_EQ(far->pitches[0]->step, 41u);
    EXPECT_EQ(rest->pitches[0]->step, restStep);

    // Percussion never moves; null cells are ignored.
    score->TransposeCellSemitones(score->GetCell(0, 1), MVKeyC, 2);
    EXPECT_EQ(FirstNote(*score, 0, 1)->pitches[0]->step, 38u);
    score->TransposeCellSemitones(nullptr, MVKeyC, 2);

    // A passage stops at the end cell, or at the change of key in bar 2.
    score->TransposePassageSemitones(score->GetCell(1, 0), MVKeyC, 1, score->GetCell(2, 0));
    EXPECT_EQ(FirstNote(*score, 1)->pitches[0]->accidental, MVAccidentalSharp);
    EXPECT_EQ(FirstNote(*score, 2)->pitches[0]->accidental, MVAccidentalNone);
    // An octave is seven steps: the chord's lower note, already on 36, goes to 43, and the C# of
    // bar 1 goes from 35 to 42. Bar 2 stays on 35.
    score->TransposePassageSemitones(score->GetCell(0, 0), MVKeyC, 12, nullptr);
    EXPECT_EQ(chord->pitches[0]->step, 43u);
    EXPECT_EQ(FirstNote(*score, 1)->pitches[0]->step, 42u);
    EXPECT_EQ(FirstNote(*score, 2)->pitches[0]->step, 35u);
    // A change of key in the starting bar does not stop the passage: bar 2 opens it, and bar 3,
    // still in G, moves along.
    score->TransposePassageSemitones(score->GetCell(2, 0), static_cast<MVKeyType>(1), 12, nullptr);
    EXPECT_EQ(FirstNote(*score, 2)->pitches[0]->step, 42u);
    EXPECT_EQ(FirstNote(*score, 3)->pitches[0]->step, 42u);

    // The whole score, each cell in its own key.
    EXPECT_EQ(score->TransposeSemitones(-12), 4u);
    EXPECT_EQ(chord->pitches[0]->step, 36u);
    EXPECT_EQ(FirstNote(*score, 3)->pitches[0]->step, 35u);
    EXPECT_EQ(FirstNote(*score, 0, 1)->pitches[0]->step, 38u);
}

TEST(MVTranspose, ValidRangeOfCells)
{
    // down and up are the furthest moves allowed, in semitones, down being zero or negative.
    struct Case {
        const char* what;
        MVClefType clef;
        int key;
        std::vector<std::pair<unsigned, PitchSpec>> notes; // voice, pitch
        int down;
        int up;
    };
    // In the treble rows with notes, the limits keep the pitches between 42 and 106: down is 42
    // minus the lowest pitch, up is 106 minus the highest. Middle C gives 42 - 60 = -18 and 106 -
    // 60 = 46. F in G major sounds as 66, hence -24 and 40. A flat on C makes it 59, hence -17 and
    // 47. A cell without notes gets a symmetric range that depends on the clef.
    const Case cases[] = {
        {"empty treble", MVClefTreble, 0, {}, -64, 64},
        {"middle C on treble", MVClefTreble, 0, {{0, {35}}}, -18, 46},
        {"empty bass", MVClefBass, 0, {}, -63, 63},
        {"empty alto", MVClefAlto, 0, {}, -64, 64},
        {"numbered takes no offset", MVClefNumbered, 0, {}, -63, 63},
        {"a sharp carries into a later voice", MVClefTreble, 0, {{0, {38, MVAccidentalSharp}}, {1, {38}}, {1, {35}}}, -18, 40},
        {"the key sharpens F", MVClefTreble, 1, {{0, {38}}}, -24, 40},
        {"a flat lowers the floor's distance", MVClefTreble, 0, {{2, {35, MVAccidentalFlat}}}, -17, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("A", {mvtest::Standard()}).Bars(1).Key(0, c.key).Clef(0, 0, c.clef);
        float x = 0.1f;
        for (const auto& [voice, p] : c.notes) {
            builder.Note(0, 0, voice, x, MVNoteTypeQuarter, {p});
            x += 0.2f;
        }
        auto score = builder.Build();
        // No row expects 1 or -1, so these show whether the call wrote its outputs.
        int down = 1;
        int up = -1;
        score->GetValidTranspositionRange(score->GetCell(0, 0), down, up);
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(up, c.up);
    }
}

TEST(MVTranspose, ValidRangeOverBarsAndStaves)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(3)
                     .Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {35})
                     .Note(1, 0, 0, 0.1f, MVNoteTypeQuarter, {42})
                     .Rest(1, 1, 0, 0.1f, MVNoteTypeQuarter)
                     .Note(2, 1, 0, 0.1f, MVNoteTypeQuarter, {33})
                     .Build();
    // Grace notes count; the grace notes of a rest do not.
    mvtest::AddGraceNote(*score, FirstNote(*score, 0), {{44}});
    // Step 20 lies far below the other notes and would narrow the range of this cell if it
    // counted; the cell is expected to match an empty one.
    mvtest::AddGraceNote(*score, FirstNote(*score, 1, 1), {{20}});

    int down = 0;
    int up = 0;
    // The lowest pitch is C4, 42 - 60 = -18, and the highest is the grace note, 106 - 76 = 30.
    score->GetValidTranspositionRange(score->GetCell(0, 0), down, up);
    EXPECT_EQ(down, -18);
    EXPECT_EQ(up, 30) << "the grace note's E5";
    score->GetValidTranspositionRange(score->GetCell(1, 1), down, up);
    EXPECT_EQ(down, -64);
    EXPECT_EQ(up, 64);
    // A null cell leaves both outputs as the caller set them, unlike an empty cell, which writes
    // the full range.
    down = up = 7;
    score->GetValidTranspositionRange(nullptr, down, up);
    EXPECT_EQ(down, 7);
    EXPECT_EQ(up, 7);

    struct Case {
        const char* what;
        uint32_t first;
        uint32_t count;
        uint32_t stave;
        int down;
        int up;
    };
    // Stave 0: (-18, 30), (-30, 34), (-64, 64). Stave 1: (-64, 64) twice,
    // then A3 (57): (-15, 49).
    const Case cases[] = {
        {"everything", UINT32_MAX, 0, UINT32_MAX, -15, 30},
        {"stave 0", UINT32_MAX, 0, 0, -18, 30},
        {"bar 1 on stave 0", 1, 1, 0, -30, 34},
        {"bars 1-2, every stave", 1, 2, UINT32_MAX, -15, 34},
        {"past the last bar", 3, 5, UINT32_MAX, -128, 128},
        {"no bars", 0, 0, UINT32_MAX, -128, 128},
        {"a count that would wrap", 2, UINT32_MAX, 1, -15, 49},
        {"a missing stave", UINT32_MAX, 0, 9, -128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // down and up still hold the previous row's result, so the call must start afresh and not
        // narrow what it is given.
        score->GetValidTranspositionRange(down, up, c.first, c.count, c.stave);
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(up, c.up);
    }
}

TEST(MVTranspose, InstrumentRangeTable)
{
    // A run of consecutive programs that share one range, with both ends included.
    struct Row {
        unsigned first;
        unsigned last;
        uint8_t low;
        uint8_t high;
    };
    const Row rows[] = {
        {0, 5, 21, 108},     {6, 7, 21, 89},     {8, 8, 48, 113},    {9, 9, 76, 115},    {10, 10, 0, 127},
        {11, 11, 48, 96},    {12, 12, 36, 96},   {13, 13, 60, 108},  {14, 14, 0, 127},   {15, 15, 48, 86},
        {16, 16, 0, 127},    {17, 17, 24, 120},  {18, 19, 0, 127},   {20, 20, 29, 89},   {21, 21, 36, 93},
        {22, 22, 60, 96},    {23, 23, 36, 93},   {24, 31, 40, 84},   {32, 39, 28, 67},   {40, 40, 55, 103},
        {41, 41, 48, 93},    {42, 42, 36, 90},   {43, 43, 28, 67},   {44, 45, 0, 127},   {46, 46, 23, 104},
        {47, 47, 36, 62},    {48, 51, 21, 108},  {52, 54, 34, 84},   {55, 55, 0, 127},   {56, 56, 52, 85},
        {57, 57, 36, 74},    {58, 58, 22, 72},   {59, 59, 0, 127},   {60, 60, 36, 84},   {61, 63, 0, 127},
        {64, 64, 56, 94},    {65, 65, 49, 87},   {66, 66, 44, 82},   {67, 67, 36, 75},   {68, 68, 58, 96},
        {69, 69, 52, 83},    {70, 70, 34, 76},   {71, 71, 50, 94},   {72, 72, 74, 108},  {73, 73, 59, 98},
        {74, 74, 72, 98},    {75, 75, 60, 97},   {76, 78, 0, 127},   {79, 79, 72, 88},   {80, 87, 0, 127},
        {88, 103, 36, 96},   {104, 104, 36, 84}, {105, 105, 48, 87}, {106, 106, 50, 83}, {107, 107, 43, 83},
        {108, 108, 24, 127}, {109, 109, 65, 79}, {110, 110, 55, 103}, {111, 113, 0, 127}, {114, 114, 36, 88},
        {115, 115, 24, 127}, {116, 127, 0, 127},
    };
    // Together with the check after the loop, this proves that the rows cover programs 0 to 127
    // without a gap or an overlap.
    unsigned next = 0;
    for (const Row& row : rows) {
        ASSERT_EQ(row.first, next);
        for (unsigned p = row.first; p <= row.last; ++p) {
            EXPECT_EQ(arInstrumentRange[p].low, row.low) << "program " << p;
            EXPECT_EQ(arInstrumentRange[p].high, row.high) << "program " << p;
        }
        next = row.last + 1;
    }
    EXPECT_EQ(next, 128u);
}

TEST(MVTranspose, OutOfInstrumentRange)
{
    struct Case {
        const char* what;
        mvtest::StaveSpec stave;
        PitchSpec pitch;
        bool out;
    };
    // Both ends of a range belong to it: a piano plays 21 and 108, but not 20 or 109. The
    // accidental counts, as the guitar rows show: step 23 is E2, 40, the lowest note, and its flat
    // falls outside. Percussion and programs beyond the table never report a pitch as out of
    // range.
    const Case cases[] = {
        {"piano G#0 (20)", mvtest::Standard(0), {11, MVAccidentalSharp}, true},
        {"piano A0 (21)", mvtest::Standard(0), {12}, false},
        {"piano C8 (108)", mvtest::Standard(0), {63}, false},
        {"piano C#8 (109)", mvtest::Standard(0), {63, MVAccidentalSharp}, true},
        {"guitar E2 (40)", mvtest::Standard(24), {23}, false},
        {"guitar Eb2 (39)", mvtest::Standard(24), {23, MVAccidentalFlat}, true},
        {"tablature has a range too", mvtest::Tablature(6, 24), {23, MVAccidentalFlat}, true},
        {"drums have none", mvtest::Percussion(), {0}, false},
        {"a program past 127", mvtest::Standard(200), {0}, false},
        {"celesta B2 (47)", mvtest::Standard(8), {27}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto score = mvtest::ScoreBuilder().Part("A", {c.stave}).Bars(1).Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {c.pitch}).Build();
        EXPECT_EQ(FirstNote(*score, 0)->pitches[0]->IsOutOfInstrumentRange(), c.out);
    }
    // A pitch that belongs to no note has no stave to take a program from, and counts as in range.
    MVPitch loose;
    EXPECT_FALSE(loose.IsOutOfInstrumentRange());
}

TEST(MVTranspose, TablatureStringsOfTheStandardTunings)
{
    // Every open string of every built-in tuning plays on itself at fret 0.
    for (unsigned count = 1; count <= MVStringTuningProps::kMaxStrings; ++count) {
        MVStave* stave = MVScore::CreateStave(MVStaffTypeTablature, count);
        stave->Set(MVStaffTypeTablature, count);
        MVStringTuningPresets::MakeDefaultTuning(24, static_cast<uint8_t>(count), stave->tuning);
        for (unsigned s = 0; s < count; ++s) {
            // -1 asks for no particular string, so the stave has to choose the one whose open
            // pitch matches.
            int32_t string = -1;
            EXPECT_EQ(stave->GetStringFretFromSemitone(stave->tuning->GetStringPitch(s), string), 0)
                << count << " strings, string " << s;
            EXPECT_EQ(string, static_cast<int32_t>(s)) << count << " strings";
        }
        // The test owns the stave that CreateStave returns, as no score has taken it.
        delete stave;
    }

    // requested goes in through the string argument, which comes back holding the string chosen.
    struct Case {
        unsigned strings;
        uint32_t semitone;
        int32_t requested;
        int32_t fret;
        int32_t string;
    };
    // With no request, the highest string that is not above the pitch is taken: on six strings 63
    // is fret 4 of string 4, open at 59, and 100 is fret 36 of string 5, open at 64. 39 lies below
    // the lowest string, so the fret is -1 and the string 0. A requested string is kept while the
    // fret is in reach: 61 on string 0 is fret 21, but 62 would be fret 22 and moves to fret 3 of
    // string 4.
    const Case cases[] = {
        {1, 45, -1, 5, 0},   {4, 60, -1, 5, 3},   {6, 63, -1, 4, 4},   {6, 100, -1, 36, 5}, {6, 39, -1, -1, 0},
        {6, 50, 0, 10, 0},   {6, 62, 0, 3, 4},    {6, 61, 0, 21, 0},   {7, 64, -1, 5, 6},   {7, 32, -1, 2, 0},
        {8, 29, -1, -1, 0},  {8, 34, -1, 4, 0},   {9, 68, -1, 4, 7},   {12, 90, -1, 6, 11}, {12, 79, 9, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strings << " strings, semitone " << c.semitone);
        MVStave* stave = MVScore::CreateStave(MVStaffTypeTablature, c.strings);
        stave->Set(MVStaffTypeTablature, c.strings);
        // The guitar strings, not the first preset of the program (4 strings are a ukulele's).
        ASSERT_TRUE(stave->tuning);
        *stave->tuning = MVStringTuningPresets::GetInitialTuning(24, static_cast<uint8_t>(c.strings));
        int32_t string = c.requested;
        EXPECT_EQ(stave->GetStringFretFromSemitone(c.semitone, string), c.fret);
        EXPECT_EQ(string, c.string);
        delete stave;
    }
}

TEST(MVTranspose, PitchOnTabPosition)
{
    // E4 (64) on standard guitar strings.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Tablature(6, 24)})
                     .Bars(1)
                     .Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {37})
                     .Build();
    MVPitch* pitch = FirstNote(*score, 0)->pitches[0];
    struct Case {
        int position;
        bool valid;
    };
    // Positions count upwards from the lowest string, two to a string, so position / 2 is the
    // string. 10 and 11 are string 5, where E4 is open; 8 is string 4 at fret 5; 2 is string 1 at
    // fret 19. 0 and 1 are string 0, where E4 would need fret 24, and 12 is past the last string.
    const Case cases[] = {{10, true}, {11, true}, {8, true}, {2, true}, {0, false}, {1, false}, {12, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MVIsPitchValidOnTabStavePosition(pitch, c.position), c.valid) << "position " << c.position;
    EXPECT_FALSE(MVIsPitchValidOnTabStavePosition(nullptr, 10));
}

TEST(MVTranspose, SharingNotes)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {40})
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 2, 0.52f, MVNoteTypeQuarter, {39})
                     .Build();
    MVCell& cell = *score->GetCell(0, 0);
    MVNote* up = FirstNote(*score, 0, 0, 0);
    MVNote* down = FirstNote(*score, 0, 0, 1);
    MVNote* third = FirstNote(*score, 0, 0, 2);
    // Fixing the stems makes the outcome depend on the directions given here and not on automatic
    // layout.
    auto fix = [](MVNote* n, MVOrientation o) {
        n->bStemFixed = true;
        n->fixedStemOrientation = o;
    };
    fix(up, MVOrientationUp);
    fix(down, MVOrientationDown);
    fix(third, MVOrientationDown);

    // Stem up over a lower down-stem note: apart by more than a step.
    EXPECT_EQ(MVFindSharingNote(cell, *up, 0, kMVRestStep, 1.0f), down);
    // The step about to be added closes the gap to the down stem at 35;
    // the third note overlaps the up stem's heads.
    EXPECT_EQ(MVFindSharingNote(cell, *up, 0, 36, 1.0f), nullptr);
    // Same direction: the nearest one wins.
    EXPECT_EQ(MVFindSharingNote(cell, *third, 0, kMVRestStep, 1.0f), down);
    // The offset shifts the note before distances are measured: 0.5 + 0.02 lands on the third note
    // at 0.52, which then is nearer than the up stem at 0.5.
    EXPECT_EQ(MVFindSharingNote(cell, *down, 0.02f, kMVRestStep, 1.0f), third);
    EXPECT_EQ(MVFindSharingNote(cell, *third, 0, kMVRestStep, 0.01f), nullptr) << "too far";
    fix(up, MVOrientationAuto);
    EXPECT_EQ(MVFindSharingNote(cell, *up, 0, kMVRestStep, 1.0f), nullptr) << "an undecided stem shares nothing";
}
