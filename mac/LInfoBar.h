#pragma once

#include "library/graphics/LGuiBrush.h"
#include "mac/LDrawTextFormat.h"
#include "mac/LGuiFont.h"
#include "mac/LMacWindow.h"
#include "mac/LPaintContext.h"
#include "mac/LPaintControl.h"

constexpr int kLInfoBarId = 9599;

// A strip with a message that a window shows above its status bar; hidden
// until a message comes. W is the owning window: a resize handler whose
// relayout places the strip.
template <class W>
class LInfoBar : public LPaintControl {
public:
    LInfoBar() = default;
    ~LInfoBar() override { DestroyPaintControl(); }

    // Makes the hidden strip under control id 9599 of the window.
    void Init(W& window)
    {
        if (GetView())
            return;
        m_owner = &window;
        window.AddPaintControl(kLInfoBarId, LPaintControlFlags{});
        LPaintControl::Init(window, kLInfoBarId);
        window.ShowControl(kLInfoBarId, false);
        m_font.CreateFromDialog(window.GetRootView(), 0, false, false);
    }
    // The text is cut to 259 bytes; the window is laid out again.
    void Show(const char* text)
    {
        LMacCopyLimited(m_text, sizeof m_text, text);
        SetShown(true);
        Update();
    }
    void Hide() { SetShown(false); }
    bool IsShown() const { return m_shown; }
    const char* GetText() const { return m_text; }
    // The strip keeps no tooltip of its own.
    void DestroyToolTip() {}

    void Paint(LPaintContext& context) override
    {
        const int w = GetWidth(), h = GetHeight();
        FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xF400, 0xC400, 255}), 0.f, 0.f, float(w), float(h));
        FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xC800, 0xB400, 0x7800, 255}), 0.f, 0.f, float(w), 1.f);
        if (!m_text[0])
            return;
        const int inset = MapCharacterUnitsToPixelsX(1);
        context.previousFont.SetFont(context.font);
        context.font.SetFont(m_font);
        _DrawText(context, m_text, inset, 0, w - 2 * inset, h, kAlignmentXLeft, kAlignmentYCenter, kTextWrappingNone,
                  kTextTrimmingEllipsis, true);
        context.font.SetFont(context.previousFont);
    }

private:
    void SetShown(bool shown)
    {
        if (!m_owner || !GetView() || shown == m_shown)
            return;
        m_shown = shown;
        m_owner->ShowControl(kLInfoBarId, shown);
        m_owner->RelayoutControls(*m_owner);
    }

    W* m_owner = nullptr;
    LGuiFont m_font;
    char m_text[260] = {};
    bool m_shown = false;
};
