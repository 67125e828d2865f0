/*
 * Checks text stored as plain bytes plus a linked list of format commands sorted by byte position.
 * The format at a position comes from applying the commands up to it in list order, so both the
 * sorting and the order within one position matter. The tests cover inserting, removing and
 * shifting commands, the font and colour tables, the iterators over runs and characters, and the
 * text measurement.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/widgets/LFormattedText.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

struct Cmd {
    LTextFormatType type;
    uint64_t position;
    int32_t value;
    bool operator==(const Cmd& o) const
    {
        return type == o.type && position == o.position && value == o.value;
    }
};

// Copies the linked list into a vector, so order, positions and values can be compared at once.
std::vector<Cmd> Commands(const LFormattedText& t)
{
    std::vector<Cmd> out;
    for (const LTextFormatCommand* c = t.commands; c; c = c->next)
        out.push_back({c->type, c->position, c->value});
    return out;
}

// Lets a failed comparison print the commands. It shares the namespace of Cmd, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Cmd& c)
{
    return os << "{" << c.type << " @" << c.position << " =" << c.value << "}";
}

// The state at a byte position: the commands up to it, in list order.
LFormattedTextState StateAt(const LFormattedText& t, uint64_t position)
{
    // A command at the position itself counts. The loop ends at the first command beyond it, which
    // is right only while the list is sorted.
    LFormattedTextState s;
    for (const LTextFormatCommand* c = t.commands; c && c->position <= position; c = c->next)
        s.Apply(*c);
    return s;
}

} // namespace

TEST(LFormattedTextTest, CommandsStaySortedAndTheLaterOfOnePositionWins)
{
    LFormattedText t;
    t.text = "abcdef";
    t.InsertFormat(4, kTextFormatBold, 1);
    t.InsertFormat(2, kTextFormatItalic, 1);
    t.InsertFormat(2, kTextFormatItalic, 0);
    // Appending puts the command at the end of the text, position 6 here. The insertion at 0 that
    // follows must still go to the front.
    t.AppendFormat(kTextFormatBold, 0);
    t.InsertFormat(0, kTextFormatSize, 24);
    EXPECT_EQ(Commands(t), (std::vector<Cmd>{{kTextFormatSize, 0, 24},
                                             {kTextFormatItalic, 2, 1},
                                             {kTextFormatItalic, 2, 0},
                                             {kTextFormatBold, 4, 1},
                                             {kTextFormatBold, 6, 0}}));
    EXPECT_EQ(StateAt(t, 3).italic, 0);
    EXPECT_EQ(StateAt(t, 5).bold, 1);
    EXPECT_EQ(StateAt(t, 0).size, 24);
}

TEST(LFormattedTextTest, FontAndColourTables)
{
    LFormattedText t;
    EXPECT_STREQ(t.GetPlainText(), "");
    // Setting entry 5 of an empty table fills 0 to 4 with empty names. LocateFont answers a
    // missing name with the entry count, 6 here, so a caller must check the result before using it
    // as an index.
    EXPECT_TRUE(t.SetFont(5, "Helvetica"));
    ASSERT_EQ(t.fonts.GetCount(), 6u);
    for (uint64_t i = 0; i < 5; ++i)
        EXPECT_STREQ(t.GetFontInTable(i), "");
    EXPECT_STREQ(t.GetFontInTable(5), "Helvetica");
    EXPECT_STREQ(t.GetFontInTable(6), "");
    EXPECT_EQ(t.LocateFont("Helvetica"), 5);
    EXPECT_EQ(t.LocateFont("helvetica"), 6);
    // Names are cut to 259 bytes plus the terminator.
    EXPECT_TRUE(t.SetFont(5, std::string(300, 'x').c_str()));
    EXPECT_EQ(std::string(t.GetFontInTable(5)), std::string(259, 'x'));
    EXPECT_FALSE(t.SetFont(kFormattedTextMaxTableEntries, "x"));

    EXPECT_TRUE(t.SetColor(2, LGuiColor{0xFF00, 0, 0}));
    ASSERT_EQ(t.colors.GetCount(), 3u);
    EXPECT_EQ(t.GetColorInTable(0).red, 0);
    EXPECT_EQ(t.LocateColor(LGuiColor{0xFF00, 0, 0}), 2);
    EXPECT_EQ(t.LocateColor(LGuiColor{0xFF00, 0, 1}), 3);
    // Entries 0 and 1 were filled with black, and the first match wins.
    EXPECT_EQ(t.LocateColor(LGuiColor{}), 0);
    const LGuiColor outside = t.GetColorInTable(99);
    EXPECT_EQ(outside.red + outside.green + outside.blue, 0);
}

TEST(LFormattedTextTest, RemovingAndShiftingCommandsKeepsTheFormatBehind)
{
    // Deleting bytes 3 to 7 under a bold-on at 5: the text behind stays bold.
    LFormattedText t;
    t.text = "0123456789";
    t.InsertFormat(0, kTextFormatBold, 0);
    t.InsertFormat(5, kTextFormatBold, 1);
    t.InsertFormat(8, kTextFormatItalic, 1);
    // The end is exclusive. The bold-on at 5 goes but is put back at 7, or the text from there on
    // would lose it. Positions still refer to the old text; shifting them is the next call's job.
    t.RemoveCommands(3, 7);
    EXPECT_EQ(Commands(t), (std::vector<Cmd>{{kTextFormatBold, 0, 0}, {kTextFormatBold, 7, 1}, {kTextFormatItalic, 8, 1}}));
    // Closes the gap of 4 bytes at 3: 7 becomes 3 and 8 becomes 4, matching the shortened text.
    t.OffsetCommands(3, 4, 0);
    t.text = "012789";
    EXPECT_EQ(Commands(t), (std::vector<Cmd>{{kTextFormatBold, 0, 0}, {kTextFormatBold, 3, 1}, {kTextFormatItalic, 4, 1}}));

    // A command at the range's end overrides the removed one; at the text's
    // end nothing is put back.
    LFormattedText u;
    u.text = "0123456789";
    u.InsertFormat(4, kTextFormatBold, 1);
    u.InsertFormat(6, kTextFormatBold, 0);
    u.InsertFormat(8, kTextFormatSize, 30);
    // The bold-on at 4 isn't put back, because the bold-off at 6 lies outside the range and
    // decides the format from there.
    u.RemoveCommands(2, 6);
    EXPECT_EQ(Commands(u), (std::vector<Cmd>{{kTextFormatBold, 6, 0}, {kTextFormatSize, 8, 30}}));
    u.RemoveCommands(7, 10);
    EXPECT_EQ(Commands(u), (std::vector<Cmd>{{kTextFormatBold, 6, 0}}));
}

TEST(LFormattedTextTest, OffsetCommands)
{
    // The expected positions belong to commands at 0, 1, 2 and 5. An insertion at 2 pushes the
    // command at 2 behind the new bytes, to 5, while one at 0 leaves the command at 0, so the new
    // text gets the starting format.
    struct Case {
        uint64_t position, removed, inserted;
        std::vector<uint64_t> expected;
    } cases[] = {
        {0, 1, 0, {0, 0, 1, 4}},  // deleting the first byte: position 1 moves to 0
        {0, 0, 2, {0, 3, 4, 7}},  // inserting at 0: position-0 commands stay
        {2, 0, 3, {0, 1, 5, 8}},
        {2, 3, 3, {0, 1, 2, 5}},  // same length: nothing moves
        {1, 3, 0, {0, 1, 1, 2}},  // a command inside the removed bytes stops at the start
        {0, 3, 0, {0, 0, 0, 2}},  // never before position 0
    };
    for (const Case& c : cases) {
        LFormattedText t;
        t.text = "0123456";
        t.InsertFormat(0, kTextFormatSize, 20);
        t.InsertFormat(1, kTextFormatBold, 1);
        t.InsertFormat(2, kTextFormatItalic, 1);
        t.InsertFormat(5, kTextFormatBold, 0);
        t.OffsetCommands(c.position, c.removed, c.inserted);
        std::vector<uint64_t> got;
        for (const LTextFormatCommand* k = t.commands; k; k = k->next)
            got.push_back(k->position);
        EXPECT_EQ(got, c.expected) << c.position << " " << c.removed << " " << c.inserted;
    }
    // The bold-on moved to 0 lies behind the size command there, so the
    // text starts bold.
    LFormattedText t;
    t.text = "abc";
    t.InsertFormat(0, kTextFormatBold, 0);
    t.InsertFormat(1, kTextFormatBold, 1);
    t.OffsetCommands(0, 1, 0);
    EXPECT_EQ(StateAt(t, 0).bold, 1);
}

TEST(LFormattedTextTest, RangeIteratorWalksRunsAndStopsAtTheTextEnd)
{
    LFormattedText t;
    t.text = "Hello World";
    t.InsertFormat(0, kTextFormatFont, 0);
    t.InsertFormat(0, kTextFormatSize, 24);
    t.InsertFormat(6, kTextFormatBold, 1);
    t.InsertFormat(11, kTextFormatBold, 0);
    // The iterator starts before the first run, so Next comes first. Both commands at 0 fall into
    // one run, and the command at 11, the text's end, opens no further one.
    LFormattedTextFormatRangeIterator it(t);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.start, 0u);
    EXPECT_EQ(it.end, 6u);
    EXPECT_EQ(it.GetState().size, 24);
    EXPECT_EQ(it.GetState().bold, 0);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.start, 6u);
    EXPECT_EQ(it.end, 11u);
    EXPECT_EQ(it.GetState().bold, 1);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.runCommand, nullptr);

    LFormattedText empty;
    LFormattedTextFormatRangeIterator none(empty);
    EXPECT_FALSE(none.Next());
}

TEST(LFormattedTextTest, CharIteratorDecodesByLeadBytes)
{
    LFormattedText t;
    // The literal is split before b because a hex escape would take that letter as another digit.
    // The final lead byte announces three bytes but two are left, and the iterator must return
    // those two without reading on.
    t.text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5" "b\xE2\x82"; // the last one cut short
    LFormattedTextCharIterator it(t);
    std::vector<std::string> chars;
    std::vector<bool> ascii;
    while (!it.AtEnd()) {
        chars.emplace_back(it.bytes);
        ascii.push_back(it.isAscii);
        EXPECT_EQ(it.count, chars.back().size());
        it.Next();
    }
    EXPECT_EQ(chars, (std::vector<std::string>{"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "b", "\xE2\x82"}));
    EXPECT_EQ(ascii, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_FALSE(it.Next());
}

TEST(LFormattedTextTest, IndependentStateCopiesTheNameCut)
{
    LFormattedTextStateIndependent a;
    // With no terminator in the source, the assignment has to stop by the buffer size and add its
    // own.
    std::memset(a.fontName, 'n', sizeof a.fontName); // no terminator at all
    a.size = 24;
    a.bold = 1;
    a.color = LGuiColor{1, 2, 3};
    a.alignmentY = 2;
    LFormattedTextStateIndependent b;
    b = a;
    EXPECT_EQ(std::string(b.fontName), std::string(259, 'n'));
    EXPECT_EQ(b.size, 24);
    EXPECT_EQ(b.bold, 1);
    EXPECT_EQ(b.color.blue, 3);
    EXPECT_EQ(b.alignmentY, 2);
}

TEST(LFormattedTextTest, MeasurerCountsCharactersNotBytes)
{
    LTextMeasurement& m = LTextMeasurement::GetDefaultMeasurer();
    EXPECT_EQ(&m, &LTextMeasurement::GetDefaultMeasurer());
    const LFontAttributes font("DejaVu Sans", 20, LFontAttributes::kUnitContext);
    m.SetFont(font);
    float width = 0, height = 0;
    // The 3 counts characters: these take 1, 2 and 3 bytes, six in all. The paint surface below
    // measures exactly that part, so a count in bytes would give a smaller width.
    m.MeasureText(width, height, "a\xC3\xA9\xE2\x82\xAC" "b", 3);

    LPaintContext context;
    context.SetFont(font);
    float w = 0, h = 0;
    LPaintSurface::MeasureText(context, w, h, "a\xC3\xA9\xE2\x82\xAC", LBoundingBox2T<float>{0, 0, 0, 0},
                               LDrawTextFormat());
    EXPECT_GT(width, 0);
    EXPECT_FLOAT_EQ(width, w);
    EXPECT_FLOAT_EQ(height, h);
    float all = 0;
    m.MeasureText(all, h, "a\xC3\xA9\xE2\x82\xAC" "b", 4);
    EXPECT_GT(all, width);
    // A count beyond the end of the text is allowed, and nothing is measured.
    m.MeasureText(w, h, "", 3);
    EXPECT_EQ(w, 0);
}
