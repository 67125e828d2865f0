#pragma once

// The leaves of the radial menus: each draws one small notation symbol in
// its own unit space (origin at the item centre, one unit the leaf scale,
// y down), red while the pointer is on it and black otherwise.

#include <cstdint>

#include "app/editor/MVRadialMenu.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/graphics/LGraphicsPath.h"

class MVPitch;

// A note or rest of a duration, with its dots and accidental.
class MVRadialNoteLeaf : public MVRadialLeaf {
public:
    // From the pitch's note: its value, dots, stem direction (down on a
    // numbered stave), accidental and rest; without a pitch a quarter note
    // with the stem up.
    MVRadialNoteLeaf(int id, const MVPitch* pitch);
    // Stem up, no dots, no accidental; headKind 0 normal, 1 to 8 the drum
    // heads.
    MVRadialNoteLeaf(int id, MVNoteType type, bool isRest, int32_t headKind = 0);

    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;

    MVNoteType noteType = MVNoteTypeQuarter;
    bool stemDown = false;
    uint32_t dotCount = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    bool rest = false;
    int32_t noteHeadKind = 0;
};

// Augmentation dots.
class MVRadialDotLeaf : public MVRadialLeaf {
public:
    MVRadialDotLeaf(int id, uint32_t dots) : MVRadialLeaf(id), dotCount(dots) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    uint32_t dotCount;
};

// An articulation.
class MVRadialAccentLeaf : public MVRadialLeaf {
public:
    MVRadialAccentLeaf(int id, MVAccentType type) : MVRadialLeaf(id), accentType(type) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVAccentType accentType;
};

class MVRadialAccidentalLeaf : public MVRadialLeaf {
public:
    MVRadialAccidentalLeaf(int id, MVAccidentalType type) : MVRadialLeaf(id), accidentalType(type) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVAccidentalType accidentalType;
};

class MVRadialTieLeaf : public MVRadialLeaf {
public:
    explicit MVRadialTieLeaf(int id);
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    // A crescent, built once.
    LGraphicsPath outline;
};

class MVRadialArpeggioLeaf : public MVRadialLeaf {
public:
    MVRadialArpeggioLeaf(int id, MVArpeggioType type);
    float GetExtraScale(int depth) const override { return depth >= 2 ? 0.8f : 1.0f; }
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVArpeggioType arpeggioType;
    // Three wave lengths, or two and an arrow head; built once.
    LGraphicsPath outline;
};

class MVRadialTremoloLeaf : public MVRadialLeaf {
public:
    MVRadialTremoloLeaf(int id, MVTremoloType type);
    float GetExtraScale(int depth) const override { return depth >= 2 ? 0.75f : 1.0f; }
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVTremoloType tremoloType;
    uint32_t strokeCount;
    float stemLength;
    uint32_t strokeGlyph;
};

// A leaf showing one mark glyph of a type, centred on both axes.
template <class T>
class MVRadialMarkLeaf : public MVRadialLeaf {
public:
    MVRadialMarkLeaf(int id, T type) : MVRadialLeaf(id), markType(type) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    T markType;
};

// The glyph of a mark type; the empty glyph outside the table.
uint32_t MVRadialMarkGlyph(MVPauseMarkType type);
uint32_t MVRadialMarkGlyph(MVOrnamentType type);

extern template class MVRadialMarkLeaf<MVPauseMarkType>;
extern template class MVRadialMarkLeaf<MVOrnamentType>;

class MVRadialPauseMarkLeaf : public MVRadialMarkLeaf<MVPauseMarkType> {
public:
    MVRadialPauseMarkLeaf(int id, MVPauseMarkType type) : MVRadialMarkLeaf<MVPauseMarkType>(id, type) {}
    // The caesura is wide: shrunk inside submenus.
    float GetExtraScale(int depth) const override;
};

// A clef on a short staff.
class MVRadialClefLeaf : public MVRadialLeaf {
public:
    MVRadialClefLeaf(int id, MVClefType type) : MVRadialLeaf(id), clefType(type) {}
    // The staff is drawn without anti-aliasing.
    void DrawLeaf(LPaintContext& context, const LMatrix<float>& matrix, bool highlighted) override;
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    void DrawStaff(MVPainter& painter, const LMatrix<float>& matrix) const;
    void DrawClef(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) const;
    MVClefType clefType;
};

// A key signature as one accidental and their number.
class MVRadialKeySignatureLeaf : public MVRadialLeaf {
public:
    MVRadialKeySignatureLeaf(int id, MVKeyType type) : MVRadialLeaf(id), keyType(type) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVKeyType keyType;
};

class MVRadialTimeSignatureLeaf : public MVRadialLeaf {
public:
    MVRadialTimeSignatureLeaf(int id, MVTimeSignature signature) : MVRadialLeaf(id), timeSignature(signature) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVTimeSignature timeSignature;
};

class MVRadialBarLineLeaf : public MVRadialLeaf {
public:
    MVRadialBarLineLeaf(int id, MVBarLineType type) : MVRadialLeaf(id), barLineType(type) {}
    void DrawSymbol(MVPainter& painter, const LMatrix<float>& matrix, bool highlighted) override;
    MVBarLineType barLineType;
};
