// Decodes any bytes with every one of the library's own image decoders,
// from memory and from a file. Nothing may crash, overrun or hang; both
// streams give the same answer, and an image that comes back has the size
// and pixels it says.

#include <cstdint>
#include <string>

#include "library/core/LStream.h"
#include "library/images/LImageLoad.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

template <class S>
LProcessResult Decode(S& stream, LImageCodecID codec, LImageBuffer& image, int& bits)
{
    LProcessImageLoad<S> job;
    job.stream = &stream;
    job.codec = LImageCodec(codec);
    job.image = &image;
    LProcessInterfaceVoid quiet;
    const LProcessResult result = Process(quiet, job);
    bits = job.bitsPerPixel;
    return result;
}

uint32_t Sum(const LImageBuffer& image)
{
    LImageConstIterator it(image, kLImageScanTopDown);
    uint32_t sum = 0;
    LPixelColour chunk[64];
    for (int n; (n = it.Get(chunk, 64)) > 0;)
        for (int i = 0; i < n; ++i)
            sum = sum * 31 + chunk[i];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("image.raster");
    FuzzFilesWrite(path, data, size);
    static const LImageCodecID codecs[] = {0, 6, 9, 13, 14, 32, 34};
    for (LImageCodecID codec : codecs) {
        LImageBuffer fromMemory, fromFile;
        int memoryBits = 0, fileBits = 0;
        LInputStreamBuffer memory(data, size);
        const LProcessResult a = Decode(memory, codec, fromMemory, memoryBits);
        LInputStreamFile file;
        if (!file.Open(path.c_str(), 0))
            __builtin_trap();
        const LProcessResult b = Decode(file, codec, fromFile, fileBits);
        if (a != b || memoryBits != fileBits || fromMemory.IsValid() != (a == LProcessResultDone))
            __builtin_trap();
        if (a != LProcessResultDone)
            continue;
        if (fromMemory.GetWidthPixels() != fromFile.GetWidthPixels() ||
            fromMemory.GetHeightPixels() != fromFile.GetHeightPixels() || Sum(fromMemory) != Sum(fromFile))
            __builtin_trap();
    }
    return 0;
}
