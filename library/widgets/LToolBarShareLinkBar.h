#pragma once

#include "library/core/LList.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/drawing/LPaintTypes.h"

class LMainWindow;
class LPaintContext;
class LPaintControlPrePaint;

// The share-link commands.
enum : int {
    kLShareLinkHide = 9301,
    kLShareLinkShow = 9302,
    kLShareLinkFacebook = 9310,
    kLShareLinkTwitter = 9311,
    kLShareLinkLinkedIn = 9316,
    kLShareLinkMakerPage = 9320,
};

// The row of share buttons at the right end of the ribbon's tab strip. The
// ribbon places it (right edge and top), draws it and feeds it the mouse.
class LToolBarShareLinkBar {
public:
    struct sLinkButton {
        sLinkButton* next = nullptr;
        int command = 0;
        int xOffset = 0; // from the bar's right edge: negative
        int yOffset = 0;
        bool hot = false;
        bool pressed = false;
        bool pressedAndOver = false;
        bool enabled = true;
        LGuiBitmapEnabledDisabled bitmap;
        char tooltip[260] = {};
    };

    LToolBarShareLinkBar() = default;
    LToolBarShareLinkBar(const LToolBarShareLinkBar&) = delete;
    LToolBarShareLinkBar& operator=(const LToolBarShareLinkBar&) = delete;

    void Init(LPaintControlPrePaint& control);
    bool EvMouseMove(int x, int y);
    bool EvLButtonDown(int x, int y);
    int EvLButtonUp(int x, int y);
    bool EvRButtonDown(int x, int y);
    void Draw(LPaintContext& context);
    // The hot button's tooltip into 260 bytes; nothing when none is hot.
    void GetToolTip(char* text) const;
    void GetCurrentButtonPosition(LRectangle& rect) const;
    void UpdateButtonsLayout();
    void Release();

    // The button index under the point (0 the rightmost), or -1.
    int HitTest(int x, int y) const;
    // The bar's rectangle in the control's pixels.
    LRectangle GetRect() const;
    int GetButtonSize() const;
    int GetButtonPitch() const;
    sLinkButton* GetButton(int index) const;

    LCocoaMenu m_menu;
    LPaintControlPrePaint* m_control = nullptr;
    bool m_shown = true;
    int m_right = 0;
    int m_top = 0;
    int m_totalWidth = 0;
    int m_buttonCount = 0;
    int m_hotIndex = -1;
    int m_previousHotIndex = -1;
    int m_pressedIndex = -1;
    LList<sLinkButton> m_buttons;
    double m_scale = 1.0;
};

// The share-link commands as the main window carries them out.
class LToolBarShareLinkBarOrButton {
public:
    // True when the command is one of the share-link commands.
    static bool HandleCommand(LMainWindow& window, int command);
};
