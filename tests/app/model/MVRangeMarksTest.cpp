/*
 * Exercises marks that run from a position in one bar to a position in another: creating,
 * attaching, moving, splitting and removing them. A mark lives in a vector of the score and, once
 * attached, is also listed in its start and end cells; many tests compare these two views after an
 * edit. Splitting yields records that are applied once to cut older marks and a second time to
 * bring them back, and clearing the records comes last because it drops the lines the split
 * created. The closing tests compare a reshown part with an untouched score, and a local search
 * with a full walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/model/MVRangeMark.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RasterCompare.h"

namespace {

std::unique_ptr<MVScore> TwoStaves(unsigned bars = 6)
{
    // Six bars with Systems(3) give two systems, which the point count of a hairpin from bar 1 to
    // bar 4 depends on. The second stave lets tests check that marks on one stave leave the other
    // alone.
    return mvtest::ScoreBuilder().Part("P", {mvtest::Standard(), mvtest::Standard()}).Bars(bars).Systems(3).Build();
}

template <class T, class Type>
T* Add(MVScore& score, Type type, unsigned bar0, float x0, unsigned bar1, float x1, unsigned stave = 0)
{
    // The enum type of the argument picks the CreateRangeMark overload, which returns null for a
    // value outside its table. The score keeps the mark in its own vector, so callers get a plain
    // pointer that they do not delete.
    T* mark = score.CreateRangeMark(type);
    if (!mark)
        return nullptr;
    mark->GetStart()->binding.x = x0;
    mark->GetEnd()->binding.x = x1;
    score.AttachRangeMark(mark, score.GetCell(bar0, stave), score.GetCell(bar1, stave));
    return mark;
}

MVPedalLine* Pedal(MVScore& score, unsigned bar0, float x0, unsigned bar1, float x1, unsigned stave = 0)
{
    return Add<MVPedalLine>(score, MVPedalLineWithLine, bar0, x0, bar1, x1, stave);
}

template <class T>
bool Listed(const MVCell* cell, const T* mark)
{
    // No cell counts as not listed. Below, addresses are compared as untyped pointers, so one
    // template can search both the pedal line and the octave mark list whatever the type of the
    // mark.
    if (!cell)
        return false;
    const MVCellRangeMarks& m = cell->Marks();
    for (const MVPedalLine* p : m.pedalLines)
        if (static_cast<const void*>(p) == mark)
            return true;
    for (const MVOctaveMark* p : m.octaveMarks)
        if (static_cast<const void*>(p) == mark)
            return true;
    return false;
}

// Every mark's ends and every cell's registrations, as text.
std::string State(const MVScore& score, const std::vector<const MVPedalLine*>& marks)
{
    std::string out;
    // Cells are written as bar/stave, so "2/0" is bar 2 on stave 0. A null cell gives "-" and a
    // cell the score does not hold gives "?". Without addresses the text shows at a glance which
    // end moved.
    auto cellName = [&score](const MVCell* cell) -> std::string {
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s)
                if (score.GetCell(b, s) == cell)
                    return std::to_string(b) + "/" + std::to_string(s);
        return cell ? "?" : "-";
    };
    for (const MVPedalLine* m : marks) {
        for (const MVBindingPosition* p : {static_cast<const MVBindingPosition*>(m->GetStart()),
                                           static_cast<const MVBindingPosition*>(m->GetEnd())})
            out += cellName(p->cell) + "@" + std::to_string(p->binding.x) + "," + std::to_string(p->binding.y) + "," +
                   std::to_string(p->binding.xOffset) + " ";
        out += "| ";
    }
    // Registrations as a set: a mark attached again is listed last.
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            for (size_t i = 0; i < marks.size(); ++i)
                for (const MVPedalLine* p : score.GetCell(b, s)->Marks().pedalLines)
                    if (marks[i] == p)
                        out += std::to_string(b) + "/" + std::to_string(s) + ":" + std::to_string(i) + " ";
    // The loops above go by mark before they go through a cell's list, so the order of listing
    // does not show, but a mark listed twice in one cell would appear twice.
    return out;
}

TEST(MVRangeMarks, AttachListsAMarkOncePerCellAndDetachTakesItOff)
{
    auto score = TwoStaves();
    // Both ends lie in bar 1, so the cell must hold one entry and not one for each end.
    MVOctaveMark* same = Add<MVOctaveMark>(*score, MVOctaveMark8va, 1, 0.5f, 1, 2.0f);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(score->GetCell(1, 0)->Marks().octaveMarks.GetCount(), 1u);
    EXPECT_TRUE(score->bLayoutDirty);
    score->DetachRangeMark(same);
    EXPECT_TRUE(score->GetCell(1, 0)->Marks().octaveMarks.IsEmpty());
    EXPECT_EQ(same->GetStart()->cell, nullptr);
    EXPECT_EQ(same->GetEnd()->cell, nullptr);

    MVOctaveMark* wide = Add<MVOctaveMark>(*score, MVOctaveMark8vb, 0, 0.5f, 4, 1.0f);
    EXPECT_TRUE(Listed(score->GetCell(0, 0), wide));
    EXPECT_TRUE(Listed(score->GetCell(4, 0), wide));
    // Bar 2 lies under the mark but holds neither end, so it has no entry. Code that needs the
    // marks over a cell cannot rely on that cell's list.
    EXPECT_FALSE(Listed(score->GetCell(2, 0), wide));
    // Detaching took the first mark off its cell but left it in the score's vector, so both count
    // until they are destroyed.
    EXPECT_EQ(score->octaveMarks.GetCount(), 2u);
    score->DetachRangeMark(wide);
    score->DestroyRangeMark(wide);
    score->DestroyRangeMark(same);
    EXPECT_TRUE(score->octaveMarks.IsEmpty());
}

TEST(MVRangeMarks, TypesOutsideTheirTablesAreRefused)
{
    MVScore score;
    EXPECT_EQ(score.CreateRangeMark(static_cast<MVHairpinType>(2)), nullptr);
    EXPECT_EQ(score.CreateRangeMark(static_cast<MVOctaveMarkType>(4)), nullptr);
    EXPECT_EQ(score.CreateRangeMark(static_cast<MVOctaveMarkType>(-1)), nullptr);
    EXPECT_EQ(score.CreateRangeMark(static_cast<MVPedalLineType>(5)), nullptr);
    // Checked before the two valid hairpins are made, to show that a refused type adds nothing to
    // the vector.
    EXPECT_TRUE(score.hairpins.IsEmpty());
    MVHairpin* cresc = score.CreateRangeMark(MVHairpinOpening);
    MVHairpin* dim = score.CreateRangeMark(MVHairpinClosing);
    // The two kinds mirror each other: the closed end has opening 0 and the wide end 0.175.
    EXPECT_EQ(cresc->GetStart()->opening, 0.0f);
    EXPECT_EQ(cresc->GetEnd()->opening, 0.175f);
    EXPECT_EQ(dim->GetStart()->opening, 0.175f);
    EXPECT_EQ(dim->GetEnd()->opening, 0.0f);
    // Values outside the tables get neutral answers here, no shift and an empty name, so a caller
    // need not test for null.
    EXPECT_EQ(MVGetOctaveMarkShift(7), 0);
    EXPECT_STREQ(MVGetOctaveMarkName(9), "");
    EXPECT_STREQ(MVGetPedalLineName(1), "Pedal (No line)");
}

TEST(MVRangeMarks, LookupTakesTheNewestAndOctaveShiftFollowsIt)
{
    auto score = TwoStaves();
    Add<MVOctaveMark>(*score, MVOctaveMark8va, 0, 0.5f, 3, 1.0f);
    Add<MVOctaveMark>(*score, MVOctaveMark15mb, 2, 0.5f, 4, 1.0f);
    EXPECT_EQ(score->GetTransposingOctaves(score->GetCell(1, 0), 1.0f), 1);
    // Both marks cover bar 3 at 0.5. The newer 15mb counts alone and gives -2, not the sum 1 - 2 =
    // -1.
    EXPECT_EQ(score->GetTransposingOctaves(score->GetCell(3, 0), 0.5f), -2);
    EXPECT_EQ(score->GetTransposingOctaves(score->GetCell(0, 0), 0.4f), 0) << "before the start";
    EXPECT_EQ(score->GetTransposingOctaves(score->GetCell(4, 0), 1.5f), 0) << "after the end";
    EXPECT_EQ(score->GetTransposingOctaves(score->GetCell(1, 1), 1.0f), 0) << "another stave";
    EXPECT_EQ(score->GetTransposingOctaves(nullptr, 1.0f), 0);
}

TEST(MVRangeMarks, TablatureNotesUnderAnOctaveMarkTakeTheShiftedString)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("G", {mvtest::Tablature(6)})
                     .Bars(2)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{16, MVAccidentalNone}})
                     .Build();
    MVPitch* pitch = score->GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
    // No string asked for: the layout picks one for the sounding pitch.
    pitch->tabPosition = -1;
    // The pitch was written directly and not through the score, so the voices and the layout are
    // flagged by hand before the commit.
    score->GetCell(0, 0)->MarkVoicesChanged();
    score->bLayoutDirty = true;
    score->CommitChange();
    const int32_t plain = pitch->staffPosition;
    // Cleared again so that the second layout is as free to pick a string as the first was.
    pitch->tabPosition = -1;
    Add<MVOctaveMark>(*score, MVOctaveMark15ma, 0, 0.1f, 1, 1.0f);
    score->CommitChange();
    EXPECT_NE(pitch->staffPosition, plain) << "two octaves higher sound on another string";
}

TEST(MVRangeMarks, MovesWithCellContentsAndWithTheirNotes)
{
    auto score = TwoStaves();
    MVPedalLine* inside = Pedal(*score, 1, 0.5f, 1, 2.0f);
    // The destination comes first and the source second. Both ends lie in the source cell, so both
    // move and the source drops its entry.
    ASSERT_TRUE(score->MoveRangeMark(score->GetCell(2, 0), score->GetCell(1, 0), inside));
    EXPECT_EQ(inside->GetStart()->cell, score->GetCell(2, 0));
    EXPECT_EQ(inside->GetEnd()->cell, score->GetCell(2, 0));
    EXPECT_FALSE(Listed(score->GetCell(1, 0), inside));
    EXPECT_FALSE(score->MoveRangeMark(score->GetCell(3, 0), score->GetCell(1, 0), inside)) << "no end there";

    MVNote* note = mvtest::AddNote(*score, 4, 0, 0, 1.0f, MVNoteTypeQuarter, {{35, MVAccidentalNone}});
    // The end is attached at x 0 and then bound to the note by hand. Moving the note must carry
    // that end to bar 5 and update the entries of both cells, old and new.
    MVPedalLine* bound = Pedal(*score, 0, 0.5f, 4, 0);
    bound->GetEnd()->binding.note = note;
    score->MoveNote(note, &score->GetCell(5, 0)->voices[0], 0);
    EXPECT_EQ(bound->GetEnd()->cell, score->GetCell(5, 0));
    EXPECT_TRUE(Listed(score->GetCell(5, 0), bound));
    EXPECT_FALSE(Listed(score->GetCell(4, 0), bound));
}

// A removed bar, stave or note must leave no mark pointing at it: the
// mark is detached or keeps the note's place unbound.
TEST(MVRangeMarks, RemovedBarsStavesAndNotesLeaveNoMarkPointingAtThem)
{
    auto score = TwoStaves();
    MVHairpin* hairpin = Add<MVHairpin>(*score, MVHairpinOpening, 1, 0.5f, 4, 1.0f);
    MVPedalLine* pedal = Pedal(*score, 0, 0.5f, 2, 1.0f, 1);
    MVVibrato* vibrato = Add<MVVibrato>(*score, MVVibratoWave, 3, 0.5f, 5, 1.0f);
    MVNote* note = mvtest::AddNote(*score, 5, 0, 0, 1.0f, MVNoteTypeQuarter, {{35, MVAccidentalNone}});
    vibrato->GetEnd()->binding.note = note;
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    // Two points for each system the hairpin crosses, and bars 1 and 4 fall in different ones.
    // Once the hairpin is detached the count is back to two.
    ASSERT_EQ(hairpin->points.GetCount(), 4u) << "two systems";

    // The end bar of the hairpin goes.
    MVBar* bar = score->bars[4];
    ASSERT_TRUE(score->DetachBars(bar, 1));
    EXPECT_FALSE(Listed(score->GetCell(1, 0), hairpin));
    // Layout and scene are brought up to date between detaching the bar and destroying it, so
    // neither is refreshed for the first time with the bar already freed.
    score->CommitChange();
    score->UpdateScene(&root);
    ASSERT_TRUE(score->DestroyBar(bar));
    // Losing one end detaches the whole mark: the start is cleared too, although its bar 1 is
    // still in the score.
    EXPECT_EQ(hairpin->GetStart()->cell, nullptr);
    EXPECT_EQ(hairpin->GetEnd()->cell, nullptr);
    EXPECT_EQ(hairpin->points.GetCount(), 2u);

    // The bound note goes: the vibrato keeps its place.
    const float place = note->GetBarPosition();
    // The position was read beforehand because it comes from the note that goes here. The
    // vibrato's end must keep that x once it is unbound.
    score->_DetachNote(note);
    score->DestroyNote(note);
    EXPECT_EQ(vibrato->GetEnd()->binding.note, nullptr);
    EXPECT_EQ(vibrato->GetEnd()->binding.x, place);

    // The second stave goes with the pedal line.
    MVStave* stave = score->staves[1];
    // DetachStave hands the stave's cells back through this array, one slot per bar. They are
    // destroyed after the scene update, and the stave itself after them.
    std::vector<MVCell*> cells(score->barCount, nullptr);
    ASSERT_TRUE(score->DetachStave(stave, cells.data(), nullptr));
    score->CommitChange();
    score->UpdateScene(&root);
    MVScore::DestroyDetachedCells(cells.data(), static_cast<unsigned>(cells.size()));
    EXPECT_EQ(pedal->GetStart()->cell, nullptr);
    EXPECT_EQ(pedal->GetEnd()->cell, nullptr);
    EXPECT_TRUE(score->DestroyStave(stave));
    // Nothing is compared after this point. The last layout and scene update show that the score
    // can still be processed without the removed objects.
    score->bLayoutDirty = true;
    score->CommitChange();
    score->UpdateScene(&root);
}

// A hidden part lists its marks in one cell only; the bar of the other
// cell going away still leaves no point naming it.
TEST(MVRangeMarks, ABarRemovedWhileItsPartIsHiddenLeavesNoMarkPointingAtIt)
{
    auto score = TwoStaves();
    MVPedalLine* pedal = Pedal(*score, 1, 0.5f, 3, 1.0f);
    // This takes the line off the list of bar 3 while its end still points there. Removing bar 3
    // therefore has to find the line by some way other than that cell's own list.
    score->DetachPedalLines(*score->GetCell(1, 0));
    EXPECT_FALSE(Listed(score->GetCell(3, 0), pedal));
    MVBar* bar = score->bars[3];
    ASSERT_TRUE(score->DetachBars(bar, 1));
    ASSERT_TRUE(score->DestroyBar(bar));
    EXPECT_EQ(pedal->GetStart()->cell, nullptr);
    EXPECT_EQ(pedal->GetEnd()->cell, nullptr);
    // Shown again: nothing is listed in a freed cell.
    MVScore::RestoreRangeMarkRegistrations(*score->GetCell(1, 0));
    score->bLayoutDirty = true;
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
}

TEST(MVRangeMarks, BreakingACellTakesItsMarksOffTheOtherCellAndRestoringPutsThemBack)
{
    auto score = TwoStaves();
    MVPedalLine* pedal = Pedal(*score, 1, 0.5f, 3, 1.0f);
    // Breaking removes the entry in the far cell, bar 1, and keeps the one in bar 3 itself, so
    // restoring can start from the cell that was broken.
    score->BreakConnections(score->GetCell(3, 0));
    EXPECT_FALSE(Listed(score->GetCell(1, 0), pedal));
    EXPECT_TRUE(Listed(score->GetCell(3, 0), pedal));
    score->RestoreConnections(score->GetCell(3, 0));
    // The second call must notice that the entry is back and add no duplicate.
    score->RestoreConnections(score->GetCell(3, 0));
    EXPECT_EQ(score->GetCell(1, 0)->Marks().pedalLines.GetCount(), 1u) << "listed once";
}

// Split cases: an old pedal line at [bar 1 x 1, bar 3 x 1] of stave 0 and a
// new one placed as given.
TEST(MVRangeMarks, SplitCutsOverlappedMarksOnItsStave)
{
    // records is the number the split must yield: one for an old line that is cut or removed, and
    // one more when the new line falls inside the old one and a remainder is created.
    struct Case {
        const char* name;
        unsigned b0;
        float x0;
        unsigned b1;
        float x1;
        unsigned stave;
        size_t records;
        // The old line's ends after the records are applied ("-" detached).
        const char* old;
        bool created;
    };
    const Case cases[] = {
        {"inside", 2, 0.5f, 2, 2.0f, 0, 2, "1@1.0-2@0.5", true},
        {"covers", 0, 0.5f, 4, 0.5f, 0, 1, "-", false},
        {"same ends", 1, 1.0f, 3, 1.0f, 0, 1, "-", false},
        {"over the start", 0, 0.5f, 2, 0.5f, 0, 1, "2@0.5-3@1.0", false},
        {"over the end", 2, 0.5f, 4, 0.5f, 0, 1, "1@1.0-2@0.5", false},
        {"starts at its end", 3, 1.0f, 4, 0.5f, 0, 0, "1@1.0-3@1.0", false},
        {"ends at its start", 0, 0.5f, 1, 1.0f, 0, 0, "1@1.0-3@1.0", false},
        {"another stave", 2, 0.5f, 2, 2.0f, 1, 0, "1@1.0-3@1.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = TwoStaves();
        MVPedalLine* old = Pedal(*score, 1, 1.0f, 3, 1.0f);
        // Different heights at the two ends would reveal a cut that replaced y along with x.
        old->GetStart()->binding.y = -0.5f;
        old->GetEnd()->binding.y = 1.5f;
        MVPedalLine* fresh = Pedal(*score, c.b0, c.x0, c.b1, c.x1, c.stave);
        LVector<MVRangeMarkSplitData<MVPedalLine>> records;
        MVSplitRangeMark(*score, score->pedalLines, fresh, records);
        ASSERT_EQ(records.GetCount(), c.records);
        MVApplySplitRangeMark(*score, records);
        auto where = [&score](const MVBindingPosition* p) {
            return std::to_string(p->cell && p->cell->bar ? p->cell->bar->index : 99) + "@" +
                   std::to_string(p->binding.x).substr(0, 3);
        };
        const std::string ends = old->GetStart()->cell ? where(old->GetStart()) + "-" + where(old->GetEnd()) : "-";
        EXPECT_EQ(ends, c.old);
        // A cut end keeps its own height.
        if (old->GetStart()->cell) {
            EXPECT_EQ(old->GetStart()->binding.y, -0.5f);
            EXPECT_EQ(old->GetEnd()->binding.y, 1.5f);
        }
        if (c.created) {
            ASSERT_EQ(score->pedalLines.GetCount(), 3u);
            MVPedalLine* rest = score->pedalLines[2];
            EXPECT_EQ(where(rest->GetStart()) + "-" + where(rest->GetEnd()), "2@2.0-3@1.0");
            EXPECT_EQ(rest->GetStart()->binding.y, -0.5f);
            EXPECT_TRUE(Listed(score->GetCell(2, 0), rest));
        }
        // Applying the same records a second time puts the old ends back, also for a line that the
        // first time had detached.
        MVApplySplitRangeMark(*score, records);
        EXPECT_EQ(where(old->GetStart()) + "-" + where(old->GetEnd()), "1@1.0-3@1.0");
        MVClearSplitRangeMark(*score, records);
        EXPECT_EQ(score->pedalLines.GetCount(), 2u) << "the created line goes with the records";
    }
}

TEST(MVRangeMarks, HairpinsOverlapWithoutCuts)
{
    auto score = TwoStaves();
    MVHairpin* a = Add<MVHairpin>(*score, MVHairpinOpening, 1, 0.5f, 3, 1.0f);
    MVHairpin* b = Add<MVHairpin>(*score, MVHairpinClosing, 2, 0.5f, 2, 1.5f);
    // Callers keep no records for hairpins; applying none changes nothing.
    LVector<MVRangeMarkSplitData<MVHairpin>> none;
    MVApplySplitRangeMark(*score, none);
    EXPECT_EQ(a->GetEnd()->cell, score->GetCell(3, 0));
    EXPECT_EQ(b->GetStart()->cell, score->GetCell(2, 0));
    // At 1.0 in bar 2 both hairpins apply and the later one wins. At 2.0 the shorter one has
    // already ended at 1.5, so the older one answers.
    EXPECT_EQ(MVScore::GetRangeMark(score->hairpins, score->GetCell(2, 0), 1.0f), b) << "the newest";
    EXPECT_EQ(MVScore::GetRangeMark(score->hairpins, score->GetCell(2, 0), 2.0f), a);
}

// Random marks and random new marks: applying the records twice gives back
// the first state, and once applied no old mark overlaps the new one.
TEST(MVRangeMarks, SplitRecordsAppliedTwiceRestoreTheFirstState)
{
    // With a fixed seed, a failing round named by the trace can be repeated in the same build.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto score = TwoStaves(5);
        std::uniform_int_distribution<int> bar(0, 4);
        std::uniform_int_distribution<int> step(0, 4);
        std::uniform_int_distribution<int> stave(0, 1);
        std::vector<const MVPedalLine*> marks;
        auto place = [&](unsigned& b, float& x) {
            b = static_cast<unsigned>(bar(random));
            // Positions fall on a grid of 0.5 from 0 to 2 within five bars, which makes coinciding
            // and touching ends likely.
            x = 0.5f * static_cast<float>(step(random));
        };
        const int count = 1 + round % 4;
        for (int i = 0; i < count; ++i) {
            unsigned b0, b1;
            float x0, x1;
            place(b0, x0);
            place(b1, x1);
            // A mark runs forward, so ends drawn in reverse are swapped. Equal ends stay as they
            // are and give a mark of no length.
            if (b1 < b0 || (b1 == b0 && x1 < x0)) {
                std::swap(b0, b1);
                std::swap(x0, x1);
            }
            marks.push_back(Pedal(*score, b0, x0, b1, x1, static_cast<unsigned>(stave(random))));
        }
        // Taken before the new line exists. State reports the lines in marks alone, so the same
        // text is expected after the undo even though the new line stays attached.
        const std::string before = State(*score, marks);
        unsigned b0, b1;
        float x0, x1;
        place(b0, x0);
        place(b1, x1);
        if (b1 < b0 || (b1 == b0 && x1 < x0)) {
            std::swap(b0, b1);
            std::swap(x0, x1);
        }
        MVPedalLine* fresh = Pedal(*score, b0, x0, b1, x1, static_cast<unsigned>(stave(random)));
        // Counted with the new line in the vector but before the split, so entries from this index
        // on are the ones the split added.
        const uint64_t vectorCount = score->pedalLines.GetCount();
        LVector<MVRangeMarkSplitData<MVPedalLine>> records;
        MVSplitRangeMark(*score, score->pedalLines, fresh, records);
        MVApplySplitRangeMark(*score, records);
        // Nothing of the kind on the new mark's stave lies inside it now.
        for (const MVPedalLine* m : score->pedalLines) {
            // Passes over the new line itself, old lines that were detached and so have no cell,
            // and lines on the other stave.
            if (m == fresh || !m->GetStart()->cell || m->GetStart()->cell->stave != fresh->GetStart()->cell->stave)
                continue;
            const MVCell* c = m->GetStart()->cell;
            const float mid = m->GetStart()->binding.x;
            // Fails for an old start that lies at or after the new start and before the new end. A
            // start exactly at the new end passes, since the two lines then just touch.
            EXPECT_FALSE(fresh->InRange(c, mid) && m->InRange(c, mid) && !(*m->GetStart() < *fresh->GetStart()) &&
                         *m->GetStart() < *fresh->GetEnd())
                << "an old line still starts inside the new one";
        }
        MVApplySplitRangeMark(*score, records);
        EXPECT_EQ(State(*score, marks), before);
        for (uint64_t i = vectorCount; i < score->pedalLines.GetCount(); ++i)
            EXPECT_EQ(score->pedalLines[i]->GetStart()->cell, nullptr) << "created lines are detached again";
        MVClearSplitRangeMark(*score, records);
        EXPECT_EQ(score->pedalLines.GetCount(), vectorCount);
    }
}

TEST(MVRangeMarks, MergedUndoRecordsFillWhatTheFirstLacks)
{
    auto score = TwoStaves();
    MVPedalLine* mark = Pedal(*score, 1, 1.0f, 3, 1.0f);
    LVector<MVRangeMarkSplitData<MVPedalLine>> records;
    MVRangeMarkSplitData<MVPedalLine> first;
    first.mark = mark;
    // This record sets the end alone; its start has no cell, which is the gap the second record
    // can fill.
    first.end.cell = score->GetCell(2, 0);
    MVMergeUndoSplitRangeMark(records, first);
    MVRangeMarkSplitData<MVPedalLine> second;
    second.mark = mark;
    second.start.cell = score->GetCell(2, 0);
    second.end.cell = score->GetCell(4, 0);
    second.bOwned = true;
    // Records are matched by mark. The start comes from the second record because the first has
    // none, and ownership passes to the merged record, so the two never both hold it.
    MVMergeUndoSplitRangeMark(records, second);
    ASSERT_EQ(records.GetCount(), 1u);
    EXPECT_EQ(records[0].start.cell, score->GetCell(2, 0));
    EXPECT_EQ(records[0].end.cell, score->GetCell(2, 0)) << "the first record's end stays";
    EXPECT_TRUE(records[0].bOwned);
    EXPECT_FALSE(second.bOwned);
}

TEST(MVRangeMarks, BindingPositionsOrderAndZones)
{
    auto score = TwoStaves();
    MVBindingPosition a{score->GetCell(1, 0), {1.0f, -0.2f, 0, nullptr}};
    MVBindingPosition b{score->GetCell(1, 0), {2.0f, 0.3f, 0, nullptr}};
    MVBindingPosition c{score->GetCell(2, 0), {0.0f, 0.7f, 0, nullptr}};
    MVBindingPosition none{};
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // The bar outranks x: c has x 0, less than b's 2, and still comes later because it lies in bar
    // 2.
    EXPECT_TRUE(b < c);
    // A position without a cell has no place in the order, so neither comparison holds.
    EXPECT_FALSE(a < none);
    EXPECT_FALSE(none < a);
    float y = 0;
    // y is an output and receives the position's own height. The heights -0.2, 0.3, 0.7 and 1.0
    // fall in zones 0 to 3, and a position without a cell also gives 3.
    EXPECT_EQ(a.GetVerticalZone(y), 0);
    EXPECT_EQ(y, -0.2f);
    EXPECT_EQ(b.GetVerticalZone(y), 1);
    EXPECT_EQ(c.GetVerticalZone(y), 2);
    c.binding.y = 1.0f;
    EXPECT_EQ(c.GetVerticalZone(y), 3);
    EXPECT_EQ(none.GetVerticalZone(y), 3);
    EXPECT_EQ(none.GetCellPosition().x, 0.0f);
}

TEST(MVRangeMarks, StaveHeightChangesMoveOnlyMarksBelowTheTopLine)
{
    LList<MVDynamics> list;
    MVDynamics* top = new MVDynamics(MVDynamicsP);
    MVDynamics* below = new MVDynamics(MVDynamicsF);
    // The other object stays at y 0, the top line itself, and must not move. Here 0.5 + 0.25 =
    // 0.75 shows that the change is added and not used as a factor.
    below->binding.y = 0.5f;
    list.AddHead(top);
    list.AddHead(below);
    MVScore::AdjustCellAttachedObjectsBindingPositionY(list, 0.25f);
    EXPECT_EQ(top->binding.y, 0.0f);
    EXPECT_EQ(below->binding.y, 0.75f);
    list.Clear();
}

} // namespace

namespace {

// Two parts, the first with a line of each splittable kind and a hairpin
// crossing bars, laid out and drawn.
std::unique_ptr<MVScore> HideShowScore()
{
    // The test builds this score twice and compares the results, so it has to come out the same
    // each time. Part A takes staves 0 and 1; part B on stave 2 remains visible while A is hidden.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Part("B", {mvtest::Standard()})
                     .Bars(6)
                     .Systems(2)
                     .Build();
    for (unsigned b = 0; b < 6; ++b)
        mvtest::AddNote(*score, b, 0, 0, 1.0f, MVNoteTypeWhole, {{30}});
    // The five marks lie on staves 0 and 1, so hiding part A affects each of them. Where no stave
    // is given it is 0.
    Add<MVOctaveMark>(*score, MVOctaveMark8va, 1, 0.5f, 3, 1.0f);
    Pedal(*score, 0, 0.5f, 4, 1.0f, 1);
    Add<MVHairpin>(*score, MVHairpinOpening, 2, 0.5f, 5, 1.0f);
    Add<MVGuitarLine>(*score, MVGuitarLinePalmMute, 3, 0.5f, 5, 1.5f, 1);
    Add<MVVibrato>(*score, MVVibratoWave, 0, 0.5f, 1, 1.0f);
    score->CommitChange();
    return score;
}

PImage* HideShowPage(MVScore& score)
{
    constexpr unsigned kDpi = 100;
    MVRootSceneNode root;
    score.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    const int width = mvtest::EngravingPixels(score.pageWidth, kDpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, kDpi);
    LImagePainterImageTarget target;
    {
        // The inner block ends the painter's life before the image is read from the target.
        LImagePainter painter(&target);
        MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), true);
        root.Draw(surface, mvtest::EngravingPageMatrix(score, 0, kDpi),
                  LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    // The extra reference lets the image outlive the local target, and the caller has to release
    // it. If nothing was produced, null is returned.
    if (target.image)
        PImageRetain(target.image);
    return target.image;
}

} // namespace

// Hiding a part and showing it again gives back the score that was never
// hidden: every range mark registered in both of its cells again, the same
// canonical dump and the same page.
TEST(MVRangeMarks, ShowingAHiddenPartAgainRestoresItsRegistrations)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto plain = HideShowScore();
    auto toggled = HideShowScore();
    MVPart* part = toggled->GetPart(0);
    toggled->SetPartVisible(part, false);
    // The commit between hiding and showing takes the score through the hidden state, so the two
    // calls cannot simply cancel each other.
    toggled->CommitChange();
    toggled->SetPartVisible(part, true);
    toggled->CommitChange();

    // The end cells are checked: bar 3 for the octave mark, bar 4 on stave 1 for the pedal line
    // and bar 5 for the hairpin.
    EXPECT_TRUE(Listed(toggled->GetCell(3, 0), toggled->octaveMarks[0]));
    EXPECT_TRUE(Listed(toggled->GetCell(4, 1), toggled->pedalLines[0]));
    EXPECT_EQ(toggled->GetCell(5, 0)->Marks().hairpins.GetCount(), 1u);
    mvtest::ObjectIds plainIds;
    mvtest::ObjectIds toggledIds;
    // Each dump has its own id table, so ids given out for one score do not carry over into the
    // other.
    EXPECT_EQ(mvtest::DumpScore(*toggled, toggledIds), mvtest::DumpScore(*plain, plainIds));

    PImage* expected = HideShowPage(*plain);
    PImage* page = HideShowPage(*toggled);
    ASSERT_TRUE(expected && page);
    EXPECT_EQ(testsupport::DifferingPixels(page, expected, 0), 0);
    PImageRelease(page);
    PImageRelease(expected);
}

// With many marks of the kind the split looks only at the cells around the
// new mark; it must find what the walk over the whole vector finds, also
// for a long old mark that covers the new one, for marks listed in one of
// their cells only and after bars were inserted across a mark.
TEST(MVRangeMarks, SplitAroundTheNewMarkFindsWhatTheWholeVectorWalkFinds)
{
    using Records = LVector<MVRangeMarkSplitData<MVPedalLine>>;
    // A multiset ignores the order in which the two searches find lines but still counts
    // duplicates. Cells and old lines can be named by address because both searches run on one
    // score; a created line belongs to one search, so it is written as "new".
    auto text = [](const Records& records) {
        std::multiset<std::string> out;
        for (const auto& r : records) {
            auto pos = [](const MVRangeMarkSplitPosition& p) {
                return std::to_string(reinterpret_cast<uintptr_t>(p.cell)) + "@" + std::to_string(p.x) + "," +
                       std::to_string(p.y);
            };
            out.insert((r.bCreated ? std::string("new") : std::to_string(reinterpret_cast<uintptr_t>(r.mark))) +
                       " " + pos(r.start) + " " + pos(r.end));
        }
        return out;
    };
    std::mt19937 random(20250302);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        auto score = TwoStaves(40);
        std::uniform_int_distribution<int> bar(0, 39);
        std::uniform_int_distribution<int> length(0, 2);
        std::uniform_int_distribution<int> step(0, 4);
        std::uniform_int_distribution<int> stave(0, 1);
        for (int i = 0; i < 60; ++i) {
            const unsigned b0 = static_cast<unsigned>(bar(random));
            const unsigned b1 = std::min(39u, b0 + static_cast<unsigned>(length(random)));
            // Lines span three bars at most. The end at x 2.5 lies past the largest start, 0.5 * 4
            // = 2.0, so a line within one bar also runs forward.
            Pedal(*score, b0, 0.5f * static_cast<float>(step(random)), b1, 2.5f, static_cast<unsigned>(stave(random)));
        }
        // A long one, one listed only in its end cell, bars inserted inside.
        Pedal(*score, 5, 1.0f, 20, 1.0f, round % 2);
        MVPedalLine* broken = Pedal(*score, 10, 1.0f, 12, 1.0f, 0);
        // Breaking from bar 12 removes the entry in bar 10, which leaves the end cell as the one
        // place that lists this line.
        score->BreakConnections(score->GetCell(12, 0));
        ASSERT_FALSE(Listed(score->GetCell(10, 0), broken));
        if (round % 3 == 0) {
            // The bars go in at index 20, where the long line ends, so that line then spans more
            // bars than when it was placed.
            MVBar* inserted[] = {score->CreateBar(4.0f), score->CreateBar(4.0f), score->CreateBar(4.0f)};
            ASSERT_TRUE(score->AttachBars(inserted, 3, 20));
        }
        const unsigned b0 = static_cast<unsigned>(bar(random));
        // Uses the current bar count, which is 43 after an insertion and 40 otherwise.
        const unsigned b1 = std::min(score->barCount - 1, b0 + static_cast<unsigned>(length(random)));
        MVPedalLine* fresh = Pedal(*score, b0, 0.5f * static_cast<float>(step(random)), b1, 1.5f,
                                   static_cast<unsigned>(stave(random)));
        Records around;
        MVSplitRangeMark(*score, score->pedalLines, fresh, around);
        // A copy of the vector is not the score's: walked whole.
        LVector<MVPedalLine*> copy;
        for (MVPedalLine* m : score->pedalLines)
            copy.Add(m);
        // The first records were not applied, so this search meets the same old lines with the
        // same ends.
        Records whole;
        MVSplitRangeMark(*score, copy, fresh, whole);
        EXPECT_EQ(text(around), text(whole));
        // Both sets are cleared within the round, while the score that their lines and cells
        // belong to still exists.
        MVClearSplitRangeMark(*score, around);
        MVClearSplitRangeMark(*score, whole);
    }
}
