/*
 * Puts a row of image buttons and a centred caption into a window's title bar band. Init creates
 * the native view and links it to the strip. The view's DrawRect then calls back into
 * PaintCaptionToolbar, which lays the buttons out from left to right and hands the remaining space
 * to the caption. Mouse events are tested against the rectangles stored by the last paint, so
 * painting and hit testing share the same pixel coordinates. A click ends as a command sent to the
 * window, while hovering drives a single tooltip shared by the buttons. Native frames and tooltip
 * positions are in points, so pixel values are divided by the backing scale on the way out.
 */
#include "library/widgets/LCaptionToolbar.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "library/core/LString.h"
#include "library/core/LSystem.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LTooltip.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// int(v × s): the strip's sizes follow the backing scale.
int LCaptionToolbarScaled(double value, double scale)
{
    // The cast truncates, so 5 at scale 1.5 is 7.5 and becomes 7. Scaling parts and adding them
    // can therefore differ from scaling their sum: 20 and two 1s at 1.5 give 30 + 2 = 32, not 33.
    return int(value * scale);
}

} // namespace

// ---- LCaptionToolbarCocoaView

LCaptionToolbarCocoaView::LCaptionToolbarCocoaView(PRect frame, int cid, LMacWindow* window)
    : LCocoaPaintControlImpl(frame, cid, window)
{
}

// Builds the view only once the platform window, root view and content view are all known, so a
// null result leaves the window untouched. The id and pointer stored on the root view are what the
// two lookup functions below depend on.
LCaptionToolbarCocoaView* LCaptionToolbarCocoaView::Add(int cid, LMacWindow& window)
{
    PWindow* platform = window.GetCocoaWindow();
    PView* root = window.GetRootView();
    PView* content = platform ? platform->GetContentView() : nullptr;
    if (!platform || !root || !content)
        return nullptr;
    // Right of the window's own buttons: all three, or a close button alone.
    const unsigned style = platform->GetStyleMask();
    double left = 10;
    if (style & (PWindowStyleResizable | PWindowStyleMiniaturizable))
        left = 80;
    else if (style & PWindowStyleClosable)
        left = 80;
    const double scale = window.GetBackingScaleFactor();
    const PRect contentFrame = content->GetFrame();
    // The band begins where the content view's height ends and runs to the right edge. The title
    // bar height comes in pixels and the frame is in points, so 56 pixels at scale 2 make a frame
    // 28 high.
    const PRect frame = PRectMake(left, contentFrame.size.height, contentFrame.size.width - left,
                                  LMacWindow::GetTitleBarHeightPixels(root) / scale);
    auto* view = new (std::nothrow) LCaptionToolbarCocoaView(frame, cid, &window);
    if (!view)
        return nullptr;
    platform->AddTitleBarView(view);
    // Drops the reference held since creation, after AddTitleBarView has handed the view to the
    // window. Releasing before that call could destroy the view.
    view->Release(); // the window keeps it
    root->SetAssociatedNumber(kLWindowCaptionToolbarIdKey, cid);
    root->SetAssociatedPointer(kLWindowCaptionToolbarViewKey, view);
    return view;
}

int LCaptionToolbarCocoaView::CaptionToolbarIdForWindow(const LMacWindow& window)
{
    PView* root = window.GetRootView();
    return root ? int(root->GetAssociatedNumber(kLWindowCaptionToolbarIdKey, 0)) : 0;
}

LCaptionToolbarCocoaView* LCaptionToolbarCocoaView::CaptionToolbarViewForWindow(const LMacWindow& window)
{
    return static_cast<LCaptionToolbarCocoaView*>(window.GetCaptionToolbarView());
}

void LCaptionToolbarCocoaView::DrawRect(PGC* gc, PRect dirty)
{
    // The strip's destructor clears this pointer, so a view that outlives its strip draws nothing.
    if (!m_captionToolbar || !gc)
        return;
    // Drawing is in pixels.
    LPaintContext context;
    const bool scaled = context.BeginPaintInPixels(gc, this, dirty, m_captionToolbar->GetScale());
    m_captionToolbar->PaintCaptionToolbar(context);
    // The graphics state is restored only when BeginPaintInPixels reported true, which keeps the
    // context's state stack balanced.
    if (scaled)
        PGCRestoreGState(gc);
}

