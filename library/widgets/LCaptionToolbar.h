#pragma once

#include "library/core/LMap.h"
#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMouse.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LPaintTypes.h"

class LCaptionToolbar;
class LCocoaTooltipImpl;
class LMacWindow;
class LPaintContext;
class PWindow;
using LWindow = LMacWindow;

// The control id of the strip's view in its window.
constexpr int kLCaptionToolbarControlId = 900;

// The native part of the strip: a paint-control view in the window's
// title bar band that paints through its strip.
class LCaptionToolbarCocoaView : public LCocoaPaintControlImpl {
public:
    LCaptionToolbarCocoaView(PRect frame, int cid, LMacWindow* window);

    LCaptionToolbar* GetCaptionToolbar() const { return m_captionToolbar; }
    void SetCaptionToolbar(LCaptionToolbar* toolbar) { m_captionToolbar = toolbar; }

    // Makes the view, places it in the window's title bar right of the
    // window's own buttons and registers it on the window; null without a
    // platform window. The window keeps the view.
    static LCaptionToolbarCocoaView* Add(int cid, LMacWindow& window);
    // What Add stored on the window: 0 and null when nothing.
    static int CaptionToolbarIdForWindow(const LMacWindow& window);
    static LCaptionToolbarCocoaView* CaptionToolbarViewForWindow(const LMacWindow& window);

    void DrawRect(PGC* gc, PRect dirty) override;
    // A click in the title bar leaves the keyboard focus where it is.
    bool AcceptsFirstResponder() const override { return false; }

private:
    LCaptionToolbar* m_captionToolbar = nullptr; // not owned
};

// One image button of the strip.
class LCaptionToolbarButton : public LPaintSurface {
public:
    LCaptionToolbarButton(LCaptionToolbar& owner, int imageId, int command, const char* tooltip);

    void Paint(LPaintContext& context, int x);
    bool Contains(int x, int y) const;
    // Only an enabled button with a look to lose redraws.
    void EvMouseOut();
    void EvLButtonUp();

    int GetCommand() const { return m_command; }
    const char* GetTooltip() const { return m_tooltip; }
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    bool IsEnabled() const { return m_enabled; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetButtonWidth() const { return m_width; }
    int GetButtonHeight() const { return m_height; }

    LCaptionToolbarButton* next = nullptr; // the strip's list; owned by it

private:
    friend class LCaptionToolbar;
    void PaintDown(LPaintContext& context);
    void PaintHot(LPaintContext& context);
    void PaintFilled(LPaintContext& context, unsigned char red, unsigned char green, unsigned char blue);
    void PaintImage(LPaintContext& context, PImage* image, int x, int y);

    LCaptionToolbar& m_owner;
    int m_command;
    const char* m_tooltip; // the caller's
    bool m_hot = false;
    bool m_pressed = false;
    bool m_enabled = true;
    // The picture for the window's scale: "<n>@2x" from a scale of 1.5 on.
    void LoadBitmap(double scale);
    LGuiBitmapEnabledDisabled m_bitmap;
    int m_imageId = 0;
    double m_bitmapScale = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

// A strip of small image buttons and the window's title, drawn in the
// window's title bar. Clicking a button sends its command to the window.
class LCaptionToolbar : public LPaintSurface, public LMouseHandler {
public:
    LCaptionToolbar();
    LCaptionToolbar(const LCaptionToolbar&) = delete;
    LCaptionToolbar& operator=(const LCaptionToolbar&) = delete;
    ~LCaptionToolbar() override;

    // Once: makes the strip's view, attaches the strip and takes the
    // window's title over. The key table (kept, not copied) gives the
    // shortcut hints of the tooltips.
    void Init(LWindow& window, const LKeyToCommandMap* keys, unsigned long keyCount);
    // The tooltip text must outlive the strip.
    void AddButton(int imageId, int command, const char* tooltip);
    void EnableButton(int command, bool enable);

    void PaintCaptionToolbar(LPaintContext& context);

    bool EvMouseMove(int x, int y) override;
    bool EvLButtonDown(int x, int y) override;
    bool EvLButtonUp(int x, int y) override;
    bool EvDoubleClick(int x, int y) override { return false; }
    bool EvMouseOut() override;

    void UpdateToolTip(LCaptionToolbarButton* button);
    void UpdateToolTip(const char* text, int command, const LRectangle& where);

    LWindow* GetToolbarWindow() const { return m_window; }
    LCaptionToolbarCocoaView* GetStripView() const { return m_view; }
    LCaptionToolbarButton* GetFirstButton() const { return m_first; }
    LCaptionToolbarButton* GetTooltipButton() const { return m_tooltipButton; }
    LCocoaTooltipImpl* GetTooltipWindow() const { return m_tooltip; }
    using LPaintSurface::GetScale;
    double GetScale() const;
    // The title bar's height in pixels.
    int GetBarHeight() const;
    void Redraw();

private:
    void PaintCaption(LPaintContext& context, int x0);
    LCaptionToolbarButton* ButtonAt(int x, int y) const;

    const LKeyToCommandMap* m_keys = nullptr;
    unsigned long m_keyCount = 0;
    LWindow* m_window = nullptr;
    LCaptionToolbarButton* m_first = nullptr;
    LCaptionToolbarButton* m_last = nullptr;
    LMap<int, LCaptionToolbarButton*> m_buttonsByCommand;
    LCaptionToolbarButton* m_tooltipButton = nullptr;
    LCaptionToolbarCocoaView* m_view = nullptr; // one reference while retained
    bool m_viewRetained = false;
    LCocoaTooltipImpl* m_tooltip = nullptr; // one reference
};
