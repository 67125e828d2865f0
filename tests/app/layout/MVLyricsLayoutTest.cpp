/*
 * Attaches lyrics to the notes of small built scores, runs the layout through CommitChange and
 * checks the end points it leaves in each lyric's segments. A segment entry is a point and not a
 * whole line: the syllable's own start is left out, and each system break the line crosses adds
 * two entries, one closing the line and one opening it again. The checks only mean something after
 * a commit, since attaching a lyric or adding a note does not fill the segments by itself. The
 * last test measures default verse heights, which need no lyrics at all.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/MVScoreFixture.h"

namespace {

MVNote* NoteAt(MVScore& score, unsigned bar, unsigned index)
{
    // Only voice 0 of the top stave is walked, so an index counts places in that voice and not in
    // the bar.
    MVNote* n = score.bars[bar]->GetCell(0)->voices[0].notes.GetHead();
    // Testing n first ends the walk at the end of the list, so an index past the last note gives
    // null. Index 0 returns the head without a step.
    while (n && index--)
        n = static_cast<MVNote*>(n->next);
    return n;
}

// Makes a verse 1 syllable and attaches it once its note, height, text and line flags are set. The
// score keeps an attached lyric; the tests delete only those they detached or never attached.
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
    // The two heights differ (1.5 and 1.6) so that the check on y can tell which syllable the line
    // took its height from.
    MVLyric* first = Syllable(*score, a, "Hal", 1.5f, true, false);
    MVLyric* plain = Syllable(*score, b, "lo", 1.6f, false, false);
    score->CommitChange();
    ASSERT_EQ(first->segments.GetCount(), 1u);
    const MVBindingPosition& p = first->segments[0];
    EXPECT_EQ(p.binding.note, b);
    EXPECT_FLOAT_EQ(p.binding.y, 1.5f); // one system: the line stays level
    EXPECT_EQ(p.cell, score->bars[0]->GetCell(0));
    EXPECT_TRUE(plain->segments.IsEmpty());
    EXPECT_TRUE(first->bSegmentsChanged);
}

// An extender runs on to the last note before a rest, here the third. A syllable whose very next
// entry is the rest has nothing to run to and gets no segments.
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
    // With "oh" in verse 2, the verse 1 extender from "Ah" still passes over the second note and
    // ends at the third, although that note carries a syllable of its own.
    beforeRest->verse = 2;
    score->CommitChange();
    ASSERT_EQ(held->segments.GetCount(), 1u);
    // The end is a plain bar position, 0.325 beyond the start of the last held note.
    EXPECT_FLOAT_EQ(held->segments[0].binding.x, third->GetBarPosition() + 0.325f);
    EXPECT_TRUE(beforeRest->segments.IsEmpty());
    // The last note of the voice has nothing to hold over.
    MVLyric* last = Syllable(*score, NoteAt(*score, 0, 3), "x", 1.5f, false, true);
    // The syllable was attached after the first commit, so without a second one its segments would
    // be empty for lack of a layout.
    score->CommitChange();
    EXPECT_TRUE(last->segments.IsEmpty());
}

// A syllable on the voice's last note reaches a note entered later in a
// following bar: the layout of that bar alone draws the line.
TEST(MVLyricsLayoutTest, ALineReachesANoteEnteredInALaterBar)
{
    for (const bool hyphen : {false, true}) {
        SCOPED_TRACE(hyphen ? "hyphen" : "extender");
        auto score = mvtest::ScoreBuilder()
                         .Part("P", {mvtest::Standard()})
                         .Bars(3)
                         .Note(0, 0, 0, 1, MVNoteTypeQuarter, {35})
                         .Build();
        // Exactly one of the two flags is set in each round, so each kind of line is tested alone.
        MVLyric* lyric = Syllable(*score, NoteAt(*score, 0, 0), "la", 1.5f, hyphen, !hyphen);
        score->bLayoutWhole = true;
        score->CommitChange();
        // Confirms the starting point: a layout has run and found no note to lead to, so a line
        // seen later can only come from the added note.
        ASSERT_TRUE(lyric->segments.IsEmpty());
        // Bar 1 stays empty, so the search for the next note has to cross a bar without notes.
        mvtest::AddNote(*score, 2, 0, 0, 0.5f, MVNoteTypeQuarter, {36});
        score->CommitChange();
        EXPECT_EQ(lyric->segments.GetCount(), 1u);
    }
}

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
    // One break gives three entries: 0 closes the line in the first system, 1 opens it in the
    // second and 2 ends it at the next syllable.
    ASSERT_EQ(first->segments.GetCount(), 3u);
    const MVBar* bar0 = score->bars[0];
    EXPECT_EQ(first->segments[0].cell, bar0->GetCell(0));
    // The closing point stands 0.4 short of the bar's full width, which is body plus extra width.
    EXPECT_FLOAT_EQ(first->segments[0].binding.x, bar0->bodyWidth + bar0->extraWidth - 0.4f);
    EXPECT_EQ(first->segments[1].cell, score->bars[1]->GetCell(0));
    EXPECT_FLOAT_EQ(first->segments[1].binding.x, 0.0f);
    // After the break the line takes the height of the syllable it leads to, 1.8, and not the 1.5
    // of the one it started from.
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
    // Cleared after the text is set, so that a true flag at the end could only come from the
    // ComputeLyricLayout call below.
    loose->bSegmentsChanged = false;
    score->ComputeLyricLayout(*empty, *note);
    score->ComputeLyricLayout(*loose, *note);
    EXPECT_TRUE(empty->segments.IsEmpty());
    EXPECT_TRUE(loose->segments.IsEmpty());
    EXPECT_FALSE(loose->bSegmentsChanged);
    // This lyric was never attached, so the test has to free it.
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
    // Emptied by hand so that the count of 1 below proves the pass wrote the segment anew and did
    // not just keep the old one.
    first->segments.SetCount(0);
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(first->segments.GetCount(), 1u) << "the hyphen now runs to the last note";
    score->DetachLyric(first);
    // The count is already 0 here, so a second decrement would take it below zero.
    score->DetachLyric(first);
    EXPECT_EQ(score->lyricCount, 0u) << "a lyric detached twice counts once";
    delete first;
    delete second;
}

TEST(MVLyricsLayoutTest, ExtenderAcrossTwoSystemBreaksEndsAfterItsLastNote)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(3)
                     .Systems(1)
                     .Note(0, 0, 0, 0, MVNoteTypeWhole, {35})
                     .Note(1, 0, 0, 0, MVNoteTypeWhole, {36})
                     .Note(2, 0, 0, 0, MVNoteTypeWhole, {37})
                     .Build();
    ASSERT_EQ(score->systemCount, 3u);
    MVLyric* held = Syllable(*score, NoteAt(*score, 0, 0), "Ah", 1.5f, false, true);
    score->CommitChange();
    // Two breaks at two entries each, plus the final end, make five.
    ASSERT_EQ(held->segments.GetCount(), 5u);
    for (unsigned j = 0; j < 2; ++j) {
        const MVBar* end = score->bars[j];
        // Entry 2j closes the line in bar j and entry 2j + 1 opens it in bar j + 1. For j = 1
        // these are entries 2 and 3, in bars 1 and 2.
        const MVBindingPosition& close = held->segments[2 * j];
        const MVBindingPosition& open = held->segments[2 * j + 1];
        EXPECT_EQ(close.cell, end->GetCell(0)) << j;
        EXPECT_FLOAT_EQ(close.binding.x, end->bodyWidth + end->extraWidth - 0.4f) << j;
        EXPECT_EQ(open.cell, score->bars[j + 1]->GetCell(0)) << j;
        EXPECT_FLOAT_EQ(open.binding.x, 0.0f) << j;
        // No later syllable sets a height here, so the line keeps its own 1.5 in each system.
        EXPECT_FLOAT_EQ(open.binding.y, 1.5f) << j;
    }
    const MVBindingPosition& last = held->segments[4];
    EXPECT_EQ(last.cell, score->bars[2]->GetCell(0));
    // Unlike a hyphen, which is bound to the note of the next syllable, an extender ends at a free
    // position in the cell.
    EXPECT_EQ(last.binding.note, nullptr);
    EXPECT_FLOAT_EQ(last.binding.x, NoteAt(*score, 2, 0)->GetBarPosition() + 0.325f);
}

// The layout rewrites a lyric's segments only when what its nodes show
// changed; a neighbour's edit leaves it alone.
TEST(MVLyricsLayoutTest, OnlyLyricsThatChangedAreMarkedForTheScene)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 1, MVNoteTypeQuarter, {36})
                     .Note(0, 0, 0, 2, MVNoteTypeQuarter, {37})
                     .Build();
    MVLyric* a = Syllable(*score, NoteAt(*score, 0, 0), "hap", 1.5f, true, false);
    MVLyric* b = Syllable(*score, NoteAt(*score, 0, 1), "py", 1.5f, false, false);
    MVLyric* c = Syllable(*score, NoteAt(*score, 0, 2), "day", 1.5f, false, false);
    score->CommitChange();
    // A commit leaves the flags set, so they have to be cleared by hand before each step that
    // checks what was marked anew.
    auto settle = [&] {
        for (MVLyric* l : {a, b, c})
            l->bSegmentsChanged = false;
    };
    settle();
    // Forces a layout with nothing edited, so the false flags show that the result was compared
    // and found equal, not that the pass was skipped.
    score->bLayoutDirty = true;
    score->CommitChange();
    for (MVLyric* l : {a, b, c})
        EXPECT_FALSE(l->bSegmentsChanged) << "an unchanged layout marks nothing";

    // A new text for the middle syllable: only it.
    score->SetLyricString(*b, "pi");
    score->CommitChange();
    EXPECT_FALSE(a->bSegmentsChanged);
    EXPECT_TRUE(b->bSegmentsChanged);
    EXPECT_FALSE(c->bSegmentsChanged);

    // The middle syllable moved: the hyphen that ends at it follows.
    settle();
    MVCellBinding moved = b->binding;
    moved.xOffset = 0.5f;
    score->SetLyricBinding(*b, moved);
    score->CommitChange();
    EXPECT_TRUE(a->bSegmentsChanged);
    ASSERT_EQ(a->segments.GetCount(), 1u);
    // The hyphen's end carries the offset of the syllable it runs to, which is why moving b
    // rewrites a.
    EXPECT_FLOAT_EQ(a->segments[0].binding.xOffset, 0.5f);
    EXPECT_FALSE(c->bSegmentsChanged);

    // The verse colour is drawn by every lyric of the verse.
    settle();
    score->SetLyricColor(1, LGuiColor{9, 9, 9});
    score->CommitChange();
    EXPECT_TRUE(a->bSegmentsChanged && b->bSegmentsChanged && c->bSegmentsChanged);
}

TEST(MVLyricsLayoutTest, DefaultHeightStacksTheVersesAbove)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard(), mvtest::Tablature(6)})
                     .Bars(1)
                     .Note(0, 0, 0, 0, MVNoteTypeQuarter, {35})
                     .Note(0, 1, 0, 0, MVNoteTypeQuarter, {35})
                     .Build();
    const MVNote& note = *NoteAt(*score, 0, 0);
    const float u = score->staveHeight;
    // Height one verse takes up, in stave heights: a size divided by the stave height, plus a gap
    // of 0.125. Verse 3 lies two of these below verse 1.
    const float line = 2.8224f / u + 0.125f;
    const float ascent = score->defaultLyricFont.GetAscent() / u;
    // With a zero ascent the checks below could not tell whether it was added.
    ASSERT_GT(ascent, 0.0f);
    EXPECT_NEAR(score->GetDefaultLyricYPos(note, 3), 1.5f + 2 * line + ascent, 1e-5f);
    EXPECT_NEAR(score->GetDefaultLyricYPos(note, 0), 1.5f + ascent, 1e-5f) << "verses 0 and 1 share a height";
    EXPECT_NEAR(score->GetDefaultLyricYPos(note, 1), 1.5f + ascent, 1e-5f);
    // Heights stop growing at some verse no later than 5, so a huge verse number cannot push the
    // text far off the stave.
    EXPECT_NEAR(score->GetDefaultLyricYPos(note, 200), score->GetDefaultLyricYPos(note, 5), 1e-6f);

    // A larger verse 1 pushes verse 2 down; verse 2's own font sets its ascent.
    score->SetLyricFont(1, LFontAttributes("DejaVu Sans", 5.0f, LFontAttributes::kUnitContext));
    score->SetLyricFont(2, LFontAttributes("DejaVu Sans", 4.0f, LFontAttributes::kUnitContext));
    // The step down comes from verse 1's size of 5, while the ascent comes from verse 2's own
    // font, so each verse is spaced by the fonts above it.
    EXPECT_NEAR(score->GetDefaultLyricYPos(note, 2), 1.5f + 5.0f / u + 0.125f + score->GetLyricFont(2).GetAscent() / u,
                1e-5f);

    // Tablature: below its strings, or close under a collapsed stave.
    MVNote* tabNote = score->bars[0]->GetCell(1)->voices[0].notes.GetHead();
    ASSERT_NE(tabNote, nullptr);
    MVStave* tab = score->GetStave(1);
    // Six strings have five gaps between them; the text starts 0.5 below the last string.
    const float base = 5 * tab->lineDistance * 0.25f + 0.5f;
    EXPECT_NEAR(score->GetDefaultLyricYPos(*tabNote, 0), base + score->GetLyricFont(0).GetAscent() / u, 1e-5f);
    // Collapsing swaps the string-based distance for a fixed 0.6, however many strings there are.
    tab->bCollapsed = true;
    EXPECT_NEAR(score->GetDefaultLyricYPos(*tabNote, 0), 0.6f + score->GetLyricFont(0).GetAscent() / u, 1e-5f);

    // A note in no cell: the plain default.
    MVNote loose;
    // Neither the verse step nor the ascent is added here, although verse 2 is asked for.
    EXPECT_FLOAT_EQ(score->GetDefaultLyricYPos(loose, 2), 1.5f);
}
