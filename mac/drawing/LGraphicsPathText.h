#pragma once

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LDrawTextFormat.h"

// A path's text segment (kind 20): its text, font request and format, and
// the outlines of the text, made once on the text engine. The segment's
// point is the top-left corner of the first line. The font request is
// sized as a paint context sizes it, in the path's units, so outlines agree
// with measured and drawn text.
class LGraphicsPathTextSegment : public LGraphicsPathSegment {
public:
    LGraphicsPathTextSegment(const char* text, const LFontAttributes& font,
                             const LDrawTextFormat& format, const LPointTemplate<float>& anchor);
    ~LGraphicsPathTextSegment() override;

    // Replaces the text (null: empty), font and format and drops the
    // outlines made so far.
    void SetText(const char* text, const LFontAttributes& font, const LDrawTextFormat& format);

    const char* GetText() const { return m_text.GetString(); }
    const LFontAttributes& GetFont() const { return m_font; }
    const LDrawTextFormat& GetFormat() const { return m_format; }

    LGraphicsPathSegment* CreateCopy() const override;
    bool HasText() const override { return !m_text.IsEmpty(); }
    void GetTextOutlines(const LCGPath*& glyphs, const LCGPath*& decorations) const override;

private:
    void DropOutlines() const;
    void MakeOutlines() const;

    LStringLongTemplate<char> m_text;
    LFontAttributes m_font;
    LDrawTextFormat m_format;
    mutable LCGPath* m_glyphs = nullptr;
    mutable LCGPath* m_decorations = nullptr;
    mutable bool m_outlinesMade = false;
};
