/*
 * Tracks the view under the pointer, waits on a main-loop timer and then shows the tooltip text in
 * a small window of its own. All state sits in one static record: PToolTipPointerMoved fills it
 * and starts the wait, PToolTipShowNow builds the box when the timer fires, and the remaining
 * calls restart, hide or forget. Nothing locks the record, so the calls belong on the main loop's
 * thread.
 */
#include "platform/windows/PToolTip.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PRunLoop.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr double kPToolTipFontSize = 11;
constexpr double kPToolTipMargin = 3;
constexpr double kPToolTipMaxWidth = 300;
// Below and right of the pointer, clear of the cursor's arrow.
constexpr double kPToolTipOffsetX = 2;
constexpr double kPToolTipOffsetY = 20;

// The box's content: the text on pale yellow with a grey edge.
class PToolTipView : public PView {
public:
    explicit PToolTipView(const char* text) : m_layout(PTextLayoutCreate())
    {
        PTextLayoutSetText(m_layout, text, std::char_traits<char>::length(text));
        if (PFont* font = PFontCreateSystemFont(kPToolTipFontSize)) {
            PTextLayoutSetFont(m_layout, font);
            font->Release();
        }
        // Text wraps at the maximum width and may grow to any height. The view then takes the size
        // really used, rounded up, plus both margins: 87.3 by 13.2 becomes 94 by 20.
        PTextLayoutSetContainerSize(m_layout, PSizeMake(kPToolTipMaxWidth, PTextLayoutUnbounded));
        const PSize used = PTextLayoutGetUsedRect(m_layout).size;
        SetFrameSize(PSizeMake(std::ceil(used.width) + 2 * kPToolTipMargin,
                               std::ceil(used.height) + 2 * kPToolTipMargin));
    }
    void DrawRect(PGC* gc, PRect) override
    {
        const PRect b = GetBounds();
        PGCSetFillColor(gc, 1, 1, 0.88, 1);
        PGCFillRect(gc, b);
        PGCSetStrokeColor(gc, 0.5, 0.5, 0.5, 1);
        PGCSetLineWidth(gc, 1);
        // A stroke of width 1 lies half on each side of its path. Moved in by 0.5, it stays within
        // the bounds: in a box 94 wide the path runs from 0.5 to 93.5.
        PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
        PTextLayoutDraw(m_layout, gc, PPointMake(kPToolTipMargin, kPToolTipMargin));
    }

protected:
    ~PToolTipView() override { PTextLayoutRelease(m_layout); }

private:
    PTextLayout* m_layout;
};

// hit and window are set and cleared together, and view is set only while hit is. Code that has
// found view or hit may therefore use window without a null check.
struct PToolTipState {
    PView* hit = nullptr;      // the view under the pointer (retained)
    PView* view = nullptr;     // the one whose tooltip shows over it (retained)
    PWindow* window = nullptr; // their window (retained)
    bool dismissed = false;    // no tooltip until the pointer moves on
    PTimer* timer = nullptr;   // one reference while waiting
    PWindow* shown = nullptr;  // the box (retained) while it shows
    std::string text;
};

PToolTipState& State()
{
    // Allocated once and not destroyed, so calls made during static destruction still find it.
    static PToolTipState* state = new PToolTipState;
    return *state;
}

// The view whose tooltip shows over the view: itself or an ancestor.
PView* PToolTipOwner(PView* view)
{
    // The nearest view with a text wins, and an empty text counts as none. A null view gives null.
    for (PView* v = view; v; v = v->GetSuperview())
        if (*v->GetToolTip())
            return v;
    return nullptr;
}

void PToolTipStopTimer()
{
    PToolTipState& s = State();
    if (!s.timer)
        return;
    s.timer->Invalidate();
    s.timer->Release();
    s.timer = nullptr;
}

void PToolTipHideBox()
{
    PToolTipState& s = State();
    if (!s.shown)
        return;
    PWindow* box = s.shown;
    // Cleared before Close, so that a call coming back here while the window closes finds no box
    // and returns.
    s.shown = nullptr;
    s.text.clear();
    box->Close();
    box->Release();
}

void PToolTipForget()
{
    PToolTipState& s = State();
    PToolTipStopTimer();
    PToolTipHideBox();
    if (s.hit)
        s.hit->Release();
    if (s.view)
        s.view->Release();
    if (s.window)
        s.window->Release();
    s.hit = nullptr;
    s.view = nullptr;
    s.window = nullptr;
    s.dismissed = false;
}

void PToolTipStartTimer();

