/*
 * Supplies the in-memory backend and the process-wide choice of backend. The free functions
 * forward to a backend and give a null one a plain answer, such as null, false or a scale of 1.
 * One atomic slot holds the installed backend with a reference, another the registered toolkit.
 * Installing a backend also replaces the main run loop, and PBackendInstallation undoes both when
 * it is destroyed, so nested installations must end in reverse order.
 */
#include "platform/windows/PBackend.h"

#include <atomic>
#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PPasteboard.h"
#include "platform/windows/PRunLoop.h"

namespace {
constexpr const char* kPNullBackendPasteboardName = "clipboard";
}

// Infinity would pass the comparison with 1, hence the finite test: 0.5, NaN and infinity give 1,
// while 1.5 stays 1.5.
PScreen::PScreen(PRect frame, PRect visibleFrame, double backingScaleFactor)
    : m_frame(frame), m_visibleFrame(visibleFrame),
      m_scale(std::isfinite(backingScaleFactor) && backingScaleFactor > 1 ? backingScaleFactor : 1)
{
}

PBitmapBackend::PBitmapBackend() : m_pasteboard(new PPasteboard(kPNullBackendPasteboardName)) {}

PBitmapBackend::~PBitmapBackend()
{
    m_pasteboard->Release();
}

PGC* PBitmapBackend::CreateBitmapContext(int width, int height)
{
    PGC* gc = PGCCreateBitmapContext(nullptr, width, height, 0);
    if (gc)
        ++m_surfaces;
    return gc;
}

PImage* PBitmapBackend::CreateImage(int width, int height)
{
    return PImageCreate(width, height);
}

PNullBackend::PNullBackend()
{
    const PRect frame = PRectMake(0, 0, 1440, 900);
    m_screens[0] = new PScreen(frame, frame, 1);
    m_screenCount = 1;
    m_runLoop = new PNullRunLoop;
}

PNullBackend::PNullBackend(const PScreenDescription* screens, unsigned long count, const PClock* clock)
{
    // A null array gives no screens whatever the count, and a count of 20 keeps the first 16, so
    // m_screens is never overrun.
    for (unsigned long i = 0; screens && i < count && i < PNullBackendMaxScreens; ++i)
        m_screens[m_screenCount++] =
            new PScreen(screens[i].frame, screens[i].visibleFrame, screens[i].backingScaleFactor);
    m_runLoop = new PNullRunLoop(clock);
}

PNullBackend::~PNullBackend()
{
    m_runLoop->Release();
    for (unsigned long i = 0; i < m_screenCount; ++i)
        m_screens[i]->Release();
}

bool PNullBackend::HasCapability(PCapability capability) const
{
    switch (capability) {
    case PCapability::OffscreenSurfaces:
        return true;
    case PCapability::Screens:
        return m_screenCount > 0;
    case PCapability::Clipboard:
        return true;
    default:
        return false;
    }
}

PRunLoop* PNullBackend::GetRunLoop() const
{
    return m_runLoop;
}

PScreen* PNullBackend::GetScreen(unsigned long index) const
{
    return index < m_screenCount ? m_screens[index] : nullptr;
}

bool PBackendHasCapability(const PBackend* backend, PCapability capability)
{
    return backend && backend->HasCapability(capability);
}

PGC* PBackendCreateBitmapContext(PBackend* backend, int width, int height)
{
    return backend ? backend->CreateBitmapContext(width, height) : nullptr;
}

PImage* PBackendCreateImage(PBackend* backend, int width, int height)
{
    return backend ? backend->CreateImage(width, height) : nullptr;
}

unsigned long PBackendGetScreenCount(const PBackend* backend)
{
    return backend ? backend->GetScreenCount() : 0;
}

PScreen* PBackendGetScreen(const PBackend* backend, unsigned long index)
{
    return backend ? backend->GetScreen(index) : nullptr;
}

double PBackendGetMainScreenScale(const PBackend* backend)
{
    const PScreen* screen = PBackendGetScreen(backend, 0);
    return screen ? screen->GetBackingScaleFactor() : 1;
}

PPasteboard* PBackendGetGeneralPasteboard(const PBackend* backend)
{
    return backend ? backend->GetGeneralPasteboard() : nullptr;
}

PRunLoop* PBackendGetRunLoop(const PBackend* backend)
{
    return backend ? backend->GetRunLoop() : nullptr;
}

double PBackend::GetTitleBarHeight(unsigned styleMask) const
{
    // The titled bit is required and either of the others cancels the bar: 0x1 gives 28, while
    // 0x8001, 0x4001 and 0 give 0.
    constexpr unsigned titled = 1, fullSizeContent = 0x8000, fullScreen = 0x4000;
    if (!(styleMask & titled) || (styleMask & (fullSizeContent | fullScreen)))
        return 0;
    return 28;
}

namespace {
std::atomic<PBackend*> gPBackendInstalled{nullptr};
}

PBackend* PBackendGetCurrent()
{
    // The acquire load pairs with the exchange in PBackendInstallCurrent, so another thread sees
    // the backend fully built.
    if (PBackend* installed = gPBackendInstalled.load(std::memory_order_acquire))
        return installed;
    // Never destroyed: like the default main loop, it may be reached while
    // the process ends.
    static PNullBackend* const fallback = new PNullBackend;
    return fallback;
}

namespace {
std::atomic<const PToolkit*> gPToolkit{nullptr};
}

// Only the pointer is stored, so the PToolkit must outlive every later lookup.
void PToolkitRegister(const PToolkit* toolkit) { gPToolkit.store(toolkit, std::memory_order_release); }

const PToolkit* PToolkitGetRegistered() { return gPToolkit.load(std::memory_order_acquire); }

PBackend* PBackendCreateForDisplay(const PClock* clock)
{
    const PToolkit* toolkit = PToolkitGetRegistered();
    return toolkit && toolkit->createBackend ? toolkit->createBackend(clock) : nullptr;
}

PBackend* PBackendInstallCurrent(PBackend* backend)
{
    // Retained before the exchange, so the slot never holds a backend without a reference of its
    // own. The old reference passes to the caller, which keeps the count right even when the same
    // backend is installed again.
    if (backend)
        backend->Retain();
    PBackend* const previous = gPBackendInstalled.exchange(backend, std::memory_order_acq_rel);
    // A null backend yields a null loop, which restores the default main loop, not the loop of the
    // fallback in PBackendGetCurrent.
    PRunLoop* const replaced = PRunLoopInstallMain(PBackendGetRunLoop(backend));
    if (replaced)
        replaced->Release();
    return previous;
}

// Member order matters: m_previousLoop is initialised first, so the old main loop is taken out
// before PBackendInstallCurrent, which releases the loop it replaces.
PBackendInstallation::PBackendInstallation(PBackend* backend)
    : m_previousLoop(PRunLoopInstallMain(nullptr)), m_previous(PBackendInstallCurrent(backend))
{
    // PRunLoopInstallMain(nullptr) handed over the loop installed before;
    // it goes back in the destructor.
}

PBackendInstallation::~PBackendInstallation()
{
    // The backend goes first because installing it also installs its own run loop; the saved loop
    // then replaces that one. In the other order, a main loop installed on its own would be lost.
    if (PBackend* replaced = PBackendInstallCurrent(m_previous))
        replaced->Release();
    if (PRunLoop* replaced = PRunLoopInstallMain(m_previousLoop))
        replaced->Release();
    if (m_previousLoop)
        m_previousLoop->Release();
    if (m_previous)
        m_previous->Release();
}
