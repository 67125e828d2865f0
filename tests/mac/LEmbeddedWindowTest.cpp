/*
 * Checks how a panel lives inside a host window: its layout and scroller, what it takes over from
 * the host, and how the two come apart. A test opens a recording host with OpenHost and puts a
 * Panel into it with Init; the Panel counts the hooks it receives, and a PlacedCell reports the
 * rectangle the layout gave it. The host needs its platform window before Init, or the panel stays
 * unbound. Teardown is run in both orders, panel first and host first, and must leave no pointer
 * from one to the other.
 */
#include "tests/support/LMacWindowFixture.h"

#include <algorithm>
#include <memory>

#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/controls/LPaintControl.h"

namespace {

// A cell of a fixed minimum size that remembers its last placement.
struct PlacedCell : LGUILayoutCellTemplate<LWindow> {
    PlacedCell(int w, int h, PRect* placed) : placed(placed)
    {
        attributes.minWidth = w;
        attributes.minHeight = h;
    }
    LGUILayoutCellTemplate<LWindow>* Duplicate() const override { return nullptr; }
    // Another layout pass overwrites the rectangle, so the test sees the last one, for example the
    // narrower pass after a scroller has appeared. The pointer belongs to the test and must stay
    // valid while the panel can be laid out.
    void Layout(LWindow&, int x, int y, int w, int h) override { *placed = PRectMake(x, y, w, h); }
    PRect* placed;
};

class Panel : public LEmbeddedWindow {
public:
    Panel(bool scrollX, bool scrollY) : LEmbeddedWindow(scrollX, scrollY, false) {}
    void InitDialog() override { ++inits; }
    // Records the command before passing it to the base class, so the panel still behaves as it
    // would without the recording.
    void Command(int id, int extra) override
    {
        commands.push_back(id);
        LEmbeddedWindow::Command(id, extra);
    }
    void EvScrollY(int) override { ++scrolledY; }
    void DestroyDialog() override { ++destroyed; }
    int inits = 0;
    int destroyed = 0;
    int scrolledY = 0;
    std::vector<int> commands;
};

class Canvas : public LPaintControl {
public:
    void Paint(LPaintContext&) override {}
};

// A panel with a paint control that its owner keeps beyond the panel.
class PaintedPanel : public Panel {
public:
    // The id is what ties the added control to the canvas: AddPaintControl and the canvas's Init
    // have to be given the same one.
    static constexpr int kCanvasId = 300;
    PaintedPanel(bool scrollY, Canvas& canvas) : Panel(false, scrollY), canvas(canvas) {}
    void InitDialog() override
    {
        Panel::InitDialog();
        AddPaintControl(kCanvasId, 0, 0, 100, 50, LPaintControlFlags{});
        canvas.Init(*this, kCanvasId);
    }
    // Notes whether the canvas still has its view while the hook runs. Destroy may detach the
    // paint controls only after this point, so that a panel can still use them in its own cleanup.
    void DestroyDialog() override
    {
        Panel::DestroyDialog();
        attachedInDestroyDialog = canvas.GetView() != nullptr;
    }
    Canvas& canvas;
    bool attachedInDestroyDialog = false;
};

class LEmbeddedWindowTest : public LMacWindowFixture {
protected:
    // Opens a host of 640 by 480 and drains the queue, so that events left from opening do not mix
    // with what a test observes.
    void OpenHost(LRecordingWindow& host)
    {
        host.CreateCocoaWindow(640, 480, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
    }
};

} // namespace

TEST_F(LEmbeddedWindowTest, ATallPanelGetsAScrollerAndTheWidthBackWhenItFits)
{
    LRecordingWindow host;
    OpenHost(host);
    Panel panel(false, true);
    PRect placed{};
    // The cell goes into the table before Init, because Init lays the panel out. Its minimum
    // height of 1000 against a panel height of 400 is what calls up the scroller.
    panel.GetRootTable().AddCell(new PlacedCell(100, 1000, &placed));
    panel.GetRootTable().EndRow();
    panel.Init(host, 300, 400);
    EXPECT_EQ(panel.inits, 1);
    EXPECT_TRUE(panel.IsEmbeddedWindow());
    EXPECT_EQ(panel.GetScrollPart().GetScrollView()->GetSuperview(), host.GetRootView());
    EXPECT_TRUE(panel.GetScrollPart().IsVScrollVisible());
    // Laid out one scroller (15 pixels) narrower.
    EXPECT_DOUBLE_EQ(placed.size.width, 285);
    int w = 0, h = 0;
    panel.GetContentSize(w, h);
    // The content keeps its full 1000 pixels while the client area stays at the 400 that are
    // visible.
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(panel.GetClientAreaHeight(), 400);

    // The library's scroll view, vertical only, its document the panel's
    // root view; scrolling it reaches the panel.
    auto* scrollView = dynamic_cast<LCustomCocoaScrollView*>(panel.GetScrollPart().GetScrollView());
    ASSERT_NE(scrollView, nullptr);
    EXPECT_EQ(scrollView->GetDocumentView(), panel.GetRootView());
    EXPECT_FALSE(scrollView->HasHorizontalScroller());
    EXPECT_FALSE(scrollView->GetContentView()->GetCopiesOnScroll());
    panel.SetScrollPositionY(300);
    EXPECT_DOUBLE_EQ(scrollView->GetContentView()->GetBounds().origin.y, 300);
    EXPECT_GT(panel.scrolledY, 0);

    // At 1200 the cell's 1000 fit, so the scroller goes and the width returns from 285 to 300. The
    // content height is now the panel's 1200 and no longer the cell's minimum.
    panel.MovePixels(0, 0, 300, 1200);
    EXPECT_FALSE(panel.GetScrollPart().IsVScrollVisible());
    EXPECT_DOUBLE_EQ(placed.size.width, 300);
    panel.GetContentSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 1200);

