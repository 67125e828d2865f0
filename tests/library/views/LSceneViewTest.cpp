/*
 * Tests how a scene view maps between control pixels and scene coordinates in drawing, mouse
 * handling and repainting. Recording nodes write each draw and mouse event they get into a shared
 * log, and the view subclass keeps each box it is asked to repaint. The fixture connects a real
 * window, a paint control and the view, but leaves the scene root unset, so a test that needs the
 * tree installs it. Most expected numbers follow from one rule: pixel = scale x (scene point +
 * translation).
 */
#include "library/views/LSceneView.h"

#include <string>
#include <vector>

#include "mac/drawing/LPaintContext.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// The same id ties the control in the window to the view that draws in it and to the handle the
// tests fetch.
constexpr int kSceneId = 300;

// A rectangle of its own that records what reaches it.
class RecordingNode : public LSceneNode {
public:
    RecordingNode(std::vector<std::string>& log, const char* name, LBoundingBox2T<float> box)
        : m_log(log), m_name(name), m_box(box)
    {
    }
    void Draw(LPaintContext& context, const LMatrix<float>& matrix) override
    {
        // Logs where the node's own origin lands on the control, cut to whole pixels, before the
        // base class goes on with the drawing.
        const LPointTemplate<float> origin = matrix.TransformPoint(0.f, 0.f);
        m_log.push_back(m_name + " draw at " + std::to_string(int(origin.x)) + "," + std::to_string(int(origin.y)));
        LSceneNode::Draw(context, matrix);
    }
    LSceneNode* HitTest(float x, float y) override
    {
        // Right and bottom are exclusive, so two nodes side by side do not both claim the shared
        // edge. The node's own rectangle is tried first, and the base class is asked only outside
        // it.
        if (x >= m_box.left && x < m_box.right && y >= m_box.top && y < m_box.bottom)
            return this;
        return LSceneNode::HitTest(x, y);
    }
    // In the node's own coordinates; its position in the tree is added by the code that repaints
    // it.
    LBoundingBox2T<float> GetBoundingRect() override { return m_box; }
    void EvMouseMove(float x, float y) override { Record("move", x, y); }
    void EvLButtonDown(float x, float y) override { Record("ldown", x, y); }
    void EvLButtonUp(float x, float y) override { Record("lup", x, y); }
    void EvRButtonDown(float x, float y) override { Record("rdown", x, y); }
    void EvRButtonUp(float x, float y) override { Record("rup", x, y); }
    void EvMButtonDown(float x, float y) override { Record("mdown", x, y); }
    void EvMButtonUp(float x, float y) override { Record("mup", x, y); }

private:
    void Record(const char* what, float x, float y)
    {
        char text[96];
        // %g drops trailing zeros, so a coordinate of 6 is logged as "6" and the expected strings
        // stay short.
        std::snprintf(text, sizeof text, "%s %s %g,%g", m_name.c_str(), what, x, y);
        m_log.push_back(text);
    }

    // A reference to the fixture's log, which is declared before the scene root and therefore
    // outlives it.
    std::vector<std::string>& m_log;
    std::string m_name;
    LBoundingBox2T<float> m_box;
};

class TestSceneView : public LSceneView<LPaintControlPrePaint> {
public:
    void Prepaint(LPaintContext& context) override { Draw(context); }
    using LSceneView::Update;
    // Keeps the box as the view computed it and then lets the base class mark the control dirty,
    // so both stages can be checked. The using line above keeps the other Update overloads
    // visible, which this override would otherwise hide.
    void Update(const LBoundingBox2T<int>& box) override
    {
        boxes.push_back(box);
        LSceneView::Update(box);
    }
    std::vector<LBoundingBox2T<int>> boxes;
};

class LSceneViewTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        window.CreateCocoaWindow(400, 300, PWindowStyleTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        // The control has to exist before the view is attached to it by its id.
        window.AddPaintControl(kSceneId, 0, 0, 400, 300, LPaintControlFlags{});
        view.Init(window, kSceneId);
        // A root at the origin with one node at (4, 2), 20 x 10 units.
        root.AddNodeTop(child);
        root.SetChildLocalPosition(child, 4, 2);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the root goes before the view. The view must
        // let go of the tree first, and of its control before the window is taken down.
        view.SetRootSceneNode(nullptr);
        view.DestroyPaintControl();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    PView* ControlView() { return window.GetControlHandle(kSceneId); }

    std::vector<std::string> log;
    LRecordingWindow window;
    TestSceneView view;
    LSceneNode root;
    RecordingNode* child = new RecordingNode(log, "child", {0, 0, 20, 10});
};

} // namespace

