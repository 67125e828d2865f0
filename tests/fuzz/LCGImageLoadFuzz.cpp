// Decodes any bytes with the decode job over the platform's image decoders
// through the load driver, from memory and from a file. Nothing may crash,
// overrun or hang; both streams give the same answer, and an image that
// comes back is B8G8R8A8 of a size the platform allows with a resolution
// that is not negative.

#include <cstdint>
#include <string>

#include "library/core/LStream.h"
#include "library/images/LImageLoad.h"
#include "platform/drawing/PImage.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzImageLoad.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("image.platform");
    FuzzFilesWrite(path, data, size);
    LImageBuffer fromMemory, fromFile;
    int memoryBits = 0, fileBits = 0;
    LInputStreamBuffer memory(data, size);
    const LProcessResult a = FuzzDecodeImage(memory, kLImageCodecPNG, fromMemory, memoryBits);
    LInputStreamFile file;
    if (!file.Open(path.c_str(), 1000))
        __builtin_trap();
    const LProcessResult b = FuzzDecodeImage(file, kLImageCodecPNG, fromFile, fileBits);
    if (a != b || memoryBits != fileBits)
        __builtin_trap();
    if (a != LProcessResultDone)
        return 0;
    const LImageFormat& f = fromMemory.GetFormat();
    if (!fromMemory.IsValid() || f.GetPixelFormat() != kLPFB8G8R8A8 || f.GetWidthPixels() > PImageMaxSide ||
        f.GetHeightPixels() > PImageMaxSide || f.GetResolutionX() < 0 || f.GetResolutionY() < 0 ||
        f.GetResolutionX() != fromFile.GetFormat().GetResolutionX() || FuzzImageChecksum(fromMemory) != FuzzImageChecksum(fromFile))
        __builtin_trap();
    return 0;
}
