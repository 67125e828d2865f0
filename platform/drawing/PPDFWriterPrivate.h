#pragma once

// Inside the platform layer only: the PDF document writer behind PDF
// contexts. It writes the file's objects and each page's content stream
// itself; coordinates come in the page's own space (y up, points).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PGeometry.h"

class PPath;
struct _PangoFont;
struct _PangoGlyphString;

struct PPDFStrokeStyle {
    double width = 1;  // 0: the thinnest line the device shows
    PLineCap cap = PLineCap::Butt;
    PLineJoin join = PLineJoin::Miter;
    double miterLimit = 10;
    const double* dash = nullptr;
    size_t dashCount = 0;
    double dashPhase = 0;
};

class PPDFWriter {
public:
    // Bytes go to the sink in large pieces; a sink that fails fails the
    // document.
    using Sink = bool (*)(void* closure, const void* data, size_t size);
    PPDFWriter(Sink sink, void* closure);
    ~PPDFWriter();
    PPDFWriter(const PPDFWriter&) = delete;
    PPDFWriter& operator=(const PPDFWriter&) = delete;

    // UTF-8 texts, checked by the caller.
    void SetInfo(const char* title, const char* creator);
    void BeginPage(double width, double height);
    void EndPage();
    bool PageOpen() const;
    // Writes what every page shares and the file's tables (and a blank
    // page of the size when there is none); true when every byte reached
    // the sink.
    bool Finish(double width, double height);

    void Save();
    void Restore();
    // Paths in page space.
    void Fill(const PPath* path, bool evenOdd, const PColor& colour);
    void Clip(const PPath* path, bool evenOdd);
    // userToPage null: the path, width and dash are in page units already;
    // otherwise they are in user units under that transform.
    void Stroke(const PPath* path, const PPDFStrokeStyle& style, const PColor& colour,
                const PAffineTransform* userToPage);
    // Premultiplied 0xAARRGGBB rows from the top, kept once by the
    // document however often pages show it; its index, -1 for no image.
    int AddImage(const uint32_t* pixels, int width, int height, size_t stride);
    // Shows the image over the unit square mapped by imageToPage (its top
    // row at y = 1).
    void ShowImage(int index, const PAffineTransform& imageToPage, double alpha);

    // The document's shared outlines (keys below glyphKeyLimit), as glyphs
    // of fonts of its own; the outline is in glyph units.
    static constexpr uint32_t glyphKeyLimit = 4096;
    bool HasGlyph(uint32_t key) const;
    void DefineGlyph(uint32_t key, const PPath* outline, bool evenOdd);
    void ShowGlyph(uint32_t key, const PAffineTransform& glyphToPage, const PColor& colour);

    // A Pango glyph run of a font the document can embed, at the origin of
    // runToPage (glyph units of the font's em scaled by emToPage, y down
    // in the run's space as Pango lays it out). text is the run's UTF-8 text,
    // which the glyphs' clusters index. False, drawing nothing, for
    // a font that cannot be embedded.
    bool CanEmbed(_PangoFont* font);
    bool ShowGlyphRun(_PangoFont* font, const _PangoGlyphString* glyphs, const char* text, int textLength,
                      const PAffineTransform& runToPage, const PColor& colour);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
