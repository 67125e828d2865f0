#pragma once

#include "mac/LPaintControl.h"

class PView;

// The strip along a window's bottom that shows short texts in parts, left
// to right; the parts up to the last one with a text share its width.
class LStatusBar {
public:
    static constexpr int kPartCount = 9;

    LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;
    virtual ~LStatusBar();

    // Makes the bar's control under the id (800 in every window that has
    // one) in the window of the view; nothing without a window object.
    void StatusBarInit(PView* view, int id);
    // A part out of 0 to 8 is ignored; the text is cut to 259 bytes.
    void StatusBarSetText(const char* text, int part);
    const char* StatusBarGetText(int part) const;
    // Puts the bar along the bottom of a client area of width x height
    // pixels, 30 points high, and takes that height from height.
    void StatusBarLayout(PView* view, int width, int& height);
    void StatusBarDestroy();
    bool HasStatusBar() const { return m_control.GetView() != nullptr; }
    int GetStatusBarId() const { return m_id; }

    // The bar's height in pixels at the scale.
    static int HeightPixels(double scale);

private:
    class Control : public LPaintControl {
    public:
        explicit Control(LStatusBar& bar) : m_bar(bar) {}
        void Paint(LPaintContext& context) override;

    private:
        LStatusBar& m_bar;
    };

    Control m_control;
    int m_id = 0;
    char m_texts[kPartCount][260];
};
