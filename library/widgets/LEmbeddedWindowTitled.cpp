/*
 * Builds a panel with a painted title bar on top and relays clicks on that bar to the window
 * holding the panel. The bar has hover flags of its own but reads the title and the state of its
 * buttons from the panel through m_owner, which InitDialog sets. A click goes from the bar to the
 * panel's EvInterWinMessage, which passes it to the parent with the title bar id. The panel only
 * asks this way: SetCollapsed and SetRearrange store the outcome and repaint the bar.
 */
#include "library/widgets/LEmbeddedWindowTitled.h"

#include <cfloat>
#include <cmath>

#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"

namespace {

// Indexed by Icon, so the order here must follow the enum: kIconCollapsed is entry 0 and loads
// 333, kIconExpanded is entry 1 and loads 332.
constexpr int kIconResources[LEmbeddedWindowTitleBar::kIconCount] = {333, 332, 336, 335, 334, 337,
                                                                      338, 339, 340, 341, 342, 343};

// What stands in for a missing icon: a small triangle pointing right
// (collapsed), down (expanded), up or down.
void LTitledDrawArrow(LPaintContext& context, LEmbeddedWindowTitleBar::Icon icon, int x, int y, int w, int h)
{
    using Bar = LEmbeddedWindowTitleBar;
    const bool hover = icon == Bar::kIconCollapsedHover || icon == Bar::kIconExpandedHover ||
                       icon == Bar::kIconUpHover || icon == Bar::kIconDownHover;
    const bool refused = icon == Bar::kIconUpNotAllowed || icon == Bar::kIconDownNotAllowed;
    const int grey = refused ? 130 : hover ? 255 : 220;
    const LGuiSolidBrush brush(LGuiGreyOpaque8(grey));
    // The arrow is fitted to a centred square of the smaller dimension: a 20 by 10 area gives side
    // 10 and left x + 5.
    const int side = w < h ? w : h;
    const int left = x + (w - side) / 2, top = y + (h - side) / 2;
    switch (icon) {
    case Bar::kIconCollapsed:
    case Bar::kIconCollapsedHover:
        LPaintSurface::FillTriangle(context, brush, left, top, left + side, top + side / 2, left, top + side);
        break;
    case Bar::kIconExpanded:
    case Bar::kIconExpandedHover:
    case Bar::kIconDown:
    case Bar::kIconDownHover:
    case Bar::kIconDownNotAllowed:
        LPaintSurface::FillTriangle(context, brush, left, top, left + side, top, left + side / 2, top + side);
        break;
    default:
        LPaintSurface::FillTriangle(context, brush, left, top + side, left + side, top + side, left + side / 2,
                                    top);
        break;
    }
}

} // namespace

// ---- LEmbeddedWindowTitleSeparator

LEmbeddedWindowTitleSeparator::~LEmbeddedWindowTitleSeparator()
{
    DestroyPaintControl();
}

void LEmbeddedWindowTitleSeparator::Paint(LPaintContext& context)
{
    LRectangle r{};
    context.GetPaintRegion(r);
    FillRect(context, LGuiSolidBrush(LGuiGreyOpaque8(200)), float(r.left), float(r.top), float(r.right - r.left),
             float(r.bottom - r.top));
}

// ---- LEmbeddedWindowTitleBar

LEmbeddedWindowTitleBar::LEmbeddedWindowTitleBar(bool boldTitle) : m_boldTitle(boldTitle)
{
    m_background.LoadFromResource("331");
    m_backgroundActive.LoadFromResource("344");
    for (int i = 0; i < kIconCount; ++i)
        m_icons[i].LoadFromResource(kIconResources[i]);
}

LEmbeddedWindowTitleBar::~LEmbeddedWindowTitleBar()
{
    DestroyPaintControl();
}

int LEmbeddedWindowTitleBar::MoveUpX() const
{
    return GetWidth() - Margin() - IconWidth();
}

// Counted from the right edge: margin, up icon, a quarter-unit gap, then this icon. With a width
// of 200, a margin of 4, icons of 10 and a gap of 2, the up icon starts at 186 and this one at
// 174. InCollapseArea ends at this x even when the move buttons are hidden.
int LEmbeddedWindowTitleBar::MoveDownX() const
{
    return GetWidth() - IconWidth() - MapCharacterUnitsToPixelsX(0.25f) - IconWidth() - Margin();
}

