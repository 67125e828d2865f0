#pragma once

#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"

class LFontAttributes;
class LGraphicsPath;
class LImageBuffer;
class LLineStyle;
class LPaintContext;
class LPDFWriter;

// What notation nodes draw through, so that one scene serves the screen,
// printing, images and PDF files. Built on the stack for one drawing pass;
// it owns nothing, and transforms, font and colours live in the target.
class MVPainter {
public:
    MVPainter() = default;
    MVPainter(bool output, bool transparentBackground)
        : m_output(output), m_transparentBackground(transparentBackground)
    {
    }
    virtual ~MVPainter() {}

    // The current transform multiplied by m.
    virtual void Transform(const LMatrix<float>& m) = 0;
    // m becomes the current transform.
    virtual void TransformReset(const LMatrix<float>& m) = 0;
    virtual void TransformTranslate(float dx, float dy) = 0;
    // A null style strokes solid.
    virtual void DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                          const LLineStyle* style) = 0;
    virtual void FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path) = 0;
    // Top-left corner and size.
    virtual void FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour,
                          float width) = 0;
    virtual void DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                          const LGuiColorAlpha& colour, float width) = 0;
    // The font of the following DrawText calls.
    virtual void SetFont(const LFontAttributes& font) = 0;
    // UTF-8 text laid out in the box.
    virtual void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                          const LBoundingBox2T<float>& box) = 0;
    // Scaled into the rectangle.
    virtual void DrawImage(const LImageBuffer& image, float x, float y, float width, float height) = 0;

    // Set for printing, print preview, PDF and image export.
    bool IsOutput() const { return m_output; }
    void SetOutput(bool output) { m_output = output; }
    // Set only by image export with a transparent background.
    bool IsTransparentBackground() const { return m_transparentBackground; }
    void SetTransparentBackground(bool transparent) { m_transparentBackground = transparent; }

private:
    bool m_output = false;
    bool m_transparentBackground = false;
};

// Draws on the paint surface of a paint context (screen, print, image).
class MVSurfacePainter : public MVPainter {
public:
    // A null context draws nothing.
    explicit MVSurfacePainter(LPaintContext* context, bool output = false,
                              bool transparentBackground = false)
        : MVPainter(output, transparentBackground), m_context(context)
    {
    }
    ~MVSurfacePainter() override {}

    void Transform(const LMatrix<float>& m) override;
    void TransformReset(const LMatrix<float>& m) override;
    void TransformTranslate(float dx, float dy) override;
    void DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                  const LLineStyle* style) override;
    void FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path) override;
    void FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height) override;
    void DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour,
                  float width) override;
    void DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                  const LGuiColorAlpha& colour, float width) override;
    void SetFont(const LFontAttributes& font) override;
    void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                  const LBoundingBox2T<float>& box) override;
    void DrawImage(const LImageBuffer& image, float x, float y, float width, float height) override;

    LPaintContext* GetContext() const { return m_context; }

private:
    LPaintContext* m_context;
};

// Draws into a PDF file through its writer. Resets go through the writer,
// which keeps the page upright, so a scene lands where it does on screen.
class MVPDFPainter : public MVPainter {
public:
    // A null writer draws nothing.
    explicit MVPDFPainter(LPDFWriter* writer, bool output = true, bool transparentBackground = false)
        : MVPainter(output, transparentBackground), m_writer(writer)
    {
    }
    ~MVPDFPainter() override {}

    void Transform(const LMatrix<float>& m) override;
    void TransformReset(const LMatrix<float>& m) override;
    void TransformTranslate(float dx, float dy) override;
    void DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                  const LLineStyle* style) override;
    void FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path) override;
    void FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height) override;
    void DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour,
                  float width) override;
    void DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                  const LGuiColorAlpha& colour, float width) override;
    void SetFont(const LFontAttributes& font) override;
    void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                  const LBoundingBox2T<float>& box) override;
    void DrawImage(const LImageBuffer& image, float x, float y, float width, float height) override;

    LPDFWriter* GetWriter() const { return m_writer; }

private:
    LPDFWriter* m_writer;
};
