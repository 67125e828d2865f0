// The score window and its panel on the null backend: the scroll bars'
// ranges from where the page lies, the scroll commands, the zoom that a
// score keeps when the window's width changes, and the panel's list.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "mac/controls/LValueControls.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVScoreWindowTest : public mvtest::HeadlessMainDialog<> {
protected:
    MVScoreWindowTest() : HeadlessMainDialog("MVScoreWindowTest.") {}
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    static LCocoaScrollBarImpl* Bar(MVScoreWindow* w, int id)
    {
        return dynamic_cast<LCocoaScrollBarImpl*>(w->GetControlHandle(id));
    }
    // The page's corners in device pixels under the view's transform.
    static void Extent(MVScoreWindow* w, float& xl, float& yt, float& xr, float& yb)
    {
        const LBoundingBox2T<float> r = w->view.pRootNode->GetHierarchyBounds();
        const LPointTemplate<float> a = w->view.mTransform.TransformPoint(r.left, r.top);
        const LPointTemplate<float> b = w->view.mTransform.TransformPoint(r.right, r.bottom);
        xl = a.x;
        yt = a.y;
        xr = b.x;
        yb = b.y;
    }
};

// How the page lies against the view, device pixels.
enum Fit { kInside, kBeyondBothSides, kBottomAboveViewEnd };

TEST_F(MVScoreWindowTest, ScrollBarRangesFollowWhereThePageLies)
{
    MVScoreWindow* w = Open();
    const int sw = w->GetScrollBarWidthPixels();
    const int sh = w->GetScrollBarHeightPixels();
    ASSERT_GT(sw, 0);
    ASSERT_GT(sh, 0);
    const MVScore& score = *w->GetScore();
    const struct {
        const char* name;
        int width, height;
        float scale; // device pixels per millimetre
        Fit fit;
    } cases[] = {
        {"small page in a large window", 1200, 900, 1.0f, kInside},
        {"zoomed page overhanging every side", 800, 600, 8.0f, kBeyondBothSides},
        {"zoomed page scrolled to its end", 800, 600, 8.0f, kBottomAboveViewEnd},
        {"narrow window, page overhangs across only", 300, 1200, 3.0f, kInside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int cw = c.width - sw, ch = c.height - sh;
        w->view.SetScale(c.scale);
        w->view.SetTranslation(-score.pageWidth / 2, -score.pageHeight / 2);
        if (c.fit == kBottomAboveViewEnd) {
            // The page's bottom 40 pixels above the end of the view.
            const float bottom = w->view.pRootNode->GetHierarchyBounds().bottom;
            w->view.SetTranslation(-score.pageWidth / 2, (float(ch) / 2 - 40) / c.scale - bottom);
        }
        w->LayoutControls(0, 0, c.width, c.height);
        float xl = 0, yt = 0, xr = 0, yb = 0;
        Extent(w, xl, yt, xr, yb);

        LCocoaScrollBarImpl* h = Bar(w, kMVScoreWindowScrollXId);
        LCocoaScrollBarImpl* v = Bar(w, kMVScoreWindowScrollYId);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(v, nullptr);
        // Across: from the page's left or 0 to its right or the view's end.
        EXPECT_EQ(h->GetMinValue(), int(std::floor(std::min(xl, 0.0f))));
        EXPECT_EQ(h->GetMaxValue(), int(std::ceil(std::max(xr, float(cw)))));
        EXPECT_EQ(h->GetThumbSize(), std::min(h->GetMaxValue() - h->GetMinValue(), cw));
        switch (c.fit) {
        case kInside:
            if (c.width > 1000) {
                EXPECT_EQ(h->GetMinValue(), 0);
                EXPECT_EQ(h->GetMaxValue(), cw);
            }
            // A page shorter than the view: the range ends at the view.
            ASSERT_LT(yb, float(ch));
            EXPECT_EQ(v->GetMaxValue(), ch);
            EXPECT_EQ(v->GetMinValue(), int(std::floor(std::min(float(ch) - (yb - yt), 0.0f))));
            break;
        case kBeyondBothSides:
            ASSERT_LT(xl, 0);
            ASSERT_GT(yb, float(ch));
            EXPECT_EQ(v->GetMinValue(), int(std::floor(yt)));
            EXPECT_EQ(v->GetMaxValue(), int(std::ceil(yb)));
            break;
        case kBottomAboveViewEnd:
            // Taller than the view, its end already in sight: the range
            // reaches back over the part above.
            ASSERT_LT(yb, float(ch));
            ASSERT_GT(yb - yt, float(ch));
            EXPECT_EQ(v->GetMaxValue(), ch);
            EXPECT_EQ(v->GetMinValue(), int(std::floor(float(ch) - (yb - yt))));
            EXPECT_LT(v->GetMinValue(), 0);
            break;
        }
        EXPECT_EQ(v->GetThumbSize(), std::min(v->GetMaxValue() - v->GetMinValue(), ch));
        // Every layout starts both positions again at 0.
        EXPECT_EQ(w->SBGetPosition(kMVScoreWindowScrollXId), 0);
        EXPECT_EQ(w->SBGetPosition(kMVScoreWindowScrollYId), 0);

        int x = 0, y = 0, bw = 0, bh = 0;
        w->GetControlPixels(kMVScoreWindowScrollXId, x, y, bw, bh);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, ch);
        EXPECT_EQ(bw, cw);
        EXPECT_EQ(bh, sh);
        w->GetControlPixels(kMVScoreWindowScrollYId, x, y, bw, bh);
        EXPECT_EQ(x, cw);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(bw, sw);
        EXPECT_EQ(bh, ch);
        w->GetControlPixels(kMVScoreWindowViewId, x, y, bw, bh);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(bw, cw);
        EXPECT_EQ(bh, ch);
        EXPECT_TRUE(w->_IsControlVisible(w->GetControlHandle(kMVScoreWindowScrollXId)));
        EXPECT_TRUE(w->_IsControlVisible(w->GetControlHandle(kMVScoreWindowScrollYId)));
    }
}

