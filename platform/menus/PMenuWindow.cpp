/*
 * Shows a menu as a stack of borderless windows, one per open level, and turns pointer and key
 * input into a moved highlight, an opened or closed submenu, a choice or a dismissal. Open places
 * the root level; Run then turns the main loop, and its monitor hands user input to HandleEvent,
 * which passes moves and presses to Track and keys to HandleKey. They share m_levels, where index
 * 0 is the root menu and a later entry was opened from the highlighted item of the one before.
 * Choose and Dismiss only set m_done; the windows stay until Run or the destructor takes them
 * down.
 */
#include "platform/menus/PMenuWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

namespace {

enum : unsigned {
    kKeyReturn = 36,
    kKeySpace = 49,
    kKeyEscape = 53,
    kKeyEnter = 76,
    kKeyLeft = 123,
    kKeyRight = 124,
    kKeyDown = 125,
    kKeyUp = 126,
};

// The left and lower edges count as inside, the right and upper ones do not, so rects that touch
// do not both claim a point. With x from 10 and a width of 5, 10 is inside and 15 is not.
bool Contains(PRect r, PPoint p)
{
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

double Distance(PRect r, PPoint p)
{
    // Each axis gives the gap to the nearer edge, or 0 between the edges. For x from 0 to 100, a
    // point at 130 gives max(-130, 0, 30) = 30.
    const double dx = std::max({r.origin.x - p.x, 0.0, p.x - (r.origin.x + r.size.width)});
    const double dy = std::max({r.origin.y - p.y, 0.0, p.y - (r.origin.y + r.size.height)});
    return std::hypot(dx, dy);
}

// Searches depth first and compares addresses only. Submenus must not form a cycle, or the
// recursion would not end.
bool Holds(const PMenu* menu, const PMenu* wanted)
{
    if (menu == wanted)
        return true;
    for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i)
        if (PMenu* sub = menu->GetItemSubmenu(i); sub && Holds(sub, wanted))
            return true;
    return false;
}

} // namespace

PRect PMenuPlaceOnScreen(PSize size, PPoint topLeft, double flippedRight, double flippedBottom, PRect visibleFrame)
{
    const double w = size.width, h = size.height;
    double x = topLeft.x, top = topLeft.y;
    const double left = visibleFrame.origin.x + PMenuScreenMargin;
    const double right = visibleFrame.origin.x + visibleFrame.size.width - PMenuScreenMargin;
    const double bottom = visibleFrame.origin.y + PMenuScreenMargin;
    const double ceiling = visibleFrame.origin.y + visibleFrame.size.height - PMenuScreenMargin;
    // A side is flipped only when the flipped menu fits there. With right at 990, a width of 200
    // and x at 850, the menu would reach 1050; a flippedRight of 852 moves x to 652.
    if (x + w > right && flippedRight - w >= left)
        x = flippedRight - w;
    if (top - h < bottom && flippedBottom + h <= ceiling)
        top = flippedBottom + h;
    // Still off the screen: held inside, the left and top edges first.
    x = std::max(std::min(x, right - w), left);
    // The outer min wins, so a menu taller than the screen keeps its first rows visible and runs
    // off the bottom. With bottom 10, ceiling 790 and h 900, max gives at least 910 and min brings
    // it back to 790.
    top = std::min(std::max(top, bottom + h), ceiling);
    return PRectMake(x, top - h, w, h);
}

PRect PMenuScreenFrameAt(const PBackend* backend, PPoint point)
{
    const unsigned long count = PBackendGetScreenCount(backend);
    PRect best{};
    // Negative means no screen has been measured yet.
    double nearest = -1;
    for (unsigned long i = 0; i < count; ++i) {
        PScreen* screen = PBackendGetScreen(backend, i);
        if (!screen)
            continue;
        // The whole frame decides which screen is meant, so a point outside the visible frame
        // still finds its own screen. On equal distances the earlier screen stays.
        const double d = Contains(screen->GetFrame(), point) ? 0 : Distance(screen->GetFrame(), point);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = screen->GetVisibleFrame();
        }
    }
    return best;
}

PMenuChoice PMenuValidateChoice(PMenu* menu, PMenuChoice choice)
{
    // Holds runs before choice.menu is read, so a pointer that is not in the menu's tree is
    // compared but not followed.
    if (!choice.menu || !Holds(menu, choice.menu) || choice.index < 0 ||
        (unsigned long)choice.index >= choice.menu->GetItemCount())
        return PMenuChoice{};
    const unsigned long i = (unsigned long)choice.index;
    if (choice.menu->IsSeparatorItem(i) || choice.menu->IsItemHidden(i) || !choice.menu->IsItemEnabled(i) ||
        choice.menu->GetItemSubmenu(i))
        return PMenuChoice{};
    // The tag passed in is replaced by the item's own, which lets Choose pass 0.
    choice.tag = choice.menu->GetItemTag(i);
    return choice;
}

