/*
 * Shows short text tips in floating panels, beside a control or at a screen position. A window's
 * tip functions create a panel on first use, attach it to the window, give it text, then place it
 * and call Show, which does nothing without a visible parent. Placing measures the text through
 * the view, tries places around a point P until the panel fits the screen, and sizes view and
 * panel together. Show starts a timer and press monitors; they and the parent's observer lead to
 * Hide, which takes timer and monitors down again.
 */
#include "mac/controls/LTooltip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// The small interface font size, which tips use.
constexpr double kLTooltipFontSize = 11;
// The edge of a tip, in the controls' shadow grey.
constexpr double kLTooltipEdgeGrey = 0.55;

// Null and the empty string are different texts here. With hasText false, null counts as the same
// but "" as a change.
bool LTooltipSameText(bool hasText, const char* current, const char* text)
{
    if (!text)
        return !hasText;
    return hasText && std::strcmp(current, text) == 0;
}

// Shared edges count as inside. In an outer width of 1440 from 0, a tip at x 1200 fits with a
// width of 240 and not with 241.
bool LTooltipRectInside(PRect inner, PRect outer)
{
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

void LTooltipAddTriangle(PGC* gc, PPoint a, PPoint b, PPoint tip)
{
    PGCMoveToPoint(gc, a.x, a.y);
    PGCAddLineToPoint(gc, b.x, b.y);
    PGCAddLineToPoint(gc, tip.x, tip.y);
    PGCClosePath(gc);
}

} // namespace

// The view.

LCocoaTooltipView::LCocoaTooltipView(PRect frame, const char* text, bool bubble)
    : PView(frame), m_layout(PTextLayoutCreate()), m_arrowSide(bubble ? kLTooltipArrowTop : kLTooltipArrowNone),
      m_bubble(bubble), m_arrowSize(bubble ? 7.0f : 0.0f), m_textMargin(bubble ? 5.0f : 2.0f),
      m_cornerRadius(bubble ? 3.0f : 0.0f)
{
    // The font has to be on the layout before SetText runs, because SetText reads it back from
    // there and applies it again.
    PFont* font = PFontCreateSystemFont(kLTooltipFontSize);
    ApplyFont(font);
    if (font)
        font->Release();
    PTextLayoutSetAlignment(m_layout, PTextAlignment::Left);
    SetText(text);
    m_textFrame = PRectMake(0, 0, frame.size.width, frame.size.height);
}

LCocoaTooltipView::~LCocoaTooltipView()
{
    PTextLayoutRelease(m_layout);
}

void LCocoaTooltipView::ApplyFont(PFont* font)
{
    PTextLayoutSetFont(m_layout, font);
    PTextLayoutSetForegroundColor(m_layout, PColor{0, 0, 0, 1});
}

void LCocoaTooltipView::SetText(const char* text)
{
    if (LTooltipSameText(m_hasText, m_text.GetString(), text))
        return;
    m_hasText = text != nullptr;
    m_text = LStringLongTemplate<char>(text ? text : "");
    // Setting the text resets its attributes: the font comes back.
    PFont* font = PTextLayoutGetFont(m_layout);
    // The layout may drop its font while the text is replaced, so a reference is held until
    // ApplyFont has put it back.
    if (font)
        font->Retain();
    PTextLayoutSetText(m_layout, m_text.GetString(), m_text.GetLength());
    ApplyFont(font);
    if (font)
        font->Release();
    PTextLayoutSetAlignment(m_layout, PTextAlignment::Left);
    SetNeedsDisplay();
}

// Takes the width of the whole box and keeps what the margins leave: a bubble with margins of 5
// turns 200 into 190. The frame follows at the next Relayout.
void LCocoaTooltipView::SetMaxWidthPts(float width)
{
    if (width > 2 * m_textMargin)
        m_maxTextWidth = width - 2 * m_textMargin;
}

void LCocoaTooltipView::SetFontSizePts(float size)
{
    if (!(size > 0))
        return;
    const float ratio = LMacFontSizeGetRatio();
    // The fraction is cut before the division: 13.7 with a ratio of 1.25 gives 13 / 1.25 = 10.4. A
    // ratio that is not positive counts as 1.
    PFont* font = PFontCreateSystemFont(std::trunc(size) / (ratio > 0 ? ratio : 1));
    if (!font)
        return;
    ApplyFont(font);
    font->Release();
}

