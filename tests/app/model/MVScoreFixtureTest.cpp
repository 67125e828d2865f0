/*
 * Pins down what the shared score builders and the text dump produce, because other model tests
 * decide by comparing dumps whether an operation changed a score. The ready-made score is checked
 * field by field. The dump is then compared between two equal scores and against a literal text.
 * Last, an id table kept between calls shows that the dump also notices when an object is swapped
 * for one with the same contents.
 */
#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

TEST(MVScoreFixture, EveryStaffTypeScore)
{
    auto score = mvtest::MakeEveryStaffTypeScore(6, 4);
    ASSERT_EQ(score->GetPartCount(), 4u);
    ASSERT_EQ(score->staveCount, 6u);
    EXPECT_EQ(score->staves[3]->staffType, MVStaffTypeTablature);
    EXPECT_EQ(score->staves[3]->lineCount, 6u);
    // The count is asserted first because the next check indexes the list. The link between the
    // two staves has to be seen from both ends.
    ASSERT_EQ(score->staves[2]->linkedStaves.GetCount(), 1u);
    EXPECT_EQ(score->staves[2]->linkedStaves[0], score->staves[3]);
    EXPECT_EQ(score->staves[3]->linkedStaves[0], score->staves[2]);
    EXPECT_EQ(score->staves[4]->staffType, MVStaffTypePercussion);
    EXPECT_EQ(score->staves[4]->drumKitMapId, 0u);
    EXPECT_EQ(score->staves[5]->staffType, MVStaffTypeNumbered);
    EXPECT_EQ(score->GetCell(5, 3)->clef, MVClefTablature);
    EXPECT_EQ(score->GetCell(0, 2)->key, 0);
    EXPECT_EQ(score->GetCell(1, 2)->key, 2);
    EXPECT_EQ(score->bars[1]->timeSignature.beats, 4u);
    EXPECT_EQ(score->bars[5]->timeSignature.beats, 3u);
    EXPECT_EQ(score->bars[1]->tempo, 120u);
    EXPECT_EQ(score->bars[4]->tempo, 90u) << "tempo carried from the mark in bar 2";
    ASSERT_EQ(score->systemCount, 2u);
    EXPECT_EQ(score->bars[5]->system, score->systems[1]);
    EXPECT_EQ(score->systems[1]->perStaveCount, 6u);
    EXPECT_FALSE(score->bLayoutDirty);
}

TEST(MVScoreFixture, DumpIsStable)
{
    // The two scores live at different addresses, so equal text means that objects appear by
    // number and not by address.
    auto a = mvtest::MakeEveryStaffTypeScore(3, 2);
    auto b = mvtest::MakeEveryStaffTypeScore(3, 2);
    EXPECT_EQ(mvtest::DumpScore(*a), mvtest::DumpScore(*b));

    // The text itself is fixed, so that it is the same in every run; the
    // commit of the builder laid the bar out.
    auto small = mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Bars(1).Build();
    // An object gets its number where it is first named, not where its own line stands: the bar
    // line names its system, making it #9 before cell #10 and voices #11 to #14, and the page,
    // named last, is #15. A change in visiting order therefore changes this text.
    const std::string expected =
        "score #1 bars=1 staves=1 systems=1/10 pages=1/10\n"
        " page 210x297 paper=5 align=1 staveHeight=8 margins=14/14/20 spacing=3/2+0/0 titleSpacing=15\n"
        " tempo=120/64 repeat=22020 numbers=1/3 strict=0 file=\"\"\n"
        " text #2 type=0 \"Untitled Score\" font(\"\" 10 u4 f1 s0) rgb(0,0,0)\n"
        " text #3 type=1 \"\" font(\"\" 5.64 u4 f1 s0) rgb(0,0,0)\n"
        " text #4 type=2 \"\" font(\"\" 5.64 u4 f1 s0) rgb(0,0,0)\n"
        " text #5 type=3 \"\" font(\"\" 4.233 u4 f1 s0) rgb(0,0,0)\n"
        " fonts font(\"\" 0.5 u4 f1 s2) font(\"\" 0.5 u4 f1 s3) font(\"\" 0.33 u4 f1 s2) font(\"\" 0.5 u4 f1 s2) "
        "font(\"\" 0.3 u4 f1 s0) font(\"\" 0.8 u4 f1 s1) font(\"\" 0.3 u4 f1 s0) font(\"\" 2.822 u4 f1 s0)\n"
        "part #6 at=0 \"Solo\"/\"\" visible=1 staves=[#7]\n"
        "stave #7 index=0 part=#6 name=\"\" type=0 lines=5 dist=1 instr=0 kit=-1 collapsed=0 play=1 transpose=0u0 linked=[]\n"
        "bar #8 index=0 measure=1 rest=0 time=2:4/4 tempo=120/64 width=4 lines=0/0 repeat=0x2 volta=0/0 break=0 "
        "system=#9\n"
        " cell #10 stave=#7 bar=#8 clef=0 key=0 voices #11(0) #12(0) #13(0) #14(0) texts=0\n"
        "system #9 first=0 bars=1 page=#15 staves=[3+0]\n";
    EXPECT_EQ(mvtest::DumpScore(*small), expected);
}

TEST(MVScoreFixture, DumpKeepsIdentity)
{
    auto score = mvtest::MakeEveryStaffTypeScore(2);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*score, ids);
    EXPECT_EQ(mvtest::DumpScore(*score, ids), before);

    // The same settings in a new cell object read differently.
    MVCell* cell = nullptr;
    // The call swaps through its reference argument: given null it puts in a fresh cell and hands
    // the old one out. The second call puts the old cell back, which leaves the fresh one for the
    // test to delete.
    ASSERT_TRUE(score->ReplaceBarCell(score->bars[1], 0, cell));
    EXPECT_NE(mvtest::DumpScore(*score, ids), before);
    ASSERT_TRUE(score->ReplaceBarCell(score->bars[1], 0, cell));
    EXPECT_EQ(mvtest::DumpScore(*score, ids), before);
    delete cell;
    EXPECT_NE(ids.Map().find("#1 0x"), std::string::npos);
}
