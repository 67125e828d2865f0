/*
 * Checks where the lines after lyric syllables, hyphens and extenders, end once a score is laid
 * out. Each test builds a small score, binds syllables to its notes and usually lets CommitChange
 * run the layout, then reads the end points left in the lyric's segments. An empty segment list
 * means that no line is drawn. The last tests cover input that gives no line and the score's count
 * of attached lyrics, which decides whether the lyric pass runs at all.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Walks the first voice of the bar's first cell and gives null when the voice has too few entries.
// The bar itself must exist, as its index is not checked.
MVNote* NoteAt(MVScore& score, unsigned bar, unsigned index)
{
    MVNote* n = score.bars[bar]->GetCell(0)->voices[0].notes.GetHead();
    while (n && index--)
        n = static_cast<MVNote*>(n->next);
    return n;
}

// Binds the syllable to its note and sets text and flags before attaching it, so the score
// receives it complete. No layout happens here: the segments are to be read after CommitChange. A
// test deletes a lyric itself only if it has detached it or never attached it.
MVLyric* Syllable(MVScore& score, MVNote* note, const char* text, float y, bool hyphen, bool extender)
{
    MVLyric* lyric = score.CreateLyric(1);
    MVCellBinding b;
    b.note = note;
    b.y = y;
    score.SetLyricBinding(*lyric, b);
    score.SetLyricString(*lyric, text);
    lyric->bHyphen = hyphen;
    lyric->bExtender = extender;
    score.AttachLyric(lyric, nullptr);
    return lyric;
}

// One bar of two quarter notes on one stave.
std::unique_ptr<MVScore> TwoQuarters()
{
    return mvtest::ScoreBuilder()
        .Part("P", {mvtest::Standard()})
        .Bars(1)
        .Note(0, 0, 0, 0, MVNoteTypeQuarter, {35})
        .Note(0, 0, 0, 1, MVNoteTypeQuarter, {36})
        .Build();
}

} // namespace

TEST(MVLyricsLayoutTest, HyphenEndsAtNextSyllableInOneSystem)
{
    auto score = TwoQuarters();
    MVNote* a = NoteAt(*score, 0, 0);
    MVNote* b = NoteAt(*score, 0, 1);
    ASSERT_TRUE(a && b);
    MVLyric* first = Syllable(*score, a, "Hal", 1.5f, true, false);
    MVLyric* plain = Syllable(*score, b, "lo", 1.6f, false, false);
    score->CommitChange();
    ASSERT_EQ(first->segments.GetCount(), 1u);
    const MVBindingPosition& p = first->segments[0];
    EXPECT_EQ(p.binding.note, b);
    // The two syllables sit at 1.5 and 1.6, and the line's end takes the height of the syllable it
    // starts from.
    EXPECT_FLOAT_EQ(p.binding.y, 1.5f); // one system: the line stays level
    EXPECT_EQ(p.cell, score->bars[0]->GetCell(0));
    EXPECT_TRUE(plain->segments.IsEmpty());
    EXPECT_TRUE(first->bSegmentsChanged);
}

TEST(MVLyricsLayoutTest, ExtenderStopsBeforeRestOrHasNoLine)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 1, MVNoteTypeQuarter, {36})
                     .Note(0, 0, 0, 2, MVNoteTypeQuarter, {37})
                     .Rest(0, 0, 0, 3, MVNoteTypeQuarter)
                     .Build();
    MVNote* third = NoteAt(*score, 0, 2);
    MVLyric* held = Syllable(*score, NoteAt(*score, 0, 0), "Ah", 1.5f, false, true);
    MVLyric* beforeRest = Syllable(*score, third, "oh", 2.5f, false, true);
    // Puts this syllable in another verse than "Ah", whose line runs on to the same third note.
    beforeRest->verse = 2;
    score->CommitChange();
    ASSERT_EQ(held->segments.GetCount(), 1u);
    // The held line ends just past the third note, the last one before the rest. The syllable on
    // that note has the rest directly after it, so it gets no line.
    EXPECT_FLOAT_EQ(held->segments[0].binding.x, third->GetBarPosition() + 0.325f);
    EXPECT_TRUE(beforeRest->segments.IsEmpty());
    // The last note of the voice has nothing to hold over.
    MVLyric* last = Syllable(*score, NoteAt(*score, 0, 3), "x", 1.5f, false, true);
    score->CommitChange();
    EXPECT_TRUE(last->segments.IsEmpty());
}

// With one bar to a system the hyphen has to cross a break. Its three stored points are the right
// end of the first system, the start of the next one at x 0, and the note of the next syllable.
// The part after the break takes that syllable's height, 1.8, and not the 1.5 it started from.
TEST(MVLyricsLayoutTest, HyphenAcrossSystemBreakGivesTwoSegments)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(1)
                     .Note(0, 0, 0, 0, MVNoteTypeWhole, {35})
                     .Note(1, 0, 0, 0, MVNoteTypeWhole, {36})
                     .Build();
    ASSERT_GE(score->systemCount, 2u);
    MVLyric* first = Syllable(*score, NoteAt(*score, 0, 0), "Hal", 1.5f, true, false);
    Syllable(*score, NoteAt(*score, 1, 0), "lo", 1.8f, false, false);
    score->CommitChange();
    ASSERT_EQ(first->segments.GetCount(), 3u);
    const MVBar* bar0 = score->bars[0];
    EXPECT_EQ(first->segments[0].cell, bar0->GetCell(0));
    EXPECT_FLOAT_EQ(first->segments[0].binding.x, bar0->bodyWidth + bar0->extraWidth - 0.4f);
    EXPECT_EQ(first->segments[1].cell, score->bars[1]->GetCell(0));
    EXPECT_FLOAT_EQ(first->segments[1].binding.x, 0.0f);
    EXPECT_FLOAT_EQ(first->segments[1].binding.y, 1.8f);
    EXPECT_EQ(first->segments[2].binding.note, NoteAt(*score, 1, 0));
    EXPECT_FLOAT_EQ(first->segments[2].binding.y, 1.8f);
}

TEST(MVLyricsLayoutTest, BadInputLeavesNoLine)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0, MVNoteTypeQuarter, {35})
                     .Build();
    MVNote* note = NoteAt(*score, 0, 0);
    MVLyric* empty = Syllable(*score, note, "", 1.5f, true, true);
    MVLyric* loose = score->CreateLyric(1);
    loose->bHyphen = true;
    score->SetLyricString(*loose, "x");
    // Cleared beforehand so that the check below can tell whether the layout touched a lyric that
    // is bound to no note.
    loose->bSegmentsChanged = false;
    // Called directly, because the second lyric was never attached to the score. The first has a
    // note but no text, the second a text but no note, and either lack is enough to give no line.
    score->ComputeLyricLayout(*empty, *note);
    score->ComputeLyricLayout(*loose, *note);
    EXPECT_TRUE(empty->segments.IsEmpty());
    EXPECT_TRUE(loose->segments.IsEmpty());
    EXPECT_FALSE(loose->bSegmentsChanged);
    delete loose;
}

TEST(MVLyricsLayoutTest, ThePassSeesLyricsOnlyWhileTheScoreHoldsSome)
{
    auto score = TwoQuarters();
    MVNote* a = NoteAt(*score, 0, 0);
    MVNote* b = NoteAt(*score, 0, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(score->lyricCount, 0u) << "a score without lyrics skips the pass";

    MVLyric* first = Syllable(*score, a, "Hal", 1.5f, true, false);
    MVLyric* second = Syllable(*score, b, "lo", 1.5f, false, false);
    EXPECT_EQ(score->lyricCount, 2u);
    score->CommitChange();
    ASSERT_EQ(first->segments.GetCount(), 1u);

    // Detaching one leaves the other laid out by the next pass.
    score->DetachLyric(second);
    EXPECT_EQ(score->lyricCount, 1u);
    // Empties the result of the first pass, so that the single segment found afterwards must come
    // from the second one. The layout is marked dirty by hand for the same reason: the pass has to
    // run again.
    first->segments.SetCount(0);
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(first->segments.GetCount(), 1u) << "the hyphen now runs to the last note";
    score->DetachLyric(first);
    score->DetachLyric(first);
    EXPECT_EQ(score->lyricCount, 0u) << "a lyric detached twice counts once";
    // Both lyrics were detached above, so the test has to delete them itself.
    delete first;
    delete second;
}
