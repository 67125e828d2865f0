/*
 * Keeps a fixed set of short texts and paints them as columns in a strip along the bottom of a
 * window. StatusBarInit has to create the control first, as StatusBarLayout does nothing without
 * it. Setting a text stores it and asks for a repaint; Paint then reads the stored texts through
 * the control's reference to the bar.
 */
#include "mac/LStatusBar.h"

#include <cstring>

#include "library/graphics/LGuiBrush.h"
#include "mac/LControls.h"
#include "mac/LDrawTextFormat.h"
#include "mac/LMacWindow.h"
#include "mac/LPaintContext.h"

namespace {

// Texts stand this far from their part's left edge and from the one before.
constexpr int kLStatusBarTextInset = 6;

} // namespace

LStatusBar::LStatusBar() : m_control(*this)
{
    // An empty first byte is what Paint takes as a part without text.
    std::memset(m_texts, 0, sizeof m_texts);
}

LStatusBar::~LStatusBar()
{
    StatusBarDestroy();
}

int LStatusBar::HeightPixels(double scale)
{
    return LPaintTruncate(LPaintControlSaneScale(scale) * 30);
}

void LStatusBar::StatusBarInit(PView* view, int id)
{
    LMacWindow* window = LCocoaWindow::GetThisProperty(view);
    if (!window || HasStatusBar())
        return;
    m_id = id;
    window->AddPaintControl(id, LPaintControlFlags{});
    m_control.Init(*window, id);
    m_control.SetOpaque(true);
}

void LStatusBar::StatusBarSetText(const char* text, int part)
{
    if (part < 0 || part >= kPartCount)
        return;
    LMacCopyLimited(m_texts[part], sizeof m_texts[part], text);
    m_control.Update();
}

const char* LStatusBar::StatusBarGetText(int part) const
{
    return part >= 0 && part < kPartCount ? m_texts[part] : "";
}

void LStatusBar::StatusBarLayout(PView* view, int width, int& height)
{
    LMacWindow* window = LCocoaWindow::GetThisProperty(view);
    if (!window || !HasStatusBar())
        return;
    const int barHeight = HeightPixels(window->GetBackingScaleFactor());
    // In a client area shorter than the bar, the bar takes what there is: height 20 with a bar of
    // 30 gives top 0 and 20 pixels.
    const int top = height > barHeight ? height - barHeight : 0;
    window->MoveControlPixels(m_id, 0, top, width, height - top);
    height = top;
}

void LStatusBar::StatusBarDestroy()
{
    m_control.DestroyPaintControl();
}

void LStatusBar::Control::Paint(LPaintContext& context)
{
    const int w = GetWidth(), h = GetHeight();
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xEC00, 0xEC00, 0xEC00, 255}), 0.f, 0.f, float(w), float(h));
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xB400, 0xB400, 0xB400, 255}), 0.f, 0.f, float(w), 1.f);
    int used = 0;
    // Empty parts before the last text keep their column: texts in parts 0 and 2 give used = 3.
    for (int i = 0; i < kPartCount; ++i)
        if (m_bar.m_texts[i][0])
            used = i + 1;
    if (used == 0 || w <= 0)
        return;
    const int partWidth = w / used;
    for (int i = 0; i < used; ++i) {
        const int x = i * partWidth;
        if (i > 0)
            FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xB400, 0xB400, 0xB400, 255}), float(x), 4.f, 1.f,
                     float(h > 8 ? h - 8 : 0));
        // The last part also takes the remainder of the division: 100 pixels in three parts give
        // 33, 33 and 34, each less 12 for the insets.
        const int textWidth = (i == used - 1 ? w - x : partWidth) - 2 * kLStatusBarTextInset;
        if (textWidth > 0 && m_bar.m_texts[i][0])
            _DrawText(context, m_bar.m_texts[i], x + kLStatusBarTextInset, 0, textWidth, h, kAlignmentXLeft,
                      kAlignmentYCenter, kTextWrappingNone, kTextTrimmingEllipsis, true);
    }
}
