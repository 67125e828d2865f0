#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PClock.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/controls/PScrollView.h"
#include "platform/controls/PTextView.h"
#include "platform/windows/PToolTip.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

// The delivery of mouse events inside a window, on the null backend.

namespace {

// Notes what reaches it as "name event".
class Noting : public PView {
public:
    Noting(PRect frame, const char* name, std::vector<std::string>* log) : PView(frame), m_name(name), m_log(log) {}
    void MouseDown(PEvent*) override { Note("down"); }
    void MouseUp(PEvent*) override { Note("up"); }
    void MouseDragged(PEvent*) override { Note("dragged"); }
    void RightMouseDown(PEvent*) override { Note("rightDown"); }
    void RightMouseUp(PEvent*) override { Note("rightUp"); }
    void MouseMoved(PEvent*) override { Note("moved"); }
    void MouseEntered(PEvent*) override { Note("entered"); }
    void MouseExited(PEvent*) override { Note("exited"); }
    void ScrollWheel(PEvent*) override { Note("wheel"); }

private:
    void Note(const char* what) { m_log->push_back(m_name + " " + what); }
    std::string m_name;
    std::vector<std::string>* m_log;
};

class PWindowMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 900), 1}};
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &m_clock));
        m_install = new PBackendInstallation(m_backend.Get());
        m_loop = new PRunLoopInstallation(m_backend->GetRunLoop());
        // Entering and leaving come back through the loop.
        PRunLoopGetMain().SetEventTarget(PApplicationEventTarget());
        window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 200, 100), PWindowStyleTitled));
        PRef<PView> content = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 200, 100)));
        window->SetContentView(content.Get());
    }
    void TearDown() override
    {
        PRunLoopGetMain().SetEventTarget(nullptr);
        window.Reset();
        delete m_loop;
        delete m_install;
        PApplication::Get().Reset();
    }
    // A view of the content (flipped, y down from the top) that notes.
    Noting* Add(PRect frame, const char* name, PView* parent = nullptr)
    {
        Noting* view = new Noting(frame, name, &log);
        (parent ? parent : window->GetContentView())->AddSubview(view);
        view->Release();
        return view;
    }
    // An event at a point of the window (y up), then what it queued.
    void Send(PEventType type, double x, double y)
    {
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.Get(), PPointMake(x, y)));
        window->SendMouseEvent(event.Get());
        PRunLoopGetMain().DispatchPendingEvents();
    }

    PManualClock m_clock;
    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
    PRunLoopInstallation* m_loop = nullptr;
    PRef<PWindow> window;
    std::vector<std::string> log;
};

} // namespace

TEST_F(PWindowMouseTest, APressGoesToTheFrontmostViewUnderItWhichKeepsTheDragAndRelease)
{
    Add(PRectMake(0, 0, 100, 100), "a");
    Noting* b = Add(PRectMake(50, 0, 100, 100), "b");
    Add(PRectMake(10, 10, 20, 20), "c", b); // inside b, at window x 60...80

    struct Case {
        PEventType type;
        double x, y;
        const char* expected; // null: nothing
    };
    const Case cases[] = {
        {PEventType::LeftMouseDown, 75, 50, "b down"},      // a and b overlap: b is in front
        {PEventType::LeftMouseDragged, 500, -40, "b dragged"}, // far outside: still b
        {PEventType::LeftMouseUp, 5, 5, "b up"},            // over a: still b
        {PEventType::LeftMouseDragged, 75, 50, nullptr},     // no press: nobody
        {PEventType::LeftMouseDown, 65, 75, "c down"},      // the deepest view
        {PEventType::LeftMouseUp, 65, 75, "c up"},
        {PEventType::RightMouseDown, 20, 50, "a rightDown"},
        {PEventType::RightMouseUp, 190, 50, "a rightUp"},
        {PEventType::ScrollWheel, 140, 50, "b wheel"},
        {PEventType::LeftMouseDown, 199, 120, nullptr}, // above the content
    };
    for (const Case& c : cases) {
        log.clear();
        Send(c.type, c.x, c.y);
        EXPECT_EQ(log, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << int(c.type) << " at " << c.x << ", " << c.y;
    }

    // Hidden views are passed through; a window that ignores the mouse
    // hears nothing.
    log.clear();
    b->SetHidden(true);
    Send(PEventType::LeftMouseDown, 75, 50);
    Send(PEventType::LeftMouseUp, 75, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"a down", "a up"}));
    log.clear();
    window->SetIgnoresMouseEvents(true);
    Send(PEventType::LeftMouseDown, 75, 50);
    EXPECT_TRUE(log.empty());
}

