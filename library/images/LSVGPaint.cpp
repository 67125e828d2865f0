// The SVG reader's references by id: gradients and their stops, the fill
// and stroke brushes, clip paths and reuse.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/images/LImage.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImageEncodeSettings.h"
#include "library/images/LSVGReader.h"

namespace {

// Gradient lengths whose magnitude is at or below this count as not given, so an explicit 0 and a
// missing attribute are handled alike.
constexpr float kSVGPaintEpsilon = 1.1920929e-7f;

// A node without a name gives an empty string, so the strcmp calls get a valid pointer and simply
// match no element name.
const char* SVGPaintName(const LXMLElement& node)
{
    return node.name ? node.name : "";
}

// The link as a path inside folder (both resolved, links followed): false
// for a folder-less document, a scheme, an absolute path or one that
// leaves the folder.
bool SVGLinkInsideFolder(const char* folder, const char* href, char (&out)[PATH_MAX])
{
    // A colon anywhere in the link refuses it. That covers a scheme such as http: and also a plain
    // file name that happens to contain a colon.
    if (!folder || !folder[0] || !href || !href[0] || href[0] == '/' || std::strchr(href, ':'))
        return false;
    char base[PATH_MAX], joined[PATH_MAX];
    // realpath follows symbolic links and needs an existing path. Folder and link both go through
    // it, so the prefix test below compares two resolved paths.
    if (!realpath(folder, base))
        return false;
    const int n = std::snprintf(joined, sizeof joined, "%s/%s", base, href);
    // snprintf returns the length it needed, so a value at or above the buffer size means the
    // joined path was cut. A link to a file that does not exist also ends here, because realpath
    // fails on it.
    if (n <= 0 || n >= static_cast<int>(sizeof joined) || !realpath(joined, out))
        return false;
    const size_t length = std::strlen(base);
    // The match must end at a slash: base /a/doc accepts /a/doc/p.png but not /a/docs/p.png. The
    // root folder is the special case, since its one character already is that slash. The folder
    // itself is refused.
    return std::strncmp(out, base, length) == 0 && (out[length] == '/' || (length == 1 && base[0] == '/'));
}

// The encoding a picture of the codec is decoded with: the formats we read
// ourselves, and the platform's decoder, which tells the rest apart by
// their bytes, for anything else.
LImage::Encoding SVGPictureEncoding(LImageCodecID codec)
{
    switch (codec) {
    case 0:
        return LImage::kEncodingBMP;
    case kLImageCodecJPEG:
        return LImage::kEncodingJPEG;
    case 6:
        return LImage::kEncodingPCX;
    case 9:
        return LImage::kEncodingPNM;
    case 10:
        return LImage::kEncodingPBM;
    case 11:
        return LImage::kEncodingPGM;
    case 12:
        return LImage::kEncodingPPM;
    case 13:
        return LImage::kEncodingPSD;
    case 14:
        return LImage::kEncodingRAS;
    case 32:
        return LImage::kEncodingTGA;
    case kLImageCodecTIFF:
        return LImage::kEncodingTIFF;
    case 34:
        return LImage::kEncodingWBMP;
    default:
        return LImage::kEncodingPNG;
    }
}

}  // namespace

// Each call that returns true needs one LeaveReference after the target is decoded; a refused call
// needs none. The chain holds the elements being decoded right now and shrinks again, while
// LeaveReference does not lower the two counters, so they bound the total work. Example: a use of
// group g1, which holds a use of g2, which holds a use of g1, has the chain g1, g2 when g1 is
// asked for again, and that is refused.
bool LSVGReaderBase::EnterReference(const LXMLElement* target, bool reuse)
{
    // A reference to an element that is already being decoded up the
    // chain would never end, and references whose content refers on again
    // several times each multiply the work: both are refused.
    if (m_referenceChain.GetCount() >= uint64_t(kLSVGMaxReferenceDepth) ||
        m_referencesDecoded >= kLSVGMaxAllReferencesDecoded || (reuse && m_reuseDecoded >= kLSVGMaxReferencesDecoded))
        return false;
    for (const LXMLElement* e : m_referenceChain)
        if (e == target)
            return false;
    if (!m_referenceChain.Add(target))
        return false;
    // Counted after the Add has worked, so refused references use up none of the allowance.
    ++m_referencesDecoded;
    if (reuse)
        ++m_reuseDecoded;
    return true;
}

