#pragma once

#include <cstdint>

// How text is placed in its rectangle.

// Any other value gives natural alignment (left for left-to-right text).
enum LAlignmentX : int32_t {
    kAlignmentXLeft = 0,
    kAlignmentXCenter = 1,
    kAlignmentXRight = 2,
};

enum LAlignmentY : int32_t {
    kAlignmentYTop = 0,
    kAlignmentYCenter = 1,
    kAlignmentYBottom = 2,
};

// 0: one break mode for the whole text; otherwise lines wrap at words and
// the last visible line is treated by the trimming.
enum LTextWrapping : int32_t {
    kTextWrappingNone = 0,
    kTextWrappingWrap = 1,
};

enum LTextTrimming : int32_t {
    kTextTrimmingNone = 0,
    kTextTrimmingCharacter = 1,
    kTextTrimmingWord = 2,
    kTextTrimmingEllipsis = 3,
};

struct LDrawTextFormat {
    LAlignmentX alignmentX = kAlignmentXLeft;
    LAlignmentY alignmentY = kAlignmentYTop;
    LTextWrapping wrapping = kTextWrappingNone;
    LTextTrimming trimming = kTextTrimmingNone;
    int32_t reserved = 0;   // 0 in every format the library builds
    bool typographic = false;  // not read by the text layout

    LDrawTextFormat() = default;
    LDrawTextFormat(LAlignmentX x, LAlignmentY y, LTextWrapping wrap, LTextTrimming trim,
                    bool typographicFlag)
        : alignmentX(x), alignmentY(y), wrapping(wrap), trimming(trim), typographic(typographicFlag)
    {
    }

    // Alignments 0, wrapping on, no trimming, flag set.
    static LDrawTextFormat GenericTypographic()
    {
        return LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap,
                               kTextTrimmingNone, true);
    }
};
