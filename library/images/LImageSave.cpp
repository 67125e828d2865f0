#include "library/images/LImageSave.h"

#include "library/core/LStream.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImagePSDSave.h"
#include "library/images/LImageRasterSave.h"
#include "library/images/LImageTGASave.h"

bool LImageSaveHasEncoder(LImageCodecID codec)
{
    return LImageCodecIsLibraryRaster(codec);
}

namespace {

template <class S>
LProcessResult LImageSaveRun(LProcessInterface& pi, LProcessImageSave<S>& job, const LImageEncodeSettings& settings)
{
    switch (job.codec.id) {
    case 0: {
        LProcessBMPSave<S> bmp;
        bmp.image = job.image;
        bmp.settings = &settings.bmp;
        bmp.stream = job.stream;
        return Process(pi, bmp);
    }
    case 6: {
        LProcessPCXSave<S> pcx;
        pcx.image = job.image;
        pcx.stream = job.stream;
        return Process(pi, pcx);
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        LProcessPNMSave<S> pnm;
        pnm.image = job.image;
        pnm.settings = &settings.pnm;
        pnm.stream = job.stream;
        return Process(pi, pnm);
    }
    case 13: {
        LProcessPSDSave<S> psd;
        psd.image = job.image;
        psd.stream = job.stream;
        return Process(pi, psd);
    }
    case 14: {
        LProcessRASSave<S> ras;
        ras.image = job.image;
        ras.stream = job.stream;
        return Process(pi, ras);
    }
    case 32: {
        LProcessTGASave<S> tga;
        tga.image = job.image;
        tga.stream = job.stream;
        return Process(pi, tga);
    }
    case 34: {
        LProcessWBMPSave<S> wbmp;
        wbmp.image = job.image;
        wbmp.stream = job.stream;
        return Process(pi, wbmp);
    }
    default:
        return LProcessResultFailed;
    }
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessImageSave<S>& job)
{
    LProcessResult result = LProcessResultFailed;
    if (job.image && job.image->IsValid() && job.stream && job.stream->IsOpen()) {
        const LImageEncodeSettings defaults;
        result = LImageSaveRun(pi, job, job.settings ? *job.settings : defaults);
    }
    if (result == LProcessResultFailed)
        pi.SetError("The image could not be saved");
    return result;
}

template LProcessResult Process<LOutputStreamFile>(LProcessInterface&, LProcessImageSave<LOutputStreamFile>&);
template LProcessResult Process<LOutputStreamByteArray>(LProcessInterface&, LProcessImageSave<LOutputStreamByteArray>&);
