#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/controls/LDBEdit.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kLevel = 40;
using Level = LdB<signed char>;

// Records the level each command finds.
class LevelWindow : public LRecordingWindow {
public:
    void Command(int id, int extra) override
    {
        if (id == kLevel)
            levels.push_back(GetDBEdit(kLevel).Get());
        LRecordingWindow::Command(id, extra);
    }
    std::vector<int> levels;
};

class LDBEditTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        LGuiCursor::SetBackend(m_backend.Get());
    }
    void TearDown() override
    {
        LGuiCursor::SetBackend(nullptr);
        LMacWindowFixture::TearDown();
    }
    // A shown window with a 200 x 20 point decibel edit at (10, 10).
    LDBEdit* Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        window.commands.clear();
        window.AddDBDisplay(kLevel);
        window.MoveControlPixels(kLevel, 10, 10, 200, 20);
        window.DBEditInit(kLevel);
        return LDBEdit::GetDBEdit(window.GetControlHandle(kLevel));
    }
    void Send(LMacWindow& window, PEventType type, double x, double y = 10)
    {
        PWindow* w = window.GetCocoaWindow();
        PView* view = window.GetControlHandle(kLevel);
        const PPoint at = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, at));
        w->SendMouseEvent(event.Get());
    }
    PCursor* Cursor() const { return PCursorGetCurrent(m_backend.Get()); }
};

} // namespace

TEST_F(LDBEditTest, AFreshEditReadsZeroInTheDefaultRangeAndLevelsAreClamped)
{
    LRecordingWindow window;
    LDBEdit* edit = Open(window);
    ASSERT_NE(edit, nullptr);
    int level = 1, min = 0, max = 0, warn = 1;
    edit->GetValues(level, min, max, warn);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(min, -36);
    EXPECT_EQ(max, 12);
    EXPECT_EQ(warn, 0);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 0);
    // The label two steps below the dialog font.
    EXPECT_GT(edit->GetLabelSize(), 0);

    const struct {
        int set, stored;
    } cases[] = {{20, 12}, {-60, -36}, {-36, -36}, {12, 12}, {-5, -5}, {-128, -36}};
    for (const auto& c : cases) {
        window.SetDBEdit(kLevel, Level(static_cast<signed char>(c.set)));
        EXPECT_EQ(window.GetDBEdit(kLevel).Get(), c.stored) << c.set;
    }

    // A range change leaves the level as it is until the next change.
    window.SetDBEdit(kLevel, Level(10));
    window.SetDBEditRange(kLevel, Level(-48), Level(0), Level(0));
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 10);
    window.SetDBEdit(kLevel, Level(10));
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 0);

    // -128 reads as -127 when stored below the range's reach.
    window.SetDBEditRange(kLevel, Level(-128), Level(0), Level(0));
    window.SetDBEdit(kLevel, Level(-128));
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), -127);

    // Ids that are no decibel edit.
    window.AddPaintControl(kLevel + 1);
    window.AddButton(kLevel + 2, "OK");
    for (int id : {kLevel + 1, kLevel + 2, kLevel + 3}) {
        window.SetDBEdit(id, Level(5));
        EXPECT_EQ(window.GetDBEdit(id).Get(), 0) << id;
    }
}

TEST_F(LDBEditTest, DraggingSetsTheLevelFromThePositionAndSendsTheCommand)
{
    LevelWindow window;
    LDBEdit* edit = Open(window);
    ASSERT_NE(edit, nullptr);

    // Pressing and releasing in place: the level of the press, once.
    Send(window, PEventType::LeftMouseDown, 2);
    EXPECT_TRUE(edit->IsDragging());
    EXPECT_TRUE(edit->IsCaptured());
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), -36);
    Send(window, PEventType::LeftMouseUp, 2);
    EXPECT_FALSE(edit->IsDragging());
    EXPECT_FALSE(edit->IsCaptured());
    EXPECT_EQ(window.levels, std::vector<int>{-36});
    EXPECT_EQ(Cursor(), PCursorGetOpenHand());

    // t = 96 x 48, L = 196: q = 24 dB above the minimum.
    window.levels.clear();
    Send(window, PEventType::LeftMouseDown, 50);
    Send(window, PEventType::LeftMouseDragged, 98);
    EXPECT_EQ(Cursor(), PCursorGetPointingHand());
    // Far beyond either end: the range's ends.
    Send(window, PEventType::LeftMouseDragged, 500);
    Send(window, PEventType::LeftMouseDragged, -300);
    Send(window, PEventType::LeftMouseUp, -300);
    EXPECT_EQ(window.levels, (std::vector<int>{-24, -12, 12, -36}));
    // Released outside: the arrow.
    EXPECT_EQ(Cursor(), PCursorGetArrow());

    // No command when it is 0; nothing at all while disabled.
    window.levels.clear();
    window.GetControlHandle(kLevel)->SetAssociatedNumber(kLDBEditDraggingCommandKey, 0);
    Send(window, PEventType::LeftMouseDown, 98);
    Send(window, PEventType::LeftMouseUp, 98);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), -12);
    EXPECT_TRUE(window.levels.empty());
    window.EnableControl(kLevel, false);
    Send(window, PEventType::LeftMouseDown, 2);
    Send(window, PEventType::LeftMouseUp, 2);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), -12);
}

