/*
 * Checks the colour a note head takes when its pitch lies outside the instrument's range, first as
 * the settings change and then on screen against output. The first test makes head nodes directly
 * on the pitches of a small score and reads their colour after each change of a setting, so every
 * step relies on the values written before it. The second draws one head through a recording
 * painter in both modes.
 */
#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "library/core/LSettings.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/ScratchHome.h"

namespace {

// The settings of a scratch home of the test's own.
class MVNoteHeadRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no setting is written while
        // the scratch home is missing.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
    }
    void TearDown() override { m_scratch.Restore(); }

    testsupport::ScratchHome m_scratch{"MVNoteHeadRange."};
};

// Channels hold 16 bits; only the high byte counts, so 0x9b00 and 0x9bff both match 155.
bool Same(const LGuiColor& a, uint16_t r, uint16_t g, uint16_t b)
{
    return a.red >> 8 == r && a.green >> 8 == g && a.blue >> 8 == b;
}

} // namespace

TEST_F(MVNoteHeadRange, OutOfRangeHeadsFollowTheSettings)
{
    // Piano: G#0 lies below the range, A0 and the rest do not.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(0)})
                     .Bars(1)
                     .Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {{11, MVAccidentalSharp}})
                     .Note(0, 0, 0, 0.3f, MVNoteTypeQuarter, {12})
                     .Rest(0, 0, 0, 0.5f, MVNoteTypeQuarter)
                     .Build();
    MVNote* low = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* inRange = static_cast<MVNote*>(low->next);
    MVNote* rest = static_cast<MVNote*>(inRange->next);
    ASSERT_TRUE(rest && rest->IsRest());
    // The rest gets the same step and accidental as the low note, so nothing but its being a rest
    // can keep it black.
    rest->pitches[0]->step = 11;
    rest->pitches[0]->accidental = MVAccidentalSharp;
    MVNoteHeadNode lowHead(low->pitches[0]);
    MVNoteHeadNode inRangeHead(inRange->pitches[0]);
    MVNoteHeadNode restHead(rest->pitches[0]);

    EXPECT_TRUE(Same(lowHead.GetColor(), 155, 2, 2)) << "shown by default";
    EXPECT_TRUE(Same(inRangeHead.GetColor(), 0, 0, 0));
    EXPECT_TRUE(Same(restHead.GetColor(), 0, 0, 0)) << "a rest is never out of range";

    // Blue-green-red: 0x00336699 is red 0x99, green 0x66, blue 0x33.
    LSettingSetInt("Settings", "InstOutOfRangeColor", 0x336699);
    EXPECT_TRUE(Same(lowHead.GetColor(), 0x99, 0x66, 0x33));
    LUserSettingSetString("Settings", "InstOutOfRangeShow", "0 off");
    EXPECT_TRUE(Same(lowHead.GetColor(), 0, 0, 0)) << "only a leading 0 hides it";
    LUserSettingSetString("Settings", "InstOutOfRangeShow", "yes");
    EXPECT_TRUE(Same(lowHead.GetColor(), 0x99, 0x66, 0x33));
    // The show setting is still "yes" from the step above, so black here comes from the colour
    // value and not from hiding.
    LUserSettingSetString("Settings", "InstOutOfRangeColor", "junk");
    EXPECT_TRUE(Same(lowHead.GetColor(), 0, 0, 0)) << "an unreadable colour reads as 0";

    // Selection still wins over the warning.
    lowHead.SetState(kMVPickableStateSelected);
    EXPECT_TRUE(Same(lowHead.GetColor(), 0, 120, 255));
}

// The warning colour helps on screen only: printing, PDF and image export
// draw the head in its own colour.
TEST_F(MVNoteHeadRange, OutOfRangeColourNeverReachesOutput)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(0)})
                     .Bars(1)
                     .Note(0, 0, 0, 0.1f, MVNoteTypeQuarter, {{11, MVAccidentalSharp}})
                     .Build();
    ASSERT_TRUE(mvtest::LoadGlyphs());
    score->CommitChange();
    MVNote* low = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVNoteHeadNode head(low->pitches[0]);
    head.UpdateNode();
    for (const bool output : {false, true}) {
        testsupport::RecordingPainter painter(output);
        head.EvDraw(painter, LMatrix<float>());
        const std::vector<std::string> fills = painter.With("FillPath");
        ASSERT_FALSE(fills.empty()) << output;
        // Searching backwards from position 0 can only match a prefix, so 0 means the record
        // starts with the expected colour. 0x9b is 155, the default warning red.
        EXPECT_EQ(fills[0].rfind(output ? "FillPath #000000ff" : "FillPath #9b0202ff", 0), 0u) << fills[0];
    }
}