void LSVGReaderBase::LeaveReference()
{
    // Drops the last entry, which is the caller's own as long as enter and leave calls nest.
    if (!m_referenceChain.IsEmpty())
        m_referenceChain.SetCount(m_referenceChain.GetCount() - 1);
}

// Writes into the last stop of the list, which DecodeSVGElementStop has appended just before. Any
// name other than offset and stop-color is read as the opacity.
void LSVGReaderBase::DecodeSVGStopAttribute(const char* name, const char* value)
{
    LSVGAttribute* a = m_stack.Top();
    // No stop is appended while definitions are being read, so the list can be empty here.
    if (a->stops.IsEmpty())
        return;
    LSVGStopSpecificAttributes& stop = a->stops[a->stops.GetCount() - 1];
    if (std::strcmp(name, "offset") == 0) {
        float v = 0;
        int valid = 0;
        bool percent = false;
        DecodeSVGNumericValue(value, v, valid, percent, 0.01f);
        stop.offset = valid ? v : 0;
    } else if (std::strcmp(name, "stop-color") == 0) {
        LGuiColorAlpha colour{0, 0, 0, 255};
        DecodeSVGColor(value, colour);
        // The alpha of the parsed colour is left behind: a stop's transparency comes from
        // stop.opacity, which CreateGradientBrushInfo turns into the alpha byte.
        stop.colour.red = colour.red;
        stop.colour.green = colour.green;
        stop.colour.blue = colour.blue;
    } else {
        float v = 1.0f;
        int valid = 0;
        bool percent = false;
        float read = 0;
        DecodeSVGNumericValue(value, read, valid, percent, 0.01f);
        if (valid)
            v = read;
        // An unreadable number leaves the opacity at 1. The clamp matters later, where the value
        // is scaled by 255 and cast to a byte: 1.7 becomes 1 and -0.2 becomes 0.
        stop.opacity = v < 0 ? 0 : (v > 1 ? 1 : v);
    }
}

// The new stop has to be in the list before the attributes are decoded, because they are written
// to the last entry. It is added to the stop element's own record; LSVGAttributeStack::Pop then
// copies the list to the gradient's record.
void LSVGReaderBase::DecodeSVGElementStop(const LXMLElement& element)
{
    if (InPathOrDrawMode()) {
        LSVGStopSpecificAttributes stop;
        m_stack.Top()->stops.Add(stop);
    }
    DecodeSVGElementAttribute(element, true);
}

