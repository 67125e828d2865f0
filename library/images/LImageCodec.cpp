/*
 * Maps file extensions to codec ids and ids to names, and decides which codecs may load or save.
 * Two constant tables hold the data: one is indexed by id, the other is searched row by row and
 * links extensions to ids. InitFromFilePath sets the id that the other LImageCodec lookups start
 * from. LImageCodecVetoer::IsEnabled combines the save flag with what the platform layer handles
 * and what the library's own decoders and encoders report.
 */
#include "library/images/LImageCodec.h"

#include <cctype>
#include <cstring>

#include "library/core/LFile.h"
#include "library/images/LImageLoad.h"
#include "library/images/LImageSave.h"

namespace {

struct LImageCodecInfo {
    const char* name;
    const char* description;
    // Necessary for saving but not enough: IsEnabled also wants a writer for the codec, and it
    // refuses SVG although its flag is set.
    bool saveFlag;
};

// In id order.
const LImageCodecInfo arImageCodecInfo[] = {
    {"BMP", "Microsoft Bitmap", true},
    {"DNG", "Digital Negative", false},
    {"GIF", "Graphics Interchange Format", false},
    {"HEIF", "High Efficiency Image File Format", true},
    {"JPEG", "Joint Photographic Experts Group", true},
    {"JPEG2000", "JPEG 2000", true},
    {"PCX", "Personal Computer Exchange", true},
    {"APNG", "Animated Portable Network Graphics", true},
    {"PNG", "Portable Network Graphics", true},
    {"PNM", "Portable Anymap", true},
    {"PBM", "Portable Anymap", true},
    {"PGM", "Portable Anymap", true},
    {"PPM", "Portable Anymap", true},
    {"PSD", "Adobe Photoshop Document", true},
    {"RAS", "Sun Raster", true},
    {"RAW", "Raw Digital Photograph", false},
    {"RawCanon", "Canon Digital Photograph", false},
    {"RawEpson", "Epson Digital Photograph", false},
    {"RawFuji", "Fuji Digital Photograph", false},
    {"RawKodak", "Kodak Digital Photograph", false},
    {"RawLeaf", "Leaf Digital Photograph", false},
    {"RawMinolta", "Minolta Digital Photograph", false},
    {"RawNikon", "Nikon Digital Photograph", false},
    {"RawOlympus", "Olympus Digital Photograph", false},
    {"RawPanasonic", "Panasonic Digital Photograph", false},
    {"RawPentax", "Pentax Digital Photograph", false},
    {"RawSamsung", "Samsung Digital Photograph", false},
    {"RawSony", "Sony Digital Photograph", false},
    {"RawMamiya", "Mamiya Digital Photograph", false},
    {"RawRed", "Red Digital Photograph", false},
    {"RawSignma", "Sigma Digital Photograph", false},
    {"SVG", "Scalable Vector Graphics", true},
    {"TGA", "Avid TARGA", true},
    {"TIFF", "Tagged Image File Format", true},
    {"WBMP", "Wireless Bitmap", true},
};
// Ids index the table directly, so a missing or extra row must not compile. The count alone is
// checked; a row in the wrong place would go unnoticed.
static_assert(sizeof arImageCodecInfo / sizeof arImageCodecInfo[0] == kLImageCodecLast + 1);

// Several rows may share a codec, and a codec may have no row, as with GIF (2), JPEG2000 (5) and
// APNG (7). Such a codec cannot be found from a path.
struct LImageCodecFileExtInfo {
    const char* extension;
    LImageCodecID codec;
};

// Lower case; the first row of a codec is its preferred extension.
const LImageCodecFileExtInfo arImageCodecFileExtInfo[] = {
    {".bmp", 0},   {".dng", 1},   {".heic", 3},  {".heif", 3},  {".jpg", 4},   {".jpeg", 4},  {".jpe", 4},
    {".jfif", 4},  {".pcx", 6},   {".png", 8},   {".pnm", 9},   {".pbm", 10},  {".pgm", 11},  {".ppm", 12},
    {".psd", 13},  {".ras", 14},  {".raw", 15},  {".cr2", 16},  {".crw", 16},  {".erf", 17},  {".raf", 18},
    {".dcr", 19},  {".kdc", 19},  {".mos", 20},  {".mrw", 21},  {".nef", 22},  {".nrw", 22},  {".orf", 23},
    {".rw2", 24},  {".pef", 25},  {".ptx", 25},  {".srw", 26},  {".arw", 27},  {".srf", 27},  {".sr2", 27},
    {".mef", 28},  {".r3d", 29},  {".x3f", 30},  {".svg", 31},  {".svgz", 31}, {".tga", 32},  {".tif", 33},
    {".tiff", 33}, {".wbmp", 34},
};
constexpr int kLImageCodecExtensionCount = sizeof arImageCodecFileExtInfo / sizeof arImageCodecFileExtInfo[0];

// What the platform layer decodes (PImageCreateFromFile tells the kind by
// the content) and writes (its image destinations) and the file panels
// offer. HEIF goes through the drivers too, but is not offered yet.
bool LImageCodecPlatformHandles(LImageCodecID codec)
{
    return codec == kLImageCodecJPEG || codec == kLImageCodecPNG || codec == kLImageCodecTIFF;
}

} // namespace

