#pragma once

// Inside the platform layer only: the libpng set-up that every PNG encoder
// shares (errors as a long jump, 8-bit RGB or RGBA rows, no interlace),
// around the chunks and data that each encoder writes itself.

#include <png.h>

// The callbacks run under libpng's error long jump: they must hold no
// object with a destructor of their own.
struct PPNGWriteSteps {
    void* io = nullptr;         // handed to write
    png_rw_ptr write = nullptr; // receives the encoded bytes
    int width = 0, height = 0;
    bool alpha = false;         // RGBA rows, else RGB
    void* context = nullptr;    // handed to header and body
    // Chunks to set after the header's, before the file's head goes out;
    // may be null.
    void (*header)(png_structp png, png_infop info, void* context) = nullptr;
    // The image data and the file's end; false gives up.
    bool (*body)(png_structp png, png_infop info, void* context) = nullptr;
};

// True when the body finished and libpng reported no error.
bool PPNGWrite(const PPNGWriteSteps& steps);
