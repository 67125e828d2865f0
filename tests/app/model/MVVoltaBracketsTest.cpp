/*
 * Checks volta pass sets with their text form, the brackets that tie passes to bars, and the
 * simile marks that stand for repeated bars. A bracket and its two end bars point to each other,
 * and the bars between are found by searching, so the cases check the links from both sides.
 * Removing a bar changes the bracket at once and records its former ends, whereas splitting
 * returns records and leaves the existing brackets as they were. The fixture gives each of its
 * cases a fresh score of ten bars, numbered 0 to 9.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// With this flag a value is a set of passes, with pass p at bit p - 1; without it the value is one
// pass number. So 3 means pass 3, while kSet | 3 means passes 1 and 2.
constexpr unsigned kSet = MVVoltaBracket::kPassSet;

// What the create-volta command does once it has the bracket.
MVVoltaBracket* AttachBracket(MVScore& score, unsigned passes, unsigned first, unsigned last, bool open = false)
{
    MVVoltaBracket* b = score.CreateVoltaBracket(passes, open);
    b->startBar = score.GetBar(first);
    b->endBar = score.GetBar(last);
    // Just the two end bars get a pointer back. For a one-bar bracket both lines write to the same
    // bar.
    b->startBar->voltaBracket = b;
    b->endBar->voltaBracket = b;
    return b;
}

std::string PrintPasses(unsigned passes, bool dots)
{
    // The converter is not told the buffer's size, so the caller must provide enough room for the
    // longest text.
    char buf[260];
    MVConvertVoltaToRangeText(buf, passes, dots);
    return buf;
}

std::vector<MVVoltaAttachment*> Records(const LList<MVVoltaAttachment>& list)
{
    // Keeps the list's order, which is newest first, and copies pointers, not records: the result
    // is valid only while the records live.
    std::vector<MVVoltaAttachment*> out;
    for (MVVoltaAttachment* r = list.GetHead(); r; r = r->next)
        out.push_back(r);
    return out;
}

unsigned Bits(std::initializer_list<unsigned> passes)
{
    // Passes must be 1 to 31; a 0 would wrap the shift count to a huge number. Bits({1, 3, 4, 5})
    // is the flag plus binary 11101.
    unsigned set = kSet;
    for (unsigned p : passes)
        set |= 1u << (p - 1);
    return set;
}

// A parsed value of 0 means the text is refused, while kSet alone means it is accepted but names
// no pass. A null plain text skips the printing checks.
struct RangeCase {
    const char* text;
    unsigned parsed;
    const char* plain;
    const char* dotted;
};

TEST(MVVoltaRangeText, ParsesAndPrintsEveryExample)
{
    // Some rows are easy to break. A space between two numbers drops the first, so "1 2" is pass
    // 2. A closing comma is accepted, but not with a space after it. A reversed range such as
    // "3-1" is an empty set and not an error, and 0 is allowed alone but not after another pass.
    const RangeCase cases[] = {
        {"1, 3-5", Bits({1, 3, 4, 5}), "1, 3-5", "1. 3.-5."},
        {"1-3,5", Bits({1, 2, 3, 5}), "1-3, 5", "1.-3. 5."},
        {"1 -3, 5", Bits({1, 2, 3, 5}), "1-3, 5", "1.-3. 5."},
        {"1-3, 5,", Bits({1, 2, 3, 5}), "1-3, 5", "1.-3. 5."},
        {"1-3, 5, 31", Bits({1, 2, 3, 5, 31}), "1-3, 5, 31", "1.-3. 5. 31."},
        {"1 - 3 , 5", 0, nullptr, nullptr},
        {"1-3 ,5", 0, nullptr, nullptr},
        {"1 2", Bits({2}), "2", "2."},
        {" 2 ", Bits({2}), "2", "2."},
        {"0", kSet, "", ""},
        {"1,0", 0, nullptr, nullptr},
        {"32", 0, nullptr, nullptr},
        {"a", 0, nullptr, nullptr},
        {"3-1", kSet, "", ""},
        {"", kSet, "", ""},
        {"   ", 0, nullptr, nullptr},
        {"1-3 ", 0, nullptr, nullptr},
        {"1-3, 5, ", 0, nullptr, nullptr},
        {"1,,2", 0, nullptr, nullptr},
        {"1-", 0, nullptr, nullptr},
        {"1-3-5", 0, nullptr, nullptr},
        {"1a", 0, nullptr, nullptr},
        // Beyond the table: a range to 32, a tab inside a token, leading
        // zeros.
        {"1-32", 0, nullptr, nullptr},
        {"1\t2", 0, nullptr, nullptr},
        {"0001", Bits({1}), "1", "1."},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Text to passes.
        EXPECT_EQ(MVParseVoltaRangeText(c.text), c.parsed);
        if (!c.plain)
            continue;
        // Passes to text, and the printed text reads back as the same set.
        EXPECT_EQ(PrintPasses(c.parsed, false), c.plain);
        EXPECT_EQ(PrintPasses(c.parsed, true), c.dotted);
        // The round trip uses the plain text; the dotted form is checked as output and not read
        // back.
        EXPECT_EQ(MVParseVoltaRangeText(c.plain), c.parsed);
    }
    // Missing text is refused with 0, unlike empty text, which gives an empty set.
    EXPECT_EQ(MVParseVoltaRangeText(nullptr), 0u);
    // Tokens longer than the reader takes.
    EXPECT_EQ(MVParseVoltaRangeText((std::string(300, '0') + "1").c_str()), 0u);
    // The case before this one has the value 1 behind 300 zeros, and "0001" is accepted in the
    // table, so it is the length that gets refused there. The limit holds for the second number of
    // a range too.
    EXPECT_EQ(MVParseVoltaRangeText((std::string(300, '9')).c_str()), 0u);
    EXPECT_EQ(MVParseVoltaRangeText(("1-" + std::string(300, '0') + "2").c_str()), 0u);
}

TEST(MVVoltaRangeText, PrintsSinglePassesAndFullSets)
{
    // No flag here, so 3 is printed as a number and not as passes 1 and 2.
    EXPECT_EQ(PrintPasses(3, false), "3");
    EXPECT_EQ(PrintPasses(3, true), "3.");
    EXPECT_EQ(PrintPasses(Bits({1}), true), "1.");
    EXPECT_EQ(PrintPasses(Bits({1, 2}), false), "1-2");
    // With every bit set the range stops at 31, because the remaining bit is the flag and not a
    // pass 32.
    EXPECT_EQ(PrintPasses(0xFFFFFFFFu, false), "1-31");
    // Every other pass: the longest text, still inside the buffer.
    unsigned alternate = kSet;
    // Bits 0, 2 and so on up to 30 give the sixteen passes 1, 3 to 31. No two are neighbours, so
    // nothing is joined into a range.
    for (unsigned bit = 0; bit < 31; bit += 2)
        alternate |= 1u << bit;
    const std::string text = PrintPasses(alternate, true);
    EXPECT_EQ(text.substr(0, 9), "1. 3. 5. ");
    // Looking at the end of the text shows that it was not cut short.
    EXPECT_EQ(text.substr(text.size() - 3), "31.");
    EXPECT_EQ(MVParseVoltaRangeText(PrintPasses(alternate, false).c_str()), alternate);
    // Nothing to compare: the call with no buffer just has to return.
    MVConvertVoltaToRangeText(nullptr, 3, false);
}

class MVVoltaBracketsTest : public ::testing::Test {
protected:
    void SetUp() override { score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(10).Build(); }
    std::unique_ptr<MVScore> score;
};

TEST_F(MVVoltaBracketsTest, CreateDetachDestroy)
{
    // Brackets are added at the head of the score's list, so the later one comes first and links
    // to the older.
    MVVoltaBracket* older = score->CreateVoltaBracket(1, false);
    MVVoltaBracket* b = score->CreateVoltaBracket(Bits({2}), true);
    EXPECT_EQ(score->voltaBrackets.GetHead(), b);
    EXPECT_EQ(b->next, older);
    EXPECT_TRUE(b->bOpen);
    EXPECT_EQ(b->passes, Bits({2}));
    EXPECT_EQ(b->font.style, LFontAttributes::kBold);
    // A new bracket has no bars, so creating it does not ask for a new layout; detaching an
    // attached one below does.
    EXPECT_FALSE(score->bLayoutDirty);

    // Creating does not attach. All four pointers must be set, two in the bracket and one in each
    // end bar.
    b->startBar = score->GetBar(2);
    b->endBar = score->GetBar(3);
    score->GetBar(2)->voltaBracket = b;
    score->GetBar(3)->voltaBracket = b;
    score->DestroyVoltaBracket(b); // refused: still attached
    EXPECT_EQ(score->voltaBrackets.GetHead(), b);

    // Detaching clears the links on both sides but leaves the bracket in the score's list, which
    // is what lets the second destroy succeed.
    score->DetachVoltaBracket(b);
    EXPECT_EQ(b->startBar, nullptr);
    EXPECT_EQ(score->GetBar(2)->voltaBracket, nullptr);
    EXPECT_EQ(score->GetBar(3)->voltaBracket, nullptr);
    EXPECT_TRUE(score->bLayoutDirty);
    score->DestroyVoltaBracket(b);
    EXPECT_EQ(score->voltaBrackets.GetHead(), older);

    score->DetachVoltaBracket(nullptr);
    score->DestroyVoltaBracket(nullptr);
}

TEST_F(MVVoltaBracketsTest, LookupAndTypeOfBarsInABracket)
{
    MVVoltaBracket* b = AttachBracket(*score, Bits({1}), 2, 5);
    MVVoltaBracket* one = AttachBracket(*score, Bits({2}), 7, 7);
    // Bar 4 is inside the bracket and has no pointer of its own, so the score must find it by the
    // bracket's range 2 to 5.
    EXPECT_EQ(score->GetVoltaBracket(score->GetBar(4)), b);
    EXPECT_EQ(score->GetBar(4)->GetVoltaBracket(), b); // laid out: found through its system
    EXPECT_EQ(score->GetVoltaBracket(score->GetBar(6)), nullptr);
    EXPECT_EQ(score->GetVoltaBracket(nullptr), nullptr);

    // In a bracket the first bar gives 2, inner bars 1 and the last bar 4. The one-bar bracket on
    // bar 7 gives 2, so the start wins over the end.
    const uint32_t expected[10] = {0, 0, 2, 1, 1, 4, 0, 2, 0, 0};
    score->GetBar(0)->voltaType = 0;
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(score->GetBar(i)->GetVoltaType(), expected[i]) << "bar " << i;

    // A bar outside any bracket is its own end, and an index past the score, such as 99, comes
    // back unchanged.
    EXPECT_EQ(MVFindVoltaEndBar(*score, 3), 5u);
    EXPECT_EQ(MVFindVoltaEndBar(*score, 7), 7u);
    EXPECT_EQ(MVFindVoltaEndBar(*score, 6), 6u);
    EXPECT_EQ(MVFindVoltaEndBar(*score, 99), 99u);

    // A middle bar of a score that was never laid out finds nothing itself.
    mvtest::ClearLayout(*score);
    // The bar's own lookup goes through its system, which is gone now; the score's lookup does not
    // depend on layout and still works.
    EXPECT_EQ(score->GetBar(3)->GetVoltaBracket(), nullptr);
    EXPECT_EQ(score->GetVoltaBracket(score->GetBar(3)), b);
    (void)one;
}

TEST_F(MVVoltaBracketsTest, RemovingBarsShrinksOrDetachesTheBracket)
{
    MVVoltaBracket* one = AttachBracket(*score, Bits({1}), 1, 1);
    MVVoltaBracket* three = AttachBracket(*score, Bits({2}), 3, 5);
    LList<MVVoltaAttachment> out;

    // The bracket has no other bar to shrink to, so it is detached, and the record keeps bar 1 as
    // the start it had.
    score->DetachBarFromVoltaBracket(*score->GetBar(1), *one, out);
    auto records = Records(out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]->bDetached);
    EXPECT_EQ(records[0]->startBar, score->GetBar(1));
    EXPECT_EQ(one->startBar, nullptr);
    EXPECT_EQ(score->GetBar(1)->voltaBracket, nullptr);

    score->DetachBarFromVoltaBracket(*score->GetBar(5), *three, out);
    records = Records(out);
    // The list grows from call to call with the newest record at the head, so records[0] is the
    // one for bar 5.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0]->bDetached);
    EXPECT_EQ(records[0]->endBar, score->GetBar(5)); // the old end, for undo
    EXPECT_EQ(three->endBar, score->GetBar(4));
    EXPECT_EQ(score->GetBar(4)->voltaBracket, three);
    EXPECT_EQ(score->GetBar(5)->voltaBracket, nullptr);

    // Removing the first bar moves the start forward from 3 to 4, which leaves a one-bar bracket.
    score->DetachBarFromVoltaBracket(*score->GetBar(3), *three, out);
    EXPECT_EQ(three->startBar, score->GetBar(4));
    EXPECT_EQ(Records(out).size(), 3u);

    // A bar the bracket does not end on changes nothing.
    score->DetachBarFromVoltaBracket(*score->GetBar(8), *three, out);
    EXPECT_EQ(Records(out).size(), 3u);
}

TEST_F(MVVoltaBracketsTest, ReversedBracketAtTheScoreEdgesKeepsItsBars)
{
    // Ends given in reverse: the start is the last bar, the end bar 0.
    MVVoltaBracket* atEnd = AttachBracket(*score, Bits({1}), 9, 7);
    MVVoltaBracket* atStart = AttachBracket(*score, Bits({2}), 2, 0);
    LList<MVVoltaAttachment> out;
    // A start normally moves to the next bar and an end to the previous one. After bar 9 and
    // before bar 0 there is none, so nothing is changed or recorded.
    score->DetachBarFromVoltaBracket(*score->GetBar(9), *atEnd, out);   // no successor
    score->DetachBarFromVoltaBracket(*score->GetBar(0), *atStart, out); // no predecessor
    score->DetachBarFromVoltaBracket(*score->GetBar(4), *atStart, out); // not its bar
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(atEnd->startBar, score->GetBar(9));
    EXPECT_EQ(atEnd->endBar, score->GetBar(7));
    EXPECT_EQ(atStart->endBar, score->GetBar(0));
}

TEST_F(MVVoltaBracketsTest, NewBracketInsideAnOldOneSplitsIt)
{
    MVVoltaBracket* old = AttachBracket(*score, Bits({1, 3}), 2, 8, true);
    MVVoltaBracket* inner = AttachBracket(*score, Bits({2}), 4, 4);
    LList<MVVoltaAttachment> out;
    // A leftover record, to show that the call empties the list before filling it.
    out.AddHead(new MVVoltaAttachment); // replaced
    score->GetSplitVoltaBracket(4, 5, out);

    // The split creates a bracket for the right-hand part at once, with the old one's passes and
    // open state but no bars yet.
    MVVoltaBracket* rest = score->voltaBrackets.GetHead();
    ASSERT_NE(rest, inner);
    EXPECT_EQ(rest->passes, old->passes);
    EXPECT_TRUE(rest->bOpen);
    EXPECT_EQ(rest->startBar, nullptr); // the record attaches it

    auto records = Records(out);
    ASSERT_EQ(records.size(), 3u);
    // Newest first: the old bracket's two records, then the inner one's.
    EXPECT_EQ(records[0]->bracket, rest);
    // Cutting bars 4 and 5 out of 2 to 8 leaves 2 to 3 for the old bracket and 6 to 8 for the new
    // one.
    EXPECT_EQ(records[0]->startBar, score->GetBar(6));
    EXPECT_EQ(records[0]->endBar, score->GetBar(8));
    EXPECT_EQ(records[1]->bracket, old);
    // The start is null in this record because the old bracket keeps its first bar; just the end
    // moves.
    EXPECT_EQ(records[1]->startBar, nullptr);
    EXPECT_EQ(records[1]->endBar, score->GetBar(3));
    EXPECT_EQ(records[2]->bracket, inner);
    // Bar 4 lies wholly inside the new range, so nothing is left of the inner bracket and both
    // ends are null.
    EXPECT_EQ(records[2]->startBar, nullptr);
    EXPECT_EQ(records[2]->endBar, nullptr);
    for (MVVoltaAttachment* r : records)
        EXPECT_FALSE(r->bDetached);
    // Only records: the brackets themselves are unchanged.
    EXPECT_EQ(old->endBar, score->GetBar(8));

    // Overlap from the right end only; a range that meets nothing.
    LList<MVVoltaAttachment> right;
    // The old bracket still spans 2 to 8, as nothing was applied. Bars 7 to 9 take its tail, so
    // the end goes back to 6 and no second part is needed.
    score->GetSplitVoltaBracket(7, 9, right);
    records = Records(right);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->bracket, old);
    EXPECT_EQ(records[0]->endBar, score->GetBar(6));
    // Even a range that meets no bracket must clear what the list held before.
    out.AddHead(new MVVoltaAttachment);
    score->GetSplitVoltaBracket(0, 0, out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(MVVoltaBracketsTest, BracketWhoseBarsWereRemovedIsIgnored)
{
    MVVoltaBracket* b = AttachBracket(*score, Bits({1}), 8, 9);
    MVBar* removed = score->GetBar(8);
    // The bracket stays in the score's list and still points to bars that have left the score, so
    // lookup, split and layout must each skip it.
    ASSERT_TRUE(score->DetachBars(removed, 2));
    EXPECT_EQ(score->GetVoltaBracket(score->GetBar(7)), nullptr);
    LList<MVVoltaAttachment> out;
    score->GetSplitVoltaBracket(0, 7, out);
    EXPECT_TRUE(out.IsEmpty());
    score->ComputeLayout();
    EXPECT_TRUE(b->points.IsEmpty());
    // Taken before the detach, which clears the bracket's own pointer to it.
    MVBar* removedLast = b->endBar;
    score->DetachVoltaBracket(b);
    EXPECT_EQ(removedLast->voltaBracket, nullptr);
    score->DestroyVoltaBracket(b);
    // The removed bars no longer belong to the score, so they are destroyed by hand, and after the
    // detach, which still writes to them.
    score->DestroyBar(removed);
    score->DestroyBar(removedLast);
}

TEST_F(MVVoltaBracketsTest, SetBarVoltaFixesTheNeighbours)
{
    // A bar alone in its run gets 1 plus 2 for the run's first bar plus 4 for its last.
    score->SetBarVolta(score->GetBar(3), 1, false);
    EXPECT_EQ(score->GetBar(3)->voltaType, 1u | 2u | 4u);
    // Bar 4 has the same number, so the run now ends there and bar 3 loses its 4. The 8 comes from
    // passing true.
    score->SetBarVolta(score->GetBar(4), 1, true);
    EXPECT_EQ(score->GetBar(3)->voltaType, 1u | 2u);
    EXPECT_EQ(score->GetBar(4)->voltaType, 8u | 1u | 4u);
    // A different number starts a new run, so bar 4 keeps its 4 and bar 5 gets both 2 and 4.
    score->SetBarVolta(score->GetBar(5), 2, false);
    EXPECT_EQ(score->GetBar(4)->voltaType, 8u | 1u | 4u);
    EXPECT_EQ(score->GetBar(5)->voltaType, 1u | 2u | 4u);
    EXPECT_EQ(score->GetBar(5)->voltaNumber, 2u);
    score->SetBarVolta(score->GetBar(0), 0, false);
    score->SetBarVolta(score->GetBar(9), 0, false);
    EXPECT_EQ(score->GetBar(0)->voltaType, 1u | 2u); // bar 1 has number 0 too
    // Bar 8 also has number 0, so bar 9 ends a run without starting it and gets no 2.
    EXPECT_EQ(score->GetBar(9)->voltaType, 1u | 4u);

    // A bar outside the score has no neighbours to compare with: its number is stored but its type
    // stays 0.
    MVBar* loose = score->CreateBar(1u);
    score->SetBarVolta(loose, 3, false);
    EXPECT_EQ(loose->voltaNumber, 3u);
    EXPECT_EQ(loose->voltaType, 0u);
    score->DestroyBar(loose);
    score->SetBarVolta(nullptr, 1, false);
}

TEST_F(MVVoltaBracketsTest, SimilesCoverTheirBars)
{
    MVSimile* two = MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0);
    // The mark would need bars 9 and 10. It is refused as a whole, without marking bar 9.
    score->AttachSimileMark(two, score->GetCell(9, 0)); // runs past the last bar
    EXPECT_EQ(two->cell, nullptr);
    EXPECT_TRUE(score->similes.IsEmpty());

    // Cleared first, so that the check below shows the attach itself asks for a new layout.
    score->bLayoutDirty = false;
    score->AttachSimileMark(two, score->GetCell(8, 0));
    EXPECT_EQ(score->similes.GetHead(), two);
    EXPECT_EQ(score->GetCell(8, 0)->simile, two);
    EXPECT_EQ(score->GetCell(9, 0)->simile, two);
    EXPECT_TRUE(score->bLayoutDirty);
    score->AttachSimileMark(two, score->GetCell(8, 0)); // already in the list
    EXPECT_EQ(score->similes.GetCount(), 1u);

    score->DetachSimileMark(two);
    EXPECT_TRUE(score->similes.IsEmpty());
    EXPECT_EQ(score->GetCell(8, 0)->simile, nullptr);
    EXPECT_EQ(score->GetCell(9, 0)->simile, nullptr);
    EXPECT_EQ(two->cell, score->GetCell(8, 0)); // kept for attaching again
    // Detaching took the mark off the score's list, so the test has to delete it.
    delete two;

    // An unknown type covers no bars: no cell points to the mark, yet it is still added to the
    // score's list.
    MVSimile* none = MVScore::CreateSimileMark(static_cast<MVSimileMarkType>(7), 0.5f);
    score->AttachSimileMark(none, score->GetCell(9, 0));
    EXPECT_EQ(score->GetCell(9, 0)->simile, nullptr);
    EXPECT_EQ(score->similes.GetHead(), none);
    score->AttachSimileMark(nullptr, score->GetCell(0, 0));
    score->DetachSimileMark(nullptr);
}

TEST_F(MVVoltaBracketsTest, SimileSourceFollowsChainedSimiles)
{
    MVSimile* first = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0);
    MVSimile* second = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0);
    MVSimile* pair = MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0);
    score->AttachSimileMark(first, score->GetCell(2, 0));
    score->AttachSimileMark(second, score->GetCell(3, 0));
    score->AttachSimileMark(pair, score->GetCell(6, 0));

    // A one-bar mark looks one bar back, and bar 1 has no mark of its own, so the search stops
    // there.
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 2, *first), 1u);
    // Bar 3 repeats bar 2, itself a repeat of bar 1.
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 3, *second), 1u);
    // A two-bar mark looks two bars back for each bar it covers: 6 gives 4 and 7 gives 5.
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 6, *pair), 4u);
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 7, *pair), 5u);
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 8, *pair), kMVIndexNone); // outside its bars

    // Never attached; the lookup needs just the mark's cell to know where it stands.
    MVSimile atStart;
    atStart.cell = score->GetCell(0, 0);
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 0, atStart), kMVIndexNone); // nothing before bar 0
    // Without a cell the mark has no position, so there is no source bar.
    MVSimile loose;
    EXPECT_EQ(GetSimileRepeatSourceBar(*score, 3, loose), kMVIndexNone);
}

} // namespace
