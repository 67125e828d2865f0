// The transcriber's note window, time axis and wave view: the ruler's
// mapping, ticks and scrolling, the messages they send their window, the
// note pictures and the wave view with and without a usable source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/transcriber/MVMTNoteWindow.h"
#include "app/transcriber/MVMTTimeAxis.h"
#include "app/transcriber/MVMTWaveControl.h"
#include "library/core/LFile.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVMTViewTesting.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kControlId = 6001;

struct Message {
    int id;
    double seconds; // what a 209 pointed to while it was delivered
    bool operator==(const Message& o) const { return id == o.id && seconds == o.seconds; }
};

// The window's side of the messages.
class Receiver : public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long first, long) override
    {
        messages.push_back({id, id == MVMTTimeAxis::kMessageTimeUnderPointer ? *reinterpret_cast<double*>(first) : 0});
    }
    std::vector<Message> messages;
};

using mvtest::PaintOffscreen;

uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRulerGrey = 0x323232;

// Chooses the item with the tag from every menu shown, recording titles
// and tags.
struct MenuChooser {
    std::vector<std::pair<std::string, int>> items;
    int choose = 0;
    void Install()
    {
        PMenuSetPopUpTracker([this](PMenu* menu) {
            PMenuChoice choice;
            for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
                items.emplace_back(menu->GetItemTitle(i), menu->GetItemTag(i));
                if (menu->GetItemTag(i) == choose)
                    choice = PMenuChoice{menu, long(i), choose};
            }
            return choice;
        });
    }
};

class TranscriberViewsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        window.CreateCocoaWindow(800, 700, PWindowStyleTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        receiver.HandleInterWinMessage(window, 1);
    }
    void TearDown() override
    {
        PMenu::SetPopUpTracker(nullptr);
        receiver.InterWinMessageHandlerDestroy();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // A control of the size, attached to the window.
    void Attach(LPaintControl& control, int width, int height)
    {
        window.AddPaintControl(kControlId, 0, 0, width, height, LPaintControlFlags{});
        control.Init(window, kControlId);
        control.SetPixelSize(width, height);
    }

    LRecordingWindow window;
    Receiver receiver;
};

class TimeAxisTest : public TranscriberViewsTest {
protected:
    void TearDown() override
    {
        axis.DestroyPaintControl();
        TranscriberViewsTest::TearDown();
    }
    void Ruler(int orientation, int width, int height, double start, double span)
    {
        Attach(axis, width, height);
        axis.orientation = orientation;
        axis.start = start;
        axis.span = span;
    }
    MVMTTimeAxis axis;
};

TEST_F(TimeAxisTest, TimesMapToPixelsAlongEitherOrientation)
{
    const struct {
        int orientation;
        double start, t;
        int pixel;
    } cases[] = {
        {MusicTranscriberHorizontal, 0, 0, 0},
        {MusicTranscriberHorizontal, 0, 0.5, 50},
        {MusicTranscriberHorizontal, 0, 5.5, 550},
        // The ruler's far end is kept on its last pixel.
        {MusicTranscriberHorizontal, 0, 6, 599},
        // Left of the visible area: the floor tick of start 1.23.
        {MusicTranscriberHorizontal, 1.23, 1.0, -23},
        {MusicTranscriberHorizontal, 1.23, 1.5, 27},
        {MusicTranscriberVertical, 0, 0, 599},
        {MusicTranscriberVertical, 0, 3, 299},
        {MusicTranscriberVertical, 0, 6, -1},
        // Halves round away from zero on both sides of the start.
        {MusicTranscriberHorizontal, 0, 0.005, 1},
        {MusicTranscriberHorizontal, 0, -0.005, -1},
    };
    Attach(axis, 600, 600);
    axis.span = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.start << " " << c.t);
        axis.orientation = c.orientation;
        axis.start = c.start;
        EXPECT_EQ(axis.MapTimeToPixel(c.t), c.pixel);
    }
}