PMenuSession::PMenuSession(PMenu* menu, PBackend* backend)
    : m_menu(menu), m_backend(backend ? backend : PBackendGetCurrent())
{
    if (m_menu)
        m_menu->Retain();
}

PMenuSession::~PMenuSession()
{
    // This call keeps level 0, so the root is taken down separately below.
    CloseLevelsAbove(0);
    if (!m_levels.empty()) {
        m_levels[0].window->Close();
        m_levels[0].window->Release();
        m_levels[0].view->Release();
        m_levels.clear();
    }
    if (m_menu)
        m_menu->Release();
}

PWindow* PMenuSession::GetWindow(unsigned long level) const
{
    return level < m_levels.size() ? m_levels[level].window : nullptr;
}

PMenuView* PMenuSession::GetView(unsigned long level) const
{
    return level < m_levels.size() ? m_levels[level].view : nullptr;
}

PWindow* PMenuSession::MakeWindow(PMenuView* view, PRect frame)
{
    PWindow* window = new PWindow(frame, PWindowStyleBorderless, true, m_backend);
    window->SetLevel(PWindowLevelPopUpMenu);
    window->SetHasShadow(true);
    // Has to come before OrderFront, because the preparation is for a window that is not shown
    // yet.
    PMenuWindowPrepare(window);
    window->SetContentView(view);
    window->OrderFront();
    return window;
}

bool PMenuSession::Open(PPoint topLeft, double flippedRight, double flippedBottom, double minimumWidth)
{
    // A session that is done does not open again, even if it has no levels.
    if (!m_menu || !m_levels.empty() || m_done || m_menu->GetItemCount() == 0)
        return false;
    // Picked once and kept, so that submenus are held on the root menu's screen.
    m_screen = PMenuScreenFrameAt(m_backend, topLeft);
    PMenuView* view = new PMenuView(m_menu, minimumWidth);
    const PRect frame = PMenuPlaceOnScreen(view->GetFrame().size, topLeft, flippedRight, flippedBottom, m_screen);
    // The level takes over the references from both new expressions; CloseLevelsAbove or the
    // destructor gives them back.
    m_levels.push_back(Level{MakeWindow(view, frame), view});
    return true;
}

long PMenuSession::LevelAt(PPoint screen) const
{
    // Innermost first, because a submenu overlaps its parent and must get the points they share.
    // The test comes before the decrement, so the unsigned index stops after 0.
    for (size_t i = m_levels.size(); i-- > 0;)
        if (Contains(m_levels[i].window->GetFrame(), screen))
            return (long)i;
    return -1;
}

// The level must be open; it is not checked here. The point goes from screen to window coordinates
// by subtracting the window's origin, then into the flipped view.
PPoint PMenuSession::PointInLevel(unsigned long level, PPoint screen) const
{
    const PRect frame = m_levels[level].window->GetFrame();
    const PPoint inWindow = PPointMake(screen.x - frame.origin.x, screen.y - frame.origin.y);
    return m_levels[level].view->ConvertPointFromView(inWindow, nullptr);
}

void PMenuSession::CloseLevelsAbove(unsigned long level)
{
    // The given level itself stays: with four levels open, 1 leaves two. A level leaves the vector
    // before its window closes, so nothing that runs during Close finds it there.
    while (m_levels.size() > level + 1) {
        Level last = m_levels.back();
        m_levels.pop_back();
        last.window->Close();
        last.window->Release();
        last.view->Release();
    }
}

// Works from the level's highlighted item, so the highlight must be set first. When that item has
// no submenu, or an empty one, the levels already open are left alone.
bool PMenuSession::OpenSubmenu(unsigned long level)
{
    if (level >= m_levels.size())
        return false;
    PMenuView* parent = m_levels[level].view;
    const long item = parent->GetHighlightedItem();
    PMenu* submenu = item >= 0 ? parent->GetMenu()->GetItemSubmenu((unsigned long)item) : nullptr;
    if (!submenu || submenu->GetItemCount() == 0)
        return false;
    CloseLevelsAbove(level);
    const PRect frame = m_levels[level].window->GetFrame();
    const PRect row = parent->ConvertRectToView(parent->GetItemRect(item), nullptr);
    const double rowTop = frame.origin.y + row.origin.y + row.size.height;
    const double rowBottom = frame.origin.y + row.origin.y;
    // The submenu's first row level with its item, beside the menu.
    PMenuView* view = new PMenuView(submenu);
    // The submenu overlaps its parent by 2 points on either side. The padding offset lines up rows
    // instead of window edges: an item whose top is at 500 puts the window's top at 504 and the
    // first row at 500. Flipped upward, the last row ends level with the item's bottom.
    const PRect placed = PMenuPlaceOnScreen(
        view->GetFrame().size, PPointMake(frame.origin.x + frame.size.width - 2, rowTop + PMenuViewPadding),
        frame.origin.x + 2, rowBottom - PMenuViewPadding, m_screen);
    m_levels.push_back(Level{MakeWindow(view, placed), view});
    return true;
}

