/*
 * Builds small scores, joins notes with glissandos, slides and string articulations, and checks
 * the points that the layout computes for them. Notes are added first, then the connections are
 * attached to single pitches, and CommitChange runs the layout before any point is read. Expected
 * positions come from the score's own note and pitch offsets plus fixed gaps, so the tests don't
 * depend on the spacing of the bars. The last test covers the opposite direction, where marks on a
 * note widen the space it asks for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

constexpr float kTol = 1e-4f;

MVPitch* Low(MVBaseNote* note) { return note->pitches[0]; }

// The x where a line may begin: right of the head and its dots, plus a gap of 0.025. The call
// returns the left edge of the head and writes the right edge into its argument.
float StartX(const MVScore& score, const MVBaseNote& note)
{
    float right = 0;
    note.GetNoteHeadHorizontalSpace(right);
    return score.ComputeNoteOffsetHInSystem(&note) + right + note.GetDotsSpace() + 0.025f;
}

// Mirror of StartX for the target note. The left edge is a signed offset from the note and is
// added, while the room for an accidental and the gap are taken off.
float EndX(const MVScore& score, const MVBaseNote& note)
{
    float right = 0;
    const float left = note.GetNoteHeadHorizontalSpace(right);
    return score.ComputeNoteOffsetHInSystem(&note) + left - note.GetAccidentalSpace() - 0.025f;
}

// The second note is both the target of one line and the start of the next, and its accidental
// affects the end of the first line but not the start of the second.
TEST(MVPitchConnectionLayout, GlissandoInOneSystemClearsDotsAndLeansToItsTarget)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Build();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35}, 1);
    MVNote* b = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {{37, MVAccidentalSharp}});
    MVNote* c = AddNote(*score, 1, 0, 0, 1, MVNoteTypeQuarter, {38});
    MVGlissando* third = score->CreateGlissando(MVGlissandoWavy);
    MVGlissando* second = score->CreateGlissando(MVGlissandoStraight);
    score->AttachGlissando(third, Low(a), Low(b));
    score->AttachGlissando(second, Low(b), Low(c));
    score->CommitChange();

    ASSERT_EQ(third->points.GetCount(), 2u);
    EXPECT_TRUE(third->bSegmentsChanged);
    const MVSystemPoint& s = *third->points[0];
    const MVSystemPoint& e = *third->points[1];
    EXPECT_EQ(s.system, score->systems[0]);
    EXPECT_NEAR(s.x, StartX(*score, *a), kTol);
    EXPECT_NEAR(e.x, EndX(*score, *b), kTol);
    // A third up: 0.15 above the head's centre; a second: at it.
    EXPECT_NEAR(s.y, score->ComputePitchYPositionInSystem(Low(a)) - 0.15f, kTol);
    // Steps 35 to 37 make a third and 37 to 38 a second. The lean is applied at the start of the
    // line, and the end stays at the centre of the target's head.
    EXPECT_NEAR(e.y, score->ComputePitchYPositionInSystem(Low(b)), kTol);
    ASSERT_EQ(second->points.GetCount(), 2u);
    EXPECT_NEAR(second->points[0]->y, score->ComputePitchYPositionInSystem(Low(b)), kTol);

    // An arpeggio in front of the target pushes the end left by its room.
    const float before = second->points[1]->x;
    score->SetNoteMark(c, MVArpeggioNoArrow);
    score->CommitChange();
    EXPECT_NEAR(second->points[1]->x, before - 0.36f, kTol);
}

TEST(MVPitchConnectionLayout, GlissandoOverASystemBreakKeepsOneSlope)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Systems(1).Build();
    ASSERT_EQ(score->systemCount, 2u);
    MVNote* a = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*score, 1, 0, 0, 1, MVNoteTypeQuarter, {40});
    MVShiftSlide* slide = score->CreateShiftSlide(true);
    score->AttachShiftSlide(slide, Low(a), Low(b));
    score->CommitChange();

    // Two points for each system crossed: the start and the break in the first, then the break and
    // the end in the second.
    ASSERT_EQ(slide->points.GetCount(), 4u);
    const MVSystemPoint* p = slide->points[0];
    const MVSystemPoint* q = slide->points[3];
    EXPECT_EQ(p->system, score->systems[0]);
    EXPECT_EQ(slide->points[1]->system, score->systems[0]);
    EXPECT_EQ(slide->points[2]->system, score->systems[1]);
    EXPECT_EQ(q->system, score->systems[1]);
    // The system's width is divided by the stave height because point positions are measured in
    // stave heights. The first piece stops 0.055 short of the edge.
    EXPECT_NEAR(slide->points[1]->x, score->systems[0]->ComputeWidth() / score->staveHeight - 0.055f, kTol);
    const MVBar& opening = *score->bars[1];
    // The second piece starts behind whatever opens the new system: clef, key, time and repeat
    // margin, plus the usual gap of 0.025.
    EXPECT_NEAR(slide->points[2]->x,
                opening.clefWidth + opening.keyWidth + opening.timeWidth + opening.repeatMargin + 0.025f, kTol);
    // Taken for each piece within its own system, since the y values of two systems have different
    // origins.
    const float first = (slide->points[1]->y - p->y) / (slide->points[1]->x - p->x);
    const float last = (q->y - slide->points[2]->y) / (q->x - slide->points[2]->x);
    // The line goes from step 30 up to step 40, and y grows downwards, so a rising line has a
    // negative slope.
    EXPECT_LT(first, 0);
    EXPECT_NEAR(first, last, kTol);

    // Moved to one system, the pieces are made again.
    slide->bSegmentsChanged = false;
    mvtest::LayOutSystems(*score, 2);
    ASSERT_EQ(score->systemCount, 1u);
    EXPECT_EQ(slide->points.GetCount(), 2u);
    EXPECT_TRUE(slide->bSegmentsChanged);
}

// The articulation spans three notes but is attached to the outer two. The middle one still
// decides the side when its stem turns.
TEST(MVPitchConnectionLayout, HammerOnSideFollowsTheStems)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVNote* b = AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {36});
    MVNote* c = AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {37});
    MVStringArticulation* art = score->CreateStringArticulation(MVStringArticulationHammerOn, true);
    score->AttachStringArticulation(art, Low(a), Low(c));
    score->CommitChange();
    EXPECT_EQ(art->placement, MVOrientationDown);
    ASSERT_EQ(art->points.GetCount(), 2u);
    // The ends keep 0.2625 from the note positions and 0.0625 from the head's centre on the side
    // of the arc, here below it.
    EXPECT_NEAR(art->points[0]->x, score->ComputeNoteOffsetHInSystem(a) + 0.2625f, kTol);
    EXPECT_NEAR(art->points[0]->y, score->ComputePitchYPositionInSystem(Low(a)) + 0.0625f, kTol);
    EXPECT_NEAR(art->points[1]->x, score->ComputeNoteOffsetHInSystem(c) - 0.2625f, kTol);

    // A stem down in the range puts it above.
    Low(b)->step = 41;
    // The step is written straight into the pitch, past the score's own editing calls. The voice
    // and the layout therefore have to be marked as changed, or the commit would have no sign that
    // anything moved.
    b->GetVoice()->MarkChanged();
    score->bLayoutDirty = true;
    score->CommitChange();
    ASSERT_EQ(b->GetStemOrientation(), MVOrientationDown);
    EXPECT_EQ(art->placement, MVOrientationUp);
    // The arc rises over b's head and stem: deepened, its ends moved by half.
    const float w = std::fmin(0.6f, std::hypot(art->points[1]->x - art->points[0]->x,
                                               art->points[1]->y - art->points[0]->y) /
                                        3);
    // w is the plain depth of the arc: a third of the distance between its ends, at most 0.6. A
    // greater depth shows that the arc was raised to clear the note between.
    EXPECT_GT(art->points[0]->dy, w);
    const float lift = art->points[0]->dy - w;
    // Half of the extra depth goes into moving the ends. A lift of 0.1 puts them 0.05 higher than
    // the normal 0.0625 above the head.
    EXPECT_NEAR(art->points[0]->y, score->ComputePitchYPositionInSystem(Low(a)) - 0.0625f - lift / 2, 1e-3f);
}

TEST(MVPitchConnectionLayout, SpacingLeavesRoomForSlidesAndArpeggios)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    MVNote* a = AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    AddNote(*score, 0, 0, 0, 2, MVNoteTypeQuarter, {36});
    // Measured before any mark is set. The checks below look at what is added to this width and to
    // the note's own.
    const float plain = score->ComputeMinBarBodyWidth(score->bars[0]);
    const float note = a->GetNoteSpaceWithGap();

    score->SetNoteMark(a, MVArpeggioUp);
    EXPECT_NEAR(a->GetNoteSpaceWithGap(), note + 0.36f, kTol);
    score->SetSlideMark(a, MVSlideInBelow, MVLineStraight);
    EXPECT_NEAR(a->GetNoteSpaceWithGap(), note + 0.36f + 0.49f, kTol);
    score->SetSlideMark(a, MVSlideOutDown, MVLineWavy);
    // A slide in and a slide out take 0.49 each and add up, 0.98 together, on top of the
    // arpeggio's 0.36.
    EXPECT_NEAR(a->GetNoteSpaceWithGap(), note + 0.36f + 0.98f, kTol);
    EXPECT_NEAR(score->ComputeMinBarBodyWidth(score->bars[0]), plain + 0.36f + 0.98f, kTol);

    // Moved toward its note a mark takes less, never less than nothing.
    a->Marks().arpeggio->xOffset = 0.2f;
    a->Marks().slideOut->xOffset = -1.0f;
    // The arpeggio keeps 0.36 - 0.2 = 0.16. The slide out would come to 0.49 - 1.0, which is below
    // zero and counts as nothing, so the slide in adds the remaining 0.49.
    EXPECT_NEAR(a->GetNoteSpaceWithGap(), note + 0.16f + 0.49f, kTol);
    // An offset that is not a number must not spread into the width of the bar. The arpeggio then
    // takes no room, and the slide in is left.
    a->Marks().arpeggio->xOffset = NAN;
    EXPECT_NEAR(a->GetNoteSpaceWithGap(), note + 0.49f, kTol);
}

} // namespace
