#pragma once

#include <cstdint>

#include "library/core/LFontAttributes.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LFormattedText.h"

class LPaintContext;

// One stretch of text drawn with one format on one line.
struct LRichTextAreaSegment {
    int32_t font;
    int32_t size; // half points
    int32_t bold;
    int32_t italic;
    int32_t underline;
    int32_t color;
    uint32_t start; // byte positions, end exclusive
    uint32_t end;
    float x;       // within the line
    float lineTop; // from the top of the text block
    float ascent;
    uint32_t line;
};

struct LRichTextAreaLine {
    float width;    // of the content
    float bottom;   // from the top of the text block
    float baseline; // from the line's top: the largest ascent on it
    float x;        // where the first segment starts
    int64_t firstSegment;
    int64_t lastSegment;
};

// What the area paints with: the colour of the current segment and the
// context it draws on.
template <class C>
struct LRichTextAreaPainterTemplate {
    explicit LRichTextAreaPainterTemplate(C& context) : context(&context) {}
    LGuiColor colour;
    C* context;
};
using LRichTextAreaPainter = LRichTextAreaPainterTemplate<LPaintContext>;

// A formatted text laid out into a box: measured segments and lines,
// aligned, hit-tested, edited with its formats kept consistent, painted.
// Coordinates are the caller's drawing units; font sizes are converted
// from half points with the units-per-point factor (millimetres by
// default).
class LRichTextArea {
public:
    enum { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
    enum { kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2 };

    LRichTextArea();
    LRichTextArea(const LRichTextArea&) = delete;
    LRichTextArea& operator=(const LRichTextArea&) = delete;
    ~LRichTextArea() = default;

    // The commands stay as they are.
    void SetString(const char* text);
    const char* GetString() const { return content.GetPlainText(); }
    uint64_t GetTextLength() const { return content.GetTextLength(); }

    // Replaces count bytes at position (both clipped to the text).
    // False when the result would not fit the 32-bit positions.
    bool AlterText(uint64_t position, uint64_t count, const char* text);
    // The same with formats: the inserted text keeps its own, the text
    // behind it the one it had.
    bool AlterText(uint64_t position, uint64_t count, const LFormattedText& formatted);

    // The bytes from..to with their formats; the caller owns the result.
    LFormattedText* GetFormattedText(uint64_t from, uint64_t to);

    // From the last layout; -1 or an uncovered position gives the start
    // state.
    LFormattedTextState GetState(int64_t position) const;
    LFormattedTextStateIndependent GetStateIndependent(int64_t position) const;
    // Applies the format and its alignment to from..to.
    void SetState(const LFormattedTextStateIndependent& state, uint64_t from, uint64_t to);

    const LRichTextAreaSegment* GetSegment(uint64_t position) const;

    // Lays the text out for a box of that size.
    void FindSegments(float width, float height);
    float GetHeight() const;

    // Relative to the box's top-left corner.
    uint64_t FindIndex(const LPointTemplate<float>& point) const;
    // The index within the segment for an x relative to the box.
    uint64_t FindIndex(float x, const LRichTextAreaSegment& segment) const;
    LPointTemplate<float> FindPosition(uint64_t index) const;

    LFontAttributes TextSegmentToFontAttributes(const LRichTextAreaSegment& segment) const;
    LFontAttributes StateToFontAttributes(const LFormattedTextState& state) const;

    void Paint(LRichTextAreaPainter& painter, const LBoundingBox2T<float>& box);

    // The laid-out lines and segments.
    uint64_t GetLineCount() const { return lines.GetCount(); }
    const LRichTextAreaLine& GetLine(uint64_t i) const { return lines[i]; }
    uint64_t GetSegmentCount() const { return segments.GetCount(); }
    const LRichTextAreaSegment& GetSegmentAt(uint64_t i) const { return segments[i]; }
    float GetVerticalOffset() const { return verticalOffset; }
    bool IsLayoutOutOfDate() const { return layoutOutOfDate; }

    int32_t alignmentX = kAlignCentre;
    int32_t alignmentY = kAlignMiddle;
    LFormattedText content;
    float unitsPerPoint = 0.35277778f;
    LTextMeasurement* measurer; // not owned

private:
    void CreateDummyLine(float width);
    float LineAnchor(float boxWidth, float lineWidth) const;
    float GetAlignmentOffset(float height) const;
    LFormattedTextState ComputeStartState() const;
    void InsertState(uint64_t position, const LFormattedTextState& state, bool colourLast);
    float MeasureChar(const char* at, float* height = nullptr) const;

    bool layoutOutOfDate = true;
    LVector<LRichTextAreaSegment> segments;
    LVector<LRichTextAreaLine> lines;
    float lastWidth = -1.0f;
    float lastHeight = 0.0f;
    float verticalOffset = 0.0f;
    LFormattedTextState startState;
};