// ---- LCaptionToolbarButton

LCaptionToolbarButton::LCaptionToolbarButton(LCaptionToolbar& owner, int imageId, int command, const char* tooltip)
    : m_owner(owner), m_command(command), m_tooltip(tooltip), m_imageId(imageId)
{
    const double s = owner.GetScale();
    LoadBitmap(s);
    m_width = m_height = LCaptionToolbarScaled(20, s);
}

// Reduces the scale to one of two picture sizes and reloads only when that choice changes, so
// calling it on every paint is cheap. Scales 1.5 and 3 both select 2.0, while 1.25 selects 1.0.
// The stored scale starts at 0, which makes the first call load. If the double-size resource
// cannot be loaded, the plain image id is tried.
void LCaptionToolbarButton::LoadBitmap(double scale)
{
    const double wanted = scale >= 1.5 ? 2.0 : 1.0;
    if (m_bitmapScale == wanted)
        return;
    m_bitmapScale = wanted;
    m_bitmap.Invalidate();
    // A missing image leaves the button without one; it still reacts.
    if (wanted == 2.0) {
        char name[24];
        std::snprintf(name, sizeof name, "%d@2x", m_imageId);
        if (m_bitmap.LoadFromResource(name))
            return;
    }
    m_bitmap.LoadFromResource(m_imageId);
}

// Records the button's rectangle as well as drawing it, and Contains and the tooltip placement
// read that rectangle later. With a 56-pixel bar at scale 2, m_y is (56 - 32) / 2 = 12, the sides
// are 40 and the inset is 8 / 2 = 4. Disabled wins over pressed, and pressed wins over hot.
void LCaptionToolbarButton::Paint(LPaintContext& context, int x)
{
    const double s = m_owner.GetScale();
    // The window may have moved to a screen of another scale.
    LoadBitmap(s);
    m_x = x;
    m_y = (m_owner.GetBarHeight() - LCaptionToolbarScaled(16, s)) / 2;
    m_width = m_height = LCaptionToolbarScaled(20, s);
    const int inset = LCaptionToolbarScaled(4, s) / 2;
    if (!m_enabled)
        PaintImage(context, m_bitmap.GetDisabled().GetImage(), m_x + inset, m_y);
    else if (m_pressed)
        PaintDown(context);
    else if (m_hot)
        PaintHot(context);
    else
        PaintImage(context, m_bitmap.GetEnabledImage(), m_x + inset, m_y);
}

void LCaptionToolbarButton::PaintDown(LPaintContext& context)
{
    PaintFilled(context, 190, 210, 252);
}

void LCaptionToolbarButton::PaintHot(LPaintContext& context)
{
    PaintFilled(context, 225, 239, 251);
}

void LCaptionToolbarButton::PaintFilled(LPaintContext& context, unsigned char red, unsigned char green,
                                        unsigned char blue)
{
    FillRect(context, LGuiSolidBrush(LGuiColorOpaque8(red, green, blue)), float(m_x), float(m_y), float(m_width),
             float(m_height));
    // Half-pixel offsets put the centre of the one-pixel stroke on pixel centres, so the edge
    // stays sharp and inside the filled square.
    const LBoundingBox2T<float> edge{m_x + 0.5f, m_y + 0.5f, m_x + m_width - 0.5f, m_y + m_height - 0.5f};
    DrawRectangle(context, edge, LGuiSolidBrush(LGuiColorOpaque8(151, 207, 253)), 1, nullptr);
    const int inset = LCaptionToolbarScaled(4, m_owner.GetScale()) / 2;
    PaintImage(context, m_bitmap.GetEnabledImage(), m_x + inset, m_y + inset);
}

