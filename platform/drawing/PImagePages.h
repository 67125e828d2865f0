#pragma once

#include <cstddef>
#include <cstdint>

// Multi-page TIFF files read and written page by page, pixels as straight
// blue, green, red, alpha bytes, rows from the top.

// Directory chains longer than this are refused rather than walked.
constexpr size_t PImagePagesMaxCount = 10000;

class PImagePagesReader;
// Null when the file cannot be opened as a TIFF, its directory chain loops
// or it claims more than PImagePagesMaxCount pages.
PImagePagesReader* PImagePagesOpen(const char* path);
void PImagePagesClose(PImagePagesReader* reader);
size_t PImagePagesGetCount(const PImagePagesReader* reader);

struct PImagePageInfo {
    int width = 0, height = 0;
    int bitsPerPixel = 0;
    // Pixels per inch, 0 when the page says nothing.
    double dpiX = 0, dpiY = 0;
};
// False for an index beyond the pages or a page whose size is refused.
bool PImagePagesGetInfo(PImagePagesReader* reader, size_t index, PImagePageInfo* info);
// Decodes the page into rows of bytesPerRow (at least width x 4); false
// when it cannot be decoded.
bool PImagePagesRead(PImagePagesReader* reader, size_t index, void* pixels, uint64_t bytesPerRow);

struct PImagePageData {
    int width = 0, height = 0;
    uint64_t bytesPerRow = 0;
    const void* pixels = nullptr;
    double dpiX = 0, dpiY = 0;
};
// Writes every page into a new TIFF at the path, compressed without loss;
// false when the file cannot be written (what was written stays).
bool PImagePagesWrite(const char* path, const PImagePageData* pages, size_t count);

// A descriptor of the file created (truncated) for reading and writing
// under an exclusive lock taken without waiting; -1 when either fails.
int PImagePagesLockFile(const char* path);
void PImagePagesUnlockFile(int descriptor);
// Removes the file; false when it could not.
bool PImagePagesDeleteFile(const char* path);
