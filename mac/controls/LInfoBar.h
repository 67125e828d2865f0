/*
 * Shows a message strip with buttons and a close cross, and turns a click into a command for the
 * owning window. Init creates the hidden control, Show fills in the content and asks the owner for
 * a relayout, and Layout then takes the strip's height from the space left for other controls.
 * Painting does more than draw: it records the rectangles that the mouse handlers later test, so
 * hits follow the last paint. The hovered and pressed commands, with -1 for none, link the mouse
 * handlers to the pushed look. Init has to come before Show, since without an owner and a view the
 * strip stays hidden.
 */
#pragma once

#include <cmath>

#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"

constexpr int kLInfoBarId = 9599;

// One command button of the bar: no text, no button.
struct LInfoBarButton {
    // The size includes the closing zero.
    char text[260] = {};
    int command = 0;
    bool enabled = true;
    // Set by DrawButton in the bar's coordinates. While it is all zero it contains no point,
    // because the right and bottom edges are outside.
    LRectangle rect{0, 0, 0, 0};
};

struct LInfoBarCloseButton {
    int command = 0;
    LRectangle rect{0, 0, 0, 0};
};

// Left and top edges inside, right and bottom outside.
inline bool LInfoBarHit(const LRectangle& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Adds a half and cuts off the fraction, so 19.68 gives 20 and 30.4 gives 30. This rounds to
// nearest only for values that aren't negative, which the character sizes used here are meant to
// be.
inline int LInfoBarRound(float v)
{
    return int(v + 0.5f);
}

// Draws the buttons and the close cross of a bar in its colours.
class LInfoBarPainter {
public:
    LGuiColorAlpha border{0x9B00, 0x8A00, 0x3200, 255};
    LGuiColorAlpha borderDisabled{0xB900, 0xAD00, 0x6F00, 255};
    LGuiColorAlpha unused{0xFF00, 0xFF00, 0xFF00, 255};
    LGuiColorAlpha text{0, 0, 0, 255};
    LGuiColorAlpha textDisabled{0xB900, 0xAD00, 0x6F00, 255};

    // The bar's unit: cw and ch in pixels.
    void DrawButton(LPaintContext& context, LInfoBarButton& button, int x, int width, bool pushed, float ch) const
    {
        // With ch 16 the bar is 38 high and the button 20. The centre c is 18, so the button runs
        // from 9 to 29, or from 10 to 30 when pushed. The factor 2.375 is also in DrawCloseButton
        // and GetBarHeight, and the three must change together.
        const int barH = LInfoBarRound(2.375f * ch);
        int h = LInfoBarRound(1.23f * ch);
        const int hMax = LInfoBarRound(1.9f * ch);
        if (h > hMax)
            h = hMax;
        const int c = (barH - 1) / 2 + (pushed ? 1 : 0);
        const int dx = pushed ? 1 : 0;
        const int top = c + 1 - h / 2, bottom = c + 1 + h / 2;
        const int left = x + dx;
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xF500, 0xF500, 0xF500, 255}),
                                float(left + 1), float(top + 1), float(width - 2), float(h - 3));
        LPaintSurface::DrawRectangle(
            context,
            LBoundingBox2T<float>{float(left), float(top), float(left + width - 1), float(bottom - 1)},
            LGuiSolidBrush(button.enabled ? border : borderDisabled), 1.f, nullptr);
        // The context outlives this call, so its text colour is put back after the caption is
        // drawn.
        const LGuiColorAlpha saved = context.textColour;
        context.textColour = button.enabled ? text : textDisabled;
        LPaintSurface::_DrawText(context, button.text, left, top, width, h - 1, kAlignmentXCenter,
                                 kAlignmentYCenter, kTextWrappingNone, kTextTrimmingEllipsis, true);
        context.textColour = saved;
        // The pushed offset is included, so the area that takes clicks moves with the drawing by
        // one pixel.
        button.rect = LRectangle{left, top, left + width, bottom};
    }

    // The cross at the right end of a bar barWidth wide.
    void DrawCloseButton(LPaintContext& context, LInfoBarCloseButton& close, int barWidth, bool pushed, float cw,
                         float ch) const
    {
        // With cw 8 and ch 16, u is 2 and gap 16. In a bar 400 wide R is 384 and k is 19, so the
        // cross spans 368 to 384 across.
        const int u = LInfoBarRound(1.5f * cw) / 6;
        const int gap = LInfoBarRound(2 * cw);
        const int R = barWidth - gap + (pushed ? 1 : 0);
        const int k = (LInfoBarRound(2.375f * ch) - 1) / 2 + 1 + (pushed ? 1 : 0);
        // Three neighbouring lines for each diagonal, shifted by one u, make the strokes of the
        // cross thick.
        const int lines[6][4] = {
            {R - 8 * u, k - 4 * u, R, k + 4 * u},         {R - 7 * u, k - 4 * u, R, k + 3 * u},
            {R - 8 * u, k - 3 * u, R - u, k + 4 * u},     {R - 8 * u, k + 3 * u, R, k - 5 * u},
            {R - 8 * u, k + 2 * u, R - u, k - 5 * u},     {R - 7 * u, k + 3 * u, R, k - 4 * u},
        };
        const LGuiSolidBrush brush(border);
        for (const auto& l : lines)
            LPaintSurface::DrawLine(context, float(l[0]), float(l[1]), float(l[2]), float(l[3]), brush, 1.f,
                                    nullptr);
        // The target is wider than the cross by a gap on both sides and as high as the bar. In the
        // 400 wide bar it runs from 352 to 400.
        close.rect = LRectangle{R - gap - 8 * u, 0, R + gap, LInfoBarRound(2.375f * ch)};
    }
};