PSize LCocoaTooltipView::SizeText()
{
    if (!m_hasText)
        return PSize{};
    PTextLayoutSetContainerSize(m_layout, PSizeMake(m_maxTextWidth, kLTooltipMaxTextHeight));
    return PTextLayoutGetUsedRect(m_layout).size;
}

PSize LCocoaTooltipView::SizeTextContainer()
{
    const PSize text = SizeText();
    return PSizeMake(text.width + 2 * m_textMargin, text.height + 2 * m_textMargin);
}

// The side is a parameter so that IsTooltipFit can measure a place without touching the view's own
// side. In a bubble, text of 100 by 14 has a box of 110 by 24; an arrow on top makes it 110 by 31,
// one on a corner 117 by 31. A plain tip has an arrow size of 0, so the side changes nothing.
PSize LCocoaTooltipView::GetSizeWithArrow(int side)
{
    PSize size = SizeTextContainer();
    switch (side) {
    case kLTooltipArrowTop:
    case kLTooltipArrowBottom:
        size.height += m_arrowSize;
        break;
    case kLTooltipArrowLeft:
    case kLTooltipArrowRight:
        size.width += m_arrowSize;
        break;
    case kLTooltipArrowTopRight:
    case kLTooltipArrowTopLeft:
    case kLTooltipArrowBottomRight:
    case kLTooltipArrowBottomLeft:
        size.width += m_arrowSize;
        size.height += m_arrowSize;
        break;
    default:
        break;
    }
    return size;
}

PSize LCocoaTooltipView::GetSize()
{
    return m_hasText ? GetSizeWithArrow(m_arrowSide) : PSize{};
}

// Uses the current arrow side, so SetArrowSide has to come first. The box moves down for an arrow
// at the top and right for one at the left; room at the bottom or right lies beyond the box and
// needs no move.
void LCocoaTooltipView::Relayout()
{
    const PSize size = GetSize();
    SetFrameSize(size);
    const PSize text = SizeTextContainer();
    const double a = m_arrowSize;
    PPoint origin{};
    switch (m_arrowSide) {
    case kLTooltipArrowTop:
    case kLTooltipArrowTopRight:
        origin = PPointMake(0, a);
        break;
    case kLTooltipArrowTopLeft:
        origin = PPointMake(a, a);
        break;
    case kLTooltipArrowBottomLeft:
    case kLTooltipArrowLeft:
        origin = PPointMake(a, 0);
        break;
    default:
        break;
    }
    m_textFrame = PRect{origin, text};
    SetNeedsDisplay();
}

