/*
 * Converts rectangles between screen points, with y up from the primary screen's bottom, and
 * screen pixels, with y down from its top. Screens can differ in scale, so each is classed by
 * where it lies relative to the primary, and that arrangement decides which offsets are applied
 * before and after scaling. Going to pixels, the screen is given or found from the rectangle's
 * origin; going to points, the screens are tried until one fits. The backend is asked afresh in
 * each conversion, so nothing is kept when screens change. Without a primary screen, both
 * directions give an empty rectangle.
 */
#include "mac/windows/LScreenCoordinates.h"

#include <algorithm>
#include <cmath>

#include "platform/windows/PBackend.h"
#include "platform/windows/PWindow.h"

namespace {

PRect LScreenScaleRect(PRect r, double factor)
{
    return PRectMake(r.origin.x * factor, r.origin.y * factor, r.size.width * factor, r.size.height * factor);
}

// y up against the primary screen's height, and back: the same mirror.
PRect LScreenFlip(PRect r, double primaryHeight)
{
    // With a primary height of 1000, a rectangle at y 100 and 200 high moves to 700, and flipping
    // it again gives 1000 - 900 = 100.
    r.origin.y = primaryHeight - (r.origin.y + r.size.height);
    return r;
}

bool LScreenRectIsEmpty(PRect r)
{
    // Written as a negated test so that a size that is not a number counts as empty too.
    return !(r.size.width > 0) || !(r.size.height > 0);
}

// What the conversions need of the primary screen.
struct LScreenPrimary {
    PScreen* screen = nullptr;
    PRect frame{};
    double widthPixels = 0;
    double heightPixels = 0;
};

// Without a primary screen everything stays null or zero, so callers test the screen before using
// the sizes.
LScreenPrimary LScreenGetPrimaryValues()
{
    LScreenPrimary p;
    p.screen = LScreenGetPrimary();
    if (!p.screen)
        return p;
    p.frame = p.screen->GetFrame();
    const double scale = LScreenGetScale(p.screen);
    p.widthPixels = p.frame.size.width * scale;
    p.heightPixels = p.frame.size.height * scale;
    return p;
}

// Pixels to points as the screen's own arrangement has it.
PRect LScreenPixelsToPointsOn(PRect pixels, const PScreen* screen, const LScreenPrimary& primary)
{
    const double scale = LScreenGetScale(screen);
    const double primaryHeight = primary.frame.size.height;
    switch (LScreenGetArrangement(screen)) {
    case LScreenArrangement::Primary:
        return LScreenFlip(LScreenScaleRect(pixels, 1 / scale), primaryHeight);
    case LScreenArrangement::RightOfPrimary: {
        // The part left of this screen is counted in the primary's pixels and must go before
        // dividing by this screen's scale. With a primary 1000 points wide at scale 2 and this
        // screen at scale 1, pixel 2100 becomes 100 and then point 1100.
        pixels.origin.x -= primary.widthPixels;
        PRect r = LScreenScaleRect(pixels, 1 / scale);
        r.origin.x += primary.frame.size.width;
        return LScreenFlip(r, primaryHeight);
    }
    case LScreenArrangement::BelowPrimary: {
        pixels.origin.y -= primary.heightPixels;
        PRect r = LScreenScaleRect(pixels, 1 / scale);
        // Points below the primary are negative, as its bottom is y 0. A rectangle 100 points
        // below that edge and 50 high gets the origin -150, its lower edge.
        r.origin.y = -(r.origin.y + r.size.height);
        return r;
    }
    case LScreenArrangement::SharesPrimaryOrigin:
        break;
    }
    // Only this arrangement is aligned to whole pixels; the others return the bare quotient.
    return LScreenAlignRectOutwards(LScreenFlip(LScreenScaleRect(pixels, 1 / scale), primaryHeight), scale);
}

PRect LScreenPointsToPixelsOn(PRect points, const PScreen* screen, const LScreenPrimary& primary)
{
    const double scale = LScreenGetScale(screen);
    const double primaryHeight = primary.frame.size.height;
    switch (LScreenGetArrangement(screen)) {
    case LScreenArrangement::RightOfPrimary: {
        // The reverse of the way above: the offset comes off in points and is added back in
        // primary pixels after scaling. Point 1100 gives 100, then 2000 + 100 = 2100.
        points.origin.x -= primary.frame.size.width;
        PRect r = LScreenScaleRect(LScreenFlip(points, primaryHeight), scale);
        r.origin.x += primary.widthPixels;
        return r;
    }
    case LScreenArrangement::BelowPrimary: {
        points.origin.y = -(points.origin.y + points.size.height);
        PRect r = LScreenScaleRect(points, scale);
        r.origin.y += primary.heightPixels;
        return r;
    }
    case LScreenArrangement::Primary:
    case LScreenArrangement::SharesPrimaryOrigin:
        break;
    }
    return LScreenScaleRect(LScreenFlip(points, primaryHeight), scale);
}

} // namespace

