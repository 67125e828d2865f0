/*
 * Checks how a score measures its bars: which header symbols a bar shows and how wide they are,
 * how much room its notes and marks need, and how a requested width squeezes them. Each test
 * builds a small score with the fixture, changes bars, cells or marks directly, calls the layout
 * methods itself and compares the returned values or the fields they wrote. ComputeBarLayout takes
 * the previous bar and the place in system and page as arguments, so one bar can be measured in
 * several situations. Expected glyph widths come from the shared path manager, so the tests that
 * compare them load the glyphs first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Reads the width from the path's bounds, so the expected values follow the glyph data instead of
// fixed numbers. The tests for keys and time signatures also check that some of these widths are
// above 0, since two equal zeros would prove nothing.
float GlyphWidth(const char* file)
{
    const MVPathManager::Path& path = MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
    return path.bounds.right - path.bounds.left;
}

float NumberWidth(uint32_t n)
{
    const LBoundingBox2T<float>& b = MVPathManager::GetInstance().CheckNumberPath(n).bounds;
    return b.right - b.left;
}

std::unique_ptr<MVScore> Staves(std::vector<mvtest::StaveSpec> staves, unsigned bars)
{
    return mvtest::ScoreBuilder().Part("A", staves).Bars(bars).Build();
}

// Adds quarter notes to stave 0 in the order of the positions, so notes[i] in the result belongs
// to the i-th expected position in a test's table. An empty list leaves the bar without notes.
std::vector<MVNote*> NotesAt(MVScore& score, unsigned bar, std::vector<float> positions, unsigned voice = 0)
{
    std::vector<MVNote*> notes;
    for (float x : positions)
        notes.push_back(mvtest::AddNote(score, bar, 0, voice, x, MVNoteTypeQuarter, {35}));
    return notes;
}

// The list decides the mark type, so one helper serves texts, dynamics, chords and tempos. The new
// mark is handed to the list and no test deletes it. With a note given, x is still stored, which
// lets a test tell the mark's own place from that of its note.
template <class T>
T* AddMark(LList<T>& list, float x, MVBaseNote* note = nullptr)
{
    T* mark = new T;
    mark->binding.x = x;
    mark->binding.note = note;
    list.AddTail(mark);
    return mark;
}

} // namespace

// Which header symbols a bar shows, by repetition setting and place.
TEST(MVBarLayout, HeaderFlags)
{
    // The three repetition settings go in, then the place and changes of the bar, and last the
    // flags expected for clef, key and time.
    struct Case {
        const char* name;
        int clefRep, keyRep, timeRep;
        bool laterBar, changeClef, changeKey, changeTime, firstInSystem, firstOnPage;
        bool clef, key, time;
    };
    // Read together, the rows give the meaning of a setting: 0 shows the symbol in the first bar
    // and at a change, 1 also at the start of the first system on a page, 2 at the start of any
    // system, and 3 hides it even in the first bar or at a change. The last row shows that being
    // first on the page counts for nothing unless the bar is also first in its system.
    const Case cases[] = {
        {"first bar, defaults", 2, 2, 0, false, false, false, false, true, true, true, true, true},
        {"first bar, never", 3, 3, 3, false, false, false, false, true, true, false, false, false},
        {"clef change, never", 3, 2, 0, true, true, false, false, false, false, false, false, false},
        {"clef change mid-system", 2, 2, 0, true, true, false, false, false, false, true, false, false},
        {"time 0 at system start", 2, 2, 0, true, false, false, false, true, true, true, true, false},
        {"time 2 at system start", 2, 2, 2, true, false, false, false, true, false, true, true, true},
        {"time 1, not first on page", 1, 1, 1, true, false, false, false, true, false, false, false, false},
        {"time 1, first on page", 1, 1, 1, true, false, false, false, true, true, true, true, true},
        {"time change, setting 0", 0, 0, 0, true, false, false, true, false, false, false, false, true},
        {"time change, never", 0, 0, 3, true, false, false, true, true, true, false, false, false},
        {"key change mid-system", 0, 0, 0, true, false, true, false, false, false, false, true, false},
        {"mid-system, setting 2", 2, 2, 2, true, false, false, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = Staves({mvtest::Standard()}, 2);
        score->clefRepetition = c.clefRep;
        score->keyRepetition = c.keyRep;
        score->timeRepetition = c.timeRep;
        MVBar* bar = score->bars[c.laterBar ? 1 : 0];
        if (c.changeClef)
            bar->cells[0]->clef = MVClefBass;
        if (c.changeKey)
            bar->cells[0]->key = static_cast<MVKeyType>(2);
        if (c.changeTime)
            bar->timeSignature = MVTimeSignature{MVTimeNumbers, 3, 4};
        // A leftover value from an earlier layout, so that the check for 0 below proves the layout
        // resets it.
        bar->extraWidth = 5;
        // The first bar has no previous bar to compare its clef, key and time with, so null is
        // passed for it.
        score->ComputeBarLayout(bar, c.laterBar ? score->bars[0] : nullptr, c.firstInSystem, c.firstOnPage);
        EXPECT_EQ(bar->showClef, c.clef);
        EXPECT_EQ(bar->showKey, c.key);
        EXPECT_EQ(bar->showTime, c.time);
        // A hidden symbol must take no room, so each width is tied to its flag in both directions.
        EXPECT_EQ(bar->clefWidth > 0, c.clef);
        EXPECT_EQ(bar->timeWidth > 0, c.time);
        EXPECT_FLOAT_EQ(bar->extraWidth, 0);
    }
}

// A start repeat can come from the bar's own start line or from the previous bar's end line. The
// second source counts only at the start of a system, where the two bars no longer stand side by
// side.
TEST(MVBarLayout, MeasureNumberAndStartRepeat)
{
    auto score = Staves({mvtest::Standard()}, 2);
    MVBar* first = score->bars[0];
    MVBar* second = score->bars[1];
    first->startBarLine = MVBarLineBeginRepeat;
    score->measureNumberMode = 1;
    score->ComputeBarLayout(first, nullptr, true, true);
    EXPECT_TRUE(first->showStartRepeat);
    EXPECT_NEAR(first->repeatMargin, 0.4f, 1e-4);
    // Mode 1 numbers the bars that start a system but leaves out the very first bar of the score.
    EXPECT_FALSE(first->showMeasureNumber);

    first->endBarLine = MVBarLineDoubleRepeat;
    score->ComputeBarLayout(second, first, true, false);
    EXPECT_TRUE(second->showStartRepeat);
    EXPECT_NEAR(second->repeatMargin, 0.4f, 1e-4);
    EXPECT_TRUE(second->showMeasureNumber);

    // The same pair of bars in mid-system: the margin must fall back from 0.4 to 0, so the layout
    // has to write it on each call and not only when a repeat is shown.
    score->ComputeBarLayout(second, first, false, false);
    EXPECT_FALSE(second->showStartRepeat);
    EXPECT_FLOAT_EQ(second->repeatMargin, 0);
    EXPECT_FALSE(second->showMeasureNumber);

    // Mode 2 also numbers bars in mid-system, so only the mode differs from the call before.
    score->measureNumberMode = 2;
    score->ComputeBarLayout(second, first, false, false);
    EXPECT_TRUE(second->showMeasureNumber);
}

// Setting 2 would repeat the clef at each system start, and both bars are laid out as such a
// start, so only the kind of stave can hide it here.
TEST(MVBarLayout, SingleNumberedStaveNeverShowsClef)
{
    auto score = Staves({mvtest::Numbered()}, 2);
    score->clefRepetition = 2;
    score->ComputeBarLayout(score->bars[0], nullptr, true, true);
    EXPECT_FALSE(score->bars[0]->showClef);
    EXPECT_FLOAT_EQ(score->bars[0]->clefWidth, 0);
    score->ComputeBarLayout(score->bars[1], score->bars[0], true, true);
    EXPECT_FALSE(score->bars[1]->showClef);

    // With a second stave the clef is repeated again.
    auto two = Staves({mvtest::Numbered(), mvtest::Standard()}, 2);
    two->clefRepetition = 2;
    two->ComputeBarLayout(two->bars[1], two->bars[0], true, true);
    EXPECT_TRUE(two->bars[1]->showClef);
}

TEST(MVBarLayout, ClefWidthIsWidestVisibleClef)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("Hidden", {mvtest::Standard()})
                     .Bars(2)
                     .Clef(0, 1, MVClefBass)
                     .Build();
    MVBar* bar = score->bars[0];
    score->ComputeBarLayout(bar, nullptr, true, true);
    // The widest clef is the bass at 0.8, and 0.2 of padding follows it. The treble clef measures
    // 0.7, as the 0.9 further down shows.
    EXPECT_NEAR(bar->clefWidth, 1.0f, 1e-4);

    // A hidden part's clef does not count; a clef past the table counts 0.
    score->GetCell(0, 2)->clef = MVClefBass;
    // With this clef counted as 0 and the third stave's part hidden, the treble clef of the first
    // stave decides: 0.7 + 0.2 = 0.9.
    score->GetCell(0, 1)->clef = static_cast<MVClefType>(12);
    score->GetPart(1)->visible = false;
    score->ComputeBarLayout(bar, nullptr, true, true);
    EXPECT_NEAR(bar->clefWidth, 0.9f, 1e-4);
    // A negative clef must not index the table either. No visible stave has a measurable clef now,
    // yet the clef is still shown, so the padding of 0.2 remains.
    score->GetCell(0, 0)->clef = static_cast<MVClefType>(-3);
    score->ComputeBarLayout(bar, nullptr, true, true);
    EXPECT_NEAR(bar->clefWidth, 0.2f, 1e-4);

    // A tablature stave compares its own clef, not the stored one.
    auto tab = Staves({mvtest::Tablature()}, 2);
    tab->GetCell(1, 0)->clef = MVClefBass;
    tab->ComputeBarLayout(tab->bars[1], tab->bars[0], false, false);
    EXPECT_FALSE(tab->bars[1]->showClef);

    // Its width is the width of the clef it draws, too.
    struct {
        mvtest::StaveSpec stave;
        MVClefType stored;
        float width;
    } drawn[] = {
        {mvtest::Tablature(), MVClefBass, 0.6f + 0.2f},
        {mvtest::Tablature(), MVClefSmallTablature, 0.6f + 0.2f},
        {mvtest::Percussion(), MVClefBass, 0.5f + 0.2f},
        {mvtest::Standard(), MVClefBass, 0.8f + 0.2f},
    };
    // If the stored bass clef were measured, the tablature and percussion rows would give 0.8 +
    // 0.2 = 1.0. They expect 0.8 and 0.7 instead, and only the standard stave follows the stored
    // value.
    for (const auto& c : drawn) {
        auto one = Staves({c.stave}, 1);
        one->GetCell(0, 0)->clef = c.stored;
        one->ComputeBarLayout(one->bars[0], nullptr, true, true);
        EXPECT_NEAR(one->bars[0]->clefWidth, c.width, 1e-4) << "stave type " << one->staves[0]->staffType;
    }
}

TEST(MVBarLayout, KeyWidths)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const float sharp = GlyphWidth("sharp.txt");
    const float flat = GlyphWidth("flat.txt");
    ASSERT_GT(sharp, 0);
    ASSERT_GT(flat, 0);
    // Keys 1 to 7 count sharps and 8 to 14 count flats, so 14 is 14 - 7 = 7 flats. Zero is C
    // major, and values on either side of the range measure 0.
    EXPECT_NEAR(MVKeySignatureWidth(static_cast<MVKeyType>(3)), 3 * sharp, 1e-4);
    EXPECT_NEAR(MVKeySignatureWidth(static_cast<MVKeyType>(14)), 7 * flat, 1e-4);
    EXPECT_FLOAT_EQ(MVKeySignatureWidth(MVKeyC), 0);
    EXPECT_FLOAT_EQ(MVKeySignatureWidth(static_cast<MVKeyType>(15)), 0);
    EXPECT_FLOAT_EQ(MVKeySignatureWidth(static_cast<MVKeyType>(-1)), 0);

    // From three flats to C major: the cancelled key's width.
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Percussion()}).Bars(2).Key(0, 10).Key(1, 0).Build();
    MVBar* bar = score->bars[1];
    score->ComputeBarLayout(bar, score->bars[0], false, false);
    EXPECT_TRUE(bar->showKey);
    // The new key has no accidentals of its own, so the width comes from the previous bar: key 10
    // is 10 - 7 = 3 flats, plus 0.2 of padding.
    EXPECT_NEAR(bar->keyWidth, 3 * flat + 0.2f, 1e-4);

    // Only standard staves are measured; a key out of range measures 0.
    score->GetCell(1, 0)->key = static_cast<MVKeyType>(40);
    // Seven sharps on the percussion stave would give a clear width if that stave were measured.
    score->GetCell(1, 1)->key = static_cast<MVKeyType>(7);
    score->ComputeBarLayout(bar, score->bars[0], false, false);
    EXPECT_TRUE(bar->showKey);
    // Unlike the clef and the time signature, a key that measures 0 gets no padding, although it
    // still counts as shown.
    EXPECT_FLOAT_EQ(bar->keyWidth, 0);
}

TEST(MVBarLayout, TimeSignatureWidths)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    EXPECT_NEAR(MVTimeSignatureWidth({MVTimeCommon, 4, 4}), GlyphWidth("commontime.txt"), 1e-4);
    EXPECT_NEAR(MVTimeSignatureWidth({MVTimeCut, 2, 2}), GlyphWidth("allabreve.txt"), 1e-4);
    EXPECT_NEAR(MVTimeSignatureWidth({MVTimeFree, 4, 4}), GlyphWidth("free_time.txt"), 1e-4);
    EXPECT_FLOAT_EQ(MVTimeSignatureWidth({MVTimeNone, 4, 4}), 0);
    EXPECT_FLOAT_EQ(MVTimeSignatureWidth({99, 4, 4}), 0);
    EXPECT_GT(GlyphWidth("commontime.txt"), 0);
    // The two numbers stand one above the other, so the wider one decides and they are not added
    // up.
    EXPECT_NEAR(MVTimeSignatureWidth({MVTimeNumbers, 12, 8}), std::max(NumberWidth(12), NumberWidth(8)), 1e-4);
    // A beat unit of 0 is an empty number, never a fault.
    EXPECT_NEAR(MVTimeSignatureWidth({MVTimeNumbers, 3, 0}), NumberWidth(3), 1e-4);

    auto score = Staves({mvtest::Standard()}, 1);
    MVBar* bar = score->bars[0];
    // Both numbers are empty and measure 0, which leaves only the padding of 0.2.
    bar->timeSignature = MVTimeSignature{MVTimeNumbers, 0, 0};
    score->ComputeBarLayout(bar, nullptr, true, true);
    EXPECT_NEAR(bar->timeWidth, 0.2f, 1e-4);
}

// Bars with fewer cells than staves, and staves without cells, are read
// only as far as the cells go.
TEST(MVBarLayout, ShortCellArray)
{
    auto score = Staves({mvtest::Standard(), mvtest::Standard()}, 2);
    mvtest::AddNote(*score, 1, 1, 0, 3.0f, MVNoteTypeQuarter, {35});
    MVBar* bar = score->bars[1];
    // The real count is kept because the test lowers it by hand and needs it back for the last
    // check.
    const uint32_t cells = bar->cellCount;
    // Hides the second stave's cell, which holds the only note, so the bar must measure like an
    // empty one.
    bar->cellCount = 1;
    score->ComputeBarLayout(bar, score->bars[0], true, true);
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 0.4f, 1e-4);
    EXPECT_NEAR(score->ComputeMinBarBodyWidth(bar), 0.4f, 1e-4);
    EXPECT_NEAR(score->ConstrainBarWidth(bar, 1.0f), 1.0f, 1e-4);
    // A bar without cells is tried both as the bar being laid out and as the previous bar it is
    // compared with.
    bar->cellCount = 0;
    score->ComputeBarLayout(bar, score->bars[0], true, true);
    score->ComputeBarLayout(score->bars[0], bar, true, true);
    bar->cellCount = cells;
    // The note is still at 3.0, giving 3.0 + 0.4. ConstrainBarWidth would have moved it to 0.6 had
    // it read past the shortened count.
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 3.4f, 1e-4);
}

// The body width is the rightmost position in the bar plus 0.4. Each step adds something further
// right than all before it, in another voice, stave or list, so each kind has to be found for the
// width to grow.
TEST(MVBarLayout, BodyWidthHoldsNotesAndMarks)
{
    auto score = Staves({mvtest::Standard(), mvtest::Standard()}, 2);
    MVBar* bar = score->bars[0];
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 0.4f, 1e-4);
    EXPECT_NEAR(score->ComputeMinBarBodyWidth(bar), 0.4f, 1e-4);

    std::vector<MVNote*> notes = NotesAt(*score, 0, {0.5f, 1.5f});
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 1.9f, 1e-4);
    mvtest::AddNote(*score, 0, 1, 2, 2.0f, MVNoteTypeQuarter, {35});
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 2.4f, 1e-4);

    MVCell* cell = bar->cells[1];
    AddMark(cell->cellTexts, 2.5f);
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 2.9f, 1e-4);
    AddMark(cell->dynamics, 3.0f);
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 3.4f, 1e-4);
    // A chord bound to a note stands at the note.
    MVNote* late = mvtest::AddNote(*score, 0, 0, 1, 3.5f, MVNoteTypeQuarter, {35});
    AddMark(cell->chords, 0.1f, late);
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 3.9f, 1e-4);
    AddMark(bar->dynamicTempos, 4.5f);
    EXPECT_NEAR(score->ComputeBarBodyWidth(bar), 4.9f, 1e-4);

    // Plain quarter notes need the note gap each.
    auto plain = Staves({mvtest::Standard()}, 1);
    NotesAt(*plain, 0, {0.5f, 1.5f});
    // The minimum ignores where the notes stand now and counts 0.425 for each: 0.85 + 0.4 = 1.25,
    // against a body width of 1.9 for the same notes.
    EXPECT_NEAR(plain->ComputeMinBarBodyWidth(plain->bars[0]), 2 * 0.425f + 0.4f, 1e-4);
}

TEST(MVBarLayout, SetBarBodyWidth)
{
    auto score = Staves({mvtest::Standard()}, 2);
    MVBar* bar = score->bars[1];
    NotesAt(*score, 1, {2.0f});
    // The dirty flag is only raised for a bar that belongs to a system, so the check for it below
    // depends on this.
    ASSERT_NE(bar->system, nullptr);

    score->bLayoutDirty = false;
    bar->extraWidth = 0;
    // The note at 2.0 needs 2.0 + 0.4, so a request for 1.0 is raised to 2.4.
    EXPECT_NEAR(score->SetBarBodyWidth(bar, 1.0f), 2.4f, 1e-4);
    EXPECT_NEAR(bar->bodyWidth, 2.4f, 1e-4);
    EXPECT_FLOAT_EQ(bar->extraWidth, 0);
    EXPECT_TRUE(score->bLayoutDirty);

    // The extra width absorbs growth, but not below 0.
    bar->bodyWidth = 3;
    bar->extraWidth = 5;
    // Growing from 3 to 5 takes 2 from the extra width of 5. The next call grows by 4 with only 3
    // left, and the extra width stops at 0.
    EXPECT_NEAR(score->SetBarBodyWidth(bar, 5.0f), 5.0f, 1e-4);
    EXPECT_NEAR(bar->extraWidth, 3.0f, 1e-4);
    EXPECT_NEAR(score->SetBarBodyWidth(bar, 9.0f), 9.0f, 1e-4);
    EXPECT_FLOAT_EQ(bar->extraWidth, 0);

    // A shrinking body gives its room to a positive extra width only.
    bar->extraWidth = 1;
    score->SetBarBodyWidth(bar, 4.0f);
    // The body shrinks from 9 to 4, and the 5 it frees are added to the extra width of 1.
    EXPECT_NEAR(bar->extraWidth, 6.0f, 1e-4);

    // A request that is not a number falls back to the width the content needs, and a null bar
    // yields 0.
    EXPECT_NEAR(score->SetBarBodyWidth(bar, std::numeric_limits<float>::quiet_NaN()), 2.4f, 1e-4);
    EXPECT_FLOAT_EQ(score->SetBarBodyWidth(nullptr, 3.0f), 0);

    // A bar outside any system does not ask for a new layout.
    MVBar loose;
    score->bLayoutDirty = false;
    EXPECT_NEAR(score->SetBarBodyWidth(&loose, 2.0f), 2.0f, 1e-4);
    EXPECT_FALSE(score->bLayoutDirty);
}

TEST(MVBarLayout, ConstrainBarWidth)
{
    struct Case {
        float width;
        std::vector<float> before;
        std::vector<float> after;
        float result;
    };
    // In the first row the last note may stand at 3.0 - 0.4 = 2.6. Going left in steps of 0.425
    // gives 2.175 and 1.75, and the first note at 1 already has room. In the third row the limit
    // is 0.1, so the notes land at -0.325 and 0.1 and then shift right together by 0.725; the
    // result is 0.825 + 0.4 = 1.225. An empty bar keeps 0.4 on both sides, hence 0.8.
    const Case cases[] = {
        {3.0f, {1, 2, 3, 4}, {1, 1.75f, 2.175f, 2.6f}, 3.0f},
        {10.0f, {1, 2, 3, 4}, {1, 2, 3, 4}, 10.0f},
        // The notes squeeze to w - 0.4 and are then pushed right of 0.4.
        {0.5f, {1, 2}, {0.4f, 0.825f}, 1.225f},
        {0.5f, {}, {}, 0.8f},
        // The first note is never left of 0.4.
        {5.0f, {0.1f, 1}, {0.4f, 1.3f}, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto score = Staves({mvtest::Standard()}, 1);
        MVBar* bar = score->bars[0];
        std::vector<MVNote*> notes = NotesAt(*score, 0, c.before);
        EXPECT_NEAR(score->ConstrainBarWidth(bar, c.width), c.result, 1e-4);
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_NEAR(notes[i]->position, c.after[i], 1e-4) << i;
    }
}

TEST(MVBarLayout, ConstrainBarWidthMovesMarks)
{
    auto score = Staves({mvtest::Standard()}, 1);
    MVBar* bar = score->bars[0];
    std::vector<MVNote*> notes = NotesAt(*score, 0, {1.0f, 1.2f});
    MVCell* cell = bar->cells[0];
    MVCellText* text = AddMark(cell->cellTexts, 5.0f);
    MVDynamics* dyn = AddMark(cell->dynamics, 1.5f);
    MVChord* loose = AddMark(cell->chords, 6.0f);
    MVChord* bound = AddMark(cell->chords, 6.0f, notes[1]);
    MVDynamicTempo* tempo = AddMark(bar->dynamicTempos, 7.0f);

    // Marks may stand no further right than 2.0 - 0.4 = 1.6. The text, the unbound chord and the
    // tempo are pulled back to it, while the dynamics at 1.5 are already inside and stay.
    EXPECT_NEAR(score->ConstrainBarWidth(bar, 2.0f), 2.0f, 1e-4);
    EXPECT_NEAR(text->binding.x, 1.6f, 1e-4);
    EXPECT_NEAR(dyn->binding.x, 1.5f, 1e-4);
    EXPECT_NEAR(loose->binding.x, 1.6f, 1e-4);
    EXPECT_NEAR(tempo->binding.x, 1.6f, 1e-4);

    // Marks use the clamped width, notes the requested one: the second note
    // ends past the marks' limit, and the chord bound to it stays with it.
    EXPECT_NEAR(score->ConstrainBarWidth(bar, 0.1f), 1.225f, 1e-4);
    EXPECT_NEAR(notes[0]->position, 0.4f, 1e-4);
    EXPECT_NEAR(notes[1]->position, 0.825f, 1e-4);
    EXPECT_NEAR(text->binding.x, 0.4f, 1e-4);
    EXPECT_NEAR(loose->binding.x, 0.4f, 1e-4);
    // The bound chord keeps its stored x of 6.0; its place in the bar is read from the note, so
    // moving the note is enough.
    EXPECT_NEAR(bound->binding.x, 6.0f, 1e-4);
    EXPECT_NEAR(bound->GetBarPosition(), 0.825f, 1e-4);

    // A width that is no number squeezes as far as it goes and never
    // spreads into the positions.
    EXPECT_NEAR(score->ConstrainBarWidth(bar, std::numeric_limits<float>::quiet_NaN()), 1.225f, 1e-4);
    EXPECT_NEAR(score->ConstrainBarWidth(bar, -std::numeric_limits<float>::infinity()), 1.225f, 1e-4);
    EXPECT_NEAR(notes[1]->position, 0.825f, 1e-4);
    EXPECT_NEAR(text->binding.x, 0.4f, 1e-4);
}

// The distance is signed and runs along the line of bars: the rest of the first body, whole bars
// in between, then the header of the last bar up to the note. Notes on different staves can be
// measured, notes in different voices give 0.
TEST(MVBarLayout, ComputeNoteSpace)
{
    auto score = Staves({mvtest::Standard(), mvtest::Standard()}, 3);
    MVNote* a = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
    MVNote* a2 = mvtest::AddNote(*score, 0, 0, 0, 2.5f, MVNoteTypeQuarter, {35});
    MVNote* b = mvtest::AddNote(*score, 2, 1, 0, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* other = mvtest::AddNote(*score, 2, 0, 1, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* sameBar = mvtest::AddNote(*score, 0, 1, 0, 3.0f, MVNoteTypeQuarter, {35});

    EXPECT_NEAR(score->ComputeNoteSpace(a, a2), 1.5f, 1e-4);
    EXPECT_NEAR(score->ComputeNoteSpace(a2, a), -1.5f, 1e-4);

    // The widths are set by hand with distinct values, so a part that is left out or counted twice
    // changes the sum.
    MVBar* b0 = score->bars[0];
    MVBar* b1 = score->bars[1];
    MVBar* b2 = score->bars[2];
    b0->bodyWidth = 4;
    b1->clefWidth = 0.1f;
    b1->keyWidth = 0.2f;
    b1->timeWidth = 0.3f;
    b1->bodyWidth = 5;
    b1->extraWidth = 0.5f;
    b1->repeatMargin = 0.4f;
    b2->clefWidth = 1;
    b2->keyWidth = 0.25f;
    b2->timeWidth = 0.5f;
    b2->repeatMargin = 0.4f;
    // The last bar counts only up to the note, so its body and extra width must not enter the sum;
    // 99 would make such a mistake obvious.
    b2->bodyWidth = 99;
    b2->extraWidth = 99;
    // With numbers: 3.0 in the first bar, 6.5 for the whole middle bar, 2.15 for the last header
    // and 0.5 to the note, 12.15 in all.
    const float expected = (4 - 1.0f) + (0.1f + 0.2f + 0.3f + 5 + 0.5f + 0.4f) + (1 + 0.25f + 0.5f + 0.4f) + 0.5f;
    EXPECT_NEAR(score->ComputeNoteSpace(a, b), expected, 1e-4);
    EXPECT_NEAR(score->ComputeNoteSpace(b, a), -expected, 1e-4);

    EXPECT_FLOAT_EQ(score->ComputeNoteSpace(a, other), 0);
    EXPECT_NEAR(score->ComputeNoteSpace(a, sameBar), 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(score->ComputeNoteSpace(nullptr, a), 0);
    // A note that was never added to a bar has no position in the score. The test created it, so
    // the test also destroys it.
    MVNote* loose = MVScore::CreateNote();
    EXPECT_FLOAT_EQ(score->ComputeNoteSpace(a, loose), 0);
    score->DestroyNote(loose);

    // A bar that is not in the score has no place to measure from.
    b2->index = kMVIndexNone;
    EXPECT_FLOAT_EQ(score->ComputeNoteSpace(a, b), 0);
    b2->index = 2;
}