void LCocoaTooltipView::DrawRect(PGC* gc, PRect)
{
    if (!m_hasText)
        return;
    // The half point inset keeps the 1 point line inside the box: 0 to 100 becomes 0.5 to 99.5,
    // and the edge covers 0 to 1 and 99 to 100.
    const PRect body = PRectMake(m_textFrame.origin.x + 0.5, m_textFrame.origin.y + 0.5, m_textFrame.size.width - 1,
                                 m_textFrame.size.height - 1);
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, body, m_cornerRadius);
    // The arrow's base lies on the inset box and its tip on the view's edge, in the room that
    // Relayout left. With a box 100 wide, midX is 0.5 + 99 / 2 = 50, so a top arrow runs from 43
    // to 57 and ends at 50, 0. Corner arrows have a slanted base across the corner.
    if (m_bubble) {
        const double a = m_arrowSize;
        const double left = body.origin.x, top = body.origin.y;
        const double right = left + body.size.width, bottom = top + body.size.height;
        const double midX = left + body.size.width / 2, midY = top + body.size.height / 2;
        const PSize view = GetFrame().size;
        switch (m_arrowSide) {
        case kLTooltipArrowTop:
            LTooltipAddTriangle(gc, PPointMake(midX - a, top), PPointMake(midX + a, top), PPointMake(midX, 0));
            break;
        case kLTooltipArrowTopRight:
            LTooltipAddTriangle(gc, PPointMake(right - a, top), PPointMake(right, top + a), PPointMake(view.width, 0));
            break;
        case kLTooltipArrowTopLeft:
            LTooltipAddTriangle(gc, PPointMake(left + a, top), PPointMake(left, top + a), PPointMake(0, 0));
            break;
        case kLTooltipArrowBottom:
            LTooltipAddTriangle(gc, PPointMake(midX - a, bottom), PPointMake(midX + a, bottom),
                                PPointMake(midX, view.height));
            break;
        case kLTooltipArrowBottomRight:
            LTooltipAddTriangle(gc, PPointMake(right - a, bottom), PPointMake(right, bottom - a),
                                PPointMake(view.width, view.height));
            break;
        case kLTooltipArrowBottomLeft:
            LTooltipAddTriangle(gc, PPointMake(left + a, bottom), PPointMake(left, bottom - a),
                                PPointMake(0, view.height));
            break;
        case kLTooltipArrowLeft:
            LTooltipAddTriangle(gc, PPointMake(left, midY - a), PPointMake(left, midY + a), PPointMake(0, midY));
            break;
        case kLTooltipArrowRight:
            LTooltipAddTriangle(gc, PPointMake(right, midY - a), PPointMake(right, midY + a),
                                PPointMake(view.width, midY));
            break;
        default:
            break;
        }
    }
    PGCSetFillColor(gc, kLTooltipFillGrey, kLTooltipFillGrey, kLTooltipFillGrey, 1);
    PGCSetStrokeColor(gc, kLTooltipEdgeGrey, kLTooltipEdgeGrey, kLTooltipEdgeGrey, 1);
    PGCSetLineWidth(gc, 1);
    PGCDrawPath(gc, PPathDrawingMode::FillStroke);
    PTextLayoutSetContainerSize(m_layout, PSizeMake(m_maxTextWidth, kLTooltipMaxTextHeight));
    PTextLayoutDraw(m_layout, gc,
                    PPointMake(m_textFrame.origin.x + m_textMargin, m_textFrame.origin.y + m_textMargin));
}

// The panel.

LCocoaTooltipImpl::LCocoaTooltipImpl(const char* text, bool bubble)
    : PWindow(PRect{}, 0, true), m_bubble(bubble)
{
    SetBackgroundColor(0, 0, 0, 0);
    SetIgnoresMouseEvents(true);
    SetLevel(PWindowLevelFloating);
    m_text = LStringLongTemplate<char>(text ? text : "");
    // The 1 by 1 frame is just large enough for the size test in SetText, so a panel made without
    // text is laid out when its first text arrives.
    m_view = new LCocoaTooltipView(PRectMake(0, 0, 1, 1), text, bubble);
    SetContentView(m_view);
    if (text && *text) {
        m_view->Relayout();
        ResizeContent();
    }
}

// The monitors, the timer and the observer lead back to this panel through plain pointers, so they
// have to go before the object does.
LCocoaTooltipImpl::~LCocoaTooltipImpl()
{
    RemoveMonitors();
    InvalidateTimer();
    SetParentWindow(nullptr);
    if (m_view)
        m_view->Release();
}

// A new text is laid out at once around the stored point and place, so the tip changes size
// without another move. An empty m_text makes the Move functions return early.
void LCocoaTooltipImpl::SetText(const char* text)
{
    if (LTooltipSameText(true, m_text.GetString(), text ? text : ""))
        return;
    m_text = LStringLongTemplate<char>(text ? text : "");
    if (!text)
        return;
    m_view->SetText(text);
    const PSize size = m_view->GetFrame().size;
    if (size.width >= 1 && size.height >= 1)
        UpdateTooltip();
}

// The place is the table index. Places 0 to 2 lie below P and carry the arrow on top, 3 to 5 lie
// above, 6 to the right and 7 to the left. The order has to match OffsetTooltipRect, or the arrow
// would point away from P.
int LCocoaTooltipImpl::GetArrowSideFor(int place)
{
    static const int sides[] = {kLTooltipArrowTopLeft,    kLTooltipArrowTop,        kLTooltipArrowTopRight,
                                kLTooltipArrowBottomLeft, kLTooltipArrowBottom,     kLTooltipArrowBottomRight,
                                kLTooltipArrowLeft,       kLTooltipArrowRight};
    return place >= 0 && place < 8 ? sides[place] : kLTooltipArrowNone;
}

