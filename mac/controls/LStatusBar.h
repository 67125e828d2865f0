#pragma once

#include "library/core/LVector.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LKey.h"
#include "mac/controls/LPaintControl.h"

class LMacWindow;
class PView;
using LWindow = LMacWindow;

// Control ids of the status bar's controls in its window.
constexpr int kLStatusBarProgressId = 801;
constexpr int kLStatusBarZoomPullDownId = 803;

// A drawn zoom button of the status bar: its looks, its place in the
// bar's pixels and its state.
class LStatusBarZoomButton {
public:
    // Resource numbers of the normal, hover and pressed looks (0: the
    // normal one); the disabled look is the greyed normal one.
    LStatusBarZoomButton(int normal, int hover, int pressed, double scale = 1);
    LStatusBarZoomButton(const LStatusBarZoomButton&) = delete;
    LStatusBarZoomButton& operator=(const LStatusBarZoomButton&) = delete;

    bool Contains(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    const LGuiImage& CurrentImage() const;

    LGuiJPG normalImage, hoverImage, pressedImage;
    LGuiImage disabledImage;
    int x = 0, y = 0, width = 0, height = 0;
    bool hidden = false;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    char tooltip[260] = {};
};

// The strip along a window's bottom: up to eight parts by width, each a
// line of text; one part may hold the progress bar, one the zoom controls
// (a pull-down of percentages, drawn zoom-out and zoom-in buttons and a
// slider) and one a volume slider. Zoom changes reach the window as the
// zoom command.
class LStatusBar {
public:
    static constexpr int kPartCount = 8;

    LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;
    virtual ~LStatusBar();

    // Makes the bar's control under the id (800 in every window that has
    // one) in the window of the view; nothing without a window object.
    void StatusBarInit(PView* view, int id);
    // Right edges in pixels, count clamped to 8; -1 gives a part what is
    // left of the window's content width.
    void StatusBarSetParts(int count, const int* rightEdges);
    // A part out of 0 to 7 or a null text is ignored; the text is cut to
    // 259 bytes at a character; the part count grows to hold the part.
    void StatusBarSetText(const char* text, int part);
    const char* StatusBarGetText(int part) const;
    int StatusBarGetPartCount() const { return m_partCount; }
    int StatusBarGetPartWidth(int part) const { return part >= 0 && part < kPartCount ? m_parts[part].width : 0; }
    // Puts the bar along the bottom of a client area of width x height
    // pixels, 30 points high, and takes that height from height.
    void StatusBarLayout(PView* view, int width, int& height);
    void StatusBarDestroy();
    bool HasStatusBar() const { return m_painter.GetView() != nullptr; }
    int GetStatusBarId() const { return m_id; }

    void StatusBarAddProgress(int part);
    void StatusBarSetProgressTipText(const char* text);
    void StatusBarShowProgressBar(bool show);
    // Shown below 1, hidden from 1 on.
    void StatusBarSetProgress(double fraction);

    void StatusBarAddZoomControl(LWindow& window, int part, int zoomCommand, int minimum, int maximum);
    // Percentages (null: 100, 75, 50, 25, 5) sorted descending; with a fit
    // command other than -1, "Fit to View" after a separator.
    void StatusBarAddZoomControlAndPDL(LWindow& window, int part, int zoomCommand, const LSizedArray<int>* percents,
                                       int fitCommand, LKey fitKey);
    void StatusBarSetZoomPDL(int percent, bool automatic);
    void StatusBarSetZoomPosition(int percent, bool automatic);
    int StatusBarGetZoomPosition() const;
    void StatusBarEnableZoomControl(bool enable);
    void CmZoomIn();
    void CmZoomOut();
    LStatusBarZoomButton* GetZoomButton(bool zoomIn) const;
    const char* GetZoomText() const { return m_zoomText; }

    // The volume slider (a control of the window with the id) in a part.
    void StatusBarAddVolumeControl(int id, int part);

    // The native controls' reports.
    void OnTrackBarValueChanged(PView* control);
    void EvPullDownListMenuItemSelected(PView* control);

    // The painter's mouse, in the bar's pixels.
    void OnPainterMouseMove(int x, int y);
    void OnPainterLButtonDown(int x, int y);
    void OnPainterLButtonUp(int x, int y);
    void OnPainterMouseOut();
    void _StatusBarRelayoutControls();

    // The bar's height in pixels at the scale.
    static int HeightPixels(double scale);

private:
    class Painter : public LPaintControl {
    public:
        explicit Painter(LStatusBar& bar) : m_bar(bar) {}
        void EvMouseOut() override { m_bar.OnPainterMouseOut(); }
        void EvMouseMove(int x, int y) override { m_bar.OnPainterMouseMove(x, y); }
        void EvLButtonDown(int x, int y) override { m_bar.OnPainterLButtonDown(x, y); }
        void EvLButtonUp(int x, int y) override { m_bar.OnPainterLButtonUp(x, y); }
        void EvSize() override { m_bar._StatusBarRelayoutControls(); }
        // The font follows the window's scale.
        void EvDisplayScaleFactorChanged(double) override { m_hasFont = false; }
        void Paint(LPaintContext& context) override;

    private:
        LStatusBar& m_bar;
        LGuiFont m_font;
        bool m_hasFont = false;
    };
    struct Part {
        char text[260] = {};
        int width = 2000;
        LStatusBarZoomButton* zoomOut = nullptr; // owned
        LStatusBarZoomButton* zoomIn = nullptr;  // owned
    };
    LMacWindow* StatusBarWindow() const;
    int PartX(int part) const;
    int PartAt(int x) const;
    void RaisePartCount(int part);
    void SendZoomCommand();
    void LayoutZoomPart();
    void LayoutProgressPart();
    void LayoutVolumePart();
    void SetBarToolTip(const char* text);

    Painter m_painter;
    PObject* m_target = nullptr; // one reference; the controls' reports
    PView* m_view = nullptr;     // the root view it was made in; only compared
    LMacWindow* m_window = nullptr; // the window object that embeds the bar
    int m_id = 0;
    Part m_parts[kPartCount];
    int m_partCount = 1;
    int m_progressPart = -1;
    int m_zoomPart = -1;
    int m_zoomMin = -1, m_zoomMax = -1;
    int m_volumeId = 0;
    int m_volumePart = -1;
    char m_zoomText[260] = {};
    int m_currentEntry = -1;
    int m_zoomCommand = -1;
};