TEST_F(LDBEditTest, TheWheelStepsByATenthOfHalfTheRange)
{
    LevelWindow window;
    LDBEdit* edit = Open(window);
    ASSERT_NE(edit, nullptr);
    // -36 ... +12: e = int(24 x 0.1) = 2.
    edit->EvMouseWheel(5, 5, 120);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 2);
    edit->EvMouseHWheel(5, 5, -1);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 1);
    for (int i = 0; i < 10; ++i)
        edit->EvMouseWheel(5, 5, 50);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), 12);
    // Under 40 dB of range: one decibel a notch.
    window.SetDBEditRange(kLevel, Level(-20), Level(10), Level(0));
    window.SetDBEdit(kLevel, Level(0));
    edit->EvMouseWheel(5, 5, -30);
    EXPECT_EQ(window.GetDBEdit(kLevel).Get(), -1);
    // The wheel sends no command.
    EXPECT_TRUE(window.levels.empty());
}

TEST_F(LDBEditTest, ThePaintingShowsTheBarTheWarningPartAndTheMarker)
{
    LRecordingWindow window;
    LDBEdit* edit = Open(window);
    ASSERT_NE(edit, nullptr);
    auto rgb = [](PGC* gc, int x, int y) { return PGCBitmapContextGetPixel(gc, x, y) & 0xFFFFFF; };
    // The control lies at (10, 10) in the window's content.
    window.SetDBEdit(kLevel, Level(-36));
    PGC* gc = DrawContent(window);
    // At the minimum: no bar, the marker at p = 2.
    EXPECT_EQ(edit->GetMarkerX(), 2);
    EXPECT_EQ(rgb(gc, 10 + 100, 10 + 18), 0xA7AEA6u);
    EXPECT_EQ(rgb(gc, 10 + 5, 10 + 10), 0x76D6FFu);
    EXPECT_EQ(rgb(gc, 10 + 5, 10 + 17), 0x0096FFu);
    PGCRelease(gc);

    // +6 above a warning level of 0: k = 190 / 48, w0 = 142, d = 23.
    window.SetDBEdit(kLevel, Level(6));
    gc = DrawContent(window);
    EXPECT_EQ(edit->GetMarkerX(), 142 + 23);
    EXPECT_EQ(rgb(gc, 10 + 100, 10 + 10), 0x99CC66u);
    EXPECT_EQ(rgb(gc, 10 + 100, 10 + 16), 0x669933u);
    EXPECT_EQ(rgb(gc, 10 + 150, 10 + 10), 0xC00055u);
    EXPECT_EQ(rgb(gc, 10 + 150, 10 + 16), 0x870A16u);
    EXPECT_EQ(rgb(gc, 10 + 169, 10 + 10), 0x76D6FFu);
    EXPECT_EQ(rgb(gc, 10 + 195, 10 + 10), 0xA7AEA6u);
    // The value's text lies left of the middle, over the bar: some pixels
    // there are neither bar colour.
    int text = 0;
    for (int y = 10 + 4; y < 10 + 16; ++y)
        for (int x = 10 + 10; x < 10 + 60; ++x) {
            const uint32_t p = rgb(gc, x, y);
            text += p != 0x99CC66u && p != 0x669933u;
        }
    EXPECT_GT(text, 10);
    PGCRelease(gc);

    // Hovering on the marker: the open hand; beside it the arrow.
    Send(window, PEventType::MouseMoved, 170);
    EXPECT_EQ(Cursor(), PCursorGetOpenHand());
    Send(window, PEventType::MouseMoved, 120);
    EXPECT_EQ(Cursor(), PCursorGetArrow());
}
