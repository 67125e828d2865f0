/*
 * Checks how the view maps scene units to device pixels, and that zooming, panning, scrolling to a
 * target and painting agree with that mapping. A device point is (scene + translation) * scale +
 * half the control size, so expected numbers can be worked out by hand. The fixture installs a run
 * loop on a hand-set clock before it creates the view; Setup then fixes size, extent, scale and
 * translation, and Device and DeviceExtent read the resulting mTransform. Paint draws the view
 * into an image whose pixels are compared with blended colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"

namespace {

// Counts the view's notifications to its main window. UpdateControlsFromScore still runs the base
// code after counting, while UpdateScoreWindow just counts.
class CountingMainDialog : public MainDialog {
public:
    void UpdateControlsFromScore(MVEditorView* view) override
    {
        ++controls;
        MainDialog::UpdateControlsFromScore(view);
    }
    void UpdateScoreWindow() override { ++window; }
    int controls = 0;
    int window = 0;
};

class MVEditorViewTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = view.get();
    }
    // The view goes while the run loop is still installed. googletest calls this even when an
    // ASSERT in SetUp failed, and reset() on a pointer that is still empty does nothing.
    void TearDown() override
    {
        view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    // A control of w x h pixels over a picture with the given extent.
    void Setup(int w, int h, LBoundingBox2T<float> extent, float scale, float panX, float panY)
    {
        view->SetPixelSize(w, h);
        auto& root = static_cast<MVRootSceneNode&>(*view->pRootNode);
        root.SetBoundingRect(extent);
        root.UpdateHierarchyBounds();
        view->SetScale(scale);
        view->SetTranslation(panX, panY);
        // Comes last so that mTransform is built from the size, scale and translation set above.
        // No pan limit is applied here, which lets a test start from a position that PanDevice
        // would correct.
        view->ComputeTransformCentered();
    }
    LPointTemplate<float> Device(float x, float y) const { return view->mTransform.TransformPoint(x, y); }
    LBoundingBox2T<float> DeviceExtent() const
    {
        return MVTransformCorners(view->mTransform, view->pRootNode->GetHierarchyBounds());
    }

    testsupport::ScratchHome m_scratch{"MVEditorViewTransformTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    CountingMainDialog m_main;
    std::unique_ptr<MVEditorView> view;
};

TEST(LMatrixInvert, InvertsAffineTransformsAndRefusesSingularOnes)
{
    LMatrix<float> m;
    m.Scale(2, 3);
    m.m[12] = 7;
    m.m[13] = -4;
    m.Translate(1.5f, 2);
    LMatrix<float> inverse = m;
    ASSERT_TRUE(inverse.Invert());
    const LPointTemplate<float> p = m.TransformPoint(10, -6);
    const LPointTemplate<float> back = inverse.TransformPoint(p);
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, -6, 1e-4);

    LMatrix<float> singular;
    // A zero x scale maps points of different x to the same place, so no inverse exists. The
    // refused call must also leave the matrix as it was.
    singular.Scale(0, 1);
    const LMatrix<float> before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular, before);
}

TEST_F(MVEditorViewTransform, PanScaleAndTheControlCentreMakeTheTransform)
{
    // Half the control is (100, 50). Scene (10, 20) plus the translation is the origin and lands
    // there; (15, 30) gives (5 * 2 + 100, 10 * 2 + 50) = (110, 70).
    Setup(200, 100, {0, 0, 1000, 1000}, 2, -10, -20);
    const LPointTemplate<float> centre = Device(10, 20);
    EXPECT_FLOAT_EQ(centre.x, 100);
    EXPECT_FLOAT_EQ(centre.y, 50);
    const LPointTemplate<float> p = Device(15, 30);
    EXPECT_FLOAT_EQ(p.x, 110);
    EXPECT_FLOAT_EQ(p.y, 70);
}

TEST_F(MVEditorViewTransform, ZoomStopsAtItsLimitsAndKeepsThePointInPlace)
{
    Setup(200, 100, {0, 0, 1000, 1000}, 1, -500, -500);
    // This is pixel (120, 60). To hold it at scale 1.5 the translation has to become 20 / 1.5 -
    // 520, about -506.67, across and 10 / 1.5 - 510, about -503.33, down.
    const LPointTemplate<float> before = Device(520, 510);
    view->Zoom(1.5f, 520, 510);
    EXPECT_FLOAT_EQ(view->GetScale(), 1.5f);
    const LPointTemplate<float> after = Device(520, 510);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    EXPECT_EQ(m_main.controls, 1);

    view->Zoom(100, 500, 500);
    EXPECT_FLOAT_EQ(view->GetScale(), view->fMaxZoom);
    view->Zoom(0.001f, 500, 500);
    EXPECT_FLOAT_EQ(view->GetScale(), view->fMinZoom);

    // A picture without height is not zoomed.
    Setup(200, 100, {0, 0, 1000, 0}, 1, -500, 0);
    view->Zoom(2, 500, 0);
    // Setup has put the scale back from fMinZoom to 1, so a 1 here shows that the call changed
    // nothing.
    EXPECT_FLOAT_EQ(view->GetScale(), 1);
}

TEST_F(MVEditorViewTransform, PanningKeepsThePictureWithinItsLimits)
{
    // A gap at the left closes again, even without a step.
    Setup(200, 100, {0, 0, 1000, 1000}, 1, 50, -500);
    EXPECT_GT(DeviceExtent().left, 0);
    view->PanDevice(0, 0);
    EXPECT_NEAR(DeviceExtent().left, 0, 1e-3);
    EXPECT_EQ(m_main.window, 1);

    // Scrolling past the bottom stops at the bottom edge; a positive step
    // brings later music up.
    view->PanDevice(0, 200);
    // At scale 1 a step of 200 pixels is 200 units: -500 becomes -700.
    EXPECT_NEAR(view->GetTranslationY(), -700, 1e-3);
    view->PanDevice(0, 100000);
    // The picture's bottom meets the control height when 1000 + y + 50 = 100, so the translation
    // stops at y = -950.
    EXPECT_NEAR(DeviceExtent().bottom, 100, 1e-2);

    // A picture smaller than the control stays centred whatever the step.
    Setup(400, 300, {0, 0, 50, 20}, 1, 0, 0);
    for (const auto& step : std::vector<std::pair<int, int>>{{37, -12}, {-300, 500}, {0, 0}}) {
        view->PanDevice(step.first, step.second);
        EXPECT_NEAR(DeviceExtent().left, 175, 1e-3);
        EXPECT_NEAR(DeviceExtent().top, 140, 1e-3);
    }
}

TEST_F(MVEditorViewTransform, ScrollShowRectLeavesFiveUnitsWhenTheyFit)
{
    // Visible: 400 to 600 across, 450 to 550 down.
    Setup(200, 100, {0, 0, 1000, 1000}, 1, -500, -500);
    EXPECT_TRUE(view->IsRectFullyVisible({410, 460, 590, 540}));
    EXPECT_FALSE(view->ScrollShowRect({410, 460, 590, 540}));

    // Here left and top are the scene coordinates expected at the control's upper left corner. In
    // the second row 197 units leave 3 of the 200 free; a start at 295 would end at 495 and cut
    // the rectangle off before 497, so the margin is given up. In the third, 720 + 5 - 200 = 525
    // and 570 + 5 - 100 = 475. An axis that already fits, such as x in the last row, stays at its
    // old value.
    const struct {
        LBoundingBox2T<float> rect;
        float left, top;
    } cases[] = {
        {{300, 460, 320, 470}, 295, 450},   // left: 5 units inside
        {{300, 460, 497, 470}, 300, 450},   // as wide as the view less 3: at the edge
        {{700, 560, 720, 570}, 525, 475},   // right and below: 5 units inside both
        {{450, 300, 460, 305}, 400, 295},   // above
    };
    for (const auto& c : cases) {
        Setup(200, 100, {0, 0, 1000, 1000}, 1, -500, -500);
        EXPECT_TRUE(view->ScrollShowRect(c.rect));
        // Device x 0 is where x + translation + 100 = 0, hence -100 - translation; the vertical
        // half is 50.
        EXPECT_NEAR(-100 - view->GetTranslationX(), c.left, 1e-3);
        EXPECT_NEAR(-50 - view->GetTranslationY(), c.top, 1e-3);
        EXPECT_TRUE(view->IsRectFullyVisible(c.rect));
    }
}

TEST_F(MVEditorViewTransform, ScrollShowBarShowsTheLeftPartOfAWideBar)
{
    // The view holds a plain pointer to its score, so the old score is deleted by hand and
    // release() hands over the new one. UpdateScene has to follow before nodes of the new bars can
    // be looked up.
    delete view->pScore;
    view->pScore = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(8).Systems(4).Build().release();
    view->UpdateScene();
    MVBar* bar = view->pScore->GetBar(6);
    const MVNodeLink::Item* item = bar->links[MVBar::kLinkOwn].Find(view->pRootNode);
    ASSERT_NE(item, nullptr);
    const float left = item->GetNode()->GetPositionX();
    const float top = item->GetNode()->GetPositionY();
    // 20 pixels at one pixel a millimetre: narrower than any bar.
    view->SetPixelSize(20, 400);
    view->SetScale(1);
    view->SetTranslation(0, 0);
    view->ComputeTransformCentered();
    view->ScrollShowBar(*bar);
    EXPECT_NEAR(-10 - view->GetTranslationX(), left, 1e-3);
    EXPECT_LE(-200 - view->GetTranslationY(), top + 1e-3);

    // A bar that fits and shows already leaves the view.
    view->SetPixelSize(4000, 4000);
    view->SetScale(1);
    // Puts the bar's upper left corner at the control's centre, pixel (2000, 2000), with 2000
    // units free to the right and below.
    view->SetTranslation(-left, -top);
    view->ComputeTransformCentered();
    view->ScrollShowBar(*bar);
    EXPECT_FLOAT_EQ(view->GetTranslationX(), -left);
}

// The control painted into an image of its size.
PImage* Paint(MVEditorView& v)
{
    LImagePainterImageTarget target;
    {
        LImagePainter image(&target);
        image.CreateContext(v.GetWidth(), v.GetHeight());
        LPaintContext& context = image.GetPaintContext();
        context.paintX = 0;
        context.paintY = 0;
        context.paintWidth = v.GetWidth();
        context.paintHeight = v.GetHeight();
        v.Prepaint(context);
    }
    PImage* picture = target.image;
    // The image now belongs to the caller, who frees it with PImageRelease; the target must no
    // longer refer to it.
    target.image = nullptr;
    return picture;
}

// Background 19, 157, 239 under the 60 / 255 blue of a highlight.
constexpr uint32_t kBackground = 0xFF139DEF;
// Expected colour of the highlight over an opaque colour. Integer division drops the fraction:
// over the background red is (80 * 60 + 19 * 195) / 255 = 33, green 148 and blue 234, or
// 0xFF2194EA.
uint32_t Blend(uint32_t under)
{
    auto mix = [](int a, int b) { return (b * 60 + a * (255 - 60)) / 255; };
    const int r = mix(under >> 16 & 0xFF, 80), g = mix(under >> 8 & 0xFF, 120), b = mix(under & 0xFF, 220);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

TEST_F(MVEditorViewTransform, PaintShowsTheBackgroundHighlightBoxAndCaret)
{
    // Scale 1 with a translation of minus half the control makes scene units and pixels coincide,
    // so the rectangles below can be read as pixel positions.
    Setup(80, 60, {0, 0, 1000, 1000}, 1, -40, -30);
    // Bar 0 covers scene 10..30 across; with stave 0 selected only its
    // cell, 10..20 down, is lit.
    view->vecBarSelectionRects.Add(LBoundingBox2T<float>{10, 5, 30, 35});
    view->vecCellSelectionRects.Add(LBoundingBox2T<float>{10, 10, 30, 20});
    view->nBarSelectionStart = 0;
    view->nBarSelectionCount = 1;
    view->nBarSelectionStave = 0;
    view->bSelectionBoxActive = true;
    view->rcSelectionBox = {50.2f, 30.4f, 69.6f, 49.1f};
    view->caretMidiInput.Assign(new MVMidiInputCaret);
    view->caretMidiInput->Move(75, 0, 20);
    // A moved caret starts hidden; the picture wants its shown phase.
    view->caretMidiInput->bHidden = false;

    PImage* image = Paint(*view);
    ASSERT_NE(image, nullptr);
    auto at = [&](int x, int y) { return PImageGetPixel(image, x, y); };
    EXPECT_TRUE(testsupport::PixelIs(at(2, 2), kBackground));
    EXPECT_TRUE(testsupport::PixelIs(at(20, 15), Blend(kBackground)));
    // Row 28 lies inside the bar rectangle (5 to 35) but below the cell (10 to 20).
    EXPECT_TRUE(testsupport::PixelIs(at(20, 28), kBackground));
    // The outline runs 2 pixels wide over the rounded corner (51, 31) + 0.5.
    EXPECT_TRUE(testsupport::PixelIs(at(51, 40), Blend(0xFF001E55)));
    EXPECT_TRUE(testsupport::PixelIs(at(60, 40), Blend(kBackground)));
    EXPECT_TRUE(testsupport::PixelIs(at(60, 31), Blend(0xFF001E55)));
    // The caret: 2 pixels wide at one pixel a unit, from 0 down to 20.
    EXPECT_TRUE(testsupport::PixelIs(at(75, 10), 0xFF000000));
    EXPECT_TRUE(testsupport::PixelIs(at(75, 40), kBackground));
    PImageRelease(image);

    // All staves: the whole bar; the box gone; the caret in its hidden phase.
    view->nBarSelectionStave = -1;
    view->bSelectionBoxActive = false;
    view->caretMidiInput->bHidden = true;
    image = Paint(*view);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(testsupport::PixelIs(at(20, 28), Blend(kBackground)));
    EXPECT_TRUE(testsupport::PixelIs(at(60, 40), kBackground));
    EXPECT_TRUE(testsupport::PixelIs(at(75, 10), kBackground));
    PImageRelease(image);
}

TEST_F(MVEditorViewTransform, TheCaretStaysTwoPixelsWideWhenZoomedIn)
{
    // Four pixels a unit: score x 10 falls on device x 40.
    Setup(80, 60, {0, 0, 1000, 1000}, 4, -10, -7.5f);
    view->caretMidiInput.Assign(new MVMidiInputCaret);
    view->caretMidiInput->Move(10, 0, 10);
    view->caretMidiInput->bHidden = false;
    PImage* image = Paint(*view);
    ASSERT_NE(image, nullptr);
    auto at = [&](int x, int y) { return PImageGetPixel(image, x, y); };
    // The caret covers one pixel on either side of x 40. A width that grew with the scale would be
    // 8 pixels, 36 to 43, and would blacken 37 and 42 as well.
    EXPECT_TRUE(testsupport::PixelIs(at(39, 20), 0xFF000000));
    EXPECT_TRUE(testsupport::PixelIs(at(40, 20), 0xFF000000));
    EXPECT_TRUE(testsupport::PixelIs(at(37, 20), kBackground));
    EXPECT_TRUE(testsupport::PixelIs(at(42, 20), kBackground));
    PImageRelease(image);
}

TEST_F(MVEditorViewTransform, BarHighlightRepaintsAsOneUnion)
{
    struct RecordingView : MVEditorView {
        using MVEditorView::MVEditorView;
        void Update(const LBoundingBox2T<int>& box) override
        {
            // Boxes sent while collecting are parts of a union still being gathered, so just those
            // sent outside that phase count as repaints.
            if (!bCollectUpdates)
                repaints.push_back(box);
            MVEditorView::Update(box);
        }
        std::vector<LBoundingBox2T<int>> repaints;
    };
    RecordingView v(m_main, "");
    v.SetPixelSize(100, 100);
    v.SetScale(2);
    v.ComputeTransformCentered();
    v.UpdateBarHighlight();
    EXPECT_TRUE(v.repaints.empty());
    // At scale 2 with a half size of 50 this box becomes 50.4 to 56.2 across and 51 to 58 down,
    // the next one 30 to 34 and 54 to 54.4. Their union ends at 56.2 on the right and is widened
    // outwards to the whole pixel 57.
    v.vecBarSelectionRects.Add(LBoundingBox2T<float>{0.2f, 0.5f, 3.1f, 4});
    v.vecBarSelectionRects.Add(LBoundingBox2T<float>{-10, 2, -8, 2.2f});
    v.nBarSelectionStart = 0;
    v.nBarSelectionCount = 2;
    v.UpdateBarHighlight();
    ASSERT_EQ(v.repaints.size(), 1u);
    EXPECT_EQ(v.repaints[0], (LBoundingBox2T<int>{30, 51, 57, 58}));
    // Collecting has to be off again afterwards, or later updates would still be gathered instead
    // of sent.
    EXPECT_FALSE(v.bCollectUpdates);
}

} // namespace