void PMenuSession::Choose(unsigned long level, long item)
{
    const PMenuChoice choice =
        PMenuValidateChoice(m_menu, PMenuChoice{level < m_levels.size() ? m_levels[level].view->GetMenu() : nullptr,
                                                item, 0});
    // An item that cannot be chosen leaves the menu open. The check reads the menu as it is now,
    // which may have changed since it was drawn.
    if (!choice.IsChosen())
        return;
    m_choice = choice;
    m_done = true;
}

void PMenuSession::Dismiss()
{
    m_done = true;
}

void PMenuSession::Track(long level, PPoint screen)
{
    if (level < 0) {
        // Off the menus: the innermost one shows no highlight; the items
        // whose submenus are open stay lit.
        m_levels.back().view->SetHighlightedItem(-1);
        return;
    }
    PMenuView* view = m_levels[(size_t)level].view;
    const long item = view->ItemAtPoint(PointInLevel((unsigned long)level, screen));
    // While the pointer stays on the item whose submenu is open, nothing may change; otherwise
    // every small move would close the submenu and open it again. This must be tested before the
    // highlight is set below.
    const bool sameSubmenuOpen = m_levels.size() > (size_t)level + 1 && item == view->GetHighlightedItem() &&
                                 item >= 0;
    if (sameSubmenuOpen)
        return;
    view->SetHighlightedItem(item);
    CloseLevelsAbove((unsigned long)level);
    // The highlight is read back rather than using item, since a separator or disabled item leaves
    // none and must not open a submenu.
    if (view->GetHighlightedItem() >= 0)
        OpenSubmenu((unsigned long)level);
}

void PMenuSession::HandleKey(unsigned keyCode)
{
    // The keys act on the innermost level with a highlight.
    unsigned long level = (unsigned long)m_levels.size() - 1;
    // A submenu opened by the pointer has no highlight yet, so the keys still act on its parent.
    // Level 0 is the fallback even without a highlight.
    while (level > 0 && m_levels[level].view->GetHighlightedItem() < 0)
        --level;
    PMenuView* view = m_levels[level].view;
    const long item = view->GetHighlightedItem();
    switch (keyCode) {
    case kKeyDown:
    case kKeyUp:
        // An open submenu belongs to the item the highlight is about to leave.
        CloseLevelsAbove(level);
        view->MoveHighlight(keyCode == kKeyDown ? 1 : -1);
        break;
    case kKeyRight:
        // A submenu that is already open is entered, not opened again. Either way level + 1 exists
        // afterwards, and moving from no highlight lights its first selectable item.
        if (level + 1 < m_levels.size() || OpenSubmenu(level))
            m_levels[level + 1].view->MoveHighlight(1);
        break;
    case kKeyLeft:
        // A submenu not yet entered closes first. Otherwise the current level closes and its
        // parent's lit item takes the keys; the root alone stays.
        if (level + 1 < m_levels.size())
            CloseLevelsAbove(level);
        else if (level > 0)
            CloseLevelsAbove(level - 1);
        break;
    case kKeyReturn:
    case kKeyEnter:
    case kKeySpace:
        if (item < 0)
            break;
        if (view->GetMenu()->GetItemSubmenu((unsigned long)item)) {
            if (level + 1 < m_levels.size() || OpenSubmenu(level))
                m_levels[level + 1].view->MoveHighlight(1);
        } else {
            Choose(level, item);
        }
        break;
    case kKeyEscape:
        Dismiss();
        break;
    default:
        break;
    }
}

