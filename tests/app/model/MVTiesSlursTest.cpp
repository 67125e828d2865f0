/*
 * Tests how slurs and ties stay linked to their notes while notes are broken out of the score,
 * restored or destroyed. The links are kept twice: a slur points to its two ends and each end
 * lists it in its Marks, either in slurs or in parkedSlurs; a tie points to its end pitch, which
 * points back through tieIn. A random test compares these lists with a simple model and with text
 * dumps of the state. The others build small scores by hand and check single rules. Breaks have to
 * be undone in reverse order, and links are made and committed before they are checked after a
 * change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// A number rather than a yes or no, because a slur on a single note is listed there twice and a
// double entry elsewhere must fail.
uint64_t Count(const LVector<MVSlur*>& v, const MVSlur* s)
{
    return std::count(v.begin(), v.end(), s);
}

// Two staves of three bars, two voices, grace notes on some notes.
std::unique_ptr<MVScore> ConnectionScore()
{
    mvtest::ScoreBuilder b;
    b.Part("P", {mvtest::Standard(), mvtest::Standard()}).Bars(3);
    for (unsigned bar = 0; bar < 3; ++bar)
        for (unsigned s = 0; s < 2; ++s) {
            b.Note(bar, s, 0, 0.5f, MVNoteTypeQuarter, {35, 37})
                .Note(bar, s, 0, 1.5f, MVNoteTypeQuarter, {36})
                .Note(bar, s, 0, 2.5f, MVNoteTypeQuarter, {38});
            // Voice 1 stays empty in bar 1, so the random test also gets voices without notes to
            // break.
            if (bar != 1)
                b.Note(bar, s, 1, 1.0f, MVNoteTypeHalf, {30});
        }
    std::unique_ptr<MVScore> score = b.Build();
    // Two grace notes on one note make a chain of three, so a walk that stops after the first
    // grace note would be noticed.
    mvtest::AddGraceNote(*score, mvtest::NoteAt(*score, 0, 0, 0, 1), {40});
    mvtest::AddGraceNote(*score, mvtest::NoteAt(*score, 0, 0, 0, 1), {41});
    mvtest::AddGraceNote(*score, mvtest::NoteAt(*score, 2, 1, 0, 0), {39});
    return score;
}

// Every note and grace note, in the order breaking visits them.
std::vector<MVBaseNote*> Chain(MVBaseNote* n)
{
    // The field graceNotes serves as the link all along: on the note it leads to the first grace
    // note, on a grace note to the next. Starting at a grace note gives only that one and those
    // behind it; null gives an empty list.
    std::vector<MVBaseNote*> out;
    for (; n; n = n->graceNotes)
        out.push_back(n);
    return out;
}

std::vector<MVBaseNote*> VoiceNotes(MVVoice& v)
{
    std::vector<MVBaseNote*> out;
    for (MVNote* n = v.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        for (MVBaseNote* x : Chain(n))
            out.push_back(x);
    return out;
}

// A missing cell counts as one without notes, so callers need not test for null.
std::vector<MVBaseNote*> CellNotes(MVCell* cell)
{
    std::vector<MVBaseNote*> out;
    if (cell)
        for (MVVoice& v : cell->voices)
            for (MVBaseNote* x : VoiceNotes(v))
                out.push_back(x);
    return out;
}

// A canonical dump with identity: every note by place, its registrations
// by slur number, parked ones apart, and every tie with its two pitches.
std::string Dump(MVScore& score, const std::vector<MVSlur*>& slurs)
{
    std::map<const MVSlur*, int> id;
    for (size_t i = 0; i < slurs.size(); ++i)
        id[slurs[i]] = static_cast<int>(i);
    std::string out;
    auto list = [&](const LVector<MVSlur*>& v) {
        std::vector<int> ids;
        // A slur that the caller did not pass in shows up as -1 instead of being dropped, so a
        // stray entry changes the dump.
        for (const MVSlur* s : v)
            ids.push_back(id.count(s) ? id[s] : -1);
        // Sorted, so that two dumps agree when the same slurs are listed in another order.
        std::sort(ids.begin(), ids.end());
        std::string t;
        for (int i : ids)
            t += " " + std::to_string(i);
        return t;
    };
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s) {
            int k = 0;
            for (MVBaseNote* n : CellNotes(score.GetCell(b, s))) {
                char buf[96];
                // The address goes in too, so a note replaced by an equal copy makes a difference.
                // Dumps can therefore be compared only within one run and over the same score.
                std::snprintf(buf, sizeof buf, "%u/%u/%d@%p:", b, s, k++, static_cast<void*>(n));
                out += buf + list(n->Marks().slurs) + " |" + list(n->Marks().parkedSlurs);
                // Pitches without a tie at either end print nothing; for the others both
                // directions appear, the tie that starts here with its end, and the one that
                // arrives.
                for (MVPitch* p : n->pitches)
                    if (p->Marks().tie || p->Marks().tieIn) {
                        std::snprintf(buf, sizeof buf, " tie %p>%p in %p", static_cast<void*>(p->Marks().tie),
                                      p->Marks().tie ? static_cast<void*>(p->Marks().tie->to) : nullptr,
                                      static_cast<void*>(p->Marks().tieIn));
                        out += buf;
                    }
                out += "\n";
            }
        }
    for (size_t i = 0; i < slurs.size(); ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "slur %zu %p-%p\n", i, static_cast<void*>(slurs[i]->start),
                      static_cast<void*>(slurs[i]->end));
        out += buf;
    }
    return out;
}

} // namespace

// Random nested breaks and restores over notes, voices, cells, bars and
// staves: after every step each slur is registered where the rule says
// (kept by a model of the test's own) and listed exactly once at each end;
// every restore gives back the exact state before its break.
TEST(MVTiesSlurs, BreakAndRestoreKeepEveryConnectionListedOnceAtBothEnds)
{
    // The seeds are fixed, so a failure can be repeated from the seed and step in the trace.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::unique_ptr<MVScore> score = ConnectionScore();
        // Collected once and used for the whole run. That works because breaking connections only
        // moves registrations: the notes stay in their voices, where Dump also finds them.
        std::vector<MVBaseNote*> all;
        for (uint32_t b = 0; b < score->barCount; ++b)
            for (uint32_t s = 0; s < score->staveCount; ++s)
                for (MVBaseNote* n : CellNotes(score->GetCell(b, s)))
                    all.push_back(n);
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        std::vector<MVSlur*> slurs;
        for (int i = 0; i < 14; ++i) {
            MVBaseNote* a = all[pick(all.size())];
            // One slur on a single note: it is listed there twice.
            MVBaseNote* b = i == 0 ? a : all[pick(all.size())];
            slurs.push_back(mvtest::AttachTestSlur(*score, a, b));
        }
        for (int i = 0; i < 4; ++i) {
            MVBaseNote* n = all[pick(all.size())];
            // Only full notes get a tie, and only if their first pitch has none yet, so fewer than
            // four may be made.
            if (n->GetNoteClassType() == MVNoteClassNote && !n->pitches[0]->Marks().tie)
                mvtest::GiveTestTie(*score, n->pitches[0]);
        }
        score->CommitChange();

        // The rule, on the test's own records: which ends register each slur.
        std::map<std::pair<MVSlur*, MVBaseNote*>, bool> registered;
        for (MVSlur* s : slurs) {
            registered[{s, s->start}] = true;
            registered[{s, s->end}] = true;
        }
        // Breaking a note takes its slurs off the other end, not off the note itself. With a slur
        // from a to b, breaking a unregisters b; breaking b after that does nothing for this slur,
        // as b no longer has it. Undone in reverse, b's restore does nothing either and a's
        // registers b again. If both ends are in one unit, the note visited first keeps the slur.
        auto apply = [&](const std::vector<MVBaseNote*>& notes, bool restore) {
            for (MVBaseNote* n : notes)
                for (MVSlur* s : slurs) {
                    if ((s->start != n && s->end != n) || !registered[{s, n}])
                        continue;
                    MVBaseNote* other = s->start == n ? s->end : s->start;
                    // A slur with both ends on one note has no other end to be taken from, so it
                    // stays listed.
                    if (other != n)
                        registered[{s, other}] = restore;
                }
        };
        using Unit = std::pair<std::function<void(bool)>, std::vector<MVBaseNote*>>;
        // Picks a note, voice, cell, bar or stave and returns two things: a call that restores it
        // on true and breaks it on false, and the notes this covers, in visiting order. The order
        // matters to the model, since the first end visited keeps the slur.
        auto unit = [&]() -> Unit {
            MVScore& sc = *score;
            switch (pick(5)) {
            case 0: {
                // If a grace note is picked, the unit is that note and the grace notes behind it,
                // without the main note.
                MVBaseNote* n = all[pick(all.size())];
                return {[&sc, n](bool r) { r ? sc.RestoreConnections(n) : sc.BreakConnections(n); }, Chain(n)};
            }
            case 1: {
                MVVoice* v = &sc.GetCell(pick(3), pick(2))->voices[pick(2)];
                return {[&sc, v](bool r) { r ? sc.RestoreConnections(v) : sc.BreakConnections(v); }, VoiceNotes(*v)};
            }
            case 2: {
                MVCell* c = sc.GetCell(pick(3), pick(2));
                return {[&sc, c](bool r) { r ? sc.RestoreConnections(c) : sc.BreakConnections(c); }, CellNotes(c)};
            }
            case 3: {
                MVBar* bar = sc.bars[pick(3)];
                std::vector<MVBaseNote*> notes;
                for (uint32_t s = 0; s < sc.staveCount; ++s)
                    for (MVBaseNote* x : CellNotes(bar->GetCell(s)))
                        notes.push_back(x);
                return {[&sc, bar](bool r) { r ? sc.RestoreConnections(bar) : sc.BreakConnections(bar); }, notes};
            }
            default: {
                // A stave runs through the three bars, so slurs across bar lines can have both
                // ends inside this unit.
                MVStave* stave = sc.staves[pick(2)];
                std::vector<MVBaseNote*> notes;
                for (uint32_t b = 0; b < sc.barCount; ++b)
                    for (MVBaseNote* x : CellNotes(sc.GetCell(b, stave->index)))
                        notes.push_back(x);
                return {[&sc, stave](bool r) { r ? sc.RestoreConnections(stave) : sc.BreakConnections(stave); },
                        notes};
            }
            }
        };
        // The notes covered by breaks that are still open. A new unit must not share any with
        // them.
        std::set<MVBaseNote*> broken;
        auto Overlaps = [&broken](const std::vector<MVBaseNote*>& notes) {
            for (MVBaseNote* n : notes)
                if (broken.count(n))
                    return true;
            return false;
        };
        const std::string original = Dump(*score, slurs);
        // Each open break is kept with the dump taken just before it, which is what its restore
        // has to bring back.
        std::vector<std::pair<Unit, std::string>> stack;
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // With more than four breaks open a restore is forced, so the nesting never goes
            // beyond five; otherwise it is an even chance.
            if (!stack.empty() && (stack.size() > 4 || pick(2) == 0)) {
                stack.back().first.first(true);
                apply(stack.back().first.second, true);
                ASSERT_EQ(Dump(*score, slurs), stack.back().second);
                for (MVBaseNote* n : stack.back().first.second)
                    broken.erase(n);
                stack.pop_back();
            } else {
                // What is out of the score is not broken again: pick a
                // unit clear of it.
                Unit u = unit();
                for (int tries = 0; tries < 50 && Overlaps(u.second); ++tries)
                    u = unit();
                // With much of the score already out, fifty tries may find no free unit. The step
                // is then skipped with nothing changed.
                if (Overlaps(u.second))
                    continue;
                for (MVBaseNote* n : u.second)
                    broken.insert(n);
                // Has to be taken before the break, as the restore is compared with it.
                const std::string before = Dump(*score, slurs);
                u.first(false);
                apply(u.second, false);
                stack.push_back({u, before});
            }
            for (MVSlur* s : slurs) {
                if (s->start == s->end) {
                    // Holds at each step, whether or not the note itself is broken.
                    EXPECT_EQ(Count(s->start->Marks().slurs, s), 2u);
                    continue;
                }
                for (MVBaseNote* end : {s->start, s->end}) {
                    const bool reg = registered[{s, end}];
                    EXPECT_EQ(Count(end->Marks().slurs, s), reg ? 1u : 0u);
                    // An end that is not registered must have the slur parked instead: the two
                    // counts are 1 and 0 or 0 and 1, never both and never neither.
                    EXPECT_EQ(Count(end->Marks().slurs, s) + Count(end->Marks().parkedSlurs, s), 1u);
                }
            }
            // Stops at the first bad step, because the states after it build on the wrong one and
            // would only repeat the failure.
            if (testing::Test::HasFailure())
                return;
        }
        // Undoes the breaks left open when the steps ran out. The model is not updated any more,
        // since only the dumps are compared from here on.
        while (!stack.empty()) {
            stack.back().first.first(true);
            ASSERT_EQ(Dump(*score, slurs), stack.back().second);
            stack.pop_back();
        }
        EXPECT_EQ(Dump(*score, slurs), original);
        for (MVSlur* s : slurs)
            EXPECT_TRUE(s->IsAttached());
    }
}

// A note destroyed takes its slurs off the other end and leaves the slur
// with no end; whichever end goes first, and also while both ends are out
// of the score, nothing keeps a pointer to what is gone (the address
// sanitizer would see it).
TEST(MVTiesSlurs, DestroyingEitherEndFirstLeavesNoDanglingPointer)
{
    // Four cases from two choices: odd orders destroy b first, even ones a; from 2 on both notes
    // are detached before either is destroyed.
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        std::unique_ptr<MVScore> score = ConnectionScore();
        MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        MVNote* b = mvtest::NoteAt(*score, 1, 0, 0, 2);
        MVNote* keep = mvtest::NoteAt(*score, 2, 0, 0, 0);
        MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
        // Shares b with the first slur, so destroying b has to clean up two slurs, one of them
        // with an end that stays in the score.
        MVSlur* other = mvtest::AttachTestSlur(*score, b, keep);
        score->CommitChange();
        MVNote* first = order % 2 ? b : a;
        MVNote* second = order % 2 ? a : b;
        score->_DetachNote(first);
        if (order >= 2)
            score->_DetachNote(second);
        score->DestroyNote(first);
        EXPECT_EQ(slur->start, nullptr);
        EXPECT_EQ(slur->end, nullptr);
        // Both lists are counted, because with both notes detached the slur may be parked on the
        // second one.
        EXPECT_EQ(Count(second->Marks().slurs, slur) + Count(second->Marks().parkedSlurs, slur), 0u);
        // The partner is already gone, so restoring must not bring the slur back. The note was
        // detached above and can be destroyed straight away.
        if (order >= 2)
            score->RestoreConnections(second);
        if (order >= 2)
            score->DestroyNote(second);
        else {
            score->_DetachNote(second);
            score->DestroyNote(second);
        }
        // By now b is destroyed in all four orders, so this slur has lost its ends as well, and
        // the surviving note must not list it.
        EXPECT_FALSE(other->IsAttached());
        EXPECT_EQ(Count(keep->Marks().slurs, other) + Count(keep->Marks().parkedSlurs, other), 0u);
        score->CommitChange();
        EXPECT_FALSE(score->IsInSlur(*keep));
        // This slur has had null ends since the first note was destroyed, so detaching has to
        // accept a slur without ends.
        score->DetachSlur(slur);
        score->DestroySlur(other);
    }
}

TEST(MVTiesSlurs, TieEndsLetGoOfEachOtherWhicheverPitchGoesFirst)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {35})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeHalf, {35})
                     .Note(1, 0, 0, 2.5f, MVNoteTypeHalf, {35})
                     .Build();
    MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
    MVNote* b = mvtest::NoteAt(*score, 1, 0, 0, 0);
    // Two ties in a row, from a to b and from b to the last note, so the pitch of b is the end of
    // one and the start of the other.
    MVTie* tie = mvtest::GiveTestTie(*score, a->pitches[0]);
    mvtest::GiveTestTie(*score, b->pitches[0]);
    score->CommitChange();
    // Across the bar line; the end knows its host.
    ASSERT_EQ(tie->to, b->pitches[0]);
    EXPECT_TRUE(b->pitches[0]->IsTieTarget());
    EXPECT_EQ(score->GetTieHost(b->pitches[0]), a->pitches[0]);
    EXPECT_EQ(b->pitches[0]->Marks().tieIn, tie);
    // The end goes first: the tie loses its end.
    MVPitch* end = b->pitches[0];
    score->DetachPitch(end);
    score->DestroyPitch(end);
    EXPECT_EQ(tie->to, nullptr);
    // The start goes: the tie goes with it and the next end forgets it.
    score->CommitChange();
    MVNote* c = mvtest::NoteAt(*score, 1, 0, 0, 1);
    // The only pitch of b is gone and the tie that started on it went along, so there is nothing
    // to look up.
    MVTie* second = b->pitches.IsEmpty() ? nullptr : b->pitches[0]->Marks().tie;
    EXPECT_EQ(second, nullptr);
    MVPitch* start = a->pitches[0];
    EXPECT_EQ(score->FindTieHostPitchWithNoTarget(35, c->pitches[0]), nullptr);
    score->DetachPitch(start);
    score->DestroyPitch(start);
    EXPECT_EQ(a->pitches.GetCount(), 0u);
}

TEST(MVTiesSlurs, TieTargetsAndHosts)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 37})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {39})
                     .Rest(1, 0, 0, 0.5f, MVNoteTypeQuarter)
                     .Build();
    MVNote* n0 = mvtest::NoteAt(*score, 0, 0, 0, 0);
    MVNote* n1 = mvtest::NoteAt(*score, 0, 0, 0, 1);
    MVNote* n2 = mvtest::NoteAt(*score, 0, 0, 0, 2);
    // A target is the same pitch in the next note of the voice: 37 is in n1, while 35 is not and
    // gets none.
    EXPECT_EQ(MVFindTieTarget(score.get(), *n0->pitches[1]), n1->pitches[0]);
    // No pitch of the same step; the next note a rest.
    EXPECT_EQ(MVFindTieTarget(score.get(), *n0->pitches[0]), nullptr);
    EXPECT_EQ(MVFindTieTarget(score.get(), *n2->pitches[0]), nullptr);
    MVGraceNote* grace = mvtest::AddGraceNote(*score, n1, {37});
    // The main note has the same pitch 37, yet a grace note is given no target.
    EXPECT_EQ(MVFindTieTarget(score.get(), *grace->pitches[0]), nullptr);
    // A tie without end is found from the pitch entered after it.
    mvtest::GiveTestTie(*score, n1->pitches[0]);
    score->CommitChange();
    EXPECT_EQ(n1->pitches[0]->Marks().tie->to, nullptr);
    // The tie on n1 is open because n2 has only 39. Asking from n2 for 37 finds it; asking for 36
    // does not, since no open tie has that pitch.
    EXPECT_EQ(score->FindTieHostPitchWithNoTarget(37, n2->pitches[0]), n1->pitches[0]);
    EXPECT_EQ(score->FindTieHostPitchWithNoTarget(36, n2->pitches[0]), nullptr);
    // Looking for a host links nothing: the pitch of n2 is still no tie target.
    EXPECT_FALSE(n2->pitches[0]->IsTieTarget());
}

TEST(MVTiesSlurs, SlurHoldsItsStartAndTheNotesBetweenNotItsEnd)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {36})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37})
                     .Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {38})
                     .Note(0, 0, 1, 1.5f, MVNoteTypeQuarter, {30})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                     .Build();
    MVNote* n[4];
    for (unsigned i = 0; i < 4; ++i)
        n[i] = mvtest::NoteAt(*score, 0, 0, 0, i);
    MVSlur* slur = mvtest::AttachTestSlur(*score, n[0], n[2]);
    EXPECT_TRUE(slur->IsAttached());
    EXPECT_TRUE(slur->IsAttachedOn(0, 0));
    EXPECT_FALSE(slur->IsAttachedOn(0, 1));
    EXPECT_TRUE(score->IsInSlur(*n[0]));
    EXPECT_TRUE(score->IsInSlur(*n[1]));
    EXPECT_FALSE(score->IsInSlur(*n[2]));
    EXPECT_FALSE(score->IsInSlur(*n[3]));
    // Another voice is not under it.
    EXPECT_FALSE(score->IsInSlur(*mvtest::NoteAt(*score, 0, 0, 1, 0)));
    // Across the bar line: the end bar's earlier notes are under it.
    MVSlur* longer = mvtest::AttachTestSlur(*score, n[3], mvtest::NoteAt(*score, 1, 0, 0, 0));
    EXPECT_TRUE(score->IsInSlur(*n[3]));
    EXPECT_FALSE(score->IsInSlur(*mvtest::NoteAt(*score, 1, 0, 0, 0)));
    // A missing end attaches nothing; detaching lets go of both ends.
    MVSlur* none = new MVSlur;
    // The slur is in the score's list but has no ends yet. With one end missing, AttachSlur must
    // leave the given one alone too, so n[1] does not list a slur that is only half attached.
    score->slurs.Add(none);
    score->AttachSlur(none, n[1], nullptr);
    EXPECT_EQ(none->start, nullptr);
    EXPECT_EQ(Count(n[1]->Marks().slurs, none), 0u);
    score->DetachSlur(longer);
    EXPECT_EQ(Count(n[3]->Marks().slurs, longer), 0u);
    EXPECT_FALSE(longer->IsAttached());
    // The range and its time: notes and grace notes in playing order.
    MVGraceNote* grace = mvtest::AddGraceNote(*score, n[1], {40});
    LVector<const MVBaseNote*> range;
    MVGetNotesInRange(range, n[0], n[2], *score);
    // Both ends belong to the range, and a grace note comes before its main note: n[0], the grace
    // note, n[1], n[2].
    ASSERT_EQ(range.GetCount(), 4u);
    EXPECT_EQ(range[1], grace);
    EXPECT_EQ(range[2], n[1]);
    // A whole note is 8192, so three quarters make 6144. The end note is counted in full and the
    // grace note adds no time.
    EXPECT_EQ(MVGetNotesTotalTimeInRange(n[0], n[2], *score), 3u * 8192 / 4);
    // The vector still holds the four notes from before, so an empty result shows that it is
    // cleared. A range that runs backwards, or whose ends are in different voices, has no notes.
    MVGetNotesInRange(range, n[2], n[0], *score);
    EXPECT_TRUE(range.IsEmpty());
    MVGetNotesInRange(range, n[0], mvtest::NoteAt(*score, 0, 0, 1, 0), *score);
    EXPECT_TRUE(range.IsEmpty());
}
