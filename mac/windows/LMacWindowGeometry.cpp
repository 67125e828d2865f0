// Window geometry in pixels: backing scale, sizes, positions and moves,
// coordinate conversion, and the size settings kept under a window's name.
// Every screen conversion goes through mac/windows/LScreenCoordinates.h.

#include <algorithm>
#include <cmath>

#include "library/core/LSettings.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/windows/LScreenCoordinates.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// The status bar's view.
constexpr int kLGeometryStatusBarTag = 800;

// Single rounding point for the sizes and positions in this file, so two values derived from the
// same frame and scale round alike.
int LGeometryRound(double value)
{
    return LScreenPixelFromDouble(value);
}

// The status bar's height in pixels when the view holds one.
int LGeometryStatusBarHeightPixels(PView* root, double scale)
{
    if (!root || !root->FindViewWithTag(kLGeometryStatusBarTag))
        return 0;
    // The height scales with the display: 30 at scale 1, 45 at scale 1.5 and 60 at scale 2.
    return LPaintTruncate(scale * 30);
}

// The frame of a window set to a rectangle in screen points.
void LGeometrySetFrame(PWindow* window, PRect frame, PScreen* screen, bool keepOnScreen)
{
    if (keepOnScreen && screen) {
        const PRect s = screen->GetFrame();
        // A frame already wholly on the screen is left exactly as asked; only one that sticks out
        // is shrunk and shifted.
        if (!LScreenRectContainsRect(s, frame)) {
            // Size is cut down before the origin is clamped. std::clamp needs its upper bound not
            // to be below its lower one, and that holds only once the frame is no larger than the
            // screen. With a screen spanning 0 to 1440, a frame at x 1200 with width 500 moves to
            // x 940.
            frame.size.width = std::min(frame.size.width, s.size.width);
            frame.size.height = std::min(frame.size.height, s.size.height);
            frame.origin.x = std::clamp(frame.origin.x, s.origin.x, s.origin.x + s.size.width - frame.size.width);
            frame.origin.y = std::clamp(frame.origin.y, s.origin.y, s.origin.y + s.size.height - frame.size.height);
        }
    }
    window->SetFrame(frame, true);
}

// Within [low, high] when above low, else at low; and never past high.
int LGeometryLimit(int value, int minimum, int available)
{
    // The available space wins over the minimum: with minimum 600 and available 500 the result is
    // 500 for every value. std::clamp could not be used directly here, since its bounds would be
    // reversed in that case.
    const int v = value > std::min(minimum, available) ? value : minimum;
    return std::min(v, available);
}

// Strictly inside (low, high), else the nearer bound.
int LGeometryPlaceBetween(int value, int low, int high)
{
    // The low bound is tested first, so it wins if the bounds ever cross.
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    return value;
}

// These keys are the stored format shared by WindowSizeSettingsStore and
// WindowSizeSettingsRestore. Changing one makes values saved under the old key unreachable.
const char* const kLGeometrySettingWidth = "Width";
const char* const kLGeometrySettingHeight = "Height";
const char* const kLGeometrySettingX = "X";
const char* const kLGeometrySettingY = "Y";
const char* const kLGeometrySettingMaximized = "Maximized";

} // namespace

// --- Scale and sizes ---

double LMacWindow::GetBackingScaleFactor() const
{
    return GetBackingScaleFactor(m_rootView);
}

// Works without an instance. A null view, a view in no window, or a window on no screen falls back
// to the primary screen's scale, so callers need no check of their own.
double LMacWindow::GetBackingScaleFactor(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    const PScreen* screen = window ? window->GetScreen() : nullptr;
    return LScreenGetScale(screen ? screen : LScreenGetPrimary());
}

void LMacWindow::GetClientSize(int& w, int& h) const
{
    // Zeroed before any early return, so callers read 0 by 0 rather than stale values when there
    // is no root view.
    w = h = 0;
    if (!m_rootView)
        return;
    const double scale = GetBackingScaleFactor();
    const PRect frame = m_rootView->GetFrame();
    w = LGeometryRound(frame.size.width * scale);
    h = LGeometryRound(frame.size.height * scale);
    if (m_realWindow)
        h += LToolBar::GetToolBarHeight(m_rootView);
}

