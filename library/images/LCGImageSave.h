#pragma once

// The writers that hand an image buffer to the platform's image encoders
// (JPEG, PNG, TIFF, HEIF), and the SVG writer that wraps a PNG encoding in
// an SVG document. Each is a long operation over an output stream (file or
// memory): 0 done, 1 stopped, 2 failed.

#include "library/core/LDebugObject.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageEncodeSettings.h"

class PImage;

// The platform encoders by number.
enum LCGImageSaveType : int {
    kLCGImageSaveBMP = 0,
    kLCGImageSaveHEIF = 1,
    kLCGImageSaveJPEG = 2,
    kLCGImageSaveJPEG2000 = 3,
    kLCGImageSavePNG = 4,
    kLCGImageSaveTIFF = 5,
};

template <class S>
struct LProcessCGImageSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;
    int type = kLCGImageSavePNG;
    // 0-100; -1 for none.
    int quality = -1;
};

template <class S>
struct LProcessJPEGSave {
    const LImageBuffer* image = nullptr;
    int quality = 100;
    S* stream = nullptr;
};

template <class S>
struct LProcessPNGSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;
    const LImageEncodeSettings* settings = nullptr;
};

template <class S>
struct LProcessTIFFSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;
    const LImageEncodeSettings* settings = nullptr;
};

template <class S>
struct LProcessHEIFSave {
    const LImageBuffer* image = nullptr;
    const LCODEC_HEIF_EncodeSettings* settings = nullptr;
    S* stream = nullptr;
};

class LCGImageRefStreamWriter : public LDebugObject {
public:
    // Encodes the image with the encoder of the type identifier into the
    // stream; quality 0-100 (-1 none) and the resolution in pixels per
    // metre (0 none) go with it. True when every byte was written.
    template <class S>
    bool SaveImageRefToStream(PImage* image, S& stream, const char* type, int quality, int resolution);
};

// True when the image was encoded and written.
template <class S, class W>
bool LCGImageSaveWriteImage(W& writer, LProcessCGImageSave<S>& job);

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessJPEGSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNGSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTIFFSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessHEIFSave<S>& job);

// One SVG document holding the image as a PNG.
template <class S>
struct LProcessSVGSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;

    // Writes the document around the Base64 text of the PNG.
    LProcessResult SaveAsBase64(LProcessInterface& pi, const LStringLongTemplate<char>& base64);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessSVGSave<S>& job);
