#pragma once

// The image save driver: runs the library's own encoder of a codec on one
// image into a stream (file or memory), reporting a failure as "The image
// could not be saved".

#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImageEncodeSettings.h"

template <class S>
struct LProcessImageSave {
    const LImageBuffer* image = nullptr;
    LImageCodec codec;
    // Null: the defaults.
    const LImageEncodeSettings* settings = nullptr;
    S* stream = nullptr;
};

// 0 done, 1 stopped, 2 failed: an invalid image, a stream without a file,
// a codec whose encoder the library does not have, or the encoder's own
// failure.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessImageSave<S>& job);

// Whether the driver has an encoder of the codec that the file panels
// offer.
bool LImageSaveHasEncoder(LImageCodecID codec);