TEST_F(PWindowMouseTest, APressedViewRemovedMeanwhileGetsNoMore)
{
    Noting* a = Add(PRectMake(0, 0, 100, 100), "a");
    Send(PEventType::LeftMouseDown, 20, 20);
    a->Retain();
    a->RemoveFromSuperview();
    log.clear();
    Send(PEventType::LeftMouseDragged, 30, 30);
    Send(PEventType::LeftMouseUp, 30, 30);
    EXPECT_TRUE(log.empty());
    a->Release();
}

TEST_F(PWindowMouseTest, TrackingAreasReportEnteringMovingAndLeaving)
{
    Noting* a = Add(PRectMake(0, 0, 100, 100), "a");
    Noting* b = Add(PRectMake(100, 0, 100, 100), "b");
    const unsigned options = PTrackingMouseEnteredAndExited | PTrackingMouseMoved | PTrackingActiveAlways |
                             PTrackingInVisibleRect;
    PRef<PTrackingArea> areaA = PRef<PTrackingArea>::Adopt(new PTrackingArea(PRect{}, options, a));
    a->AddTrackingArea(areaA.Get());
    // b's area covers its left half and does not report while dragging.
    PRef<PTrackingArea> areaB = PRef<PTrackingArea>::Adopt(new PTrackingArea(
        PRectMake(0, 0, 50, 100), PTrackingMouseEnteredAndExited | PTrackingActiveAlways, b));
    b->AddTrackingArea(areaB.Get());

    Send(PEventType::MouseMoved, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"a moved", "a entered"}));
    log.clear();
    Send(PEventType::MouseMoved, 20, 10);
    EXPECT_EQ(log, std::vector<std::string>{"a moved"});
    log.clear();
    Send(PEventType::MouseMoved, 120, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"a exited", "b entered"}));
    log.clear();
    Send(PEventType::MouseMoved, 180, 10); // b's right half
    EXPECT_EQ(log, std::vector<std::string>{"b exited"});

    // During a drag only areas that ask for it follow.
    log.clear();
    Send(PEventType::LeftMouseDown, 180, 10);
    Send(PEventType::LeftMouseDragged, 120, 10);
    Send(PEventType::LeftMouseDragged, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"b down", "b dragged", "b dragged"}));
    log.clear();
    Send(PEventType::LeftMouseUp, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"b up", "a entered"}));

    // Leaving the window leaves every area.
    log.clear();
    Send(PEventType::MouseExited, -5, 10);
    EXPECT_EQ(log, std::vector<std::string>{"a exited"});
}