TEST_F(TimeAxisTest, AHorizontalRulerTicksEveryHalfSecondUpToItsSpan)
{
    Ruler(MusicTranscriberHorizontal, 600, 40, 0, 6);
    PImage* image = PaintOffscreen(axis, 600, 40);
    ASSERT_NE(image, nullptr);
    // The bottom row is below every label: only the ticks are white.
    std::vector<int> ticks;
    for (int x = 0; x < 600; ++x) {
        const uint32_t c = Rgb(PImageGetPixel(image, x, 39));
        if (c == kWhite)
            ticks.push_back(x);
        else
            ASSERT_EQ(c, kRulerGrey) << x;
    }
    std::vector<int> expected;
    for (int x = 0; x <= 550; x += 50)
        expected.push_back(x);
    EXPECT_EQ(ticks, expected); // no tick for 6.0 at the last pixel
    // Every tick has its label just right of it, at the top.
    for (int x : expected) {
        bool label = false;
        for (int lx = x + 2; lx < x + 20 && !label; ++lx)
            for (int ly = 0; ly < 12 && !label; ++ly)
                label = Rgb(PImageGetPixel(image, lx, ly)) != kRulerGrey;
        EXPECT_TRUE(label) << x;
    }
    PImageRelease(image);
}

TEST_F(TimeAxisTest, AVerticalRulerRunsUpwardAndAnEmptySpanDrawsOnlyTheBackground)
{
    Ruler(MusicTranscriberVertical, 40, 600, 0, 6);
    PImage* image = PaintOffscreen(axis, 40, 600);
    ASSERT_NE(image, nullptr);
    std::vector<int> rows;
    for (int y = 0; y < 600; ++y)
        if (Rgb(PImageGetPixel(image, 39, y)) == kWhite)
            rows.push_back(y);
    std::vector<int> expected;
    for (int k = 11; k >= 0; --k)
        expected.push_back(599 - 50 * k);
    EXPECT_EQ(rows, expected);
    PImageRelease(image);

    axis.span = 0;
    image = PaintOffscreen(axis, 40, 600);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(Rgb(PImageGetPixel(image, x, y)), kRulerGrey) << x << "," << y;
    PImageRelease(image);
}

TEST_F(TimeAxisTest, AbsurdTimesAndSpansNeitherOverflowNorHang)
{
    Ruler(MusicTranscriberHorizontal, 600, 40, 0, 6);
    EXPECT_GT(axis.MapTimeToPixel(1e300), 599);
    EXPECT_LT(axis.MapTimeToPixel(-1e300), 0);
    EXPECT_EQ(axis.MapTimeToPixel(std::nan("")), 0);
    // Far more ticks than pixels: only as many as the ruler can show.
    axis.span = 1e15;
    axis.interval = 1e-9;
    PImage* image = PaintOffscreen(axis, 600, 40);
    ASSERT_NE(image, nullptr);
    PImageRelease(image);
    axis.start = 1e300;
    axis.SetFramePosition(-1e300);
    image = PaintOffscreen(axis, 600, 40);
    PImageRelease(image);
    // Under one whole second there is no mapping: all on the start.
    axis.span = 0.5;
    axis.start = 0;
    EXPECT_EQ(axis.MapTimeToPixel(0.25), 0);
}

TEST_F(TimeAxisTest, MovingTheStartScrollsByWholePixelsAndRepaints)
{
    Ruler(MusicTranscriberHorizontal, 600, 40, 0, 6);
    PView* view = axis.GetPaintView();
    ASSERT_NE(view, nullptr);
    axis.SetFramePosition(1.0);
    EXPECT_EQ(axis.start, 1.0);
    EXPECT_DOUBLE_EQ(view->GetLastScrollDelta().width, -100);
    EXPECT_DOUBLE_EQ(view->GetLastScrollDelta().height, 0);
    // Less than a pixel's worth: the start moves, nothing scrolls, it
    // repaints.
    view->ClearNeedsDisplay();
    axis.SetFramePosition(1.004);
    EXPECT_EQ(axis.start, 1.004);
    EXPECT_DOUBLE_EQ(view->GetLastScrollDelta().width, 0);
    EXPECT_TRUE(view->GetNeedsDisplay());
    // Vertical rulers scroll down as time moves on.
    axis.orientation = MusicTranscriberVertical;
    axis.SetPixelSize(40, 600);
    axis.SetFramePosition(2.004);
    EXPECT_DOUBLE_EQ(view->GetLastScrollDelta().width, 0);
    EXPECT_DOUBLE_EQ(view->GetLastScrollDelta().height, 100);
}

