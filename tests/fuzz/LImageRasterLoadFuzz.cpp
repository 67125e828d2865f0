// Decodes any bytes with every one of the library's own image decoders,
// from memory and from a file. Nothing may crash, overrun or hang; both
// streams give the same answer, and an image that comes back has the size
// and pixels it says.

#include <cstdint>
#include <string>

#include "library/core/LStream.h"
#include "library/images/LImageLoad.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzImageLoad.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("image.raster");
    FuzzFilesWrite(path, data, size);
    static const LImageCodecID codecs[] = {0, 6, 9, 13, 14, 32, 34};
    for (LImageCodecID codec : codecs) {
        LImageBuffer fromMemory, fromFile;
        int memoryBits = 0, fileBits = 0;
        LInputStreamBuffer memory(data, size);
        const LProcessResult a = FuzzDecodeImage(memory, codec, fromMemory, memoryBits);
        LInputStreamFile file;
        if (!file.Open(path.c_str(), 0))
            __builtin_trap();
        const LProcessResult b = FuzzDecodeImage(file, codec, fromFile, fileBits);
        if (a != b || memoryBits != fileBits || fromMemory.IsValid() != (a == LProcessResultDone))
            __builtin_trap();
        if (a != LProcessResultDone)
            continue;
        if (fromMemory.GetWidthPixels() != fromFile.GetWidthPixels() ||
            fromMemory.GetHeightPixels() != fromFile.GetHeightPixels() || FuzzImageChecksum(fromMemory) != FuzzImageChecksum(fromFile))
            __builtin_trap();
    }
    return 0;
}