void LMacWindow::GetClientSizeMinusToolbarMinusStatusBar(int& w, int& h) const
{
    w = h = 0;
    if (!m_rootView)
        return;
    const double scale = GetBackingScaleFactor();
    const PRect frame = m_rootView->GetFrame();
    w = LGeometryRound(frame.size.width * scale);
    // Starts from the root view's own height, without the toolbar height that GetClientSize adds
    // for a real window, so only the status bar has to come off.
    h = LGeometryRound(frame.size.height * scale) - LGeometryStatusBarHeightPixels(m_rootView, scale);
}

void LMacWindow::GetWindowSize(int& w, int& h) const
{
    w = h = 0;
    const double scale = GetBackingScaleFactor();
    // A window that is real, or that has no scroll part, is measured by its whole platform frame,
    // title bar included. Past this branch m_embeddedScrollPart is known to be non-null.
    if (m_realWindow || !m_embeddedScrollPart) {
        if (!m_platformWindow)
            return;
        const PRect frame = m_platformWindow->GetFrame();
        w = LGeometryRound(frame.size.width * scale);
        h = LGeometryRound(frame.size.height * scale);
        return;
    }
    // Embedded: a scrolling panel measures its scroll view, in pixels like
    // every size here; without scrolling the root view is the panel.
    if (m_scrollHorizontal || m_scrollVertical) {
        const PView* scrollView = m_embeddedScrollPart->GetScrollView();
        if (!scrollView)
            return;
        const PRect frame = scrollView->GetFrame();
        w = LGeometryRound(frame.size.width * scale);
        h = LGeometryRound(frame.size.height * scale);
        return;
    }
    if (!m_rootView)
        return;
    const PRect bounds = m_rootView->GetBounds();
    w = LPaintTruncate(bounds.size.width * scale);
    h = LPaintTruncate(bounds.size.height * scale);
}

void LMacWindow::GetWindowSize(PView* view, int& w, int& h)
{
    w = h = 0;
    // A view with no owning window leaves the size at 0 by 0.
    if (const LMacWindow* window = GetThisProperty(view))
        window->GetWindowSize(w, h);
}

int LMacWindow::GetTitleBarHeightPixels(PView* view)
{
    const LMacWindow* owner = GetThisProperty(view);
    if (!owner || owner->IsEmbedded() || !owner->m_platformWindow)
        return 0;
    const PWindow* window = owner->m_platformWindow;
    const double scale = owner->GetBackingScaleFactor();
    const PRect frame = window->GetFrame();
    const PRect content = window->ContentRectForFrameRect(frame, PWindowStyleTitled);
    // Both heights are rounded to pixels before subtracting, so title bar and content add up
    // exactly to the frame's pixel height. At scale 2, a 628 point frame with 600 points of
    // content gives 1256 - 1200 = 56.
    return LGeometryRound(frame.size.height * scale) - LGeometryRound(content.size.height * scale);
}

int LMacWindow::GetToolbarHeightPixels(PView* view)
{
    return LToolBar::GetToolBarHeight(view);
}

int LMacWindow::GetCommandButtonWidthPixels() const
{
    return LPaintTruncate(100 * GetBackingScaleFactor());
}

// --- Position and moves ---

void LMacWindow::GetWindowPosition(int& x, int& y) const
{
    x = y = 0;
    // An embedded panel has no screen position of its own here and reports 0, 0.
    if (IsEmbedded() || !m_platformWindow || !LScreenGetPrimary())
        return;
    const PRect pixels = LScreenWindowFramePixels(m_platformWindow);
    x = LGeometryRound(pixels.origin.x);
    y = LGeometryRound(pixels.origin.y);
}

