#include "tests/support/LGtkWindowFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mac/drawing/LImagePainter.h"
#include "mac/controls/LPaintControl.h"
#include "mac/controls/LPaintControlScrollable.h"
#include "mac/controls/LScrollView.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RasterCompare.h"
#include "tools/paint-card/PaintCard.h"

// A paint control filling a window on the GTK backend, at GDK_SCALE 1 and
// 2, on an X server of the process's own: the pointer moves and the
// pixels read back touch no other test. GDK reads its scale once, when it
// starts: each case needs a process of its own, as CTest runs them.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;
constexpr int kId = 10;

// Draws the test card over its whole size, and notes the mouse.
class CardControl : public LPaintControl {
public:
    void Paint(LPaintContext& context) override
    {
        ++paints;
        const float scale = float(GetBackingScaleFactor());
        LPaintSurface::TransformScale(context, scale, scale);
        PaintCardDraw(context);
    }
    void EvLButtonDown(int x, int y) override
    {
        Note("down", x, y);
        if (captureOnDown)
            SetCapture();
    }
    void EvLButtonUp(int x, int y) override { Note("up", x, y); }
    void EvDoubleClick(int x, int y) override { Note("double", x, y); }
    void EvMouseMove(int x, int y) override { Note("move", x, y); }
    void EvMouseWheel(int x, int y, int delta) override { Note("wheel " + std::to_string(delta), x, y); }

    void Note(const std::string& what, int x, int y)
    {
        events.push_back(what + " " + std::to_string(x) + " " + std::to_string(y));
    }
    // The notes of one kind, in order.
    std::vector<std::string> Of(const std::string& kind) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, kind.size() + 1, kind + " ") == 0)
                out.push_back(e);
        return out;
    }

    int paints = 0;
    bool captureOnDown = false;
    std::vector<std::string> events;
};

// A tall drawing of bands 100 pixels high, each of its own colour.
class Bands : public LPaintControlScrollable {
public:
    static constexpr int kWidth = 1200, kHeight = 3000;
    static uint32_t Colour(int band)
    {
        return 0xFF000000u | uint32_t((band * 40) % 256) << 16 | uint32_t((band * 90) % 256) << 8 |
               uint32_t((band * 150 + 30) % 256);
    }
    void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) override
    {
        width = kWidth;
        height = kHeight;
        if (measureOnly)
            return;
        ++paints;
        // Painting is in the visible area's pixels, from its top-left.
        const int top = GetScrollOffsetY();
        for (int band = top / 100; band * 100 < top + GetHeightPixels() && band * 100 < kHeight; ++band) {
            const uint32_t c = Colour(band);
            PGCSetFillColor(context.graphicsContext, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0,
                            (c & 0xFF) / 255.0, 1);
            PGCFillRect(context.graphicsContext, PRectMake(0, band * 100 - top, kWidth, 100));
        }
    }
    int paints = 0;
};

class LPaintControlGtkGuiTest : public LGtkPrivateServerFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(GetParam()).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != GetParam())
            GTEST_SKIP() << "GDK started at another scale in this process";
    }
    void TearDown() override
    {
        LPaintControl::ReleaseCapture();
        LGtkPrivateServerFixture::TearDown();
    }
    int Scale() const { return GetParam(); }
    // A shown window whose content is the control, the card's size in
    // points, drawn at least once.
    bool Open(LRecordingWindow& window, CardControl& control)
    {
        window.CreateCocoaWindow(kPaintCardWidth * Scale(), kPaintCardHeight * Scale(), kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        PView* view = window.AddViewSurface(kId, LPaintControlFlags{});
        control.Init(window, kId);
        view->SetFrame(PRectMake(0, 0, kPaintCardWidth, kPaintCardHeight));
        window.ShowWindow(true);
        PWindow* platform = window.GetCocoaWindow();
        return Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0 && control.paints > 0; });
    }
    // Where the pointer lands, in the control's pixels, for the device
    // pixel (x, y) of the window: the pixel's bottom-left corner, one
    // point up.
    std::string At(int x, int y) const { return std::to_string(x) + " " + std::to_string(y + 1 - Scale()); }
};

