/*
 * Checks how AutoPlaceAccidentals moves the accidentals of one chord to the left until they clear
 * each other and any flipped head. A chord goes into a one-bar score, then gets its staff
 * positions and its note layout, in that order, before placement runs on it. The expected offsets
 * come from the bounds of the loaded glyphs, so both tests load the glyphs first and stop if that
 * fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

constexpr float kTol = 1e-4f;

float MVAccidentalPlacementTestWidth(const char* file)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file)).bounds.GetWidth();
}

MVNote* MVAccidentalPlacementTestChord(MVScore& score, std::vector<mvtest::PitchSpec> pitches)
{
    MVNote* note = mvtest::AddNote(score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, pitches);
    score.ComputePitchStaffPositions(note);
    score.ComputeNoteLayout(note);
    return note;
}

} // namespace

TEST(MVAccidentalPlacement, SharpsOnCEGPlaceOutsideIn)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    MVNote* chord = MVAccidentalPlacementTestChord(
        *score, {{35, MVAccidentalSharp}, {37, MVAccidentalSharp}, {39, MVAccidentalSharp}});
    // A non-zero start value shows two things: that placement overwrites old offsets, and that it
    // hands them back in previous.
    for (MVPitch* p : chord->pitches)
        p->accidentalOffset = 0.5f;
    // Cleared so that the check for true further down can only pass if placement itself sets the
    // flag.
    score->bLayoutDirty = false;
    LArray<float> previous;
    score->AutoPlaceAccidentals(chord, &previous);

    // G first at its place, then C past G's sharp, then E past both.
    const float step = MVAccidentalPlacementTestWidth("sharp.txt") + 0.065f;
    EXPECT_NEAR(chord->pitches[2]->accidentalOffset, 0.0f, kTol);
    EXPECT_NEAR(chord->pitches[0]->accidentalOffset, step, kTol);
    // Pitches keep the order they were given in, C, E, G, so the offsets by index are one step,
    // two steps and zero.
    EXPECT_NEAR(chord->pitches[1]->accidentalOffset, 2 * step, kTol);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(previous[i], 0.5f);
        EXPECT_TRUE(chord->pitches[i]->links[MVPitch::kAccidentalLink].IsDirty());
    }
    EXPECT_TRUE(score->bLayoutDirty);
    // The space reaches to the far edge of the outermost accidental: E's offset of two steps plus
    // the width of its own sharp.
    EXPECT_NEAR(chord->GetAccidentalSpace(), MVAccidentalPlacementTestWidth("sharp.txt") + 2 * step, kTol);

    // Far apart, every accidental keeps its own place.
    MVNote* wide = mvtest::AddNote(*score, 0, 0, 1, 2.0f, MVNoteTypeQuarter,
                                   {{30, MVAccidentalFlat}, {37}, {44, MVAccidentalNatural}});
    score->ComputePitchStaffPositions(wide);
    score->ComputeNoteLayout(wide);
    // The list of old offsets is optional; null means the caller does not want them.
    score->AutoPlaceAccidentals(wide, nullptr);
    for (const MVPitch* p : wide->pitches)
        EXPECT_EQ(p->accidentalOffset, 0.0f);
}

TEST(MVAccidentalPlacement, AccidentalClearsAFlippedHead)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(1).Build();
    // Stem down: the lower head of the second stands left of the stem, in
    // the way of the upper head's sharp, which moves one head width left.
    MVNote* second = MVAccidentalPlacementTestChord(*score, {{45}, {46, MVAccidentalSharp}});
    // The expected offset holds only for this shape, so a different stem direction or an unflipped
    // lower head stops the test here.
    ASSERT_EQ(second->stemOrientation, MVOrientationDown);
    ASSERT_TRUE(second->pitches[0]->flipped);
    score->AutoPlaceAccidentals(second, nullptr);
    EXPECT_NEAR(second->pitches[1]->accidentalOffset,
                MVAccidentalPlacementTestWidth("note-head-quarter-and-shorter.txt"), kTol);
    EXPECT_EQ(second->pitches[0]->accidentalOffset, 0.0f);
}
