#pragma once

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"

// Text measurement and font lookups shared by the layout and the scene.

// A measured text, in the unit of the font's size.
struct MVStringSize {
    float width = 0;
    float height = 0;
};

// The size of text (UTF-8) in the font, unbounded, measured on a scratch
// image painter. With both flags set, one sixth of the font size pads the
// width and the height (padWidth pads the width, padHeight the height).
// Empty or null text measures 0; a size that is not finite gives (0, 0).
MVStringSize MVMeasureStringFloat(const char* text, const LFontAttributes& font, bool padWidth,
                                  bool padHeight);

// "Lucida Grande" when a family of exactly that name is installed, else ""
// (the platform's default font).
const char* MVFindDefaultFont();

// out: the longest prefix of text whose width with "..." stays below width,
// then "..."; true when it trimmed. A text of fewer than two characters, or
// one that fits, is not trimmed (out empty, false).
bool MVTrimTextToWidth(LStringLongTemplate<char>& out, const char* text, const LFontAttributes& font,
                       float width);