void PToolTipShowNow(PTimer*, void*)
{
    PToolTipState& s = State();
    PToolTipStopTimer();
    // The wait gave time for changes: the view may have left its window or lost its text, or the
    // window may have been hidden.
    if (!s.view || s.view->GetWindow() != s.window || !s.window->IsVisible() || !*s.view->GetToolTip())
        return;
    PToolTipHideBox();
    const std::string text = s.view->GetToolTip();
    PRef<PView> content = PRef<PView>::Adopt(new (std::nothrow) PToolTipView(text.c_str()));
    if (!content)
        return;
    const PSize size = content->GetFrame().size;
    // Below the pointer, kept on the pointer's screen.
    const PPoint pointer = PApplication::Get().GetMouseLocation();
    // Screen y runs up, so the box's height is subtracted too: with the pointer at (500, 400), a
    // box of 94 by 20 gets the origin (502, 360) and its top edge at 380.
    PRect frame = PRectMake(pointer.x + kPToolTipOffsetX, pointer.y - kPToolTipOffsetY - size.height, size.width,
                            size.height);
    PBackend* backend = s.window->GetBackend();
    for (unsigned long i = 0; i < PBackendGetScreenCount(backend); ++i) {
        const PRect screen = PBackendGetScreen(backend, i)->GetFrame();
        if (pointer.x < screen.origin.x || pointer.x > screen.origin.x + screen.size.width ||
            pointer.y < screen.origin.y || pointer.y > screen.origin.y + screen.size.height)
            continue;
        // Pushed left to fit: on a screen from 0 to 1920 a box 94 wide wanted at 1902 goes to
        // 1826. The outer max makes the left edge win when the box is wider than the screen.
        frame.origin.x = std::max(screen.origin.x, std::min(frame.origin.x, screen.origin.x + screen.size.width - size.width));
        if (frame.origin.y < screen.origin.y)
            frame.origin.y = pointer.y + kPToolTipOffsetX; // above the pointer instead
        break;
    }
    PWindow* box = new (std::nothrow) PWindow(frame, 0, true, backend);
    if (!box)
        return;
    // The box must not take the pointer from the view below it, which would end the hover that
    // shows it.
    box->SetIgnoresMouseEvents(true);
    box->SetLevel(PWindowLevelPopUpMenu);
    box->SetContentView(content.Get());
    if (PWindowPeer* peer = box->GetPeer())
        peer->PrepareToolTipWindow();
    box->OrderFront();
    // Recorded only once the box is up; the reference from new passes to the state and
    // PToolTipHideBox releases it.
    s.shown = box;
    s.text = text;
}

} // namespace

namespace {

void PToolTipStartTimer()
{
    PToolTipState& s = State();
    // Any earlier wait ends first, so that at most one timer runs and the delay counts from now.
    PToolTipStopTimer();
    s.timer = PRunLoopGetMain().CreateTimer(&PToolTipShowNow, nullptr);
    if (s.timer)
        s.timer->SetDelay(PToolTipDelayMicroseconds);
}

} // namespace

void PToolTipPointerMoved(PWindow* window, PView* view)
{
    PToolTipState& s = State();
    if (view == s.hit && window == s.window)
        return;
    PView* owner = PToolTipOwner(view);
    // The timer and the dismissed mark stay as they are here, so a press keeps the tooltip away
    // while the pointer wanders among views with the same owner.
    if (owner && owner == s.view && window == s.window) {
        // Within the same control: the tooltip stays.
        view->Retain();
        s.hit->Release();
        s.hit = view;
        return;
    }
    PToolTipForget();
    if (!view || !window)
        return;
    view->Retain();
    window->Retain();
    // Kept even when no tooltip applies, so that a text set later on this view or an ancestor can
    // start the wait.
    s.hit = view;
    s.window = window;
    if (!owner)
        return;
    owner->Retain();
    s.view = owner;
    PToolTipStartTimer();
}

void PToolTipViewChanged(PView* view)
{
    PToolTipState& s = State();
    if (!s.hit || s.dismissed)
        return;
    bool over = false;
    // Concerns the pointer if the changed view is the one under it or one of its ancestors, from
    // which the text may be inherited.
    for (PView* v = s.hit; v && !over; v = v->GetSuperview())
        over = v == view;
    if (!over)
        return;
    // A control that tells of the part under the pointer by its tooltip:
    // the old text goes, the new one shows after the rest.
    PToolTipStopTimer();
    PToolTipHideBox();
    // Looked up anew, since a text set or cleared can move ownership to another view in the chain.
    // The new owner is retained before the old one is released because they may be the same.
    PView* owner = PToolTipOwner(s.hit);
    if (owner)
        owner->Retain();
    if (s.view)
        s.view->Release();
    s.view = owner;
    if (owner)
        PToolTipStartTimer();
}

void PToolTipWindowClosing(PWindow* window)
{
    if (window && State().window == window)
        PToolTipForget();
}

void PToolTipDismiss()
{
    PToolTipStopTimer();
    PToolTipHideBox();
    // hit is kept, so further moves over the same view return early in PToolTipPointerMoved and do
    // not start the wait again.
    if (State().hit)
        State().dismissed = true;
}

PWindow* PToolTipGetShownWindow()
{
    return State().shown;
}

// The pointer holds until the next box is shown or this one is hidden, as both change the string.
const char* PToolTipGetShownText()
{
    return State().text.c_str();
}
