#pragma once

#include "mac/drawing/LGuiImage.h"

class PImage;

// Makes the generated looks of one source image: disabled (grey and half
// transparent) and pressed (darker, with less colour and contrast).
class LBitmapVariationHelper {
public:
    LBitmapVariationHelper(int width, int height, PImage* source)
        : m_width(width), m_height(height), m_source(source)
    {
    }

    // Each drops the target's image first; the target then holds the new
    // one (empty without a source).
    void CreateVariationDisabled(LGuiImage& target) const;
    void CreateVariationDown(LGuiImage& target) const;

    // Every pixel becomes its grey r·R + g·G + b·B at alpha times its
    // opacity; before the colour-matrix systems, an unchanged copy. A new
    // image owned by the caller; null without one.
    static PImage* ApplyGreyedTransparencyFilter(PImage* image, float alpha, float red,
                                                 float green, float blue);
    // Brightness added, contrast about mid-grey, then saturation towards
    // the pixel's luminance; opacity unchanged. A new image owned by the
    // caller; null without one.
    static PImage* ApplyColorControls(PImage* image, float saturation, float brightness,
                                      float contrast);
    // The disabled look comes from the colour matrix from 10.15 on.
    static bool UsesColorMatrix(unsigned char major, unsigned char minor);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    int m_width;
    int m_height;
    PImage* m_source;
};

// A button bitmap: the normal image, the enabled image (the normal one
// retained again) and the generated disabled and pressed variations. It
// is empty, or loaded with all four present.
class LGuiBitmapEnabledDisabled {
public:
    LGuiBitmapEnabledDisabled() = default;
    LGuiBitmapEnabledDisabled(const LGuiBitmapEnabledDisabled&) = delete;
    LGuiBitmapEnabledDisabled& operator=(const LGuiBitmapEnabledDisabled&) = delete;
    ~LGuiBitmapEnabledDisabled();

    // True at once when loaded already.
    bool LoadFromResource(int number);
    // The resource of that name ("414@2x"); false when there is none.
    bool LoadFromResource(const char* name);
    void CreateDisabledAndDown();
    // Back to empty, so that the next load reads the files again.
    void Invalidate();

    const LGuiJPG& GetNormal() const { return m_normal; }
    PImage* GetEnabledImage() const { return m_enabled; }
    const LGuiImage& GetDisabled() const { return m_disabled; }
    const LGuiImage& GetDown() const { return m_down; }

private:
    void ReleaseVariations();

    LGuiJPG m_normal;
    LGuiImage m_disabled;
    PImage* m_enabled = nullptr;
    LGuiImage m_down;
};