bool LImageCodec::InitFromFilePath(const char* path)
{
    // Reset first, so that a failed lookup does not leave the id of an earlier path.
    id = kLImageCodecNone;
    char ext[260];
    if (!path || !LFile::_GetFileExtensionFromPath(ext, path) || !ext[0])
        return false;
    // The table is in lower case and strcmp is exact, so ".JPG" has to become ".jpg" to find codec
    // 4. The cast to unsigned char is needed because tolower is undefined for negative values
    // other than EOF.
    for (char* p = ext; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const LImageCodecFileExtInfo& row : arImageCodecFileExtInfo)
        if (!std::strcmp(row.extension, ext)) {
            id = row.codec;
            return true;
        }
    return false;
}

const char* LImageCodec::GetPreferredExtension() const
{
    // The search stops at the first hit, so the row order decides: JPEG gives ".jpg", HEIF
    // ".heic". An id outside the table matches no row and needs no test of its own.
    for (const LImageCodecFileExtInfo& row : arImageCodecFileExtInfo)
        if (row.codec == id)
            return row.extension;
    return "";
}

// IsValid is tested before the table is indexed, here and in the two methods below; the default id
// of -1 would otherwise read in front of it.
const char* LImageCodec::GetName() const { return IsValid() ? arImageCodecInfo[id].name : ""; }

const char* LImageCodec::GetDescription() const { return IsValid() ? arImageCodecInfo[id].description : ""; }

bool LImageCodec::HasSaveFlag() const { return IsValid() && arImageCodecInfo[id].saveFlag; }

int LImageCodec::GetExtensionCount() { return kLImageCodecExtensionCount; }

const char* LImageCodec::GetExtension(int row, LImageCodecID* codec)
{
    // Past either end the caller's codec is left as it was, so it may be used only when the result
    // is not null.
    if (row < 0 || row >= kLImageCodecExtensionCount)
        return nullptr;
    if (codec)
        *codec = arImageCodecFileExtInfo[row].codec;
    return arImageCodecFileExtInfo[row].extension;
}

// A fixed list that IsEnabled does not consult: adding a codec here does not make it loadable or
// savable.
bool LImageCodecIsLibraryRaster(LImageCodecID codec)
{
    switch (codec) {
    case 0:  // BMP
    case 6:  // PCX
    case 9:  // PNM
    case 10: // PBM
    case 11: // PGM
    case 12: // PPM
    case 13: // PSD
    case 14: // RAS
    case 32: // TGA
    case 34: // WBMP
        return true;
    default:
        return false;
    }
}

// Virtual, so that a caller can narrow or replace the choice; the filter list asks only through
// this method.
bool LImageCodecVetoer::IsEnabled(LImageCodec codec, LImageIOType type) const
{
    if (!codec.IsValid())
        return false;
    // SVG documents load as pictures drawn at their own size; they are never
    // written.
    if (type == kLImageIOLoad)
        return LImageCodecPlatformHandles(codec.id) || LImageLoadHasDecoder(codec.id) || codec.id == kLImageCodecSVG;
    // The table gives SVG a save flag, so the refusal has to be made here, before the flag is
    // looked at.
    if (codec.id == kLImageCodecSVG)
        return false;
    // Both conditions must hold. PNG has the flag and a platform writer and passes; GIF lacks the
    // flag and is refused whatever encoders there are.
    if (type == kLImageIOSave)
        return codec.HasSaveFlag() && (LImageCodecPlatformHandles(codec.id) || LImageSaveHasEncoder(codec.id));
    return false;
}
