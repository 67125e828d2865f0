#pragma once

// The image formats by codec id, the extensions that name them, and which
// of them this build can load or save.

#include <cstdint>

// 0 to 34 in the codec table; -1 is none.
using LImageCodecID = int;
constexpr LImageCodecID kLImageCodecNone = -1;
constexpr LImageCodecID kLImageCodecHEIF = 3;
constexpr LImageCodecID kLImageCodecJPEG = 4;
constexpr LImageCodecID kLImageCodecPNG = 8;
constexpr LImageCodecID kLImageCodecSVG = 31;
constexpr LImageCodecID kLImageCodecTIFF = 33;
constexpr LImageCodecID kLImageCodecLast = 34;

// Load or save; other values enable nothing.
using LImageIOType = int;
constexpr LImageIOType kLImageIOLoad = 2;
constexpr LImageIOType kLImageIOSave = 3;

class LImageCodec {
public:
    LImageCodec() = default;
    explicit LImageCodec(LImageCodecID codec) : id(codec) {}

    // The codec of the path's extension, ignoring case: the first row of
    // the extension table that matches; -1 and false for none.
    bool InitFromFilePath(const char* path);
    bool IsValid() const { return id >= 0 && id <= kLImageCodecLast; }
    // The first extension of the codec, with its dot; "" for a codec that
    // no extension names and for ids outside the table.
    const char* GetPreferredExtension() const;
    // "PNG", "JPEG" ...; "" outside the table.
    const char* GetName() const;
    // The label in file panels; "" outside the table.
    const char* GetDescription() const;
    // Whether the format is one that may be offered for saving at all.
    bool HasSaveFlag() const;

    // The extension table, in table order.
    static int GetExtensionCount();
    // Null past the end; the codec of the row through codec.
    static const char* GetExtension(int row, LImageCodecID* codec);

    LImageCodecID id = kLImageCodecNone;
};

// The raster formats the library reads and writes with its own code.
bool LImageCodecIsLibraryRaster(LImageCodecID codec);

// Which codecs may load or save.
class LImageCodecVetoer {
public:
    virtual ~LImageCodecVetoer() = default;
    // The library's own: SVG and ids outside the table never; for load the
    // formats the platform's image reader decodes (JPEG, PNG, TIFF) and
    // those the library's own decoders read (BMP, PCX, the anymaps, PSD,
    // Sun raster, TGA, WBMP), for
    // save those with the save flag that the platform's writers (JPEG,
    // PNG, TIFF) or the library's own encoders (BMP, PCX, the anymaps, PSD,
    // Sun raster, TGA, WBMP) write.
    virtual bool IsEnabled(LImageCodec codec, LImageIOType type) const;
};