// The yellow strip a window shows directly above its status bar: a one- or
// two-line message, up to three command buttons and a close cross. A click
// on a button or the cross hides it and sends that command to the window.
// W is the owning window: a resize handler whose relayout gives the strip
// its place.
template <class W>
class LInfoBar : public LPaintControlPrePaint {
public:
    LInfoBar() = default;
    LInfoBar(const LInfoBar&) = delete;
    LInfoBar& operator=(const LInfoBar&) = delete;
    ~LInfoBar() override { DestroyPaintControl(); }

    // Makes the hidden strip under control id 9599 of the window.
    using LPaintControlPrePaint::Init;
    // Does nothing once there is a view, so a repeated call can't add the control twice. The
    // control must be added to the window before the base class is set up on its id. The window is
    // kept as a plain pointer and must outlive its use here. The using line keeps the base class's
    // Init visible, which this overload would otherwise hide.
    void Init(W& window)
    {
        if (GetView())
            return;
        m_owner = &window;
        window.AddPaintControl(kLInfoBarId, LPaintControlFlags{});
        LPaintControl::Init(window, kLInfoBarId);
        window.ShowControl(kLInfoBarId, false);
    }

    // The message and up to three buttons (a null text leaves the button
    // out), and the cross's command (-1 and 0: the button or the cross only
    // hides). Texts
    // are cut to 259 bytes at a character boundary. Shown already, the
    // content is replaced in place.
    void Show(const char* message, const char* text1, int command1, const char* text2, int command2,
              const char* text3, int command3, int closeCommand)
    {
        // Everything is reset first, so a button left out now doesn't keep the text, command or
        // rectangle of the previous content.
        for (LInfoBarButton& b : m_buttons) {
            b.text[0] = 0;
            b.command = -1;
            b.rect = LRectangle{0, 0, 0, 0};
        }
        LMacCopyLimited(m_message, sizeof m_message, message);
        const char* texts[3] = {text1, text2, text3};
        const int commands[3] = {command1, command2, command3};
        for (int i = 0; i < 3; ++i)
            if (texts[i]) {
                LMacCopyLimited(m_buttons[i].text, sizeof m_buttons[i].text, texts[i]);
                // A button without a command (-1) only hides the bar, as
                // the cross does.
                m_buttons[i].command = commands[i] == -1 ? 0 : commands[i];
            }
        // A stored -1 could never fire, because m_pressed uses -1 for nothing pressed and
        // EvLButtonUp ignores it. Zero passes that test and is then not sent, so the click just
        // hides the bar.
        m_close.command = closeCommand == -1 ? 0 : closeCommand;
        if (m_owner)
            m_owner->UpdateTool(m_toolTip, kLInfoBarId, m_message, nullptr, nullptr, 0);
        Update();
        if (!m_shown && m_owner && GetView()) {
            // The flag is set before the relayout because Layout does nothing while it is false.
            m_shown = true;
            m_owner->EnableControl(kLInfoBarId, true);
            m_owner->ShowControl(kLInfoBarId, true);
            m_owner->RelayoutControls(*m_owner);
        }
    }
    // A message alone.
    void Show(const char* message) { Show(message, nullptr, 0, nullptr, 0, nullptr, 0, 0); }

    void Hide()
    {
        if (!m_shown || !m_owner)
            return;
        // Cleared before the relayout, so that Layout no longer reserves the strip's height.
        m_shown = false;
        m_owner->EnableControl(kLInfoBarId, false);
        m_owner->ShowControl(kLInfoBarId, false);
        m_owner->RelayoutControls(*m_owner);
    }