// Decodes a gradient into the top record, which for a referenced gradient is the record of the
// shape being painted. Outside path mode it stops after the attributes; DecodeFillStrokeFromURL
// switches to path mode to get the rest: stops, linked gradient, defaults and type.
LProcessResult LSVGReaderBase::DecodeSVGElementGradient(const LXMLElement& element, bool radial)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->mode != LSVGAttribute::kModePath)
        return LProcessResultDone;
    // Collects the stops from the children. The pointer a stays valid across this call, since
    // records are allocated one by one and the nested pushes are popped again. A failure here
    // returns before gradientType is set.
    LProcessResult result = DecodeSVGElement(element);
    if (result != LProcessResultDone)
        return result;
    if (a->hrefIsLocal) {
        const LXMLElement* target = FindId(a->href.GetString());
        if (!target)
            return LProcessResultFailed;
        // Copies are needed because the linked gradient is decoded into this same record and
        // overwrites these fields.
        const LSVGLength cx = a->cx, cy = a->cy, r = a->r;
        const LMatrix<float> transform = a->gradientTransform;
        // Cleared before the nested call: a target without a link of its own would otherwise find
        // this flag still set and follow the same link again.
        a->hrefIsLocal = false;
        const char* name = SVGPaintName(*target);
        const bool linear = std::strcmp(name, "linearGradient") == 0;
        const bool isRadial = std::strcmp(name, "radialGradient") == 0;
        if (linear || (radial && isRadial)) {
            if (!EnterReference(target))
                return LProcessResultFailed;
            const int32_t mode = a->mode;
            a->mode = LSVGAttribute::kModePath;
            result = DecodeSVGElementGradient(*target, isRadial);
            a->mode = mode;
            LeaveReference();
        }
        // The referring gradient's own values win over the linked ones when they are not zero.
        // With cx 0.3 here and 0.5 in the target the result is 0.3; with no cx here the target's
        // 0.5 stays.
        if (std::fabs(cx.value) > kSVGPaintEpsilon)
            a->cx = cx;
        if (std::fabs(cy.value) > kSVGPaintEpsilon)
            a->cy = cy;
        if (std::fabs(r.value) > kSVGPaintEpsilon)
            a->r = r;
        a->gradientTransform = transform;
    }
    // A value of -1 means no units were given, and a gradient then uses the bounding box, 1. With
    // 0 its lengths refer to the view box instead.
    if (a->units == -1)
        a->units = 1;
    if (a->units == 1) {
        // In bounding-box units a plain number is already a fraction of the
        // box, as 50% is: x2="1" reaches the box's right edge.
        LSVGLength* geometry[] = {&a->cx, &a->cy, &a->r, &a->fx, &a->fy, &a->x1, &a->y1, &a->x2, &a->y2};
        // This sets the flag alone. ConvertPercentToReal, run by the callers after decoding, does
        // the scaling: 0.25 on a box 200 wide becomes 50.
        for (LSVGLength* g : geometry)
            g->isPercent = true;
    }
    if (!radial) {
        a->gradientType = 2;
        // Four zero coordinates mean that no axis was given, so the gradient runs horizontally
        // from the left edge to the right edge of the reference box.
        if (std::fabs(a->x1.value) <= kSVGPaintEpsilon && std::fabs(a->y1.value) <= kSVGPaintEpsilon &&
            std::fabs(a->x2.value) <= kSVGPaintEpsilon && std::fabs(a->y2.value) <= kSVGPaintEpsilon) {
            a->x1 = LSVGLength{0, true};
            a->y1 = LSVGLength{0, true};
            a->x2 = LSVGLength{1, true};
            a->y2 = LSVGLength{0, true};
        }
    } else {
        a->gradientType = 3;
        // Without a transform, a missing centre or radius becomes half of the reference box. With
        // a transform the zeros stay as they are.
        if (a->gradientTransform.IsIdentity()) {
            LSVGLength* fields[] = {&a->cx, &a->cy, &a->r};
            for (LSVGLength* f : fields)
                if (std::fabs(f->value) <= kSVGPaintEpsilon)
                    *f = LSVGLength{0.5f, true};
        }
    }
    return result;
}

// Decodes the gradient that the fill or the stroke points to into the top record. A missing
// target, one that is no gradient, or a refused reference returns quietly, and gradientType then
// keeps the value the caller gave it.
void LSVGReaderBase::DecodeFillStrokeFromURL(bool fill)
{
    LSVGAttribute* a = m_stack.Top();
    if (!(fill ? a->fillFromUrl : a->strokeFromUrl))
        return;
    const LXMLElement* target = FindId((fill ? a->fillUrl : a->strokeUrl).GetString());
    if (!target)
        return;
    const char* name = SVGPaintName(*target);
    const bool linear = std::strcmp(name, "linearGradient") == 0;
    const bool radial = std::strcmp(name, "radialGradient") == 0;
    if (!linear && !radial)
        return;
    if (!EnterReference(target))
        return;
    const int32_t mode = a->mode;
    // DecodeSVGElementGradient reads no stops and sets no type outside path mode. The old mode is
    // put back afterwards so that the shape itself goes on as before.
    a->mode = LSVGAttribute::kModePath;
    DecodeSVGElementGradient(*target, radial);
    a->mode = mode;
    LeaveReference();
}

