/*
 * Decodes the first image of a stream through the platform's image source and writes it, with its
 * resolution, into the job's LImageBuffer. The platform pulls the file's bytes through a read
 * callback that seeks the stream for each request, so the stream must stay open and in place until
 * the job returns. LCGImageRefReader converts the pixels; depth and resolution are recorded only
 * after it succeeds. The worker-thread form hands the same job to LProcessThreadRun.
 */
#include "library/images/LCGImageLoad.h"

#include "library/core/LStream.h"
#include "library/images/LCGImageRefReader.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageIO.h"

namespace {

uint64_t LCGImageLoadSize(LInputStreamFile& stream)
{
    return stream.GetSize64();
}

uint64_t LCGImageLoadSize(LInputStreamBuffer& stream)
{
    return stream.GetSize();
}

bool LCGImageLoadSeek(LInputStreamFile& stream, uint64_t offset)
{
    // The range test comes before the cast, which would otherwise turn a large offset negative;
    // Tell64 then confirms where the stream stands.
    return offset <= uint64_t(INT64_MAX) && stream.Seek64(int64_t(offset)) && stream.Tell64() == offset;
}

bool LCGImageLoadSeek(LInputStreamBuffer& stream, uint64_t offset)
{
    if (offset > stream.GetSize())
        return false;
    // The move is relative to the current position: from 100 to offset 40 it is -60.
    stream.SeekOffset64(int64_t(offset) - int64_t(stream.Tell64()));
    return stream.Tell64() == offset;
}

// Whole DPI to pixels per metre.
int LCGImageLoadPixelsPerMetre(double dpi)
{
    // The fraction is dropped first: 72.9 counts as 72, giving 2834.6 + 0.5, cut to 2835.
    // Negative, NaN and huge values give 0.
    const int whole = dpi >= 0 && dpi < 1e6 ? int(dpi) : 0;
    return int(whole * 39.3701 + 0.5);
}

} // namespace

template <class S>
uint64_t GetBytesAtOffsetCallback(void* stream, void* buffer, int64_t offset, uint64_t count)
{
    S& s = *static_cast<S*>(stream);
    if (offset < 0 || !LCGImageLoadSeek(s, uint64_t(offset)))
        return 0;
    const uint64_t read = s.Read(buffer, count);
    LCGImageLoadSeek(s, uint64_t(offset));
    return read;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessCGImageLoad<S>& job)
{
    if (pi.IsToStop())
        return LProcessResultStopped;
    job.bitsPerPixel = 0;
    if (!job.stream || !job.stream->IsOpen() || !job.image)
        return LProcessResultFailed;
    PDataProvider* provider =
        PDataProviderCreateDirect(job.stream, LCGImageLoadSize(*job.stream), &GetBytesAtOffsetCallback<S>);
    if (!provider)
        return LProcessResultFailed;
    PImageSource* source = PImageSourceCreateWithDataProvider(provider);
    PImage* image = PImageSourceCreateImageAtIndex(source, 0);
    LProcessResult result = LProcessResultFailed;
    if (image) {
        result = pi.IsToStop() ? LProcessResultStopped
                               : LCGImageRefReader().GetImageBufferFromImageRef(pi, *job.image, image);
        if (result == LProcessResultDone) {
            PImageLayout layout;
            if (PImageGetLayout(image, &layout))
                job.bitsPerPixel = layout.bitsPerPixel;
            PImageProperties properties;
            if (PImageSourceCopyPropertiesAtIndex(source, 0, &properties) && properties.hasDPI) {
                const int x = LCGImageLoadPixelsPerMetre(properties.dpiWidth);
                const int y = LCGImageLoadPixelsPerMetre(properties.dpiHeight);
                if (x || y) {
                    // The decode may have allocated the buffer with a new format, so the
                    // resolution goes in afterwards, through a copy of the format that is set
                    // back.
                    LImageFormat format = job.image->GetFormat();
                    format.SetResolution(x, y);
                    job.image->SetFormat(format);
                }
            }
        }
    }
    PImageRelease(image);
    PDataProviderRelease(provider);
    PImageSourceRelease(source);
    return result;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessThreadData<LProcessCGImageLoad<S>>& data)
{
    return LProcessThreadRun(pi, data.job);
}

// The template bodies are in this source file, so a further stream type needs its own
// instantiations here and its own size and seek overloads.
template uint64_t GetBytesAtOffsetCallback<LInputStreamFile>(void*, void*, int64_t, uint64_t);
template uint64_t GetBytesAtOffsetCallback<LInputStreamBuffer>(void*, void*, int64_t, uint64_t);
template LProcessResult Process<LInputStreamFile>(LProcessInterface&, LProcessCGImageLoad<LInputStreamFile>&);
template LProcessResult Process<LInputStreamBuffer>(LProcessInterface&, LProcessCGImageLoad<LInputStreamBuffer>&);
template LProcessResult Process<LInputStreamFile>(LProcessInterface&,
                                                  LProcessThreadData<LProcessCGImageLoad<LInputStreamFile>>&);
template LProcessResult Process<LInputStreamBuffer>(LProcessInterface&,
                                                    LProcessThreadData<LProcessCGImageLoad<LInputStreamBuffer>>&);