    PView* scroll = panel.GetScrollPart().GetScrollView();
    // The extra reference keeps the scroll view alive past Destroy, so that its superview can
    // still be asked for.
    scroll->Retain();
    panel.Destroy();
    EXPECT_EQ(scroll->GetSuperview(), nullptr);
    scroll->Release();
    EXPECT_EQ(panel.GetRootView(), nullptr);
    EXPECT_EQ(panel.GetHost(), nullptr);
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowTest, APanelBindsToItsHostAndSizesItsContent)
{
    LRecordingWindow host;
    OpenHost(host);
    // Set before Init, since the panel's stored caption is expected to be the host's.
    host.SetCaption("Host");
    Panel panel(false, false);
    panel.Init(host, 300, 200);
    EXPECT_EQ(panel.GetCocoaWindow(), host.GetCocoaWindow());
    EXPECT_EQ(panel.GetWindowManager(), host.GetWindowManager());
    EXPECT_EQ(panel.GetParent(), &host);
    EXPECT_STREQ(panel.GetStoredCaption(), "Host");

    // Placed by its raw frame.
    panel.MovePixels(10, 20, 300, 200);
    EXPECT_DOUBLE_EQ(panel.GetRootView()->GetFrame().origin.x, 10);
    EXPECT_DOUBLE_EQ(panel.GetRootView()->GetFrame().origin.y, 20);

    // A zero width is the parent's client width.
    panel.SetContentSize(0, 500);
    int w = 0, h = 0;
    panel.GetContentSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 500);
    // SizeDialogPixels of a panel sizes its content.
    panel.SizeDialogPixels(320, 240);
    panel.GetContentSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    // The help of a panel is the dialog's around it.
    Drain();
    // Commands from opening the host are dropped here, so a help command found afterwards can only
    // come from CmHelp. It has to reach the host and must not show up in the panel's own list.
    host.commands.clear();
    panel.CmHelp();
    Drain();
    EXPECT_NE(std::find(host.commands.begin(), host.commands.end(), kCmHelp), host.commands.end());
    EXPECT_EQ(std::find(panel.commands.begin(), panel.commands.end(), kCmHelp), panel.commands.end());

    panel.EnableWindow(false);
    EXPECT_FALSE(panel.IsWindowEnabled());
    panel.EnableWindow(true);
    EXPECT_TRUE(panel.IsWindowEnabled());

    panel.Destroy();
    EXPECT_EQ(panel.GetCocoaWindow(), nullptr);
    host.DestroyCommon();
}