// Turns the decoded gradient of the top record into a brush. The lengths must already be real
// numbers, so ConvertPercentToReal has to run first.
void LSVGReaderBase::CreateGradientBrushInfo(bool fill)
{
    LSVGAttribute* a = m_stack.Top();
    LBrushInfo& brush = fill ? a->fillBrush : a->strokeBrush;
    brush.type = a->gradientType;
    // Percentages were scaled by the box's width and height alone, so its origin is added here.
    // With elementBox 10, 20, 200, 100 an x1 of 0.25 was made 50 and ends up at 60.
    const float ox = a->units == 0 ? a->viewBox[0] : a->elementBox[0];
    const float oy = a->units == 0 ? a->viewBox[1] : a->elementBox[1];
    if (a->gradientType == 2) {
        brush.gradient[0] = a->x1.value + ox;
        brush.gradient[1] = a->y1.value + oy;
        brush.gradient[2] = a->x2.value + ox;
        brush.gradient[3] = a->y2.value + oy;
    } else {
        if (a->fx.value == 0)
            a->fx = a->cx;
        if (a->fy.value == 0)
            a->fy = a->cy;
        brush.gradient[0] = a->cx.value + ox;
        brush.gradient[1] = a->cy.value + oy;
        // A radius is a length, not a position, so no origin is added. The same value serves both
        // directions.
        brush.gradient[2] = a->r.value;
        brush.gradient[3] = a->r.value;
    }
    brush.matrix = a->gradientTransform;
    // A gradient needs two stops; with fewer the brush gets a stopCount of 0. Stops beyond
    // kLBrushInfoMaxStops are dropped, because the brush's arrays are filled by index.
    if (a->stops.GetCount() >= 2) {
        uint64_t count = a->stops.GetCount();
        if (count > uint64_t(kLBrushInfoMaxStops))
            count = kLBrushInfoMaxStops;
        brush.stopCount = int32_t(count);
        for (uint64_t i = 0; i < count; ++i) {
            const LSVGStopSpecificAttributes& stop = a->stops[i];
            brush.stopOffsets[i] = stop.offset;
            brush.stopColours[i] = stop.colour;
            // Adding a half before cutting rounds to the nearest byte: 0.5 gives 128, and 1 gives
            // 255.5, cut to 255.
            brush.stopColours[i].alpha = uint8_t(std::trunc(stop.opacity * 255.0f + 0.5f));
        }
        // Dropped once copied. Pop hands a record's stops to its parent, so they would otherwise
        // turn up in a later gradient.
        a->stops.SetArrayCapacityNoCopy(0);
        a->gradientTransform.SetIdentity();
    } else {
        brush.stopCount = 0;
    }
}

// Settles the fill first and the stroke second. A reference takes precedence over a plain colour,
// and with neither the brush type is 0, nothing to paint.
void LSVGReaderBase::CreateFillStrokeBrushInfo()
{
    LSVGAttribute* a = m_stack.Top();
    for (int pass = 0; pass < 2; ++pass) {
        const bool fill = pass == 0;
        LBrushInfo& brush = fill ? a->fillBrush : a->strokeBrush;
        if (fill ? a->fillFromUrl : a->strokeFromUrl) {
            // The gradient is read from a clean geometry: otherwise a circle's
            // own cx, cy and r would stand for the gradient's missing ones.
            // The shape's values come back afterwards.
            LSVGLength* geometry[] = {&a->cx, &a->cy, &a->r, &a->fx, &a->fy, &a->x1, &a->y1, &a->x2, &a->y2};
            // Holds one entry for each pointer in geometry, in the same order; a field added there
            // needs this size and both loops changed too.
            LSVGLength saved[9];
            for (int i = 0; i < 9; ++i) {
                saved[i] = *geometry[i];
                *geometry[i] = LSVGLength{};
            }
            a->units = -1;
            // Zero marks that no gradient has been decoded yet. The test after
            // DecodeFillStrokeFromURL relies on it to tell a resolved reference from a failed one.
            a->gradientType = 0;
            a->gradientTransform.SetIdentity();
            a->stops.SetArrayCapacityNoCopy(0);
            DecodeFillStrokeFromURL(fill);
            // Has to follow the decoding, since the gradient's units choose the reference box, and
            // precede CreateGradientBrushInfo, which reads plain values.
            ConvertPercentToReal();
            if (a->gradientType == 2 || a->gradientType == 3)
                CreateGradientBrushInfo(fill);
            else
                brush.type = 0;
            for (int i = 0; i < 9; ++i)
                *geometry[i] = saved[i];
        } else if (fill ? a->fillOn : a->strokeOn) {
            brush.type = 1;
            brush.colour = fill ? a->fillColour : a->strokeColour;
        } else {
            brush.type = 0;
        }
    }
}

// The clip path's variant: it handles referenced paints alone, leaves a plain colour's brush
// untouched, and does not put the record's geometry aside first.
void LSVGReaderBase::CreateFillStrokeFromURL()
{
    LSVGAttribute* a = m_stack.Top();
    for (int pass = 0; pass < 2; ++pass) {
        const bool fill = pass == 0;
        if (fill ? a->fillFromUrl : a->strokeFromUrl) {
            DecodeFillStrokeFromURL(fill);
            ConvertPercentToReal();
            CreateGradientBrushInfo(fill);
        }
    }
}

