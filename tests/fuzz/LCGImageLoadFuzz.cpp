// Decodes any bytes with the decode job over the platform's image decoders
// through the load driver, from memory and from a file. Nothing may crash,
// overrun or hang; both streams give the same answer, and an image that
// comes back is B8G8R8A8 of a size the platform allows with a resolution
// that is not negative.

#include <cstdint>
#include <string>

#include "library/core/LStream.h"
#include "library/images/LImageLoad.h"
#include "platform/PImage.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

template <class S>
LProcessResult Decode(S& stream, LImageBuffer& image, int& bits)
{
    LProcessImageLoad<S> job;
    job.stream = &stream;
    job.codec = LImageCodec(kLImageCodecPNG);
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
    static const std::string path = FuzzFilesPath("image.platform");
    FuzzFilesWrite(path, data, size);
    LImageBuffer fromMemory, fromFile;
    int memoryBits = 0, fileBits = 0;
    LInputStreamBuffer memory(data, size);
    const LProcessResult a = Decode(memory, fromMemory, memoryBits);
    LInputStreamFile file;
    if (!file.Open(path.c_str(), 1000))
        __builtin_trap();
    const LProcessResult b = Decode(file, fromFile, fileBits);
    if (a != b || memoryBits != fileBits)
        __builtin_trap();
    if (a != LProcessResultDone)
        return 0;
    const LImageFormat& f = fromMemory.GetFormat();
    if (!fromMemory.IsValid() || f.GetPixelFormat() != kLPFB8G8R8A8 || f.GetWidthPixels() > PImageMaxSide ||
        f.GetHeightPixels() > PImageMaxSide || f.GetResolutionX() < 0 || f.GetResolutionY() < 0 ||
        f.GetResolutionX() != fromFile.GetFormat().GetResolutionX() || Sum(fromMemory) != Sum(fromFile))
        __builtin_trap();
    return 0;
}
