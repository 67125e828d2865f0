/*
 * Drives hyperlink controls with synthetic mouse events and checks what comes out: a launcher
 * call, a command to the window, a cursor change or drawn pixels. The fixture routes launches into
 * a list and binds the cursor and the event loop to the test's backend. A test opens a window,
 * adds a link and looks it up by id, then sends events in the link's own coordinates. Clicks are
 * drained and mouse moves pumped before results are read, because part of the work is queued.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/controls/LHyperLink.h"
#include "platform/windows/PCursor.h"
#include "platform/files/PDesktop.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kLink = 20;

// Copies the argument list up to its null end, so a test can compare the program and its arguments
// together. The context is the fixture's launches vector, as registered in SetUp.
bool RecordLaunch(const char* const* argv, void* context)
{
    auto* log = static_cast<std::vector<std::vector<std::string>>*>(context);
    std::vector<std::string> call;
    for (int i = 0; argv[i]; ++i)
        call.push_back(argv[i]);
    log->push_back(call);
    return true;
}

// Colour components are floating-point, so they are compared within a small tolerance; alpha
// counts too.
bool SameColour(PColor a, PColor b)
{
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 && std::abs(a.blue - b.blue) < 1e-6 &&
           std::abs(a.alpha - b.alpha) < 1e-6;
}

class LHyperLinkTest : public LMacWindowFixture {
protected:
    // The base SetUp runs first because m_backend and Loop() come from it.
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        PDesktopSetLauncher(&RecordLaunch, &launches);
        LGuiCursor::SetBackend(m_backend.Get());
        // Pump depends on this target: the loop hands it the queued enter and exit events that
        // change the cursor.
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    // Delivers the crossings the moves queued.
    void Pump()
    {
        // Several passes without waiting let an event that was queued while handling another get
        // its turn as well.
        for (int i = 0; i < 4; ++i)
            Loop()->RunOnce(0);
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
        LGuiCursor::SetBackend(nullptr);
        // The launcher holds a pointer to launches, a member of this fixture, so it must be
        // detached before the fixture goes away.
        PDesktopSetLauncher(nullptr, nullptr);
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        // Drops whatever commands creating the window caused, so later checks see only those from
        // clicks.
        window.commands.clear();
    }
    LCocoaHyperLinkImpl* Link(LMacWindow& window, int id = kLink)
    {
        // The cast gives null for a control of another kind, so callers assert on the result
        // before using it.
        return dynamic_cast<LCocoaHyperLinkImpl*>(window.GetControlHandle(id));
    }
    void Send(LMacWindow& window, PView* view, PEventType type, double x = 5, double y = 5)
    {
        PWindow* w = window.GetCocoaWindow();
        // Mouse events carry window coordinates, so the point is converted from the view's own.
        // The default (5, 5) lies inside the links clicked here.
        const PPoint at = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, at));
        w->SendMouseEvent(event.Get());
    }
    void Click(LMacWindow& window, PView* view)
    {
        Send(window, view, PEventType::LeftMouseDown);
        Send(window, view, PEventType::LeftMouseUp);
        Drain();
    }
    // The leftmost and rightmost columns and the rows holding link-blue
    // pixels inside the rectangle (points at scale 1).
    struct Ink {
        // The limits start reversed, so a search that finds nothing leaves right at -1, which a
        // caller can test for.
        int left = 100000, right = -1, top = 100000, bottom = -1;
    };
    static Ink BlueInk(PGC* gc, PRect r)
    {
        Ink ink;
        // The far edges are excluded: for (20, 30, 200, 40) the scan covers columns 20 to 219 and
        // rows 30 to 69.
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
                // White fails because its red and green are 255. Pale, blended edge pixels fail
                // too, so the limits follow the solid parts of the glyphs.
                if (blue > 120 && red < 90 && green < 90) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
            }
        return ink;
    }

    std::vector<std::vector<std::string>> launches;
};

} // namespace

TEST_F(LHyperLinkTest, ALinkWithAnAddressOpensItAndWithoutOneSendsItsId)
{
    LRecordingWindow window;
    Open(window);
    window.AddHyperLink(kLink, "Home page", "https://example.com/a b", 20, 30, 120, 20);
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetFrame().origin.x, 20);
    EXPECT_EQ(link->GetFrame().size.width, 120);
    EXPECT_TRUE(link->AcceptsFirstResponder());
    EXPECT_TRUE(link->IsTextUnderlined());

    Click(window, link);
    ASSERT_EQ(launches.size(), 1u);
    // The space is percent-encoded, and the address is passed as one single argument.
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "https://example.com/a%20b"}));
    EXPECT_TRUE(window.commands.empty());

    // Only an id: a click is a command with extra 0.
    window.HLInit(kLink);
    Click(window, link);
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(window.commands, std::vector<int>{kLink});
    EXPECT_GE(window.enableCount, 1);

    window.HLInit(kLink, "mailto:someone@example.com");
    Click(window, link);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1][1], "mailto:someone@example.com");
}

TEST_F(LHyperLinkTest, OnlyWebAndMailAddressesAreHandedToTheOpener)
{
    LRecordingWindow window;
    Open(window);
    window.AddHyperLink(kLink, "Link", "", 20, 30, 120, 20);
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    // Refusals of several kinds: schemes other than web and mail, http without its two slashes,
    // mailto without a recipient, and a leading dash that a command-line program could read as an
    // option.
    const char* const refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                                   "http:relative", "mailto:", "smb://host/share", "-option"};
    for (const char* address : refused) {
        window.HLInit(kLink, address);
        Click(window, link);
        EXPECT_TRUE(launches.empty()) << address;
        // Refused, yet an address: no command either.
        EXPECT_TRUE(window.commands.empty()) << address;
    }
    // The scheme is matched without regard to case, and the address goes out unchanged, with its
    // port, query and fragment.
    window.HLInit(kLink, "HTTP://Example.com:8080/x?q=1#f");
    Click(window, link);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0][1], "HTTP://Example.com:8080/x?q=1#f");
}

TEST_F(LHyperLinkTest, ADisabledLinkNeitherOpensNorSendsAndLooksDisabled)
{
    LRecordingWindow window;
    Open(window);
    window.AddHyperLink(kLink, "Link", "https://example.com/", 20, 30, 120, 20);
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(SameColour(link->GetTextColor(), kLHyperLinkColor));

    window.EnableControl(kLink, false);
    EXPECT_FALSE(window.IsControlEnabled(kLink));
    EXPECT_TRUE(SameColour(link->GetTextColor(), kLDisabledTextColor));
    // The disabled link is clicked both with an address and, after HLInit, without one. Neither
    // way may react, and HLInit must not enable the link.
    Click(window, link);
    window.HLInit(kLink);
    Click(window, link);
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(window.commands.empty());
    // Over a disabled link the arrow stays.
    Send(window, link, PEventType::MouseMoved);
    Pump();
    EXPECT_EQ(PCursorGetCurrent(m_backend.Get()), PCursorGetArrow());

    window.EnableControl(kLink, true);
    EXPECT_TRUE(SameColour(link->GetTextColor(), kLHyperLinkColor));
    // The address was removed above, so the enabled link now sends its id instead of launching.
    Click(window, link);
    EXPECT_EQ(window.commands, std::vector<int>{kLink});
}

TEST_F(LHyperLinkTest, ThePointingHandShowsOverAnEnabledLink)
{
    LRecordingWindow window;
    Open(window);
    window.AddHyperLink(kLink, "Link", "https://example.com/", 20, 30, 120, 20);
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    // Moved after creation: the tracking area follows.
    window.MoveControlPixels(kLink, 50, 60, 100, 20);
    // The link is now 100 x 20, so (10, 10) is inside it and (10, 40) lies beyond its height.
    Send(window, link, PEventType::MouseMoved, 10, 10);
    Pump();
    EXPECT_EQ(PCursorGetCurrent(m_backend.Get()), PCursorGetPointingHand());
    Send(window, link, PEventType::MouseMoved, 10, 40);
    Pump();
    EXPECT_EQ(PCursorGetCurrent(m_backend.Get()), PCursorGetArrow());
}

TEST_F(LHyperLinkTest, AddHyperLinkMakesAnOffScreenLinkOfTheCellsHeight)
{
    LRecordingWindow window;
    Open(window);
    window.SetCharacterCell(8, 17, 8, 17);
    window.AddHyperLink(kLink, "About", LHyperLinkFlags{0});
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    // 17 x 1.23 + 0.5 = 21.41.
    const PRect frame = link->GetFrame();
    EXPECT_EQ(frame.origin.x, 0);
    // From -300 the link reaches only to -279, so it lies wholly outside the window until it is
    // moved.
    EXPECT_EQ(frame.origin.y, -300);
    EXPECT_EQ(frame.size.width, 8);
    // The fraction is cut off: 21.41 becomes 21.
    EXPECT_EQ(frame.size.height, 21);
    EXPECT_FALSE(link->IsTextUnderlined());
    // A link made without an address reports null, not an empty string.
    EXPECT_EQ(link->GetURL(), nullptr);
    EXPECT_STREQ(link->GetText(), "About");
    // The underline comes back with the next text.
    link->SetUnderLine(true);
    EXPECT_FALSE(link->IsTextUnderlined());
    link->SetText("About us");
    EXPECT_TRUE(link->IsTextUnderlined());
    // Operations on an id of another kind do nothing.
    window.AddStatic(kLink + 1, "plain");
    window.HLInit(kLink + 1, "https://example.com/");
    EXPECT_EQ(Link(window, kLink + 1), nullptr);
}

TEST_F(LHyperLinkTest, AShortTextIsPlacedByTheAlignmentAndALongOneWraps)
{
    LRecordingWindow window;
    Open(window);
    window.AddHyperLink(kLink, "Link", "https://example.com/", 20, 30, 200, 40);
    LCocoaHyperLinkImpl* link = Link(window);
    ASSERT_NE(link, nullptr);
    const PRect area = PRectMake(20, 30, 200, 40);

    PGC* gc = DrawContent(window);
    const Ink left = BlueInk(gc, area);
    PGCRelease(gc);
    // Without any blue pixel the limits would still be the reversed starting values, and the
    // comparisons below would mean nothing.
    ASSERT_GE(left.right, 0);
    // At the title rectangle's left edge (2 points in) and its top.
    EXPECT_LE(left.left, 20 + 4);
    EXPECT_LE(left.top, 30 + 6);

    link->SetTextAlignmentCenter();
    gc = DrawContent(window);
    const Ink centred = BlueInk(gc, area);
    PGCRelease(gc);
    // The middle of the ink should be the middle of the frame: 20 + 200 / 2 = 120, give or take 2.
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 20 + 100, 2);
    // Alignment moves a short text sideways only; its first row stays put.
    EXPECT_EQ(centred.top, left.top);

    link->SetTextAlignmentRight();
    gc = DrawContent(window);
    const Ink right = BlueInk(gc, area);
    PGCRelease(gc);
    EXPECT_GE(right.right, 20 + 200 - 4);

    // Wider than the frame: wrapped onto more lines inside it.
    link->SetTextAlignmentLeft();
    link->SetText("A link text far too long for one line");
    gc = DrawContent(window);
    const Ink wrapped = BlueInk(gc, area);
    PGCRelease(gc);
    EXPECT_LE(wrapped.right, 20 + 200);
    // More than 8 extra rows of ink can't come from different letters on one line, so a second
    // line must have been drawn.
    EXPECT_GT(wrapped.bottom - wrapped.top, (left.bottom - left.top) + 8);
}