void LSVGReaderBase::DecodeSVGClipPath(const char* value)
{
    LSVGAttribute* a = m_stack.Top();
    LStringLongTemplate<char> id;
    if (!DecodeSVGUrl(value, id))
        return;
    a->url = id;
    const LXMLElement* target = FindId(id.GetString());
    if (!target || !EnterReference(target))
        return;
    // Set before SetClip, which moves the gathered outline into m_clipPath only for a clipped
    // record.
    a->clipped = true;
    const int32_t mode = a->mode;
    a->mode = LSVGAttribute::kModePath;
    DecodeSVGElementClipPath(*target);
    SetClip();
    a->mode = mode;
    LeaveReference();
}

// Reached both from the walk and from a clip reference. A clip path's missing units become 0, the
// view box, unlike a gradient's, which become 1.
LProcessResult LSVGReaderBase::DecodeSVGElementClipPath(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->units == -1)
        a->units = 0;
    if (!InPathOrDrawMode())
        return LProcessResultDone;
    ConvertPercentToReal();
    CreateFillStrokeFromURL();
    return DecodeSVGElement(element);
}

// Hands the outline gathered in m_workPath over as the current clip and empties the work path, so
// that the next outline does not start with the clip's segments. Text left pending by a clipped
// text element is discarded as well.
void LSVGReaderBase::SetClip()
{
    LSVGAttribute* a = m_stack.Top();
    if (a->clipped) {
        m_clipPath.Copy(m_workPath);
        m_workPath.Clear();
    }
    if (a->textInClip) {
        m_text = "";
        a->textInClip = false;
    }
}

// No record is pushed for the target: its handler works on the record of the use itself. The
// attributes of the use are therefore in force first, and those of the target are applied on top.
LProcessResult LSVGReaderBase::DecodeSVGElementUse(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->mode == LSVGAttribute::kModeDefinition)
        return LProcessResultDone;
    ConvertPercentToReal();
    const LXMLElement* target = FindId(a->href.GetString());
    if (!target)
        return LProcessResultFailed;
    // A use that leads back to itself, or reuse nested past the limits,
    // cannot be resolved.
    if (!EnterReference(target, true))
        return LProcessResultFailed;
    LProcessResult result = LProcessResultDone;
    const char* name = SVGPaintName(*target);
    if (std::strcmp(name, "path") == 0)
        DecodeSVGElementPath(*target);
    else if (std::strcmp(name, "line") == 0)
        DecodeSVGElementLine(*target);
    else if (std::strcmp(name, "rect") == 0)
        DecodeSVGElementRect(*target);
    else if (std::strcmp(name, "polyline") == 0)
        DecodeSVGElementPoly(*target, false);
    else if (std::strcmp(name, "polygon") == 0)
        DecodeSVGElementPoly(*target, true);
    else if (std::strcmp(name, "circle") == 0)
        DecodeSVGElementEllipse(*target, true);
    else if (std::strcmp(name, "ellipse") == 0)
        DecodeSVGElementEllipse(*target, false);
    else if (std::strcmp(name, "g") == 0)
        result = DecodeSVGElementSymbol(*target);
    else if (std::strcmp(name, "text") == 0) {
        // The walk's DecodeChild sets these flags for a text it meets. The target is reached
        // without it, so they are set here.
        a->inText = true;
        a->tspanSeen = false;
        DecodeSVGElementText(*target, false);
    } else if (std::strcmp(name, "textPath") == 0) {
        a->inTextPath = true;
        DecodeSVGElementTextPath(*target);
    }
    LeaveReference();
    return result;
}