PScreen* LScreenGetPrimary()
{
    return PBackendGetScreen(PBackendGetCurrent(), 0);
}

PScreen* LScreenGetForWindow(const PWindow* window)
{
    PScreen* screen = window ? window->GetScreen() : nullptr;
    // A null result means that there is no primary screen either, so callers still have to test
    // it.
    return screen ? screen : LScreenGetPrimary();
}

LScreenArrangement LScreenGetArrangement(const PScreen* screen)
{
    const PScreen* primary = LScreenGetPrimary();
    if (!screen || !primary || screen == primary)
        return LScreenArrangement::Primary;
    const PRect p = primary->GetFrame();
    const PRect f = screen->GetFrame();
    // The order matters: a screen both to the right of and below the primary counts as right of
    // it. Screens to the left, above or overlapping fall through to the last case.
    if (f.origin.x >= p.origin.x + p.size.width)
        return LScreenArrangement::RightOfPrimary;
    if (f.origin.y + f.size.height <= p.origin.y)
        return LScreenArrangement::BelowPrimary;
    return LScreenArrangement::SharesPrimaryOrigin;
}

double LScreenGetScale(const PScreen* screen)
{
    const double scale = screen ? screen->GetBackingScaleFactor() : 1;
    // Anything below 1, as well as a value that is not a number, becomes 1, so callers can divide
    // by the result.
    return scale >= 1 ? scale : 1;
}

// A pixel rectangle does not tell its screen, and each screen may read it as different points. The
// primary's reading wins if it lies wholly on the primary, then the first other screen that holds
// its own reading whole, and failing that the reading with the largest overlap.
PRect LScreenRectPixelsToPoints(PRect pixels, PScreen** screen)
{
    // Cleared first, so the caller sees null when there is no primary screen.
    if (screen)
        *screen = nullptr;
    const LScreenPrimary primary = LScreenGetPrimaryValues();
    if (!primary.screen)
        return PRect{};
    const PRect throughPrimary = LScreenPixelsToPointsOn(pixels, primary.screen, primary);
    const PBackend* backend = PBackendGetCurrent();
    const unsigned long count = PBackendGetScreenCount(backend);
    if (count == 1 || LScreenRectContainsRect(primary.frame, throughPrimary)) {
        if (screen)
            *screen = primary.screen;
        return throughPrimary;
    }
    PRect best = throughPrimary;
    PScreen* bestScreen = primary.screen;
    double bestArea = PRectIntersectionArea(throughPrimary, primary.frame);
    for (unsigned long i = 1; i < count; ++i) {
        PScreen* candidate = PBackendGetScreen(backend, i);
        const PRect r = LScreenPixelsToPointsOn(pixels, candidate, primary);
        if (LScreenRectContainsRect(candidate->GetFrame(), r)) {
            if (screen)
                *screen = candidate;
            return r;
        }
        const double area = PRectIntersectionArea(r, candidate->GetFrame());
        // The strict comparison leaves a tie with the earlier screen, and so with the primary
        // before all others.
        if (area > bestArea) {
            best = r;
            bestScreen = candidate;
            bestArea = area;
        }
    }
    // When no reading touches its screen, the primary's is returned even though it lies off
    // screen.
    if (!(bestArea > 0)) {
        best = throughPrimary;
        bestScreen = primary.screen;
    }
    if (screen)
        *screen = bestScreen;
    return best;
}

