#pragma once

#include "app/model/MVScoreTypes.h"
#include "app/scene/MVPickable.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;

// The bar header of a stave: clef and key signature per cell, the time
// signature per bar on every shown stave. Units are stave heights scaled
// by the score's stave height. Not bound to a voice: plain box hit tests.

// A cell's clef.
class MVClefNode : public MVPickable {
public:
    explicit MVClefNode(MVCell* cell);

    // The cell's scene update sets both; the scale shrinks mid-system clefs.
    void SetClef(MVClefType clef) { m_clef = clef; }
    void SetScale(float scale) { m_scale = scale; }
    MVClefType GetClef() const { return m_clef; }
    float GetScale() const { return m_scale; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeClef; }
    MVCell* GetCell() override { return m_cell; }

private:
    MVCell* m_cell;
    MVClefType m_clef = MVClefTreble;
    float m_scale = 1.0f;
};

// A cell's key signature, or the naturals cancelling the previous bar's.
class MVKeySignatureNode : public MVPickable {
public:
    explicit MVKeySignatureNode(MVCell* cell);

    // Key shown, glyph mode, glyph bounds and scale from the cell.
    void Update();
    void UpdateBounds();
    // The same stave's key in the previous bar; C major when there is none.
    MVKeyType GetPreviousCellKey() const;

    MVKeyType GetKey() const { return m_key; }
    // 0 flat, 1 natural, 2 sharp.
    int GetGlyphMode() const { return m_glyphMode; }
    float GetScale() const { return m_scale; }
    const LBoundingBox2T<float>& GetGlyphBounds() const { return m_glyphBounds; }

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeKeySignature; }
    MVCell* GetCell() override { return m_cell; }

private:
    // Beside the pickable state byte, where it costs nothing.
    MVKeyType m_key = MVKeyC;
    MVCell* m_cell;
    int m_glyphMode = 1;
    float m_scale = 0;
    LBoundingBox2T<float> m_glyphBounds;
    LBoundingBox2T<float> m_bounds;
};

// A bar's time signature, drawn once on every shown stave of its system.
class MVTimeSignatureNode : public MVPickable {
public:
    explicit MVTimeSignatureNode(MVBar* bar);
    ~MVTimeSignatureNode() override;

    // Signature rectangle and per-stave offsets from the bar and its system.
    void UpdateNode();
    MVBar* GetBar() const { return m_bar; }
    const LBoundingBox2T<float>& GetSignatureRect() const { return m_rect; }
    const LVector<float>& GetStaveOffsets() const { return m_offsets; }

    // One signature at the matrix, in stave-height units.
    static void Draw(MVPainter& painter, const LMatrix<float>& matrix, const LGuiColorRef& colour,
                     MVTimeSignature signature);
    // Shifts centring the narrower number over the wider.
    static void AlignNumbers(MVTimeSignature signature, float& numeratorShift, float& denominatorShift);

    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return false; }
    MVPickableType GetPickableType() override { return kMVPickableTypeTimeSignature; }

private:
    MVBar* m_bar;
    LBoundingBox2T<float> m_rect;
    LVector<float> m_offsets;
};
