// Bars made from the song's meters, note values of tick lengths, keys and
// estimated triplets.

#include <gtest/gtest.h>

#include "app/interchange/MVMidiImport.h"

namespace {

// A quarter is 480 ticks here, and the tick numbers in the tests below rest on that: a 4/4 bar
// lasts 1920 ticks, a 3/4 bar 1440, a 2/4 bar 960.
LMidiSong Song()
{
    LMidiSong song(1);
    song.timeDivision = 480;
    return song;
}

// With no meter in the song the bars come out as 4/4. A tick just short of a bar line counts for
// the bar after it: 1918 is still in bar 0, while 1919 is already in bar 1, whose start is 1920.
TEST(MVMidiImportBars, TicksToBarsAndBarStarts)
{
    LMidiSong song = Song();
    MVScore score;
    MVMidiImportConfig config;
    MVMidiImport import(song, score, config);
    const int rows[][3] = {{0, 0, 0}, {1918, 0, 0}, {1919, 1, 1920}, {1920, 1, 1920}, {5000, 2, 3840}};
    for (const auto& row : rows) {
        EXPECT_EQ(import._GetBarIndexFromMidiTick(row[0]), static_cast<uint32_t>(row[1])) << row[0];
        EXPECT_EQ(import._GetBarTickFromMidiTick(row[0]), row[2]) << row[0];
    }
    // Bars are made as far as the ticks asked for: 5000 lies between 3840 and 5760, in bar 2, so
    // there are three.
    EXPECT_EQ(score.barCount, 3u);
}

TEST(MVMidiImportBars, MetersGiveBarsWithoutAnEmptyBarBeforeAChange)
{
    LMidiSong song = Song();
    // The last argument is the power of two of the beat unit, as MIDI files store it: 2 stands for
    // quarters.
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(3840, 3, 2));
    MVScore score;
    MVMidiImportConfig config;
    MVMidiImport import(song, score, config);
    EXPECT_EQ(import._GetBarIndexFromMidiTick(3840), 2u) << "two 4/4 bars, then the 3/4 bar";
    EXPECT_EQ(import._GetBarTickFromMidiTick(3840), 3840);
    // One 3/4 bar after the change, at 5280, the next bar starts.
    EXPECT_EQ(import._GetBarIndexFromMidiTick(3840 + 1440), 3u);
    ASSERT_EQ(score.barCount, 4u);
    EXPECT_EQ(score.bars[1]->timeSignature.beats, 4u);
    EXPECT_EQ(score.bars[2]->timeSignature.beats, 3u);
    EXPECT_EQ(score.bars[2]->timeSignature.beatUnit, 4u);
}

TEST(MVMidiImportBars, ALateTickMakesTheBarsOfEveryMeterBeforeIt)
{
    LMidiSong song = Song();
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(1920, 3, 2));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(3360, 2, 2));
    MVScore score;
    MVMidiImportConfig config;
    MVMidiImport import(song, score, config);
    // The bars start at 0, 1920, 3360 and 4320. The first call already asks for a tick past both
    // changes, so it has to make the bars of all three meters on its way.
    EXPECT_EQ(import._GetBarIndexFromMidiTick(5000), 3u);
    EXPECT_EQ(import._GetBarTickFromMidiTick(5000), 4320);
    ASSERT_EQ(score.barCount, 4u);
    const unsigned beats[] = {4, 3, 2, 2};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(score.bars[b]->timeSignature.beats, beats[b]) << b;
    // Asking again for earlier ticks finds the bars already there; the count below stays at four.
    EXPECT_EQ(import._GetBarIndexFromMidiTick(1920), 1u);
    EXPECT_EQ(import._GetBarTickFromMidiTick(100), 0);
    EXPECT_EQ(score.barCount, 4u);
}

TEST(MVMidiImportBars, MetersNoBarCanHoldAreLeftOut)
{
    // No beats at all, or beat units of 2 to the power of 32, 255 and 9 (a 512th). Each is passed
    // over, and the bars are 4/4 as if the song had no meter.
    for (const auto& bad : {LMidiTimeSignatureEvent(0, 0, 2), LMidiTimeSignatureEvent(0, 4, 32),
                            LMidiTimeSignatureEvent(0, 4, 255), LMidiTimeSignatureEvent(0, 4, 9)}) {
        LMidiSong song = Song();
        song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(bad));
        MVScore score;
        MVMidiImportConfig config;
        MVMidiImport import(song, score, config);
        EXPECT_EQ(import._GetBarIndexFromMidiTick(1920), 1u) << int(bad.numerator) << "/" << int(bad.denominator);
        EXPECT_EQ(score.bars[0]->timeSignature.beats, 4u);
        EXPECT_EQ(score.bars[0]->timeSignature.beatUnit, 4u);
    }
}

