#pragma once

// The SVG reader: parses a document with the library's XML loader and walks
// its elements into an LVectorImage, each element decoded into a record
// that starts as a copy of its parent's (LSVGAttribute), so that all
// presentation state is inherited.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LRBTree.h"
#include "library/core/LStream.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/core/LXML.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/graphics/LGuiBrush.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LVectorImage.h"

class LImageBufferPainter;

// Documents larger than this are refused before anything is read: the
// whole text and its tree are held in memory at once.
constexpr uint64_t kLSVGMaxDocumentBytes = uint64_t(64) << 20;

// Path-data tokens over a zero-terminated text.
class LSVGTokenizer {
public:
    explicit LSVGTokenizer(const char* text) : m_text(text ? text : "") {}

    // The next command letter of "MmZzLlHhVvCcSsQqTtAaFfPp" after
    // separators; at any other character the previous letter (M as L, m as
    // l), so that numbers without a letter repeat the command; 0 at the
    // end.
    char GetCommand(char previous);
    // One plain decimal number, separators skipped before and after; false
    // when no number starts there.
    bool _GetArg(float& value);
    bool IsAtEnd() const { return *m_text == 0; }
    // Whether the last GetCommand read a letter (not an implicit repeat).
    bool WasLetter() const { return m_letter; }

private:
    const char* m_text;
    bool m_letter = false;
};

// A place on a poly-line: the point, the unit direction of its piece, the
// normal (the direction turned a quarter anticlockwise on the page) and the
// direction's angle in degrees.
struct LSVGPathPointF {
    LPointTemplate<float> point;
    LPointTemplate<float> direction;
    LPointTemplate<float> normal;
    float angle = 0;
};

// Walks count points to the distance; with fewer than two points, or a
// distance beyond the last point, the answer is left as it was.
void LSVGGetPathPointFromDistance(LSVGPathPointF& answer, const LArray<LPointTemplate<float>>& points, int count,
                                  float distance);

// The document information.
struct LSVGInfo {
    bool sizeKnown = false;
    int width = 0;
    int height = 0;
    char title[260] = {};
    float viewBox[4] = {};
};

// A length and whether it still holds a percentage (divided by 100).
struct LSVGLength {
    float value = 0;
    bool isPercent = false;
};

// A list of numbers read from the front.
struct LSVGFloatList {
    LVector<float> values;
    uint64_t head = 0;

    bool IsEmpty() const { return head >= values.GetCount(); }
    // The first value, removed.
    float Take() { return values[head++]; }
    void Add(float v) { values.Add(v); }
    void Clear()
    {
        values.SetArrayCapacityNoCopy(0);
        head = 0;
    }
    // Appends the values other has left.
    void AppendRest(const LSVGFloatList& other)
    {
        for (uint64_t i = other.head; i < other.values.GetCount(); ++i)
            values.Add(other.values[i]);
    }
};

// One gradient stop being collected.
struct LSVGStopSpecificAttributes {
    LGuiColorAlpha colour{0, 0, 0, 255};
    float offset = 0;
    float opacity = 1.0f;
};

// The inherited presentation record of one element being decoded.
struct LSVGAttribute {
    enum Mode : int32_t { kModeDefinition = 0, kModePath = 1, kModeDraw = 2 };