void LMacWindow::MoveWindowPixels(int x, int y)
{
    if (IsEmbedded() || !m_platformWindow)
        return;
    PPoint topLeft;
    // If the pixel position cannot be converted, the window stays where it is.
    if (!LScreenPointPixelsToPoints(x, y, topLeft, nullptr))
        return;
    const PRect frame = m_platformWindow->GetFrame();
    // The platform places a window by its bottom left corner with y growing upwards, while callers
    // give the top left. A top at 900 points with a height of 300 puts the origin at 600.
    m_platformWindow->SetFrameOrigin(PPointMake(topLeft.x, topLeft.y - frame.size.height));
}

void LMacWindow::MoveWindowPixels(int x, int y, int width, int height, bool keepOnScreen)
{
    if (IsEmbedded() || !m_platformWindow)
        return;
    // Set before the size check below, so the placement counts as explicit even when the rectangle
    // turns out to be empty.
    m_placement = kLWindowPlacedExplicitly;
    PScreen* screen = nullptr;
    const PRect points = LScreenRectPixelsToPoints(PRectMake(x, y, width, height), &screen);
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(points.size.width > 0) || !(points.size.height > 0))
        return;
    LGeometrySetFrame(m_platformWindow, points, screen, keepOnScreen);
}

void LMacWindow::MoveWindowPixelsDontRestrictToMainMonitor(int x, int y, int width, int height)
{
    MoveWindowPixels(x, y, width, height, false);
}

// --- Coordinates ---

PRect LMacWindow::ConvertScreenRectPixelsToPoints(PRect rect, PScreen** screen)
{
    return LScreenRectPixelsToPoints(rect, screen);
}

PRect LMacWindow::ConvertScreenRectPointsToPixels(PRect rect, PScreen* screen)
{
    return LScreenRectPointsToPixels(rect, screen);
}

void LMacWindow::ConvertFromCocoaPoint(PView* view, PPoint point, int& x, int& y) const
{
    // Only the scale is applied: the origin and the direction of y stay those of the incoming
    // point.
    const double scale = GetBackingScaleFactor();
    x = LGeometryRound(point.x * scale);
    y = LGeometryRound(point.y * scale);
}

PPoint LMacWindow::ConvertToCocoaPointScreen(int x, int y) const
{
    if (!m_platformWindow)
        return PPoint{};
    const double scale = GetBackingScaleFactor();
    PPoint inWindow;
    if (IsEmbedded()) {
        if (!m_rootView)
            return PPoint{};
        // A null target view means window coordinates, so the view hierarchy accounts for the
        // panel's offset inside its host window.
        inWindow = m_rootView->ConvertPointToView(PPointMake(x / scale, y / scale), nullptr);
    } else {
        const int titleBar = GetTitleBarHeightPixels(m_rootView);
        // Client y runs down from below the title bar, window y runs up from the bottom edge. At
        // scale 2 with a 628 point frame and a 56 pixel title bar, y = 100 becomes 628 - 156 / 2 =
        // 550.
        inWindow = PPointMake(x / scale, m_platformWindow->GetFrame().size.height - (y + titleBar) / scale);
    }
    // The 1 by 1 size is only a carrier for the rectangle conversion; just the origin is used.
    return m_platformWindow->ConvertRectToScreen(PRect{inWindow, PSizeMake(1, 1)}).origin;
}

void LMacWindow::ClientToScreen(PView* view, LPoint* point) const
{
    // The point is both input and output, and keeps its client coordinates when this returns
    // early.
    if (!point || !IsWindowValid() || !m_platformWindow)
        return;
    const double scale = GetBackingScaleFactor();
    // The point travels as a rectangle one pixel in size, which is half a point at scale 2. There,
    // pixel 100, 40 becomes 50, 20.
    const PRect inView = PRectMake(point->x / scale, point->y / scale, 1 / scale, 1 / scale);
    const PRect inWindow = view ? view->ConvertRectToView(inView, nullptr) : PRect{};
    const PRect pixels = LScreenRectPointsToPixels(m_platformWindow->ConvertRectToScreen(inWindow), nullptr);
    point->x = LGeometryRound(pixels.origin.x);
    point->y = LGeometryRound(pixels.origin.y);
}