    // Takes the bar's height off the bottom of the rectangle while shown.
    void Layout(int& x, int& y, int& width, int& height)
    {
        (void)y;
        if (!m_shown || !m_owner)
            return;
        // Height is used as the bottom edge. With 600 and a bar of 38 the strip is placed at 562,
        // and the caller goes on with a height of 562.
        const int h = GetBarHeight();
        m_owner->MoveControlPixels(kLInfoBarId, x, height - h, width, h);
        height -= h;
    }

    int GetBarHeight() const { return m_owner ? LInfoBarRound(2.375f * m_owner->GetCharHeightPixels()) : 0; }

    int MeasureCommandButtonWidth(LPaintContext& context, const char* text) const
    {
        if (!m_owner)
            return 0;
        const float cw = m_owner->GetCharWidthPixels();
        float w = 0, h = 0;
        LPaintSurface::MeasureText(context, w, h, text, LBoundingBox2T<float>{0, 0, 0, 0},
                                   LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone,
                                                   kTextTrimmingNone, false));
        // The text gets a gap on both sides, and the result is at least 15 cw. With cw 8 a text of
        // 50 makes 82 and is raised to 120, while one of 100 makes 132. The text is measured in
        // the context's current font, so Prepaint sets the bar's font first.
        const int width = int(std::ceil(w)) + 2 * LInfoBarRound(2 * cw);
        const int least = LInfoBarRound(15 * cw);
        return width < least ? least : width;
    }

    bool IsShown() const { return m_shown; }
    const char* GetText() const { return m_message; }
    const LInfoBarButton& GetButton(int i) const { return m_buttons[i]; }
    const LInfoBarCloseButton& GetCloseButton() const { return m_close; }
    int GetHoveredCommand() const { return m_hovered; }
    int GetPressedCommand() const { return m_pressed; }
    // The message's drawn height in the last paint.
    int GetMessageHeight() const { return m_messageHeight; }
    int GetMessageLines() const { return m_messageLines; }
    // Drops the tooltip and the font (the window's destruction steps).
    void DestroyToolTip()
    {
        if (m_owner && GetView())
            m_owner->UpdateTool(m_toolTip, kLInfoBarId, "", nullptr, nullptr, 0);
        m_font = LGuiFont();
        m_hasFont = false;
    }

    // --- Mouse ---------------------------------------------------------------
    void EvMouseMove(int x, int y) override
    {
        // Commands are compared, not rectangles, so moving within one button causes no repaint.
        const int hovered = CommandAt(x, y);
        if (hovered != m_hovered) {
            m_hovered = hovered;
            Update();
        }
    }
    void EvLButtonDown(int x, int y) override
    {
        m_hovered = m_pressed = -1;
        if (const int* command = RectCommandAt(x, y))
            m_hovered = m_pressed = *command;
        Update();
    }
    // A click counts only if the release falls on the same command as the press. The command is
    // copied and the bar hidden and reset before SendCommand, so a handler that calls Show again
    // starts from a hidden bar and its new content isn't undone here.
    void EvLButtonUp(int x, int y) override
    {
        const int* command = RectCommandAt(x, y);
        if (command && m_pressed != -1 && *command == m_pressed) {
            const int send = *command;
            Hide();
            m_hovered = m_pressed = -1;
            if (send > 0 && m_owner)
                m_owner->SendCommand(send);
            return;
        }
        m_hovered = m_pressed = -1;
        Update();
    }
    // The press is forgotten too, so releasing the button after coming back sends nothing.
    void EvMouseOut() override { m_hovered = m_pressed = -1; }
    void EvDisplayScaleFactorChanged(double scale) override
    {
        (void)scale;
        // The font was made for the old scale. Prepaint makes a new one when it finds the flag
        // false.
        m_font = LGuiFont();
        m_hasFont = false;
    }

    // --- Painting -----------------------------------------------------------
    void Prepaint(LPaintContext& context) override
    {
        if (!m_owner)
            return;
        const int W0 = GetWidth(), H = GetHeight();
        const float cw = m_owner->GetCharWidthPixels(), ch = m_owner->GetCharHeightPixels();
        FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xF500, 0x8300, 255}), 0.f, 0.f, float(W0),
                 float(H));
        // The surface puts one-pixel lines on the pixels' centres itself.
        DrawLine(context, 0.f, 0.f, float(W0), 0.f, LGuiSolidBrush(LGuiColorAlpha{0x9100, 0x9100, 0x9100, 255}),
                 1.f, nullptr);
        if (!m_hasFont) {
            // The standard size in the view's backing pixels.
            m_font.CreateFromDialog(GetView(), 1.f, nullptr, kFontStyleOff, kFontStyleOff, kFontStyleOff,
                                    kFontStyleOff);
            m_hasFont = true;
        }
        // The caller's font is parked in previousFont and put back at the end, so a return added
        // in between would leave the bar's font in the context.
        context.previousFont.SetFont(context.font);
        context.font.SetFont(m_font);

        // The cross is drawn first because its left edge L limits the room for the message and the
        // buttons.
        m_painter.DrawCloseButton(context, m_close, W0, IsPushed(m_close.command), cw, ch);
        const int L = m_close.rect.left;
        const int gap = LInfoBarRound(2 * cw), m = LInfoBarRound(1.25f * cw);
        // B is the room the buttons need: their widths, a margin m before each, and one gap
        // between message and buttons. A bar 800 wide with cw 8 has L 752, gap 16 and m 10. One
        // button of 120 gives B 146 and leaves A 590 for the message.
        int widths[3] = {0, 0, 0};
        int B = 0;
        bool any = false;
        for (int i = 0; i < 3; ++i)
            if (m_buttons[i].text[0]) {
                widths[i] = MeasureCommandButtonWidth(context, m_buttons[i].text);
                B += widths[i] + m;
                any = true;
            }
        if (any)
            B += gap;
        const int A = L - gap - B;
        float w1 = 0, h1 = 0;
        const LDrawTextFormat one(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingEllipsis, false);
        MeasureText(context, w1, h1, m_message, LBoundingBox2T<float>{0, 0, 0, 0}, one);
        int T = 0, textH = 0;
        bool wrap = false;
        if (w1 <= float(A)) {
            T = int(std::ceil(w1));
            textH = int(std::ceil(h1));
            m_messageLines = m_message[0] ? 1 : 0;
        } else {
            // The message is too long for one line and is measured again within A. Many buttons in
            // a narrow window can push A to zero or below, so the box is kept at least 1 wide.
            wrap = true;
            float w2 = 0, h2 = 0;
            const LDrawTextFormat wrapped(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingEllipsis,
                                          false);
            MeasureText(context, w2, h2, m_message,
                        LBoundingBox2T<float>{0, 0, float(A > 1 ? A : 1), float(H > 1 ? H - 1 : 1)}, wrapped);
            T = int(std::ceil(w2));
            textH = int(std::ceil(h2));
            // The line count is the wrapped height over the height of one line, rounded: 31 over
            // 15.6 gives 2. It is taken before the height is cut to the bar.
            m_messageLines = h1 > 0 ? int(std::lround(float(textH) / h1)) : 1;
        }
        // The top pixel row belongs to the dividing line, hence H - 1 here and the + 1 in y.
        if (textH > H - 1)
            textH = H - 1;
        m_messageHeight = textH;
        // Message and buttons are centred as one block left of the cross. In the example a message
        // of 300 starts at (752 - 446) / 2 = 153 and the button runs from 479 to 599, leaving 153
        // on the right as well.
        int x = (L - (B + T)) / 2;
        const int y = (H - 1 - textH) / 2 + 1;
        if (m_message[0] && T > 0)
            _DrawText(context, m_message, x, y, T, textH, kAlignmentXLeft, kAlignmentYTop,
                      wrap ? kTextWrappingWrap : kTextWrappingNone, kTextTrimmingEllipsis, true);
        x += T;
        if (any)
            x += gap;
        for (int i = 0; i < 3; ++i)
            if (m_buttons[i].text[0]) {
                x += m;
                m_painter.DrawButton(context, m_buttons[i], x, widths[i], IsPushed(m_buttons[i].command), ch);
                x += widths[i];
            }
        context.font.SetFont(context.previousFont);
    }