TEST_F(PWindowMouseTest, TheScrollerKnobFollowsTheDocumentAndScrollsItWhenDraggedOrPaged)
{
    PRef<PScrollView> scroll = PRef<PScrollView>::Adopt(new PScrollView(PRectMake(0, 0, 100, 100)));
    scroll->SetHasVerticalScroller(true);
    PRef<PView> document = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 85, 400)));
    scroll->SetDocumentView(document.Get());
    window->GetContentView()->AddSubview(scroll.Get());
    PScroller* scroller = scroll->GetVerticalScroller();
    ASSERT_NE(scroller, nullptr);
    const double width = PScrollerWidth(0, PScrollerStyleLegacy);
    // A quarter of the document shows: a knob a quarter of the track long.
    EXPECT_EQ(scroller->GetKnobRect().origin.y, 0);
    EXPECT_EQ(scroller->GetKnobRect().size.height, 25);
    const double x = 100 - width / 2; // the scroller's middle, window x

    // Dragged by 37.5 of the 75 points of room: half of the 300 to scroll.
    Send(PEventType::LeftMouseDown, x, 100 - 10);
    Send(PEventType::LeftMouseDragged, x, 100 - 47.5);
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 150);
    EXPECT_EQ(scroller->GetKnobRect().origin.y, 37.5);
    // Beyond the end: stopped there.
    Send(PEventType::LeftMouseDragged, x, -300);
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 300);
    Send(PEventType::LeftMouseUp, x, -300);

    // A press in the track above the knob: a page less a line back.
    Send(PEventType::LeftMouseDown, x, 100 - 5);
    Send(PEventType::LeftMouseUp, x, 100 - 5);
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 300 - (100 - PScrollViewLineScroll));

    // A document that fits: no knob, and presses do nothing.
    document->SetFrameSize(PSizeMake(85, 80));
    EXPECT_EQ(scroller->GetKnobRect().size.height, 0);
    Send(PEventType::LeftMouseDown, x, 100 - 50);
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 0);
}

TEST_F(PWindowMouseTest, RestingOnAViewShowsItsTooltipUntilAPressOrAnotherView)
{
    window->OrderFront();
    Noting* a = Add(PRectMake(0, 0, 100, 100), "a");
    Noting* inner = Add(PRectMake(10, 10, 20, 20), "inner", a);
    Add(PRectMake(100, 0, 100, 100), "b");
    a->SetToolTip("Tip of a");
    auto rest = [&](double x, double y) {
        Send(PEventType::MouseMoved, x, y);
        m_clock.Advance(PToolTipDelayMicroseconds + 1000);
        PRunLoopGetMain().RunOnce(0);
    };

    // Over a view inside a: a's tooltip, in a box of its own.
    PApplication::Get().SetMouseLocation(PPointMake(120, 150));
    rest(15, 85);
    ASSERT_NE(PToolTipGetShownWindow(), nullptr);
    EXPECT_STREQ(PToolTipGetShownText(), "Tip of a");
    EXPECT_TRUE(PToolTipGetShownWindow()->IsVisible());
    EXPECT_TRUE(PToolTipGetShownWindow()->IgnoresMouseEvents());
    // Below the pointer.
    EXPECT_LT(PToolTipGetShownWindow()->GetFrame().origin.y, 150);
    (void)inner;

    // Moving within a keeps it; a press takes it away, also while resting.
    Send(PEventType::MouseMoved, 50, 50);
    EXPECT_NE(PToolTipGetShownWindow(), nullptr);
    Send(PEventType::LeftMouseDown, 50, 50);
    Send(PEventType::LeftMouseUp, 50, 50);
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
    rest(51, 50);
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);

    // Over b, which has none: nothing; back over a: again.
    rest(150, 50);
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
    rest(50, 50);
    EXPECT_STREQ(PToolTipGetShownText(), "Tip of a");
    // Leaving for a view without one takes it away.
    Send(PEventType::MouseMoved, 150, 50);
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);

    // The window's close takes its tooltip along.
    rest(50, 50);
    ASSERT_NE(PToolTipGetShownWindow(), nullptr);
    window->Close();
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
}

