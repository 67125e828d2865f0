#pragma once

#include <cstdint>

#include "library/graphics/LGuiBrush.h"
#include "library/images/LImageBuffer.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"

// Where the tab sits on its edge. 0 spans the whole edge without a separate
// bar; 2 is near the left end of a horizontal edge or the bottom of a
// vertical one, 3 near the right end or the top.
enum LPullTabAlignmentType : int32_t {
    kLPullTabAlignSpan = 0,
    kLPullTabAlignCentre = 1,
    kLPullTabAlignStart = 2,
    kLPullTabAlignEnd = 3,
};

// The state and painting of a pull tab, without a window.
class LPullTabBase {
public:
    LPullTabBase() = default;
    LPullTabBase(const LPullTabBase&) = delete;
    LPullTabBase& operator=(const LPullTabBase&) = delete;
    virtual ~LPullTabBase();

    // The window whose character sizes and view the painting uses.
    virtual LWindow* GetFormattingWindow() = 0;

    // The first is shown while the content is shown, the second while it
    // is hidden. Only the pointers are kept: the caller keeps the texts.
    void SetTabLabels(const char* whenShown, const char* whenHidden)
    {
        labelShown = whenShown;
        labelHidden = whenHidden;
    }
    // These store the value only; the owner repaints.
    void SetShowingContent(bool showing) { showingContent = showing; }
    void SetAlignment(LPullTabAlignmentType type) { alignment = type; }
    void SetOmitBar(bool omit) { alignment = omit ? kLPullTabAlignSpan : kLPullTabAlignEnd; }
    void SetDarkTabBackground(bool dark) { darkTabBackground = dark; }
    void SetFlipToRight(bool flip) { flipToRight = flip; }
    void SetTLabelTextColor(LGuiColorRef colour) { labelTextColour = colour; }
    void SetBgDarkColor(LGuiColorRef colour) { darkBackgroundColour = colour; }
    void SetArrowColor(LGuiColorRef colour) { arrowColour = colour; }
    void SetDarkBgBorder(LGuiColorRef colour) { darkBackgroundBorderColour = colour; }

    // Paint the tab of the current state into the buffer, sized W x H;
    // nothing without a formatting window.
    void PaintTabOnImageBuffer(LImageBuffer& buffer, int width, int height);
    void PaintTabOnImageBufferVertical(LImageBuffer& buffer, int width, int height);

    const char* labelShown = nullptr;
    const char* labelHidden = nullptr;
    uint8_t showingContent = 0;
    uint8_t hover = 0;
    uint8_t darkTabBackground = 0;
    // Filled like the bar instead of with a gradient.
    uint8_t solidTab = 0;
    LPullTabAlignmentType alignment = kLPullTabAlignEnd;
    LImageBuffer imageShown;
    LImageBuffer imageHidden;
    uint8_t vertical = 0;
    // A vertical tab on the right edge, opening to the left.
    uint8_t flipToRight = 0;
    LGuiColor labelTextColour{255 << 8, 255 << 8, 255 << 8};
    LGuiColor tabBackgroundColour{75 << 8, 75 << 8, 75 << 8};
    LGuiColor darkBackgroundColour{48 << 8, 48 << 8, 48 << 8};
    LGuiColor arrowColour{180 << 8, 180 << 8, 180 << 8};
    LGuiColor darkBackgroundBorderColour{75 << 8, 75 << 8, 75 << 8};
    LGuiColor borderColour{15 << 8, 15 << 8, 15 << 8};
};

// A pull tab along a horizontal edge, in its own paint control. A click
// sends the window the command whose id is the control's id.
class LPullTab : public LPullTabBase, public LPaintControl {
public:
    LPullTab() = default;
    ~LPullTab() override;

    LWindow* GetFormattingWindow() override { return GetParentWindow(); }
    void Init(LWindow& window, int id) override;
    // The hit-test shape from the control's size; the owner calls it after
    // every layout and alignment change.
    virtual void SetTabRegion();
    void Paint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseIn() override;
    void EvMouseOut() override;
};

// A pull tab along a vertical edge.
class LPullTabVertical : public LPullTab {
public:
    LPullTabVertical() { vertical = 1; }
    ~LPullTabVertical() override;

    void SetTabRegion() override;
};

// The hit-test shape of a tab of that size in pixels, for a character cell
// of cw x ch pixels: six points for a tab that spans its edge, else eight.
// Returns the count.
int LPullTabGetRegion(const LPullTabBase& tab, int width, int height, double cw, double ch, LPoint (&points)[8]);