void LCaptionToolbarButton::PaintImage(LPaintContext& context, PImage* image, int x, int y)
{
    if (!image)
        return;
    const int side = LCaptionToolbarScaled(16, m_owner.GetScale());
    DrawImage(context, image, float(x), float(y), float(side), float(side), 1.0f);
}

// Both edges count as inside. Neighbours still do not overlap, because PaintCaptionToolbar
// advances by more than a button's width: at scale 1 the first covers 0 to 20 and the second
// starts at 22.
bool LCaptionToolbarButton::Contains(int x, int y) const
{
    return x >= m_x && x <= m_x + m_width && y >= m_y && y <= m_y + m_height;
}

void LCaptionToolbarButton::EvMouseOut()
{
    if (!m_enabled || !(m_hot || m_pressed))
        return;
    m_hot = m_pressed = false;
    m_owner.Redraw();
}

void LCaptionToolbarButton::EvLButtonUp()
{
    if (!m_enabled)
        return;
    // The state change and redraw come before SendCommand because the command may delete the strip
    // and this button with it. Nothing here may touch a member after that call.
    m_pressed = false;
    m_owner.Redraw();
    if (LWindow* window = m_owner.GetToolbarWindow())
        window->SendCommand(m_command);
}

// ---- LCaptionToolbar

LCaptionToolbar::LCaptionToolbar()
{
    m_tooltip = new (std::nothrow) LCocoaTooltipImpl(nullptr, false);
}

// Undoes the links from outside in: mouse events stop first, then the view forgets the strip, then
// the tooltip leaves its parent window and is closed. The buttons go last, since the earlier steps
// could still lead to them.
LCaptionToolbar::~LCaptionToolbar()
{
    MouseHandlerDestroy();
    if (m_view) {
        // The window may keep the view; it must not paint through us.
        m_view->SetCaptionToolbar(nullptr);
        if (m_viewRetained)
            m_view->Release();
        m_view = nullptr;
    }
    if (m_tooltip) {
        m_tooltip->Hide();
        if (PWindow* parent = m_tooltip->GetParentWindow())
            parent->RemoveChildWindow(m_tooltip);
        m_tooltip->Close();
        m_tooltip->Release();
        m_tooltip = nullptr;
    }
    // Emptied before the buttons are deleted, so the map never holds pointers to freed buttons.
    m_buttonsByCommand.Clear();
    while (m_first) {
        LCaptionToolbarButton* button = m_first;
        // The successor has to be read before the button holding it is deleted.
        m_first = button->next;
        delete button;
    }
    m_last = nullptr;
}

// Falls back to 1.0 before Init, when there is no window to ask.
double LCaptionToolbar::GetScale() const
{
    return m_window ? m_window->GetBackingScaleFactor() : 1.0;
}

int LCaptionToolbar::GetBarHeight() const
{
    return m_window ? LMacWindow::GetTitleBarHeightPixels(m_window->GetRootView()) : 0;
}

void LCaptionToolbar::Redraw()
{
    if (m_view)
        m_view->SetNeedsDisplay();
}

void LCaptionToolbar::Init(LWindow& window, const LKeyToCommandMap* keys, unsigned long keyCount)
{
    // Set by the first call even when creating the view then fails, so a second Init does nothing
    // in either case.
    if (m_window)
        return;
    m_window = &window;
    m_keys = keys;
    // A null table forces the count to zero, whatever the caller passed.
    m_keyCount = keys ? keyCount : 0;
    m_view = LCaptionToolbarCocoaView::Add(kLCaptionToolbarControlId, window);
    if (!m_view)
        return;
    m_view->SetCaptionToolbar(this);
    MouseHandlerInit(window, m_view);
    unsigned char major = 0, minor = 0;
    LGetOSVersion(major, minor);
    if (major > 10) {
        // On these systems the strip holds its own reference to the view, and m_viewRetained tells
        // the destructor to give it back exactly once.
        m_view->Retain();
        m_viewRetained = true;
    }
    // PaintCaption draws the caption itself, so the platform title is blanked to avoid showing
    // two.
    if (PWindow* platform = window.GetCocoaWindow())
        platform->SetTitle("");
}

