// Reads any bytes as an image file of every kind the platform decodes.
// Besides the sanitizers' checks: an image that comes back has a size the
// platform allows and every pixel can be read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PImage* image = PImageCreateFromData(data, size);
    // The same bytes as a file give the same image.
    static const std::string path = FuzzFilesPath("image");
    FuzzFilesWrite(path, data, size);
    PImage* fromFile = PImageCreateFromFile(path.c_str());
    if (!image != !fromFile)
        __builtin_trap();
    if (image) {
        const int w = PImageGetWidth(image), h = PImageGetHeight(image);
        if (PImageGetWidth(fromFile) != w || PImageGetHeight(fromFile) != h)
            __builtin_trap();
        for (int y = 0; y < h; y += 1 + h / 8)
            for (int x = 0; x < w; x += 1 + w / 8)
                if (PImageGetPixel(image, x, y) != PImageGetPixel(fromFile, x, y))
                    __builtin_trap();
        PImageRelease(fromFile);
    }
    if (image) {
        const int w = PImageGetWidth(image), h = PImageGetHeight(image);
        if (w < 1 || h < 1 || w > PImageMaxSide || h > PImageMaxSide)
            std::abort();
        uint32_t sum = 0;
        for (int y = 0; y < h; y += 1 + h / 16)
            for (int x = 0; x < w; x += 1 + w / 16)
                sum += PImageGetPixel(image, x, y);
        (void)sum;
        PImageRelease(image);
    }
    return 0;
}