// Screen y runs up, so moving down by the height puts the top edge at P. With P at 500, 400 and a
// size of 110 by 31, place 1 gives the origin 445, 369. Place 3 takes the default: its lower left
// corner already lies on P.
PRect LCocoaTooltipImpl::OffsetTooltipRect(PRect rect) const
{
    const float w = float(rect.size.width), h = float(rect.size.height);
    float dx = 0, dy = 0;
    switch (m_place) {
    case 0:
        dy = -h;
        break;
    case 1:
        dx = -w / 2;
        dy = -h;
        break;
    case 2:
        dx = -w;
        dy = -h;
        break;
    case 4:
        dx = -w / 2;
        break;
    case 5:
        dx = -w;
        break;
    case 6:
        dy = -h / 2;
        break;
    case 7:
        dx = -w;
        dy = -h / 2;
        break;
    default:
        break;
    }
    return PRectMake(rect.origin.x + dx, rect.origin.y + dy, rect.size.width, rect.size.height);
}

// Tests m_place at the size its own arrow side needs. View and window stay unchanged, which lets
// callers try places in a loop. Without a screen no place fits.
bool LCocoaTooltipImpl::IsTooltipFit()
{
    PScreen* main = PBackendGetScreen(GetBackend(), 0);
    if (!main)
        return false;
    const PSize size = m_view->GetSizeWithArrow(GetArrowSideFor(m_place));
    return LTooltipRectInside(OffsetTooltipRect(PRect{m_point, size}), main->GetFrame());
}

// The order matters: the side decides the size, Relayout puts that size on the view, and the
// panel's offset is worked out from it.
void LCocoaTooltipImpl::UpdateTooltip()
{
    m_view->SetArrowSide(GetArrowSideFor(m_place));
    m_view->Relayout();
    SetFrame(OffsetTooltipRect(PRect{m_point, m_view->GetFrame().size}), false);
    ResizeContent();
    m_view->SetNeedsDisplay();
}

void LCocoaTooltipImpl::ResizeContent()
{
    const PSize size = m_view->GetFrame().size;
    const PRect content = GetContentRect();
    if (content.size.width != size.width || content.size.height != size.height)
        SetFrame(FrameRectForContentRect(PRect{content.origin, size}), false);
    m_view->SetFrameSize(size);
}

// Keeps the current place while it fits, so a moving tip does not jump between sides. Otherwise
// places 0 to 5 are tried in order. On a 1440 wide screen with P at 1400, 500 and a bubble text of
// 100 by 14, place 0 reaches 1517 and place 1 reaches 1455, but place 2 ends at 1400 and is taken.
// If none fits, place 0 is used.
void LCocoaTooltipImpl::MoveToScreenPoint(PPoint point)
{
    if (m_text.IsEmpty())
        return;
    m_point = point;
    if (!IsTooltipFit()) {
        const int current = m_place;
        bool found = false;
        for (int place = 0; place <= 5 && !found; ++place) {
            if (place == current)
                continue;
            m_place = place;
            found = IsTooltipFit();
        }
        if (!found)
            m_place = 0;
    }
    UpdateTooltip();
}

void LCocoaTooltipImpl::MoveToScreenPixel(int x, int y)
{
    PScreen* screen = nullptr;
    const PRect points = LMacWindow::ConvertScreenRectPixelsToPoints(PRectMake(x, y, 1, 1), &screen);
    MoveToScreenPoint(points.origin);
}

void LCocoaTooltipImpl::MoveToPointAtControl(PPoint point, PView* control)
{
    if (m_text.IsEmpty() || !control || !control->GetWindow())
        return;
    m_control = control;
    const PPoint inWindow = control->ConvertPointToView(point, nullptr);
    MoveToScreenPoint(control->GetWindow()->ConvertRectToScreen(PRect{inWindow, PSize{}}).origin);
}