// The title makes room for the arrow only when there is one: with a margin of 4 and an icon of 10
// it starts at 18, otherwise at 4.
int LEmbeddedWindowTitleBar::TitleX() const
{
    if (m_owner && m_owner->IsCollapseEnabled())
        return IconWidth() + 2 * Margin();
    return Margin();
}

void LEmbeddedWindowTitleBar::ShowTip(const char* text)
{
    if (m_owner)
        m_owner->UpdateTool(m_toolTip, m_id, text, nullptr, nullptr, 0);
}

void LEmbeddedWindowTitleBar::RemoveTip()
{
    if (PView* view = GetView())
        view->SetToolTip(nullptr);
}

void LEmbeddedWindowTitleBar::DrawIcon(LPaintContext& context, Icon icon, int x)
{
    const int w = IconWidth(), h = IconHeight();
    const int y = (GetHeight() - h) / 2;
    if (m_icons[icon].IsEmpty())
        LTitledDrawArrow(context, icon, x, y, w, h);
    else
        m_icons[icon].Draw(context.graphicsContext, x, y, w, h);
}

void LEmbeddedWindowTitleBar::Paint(LPaintContext& context)
{
    const int w = GetWidth(), h = GetHeight();
    const LGuiJPG& background = m_active ? m_backgroundActive : m_background;
    if (!background.IsEmpty())
        background.Draw(context.graphicsContext, 0, 0, w, h);
    else if (m_active)
        _FillRectGradient(context, LGuiColorAlpha{0x5000, 0x7800, 0xB400, 255},
                          LGuiColorAlpha{0x2800, 0x4600, 0x8200, 255}, true, 0, 0, w, h);
    else
        _FillRectGradient(context, LGuiGreyOpaque8(120), LGuiGreyOpaque8(80), true, 0, 0, w, h);
    if (!m_owner)
        return;
    if (m_owner->IsRearrangeShown()) {
        // Refusal is tested before hover, so a hover flag still set when a move becomes
        // unavailable does not light the button.
        DrawIcon(context,
                 !m_owner->MayMoveUp() ? kIconUpNotAllowed : m_hoverUp ? kIconUpHover : kIconUp, MoveUpX());
        DrawIcon(context,
                 !m_owner->MayMoveDown() ? kIconDownNotAllowed : m_hoverDown ? kIconDownHover : kIconDown,
                 MoveDownX());
    }
    if (m_owner->IsCollapseEnabled()) {
        const Icon arrow = m_owner->IsCollapsed() ? (m_hoverCollapse ? kIconCollapsedHover : kIconCollapsed)
                                                  : (m_hoverCollapse ? kIconExpandedHover : kIconExpanded);
        DrawIcon(context, arrow, Margin());
    }
    const char* title = m_owner->GetTitle();
    if (!title || !*title)
        return;
    LFontRestoreScope restore(context);
    context.font = m_titleFont;
    context.textColour = LGuiColorAlpha{m_titleColour.red, m_titleColour.green, m_titleColour.blue, 255};
    float tw = 0, th = 0;
    // The measured height serves to centre the title vertically: a bar of 24 and text of 16 give a
    // top of 4.
    MeasureText(context, tw, th, title, LBoundingBox2T<float>{0, 0, 0, 0}, LDrawTextFormat());
    _DrawText(context, title, float(TitleX()), float((h - th) / 2), FLT_MAX, FLT_MAX, kAlignmentXLeft,
              kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, true);
}

void LEmbeddedWindowTitleBar::EvMouseIn()
{
    LGuiCursor::SetCursorTypeArrow();
}

void LEmbeddedWindowTitleBar::EvMouseOut()
{
    if (!m_owner || !m_owner->IsCollapseEnabled())
        return;
    LGuiCursor::SetCursorTypeArrow();
    m_hoverCollapse = m_hoverDown = m_hoverUp = 0;
    Update();
    RemoveTip();
}

