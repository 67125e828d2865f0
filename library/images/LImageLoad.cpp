/*
 * Chooses the decoder for a codec and shields the caller's image from its failures. Process checks
 * the job, LImageLoadDecode maps the codec to a decoder job, and LImageLoadRun hands that job the
 * stream and a local buffer. Only a valid picture is then assigned to the target, together with
 * the depth the decoder found.
 */
#include "library/images/LImageLoad.h"

#include "library/core/LStream.h"
#include "library/images/LCGImageLoad.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImagePSDLoad.h"
#include "library/images/LImageRasterLoad.h"
#include "library/images/LImageTGALoad.h"

bool LImageLoadHasDecoder(LImageCodecID codec)
{
    // HEIF is decoded too, but the file panels do not offer it yet.
    return LImageCodecIsLibraryRaster(codec) || codec == kLImageCodecJPEG || codec == kLImageCodecPNG ||
           codec == kLImageCodecTIFF;
}

namespace {

// Takes the decoder job by value, so a case can pass a fresh one or one with fields already set.
// The depth is copied out whatever the result; Process clears it again after a failure.
template <class Job, class S>
LProcessResult LImageLoadRun(LProcessInterface& pi, S* stream, LImageBuffer* image, int& bitsPerPixel, Job job)
{
    job.stream = stream;
    job.image = image;
    const LProcessResult result = Process(pi, job);
    bitsPerPixel = job.bitsPerPixel;
    return result;
}

template <class S>
LProcessResult LImageLoadDecode(LProcessInterface& pi, LProcessImageLoad<S>& job, LImageBuffer* image)
{
    // A codec that LImageLoadHasDecoder accepts needs a case here, or its files are offered and
    // then fail in the default branch.
    switch (job.codec.id) {
    case 0: {
        LProcessDIBLoad<S> bmp;
        bmp.fileHeader = true;
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, bmp);
    }
    case kLImageCodecHEIF:
    case kLImageCodecJPEG:
    case kLImageCodecPNG:
    case kLImageCodecTIFF: {
        LProcessCGImageLoad<S> platform;
        platform.codec = job.codec;
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, platform);
    }
    case 6:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessPCXLoad<S>());
    case 9:
    case 10:
    case 11:
    case 12:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessPNMLoad<S>());
    case 13:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessPSDLoad<S>());
    case 14:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessRASLoad<S>());
    case 32:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessTGALoad<S>());
    case 34:
        return LImageLoadRun(pi, job.stream, image, job.bitsPerPixel, LProcessWBMPLoad<S>());
    default:
        return LProcessResultFailed;
    }
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessImageLoad<S>& job)
{
    // Comes before anything is changed: a job stopped here keeps its old depth and image.
    if (pi.IsToStop())
        return LProcessResultStopped;
    job.bitsPerPixel = 0;
    if (!job.stream || !job.stream->IsOpen() || !job.image)
        return LProcessResultFailed;
    // Decoded aside, so that a failed or stopped load leaves the target
    // as it was.
    LImageBuffer decoded;
    const LProcessResult result = LImageLoadDecode(pi, job, &decoded);
    // A decoder that reports success but leaves no valid buffer counts as failed; a stop is passed
    // on as a stop.
    if (result != LProcessResultDone || !decoded.IsValid()) {
        job.bitsPerPixel = 0;
        return result == LProcessResultDone ? LProcessResultFailed : result;
    }
    job.image->Assign(decoded);
    return LProcessResultDone;
}

// Decoding from a file and from memory are the two forms that other sources can link to.
template LProcessResult Process<LInputStreamFile>(LProcessInterface&, LProcessImageLoad<LInputStreamFile>&);
template LProcessResult Process<LInputStreamBuffer>(LProcessInterface&, LProcessImageLoad<LInputStreamBuffer>&);