TEST_F(LSceneViewTest, WithoutARootNothingIsDrawnOrHit)
{
    LPaintContext context;
    view.Draw(context);
    view.EvLButtonDown(10, 10);
    // Starts from 5 to show that a miss sets both coordinates to 0 and does not leave them as they
    // were.
    float x = 5, y = 5;
    EXPECT_EQ(view.HitTestForMouseEvent(10, 10, x, y), nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(LSceneViewTest, TheTransformScalesThenTranslates)
{
    view.SetScale(2);
    view.SetTranslation(10, 0);
    const LMatrix<float> m = view.GetTransform();
    const LPointTemplate<float> p = m.TransformPoint(5.f, 5.f);
    // The translation is in scene units and gets scaled as well: 2 x (5 + 10) = 30. Applied after
    // the scale, it would give 2 x 5 + 10 = 20.
    EXPECT_FLOAT_EQ(p.x, 30);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_FLOAT_EQ(m.m[1], 0);
    EXPECT_FLOAT_EQ(m.m[4], 0);

    view.SetRootSceneNode(&root);
    LPaintContext context;
    view.Draw(context);
    // One entry only, because the root is a plain node that logs nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "child draw at 28,4"); // 2 x ((4, 2) + (10, 0))
}

TEST_F(LSceneViewTest, MouseEventsReachTheNodeUnderThePixelInItsOwnCoordinates)
{
    view.SetRootSceneNode(&root);
    view.SetScale(2);
    view.SetTranslation(10, 0);
    // Pixel (40, 10) is the scene point (10, 5): (6, 3) in the node.
    float x = 0, y = 0;
    EXPECT_EQ(view.HitTestForMouseEvent(40, 10, x, y), child);
    EXPECT_FLOAT_EQ(x, 6);
    EXPECT_FLOAT_EQ(y, 3);

    view.EvMouseMove(40, 10);
    view.EvLButtonDown(40, 10);
    view.EvLButtonUp(40, 10);
    view.EvRButtonDown(40, 10);
    view.EvRButtonUp(40, 10);
    view.EvMButtonDown(40, 10);
    view.EvMButtonUp(40, 10);
    const std::vector<std::string> expected = {
        "child move 6,3",  "child ldown 6,3", "child lup 6,3",  "child rdown 6,3",
        "child rup 6,3",   "child mdown 6,3", "child mup 6,3",
    };
    EXPECT_EQ(log, expected);

    // Outside the node (scene point (-9, 0)) nothing is hit.
    log.clear();
    view.EvLButtonDown(2, 0);
    EXPECT_TRUE(log.empty());

    // A press through the window reaches the node as well.
    PWindow* w = window.GetCocoaWindow();
    // A mouse event carries its place in window coordinates, so the control's pixel is converted
    // first; the null view stands for the window.
    const PPoint at = ControlView()->ConvertPointToView(PPointMake(40, 10), nullptr);
    PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, w, at));
    w->SendMouseEvent(event.Get());
    ASSERT_FALSE(log.empty());
    // Tests for a prefix: the node and its x are checked, the y is left open.
    EXPECT_EQ(log.back().rfind("child ldown 6,", 0), 0u) << log.back();

    // Without a usable scale no pixel maps to the scene.
    for (float scale : {0.f, -1.f, std::nanf("")}) {
        view.SetScale(scale);
        EXPECT_EQ(view.HitTestForMouseEvent(40, 10, x, y), nullptr) << scale;
    }
}

TEST_F(LSceneViewTest, ANodeRepaintsTheWholePixelsItTouches)
{
    view.SetRootSceneNode(&root);
    view.SetScale(2);
    view.SetTranslation(1, 0);
    auto* part = new RecordingNode(log, "part", {0.25f, 0.5f, 10.5f, 6.25f});
    root.AddNodeTop(part);
    root.SetChildLocalPosition(part, 3, 4);
    // Adding and moving the node may already have asked for repaints; both records are cleared so
    // that only the Update below counts.
    view.boxes.clear();
    ControlView()->ClearNeedsDisplay();

    // The node asks its view: floor(2 x 4.25), floor(2 x 4.5), ceil(2 x 14.5),
    // ceil(2 x 10.25).
    part->Update();
    ASSERT_EQ(view.boxes.size(), 1u);
    const LBoundingBox2T<int> expected{8, 9, 29, 21};
    EXPECT_EQ(view.boxes[0], expected);
    // Right and bottom are inclusive: one more pixel each way.
    const PRect dirty = ControlView()->GetDirtyRect();
    EXPECT_EQ(dirty.origin.x, 8);
    EXPECT_EQ(dirty.origin.y, 9);
    EXPECT_EQ(dirty.size.width, 22);
    EXPECT_EQ(dirty.size.height, 13);

    // A node at an absurd place still gives a box of whole pixels.
    view.boxes.clear();
    // Converting a float beyond the range of int is undefined in C++, so the view has to limit the
    // values first. The limits are plus and minus 2^30.
    part->SetPositionAbsolute(3e30f, -3e30f);
    view.UpdateNode(*part);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].left, 1 << 30);
    EXPECT_EQ(view.boxes[0].top, -(1 << 30));

    // A node reaching both limits spans more pixels than an int holds: the
    // repaint still covers the whole control (the sanitizer sees no
    // overflow on the way).
    auto* huge = new RecordingNode(log, "huge", {-3e30f, -3e30f, 3e30f, 3e30f});
    root.AddNodeTop(huge);
    view.boxes.clear();
    ControlView()->ClearNeedsDisplay();
    view.UpdateNode(*huge);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0], (LBoundingBox2T<int>{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}));
    const PRect all = ControlView()->GetDirtyRect();
    EXPECT_LE(all.origin.x, 0);
    EXPECT_LE(all.origin.y, 0);
    EXPECT_GE(all.origin.x + all.size.width, 400);
    EXPECT_GE(all.origin.y + all.size.height, 300);
    // The full int range is passed in directly, past the limits that UpdateNode applies. There is
    // no result to compare; the width and height just have to be worked out without overflowing.
    view.Update(LBoundingBox2T<int>{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

TEST_F(LSceneViewTest, ANewRootDetachesTheOldTree)
{
    view.SetRootSceneNode(&root);
    EXPECT_EQ(child->GetView(), &view);
    LSceneNode other;
    view.SetRootSceneNode(&other);
    EXPECT_EQ(child->GetView(), nullptr);
    EXPECT_EQ(other.GetView(), &view);
    view.boxes.clear();
    // A detached node has no view to ask, so its Update must do nothing instead of reaching the
    // old view.
    child->Update();
    EXPECT_TRUE(view.boxes.empty());
    // The second root is local and gone before TearDown runs, so the view has to drop it here.
    view.SetRootSceneNode(nullptr);
}
