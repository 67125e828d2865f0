/*
 * Encodes image buffers through the platform's encoders and wraps a PNG in an SVG document. The
 * JPEG, PNG, TIFF and HEIF operations only choose a type number and a quality; LCGImageSaveRun
 * packs these into one job, LCGImageSaveWriteImage turns the buffer into a platform image, and the
 * stream writer encodes that in memory before copying the bytes to the stream. The SVG operation
 * takes another route: LImage::Save makes the PNG, which is Base64-encoded and placed in the text.
 * Platform objects are reference counted by hand, so each exit after a create has to release what
 * it holds.
 */
#include "library/images/LCGImageSave.h"

#include "library/core/LEncoders.h"
#include "library/core/LStream.h"
#include "library/images/LCGImageRefReader.h"
#include "library/images/LImage.h"
#include "library/images/LImageStreamWrite.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageIO.h"

template <class S>
bool LCGImageRefStreamWriter::SaveImageRefToStream(PImage* image, S& stream, const char* type, int quality,
                                                   int resolution)
{
    // The encoder writes into this growing memory block and not into the stream, so a failed
    // encoding puts nothing on the stream.
    PMutableData* data = PDataCreateMutable();
    PImageDestination* destination = data ? PImageDestinationCreateWithData(data, type, 1) : nullptr;
    if (!destination) {
        PMutableDataRelease(data);
        return false;
    }
    PImageDestinationProperties properties;
    if (resolution > 0) {
        // The resolution comes in pixels per metre and an inch is 0.0254 m, so 3780 becomes about
        // 96 DPI. One value serves both axes, and 0 leaves the property out.
        properties.hasDPI = true;
        properties.dpiWidth = properties.dpiHeight = static_cast<float>(resolution * 0.0254);
    }
    // Zero is a real quality and passes; only a negative value means none. The encoder takes a
    // fraction, so 85 becomes 0.85.
    if (quality >= 0) {
        properties.hasQuality = true;
        properties.quality = quality / 100.0;
    }
    // With neither property set the encoder gets null and applies its own defaults.
    PImageDestinationAddImage(destination, image, properties.hasDPI || properties.hasQuality ? &properties : nullptr);
    // The data is complete only after finalizing, so its bytes are read afterwards, and only if
    // that succeeded.
    bool ok = PImageDestinationFinalize(destination);
    ok = ok && LImageStreamPut(stream, data->GetBytePtr(), data->GetLength());
    PImageDestinationRelease(destination);
    PMutableDataRelease(data);
    return ok;
}

// Makes a platform image from the job's buffer, encodes it and releases it on each path. A null
// image or stream, a buffer that cannot be converted and a type outside the enum all give false.
template <class S, class W>
bool LCGImageSaveWriteImage(W& writer, LProcessCGImageSave<S>& job)
{
    if (!job.image || !job.stream)
        return false;
    // These two types are encoded from an opaque image, so the buffer's alpha is ignored for them.
    const bool noAlpha = job.type == kLCGImageSaveBMP || job.type == kLCGImageSaveJPEG;
    PImage* image = LCGImageRefReader().CreateImageRefFromImageBuffer(*job.image, noAlpha);
    if (!image)
        return false;
    // Indexed by LCGImageSaveType, so the order must follow the enum: 4 picks the PNG identifier.
    // A new type needs an entry here and a new upper bound in the range check below.
    static const char* const* const kTypes[] = {&kPImageTypeBMP,      &kPImageTypeHEIC, &kPImageTypeJPEG,
                                                &kPImageTypeJPEG2000, &kPImageTypePNG,  &kPImageTypeTIFF};
    // The type is a plain int in the job, so it is checked before it indexes the table. The
    // platform image already exists here and must be released.
    if (job.type < 0 || job.type > kLCGImageSaveTIFF) {
        PImageRelease(image);
        return false;
    }
    // Other types get -1, which keeps the quality property out of the encoder's settings whatever
    // the job holds.
    const bool lossy =
        job.type == kLCGImageSaveHEIF || job.type == kLCGImageSaveJPEG || job.type == kLCGImageSaveJPEG2000;
    const bool ok = writer.SaveImageRefToStream(image, *job.stream, *kTypes[job.type], lossy ? job.quality : -1,
                                                job.image->GetFormat().GetResolutionX());
    PImageRelease(image);
    return ok;
}

