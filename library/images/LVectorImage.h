#pragma once

// The vector image: a size, a viewBox, a resolution and an owned, ordered
// list of elements (shapes, paths, pictures, texts) that the SVG reader
// fills and the vector-image renderer draws.

#include <cstdint>

#include "library/core/LFontAttributes.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/graphics/LGuiBrush.h"

constexpr int32_t kLBrushInfoMaxStops = 20;

// A paint as the reader hands it to elements: type 0 none, 1 solid, 2
// linear, 3 radial. Gradient geometry: linear start x, y, end x, y; radial
// centre x, y, radius, radius.
struct LBrushInfo {
    int32_t type = 0;
    LGuiColorAlpha colour{0, 0, 0, 255};
    float gradient[4] = {};
    int32_t stopCount = 0;
    float stopOffsets[kLBrushInfoMaxStops] = {};
    LGuiColorAlpha stopColours[kLBrushInfoMaxStops] = {};
    LMatrix<float> matrix;
};

// Copies a brush, keeping at most 20 stops.
void LVectorImageBrushInfoCopy(LBrushInfo& to, const LBrushInfo& from);

enum LVectorImageElementType : int32_t {
    kLVectorImageTextSegment = -1,
    kLVectorImageCircle = 0,
    kLVectorImageEllipse = 1,
    kLVectorImageLine = 2,
    kLVectorImagePolygon = 3,
    kLVectorImagePolyline = 4,
    kLVectorImageRect = 5,
    kLVectorImagePath = 6,
    kLVectorImageImageType = 7,
    kLVectorImageText = 8,
    kLVectorImageTextArea = 9,
};

// A coordinate and its companion flag (set while the value is still a
// percentage; the reader stores plain numbers).
struct LVectorImageValue {
    float value = 0;
    bool isPercent = false;
};

struct LVectorImageStrokeInfo {
    float width = 1;
    int32_t lineCap = 0;    // 0 butt, 1 square, 2 round
    int32_t dashStyle = 0;  // 0 solid, 5 custom
    int32_t lineJoin = 0;   // 0 miter, 1 bevel, 2 round
    float miterLimit = 4;
    float opacity = 1;      // 0..1
    LVector<float> dashes;
    LBrushInfo brush;

    // Replaces the dash pattern with the first count values.
    void SetDashArray(const float* values, uint64_t count);
};

// The base of every element: what the renderer reads of any of them.
class LVectorImageElement {
public:
    explicit LVectorImageElement(LVectorImageElementType kind) : type(kind) {}
    LVectorImageElement(const LVectorImageElement&) = delete;
    LVectorImageElement& operator=(const LVectorImageElement&) = delete;
    virtual ~LVectorImageElement() = default;

    LVectorImageElementType type;
    LMatrix<float> transform;
    char name[260] = {};
    bool hasClipPath = false;
    LGraphicsPath clipPath;
    // left, top, right, bottom
    float bounds[4] = {};
    LVectorImageStrokeInfo stroke;
    LBrushInfo fill;
    int32_t spreadMethod = 0;  // 0 pad, 1 reflect, 2 repeat
    int32_t fillRule = 0;      // 0 non-zero, 1 even-odd
    int32_t units = -1;
    float fillOpacity = 1;     // 0..1
};

using LVectorImageShape = LVectorImageElement;

class LVectorImageLine : public LVectorImageElement {
public:
    LVectorImageLine() : LVectorImageElement(kLVectorImageLine) {}
    LVectorImageValue x1, y1, x2, y2;
};

class LVectorImageRect : public LVectorImageElement {
public:
    LVectorImageRect() : LVectorImageElement(kLVectorImageRect) {}
    LVectorImageValue x, y, width, height, rx, ry;
};

class LVectorImageCircle : public LVectorImageElement {
public:
    LVectorImageCircle() : LVectorImageElement(kLVectorImageCircle) {}
    LVectorImageValue cx, cy, r;
};

class LVectorImageEllipse : public LVectorImageElement {
public:
    LVectorImageEllipse() : LVectorImageElement(kLVectorImageEllipse) {}
    LVectorImageValue cx, cy, rx, ry;
};

