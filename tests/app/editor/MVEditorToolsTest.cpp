/*
 * Checks the editor's tools on two levels. The first tests call the plain functions that turn a
 * tool id into a family with its values, or into an operation, with no view involved. The fixture
 * tests then choose tools, mostly through the main window, which passes the choice on to the
 * focused view, and look at the operation the view holds afterwards. Mouse events sent to the view
 * drive the pan and zoom operations. A tool that yields no operation brings the selection tool
 * back, and several checks rest on that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVToolOperations.h"
#include "app/editor/MVUsageStats.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/tools/MVOperation.h"
#include "app/tools/MVPanZoomOperations.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

TEST(MVToolOperationTable, ToolIdsGiveTheirFamilyAndValues)
{
    struct Case {
        MVToolID tool;
        MVToolOperationClass opClass;
        int32_t type;
        bool rest;
    };
    // Within many families the type counts up from the family's first id, so clef tool 64 gives 64
    // - 58 = 6. The tempo tools do not follow this: 134 gives 3 while 137 gives 1, so their values
    // have to be looked up, not computed.
    const Case cases[] = {
        {0, kMVToolOpInsertMultiMeasureRest, 0, false},
        {1, kMVToolOpCreateSlur, 1, false},
        {24, kMVToolOpCreateSlur, 0, false},
        {4, kMVToolOpInsertBarLine, 0, false},
        {7, kMVToolOpInsertBarLine, 1, false},
        {8, kMVToolOpInsertBarLine, 2, false},
        {5, kMVToolOpPan, 0, false},
        {6, kMVToolOpZoom, 0, false},
        {10, kMVToolOpInsertPitch, 0, false},
        {11, kMVToolOpInsertPitch, 0, true},
        {16, kMVToolOpInsertPitch, 3, false},
        {23, kMVToolOpInsertPitch, 6, true},
        {25, kMVToolOpCreateTuplet, 0, false},
        {34, kMVToolOpCreateText, 0, false},
        {35, kMVToolOpLyricText, 0, false},
        {37, kMVToolOpCreateDynamics, 4, false},
        {44, kMVToolOpCreateDynamics, 0, false},
        {45, kMVToolOpCreateDynamics, 10, false},
        {49, kMVToolOpCreateDynamics, 9, false},
        {50, kMVToolOpCreateHairpin, 0, false},
        {51, kMVToolOpCreateHairpin, 1, false},
        {58, kMVToolOpSetClef, 0, false},
        {64, kMVToolOpSetClef, 6, false},
        {66, kMVToolOpSetKey, 0, false},
        {80, kMVToolOpSetKey, 14, false},
        {93, kMVToolOpSetBarLine, 3, false},
        {95, kMVToolOpSetBarLine, 5, false},
        {96, kMVToolOpSetBarRepeat, 0, false},
        {106, kMVToolOpSetBarRepeat, 10, false},
        {114, kMVToolOpCreateChord, 0, false},
        {118, kMVToolOpCreateOctaveMark, 0, false},
        {121, kMVToolOpCreateOctaveMark, 3, false},
        {123, kMVToolOpCreatePedalLine, 0, false},
        {127, kMVToolOpCreatePedalLine, 4, false},
        {129, kMVToolOpCreateGlissando, 0, false},
        {131, kMVToolOpCreateGlissando, 2, false},
        {134, kMVToolOpCreateDynamicTempo, 3, false},
        {137, kMVToolOpCreateDynamicTempo, 1, false},
        {138, kMVToolOpCreateDynamicTempo, 2, false},
        {144, kMVToolOpCreateDynamicTempo, 11, false},
        {146, kMVToolOpCreateGuitarLine, 1, false},
        {147, kMVToolOpCreateGuitarLine, 2, false},
        {148, kMVToolOpCreateVibrato, 1, false},
        {150, kMVToolOpCreateHandbellMark, 0, false},
        {164, kMVToolOpCreateHandbellMark, 14, false},
    };
    for (const Case& c : cases) {
        MVToolOperationValues v;
        // A fatal check, since the values of a tool that was not described would mean nothing in
        // the comparisons below.
        ASSERT_TRUE(MVDescribeToolOperation(c.tool, v)) << c.tool;
        EXPECT_EQ(v.opClass, c.opClass) << c.tool;
        EXPECT_EQ(v.type, c.type) << c.tool;
        EXPECT_EQ(v.rest, c.rest) << c.tool;
    }
    // Ids in the gaps between the families. Both functions have to agree on them: no description,
    // and a null operation rather than a default one.
    for (MVToolID unknown : {2u, 3u, 9u, 26u, 33u, 36u, 57u, 65u, 81u, 92u, 107u, 113u, 115u, 122u, 128u, 132u,
                             145u, 149u, 165u, 1000u}) {
        MVToolOperationValues v;
        EXPECT_FALSE(MVDescribeToolOperation(unknown, v)) << unknown;
        EXPECT_EQ(MVCreateOperationForTool(unknown, 0), nullptr) << unknown;
    }
}

TEST(MVToolOperationTable, TimeSignaturesVoltasAndLyricValues)
{
    struct Time {
        MVToolID tool;
        int32_t form;
        uint32_t beats, unit;
    };
    // Some tools share beats and unit and differ only in the form: 82 and 87 are both 4/4, with
    // forms 2 and 0. The comparison therefore takes in all three fields.
    for (const Time& t : {Time{82, 2, 4, 4}, Time{83, 2, 3, 4}, Time{84, 2, 2, 4}, Time{85, 2, 2, 2},
                          Time{86, 2, 6, 8}, Time{87, 0, 4, 4}, Time{88, 1, 2, 2}, Time{89, 3, 4, 4},
                          Time{91, 2, 6, 4}}) {
        MVToolOperationValues v;
        ASSERT_TRUE(MVDescribeToolOperation(t.tool, v));
        EXPECT_EQ(v.opClass, kMVToolOpSetTimeSignature) << t.tool;
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_TRUE((v.time == MVTimeSignature{t.form, t.beats, t.unit})) << t.tool;
    }
    // Tool 90 lies among the time signature tools but has a family of its own that asks for the
    // signature. It still carries 6/4 in its values.
    MVToolOperationValues dialog;
    ASSERT_TRUE(MVDescribeToolOperation(90, dialog));
    EXPECT_EQ(dialog.opClass, kMVToolOpAskTimeSignature);
    EXPECT_TRUE((dialog.time == MVTimeSignature{MVTimeNumbers, 6, 4}));

    // Both arrays are indexed by tool - 52. Tool 55 has index 3, which gives volta number 2 with
    // form false; tool 54 has the same number with form true.
    const int32_t numbers[] = {0, 1, 2, 2, 3};
    const bool forms[] = {true, false, true, false, true};
    for (MVToolID tool = 52; tool <= 56; ++tool) {
        MVToolOperationValues v;
        ASSERT_TRUE(MVDescribeToolOperation(tool, v));
        EXPECT_EQ(v.opClass, kMVToolOpInsertVolta);
        EXPECT_EQ(v.voltaNumber, numbers[tool - 52]) << tool;
        EXPECT_EQ(v.voltaForm, forms[tool - 52]) << tool;
    }
    MVToolOperationValues lyric;
    ASSERT_TRUE(MVDescribeToolOperation(35, lyric));
    EXPECT_EQ(lyric.lyricVerse, 1);
    EXPECT_FLOAT_EQ(lyric.lyricTolerance, 0.6f);
}

TEST(MVToolOperationTable, PanAndZoomAreMadeTheChordNeedsItsRecord)
{
    // The caller owns the operation it gets back, hence the unique_ptr.
    std::unique_ptr<MVOperation> pan(MVCreateOperationForTool(kMVToolPan, 0));
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->GetOperationType(), kMVOperationPan);
    std::unique_ptr<MVOperation> zoom(MVCreateOperationForTool(kMVToolZoom, 0));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetOperationType(), kMVOperationZoom);
    // With 0 as the extra value there is no chord record to work from, so the result is null
    // although the tool id itself is known.
    EXPECT_EQ(MVCreateOperationForTool(kMVToolChord, 0), nullptr);
    EXPECT_EQ(MVCreateOperationForTool(kMVToolSelection, 0), nullptr);
}

// Fixture with a small score: one piano stave of four bars with a single quarter note. The view
// and the main window come from the base fixture.
class MVEditorTools : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorTools() : EditorFixture("MVEditorToolsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so without this
        // check the score would be put into a fixture that is half set up.
        if (HasFatalFailure())
            return;
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard()})
                     .Bars(4)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build());
    }
    // Maps two points one unit apart and takes the difference, so the translation drops out. With
    // scale 2 and translation 50 the points land on 52 and 50, which gives 2.
    float Scale() const
    {
        return view->mTransform.TransformPoint(1.f, 0.f).x - view->mTransform.TransformPoint(0.f, 0.f).x;
    }

};

TEST_F(MVEditorTools, SelectionToolRunsNothingAndShowsTheArrow)
{
    m_main.SetTool(kMVToolZoom, 0);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationZoom);
    // Set by hand, because otherwise the later check could pass without the tool change having
    // shown the cursor again.
    LGuiCursor::bHidden = true;
    m_main.SetTool(kMVToolSelection, 0);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->pDeferredOperation, nullptr);
    EXPECT_FALSE(LGuiCursor::bHidden);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
}

TEST_F(MVEditorTools, ToolsWithoutAnOperationEndOnTheSelectionTool)
{
    view->SetBarSelection(1, 1, 0);
    // The first three ids have no description in the tool table; 90 has one but leaves no
    // operation running here.
    for (MVToolID tool : {2u, 9u, 165u, 90u}) {
        m_main.tools.clear();
        m_main.SetTool(tool, 0);
        EXPECT_EQ(view->pOperation, nullptr) << tool;
        // The exact list shows the path of the fallback: the main window is given the tool first
        // and is then asked for the selection tool, once.
        EXPECT_EQ(m_main.tools, (std::vector<MVToolID>{tool, kMVToolSelection})) << tool;
        EXPECT_EQ(view->nToolID, kMVToolSelection) << tool;
        EXPECT_EQ(m_main.nToolID, kMVToolSelection) << tool;
    }
    // The choice cleared the bar range on the way.
    EXPECT_FALSE(view->HasBarSelection());

    // A view that is not the focused one falls back too, and leaves the
    // focused view's tool alone.
    MVEditorView other(m_main, "");
    m_main.SetTool(kMVToolZoom, 0);
    ASSERT_NE(view->pOperation, nullptr);
    m_main.tools.clear();
    LGuiCursor::bHidden = true;
    other.SetTool(9, 0);
    EXPECT_EQ(other.nToolID, kMVToolSelection);
    EXPECT_EQ(other.pOperation, nullptr);
    EXPECT_FALSE(LGuiCursor::bHidden);
    // The main window was not asked for anything. A view without the focus falls back by itself,
    // since going through the main window would have changed the focused view's tool.
    EXPECT_TRUE(m_main.tools.empty());
    EXPECT_EQ(view->nToolID, kMVToolZoom);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationZoom);

    // With no focused view at all.
    m_main.pFocusedView = nullptr;
    view->SetTool(9, 0);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
    EXPECT_EQ(view->pOperation, nullptr);
    // The main window was last given the zoom tool, so this shows that the fallback also reaches
    // it when no view has the focus.
    EXPECT_EQ(m_main.nToolID, kMVToolSelection);
}

// The guitar line and vibrato tools count each time they are taken up.
TEST_F(MVEditorTools, TheGuitarLineAndVibratoToolsCountTheirUse)
{
    const struct {
        MVToolID tool;
        const char* name;
    } cases[] = {{146, "PalmMute"}, {147, "LetRing"}, {148, "Vibrato"}};
    for (const auto& c : cases) {
        // Only the difference is compared, because the counters may already hold uses from before
        // this test.
        const int before = LAppUsageStatsCount(c.name);
        m_main.SetTool(c.tool, 0);
        ASSERT_NE(view->pOperation, nullptr) << c.name;
        EXPECT_EQ(LAppUsageStatsCount(c.name), before + 1) << c.name;
        // Puts the tool down again, so that the next round starts from the selection tool.
        m_main.SetTool(kMVToolSelection, 0);
    }
}

// The extra value of these tools is the address of a record. The view makes its own copy, so the
// caller's record, here a local variable, need not outlive the call.
TEST_F(MVEditorTools, ChordAndTempoRecordsAreCopiedKeptAndFreed)
{
    MVChordInfo chord;
    std::strcpy(chord.name, "Am7");
    chord.stringCount = 6;
    m_main.SetTool(kMVToolChord, reinterpret_cast<long>(&chord));
    ASSERT_NE(view->pChordToolInfo, nullptr);
    EXPECT_NE(view->pChordToolInfo, &chord);
    EXPECT_STREQ(view->pChordToolInfo->name, "Am7");
    MVChordInfo* copy = view->pChordToolInfo;
    // The own copy given back, and a null record, keep it.
    m_main.SetTool(kMVToolChord, reinterpret_cast<long>(copy));
    // The pointer passed in was the view's own record. Freeing the old record before reading the
    // new one would read freed memory in this case.
    EXPECT_EQ(view->pChordToolInfo, copy);
    m_main.SetTool(kMVToolChord, 0);
    EXPECT_EQ(view->pChordToolInfo, copy);
    // The record is kept, but a null extra value still makes no operation, so the choice ends on
    // the selection tool.
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(m_main.tools.back(), kMVToolSelection);

    MVDynamicTempoProp tempo(MVDynamicTempoRit);
    std::strcpy(tempo.text, "slower");
    view->SetTool(136, reinterpret_cast<long>(&tempo));
    ASSERT_NE(view->pTempoToolProp, nullptr);
    EXPECT_NE(view->pTempoToolProp, &tempo);
    EXPECT_STREQ(view->pTempoToolProp->text, "slower");
    MVDynamicTempoProp* own = view->pTempoToolProp;
    // Another tempo tool than before; the tempo tools share one record, and handing back the
    // view's own copy leaves it in place.
    view->SetTool(140, reinterpret_cast<long>(own));
    EXPECT_EQ(view->pTempoToolProp, own);
    // A null record drops the tempo copy, unlike the chord copy, which stays. The chord record is
    // not touched by this.
    view->SetTool(140, 0);
    EXPECT_EQ(view->pTempoToolProp, nullptr);
    EXPECT_NE(view->pChordToolInfo, nullptr);
}

// Tool 14 leaves the flag alone and tool 16 sets it. Going back to the selection tool or on to a
// longer note does not clear it again.
TEST_F(MVEditorTools, AShortNoteToolMarksTheViewForGood)
{
    m_main.SetTool(14, 0);
    EXPECT_FALSE(view->bShortNoteToolUsed);
    m_main.SetTool(16, 0);
    EXPECT_TRUE(view->bShortNoteToolUsed);
    m_main.SetTool(kMVToolSelection, 0);
    m_main.SetTool(10, 0);
    EXPECT_TRUE(view->bShortNoteToolUsed);
}

TEST_F(MVEditorTools, PanToolDragsWithTheLeftOrMiddleReleaseAndRightCancels)
{
    m_main.SetTool(kMVToolPan, 0);
    ASSERT_NE(view->pOperation, nullptr);
    // The cast is unchecked and relies on the pan tool having made a pan operation.
    auto* pan = static_cast<MVPanOperation*>(view->pOperation);
    const float before = view->mTransform.TransformPoint(0.f, 0.f).y;
    view->EvLButtonDown(400, 300);
    EXPECT_TRUE(pan->bDragging);
    view->EvMouseMove(400, 250);
    const float dragged = view->mTransform.TransformPoint(0.f, 0.f).y;
    // The pointer goes from y = 300 to 250 with x unchanged, so the vertical translation is the
    // one to watch.
    EXPECT_NE(dragged, before);
    // The drag began with the left button, yet the release of the middle one ends it. The
    // operation itself stays, ready for another drag.
    view->EvMButtonUp(400, 250);
    EXPECT_FALSE(pan->bDragging);
    view->EvMouseMove(400, 200);
    EXPECT_FLOAT_EQ(view->mTransform.TransformPoint(0.f, 0.f).y, dragged);
    // No drag is running any more; the right button then ends the tool itself and not just a drag.
    view->EvRButtonUp(400, 200);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
}

TEST_F(MVEditorTools, ZoomToolClicksZoomInByDefaultAndOutWhileControlIsHeld)
{
    m_main.SetTool(kMVToolZoom, 0);
    ASSERT_NE(view->pOperation, nullptr);
    auto* zoom = static_cast<MVZoomOperation*>(view->pOperation);
    const float start = Scale();
    view->EvLButtonDown(400, 300);
    view->EvLButtonUp(400, 300);
    // One click multiplies the scale by 1.3. The tolerance is a thousandth of the starting scale,
    // so it fits whatever scale the fixture begins with.
    EXPECT_NEAR(Scale(), start * 1.3f, start * 1e-3f);
    EXPECT_GE(m_main.layouts, 1);
    // The same operation goes on after a click, so several clicks can follow each other.
    EXPECT_EQ(view->pOperation, zoom);
    // Set directly in place of a held Control key.
    zoom->bZoomOut = true;
    const float in = Scale();
    // The release alone zooms; no button press is sent this time. Zooming out multiplies by 0.7,
    // so a click in and a click out end at 1.3 * 0.7 = 0.91 of the start and not where they began.
    view->EvLButtonUp(400, 300);
    EXPECT_NEAR(Scale(), in * 0.7f, in * 1e-3f);
    view->EvRButtonUp(400, 300);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->nToolID, kMVToolSelection);
}

} // namespace
