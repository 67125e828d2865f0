#pragma once

#include "app/model/MVScore.h"
#include "app/scene/MVPickable.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGeometry.h"

// One system's piece of a lyric syllable: the text on the first piece, and
// the hyphen dashes or the extender line that carry the syllable on. The
// lyric's scene update makes one node per piece under the system's node;
// geometry is in scene units relative to that node.
//
// A click drags the lyric, a double click edits its text in place.
class MVLyricNode : public MVPickable {
public:
    MVLyricNode(MVLyric* lyric, const MVBindingPosition& start, const MVBindingPosition& end);
    ~MVLyricNode() override;

    // Scale, font, text box and line from the lyric and the two points.
    void UpdateData();

    MVLyric* GetLyric() const { return m_lyric; }
    float GetScale() const { return m_scale; }
    const LPointTemplate<float>& GetLineStart() const { return m_lineStart; }
    const LPointTemplate<float>& GetLineEnd() const { return m_lineEnd; }
    const LBoundingBox2T<float>& GetTextBox() const { return m_textBox; }
    const LFontAttributes& GetFont() const { return m_font; }

    bool IsVisible() const;
    LBoundingBox2T<float> GetBoundingRect() override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeLyric; }
    MVCell* GetCell() override;
    int GetBarIndex() const override;
    float GetBarOffset() const override;

private:
    // True on the piece that starts at the syllable's own place.
    bool IsFirstSegment() const;
    bool HasLine() const;

    MVLyric* m_lyric;
    MVBindingPosition m_start;
    MVBindingPosition m_end;
    LPointTemplate<float> m_lineStart;
    LPointTemplate<float> m_lineEnd;
    float m_scale = 8.0f;
    LBoundingBox2T<float> m_textBox;
    LFontAttributes m_font;
};