// Polylines and polygons: the points in order.
class LVectorImagePolyline : public LVectorImageElement {
public:
    LVectorImagePolyline() : LVectorImageElement(kLVectorImagePolyline) {}
    explicit LVectorImagePolyline(LVectorImageElementType kind) : LVectorImageElement(kind) {}
    LVector<LPointTemplate<float>> points;
};

class LVectorImagePolygon : public LVectorImagePolyline {
public:
    LVectorImagePolygon() : LVectorImagePolyline(kLVectorImagePolygon) {}
};

enum LVectorImagePathCommandType : int32_t {
    kLVectorImagePathMove = 0,
    kLVectorImagePathLine = 2,
    kLVectorImagePathCubic = 4,
    kLVectorImagePathQuadratic = 6,
    kLVectorImagePathArc = 12,
    kLVectorImagePathClose = 14,
};

// One absolute command: move and line x y; cubic c1 c2 end; quadratic c
// end; arc rx ry rotation large-arc sweep x y; close none.
struct LVectorImagePathCommand {
    int32_t type = kLVectorImagePathMove;
    int32_t count = 0;
    float values[7] = {};
};

class LVectorImagePath : public LVectorImageElement {
public:
    LVectorImagePath() : LVectorImageElement(kLVectorImagePath) {}

    bool AddCommand(int32_t type, const float* values, int32_t count);
    // The commands as a graphics path; arcs through their centre form.
    void ConvertToGraphicsPath(LGraphicsPath& path) const;

    LVector<LVectorImagePathCommand> commands;
};

// A raster picture: the encoded file (PNG, or the JPEG or TIFF it came
// as), drawn into (x, y, width, height); with a crop size only the
// top-left crop width x crop height pixels of it.
class LVectorImageImage : public LVectorImageElement {
public:
    LVectorImageImage() : LVectorImageElement(kLVectorImageImageType) {}
    LVectorImageValue x, y, width, height;
    int cropWidth = 0;
    int cropHeight = 0;
    LVector<unsigned char> png;
};

// One run of a text: where it starts (its baseline's left end), its
// rotation in degrees and its characters.
struct LVectorImageTextSegment {
    float x = 0;
    float y = 0;
    float rotation = 0;
    char text[260] = {};
};

class LVectorImageText : public LVectorImageElement {
public:
    LVectorImageText() : LVectorImageElement(kLVectorImageText) {}

    LFontAttributes font;
    int32_t anchor = 0;  // 0 start, 1 middle, 2 end
    LVector<LVectorImageTextSegment> segments;
};

// The vector image. Owns its elements; the reader appends at the end.
class LVectorImage {
public:
    LVectorImage() = default;
    LVectorImage(const LVectorImage&) = delete;
    LVectorImage& operator=(const LVectorImage&) = delete;
    ~LVectorImage() { Clear(); }

    // Takes ownership; an element that cannot be stored is deleted (false).
    bool Append(LVectorImageElement* element);
    void Clear();
    uint64_t GetElementCount() const { return elements.GetCount(); }
    // The index-th element in order, null past the end.
    const LVectorImageElement* GetElement(uint64_t index) const
    {
        return index < elements.GetCount() ? elements[index] : nullptr;
    }

    // Owned; a vector rather than a linked list so that appending stays
    // constant time for documents with many elements.
    LVector<LVectorImageElement*> elements;
    float width = 0;
    float height = 0;
    float viewBox[4] = {};  // x, y, width, height
    float millimetresPerPixelX = 0;
    float millimetresPerPixelY = 0;
    LMatrix<float> transform;
};

// The SVG end-point form of an arc to its centre form: radii scaled up
// when too small for the chord (written back through rx, ry), angles in
// degrees with y down. False, with a zero sweep, for a degenerate arc (end
// equal to start or a zero radius).
bool LVectorImageConvertEndPointToCenter(const LPointTemplate<float>& start, const LPointTemplate<float>& end,
                                         bool largeArc, bool sweep, float& rx, float& ry, float rotation,
                                         LPointTemplate<float>& centre, float& startAngle, float& sweepAngle);

// Copies a point list into an array (size set to the count); false when
// memory ran out.
bool LVectorImageListCopyToArray(const LVector<LPointTemplate<float>>& list,
                                 LSizedArray<LPointTemplate<float>>& array);