// Reads an embedded or linked picture, re-encodes it as PNG and appends it with its placement. A
// picture that cannot be read is left out without failing the document.
void LSVGReaderBase::DecodeSVGElementImage(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    LSVGAttribute* a = m_stack.Top();
    if (a->clipped) {
        const LPointTemplate<float> p = MapPoint(a->x.value, a->y.value);
        a->x.value = p.x;
        a->y.value = p.y;
        // The corner has been mapped already; leaving the transform in place would apply it again
        // through image->transform.
        a->transform.SetIdentity();
    }
    if (a->mode == LSVGAttribute::kModeDefinition)
        return;
    ConvertPercentToReal();
    const float x = a->x.value, y = a->y.value, w = a->width.value, h = a->height.value;
    // The two opposite corners widen the document's box before the picture is loaded, so even a
    // picture left out later counts towards a size taken from the content.
    UpdateSVGBoundingBox({x, y});
    UpdateSVGBoundingBox({x + w, y + h});

    LSizedArray<unsigned char> bytes;
    LImageCodecID codec = kLImageCodecNone;
    if (a->imageEmbedded) {
        LBase64Decode(a->href.GetString(), a->href.GetLength(), bytes);
        codec = a->imageCodec;
    } else if (!a->href.IsEmpty()) {
        LImageCodec named;
        if (named.InitFromFilePath(a->href.GetString()))
            codec = named.id;
        // A linked picture is read only from the document's folder or
        // below: a picture must not draw any file of the disk into a score.
        char linked[PATH_MAX];
        const char* href = a->href.GetString();
        if (!SVGLinkInsideFolder(m_documentFolder, href, linked)) {
            // The first refused picture is the one reported; later ones leave the message alone.
            if (m_warning.IsEmpty())
                m_warning.sprintf("The picture \"%s\" was left out: only pictures in the document's folder are "
                                  "read.",
                                  href);
            return;
        }
        // A linked picture: a regular file only, its size bounded.
        LInputStreamFile file;
        if (file.Open(linked, 3000)) {
            const uint64_t size = file.GetBytesLeft64();
            // The size is tested before memory is reserved for it. An empty or oversized file
            // leaves bytes empty and ends at the check below.
            if (size > 0 && size <= kLSVGMaxDocumentBytes && bytes.SetArrayCapacity(size))
                bytes.SetSize(file.Read(bytes.Get(), size));
        }
    }
    if (bytes.GetSize() == 0)
        return;
    // Kept as PNG whatever it came as: the renderer draws it through the
    // platform, which knows only its own formats.
    LImageBuffer picture;
    if (!LImage::Load(picture, bytes.Get(), bytes.GetSize(), SVGPictureEncoding(codec)) || !picture.IsValid())
        return;
    const int pw = picture.GetWidthPixels(), ph = picture.GetHeightPixels();
    // Both are divisors in the scaling below, so zero must not get through.
    if (pw <= 0 || ph <= 0)
        return;
    LSizedArray<unsigned char> png;
    if (LImage::Save(picture, png, LImage::kEncodingPNG, LImageEncodeSettings()) != 0 || png.GetSize() == 0)
        return;
    LVectorImageImage* image = new (std::nothrow) LVectorImageImage;
    if (!image)
        return;
    image->x.value = x;
    image->y.value = y;
    image->width.value = w;
    image->height.value = h;
    if (a->aspectAlignment != 0 && a->aspectMeet) {
        // The smaller ratio makes the whole picture fit: 400 by 200 pixels in a 100 by 100 box
        // gives 0.25 and 0.5, so 0.25 is taken and the result is 100 by 50.
        const float s = (w / pw < h / ph) ? w / pw : h / ph;
        image->width.value = pw * s;
        image->height.value = ph * s;
    } else if (a->aspectAlignment != 0 && w >= 1 && h >= 1 && w < 1e9f && h < 1e9f && (pw > w || ph > h)) {
        // Otherwise the picture is cut to the box: 400 by 80 pixels in 100 by 100 gives a crop of
        // 100 by 80. The limits on w and h keep the casts to int in range.
        image->cropWidth = pw > w ? int(w) : pw;
        image->cropHeight = ph > h ? int(h) : ph;
    }
    // The order is left, right, top, bottom, unlike m_box, which holds left, top, right, bottom.
    image->bounds[0] = x;
    image->bounds[1] = x + image->width.value;
    image->bounds[2] = y;
    image->bounds[3] = y + image->height.value;
    image->transform = a->transform;
    if (a->clipped) {
        // A copy, because the walk clears m_clipPath when it leaves the clipped element.
        image->clipPath.Copy(m_clipPath);
        image->hasClipPath = !m_clipPath.IsEmpty();
    }
    image->png.SetArrayCapacityNoCopy(png.GetSize());
    for (uint64_t i = 0; i < png.GetSize(); ++i)
        image->png.Add(png[i]);
    // The image takes the element over; without one nobody else would free it.
    if (m_image)
        m_image->Append(image);
    else
        delete image;
}