namespace {

// Shared body of the four platform operations. The outcome is only done or failed: the interface
// receives the status text but is not asked about stopping.
template <class S>
LProcessResult LCGImageSaveRun(LProcessInterface& pi, const char* status, const LImageBuffer* image, S* stream,
                               int type, int quality)
{
    pi.SetStatus(status, 0);
    LProcessCGImageSave<S> job;
    job.image = image;
    job.stream = stream;
    job.type = type;
    job.quality = quality;
    LCGImageRefStreamWriter writer;
    return LCGImageSaveWriteImage<S>(writer, job) ? LProcessResultDone : LProcessResultFailed;
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessJPEGSave<S>& job)
{
    return LCGImageSaveRun(pi, "Encoding JPEG image", job.image, job.stream, kLCGImageSaveJPEG, job.quality);
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNGSave<S>& job)
{
    return LCGImageSaveRun(pi, "Encoding PNG image", job.image, job.stream, kLCGImageSavePNG, -1);
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTIFFSave<S>& job)
{
    return LCGImageSaveRun(pi, "Encoding TIFF image", job.image, job.stream, kLCGImageSaveTIFF, -1);
}

// Null settings fall back to a default-constructed set. Quality is clamped to 0-100, so 130 gives
// 100 and -5 gives 0; without the lower clamp a negative value would reach the writer as "no
// quality". Mode 1 overrides the result with 100.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessHEIFSave<S>& job)
{
    const LCODEC_HEIF_EncodeSettings defaults;
    const LCODEC_HEIF_EncodeSettings& settings = job.settings ? *job.settings : defaults;
    int quality = settings.quality < 0 ? 0 : settings.quality > 100 ? 100 : settings.quality;
    if (settings.mode == 1)
        quality = 100;
    return LCGImageSaveRun(pi, "Encoding HEIF", job.image, job.stream, kLCGImageSaveHEIF, quality);
}

// Needs a non-null image and stream, which Process checks before calling. The whole document is
// built in memory, and the last stop check comes before the write, so a stop seen there leaves the
// stream untouched.
template <class S>
LProcessResult LProcessSVGSave<S>::SaveAsBase64(LProcessInterface& pi, const LStringLongTemplate<char>& base64)
{
    // The casts match the %llu conversions below, which read an unsigned long long from the
    // argument list.
    const unsigned long long width = static_cast<unsigned long long>(image->GetWidthPixels());
    const unsigned long long height = static_cast<unsigned long long>(image->GetHeightPixels());
    LStringLongTemplate<char> document;
    document.Append("<svg\r\n"
                    " xmlns=\"http://www.w3.org/2000/svg\"\r\n"
                    " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
                    " version=\"1.1\"\r\n");
    document.tsprintfappend(" width=\"%llu\"\r\n", width);
    document.tsprintfappend(" height=\"%llu\">\r\n", height);
    document.Append(" <g>\r\n");
    // The picture has the same size as the document, so a 640 by 480 buffer is shown one pixel per
    // user unit.
    document.tsprintfappend("    <image x=\"0\" y=\"0\" width=\"%llu\" height=\"%llu\"\r\n", width, height);
    document.Append("       xlink:href=\"data:image/png;base64,");
    document.Append(base64);
    document.Append("\"/>\r\n"
                    " </g>\r\n"
                    "</svg>\r\n");
    if (pi.IsToStop())
        return LProcessResultStopped;
    return stream->Write(pi, document.GetString(), document.GetLength());
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessSVGSave<S>& job)
{
    if (!job.image || !job.stream)
        return LProcessResultFailed;
    // LImage::Save takes no process interface, so a stop request made while the PNG is encoded is
    // noticed only at the check after the Base64 step.
    LSizedArray<unsigned char> png;
    if (LImage::Save(*job.image, png, LImage::kEncodingPNG, LImageEncodeSettings()) != 0)
        return LProcessResultFailed;
    LStringLongTemplate<char> base64;
    // Line breaks are turned off because the text goes inside an attribute value as one data URI.
    LBase64Encode(png.Get(), png.GetSize(), base64, kLBase64NoLineBreaks);
    if (pi.IsToStop())
        return LProcessResultStopped;
    pi.SetProgress(0.8);
    // Encoding counts as the first 80 percent; the write reports its own progress within the
    // remaining 20.
    LProcessInterfaceSubProcess sub(pi, 0.8, 0.2);
    return job.SaveAsBase64(sub, base64);
}

// The templates are defined here and not in the header, so other sources can link only against the
// stream types instantiated below. A further stream type needs its own line after the macro.
#define LCG_IMAGE_SAVE_INSTANTIATE(S)                                                                           \
    template bool LCGImageRefStreamWriter::SaveImageRefToStream<S>(PImage*, S&, const char*, int, int);          \
    template bool LCGImageSaveWriteImage<S, LCGImageRefStreamWriter>(LCGImageRefStreamWriter&,                   \
                                                                      LProcessCGImageSave<S>&);                  \
    template LProcessResult Process<S>(LProcessInterface&, LProcessJPEGSave<S>&);                                \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPNGSave<S>&);                                 \
    template LProcessResult Process<S>(LProcessInterface&, LProcessTIFFSave<S>&);                                \
    template LProcessResult Process<S>(LProcessInterface&, LProcessHEIFSave<S>&);                                \
    template struct LProcessSVGSave<S>;                                                                          \
    template LProcessResult Process<S>(LProcessInterface&, LProcessSVGSave<S>&);

LCG_IMAGE_SAVE_INSTANTIATE(LOutputStreamFile)
LCG_IMAGE_SAVE_INSTANTIATE(LOutputStreamByteArray)