void LCocoaTooltipImpl::MoveToControl(PView* control)
{
    if (m_text.IsEmpty() || !control || !control->GetWindow())
        return;
    m_control = control;
    const PRect r = control->GetWindow()->ConvertRectToScreen(control->ConvertRectToView(control->GetBounds(), nullptr));
    const double midX = r.origin.x + r.size.width / 2, midY = r.origin.y + r.size.height / 2;
    // Below, above, to the left, to the right (screen y up); else around
    // the centre.
    const struct {
        int place;
        PPoint point;
    } choices[] = {{1, PPointMake(midX, r.origin.y)},
                   {4, PPointMake(midX, r.origin.y + r.size.height)},
                   {7, PPointMake(r.origin.x, midY)},
                   {6, PPointMake(r.origin.x + r.size.width, midY)}};
    for (const auto& choice : choices) {
        // Place and point are set together before the test, because IsTooltipFit reads both. If
        // the loop finds no fit, m_place is still 6, so MoveToScreenPoint tries that first at the
        // centre.
        m_place = choice.place;
        m_point = choice.point;
        if (IsTooltipFit()) {
            UpdateTooltip();
            return;
        }
    }
    MoveToScreenPoint(PPointMake(midX, midY));
}

PEvent* LCocoaTooltipImpl::PressMonitor::HandleEvent(PEvent* event)
{
    // Hide removes this monitor, whose handler is a member of the panel, so the panel is held
    // until the handler is done. The event is handed back, not swallowed.
    PRef<PWindow> hold;
    hold.Set(m_owner);
    m_owner->Hide();
    return event;
}

void LCocoaTooltipImpl::HideTimerFired(PTimer*, void* context)
{
    auto* tip = static_cast<LCocoaTooltipImpl*>(context);
    PRef<PWindow> hold;
    hold.Set(tip);
    tip->Hide();
}

// AttachTip has to come first, because a tip without a visible parent is not shown. On a tip
// already shown this starts the ten seconds again and keeps its monitors.
void LCocoaTooltipImpl::Show()
{
    PWindow* parent = GetParentWindow();
    if (!parent || !parent->IsVisible())
        return;
    const bool floatingPanel = parent->IsPanel() && parent->GetLevel() >= PWindowLevelFloating;
    // While a modal window runs, tips of other windows stay away, except those of a panel that
    // floats itself.
    if (!floatingPanel) {
        PWindow* modal = PApplication::Get().GetModalWindow();
        if (modal && modal != parent)
            return;
    }
    InvalidateTimer();
    PRunLoop& loop = PRunLoopGetMain();
    m_timer = loop.CreateTimer(&LCocoaTooltipImpl::HideTimerFired, this);
    if (m_timer)
        m_timer->SetDelay(kLTooltipHideMicroseconds);
    const uint64_t presses = PEventMaskOf(PEventType::LeftMouseDown) | PEventMaskOf(PEventType::RightMouseDown) |
                             PEventMaskOf(PEventType::OtherMouseDown);
    // The application's and the main loop's monitor share one handler. Each is added only when
    // missing, so repeated calls do not stack them.
    if (!m_globalMonitor)
        m_globalMonitor = PApplication::Get().AddGlobalEventMonitor(presses, &m_pressMonitor);
    if (!m_localMonitor) {
        m_localMonitor = loop.AddEventMonitor(presses, &m_pressMonitor);
        if (m_localMonitor) {
            loop.Retain();
            m_monitorLoop = &loop;
        }
    }
    SetLevel(PWindowLevelPopUpMenu);
    OrderFront();
    m_shown = true;
}

void LCocoaTooltipImpl::Hide()
{
    m_shown = false;
    InvalidateTimer();
    OrderOut();
    RemoveMonitors();
}

// Each monitor is unregistered where it was added before its reference is given up. The loop is
// released last, because it is needed to take out the local one.
void LCocoaTooltipImpl::RemoveMonitors()
{
    if (m_globalMonitor) {
        PApplication::Get().RemoveGlobalEventMonitor(m_globalMonitor);
        m_globalMonitor->Release();
        m_globalMonitor = nullptr;
    }
    if (m_localMonitor) {
        m_monitorLoop->RemoveEventMonitor(m_localMonitor);
        m_localMonitor->Release();
        m_localMonitor = nullptr;
        m_monitorLoop->Release();
        m_monitorLoop = nullptr;
    }
}