// Ignored before Init. Buttons are appended at the tail, so they appear from left to right in the
// order they were added. The list owns them, and the map is only a way for EnableButton to find
// one by command.
void LCaptionToolbar::AddButton(int imageId, int command, const char* tooltip)
{
    if (!m_window)
        return;
    auto* button = new (std::nothrow) LCaptionToolbarButton(*this, imageId, command, tooltip);
    if (!button)
        return;
    if (m_last)
        m_last->next = button;
    else
        m_first = button;
    m_last = button;
    m_buttonsByCommand.SetValue(command, button);
    Redraw();
}

void LCaptionToolbar::EnableButton(int command, bool enable)
{
    if (!m_window)
        return;
    LCaptionToolbarButton* none = nullptr;
    LCaptionToolbarButton* button = m_buttonsByCommand.GetValue(command, none);
    // An unknown command yields the null default and is ignored, and an unchanged state costs no
    // redraw.
    if (!button || button->m_enabled == enable)
        return;
    button->m_enabled = enable;
    Redraw();
}

void LCaptionToolbar::PaintCaptionToolbar(LPaintContext& context)
{
    // The buttons' places do not depend on which part is repainted: their
    // rectangles are the ones the mouse is tested against.
    int x = 0;
    const double s = GetScale();
    for (LCaptionToolbarButton* button = m_first; button; button = button->next) {
        button->Paint(context, x);
        // Each step is a button width plus a scaled unit on both sides: 22 at scale 1, 44 at scale
        // 2. After three buttons at scale 1, x is 66, which becomes the leftmost position allowed
        // for the caption.
        x += LCaptionToolbarScaled(20, s) + 2 * LCaptionToolbarScaled(1, s);
    }
    PaintCaption(context, x);
}

// Centres the caption over the whole view rather than over the space beside the buttons, and moves
// it right only when it would run into them.
void LCaptionToolbar::PaintCaption(LPaintContext& context, int x0)
{
    if (!m_window || !m_view)
        return;
    char caption[260];
    LMacWindow::GetCaption(m_window->GetRootView(), caption, sizeof(caption));
    if (!caption[0])
        return;
    const double s = GetScale();
    const PRect bounds = m_view->GetBounds();
    // View bounds are in points, while the text is measured and drawn in pixels.
    const int right = int(bounds.size.width * s), bottom = int(bounds.size.height * s);
    LGuiFont font;
    font.CreateFromDialog(m_view, 1.0f, nullptr, kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource,
                          kFontStyleFromSource);
    // The caller's font is kept here and put back at the end. The dialog font has to be in the
    // context before MeasureText, or the width would belong to another font.
    LGuiFont saved(context.font);
    context.previousFont.SetFont(context.font);
    context.font.SetFont(font);
    const PColor colour = PColorWindowFrameText();
    context.textColour = LGuiColorAlpha{LGuiColorChannel(colour.red), LGuiColorChannel(colour.green),
                                        LGuiColorChannel(colour.blue), uint8_t(colour.alpha * 255)};
    float width = 0, height = 0;
    const LDrawTextFormat oneLine(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false);
    MeasureText(context, width, height, caption, LBoundingBox2T<float>{}, oneLine);
    const int w = int(std::ceil(width)), h = int(std::ceil(height));
    // With right at 600 and x0 at 66, a text 200 wide starts at (600 - 200) / 2 = 200. One 520
    // wide would start at 40, so it is moved to 66 and has 534 pixels before the ellipsis cuts it.
    const int x = (right - w) / 2 > x0 ? (right - w) / 2 : x0;
    const int y = (GetBarHeight() - h) / 2;
    if (right > x && bottom > y)
        _DrawText(context, caption, x, y, right - x, bottom - y, kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone,
                  kTextTrimmingEllipsis, true);
    context.font.SetFont(saved);
}

