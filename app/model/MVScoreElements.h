#pragma once

#include <cstdint>

#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNodeLink.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"

// The elements the score, its bars, cells, voices and notes own whose own
// records are built on top of this model: tuplets, beams, cell marks, note
// marks, range marks, connections, voltas, similes and drum kit maps. Each is here with
// what ownership needs (a virtual destructor, a list link) so that the
// owners can free them; the element families replace these records with
// their full ones.

class MVBaseNote;
class MVCell;
class MVNote;
class MVSceneNode;

// A run of notes played in the time of normal notes of unitTime each.
class MVTuplet {
public:
    virtual ~MVTuplet() = default;
    MVTuplet* next = nullptr;
    // A tuplet that is its own parent ends every walk outward.
    MVTuplet* parent = nullptr;
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    uint32_t unitTime = 32;
    uint32_t actual = 3;
    uint32_t normal = 2;
};

// One beam line of a voice. Kind 2 joins the stems of first to last; a
// partial beam (kind 0 at first pointing right, kind 1 at last pointing
// left) is a hook towards the other note. y is in stave heights below the
// top line of the first note's stave.
enum MVBeamKind : int32_t {
    MVBeamPartialRight = 0,
    MVBeamPartialLeft = 1,
    MVBeamFull = 2,
};

class MVBeam {
public:
    virtual ~MVBeam() = default;
    MVBeam* next = nullptr;
    MVBaseNote* firstNote = nullptr;
    MVBaseNote* lastNote = nullptr;
    float firstY = 0;
    float lastY = 0;
    MVBeamKind kind = MVBeamFull;
    // 0 stems up, 1 stems down.
    int32_t orientation = 0;
    MVNodeLink link;

    // Creates, refreshes or removes the beam's node under the root.
    void UpdateScene(MVSceneNode* root);
};

// Where a mark stands in its cell: a bar position x (stave heights from
// the start of the body), a height, a horizontal offset, and optionally the
// note it follows.
struct MVCellBinding {
    float x = 0;
    float y = 0;
    float xOffset = 0;
    MVBaseNote* note = nullptr;
};

// Marks bound to one place of a cell.
class MVCellMark {
public:
    virtual ~MVCellMark() = default;
    // The bound note's bar position, else the binding's x.
    virtual float GetBarPosition() const;
    virtual MVCell* GetCell() { return cell; }
    virtual const MVCell* GetCell() const { return cell; }

    MVCellMark* next = nullptr;
    MVCellBinding binding;
    MVCell* cell = nullptr;
    MVNodeLink link;
};

class MVCellText : public MVCellMark {};
class MVDynamics : public MVCellMark {};
class MVChord : public MVCellMark {};
class MVHandbellMark : public MVCellMark {};

class MVBar;

// A gradual tempo change, kept by its bar.
class MVDynamicTempo : public MVCellMark {
public:
    MVBar* bar = nullptr;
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
    // Null while that end is detached.
    MVBaseNote* start = nullptr;
    MVBaseNote* end = nullptr;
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

// Marks bound to one note.
class MVArticulationMark {
public:
    virtual ~MVArticulationMark() = default;
    MVArticulationMark* next = nullptr;
    int32_t type = 0;
    MVBaseNote* note = nullptr;
};
class MVPauseMark {
public:
    virtual ~MVPauseMark() = default;
};
class MVArpeggioMark {
public:
    virtual ~MVArpeggioMark() = default;
};
class MVSlideMark {
public:
    virtual ~MVSlideMark() = default;
};

// Single-note types 1-5, two-note types 10-13 (joining the owning note to
// the next one).
class MVTremolo {
public:
    static constexpr int32_t kFirstTwoNoteType = 10;

    virtual ~MVTremolo() = default;
    // Strokes drawn for a type: 1-4 for 1-4 and 10-13, 1 for 5, else 0.
    static uint32_t GetStrokeNumber(int32_t type);
    // The note a two-note tremolo on note joins: the next note of its bar
    // and voice when it has the same note type and dots; null for a rest.
    static MVBaseNote* FindTwoNoteTremoloTarget(MVBaseNote& note);
    static const MVBaseNote* FindTwoNoteTremoloTarget(const MVBaseNote& note);

    int32_t type = 0;
    MVBaseNote* note = nullptr;
    MVNodeLink link;
};

class MVLyric {
public:
    virtual ~MVLyric() = default;
    MVLyric* next = nullptr;
};

// Marks bound to one pitch.
class MVTie {
public:
    virtual ~MVTie() = default;
};
class MVBend {
public:
    virtual ~MVBend() = default;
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
