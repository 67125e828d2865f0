/*
 * Checks how text, tip, separator and panel views answer messages, when they ask for a repaint,
 * and which pixels they paint. Each test adds a view to a shared root, changes it by messages or
 * by setting fields, then reads the return code, the view's fields, or the boxes the root
 * collected in its invalidated list. The paint tests draw on a canvas and compare exact pixel
 * colours. That list grows until it is emptied, so a test must clear it before the step whose
 * repaints it counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "library/views/LViewText.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LViewCanvas.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

using Canvas = LTestViewCanvas;

class LViewTextTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 400, 200); }
    void TearDown() override { root.ViewDestroy(); }
    // Counts the boxes invalidated since the last call and empties the list, so calling it twice
    // in a row gives 0 the second time. Calls that ignore the result are there to drop what
    // earlier steps left behind.
    size_t Repaints()
    {
        const size_t n = root.invalidated.size();
        root.invalidated.clear();
        return n;
    }
    // The size sent includes the closing zero, so "Tempo" goes out as 6 bytes.
    int SetText(LView& view, const char* text)
    {
        return view.Message(kLViewMsgSetText, uint64_t(text), std::strlen(text) + 1);
    }
    LTestViewRoot root;
};

TEST_F(LViewTextTest, MessagesChangeTheTextAndRepaintOnlyWhenSomethingChanged)
{
    auto& label = root.AddNewChildView<LViewText>(3, LTestBox(10, 10, 110, 40));
    EXPECT_EQ(label.font.sizeUnit, LFontAttributes::kUnitPixels);
    EXPECT_FLOAT_EQ(label.font.size, 17.0f);
    EXPECT_EQ(label.textFormat.wrapping, kTextWrappingWrap);
    EXPECT_EQ(label.textFormat.alignmentX, kAlignmentXLeft);
    // Adding the view may already have invalidated something; dropping it here lets the next count
    // cover the text change alone.
    Repaints();

    EXPECT_EQ(SetText(label, "Tempo"), 1);
    EXPECT_STREQ(label.text, "Tempo");
    EXPECT_EQ(Repaints(), 1u);
    // The answer 1 means the message was taken, not that anything changed; only the repaint count
    // tells the two calls apart.
    EXPECT_EQ(SetText(label, "Tempo"), 1);
    EXPECT_EQ(Repaints(), 0u);

    // A long text is cut to 259 bytes.
    const std::string longText(300, 'x');
    SetText(label, longText.c_str());
    EXPECT_EQ(std::strlen(label.text), 259u);
    char out[kLViewMessageTextBytes];
    EXPECT_EQ(label.Message(kLViewMsgGetText, uint64_t(out), sizeof out), 1);
    EXPECT_EQ(std::string(out), longText.substr(0, 259));
    Repaints();

    struct FormatCase {
        uint32_t id;
        int value;
        size_t repaints;
    };
    // The rows run in order on one label, so each expected count depends on the rows before it.
    // The second row repeats the value 1 and repaints nothing. The first 0x0e00040a row also
    // expects 0, since the label starts out wrapping; the 0 after it is a real change.
    const FormatCase formats[] = {
        {0x0e000403, 1, 1}, {0x0e000403, 1, 0}, {0x0e000404, 2, 1},
        {0x0e00040a, 1, 0}, {0x0e00040a, 0, 1}, {0x0e00040b, 3, 1},
    };
    for (const FormatCase& c : formats) {
        EXPECT_EQ(label.Message(c.id, uint64_t(c.value)), 1);
        EXPECT_EQ(Repaints(), c.repaints) << std::hex << c.id << " " << c.value;
    }
    EXPECT_EQ(label.textFormat.alignmentX, kAlignmentXCenter);
    EXPECT_EQ(label.textFormat.alignmentY, kAlignmentYBottom);
    EXPECT_EQ(label.textFormat.wrapping, kTextWrappingNone);
    EXPECT_EQ(label.textFormat.trimming, kTextTrimmingEllipsis);

    // Colour and enabled repaint on a change only; a text is never a control.
    const LGuiColor red = LViewColour8(200, 0, 0);
    EXPECT_EQ(label.Message(kLViewMsgSetTextColour, uint64_t(&red), sizeof red), 1);
    EXPECT_EQ(Repaints(), 1u);
    EXPECT_EQ(label.Message(kLViewMsgSetTextColour, uint64_t(&red), sizeof red), 1);
    EXPECT_EQ(Repaints(), 0u);
    EXPECT_EQ(label.Message(kLViewMsgSetEnabled, 0), 1);
    EXPECT_EQ(Repaints(), 1u);
    EXPECT_EQ(label.Message(kLViewMsgSetEnabled, 0), 1);
    EXPECT_EQ(Repaints(), 0u);
    // Starts as true so that reading false proves the message wrote its answer.
    bool answer = true;
    EXPECT_EQ(label.Message(kLViewMsgGetEnabled, uint64_t(&answer), sizeof answer), 1);
    EXPECT_FALSE(answer);
    answer = true;
    EXPECT_EQ(label.Message(kLViewMsgIsControl, uint64_t(&answer), sizeof answer), 1);
    EXPECT_FALSE(answer);

    // A new box repaints where the text was and where it is now.
    const Box moved = LTestBox(20, 50, 120, 80);
    EXPECT_EQ(label.Message(kLViewMsgSetBox, uint64_t(&moved), sizeof moved), 1);
    EXPECT_TRUE(label.box == moved);
    // The boxes are searched, not counted, so their order and any extra boxes don't matter.
    bool oldSeen = false, newSeen = false;
    for (const Box& b : root.invalidated) {
        oldSeen |= b == LTestBox(10, 10, 110, 40);
        newSeen |= b == moved;
    }
    EXPECT_TRUE(oldSeen && newSeen);
}

TEST_F(LViewTextTest, FontsAreTakenOnlyInPixelsAndWithTheRightBuffer)
{
    auto& label = root.AddNewChildView<LViewText>(3, LTestBox(0, 0, 100, 20));
    ASSERT_EQ(sizeof(LFontAttributes), 276u);
    LFontAttributes pixels("DejaVu Sans", 30.0f, LFontAttributes::kUnitPixels, LFontAttributes::kBold);
    // 275 is one byte short of the structure. A wrong size and a null buffer both answer 6.
    EXPECT_EQ(label.Message(kLViewMsgSetFont, uint64_t(&pixels), 275), 6);
    EXPECT_EQ(label.Message(kLViewMsgSetFont, 0, sizeof pixels), 6);
    LFontAttributes points("DejaVu Sans", 30.0f, LFontAttributes::kUnitPoints);
    // A font in points still answers 1, but the label keeps its 17-pixel font, so the return code
    // alone doesn't show that a font was taken.
    EXPECT_EQ(label.Message(kLViewMsgSetFont, uint64_t(&points), sizeof points), 1);
    EXPECT_FLOAT_EQ(label.font.size, 17.0f);
    EXPECT_EQ(label.Message(kLViewMsgSetFont, uint64_t(&pixels), sizeof pixels), 1);
    LFontAttributes out;
    EXPECT_EQ(label.Message(kLViewMsgGetFont, uint64_t(&out), 10), 6);
    EXPECT_EQ(label.Message(kLViewMsgGetFont, uint64_t(&out), sizeof out), 1);
    EXPECT_TRUE(out == pixels);

    // The width answer is the measured width rounded up; the height grows
    // when the text has to wrap.
    SetText(label, "Allegro moderato");
    // Measures with the same font outside the label, which gives an expected width that doesn't
    // come from the view itself.
    LPaintSurfaceAdvancedTextMeasurer measurer(pixels, LPaintSurfaceAdvancedTextMeasurerSettings());
    ASSERT_TRUE(measurer.Init());
    const float measured = measurer.MeasureTextWidth("Allegro moderato", uint64_t(-1));
    ASSERT_GT(measured, 0.0f);
    int width = 0;
    EXPECT_EQ(label.Message(kLViewMsgGetTextWidth, uint64_t(&width), 2), 6);
    EXPECT_EQ(label.Message(kLViewMsgGetTextWidth, uint64_t(&width), sizeof width), 1);
    // A measured width of 120.2 would have to be answered as 121; rounding down would leave the
    // box too narrow for its text.
    EXPECT_EQ(width, int(std::ceil(measured)));
    // Ten spare pixels keep the text on one line, while half the width below forces it to wrap.
    const int oneLine = label.MeasureTextHeightPixels(width + 10);
    EXPECT_GT(oneLine, 0);
    EXPECT_GT(label.MeasureTextHeightPixels(width / 2), oneLine);
}

TEST_F(LViewTextTest, ADisabledTextIsGreyAndEnablingPaintsItInItsColourAgain)
{
    auto& label = root.AddNewChildView<LViewText>(3, LTestBox(0, 0, 200, 60));
    // Large bold strokes have pixels that are fully covered, which the exact colour counts below
    // need; thin text could consist of blended edges alone.
    LFontAttributes big("DejaVu Sans", 40.0f, LFontAttributes::kUnitPixels, LFontAttributes::kBold);
    label.Message(kLViewMsgSetFont, uint64_t(&big), sizeof big);
    SetText(label, "HHH");
    label.Message(kLViewMsgSetEnabled, 0);
    {
        Canvas canvas(200, 60);
        label.Paint(canvas.context);
        EXPECT_GT(canvas.Count(0xFF808080u, 0, 0, 200, 60), 50);
        // 128 is the 0x80 of the grey, so no pixel may be darker than the disabled colour.
        EXPECT_EQ(canvas.Darkest(0, 0, 200, 60), 128);
    }
    label.Message(kLViewMsgSetEnabled, 1);
    {
        Canvas canvas(200, 60);
        label.Paint(canvas.context);
        EXPECT_GT(canvas.Count(0xFF000000u, 0, 0, 200, 60), 50);
        // No background: the corner stays white.
        EXPECT_EQ(canvas.At(199, 59), 0xFFFFFFFFu);
    }
}

TEST_F(LViewTextTest, ATipIsSizedToItsTextAndRepaintsEvenForTheSameText)
{
    auto& tip = root.AddNewChildView<LViewTip<LPaintControlPrePaint>>(-1, Box{});
    EXPECT_FALSE(tip.visible);
    EXPECT_EQ(tip.backgroundColour.red, 0xff00);
    EXPECT_EQ(tip.textColour.red, 0);
    SetText(tip, "C4");
    Repaints();
    // The same text again counts one repaint, where the plain text in the first test counts none.
    EXPECT_EQ(SetText(tip, "C4"), 1);
    EXPECT_EQ(Repaints(), 1u);

    // The box is both input and output: its top left corner is kept and its right and bottom are
    // replaced. The one-pixel size given here doesn't limit the answer.
    Box area = LTestBox(30, 40, 31, 41);
    EXPECT_EQ(tip.Message(kLViewMsgGetTipSize, uint64_t(&area), 8), 6);
    EXPECT_EQ(tip.Message(kLViewMsgGetTipSize, 0, sizeof area), 6);
    // The refused calls must leave the caller's box as it was.
    EXPECT_TRUE(area == LTestBox(30, 40, 31, 41));
    EXPECT_EQ(tip.Message(kLViewMsgGetTipSize, uint64_t(&area), sizeof area), 1);

    LPaintSurfaceAdvancedTextMeasurer measurer(tip.font, LPaintSurfaceAdvancedTextMeasurerSettings());
    float w = 0, h = 0;
    LPaintSurface::MeasureText(measurer, w, h, "C4", LTestBox(0, 0, 400, 200), tip.textFormat);
    ASSERT_GT(w, 0.0f);
    // Two character widths and 2 pixels across, half a character height
    // and 2 pixels down (8 and 17 pixel units).
    EXPECT_EQ(area.left, 30.0f);
    EXPECT_EQ(area.top, 40.0f);
    // Two widths of 8 plus 2 make 18, so a text 20 wide ends at 68. Below, half of 17 counts as 8,
    // and 2 more make 10.
    EXPECT_FLOAT_EQ(area.right, 30 + w + 18);
    EXPECT_FLOAT_EQ(area.bottom, 40 + h + 10);

    // Shown through the messages its owner uses, it paints last, above a
    // child that covers it.
    std::vector<int> log;
    // Added after the tip and as large as the root, so in plain child order it would paint over
    // the tip. Its id in the log proves that it did paint.
    auto& cover = root.AddNewChildView<LTestLeafView>(9, LTestBox(0, 0, 400, 200));
    cover.log = &log;
    const Box placed = LTestBox(10, 10, 60, 40);
    tip.Message(kLViewMsgSetBox, uint64_t(&placed), sizeof placed);
    tip.Message(kLViewMsgSetVisible, 1);
    // The root is told by handle which view is its tip.
    root.tipView = tip.handle;
    Canvas canvas(400, 200);
    canvas.context.paintWidth = 400;
    root.Paint(canvas.context);
    EXPECT_EQ(log, std::vector<int>{9});
    // Outline on the body's edge, body white, shadow below and right.
    EXPECT_EQ(canvas.At(10, 10), 0xFF000000u);
    // The box ends at 60 by 40, but the outline's right and bottom edges lie at 57 and 37; the
    // last two columns and rows are left for the shadow.
    EXPECT_EQ(canvas.At(57, 12), 0xFF000000u);
    EXPECT_EQ(canvas.At(57, 37), 0xFF000000u);
    EXPECT_EQ(canvas.At(50, 14), 0xFFFFFFFFu);
    const uint32_t shadow = canvas.At(59, 39);
    EXPECT_NE(shadow, 0xFFFFFFFFu);
    EXPECT_EQ(shadow & 0xFF, (shadow >> 8) & 0xFF);
    // A range rather than one value, so the exact blend of the shadow may vary a little.
    EXPECT_GT(shadow & 0xFF, 140u);
    EXPECT_LT(shadow & 0xFF, 180u);
    EXPECT_EQ(canvas.At(61, 39), 0xFFFFFFFFu);
}

TEST_F(LViewTextTest, ASeparatorDrawsOneLineAcrossTheMiddleOfItsBox)
{
    // The box is 11 high, from 20 to 31, so its middle is 25.5 and the line fills pixel row 25.
    auto& line = root.AddNewChildView<LViewSeparatorHorizontal>(4, LTestBox(10, 20, 110, 31));
    Repaints();
    {
        Canvas canvas(130, 40);
        line.Paint(canvas.context);
        for (int x : {11, 60, 109})
            EXPECT_EQ(canvas.At(x, 25), 0xFF808080u) << x;
        // The rows above and below must be white over the full 130 pixels, so a line blurred
        // across two rows would fail.
        EXPECT_EQ(canvas.Count(0xFFFFFFFFu, 0, 24, 130, 25), 130);
        EXPECT_EQ(canvas.Count(0xFFFFFFFFu, 0, 26, 130, 27), 130);
        EXPECT_EQ(canvas.At(8, 25), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.At(112, 25), 0xFFFFFFFFu);
    }
    const LGuiColor blue = LViewColour8(0, 0, 255);
    EXPECT_EQ(line.Message(0x16000102, uint64_t(&blue), sizeof blue), 1);
    // Setting the line's colour invalidates nothing; the new colour shows at the next paint.
    EXPECT_EQ(Repaints(), 0u);
    // The inset counts from the box's left edge: 10 + 40 starts the line at 50, so 45 is white and
    // 60 is blue.
    line.leftInset = 40;
    Canvas canvas(130, 40);
    line.Paint(canvas.context);
    EXPECT_EQ(canvas.At(60, 25), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(45, 25), 0xFFFFFFFFu);
}

TEST_F(LViewTextTest, APanelFillsItsWholePixelsAndLeavesAntiAliasingOn)
{
    // The edges are rounded down: 5.6 to 5, 20.9 to 20 and 15.9 to 15, which gives 15 by 10, or
    // 150 pixels.
    auto& panel = root.AddNewChildView<LViewPanel>(5, LTestBox(5.6f, 5.6f, 20.9f, 15.9f));
    panel.backgroundColour = LViewColour8(225, 225, 225);
    Canvas canvas(30, 30);
    panel.Paint(canvas.context);
    // The context is shared with whatever paints next, so the panel must hand it back with
    // smoothing on even though its own edges are hard.
    EXPECT_TRUE(canvas.context.antiAliasing);
    // From (5, 5), 15 by 10 whole pixels, no blended edge.
    EXPECT_EQ(canvas.Count(0xFFE1E1E1u, 0, 0, 30, 30), 150);
    EXPECT_EQ(canvas.At(5, 5), 0xFFE1E1E1u);
    EXPECT_EQ(canvas.At(19, 14), 0xFFE1E1E1u);
    // Column 20 stays white although the box reaches 20.9, because the right edge is rounded down
    // too.
    EXPECT_EQ(canvas.At(20, 14), 0xFFFFFFFFu);
}

} // namespace