// The card drawn offscreen at the window's pixel size, as a window draws
// it: its pens follow the backing scale of the view's window.
PImage* OffscreenCard(int scale, PView* view)
{
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(kPaintCardWidth * scale, kPaintCardHeight * scale);
        LPaintContext& context = painter.GetPaintContext();
        context.view = view;
        // Smoothed as a window's drawing is.
        PGCSetShouldAntialias(context.graphicsContext, true);
        context.antiAliasing = true;
        LPaintSurface::TransformScale(context, float(scale), float(scale));
        PaintCardDraw(context);
    }
    PImage* image = target.image;
    target.image = nullptr;
    return image;
}

// The rows of a column between two rows that differ from the background
// colour (the pixel at the top of the range).
std::vector<int> InkedRows(const PImage* image, int x, int top, int bottom)
{
    std::vector<int> rows;
    const uint32_t paper = PImageGetPixel(image, x, top);
    for (int y = top; y <= bottom; ++y)
        if (testsupport::ChannelDifference(PImageGetPixel(image, x, y), paper) > 8)
            rows.push_back(y);
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Scales, LPaintControlGtkGuiTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Scale" + std::to_string(info.param); });

TEST_P(LPaintControlGtkGuiTest, TheWindowShowsTheCardAsDrawnOffscreen)
{
    LRecordingWindow window;
    CardControl control;
    ASSERT_TRUE(Open(window, control));
    EXPECT_EQ(control.GetWidth(), kPaintCardWidth * Scale());
    EXPECT_EQ(control.GetHeight(), kPaintCardHeight * Scale());
    // An immediate redraw draws before it returns.
    const int paints = control.paints;
    control.UpdateNow();
    EXPECT_EQ(control.paints, paints + 1);
    PGtkTestSync();
    PImage* shown = PGtkTestCaptureWindow(window.GetCocoaWindow());
    PImage* drawn = OffscreenCard(Scale(), control.GetPaintView());
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(PImageGetWidth(shown), PImageGetWidth(drawn));
    ASSERT_EQ(PImageGetHeight(shown), PImageGetHeight(drawn));
    const testsupport::PixelDifference d = testsupport::ComparePixels(shown, drawn, 8);
    EXPECT_LE(d.off, d.total / 1000) << "worst channel difference " << d.worst;

    // Inside a dash of the one-point pen at y 155, which the card's own
    // scale widens once more: scale x scale rows, solid, on the screen as
    // offscreen.
    const int s = Scale();
    const std::vector<int> expected = InkedRows(drawn, 167 * s, 152 * s, 158 * s);
    ASSERT_EQ(expected.size(), size_t(s * s));
    EXPECT_EQ(InkedRows(shown, 167 * s, 152 * s, 158 * s), expected);
    for (int row : expected)
        EXPECT_LE(testsupport::ChannelDifference(PImageGetPixel(shown, 167 * s, row), 0xFF0060C0u), 8);

    PImageRelease(shown);
    PImageRelease(drawn);
}

TEST_P(LPaintControlGtkGuiTest, ClicksArriveAtTheirPixelsAndTwoMakeADoubleClick)
{
    LRecordingWindow window;
    CardControl control;
    ASSERT_TRUE(Open(window, control));
    const std::string id = XId(window.GetCocoaWindow());

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 101 51"), 0);
    ASSERT_TRUE(Until([&] { return !control.Of("move").empty(); }));
    EXPECT_EQ(control.Of("move").back(), "move " + At(101, 51));

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 37 203 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !control.Of("up").empty(); }));
    EXPECT_EQ(control.Of("down"), std::vector<std::string>{"down " + At(37, 203)});
    EXPECT_EQ(control.Of("up"), std::vector<std::string>{"up " + At(37, 203)});

    // Two clicks in the double-click time: the second is a double click.
    control.events.clear();
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 60 70 click --repeat 2 --delay 80 1"), 0);
    ASSERT_TRUE(Until([&] { return control.Of("up").size() == 2; }));
    EXPECT_EQ(control.Of("down"), std::vector<std::string>{"down " + At(60, 70)});
    EXPECT_EQ(control.Of("double"), std::vector<std::string>{"double " + At(60, 70)});

    // The wheel: a notch up is one line, eight units.
    control.events.clear();
    ASSERT_EQ(Xdotool("click 4"), 0);
    ASSERT_TRUE(Until([&] { return !control.Of("wheel").empty(); }));
    EXPECT_EQ(control.Of("wheel").front(), "wheel 8 " + At(60, 70));
}