TEST_F(TimeAxisTest, ThePointerIsReportedAsSecondsOnlyWithASpan)
{
    Ruler(MusicTranscriberHorizontal, 600, 40, 2, 6);
    axis.EvMouseIn();
    axis.EvMouseMove(150, 10);
    axis.orientation = MusicTranscriberVertical;
    axis.SetPixelSize(40, 600);
    axis.EvMouseMove(10, 450);
    axis.EvMouseOut();
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{210, 0}, {209, 3.5}, {209, 3.5}, {211, 0}}));

    receiver.messages.clear();
    axis.span = 0;
    axis.EvMouseMove(150, 10);
    EXPECT_TRUE(receiver.messages.empty());
}

TEST_F(TimeAxisTest, HidingFromTheContextMenuTellsTheWindow)
{
    Ruler(MusicTranscriberHorizontal, 600, 40, 0, 6);
    MenuChooser menu;
    menu.choose = MVMTTimeAxis::kCommandHide;
    menu.Install();
    axis.EvRButtonDown(30, 10);
    EXPECT_EQ(menu.items, (std::vector<std::pair<std::string, int>>{{"Hide time axis", 4012}}));
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{217, 0}}));
    receiver.messages.clear();
    axis.PaintControlCommand(4010, 0);
    EXPECT_TRUE(receiver.messages.empty());
}

// ---- the note window

class NoteWindowTest : public TranscriberViewsTest {
protected:
    void SetUp() override
    {
        TranscriberViewsTest::SetUp();
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.transcriber");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        TranscriberViewsTest::TearDown();
    }
    // The note window's picture of a note: where it is lit.
    std::vector<bool> Lit(MVMTNoteWindow& w, int note, int width, int height)
    {
        w.note = MusicTranscriberNote(note);
        PImage* image = PaintOffscreen(w, width, height);
        std::vector<bool> lit;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                lit.push_back(image && Rgb(PImageGetPixel(image, x, y)) != 0);
        PImageRelease(image);
        return lit;
    }
};

TEST_F(NoteWindowTest, EachNoteShowsItsLetterAndTheBlackKeysASharp)
{
    MVMTNoteWindow w;
    int width = 0, height = 0, sharpWidth = 0, sharpHeight = 0;
    ASSERT_TRUE(w.letterPictures[0].GetSize(width, height));
    ASSERT_TRUE(w.sharpPicture.GetSize(sharpWidth, sharpHeight));
    for (const LGuiJPG& letter : w.letterPictures)
        ASSERT_FALSE(letter.IsEmpty());
    const int W = 48, H = 48;
    // What lies inside the sharp's place and what lies outside it.
    auto inSharp = [&](int i) {
        const int x = i % W, y = i / W;
        return x >= MVMTNoteWindow::kSharpX && x < MVMTNoteWindow::kSharpX + sharpWidth &&
               y >= MVMTNoteWindow::kSharpY && y < MVMTNoteWindow::kSharpY + sharpHeight;
    };
    auto count = [&](const std::vector<bool>& lit, bool sharpArea) {
        int n = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            n += lit[i] && inSharp(int(i)) == sharpArea;
        return n;
    };
    auto outside = [&](std::vector<bool> lit) {
        for (size_t i = 0; i < lit.size(); ++i)
            if (inSharp(int(i)))
                lit[i] = false;
        return lit;
    };
    // Notes 0 to 11 are A, A#, B, C, C#, D, D#, E, F, F#, G, G#.
    const int natural[12] = {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10};
    std::vector<std::vector<bool>> naturals(12);
    for (int n : {0, 2, 3, 5, 7, 8, 10}) {
        naturals[n] = Lit(w, n, W, H);
        EXPECT_GT(count(naturals[n], false), 40) << n;
        EXPECT_EQ(count(naturals[n], true), 0) << n; // the letters leave the sharp its room
    }
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const std::vector<bool> lit = Lit(w, n, W, H);
        EXPECT_EQ(outside(lit), outside(naturals[natural[n]]));
        EXPECT_EQ(count(lit, true) > 10, natural[n] != n);
    }
    // Seven different letters.
    for (int a : {0, 2, 3, 5, 7, 8, 10})
        for (int b : {0, 2, 3, 5, 7, 8, 10})
            if (a < b) {
                EXPECT_NE(naturals[a], naturals[b]) << a << " " << b;
            }
    // No note, or a value out of range, shows the black background only.
    for (int n : {12, 13, -1}) {
        const std::vector<bool> lit = Lit(w, n, W, H);
        EXPECT_EQ(count(lit, false) + count(lit, true), 0) << n;
    }
}

