#pragma once

#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LPaintControl.h"

class PView;

// Told of a click released inside a swatch.
class LColorSwatchClickHandler {
public:
    virtual ~LColorSwatchClickHandler() = default;
    virtual void EvColorSwatchClicked(PView* view, int x, int y) = 0;
};

// Told that the user chose a new colour in a picker control.
class LColorPickerChangeListener {
public:
    virtual ~LColorPickerChangeListener() = default;
    virtual void EvColorPickerChanged(PView* view) = 0;
};

// A painted control showing one colour inside a two-pixel border.
class LColorSwatch : public LPaintControl {
public:
    explicit LColorSwatch(const LGuiColor& colour);
    ~LColorSwatch() override;

    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    bool EvFocusSet() override;
    bool EvFocusLost() override;
    void Paint(LPaintContext& context) override;

    const LGuiColor& GetColor() const { return m_colour; }
    void SetColor(const LGuiColor& colour) { m_colour = colour; }
    const LGuiColor& GetBorderColor() const { return m_borderColour; }
    void SetClickHandler(LColorSwatchClickHandler* handler) { m_clickHandler = handler; }
    LColorSwatchClickHandler* GetClickHandler() const { return m_clickHandler; }

    // The stroked border rectangles of a control of the size: x, y,
    // width, height each.
    static void GetBorderRects(int width, int height, PRect& outer, PRect& inner);

protected:
    LColorSwatchClickHandler* m_clickHandler = nullptr; // not owned
    LGuiColor m_colour;
    LGuiColor m_borderColour;
};

// A swatch whose click lets the user choose its colour in the system
// colour picker.
class LColorPickerControl : public LColorSwatch, public LColorSwatchClickHandler {
public:
    explicit LColorPickerControl(const LGuiColor& colour);

    void Init(LWindow& window, int id) override;
    void EvColorSwatchClicked(PView* view, int x, int y) override;

    void SetChangeListener(LColorPickerChangeListener* listener) { m_listener = listener; }

private:
    LColorPickerChangeListener* m_listener = nullptr; // not owned
};
