#pragma once

#include <cstdint>

#include "app/scene/MVPickable.h"
#include "app/scene/MVSceneVoiceFilter.h"
#include "app/scene/MVShapeOutline.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGraphicsPath.h"

class MVBaseNote;
class MVPitch;

// The nodes that draw a note or rest: one head per pitch, the stem with
// its flags, the dots and the ledger lines. The note's scene update makes
// them under the note's node and refreshes them through the update
// members; all geometry is relative to the node, in scene units (stave
// heights times the score's stave height).

// What decides a note head's colour, strongest last.
struct MVNoteHeadColorInput {
    LGuiColor own;
    bool outOfRange = false;
    LGuiColor outOfRangeColor;
    // The pitch sounds during playback.
    bool sounding = false;
    int32_t voice = -1;
    // The score's four voice colours; may be null.
    const LGuiColor* voiceColors = nullptr;
    MVPickableState state = kMVPickableStateNormal;
};
LGuiColor MVComputeNoteHeadColor(const MVNoteHeadColorInput& input);
// The settings "InstOutOfRangeShow" and "InstOutOfRangeColor": false when
// out-of-range heads are not shown in colour, else the colour.
bool MVGetOutOfRangeColor(LGuiColor& colour);

// One pitch of a note, or the rest glyph of a rest.
class MVNoteHeadNode : public MVPickable {
public:
    explicit MVNoteHeadNode(MVPitch* pitch);

    // Fret number, numbered digit and bounds from the pitch.
    void UpdateNode();
    // The digit's text and its rectangle on a numbered stave.
    void UpdateSimplifiedNode();
    void DrawSimplifiedIndex(MVPainter& painter);
    // The view's voice filter lets the head be drawn; false without pitch,
    // note or voice when a view is attached.
    bool IsVisible() const;

    MVPitch* GetPitch() const { return m_pitch; }
    int32_t GetFretNumber() const { return m_fretNumber; }
    int32_t GetNumberedDigit() const { return m_numberedDigit; }
    const char* GetNumberedText() const;

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    // Own colour, out of range, playback, voice colour, then the state.
    LGuiColor GetColor() override { return ComputeColor(false); }
    // On paper, PDF and images (output) the out-of-range colour, a screen
    // aid, is left out.
    LGuiColor ComputeColor(bool output);
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeNoteHead; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    // The small members first, so that they fill the base's tail padding:
    // heads are many. The digit is 0-7; the text the digit drawn, 0-7, -1
    // before the first update (an empty text).
    int8_t m_numberedDigit = 0;
    int8_t m_numberedText = -1;
    int32_t m_fretNumber = -1;
    MVPitch* m_pitch;
    LBoundingBox2T<float> m_rect;
};

// A note's stem, its flags (duration bars in numbered notation) and the
// slash of a grace note.
class MVStemNode : public MVSceneNode {
public:
    explicit MVStemNode(MVBaseNote* note);

    void UpdateStem();

    MVBaseNote* GetNote() const { return m_note; }
    uint32_t GetFlagCount() const { return m_flagCount; }
    const LBoundingBox2T<float>& GetStemRect() const { return m_stem; }
    LPointTemplate<float> GetFlagAnchor() const { return {m_flagX, m_flagY}; }
    bool HasGraceSlash() const { return m_graceSlash; }

    LBoundingBox2T<float> GetBoundingRect() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;

private:
    MVBaseNote* m_note;
    uint32_t m_flagCount = 0;
    LBoundingBox2T<float> m_stem;
    float m_flagX = 0;
    float m_flagY = 0;
    bool m_graceSlash = false;
};

// Augmentation dots, and the duration dashes of numbered notation.
class MVDotsNode : public MVPickable {
public:
    explicit MVDotsNode(MVBaseNote* note);
    ~MVDotsNode() override;

    void UpdateDots();

    MVBaseNote* GetNote() const { return m_note; }
    LGraphicsPath GetPath() const { return m_path.ToPath(); }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    // Not on numbered staves, where the dashes are the note value.
    bool CanSelect() const override;
    MVPickableType GetPickableType() override { return kMVPickableTypeDots; }

private:
    MVBaseNote* m_note;
    MVShapeOutline m_path;
    LBoundingBox2T<float> m_bounds;
};

// A note's ledger lines: (left x, right x, y) triples in stave heights.
// Imported music keeps a third of a million of these, most with several
// lines, so the lines are kept as the layout makes them where they fit:
// lines above the stave at -k/4 and below at 1 + k/4, each end one of two
// values, two bits a line. Anything else is kept whole in a block of its
// own.
class MVLedgerLineNode : public MVSceneNode {
public:
    explicit MVLedgerLineNode(MVBaseNote* note);
    ~MVLedgerLineNode() override;

    void SetLines(const LVector<float>& triples, uint32_t count);

    MVBaseNote* GetNote() const { return m_note; }
    uint32_t GetLineCount() const { return m_packed ? uint32_t{m_above} + m_below : m_choices; }
    // Line i < GetLineCount().
    void GetLine(uint32_t i, float& left, float& right, float& y) const;

    LBoundingBox2T<float> GetBoundingRect() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;

private:
    static constexpr uint32_t kPackedLines = 16;
    bool Pack(const float* triples, uint32_t count);
    void FreeLines();

    MVBaseNote* m_note;
    union {
        // Packed: the two lefts, then the two rights.
        float m_ends[4];
        float* m_lines;
    };
    // Packed: bit 2i picks line i's left, bit 2i + 1 its right; else the
    // line count.
    uint32_t m_choices = 0;
    uint8_t m_above = 0;
    uint8_t m_below = 0;
    bool m_packed = true;
};