// A control that names the part under the pointer sets its tooltip while
// the pointer rests on it: the text shows after the rest, a new text
// replaces the box, and after a press nothing shows until the pointer
// moves on.
TEST_F(PWindowMouseTest, ATooltipSetUnderTheRestingPointerShowsAfterTheRest)
{
    window->OrderFront();
    Noting* bar = Add(PRectMake(0, 0, 200, 100), "bar");
    Add(PRectMake(200, 0, 100, 100), "other");
    PApplication::Get().SetMouseLocation(PPointMake(120, 150));
    auto wait = [&] {
        m_clock.Advance(PToolTipDelayMicroseconds + 1000);
        PRunLoopGetMain().RunOnce(0);
    };
    Send(PEventType::MouseMoved, 20, 50);
    wait();
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
    bar->SetToolTip("Open");
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr); // not before the rest
    wait();
    EXPECT_STREQ(PToolTipGetShownText(), "Open");
    // Another part of the control: the old box goes at once.
    bar->SetToolTip("Save");
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
    wait();
    EXPECT_STREQ(PToolTipGetShownText(), "Save");
    // The same text again changes nothing.
    PWindow* shown = PToolTipGetShownWindow();
    bar->SetToolTip("Save");
    EXPECT_EQ(PToolTipGetShownWindow(), shown);
    // A press dismisses it; a text set afterwards stays away.
    Send(PEventType::LeftMouseDown, 20, 50);
    Send(PEventType::LeftMouseUp, 20, 50);
    bar->SetToolTip("Export");
    wait();
    EXPECT_EQ(PToolTipGetShownWindow(), nullptr);
    // Over another view and back: shown again.
    Send(PEventType::MouseMoved, 250, 50);
    Send(PEventType::MouseMoved, 20, 50);
    wait();
    EXPECT_STREQ(PToolTipGetShownText(), "Export");
}

namespace {

class CountingButton : public PButton {
public:
    explicit CountingButton(PRect frame) : PButton(frame) {}
    void Action() override { ++clicks; }
    int clicks = 0;
};

} // namespace

TEST_F(PWindowMouseTest, AButtonsKeyEquivalentClicksItOnlyWhileItCanBeClicked)
{
    CountingButton* ok = new CountingButton(PRectMake(10, 10, 80, 24));
    window->GetContentView()->AddSubview(ok);
    ok->Release();
    ok->SetKeyEquivalent("\r");
    auto press = [&](const char* characters, uint64_t flags) {
        PRef<PKeyEvent> key = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, window.Get(), 36, flags, characters, characters, false));
        return window->PerformKeyEquivalent(key.Get());
    };
    EXPECT_TRUE(press("\r", 0));
    EXPECT_EQ(ok->clicks, 1);
    EXPECT_FALSE(press("x", 0));
    EXPECT_FALSE(press("\r", PEventModifierFlagCommand));
    ok->SetEnabled(false);
    EXPECT_FALSE(press("\r", 0));
    ok->SetEnabled(true);
    ok->SetHidden(true);
    EXPECT_FALSE(press("\r", 0));
    EXPECT_EQ(ok->clicks, 1);
}

TEST_F(PWindowMouseTest, ReturnInATextViewOfSeveralLinesIsNotTheDefaultButtons)
{
    CountingButton* ok = new CountingButton(PRectMake(10, 10, 80, 24));
    window->GetContentView()->AddSubview(ok);
    ok->Release();
    ok->SetKeyEquivalent("\r");
    PTextView* text = new PTextView(PRectMake(10, 40, 200, 80));
    window->GetContentView()->AddSubview(text);
    text->Release();
    auto press = [&](const char* characters) {
        PRef<PKeyEvent> key = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, window.Get(), 36, 0, characters, characters, false));
        return window->PerformKeyEquivalent(key.Get());
    };
    ASSERT_TRUE(window->MakeFirstResponder(text));
    // A message box takes Return as a new line; Escape still cancels.
    EXPECT_FALSE(press("\r"));
    EXPECT_EQ(ok->clicks, 0);
    ok->SetKeyEquivalent("\x1b");
    EXPECT_TRUE(press("\x1b"));
    EXPECT_EQ(ok->clicks, 1);
    ok->SetKeyEquivalent("\r");
    // A one-line input's editor and a read-only text pass it on.
    text->SetFieldEditor(true);
    EXPECT_TRUE(press("\r"));
    text->SetFieldEditor(false);
    text->SetEditable(false);
    EXPECT_TRUE(press("\r"));
    EXPECT_EQ(ok->clicks, 3);
}
