/*
 * Turns a resource number into a mouse cursor and makes it current on the chosen backend.
 * SetResource looks in the process-wide cache first; on a miss it settles the hot spot, loads the
 * picture and its double-size partner, creates the cursor and stores it. The hot spot comes from
 * the caller, else from the cursor file, else from the picture's centre. The system cursors bypass
 * the cache and end a hidden state before they are set.
 */
#include "mac/drawing/LGuiCursor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LMap.h"
#include "library/core/LStream.h"
#include "mac/drawing/LGuiImage.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PImage.h"

namespace {

// Locked is kept apart from None so that SetResource can give up for now instead of caching a
// centred hot spot.
enum class LGuiCursorHotspot { Found, None, Locked };

PBackend* LGuiCursorBackendSlot = nullptr;

LMap<int, PCursor*>& LGuiCursorCache()
{
    // Made once, on first use; the cursors live as long as the process.
    static LMap<int, PCursor*>* cache = new LMap<int, PCursor*>;
    return *cache;
}

// The lock is tried once: a cursor is set while the mouse moves, and the
// main thread must not wait for a writer.
LGuiCursorHotspot LGuiCursorReadHotspot(const char* path, int& hotSpotX, int& hotSpotY)
{
    if (!path || !LFile::TestFileExists(path))
        return LGuiCursorHotspot::None;
    LReadFile file;
    // No open error together with EWOULDBLOCK means that the file was there but its lock was
    // taken.
    if (!file.Open(path))
        return file.GetOpenError() == PReadFileError::None && errno == EWOULDBLOCK
                   ? LGuiCursorHotspot::Locked
                   : LGuiCursorHotspot::None;
    // Six bytes of header and the first eight of the first image's entry, numbers low byte first:
    // 5 and 1 in bytes 10 and 11 make x = 5 + 256 = 261.
    unsigned char header[14];
    const bool complete = file.Read(header, sizeof(header)) == sizeof(header);
    file.Close();
    if (!complete)
        return LGuiCursorHotspot::None;
    const int type = header[2] | (header[3] << 8);
    const int count = header[4] | (header[5] << 8);
    if (type != 2 || count == 0)
        return LGuiCursorHotspot::None;
    hotSpotX = header[10] | (header[11] << 8);
    hotSpotY = header[12] | (header[13] << 8);
    return LGuiCursorHotspot::Found;
}

// One less than half the side, never below 0: 32 gives 15, 4 gives 1, 3 gives 0.
int LGuiCursorCentre(int side)
{
    const int half = side / 2;
    return half < 2 ? 0 : half - 1;
}

// The flag is cleared with the unhide call, so repeated calls unhide once for each time it was
// set.
void LGuiCursorShowAgain()
{
    if (LGuiCursor::bHidden) {
        PCursorUnhide(LGuiCursor::GetBackend());
        LGuiCursor::bHidden = false;
    }
}

} // namespace

bool LGuiCursor::bHidden = false;

void LGuiCursor::SetBackend(PBackend* backend)
{
    // Retaining first keeps the backend alive when the same one is set again.
    if (backend)
        backend->Retain();
    if (LGuiCursorBackendSlot)
        LGuiCursorBackendSlot->Release();
    LGuiCursorBackendSlot = backend;
}

PBackend* LGuiCursor::GetBackend()
{
    return LGuiCursorBackendSlot ? LGuiCursorBackendSlot : PBackendGetCurrent();
}

bool LGuiCursor::GetCursorFileHotspot(const char* path, int& hotSpotX, int& hotSpotY)
{
    return LGuiCursorReadHotspot(path, hotSpotX, hotSpotY) == LGuiCursorHotspot::Found;
}

void LGuiCursor::SetResource(int number, int hotSpotX, int hotSpotY)
{
    LMap<int, PCursor*>& cache = LGuiCursorCache();
    PCursor* none = nullptr;
    // Null stands for a miss, which works because a null cursor is never stored.
    if (PCursor* cached = cache.GetValue(number, none)) {
        PCursorSetCurrent(LGuiCursor::GetBackend(), cached);
        return;
    }
    char name[16];
    LStringShortTemplate<char> text;
    text.sprintf("%d", number);
    // The bound includes the terminating zero; an int needs at most 12 characters with it.
    for (uint64_t i = 0; i <= text.GetLength(); ++i)
        name[i] = text.GetString()[i];

    // One negative coordinate is enough to replace both.
    const bool fromFile = hotSpotX < 0 || hotSpotY < 0;
    bool fileGaveOne = false;
    if (fromFile) {
        char path[260];
        int x = 0, y = 0;
        if (LGuiMakeResourcePath(path, "cur", name)) {
            const LGuiCursorHotspot found = LGuiCursorReadHotspot(path, x, y);
            // A writer is replacing the file: try again on a later call
            // rather than cache what is half written.
            if (found == LGuiCursorHotspot::Locked)
                return;
            fileGaveOne = found == LGuiCursorHotspot::Found;
        }
        if (fileGaveOne) {
            hotSpotX = x;
            hotSpotY = y;
        }
    }
    LGuiCursorShowAgain();
    LGuiJPG image;
    if (!image.LoadFromResource(name))
        return;
    if (fromFile && !fileGaveOne) {
        int w = 0, h = 0;
        image.GetSize(w, h);
        hotSpotX = LGuiCursorCentre(w);
        hotSpotY = LGuiCursorCentre(h);
    }
    // The picture drawn at twice the pixels, for screens of scale 2.
    LGuiJPG sharp;
    char sharpName[24];
    std::snprintf(sharpName, sizeof sharpName, "%d@2x", number);
    // A missing double-size picture is no failure: the cursor is then made with a null one.
    PImage* highResolution = sharp.LoadFromResource(sharpName) ? sharp.GetImage() : nullptr;
    PCursor* cursor =
        PCursorCreateWithHighResolution(image.GetImage(), highResolution, PPointMake(hotSpotX, hotSpotY));
    if (!cursor)
        return;
    PCursorSetCurrent(LGuiCursor::GetBackend(), cursor);
    // The cache keeps the creator's reference.
    cache.SetValue(number, cursor);
}

// The backend is looked up on each call, so a change of backend applies from the next call on.
void LGuiCursor::SetCursorTypeArrow()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetArrow());
}

void LGuiCursor::SetCursorTypeIBeam()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetIBeam());
}

void LGuiCursor::SetCursorTypePointingHand()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetPointingHand());
}

void LGuiCursor::SetCursorTypeOpenHand()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetOpenHand());
}

void LGuiCursor::SetCursorTypeResizeLeftRight()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetResizeLeftRight());
}

void LGuiCursor::SetCursorTypeResizeUpDown()
{
    LGuiCursorShowAgain();
    PCursorSetCurrent(LGuiCursor::GetBackend(), PCursorGetResizeUpDown());
}
