/*
 * Picks the encoder that matches a codec id and runs it on one image, for a file or a memory
 * stream. Process checks the job, settles the settings and calls LImageSaveRun, which fills the
 * chosen encoder's own record and hands it to that encoder's Process overload. The encoder's
 * result comes back unchanged, and a failure from any step gets its error text in one place, at
 * the end of Process.
 */
#include "library/images/LImageSave.h"

#include "library/core/LStream.h"
#include "library/images/LCGImageSave.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImagePSDSave.h"
#include "library/images/LImageRasterSave.h"
#include "library/images/LImageTGASave.h"

bool LImageSaveHasEncoder(LImageCodecID codec)
{
    // HEIF is written too, but the file panels do not offer it yet.
    return LImageCodecIsLibraryRaster(codec) || codec == kLImageCodecJPEG || codec == kLImageCodecPNG ||
           codec == kLImageCodecTIFF || codec == kLImageCodecSVG;
}

namespace {

// The writers whose record holds the image and the stream alone.
template <class Record, class S>
LProcessResult LImageSaveImageOnly(LProcessInterface& pi, LProcessImageSave<S>& job)
{
    // Fields other than these two keep the record's own defaults, so a writer that needs a setting
    // has to have its own case in the switch.
    Record record;
    record.image = job.image;
    record.stream = job.stream;
    return Process(pi, record);
}

template <class S>
LProcessResult LImageSaveRun(LProcessInterface& pi, LProcessImageSave<S>& job, const LImageEncodeSettings& settings)
{
    switch (job.codec.id) {
    case 0: {
        LProcessBMPSave<S> bmp;
        bmp.image = job.image;
        // Points into the caller's settings without a copy; they outlive the record, which ends
        // with this call.
        bmp.settings = &settings.bmp;
        bmp.stream = job.stream;
        return Process(pi, bmp);
    }
    case kLImageCodecHEIF: {
        LProcessHEIFSave<S> heif;
        heif.image = job.image;
        heif.settings = &settings.heif;
        heif.stream = job.stream;
        return Process(pi, heif);
    }
    case kLImageCodecJPEG: {
        LProcessJPEGSave<S> jpeg;
        jpeg.image = job.image;
        jpeg.quality = settings.jpegQuality;
        jpeg.stream = job.stream;
        return Process(pi, jpeg);
    }
    case 6:
        return LImageSaveImageOnly<LProcessPCXSave<S>>(pi, job);
    case kLImageCodecPNG:
        return LImageSaveImageOnly<LProcessPNGSave<S>>(pi, job);
    case 9:
    case 10:
    case 11:
    // Four ids share one writer and the id is not passed on, so the writer can tell variants apart
    // only by settings.pnm.
    case 12: {
        LProcessPNMSave<S> pnm;
        pnm.image = job.image;
        pnm.settings = &settings.pnm;
        pnm.stream = job.stream;
        return Process(pi, pnm);
    }
    case 13:
        return LImageSaveImageOnly<LProcessPSDSave<S>>(pi, job);
    case 14:
        return LImageSaveImageOnly<LProcessRASSave<S>>(pi, job);
    case kLImageCodecSVG:
        return LImageSaveImageOnly<LProcessSVGSave<S>>(pi, job);
    case 32:
        return LImageSaveImageOnly<LProcessTGASave<S>>(pi, job);
    case kLImageCodecTIFF:
        return LImageSaveImageOnly<LProcessTIFFSave<S>>(pi, job);
    case 34:
        return LImageSaveImageOnly<LProcessWBMPSave<S>>(pi, job);
    // An id without a case fails here before an encoder touches the stream.
    default:
        return LProcessResultFailed;
    }
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessImageSave<S>& job)
{
    // Starting as failed lets a job that does not pass the checks reach the same error report as a
    // failing encoder.
    LProcessResult result = LProcessResultFailed;
    if (job.image && job.image->IsValid() && job.stream && job.stream->IsOpen()) {
        const LImageEncodeSettings defaults;
        result = LImageSaveRun(pi, job, job.settings ? *job.settings : defaults);
    }
    // A stopped save (1) returns without an error text.
    if (result == LProcessResultFailed)
        pi.SetError("The image could not be saved");
    return result;
}

// The template's body is in this source file, so a further stream type needs its own line here or
// its callers will not link.
template LProcessResult Process<LOutputStreamFile>(LProcessInterface&, LProcessImageSave<LOutputStreamFile>&);
template LProcessResult Process<LOutputStreamByteArray>(LProcessInterface&, LProcessImageSave<LOutputStreamByteArray>&);
