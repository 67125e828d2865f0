#pragma once

// The image export job: one page of a score's scene drawn at a resolution
// and written as an image file whose kind the file name tells.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/graphics/LGeometry.h"
#include "library/images/LImageCodec.h"

class MVScore;
class MVSceneNode;

constexpr LImageCodecID kMVImageCodecNone = kLImageCodecNone;
constexpr LImageCodecID kMVImageCodecJPEG = kLImageCodecJPEG;
constexpr LImageCodecID kMVImageCodecPNG = kLImageCodecPNG;
constexpr LImageCodecID kMVImageCodecTIFF = kLImageCodecTIFF;
constexpr LImageCodecID kMVImageCodecLast = kLImageCodecLast;

// The codec the extension of the path names (ignoring case); -1 for none.
LImageCodecID MVImageCodecFromPath(const char* path);
// Whether this program writes files of the codec: the codec table's save
// choice (LImageCodecVetoer).
bool MVImageCodecCanWrite(LImageCodecID codec);
// ".png" and the like; "" for a codec without one.
const char* MVImageCodecPreferredExtension(LImageCodecID codec);
// The save filter of the image codec filter list: label and pattern pairs
// of the codecs that can be written, sorted by label, every string
// followed by a zero.
void MVImageCodecAppendWriteFilter(LStringLongTemplate<char>& out);

struct MVExportImageData {
    // The picture's size in pixels: the page at dpi, rounded up.
    MVExportImageData(MVSceneNode* root, const MVScore* forScore, uint32_t dpi, bool transparentBackground);

    // False when the page at this resolution is larger than an image can be.
    bool IsValid() const { return width > 0 && height > 0; }
    // Bytes of one page's picture as held in memory.
    uint64_t GetPageBytes() const { return static_cast<uint64_t>(width) * 4 * height; }

    char target[260] = {};
    char displayName[260] = {};
    MVSceneNode* sceneRoot = nullptr;
    const MVScore* score = nullptr;
    uint32_t pageIndex = 0;
    // Millimetres to pixels.
    LMatrix<float> transform;
    // In pixels.
    LBoundingBox2T<float> clipBox;
    bool transparent = false;
    int width = 0;
    int height = 0;
    // Recorded in the formats that keep a resolution.
    uint32_t dpi = 0;
};

class PImage;
// Writes a drawn picture to target in the format its extension names (the
// platform writers for PNG, JPEG and TIFF, the library's encoders for the
// rest); the file is replaced whole or not at all: done, stopped, failed.
LProcessResult MVExportImageWrite(LProcessInterface& pi, const PImage* image, const char* target, uint32_t dpi);

// Draws the page of pageIndex and writes it to target: done, stopped when
// asked to stop before the file is written (the file that was there
// stays), failed for a missing page, a target of no writable codec or a
// file that cannot be written.
LProcessResult Process(LProcessInterface& pi, MVExportImageData& job);
// For tests that act on the progress window at a given page: called after
// the page is drawn and before its file is written; nullptr removes it.
using MVExportImagePageHook = void (*)(LProcessInterface& pi, uint32_t pageIndex);
void MVExportImageSetPageHook(MVExportImagePageHook hook);
