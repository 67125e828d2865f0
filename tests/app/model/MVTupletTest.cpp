/*
 * Pins down how a score creates, nests, detaches and restores tuplets, and how the bookkeeping
 * follows along. A note points to its innermost tuplet, a tuplet points to its parent, and a voice
 * keeps one list for tuplets that start in it and another for those that end in it after starting
 * elsewhere. The attachment cases build a small score with MakeScore, attach tuplets through the
 * test helper, then change something and check these links from both ends. Detaching leaves the
 * tuplet object alive, so a case that drops one detaches it before deleting it.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVConnectionFixtures.h"

namespace {

constexpr unsigned kStepG4 = 39;

// Bars of one standard stave, each with eighth notes at the positions.
std::unique_ptr<MVScore> MakeScore(std::vector<std::vector<float>> bars)
{
    mvtest::ScoreBuilder builder;
    builder.Part("Piano", {mvtest::Standard()}).Bars(static_cast<unsigned>(bars.size()));
    // Notes go in bar by bar, so an index into the first voice's notes runs on across bar lines:
    // {{3.5}, {0.5, 1.0}} gives n[0] in bar 0 and n[1], n[2] in bar 1.
    for (unsigned b = 0; b < bars.size(); ++b)
        for (float x : bars[b])
            builder.Note(b, 0, 0, x, MVNoteTypeEighth, {kStepG4});
    return builder.Build();
}

bool Lists(const LVector<MVTuplet*>& vector, const MVTuplet* t)
{
    for (const MVTuplet* x : vector)
        if (x == t)
            return true;
    return false;
}

} // namespace

TEST(MVTuplet, CalculateRatioTable)
{
    struct Case {
        uint32_t actual, numerator, normal;
    };
    // A normal below actual squeezes the notes, as three in the time of two in {3, 4, 2}; one
    // above it stretches them, as two over three in {2, 6, 3}. {4, 4, 4} leaves the length alone,
    // and an actual of 0 still gives 1, never 0.
    const Case cases[] = {
        {1, 4, 1},  {0, 6, 1},  {3, 4, 2},  {4, 4, 4},  {5, 4, 4},  {7, 4, 4},   {5, 3, 4},  {3, 3, 2},
        {2, 6, 3},  {3, 6, 2},  {4, 6, 3},  {5, 6, 3},  {6, 6, 5},  {7, 6, 6},   {12, 12, 11}, {9, 9, 6},
        {2, 4, 2},  {16, 5, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVTuplet::CalculateRatio(c.actual, c.numerator), c.normal)
            << "actual " << c.actual << " numerator " << c.numerator;
}

TEST(MVTuplet, NewRecordDefaults)
{
    // The new tuplet belongs to no score yet, so the test must free it itself.
    std::unique_ptr<MVTuplet> t(MVScore::CreateTuplet(64));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->unitTime, 64u);
    EXPECT_EQ(t->actual, 3u);
    EXPECT_EQ(t->normal, 2u);
    EXPECT_EQ(t->numberMode, 1);
    EXPECT_EQ(t->bracketMode, 1);
    EXPECT_EQ(t->placement, 0);
    EXPECT_EQ(t->flags, 0);
    // The two points exist before there are any notes, so a point count of 2 does not mean the
    // tuplet is attached.
    EXPECT_EQ(t->points.GetCount(), 2u);
    EXPECT_EQ(t->GetNoteCount(), 0u);
    EXPECT_EQ(t->GetBarPosition(), 0.0f);
    EXPECT_EQ(t->GetCell(), nullptr);
    // Without a parent the tuplet is its own top, so callers get a tuplet back here and not null.
    EXPECT_EQ(t->GetTopParent(), t.get());
}

TEST(MVTuplet, NewSpanWidensToWholeTupletsAndFindsTheParent)
{
    auto score = MakeScore({{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVTuplet* triplet = mvtest::AttachTestTuplet(*score, n[0], n[2], nullptr);

    // From inside the triplet to a later note: the triplet is taken whole.
    MVNote* first = n[1];
    MVNote* last = n[3];
    // A junk value, so that the null check below proves the call writes parent even when it finds
    // none.
    MVTuplet* parent = reinterpret_cast<MVTuplet*>(1);
    ASSERT_TRUE(score->ComputeNewTuplet(first, last, parent));
    EXPECT_EQ(first, n[0]);
    EXPECT_EQ(last, n[3]);
    EXPECT_EQ(parent, nullptr);

    // An end never met: the span runs to the voice's last note.
    first = n[4];
    // n[1] lies before n[4], and the search goes forward from first, so it runs out of notes
    // without meeting last.
    last = n[1];
    ASSERT_TRUE(score->ComputeNewTuplet(first, last, parent));
    EXPECT_EQ(first, n[4]);
    EXPECT_EQ(last, n[6]);

    // Over exactly the triplet's span: refused.
    first = n[0];
    last = n[2];
    EXPECT_FALSE(score->ComputeNewTuplet(first, last, parent));

    // Inside a sextuplet around the triplet: the sextuplet is the parent.
    MVTuplet* sextuplet = mvtest::AttachTestTuplet(*score, n[0], n[5], nullptr, 6, 4);
    // The sextuplet was attached with a null parent around an existing triplet, and the triplet
    // was moved under it without being named in the call.
    EXPECT_EQ(triplet->parent, sextuplet);
    first = n[3];
    last = n[4];
    ASSERT_TRUE(score->ComputeNewTuplet(first, last, parent));
    EXPECT_EQ(parent, sextuplet);
    // n[1] is inside the triplet, so the start widens to n[0]. The sextuplet holds the whole span
    // n[0] to n[4], so it does not widen the span further and becomes the parent.
    first = n[1];
    last = n[4];
    ASSERT_TRUE(score->ComputeNewTuplet(first, last, parent));
    EXPECT_EQ(first, n[0]);
    EXPECT_EQ(last, n[4]);
    EXPECT_EQ(parent, sextuplet);

    // Bad spans.
    MVNote* none = nullptr;
    // Three spans are refused: one note taken as both ends, a missing last note, and a last note
    // that is not in the first voice.
    first = n[0];
    EXPECT_FALSE(score->ComputeNewTuplet(first, first, parent));
    EXPECT_FALSE(score->ComputeNewTuplet(first, none, parent));
    MVNote* other = mvtest::AddNote(*score, 0, 0, 1, 1.0f, MVNoteTypeEighth, {kStepG4});
    EXPECT_FALSE(score->ComputeNewTuplet(first, other, parent));
}

TEST(MVTuplet, NestedTupletsChainTheirNotes)
{
    auto score = MakeScore({{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    // The sextuplet first, then a triplet inside it on the same first note.
    MVTuplet* sextuplet = mvtest::AttachTestTuplet(*score, n[0], n[5], nullptr, 6, 4);
    MVTuplet* triplet = mvtest::AttachTestTuplet(*score, n[0], n[2], sextuplet);
    // The note's pointer names the innermost tuplet, so the triplet's three notes reach the
    // sextuplet through triplet->parent.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n[i]->tuplet, triplet) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(n[i]->tuplet, sextuplet) << i;
    EXPECT_EQ(triplet->parent, sextuplet);
    EXPECT_EQ(triplet->GetTopParent(), sextuplet);
    EXPECT_EQ(triplet->GetNoteCount(), 3u);
    // The count covers the whole span, including the three notes whose own pointer names the
    // triplet.
    EXPECT_EQ(sextuplet->GetNoteCount(), 6u);
    EXPECT_TRUE(triplet->IsContained(*sextuplet));
    EXPECT_FALSE(sextuplet->IsContained(*triplet));
    // Containment is strict: a tuplet does not contain itself.
    EXPECT_FALSE(triplet->IsContained(*triplet));
    // Scales multiply up the parent chain: 2/3 for the triplet times 4/6 for the sextuplet is 4/9,
    // while n[4] has the sextuplet's 4/6 alone.
    EXPECT_FLOAT_EQ(n[0]->GetTupletScale(), (2.0f / 3.0f) * (4.0f / 6.0f));
    EXPECT_FLOAT_EQ(n[4]->GetTupletScale(), 4.0f / 6.0f);

    LVector<MVTuplet*> chain;
    // With true the list holds the tuplets that start on the note, innermost first; with false,
    // those that end on it. Both start on n[0], but just the triplet ends on n[2].
    score->GetTupletHierarchy(*n[0], chain, true);
    ASSERT_EQ(chain.GetCount(), 2u);
    EXPECT_EQ(chain[0], triplet);
    EXPECT_EQ(chain[1], sextuplet);
    score->GetTupletHierarchy(*n[2], chain, false);
    ASSERT_EQ(chain.GetCount(), 1u);
    EXPECT_EQ(chain[0], triplet);
    score->GetTupletHierarchy(*n[1], chain, true);
    // n[1] starts nothing, and the entry left from the previous call is gone: the list is
    // replaced, not appended to.
    EXPECT_EQ(chain.GetCount(), 0u);
    LVector<const MVTuplet*> constChain;
    // The cast selects the const overload, which fills a list of const pointers.
    static_cast<const MVScore&>(*score).GetTupletHierarchy(*n[5], constChain, false);
    ASSERT_EQ(constChain.GetCount(), 1u);
    EXPECT_EQ(constChain[0], sextuplet);

    // A triplet spliced in below a parent given later: the old inner one
    // moves under it.
    MVTuplet* outer = mvtest::AttachTestTuplet(*score, n[0], n[5], sextuplet, 2, 3);
    // The new tuplet covers the same six notes as its parent, so the parent passed in decides
    // which is the outer one. The chain is now triplet, outer, sextuplet.
    EXPECT_EQ(outer->parent, sextuplet);
    EXPECT_EQ(triplet->parent, outer);
    EXPECT_EQ(n[4]->tuplet, outer);

    // Detaching hands the notes back to the parent; the tuplet keeps it.
    score->DetachTuplet(outer);
    EXPECT_EQ(triplet->parent, sextuplet);
    EXPECT_EQ(n[4]->tuplet, sextuplet);
    // A null first marks a detached tuplet; its parent pointer is kept all the same.
    EXPECT_EQ(outer->first, nullptr);
    EXPECT_EQ(outer->parent, sextuplet);
    delete outer;
    score->DetachTuplet(sextuplet);
    EXPECT_EQ(triplet->parent, nullptr);
    EXPECT_EQ(n[0]->tuplet, triplet);
    // The sextuplet had no parent to hand its notes to, so n[3] ends up in no tuplet, while the
    // triplet's own notes are untouched.
    EXPECT_EQ(n[3]->tuplet, nullptr);
    EXPECT_EQ(score->bars[0]->cells[0]->voices[0].tuplets.GetCount(), 1u);
    delete sextuplet;
}

TEST(MVTuplet, TupletAcrossABarLine)
{
    auto score = MakeScore({{2.5f, 3.0f, 3.5f}, {0.5f, 1.0f}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVVoice& v0 = score->bars[0]->cells[0]->voices[0];
    MVVoice& v1 = score->bars[1]->cells[0]->voices[0];
    // The tuplet runs from position 3.0 in bar 0 to 0.5 in bar 1. The starting voice has it in
    // tuplets, the ending voice in foreignTuplets, and no voice has it in both.
    MVTuplet* t = mvtest::AttachTestTuplet(*score, n[1], n[3], nullptr);
    EXPECT_EQ(v0.tuplets.GetHead(), t);
    EXPECT_TRUE(Lists(v1.foreignTuplets, t));
    EXPECT_EQ(v1.tuplets.GetCount(), 0u);
    EXPECT_EQ(t->GetNoteCount(), 3u);
    EXPECT_EQ(t->points[0].cell, score->bars[0]->cells[0]);
    EXPECT_EQ(t->points[t->points.GetCount() - 1].cell, score->bars[1]->cells[0]);
    EXPECT_EQ(n[3]->tuplet, t);
    EXPECT_EQ(n[4]->tuplet, nullptr);

    // Breaking the ending bar takes the tuplet off the starting voice;
    // restoring puts everything back.
    score->BreakConnections(score->bars[1]);
    // The notes are released on both sides of the bar line, not just in the bar that was broken.
    EXPECT_EQ(v0.tuplets.GetCount(), 0u);
    EXPECT_EQ(n[1]->tuplet, nullptr);
    EXPECT_EQ(n[3]->tuplet, nullptr);
    score->RestoreConnections(score->bars[1]);
    EXPECT_EQ(v0.tuplets.GetHead(), t);
    EXPECT_EQ(n[2]->tuplet, t);
    EXPECT_EQ(n[3]->tuplet, t);
    // Breaking the starting bar takes it off the ending voice's list.
    score->BreakConnections(score->bars[0]);
    // The starting voice keeps its entry this time; it is the link from the other bar that is cut.
    EXPECT_FALSE(Lists(v1.foreignTuplets, t));
    EXPECT_EQ(v0.tuplets.GetHead(), t);
    score->RestoreConnections(score->bars[0]);
    EXPECT_TRUE(Lists(v1.foreignTuplets, t));
    EXPECT_EQ(n[3]->tuplet, t);

    // The last note leaves: the tuplet now ends in bar 1 and leaves bar 2.
    LVector<MVTupletAttachment> saved;
    // The saved record keeps the span from before the change: its last is n[3], although t->last
    // has already moved back to n[2].
    score->DetachNoteFromTuplet(n[3], t, saved);
    ASSERT_EQ(saved.GetCount(), 1u);
    EXPECT_EQ(saved[0].tuplet, t);
    EXPECT_EQ(saved[0].last, n[3]);
    EXPECT_FALSE(saved[0].bDetached);
    EXPECT_EQ(t->last, n[2]);
    EXPECT_FALSE(Lists(v1.foreignTuplets, t));
    EXPECT_EQ(v0.tuplets.GetHead(), t);

    // Its first note leaves: a one-note span is detached and says so.
    score->DetachNoteFromTuplet(n[1], t, saved);
    // Records are appended, so one list can collect several steps in order.
    ASSERT_EQ(saved.GetCount(), 2u);
    EXPECT_TRUE(saved[1].bDetached);
    EXPECT_EQ(saved[1].first, n[1]);
    EXPECT_EQ(saved[1].last, n[2]);
    EXPECT_EQ(t->first, nullptr);
    EXPECT_EQ(v0.tuplets.GetCount(), 0u);
    EXPECT_EQ(n[2]->tuplet, nullptr);
    // The leaving note goes with the command that keeps the tuplet.
    n[1]->tuplet = nullptr;
    // The pointer in n[1] was cleared first because it would dangle once the tuplet is deleted.
    delete t;
}

TEST(MVTuplet, FirstNoteLeavingAtTheBarLineMovesTheStart)
{
    auto score = MakeScore({{3.5f}, {0.5f, 1.0f}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVVoice& v0 = score->bars[0]->cells[0]->voices[0];
    MVVoice& v1 = score->bars[1]->cells[0]->voices[0];
    MVTuplet* t = mvtest::AttachTestTuplet(*score, n[0], n[2], nullptr);
    LVector<MVTupletAttachment> saved;
    // Both remaining notes are in bar 1, so the tuplet moves from the tuplets list of bar 0 to
    // that of bar 1 and is no longer foreign there.
    score->DetachNoteFromTuplet(n[0], t, saved);
    ASSERT_EQ(saved.GetCount(), 1u);
    EXPECT_FALSE(saved[0].bDetached);
    EXPECT_EQ(t->first, n[1]);
    EXPECT_EQ(t->last, n[2]);
    EXPECT_EQ(v0.tuplets.GetCount(), 0u);
    EXPECT_EQ(v1.tuplets.GetHead(), t);
    EXPECT_FALSE(Lists(v1.foreignTuplets, t));

    // A middle note leaving records nothing.
    MVNote* middle = mvtest::AddNote(*score, 1, 0, 0, 0.75f, MVNoteTypeEighth, {kStepG4});
    // 0.75 falls between the tuplet's notes at 0.5 and 1.0, so the added note joined it without an
    // attach call.
    EXPECT_EQ(middle->tuplet, t);
    score->DetachNoteFromTuplet(middle, t, saved);
    // Records describe changed ends, and neither end moved, so the list still has its one entry.
    EXPECT_EQ(saved.GetCount(), 1u);
}

TEST(MVTuplet, NoteLeavingANestedTupletLeavesItsParentsFirst)
{
    auto score = MakeScore({{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVTuplet* sextuplet = mvtest::AttachTestTuplet(*score, n[0], n[5], nullptr, 6, 4);
    MVTuplet* triplet = mvtest::AttachTestTuplet(*score, n[0], n[2], sextuplet);
    LVector<MVTupletAttachment> saved;
    // The call names the inner tuplet, yet n[0] is also the sextuplet's first note. Both starts
    // move to n[1], and the outer record comes before the inner one.
    score->DetachNoteFromTuplet(n[0], triplet, saved);
    ASSERT_EQ(saved.GetCount(), 2u);
    EXPECT_EQ(saved[0].tuplet, sextuplet);
    EXPECT_EQ(saved[1].tuplet, triplet);
    EXPECT_EQ(sextuplet->first, n[1]);
    EXPECT_EQ(triplet->first, n[1]);
    EXPECT_EQ(triplet->parent, sextuplet);
}
