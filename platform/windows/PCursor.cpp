/*
 * Makes cursor records and keeps the current cursor and a hidden flag for each backend in one
 * process-wide table under one mutex. Setters change the entry under the lock and call
 * CursorChanged only after letting go of it, so that the backend can query the state. Queries
 * never add an entry; setting or hiding does, and the entry then holds a reference to the backend
 * until PCursorForgetBackend.
 */
#include "platform/windows/PCursor.h"

#include <mutex>
#include <vector>

#include "platform/windows/PBackend.h"
#include "platform/drawing/PImage.h"

namespace {

// Backends have no slot of their own for the pointer; the table keeps a
// reference to each, so that an address is never reused while its state
// is here.
struct PCursorBackendState {
    PBackend* backend;
    PCursor* current;
    bool hidden;
};

std::mutex& PCursorTableLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<PCursorBackendState>& PCursorTable()
{
    // On the heap and never freed, so the table can still be reached while other statics are
    // destroyed at exit.
    static std::vector<PCursorBackendState>* table = new std::vector<PCursorBackendState>;
    return *table;
}

// The caller holds the lock, here and in PCursorFindOrAdd. The pointer is good only until the
// table grows or loses an entry, so it must not be kept past the lock.
PCursorBackendState* PCursorFind(const PBackend* backend)
{
    for (PCursorBackendState& s : PCursorTable())
        if (s.backend == backend)
            return &s;
    return nullptr;
}

PCursorBackendState* PCursorFindOrAdd(PBackend* backend)
{
    if (PCursorBackendState* s = PCursorFind(backend))
        return s;
    backend->Retain();
    PCursorTable().push_back(PCursorBackendState{backend, nullptr, false});
    return &PCursorTable().back();
}

double PCursorClamp(double v, int size)
{
    // The negated test also sends NaN to 0. With size 32, -3 gives 0, and 31.5 and 40 give 31. A
    // size of 0 could give -1, which PCursorCreate rules out beforehand.
    if (!(v >= 0))
        return 0;
    return v > size - 1 ? size - 1 : v;
}

} // namespace

PCursor::PCursor(PCursorKind kind, PImage* image, PPoint hotSpot)
    : m_kind(kind), m_image(PImageRetain(image)), m_hotSpot(hotSpot)
{
}

PCursor::~PCursor()
{
    PImageRelease(m_image);
    PImageRelease(m_highResolution);
}

PCursor* PCursorCreate(PImage* image, PPoint hotSpot)
{
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    if (w < 1 || h < 1)
        return nullptr;
    return new PCursor(PCursorKind::Image, image,
                       PPointMake(PCursorClamp(hotSpot.x, w), PCursorClamp(hotSpot.y, h)));
}

PCursor* PCursorCreateWithHighResolution(PImage* image, PImage* highResolution, PPoint hotSpot)
{
    PCursor* cursor = PCursorCreate(image, hotSpot);
    // For a 16 x 16 image only a 32 x 32 second picture is kept; with another size the cursor is
    // still made, without it.
    if (cursor && highResolution && PImageGetWidth(highResolution) == 2 * PImageGetWidth(image) &&
        PImageGetHeight(highResolution) == 2 * PImageGetHeight(image))
        cursor->m_highResolution = PImageRetain(highResolution);
    return cursor;
}

PCursor* PCursorGetArrow()
{
    static PCursor* arrow = new PCursor(PCursorKind::Arrow, nullptr, PPointMake(0, 0));
    return arrow;
}

PCursor* PCursorGetIBeam()
{
    static PCursor* beam = new PCursor(PCursorKind::IBeam, nullptr, PPointMake(0, 0));
    return beam;
}

// Each call makes a new record; the getters below keep theirs in a static, so they answer the same
// pointer every time.
PCursor* PCursorGetSystem(PCursorKind kind)
{
    return new PCursor(kind, nullptr, PPointMake(0, 0));
}

PCursor* PCursorGetPointingHand()
{
    static PCursor* hand = PCursorGetSystem(PCursorKind::PointingHand);
    return hand;
}

PCursor* PCursorGetOpenHand()
{
    static PCursor* hand = PCursorGetSystem(PCursorKind::OpenHand);
    return hand;
}

PCursor* PCursorGetResizeLeftRight()
{
    static PCursor* resize = PCursorGetSystem(PCursorKind::ResizeLeftRight);
    return resize;
}

PCursor* PCursorGetResizeUpDown()
{
    static PCursor* resize = PCursorGetSystem(PCursorKind::ResizeUpDown);
    return resize;
}

void PCursorSetCurrent(PBackend* backend, PCursor* cursor)
{
    if (!backend || !cursor)
        return;
    {
        std::lock_guard<std::mutex> hold(PCursorTableLock());
        PCursorBackendState* s = PCursorFindOrAdd(backend);
        // Retained before the release below: when the same cursor is set again, the table may hold
        // its last reference.
        cursor->Retain();
        if (s->current)
            s->current->Release();
        s->current = cursor;
    }
    // Outside the lock: the backend reads the state back.
    backend->CursorChanged();
}

PCursor* PCursorGetCurrent(const PBackend* backend)
{
    if (!backend)
        return nullptr;
    std::lock_guard<std::mutex> hold(PCursorTableLock());
    const PCursorBackendState* s = PCursorFind(backend);
    // An entry made by hiding alone has no cursor yet, so it answers the arrow too.
    return s && s->current ? s->current : PCursorGetArrow();
}

void PCursorHide(PBackend* backend)
{
    if (!backend)
        return;
    {
        std::lock_guard<std::mutex> hold(PCursorTableLock());
        // A flag, not a count: one unhide undoes two hides.
        PCursorFindOrAdd(backend)->hidden = true;
    }
    backend->CursorChanged();
}

void PCursorUnhide(PBackend* backend)
{
    if (!backend)
        return;
    {
        std::lock_guard<std::mutex> hold(PCursorTableLock());
        // No entry already means not hidden, so none is added and the backend is not retained for
        // it.
        if (PCursorBackendState* s = PCursorFind(backend))
            s->hidden = false;
    }
    backend->CursorChanged();
}

bool PCursorIsHidden(const PBackend* backend)
{
    if (!backend)
        return false;
    std::lock_guard<std::mutex> hold(PCursorTableLock());
    const PCursorBackendState* s = PCursorFind(backend);
    return s && s->hidden;
}

// The table's reference keeps the backend's destructor from running, so the call that ends it
// cannot be left to that destructor.
void PCursorForgetBackend(PBackend* backend)
{
    PCursorBackendState gone{nullptr, nullptr, false};
    {
        std::lock_guard<std::mutex> hold(PCursorTableLock());
        std::vector<PCursorBackendState>& table = PCursorTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].backend == backend) {
                // The copy takes over the entry's references before the erase; for a backend
                // without an entry it stays null and nothing is released.
                gone = table[i];
                table.erase(table.begin() + static_cast<long>(i));
                break;
            }
    }
    // Released outside the lock: a backend's destructor may ask again.
    if (gone.current)
        gone.current->Release();
    if (gone.backend)
        gone.backend->Release();
}
