// Reads arbitrary bytes as an SVG document and renders what was read into
// a box and at its own size: nothing may crash, overrun or hang, whatever
// the input.

#include <cstddef>
#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/images/LSVGReader.h"
#include "library/images/LVectorImage.h"
#include "library/images/LVectorImageRender.h"
#include "tests/fuzz/FuzzStopping.h"

// Text drawn in fonts the inputs name leaves pattern memory of fontconfig's
// own unreachable now and then, even with the pinned font set; only leaks
// made inside that library are let pass.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int stopAfter = (data[0] & 1) ? data[0] >> 4 : -1;
    LInputStreamBuffer stream(data + 1, size - 1);
    FuzzStopAfter job(stopAfter);
    LVectorImage image;
    if (LVectorImageLoadSVG(job, stream, image, 96) != LProcessResultDone)
        return 0;
    if (image.width < 0 || image.height < 0)
        __builtin_trap();
    // Drawn as pictures are drawn: into boxes of several sizes (the last
    // byte picks one), and through the entry without a box, capped as
    // files are. The raster is the viewBox at the scale that fits the box.
    static const int kBoxes[] = {48, 1000, 300, 7};
    const int box = kBoxes[data[size - 1] & 3];
    LVectorImageImageBufferSaveData target;
    target.width = box;
    target.height = box;
    target.maxPixels = kLVectorImageMaxFileRenderPixels;
    LImageBuffer buffer;
    if (LVectorImageSaveImageBuffer(job, buffer, image, target) == LProcessResultDone &&
        (buffer.GetWidthPixels() < 1 || buffer.GetWidthPixels() > box || buffer.GetHeightPixels() < 1 ||
         buffer.GetHeightPixels() > box))
        __builtin_trap();
    // The cap is the files' in kind, smaller in size: a raster of
    // megapixels per input would leave the fuzzer a dozen runs a second.
    constexpr uint64_t kOwnSizeCap = 65536;
    LVectorImageImageBufferSaveData own;
    own.maxPixels = kOwnSizeCap;
    LImageBuffer whole;
    if (LVectorImageSaveImageBuffer(job, whole, image, own) == LProcessResultDone &&
        uint64_t(whole.GetWidthPixels()) * uint64_t(whole.GetHeightPixels()) > kOwnSizeCap)
        __builtin_trap();
    return 0;
}
