#pragma once

#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PGeometry.h"

class LImageBuffer;
class PGC;
class PImage;

// The path of a resource file, "resources folder/kind/name.kind", into a
// buffer of 260 bytes; false, with an empty text, when the resources folder
// is unknown or the path does not fit (a cut path could name another file).
bool LGuiMakeResourcePath(char* out, const char* kind, const char* name);

// The loader and drawer of one platform image; it owns one reference to
// the image it holds (none when empty). It also receives the pictures of
// image painters.
class LGuiCocoaImage : public LImagePainterTarget {
public:
    LGuiCocoaImage() = default;
    LGuiCocoaImage(const LGuiCocoaImage&) = delete;
    LGuiCocoaImage& operator=(const LGuiCocoaImage&) = delete;
    ~LGuiCocoaImage() override;

    // Drops the held image first; true when the file gave an image.
    bool LoadFromFile(const char* path);
    // The first existing of "tiff", "icns" and "png"; with none the held
    // image stays.
    bool LoadFromResource(const char* name);
    // Holds a reference of its own to the image; nothing for a null image.
    // The platform image has one representation: the high-resolution one
    // is not kept.
    void CreateFromCGImage(PImage* image, PImage* highResolution);
    // Into a context whose y runs downwards, upright, source-over at the
    // alpha. A source of all zeros is the whole image; otherwise it is in
    // image points from the top-left corner.
    void Draw(PGC* context, PRect destination, PRect source, double alpha) const;
    // Redraws the image into a new bitmap of width x height pixels; false
    // without an image, for a side below 1 or a size the platform refuses,
    // the image then unchanged.
    bool Resize(int width, int height);

    void Release();
    // Retains the new image, then releases the old one.
    void AssignAndRetain(PImage* image);
    PImage* GetImage() const { return m_image; }
    bool IsEmpty() const { return !m_image; }
    // In points; 0 x 0 when empty.
    PSize GetSize() const;

    // As the target of an image painter.
    void ReleaseImage() override { Release(); }
    void CreateFromCGImage(PImage* image) override { CreateFromCGImage(image, nullptr); }

private:
    PImage* m_image = nullptr;
};

// The image type the rest of the system holds. Integer drawing takes the
// destination rectangle x, y, width, height and the whole image at alpha 1
// unless told otherwise; an empty image draws nothing.
class LGuiImage {
public:
    LGuiImage() = default;
    LGuiImage(const LGuiImage&) = delete;
    LGuiImage& operator=(const LGuiImage&) = delete;
    ~LGuiImage() { Release(); }

    void Release() { m_image.Release(); }
    void AssignAndRetain(PImage* image) { m_image.AssignAndRetain(image); }
    // Drops the held image, then converts the buffer (noAlpha: opaque);
    // true when an image is held.
    bool SetFromImageBuffer(const LImageBuffer& buffer, bool noAlpha);
    // In whole points; 0, 0 and false when empty.
    bool GetSize(int& width, int& height) const;

    // At its own size.
    void Draw(PGC* context, int x, int y) const;
    // Scaled into the rectangle.
    void Draw(PGC* context, int x, int y, int width, int height) const;
    void DrawTransparent(PGC* context, int x, int y, float alpha) const;
    void DrawTransparent(PGC* context, int x, int y, int width, int height, float alpha) const;
    // The source rectangle (image points from the top-left) into the
    // destination; the whole image at its own size is the scaling Draw.
    void DrawSubImage(PGC* context, int x, int y, int width, int height, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight) const;

    PImage* GetImage() const { return m_image.GetImage(); }
    bool IsEmpty() const { return m_image.IsEmpty(); }
    LGuiCocoaImage& GetCocoaImage() { return m_image; }
    const LGuiCocoaImage& GetCocoaImage() const { return m_image; }

protected:
    LGuiCocoaImage m_image;
};

// An image loaded from the resource folders by name or number.
class LGuiJPG : public LGuiImage {
public:
    // The kinds, in the order they are tried.
    static const char* const SupportedFormats[5];

    // The first existing file of the five kinds; with none the held image
    // stays.
    bool LoadFromResource(const char* name);
    // The resource named by the decimal number, resized to the size; false
    // when either step fails.
    bool LoadFromResource(int number, int width, int height);
};

// An icon by resource number, and its width in whole points.
class LGuiIcon : public LGuiCocoaImage {
public:
    LGuiIcon() = default;
    explicit LGuiIcon(int number) { LoadFromResource(number); }
    ~LGuiIcon() override;

    // Kinds "tiff", "icns", "png"; the width is 0 when nothing loaded.
    void LoadIcon(const char* name);
    // Starts empty; true when an image is held.
    bool LoadFromResource(int number);
    using LGuiCocoaImage::Draw;
    // The whole icon scaled into the rectangle.
    void Draw(PGC* context, int x, int y, int width, int height) const;
    int GetWidth() const { return m_width; }

private:
    int m_width = 0;
};
