#pragma once

#include "app/transcriber/MVMTNote.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/controls/LPaintControl.h"

// The ruler beside the piano roll: a line and a seconds label every
// interval. It reports the time under the pointer to its window and can be
// hidden from its context menu.
class MVMTTimeAxis : public LPaintControl {
public:
    // Messages to the parent window.
    static constexpr int kMessageTimeUnderPointer = 209; // first: address of a double
    static constexpr int kMessagePointerEntered = 210;
    static constexpr int kMessagePointerLeft = 211;
    static constexpr int kMessageHide = 217;
    static constexpr int kCommandHide = 4012;

    MVMTTimeAxis();
    ~MVMTTimeAxis() override;

    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void PaintControlCommand(int id, int extra) override;
    void Paint(LPaintContext& context) override;

    // Moves the start to the time, scrolling the pixels already drawn.
    void SetFramePosition(double seconds);
    // The pixel of a time along the ruler (x in horizontal, y in vertical
    // orientation).
    int MapTimeToPixel(double seconds) const;

    // The ruler's length in pixels along its time direction.
    int GetLength() const;

    int orientation = MusicTranscriberHorizontal;
    double start = 0.0;    // seconds at the ruler's start
    double span = 0.0;     // seconds along the ruler; 0 draws nothing
    double interval = 0.5; // seconds between ticks
    LGuiSolidBrush backgroundBrush{LGuiColor8(50, 50, 50)};
    LGuiPen tickPen{LGuiPen::kStyleSolid, 0, LGuiColor8(255, 255, 255), 1};
    LGuiColor labelColour = LGuiColor8(255, 255, 255);
};
