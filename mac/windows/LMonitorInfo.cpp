/*
 * Gives the pixel rectangle of a monitor, found either through a view's window or by number. Both
 * lookups clear the result first, so an early return leaves it all zero. Frames are converted from
 * points to pixels one screen at a time, because each screen can have its own scale, and only then
 * combined.
 */
#include "mac/windows/LMonitorInfo.h"

#include "mac/windows/LScreenCoordinates.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PView.h"

void LMonitorInfo::GetMonitorRect(PView* view, LRectangle& rect)
{
    rect = LRectangle{};
    PScreen* screen = LScreenGetForWindow(view ? view->GetWindow() : nullptr);
    if (!screen)
        return;
    // The screen is passed along, so its own scale and arrangement are used and no search by
    // position takes place.
    rect = LScreenRectangleFromPixels(LScreenRectPointsToPixels(screen->GetVisibleFrame(), screen));
}

namespace {

LRectangle LMonitorInfoFramePixels(PScreen* screen)
{
    return LScreenRectangleFromPixels(LScreenRectPointsToPixels(screen->GetFrame(), screen));
}

// A mirrored display shows up as a screen with the very frame of the one it
// copies.
bool LMonitorInfoIsMirror(const PBackend* backend, unsigned long index)
{
    // Looking only at lower indexes keeps the first screen of a mirrored group: if screens 0 and 1
    // share a frame, only 1 counts as the mirror.
    const PRect f = PBackendGetScreen(backend, index)->GetFrame();
    for (unsigned long i = 0; i < index; ++i) {
        const PRect o = PBackendGetScreen(backend, i)->GetFrame();
        if (o.origin.x == f.origin.x && o.origin.y == f.origin.y && o.size.width == f.size.width &&
            o.size.height == f.size.height)
            return true;
    }
    return false;
}

} // namespace

void LMonitorInfo::GetMonitorRect(int index, LRectangle& rect)
{
    rect = LRectangle{};
    const PBackend* backend = PBackendGetCurrent();
    const unsigned long count = PBackendGetScreenCount(backend);
    // Numbers start at 1, so index == count is valid: with two screens, 2 means screen 1 and 3
    // leaves the rectangle zero. The sign is tested before the cast, which would turn -1 into a
    // huge number.
    if (index < 0 || count == 0 || static_cast<unsigned long>(index) > count)
        return;
    if (index > 0 || count == 1) {
        rect = LMonitorInfoFramePixels(PBackendGetScreen(backend, index > 0 ? index - 1 : 0));
        return;
    }
    // The union starts from a real frame, as starting from zeros would pull the point (0, 0) into
    // it.
    rect = LMonitorInfoFramePixels(PBackendGetScreen(backend, 0));
    for (unsigned long i = 1; i < count; ++i) {
        if (LMonitorInfoIsMirror(backend, i))
            continue;
        const LRectangle r = LMonitorInfoFramePixels(PBackendGetScreen(backend, i));
        rect.left = r.left < rect.left ? r.left : rect.left;
        rect.top = r.top < rect.top ? r.top : rect.top;
        rect.right = r.right > rect.right ? r.right : rect.right;
        rect.bottom = r.bottom > rect.bottom ? r.bottom : rect.bottom;
    }
}