// Handles at most one hover change per event and returns after it; the next move settles the rest.
// A jump from the collapse area onto the up button first clears m_hoverCollapse, and the following
// event sets m_hoverUp.
void LEmbeddedWindowTitleBar::EvMouseMove(int x, int)
{
    if (!m_owner)
        return;
    bool arrow = true, over = false;
    if (m_owner->IsCollapseEnabled()) {
        over = InCollapseArea(x);
        if (over)
            LGuiCursor::SetCursorTypePointingHand();
        if (over != (m_hoverCollapse != 0)) {
            m_hoverCollapse = over ? 1 : 0;
            Update();
            if (over)
                ShowTip(m_owner->GetCollapseToolTip());
            return;
        }
        arrow = !over;
    }
    if (m_owner->IsRearrangeShown()) {
        if (m_owner->MayMoveUp()) {
            LGuiCursor::SetCursorTypePointingHand();
            const bool e = OnMoveUp(x);
            if (e != (m_hoverUp != 0)) {
                m_hoverUp = e ? 1 : 0;
                Update();
                if (e)
                    ShowTip(m_owner->GetMoveUpToolTip());
                return;
            }
            arrow = false;
            // Remembers that the pointer is on the up button, so that the code for the down button
            // does not remove its tip.
            over = over || e;
        }
        if (m_owner->MayMoveDown()) {
            LGuiCursor::SetCursorTypePointingHand();
            const bool f = OnMoveDown(x);
            if (f != (m_hoverDown != 0)) {
                m_hoverDown = f ? 1 : 0;
                Update();
                if (f)
                    ShowTip(m_owner->GetMoveDownToolTip());
            } else if (!over && !f) {
                RemoveTip();
            }
            return;
        }
    }
    if (arrow)
        LGuiCursor::SetCursorTypeArrow();
    if (!over)
        RemoveTip();
}

// Nothing is acted on at the press; the capture marks it for EvLButtonUp, which ignores a release
// that finds no capture.
void LEmbeddedWindowTitleBar::EvLButtonDown(int, int)
{
    SetCapture();
}

void LEmbeddedWindowTitleBar::EvLButtonUp(int x, int)
{
    if (!IsCaptured())
        return;
    ReleaseCapture();
    if (!m_owner)
        return;
    // The collapse area ends before MoveDownX and the buttons begin after it, so one release sends
    // at most one message.
    if (m_owner->IsCollapseEnabled() && InCollapseArea(x))
        SendParentInterWinMessage(kLTitledMsgCollapse, 0, 0);
    if (m_owner->IsRearrangeShown() && m_owner->MayMoveUp() && OnMoveUp(x)) {
        SendParentInterWinMessage(kLTitledMsgMove, 1, 0);
        // Called on both paths after the messages, so a release with an owner reports a title
        // click exactly once, whether or not it hit a button. The receiver of the move message
        // must leave the panel alive, since m_owner is used here.
        m_owner->EvTitleClicked();
        return;
    }
    if (m_owner->IsRearrangeShown() && m_owner->MayMoveDown() && OnMoveDown(x))
        SendParentInterWinMessage(kLTitledMsgMove, 0, 0);
    m_owner->EvTitleClicked();
}

// ---- LEmbeddedWindowTitled

LEmbeddedWindowTitled::LEmbeddedWindowTitled(int titleBarId, const char* title, bool scrollX, bool scrollY,
                                             bool flag, bool boldTitle)
    : LEmbeddedWindow(scrollX, scrollY, flag), m_title(title ? title : ""), m_titleBar(boldTitle),
      m_titleBarId(titleBarId)
{
    SetToolTips("Collapse/Expand", "Move Up", "Move Down");
}

LEmbeddedWindowTitled::~LEmbeddedWindowTitled() = default;

void LEmbeddedWindowTitled::SetToolTips(const char* collapse, const char* moveUp, const char* moveDown)
{
    LMacCopyLimited(m_collapseToolTip, sizeof m_collapseToolTip, collapse);
    LMacCopyLimited(m_moveUpToolTip, sizeof m_moveUpToolTip, moveUp);
    LMacCopyLimited(m_moveDownToolTip, sizeof m_moveDownToolTip, moveDown);
}