TEST_F(MVScoreWindowTest, MovingAThumbPansTheViewByTheDistanceFromTheLastLayout)
{
    MVScoreWindow* w = Open();
    const MVScore& score = *w->GetScore();
    w->view.SetScale(8.0f);
    w->view.SetTranslation(-score.pageWidth / 2, -score.pageHeight / 2);
    // At the frame the window gives it, which the scroll's new layout keeps.
    main->RelayoutControls(*main);
    Drain();
    const float ty = w->view.GetTranslationY();
    const float tx = w->view.GetTranslationX();
    LCocoaScrollBarImpl* v = Bar(w, kMVScoreWindowScrollYId);
    ASSERT_NE(v, nullptr);
    w->SBSetPosition(kMVScoreWindowScrollYId, 80);
    const int moved = w->SBGetPosition(kMVScoreWindowScrollYId);
    ASSERT_GT(moved, 0);
    w->Command(kMVScoreWindowCmScrollY, 0);
    // Later music comes up: the pan goes down by the distance in score
    // units; across nothing moves.
    EXPECT_NEAR(w->view.GetTranslationY(), ty - float(moved) / 8.0f, 0.01f);
    EXPECT_FLOAT_EQ(w->view.GetTranslationX(), tx);

    w->SBSetPosition(kMVScoreWindowScrollXId, 40);
    const int across = w->SBGetPosition(kMVScoreWindowScrollXId);
    const float ty2 = w->view.GetTranslationY();
    w->Command(kMVScoreWindowCmScrollX, 0);
    EXPECT_NEAR(w->view.GetTranslationX(), tx - float(across) / 8.0f, 0.01f);
    EXPECT_FLOAT_EQ(w->view.GetTranslationY(), ty2);
}

TEST_F(MVScoreWindowTest, AScoreKeepsItsSizeRelativeToTheWindowWhenTheWidthChanges)
{
    MVScoreWindow* a = Open();
    MVScoreWindow* b = Open(); // focused; a is hidden and follows all the same
    MVScoreWindowPanel& panel = main->scoreWindowPanel;
    const int narrow = int(main->GetCharWidthPixels() * 126 + 0.5f) / 2;
    panel.LayoutControls(0, 0, 1000, 700);
    for (MVScoreWindow* w : {a, b}) {
        w->view.SetScale(2.0f);
        w->LayoutControls(0, 0, 1000, 700);
    }

    // Wider by a fifth: the zoom grows by a fifth, in every window.
    panel.LayoutControls(0, 0, 1200, 700);
    EXPECT_NEAR(a->view.GetScale(), 2.4f, 1e-4f);
    EXPECT_NEAR(b->view.GetScale(), 2.4f, 1e-4f);
    int w = 0, h = 0;
    a->GetWindowSize(w, h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 700);

    // Only the height: no zoom.
    panel.LayoutControls(0, 0, 1200, 500);
    EXPECT_NEAR(b->view.GetScale(), 2.4f, 1e-4f);

    // From a very narrow window the zoom stays as it is.
    panel.LayoutControls(0, 0, narrow, 500);
    const float atNarrow = b->view.GetScale();
    panel.LayoutControls(0, 0, 1100, 500);
    EXPECT_FLOAT_EQ(b->view.GetScale(), atNarrow);
    b->GetWindowSize(w, h);
    EXPECT_EQ(w, 1100);

    // Narrower again by half.
    panel.LayoutControls(0, 0, 550, 500);
    EXPECT_NEAR(b->view.GetScale(), atNarrow / 2, 1e-4f);
}