TEST(MVMidiImportBars, KeySignatureMapping)
{
    // Sharps keep their number, 1 to 7; flats follow them, so one flat is 8 and seven are 14.
    // Counts beyond seven either way give 0, the key without signs.
    const int rows[][2] = {{0, 0}, {3, 3}, {7, 7}, {-1, 8}, {-2, 9}, {-7, 14}, {8, 0}, {-8, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(MVMidiImport::_MidiKeyToCSKey(LMidiKeySignatureEvent(0, static_cast<int8_t>(row[0]), 0)), row[1])
            << row[0];
}

// Lengths are matched in units of 64 to a quarter, 7.5 ticks each here. The remainder is the
// length less the value chosen, so it is negative when the value is longer: 900 ticks become a
// half of 960, remainder -60. 600 ticks, 80 units, lie midway between a quarter (64) and a dotted
// one (96), and the longer wins.
TEST(MVMidiImportBars, NoteValuesOfLengths)
{
    const struct {
        unsigned ticks;
        bool made;
        int type;
        unsigned dots;
        int remainder;
    } rows[] = {
        {480, true, MVNoteTypeQuarter, 0, 0},   {481, true, MVNoteTypeQuarter, 0, 1},
        {720, true, MVNoteTypeQuarter, 1, 0},   {600, true, MVNoteTypeQuarter, 1, -120}, // 80 units
        {540, true, MVNoteTypeQuarter, 0, 60},                                          // 72 units
        {900, true, MVNoteTypeHalf, 0, -60},                                            // 120 units
        {1920, true, MVNoteTypeWhole, 0, 0},    {2880, true, MVNoteTypeWhole, 1, 0},
        {30, true, MVNoteTypeSixtyFourth, 0, 0}, {20, false, 0, 0, 0}, // 3 units: no value
    };
    for (const auto& row : rows) {
        MVScore score;
        MVNote note;
        // A start value no row expects, so a remainder left unwritten shows up.
        int remainder = 12345;
        ASSERT_EQ(MVMidiImport::_SetNoteTypeFromDuration(row.ticks, 480, score, note, remainder), row.made)
            << row.ticks;
        if (!row.made)
            continue;
        EXPECT_EQ(note.noteType, row.type) << row.ticks;
        EXPECT_EQ(note.dots, row.dots) << row.ticks;
        EXPECT_EQ(remainder, row.remainder) << row.ticks;
    }
}

TEST(MVMidiImportBars, EstimatedTriplets)
{
    // Both start values are wrong answers, so the call has to set them.
    MVNoteType type = MVNoteTypeWhole;
    unsigned dots = 9;
    // A triplet quarter is two thirds of 480, or 320 ticks; one tick more is still taken. A
    // triplet eighth is 160.
    ASSERT_TRUE(MVMidiImport::_EstimateTriplet(321, 480, type, dots));
    EXPECT_EQ(type, MVNoteTypeQuarter);
    EXPECT_EQ(dots, 0u);
    ASSERT_TRUE(MVMidiImport::_EstimateTriplet(160, 480, type, dots));
    EXPECT_EQ(type, MVNoteTypeEighth);
    EXPECT_FALSE(MVMidiImport::_EstimateTriplet(1, 480, type, dots));
}

TEST(MVMidiImportBars, SpanAcrossBarsRunsToEachBarLineAndTakesWholeMiddleBars)
{
    // The span runs from the middle of bar 2 to the middle of bar 4: 720 ticks, a whole bar of
    // 1440, then 720 again, giving a dotted quarter, a dotted half and a dotted quarter.
    LMidiSong song = Song();
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 3, 2));
    MVScore score;
    MVPart* part = MVScore::CreatePart();
    // The part goes into the score first, since the stave is attached to it.
    ASSERT_TRUE(score.AttachPart(part, kMVIndexNone));
    ASSERT_TRUE(score.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 0), part, kMVIndexNone, nullptr, nullptr));
    MVMidiImportConfig config;
    MVMidiImport import(song, score, config);
    LVector<MVNote*> notes;
    int remainder = 0;
    import._ResolveNotes(0, 2 * 1440 + 720, 4 * 1440 + 720, notes, remainder, true);
    ASSERT_EQ(score.barCount, 5u);
    ASSERT_EQ(notes.GetCount(), 3u);
    const struct {
        uint32_t bar;
        int type;
        unsigned dots;
    } want[] = {{2, MVNoteTypeQuarter, 1}, {3, MVNoteTypeHalf, 1}, {4, MVNoteTypeQuarter, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(notes[k]->IsRest());
        EXPECT_EQ(notes[k]->GetCell(), score.GetCell(want[k].bar, 0)) << k;
        EXPECT_EQ(notes[k]->noteType, want[k].type) << k;
        EXPECT_EQ(notes[k]->dots, want[k].dots) << k;
    }
    EXPECT_EQ(remainder, 1);
    // Emptied so that the count below tells only of the second call.
    notes.SetCount(0);
    import._ResolveNotes(0, 100, 101, notes, remainder, false);
    EXPECT_EQ(notes.GetCount(), 0u) << "a span of one tick makes nothing";
}

} // namespace