void LEmbeddedWindowTitled::SetRearrange(bool shown, bool mayMoveUp, bool mayMoveDown)
{
    m_rearrangeShown = shown ? 1 : 0;
    m_mayMoveUp = mayMoveUp ? 1 : 0;
    m_mayMoveDown = mayMoveDown ? 1 : 0;
    m_titleBar.Update();
}

// Each surface is added before the control with the same id is initialised on it. The title bar
// has its owner and font before InitPanel runs, so a subclass may use it there.
void LEmbeddedWindowTitled::InitDialog()
{
    // Zero means that no height was set beforehand; the default is two character heights rounded
    // to the nearest pixel, so 16.6 becomes 17.
    if (m_titleBarHeight == 0)
        m_titleBarHeight = int(std::floor(2.0 * GetCharHeightPixels() + 0.5));
    AddViewSurface(kSeparatorId1, LPaintControlFlags{});
    AddViewSurface(kSeparatorId2, LPaintControlFlags{});
    m_separator1.Init(*this, kSeparatorId1);
    m_separator2.Init(*this, kSeparatorId2);
    AddViewSurface(m_titleBarId, LPaintControlFlags{});
    m_titleBar.Init(*this, m_titleBarId);
    m_titleBar.SetOwner(this, m_titleBarId);
    m_titleBar.GetTitleFont().CreateFromDialog(GetRootView(), 1, m_titleBar.IsBoldTitle(), false);
    InitPanel();
    HandleInterWinMessage(*this, kLTitledMsgCollapse);
    HandleInterWinMessage(*this, kLTitledMsgMove);
}

void LEmbeddedWindowTitled::DestroyDialog()
{
    DestroyPanel();
    InterWinMessageHandlerDestroy();
}

void LEmbeddedWindowTitled::LayoutControls(int x, int y, int w, int h)
{
    // With horizontal scrolling the bar spans the whole content: a view of 300 with content of 450
    // gets a bar of 450, which also puts the move buttons at the content's right edge. The
    // subclass still receives the view's width.
    int t = w;
    if (m_scrollX) {
        int cw = 0, ch = 0;
        GetContentSize(cw, ch);
        if (w < cw)
            t = cw;
    }
    MoveControlPixels(m_titleBarId, x, y, t, m_titleBarHeight);
    LayoutPanelControls(x, y + m_titleBarHeight, w, h - m_titleBarHeight);
}

void LEmbeddedWindowTitled::EnableCollapse(bool enable)
{
    m_collapseEnabled = enable ? 1 : 0;
    // A panel left collapsed would have no arrow to open it again, so turning collapsing off
    // expands it, through the virtual SetCollapsed.
    if (!enable && m_collapsed)
        SetCollapsed(false);
}

// Stores the state and repaints the bar, no more. GetHeightInList answers with the new height at
// once, but hiding the controls and laying out the list again are up to the caller.
void LEmbeddedWindowTitled::SetCollapsed(bool collapsed)
{
    m_collapsed = collapsed ? 1 : 0;
    m_titleBar.Update();
}

void LEmbeddedWindowTitled::ShowControls(bool show)
{
    if (!m_rootView)
        return;
    for (PView* child : m_rootView->GetSubviews())
        if (child->GetTag() != m_titleBarId)
            child->SetHidden(!show);
}

void LEmbeddedWindowTitled::EvInterWinMessage(int msg, long a, long)
{
    PView* parent = GetParentHandle(m_rootView);
    switch (msg) {
    case kLTitledMsgCollapse:
        // The state asked for is the opposite of the current one, so an expanded panel sends 1 and
        // a collapsed one 0.
        SendInterWinMessage(parent, kLTitledMsgCollapse, m_titleBarId, m_collapsed ? 0 : 1);
        break;
    case kLTitledMsgTitle:
        SendInterWinMessage(parent, kLTitledMsgTitle, m_titleBarId, 0);
        break;
    case kLTitledMsgMove:
        SendInterWinMessage(parent, kLTitledMsgMove, m_titleBarId, a);
        break;
    default:
        break;
    }
}