// ---- the wave view

// A steady tone that never ends early.
class ToneSource : public LSoundSourceBase {
public:
    ToneSource() : LSoundSourceBase(16000, 2, 1.0f) {}
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < frames * 2; ++i)
            buffer[i] = (i / 2) % 40 < 20 ? 0.8f : -0.8f;
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return 160000; }
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_position = 0;
};

class WaveViewTest : public TranscriberViewsTest {
protected:
    void TearDown() override
    {
        wave.Stop();
        wave.DestroyPaintControl();
        Drain();
        TranscriberViewsTest::TearDown();
    }
    bool AllGrey()
    {
        PImage* image = PaintOffscreen(wave, 200, 50);
        bool grey = image != nullptr;
        for (int y = 0; y < 50 && grey; y += 5)
            for (int x = 0; x < 200 && grey; x += 5)
                grey = Rgb(PImageGetPixel(image, x, y)) == 0x808080;
        PImageRelease(image);
        return grey;
    }
    MVMTWaveControl wave;
};

TEST_F(WaveViewTest, StaysGreyUntilItIsGivenAUsableSource)
{
    Attach(wave, 200, 50);
    EXPECT_FALSE(wave.GetDimWhenDisabled());
    EXPECT_TRUE(AllGrey());

    LSoundSource failed(kLSoundErrorCannotOpen);
    EXPECT_EQ(wave.Start(failed), 0);
    EXPECT_FALSE(wave.HasUsableSource());
    EXPECT_FALSE(wave.IsRunning());
    EXPECT_TRUE(AllGrey());

    LSoundSource tone(new ToneSource);
    EXPECT_EQ(wave.Start(tone), 1);
    EXPECT_TRUE(wave.HasUsableSource());
    EXPECT_FALSE(AllGrey());
    // A source in error afterwards stops the view and the grey is back.
    EXPECT_EQ(wave.Start(failed), 0);
    EXPECT_FALSE(wave.IsRunning());
    EXPECT_TRUE(AllGrey());
}

TEST_F(WaveViewTest, HidingFromTheContextMenuPostsToTheWindow)
{
    Attach(wave, 200, 50);
    MenuChooser menu;
    menu.choose = MVMTWaveControl::kCommandHide;
    menu.Install();
    wave.EvRButtonDown(20, 20);
    EXPECT_EQ(menu.items, (std::vector<std::pair<std::string, int>>{{"Hide Wave Window", 4010}}));
    // Posted, not sent: it arrives when the loop turns.
    EXPECT_TRUE(receiver.messages.empty());
    Drain();
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{216, 0}}));
    receiver.messages.clear();
    wave.PaintControlCommand(4012, 0);
    Drain();
    EXPECT_TRUE(receiver.messages.empty());
}

} // namespace