    LSVGAttribute* next = nullptr;
    LSVGLength width, height;
    float viewBox[4] = {};
    bool viewBoxSet = false;
    int32_t mode = kModeDraw;
    int32_t units = -1;
    LStringLongTemplate<char> id;
    LStringLongTemplate<char> href;
    bool hrefIsLocal = false;
    LStringLongTemplate<char> url;
    LStringLongTemplate<char> fillUrl, strokeUrl;
    bool clipped = false;
    bool textInClip = false;
    bool fillOn = true, fillFromUrl = false;
    bool strokeOn = false, strokeFromUrl = false;
    LGuiColorAlpha fillColour{0, 0, 0, 255};
    int32_t fillRule = 0;
    LGuiColorAlpha strokeColour{0, 0, 0, 255};
    LSVGLength strokeWidth{1.0f, false};
    LMatrix<float> transform;
    LSVGLength x, y;
    float rotate = 0;
    int32_t lineJoin = 0;
    float miterLimit = 4.0f;
    int32_t lineCap = 0;
    int32_t dashStyle = 0;
    LVector<float> dashArray;
    LSVGLength cx, cy, r, fx, fy, rx, ry, x1, y1, x2, y2;
    bool inText = false, tspanSeen = false, inTextPath = false;
    int32_t textAnchor = 0;
    char fontFamily[260] = "Arial";
    int32_t fontWeight = 400;
    float fontSize = 16.0f;
    bool underline = false, italic = false, lineThrough = false;
    float pathOffsetX = 0, pathOffsetY = 0, pathDistance = 0;
    // x, y, dx, dy and rotate: the element's own lists, what its runs left
    // over, and what it inherited from its parent's leftovers.
    LSVGFloatList own[5], leftover[5], inherited[5];
    LVector<LSVGStopSpecificAttributes> stops;
    LBrushInfo fillBrush, strokeBrush;
    int32_t gradientType = 0;
    int32_t spreadMethod = 0;
    LMatrix<float> gradientTransform;
    int32_t aspectAlignment = 0;
    bool aspectDefer = false, aspectMeet = true;
    bool imageEmbedded = false;
    int32_t imageCodec = -1;
    float elementBox[4] = {};  // x, y, width, height

    // Every field but the link and the brushes, which each element builds
    // anew from the inherited fill and stroke settings.
    void AssignFromParent(const LSVGAttribute& parent);
};

// The records of the open elements, innermost on top; owns them.
class LSVGAttributeStack {
public:
    LSVGAttributeStack() = default;
    LSVGAttributeStack(const LSVGAttributeStack&) = delete;
    LSVGAttributeStack& operator=(const LSVGAttributeStack&) = delete;
    ~LSVGAttributeStack() { Clear(); }

    // A new record copied from the top one; false when memory ran out.
    bool Push();
    void Pop();
    void Clear();
    LSVGAttribute* Top() const { return m_top; }
    uint64_t GetDepth() const { return m_depth; }

private:
    LSVGAttribute* m_top = nullptr;
    uint64_t m_depth = 0;
};

// The reader without its stream: everything after the text is in memory.
class LSVGReaderBase {
public:
    explicit LSVGReaderBase(int dpi);
    LSVGReaderBase(const LSVGReaderBase&) = delete;
    LSVGReaderBase& operator=(const LSVGReaderBase&) = delete;
    virtual ~LSVGReaderBase();

    // Parses the zero-terminated text; 0, or 1 when the job is to stop.
    LProcessResult OpenText(LProcessInterface& job, const char* text);
    const LSVGInfo& GetSVGInfo();
    // 0 done, 1 stopped, 2 failed (no image, or an unresolved reference).
    LProcessResult Read(LProcessInterface& job, LVectorImage* image);

    // The document's XML error, if any (the tree read so far is used).
    const char* GetParseError() const { return m_parseError; }
    // What was left out of the picture for the user's safety (a linked
    // picture outside the document's folder), the first case in words;
    // empty when nothing was.
    const char* GetWarning() const { return m_warning.GetString(); }
    // The folder of the document's file: relative picture links are found
    // there, not in the working folder. Null or "": links are taken as
    // they are.
    void SetDocumentPath(const char* path);

    // The attribute decoders, also reached by tests through a reader.
    void DecodeSVGElementAttribute(const char* name, const char* value, const char* elementName, bool stopAllowed);
    void DecodeSVGStyle(const char* text, const char* elementName, bool stopAllowed);
    void DecodeSVGClass(const char* text, const char* elementName, bool stopAllowed);
    void DecodeCSS(const char* text);
    int DecodeSVGNumericValue(const char* text, float& value, int& valid, bool& isPercent, float factor);
    static void DecodeSVGColor(const char* text, LGuiColorAlpha& colour);
    static int DecodeSVGArgsInBracket(const char* text, float* values, int maxCount, int& count);
    void DecodeTransformAttribute(const char* text, bool gradient);

