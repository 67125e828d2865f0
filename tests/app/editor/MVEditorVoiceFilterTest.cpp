/*
 * Checks that voice visibility, the voice being entered and the chord and lyrics mode decide what
 * is drawn and what the pointer can hit. The flags are set directly on the view and take effect at
 * the next draw or hit test, with no rebuild of the scene. Drawing is measured by the records a
 * painter collects, hitting by IntersectPoint, and hovering by Focus, which goes through
 * UpdateFocus and so also applies the voice filter.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/editor/MVEditorView.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

namespace {

using mvtest::RecordingView;

// Bar 0 of one stave: a voice-1 note at 0.5 and a voice-2 note at 2.5.
class MVEditorVoiceFilter : public mvtest::EditorFixture<RecordingView> {
protected:
    MVEditorVoiceFilter() : EditorFixture("MVEditorVoiceFilterTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be
        // checked here before the view is used.
        if (HasFatalFailure())
            return;
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 1, 2.5f, MVNoteTypeQuarter, {30})
                     .Build());
    }
    MVNote* VoiceNote(unsigned voice) { return view->pScore->GetCell(0, 0)->voices[voice].notes.GetHead(); }
    MVSceneNode* SceneNode(MVNodeLink& link)
    {
        const MVNodeLink::Item* item = link.Find(view->pRootNode);
        return item ? item->GetNode() : nullptr;
    }
    // Records of the whole scene drawn through the view.
    size_t DrawnRecords()
    {
        testsupport::RecordingPainter painter;
        // The huge box keeps nodes from being left out for lying outside the drawn area, so the
        // count depends on the filters alone.
        view->pRootNode->Draw(painter, view->mTransform, LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
        return painter.records.size();
    }
    MVNodeLink* Focus(MVNote* note)
    {
        // Hovers over the centre of the notehead. The result is null when nothing there may take
        // the focus.
        view->ptCursorDevice = Centre(Head(note));
        view->UpdateFocus();
        return view->pFocusLink;
    }
};

TEST_F(MVEditorVoiceFilter, AHiddenVoiceIsNeitherDrawnNorHit)
{
    MVNote* second = VoiceNote(1);
    ASSERT_NE(second, nullptr);
    MVSceneNode* head = SceneNode(*Head(second));
    ASSERT_NE(head, nullptr);
    const LPointTemplate<float> centre = Centre(Head(second));
    const size_t all = DrawnRecords();
    ASSERT_NE(view->pRootNode->IntersectPoint(centre.x, centre.y, view->mTransform), nullptr);

    view->bVoiceShown[1] = false;
    EXPECT_LT(DrawnRecords(), all);
    EXPECT_TRUE(testsupport::DrawRecords(*head).empty());
    EXPECT_EQ(view->pRootNode->IntersectPoint(centre.x, centre.y, view->mTransform), nullptr);
    // Voice 2 is made the active one so that its hidden state, and not the active-voice filter,
    // has to be what refuses the focus.
    view->nActiveVoice = 1;
    EXPECT_EQ(Focus(second), nullptr) << "a hidden voice takes no focus, even the active one";

    view->bVoiceShown[1] = true;
    EXPECT_EQ(DrawnRecords(), all);
}

TEST_F(MVEditorVoiceFilter, OnlyTheVoiceBeingEnteredTakesThePointersFocus)
{
    MVNote* first = VoiceNote(0);
    MVNote* second = VoiceNote(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Focus(first), Head(first));
    EXPECT_EQ(Focus(second), nullptr) << "voice 2 while voice 1 is entered";
    EXPECT_FALSE(view->bFocusTest) << "the focus test ends with the hover";
    const LPointTemplate<float> centre = Centre(Head(second));
    EXPECT_NE(view->pRootNode->IntersectPoint(centre.x, centre.y, view->mTransform), nullptr)
        << "other hit tests still see every shown voice";

    view->nActiveVoice = 1;
    EXPECT_EQ(Focus(second), Head(second));
    EXPECT_EQ(Focus(first), nullptr);

    // A slur tool started on a voice-1 note keeps picking in that voice.
    view->bVoiceOverride = true;
    // The override wins over nActiveVoice, which is still 1: GetInputVoice gives 0 and voice 1
    // takes the focus again.
    view->nVoiceOverride = 0;
    EXPECT_EQ(Focus(first), Head(first));
    EXPECT_EQ(view->GetInputVoice(), 0u);
}

TEST_F(MVEditorVoiceFilter, ChordAndLyricsModeDropsNotesAndBarLines)
{
    MVBar* bar = view->pScore->GetBar(0);
    MVSceneNode* line = SceneNode(bar->links[MVBar::kLinkEndBarLine]);
    ASSERT_NE(line, nullptr);
    testsupport::RecordingPainter drawn;
    line->EvDraw(drawn, LMatrix<float>());
    // Shows that the line does draw in the normal mode; without this, the empty list below would
    // prove nothing. A second painter is used there because records add up.
    EXPECT_GT(testsupport::CountRecords(drawn.records, "FillPath"), 0u);
    MVSceneNode* head = SceneNode(*Head(VoiceNote(0)));

    view->bChordLyricMode = true;
    testsupport::RecordingPainter hidden;
    line->EvDraw(hidden, LMatrix<float>());
    EXPECT_TRUE(hidden.records.empty());
    EXPECT_TRUE(testsupport::DrawRecords(*head).empty());
    EXPECT_EQ(Focus(VoiceNote(0)), nullptr);
}

} // namespace
