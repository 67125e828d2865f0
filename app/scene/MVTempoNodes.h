#pragma once

#include <cstdint>

#include "app/scene/MVPickable.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"

class MVBar;
class MVDynamicTempo;

// Tempo indications: the text of a gradual tempo change ("rit.") and a
// bar's metronome mark (the beat-unit note, " = 90", optionally preceded
// by the bar's tempo text). The scene update creates and positions them;
// geometry is relative to the node, in millimetres. The tool palette shows
// tempo changes fitted into its buttons with the tool node.

// A tempo change's text.
class MVDynamicTempoNode : public MVPickable {
public:
    explicit MVDynamicTempoNode(MVDynamicTempo* tempo);

    // Scale and bounds from the mark's text and font.
    void UpdateData();
    MVDynamicTempo* GetTempo() const { return m_tempo; }
    float GetScale() const { return m_scale; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeDynamicTempo; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    MVDynamicTempo* m_tempo;
    LBoundingBox2T<float> m_bounds;
    // Millimetres per stave height.
    float m_scale = 8.0f;
};

// A box that fits content into a tool button: the content is scaled to the
// box less its margin on each side, never above a requested scale, and
// centred. The border rectangle starts at (0, 0), the node's position.
class MVToolBorder {
public:
    virtual ~MVToolBorder() = default;

    // Places the node at the box's top-left corner and fits its content.
    virtual void SetToolBoundingBox(const LBoundingBox2T<float>& box, float scale) = 0;

    // scale is used when positive and below what fits. Content without
    // width or height is not fitted along that side.
    void UpdateToolBoundingBox(const LBoundingBox2T<float>& tool, const LBoundingBox2T<float>& content,
                               float scale);
    // The border rectangle filled, then outlined one unit wide; either
    // colour may be missing.
    void DrawBorder(MVPainter& painter, const LMatrix<float>& matrix, const LGuiColorAlpha* line,
                    const LGuiColorAlpha* fill) const;

    const LBoundingBox2T<float>& GetBorderRect() const { return m_border; }
    LPointTemplate<float> GetContentOffset() const { return {m_offsetX, m_offsetY}; }
    float GetContentScale() const { return m_scale; }
    float GetMargin() const { return m_margin; }
    void SetMargin(float margin) { m_margin = margin; }

private:
    LBoundingBox2T<float> m_border;
    float m_offsetX = 0;
    float m_offsetY = 0;
    float m_scale = 1.0f;
    float m_margin = 0;
};

// A tempo change fitted into a tool button of the palette, optionally
// outlined.
class MVDynamicTempoToolNode : public MVDynamicTempoNode, public MVToolBorder {
public:
    explicit MVDynamicTempoToolNode(MVDynamicTempo* tempo, bool border = false)
        : MVDynamicTempoNode(tempo), m_showBorder(border)
    {
    }

    // The content is the text's bounds as UpdateData left them.
    void SetToolBoundingBox(const LBoundingBox2T<float>& box, float scale) override;
    bool HasBorder() const { return m_showBorder; }
    void SetBorder(bool border) { m_showBorder = border; }

    // The whole tool box.
    LBoundingBox2T<float> GetBoundingRect() override { return GetBorderRect(); }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;

private:
    bool m_showBorder;
};

// A bar's metronome mark.
class MVMetronomeNode : public MVPickable {
public:
    explicit MVMetronomeNode(MVBar* bar);
    ~MVMetronomeNode() override;

    // The note of the beat unit, its stem, flags and dot, and the text.
    void UpdateMark();
    // The bounds of the mark and of the tempo text box.
    void ComputeBoundingRect();

    MVBar* GetBar() const { return m_bar; }
    // False when the beat unit is no drawable note value.
    bool HasMark() const { return m_hasMark; }
    int32_t GetNoteType() const { return m_noteType; }
    uint32_t GetFlagCount() const { return m_flagCount; }
    uint32_t GetDotCount() const { return m_dotCount; }
    const LBoundingBox2T<float>& GetStemRect() const { return m_stem; }
    LPointTemplate<float> GetFlagAnchor() const { return {m_flagX, m_flagY}; }
    LPointTemplate<float> GetDotPosition() const { return {m_dotX, m_dotY}; }
    const LBoundingBox2T<float>& GetMarkBounds() const { return m_markBounds; }
    const LBoundingBox2T<float>& GetTextBox() const { return m_textBox; }
    const char* GetText() const { return m_text; }
    const LFontAttributes& GetFont() const { return m_font; }

    // The mark together with the tempo text.
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    // A hidden mark is faint on screen and absent from printouts.
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeMetronome; }

private:
    MVBar* m_bar;
    bool m_hasMark = false;
    LBoundingBox2T<float> m_markBounds;
    int32_t m_noteType = 2;
    LBoundingBox2T<float> m_stem;
    float m_flagX = 0;
    float m_flagY = 0;
    float m_dotX = 0;
    float m_dotY = 0;
    uint32_t m_flagCount = 0;
    uint32_t m_dotCount = 0;
    // One dot of radius 1/24 at the origin, drawn scaled by the stave height.
    LGraphicsPath m_dotPath;
    LFontAttributes m_font;
    char m_text[260] = {};
    LBoundingBox2T<float> m_textBox;
};