void PMenuSession::HandleEvent(PEvent* event)
{
    if (!event || m_done || m_levels.empty())
        return;
    const PEventType type = event->GetType();
    if (type == PEventType::KeyDown) {
        HandleKey(event->GetKeyCode());
        return;
    }
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    PWindow* window = event->GetWindow();
    if (!mouse || !window)
        return;
    const PPoint inWindow = mouse->GetLocationInWindow();
    // The event's own window is used for the conversion, because under the grab it need not be the
    // window below the pointer. LevelAt then finds the level from the screen point.
    const PPoint screen = window->ConvertRectToScreen(PRectMake(inWindow.x, inWindow.y, 0, 0)).origin;
    const long level = LevelAt(screen);
    switch (type) {
    case PEventType::LeftMouseDragged:
    case PEventType::RightMouseDragged:
    case PEventType::OtherMouseDragged:
        m_dragged = true;
        [[fallthrough]];
    case PEventType::MouseMoved:
        Track(level, screen);
        break;
    case PEventType::LeftMouseDown:
    case PEventType::RightMouseDown:
    case PEventType::OtherMouseDown:
        if (level < 0) {
            Dismiss();
            break;
        }
        m_pressed = true;
        Track(level, screen);
        break;
    case PEventType::LeftMouseUp:
    case PEventType::RightMouseUp:
    case PEventType::OtherMouseUp: {
        // Tells a choosing release from the one that ends the opening click. Click and let go
        // without moving: both flags are false and the menu stays open. Press, drag to an item and
        // let go: m_dragged is true and the item is chosen.
        const bool ends = m_pressed || m_dragged;
        m_pressed = false;
        if (level < 0) {
            // Let go outside after dragging from the opening press.
            if (m_dragged)
                Dismiss();
            break;
        }
        if (!ends)
            break;
        PMenuView* view = m_levels[(size_t)level].view;
        const long item = view->ItemAtPoint(PointInLevel((unsigned long)level, screen));
        // A release on an item with a submenu leaves the menu open, as that item only leads
        // further.
        if (view->IsItemSelectable(item) && !view->GetMenu()->GetItemSubmenu((unsigned long)item))
            Choose((unsigned long)level, item);
        break;
    }
    default:
        break;
    }
}

namespace {

// Lives on Run's stack and borrows the session, so it must be removed from the loop before Run
// returns.
class PMenuSessionMonitor : public PEventMonitorHandler {
public:
    explicit PMenuSessionMonitor(PMenuSession* session) : m_session(session) {}
    PEvent* HandleEvent(PEvent* event) override
    {
        // User input is kept for the menu by returning null; other events go on, so the rest of
        // the application keeps working while the menu is up.
        if (!PEventTypeIsUserInput(event->GetType()))
            return event;
        m_session->HandleEvent(event);
        return nullptr;
    }

private:
    PMenuSession* m_session;
};

} // namespace

PMenuChoice PMenuSession::Run()
{
    if (m_levels.empty() || m_done)
        return m_choice;
    // One menu is tracked at a time: a second grab would end the first
    // one's, and its clicks outside would go unseen.
    static bool tracking = false;
    // The flag is shared by all sessions. The later one hides its window and returns without
    // touching the loop or the grab.
    if (tracking) {
        Dismiss();
        CloseLevelsAbove(0);
        m_levels[0].window->OrderOut();
        return m_choice;
    }
    // Clears the flag on every way out of Run from here on.
    struct Tracking {
        Tracking() { tracking = true; }
        ~Tracking() { tracking = false; }
    } scope;
    PApplication& application = PApplication::Get();
    PRunLoop& loop = PRunLoopGetMain();
    PWindow* root = m_levels[0].window;
    // Events handled in the loop may close the root window, yet it is still used after the loop,
    // so Run keeps a reference of its own.
    PRef<PWindow> hold;
    hold.Set(root);
    PModalSession* modal = application.BeginModalSession(root);
    PMenuSessionMonitor handler(this);
    PObject* monitor = loop.AddEventMonitor(PEventMaskAny, &handler);
    // The grab keeps this address and sets the flag later, so it has to outlive the ungrab.
    bool broken = false;
    // Without the grab a click outside would never reach the menu.
    if (!PMenuWindowGrab(root, &broken))
        Dismiss();
    while (!m_done) {
        // Tested before each turn of the loop, since none of these arrives through HandleEvent.
        if (broken || !application.IsActive() || root->IsClosed()) {
            Dismiss();
            break;
        }
        loop.RunOnce(-1);
    }
    // Undone in the reverse order of the setup: grab, monitor, modal session.
    PMenuWindowUngrab(root);
    if (monitor) {
        loop.RemoveEventMonitor(monitor);
        monitor->Release();
    }
    if (modal)
        application.EndModalSession(modal);
    // The menu goes before the choice acts.
    CloseLevelsAbove(0);
    // Only hidden here; the destructor closes and releases it.
    root->OrderOut();
    return m_choice;
}

void PMenuWindowPrepare(PWindow* window)
{
    if (PWindowPeer* peer = window ? window->GetPeer() : nullptr)
        peer->PrepareMenuWindow();
}

// A window without a peer counts as a failed grab, which makes Run dismiss the menu.
bool PMenuWindowGrab(PWindow* window, bool* broken)
{
    PWindowPeer* peer = window ? window->GetPeer() : nullptr;
    return peer && peer->GrabMenuInput(broken);
}

void PMenuWindowUngrab(PWindow* window)
{
    if (PWindowPeer* peer = window ? window->GetPeer() : nullptr)
        peer->UngrabMenuInput();
}