    LSVGAttributeStack& GetStack() { return m_stack; }

protected:
    // Walk and structure.
    LProcessResult DecodeSVGElement(const LXMLElement& element);
    LProcessResult DecodeChild(const LXMLElement& node, bool& walkChildren);
    void DecodeSVGElementAttribute(const LXMLElement& element, bool stopAllowed);
    void DecodeSVGElementSvg(const LXMLElement& element);
    LProcessResult DecodeSVGElementSymbol(const LXMLElement& element);
    void DecodeSVGElementStyle(const LXMLElement& element);
    void ConvertPercentToReal();
    float GetBoundingBoxLength(float w, float h) const;
    void UpdateSVGBoundingBox(const LPointTemplate<float>& p);
    void CopyGeneralAttributes(LVectorImageShape* element);
    void CreateFillStrokeBrushInfo();
    void Emit(LVectorImageElement* element);
    void FinalizeSVG();

    // Values.
    void DecodeLength(const char* value, LSVGLength& length);
    void DecodeSVGPaint(const char* value, bool fill);
    void DecodeSVGOpacity(const char* value, uint8_t& alpha);
    void DecodeSVGStrokeDashArray(const char* value);
    void DecodeSVGFontWeight(const char* value);
    void DecodeSVGPreserveAspectRatio(const char* value);
    void DecodeSVGViewBox(const char* value);
    bool DecodeSVGUrl(const char* value, LStringLongTemplate<char>& id) const;
    void DecodeSVGXlinkHref(const char* value);

    // Text.
    void DecodeSVGElementText(const LXMLElement& element, bool span);
    void DecodeSVGElementTref(const LXMLElement& element);
    void DecodeSVGElementTextPath(const LXMLElement& element);
    void DecodeSVGTextPath();
    void AddTextPath();
    void DecodeSVGText();
    float ProcessTextAttributes(LSVGAttribute& record, LVectorImageText** element);
    void TakeTextContent(const LXMLElement& element);
    // Collapses white space; the ends are stripped unless kept.
    static void HandleSVGWhiteSpace(LStringLongTemplate<char>& text, bool keepLeading = false,
                                    bool keepTrailing = false);
    void DecodeSVGTextList(const char* value, int list);
    LFontAttributes MakeFont(const LSVGAttribute& record, int boldFrom) const;

    // Paint servers, clipping and reuse.
    LProcessResult DecodeSVGElementGradient(const LXMLElement& element, bool radial);
    void DecodeSVGElementStop(const LXMLElement& element);
    LProcessResult DecodeSVGElementClipPath(const LXMLElement& element);
    LProcessResult DecodeSVGElementUse(const LXMLElement& element);
    void DecodeSVGClipPath(const char* value);
    void DecodeSVGStopAttribute(const char* name, const char* value);
    void DecodeFillStrokeFromURL(bool fill);
    void CreateGradientBrushInfo(bool fill);
    void CreateFillStrokeFromURL();
    void SetClip();
    void DecodeSVGElementImage(const LXMLElement& element);
    // Guards references that lead back to themselves, and documents that
    // multiply their content through nested reuse.
    bool EnterReference(const LXMLElement* target, bool reuse = false);
    void LeaveReference();

    // Geometry.
    void DecodeSVGElementPath(const LXMLElement& element);
    void DecodeSVGElementLine(const LXMLElement& element);
    void DecodeSVGElementRect(const LXMLElement& element);
    void DecodeSVGElementCircle(const LXMLElement& element);
    void DecodeSVGElementEllipse(const LXMLElement& element, bool circle);
    void DecodeSVGElementPoly(const LXMLElement& element, bool closed);
    void DecodeSVGD(const char* data);
    LPointTemplate<float> MapPoint(float x, float y) const;
    LPointTemplate<float> MapVector(float x, float y) const;
    bool InPathOrDrawMode() const;