private:
    // Both must match, so a pressed button looks released while the pointer is elsewhere and
    // pushed again when it returns.
    bool IsPushed(int command) const { return m_hovered == command && m_pressed == command; }
    // The command of the rectangle under the point, in the order button 1,
    // 2, 3, close; null for none.
    const int* RectCommandAt(int x, int y) const
    {
        // Returns a pointer so that no hit differs from any command value. It points into the
        // bar's own members, so Show can change what it refers to.
        for (const LInfoBarButton& b : m_buttons)
            if (b.text[0] && LInfoBarHit(b.rect, x, y))
                return &b.command;
        if (LInfoBarHit(m_close.rect, x, y))
            return &m_close.command;
        return nullptr;
    }
    int CommandAt(int x, int y) const
    {
        const int* command = RectCommandAt(x, y);
        return command ? *command : -1;
    }

    W* m_owner = nullptr;
    LMacWindow::LToolTip m_toolTip;
    bool m_shown = false;
    char m_message[260] = {};
    LInfoBarButton m_buttons[3];
    LInfoBarCloseButton m_close;
    // The value -1 means none, for both fields.
    int m_hovered = -1;
    int m_pressed = -1;
    LGuiFont m_font;
    bool m_hasFont = false;
    LInfoBarPainter m_painter;
    int m_messageHeight = 0;
    int m_messageLines = 0;
};
