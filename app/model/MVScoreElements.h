#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"

// The elements the score, its bars, cells and voices own whose own records
// are built on top of this model: notes and pitches, cell marks, range
// marks, connections, voltas, similes and drum kit maps. Each is here with
// what ownership needs (a virtual destructor, a list link) so that the
// owners can free them; the element families replace these records with
// their full ones.

class MVCell;

class MVBaseNote {
public:
    virtual ~MVBaseNote() = default;
    MVBaseNote* next = nullptr;
};

class MVPitch {
public:
    virtual ~MVPitch() = default;
    bool bDestroyed = false;
};

class MVTuplet {
public:
    virtual ~MVTuplet() = default;
    MVTuplet* next = nullptr;
};

class MVBeam {
public:
    virtual ~MVBeam() = default;
    MVBeam* next = nullptr;
};

// Marks bound to one place of a cell.
class MVCellMark {
public:
    virtual ~MVCellMark() = default;
    MVCellMark* next = nullptr;
    MVCell* cell = nullptr;
};

class MVCellText : public MVCellMark {};
class MVDynamics : public MVCellMark {};
class MVChord : public MVCellMark {};
class MVHandbellMark : public MVCellMark {};

class MVDynamicTempo {
public:
    virtual ~MVDynamicTempo() = default;
    MVDynamicTempo* next = nullptr;
};

class MVSimile {
public:
    virtual ~MVSimile() = default;
    MVSimile* next = nullptr;
};

class MVVoltaBracket {
public:
    virtual ~MVVoltaBracket() = default;
    MVVoltaBracket* next = nullptr;
};

// Score-wide marks, kept in the score's vectors.
class MVSlur {
public:
    virtual ~MVSlur() = default;
};
class MVGlissando {
public:
    virtual ~MVGlissando() = default;
};
class MVShiftSlide {
public:
    virtual ~MVShiftSlide() = default;
};
class MVStringArticulation {
public:
    virtual ~MVStringArticulation() = default;
};
class MVHairpin {
public:
    virtual ~MVHairpin() = default;
};
class MVOctaveMark {
public:
    virtual ~MVOctaveMark() = default;
};
class MVPedalLine {
public:
    virtual ~MVPedalLine() = default;
};
class MVGuitarLine {
public:
    virtual ~MVGuitarLine() = default;
};
class MVVibrato {
public:
    virtual ~MVVibrato() = default;
};
class MVDrumKitMap {
public:
    virtual ~MVDrumKitMap() = default;
};

// The watermark settings of a score; a new option shows nothing.
class MVWatermarkOption {
public:
    MVWatermarkOption();

    bool bShowText = false;
    char szText[260] = {};
    LGuiColor color;
    LFontAttributes font;
    int32_t textHorizontalAlignment = 1;
    int32_t textVerticalAlignment = 1;
    int32_t textOpacity = 10;
    bool bDiagonal = false;
    bool bShowImage = false;
    char szImagePath[260] = {};
    int32_t imageHorizontalAlignment = 1;
    int32_t imageVerticalAlignment = 1;
    int32_t imageOpacity = 100;
    int32_t imageSize = 100;
    bool bShowInEditor = false;
};
