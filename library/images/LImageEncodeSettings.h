#pragma once

// What the image encoders may be told; every field has the default that a
// save without settings gets.

struct LCODEC_BMP_EncodeSettings {
    // 0: 16-bit colours (5-6-5) over the background, written at 24 bits;
    // 1: 24 bits over the background; 2: 32 bits with alpha.
    int mode = 2;
    // Blue in the low byte, then green, then red; -1 is white.
    int backgroundColour = -1;
};

struct LCODEC_PNM_EncodeSettings {
    // 0-2 the text forms P1-P3, 3-5 the binary forms P4-P6.
    int variant = 5;
    // A grey below it is a black bit in the bitmap forms.
    int threshold = 32;
};

struct LCODEC_HEIF_EncodeSettings {
    // 1 means quality 100.
    int mode = 0;
    int quality = 90;
};

class LImageEncodeSettings {
public:
    int jpegQuality = 100;
    LCODEC_BMP_EncodeSettings bmp;
    LCODEC_PNM_EncodeSettings pnm;
    LCODEC_HEIF_EncodeSettings heif;
};