// --- Size settings ---

void LMacWindow::WindowSizeSettingsStore(const char* name)
{
    if (!m_rootView)
        return;
    // IsZoomed is consulted only for resizable windows; a window of fixed size is stored as not
    // maximized whatever it answers.
    const bool maximized = m_platformWindow && (m_platformWindow->GetStyleMask() & PWindowStyleResizable) &&
                           m_platformWindow->IsZoomed();
    LUserSettingSetString(name, kLGeometrySettingMaximized, maximized ? "1" : "0");
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    GetWindowSize(w, h);
    const double scale = GetBackingScaleFactor();
    h += GetToolbarHeightPixels(m_rootView) - LGeometryStatusBarHeightPixels(m_rootView, scale);
    LSettingSetInt(name, kLGeometrySettingX, x);
    LSettingSetInt(name, kLGeometrySettingY, y);
    LSettingSetInt(name, kLGeometrySettingWidth, w);
    LSettingSetInt(name, kLGeometrySettingHeight, h);
}

void LMacWindow::WindowSizeSettingsRestore(const char* name, int defaultWidth, int defaultHeight, int minWidth,
                                           int minHeight, bool maximisedByDefault)
{
    if (!IsWindowValid())
        return;
    // The monitor that holds the window now: a position kept from a monitor
    // that is gone lands on it.
    LRectangle monitor;
    // Bounds are taken before anything moves; the limits below are all measured against this
    // monitor.
    LMonitorInfo::GetMonitorRect(m_rootView, monitor);
    const int mw = monitor.right - monitor.left;
    const int mh = monitor.bottom - monitor.top;
    const int storedWidth = LUserSettingGet<int>(name, kLGeometrySettingWidth, defaultWidth);
    const int storedHeight = LUserSettingGet<int>(name, kLGeometrySettingHeight, defaultHeight);

    char maximizedText[260];
    LUserSettingGetString(name, kLGeometrySettingMaximized, "", maximizedText);
    // The first character decides: '0' means not maximized, any other character means maximized,
    // and an empty text leaves it to maximisedByDefault.
    const bool maximized = maximizedText[0] ? maximizedText[0] != '0' : maximisedByDefault;
    if (maximized) {
        // Zoom toggles, so calling it on a window already zoomed would shrink it back. The stored
        // size and position are not applied in this case.
        if (m_platformWindow && !m_platformWindow->IsZoomed())
            m_platformWindow->Zoom();
        return;
    }
    const int storedX = LUserSettingGet<int>(name, kLGeometrySettingX, 200);
    const int storedY = LUserSettingGet<int>(name, kLGeometrySettingY, 200);

    const double scale = GetBackingScaleFactor();
    const int width = LGeometryLimit(storedWidth, minWidth, mw);
    const int h1 = LGeometryLimit(storedHeight, minHeight, mh);
    const int h2 = h1 + GetToolbarHeightPixels(m_rootView) + LGeometryStatusBarHeightPixels(m_rootView, scale);
    // Limited a second time because the bars may push the height past the monitor: 990 plus 80 on
    // a monitor 1000 high comes back to 1000.
    const int height = LGeometryLimit(h2, minHeight, mh);
    // The width is at most the monitor's, so the upper bound cannot fall below the left edge. On a
    // monitor from 0 to 1920, a stored x of 3000 with width 800 lands at 1120.
    const int x = LGeometryPlaceBetween(storedX, monitor.left, monitor.right - width);
    const int y = LGeometryPlaceBetween(storedY, monitor.top, monitor.bottom - height);
    // Size and position already fit the monitor in pixels, so no further screen restriction is
    // requested.
    MoveWindowPixels(x, y, width, height, false);
    if (m_initialised)
        ShowWindow(true);
}