LCaptionToolbarButton* LCaptionToolbar::ButtonAt(int x, int y) const
{
    for (LCaptionToolbarButton* button = m_first; button; button = button->next)
        if (button->Contains(x, y))
            return button;
    return nullptr;
}

// Stops at the first button containing the point, makes it hot if enabled and updates the tooltip.
// True means the point lies on a button. The redraw is requested only when the button turns hot,
// not on further moves inside it.
bool LCaptionToolbar::EvMouseMove(int x, int y)
{
    for (LCaptionToolbarButton* button = m_first; button; button = button->next) {
        if (!button->Contains(x, y)) {
            button->EvMouseOut();
            continue;
        }
        if (button->m_enabled && !button->m_hot) {
            button->m_hot = true;
            Redraw();
        }
        UpdateToolTip(button);
        return true;
    }
    return false;
}

// A disabled button still consumes the press: the result is true, but no pressed look or redraw
// follows.
bool LCaptionToolbar::EvLButtonDown(int x, int y)
{
    LCaptionToolbarButton* button = ButtonAt(x, y);
    if (!button)
        return false;
    if (button->m_enabled) {
        button->m_pressed = true;
        Redraw();
    }
    return true;
}

bool LCaptionToolbar::EvLButtonUp(int x, int y)
{
    LCaptionToolbarButton* button = ButtonAt(x, y);
    if (!button)
        return false;
    // The command may close the window and delete this strip.
    button->EvLButtonUp();
    return true;
}

bool LCaptionToolbar::EvMouseOut()
{
    for (LCaptionToolbarButton* button = m_first; button; button = button->next)
        button->EvMouseOut();
    if (m_tooltip)
        m_tooltip->Hide();
    // Forgetting the button lets the next visit to the same one show its tip again.
    m_tooltipButton = nullptr;
    return true;
}

void LCaptionToolbar::UpdateToolTip(LCaptionToolbarButton* button)
{
    if (!button || !button->m_enabled) {
        if (m_tooltip)
            m_tooltip->Hide();
        // Coming back to the button shows its tip again.
        m_tooltipButton = nullptr;
        return;
    }
    // Mouse moves within one button stop here, so the tip is not rebuilt and repositioned for each
    // of them.
    if (button == m_tooltipButton)
        return;
    m_tooltipButton = button;
    const int gap = LCaptionToolbarScaled(5, GetScale());
    // The tip hangs below and to the right of the button. At scale 2, a button at 44, 12 with
    // sides of 40 and a gap of 10 gives 94, 62, which the other overload turns into the point 47,
    // 31.
    const int left = button->m_x + button->m_width + gap, top = button->m_y + button->m_height + gap;
    UpdateToolTip(button->m_tooltip, button->m_command, LRectangle{left, top, left, top});
}

void LCaptionToolbar::UpdateToolTip(const char* text, int command, const LRectangle& where)
{
    if (!m_tooltip || !m_view || !m_window)
        return;
    LStringLongTemplate<char> shown;
    shown.Append(text ? text : "");
    unsigned long index = 0;
    // The shortcut is appended only when the key table has an entry for the command: a tip "Open"
    // whose key describes itself as "Ctrl+O" reads "Open (Ctrl+O)".
    if (m_keys && FindKey(m_keys, m_keyCount, command, index)) {
        char key[260];
        m_keys[index].key.GetDescription(key);
        shown.tsprintfappend(" (%s)", key);
    }
    m_tooltip->SetText(shown.GetString());
    m_tooltip->SetTooltipPlace(0);
    const double s = GetScale();
    m_tooltip->MoveToPointAtControl(PPointMake(where.left / s, where.top / s), m_view);
    if (PWindow* platform = m_window->GetCocoaWindow()) {
        // The tooltip is re-parented only when it belongs to another window or to none, and it
        // leaves the former parent before joining the new one.
        if (m_tooltip->GetParentWindow() != platform) {
            if (PWindow* former = m_tooltip->GetParentWindow())
                former->RemoveChildWindow(m_tooltip);
            platform->AddChildWindow(m_tooltip);
        }
    }
    m_tooltip->Show();
}