void LCocoaTooltipImpl::InvalidateTimer()
{
    if (!m_timer)
        return;
    if (m_timer->IsValid())
        m_timer->Invalidate();
    m_timer->Release();
    m_timer = nullptr;
}

void LCocoaTooltipImpl::ParentResignedKey(void* context, const char*, PObject*)
{
    auto* tip = static_cast<LCocoaTooltipImpl*>(context);
    PRef<PWindow> hold;
    hold.Set(tip);
    tip->Hide();
}

// The old observer goes before a new one is added, so there is at most one. A token of 0 stands
// for none.
void LCocoaTooltipImpl::SetParentWindow(PWindow* parent)
{
    if (m_parentObserver) {
        PNotificationCenter::GetDefault().RemoveObserver(m_parentObserver);
        m_parentObserver = 0;
    }
    m_observedParent = parent;
    if (parent)
        m_parentObserver = PNotificationCenter::GetDefault().AddObserver(
            PWindowDidResignKeyNotification, parent, &LCocoaTooltipImpl::ParentResignedKey, this);
}

void UpdateChildViewTooltips(PView* view)
{
    if (!view)
        return;
    for (PView* child : view->GetSubviews()) {
        if (*child->GetToolTip()) {
            // The copy is needed because clearing the tooltip may end the life of the text that
            // the view returned.
            const LStringLongTemplate<char> copy(child->GetToolTip());
            child->SetToolTip(nullptr);
            child->SetToolTip(copy.GetString());
        }
        UpdateChildViewTooltips(child);
    }
}

// The window's tips.

namespace {

// The panel of a record, made with the shape on first use.
LCocoaTooltipImpl* LTooltipPanel(LCocoaTooltipImpl*& slot, bool bubble)
{
    // The shape counts only when the panel is made; an existing panel keeps its own. A failed
    // allocation leaves the slot null, which the callers test for.
    if (!slot)
        slot = new (std::nothrow) LCocoaTooltipImpl(nullptr, bubble);
    return slot;
}

} // namespace

// The parent window and the observed window are compared separately, since one can change without
// the other. A panel leaves its former parent before it joins the new one. If both match, nothing
// happens, so this can run before each move.
void LMacWindow::AttachTip(LCocoaTooltipImpl* tip)
{
    PWindow* window = GetCocoaWindow();
    if (!tip || !window)
        return;
    if (tip->GetParentWindow() != window) {
        if (tip->GetParentWindow())
            tip->GetParentWindow()->RemoveChildWindow(tip);
        window->AddChildWindow(tip);
    }
    if (tip->GetObservedParent() != window)
        tip->SetParentWindow(window);
}

void LMacWindow::BubbleTip::Hide()
{
    if (!tip)
        return;
    // Without a control BubbleTipMove does nothing until BubbleTipShow names one again.
    control = nullptr;
    tip->Hide();
}

void LMacWindow::BubbleTip::Release()
{
    if (!tip)
        return;
    // The record is emptied before the teardown, so code that runs during it finds no tip here.
    // The record's reference to the panel is released last.
    LCocoaTooltipImpl* dead = tip;
    tip = nullptr;
    control = nullptr;
    dead->Hide();
    if (dead->GetParentWindow())
        dead->GetParentWindow()->RemoveChildWindow(dead);
    dead->SetParentWindow(nullptr);
    dead->Close();
    dead->Release();
}

void LMacWindow::TrackableTip::Release()
{
    BubbleTip record;
    record.tip = tip;
    tip = nullptr;
    record.Release();
}

void LMacWindow::BubbleTipShow(BubbleTip& tip, int id, const char* text, int, const char*)
{
    if (!IsWindowValid() || !LTooltipPanel(tip.tip, true))
        return;
    // Hiding comes before the lookup because it also clears tip.control. If the id has no control,
    // the bubble stays hidden.
    BubbleTipHide(tip);
    tip.control = GetControlHandle(id);
    if (!tip.control)
        return;
    BubbleTipSetText(tip, text);
    BubbleTipMove(tip);
}

