/*
 * Exercises lyrics hung on the notes of a score: their list order, lookup by verse and height,
 * detaching and moving a whole verse, the fallback of fonts and colours, and their effect on bar
 * widths. Tests build a small score, usually attach lyrics through a helper that binds them to a
 * note, then check the note's linked list together with score-wide state such as bLayoutDirty and
 * lyricCount. Where the dirty flag matters it is cleared just before the call under test, since
 * setup can leave it set. A detached lyric belongs to the test, which deletes it, while those
 * still attached are left to the score.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Goes straight to voice 0 of the first stave's cell in bar 0, without bounds checks, so the score
// needs at least one bar and one stave.
MVNote* FirstNote(MVScore& score)
{
    return score.bars[0]->GetCell(0)->voices[0].notes.GetHead();
}

// The binding has to be set before AttachLyric, because the lyric finds its note through it;
// without a note the attach does nothing. With nullptr as the second argument the lyric goes
// behind those already on the note.
MVLyric* Attach(MVScore& score, MVNote* note, unsigned char verse, float y, const char* text)
{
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
    // The verse filters first, then the height decides: c is nearest to 2.6 but has verse 2, so
    // the choice is between a at distance 0.6 and b at 0.4.
    EXPECT_EQ(note->SearchLyric(1, 2.6f), b);
    EXPECT_EQ(note->SearchLyric(1, 2.5f), a); // tie: the earlier one
    EXPECT_EQ(note->SearchLyric(3, 2.5f), nullptr);
    // DetachLyric returns the lyric that stood before the removed one. For the head there is none,
    // so null is a normal result here and not a sign of failure.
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
    // A new lyric has no note until it is bound, so GetCell has nothing to start from, and the
    // calls below have to cope with that as well as with null.
    MVLyric* loose = score->CreateLyric(0);
    EXPECT_EQ(loose->GetCell(), nullptr);
    score->AttachLyric(nullptr, nullptr);
    score->AttachLyric(loose, nullptr);
    score->AttachLyricAtFirst(loose);
    EXPECT_EQ(score->DetachLyric(loose), nullptr);
    EXPECT_EQ(score->DetachLyric(nullptr), nullptr);
    score->SetLyricString(*loose, nullptr);
    EXPECT_EQ(loose->next, nullptr);
    // Verses 6 and 9 are refused outright: the arrays stay empty instead of growing to 6 or 9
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
    score->bLayoutDirty = false;
    // The entry of verse v sits at index v - 1, so setting verse 4 on an empty array grows it to
    // four entries, three of them fillers.
    score->SetLyricColor(4, LGuiColor{100, 0, 0});
    EXPECT_TRUE(score->bLayoutDirty);
    ASSERT_EQ(score->verseLyricColors.GetCount(), 4u);
    EXPECT_EQ(score->GetLyricColor(4).red, 100);
    // The default changes after the array has grown, which shows that the fillers for verses 1 to
    // 3 still follow it, while verse 4 keeps its own red of 100.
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
    // Comparing addresses shows that an unset verse yields the default font object itself, not an
    // equal copy.
    EXPECT_EQ(&score->GetLyricFont(1), &score->defaultLyricFont);
    EXPECT_FLOAT_EQ(score->GetLyricFont(3).size, 4.0f);
    score->SetLyricFont(3, LFontAttributes("", 4.0f, 4));
    EXPECT_EQ(&score->GetLyricFont(3), &score->defaultLyricFont);
}

namespace {

// One stave of bars bars, one quarter note at the start of each.
std::unique_ptr<MVScore> NotePerBar(unsigned bars, unsigned barsPerSystem = 0)
{
    mvtest::ScoreBuilder builder;
    // With Systems(2), bars 0 and 1 share a system and bar 2 starts the next one; the verse walks
    // and the width test depend on that break.
    builder.Part("P", {mvtest::Standard()}).Bars(bars).Systems(barsPerSystem);
    for (unsigned b = 0; b < bars; ++b)
        builder.Note(b, 0, 0, 0, MVNoteTypeQuarter, {35});
    return builder.Build();
}

MVNote* NoteOfBar(MVScore& score, unsigned bar)
{
    return score.bars[bar]->GetCell(0)->voices[0].notes.GetHead();
}

} // namespace

TEST(MVLyricsTest, VerseGuessFollowsTheNeighbouringLyrics)
{
    // y grows downwards: a lyric with a smaller y than the asked height is above it, one with an
    // equal or greater y counts as below.
    struct Case {
        std::vector<std::pair<unsigned char, float>> lyrics; // verse, y
        float y;
        unsigned char verse;
    };
    // The guess uses the nearest counted lyric on either side. Between verses 1 and 4 it is 1 + 1
    // = 2; with only a lyric below it is one verse less but not under 1, so 5 gives 4 and 0 gives
    // 1.
    const Case cases[] = {
        {{}, 3.0f, 1},
        {{{1, 2.0f}, {4, 5.0f}}, 3.0f, 2},          // verses apart: the smaller + 1
        {{{2, 2.0f}, {3, 5.0f}}, 2.5f, 2},          // neighbours: the nearer
        {{{2, 2.0f}, {3, 5.0f}}, 4.5f, 3},
        {{{2, 2.0f}, {3, 4.0f}}, 3.0f, 3},          // equal distance: the one below
        {{{3, 2.0f}, {3, 4.0f}}, 3.0f, 3},          // same verse on both sides
        {{{0, 2.0f}}, 3.0f, 1},                     // below a lone verse 0
        {{{5, 2.0f}}, 3.0f, 1},                     // below a lone verse 5
        {{{5, 4.0f}}, 3.0f, 4},                     // above a lone verse 5
        {{{0, 4.0f}}, 3.0f, 1},                     // above a lone verse 0
        {{{2, 3.0f}}, 3.0f, 1},                     // at a lyric's height it counts as below
        {{{9, 2.0f}, {2, 5.0f}}, 3.0f, 1},          // verses past 5 are not counted
        {{{1, 1.0f}, {2, 2.0f}, {4, 6.0f}}, 3.0f, 3}, // the nearest above, not the first
    };
    for (const Case& c : cases) {
        // A fresh score per row, because lyrics left from an earlier row would count as
        // neighbours.
        auto score = NotePerBar(1);
        MVNote* note = NoteOfBar(*score, 0);
        for (const auto& [verse, y] : c.lyrics)
            Attach(*score, note, verse, y, "la");
        // The casts make a failure print verse numbers, as unsigned char would be streamed as a
        // character.
        EXPECT_EQ(int(note->CalculateLyricVerse(c.y)), int(c.verse)) << "at " << c.y << " with " << c.lyrics.size();
    }
}

TEST(MVLyricsTest, SearchesFindByVerseAndHeight)
{
    auto score = NotePerBar(1);
    MVNote* note = NoteOfBar(*score, 0);
    MVLyric* a = Attach(*score, note, 2, 2.0f, "a");
    MVLyric* b = Attach(*score, note, 1, 3.0f, "b");
    MVLyric* c = Attach(*score, note, 2, 4.0f, "c");
    const MVNote& constNote = *note;
    // Without a verse argument the height alone decides: 3.4 is 0.4 from b and 0.6 from c. There
    // is no distance limit, so 9.0 still finds c.
    EXPECT_EQ(constNote.SearchLyric(3.4f), b);
    EXPECT_EQ(constNote.SearchLyric(3.5f), b) << "equal distances: the earlier";
    EXPECT_EQ(constNote.SearchLyric(9.0f), c);
    // Both a and c have verse 2; the first in list order is returned, whatever its height.
    EXPECT_EQ(note->SearchLyricVerse(2), a);
    EXPECT_EQ(constNote.SearchLyricVerse(1), b);
    EXPECT_EQ(note->SearchLyricVerse(3), nullptr);
    EXPECT_TRUE(note->HasLyric(1));
    EXPECT_FALSE(note->HasLyric(0));
    // RemoveLyric also returns the predecessor. Null can mean that the head was removed or that
    // the lyric was not in the list, so callers can't tell the two apart by the result.
    EXPECT_EQ(note->RemoveLyric(c), b);
    EXPECT_EQ(note->RemoveLyric(a), nullptr);
    EXPECT_EQ(note->RemoveLyric(a), nullptr) << "no longer in the list";
    EXPECT_EQ(note->lyrics.GetHead(), b);
    EXPECT_EQ(b->next, nullptr);
    delete a;
    delete c;
}

TEST(MVLyricsTest, PreviousLyricOfAVerseIsFoundAcrossBarLines)
{
    // Two bars per system: the search from bar 3 passes bar 2 without lyrics, the system break,
    // and bar 1 with verse 2 only, before it reaches bar 0.
    auto score = NotePerBar(4, 2);
    MVLyric* first = Attach(*score, NoteOfBar(*score, 0), 1, 2.0f, "one");
    Attach(*score, NoteOfBar(*score, 1), 2, 2.0f, "other verse");
    EXPECT_EQ(MVGetPreviousLyric(*NoteOfBar(*score, 3), 1), first) << "over a note without it and a system break";
    EXPECT_EQ(MVGetPreviousLyric(*NoteOfBar(*score, 3), 3), nullptr);
    EXPECT_EQ(MVGetPreviousLyric(*NoteOfBar(*score, 0), 1), nullptr) << "the note's own lyric does not count";
}

TEST(MVLyricsTest, VerseDetachTakesEveryLyricOfTheVerseFromTheWalk)
{
    auto score = NotePerBar(3, 2);
    MVLyric* v1[3];
    MVLyric* v2[3];
    for (unsigned b = 0; b < 3; ++b) {
        v1[b] = Attach(*score, NoteOfBar(*score, b), 1, 2.0f, "x");
        v2[b] = Attach(*score, NoteOfBar(*score, b), 2, 3.0f, "y");
    }
    score->CommitChange();
    // Cleared by hand so that the later check sees what the detach itself did to the flag.
    score->bLayoutDirty = false;

    // From the lyric's note on.
    LVector<MVLyric*> out;
    out.Add(v2[0]); // emptied first
    // With false the walk starts at the note of v1[1], so bar 0 keeps its lyric; it then crosses
    // the system break into bar 2. Had the stale v2[0] stayed in out, the count would be 3.
    score->DetachLyricVerse(v1[1], out, false);
    ASSERT_EQ(out.GetCount(), 2u);
    EXPECT_EQ(out[0], v1[1]);
    EXPECT_EQ(out[1], v1[2]);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_EQ(NoteOfBar(*score, 0)->SearchLyricVerse(1), v1[0]);
    EXPECT_EQ(NoteOfBar(*score, 2)->lyrics.GetHead(), v2[2]);
    // The caller owns the lyrics it gets back, already unlinked. After this loop out still holds
    // the deleted pointers, so it must not be read before the next call has emptied it.
    for (MVLyric* l : out) {
        EXPECT_EQ(l->next, nullptr);
        delete l;
    }

    // From the start of the stave, whichever note the lyric is on.
    score->DetachLyricVerse(v2[2], out, true);
    // The call starts from the lyric in the last bar, yet the lyrics of all three bars come back,
    // in bar order.
    ASSERT_EQ(out.GetCount(), 3u);
    for (unsigned b = 0; b < 3; ++b)
        EXPECT_EQ(out[b], v2[b]);
    for (MVLyric* l : out)
        delete l;
    EXPECT_EQ(NoteOfBar(*score, 0)->lyrics.GetHead(), v1[0]);
    EXPECT_EQ(v1[0]->next, nullptr);
    // Six lyrics were attached; the two detaches took 2 and 3 of them, which leaves v1[0].
    EXPECT_EQ(score->lyricCount, 1u);

    // Nothing for a lyric without a note or on a grace note.
    score->bLayoutDirty = false;
    MVLyric* loose = score->CreateLyric(1);
    score->DetachLyricVerse(loose, out, true);
    score->DetachLyricVerse(nullptr, out, true);
    // out still held three deleted pointers, so this shows that the list is emptied even when
    // there is nothing to detach.
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(score->bLayoutDirty);
    delete loose;
}

TEST(MVLyricsTest, VerseMoveAndItsNegatedDeltasRestoreEveryLyric)
{
    auto score = NotePerBar(3);
    // The heights differ so that the deltas do too: moving to 4.0 gives 2.0, 1.5 and 0.75, and a
    // mixed-up order would be noticed.
    const float heights[] = {2.0f, 2.5f, 3.25f};
    MVLyric* v1[3];
    for (unsigned b = 0; b < 3; ++b) {
        v1[b] = Attach(*score, NoteOfBar(*score, b), 1, heights[b], "x");
        Attach(*score, NoteOfBar(*score, b), 2, 6.0f, "y");
    }
    LVector<float> deltas;
    // This overload takes an absolute height and reports how far each lyric moved. The overload
    // further down takes such deltas instead.
    score->MoveLyricVerseVertically(v1[1], 4.0f, deltas, true);
    ASSERT_EQ(deltas.GetCount(), 3u);
    for (unsigned b = 0; b < 3; ++b) {
        EXPECT_FLOAT_EQ(v1[b]->binding.y, 4.0f);
        EXPECT_FLOAT_EQ(deltas[b], 4.0f - heights[b]);
        EXPECT_FLOAT_EQ(NoteOfBar(*score, b)->SearchLyricVerse(2)->binding.y, 6.0f) << "other verses stay";
    }
    // Deltas are matched to lyrics by their place in the walk, so undoing needs the same starting
    // rule as the first move, here true in both calls.
    LVector<float> back;
    for (float d : deltas)
        back.Add(-d);
    score->MoveLyricVerseVertically(v1[1], back, true);
    for (unsigned b = 0; b < 3; ++b)
        EXPECT_FLOAT_EQ(v1[b]->binding.y, heights[b]);

    // From the lyric on, and fewer deltas than lyrics: the rest stay.
    score->MoveLyricVerseVertically(v1[1], 5.0f, deltas, false);
    // Starting at v1[1] covers bars 1 and 2, and the three old deltas are replaced rather than
    // added to.
    EXPECT_EQ(deltas.GetCount(), 2u);
    EXPECT_FLOAT_EQ(v1[0]->binding.y, heights[0]);
    LVector<float> one;
    one.Add(1.0f);
    // One delta for three lyrics: the first goes from 2.0 to 3.0 and the walk changes nothing
    // after that.
    score->MoveLyricVerseVertically(v1[0], one, true);
    EXPECT_FLOAT_EQ(v1[0]->binding.y, heights[0] + 1.0f);
    EXPECT_FLOAT_EQ(v1[1]->binding.y, 5.0f);
}

TEST(MVLyricsTest, VerseStylesAndLyricOverrides)
{
    auto score = NotePerBar(1);
    MVNote* note = NoteOfBar(*score, 0);
    // Verse 0 starts unused (no family, size 1): it follows the default font.
    EXPECT_STREQ(score->verse0LyricFont.szFamily, "");
    EXPECT_FLOAT_EQ(score->verse0LyricFont.size, 1.0f);
    EXPECT_EQ(&score->GetLyricFont(0), &score->defaultLyricFont);
    score->SetDefaultLyricFont(LFontAttributes("Serif", 3.5f, 4));
    MVLyric* zero = Attach(*score, note, 0, 2.0f, "zero");
    EXPECT_STREQ(MVGetLyricFont(*score, zero).szFamily, "Serif");
    EXPECT_FLOAT_EQ(MVGetLyricFont(*score, zero).size, 3.5f);

    // A verse-3 lyric with its own size: the verse's font at that size in
    // millimetres.
    score->SetLyricFont(3, LFontAttributes("Sans", 4.0f, 1, LFontAttributes::kBold));
    MVLyric* three = Attach(*score, note, 3, 3.0f, "three");
    score->bLayoutDirty = false;
    // A null family and a style of -1 mean "not given", so only the size bit is set and the rest
    // still comes from the verse.
    score->SetLyricFont(*three, nullptr, 2.0f, -1);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_EQ(three->overrides, MVLyric::kOverrideSize);
    LFontAttributes f = MVGetLyricFont(*score, three);
    EXPECT_STREQ(f.szFamily, "Sans");
    EXPECT_FLOAT_EQ(f.size, 2.0f);
    EXPECT_EQ(f.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_EQ(f.style, LFontAttributes::kBold);
    // Family and style too; nothing given changes nothing.
    score->SetLyricFont(*three, "Mono", 0.0f, 0);
    // The size of 0 adds nothing, but the size bit set earlier stays. A style of 0 is a real
    // value, unlike -1: it turns off the verse's bold.
    EXPECT_EQ(three->overrides, MVLyric::kOverrideSize | MVLyric::kOverrideFamily | MVLyric::kOverrideStyle);
    f = MVGetLyricFont(*score, three);
    EXPECT_STREQ(f.szFamily, "Mono");
    EXPECT_EQ(f.style, 0);
    score->bLayoutDirty = false;
    three->bSegmentsChanged = false;
    score->SetLyricFont(*three, "", -1.0f, -1);
    // An infinite size counts as not given; if it were stored, the lyric would have no usable
    // size.
    score->SetLyricFont(*three, nullptr, std::numeric_limits<float>::infinity(), -1);
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_FALSE(three->bSegmentsChanged);
    // The whole font form keeps the override bits.
    score->SetLyricFont(*three, LFontAttributes("Serif", 5.0f, 4));
    EXPECT_TRUE(score->bLayoutDirty);
    // The three override bits are still set, so the lyric's new family and size win over the
    // verse's Sans at 4.0.
    EXPECT_STREQ(MVGetLyricFont(*score, three).szFamily, "Serif");
    EXPECT_FLOAT_EQ(MVGetLyricFont(*score, three).size, 5.0f);
    // A lyric without overrides follows its verse.
    MVLyric* plain = Attach(*score, note, 3, 4.0f, "plain");
    EXPECT_STREQ(MVGetLyricFont(*score, plain).szFamily, "Sans");
    // A null lyric has no verse to look up, so the score's default font is used.
    EXPECT_STREQ(MVGetLyricFont(*score, nullptr).szFamily, "Serif");
}

TEST(MVLyricsTest, ResettingAVerseColourFollowsTheDefaultAgain)
{
    auto score = NotePerBar(1);
    const LGuiColor red{200, 0, 0};
    const LGuiColor blue{0, 0, 200};
    score->SetDefaultLyricColor(blue);
    score->SetLyricColor(2, red);
    score->SetLyricColor(0, red);
    score->bLayoutDirty = false;
    // Verse 2 visibly turns from red to blue here, which is why this reset asks for a layout. Its
    // flag sits at index 1, the verse minus one.
    score->ResetLyricColor(2);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_EQ(score->GetLyricColor(2).blue, 200);
    EXPECT_FALSE(score->verseLyricColorSet[1]);
    // Not set, out of range, or never grown: nothing.
    score->bLayoutDirty = false;
    score->ResetLyricColor(2);
    score->ResetLyricColor(1);
    score->ResetLyricColor(5);
    score->ResetLyricColor(200);
    EXPECT_FALSE(score->bLayoutDirty);
    // A flagged colour equal to the default needs no new layout.
    score->SetLyricColor(1, blue);
    score->bLayoutDirty = false;
    score->ResetLyricColor(1);
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_FALSE(score->verseLyricColorSet[0]);
    // Verse 0 takes the default colour and stays flagged.
    score->ResetLyricColor(0);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->bVerse0ColorSet);
    EXPECT_EQ(score->GetLyricColor(0).blue, 200);
    // The lyric's own colour wins over its verse.
    MVLyric* own = Attach(*score, NoteOfBar(*score, 0), 2, 2.0f, "own");
    // Verse 2 was reset above and would give blue with no red, so 200 can come only from the lyric
    // itself, with kOverrideColor set.
    own->color = red;
    own->overrides = MVLyric::kOverrideColor;
    EXPECT_EQ(MVGetLyricColor(*score, own).red, 200);
}

TEST(MVLyricsTest, AssigningATextTakesItsBuffer)
{
    auto score = NotePerBar(1);
    MVLyric* lyric = Attach(*score, NoteOfBar(*score, 0), 1, 2.0f, "la");
    LStringLongTemplate<char> same("la");
    score->bLayoutDirty = false;
    lyric->bSegmentsChanged = false;
    // An equal text is noticed before anything is taken over, so neither the layout nor the
    // caller's string is touched.
    score->AssignLyricString(*lyric, same);
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_STREQ(same.GetBuffer(), "la") << "an equal text is left with the caller";

    LStringLongTemplate<char> text("lalala");
    // The address is kept before the call because text gives up its buffer. The same address in
    // the lyric proves a handover instead of a copy, and the null left in text keeps the buffer
    // from having two owners.
    const char* buffer = text.GetBuffer();
    score->AssignLyricString(*lyric, text);
    EXPECT_EQ(lyric->text.GetBuffer(), buffer);
    EXPECT_EQ(text.GetBuffer(), nullptr);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(lyric->bSegmentsChanged);
    LStringLongTemplate<char> empty;
    score->AssignLyricString(*lyric, empty);
    EXPECT_TRUE(lyric->text.GetBuffer() == nullptr || lyric->text.GetBuffer()[0] == '\0');
}

TEST(MVLyricsTest, ALyricPastTheEndOfTheLastBarOfASystemWidensIt)
{
    auto score = NotePerBar(3, 2);
    ASSERT_EQ(score->bars[1]->system, score->bars[0]->system);
    ASSERT_NE(score->bars[2]->system, score->bars[1]->system);
    // The notes stand where the bars end: no room is left for a syllable.
    for (unsigned b : {0u, 1u}) {
        MVBar* bar = score->bars[b];
        // The note is put exactly at the bar's right edge, so its syllable has to reach past it.
        // The extraWidth of 0.25 makes the later reset to 0 visible.
        NoteOfBar(*score, b)->position = bar->bodyWidth;
        bar->extraWidth = 0.25f;
    }
    // Widths are read before attaching, because AttachLyric changes them at once, without waiting
    // for a commit.
    const float inner = score->bars[0]->bodyWidth;
    const float last = score->bars[1]->bodyWidth;
    Attach(*score, NoteOfBar(*score, 0), 1, 2.0f, "inside");
    Attach(*score, NoteOfBar(*score, 1), 1, 2.0f, "at the end");
    EXPECT_FLOAT_EQ(score->bars[0]->bodyWidth, inner) << "the system's justification owns inner bars";
    EXPECT_FLOAT_EQ(score->bars[1]->bodyWidth, last + 0.4f);
    EXPECT_FLOAT_EQ(score->bars[1]->extraWidth, 0.0f);
    // Put at the head of the list, a lyric leaves the width alone.
    NoteOfBar(*score, 1)->position += 1.0f;
    // The note now stands 1.0 past the old edge, beyond even the widened bar, so there would be
    // reason to widen again; AttachLyricAtFirst still leaves the width at last + 0.4.
    MVLyric* head = score->CreateLyric(2);
    MVCellBinding b;
    b.note = NoteOfBar(*score, 1);
    score->SetLyricBinding(*head, b);
    score->AttachLyricAtFirst(head);
    EXPECT_FLOAT_EQ(score->bars[1]->bodyWidth, last + 0.4f);
}

TEST(MVLyricsTest, LyricCountFollowsTheBarsTakenOutAndBack)
{
    auto score = NotePerBar(4);
    Attach(*score, NoteOfBar(*score, 1), 1, 4.0f, "one");
    Attach(*score, NoteOfBar(*score, 1), 2, 5.0f, "two");
    Attach(*score, NoteOfBar(*score, 3), 1, 4.0f, "three");
    ASSERT_EQ(score->lyricCount, 3u);
    // The bars are kept by pointer since the indices shift once they are taken out. Bar 1 holds
    // two lyrics and bar 2 none, so the count falls from 3 to 1.
    MVBar* taken[2] = {score->bars[1], score->bars[2]};
    ASSERT_TRUE(score->DetachBars(taken[0], 2));
    EXPECT_EQ(score->lyricCount, 1u);
    // Back again (an undo): the lyrics count once more, or the lyric pass
    // would skip them.
    ASSERT_TRUE(score->AttachBars(taken, 2, 1));
    EXPECT_EQ(score->lyricCount, 3u);
    // The last bar goes first, which leaves index 1 valid for the bar with two lyrics: 3 - 1 - 2 =
    // 0.
    MVBar* last = score->bars[3];
    ASSERT_TRUE(score->DetachBars(last, 1));
    ASSERT_TRUE(score->DetachBars(score->bars[1], 1));
    EXPECT_EQ(score->lyricCount, 0u);
    // Detached bars are no longer held by the score, so they are destroyed here. taken[1] went
    // back in and stays with the score.
    score->DestroyBar(last);
    score->DestroyBar(taken[0]);
}