// Runs once without and once with a scroller. The canvas is declared before the panel and so
// outlives it, which is why it must not keep the view or the parent window.
TEST_F(LEmbeddedWindowTest, DestroyDetachesThePaintControlsOfThePanel)
{
    for (bool scrolls : {false, true}) {
        SCOPED_TRACE(scrolls ? "scrolling" : "plain");
        LRecordingWindow host;
        OpenHost(host);
        Canvas canvas;
        PaintedPanel panel(scrolls, canvas);
        panel.Init(host, 300, 200);
        // Holds the view beyond the panel's end. The last check reads the view's link back to its
        // control, which would otherwise still lead to the canvas.
        PRef<PView> view;
        view.Set(canvas.GetView());
        ASSERT_NE(view.Get(), nullptr);
        EXPECT_EQ(canvas.GetParentWindow(), &panel);
        panel.Destroy();
        EXPECT_TRUE(panel.attachedInDestroyDialog);
        EXPECT_EQ(canvas.GetView(), nullptr);
        EXPECT_EQ(canvas.GetParentWindow(), nullptr);
        EXPECT_EQ(LPaintControl::GetThisProperty(view.Get()), nullptr);
        host.DestroyCommon();
    }
}

TEST_F(LEmbeddedWindowTest, GeneratedDataWithAnEmptyTableGivesTheScaledSize)
{
    Uninstall();
    // Replaces the fixture's installation by one with a factor of 2: the 150 by 100 of the
    // generated data become 300 by 200, as no cell in the table asks for more.
    Install(2);
    LRecordingWindow host;
    OpenHost(host);
    Panel panel(false, false);
    panel.Init(host, LDialogGenData("Pane", 150, 100, nullptr, false));
    EXPECT_TRUE(panel.IsLxaGenerated());
    int w = 0, h = 0;
    panel.GetClientSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    panel.Destroy();
    host.DestroyCommon();
}

// Without a root view MovePixels has nothing to move and must not create one. Init on a host that
// was never created leaves the panel unbound, and Destroy must still accept such a panel.
TEST_F(LEmbeddedWindowTest, MovingBeforeInitAndInitWithoutAPlatformWindowDoNothingHarmful)
{
    Panel panel(false, true);
    panel.MovePixels(0, 0, 100, 100);
    EXPECT_EQ(panel.GetRootView(), nullptr);
    LRecordingWindow bare; // never created: no root view at all
    panel.Init(bare, 100, 100);
    EXPECT_EQ(panel.GetCocoaWindow(), nullptr);
    panel.Destroy();
}

// The host goes first: every panel still in it is destroyed with it, a
// panel in a panel too, so that none keeps the host's window or delegate.
TEST_F(LEmbeddedWindowTest, DestroyingTheHostDestroysThePanelsLeftInIt)
{
    LRecordingWindow host;
    OpenHost(host);
    // Held by pointer so that the panels can be deleted after the host has been destroyed.
    auto outer = std::make_unique<Panel>(false, true);
    outer->Init(host, 300, 200);
    auto inner = std::make_unique<Panel>(false, false);
    inner->Init(*outer, 100, 50);
    ASSERT_EQ(inner->GetWindowManager(), host.GetWindowManager());
    // Gone before the host: by its own Destroy, and by Close (then deleted).
    Panel destroyed(false, false);
    destroyed.Init(host, 100, 100);
    destroyed.Destroy();
    auto closed = std::make_unique<Panel>(false, false);
    closed->Init(host, 100, 100);
    // Close runs the DestroyDialog hook but does not delete the object; that is left to its owner.
    closed->Close();
    EXPECT_EQ(closed->destroyed, 1);
    closed.reset();

    host.DestroyCommon();
    for (Panel* panel : {outer.get(), inner.get()}) {
        EXPECT_EQ(panel->destroyed, 1);
        EXPECT_EQ(panel->GetRootView(), nullptr);
        EXPECT_EQ(panel->GetHost(), nullptr);
        EXPECT_EQ(panel->GetCocoaWindow(), nullptr);
        EXPECT_EQ(panel->GetWindowManager(), nullptr);
    }
    // Still one: the host's teardown must not destroy a second time a panel that had already left.
    EXPECT_EQ(destroyed.destroyed, 1);
    // Deleted after the host: nothing of it is touched.
    inner.reset();
    outer.reset();
}