    const LXMLElement* FindId(const char* id) const;

    LXMLDocument m_root;
    char m_parseError[260] = {};
    char m_documentFolder[260] = {};
    LStringLongTemplate<char> m_warning;
    LSVGInfo m_info;
    bool m_infoDone = false;
    LSVGAttributeStack m_stack;
    // The parsed tree lives until destruction, so the map keeps the first
    // element of each id by address.
    LRBTree<LStringLongKeyTemplate<char>, const LXMLElement*> m_idMap;
    LRBTree<LStringLongKeyTemplate<char>, LStringLongTemplate<char>> m_classRules;
    LVectorImage* m_image = nullptr;
    LGraphicsPath m_workPath;
    LStringLongTemplate<char> m_text;
    LGraphicsPath m_clipPath;
    float m_box[4] = {};  // left, top, right, bottom
    int m_dpi;
    LProcessInterface* m_job = nullptr;
    // Text is measured on a scratch picture, made on first use.
    LImageBuffer m_measureImage;
    LImageBufferPainter* m_measure = nullptr;
    // Whether the text element being read has drawn a run, whether that
    // run ended in a blank, and whether more content follows the current.
    bool m_textHasContent = false;
    bool m_textEndsInSpace = false;
    bool m_textMoreFollows = false;
    // The elements being decoded through references, outermost first.
    LVector<const LXMLElement*> m_referenceChain;
    uint64_t m_referencesDecoded = 0;
    uint64_t m_reuseDecoded = 0;
    int m_walkDepth = 0;
};

// How deep references may nest, how many elements one document may reuse
// and decode through references of any kind in all, and how deep the walk
// may go through nesting and references together (the stack it needs
// grows with it).
constexpr int kLSVGMaxReferenceDepth = 32;
constexpr uint64_t kLSVGMaxReferencesDecoded = 100000;
constexpr uint64_t kLSVGMaxAllReferencesDecoded = 2000000;
constexpr int kLSVGMaxWalkDepth = 512;

// The reader over an input stream (file or memory block).
template <class S>
class LSVGReader : public LSVGReaderBase {
public:
    LSVGReader(S& stream, int dpi) : LSVGReaderBase(dpi), m_stream(stream) {}

    // Reads the whole stream from its position and parses it; 0, 1 when
    // the job is to stop, 2 for a document beyond kLSVGMaxDocumentBytes or
    // without memory for it.
    LProcessResult Open(LProcessInterface& job)
    {
        const uint64_t size = m_stream.GetBytesLeft64();
        if (size > kLSVGMaxDocumentBytes)
            return LProcessResultFailed;
        LVector<char> buffer;
        buffer.SetArrayCapacityNoCopy(size + 1);
        if (buffer.GetCapacity() < size + 1)
            return LProcessResultFailed;
        const uint64_t got = size ? m_stream.Read(buffer.GetItems(), size) : 0;
        buffer[got < size ? got : size] = 0;
        if (job.IsToStop())
            return LProcessResultStopped;
        return OpenText(job, buffer.GetItems());
    }

private:
    S& m_stream;
};

// Parses an SVG document from the stream's position into the image; the
// first non-zero result of opening and reading, else 0.
template <class S>
LProcessResult LVectorImageLoadSVG(LProcessInterface& job, S& stream, LVectorImage& image, int dpi,
                                   const char* documentPath = nullptr, LStringLongTemplate<char>* warning = nullptr)
{
    LSVGReader<S> reader(stream, dpi);
    reader.SetDocumentPath(documentPath);
    LProcessResult result;
    {
        LProcessInterfaceSubProcess nested(job, 0.0, 0.5);
        result = reader.Open(nested);
    }
    if (result != LProcessResultDone)
        return result;
    LProcessInterfaceSubProcess nested(job, 0.5, 0.5);
    result = reader.Read(nested, &image);
    if (warning)
        *warning = reader.GetWarning();
    return result;
}
