#pragma once

class PBackend;

// Mouse cursors by resource number: a process-wide cache from number to
// cursor, made on first use and never emptied, and the flag that the
// library has hidden the cursor. Main thread only.
class LGuiCursor {
public:
    LGuiCursor() = delete;

    // Makes the cursor of the number current. A cached number is taken as
    // it was first made, whatever the hot spot now. A negative hot spot
    // coordinate asks the cursor file for it; without one the hot spot is
    // near the image's centre. When no image loads, nothing changes and
    // nothing is cached; neither is anything while the cursor file is
    // locked by a writer.
    static void SetResource(int number, int hotSpotX, int hotSpotY);
    // The hot spot of a cursor file (.cur); false for a file that cannot
    // be opened, is locked by a writer (never waited for), is too short,
    // is not a cursor (type 2) or holds no image.
    static bool GetCursorFileHotspot(const char* path, int& hotSpotX, int& hotSpotY);
    // Show the cursor again when the library hid it, then the system's
    // arrow or I-beam; for the paint controls.
    static void SetCursorTypeArrow();
    static void SetCursorTypeIBeam();
    // The pointing hand (links) and the open hand (draggable markers).
    static void SetCursorTypePointingHand();
    static void SetCursorTypeOpenHand();
    // The left-right resize arrows (stretching a trill).
    static void SetCursorTypeResizeLeftRight();
    // The up-down resize arrows (markers on a vertical time axis).
    static void SetCursorTypeResizeUpDown();

    // Where cursors are shown (retained); null: the current backend.
    static void SetBackend(PBackend* backend);
    static PBackend* GetBackend();

    // The library has hidden the cursor.
    static bool bHidden;
};