// A bar that comes or goes above or below the view changes its frame; the
// score under the pointer stays where it is on the screen, so that the next
// click lands on what it was aimed at.
TEST_F(MVScoreWindowTest, ThePageKeepsItsPlaceOnTheScreenWhenTheViewsFrameChanges)
{
    MVScoreWindow* w = Open();
    const MVScore& score = *w->GetScore();
    main->RelayoutControls(*main);
    Drain();
    w->view.SetScale(3.0f);
    w->view.SetTranslation(-score.pageWidth / 2, -score.pageHeight / 3);
    w->view.ComputeTransformCentered();
    // A point of the page near the view's top, and the view's frame.
    const float px = score.pageWidth / 2, py = score.pageHeight / 4;
    auto deviceY = [&] { return w->view.mTransform.TransformPoint(px, py).y; };
    auto frame = [&](int& top, int& height) {
        int x = 0, wd = 0;
        w->GetControlPixels(kMVScoreWindowViewId, x, top, wd, height);
    };
    int top0 = 0, height0 = 0;
    frame(top0, height0);
    ASSERT_GT(height0, 200);

    const struct {
        const char* name;
        void (*change)(MainDialog&, MVScoreWindow&, int, int);
        int topMoves; // the view's top edge in the window, pixels down
    } cases[] = {
        {"the info bar shows", [](MainDialog& m, MVScoreWindow&, int, int) { m.ShowInfoBar("A hint.", "Got It", 0); },
         0},
        {"the info bar hides", [](MainDialog& m, MVScoreWindow&, int, int) { m.infoBar.Hide(); }, 0},
        {"the playback drawer hides", [](MainDialog& m, MVScoreWindow&, int, int) { m.CmPullTabPlayback(); }, 0},
        {"the playback drawer shows", [](MainDialog& m, MVScoreWindow&, int, int) { m.CmPullTabPlayback(); }, 0},
        {"a bar takes 40 pixels above the view",
         [](MainDialog&, MVScoreWindow& sw, int wd, int ht) { sw.LayoutControls(0, 40, wd, ht - 40); }, 40},
        {"and goes again", [](MainDialog&, MVScoreWindow& sw, int wd, int ht) { sw.LayoutControls(0, 0, wd, ht); },
         -40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ww = 0, wh = 0;
        w->GetWindowSize(ww, wh);
        int top = 0, height = 0;
        frame(top, height);
        const float before = deviceY();
        c.change(*main, *w, ww, wh);
        Drain();
        int topAfter = 0, heightAfter = 0;
        frame(topAfter, heightAfter);
        // The case changed the frame, or it shows nothing.
        EXPECT_TRUE(heightAfter != height || topAfter != top);
        EXPECT_EQ(topAfter - top, c.topMoves);
        EXPECT_NEAR(deviceY() + float(c.topMoves), before, 0.01f);
    }
    EXPECT_NEAR(w->view.GetScale(), 3.0f, 1e-5f);
}

TEST_F(MVScoreWindowTest, ThePanelsListFindsNeighboursFilesAndAutoSaves)
{
    MVScoreWindowPanel& panel = main->scoreWindowPanel;
    MVScoreWindow* a = Open();
    EXPECT_EQ(panel.FindNextScoreWindow(a), nullptr); // the only one
    MVScoreWindow* b = Open();
    MVScoreWindow* c = Open();
    EXPECT_EQ(panel.GetCount(), 3u);
    EXPECT_EQ(panel.FindNextScoreWindow(a), b);
    EXPECT_EQ(panel.FindNextScoreWindow(b), c);
    EXPECT_EQ(panel.FindNextScoreWindow(c), b); // the last: its predecessor
    EXPECT_EQ(panel.FindNextScoreWindow(nullptr), nullptr);

    const std::string file = m_scratch.Home() + "/Song.mvd";
    std::snprintf(b->GetScore()->szFilePath, sizeof b->GetScore()->szFilePath, "%s", file.c_str());
    EXPECT_EQ(panel.GetScoreWindowOfFile(file.c_str()), b);
    EXPECT_EQ(panel.GetScoreWindowOfFile((m_scratch.Home() + "/Other.mvd").c_str()), nullptr);
    EXPECT_EQ(panel.GetScoreWindowOfFile(""), nullptr);
    EXPECT_EQ(panel.GetScoreWindowOfFile(nullptr), nullptr);
    EXPECT_EQ(panel.GetScoreWindowWithAutoSaveFile(c->view.szAutoSavePath), c);
    EXPECT_EQ(panel.GetScoreWindowWithAutoSaveFile(""), nullptr);

    // Closing through the panel unlinks; the object lives on with the
    // main window's child windows, so a second close finds nothing.
    main->SetFocusedScore(a);
    main->tabBar.RemoveTabWithDataTag(reinterpret_cast<unsigned long>(c));
    panel.CloseScoreWindow(c);
    EXPECT_EQ(panel.GetCount(), 2u);
    panel.CloseScoreWindow(c);
    EXPECT_EQ(panel.GetCount(), 2u);
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.CloseScoreWindow(nullptr);
    EXPECT_EQ(panel.GetCount(), 2u);
}

} // namespace
