// The editing tools' mouse cursors, numbers 682 to 746: a pointer with the
// tool's symbol beside it (the magnifiers and hands are their own
// pointers), each with its hot spot, drawn at scale 1 (32 pixels) and
// scale 2 (64 pixels).
#pragma once

#include <string>

#include "tools/image-resources/Pen.h"

namespace imageresources {

constexpr int kCursorFirst = 682;
constexpr int kCursorLast = 746;
constexpr int kCursorSide = 32;

struct CursorImage {
    int number;
    // In scale-1 pixels.
    int hotX, hotY;
    void (*draw)(Pen&);
};

// Every cursor, each number once, in number order.
const CursorImage* Cursors(int& count);

// Writes png/<n>.png, png/<n>@2x.png and cur/<n>.cur (the hot spot with
// the scale-1 image) and cur/<n>@2x.cur into the resources folder; false
// with a message on standard error when a file cannot be written.
bool WriteCursors(const std::string& resourcesFolder);

} // namespace imageresources
