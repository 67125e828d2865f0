/*
 * Checks text measurement, control fonts and file path trimming on an LMacWindow, at backing scale
 * 2 for the font tests and 1 for the trimming test. Each test calls MakeWindow first, hangs
 * controls under its root view where needed, and compares the window's answers with sizes worked
 * out from PFont and PTextMeasureLine. Scale 2 keeps points and backing pixels apart, so mixing
 * them up changes the numbers. TearDown destroys the window the test made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "library/core/LCharsets.h"
#include "mac/controls/LControlKinds.h"
#include "mac/controls/LTextControls.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LWindowFonts : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // A test that never reached MakeWindow leaves this null. DestroyCommon runs before the
        // delete, and both run before the base class takes down its own set-up.
        if (m_window) {
            m_window->DestroyCommon();
            delete m_window;
        }
        LMacWindowFixture::TearDown();
    }
    // A window on the primary screen at the scale given.
    LMacWindow& MakeWindow(double scale)
    {
        // Another scale needs a fresh installation, made before the window exists. Call this once
        // per test: a second call would overwrite m_window, and TearDown would then destroy only
        // the later window.
        if (scale != 1) {
            Uninstall();
            Install(scale);
        }
        m_window = new LMacWindow;
        m_window->CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        return *m_window;
    }
    // A control under the root view with its own font.
    LCocoaTextInputImpl* AddInput(int id, double points)
    {
        auto* input = new LCocoaTextInputImpl(PRectMake(10, 10, 120, 22));
        input->SetTag(id);
        PFont* font = PFontCreateWithFamily("DejaVu Sans", points, 0, false, 0);
        input->SetControlFont(font);
        PFontRelease(font);
        m_window->GetRootView()->AddSubview(input);
        // The reference from new is given up once the input is a subview, so the pointer returned
        // is borrowed and the caller must not release it.
        input->Release();
        return input;
    }
    LMacWindow* m_window = nullptr;
};

TEST_F(LWindowFonts, OneLineInATwelvePointFontAtScaleTwoIsFortyPixels)
{
    LMacWindow& window = MakeWindow(2);
    EXPECT_EQ(window.GetBackingScaleFactor(), 2);
    PFont* font = PFontCreateWithFamily("DejaVu Sans", 12, 0, false, 0);
    EXPECT_EQ(window.MeasureTextHeight(font, "Tempo", 400), 40); // (12 + 2 x 4) x 2
    // Empty text measures 0, not the height of one blank line.
    EXPECT_EQ(window.MeasureTextHeight(font, "", 400), 0);
    // Wrapped to a narrow width the text takes more lines, each adding
    // the size and one spacing.
    const int tall = window.MeasureTextHeight(font, "one two three four five six", 60);
    EXPECT_GT(tall, 40);
    // Undoing the scale and one spacing of 4 must leave whole lines of 12 + 4 points. Two lines
    // would be 72 pixels, and 72 / 2 - 4 = 32 = 2 x 16.
    EXPECT_EQ((tall / 2 - 4) % 16, 0);
    PFontRelease(font);

    AddInput(5, 12);
    // Given an id instead of a font, the measurement uses the font of the control with that tag,
    // so the 12 point input gives the same 40.
    EXPECT_EQ(window.MeasureTextHeight(5, "Tempo", 400), 40);
    EXPECT_EQ(window.MeasureTextHeight(99, "Tempo", 400), 0); // no such control
}

TEST_F(LWindowFonts, WidthsUseTheControlFontOrTheLabelFontAndRoundUpInPixels)
{
    LMacWindow& window = MakeWindow(2);
    AddInput(5, 20);
    PFont* label = PFontCreateLabelFont(PFontGetSystemFontSize());
    const double labelWidth = PTextMeasureLine(label, "Allegro", 7).width;
    PFontRelease(label);
    // Id 0 selects the label font. The scale is applied before rounding up: 40.3 points would give
    // ceil(80.6) = 81 pixels, while rounding first would give 82.
    EXPECT_EQ(window.MeasureTextWidth(0, "Allegro"), static_cast<int>(std::ceil(2 * labelWidth)));
    EXPECT_GT(window.MeasureTextWidth(5, "Allegro"), window.MeasureTextWidth(0, "Allegro"));
    EXPECT_EQ(window.MeasureTextWidth(99, "Allegro"), 0);
}

TEST_F(LWindowFonts, ControlFontsAreReadInBackingPixelsAndSetInPoints)
{
    LMacWindow& window = MakeWindow(2);
    LCocoaTextInputImpl* input = AddInput(5, 11);
    input->SetTitle("Violin");
    // Covers all six characters of the title, so it reads back as underlined.
    input->SetUnderlineRange({0, 6});
    input->SetStrikethroughRange({1, 5}); // not from the start: off

    LGuiFont font;
    LMacWindow::GetControlFont(input, font);
    const float r = LMacFontSizeGetRatio();
    // The size is rounded to whole pixels before the scale doubles it. If the ratio were 1.5, 11
    // points would give 16.5, then 17, then 34 pixels, read back as 34 / 1.5.
    const int px = static_cast<int>(11 * r + 0.5f);
    EXPECT_FLOAT_EQ(font.GetPointSize(), static_cast<float>(2 * px) / r);
    EXPECT_TRUE(font.underline);
    EXPECT_FALSE(font.strikeOut);

    LGuiFont bold(24, true, false, false, "DejaVu Sans", true);
    window.SetControlFont(input, bold);
    // The LGuiFont is sized in backing pixels, so at scale 2 the control receives half its point
    // size.
    EXPECT_DOUBLE_EQ(PFontGetPointSize(input->GetControlFont()), bold.GetPointSize() / 2);
    // The range set above as {1, 5} has grown to the length of the whole title.
    EXPECT_EQ(input->GetStrikethroughRange().length, 6u);
    EXPECT_NE(input->GetTitleFont(), nullptr);

    // A view that carries no font keeps nothing and reads as the label font.
    PView* plain = new PView(PRectMake(0, 0, 10, 10));
    window.SetControlFont(plain, bold);
    LGuiFont fromPlain;
    LMacWindow::GetControlFont(plain, fromPlain);
    PFont* label = PFontCreateLabelFont(PFontGetSystemFontSize());
    EXPECT_STREQ(PFontGetFamilyName(fromPlain.font), PFontGetFamilyName(label));
    PFontRelease(label);
    EXPECT_FALSE(fromPlain.underline);
    plain->Release();

    // Fonts made for the window are sized in its backing pixels.
    LGuiFont made;
    window.FontCreateFromWindow(made, 1.0f, nullptr, kFontStyleOff, kFontStyleOff, kFontStyleOff, kFontStyleOff);
    EXPECT_FLOAT_EQ(made.GetPointSize(), 2 * static_cast<float>(PFontGetSystemFontSize()));
}

TEST_F(LWindowFonts, TrimFilePathToWidthShortensWithAnEllipsisUntilItFits)
{
    LMacWindow& window = MakeWindow(1);
    const char* path = "/home/someone/Scores/Symphony No. 5 in C minor, first movement.mvd";
    PFont* system = PFontCreateSystemFont(PFontGetSystemFontSize());
    auto widthOf = [&](const char* text) {
        // At scale 1 points and pixels agree, so the width only needs rounding to the nearest
        // integer.
        return static_cast<int>(PTextMeasureLine(system, text, std::strlen(text)).width + 0.5);
    };
    const int full = widthOf(path);
    // The first three widths derive from the measured one, so those rows do not depend on the
    // font's metrics. A width of exactly full must still count as fitting.
    struct Case {
        int width;
        bool whole;  // the path is left as it is
        bool empty;  // nothing fits
    } cases[] = {
        {full + 10, true, false},
        {full, true, false},
        {full / 2, false, false},
        {40, false, false},
        {1, false, true},
    };
    for (const Case& c : cases) {
        // Trimming works in place, so each row starts from a fresh copy of the path.
        char buffer[260];
        std::snprintf(buffer, sizeof buffer, "%s", path);
        LMacWindow::TrimFilePathToWidth(buffer, window.GetRootView(), c.width);
        SCOPED_TRACE(c.width);
        if (c.whole) {
            EXPECT_STREQ(buffer, path);
        } else if (c.empty) {
            EXPECT_STREQ(buffer, "");
        } else {
            EXPECT_NE(std::strstr(buffer, "..."), nullptr);
            EXPECT_LE(widthOf(buffer), c.width);
            EXPECT_LT(utf8strlen(buffer), utf8strlen(path));
        }
    }
    PFontRelease(system);

    // Without a window, nothing happens; a missing control gives width 0.
    char buffer[260] = "/a/b/c.mvd";
    // This view is never added to a window, so even a width of 1 leaves the path alone.
    PView* loose = new PView(PRectMake(0, 0, 10, 10));
    LMacWindow::TrimFilePathToWidth(buffer, loose, 1);
    EXPECT_STREQ(buffer, "/a/b/c.mvd");
    loose->Release();
    // No control was given id 77. At width 0 not even the ellipsis fits, so the buffer ends up
    // empty.
    window.TrimFilePathToControlWidth(buffer, 77);
    EXPECT_STREQ(buffer, "");
}

} // namespace
