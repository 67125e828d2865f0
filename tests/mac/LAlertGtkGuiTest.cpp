#include "tests/support/LGtkWindowFixture.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LAlertPanel.h"
#include "platform/drawing/PImage.h"
#include "tests/support/PrivateXServer.h"

// Alerts on the GTK backend, answered with the real pointer and keyboard
// of an X server of the process's own. With DUVEZIZ_ALERT_SCREENSHOT set
// the screen is saved to that file while the first alert shows.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

class LAlertGtkGuiTest : public LGtkScaleOneFixture {
protected:
    static PWindow* AlertWindow() { return PApplication::Get().GetModalWindow(); }
    static bool Shown()
    {
        PWindow* window = AlertWindow();
        return window && Mapped(window) && PGtkTestGetDrawCount(window) > 0;
    }
    // The centre of the control in the alert window's own X coordinates.
    static std::string CentreOf(int id)
    {
        PView* control = AlertWindow()->GetContentView()->FindViewWithTag(id);
        if (!control)
            return "0 0";
        const PRect f = control->GetFrame();
        return std::to_string(int(f.origin.x + f.size.width / 2)) + " " +
               std::to_string(int(f.origin.y + f.size.height / 2));
    }
};

} // namespace

TEST_F(LAlertGtkGuiTest, ARealClickOnTheThirdButtonGivesThreeAndReturnGivesOne)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(640, 420, kTitled, false, nullptr);
    parent.GetCocoaWindow()->SetFrameOrigin(PPointMake(200, 200));
    parent.InitCommon(kLCocoaDialogCenterNone, true);
    ASSERT_TRUE(Until([&] { return Mapped(parent.GetCocoaWindow()); }));

    // A run the steps did not end ends after a while with 2, so that the
    // test fails instead of hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    WhenReady watchdog([&] { return std::chrono::steady_clock::now() > limit; },
                       [&] { PApplication::Get().StopModalWithCode(kCmCancel); });

    bool clicked = false, iconBlue = false;
    WhenReady click(Shown, [&] {
        PWindow* window = AlertWindow();
        PGtkTestSync();
        if (PImage* shown = PGtkTestCaptureWindow(window)) {
            // The informational mark: a blue disc beside the heading.
            const PRect icon = window->GetContentView()->FindViewWithTag(kLAlertIconId)->GetFrame();
            const uint32_t pixel = PImageGetPixel(shown, int(icon.origin.x + icon.size.width / 2),
                                                  int(icon.origin.y + icon.size.height * 0.75));
            iconBlue = (pixel & 0xFF) > 0xA0 && ((pixel >> 16) & 0xFF) < 0x80;
            PImageRelease(shown);
        }
        if (const char* file = std::getenv("DUVEZIZ_ALERT_SCREENSHOT"))
            std::system(("import -window root " + std::string(file)).c_str());
        clicked = Xdotool("mousemove --sync --window " + XId(window) + " " + CentreOf(kLAlertThirdButtonId) +
                          " click 1") == 0;
    });
    LAlertWithButtonTextAndCheckBox alert(parent.GetRootView(),
                                          "Your changes to this score will be lost if you don't save them.",
                                          "Do you want to save the changes made to \"Sonatina\"?");
    alert.SetButtonText(0, "Save");
    alert.SetButtonText(1, "Cancel");
    alert.SetButtonText(2, "Don't Save");
    alert.SetCheckBox("Do the same action for other similar files", true);
    EXPECT_EQ(alert._Run(), 3);
    EXPECT_TRUE(click.Done());
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(iconBlue);
    EXPECT_TRUE(alert.IsCheckBoxChecked());
    EXPECT_TRUE(parent.GetCocoaWindow()->GetChildWindows().empty());

    bool typed = false;
    WhenReady press(Shown, [&] { typed = GiveFocus(AlertWindow()) && Xdotool("key Return") == 0; });
    LAlert question(parent.GetRootView(), "The score has no title.", "Export anyway?");
    question.SetButtonText(0, "Export");
    question.SetButtonText(1, "Cancel");
    question.SetStyle(kLAlertStyleWarning);
    EXPECT_EQ(question._Run(), 1);
    EXPECT_TRUE(press.Done());
    EXPECT_TRUE(typed);
    EXPECT_FALSE(watchdog.Done());
    parent.DestroyCommon();
}