TEST_P(LPaintControlGtkGuiTest, ACaptureKeepsGettingTheDragOutsideTheWindow)
{
    LRecordingWindow window;
    CardControl control;
    control.captureOnDown = true;
    ASSERT_TRUE(Open(window, control));
    const std::string id = XId(window.GetCocoaWindow());
    // The capture ends when its window stops being key.
    ASSERT_TRUE(GiveFocus(window.GetCocoaWindow()));

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 40 40 mousedown 1"), 0);
    ASSERT_TRUE(Until([&] { return control.IsCaptured(); }));
    // Right of the window and below it, in the window's device pixels.
    const int outsideX = kPaintCardWidth * Scale() + 150;
    const int outsideY = kPaintCardHeight * Scale() + 60;
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + std::to_string(outsideX) + " " +
                      std::to_string(outsideY)),
              0);
    ASSERT_TRUE(Until([&] { return !control.Of("move").empty() && control.Of("move").back() == "move " + At(outsideX, outsideY); }))
        << (control.events.empty() ? std::string("nothing") : control.events.back());
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    ASSERT_TRUE(Until([&] { return !control.Of("up").empty(); }));
    EXPECT_EQ(control.Of("up").back(), "up " + At(outsideX, outsideY));
}

TEST_P(LPaintControlGtkGuiTest, AScrollViewOverALargeDrawingScrollsByTheWheelAndTheScroller)
{
    const int s = Scale();
    LRecordingWindow window;
    Bands bands;
    window.CreateCocoaWindow(400 * s, 300 * s, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    LPaintControlFlags flags;
    flags.horizontalScroller = 1;
    flags.verticalScroller = 1;
    auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(window.AddViewSurface(kId, flags));
    ASSERT_NE(scroll, nullptr);
    scroll->SetFrame(PRectMake(0, 0, 400, 300));
    bands.Init(window, kId);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && bands.paints > 0; }));
    ASSERT_TRUE(bands.IsVScrollVisible());
    const std::string id = XId(platform);
    // The band that shows at a device pixel of the window, as drawn.
    auto shownBand = [&](int x, int y) {
        PGtkTestSync();
        PImage* shot = PGtkTestCaptureWindow(platform);
        const uint32_t pixel = shot ? PImageGetPixel(shot, x, y) : 0;
        PImageRelease(shot);
        for (int band = 0; band * 100 < Bands::kHeight; ++band)
            if (testsupport::ChannelDifference(pixel, Bands::Colour(band)) <= 2)
                return band;
        return -1;
    };
    // Drawn once the offset's picture reached the screen (at 90 points,
    // where three lines of scrolling reach the next band).
    auto showsOffset = [&](int offset) {
        return bands.GetScrollOffsetY() == offset && shownBand(50 * s, 90 * s) == (90 * s + offset) / 100;
    };
    ASSERT_TRUE(Until([&] { return showsOffset(0); }));

    // Three notches down: a notch is pow(page, 2/3) points, as on the
    // desktop.
    const double page = scroll->GetContentView()->GetBounds().size.height;
    const int wheeled = int(3 * std::pow(page, 2.0 / 3.0) * s);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + std::to_string(50 * s) + " " +
                      std::to_string(150 * s) + " click --repeat 3 --delay 30 5"),
              0);
    ASSERT_TRUE(Until([&] {
        const int now = bands.GetScrollOffsetY();
        return std::abs(now - wheeled) <= s && showsOffset(now);
    })) << bands.GetScrollOffsetY() << " for " << wheeled;

    // The vertical knob dragged down by 50 points of its track.
    PScroller* scroller = scroll->GetVerticalScroller();
    ASSERT_NE(scroller, nullptr);
    const PRect knob = scroller->GetKnobRect();
    const PRect track = scroller->GetFrame();
    const double room = track.size.height - knob.size.height;
    ASSERT_GT(room, 50);
    const int x = int((track.origin.x + track.size.width / 2) * s);
    const int y = int((knob.origin.y + knob.size.height / 2) * s);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                      " mousedown 1 mousemove_relative --sync 0 " + std::to_string(50 * s) + " mouseup 1"),
              0);
    const double visible = scroll->GetContentView()->GetBounds().size.height;
    // Where the knob was, plus 50 points' worth of the document.
    const double documentSpan = Bands::kHeight / double(s) - visible;
    const int expected = int(std::lround((knob.origin.y + 50) / room * documentSpan * s));
    EXPECT_TRUE(Until([&] {
        return std::abs(bands.GetScrollOffsetY() - expected) <= s && showsOffset(bands.GetScrollOffsetY());
    }))
        << bands.GetScrollOffsetY() << " against " << expected;
}
