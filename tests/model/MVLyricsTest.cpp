/*
 * Checks how a score links lyrics to notes and how colours and fonts set per verse fall back to
 * the score's defaults. Each test builds a one-bar score with the fixture's builder and works on
 * it directly; the helpers fetch the first note and create, bind and attach a lyric in one step. A
 * lyric that was detached, or never attached, is deleted by the test itself.
 */
#include <gtest/gtest.h>

#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

MVNote* FirstNote(MVScore& score)
{
    return score.bars[0]->GetCell(0)->voices[0].notes.GetHead();
}

MVLyric* Attach(MVScore& score, MVNote* note, unsigned char verse, float y, const char* text)
{
    // The note and the height reach the lyric through its binding, which has to be set before
    // AttachLyric, as that call is given no note.
    MVLyric* lyric = score.CreateLyric(verse);
    MVCellBinding b;
    b.note = note;
    b.y = y;
    score.SetLyricBinding(*lyric, b);
    score.SetLyricString(*lyric, text);
    score.AttachLyric(lyric, nullptr);
    return lyric;
}

} // namespace

TEST(MVLyricsTest, AttachDetachAndSearchKeepListOrder)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Note(0, 0, 0, 0, MVNoteTypeQuarter, {35}).Build();
    MVNote* note = FirstNote(*score);
    ASSERT_NE(note, nullptr);
    MVLyric* a = Attach(*score, note, 1, 2.0f, "la");
    MVLyric* b = Attach(*score, note, 1, 3.0f, "li");
    MVLyric* c = Attach(*score, note, 2, 2.5f, "lo");
    EXPECT_EQ(note->lyrics.GetHead(), a);
    // Lyrics a and b are both of verse 1: 2.6 is 0.6 from a and 0.4 from b, so b wins. Lyric c at
    // 2.5 is nearer still but belongs to verse 2.
    EXPECT_EQ(note->SearchLyric(1, 2.6f), b);
    EXPECT_EQ(note->SearchLyric(1, 2.5f), a); // tie: the earlier one
    EXPECT_EQ(note->SearchLyric(3, 2.5f), nullptr);
    // DetachLyric returns the lyric before the one it takes out: removing b gives a and links a to
    // c, removing the head gives null.
    EXPECT_EQ(score->DetachLyric(b), a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(score->DetachLyric(a), nullptr);
    EXPECT_EQ(note->lyrics.GetHead(), c);
    delete a;
    delete b;
}

TEST(MVLyricsTest, BadInputDoesNothing)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    MVLyric* loose = score->CreateLyric(0);
    EXPECT_EQ(loose->GetCell(), nullptr);
    score->AttachLyric(nullptr, nullptr);
    score->AttachLyric(loose, nullptr);
    score->AttachLyricAtFirst(loose);
    EXPECT_EQ(score->DetachLyric(loose), nullptr);
    EXPECT_EQ(score->DetachLyric(nullptr), nullptr);
    score->SetLyricString(*loose, nullptr);
    EXPECT_EQ(loose->next, nullptr);
    // The calls for verses 6 and 9 must leave both lists empty, not grow them to six and nine
    // entries.
    score->SetLyricColor(6, LGuiColor{1, 2, 3});
    score->SetLyricFont(9, LFontAttributes("X", 3.0f, 4));
    EXPECT_TRUE(score->verseLyricColors.IsEmpty());
    EXPECT_TRUE(score->verseLyricFonts.IsEmpty());
    delete loose;
}

TEST(MVLyricsTest, VerseColourFillsEarlierVersesUnflagged)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    // Cleared first, so that the flag seen below can only come from the colour change.
    score->bLayoutDirty = false;
    score->SetLyricColor(4, LGuiColor{100, 0, 0});
    EXPECT_TRUE(score->bLayoutDirty);
    // The list grows to four entries to hold verse 4. Verses 1 to 3 are mere fillers and follow
    // the default colour, even one set later, as the green of 7 shows.
    ASSERT_EQ(score->verseLyricColors.GetCount(), 4u);
    EXPECT_EQ(score->GetLyricColor(4).red, 100);
    score->SetDefaultLyricColor(LGuiColor{0, 7, 0});
    for (unsigned char v = 1; v <= 3; ++v)
        EXPECT_EQ(score->GetLyricColor(v).green, 7) << int(v);
    EXPECT_EQ(score->GetLyricColor(4).red, 100);
}

TEST(MVLyricsTest, VerseFontNeedsFamilyAndSize)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    score->SetLyricFont(3, LFontAttributes("Serif", 4.0f, 4));
    ASSERT_EQ(score->verseLyricFonts.GetCount(), 3u);
    // Compares addresses: for a filler entry the default font object itself is returned.
    EXPECT_EQ(&score->GetLyricFont(1), &score->defaultLyricFont);
    EXPECT_FLOAT_EQ(score->GetLyricFont(3).size, 4.0f);
    score->SetLyricFont(3, LFontAttributes("", 4.0f, 4));
    EXPECT_EQ(&score->GetLyricFont(3), &score->defaultLyricFont);
}