void LMacWindow::BubbleTipSetText(BubbleTip& tip, const char* text)
{
    if (!IsWindowValid() || !LTooltipPanel(tip.tip, true))
        return;
    AttachTip(tip.tip);
    tip.tip->SetText(text);
}

void LMacWindow::BubbleTipMove(BubbleTip& tip)
{
    if (!IsWindowValid() || !tip.tip || !tip.control)
        return;
    AttachTip(tip.tip);
    if (IsWindowVisible()) {
        tip.tip->MoveToControl(tip.control);
        tip.tip->Show();
    } else {
        // Keeps tip.control, unlike BubbleTip::Hide, so a later call can bring the bubble back
        // once the window is visible.
        tip.tip->Hide();
    }
}

void LMacWindow::BubbleTipShowAbsolute(const char* text, int x, int y, int, const char*, bool)
{
    if (!IsWindowValid())
        return;
    // Forgets the control of an earlier bubble, so that a later BubbleTipMove does not pull this
    // one to it. The text goes in before the move because an empty tip is not placed.
    BubbleTipHide(m_bubbleTip);
    BubbleTipSetText(m_bubbleTip, text);
    BubbleTipMoveAbsolute(m_bubbleTip, x, y);
}

void LMacWindow::MoveTipToScreenPixel(LCocoaTooltipImpl* tip, int x, int y)
{
    if (!IsWindowValid() || !tip)
        return;
    AttachTip(tip);
    if (IsWindowVisible()) {
        tip->MoveToScreenPixel(x, y);
        tip->Show();
    } else {
        tip->Hide();
    }
}

void LMacWindow::BubbleTipMoveAbsolute(BubbleTip& tip, int x, int y)
{
    MoveTipToScreenPixel(tip.tip, x, y);
}

void LMacWindow::BubbleTipHide(BubbleTip& tip)
{
    if (IsWindowValid())
        tip.Hide();
}

void LMacWindow::TrackableTipShow(TrackableTip& tip, PView*, const char* text, int x, int y, const char*)
{
    if (!IsWindowValid() || !LTooltipPanel(tip.tip, false))
        return;
    AttachTip(tip.tip);
    tip.tip->SetText(text);
    tip.tip->MoveToScreenPixel(x, y);
    tip.tip->Show();
}

void LMacWindow::TrackableTipSetText(TrackableTip& tip, const char* text)
{
    if (!IsWindowValid() || !LTooltipPanel(tip.tip, false))
        return;
    AttachTip(tip.tip);
    tip.tip->SetText(text);
}

void LMacWindow::TrackableTipMove(TrackableTip& tip, int x, int y)
{
    MoveTipToScreenPixel(tip.tip, x, y);
}

void LMacWindow::TrackableTipHide(TrackableTip& tip)
{
    if (IsWindowValid() && tip.tip)
        tip.tip->Hide();
}

// Sets the native tooltip of the control, with a key from the map in brackets: the text Open and a
// key described as K give Open (K). An unknown id is ignored.
void LMacWindow::UpdateTool(LToolTip&, int id, const char* text, const LRectangle*, const LKeyToCommandMap* map,
                            unsigned long count)
{
    PView* control = GetControlHandle(id);
    if (!control)
        return;
    const char* shown = text ? text : "";
    unsigned long index = 0;
    if (map && FindKey(map, count, id, index)) {
        char key[260] = {};
        map[index].key.GetDescription(key);
        LStringLongTemplate<char> both(shown);
        both.Append(" (");
        both.Append(key);
        both.Append(")");
        control->SetToolTip(both.GetString());
        return;
    }
    control->SetToolTip(shown);
}

void LMacWindow::AddTools(LToolTip& holder, const ToolListItem* items, unsigned long count,
                          const LKeyToCommandMap* map, unsigned long mapCount)
{
    for (unsigned long i = 0; items && i < count; ++i)
        UpdateTool(holder, items[i].id, items[i].text, nullptr, map, mapCount);
}

LMacWindow::LToolTip::~LToolTip()
{
    if (m_object) {
        m_object->Release();
        m_object = nullptr;
    }
}
