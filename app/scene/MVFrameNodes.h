#pragma once

#include "app/scene/MVPickable.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"

class MVBar;
class MVPage;
class MVSystem;
class MVText;

// The frame of the engraved score: page sheets, staff lines, braces and
// part names, title-area texts, measure numbers and layout-break icons.
// The model's scene update creates and positions them. Units are the
// page's millimetres.

// A page's white sheet and its page number.
class MVPageNode : public MVSceneNode {
public:
    explicit MVPageNode(MVPage* page);

    void SetPageSize(float width, float height);
    MVPage* GetPage() const { return m_page; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }

    LBoundingBox2T<float> GetBoundingRect() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    // Whether this page shows its number; output is the painter's flag.
    bool IsPageNumberDraw(bool output) const;

private:
    MVPage* m_page;
    float m_width = 0;
    float m_height = 0;
};

// A system's staff lines, opening line, braces and part names.
class MVSystemNode : public MVSceneNode {
public:
    explicit MVSystemNode(MVSystem* system);

    // Stores the system's rectangle from the score and answers its bottom;
    // 0 and nothing stored without system, page or score.
    float ComputeBounds();
    MVSystem* GetSystem() const { return m_system; }
    void SetSystemRect(const LBoundingBox2T<float>& rect) { m_rect = rect; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;

private:
    MVSystem* m_system;
    LBoundingBox2T<float> m_rect;
};

// One of the score's title-area texts.
class MVTextNode : public MVPickable {
public:
    explicit MVTextNode(MVText* text);

    void SetTextRect(const LBoundingBox2T<float>& rect) { m_rect = rect; }
    MVText* GetText() const { return m_text; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    // The state's highlight, else the text's own colour.
    LGuiColor GetColor() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVPickableType GetPickableType() override { return kMVPickableTypeText; }

private:
    MVText* m_text;
    LBoundingBox2T<float> m_rect;
};

// A bar's measure number.
class MVMeasureNumberNode : public MVPickable {
public:
    explicit MVMeasureNumberNode(MVBar* bar);

    // Font, scale and text rectangle from the score.
    void UpdateData();
    MVBar* GetBar() const { return m_bar; }
    const LFontAttributes& GetFont() const { return m_font; }
    float GetScale() const { return m_scale; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_rect; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeMeasureNumber; }

private:
    MVBar* m_bar;
    LFontAttributes m_font;
    float m_scale = 8.0f;
    LBoundingBox2T<float> m_rect;
};

// The on-screen icon of a bar's layout break; never printed.
class MVLayoutControlNode : public MVPickable {
public:
    explicit MVLayoutControlNode(MVBar* bar);
    ~MVLayoutControlNode() override;

    // Rebuilds the icon for the bar's layout break.
    void UpdatePath();
    MVBar* GetBar() const { return m_bar; }
    const LGraphicsPath& GetPath() const { return m_path; }

    // The icon's bounds grown by 0.15 on every side.
    LBoundingBox2T<float> GetBoundingRect() override;
    LGuiColor GetStateColor(MVPickableState state) override;
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeLayoutControl; }

private:
    MVBar* m_bar;
    LGraphicsPath m_path;
};