PRect LScreenRectPointsToPixels(PRect points, PScreen* screen)
{
    const LScreenPrimary primary = LScreenGetPrimaryValues();
    if (!primary.screen)
        return PRect{};
    // Only the origin, the lower left corner in y-up points, picks the screen: a rectangle that
    // reaches across two screens is scaled by the one holding that corner. If no screen holds it,
    // the primary is used.
    if (!screen) {
        const PBackend* backend = PBackendGetCurrent();
        const unsigned long count = PBackendGetScreenCount(backend);
        for (unsigned long i = 0; i < count && !screen; ++i) {
            PScreen* candidate = PBackendGetScreen(backend, i);
            const PRect f = candidate->GetFrame();
            // Half open: a shared edge belongs to the screen that begins there.
            if (points.origin.x >= f.origin.x && points.origin.x < f.origin.x + f.size.width &&
                points.origin.y >= f.origin.y && points.origin.y < f.origin.y + f.size.height)
                screen = candidate;
        }
        if (!screen)
            screen = primary.screen;
    }
    return LScreenPointsToPixelsOn(points, screen, primary);
}

bool LScreenPointPixelsToPoints(int x, int y, PPoint& point, PScreen** screen)
{
    const PRect r = LScreenRectPixelsToPoints(PRectMake(x, y, 1, 1), screen);
    point = PPoint{};
    // An empty rectangle is what the conversion gives without screens; the point then stays (0,
    // 0).
    if (LScreenRectIsEmpty(r))
        return false;
    // The pixel's top edge is the top of its rectangle in y-up points.
    point = PPointMake(r.origin.x, r.origin.y + r.size.height);
    return true;
}

int LScreenPixelFromDouble(double value)
{
    return LPaintRound(value);
}

LRectangle LScreenRectangleFromPixels(PRect pixels)
{
    LRectangle r;
    // Each edge is rounded by itself instead of adding a rounded size to the left or top, so
    // rectangles that touch in pixels still share that edge afterwards.
    r.left = LScreenPixelFromDouble(pixels.origin.x);
    r.top = LScreenPixelFromDouble(pixels.origin.y);
    r.right = LScreenPixelFromDouble(pixels.origin.x + pixels.size.width);
    r.bottom = LScreenPixelFromDouble(pixels.origin.y + pixels.size.height);
    return r;
}

PRect LScreenWindowFramePixels(const PWindow* window)
{
    PScreen* screen = LScreenGetForWindow(window);
    // The window is tested as well, since a null window still yields the primary screen.
    if (!window || !screen)
        return PRect{};
    return LScreenRectPointsToPixels(window->GetFrame(), screen);
}

bool LScreenRectContainsRect(PRect frame, PRect rect)
{
    // Both are standardized first, so a negative width or height cannot upset the comparisons.
    // Touching edges count as inside, and a rectangle contains itself.
    frame = PRectStandardize(frame);
    rect = PRectStandardize(rect);
    return rect.origin.x >= frame.origin.x && rect.origin.y >= frame.origin.y &&
           rect.origin.x + rect.size.width <= frame.origin.x + frame.size.width &&
           rect.origin.y + rect.size.height <= frame.origin.y + frame.size.height;
}


PRect LScreenAlignRectOutwards(PRect rect, double scale)
{
    rect = PRectStandardize(rect);
    const double s = scale >= 1 ? scale : 1;
    // An edge already on a pixel, up to rounding error, stays there.
    constexpr double slack = 1e-9;
    // At scale 2, x 10.3 with width 5 covers pixels 20.6 to 30.6; these widen to 20 and 31, giving
    // x 10 and width 5.5.
    const double x0 = std::floor(rect.origin.x * s + slack), y0 = std::floor(rect.origin.y * s + slack);
    const double x1 = std::ceil((rect.origin.x + rect.size.width) * s - slack);
    const double y1 = std::ceil((rect.origin.y + rect.size.height) * s - slack);
    return PRectMake(x0 / s, y0 / s, (x1 - x0) / s, (y1 - y0) / s);
}
